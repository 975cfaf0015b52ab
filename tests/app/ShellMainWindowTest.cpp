// The main window's listener of application messages and its handler of
// errors that no other code caught.

#include "DialogRecorder.h"
#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace zelvo;

namespace {

// The log is shared by all tests in the process and keeps growing. Starting at a remembered count
// leaves out what earlier tests wrote; a start at or past the end gives an empty list.
QStringList LogLinesFrom(int AFirst)
{
    QStringList lines;
    for (int i = AFirst; i < stLog->Count(); ++i)
        lines.append(stLog->GetStrings(i));
    return lines;
}

// Plain, case-sensitive search for a part of the line, so callers can leave out the changing start
// of a log line.
QStringList Matching(const QStringList& ALines, const QString& AText)
{
    QStringList found;
    for (const QString& line : ALines) {
        if (line.contains(AText))
            found.append(line);
    }
    return found;
}

class ShellMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Window = std::make_unique<TfrmMain>();
        Window->ApplicationMessage();
        Window->InstallApplicationException();
        // Both server hooks are replaced by recorders that join their two arguments with "|".
        // Tests can then compare what would have been sent, and also prove that nothing was.
        Window->SysRemoteLog = [this](const QString& AType, const QString& AText) {
            RemoteLog.append(AType + QLatin1Char('|') + AText);
        };
        Window->SysGetMethod = [this](const QString& AId, const QString& AParams) {
            ServerCalls.append(AId + QLatin1Char('|') + AParams);
            return QStringLiteral("ok");
        };
        // Taken last, so that lines logged while the window was built and hooked up do not count
        // as the test's own.
        FirstLine = stLog->Count();
    }

    std::unique_ptr<TfrmMain> Window;
    QStringList RemoteLog;
    QStringList ServerCalls;
    int FirstLine = 0;
};

TEST_F(ShellMainWindow, LogCommandsBecomeRemoteLogRecordsWithTheFirstArgumentOnly)
{
    struct Case
    {
        QString Message;
        QString Record;
    };
    // The command's case does not matter, a second argument is dropped ("LogI|a|b" becomes "I|a"),
    // and a missing one leaves an empty text, not a skipped record.
    const QList<Case> cases = {
        {QStringLiteral("LogI|Download done"), QStringLiteral("I|Download done")},
        {QStringLiteral("LogI|a|b"), QStringLiteral("I|a")},
        {QStringLiteral("logw|warned"), QStringLiteral("W|warned")},
        {QStringLiteral("LOGE|Download failed"), QStringLiteral("E|Download failed")},
        {QStringLiteral("LogE"), QStringLiteral("E|")},
    };
    TDialogRecorder dialogs;
    for (const Case& c : cases)
        SendMessage(c.Message);
    QStringList expected;
    for (const Case& c : cases)
        expected.append(c.Record);
    EXPECT_EQ(RemoteLog, expected);
    EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(ShellMainWindow, UnknownCommandIsShownWithItsSenderAndAnEmptyOneIsIgnored)
{
    TDialogRecorder dialogs;
    QPushButton button;
    button.setObjectName(QStringLiteral("btnX"));
    QObject plain;

    // The three senders cover the three forms of the text: an object name is used when there is
    // one, the class name stands in when it is empty, and without a sender the prefix is left out.
    SendMessage(&button, QStringLiteral("Foo|x"));
    SendMessage(QStringLiteral("Foo|x"));
    SendMessage(&plain, QStringLiteral("Bar"));
    SendMessage(QString());
    // With nothing before the first "|" the command is empty and is ignored like an empty message.
    // Five messages are sent and three dialogs appear.
    SendMessage(QStringLiteral("|only an argument"));

    const QList<TDialogRecorder::TShown> shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 3);
    for (const TDialogRecorder::TShown& box : shown)
        EXPECT_EQ(box.Kind, TDialogKind::Message);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Message/Command not defined:\nbtnX;Foo|x"));
    EXPECT_EQ(shown[1].Text, QStringLiteral("Message/Command not defined:\nFoo|x"));
    EXPECT_EQ(shown[2].Text, QStringLiteral("Message/Command not defined:\nQObject;Bar"));
    EXPECT_TRUE(RemoteLog.isEmpty());
}

TEST_F(ShellMainWindow, VersionReportWithoutSerialUidSendsNothingAndLogsWhy)
{
    // Settings as the database start leaves them, with an empty serial uid.
    if (stIni->ColCount() == 0)
        stIni->DefineColumns(QStringLiteral("name|value|meta"));
    // The columns must exist before a setting is written. The table outlives a single test, which
    // is why they are defined only when it has none.
    SetIni(QStringLiteral("app.serial.uid"), QString());
    SendMessage(QStringLiteral("UpdateVersion"));
    EXPECT_TRUE(ServerCalls.isEmpty());
    EXPECT_EQ(Matching(LogLinesFrom(FirstLine),
                       QStringLiteral(" E Message UpdateVersion:Missing Serial-No or DB-Version"))
                  .size(),
              1);
}

TEST_F(ShellMainWindow, ListenerEndsWithTheWindow)
{
    // Destroying the window must also end its listening. Were it still registered, "Foo" would
    // bring up the dialog for unknown commands.
    Window.reset();
    TDialogRecorder dialogs;
    SendMessage(QStringLiteral("Foo"));
    EXPECT_TRUE(dialogs.Shown().isEmpty());
}

// An object whose event handler fails, as a faulty click handler would.
class FailingHandler : public QObject
{
    Q_OBJECT

public:
    // Set this before Trigger; calling an empty std::function throws std::bad_function_call
    // instead of the error under test.
    std::function<void()> Fail;

protected:
    bool event(QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::User) {
            Fail();
            return true;
        }
        return QObject::event(AEvent);
    }
};

void Trigger(FailingHandler& AObject)
{
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
    // The error thrown in event() is handled before sendEvent returns, and the test simply carries
    // on.
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&AObject, &event);
}

int ErrorCount()
{
    return GetVar(QStringLiteral("ErrorCount")).toInt();
}

TEST_F(ShellMainWindow, EveryUncaughtErrorIsCountedLoggedSavedAndShownOnce)
{
    TDialogRecorder dialogs;
    FailingHandler handler;
    // The counter belongs to the whole process and other tests raise it too, so the test compares
    // against its value at the start. From 0, the two errors give 2 and the text ";Count=2;".
    const int before = ErrorCount();

    handler.Fail = [] { throw EConvertError(QStringLiteral("'abc' is not a valid integer value")); };
    Trigger(handler);
    handler.Fail = [] { throw Exception(QStringLiteral("Second failure")); };
    Trigger(handler);

    EXPECT_EQ(ErrorCount(), before + 2);
    const QString count = QStringLiteral(";Count=") + QString::number(before + 2) + QLatin1Char(';');
    EXPECT_TRUE(GetVar(QStringLiteral("ErrorLast")).contains(count));
    EXPECT_TRUE(GetVar(QStringLiteral("ErrorLast")).startsWith(QStringLiteral("ApplicationException (DT=")));
    EXPECT_TRUE(GetVar(QStringLiteral("ErrorLast"))
                    .endsWith(QStringLiteral(";Sender=FailingHandler):Second failure")));

    const QStringList lines = LogLinesFrom(FirstLine);
    const QStringList errors = Matching(lines, QStringLiteral(" E ApplicationException (DT="));
    ASSERT_EQ(errors.size(), 2);
    // The variable and the log line must carry the same text, so an operator's last error can be
    // found again in the log.
    EXPECT_TRUE(errors[1].endsWith(GetVar(QStringLiteral("ErrorLast"))));
    // Without a wrapped error the base is the error itself; no inner line.
    EXPECT_EQ(Matching(lines, QStringLiteral(" I SysLogFile >>> BaseException:Second failure")).size(), 1);
    EXPECT_TRUE(Matching(lines, QStringLiteral("InnerException:")).isEmpty());

    // The dialogs show the bare messages in the order thrown, without the time, count and sender
    // that the log adds.
    EXPECT_EQ(dialogs.Texts(), (QStringList{QStringLiteral("'abc' is not a valid integer value"),
                                            QStringLiteral("Second failure")}));
    EXPECT_EQ(dialogs.Shown().at(0).Kind, TDialogKind::Error);

    QFile file(GetLogFileName(QStringLiteral("log"), true));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(GetVar(QStringLiteral("ErrorLast"))));
}

TEST_F(ShellMainWindow, NestedErrorLogsItsInnerAndItsBaseError)
{
    TDialogRecorder dialogs;
    FailingHandler handler;
    // Builds a chain of three: "Login failed" holds "middle", which holds "root cause".
    // throw_with_nested picks up the exception being handled, so it has to be called inside a
    // catch block.
    handler.Fail = [] {
        try {
            try {
                throw EConvertError(QStringLiteral("root cause"));
            } catch (...) {
                std::throw_with_nested(Exception(QStringLiteral("middle")));
            }
        } catch (...) {
            std::throw_with_nested(Exception(QStringLiteral("Login failed")));
        }
    };
    Trigger(handler);

    const QStringList lines = LogLinesFrom(FirstLine);
    // Inner means one level below the outermost error, base means the deepest. With only two
    // levels both would be the same error and the test could not tell them apart.
    EXPECT_EQ(Matching(lines, QStringLiteral(" I SysLogFile >>> InnerException:middle")).size(), 1);
    EXPECT_EQ(Matching(lines, QStringLiteral(" I SysLogFile >>> BaseException:root cause")).size(), 1);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Login failed")});
}

// A log file that cannot be written (a read-only documents folder) costs one log line; the
// operator still sees the error, and the program keeps running.
TEST_F(ShellMainWindow, AnUnwritableLogFileStillShowsTheError)
{
    TDialogRecorder dialogs;
    const TProgramLocation saved = GetProgramLocation();
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TProgramLocation broken = saved;
    // The documents folder is set to the path of an ordinary file. Nothing can be created beneath
    // a file, even by a user whom folder permissions do not stop.
    broken.DocumentsDir = blocker.fileName();
    SetProgramLocation(broken);

    FailingHandler handler;
    handler.Fail = [] { throw Exception(QStringLiteral("Print failed")); };
    // An escaping exception is recorded here but does not end the test, so the line below still
    // restores the location, which the whole process shares.
    EXPECT_NO_THROW(Trigger(handler));
    SetProgramLocation(saved);

    const QStringList lines = LogLinesFrom(FirstLine);
    EXPECT_EQ(Matching(lines, QStringLiteral(" E SaveLogFile:")).size(), 1);
    // The failed write must be dealt with where the file is saved. It must not surface as an error
    // of the handler itself, and the dialog must show the first error, not the one from the file.
    EXPECT_TRUE(Matching(lines, QStringLiteral("Exception in GlobalException")).isEmpty());
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Print failed")});
}

} // namespace

#include "ShellMainWindowTest.moc"
