// Releases from outside: the release option of the build refuses to configure without its
// secrets; scripts/release.sh, given a fresh key pair, makes a release build, an update archive
// that build accepts (and look-alikes it refuses), and a Debian package that installs on this
// machine, starts under Xvfb for a member of the group "zelvo", keeps its database on removal and
// leaves nothing on purge.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <functional>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const QString KVersion = QStringLiteral("2612142100");
// The operator's system user is this run's own (another suite may run beside it); one left by an
// interrupted run carries the number of a test process that has ended.
const QString KOperatorPrefix = QStringLiteral("zelvo-test-operator-");
const QString KOperator = KOperatorPrefix + QString::number(getpid());

QString SourceDir()
{
    return qEnvironmentVariable("ZELVO_SOURCE_DIR");
}

struct TRun
{
    int Exit = -1;
    QString Out;
    QString Err;
    std::string Told() const { return (Out + Err).right(4000).toStdString(); }
};

// Runs a program to its end; the environment is this one's with AEnv added.
TRun RunProgram(const QString& AProgram, const QStringList& AArgs, const QStringList& AEnv = {},
                int AMs = 600000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : AEnv)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(AProgram, AArgs);
    TRun run;
    if (!process.waitForStarted(10000)) {
        run.Err = AProgram + QStringLiteral(" does not start");
        return run;
    }
    if (!process.waitForFinished(AMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.Err = AProgram + QStringLiteral(" did not end in time\n");
    }
    run.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.Err += QString::fromLocal8Bit(process.readAllStandardError());
    run.Exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

bool WaitUntil(const std::function<bool()>& ACondition, int AMs)
{
    for (int waited = 0; !ACondition(); waited += 200) {
        if (waited > AMs)
            return false;
        QThread::msleep(200);
    }
    return true;
}

// Operators that interrupted runs left behind, named for test processes that no longer run.
QStringList LeftoverOperators()
{
    QStringList names;
    setpwent();
    while (const passwd* user = getpwent()) {
        const QString name = QString::fromLocal8Bit(user->pw_name);
        bool number = false;
        const pid_t pid =
            name.startsWith(KOperatorPrefix) ? name.mid(KOperatorPrefix.size()).toInt(&number) : 0;
        if (number && (pid == getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)))
            names.append(name);
    }
    endpwent();
    return names;
}

// Installed, or removed with its configuration left: dpkg knows of it.
bool PackageOnMachine()
{
    const QString status =
        RunProgram(QStringLiteral("dpkg-query"),
                   {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QStringLiteral("zelvo")})
            .Out;
    return !status.isEmpty() && !status.contains(QStringLiteral("not-installed"));
}

TEST(ReleaseConfigure, RefusesWithoutTheReleaseSecretsAndNamesWhatIsWrong)
{
    const QString devKey = [] {
        QFile file(SourceDir() + QStringLiteral("/scripts/test-services/dev-release-key.pub"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
    }();
    const QString goodKey = QStringLiteral("nWGxne/9WmC6hEr0kuwsxERJxWl7MmkZcDusAxyuf2A=");
    const struct
    {
        const char* What;
        QStringList Given;
        QStringList Named;
        QStringList NotNamed;
    } cases[] = {
        {"nothing given",
         {},
         {"ZELVO_RELEASE_PUBKEY is missing", "ZELVO_APP_KEY is missing", "ZELVO_SYS_PASSPHRASE is missing"},
         {}},
        {"pass phrase missing",
         {"-DZELVO_RELEASE_PUBKEY=" + goodKey, "-DZELVO_APP_KEY=release-app-key"},
         {"ZELVO_SYS_PASSPHRASE is missing"},
         {"ZELVO_RELEASE_PUBKEY", "ZELVO_APP_KEY"}},
        {"development values",
         {"-DZELVO_RELEASE_PUBKEY=" + devKey, "-DZELVO_APP_KEY=ZelvoDevAppKey-ChangeMe-For-Release",
          "-DZELVO_SYS_PASSPHRASE=zelvo-dev-syspass1"},
         {"ZELVO_RELEASE_PUBKEY is the development key", "ZELVO_APP_KEY is the development key",
          "ZELVO_SYS_PASSPHRASE is the development pass phrase"},
         {}},
        {"malformed values",
         {"-DZELVO_RELEASE_PUBKEY=not a key", "-DZELVO_APP_KEY=release-app-key",
          "-DZELVO_SYS_PASSPHRASE=seventeen-chars!!"},
         {"ZELVO_RELEASE_PUBKEY is not base64", "ZELVO_SYS_PASSPHRASE has 17 characters instead of 18"},
         {"ZELVO_APP_KEY"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir build;
        const TRun run = RunProgram(QStringLiteral("cmake"),
                                    QStringList{QStringLiteral("-S"), SourceDir(), QStringLiteral("-B"),
                                                build.path(), QStringLiteral("-DZELVO_RELEASE=ON")} +
                                        c.Given);
        EXPECT_NE(run.Exit, 0) << run.Told();
        const QString told =
            QString(run.Err).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        for (const QString& text : c.Named)
            EXPECT_THAT(told.toStdString(), HasSubstr(text.toStdString()));
        for (const QString& name : c.NotNamed)
            EXPECT_THAT(told.toStdString(), Not(HasSubstr((name + QStringLiteral(" is")).toStdString())));
    }
}

class ReleaseScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        const TRun key =
            RunProgram(QStringLiteral("openssl"),
                       {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                        QStringLiteral("-out"), Path(QStringLiteral("release.pem"))});
        ASSERT_EQ(key.Exit, 0) << key.Told();
        Write(QStringLiteral("app.key"), "release-app-key-of-the-test\n");
        Write(QStringLiteral("pass.txt"), "zelvo-test-pass-18\n");
    }

    QString Path(const QString& AName) const { return FDir.filePath(AName); }
    void Write(const QString& AName, const QByteArray& AData) const
    {
        QFile file(Path(AName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AData);
    }
    QString Program() const { return SourceDir() + QStringLiteral("/build-release-test/app/zelvo"); }
    QString Archive() const { return Path(QStringLiteral("out/zelvo-") + KVersion + QStringLiteral(".zip")); }

    // The release build's own check of an archive, with the development key offered through the
    // environment, which a release build must not hear.
    TRun Verify(const QString& AArchive) const
    {
        QFile devKey(SourceDir() + QStringLiteral("/scripts/test-services/dev-release-key.pub"));
        devKey.open(QIODevice::ReadOnly);
        return RunProgram(
            Program(), {QStringLiteral("--verify-update"), AArchive},
            {QStringLiteral("ZELVO_RELEASE_PUBKEY=") + QString::fromLatin1(devKey.readAll().trimmed())});
    }

    // A copy of the release archive under AName, signed by the script with AKey (default: the
    // development key).
    QString SignedCopy(const QString& AName, const QString& AKey = {}) const
    {
        const QString copy = Path(AName);
        QFile::remove(copy);
        QFile::copy(Archive(), copy);
        QStringList args{copy};
        if (!AKey.isEmpty())
            args << AKey;
        const TRun sign =
            RunProgram(SourceDir() + QStringLiteral("/scripts/test-services/sign-update.sh"), args);
        EXPECT_EQ(sign.Exit, 0) << sign.Told();
        return copy;
    }

    void CheckPackage();

    QTemporaryDir FDir;
};

TEST_F(ReleaseScript, MakesAnArchiveTheReleaseBuildAcceptsAndAPackageThatInstallsAndStarts)
{
    const TRun release = RunProgram(SourceDir() + QStringLiteral("/scripts/release.sh"),
                                    {QStringLiteral("--key"), Path(QStringLiteral("release.pem")),
                                     QStringLiteral("--app-key-file"), Path(QStringLiteral("app.key")),
                                     QStringLiteral("--passphrase-file"), Path(QStringLiteral("pass.txt")),
                                     QStringLiteral("--version"), KVersion, QStringLiteral("--out"),
                                     Path(QStringLiteral("out")), QStringLiteral("--build"),
                                     SourceDir() + QStringLiteral("/build-release-test")});
    ASSERT_EQ(release.Exit, 0) << release.Told();
    EXPECT_THAT(release.Out.toStdString(), HasSubstr("ok: "));
    ASSERT_TRUE(QFileInfo::exists(Archive()));
    EXPECT_EQ(QFileInfo(Archive() + QStringLiteral(".sig")).size(), 64);

    {
        SCOPED_TRACE("the release archive");
        const TRun run = Verify(Archive());
        EXPECT_EQ(run.Exit, 0) << run.Told();
        EXPECT_THAT(run.Out.toStdString(), HasSubstr("this release build's release key"));
    }
    {
        SCOPED_TRACE("signed with the development key");
        const TRun run = Verify(SignedCopy(QStringLiteral("zelvo-") + KVersion + QStringLiteral(".zip")));
        EXPECT_EQ(run.Exit, 1) << run.Told();
        EXPECT_THAT(run.Err.toStdString(), HasSubstr("does not match the release key"));
    }
    {
        SCOPED_TRACE("an older release under a newer name");
        const QString older =
            SignedCopy(QStringLiteral("zelvo-2611010900.zip"), Path(QStringLiteral("release.pem")));
        ASSERT_EQ(Verify(older).Exit, 0) << "valid under its own name";
        const QString newer = Path(QStringLiteral("zelvo-2612312359.zip"));
        ASSERT_TRUE(QFile::rename(older, newer));
        ASSERT_TRUE(QFile::rename(older + QStringLiteral(".sig"), newer + QStringLiteral(".sig")));
        const TRun run = Verify(newer);
        EXPECT_EQ(run.Exit, 1) << run.Told();
        EXPECT_THAT(run.Err.toStdString(),
                    HasSubstr("does not match the release key and version 2612312359"));
    }

    CheckPackage();
}

// Installs the package with apt, starts the installed program as an operator, removes and purges
// it; whatever the test added to the machine goes again, also when it fails half way.
void ReleaseScript::CheckPackage()
{
    // The package is the machine's: one test of it at a time, whichever checkout runs it.
    QLockFile machineLock(QDir::temp().filePath(QStringLiteral("zelvo-test-package.lock")));
    machineLock.setStaleLockTime(0);
    ASSERT_TRUE(machineLock.lock());
    for (const QString& leftover : LeftoverOperators())
        RunProgram(QStringLiteral("userdel"), {leftover});
    if (PackageOnMachine() || QFileInfo::exists(QStringLiteral("/opt/zelvo")))
        GTEST_SKIP() << "a zelvo package or /opt/zelvo is on this machine already; the test leaves it alone";
    const QStringList packages = QDir(Path(QStringLiteral("out"))).entryList({QStringLiteral("zelvo_*.deb")});
    ASSERT_EQ(packages.size(), 1);
    const QString package = Path(QStringLiteral("out/")) + packages.first();

    const bool groupExisted = getgrnam("zelvo") != nullptr;
    const QStringList apt{QStringLiteral("DEBIAN_FRONTEND=noninteractive")};
    const QStringList aptOptions{QStringLiteral("-y"), QStringLiteral("-q"), QStringLiteral("-o"),
                                 QStringLiteral("DPkg::Lock::Timeout=300")};
    struct TCleanup
    {
        std::function<void()> Undo;
        ~TCleanup() { Undo(); }
    } cleanup{[&] {
        if (PackageOnMachine())
            RunProgram(QStringLiteral("dpkg"), {QStringLiteral("--purge"), QStringLiteral("zelvo")});
        RunProgram(QStringLiteral("userdel"), {KOperator});
        if (!groupExisted)
            RunProgram(QStringLiteral("groupdel"), {QStringLiteral("zelvo")});
    }};

    const TRun install =
        RunProgram(QStringLiteral("apt-get"),
                   aptOptions + QStringList{QStringLiteral("install"),
                                            QStringLiteral("--no-install-recommends"), package},
                   apt);
    ASSERT_EQ(install.Exit, 0) << install.Told();
    EXPECT_EQ(QFileInfo(QStringLiteral("/usr/bin/zelvo")).symLinkTarget(),
              QStringLiteral("/opt/zelvo/zelvo"));
    for (const char* file : {"/usr/share/applications/example.zelvo.Zelvo.desktop",
                             "/usr/share/icons/hicolor/scalable/apps/zelvo.svg",
                             "/usr/share/metainfo/example.zelvo.Zelvo.metainfo.xml"})
        EXPECT_TRUE(QFileInfo::exists(QString::fromLatin1(file))) << file;
    const group* zelvo = getgrnam("zelvo");
    ASSERT_NE(zelvo, nullptr) << "the package makes the group";
    const gid_t zelvoGid = zelvo->gr_gid;
    const QFileInfo folder(QStringLiteral("/opt/zelvo"));
    EXPECT_EQ(folder.groupId(), zelvoGid);
    EXPECT_TRUE(folder.permissions().testFlag(QFileDevice::WriteGroup));

    // An operator: a member of the group, with a home of its own.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const TRun user = RunProgram(QStringLiteral("useradd"),
                                 {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                  QStringLiteral("--home-dir"), home.path(), QStringLiteral("--groups"),
                                  QStringLiteral("zelvo"), QStringLiteral("--shell"),
                                  QStringLiteral("/usr/sbin/nologin"), KOperator});
    ASSERT_EQ(user.Exit, 0) << user.Told();
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    ASSERT_EQ(RunProgram(QStringLiteral("chown"), {QStringLiteral("-R"), KOperator, home.path()}).Exit, 0);

    QProcess display;
    display.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-ac"),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    ASSERT_TRUE(display.waitForStarted(5000) && display.waitForReadyRead(10000)) << "Xvfb does not start";
    const QString displayName = u':' + QString::fromLatin1(display.readLine()).trimmed();

    QProcess program;
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("DISPLAY"), displayName);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    // The print system the suite chose, never the machine's own scheduler.
    if (qEnvironmentVariableIsSet("CUPS_SERVER"))
        env.insert(QStringLiteral("CUPS_SERVER"), qEnvironmentVariable("CUPS_SERVER"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv runs the program itself in this process, with the operator's groups.
    program.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=") + KOperator, QStringLiteral("--regid=") + KOperator,
                   QStringLiteral("--init-groups"), QStringLiteral("--"), QStringLiteral("/usr/bin/zelvo")});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString database = QStringLiteral("/opt/zelvo/database.db");
    const bool created = WaitUntil([&] { return QFileInfo(database).size() > 0; }, 120000);
    const bool running = program.state() == QProcess::Running;
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    display.terminate();
    display.waitForFinished(5000);
    ASSERT_TRUE(created) << "no database in /opt/zelvo; the program said:\n"
                         << program.readAll().right(3000).toStdString();
    EXPECT_TRUE(running) << program.readAll().right(3000).toStdString();
    EXPECT_EQ(QFileInfo(database).groupId(), zelvoGid) << "files in the folder join the group";
    EXPECT_TRUE(QFileInfo(database).permissions().testFlag(QFileDevice::WriteGroup))
        << "the other operators may write the database";
    QFile log(home.filePath(QStringLiteral("Documents/zelvo.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    EXPECT_THAT(log.readAll().toStdString(), HasSubstr("I Build:Release"));

    const TRun remove =
        RunProgram(QStringLiteral("apt-get"),
                   aptOptions + QStringList{QStringLiteral("remove"), QStringLiteral("zelvo")}, apt);
    ASSERT_EQ(remove.Exit, 0) << remove.Told();
    EXPECT_TRUE(QFileInfo::exists(database)) << "removing keeps the database";
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/opt/zelvo/zelvo")));
    EXPECT_FALSE(QFileInfo(QStringLiteral("/usr/bin/zelvo")).isSymLink());

    const TRun purge =
        RunProgram(QStringLiteral("apt-get"),
                   aptOptions + QStringList{QStringLiteral("purge"), QStringLiteral("zelvo")}, apt);
    ASSERT_EQ(purge.Exit, 0) << purge.Told();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/opt/zelvo"))) << "purging removes the folder";
}

} // namespace
