// The built program started from outside, from a program folder of its own and with a home of
// its own, offscreen: the steps its entry logs, and starts where the program folder or the
// documents folder is read-only for the unprivileged user that runs it.

#include "WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long the program may take for a step on a machine busy with the other tests.
constexpr int KPatienceMs = 60000;
// The unprivileged user: "nobody" on Debian.
constexpr uid_t KNobody = 65534;

bool WaitUntil(const std::function<bool()>& ACondition, int AMs = KPatienceMs)
{
    return zelvo::test::WaitUntil(ACondition, AMs);
}

class ProgramStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        for (const QString& dir : {ProgramDir(), DocumentsDir(), RuntimeDir()})
            ASSERT_TRUE(QDir().mkpath(dir));
        const QString built = qEnvironmentVariable("ZELVO_BINARY_DIR") + QStringLiteral("/app/zelvo");
        ASSERT_TRUE(QFile::copy(built, ProgramFile())) << built.toStdString();
    }

    void TearDown() override
    {
        if (FProgram.state() != QProcess::NotRunning) {
            FProgram.kill();
            FProgram.waitForFinished(5000);
        }
        // The folders were handed to the other user and may have been made read-only.
        for (const QString& dir : {ProgramDir(), DocumentsDir()})
            ::chmod(QFile::encodeName(dir).constData(), 0755);
    }

    QString ProgramDir() const { return FDir.filePath(QStringLiteral("program")); }
    QString ProgramFile() const { return ProgramDir() + QStringLiteral("/zelvo"); }
    QString HomeDir() const { return FDir.filePath(QStringLiteral("home")); }
    QString DocumentsDir() const { return HomeDir() + QStringLiteral("/Documents"); }
    QString RuntimeDir() const { return FDir.filePath(QStringLiteral("run")); }
    QString LogFile() const { return DocumentsDir() + QStringLiteral("/zelvo.log"); }
    QString DatabaseFile() const { return ProgramDir() + QStringLiteral("/database.db"); }

    QStringList LogLines() const
    {
        QFile file(LogFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    bool Logged(const QString& AText) const { return LogLines().join(u'\n').contains(AText); }

    // Hands every folder to the unprivileged user, which then runs the program; file permissions
    // bind that user, as they do not bind root.
    void MakeUnprivileged()
    {
        // A test run without root is unprivileged already.
        if (::geteuid() != 0)
            return;
        FUnprivileged = true;
        ::chmod(QFile::encodeName(FDir.path()).constData(), 0755);
        const QStringList owned{ProgramDir(), ProgramFile(), HomeDir(), DocumentsDir(), RuntimeDir()};
        for (const QString& path : owned)
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), KNobody, KNobody), 0)
                << path.toStdString();
        ::chmod(QFile::encodeName(RuntimeDir()).constData(), 0700);
    }

    static void ReadOnly(const QString& ADir) { ::chmod(QFile::encodeName(ADir).constData(), 0555); }

    void Start() { Start(FProgram); }
    void Start(QProcess& AProgram)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), HomeDir());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeDir());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        AProgram.setProcessEnvironment(env);
        AProgram.setWorkingDirectory(ProgramDir());
        if (FUnprivileged)
            AProgram.start(QStringLiteral("setpriv"),
                           {QStringLiteral("--reuid=%1").arg(KNobody),
                            QStringLiteral("--regid=%1").arg(KNobody), QStringLiteral("--clear-groups"),
                            QStringLiteral("--"), ProgramFile()});
        else
            AProgram.start(ProgramFile(), {});
        ASSERT_TRUE(AProgram.waitForStarted(10000));
    }

    // Without an event loop QProcess learns of the program's end only when asked to wait.
    bool Running() { return !FProgram.waitForFinished(0) && FProgram.state() == QProcess::Running; }

    std::string Told()
    {
        return (QStringLiteral("the program ") +
                (Running() ? QStringLiteral("runs")
                           : QStringLiteral("ended with %1").arg(FProgram.exitCode())) +
                QStringLiteral(" and said:\n") +
                QString::fromLocal8Bit(FProgram.readAllStandardError().right(2000)) +
                QStringLiteral("\nits log:\n") + LogLines().join(u'\n').right(3000))
            .toStdString();
    }

    QTemporaryDir FDir;
    QProcess FProgram;
    bool FUnprivileged = false;
};

int IndexOf(const QStringList& ALines, const QString& AText)
{
    for (int i = 0; i < ALines.size(); ++i)
        if (ALines[i].contains(AText))
            return i;
    return -1;
}

} // namespace

// The entry logs its four steps, each saved to the log file at once; the main window is made
// before the data module, whose first lines (the database file checks) follow their step.
TEST_F(ProgramStart, EntryLogsItsFourStepsWithTheWindowBeforeTheDataModule)
{
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Logged(QStringLiteral(" I Application.Run")); })) << Told();

    const QStringList lines = LogLines();
    const QStringList steps{QStringLiteral(" I Application.Initialize"),
                            QStringLiteral(" I Application.CreateForm(TfrmMain, frmMain)"),
                            QStringLiteral(" I Application.CreateForm(TDm, Dm)"),
                            QStringLiteral(" I Application.Run")};
    QList<int> at;
    for (const QString& step : steps) {
        at.append(IndexOf(lines, step));
        EXPECT_GE(at.last(), 0) << step.toStdString();
        EXPECT_TRUE(lines.value(at.last()).endsWith(step)) << lines.value(at.last()).toStdString();
    }
    EXPECT_TRUE(std::is_sorted(at.cbegin(), at.cend())) << lines.join(u'\n').toStdString();
    const int fileCheck = IndexOf(lines, QStringLiteral(" I Sqlite-DB ") + DatabaseFile());
    EXPECT_GT(fileCheck, at[2]) << lines.join(u'\n').toStdString();
    EXPECT_LT(fileCheck, at[3]) << lines.join(u'\n').toStdString();
    // The database opens only at the window's first activation, in the message loop.
    EXPECT_EQ(IndexOf(lines, QStringLiteral(" I DMInit")), -1);
}

// A program folder the operator's account cannot write: no database can be made there. The start
// fails with the reason in the error dialog and the log file; nothing is left in the folder.
TEST_F(ProgramStart, ReadOnlyProgramFolderStopsTheStartWithTheReason)
{
    MakeUnprivileged();
    ReadOnly(ProgramDir());
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Logged(QStringLiteral(" E ApplicationException (")); })) << Told();
    const QStringList lines = LogLines();
    const QString failure = lines.value(IndexOf(lines, QStringLiteral(" E ApplicationException (")));
    EXPECT_TRUE(failure.contains(DatabaseFile())) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("unable to open database file"))) << failure.toStdString();
    EXPECT_TRUE(Running()) << "ended instead of showing the error";
    EXPECT_EQ(QDir(ProgramDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("zelvo")});
}

// A documents folder the operator's account cannot write: the program runs without its log file.
TEST_F(ProgramStart, ReadOnlyDocumentsFolderLeavesTheProgramRunningWithoutItsLogFile)
{
    MakeUnprivileged();
    ReadOnly(DocumentsDir());
    Start();
    // The first activation has built the database: the start went through.
    ASSERT_TRUE(WaitUntil([&] { return !Running() || QFile(DatabaseFile()).size() > 0; })) << Told();
    QThread::msleep(1000);
    EXPECT_TRUE(Running()) << Told();
    EXPECT_FALSE(QFile::exists(LogFile()));
}

namespace {

// The database files a process holds open, from its descriptors.
int OpenDatabases(qint64 APid, const QString& ADatabase)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(APid));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        count += QFileInfo(fds.filePath(fd)).symLinkTarget() == ADatabase ? 1 : 0;
    return count;
}

} // namespace

// A second start on the same program folder while the first runs asks the first to bring its
// window to the front and ends: one process, one connection to the database. A lock left by a
// program that was killed is taken over by the next start.
TEST_F(ProgramStart, ASecondStartOnTheSameFolderLeavesOneProgramAndAKilledOnesLockIsTakenOver)
{
    // The program logs to its standard error too.
    const auto said = [](QProcess& AProgram, QByteArray& ASaid) {
        // Without an event loop the pipe is read only while waiting on it.
        AProgram.waitForReadyRead(100);
        return ASaid += AProgram.readAllStandardError();
    };
    QByteArray first;
    Start();
    ASSERT_TRUE(WaitUntil([&] { return OpenDatabases(FProgram.processId(), DatabaseFile()) == 1; }))
        << Told();

    QProcess second;
    QByteArray secondSaid;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(KPatienceMs)) << "the second start runs on";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    said(second, secondSaid);
    EXPECT_TRUE(secondSaid.contains("SingleInstance:The program runs already in this folder"))
        << secondSaid.toStdString();
    EXPECT_FALSE(secondSaid.contains("Sqlite-DB")) << secondSaid.toStdString();
    EXPECT_TRUE(WaitUntil([&] {
        return said(FProgram, first).contains("SingleInstance:A second start asked for the window");
    })) << first.toStdString();
    EXPECT_TRUE(Running()) << Told();
    EXPECT_EQ(OpenDatabases(FProgram.processId(), DatabaseFile()), 1);

    // Killed, the program leaves its lock file; the next start takes it over and opens the database.
    FProgram.kill();
    ASSERT_TRUE(FProgram.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(ProgramDir() + QStringLiteral("/zelvo.lock")));
    QProcess third;
    Start(third);
    EXPECT_TRUE(WaitUntil([&] { return OpenDatabases(third.processId(), DatabaseFile()) == 1; }))
        << third.readAllStandardError().toStdString();
    third.kill();
    third.waitForFinished(10000);
}
