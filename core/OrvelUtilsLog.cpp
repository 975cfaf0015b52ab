#include "OrvelClasses.h"
#include "OrvelUtils.h"

#include <QMutex>
#include <QTime>

namespace zelvo {

TThreadStringTable* stLog = nullptr;
std::atomic<bool> GLogFmx{false};
std::atomic<bool> Debug{false};
std::atomic<bool> GDirDevel{false};

namespace {

QMutex GHandlerLock;
TTextHandler GLogFmxHandler;
TTextHandler GErrorDialogHandler;

// Copies the handler under the lock and lets the caller run the copy after release. A handler may
// therefore install another one without a deadlock on the non-recursive mutex.
TTextHandler Handler(const TTextHandler& AHandler)
{
    QMutexLocker lock(&GHandlerLock);
    return AHandler;
}

// LogElapsed relies on this layout: word 1 is the time, word 2 the level, the rest the message.
int Append(QChar ALevel, const QString& AMessage)
{
    const QString line = GetNextLogTime() + u' ' + ALevel + u' ' + AMessage;
    // Units finalised after OrvelUtils may still log; their lines go nowhere.
    const int index = stLog ? stLog->Add(line) : -1;
    LogEx(line);
    return index;
}

} // namespace

void SetLogFmxHandler(TTextHandler AHandler)
{
    QMutexLocker lock(&GHandlerLock);
    GLogFmxHandler = std::move(AHandler);
}

void SetErrorDialogHandler(TTextHandler AHandler)
{
    QMutexLocker lock(&GHandlerLock);
    GErrorDialogHandler = std::move(AHandler);
}

QString GetNextLogTime()
{
    const QTime t = QTime::currentTime();
    const QChar ts = u':';
    // The separator's arg call fills both "%2" markers, which gives for example 09:05:07.042.
    return QStringLiteral("%1%2%3%2%4.%5")
        .arg(t.hour(), 2, 10, QChar(u'0'))
        .arg(ts)
        .arg(t.minute(), 2, 10, QChar(u'0'))
        .arg(t.second(), 2, 10, QChar(u'0'))
        .arg(t.msec(), 3, 10, QChar(u'0'));
}

int LogI(const QString& AString)
{
    return Append(u'I', AString);
}

int LogE(const QString& AString)
{
    QString s = AString;
    // Line breaks are removed so that an error stays one log line; LogAndError still shows its
    // handler the unchanged text.
    s.remove(u'\r').remove(u'\n');
    return Append(u'E', s);
}

int LogD(const QString& AString)
{
    if (!Debug && !GDirDevel)
        return -1;
    return Append(u'D', AString);
}

void LogEx(const QString& AString)
{
    if (!GLogFmx)
        return;
    if (const TTextHandler h = Handler(GLogFmxHandler))
        h(AString);
}

void LogAndError(const QString& AString)
{
    LogE(AString);
    if (const TTextHandler h = Handler(GErrorDialogHandler))
        h(AString);
}

qint64 ElapsedMsOfDay(const QTime& AThen, const QTime& ANow)
{
    // The log stamps times of day only. A measurement that spans midnight ends on the next day:
    // its length is the distance forward through midnight, not the gap between the two times,
    // which would log 1,5 seconds just after midnight as 86398,5.
    constexpr qint64 KDayMs = qint64(24) * 60 * 60 * 1000;
    const qint64 ms = AThen.msecsTo(ANow);
    return ms < 0 ? ms + KDayMs : ms;
}

int LogElapsed(int AIndex, const QString& AAccessory)
{
    const QString line = stLog ? stLog->GetStrings(AIndex) : QString();
    const QTime then = StrToTimeMS(ExtractWord(1, line, QStringLiteral(" ")));
    const QString message = TrimText(ExtractWordRight(2, line, QStringLiteral(" ")));
    const qint64 ms = ElapsedMsOfDay(then, QTime::currentTime());
    QString text =
        message + QStringLiteral("->Elapsed=") + FloatRoundToString(ms / 1000.0, 3) + QStringLiteral(" sec.");
    if (!AAccessory.isEmpty())
        text += u';' + AAccessory;
    return LogI(text);
}

} // namespace zelvo
