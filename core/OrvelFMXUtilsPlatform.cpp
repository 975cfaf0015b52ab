// The platform: debug log, device and screen, opening files, and the
// start-up information block of the unit initialisation.

#include "OrvelClasses.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "UnitInit.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>
#include <QUrl>
#include <charconv>

namespace zelvo {

Q_LOGGING_CATEGORY(lcZelvo, "zelvo")

QString GConfig;

namespace {

// The screen as the start-up block reports it. The orientation is written as
// its ordinal: portrait, landscape, inverted portrait, inverted landscape.
struct TScreenState
{
    // Becomes null when the screen object is destroyed, for example on unplugging a monitor; the
    // users of GScreen test it first.
    QPointer<QScreen> ScreenService;
    float ScreenScale = 0;
    QSizeF ScreenSize;
    int ScreenOrientation = 0;
};

TScreenState GScreen;
QDateTime D;
// Kept so that FinalOrvelFMXUtils can undo the connection; a second initialisation would otherwise
// add another.
QMetaObject::Connection GQuitConnection;

int OrientationOrdinal(Qt::ScreenOrientation AOrientation)
{
    switch (AOrientation) {
    case Qt::LandscapeOrientation:
        return 1;
    case Qt::InvertedPortraitOrientation:
        return 2;
    case Qt::InvertedLandscapeOrientation:
        return 3;
    // Covers portrait and any value without an ordinal of its own.
    default:
        return 0;
    }
}

void ReadScreen()
{
    // Without a screen the stored values stay as they were.
    if (!GScreen.ScreenService)
        return;
    GScreen.ScreenScale = float(GScreen.ScreenService->devicePixelRatio());
    GScreen.ScreenSize = GScreen.ScreenService->size();
    GScreen.ScreenOrientation = OrientationOrdinal(GScreen.ScreenService->orientation());
}

// The shortest text that reads back as the same single-precision value,
// with the system's decimal separator.
QString ShortestFloatText(float AValue)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
    // to_chars writes no terminating zero, so the length comes from result.ptr. The shortest form
    // of a float fits well within 32 characters, which is why the error code is not looked at.
    // 1.25 gives "1,25" where the system uses a decimal comma.
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    return text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

// One directive: "%" [index ":"] ["-"] [width] ["." precision] type.
struct TDirective
{
    bool LeftAlign = false;
    int Width = 0;
    // -1 means not given, and each type then applies its own default; 0 is a real precision.
    int Precision = -1;
    QChar Type;
};

QString FormatValue(const TDirective& ADirective, const QVariant& AValue)
{
    // Numbers in debug lines have a decimal point whatever the regional settings are.
    const QLocale c = QLocale::c();
    const int precision = ADirective.Precision;
    QString text;
    switch (ADirective.Type.toLower().unicode()) {
    case 'd':
        text = QString::number(AValue.toLongLong());
        // For whole numbers the precision is a minimum count of digits: "%.3d" with 5 gives "005".
        if (precision > text.size())
            text = text.rightJustified(precision, QLatin1Char('0'));
        break;
    case 'u':
        text = QString::number(AValue.toULongLong());
        break;
    case 'x':
        // Upper-case digits, padded in the same way: "%.4x" with 255 gives "00FF".
        text = QString::number(AValue.toULongLong(), 16).toUpper();
        if (precision > text.size())
            text = text.rightJustified(precision, QLatin1Char('0'));
        break;
    case 'f':
    case 'n':
    case 'm':
        text = c.toString(AValue.toDouble(), 'f', precision < 0 ? 2 : precision);
        break;
    case 'e':
        text = c.toString(AValue.toDouble(), 'e', precision < 0 ? 15 : precision);
        break;
    case 'g':
        text = c.toString(AValue.toDouble(), 'g', precision < 0 ? 15 : precision);
        break;
    default: // 's', 'p'
        text = AValue.toString();
        // For text the precision is a maximum length: "%.3s" with "abcdef" gives "abc".
        if (precision >= 0)
            text.truncate(precision);
        break;
    }
    // Width is only a minimum; longer text is not cut.
    if (text.size() < ADirective.Width)
        text = ADirective.LeftAlign ? text.leftJustified(ADirective.Width)
                                    : text.rightJustified(ADirective.Width);
    return text;
}

// Fills the directives of a Pascal-style format with the values; "%%" is a
// percent sign. A directive that cannot be read, or that finds no value, is
// kept as written: a debug line must never fail.
QString FormatText(const QString& AFormat, const QVariantList& AParams)
{
    QString result;
    // Index of the value the next directive takes. An explicit index moves it, and later
    // directives count on from there: "%1:s %s" uses values 1 and 2.
    int next = 0;
    qsizetype i = 0;
    while (i < AFormat.size()) {
        const QChar ch = AFormat.at(i);
        if (ch != QLatin1Char('%')) {
            result += ch;
            ++i;
            continue;
        }
        if (i + 1 < AFormat.size() && AFormat.at(i + 1) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        auto readNumber = [&AFormat, &j]() {
            // Stays -1 when there are no digits, which tells a missing number from a written 0.
            int value = -1;
            while (j < AFormat.size() && AFormat.at(j).isDigit()) {
                value = (value < 0 ? 0 : value * 10) + AFormat.at(j).digitValue();
                ++j;
            }
            return value;
        };
        TDirective directive;
        // The first number is an index or a width, and only a following colon decides. In "%1:5d"
        // the 1 is the index and the 5 is read afterwards as the width; in "%5d" there is no
        // colon, so the 5 itself is the width.
        int index = readNumber();
        if (index >= 0 && j < AFormat.size() && AFormat.at(j) == QLatin1Char(':')) {
            next = index;
            ++j;
            index = -1;
        }
        // Reached after an index or when no number was found, the two places where "-" and a width
        // may still follow.
        if (index < 0) {
            if (j < AFormat.size() && AFormat.at(j) == QLatin1Char('-')) {
                directive.LeftAlign = true;
                ++j;
            }
            index = readNumber();
        }
        directive.Width = qMax(index, 0);
        if (j < AFormat.size() && AFormat.at(j) == QLatin1Char('.')) {
            ++j;
            // A point without digits counts as precision 0.
            directive.Precision = qMax(readNumber(), 0);
        }
        static const QString types = QStringLiteral("dDuUeEfFgGnNmMpPsSxX");
        // Copies what was read so far and resumes at the character that did not fit, so "%5%d"
        // yields "%5" and then a normal "%d". As j is past the percent sign, the loop always
        // advances.
        if (j >= AFormat.size() || !types.contains(AFormat.at(j)) || next >= AParams.size()) {
            result += AFormat.mid(i, j - i);
            i = j;
            continue;
        }
        directive.Type = AFormat.at(j);
        result += FormatValue(directive, AParams.at(next++));
        i = j + 1;
    }
    return result;
}

} // namespace

void LogFmx(const QString& AFormat, const QVariantList& AParams)
{
    QString format = AFormat;
    // A text logged without values may hold percent signs of its own:
    // doubled, they come out as written.
    if (WordCount(format, QStringLiteral("%")) != AParams.size()) {
        format.replace(QLatin1String("%"), QLatin1String("%%"));
        // Percent signs that were already doubled are now fourfold; this brings them back to two,
        // so "50%%" still prints as "50%".
        format.replace(QLatin1String("%%%%"), QLatin1String("%%"));
    }
    // Without noquote() the stream would put the text in quotation marks and escape special
    // characters.
    qCInfo(lcZelvo).noquote() << FormatText(format, AParams);
}

bool IsTablet()
{
    return false;
}

QString GetPlatformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("MacOS");
#elif defined(Q_OS_IOS)
    return QStringLiteral("iOS");
#elif defined(Q_OS_ANDROID)
    // Must be tested before Linux, because Qt defines Q_OS_LINUX on Android as well.
    return QStringLiteral("Android");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QStringLiteral("Platform unknown");
#endif
}

QString GetDeviceInfo()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
           QSysInfo::kernelVersion() + QStringLiteral("; ") + QSysInfo::currentCpuArchitecture() +
           QLatin1Char(')');
}

QString SystemDateTimeToStr(const QDateTime& ADateTime)
{
    // Only the date follows the regional settings; the time is fixed to 24 hours with seconds. An
    // invalid value, as FileDateTime returns for a missing file, gives a single blank.
    const QLocale locale = QLocale::system();
    return locale.toString(ADateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           ADateTime.time().toString(QStringLiteral("HH:mm:ss"));
}

void TFileLauncher::Open(const QString& FilePath, const QString& Parameters)
{
    const QFileInfo file(FilePath);
    // isFile() matters because folders usually carry the execute permission on Unix; they are
    // opened like documents.
    if (file.isFile() && file.isExecutable()) {
        // No shell is involved: splitCommand separates the arguments and keeps double-quoted parts
        // together. The program starts in its own folder.
        QProcess::startDetached(file.absoluteFilePath(), QProcess::splitCommand(Parameters),
                                file.absolutePath());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void AppendStartUpInfo(const QString& ASuffix)
{
    LogI(QStringLiteral(".>").repeated(24));
    LogI(QStringLiteral("StartUp:") + SystemDateTimeToStr(QDateTime::currentDateTime()));
    LogI(QStringLiteral("LocalIP:") + GetLocalIP());
    LogI(QStringLiteral("ConfigInfo:") + GConfig);
    LogI(QStringLiteral("DeviceInfo:") + GetDeviceInfo());
    // Absent without a graphical application. The line shows what the last ReadScreen stored; the
    // call further down renews the values for the next block.
    if (GScreen.ScreenService) {
        LogI(QStringLiteral("ScreenInfo:Scale=") + ShortestFloatText(GScreen.ScreenScale) +
             QStringLiteral("; Size=") + QString::number(qRound(GScreen.ScreenSize.width())) +
             QLatin1Char('/') + QString::number(qRound(GScreen.ScreenSize.height())) +
             QStringLiteral("; Orientation=") + QString::number(GScreen.ScreenOrientation));
    }
    LogI(QStringLiteral("LocalInfo:Language=") + QLocale::languageToCode(QLocale::system().language()));
    ReadScreen();
    if (!ASuffix.isEmpty())
        LogI(ASuffix);
    LogI(QStringLiteral("AppLogFile:") + GetLogFileName(QStringLiteral("log"), true));
    LogI(QStringLiteral("SysLogFile:") + GetDocFileName(QStringLiteral("stlogfile.txt")));
    LogI(QStringList(24, QStringLiteral(".")).join(QLatin1Char(' ')));
}

// The order matters: AppendStartUpInfo comes last because it writes to the log and reports GConfig
// and GScreen, so all three must be ready by then.
void InitOrvelFMXUtils()
{
    SetTerminating(false);
    GMessageManager = &TMessageManager::DefaultManager();
    // Catches an end of the message loop that did not come through Terminate().
    if (QCoreApplication* app = QCoreApplication::instance())
        GQuitConnection =
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { SetTerminating(true); });
    SetLogFmxHandler([](const QString& AText) { LogFmx(AText); });
    SetErrorDialogHandler([](const QString& AText) { Error(AText); });
    // An existing log is kept, so lines written earlier survive. FinalOrvelFMXUtils leaves it in
    // place too.
    if (!stLog)
        stLog = new TThreadStringTable();
    D = FileDateTime(ExeName());
    GConfig = ExeName() + QStringLiteral("; ") + SystemDateTimeToStr(D) + QStringLiteral("; ") +
              GetDeviceInfo() + QStringLiteral("; Debug; Tablet=") +
              (IsTablet() ? QStringLiteral("Yes") : QStringLiteral("No"));
    GScreen = {};
    // primaryScreen() belongs to QGuiApplication; under a plain QCoreApplication the screen stays
    // null.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        GScreen.ScreenService = QGuiApplication::primaryScreen();
    ReadScreen();
    AppendStartUpInfo(QString());
}

// Detaches the handlers and the quit connection, so nothing calls into this unit afterwards
// through them. The closing flag keeps its value, so IsTerminating() still holds during shutdown.
void FinalOrvelFMXUtils()
{
    QObject::disconnect(GQuitConnection);
    SetLogFmxHandler({});
    SetErrorDialogHandler({});
    GScreen = {};
    GConfig.clear();
    GMessageManager = nullptr;
}

} // namespace zelvo
