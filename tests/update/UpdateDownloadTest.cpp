// The download, verification and installation behind "Ja", against the
// reference server's update folder.

#include "HttpClient.h"
#include "RefServerProcess.h"
#include "TArcGauge.h"
#include "TestMounts.h"
#include "UpdateFrameSupport.h"
#include "UpdateInstall.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <iostream>
#include <optional>
#include <zip.h>

using namespace zelvo;
using namespace zelvo::test;

namespace {

// Must differ from KOldProgram, since the tests tell by the bytes which of the two programs is in
// place. It is compared but not run.
const QByteArray KNewProgram = "#!/bin/sh\necho new build\n" + QByteArray(3000, 'n');

// Needs ZELVO_SOURCE_DIR in the environment. If it is unset the path starts at the root folder,
// and Sign has no key to work with.
QString DevKey()
{
    return qEnvironmentVariable("ZELVO_SOURCE_DIR") +
           QStringLiteral("/scripts/test-services/dev-release-key.pem");
}

// One archive member. The name is written as it stands, so a case can store "../x" and try to
// leave the program folder.
struct ZipEntry
{
    QByteArray name;
    QByteArray data;
};

void WriteZip(const QString& AFile, const QList<ZipEntry>& AEntries)
{
    int error = 0;
    // ZIP_TRUNCATE discards an archive that already exists under this name; with ZIP_CREATE alone
    // the entries would be added to it.
    zip_t* archive = zip_open(QFile::encodeName(AFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failed ASSERT leaves this helper, not the test that called it. The test goes on and fails
    // later for want of the file.
    ASSERT_TRUE(archive) << "zip_open " << error;
    for (const ZipEntry& entry : AEntries) {
        // The last argument 0 leaves the bytes with the caller. libzip reads them no earlier than
        // zip_close, so AEntries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.data.constData(), entry.data.size(), 0);
        // Once added, the source belongs to the archive and must not be freed here.
        ASSERT_GE(zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8), 0)
            << zip_strerror(archive);
    }
    // This call writes the file. Before it nothing is on disk that could be signed or served.
    ASSERT_EQ(zip_close(archive), 0);
}

// The reference server's signing tool with the development release key: writes AFile + ".sig".
void Sign(const QString& AFile)
{
    QProcess sign;
    // Sign an archive under the name it will be served by: the signature also covers the version
    // word, which the case with the renamed older release relies on.
    sign.start(RefServerBinary(), {QStringLiteral("sign"), QStringLiteral("--key"), DevKey(), AFile});
    // Also false when the tool could not be started at all, so a missing binary fails here and not
    // at the exit code.
    ASSERT_TRUE(sign.waitForFinished(10000));
    ASSERT_EQ(sign.exitCode(), 0) << sign.readAllStandardError().toStdString();
}

// zelvo-refserver serving one update folder; started once for the suite.
class UpdateServer
{
public:
    UpdateServer()
    {
        // The folder has to exist before the server is started on it.
        QDir().mkpath(UpdatesDir());
        FPort = StartRefServer(FProcess, {QStringLiteral("--db"), FDir.filePath(QStringLiteral("ref.db")),
                                          QStringLiteral("--updates-dir"), UpdatesDir()});
    }
    // The server is stopped before the members go, so it no longer runs when FDir deletes its
    // database and update folder.
    ~UpdateServer() { StopRefServer(FProcess); }

    QString UpdatesDir() const { return FDir.filePath(QStringLiteral("updates")); }
    QString Url(const QString& AName) const
    {
        return QStringLiteral("http://127.0.0.1:%1/updates/%2").arg(FPort).arg(AName);
    }
    // Switches the running server's behaviour by query, such as "fault-clear=1". The setting stays
    // in the server until changed, beyond the test that made it.
    void Configure(const QString& AQuery) const
    {
        HttpClient client;
        client.post(QStringLiteral("http://127.0.0.1:%1/_refserver/config?%2").arg(FPort).arg(AQuery), {},
                    "application/json");
    }

private:
    // Declared before FProcess and thus destroyed after it, so the folder outlives the process
    // working in it.
    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort = 0;
};

// Fixture for real downloads. The server is shared by all tests of a suite, while each test gets
// its units and program folder from UnitsRun. Served archives stay in the folder until the suite
// ends, so each test should use a file name of its own.
class UpdateDownload : public UnitsRun
{
protected:
    static void SetUpTestSuite()
    {
        // An exception in the static set-up belongs to no single test. It is printed and Server
        // stays null, which SetUp then turns into a clear failure for each test.
        try {
            Server = std::make_unique<UpdateServer>();
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
        }
    }
    // Resetting the pointer runs the destructor, which stops the process. Left to static
    // destruction, that would happen at some point after the tests.
    static void TearDownTestSuite() { Server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(Server) << "the reference server is not running";
        UnitsRun::SetUp();
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed for lack of a server, hence the check. Faults are
        // cleared here because the next test talks to the same server, and a download cut set by
        // one case would break it.
        if (Server)
            Server->Configure(QStringLiteral("fault-clear=1"));
        UnitsRun::TearDown();
    }

    // The file on disk behind Server->Url(AName): the tests write and sign here, and the frame
    // fetches there.
    QString Served(const QString& AName) const { return Server->UpdatesDir() + u'/' + AName; }

    // The frame as the check leaves it for this offer, with "Ja" pressed.
    TfraUpdate* PressJa(const QString& AName)
    {
        // Owner is the parent and deletes the frame, so callers must not. Setting DownloadUrl by
        // hand skips Check, and with it the choice of offers.
        auto* frame = new TfraUpdate(Owner.get());
        frame->DownloadUrl = Server->Url(AName);
        frame->show();
        // Returns when download, verification and installation are over, so callers can read the
        // outcome without waiting.
        QTest::mouseClick(frame->btnJaOk, Qt::LeftButton);
        return frame;
    }

    // Nothing in the program folder changed: the old program, which still starts, no "_moved"
    // file, no staging left.
    void ExpectNothingMoved() const
    {
        EXPECT_EQ(ReadAll(ProgramFile()), KOldProgram);
        QProcess old;
        // Starting the program shows more than comparing its bytes: a lost execute permission
        // would leave the content equal but the program dead.
        old.start(ProgramFile(), {});
        EXPECT_TRUE(old.waitForFinished(10000));
        EXPECT_EQ(old.readAllStandardOutput(), "old build\n");
        EXPECT_FALSE(QFile::exists(MovedFile()));
        // Hidden entries are listed too, so a leftover whose name starts with a dot is also found.
        const QStringList left =
            QDir(FProgramDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The list names what may remain: the program, the database with its side files, and the
        // download. Anything else fails, so a new file that the program keeps in this folder must
        // be added here.
        for (const QString& name : left)
            EXPECT_TRUE(name == QLatin1String("zelvo") || name == QLatin1String("database.db") ||
                        name.startsWith(QLatin1String("download.zip")) ||
                        name.startsWith(QLatin1String("database.db-")))
                << name.toStdString();
    }

    static std::unique_ptr<UpdateServer> Server;
};

// Shared by the derived fixtures as well. That works because the suites run one after another:
// each one's teardown empties the pointer before the next set-up fills it.
std::unique_ptr<UpdateServer> UpdateDownload::Server;

TEST_F(UpdateDownload, GoodArchiveIsInstalledAndOkRestartsWithTheLoginKey)
{
    const QString name = QStringLiteral("zelvo_2026121501_good.zip");
    // The second entry lies in a subfolder that the program folder does not have yet, so the
    // installation must create it.
    WriteZip(Served(name), {{"zelvo", KNewProgram}, {"lib/readme.txt", "new files"}});
    Sign(Served(name));
    // The login must be in the variables before Ok is clicked, because the key for the next start
    // is made from it.
    SetVar(QStringLiteral("app.user"), QStringLiteral("demo@zelvo.example"));
    SetVar(QStringLiteral("app.password"), MD5(QStringLiteral("zelvo-demo")));

    TfraUpdate* frame = PressJa(name);
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
    // The same button serves two steps, and this tag tells them apart: 0 means that a click
    // downloads and installs, 1 that it restarts.
    EXPECT_EQ(GetTag(frame->lbJaOk), 1);
    EXPECT_EQ(frame->lbJaOk->text(), QStringLiteral("Ok"));
    EXPECT_FALSE(frame->btnJaOk->isHidden());
    EXPECT_TRUE(frame->btnNein->isHidden());
    EXPECT_TRUE(frame->labAction->isHidden());
    EXPECT_EQ(frame->lbCheckServer->text(), QStringLiteral("Das Update wurde erfolgreich installiert."));
    EXPECT_EQ(frame->lbConfirmation->text(), QStringLiteral("Das Program wird jetzt neu gestartet."));
    EXPECT_EQ(frame->Gauge->value(), 100);
    EXPECT_EQ(frame->RestartFile, ProgramFile());
    EXPECT_EQ(ReadAll(ProgramFile()), KNewProgram);
    // The old program is not deleted but kept under its moved name.
    EXPECT_EQ(ReadAll(MovedFile()), KOldProgram);
    EXPECT_EQ(ReadAll(FProgramDir.filePath(QStringLiteral("lib/readme.txt"))), QByteArray("new files"));
    const QString log = stLog->GetText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("DownloadFile:Url=") + Server->Url(name) + QStringLiteral(";File=")));
    EXPECT_TRUE(log.contains(QStringLiteral("HttpWorkBegin:AWorkCountMax=") +
                             QString::number(QFileInfo(Served(name)).size())));
    EXPECT_EQ(log.count(QStringLiteral("DownloadFile:Completed")), 2) << "archive and signature";

    QString restarted;
    QStringList restartArgs;
    // Replaces the real restart, which would start the new file. It has to be set before the
    // click, and it records what would have been started and with which arguments.
    TfraUpdate::Restart = [&](const QString& AFile, const QStringList& AArgs) {
        restarted = AFile;
        restartArgs = AArgs;
    };
    QTest::mouseClick(frame->btnJaOk, Qt::LeftButton);
    EXPECT_EQ(restarted, ProgramFile());
    EXPECT_TRUE(restartArgs.isEmpty());
    EXPECT_TRUE(frame->isHidden());
    EXPECT_EQ(MessagesStartingWith(QStringLiteral("UpdateVersion")).size(), 1);
    EXPECT_EQ(GetIni(QStringLiteral("app.update.download.last"), QString()), Server->Url(name));
    // The stored key decodes to three parts joined by "|": the time, the user and the password
    // hash.
    const QStringList key =
        MyDecode(GetIni(QStringLiteral("app.update.download.key"), QString())).split(u'|');
    // An ASSERT, because the lines below index the list and would read past its end if a part were
    // missing.
    ASSERT_EQ(key.size(), 3);
    // The time must be that of this run, so a key left from an earlier one would not pass.
    EXPECT_LT(SecondsSince(MyStrToDateTime(key[0])), 11);
    EXPECT_EQ(key[1], QStringLiteral("demo@zelvo.example"));
    EXPECT_EQ(key[2], MD5(QStringLiteral("zelvo-demo")));
    const QString keyText = GetIni(QStringLiteral("app.update.download.keystr"), QString());
    EXPECT_TRUE(keyText.endsWith(QStringLiteral("/demo@zelvo.example"))) << keyText.toStdString();
    EXPECT_FALSE(keyText.contains(key[2])) << "the readable key never carries the password hash";
}

// Plays a program started with the argument localhost. Without it, the test above expects an empty
// argument list at the restart.
class UpdateDownloadLocalhost : public UpdateDownload
{
protected:
    QStringList Params() const override { return {QStringLiteral("localhost")}; }
};

TEST_F(UpdateDownloadLocalhost, RestartPassesLocalhostOn)
{
    const QString name = QStringLiteral("zelvo_2026121501_local.zip");
    WriteZip(Served(name), {{"zelvo", KNewProgram}});
    Sign(Served(name));
    TfraUpdate* frame = PressJa(name);
    // Checked before the click: with the tag still 0, the click would start the installation again
    // instead of a restart.
    ASSERT_EQ(GetTag(frame->lbJaOk), 1) << Dialogs->Texts().join(u'\n').toStdString();
    QStringList restartArgs;
    TfraUpdate::Restart = [&](const QString&, const QStringList& AArgs) { restartArgs = AArgs; };
    frame->btnJaOkClick();
    EXPECT_EQ(restartArgs, QStringList{QStringLiteral("localhost")});
}

// One way an update can fail. prepare takes the base fixture, since UpdateRefusal is declared
// further down and itself needs this type; the helpers cast back to it.
struct RefusalCase
{
    const char* name;
    // Prepares the served files (and faults) and answers the archive's name.
    std::function<QString(UpdateDownload*)> prepare;
    // The beginning of the message shown to the operator; the text that follows it differs by
    // case.
    QString operatorText;
    // The technical cause, expected in the dialog as well as in the error message that is sent.
    QString logText;
};

// Served and Server are protected in the base, out of reach for the lambdas in the table. These
// public methods open just what the cases need.
class UpdateRefusal : public UpdateDownload, public ::testing::WithParamInterface<RefusalCase>
{
public:
    QString ServedPath(const QString& AName) const { return Served(AName); }
    void Fault(const QString& AQuery) const { Server->Configure(AQuery); }
};

TEST_P(UpdateRefusal, EndsWithAMessageAndNothingMoved)
{
    const RefusalCase& c = GetParam();
    // Files and faults must be ready before the click, because the whole download runs inside
    // PressJa.
    const QString name = c.prepare(this);
    TfraUpdate* frame = PressJa(name);

    const QStringList shown = Dialogs->Texts();
    // Exactly one dialog: a refusal must neither pass in silence nor be told twice, for instance
    // by both the download and the installation.
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(c.operatorText)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Die bisherige Version bleibt installiert.")));
    EXPECT_TRUE(shown[0].contains(c.logText)) << shown[0].toStdString();
    const QStringList remote = MessagesStartingWith(QStringLiteral("LogE|Fehler:"));
    ASSERT_EQ(remote.size(), 1);
    EXPECT_TRUE(remote[0].contains(c.logText)) << remote[0].toStdString();
    // mid(5) drops the five characters "LogE|", so the rest, starting with "Fehler:", is looked
    // for behind " E " in the local log.
    EXPECT_TRUE(stLog->GetText().contains(QStringLiteral(" E ") + remote[0].mid(5)));

    ExpectNothingMoved();
    // Still 0, so the button has not turned into the one that restarts.
    EXPECT_EQ(GetTag(frame->lbJaOk), 0);
    EXPECT_TRUE(frame->RestartFile.isEmpty());
    EXPECT_TRUE(WaitFor([&] { return frame->isHidden(); }, 2000)) << "the frame slides away";
    // A refused offer is not remembered as last, so a later check can offer it again.
    EXPECT_EQ(GetIni(QStringLiteral("app.update.download.last"), QString()), QString());
}

// Serves an archive that would install, for the cases to spoil afterwards. With ASign false the
// signature file is left out.
QString Good(UpdateDownload* ATest, const QString& AName, bool ASign = true)
{
    // The cast holds because the one caller of prepare is the UpdateRefusal test, which passes
    // itself. Calling this from a plain UpdateDownload test would be undefined behaviour.
    auto* test = static_cast<UpdateRefusal*>(ATest);
    WriteZip(test->ServedPath(AName), {{"zelvo", KNewProgram}});
    if (ASign)
        Sign(test->ServedPath(AName));
    return AName;
}

// Flipping the lowest bit changes the byte whatever its value, 0x41 to 0x40 for example, and keeps
// the file's length. AAt must lie within the file.
void FlipByte(const QString& AFile, qint64 AAt)
{
    QByteArray data = ReadAll(AFile);
    data[AAt] = static_cast<char>(data[AAt] ^ 0x01);
    WriteAll(AFile, data);
}

// Expected for a changed archive, a changed signature and a wrong version alike: the operator
// reads one text, and the log tells the cause.
const QString KInvalid = QStringLiteral("Das Update wurde abgelehnt: Die Signatur des Updates ist ungültig.");
const QString KNotLoaded = QStringLiteral("Das Update konnte nicht heruntergeladen werden.");

// Each case spoils one thing and leaves the rest in order, so the refusal can be traced to the
// check it is meant for.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRefusal,
    ::testing::Values(
        RefusalCase{"TamperedArchive",
                    [](UpdateDownload* t) {
                        const QString name = Good(t, QStringLiteral("zelvo_2026121501_ta.zip"));
                        // Changed after signing, so the signature file is intact but no longer
                        // fits the archive.
                        FlipByte(static_cast<UpdateRefusal*>(t)->ServedPath(name), 40);
                        return name;
                    },
                    KInvalid, QStringLiteral("Fehler:InstallUpdate: VerifyFileSignature:")},
        RefusalCase{"TamperedSignature",
                    [](UpdateDownload* t) {
                        const QString name = Good(t, QStringLiteral("zelvo_2026121501_ts.zip"));
                        // The other way round: the archive is untouched and one bit of its
                        // signature is wrong.
                        FlipByte(static_cast<UpdateRefusal*>(t)->ServedPath(name + QStringLiteral(".sig")),
                                 7);
                        return name;
                    },
                    KInvalid, QStringLiteral("Fehler:InstallUpdate: VerifyFileSignature:")},
        // A validly signed older build, archive and signature renamed to a newer version word.
        RefusalCase{"OlderReleaseUnderANewerName",
                    [](UpdateDownload* t) {
                        auto* test = static_cast<UpdateRefusal*>(t);
                        // Signed under its old name, so the signature stands for version
                        // 2026110101.
                        const QString old = Good(t, QStringLiteral("zelvo_2026110101_old.zip"));
                        const QString name = QStringLiteral("zelvo_2026121501_renamed.zip");
                        // The empty suffix copies the archive, the other its signature. Both are
                        // unaltered, so only the version word in the new name, 2026121501, gives
                        // the older build away.
                        for (const QString& suffix : {QString(), QStringLiteral(".sig")})
                            QFile::copy(test->ServedPath(old + suffix), test->ServedPath(name + suffix));
                        return name;
                    },
                    KInvalid, QStringLiteral("does not match the release key and version 2026121501")},
        RefusalCase{
            "MissingSignature",
            [](UpdateDownload* t) { return Good(t, QStringLiteral("zelvo_2026121501_ms.zip"), false); },
            QStringLiteral("Das Update wurde abgelehnt: Die Signatur des Updates fehlt."),
            QStringLiteral("Fehler:DownloadFile: HTTP/1.1 404")},
        RefusalCase{"EntryLeavingTheProgramFolder",
                    [](UpdateDownload* t) {
                        const QString name = QStringLiteral("zelvo_2026121501_up.zip");
                        const QString file = static_cast<UpdateRefusal*>(t)->ServedPath(name);
                        // The first entry is a good program. It must not be installed either, so
                        // the bad entry has to be found before anything is moved.
                        WriteZip(file, {{"zelvo", KNewProgram}, {"../x", "outside"}});
                        // Properly signed, so the refusal comes from looking at the entries and
                        // not from the signature.
                        Sign(file);
                        return name;
                    },
                    QStringLiteral("Das Update wurde abgelehnt: Das Update-Archiv ist fehlerhaft"),
                    QStringLiteral("leads out of the program folder")},
        RefusalCase{"DownloadCutOffHalfWay",
                    [](UpdateDownload* t) {
                        const QString name = QStringLiteral("zelvo_2026121501_cut.zip");
                        const QString file = static_cast<UpdateRefusal*>(t)->ServedPath(name);
                        // Random bytes hardly compress, so the archive keeps close to 200000 bytes
                        // and half of it is a real part of the transfer.
                        QByteArray noise(200000, Qt::Uninitialized);
                        for (char& c : noise)
                            c = static_cast<char>(QRandomGenerator::global()->generate());
                        WriteZip(file, {{"zelvo", KNewProgram}, {"noise.bin", noise}});
                        Sign(file);
                        // The limit comes from the finished file: an archive of 200400 bytes, say,
                        // is cut after 100200. TearDown lifts the fault again.
                        static_cast<UpdateRefusal*>(t)->Fault(
                            QStringLiteral("fault-download-cut=%1").arg(QFileInfo(file).size() / 2));
                        return name;
                    },
                    KNotLoaded, QStringLiteral("Fehler:DownloadFile: ")},
        RefusalCase{"NotFound", [](UpdateDownload*) { return QStringLiteral("zelvo_2026121501_none.zip"); },
                    KNotLoaded, QStringLiteral("Fehler:DownloadFile: HTTP/1.1 404")}),
    [](const ::testing::TestParamInfo<RefusalCase>& AInfo) { return std::string(AInfo.param.name); });

// A program folder that cannot take the update is told as such, not as a faulty archive, and is
// found before anything is fetched or unpacked.
TEST_F(UpdateDownload, ProgramFolderThatCannotTakeTheUpdateSaysTheVersionCouldNotBeMoved)
{
    // Archive and signature are in order, so the folder is the one obstacle in both cases.
    const QString name = QStringLiteral("zelvo_2026121501_folder.zip");
    WriteZip(Served(name), {{"zelvo", KNewProgram}});
    Sign(Served(name));
    const struct
    {
        const char* name;
        QString logText;
    } cases[] = {
        {"old program kept in a folder of the same name", QStringLiteral("cannot delete the old ")},
        {"read-only program folder", QStringLiteral("is not writable")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one test and the recorders keep adding up. The counts taken here let
        // mid() below pick out what the current case produced.
        const int shownBefore = Dialogs->Texts().size();
        const int remoteBefore = MessagesStartingWith(QStringLiteral("LogE|")).size();
        // Lives for one pass of the loop, so the read-only mount ends with the case, before the
        // test's folders are cleared away.
        std::optional<TTestMount> mount;
        // The log text also selects the preparation: "old" occurs in the first case's text and not
        // in the second's. Rewording them can send a case down the wrong branch.
        if (c.logText.contains(QStringLiteral("old"))) {
            // A folder with something in it stands where the old program would be moved to, and it
            // cannot be deleted like a file.
            ASSERT_TRUE(QDir().mkpath(MovedFile() + QStringLiteral("/in-use")));
        } else {
            // The first case's folder must go before the mount, since afterwards nothing in here
            // can be deleted.
            QDir(MovedFile()).removeRecursively();
            mount.emplace(TTestMount::ReadOnly(FProgramDir.path()));
            // Where the system does not allow the mount, the case is skipped with the reason
            // instead of failing.
            if (!mount->Ok())
                GTEST_SKIP() << mount->Error().toStdString();
        }

        TfraUpdate* frame = PressJa(name);

        const QStringList shown = Dialogs->Texts().mid(shownBefore);
        ASSERT_EQ(shown,
                  QStringList{QStringLiteral("Fehler: Aktuelle Version konnte nicht verschoben werden.")});
        const QStringList remote = MessagesStartingWith(QStringLiteral("LogE|")).mid(remoteBefore);
        ASSERT_EQ(remote.size(), 1);
        EXPECT_TRUE(remote[0].startsWith(QStringLiteral("LogE|Fehler:InstallUpdate: InstallUpdate: ")))
            << remote[0].toStdString();
        EXPECT_TRUE(remote[0].contains(c.logText)) << remote[0].toStdString();
        EXPECT_TRUE(frame->RestartFile.isEmpty());
        EXPECT_EQ(GetTag(frame->lbJaOk), 0);
        // No button is left: there is nothing to confirm and no restart to offer.
        EXPECT_TRUE(frame->btnJaOk->isHidden() && frame->btnNein->isHidden());
        EXPECT_EQ(ReadAll(ProgramFile()), KOldProgram);
        // No archive on disk shows that the folder was examined before the download began.
        EXPECT_FALSE(QFileInfo::exists(FProgramDir.filePath(QStringLiteral("download.zip"))))
            << "fetched before the folder was checked";
        EXPECT_FALSE(QFileInfo::exists(FProgramDir.filePath(UpdateStagingFolderName())));
    }
}

TEST_F(UpdateDownload, EntryLeavingTheProgramFolderWritesNothingOutside)
{
    const QString name = QStringLiteral("zelvo_2026121501_out.zip");
    WriteZip(Served(name), {{"zelvo", KNewProgram}, {"../escaped.txt", "outside"}});
    Sign(Served(name));
    PressJa(name);
    // The entry would land beside the program folder, in its parent. ExpectNothingMoved looks
    // inside the folder only, so this place needs a check of its own.
    EXPECT_FALSE(QFile::exists(QFileInfo(FProgramDir.path()).dir().filePath(QStringLiteral("escaped.txt"))));
    ExpectNothingMoved();
}

// Over HTTPS the release server must prove itself: against the program's trust (the system
// server's extra CA) the archive comes, without it nothing is fetched and nothing moves.
TEST_F(UpdateDownload, HttpsDownloadOnlyFromAVerifiedServer)
{
    // Holds the test authority, the server's certificate and key, and the second server's
    // database. Declared before the process that uses them, so it is deleted after it.
    QTemporaryDir ca;
    QProcess make;
    make.start(qEnvironmentVariable("ZELVO_SOURCE_DIR") +
                   QStringLiteral("/scripts/test-services/make-test-ca.sh"),
               {ca.path()});
    ASSERT_TRUE(make.waitForFinished(30000) && make.exitCode() == 0)
        << make.readAllStandardError().toStdString();
    QProcess https;
    // A second server with a certificate, on the same update folder as the suite's server, so
    // Served and Sign prepare files for both.
    const int port =
        StartRefServer(https, {QStringLiteral("--db"), ca.filePath(QStringLiteral("ref.db")),
                               QStringLiteral("--updates-dir"), Server->UpdatesDir(),
                               QStringLiteral("--cert"), ca.filePath(QStringLiteral("server.crt")),
                               QStringLiteral("--key"), ca.filePath(QStringLiteral("server.key"))});
    const QString name = QStringLiteral("zelvo_2026121501_tls.zip");
    WriteZip(Served(name), {{"zelvo", KNewProgram}});
    Sign(Served(name));
    // PressJa builds its address from the suite's plain HTTP server, so this does the same steps
    // with the HTTPS one.
    const auto pressJa = [&] {
        auto* frame = new TfraUpdate(Owner.get());
        frame->DownloadUrl = QStringLiteral("https://localhost:%1/updates/%2").arg(port).arg(name);
        frame->show();
        QTest::mouseClick(frame->btnJaOk, Qt::LeftButton);
        return frame;
    };

    // The first try runs before the authority is made known, so the connection has to fail on the
    // certificate.
    pressJa();
    const QStringList shown = Dialogs->Texts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Das Update konnte nicht heruntergeladen werden.")))
        << shown[0].toStdString();
    ExpectNothingMoved();

    // The one change between the two tries. It takes effect for the next download without starting
    // the units again.
    SetIni(QStringLiteral("sys.rest.cafile"), ca.filePath(QStringLiteral("ca.crt")));
    TfraUpdate* frame = pressJa();
    // Still the one dialog from the first try, so the second added none.
    EXPECT_EQ(Dialogs->Texts().size(), 1) << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(GetTag(frame->lbJaOk), 1);
    EXPECT_EQ(ReadAll(ProgramFile()), KNewProgram);
    EXPECT_EQ(ReadAll(MovedFile()), KOldProgram);
    StopRefServer(https);
}

} // namespace
