// The update seen from outside: the built program runs from a program folder of
// its own on a real X server, against the reference server in "localhost" mode
// (port 80), which offers an archive holding a copy of the program. An operator
// made of xdotool logs in, answers "Ja" and "Ok"; the test then watches the
// restarted program through the server, the program folder and screenshots.

#include "HttpClient.h"
#include "RefServerProcess.h"
#include "WaitUntil.h"
#include "WindowColour.h"
#include "XDriver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <zip.h>

using namespace zelvo;
using namespace zelvo::test;

namespace {

const QString KArchive = QStringLiteral("zelvo-2612141700.zip");
const QString KUser = QStringLiteral("demo@zelvo.example");
const QString KPassword = QStringLiteral("zelvo-demo");
// How long the program may take for a step on a machine busy with the other tests.
constexpr int KPatienceMs = 90000;

QByteArray FileData(const QString& AFile)
{
    QFile file(AFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpdateRestart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(FX.Started()) << "Xvfb does not start";
        QDir().mkpath(ProgramDir());
        QDir().mkpath(FDir.filePath(QStringLiteral("home")));
        QDir().mkpath(UpdatesDir());
        // Without its debug information, as a release ships it: a twentieth of the size to pack,
        // serve, download, check and unpack, work that takes minutes on a busy machine otherwise,
        // the sanitizer build's program more so.
        const QString built = qEnvironmentVariable("ZELVO_BINARY_DIR") + QStringLiteral("/app/zelvo");
        ASSERT_EQ(QProcess::execute(QStringLiteral("objcopy"),
                                    {QStringLiteral("--strip-debug"), built, ProgramFile()}),
                  0)
            << built.toStdString();
        FProgram = FileData(ProgramFile());
        WriteArchive();

        try {
            StartRefServer(FServer,
                           {QStringLiteral("--demo"), QStringLiteral("--db"),
                            FDir.filePath(QStringLiteral("ref.db")), QStringLiteral("--updates-dir"),
                            UpdatesDir(), QStringLiteral("--offer-all"), KArchive,
                            QStringLiteral("--sign-key"),
                            qEnvironmentVariable("ZELVO_SOURCE_DIR") +
                                QStringLiteral("/scripts/test-services/dev-release-key.pem")},
                           80);
        } catch (const std::exception& e) {
            FAIL() << "the developer mode needs the reference server on port 80: " << e.what();
        }
    }

    void TearDown() override
    {
        for (qint64 pid : ProgramPids())
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        if (FFirst.state() != QProcess::NotRunning) {
            FFirst.kill();
            FFirst.waitForFinished(5000);
        }
        StopRefServer(FServer);
    }

    QString ProgramDir() const { return FDir.filePath(QStringLiteral("program")); }
    QString ProgramFile() const { return ProgramDir() + QStringLiteral("/zelvo"); }
    QString UpdatesDir() const { return FDir.filePath(QStringLiteral("updates")); }

    // The archive holds the program file under its own name, as a release would.
    void WriteArchive()
    {
        int error = 0;
        const QString file = UpdatesDir() + u'/' + KArchive;
        zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_TRUE(archive) << "zip_open " << error;
        zip_source_t* source = zip_source_buffer(archive, FProgram.constData(), FProgram.size(), 0);
        const zip_int64_t index = zip_file_add(archive, "zelvo", source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 1);
        ASSERT_EQ(zip_close(archive), 0);
    }

    QProcessEnvironment ProgramEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FX.Display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), FDir.filePath(QStringLiteral("home")));
        return env;
    }

    // The visible window of the program, once it has one.
    QString ProgramWindow() const { return FX.Window(QStringLiteral("^Zelvo"), KPatienceMs); }

    // The bar across the top of a window, whose caption names the hotspot once a login is through.
    static QImage CaptionBar(const QImage& AImage) { return AImage.copy(0, 0, AImage.width(), 40); }

    // Presses AKey until ADone holds; a key that came too early is pressed again.
    bool PressUntil(const QString& AKey, const std::function<bool()>& ADone) const
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            FX.Key(AKey);
            if (WaitUntil(ADone, 5000))
                return true;
        }
        return false;
    }

    // Processes running the program file of the program folder (the restarted one is not our child).
    QList<qint64> ProgramPids() const
    {
        QList<qint64> pids;
        const QString program = QFileInfo(ProgramFile()).canonicalFilePath();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && !program.isEmpty() &&
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == program)
                pids.append(pid);
        }
        return pids;
    }

    // What a program of ours says of itself, for a failure message.
    static std::string Told(QProcess& AProcess)
    {
        const QString state = AProcess.state() == QProcess::NotRunning
                                  ? QStringLiteral("it ended with code %1").arg(AProcess.exitCode())
                                  : QStringLiteral("it runs");
        return (state + QStringLiteral(" and said:\n") +
                QString::fromLocal8Bit(AProcess.readAllStandardError().right(3000)))
            .toStdString();
    }

    QJsonArray Inspect(const QString& APath) const
    {
        HttpClient client;
        return QJsonDocument::fromJson(
                   client.get(QStringLiteral("http://127.0.0.1:80/_refserver/") + APath).body)
            .array();
    }
    QJsonArray Downloads() const
    {
        QJsonArray downloads;
        for (const QJsonValue& request : Inspect(QStringLiteral("requests")))
            if (request[QStringLiteral("target")].toString().startsWith(QStringLiteral("/updates/")))
                downloads.append(request);
        return downloads;
    }
    static QString Header(const QJsonValue& ARequest, const QString& AName)
    {
        for (const QJsonValue& header : ARequest[QStringLiteral("headers")].toArray())
            if (header[0].toString().compare(AName, Qt::CaseInsensitive) == 0)
                return header[1].toString();
        return {};
    }

    QTemporaryDir FDir;
    TXDriver FX{qEnvironmentVariable("ZELVO_BINARY_DIR") + QStringLiteral("/test-screenshots/update")};
    QProcess FServer;
    QProcess FFirst;
    QByteArray FProgram;
};

TEST_F(UpdateRestart, OkRestartsTheDownloadedProgramWhichLogsInSilentlyAndOffersNothingMore)
{
    FFirst.setProcessEnvironment(ProgramEnvironment());
    FFirst.setWorkingDirectory(ProgramDir());
    FFirst.start(ProgramFile(), {QStringLiteral("localhost")});
    ASSERT_TRUE(FFirst.waitForStarted(10000));
    const QString first = ProgramWindow();
    if (first.isEmpty()) {
        FX.Screenshot(QStringLiteral("root"), QStringLiteral("0-no-window"));
        FAIL() << "the program window does not appear; " << Told(FFirst) << "\n" << FX.Told();
    }
    FX.Focus(first);
    // Keys go to whatever has the focus: each step waits until the window has come to rest.
    ASSERT_TRUE(FX.Settled(first, KPatienceMs)) << "the login frame does not settle";
    FX.Type(KUser);
    FX.Key(QStringLiteral("Tab"));
    FX.Type(KPassword);
    const QColor login = MiddleColour(FX.Screenshot(first, QStringLiteral("1-login")));
    FX.Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitUntil([&] { return Inspect(QStringLiteral("logins")).size() == 1; }, KPatienceMs))
        << "the operator's login does not reach the server";

    // The check runs after the login and slides the frame in, with the focus on "Ja".
    ASSERT_TRUE(FX.Settled(first, KPatienceMs)) << "the update frame does not settle";
    const QImage loggedIn = CaptionBar(FX.Screenshot(first, QStringLiteral("2-offer")));
    EXPECT_TRUE(Downloads().isEmpty()) << "nothing is fetched before the operator says yes";
    ASSERT_TRUE(PressUntil(QStringLiteral("space"), [&] { return !Downloads().isEmpty(); }))
        << "\"Ja\" starts no download";
    const QColor offer = MiddleColour(FX.Screenshot(first, QStringLiteral("3-download")));
    const QString moved = ProgramFile() + QStringLiteral("_moved");
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(moved); }, 180000)) << "the update is not installed";
    ASSERT_TRUE(FX.Settled(first, KPatienceMs)) << "the installed state does not settle";
    FX.Screenshot(first, QStringLiteral("4-installed"));

    const QJsonArray downloads = Downloads();
    ASSERT_EQ(downloads.size(), 2) << "the archive and its signature";
    EXPECT_EQ(downloads[0][QStringLiteral("target")].toString(), QStringLiteral("/updates/") + KArchive);
    EXPECT_EQ(downloads[1][QStringLiteral("target")].toString(),
              QStringLiteral("/updates/") + KArchive + QStringLiteral(".sig"));
    EXPECT_EQ(downloads[0][QStringLiteral("status")].toInt(), 200);
    EXPECT_EQ(Header(downloads[0], QStringLiteral("User-Agent")),
              QStringLiteral("Mozilla/5.0 (Windows NT 5.1; rv:2.0b8) Gecko/20100101 Firefox/4.0b8"));
    EXPECT_EQ(Header(downloads[0], QStringLiteral("Accept")),
              QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));

    // Once only: a second press could reach the new program's window.
    FX.Key(QStringLiteral("space"));
    ASSERT_TRUE(FFirst.waitForFinished(KPatienceMs)) << "\"Ok\" does not end the old program";
    EXPECT_EQ(FFirst.exitStatus(), QProcess::NormalExit);

    // The old program sits beside the new one, which is the archive's copy.
    EXPECT_EQ(QCryptographicHash::hash(FileData(ProgramFile()), QCryptographicHash::Sha256),
              QCryptographicHash::hash(FProgram, QCryptographicHash::Sha256));
    EXPECT_TRUE(QFileInfo(ProgramFile()).isExecutable());
    EXPECT_EQ(FileData(moved).size(), FProgram.size());

    ASSERT_TRUE(WaitUntil([&] { return !ProgramPids().isEmpty(); }, KPatienceMs))
        << "the new program does not start; of the old one, " << Told(FFirst);
    ASSERT_TRUE(WaitUntil([&] { return Inspect(QStringLiteral("logins")).size() == 2; }, KPatienceMs))
        << "the new program does not log in by itself";
    const QJsonArray logins = Inspect(QStringLiteral("logins"));
    for (const QJsonValue& attempt : logins) {
        EXPECT_TRUE(attempt[QStringLiteral("ok")].toBool());
        EXPECT_EQ(attempt[QStringLiteral("user")].toString(), KUser);
    }
    EXPECT_EQ(logins[1][QStringLiteral("password_fingerprint")],
              logins[0][QStringLiteral("password_fingerprint")]);

    const QString second = ProgramWindow();
    ASSERT_FALSE(second.isEmpty());
    // The program names the hotspot in its caption as it takes the login's reply, and in the same
    // step compares the offers: a frame that comes has begun to slide in once the name shows.
    ASSERT_TRUE(
        WaitUntil([&] { return CaptionBar(FX.Screenshot(second, QStringLiteral("settling"))) == loggedIn; },
                  KPatienceMs))
        << "the restarted program's caption does not name the hotspot";
    ASSERT_TRUE(FX.Settled(second, KPatienceMs));
    const QColor home = MiddleColour(FX.Screenshot(second, QStringLiteral("5-restarted")));
    EXPECT_GT(ColourDistance(home, login), 30) << "the restarted program shows the login frame";
    EXPECT_GT(ColourDistance(home, offer), 30) << "the restarted program offers the update again";
    EXPECT_EQ(Downloads().size(), 2) << "the restarted program fetches the update again";
}

} // namespace
