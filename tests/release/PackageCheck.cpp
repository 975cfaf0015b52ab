// The Debian package on this machine, for a moment: what the former package layout left behind
// (/opt/zelvo writable by the group "zelvo") is made safe by the installation; lintian finds
// nothing to complain about; the installed program belongs to root and nobody else may change it;
// a user of no special group starts it under Xvfb and gets a program folder of their own with its
// database, where a release refuses an older update and installs a newer one, which changes that
// folder only; removal and purge leave the users' folders alone. Whatever the check adds to the
// machine goes again, also when it fails half way.

#include "HttpClient.h"
#include "RefServerProcess.h"
#include "ReleaseTestSupport.h"
#include "SqliteRows.h"
#include "XDriver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace zelvo::test {

namespace {

// Test users of this machine are named so, with the number of the test process that made them.
const QString KOperatorPrefix = QStringLiteral("zelvo-test-operator");
// The demo login that the reference server knows when it is started with --demo.
const QString KUser = QStringLiteral("demo@zelvo.example");
const QString KPassword = QStringLiteral("zelvo-demo");
// The number in an archive's name is the version it is offered as. The release's own version must
// lie between these two, or the steps for refusing and installing lose their meaning. The older
// number appears again in the expected log text.
const QString KOlder = QStringLiteral("zelvo-2611010900.zip");
const QString KNewer = QStringLiteral("zelvo-2612312359.zip");
const QString KProgram = QStringLiteral("/usr/lib/zelvo/zelvo");
const QString KShared = QStringLiteral("/opt/zelvo");
// How long the program may take for a step on a machine busy with the other tests.
constexpr int KPatienceMs = 90000;

// A missing or unreadable file gives the same empty bytes as an empty one. Comparing with known,
// non-empty content therefore also fails when the file is not there.
QByteArray FileData(const QString& AFile)
{
    QFile file(AFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& AFile, const QByteArray& AData)
{
    QFile file(AFile);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(AData) == AData.size();
}

// For a file that cannot be read this is the hash of no bytes, so compare it with the hash of a
// file known to exist.
QByteArray Hash(const QString& AFile)
{
    return QCryptographicHash::hash(FileData(AFile), QCryptographicHash::Sha256);
}

// Describes a link itself, not its target. If the path does not exist the structure stays zeroed,
// which reads as owner 0 and mode 0, so existence needs a check of its own.
struct stat Status(const QString& APath)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(APath).constData(), &info);
    return info;
}

// Owned by root, and neither its group nor the others may write it.
void ExpectRootsAlone(const QString& APath)
{
    const struct stat info = Status(APath);
    EXPECT_EQ(info.st_uid, 0u) << APath.toStdString();
    EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), 0u) << APath.toStdString();
}

// Removes test users that an interrupted run left: their test process is gone.
void ClearLeftoverOperators()
{
    // The names are gathered first and deleted after endpwent, so the user database does not
    // change while it is being read.
    QStringList leftovers;
    setpwent();
    while (const passwd* entry = getpwent()) {
        const QString name = QString::fromLocal8Bit(entry->pw_name);
        if (!name.startsWith(KOperatorPrefix))
            continue;
        bool number = false;
        // For "zelvo-test-operator-4711" the prefix has 19 characters and the hyphen is one more,
        // so the number is read from position 20.
        const pid_t pid = name.mid(KOperatorPrefix.size() + 1).toInt(&number);
        // Signal 0 sends nothing and merely asks whether the process exists. ESRCH alone means it
        // is gone; a refusal for lack of rights would mean that it lives. A name without a
        // readable number belongs to no running test and goes too.
        if (!number || (::kill(pid, 0) != 0 && errno == ESRCH))
            leftovers.append(name);
    }
    endpwent();
    for (const QString& name : leftovers)
        RunProgram(QStringLiteral("userdel"), {QStringLiteral("--force"), name});
}

// Processes running as AUid (the test user's programs; the restarted ones are no children of ours).
QList<pid_t> ProcessesOf(uid_t AUid)
{
    QList<pid_t> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        struct stat info;
        // Entries such as "self" are no numbers and are skipped. A process may also end between
        // the listing and this call, and the failed stat then leaves it out.
        if (number && ::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &info) == 0 &&
            info.st_uid == AUid)
            pids.append(pid);
    }
    return pids;
}

void EndProcessesOf(uid_t AUid)
{
    // A signal takes effect some time after kill returns, so the function waits up to ten seconds
    // until /proc shows no process of the user. Deleting the user or starting the next step relies
    // on that.
    for (pid_t pid : ProcessesOf(AUid))
        ::kill(pid, SIGKILL);
    WaitUntil([&] { return ProcessesOf(AUid).isEmpty(); }, 10000);
}

// The installed program as the test user sees it: its own X server, the user's home, and the
// operator's keys from xdotool.
class TOperatorDesk
{
public:
    TOperatorDesk(const QString& AName, const QString& AHome) : FName(AName), FHome(AHome) {}
    ~TOperatorDesk() { Stop(); }
    bool HasDisplay() const { return FX.Started(); }

    // setpriv runs the program itself in this process, with the user's own groups (none).
    void Start(const QStringList& AArgs = {})
    {
        // The environment starts empty, so nothing of the test's own, such as root's home or
        // display, reaches the program. Whatever it needs has to be added here.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), FHome);
        env.insert(QStringLiteral("DISPLAY"), FX.Display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FHome + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        // The print system the suite chose, never the machine's own scheduler.
        if (qEnvironmentVariableIsSet("CUPS_SERVER"))
            env.insert(QStringLiteral("CUPS_SERVER"), qEnvironmentVariable("CUPS_SERVER"));
        FProgram.setProcessEnvironment(env);
        // Both channels are joined so that Told can show error messages together with the normal
        // output.
        FProgram.setProcessChannelMode(QProcess::MergedChannels);
        // The group is given by the user's name, so a group of that name must exist. Because
        // setpriv replaces itself with the program, terminate in Stop reaches the program
        // directly.
        FProgram.start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=") + FName, QStringLiteral("--regid=") + FName,
                                   QStringLiteral("--init-groups"), QStringLiteral("--"),
                                   QStringLiteral("/usr/bin/zelvo")} +
                           AArgs);
        FProgram.waitForStarted(10000);
    }
    bool Running() const { return FProgram.state() == QProcess::Running; }
    void Stop()
    {
        // Stop may be called again after the program has ended; the tests call it themselves and
        // the destructor calls it once more.
        if (FProgram.state() == QProcess::NotRunning)
            return;
        FProgram.terminate();
        // The program gets ten seconds to close by itself and is killed after that, so a hanging
        // program cannot hold up the cleanup.
        if (!FProgram.waitForFinished(10000)) {
            FProgram.kill();
            FProgram.waitForFinished(5000);
        }
    }
    // Reading empties the buffer: a second call returns what was written since the first. The last
    // 3000 bytes are kept, where the reason for a failure usually stands.
    std::string Told() { return FProgram.readAll().right(3000).toStdString(); }

    // A key to the program, such as the answer to a frame's question.
    void Key(const QString& AKey) const { FX.Key(AKey); }

    // Types the demo operator's login into the settled login frame and sends it.
    bool LogIn()
    {
        const QString window = FX.Window(QStringLiteral("^Zelvo"), KPatienceMs);
        if (window.isEmpty())
            return false;
        FX.Focus(window);
        // Keys sent while the frame is still being built could be lost or land in the wrong field.
        // Typing therefore waits for a settled window, and a window that does not settle counts as
        // no login.
        if (!FX.Settled(window, KPatienceMs))
            return false;
        FX.Type(KUser);
        FX.Key(QStringLiteral("Tab"));
        FX.Type(KPassword);
        FX.Key(QStringLiteral("Return"));
        return true;
    }

private:
    QString FName;
    QString FHome;
    // Declared before FProgram and therefore destroyed after it, so the display outlives the
    // program that draws on it.
    TXDriver FX;
    QProcess FProgram;
};

// The reference server in both roles, knowing the release's secrets, with update archives.
class TReleaseServer
{
public:
    explicit TReleaseServer(const QString& AFolder) : FFolder(AFolder)
    {
        // Starts from the test's own environment and adds the two values before the server starts,
        // because a process takes over its environment at that moment.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELVO_APP_KEY"), QStringLiteral("release-app-key-of-the-test"));
        env.insert(QStringLiteral("ZELVO_SYS_PASSPHRASE"), QStringLiteral("zelvo-test-pass-18"));
        FProcess.setProcessEnvironment(env);
        FPort = StartRefServer(
            FProcess, {QStringLiteral("--demo"), QStringLiteral("--db"), AFolder + QStringLiteral("/ref.db"),
                       QStringLiteral("--updates-dir"), AFolder + QStringLiteral("/updates")});
    }
    ~TReleaseServer() { StopRefServer(FProcess); }
    int Port() const { return FPort; }

    QJsonArray Inspect(const QString& AWhat) const
    {
        HttpClient client;
        // A failed request or an unreadable reply gives an empty array, just like an empty list. A
        // caller that expects nothing should first have seen the server answer.
        return QJsonDocument::fromJson(
                   client.get(QStringLiteral("http://127.0.0.1:%1/_refserver/%2").arg(FPort).arg(AWhat)).body)
            .array();
    }
    // Sets the archive that the server offers to its clients. The setting can be changed while the
    // server runs, which lets one server serve both update steps.
    bool Offer(const QString& AArchive) const
    {
        HttpClient client;
        return client
            .post(
                QStringLiteral("http://127.0.0.1:%1/_refserver/config?offer-all=%2").arg(FPort).arg(AArchive),
                {}, "application/x-www-form-urlencoded")
            .isSuccess();
    }
    int Logins() const { return static_cast<int>(Inspect(QStringLiteral("logins")).size()); }
    QStringList Downloads() const
    {
        QStringList downloads;
        // Archives are fetched from /updates/, so requests with other targets, such as logins and
        // method calls, are left out.
        for (const QJsonValue& request : Inspect(QStringLiteral("requests")))
            if (request[QStringLiteral("target")].toString().startsWith(QStringLiteral("/updates/")))
                downloads.append(request[QStringLiteral("target")].toString());
        return downloads;
    }
    bool Logged(const QString& AText) const
    {
        for (const QJsonValue& record : Inspect(QStringLiteral("logs")))
            if (record[QStringLiteral("text")].toString().contains(AText))
                return true;
        return false;
    }

private:
    QString FFolder;
    QProcess FProcess;
    int FPort = 0;
};

} // namespace

void CheckPackage(const QString& AOutDir, const QString& AReleaseKey)
{
    // The package is the machine's: one test of it at a time, whichever checkout runs it.
    QLockFile machineLock(QDir::temp().filePath(QStringLiteral("zelvo-test-package.lock")));
    // By default QLockFile takes a lock older than 30 seconds for abandoned. This check runs much
    // longer, and with 0 its age does not count.
    machineLock.setStaleLockTime(0);
    ASSERT_TRUE(machineLock.lock());
    // This has to stand before the cleanup object below is made. Otherwise leaving here would
    // purge a package and delete a folder that the test did not create.
    if (PackageOnMachine() || QFileInfo::exists(KShared))
        GTEST_SKIP() << "a zelvo package or /opt/zelvo is on this machine already; the test leaves it alone";
    const QStringList packages = QDir(AOutDir).entryList({QStringLiteral("zelvo_*.deb")});
    // Exactly one package must be there, since with several it would be unclear which one is
    // tested.
    ASSERT_EQ(packages.size(), 1);
    const QString package = AOutDir + u'/' + packages.first();

    {
        SCOPED_TRACE("lintian");
        const TRun lintian =
            RunProgram(QStringLiteral("lintian"), {QStringLiteral("--tag-display-limit"), QStringLiteral("0"),
                                                   QStringLiteral("--allow-root"), package});
        QStringList complaints;
        // Errors and warnings count as complaints; lintian's lines of lower rank pass.
        for (const QString& line : (lintian.Out + lintian.Err).split(u'\n'))
            if (line.startsWith(QStringLiteral("E: ")) || line.startsWith(QStringLiteral("W: ")))
                complaints.append(line);
        EXPECT_THAT(complaints.join(u'\n').toStdString(), IsEmpty());
        EXPECT_NE(lintian.Exit, -1) << lintian.Told();
    }

    {
        SCOPED_TRACE("control fields");
        const QString depends = RunProgram(QStringLiteral("dpkg-deb"),
                                           {QStringLiteral("--field"), package, QStringLiteral("Depends")})
                                    .Out;
        QStringList names;
        // A relation such as "libc6 (>= 2.34)" is cut at the first blank to "libc6". A package
        // named twice makes the set smaller than the list, and the comparison below fails.
        for (const QString& relation : depends.split(u',', Qt::SkipEmptyParts))
            names.append(relation.trimmed().section(u' ', 0, 0));
        EXPECT_FALSE(names.isEmpty());
        EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()).size(), names.size()) << depends.toStdString();
        EXPECT_THAT(RunProgram(QStringLiteral("dpkg-deb"),
                               {QStringLiteral("--field"), package, QStringLiteral("Homepage")})
                        .Out.toStdString(),
                    HasSubstr("https://"));
    }

    ClearLeftoverOperators();
    const QString name = KOperatorPrefix + u'-' + QString::number(::getpid());
    // Remembered before anything is changed, so that the cleanup removes the group if this test
    // made it and leaves one that was there before.
    const bool groupExisted = getgrnam("zelvo") != nullptr;
    const QStringList apt{QStringLiteral("DEBIAN_FRONTEND=noninteractive")};
    // Lets apt wait up to 300 seconds for another package run to release its lock instead of
    // failing at once.
    const QStringList aptOptions{QStringLiteral("-y"), QStringLiteral("-q"), QStringLiteral("-o"),
                                 QStringLiteral("DPkg::Lock::Timeout=300")};
    // This value means that no user exists yet. The cleanup holds a reference, so it sees the real
    // id once that is set further down.
    uid_t uid = static_cast<uid_t>(-1);
    // A failed ASSERT returns from the function, and the destructor then undoes the changes. The
    // desk and the server are declared later and so end before it; the machine lock was taken
    // earlier and is released after it.
    struct TCleanup
    {
        std::function<void()> Undo;
        ~TCleanup() { Undo(); }
    } cleanup{[&] {
        // The order matters: the user's processes end before the user is deleted, and the override
        // goes before the group it names, because dpkg fails on an override whose group is
        // unknown.
        if (uid != static_cast<uid_t>(-1))
            EndProcessesOf(uid);
        if (PackageOnMachine())
            RunProgram(QStringLiteral("dpkg"), {QStringLiteral("--purge"), QStringLiteral("zelvo")});
        RunProgram(QStringLiteral("userdel"), {QStringLiteral("--force"), name});
        if (RunProgram(QStringLiteral("dpkg-statoverride"), {QStringLiteral("--list"), KShared}).Exit == 0)
            RunProgram(QStringLiteral("dpkg-statoverride"), {QStringLiteral("--remove"), KShared});
        QDir(KShared).removeRecursively();
        if (!groupExisted)
            RunProgram(QStringLiteral("groupdel"), {QStringLiteral("zelvo")});
    }};

    // What the former package left: the folder writable by the group, with the operators' program
    // (one of them could have replaced it), the database, and a link an operator planted.
    if (!groupExisted) {
        const TRun group =
            RunProgram(QStringLiteral("groupadd"), {QStringLiteral("--system"), QStringLiteral("zelvo")});
        ASSERT_EQ(group.Exit, 0) << group.Told();
    }
    // The folder must exist before the next step, since --update applies owner and mode to it at
    // once.
    ASSERT_TRUE(QDir().mkpath(KShared));
    ASSERT_EQ(RunProgram(QStringLiteral("dpkg-statoverride"),
                         {QStringLiteral("--update"), QStringLiteral("--add"), QStringLiteral("root"),
                          QStringLiteral("zelvo"), QStringLiteral("2775"), KShared})
                  .Exit,
              0);
    // Plain text instead of a real database: the checks compare bytes, so any change or mix-up
    // shows.
    const QByteArray sharedDatabase = "the operators' shared database";
    ASSERT_TRUE(WriteFile(KShared + QStringLiteral("/database.db"), sharedDatabase));
    ASSERT_TRUE(WriteFile(KShared + QStringLiteral("/zelvo"), "a program an operator put here"));
    ::chmod(QFile::encodeName(KShared + QStringLiteral("/database.db")).constData(), 0664);
    // The link shows whether the installation acts on the link or on its target. Following it
    // while changing owner or mode would alter a system file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/shadow"), KShared + QStringLiteral("/report01.fr3")));

    const TRun install =
        RunProgram(QStringLiteral("apt-get"),
                   aptOptions + QStringList{QStringLiteral("install"),
                                            QStringLiteral("--no-install-recommends"), package},
                   apt);
    ASSERT_EQ(install.Exit, 0) << install.Told();
    // The check looks at the path itself, and Linux reports links with mode 0777. A symbolic link
    // at one of these places would therefore fail.
    for (const char* path : {"/usr/bin/zelvo", "/usr/lib/zelvo", "/usr/lib/zelvo/zelvo"})
        ExpectRootsAlone(QString::fromLatin1(path));
    for (const char* file :
         {"/usr/share/applications/example.zelvo.Zelvo.desktop",
          "/usr/share/icons/hicolor/scalable/apps/zelvo.svg",
          "/usr/share/metainfo/example.zelvo.Zelvo.metainfo.xml", "/usr/share/doc/zelvo/copyright",
          "/usr/share/doc/zelvo/changelog.gz", "/usr/share/man/man1/zelvo.1.gz"})
        EXPECT_TRUE(QFileInfo::exists(QString::fromLatin1(file))) << file;
    // Taken before the program has run for the first time. Later steps compare the user's copy and
    // the installed file with this hash.
    const QByteArray packaged = Hash(KProgram);

    {
        SCOPED_TRACE("the former shared folder");
        // The list command fails when no override matches, so a result other than 0 means that the
        // former entry is gone.
        EXPECT_NE(RunProgram(QStringLiteral("dpkg-statoverride"), {QStringLiteral("--list"), KShared}).Exit,
                  0);
        const gid_t zelvoGid = getgrnam("zelvo")->gr_gid;
        for (const QString& path : {KShared, KShared + QStringLiteral("/database.db")}) {
            ExpectRootsAlone(path);
            // The group stays, so that its members can still read the old database and take it
            // over.
            EXPECT_EQ(Status(path).st_gid, zelvoGid) << path.toStdString();
            // Together with the check above, the former 2775 loses 2000, the others' 7 and the
            // group's write bit, which leaves at most 0750.
            EXPECT_EQ(Status(path).st_mode & (S_ISGID | S_IRWXO), 0u) << path.toStdString();
        }
        EXPECT_EQ(FileData(KShared + QStringLiteral("/database.db")), sharedDatabase);
        EXPECT_FALSE(QFileInfo::exists(KShared + QStringLiteral("/zelvo")));
        // exists() follows a link and isSymLink() looks at the link itself. Both are needed,
        // because a link whose target is missing would pass the first.
        EXPECT_FALSE(QFileInfo(KShared + QStringLiteral("/report01.fr3")).exists() ||
                     QFileInfo(KShared + QStringLiteral("/report01.fr3")).isSymLink());
    }

    {
        SCOPED_TRACE("--version and --help on a terminal, before any folder");
        QTemporaryDir home;
        for (const char* option : {"--version", "--help"}) {
            // With env -i the program sees nothing but the two variables given here, so a folder
            // it made would have to appear in this temporary home.
            const TRun run = RunProgram(QStringLiteral("env"),
                                        {QStringLiteral("-i"), QStringLiteral("HOME=") + home.path(),
                                         QStringLiteral("PATH=/usr/bin:/bin"),
                                         QStringLiteral("/usr/bin/zelvo"), QString::fromLatin1(option)});
            EXPECT_EQ(run.Exit, 0) << option << ": " << run.Told();
            EXPECT_THAT(run.Out.toStdString(),
                        HasSubstr(option == std::string("--version") ? "zelvo 1.0.5+" + KVersion.toStdString()
                                                                     : "--verify-update ARCHIVE"));
        }
        // Hidden entries are included because the program folder would lie below ".local".
        EXPECT_THAT(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                    IsEmpty());
    }
    {
        // A member of the group "zelvo" (root reads it too) takes over the shared database at the
        // first start; --verify-update lets the start go through without a display.
        SCOPED_TRACE("taking over the shared database, and a later package's build");
        QTemporaryDir home;
        // The archive does not exist and the result is not looked at. What counts is the program
        // folder that the start leaves behind.
        RunProgram(QStringLiteral("env"),
                   {QStringLiteral("-i"), QStringLiteral("HOME=") + home.path(),
                    QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("/usr/bin/zelvo"),
                    QStringLiteral("--verify-update"), home.filePath(QStringLiteral("none.zip"))});
        const QString folder = home.filePath(QStringLiteral(".local/share/zelvo"));
        EXPECT_EQ(FileData(folder + QStringLiteral("/database.db")), sharedDatabase);
        EXPECT_EQ(Hash(folder + QStringLiteral("/zelvo")), packaged);
        EXPECT_EQ(Status(folder).st_mode & 0777, 0700u);

        // After a package of another build the folder's copy is weighed against it: one that says
        // it is older, or of no known version, gives way to the package's; a newer one stays.
        const struct
        {
            const char* Says;
            bool Replaced;
        } copies[] = {{"zelvo 1.0.5+2601010000", true},
                      {"zelvo 1.0.5 (development build: its version word is unknown)", true},
                      {"zelvo 1.0.5+2701010000", false}};
        for (const auto& copy : copies) {
            SCOPED_TRACE(copy.Says);
            const QByteArray fake = QByteArray("#!/bin/sh\necho '") + copy.Says + "'\n";
            // Overwriting the file in place keeps its mode, so the script can be run like the
            // program it replaces.
            ASSERT_TRUE(WriteFile(folder + QStringLiteral("/zelvo"), fake));
            // Names a build other than the installed one, which makes the start compare the two
            // programs. It is written again in each round because the start before has put the
            // current version there.
            ASSERT_TRUE(WriteFile(folder + QStringLiteral("/.package-version"), "2600000000\n"));
            RunProgram(QStringLiteral("env"),
                       {QStringLiteral("-i"), QStringLiteral("HOME=") + home.path(),
                        QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("/usr/bin/zelvo"),
                        QStringLiteral("--verify-update"), home.filePath(QStringLiteral("none.zip"))});
            if (copy.Replaced)
                EXPECT_EQ(Hash(folder + QStringLiteral("/zelvo")), packaged);
            else
                EXPECT_EQ(FileData(folder + QStringLiteral("/zelvo")), fake);
            // The note is brought up to date in all three cases, also where the newer copy stays.
            EXPECT_EQ(FileData(folder + QStringLiteral("/.package-version")).trimmed(), KVersion.toUtf8());
        }
    }

    // An operator of no special group, with a home of its own.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The temporary folder serves as the home, so useradd must not make one. The login shell plays
    // no part, because setpriv starts the program directly.
    const TRun user = RunProgram(QStringLiteral("useradd"),
                                 {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                  QStringLiteral("--home-dir"), home.path(), QStringLiteral("--shell"),
                                  QStringLiteral("/usr/sbin/nologin"), name});
    ASSERT_EQ(user.Exit, 0) << user.Told();
    // From here on the cleanup also ends this user's processes.
    uid = getpwnam(name.toLocal8Bit().constData())->pw_uid;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    ::chmod(QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(), 0700);
    // Runs after the runtime folder has been made, so that it changes hands too. A temporary
    // folder belongs to root at first and is closed to other users.
    ASSERT_EQ(RunProgram(QStringLiteral("chown"), {QStringLiteral("-R"), name, home.path()}).Exit, 0);
    const QString folder = home.filePath(QStringLiteral(".local/share/zelvo"));
    const QString database = folder + QStringLiteral("/database.db");

    TOperatorDesk desk(name, home.path());
    ASSERT_TRUE(desk.HasDisplay()) << "Xvfb does not start";
    desk.Start();
    // Read-only: a probe before the program's first write must not make the file itself, owned by
    // root, which the operator's program could then not write ("attempt to write a readonly
    // database").
    const bool created = WaitUntil(
        [&] {
            // The row for the server's host shows more than a file that exists: the program has
            // created its table and filled in its settings.
            return SelectRows(database, "select count(*) from ini where name = 'app.rest.host'") ==
                   QStringList{QStringLiteral("1")};
        },
        120000);
    // Read before Stop, which would turn the answer into false. The assertions come after it, so a
    // failure leaves no program running and can show its last output.
    const bool running = desk.Running();
    desk.Stop();
    ASSERT_TRUE(created) << "no database in " << folder.toStdString() << "; the program said:\n"
                         << desk.Told();
    EXPECT_TRUE(running) << desk.Told();
    {
        SCOPED_TRACE("the operator's own program folder");
        for (const QString& path : {folder, database, folder + QStringLiteral("/zelvo")}) {
            EXPECT_EQ(Status(path).st_uid, uid) << path.toStdString();
            EXPECT_EQ(Status(path).st_mode & (S_IWGRP | S_IWOTH), 0u) << path.toStdString();
        }
        EXPECT_EQ(Status(folder).st_mode & 0777, 0700u);
        // The first start copies the installed program into the user's folder, and this copy is
        // the one that updates replace later.
        EXPECT_EQ(Hash(folder + QStringLiteral("/zelvo")), packaged);
        EXPECT_NE(FileData(database), sharedDatabase)
            << "not a member of the group, so a database of its own";
        QFile log(home.filePath(QStringLiteral("Documents/zelvo.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
        EXPECT_THAT(log.readAll().toStdString(), HasSubstr("I Build:Release"));
        EXPECT_EQ(Status(log.fileName()).st_mode & S_IWGRP, 0u) << "the documents stay the operator's";
    }

    // Updates from the reference server: an older release under its own name, signed with the
    // release key, and a newer build that differs from the package's (bytes after the program).
    QTemporaryDir serverDir;
    const QString updates = serverDir.filePath(QStringLiteral("updates"));
    ASSERT_TRUE(QDir().mkpath(updates) && QDir().mkpath(serverDir.filePath(QStringLiteral("newer"))));
    // This is the release's own archive under an older number, signed like the other one below.
    // Its content and signature are in order, so the refusal must come from the version.
    ASSERT_TRUE(QFile::copy(AOutDir + QStringLiteral("/zelvo-") + KVersion + QStringLiteral(".zip"),
                            updates + u'/' + KOlder));
    // Bytes after the end of an executable do not keep it from running, but they change its hash.
    // The result is a program that works and can still be told from the packaged one.
    const QByteArray newerProgram = FileData(KProgram) + "\nthe newer build";
    ASSERT_TRUE(WriteFile(serverDir.filePath(QStringLiteral("newer/zelvo")), newerProgram));
    ::chmod(QFile::encodeName(serverDir.filePath(QStringLiteral("newer/zelvo"))).constData(), 0755);
    QProcess zip;
    // The archive is packed from inside the folder, so its entry is called "zelvo" without a path
    // before it.
    zip.setWorkingDirectory(serverDir.filePath(QStringLiteral("newer")));
    zip.start(QStringLiteral("zip"),
              {QStringLiteral("-q"), QStringLiteral("-X"), updates + u'/' + KNewer, QStringLiteral("zelvo")});
    ASSERT_TRUE(zip.waitForFinished(60000) && zip.exitCode() == 0);
    // Signing comes after both archives are complete, since a later change to their bytes would
    // make the signature invalid.
    for (const QString& archive : {KOlder, KNewer})
        ASSERT_EQ(RunProgram(SourceDir() + QStringLiteral("/scripts/test-services/sign-update.sh"),
                             {updates + u'/' + archive, AReleaseKey})
                      .Exit,
                  0);

    // Declared outside the try block because the server has to live on after it, while an
    // exception from its start is turned into a test failure.
    std::unique_ptr<TReleaseServer> server;
    try {
        server = std::make_unique<TReleaseServer>(serverDir.path());
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    ASSERT_TRUE(server->Offer(KOlder));
    const QString port = QString::number(server->Port());
    // Written while the program is stopped, so its next start reads these values. The else branch
    // is meant for the two hosts: a name added to the where list without a case of its own would
    // also get 127.0.0.1. Both places marked %1 receive the port.
    const TRun settings = RunProgram(
        QStringLiteral("sqlite3"),
        {database,
         QStringLiteral("update ini set value = case name when 'app.rest.port' then '%1' "
                        "when 'sys.rest.port' then '%1' when 'app.login.saveuser.checked' then '0' "
                        "when 'app.rest.protocol' then 'http' when 'sys.rest.protocol' then 'http' "
                        "else '127.0.0.1' end where name in ('app.rest.host', 'app.rest.port', "
                        "'app.rest.protocol', 'sys.rest.host', 'sys.rest.port', 'sys.rest.protocol', "
                        "'app.login.saveuser.checked')")
             .arg(port)});
    ASSERT_EQ(settings.Exit, 0) << settings.Told();
    // With no earlier update on record, the refusal below has to rest on the version of the
    // running program itself.
    ASSERT_EQ(RunProgram(
                  QStringLiteral("sqlite3"),
                  {database, QStringLiteral("select value from ini where name = 'app.update.download.last'")})
                  .Out.trimmed(),
              QString())
        << "the database holds no installed version";

    {
        SCOPED_TRACE("an older release is refused");
        desk.Start();
        ASSERT_TRUE(desk.LogIn()) << "no login frame; the program said:\n" << desk.Told();
        // The server keeps its list of logins between the two starts, so this start brings the
        // count to 1 and the next one to 2.
        ASSERT_TRUE(WaitUntil([&] { return server->Logins() == 1; }, KPatienceMs)) << desk.Told();
        EXPECT_TRUE(WaitUntil(
            [&] {
                return server->Logged(QStringLiteral("Newer version already installed;VersionFrom=") +
                                      KVersion + QStringLiteral(";VersionTo=2611010900"));
            },
            KPatienceMs));
        // Checked after the log line has arrived. By then the program has decided and the server
        // has answered, so an empty list means that no download was made.
        EXPECT_THAT(server->Downloads(), IsEmpty());
        desk.Stop();
        // Stop reaches the process that the desk started. Others that run as the same user would
        // keep the folder in use and are ended here.
        EndProcessesOf(uid);
    }
    {
        SCOPED_TRACE("a newer build changes the operator's folder only");
        ASSERT_TRUE(server->Offer(KNewer));
        desk.Start();
        ASSERT_TRUE(desk.LogIn()) << "no login frame; the program said:\n" << desk.Told();
        ASSERT_TRUE(WaitUntil([&] { return server->Logins() == 2; }, KPatienceMs)) << desk.Told();
        // The frame offers the update with the focus on "Ja"; a key that came too early goes again.
        const QString moved = folder + QStringLiteral("/zelvo_moved");
        bool asked = false;
        // Up to ten rounds with a pause of 2 seconds and a wait of 5 give the frame about 70
        // seconds. The first download request ends the loop, so no further key is sent into the
        // running update.
        for (int attempt = 0; attempt < 10 && !asked; ++attempt) {
            QThread::msleep(2000);
            desk.Key(QStringLiteral("space"));
            asked = WaitUntil([&] { return !server->Downloads().isEmpty(); }, 5000);
        }
        ASSERT_TRUE(asked) << "\"Ja\" starts no download; " << desk.Told();
        // The program being replaced is first moved aside under this name. Its appearance shows
        // that the download is over and the exchange has begun.
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(moved); }, 180000)) << desk.Told();
        // Moving the old program and placing the new one are separate steps, so the new content
        // gets a wait of its own.
        EXPECT_TRUE(
            WaitUntil([&] { return FileData(folder + QStringLiteral("/zelvo")) == newerProgram; }, 30000));
        desk.Stop();
        EndProcessesOf(uid);
        // The file moved aside must still be the packaged program, while the installed one below
        // /usr/lib is unchanged.
        EXPECT_EQ(Hash(moved), packaged);
        EXPECT_EQ(Hash(KProgram), packaged);
        const TRun verify =
            RunProgram(QStringLiteral("dpkg"), {QStringLiteral("--verify"), QStringLiteral("zelvo")});
        EXPECT_EQ(verify.Exit, 0) << verify.Told();
        // dpkg --verify lists files that differ from the package's records, so no output means
        // that the update left the installed files as they were.
        EXPECT_THAT(verify.Out.toStdString(), IsEmpty());
        // Hidden files are included, because the version note in this folder begins with a dot.
        for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_EQ(Status(folder + u'/' + file).st_uid, uid) << file.toStdString();
    }

    // Removing and purging run as two steps: after the first the program files must be gone, and
    // after the second the former shared folder as well.
    const TRun remove =
        RunProgram(QStringLiteral("apt-get"),
                   aptOptions + QStringList{QStringLiteral("remove"), QStringLiteral("zelvo")}, apt);
    ASSERT_EQ(remove.Exit, 0) << remove.Told();
    EXPECT_FALSE(QFileInfo::exists(KProgram));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/bin/zelvo")));
    const TRun purge =
        RunProgram(QStringLiteral("apt-get"),
                   aptOptions + QStringList{QStringLiteral("purge"), QStringLiteral("zelvo")}, apt);
    ASSERT_EQ(purge.Exit, 0) << purge.Told();
    // Has to be checked before the function ends, because the cleanup deletes this folder in any
    // case.
    EXPECT_FALSE(QFileInfo::exists(KShared)) << "purging removes what the former layout left";
    EXPECT_TRUE(QFileInfo::exists(database)) << "the operator's folder stays theirs";
}

} // namespace zelvo::test
