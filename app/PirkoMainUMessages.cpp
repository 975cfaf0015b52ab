// The main window's half of the application messages and the handler of
// errors that no other code caught.

#include "OrvelClasses.h"
#include "OrvelDMUtils.h"
#include "OrvelErrors.h"
#include "OrvelFDUtils.h"
#include "OrvelFMXControls.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "TApplication.h"

#include <QDateTime>

namespace zelvo {

namespace {

// The operation of the system server that records the installed version.
const QString CUpdateVersionId = QStringLiteral("A4E566C2-F1B6-2751-795A-B21A7B54BC3B");

} // namespace

// The callback holds a bare pointer to this window, so the subscription kept in the member must
// not outlive it.
void TfrmMain::ApplicationMessage()
{
    FMessageSubscription = TMessageSubscription(
        [this](QObject* ASender, const QString& AText) { ApplicationMessageListener(ASender, AText); });
}

void TfrmMain::InstallApplicationException()
{
    FExceptionHandler.emplace(
        [this](QObject* ASender, std::exception_ptr AError) { ApplicationException(ASender, AError); });
}

// Runs on the sender's thread: a "LogE" from the download task makes its
// remote call there.
void TfrmMain::ApplicationMessageListener(QObject* ASender, const QString& AText)
{
    // The first word selects the action and the second is its argument; further words show up only
    // in the description of an unknown command.
    const QString command = ExtractWord(1, AText);
    const QString argument = ExtractWord(2, AText);
    QString description;
    // A widget is named by its object name, any other sender by its class, so a widget "edX"
    // sending "Foo" gives "edX;Foo".
    if (ASender)
        description =
            (ASender->isWidgetType() ? ASender->objectName() : ClassNameOf(ASender)) + QLatin1Char(';');
    description += AText;

    // "LogW" matches on the second pass and is forwarded as level "W" with the argument as its
    // text.
    for (const QString& level : {QStringLiteral("I"), QStringLiteral("W"), QStringLiteral("E")}) {
        if (SameText(command, QStringLiteral("Log") + level)) {
            if (SysRemoteLog)
                SysRemoteLog(level, argument);
            // Returns even when SysRemoteLog is not set yet, so a log message before the first
            // connection is dropped rather than reported as unknown.
            return;
        }
    }
    if (SameText(command, QStringLiteral("UpdateVersion"))) {
        UpdateVersion();
        return;
    }
    // Text without a command is ignored silently.
    if (!command.isEmpty())
        ShowMessage(QStringLiteral("Message/Command not defined:\n") + description);
}

void TfrmMain::UpdateVersion()
{
    const QString serial = GetIni(QStringLiteral("app.serial.uid"), QString());
    // Filled by reference from the Synchronize call, which must have finished before the check
    // below reads it; it stays empty when there is no serial number.
    QString version;
    // The database belongs to the user-interface thread.
    if (!serial.isEmpty())
        Synchronize([&version] { version = GetShortVersionStr(QString::number(GetUserVersion(GetConn()))); });
    if (serial.isEmpty() || version.isEmpty()) {
        LogE(QStringLiteral("Message UpdateVersion:Missing Serial-No or DB-Version"));
        return;
    }
    // ConnectSysMessages sets this hook during the first successful connection, so until then the
    // version cannot be reported.
    if (!SysGetMethod) {
        LogE(QStringLiteral("Message UpdateVersion:No system server connection"));
        return;
    }
    // The parameters have two fields parted by "|": version and time joined by ";", then the
    // serial number. The reply is not used.
    SysGetMethod(CUpdateVersionId, version + QLatin1Char(';') +
                                       MyDateTimeToStr(QDateTime::currentDateTime()) + QLatin1Char('|') +
                                       serial);
}

void TfrmMain::ApplicationException(QObject* Sender, std::exception_ptr E)
{
    try {
        // Counted before the text is built, so the text includes this error: after two earlier
        // ones it reads "Count=3".
        stVar->IncValue(QStringLiteral("ErrorCount"));
        const QString message = ExceptionMessage(E);
        const QString text = QStringLiteral("ApplicationException (DT=") +
                             SystemDateTimeToStr(QDateTime::currentDateTime()) + QStringLiteral(";Count=") +
                             GetVar(QStringLiteral("ErrorCount")) + QStringLiteral(";Sender=") +
                             ClassNameOf(Sender) + QStringLiteral("):") + message;
        SetVar(QStringLiteral("ErrorLast"), text);
        if (const std::exception_ptr inner = InnerException(E))
            LogSave(QStringLiteral("InnerException:") + ExceptionMessage(inner));
        LogSave(QStringLiteral("BaseException:") + ExceptionMessage(BaseException(E)));
        LogEAndSave(text);
        // Shown last, once the error is recorded, and without the time, count and sender that the
        // log text carries.
        Error(message);
    } catch (...) {
        // Reached when the reporting itself throws. What is logged here is that new exception, not
        // E, and no dialog is tried again.
        try {
            LogSave(QStringLiteral("Exception in GlobalException:") +
                    ExceptionMessage(std::current_exception()));
        } catch (...) {
            // The handler of last resort has nowhere left to report to.
        }
    }
}

} // namespace zelvo
