/*
 * Runs HttpClient against real servers on the loopback interface and checks what was sent, what
 * came back and how failures are told. The plain tests share a fixture that starts a fresh server
 * and client for each test; its echo route returns the request as text, so assertions can look at
 * what arrived. The TLS tests start their own servers with certificates from a test CA, and the
 * proxy tests build on them with a tinyproxy process. Certificates and proxy are static, made by
 * the first SetUp and deleted after the suite. Handlers are registered before a server starts.
 */
#include "HttpClient.h"

#include "TestServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>

using namespace zelvo;
using namespace zelvo::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Echoes what arrived, so tests see the request as the server saw it.
void echo(const httplib::Request& ARequest, httplib::Response& AResponse)
{
    // The text is the request line without a version, one "name: value" line per header, an empty
    // line and then the body. Tests search for whole lines with their line break, so a longer
    // value does not match by accident.
    std::string text = ARequest.method + " " + ARequest.path + "\n";
    for (const auto& [name, value] : ARequest.headers)
        text += name + ": " + value + "\n";
    text += "\n" + ARequest.body;
    AResponse.set_header("Pragma", "dssession=abc.123,dssessionexpires=1200000");
    // The client's source port identifies the TCP connection: two replies with the same port came
    // over the same one.
    AResponse.set_header("X-Remote-Port", std::to_string(ARequest.remote_port));
    AResponse.set_content(text, "text/plain");
}

// Routes every test of this file needs; "/slow" holds its reply until release().
class Routes
{
public:
    void install(httplib::Server& AServer)
    {
        AServer.Get("/echo", echo);
        AServer.Post("/echo", echo);
        // matches[0] is the whole path and matches[1] the digits, so "/status/403" answers with
        // status 403. The body is the same for every code.
        AServer.Get(R"(/status/(\d+))", [](const httplib::Request& ARequest, httplib::Response& AResponse) {
            AResponse.status = std::stoi(ARequest.matches[1]);
            AResponse.set_content(R"({"error":"Session expired"})", "application/json");
        });
        // Each step redirects to the next lower number, so "/hops/35" costs exactly 35 redirects
        // before "landed".
        AServer.Get(R"(/hops/(\d+))", [](const httplib::Request& ARequest, httplib::Response& AResponse) {
            const int left = std::stoi(ARequest.matches[1]);
            if (left == 0)
                AResponse.set_content("landed", "text/plain");
            else
                AResponse.set_redirect("/hops/" + std::to_string(left - 1));
        });
        AServer.Get("/cookie/set", [](const httplib::Request&, httplib::Response& AResponse) {
            AResponse.set_header("Set-Cookie", "token=xyz; Path=/");
        });
        AServer.Get("/cookie/get", [](const httplib::Request& ARequest, httplib::Response& AResponse) {
            AResponse.set_content(ARequest.get_header_value("Cookie"), "text/plain");
        });
        AServer.Get(R"(/bytes/(\d+))", [](const httplib::Request& ARequest, httplib::Response& AResponse) {
            AResponse.set_content(std::string(std::stoul(ARequest.matches[1]), 'z'), "application/zip");
        });
        AServer.Get(R"(/chunked/(\d+))", [](const httplib::Request& ARequest, httplib::Response& AResponse) {
            const size_t size = std::stoul(ARequest.matches[1]);
            // A chunked reply announces no length, which is the case where a download can't know
            // its total. The provider is called again with the offset reached so far: for 300000
            // bytes it sends 18 blocks of 16384 and a last one of 5088.
            AResponse.set_chunked_content_provider(
                "application/zip", [size](size_t AOffset, httplib::DataSink& ASink) {
                    const std::string block(std::min<size_t>(16384, size - AOffset), 'c');
                    ASink.write(block.data(), block.size());
                    // done() ends the chunked body. Without it the provider would be asked again
                    // with nothing left to send.
                    if (AOffset + block.size() >= size)
                        ASink.done();
                    return true;
                });
        });
        AServer.Get("/slow", [this](const httplib::Request&, httplib::Response& AResponse) {
            std::unique_lock lock(FMutex);
            // The wait gives up the mutex, so release() can take it. The limit of 20 seconds keeps
            // a handler from blocking for good, and is far longer than the delays the tests use.
            FReleased.wait_for(lock, std::chrono::seconds(20), [this] { return FRelease; });
            AResponse.set_content("late", "text/plain");
        });
    }
    void release()
    {
        // The flag changes under the mutex, so a handler can't check it, miss the notification and
        // then fall asleep.
        std::lock_guard lock(FMutex);
        FRelease = true;
        FReleased.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FReleased;
    // Never set back: after release(), later requests to "/slow" are answered at once.
    bool FRelease = false;
};

// GoogleTest builds a new object for each test, so cookies, time-outs, redirect settings and the
// progress callback do not carry over from one test to the next.
class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FRoutes.install(FServer.server());
        FServer.start();
    }
    void TearDown() override
    {
        // The order matters. A handler still waiting in "/slow" must be let go first, or stopping
        // the server would wait for it; then the client drops its kept connection, and only then
        // is the server stopped and its thread joined.
        FRoutes.release();
        FClient.disconnect();
        FServer.stop();
    }
    QString url(const char* APath) const { return FServer.url(QString::fromLatin1(APath)); }

    // Members are destroyed in reverse order. The "/slow" handler holds a pointer to the routes,
    // so they must outlive the server.
    Routes FRoutes;
    LocalHttpServer FServer;
    HttpClient FClient;
};

// Returns "<missing>" when the file can't be opened, so a test can tell a missing file from an
// empty one.
QByteArray readFile(const QString& AName)
{
    QFile file(AName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST_F(HttpClientTest, GetSendsTheConfiguredHeadersAndExposesTheReply)
{
    FClient.setUserAgent(
        QStringLiteral("Mozilla/5.0 (Windows NT 5.1; rv:2.0b8) Gecko/20100101 Firefox/4.0b8"));
    FClient.setRequestHeader("Accept", "application/JSON");
    FClient.setRequestHeader("Pragma", "dssession=old");
    FClient.setRequestHeader("pragma", "dssession=new"); // same header, other case: replaced

    HttpResponse reply = FClient.get(url("/echo"));
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
    EXPECT_THAT(reply.body.toStdString(), HasSubstr("GET /echo\n"));
    EXPECT_THAT(
        reply.body.toStdString(),
        HasSubstr("User-Agent: Mozilla/5.0 (Windows NT 5.1; rv:2.0b8) Gecko/20100101 Firefox/4.0b8\n"));
    EXPECT_THAT(reply.body.toStdString(), HasSubstr("Accept: application/JSON\n"));
    EXPECT_THAT(reply.body.toStdString(), HasSubstr("Pragma: dssession=new\n"));
    EXPECT_THAT(reply.body.toStdString(), Not(HasSubstr("dssession=old")));
    EXPECT_EQ(reply.header("PRAGMA"), "dssession=abc.123,dssessionexpires=1200000");
    EXPECT_TRUE(reply.header("X-Missing").isEmpty());

    // The handle keeps what it was given: changes after a request reach the next one.
    FClient.setRequestHeader("Pragma", "dssession=next");
    FClient.setUserAgent(QStringLiteral("Zelvo"));
    reply = FClient.get(url("/echo"));
    EXPECT_THAT(reply.body.toStdString(), HasSubstr("Pragma: dssession=next\n"));
    EXPECT_THAT(reply.body.toStdString(), HasSubstr("User-Agent: Zelvo\n"));

    FClient.setRequestHeader("Pragma", {});
    reply = FClient.get(url("/echo"));
    EXPECT_THAT(reply.body.toStdString(), Not(HasSubstr("Pragma:")));
}

TEST_F(HttpClientTest, PostSendsBodyAndContentTypeForThatRequestOnly)
{
    HttpResponse reply = FClient.post(url("/echo"), "a=1|b=2", "text/plain;charset=UTF-8");
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_THAT(reply.body.toStdString(), HasSubstr("POST /echo\n"));
    EXPECT_THAT(reply.body.toStdString(), HasSubstr("Content-Type: text/plain;charset=UTF-8\n"));
    // The two line breaks are the end of the last header and the empty line after it, which pins
    // the text to the start of the body.
    EXPECT_THAT(reply.body.toStdString(), HasSubstr("\n\na=1|b=2"));

    // The same client must go back to GET and drop the content type of the POST before it.
    reply = FClient.get(url("/echo"));
    EXPECT_THAT(reply.body.toStdString(), HasSubstr("GET /echo\n"));
    EXPECT_THAT(reply.body.toStdString(), Not(HasSubstr("Content-Type")));
}

TEST_F(HttpClientTest, ErrorStatusesComeBackWithStatusLineAndBody)
{
    // get() returns such replies like any other instead of throwing; download() treats an error
    // status differently, as a later test shows.
    const struct
    {
        int code;
        const char* line;
    } cases[] = {{202, "HTTP/1.1 202 Accepted"},
                 {403, "HTTP/1.1 403 Forbidden"},
                 {404, "HTTP/1.1 404 Not Found"},
                 {500, "HTTP/1.1 500 Internal Server Error"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const HttpResponse reply = FClient.get(url("/status/") + QString::number(c.code));
        EXPECT_EQ(reply.statusCode, c.code);
        EXPECT_EQ(reply.statusLine, c.line);
        EXPECT_EQ(reply.body, R"({"error":"Session expired"})");
    }
}

TEST_F(HttpClientTest, KeepsTheConnectionAndCookiesAcrossRequests)
{
    const QByteArray first = FClient.get(url("/echo")).header("X-Remote-Port");
    EXPECT_EQ(FClient.get(url("/echo")).header("X-Remote-Port"), first);

    FClient.get(url("/cookie/set"));
    // Closing the connection must not clear the cookies: the next request comes from a new port,
    // yet the token set before is still sent.
    FClient.disconnect();
    EXPECT_NE(FClient.get(url("/echo")).header("X-Remote-Port"), first);
    EXPECT_EQ(FClient.get(url("/cookie/get")).body, "token=xyz");
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToTheLimitOrReturnedWhenOff)
{
    // The limit is 35: this chain uses it up exactly and still lands, with effectiveUrl naming the
    // last address. One more redirect must throw.
    HttpResponse reply = FClient.get(url("/hops/35"));
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(reply.body, "landed");
    EXPECT_EQ(reply.effectiveUrl, url("/hops/0"));

    try {
        FClient.get(url("/hops/36"));
        ADD_FAILURE() << "36 redirects were followed";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("redirects"));
    }

    // With following turned off, the redirect itself is the reply, and its Location shows that
    // only the first step was taken.
    FClient.setFollowRedirects(false);
    reply = FClient.get(url("/hops/2"));
    EXPECT_EQ(reply.statusCode, 302);
    EXPECT_EQ(reply.header("Location"), "/hops/1");
}

TEST_F(HttpClientTest, DownloadReportsProgressAgainstTheAnnouncedLength)
{
    QTemporaryDir dir;
    const struct
    {
        const char* path;
        // Zero stands for an unknown total, as with the chunked reply.
        qint64 announced;
    } cases[] = {{"/bytes/1000000", 1000000}, {"/chunked/300000", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QList<QPair<qint64, qint64>> reports;
        // The callback refers to this round's list, so it has to be replaced before the next
        // transfer; each round does that first. Returning true lets the transfer go on.
        FClient.setProgress([&](qint64 AReceived, qint64 ATotal) {
            reports.append({AReceived, ATotal});
            return true;
        });
        const QString file = dir.filePath(QStringLiteral("download.zip"));
        FClient.download(url(c.path), file);

        const qint64 size = QFile(file).size();
        // Asks for a report at the start, one at the end and at least one between. ASSERT leaves
        // the test here if there are fewer, since first() and last() need a filled list.
        ASSERT_GE(reports.size(), 3);
        EXPECT_EQ(reports.first(), qMakePair(qint64(0), c.announced));
        EXPECT_EQ(reports.last().first, size);
        for (qsizetype i = 1; i < reports.size(); ++i) {
            // Equal neighbours are allowed: the count may stand still between reports but must not
            // go back.
            EXPECT_GE(reports[i].first, reports[i - 1].first);
            EXPECT_EQ(reports[i].second, c.announced);
        }
    }
    // Both rounds write to the same name. The shorter second download must replace the first one
    // whole, leaving 300000 bytes and no rest of the 1000000.
    EXPECT_EQ(QFile(dir.filePath(QStringLiteral("download.zip"))).size(), 300000);
}

TEST_F(HttpClientTest, DownloadOfAnErrorStatusRaisesTheStatusLineAndWritesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("download.zip"));
    QFile::remove(file);
    try {
        FClient.download(url("/status/404"), file);
        ADD_FAILURE() << "no exception";
    } catch (const EHttpStatus& e) {
        EXPECT_EQ(e.message(), "HTTP/1.1 404 Not Found");
        EXPECT_EQ(e.statusCode(), 404);
    }
    // readFile() gives "<missing>" for a file it can't open, so this expects the file to exist and
    // be empty: the error's JSON body must not end up in it.
    EXPECT_EQ(readFile(file), QByteArray());
}

TEST_F(HttpClientTest, ProgressCallbackAndAbortCancelTheTransfer)
{
    QTemporaryDir dir;
    // Returning false cancels. The callback does so once 100000 bytes have arrived, long before
    // the 2000000 are complete.
    FClient.setProgress([](qint64 AReceived, qint64) { return AReceived < 100000; });
    EXPECT_THROW(FClient.download(url("/bytes/2000000"), dir.filePath(QStringLiteral("a.zip"))),
                 EHttpCancelled);

    // An empty callback takes the cancelling one away, so that only abort() can end the next
    // request.
    FClient.setProgress({});
    // get() blocks this thread, so the abort has to come from another. The pause of 200 ms gives
    // the request time to reach the server, which would hold its reply much longer.
    std::thread aborter([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        FClient.abort();
    });
    EXPECT_THROW(FClient.get(url("/slow")), EHttpCancelled);
    // Joining first makes sure abort() has finished before the next request starts. A std::thread
    // destroyed while still joinable would end the program.
    aborter.join();

    // The flag does not outlive the aborted request.
    EXPECT_EQ(FClient.get(url("/echo")).statusCode, 200);
}

TEST_F(HttpClientTest, ReadTimeOutEndsAWaitForASilentServer)
{
    // 300 ms is far below the 20 seconds the route may wait, so the client's own limit ends the
    // request.
    FClient.setReadTimeout(300);
    try {
        FClient.get(url("/slow"));
        ADD_FAILURE() << "no exception";
    } catch (const EHttpTimeout& e) {
        // The handler for the time-out comes before the general one, so any other failure is
        // reported with its text rather than passing as a time-out.
        EXPECT_THAT(e.what(), HasSubstr("read time-out of 300 ms"));
    } catch (const Exception& e) {
        ADD_FAILURE() << "not told as a time-out: " << e.what();
    }
}

TEST(HttpClientErrors, FailuresNameTheServerButNeverThePath)
{
    // Nothing should be listening on this port, so the request fails while connecting, and the
    // connect time-out bounds the wait. The message may carry method, scheme, host and port, but
    // not the path, which here holds call arguments.
    const int port = freeLoopbackPort();
    HttpClient client;
    client.setConnectTimeout(2000);
    try {
        client.get(QStringLiteral("http://127.0.0.1:%1/datasnap/rest/TServerMethods1/CreateSession/anna/"
                                  "5F4DCC3B5AA765D61D8327DEB882CF99/")
                       .arg(port));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(),
                    HasSubstr(QStringLiteral("HttpClient:GET http://127.0.0.1:%1").arg(port).toStdString()));
        EXPECT_THAT(e.what(), Not(HasSubstr("5F4DCC3B")));
    }
    EXPECT_THROW(client.get(QStringLiteral("ftp://127.0.0.1:%1/x").arg(port)), Exception);
}

class HttpsTest : public ::testing::Test
{
protected:
    // Made on first use rather than in SetUpTestSuite, where a failure would only skip the tests.
    void SetUp() override
    {
        // Making the certificates runs a script, so one set serves all tests of the suite.
        if (!FCertificates)
            FCertificates = new TestCertificates;
    }
    static void TearDownTestSuite()
    {
        delete FCertificates;
        // The reset matters because the proxy suite uses the same pointer: its SetUp makes new
        // certificates only when it finds null.
        FCertificates = nullptr;
    }

    // A TLS server presenting the named certificate of the test CA.
    std::unique_ptr<LocalHttpServer> startServer(const char* ACertificate)
    {
        auto server = std::make_unique<LocalHttpServer>(std::make_unique<httplib::SSLServer>(
            FCertificates->certificate(ACertificate).c_str(), FCertificates->key(ACertificate).c_str()));
        server->server().Get("/echo", echo);
        // The argument only makes url() say https; the encryption comes from the SSLServer passed
        // in above.
        server->start(true);
        return server;
    }

    static TestCertificates* FCertificates;
};

TestCertificates* HttpsTest::FCertificates = nullptr;

TEST_F(HttpsTest, PeerAndHostAreVerifiedAgainstTheSystemStoreAndTheExtraCa)
{
    // The rows change one thing at a time: a good certificate with and without its CA trusted,
    // then a trusted CA with a certificate for another host, then an expired one. Each expected
    // text points at the reason, so a refusal for a different cause does not pass.
    const struct
    {
        const char* certificate;
        bool trustTestCa;
        const char* failure; // nullptr: the request succeeds
    } cases[] = {
        {"server", true, nullptr},
        {"server", false, "certificate"},
        {"wronghost", true, "127.0.0.1"},
        {"expired", true, "expired"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.certificate << " trusted=" << c.trustTestCa);
        const auto server = startServer(c.certificate);
        // A new client for each row, so neither a CA file nor an open connection from the row
        // before can influence the result.
        HttpClient client;
        if (c.trustTestCa)
            client.setCaFile(FCertificates->caFile());
        if (!c.failure) {
            EXPECT_EQ(client.get(server->url(QStringLiteral("/echo"))).statusLine, "HTTP/1.1 200 OK");
            continue;
        }
        try {
            client.get(server->url(QStringLiteral("/echo")));
            ADD_FAILURE() << "the peer was accepted";
        } catch (const Exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.failure));
        }
    }
}

TEST_F(HttpsTest, ARedirectFromHttpsToHttpIsRefusedAndOneWithinHttpsFollowed)
{
    LocalHttpServer plain;
    LocalHttpServer secure(std::make_unique<httplib::SSLServer>(FCertificates->certificate("server").c_str(),
                                                                FCertificates->key("server").c_str()));
    plain.server().Get("/update.zip", [](const httplib::Request&, httplib::Response& AResponse) {
        AResponse.set_content("archive in clear", "application/zip");
    });
    // The other server is captured by reference and its address asked for only when a request
    // comes in, because its port is not known until it has started.
    plain.server().Get("/up", [&secure](const httplib::Request&, httplib::Response& AResponse) {
        AResponse.set_redirect(secure.url(QStringLiteral("/echo")).toStdString());
    });
    secure.server().Get("/echo", echo);
    secure.server().Get("/away", [&plain](const httplib::Request&, httplib::Response& AResponse) {
        AResponse.set_redirect(plain.url(QStringLiteral("/update.zip")).toStdString());
    });
    // A redirect without scheme and host stays on the same server and so on https.
    secure.server().Get("/within", [](const httplib::Request&, httplib::Response& AResponse) {
        AResponse.set_redirect("/echo");
    });
    plain.start();
    secure.start(true);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("download.zip"));
    HttpClient client;
    client.setCaFile(FCertificates->caFile());
    try {
        client.download(secure.url(QStringLiteral("/away")), file);
        ADD_FAILURE() << "the download went on over http";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("a redirect away from https was refused"));
    }
    // Whether the file is missing, empty or partly written does not matter here; only the text
    // served over http must not be in it.
    EXPECT_THAT(readFile(file).toStdString(), Not(HasSubstr("archive in clear")));
    // The same client must work on after the refusal.
    EXPECT_EQ(client.get(secure.url(QStringLiteral("/within"))).statusCode, 200);
    // What begins on plain http may still move up to https.
    EXPECT_EQ(client.get(plain.url(QStringLiteral("/up"))).statusCode, 200);
}

TEST_F(HttpsTest, AMissingCaFileIsNamed)
{
    HttpClient client;
    client.setCaFile(QStringLiteral("/nonexistent/ca.crt"));
    try {
        client.get(QStringLiteral("https://127.0.0.1:1/"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // The message must contain the path of the CA file, so a mere connection failure would not
        // satisfy the test.
        EXPECT_THAT(e.what(), HasSubstr("/nonexistent/ca.crt"));
    }
}

class ProxyTest : public HttpsTest
{
protected:
    void SetUp() override
    {
        // The base class makes the certificates, which the TLS servers of these tests need. The
        // proxy process is started once and shared by the suite.
        HttpsTest::SetUp();
        if (!FProxy)
            FProxy = new TinyProxy("counter", "s3cret_pw");
    }
    static void TearDownTestSuite()
    {
        // This function hides the one of the base class and GoogleTest calls only this one, so it
        // has to pass the call on or the certificates would stay. Deleting the proxy object stops
        // its process.
        delete FProxy;
        FProxy = nullptr;
        HttpsTest::TearDownTestSuite();
    }
    static TinyProxy* FProxy;
};

TinyProxy* ProxyTest::FProxy = nullptr;

TEST_F(ProxyTest, RequestsGoThroughTheProxyWithTheRightPassword)
{
    LocalHttpServer plain;
    plain.server().Get("/echo", echo);
    plain.start();
    const auto tls = startServer("server");

    HttpClient client;
    client.setCaFile(FCertificates->caFile());
    client.setProxy(QStringLiteral("127.0.0.1"), FProxy->port(), QStringLiteral("counter"),
                    QStringLiteral("s3cret_pw"));

    const HttpResponse viaProxy = client.get(plain.url(QStringLiteral("/echo")));
    EXPECT_EQ(viaProxy.statusCode, 200);
    // tinyproxy names itself in the Via header it adds, and the origin echoes that back, which
    // proves the way the request took. The proxy's credentials must not reach the origin.
    EXPECT_THAT(viaProxy.body.toStdString(), HasSubstr("tinyproxy"));
    EXPECT_THAT(viaProxy.body.toStdString(), Not(HasSubstr("Proxy-Authorization")));

    // For https the proxy only opens a tunnel. It can't add a header inside the encrypted stream,
    // so success of the request is what is checked.
    const HttpResponse tunnelled = client.get(tls->url(QStringLiteral("/echo")));
    EXPECT_EQ(tunnelled.statusLine, "HTTP/1.1 200 OK");

    // An empty host turns the proxy off, whatever the port says; the request then arrives without
    // the proxy's mark.
    client.setProxy({}, 8888);
    EXPECT_THAT(client.get(plain.url(QStringLiteral("/echo"))).body.toStdString(),
                Not(HasSubstr("tinyproxy")));
}

TEST_F(ProxyTest, AWrongPasswordIsRefusedByTheProxy)
{
    LocalHttpServer plain;
    // Counts the requests that got past the proxy; it must stay 0 after the refusal.
    int originHits = 0;
    plain.server().Get("/echo", [&](const httplib::Request& ARequest, httplib::Response& AResponse) {
        ++originHits;
        echo(ARequest, AResponse);
    });
    plain.start();
    const auto tls = startServer("server");

    HttpClient client;
    client.setCaFile(FCertificates->caFile());
    client.setProxy(QStringLiteral("127.0.0.1"), FProxy->port(), QStringLiteral("counter"),
                    QStringLiteral("wrong"));

    const HttpResponse refused = client.get(plain.url(QStringLiteral("/echo")));
    // Over plain http the proxy's refusal is an ordinary reply, so it comes back as a status and
    // not as an exception. Either of the two codes is accepted.
    EXPECT_TRUE(refused.statusCode == 401 || refused.statusCode == 407) << refused.statusLine.toStdString();
    EXPECT_EQ(originHits, 0);

    try {
        // With https the refusal hits the tunnel, before there is any reply from the origin to
        // return, so it must be raised as an exception. Its text tells the cause without repeating
        // the password.
        client.get(tls->url(QStringLiteral("/echo")));
        ADD_FAILURE() << "the tunnel was opened";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("refused the credentials"));
        EXPECT_THAT(e.what(), Not(HasSubstr("wrong")));
    }
}
