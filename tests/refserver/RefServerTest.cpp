/*
 * Tests the reference server through real HTTP requests on its loopback port, while the server
 * object in the same process gives access to its records and faults. A test sends calls with
 * TWireClient, which keeps the protocol session between them, and then compares the reply with
 * what FServer recorded. Tests that need other options call Restart before they build the client,
 * because the client takes the port when it is made. Faults are set by name with Configure and
 * stay until they are cleared or their count is used up.
 */
#include "RefServerFixture.h"
#include "ServerCrypto.h"

#include <QFile>
#include <QProcess>
#include <chrono>
#include <future>
#include <rapidjson/document.h>
#include <thread>

namespace zelvo::refserver::test {
namespace {

TEST_F(RefServerTest, ConnectionTestAnswersThePlatformAndIssuesAProtocolSession)
{
    TWireClient client(FPort);
    const TReply reply = client.Call("DSAdmin", "GetPlatformName", {});
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body, "{\"result\":[\"Linux\"]}");
    EXPECT_EQ(reply.Pragma.rfind("dssession=", 0), 0u) << reply.Pragma;
    EXPECT_FALSE(client.ProtocolSession.empty());
    // The prefix "dssession=" is 10 characters long, so the id starts at position 10; the comma
    // compared with it shows that the client cut the id at the right place.
    EXPECT_EQ(reply.Pragma.substr(10, client.ProtocolSession.size() + 1), client.ProtocolSession + ",");

    // The session is kept while it is presented.
    const std::string first = client.ProtocolSession;
    EXPECT_EQ(client.Method("EchoString", {"x"}).Status, 200);
    // The id must not change while it is in use, or a client that presents the earlier one would
    // be refused.
    EXPECT_EQ(client.ProtocolSession, first);
}

TEST_F(RefServerTest, RecordsWhatArrivesAndDecodesParameters)
{
    TWireClient client(FPort);
    struct TCase
    {
        std::string Param;
        std::string OnTheWire;
    };
    // The bar and the slash must be encoded, since a bare slash would split the parameter in two.
    // Letters outside ASCII go as their UTF-8 bytes, so the euro sign becomes three escapes; the
    // comma stays as it is and the blank becomes %20.
    const TCase cases[] = {{"anna|ABC", "anna%7CABC"},
                           {"1/Zelvo", "1%2FZelvo"},
                           {"Grüße 2,50 €", "Gr%C3%BC%C3%9Fe%202,50%20%E2%82%AC"}};
    for (const auto& c : cases) {
        // Clearing before each case leaves exactly one record, so index 0 is the call just made.
        FServer->ClearReceivedRequests();
        const TReply reply = client.Method("EchoString", {c.Param});
        EXPECT_EQ(reply.Result, c.Param);
        const auto received = FServer->ReceivedRequests();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].Target, "/datasnap/rest/TServerMethods1/EchoString/" + c.OnTheWire + "/");
        EXPECT_EQ(received[0].Params, std::vector<std::string>{c.Param});
        EXPECT_TRUE(received[0].Issues.empty()) << received[0].Issues.front();
        EXPECT_EQ(received[0].Status, 200);
    }
    // The text is reversed by characters. Reversing its bytes would tear apart the euro sign and
    // the sharp s, which take several bytes in UTF-8.
    EXPECT_EQ(client.Method("ReverseString", {"Zelvo€ß"}).Result, "ß€ovleZ");

    // A request in a foreign form is still served, and its deviations are on record.
    FServer->ClearReceivedRequests();
    // The last argument leaves out the four fixed headers, and the bar goes unencoded: four
    // deviations and one more give the lower bound of five.
    client.Get("/datasnap/rest/TServerMethods1/EchoString/anna|ABC/", {}, false);
    const auto received = FServer->ReceivedRequests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_GE(received[0].Issues.size(), 5u);
}

TEST_F(RefServerTest, StrictWireRefusesDeviatingRequests)
{
    TServerOptions options = DefaultOptions();
    options.StrictWire = true;
    Restart(options);
    TWireClient client(FPort);
    // Method encodes the bar, so the same parameter passes here and is refused below, where Get
    // sends it as written.
    EXPECT_EQ(client.Method("EchoString", {"a|b"}).Status, 200);
    const TReply bad = client.Get("/datasnap/rest/TServerMethods1/EchoString/a|b/");
    EXPECT_EQ(bad.Status, 400);
    // 124 is the byte value of the bar, 0x7C.
    EXPECT_NE(bad.Error.find("unencoded byte 124"), std::string::npos) << bad.Error;
}

TEST_F(RefServerTest, ExpiredProtocolSessionGives403AndANewOneFollows)
{
    TWireClient client(FPort);
    ASSERT_EQ(client.Call("DSAdmin", "GetPlatformName", {}).Status, 200);
    const std::string old = client.ProtocolSession;

    FServer->ExpireProtocolSessions();
    const TReply expired = client.Method("EchoString", {"x"});
    EXPECT_EQ(expired.Status, 403);
    EXPECT_EQ(expired.Error, "Session has expired");
    // The client drops its session on the 403. The next call therefore goes out without one, which
    // lets the server issue a new id instead of refusing again.
    EXPECT_TRUE(client.ProtocolSession.empty());

    // As the client does after a 403: the connection test without a session opens a new one.
    const TReply fresh = client.Call("DSAdmin", "GetPlatformName", {});
    EXPECT_EQ(fresh.Status, 200);
    EXPECT_NE(client.ProtocolSession, old);
    EXPECT_EQ(client.Method("EchoString", {"y"}).Result, "y");

    // A session nobody issued is refused the same way.
    client.ProtocolSession = "forged";
    EXPECT_EQ(client.Method("EchoString", {"z"}).Status, 403);
}

TEST_F(RefServerTest, ProtocolSessionsExpireAfterTheirRequestCount)
{
    TServerOptions options = DefaultOptions();
    // With a limit of two, calls 1 and 2 pass and call 3 gets the 403. The client then forgets its
    // session, so call 4 opens a new one and passes.
    options.ExpireAfterRequests = 2;
    Restart(options);
    TWireClient client(FPort);
    EXPECT_EQ(client.Method("EchoString", {"1"}).Status, 200);
    EXPECT_EQ(client.Method("EchoString", {"2"}).Status, 200);
    EXPECT_EQ(client.Method("EchoString", {"3"}).Status, 403);
    EXPECT_EQ(client.Method("EchoString", {"4"}).Status, 200);
}

TEST_F(RefServerTest, UnknownMethodsAndWrongParameterCountsFail)
{
    TWireClient client(FPort);
    struct TCase
    {
        std::string Target;
        int Status;
    };
    // An unknown method, class or path gives 404. A known method with the wrong number of
    // parameters gives 400: EchoString without its one, GetMethod with two of its three.
    const TCase cases[] = {
        {"/datasnap/rest/TServerMethods1/NoSuchMethod/", 404},
        {"/datasnap/rest/TOther/EchoString/x/", 404},
        {"/datasnap/rest/TServerMethods1/EchoString/", 400},
        {"/datasnap/rest/TServerMethods1/GetMethod/a/b/", 400},
        {"/datasnap/other/", 404},
    };
    for (const auto& c : cases) {
        const TReply reply = client.Get(c.Target);
        EXPECT_EQ(reply.Status, c.Status) << c.Target;
        // The error member is expected for targets under the REST path; "/datasnap/other/" lies
        // outside it, so its status alone is checked.
        if (c.Target.rfind("/datasnap/rest/", 0) == 0) {
            EXPECT_FALSE(reply.Error.empty()) << c.Target;
        }
    }
}

TEST_F(RefServerTest, FaultsHitTheChosenCallsOnly)
{
    TWireClient client(FPort);
    // LoginDemo also fills FHotspotId and FLoginId, which the calls below pass as parameters.
    const std::string session = LoginDemo(client);

    // An error reply for the catalogue only, once.
    FServer->Configure("fault-status", "500");
    FServer->Configure("fault-text", "Datenbank nicht erreichbar");
    FServer->Configure("fault-scope", KOpCatalogue);
    FServer->Configure("fault-count", "1");
    // This call lies outside the scope. It must neither fail nor use up the count of one, which
    // the catalogue call after it still needs.
    EXPECT_EQ(client.Method("EchoString", {"x"}).Status, 200);
    TReply reply = client.Method("GetMethod", {session, KOpCatalogue, FHotspotId});
    EXPECT_EQ(reply.Status, 500);
    EXPECT_EQ(reply.Error, "Datenbank nicht erreichbar");
    reply = client.Method("GetMethod", {session, KOpCatalogue, FHotspotId});
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(ArrayOfObjects(reply.Result).size(), 8u);

    // Broken JSON: the envelope itself, or the operation's text inside it.
    FServer->Configure("fault-clear", "");
    // After the clearing, the earlier scope no longer applies, so a plain EchoString is hit.
    FServer->Configure("fault-malformed", "body");
    reply = client.Method("EchoString", {"x"});
    EXPECT_EQ(reply.Status, 200);
    rapidjson::Document doc;
    EXPECT_TRUE(doc.Parse(reply.Body.c_str()).HasParseError()) << reply.Body;

    FServer->Configure("fault-malformed", "result");
    reply = client.Method("GetMethod", {session, KOpCatalogue, FHotspotId});
    // A result that can be read shows that the envelope still parses; the damage lies in the text
    // inside it.
    EXPECT_FALSE(reply.Result.empty());
    EXPECT_TRUE(doc.Parse(reply.Result.c_str()).HasParseError()) << reply.Result;

    // A result of the test's choosing for the chosen operation only.
    FServer->Configure("fault-clear", "");
    FServer->Configure("fault-result", "[{\"id\": 7, \"ticketcode\": \"zz0000\"}]");
    FServer->Configure("fault-scope", KOpBuy);
    reply = client.Method("GetMethod", {session, KOpBuy, "2|1|" + FLoginId});
    EXPECT_EQ(reply.Result, "[{\"id\": 7, \"ticketcode\": \"zz0000\"}]");
    // The code zz0000 exists in the prepared reply alone, so the check finds nothing. The answer
    // also shows that the fault leaves other operations as they are.
    EXPECT_EQ(client.Method("GetMethod", {session, KOpCheck, FHotspotId + "|zz0000"}).Result, "");

    EXPECT_EQ(client.Method("EchoString", {"ok"}).Result, "ok");
}

TEST_F(RefServerTest, ASlowCallsStatusLandsOnItsOwnRecordOnly)
{
    // The records change while a call is held back: they are cleared and a quick call comes in.
    FServer->Configure("fault-delay", "300");
    FServer->Configure("fault-status", "500");
    FServer->Configure("fault-scope", "ReverseString");
    FServer->ClearReceivedRequests();
    // The launch policy forces a thread of its own. A deferred call would start at get(), and the
    // wait below would find no record.
    auto slow =
        std::async(std::launch::async, [this] { return TWireClient(FPort).Method("ReverseString", {"x"}); });
    const auto recorded = [this] { return !FServer->ReceivedRequests().empty(); };
    // The request is recorded on arrival, before its delay of 300 ms is over. The wait gives up
    // after 200 rounds of 5 ms, about one second.
    for (int i = 0; i < 200 && !recorded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(recorded());

    // This must happen while the slow call is still held back, so that its record is gone when its
    // status comes in.
    FServer->ClearReceivedRequests();
    EXPECT_EQ(TWireClient(FPort).Method("EchoString", {"x"}).Status, 200);
    EXPECT_EQ(slow.get().Status, 500);
    const auto received = FServer->ReceivedRequests();
    // The quick call's record now stands where the slow one stood. A status stored by position
    // would turn its 200 into 500.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Status, 200);
}

TEST_F(RefServerTest, InspectionEndpointsShowRequestsWithoutSecrets)
{
    TWireClient client(FPort);
    LoginDemo(client);
    // The digest is what the client sends in place of the typed password, so both forms are
    // searched for below.
    const std::string digest = ClientPasswordDigest(KDemoPassword);

    httplib::Client admin("127.0.0.1", FPort);
    auto requests = admin.Get("/_refserver/requests");
    ASSERT_TRUE(requests);
    EXPECT_EQ(requests->status, 200);
    EXPECT_EQ(requests->body.find(digest), std::string::npos);
    EXPECT_NE(requests->body.find("demo@zelvo.example%7C<masked>"), std::string::npos) << requests->body;
    EXPECT_NE(requests->body.find("\"If-Modified-Since\",\"Mon, 1 Oct 1990 05:00:00 GMT\""),
              std::string::npos);

    auto logins = admin.Get("/_refserver/logins");
    ASSERT_TRUE(logins);
    // Comparing the whole body also proves that a single login was recorded and that it shows a
    // fingerprint, not the digest.
    EXPECT_EQ(logins->body, "[{\"user\":\"demo@zelvo.example\",\"ok\":true,\"password_fingerprint\":\"" +
                                Fingerprint(digest) + "\"}]");

    // Configuration at run time, with a clear error for a bad value.
    auto config = admin.Post("/_refserver/config?fault-status=503&fault-scope=EchoString", "", "text/plain");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->status, 200);
    EXPECT_EQ(client.Method("EchoString", {"x"}).Status, 503);
    config = admin.Post("/_refserver/config?port=http", "", "text/plain");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->status, 400);
    EXPECT_NE(config->body.find("--port needs a whole number"), std::string::npos);

    // Neither the typed password nor its digest is stored in the database file.
    QFile db(QString::fromStdString(DefaultOptions().Database));
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    const QByteArray content = db.readAll();
    EXPECT_FALSE(content.contains(QByteArray::fromStdString(KDemoPassword)));
    EXPECT_FALSE(content.contains(QByteArray::fromStdString(digest)));
}

TEST_F(RefServerTest, ServesHttpsWithTheGivenCertificate)
{
    const QString cert = FDir->filePath("cert.pem");
    const QString key = FDir->filePath("key.pem");
    const int rc = QProcess::execute(QStringLiteral("openssl"),
                                     {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                      "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                                      "-keyout", key, "-out", cert});
    ASSERT_EQ(rc, 0);
    TServerOptions options = DefaultOptions();
    options.CertFile = cert.toStdString();
    options.KeyFile = key.toStdString();
    Restart(options);
    EXPECT_EQ(FServer->BaseUrl(), "https://127.0.0.1:" + std::to_string(FPort));

    httplib::SSLClient tls("127.0.0.1", FPort);
    // A self-signed certificate is its own issuer, so the file itself serves as the trusted
    // authority.
    tls.set_ca_cert_path(cert.toStdString().c_str());
    tls.enable_server_certificate_verification(true);
    auto reply = tls.Get("/datasnap/rest/DSAdmin/GetPlatformName/");
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->body, "{\"result\":[\"Linux\"]}");

    // Plain HTTP to the TLS port gets no answer.
    httplib::Client plain("127.0.0.1", FPort);
    plain.set_read_timeout(5, 0);
    auto refused = plain.Get("/datasnap/rest/DSAdmin/GetPlatformName/");
    // Both outcomes count: a connection that breaks off without a reply, or a reply that is not a
    // success.
    EXPECT_TRUE(!refused || refused->status != 200);
}

} // namespace
} // namespace zelvo::refserver::test
