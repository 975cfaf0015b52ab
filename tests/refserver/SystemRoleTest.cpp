/*
 * Tests the system role of a running server: how a system session is opened, which updates its
 * reply offers, what it may store, and how archives are served and signed. A test configures
 * FServer where needed, then talks to it through TWireClient or a plain HTTP client, and sends the
 * session id from the first reply as the first parameter of later operations. Refusals take two
 * shapes that the checks keep apart: a failed CreateSession is status 500 with an error, a refused
 * operation is a "Fehler:" text in the result.
 */
#include "OrvelUtils.h"
#include "RefServerFixture.h"
#include "ServerCrypto.h"

#include <QDir>
#include <QFile>
#include <QTime>

namespace zelvo::refserver::test {
namespace {

TEST_F(RefServerTest, SystemSessionNeedsTheEncodedPassPhraseWithinTheWindow)
{
    TWireClient client(FPort);
    const TReply reply = CreateSystemSession(client, "5f0c-uid-7");
    EXPECT_EQ(reply.Status, 200);
    const std::string session = SessionOf(reply.Result);
    EXPECT_EQ(session.size(), 32u) << reply.Result;
    EXPECT_EQ(reply.Result, "session=" + session + "~update.force=0~update.confirm=0");

    // Refused: a clock 30 s away, a wrong phrase, something that is no encoding.
    const QString stamp = QTime::currentTime().toString(QStringLiteral("ss.zzz"));
    // The stamp has seconds but no minute, so 30 s is the farthest a clock can seem to be off, in
    // either direction. The next two entries carry a current stamp, so what gets them refused is
    // the phrase: a different one, and the right one with a character too many.
    const std::string refusedPasswords[] = {
        MyEncode(QTime::currentTime().addSecs(30).toString(QStringLiteral("ss.zzz")) + GetSysPassPhrase())
            .toStdString(),
        MyEncode(stamp + QStringLiteral("wrong-phrase-18chr")).toStdString(),
        MyEncode(stamp + GetSysPassPhrase() + QStringLiteral("x")).toStdString(),
        MyEncode(GetSysPassPhrase()).toStdString(),
        "bm90IGFuIGVuY29kaW5n",
        "",
    };
    for (const auto& password : refusedPasswords) {
        const TReply refused = client.Method("CreateSession", {"sys/5f0c-uid-7", password, "1/Zelvo"});
        EXPECT_EQ(refused.Status, 500) << password;
        EXPECT_EQ(refused.Error, "CreateSession:Access denied");
    }
    // Within the window, also across the full minute.
    EXPECT_EQ(CreateSystemSession(client, "u", -10000).Status, 200);
    // A shift can wrap, as ten seconds after second 55 reads 05, so the server has to measure the
    // distance around the minute; plain subtraction would give 50.
    EXPECT_EQ(CreateSystemSession(client, "u", 10000).Status, 200);
}

TEST_F(RefServerTest, SystemReplyCarriesTheOffersOfThisInstallation)
{
    // Entries for different uids add up: the second does not displace the first, which the reply
    // still carries.
    FServer->Configure("offer-uid", "uid-42=https://updates.example/zelvo-1000000007.zip");
    FServer->Configure("offer-uid", "uid-other=https://updates.example/other.zip");
    // The part before "=" is matched against the end of the uid, so 2 fits uid-42 and not uid-43.
    FServer->Configure("offer-suffix", "2=zelvo-1000000006.zip");
    FServer->Configure("offer-all", "zelvo_1000000005.zip");
    FServer->Configure("update-force", "1");
    FServer->Configure("update-confirm", "1");
    TWireClient client(FPort);
    const TReply reply = CreateSystemSession(client, "uid-42");
    const std::string base = "http://127.0.0.1:" + std::to_string(FPort) + "/updates/";
    // The offers run from the narrowest to the widest: own uid, uid ending, everyone. A full
    // address is passed on as configured, while a bare file name gets this server's updates
    // address in front.
    EXPECT_EQ(reply.Result, "session=" + SessionOf(reply.Result) +
                                "~update.force=1~update.confirm=1"
                                "~update.download.uid-42=https://updates.example/zelvo-1000000007.zip"
                                "~update.download.Linux.2=" +
                                base +
                                "zelvo-1000000006.zip"
                                "~update.download.Linux.all=" +
                                base + "zelvo_1000000005.zip");

    // Another installation sees only what applies to it.
    const TReply other = CreateSystemSession(client, "uid-43");
    EXPECT_EQ(other.Result.find("uid-42"), std::string::npos);
    EXPECT_EQ(other.Result.find("Linux.2"), std::string::npos);
    EXPECT_NE(other.Result.find("~update.download.Linux.all="), std::string::npos);

    // "~" separates the members of the reply, so a value containing it would read as two members;
    // Configure throws instead of taking it.
    EXPECT_THROW(FServer->Configure("offer-all", "a~b"), std::invalid_argument);
}

TEST_F(RefServerTest, RemoteLogAndVersionReportsAreStoredFromSystemSessionsOnly)
{
    TWireClient client(FPort);
    const std::string sys = SessionOf(CreateSystemSession(client, "uid-9").Result);
    // The first three bars separate serial, time and type; a later one belongs to the text, which
    // is why "a|b" has to come back whole.
    const std::string record = "uid-9|2026-12-14 13:04:05.678|I|UpdateCheck:DownloadAll;a|b";
    EXPECT_EQ(client.Method("GetMethod", {sys, KOpRemoteLog, record}).Result, "ok");
    EXPECT_EQ(client.Method("GetMethod", {sys, KOpVersionReport, "1.0.5;14.12.2026 13:04:05|uid-9"}).Result,
              "ok");
    // Identifiers compare without regard to case.
    EXPECT_EQ(
        client.Method("GetMethod", {sys, "a4e566c2-f1b6-2751-795a-b21a7b54bc3b", "1.0.6;x|uid-9"}).Result,
        "ok");

    const std::string app = LoginDemo(client);
    EXPECT_EQ(client.Method("GetMethod", {app, KOpRemoteLog, record}).Result,
              "Fehler: Nur mit System-Sitzung.");

    const auto logs = FServer->Store().RemoteLog();
    // One entry, although the record was sent twice: the refused call on the program session
    // stored nothing.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].Serial, "uid-9");
    EXPECT_EQ(logs[0].Time, "2026-12-14 13:04:05.678");
    EXPECT_EQ(logs[0].Type, "I");
    EXPECT_EQ(logs[0].Text, "UpdateCheck:DownloadAll;a|b");
    const auto versions = FServer->Store().VersionReports();
    // Two, because the operation id written out in lower case reached the same operation.
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].Version, "1.0.5");
    EXPECT_EQ(versions[0].Time, "14.12.2026 13:04:05");
    EXPECT_EQ(versions[0].Serial, "uid-9");

    httplib::Client admin("127.0.0.1", FPort);
    auto listed = admin.Get("/_refserver/logs");
    ASSERT_TRUE(listed);
    EXPECT_NE(listed->body.find("\"text\":\"UpdateCheck:DownloadAll;a|b\""), std::string::npos)
        << listed->body;
    listed = admin.Get("/_refserver/versions");
    ASSERT_TRUE(listed);
    EXPECT_NE(listed->body.find("\"version\":\"1.0.6\""), std::string::npos) << listed->body;
}

TEST_F(RefServerTest, OneLocalConnectionServesBothRolesThroughASystemSession)
{
    // In "localhost" mode the client logs in and buys on its system session.
    TWireClient client(FPort);
    const std::string sys = SessionOf(CreateSystemSession(client, "uid-1").Result);
    const std::string digest = ClientPasswordDigest(KDemoPassword);
    const auto login =
        ObjectMembers(client.Method("GetMethod", {sys, KOpLogin, KDemoUser + "|" + digest}).Result);
    // The size is asserted because login[0], the hotspot id the catalogue asks for, is read next.
    ASSERT_EQ(login.size(), 3u);
    EXPECT_EQ(ArrayOfObjects(client.Method("GetMethod", {sys, KOpCatalogue, login[0].second}).Result).size(),
              8u);
}

TEST_F(RefServerTest, SingleRoleServersRefuseTheOtherRole)
{
    TServerOptions options = DefaultOptions();
    options.Role = "app";
    Restart(options);
    // The client is made after the restart so that it takes the port the server has then.
    TWireClient client(FPort);
    EXPECT_EQ(CreateSystemSession(client, "u").Status, 500);
    EXPECT_EQ(ObjectMembers(client
                                .Method("GetMethod", {LoginDemo(client), KOpLogin,
                                                      KDemoUser + "|" + ClientPasswordDigest(KDemoPassword)})
                                .Result)
                  .size(),
              3u);

    options.Role = "sys";
    Restart(options);
    TWireClient sysClient(FPort);
    const TReply app =
        sysClient.Method("CreateSession", {KDemoUser, ClientPasswordDigest(KDemoPassword), "1/Zelvo"});
    EXPECT_EQ(app.Status, 500);
    const std::string sys = SessionOf(CreateSystemSession(sysClient, "u").Result);
    // The refusal names the operation although the digest is wrong too, so the role is checked
    // before the login data.
    EXPECT_EQ(sysClient.Method("GetMethod", {sys, KOpLogin, KDemoUser + "|x"}).Result,
              "Fehler: Operation wird hier nicht angeboten.");
}

class RefServerUpdates : public RefServerTest
{
protected:
    void SetUp() override
    {
        RefServerTest::SetUp();
        FUpdates = FDir->filePath("updates");
        QDir().mkpath(FUpdates);
        FArchive = std::string(100000, '\0');
        // The low byte of 7 * i repeats after 256 steps; adding i / 251 shifts the sequence, so
        // byte 256 is 1 where byte 0 is 0. Missing or swapped stretches therefore tend to show in
        // the comparison.
        for (size_t i = 0; i < FArchive.size(); ++i)
            FArchive[i] = static_cast<char>(i * 7 + i / 251);
        QFile file(FUpdates + "/zelvo-1000000007.zip");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(FArchive.data(), static_cast<qint64>(FArchive.size()));
        file.close();
        FServer->Configure("updates-dir", FUpdates.toStdString());
    }

    static std::string DevKey()
    {
        return std::string(qgetenv("ZELVO_SOURCE_DIR")) + "/scripts/test-services/dev-release-key.pem";
    }
    // Trimmed, so that a line end in the file does not spoil the comparison with PublicKeyOf. The
    // check is an EXPECT because ASSERT returns without a value and does not compile in a function
    // that returns a string.
    static std::string DevPublicKey()
    {
        QFile file(QString::fromStdString(std::string(qgetenv("ZELVO_SOURCE_DIR")) +
                                          "/scripts/test-services/dev-release-key.pub"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().trimmed().toStdString();
    }

    QString FUpdates;
    std::string FArchive;
};

TEST_F(RefServerUpdates, ServesArchivesWithSignaturesThatVerify)
{
    httplib::Client http("127.0.0.1", FPort);
    auto archive = http.Get("/updates/zelvo-1000000007.zip");
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->status, 200);
    EXPECT_EQ(archive->body, FArchive);

    // No signature file and no key: none.
    auto signature = http.Get("/updates/zelvo-1000000007.zip.sig");
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->status, 404);

    // With the development key the server signs on demand.
    FServer->Configure("sign-key", DevKey());
    signature = http.Get("/updates/zelvo-1000000007.zip.sig");
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->status, 200);
    // The two key files must belong together, or the checks below would fail for a reason other
    // than the signature.
    EXPECT_EQ(PublicKeyOf(DevKey()), DevPublicKey());
    // The signature covers the version word of the name, then the archive.
    EXPECT_TRUE(VerifySignature("1000000007" + archive->body, signature->body, DevPublicKey()));
    EXPECT_FALSE(VerifySignature(archive->body, signature->body, DevPublicKey()));
    EXPECT_FALSE(VerifySignature("1000000008" + archive->body, signature->body, DevPublicKey()));
    std::string tampered = "1000000007" + archive->body;
    // The ten characters of the version word come first, so offset 5000 is byte 4990 of the
    // archive; a single flipped bit must break the signature.
    tampered[5000] ^= 1;
    EXPECT_FALSE(VerifySignature(tampered, signature->body, DevPublicKey()));

    // A name without a version word of 10 characters cannot be signed.
    QFile::copy(FUpdates + "/zelvo-1000000007.zip", FUpdates + "/zelvo-17.zip");
    // The archive exists under this name, so 500 reports that signing failed, unlike the 404 above
    // for having no signature to give.
    signature = http.Get("/updates/zelvo-17.zip.sig");
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->status, 500);

    // Names that could leave the folder are not served.
    for (const char* target :
         {"/updates/..%2Frefserver.db", "/updates/.hidden", "/updates/%2E%2E", "/updates/a%2Fb"}) {
        // Decoded, the targets end in ../refserver.db, .hidden, .. and a/b: a way up, a leading
        // dot, the parent itself and an inner slash.
        auto refused = http.Get(target);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 404) << target;
    }
}

TEST_F(RefServerUpdates, ArchiveBreaksOffHalfWayOnDemand)
{
    FServer->Configure("fault-download-cut", "40000");
    httplib::Client http("127.0.0.1", FPort);
    std::string received;
    auto result = http.Get("/updates/zelvo-1000000007.zip", [&](const char* data, size_t length) {
        received.append(data, length);
        return true;
    });
    // How the break shows up is left open: no result, another status or too few bytes pass, and a
    // complete 200 fails.
    EXPECT_FALSE(result && result->status == 200 && received.size() == FArchive.size());
    EXPECT_LE(received.size(), 40000u);
}

} // namespace
} // namespace zelvo::refserver::test
