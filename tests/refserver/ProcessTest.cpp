/*
 * Runs the reference server's program as a child process and judges it from outside: by its
 * output, its exit code and its answers over HTTP. The server tests ask for port 0, so the system
 * picks a free port, and read the chosen one from the standard output before they connect or stop
 * the server. The signing test uses the same program as a command-line tool and verifies its
 * result with the library function. Orderly ends give exit code 0, refused starts give 2.
 */
#include "ServerCrypto.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

namespace zelvo::refserver {
namespace {

QString Program()
{
    return QString::fromLocal8Bit(qgetenv("ZELVO_BINARY_DIR")) + "/refserver/zelvo-refserver";
}

QString DevKey()
{
    return QString::fromLocal8Bit(qgetenv("ZELVO_SOURCE_DIR")) + "/scripts/test-services/dev-release-key.pem";
}

TEST(RefServerProcess, PrintsItsEphemeralPortAndServesUntilTerminated)
{
    QTemporaryDir dir;
    QProcess server;
    server.start(Program(), {"--port", "0", "--demo", "--db", dir.filePath("db.sqlite")});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray out;
    // Output may arrive in pieces, so it is gathered until the URL line has begun. The loop also
    // ends when nothing comes for ten seconds or the process is gone; the match below then fails
    // and shows what was received.
    while (!out.contains("REFSERVER_URL=") && server.waitForReadyRead(10000))
        out += server.readAllStandardOutput();
    // The anchor makes the port the very first line and the URL the second, so a message printed
    // before them fails the test.
    const auto match =
        QRegularExpression(QStringLiteral("^REFSERVER_PORT=(\\d+)\nREFSERVER_URL=http://127.0.0.1:(\\d+)\n"))
            .match(QString::fromUtf8(out));
    ASSERT_TRUE(match.hasMatch()) << out.toStdString();
    EXPECT_EQ(match.captured(1), match.captured(2));

    httplib::Client client("127.0.0.1", match.captured(1).toInt());
    auto reply = client.Get("/datasnap/rest/DSAdmin/GetPlatformName/");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "{\"result\":[\"Linux\"]}");

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000));
    // A process killed by the signal itself would report CrashExit, so this shows that the server
    // handled the request to end.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
}

// Tests stop the server as soon as they have what they need, which may be the moment its port is
// printed; that stop ends it as a normal close, never as a kill by the signal.
TEST(RefServerProcess, EndsNormallyOnATerminateRightAfterItsPort)
{
    // The stop races with the server's start-up, so one good run proves little; five give the race
    // more chances to show.
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        QProcess server;
        server.start(Program(), {"--port", "0", "--db", ":memory:"});
        ASSERT_TRUE(server.waitForStarted());
        QByteArray out;
        // This waits for the port line, not the URL line after it, so the stop can arrive while
        // the server is still starting.
        while (!out.contains("REFSERVER_PORT=") && server.waitForReadyRead(10000))
            out += server.readAllStandardOutput();
        server.terminate();
        ASSERT_TRUE(server.waitForFinished(10000));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
    }
}

// Tests that need a fixed port (80 for the developer mode) rely on a busy port being refused,
// not silently shared.
TEST(RefServerProcess, RefusesAPortAnotherServerListensOn)
{
    QProcess first;
    first.start(Program(), {"--port", "0", "--db", ":memory:"});
    QByteArray out;
    while (!out.contains("REFSERVER_URL=") && first.waitForReadyRead(10000))
        out += first.readAllStandardOutput();
    const auto port =
        QRegularExpression(QStringLiteral("REFSERVER_PORT=(\\d+)")).match(QString::fromUtf8(out));
    ASSERT_TRUE(port.hasMatch()) << out.toStdString();

    QProcess second;
    second.start(Program(), {"--port", port.captured(1), "--db", ":memory:"});
    // A second server that managed to listen would keep running, and this wait would time out.
    ASSERT_TRUE(second.waitForFinished(10000)) << "the second server shares the port";
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_TRUE(
        second.readAllStandardError().contains("cannot listen on 127.0.0.1:" + port.captured(1).toUtf8()));
    first.terminate();
    first.waitForFinished(10000);
}

TEST(RefServerProcess, RejectsBadCommandLinesWithAClearMessage)
{
    // In order: a port that is no number, an unknown option, a role the server does not know, and
    // an option without its value.
    const QStringList cases[] = {{"--port", "x"}, {"--no-such-option"}, {"--role", "proxy"}, {"--port"}};
    for (const auto& args : cases) {
        QProcess server;
        server.start(Program(), args);
        ASSERT_TRUE(server.waitForFinished(10000));
        EXPECT_EQ(server.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(server.readAllStandardError().startsWith("zelvo-refserver: "));
    }
}

TEST(RefServerProcess, SignToolWritesAVerifyingSignature)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("zelvo-1000000009.zip");
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 not really a zip, but bytes to sign");
    file.close();

    QProcess tool;
    tool.start(Program(), {"sign", "--key", DevKey(), archive});
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    QFile sig(archive + ".sig");
    ASSERT_TRUE(sig.open(QIODevice::ReadOnly));
    const std::string signature = sig.readAll().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string data = file.readAll().toStdString();

    QProcess pubkey;
    pubkey.start(Program(), {"pubkey", "--key", DevKey()});
    ASSERT_TRUE(pubkey.waitForFinished(10000));
    const std::string publicKey = pubkey.readAllStandardOutput().trimmed().toStdString();
    // The signed bytes are the version from the file name, 1000000009, followed by the archive.
    // The archive alone must not verify, which shows that the version is part of what is signed.
    EXPECT_TRUE(VerifySignature("1000000009" + data, signature, publicKey));
    EXPECT_FALSE(VerifySignature(data, signature, publicKey));
}

} // namespace
} // namespace zelvo::refserver
