// The two server connections against zelvo-refserver: wire form, program and protocol sessions,
// failure paths, remote log, the diagnostic text, a real proxy and TLS with a test CA.

#include "ClientTestSupport.h"
#include "OrvelDMUtils.h"
#include "TestServices.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>

namespace zelvo::test {
namespace {

// Drives the application and the system client over real HTTP and compares what a call returned
// with what the peer received. The wire form tests use a bare TDSRestConnection; the others run on
// fixtures that start the units and write the settings, which have to stand before
// ConnectRestClients reads them. From then on calls go through App() and Sys(), and a test judges
// them by the returned text, the recorded dialogs and log lines, and the server's own request and
// record lists. ClearRequests cuts off earlier traffic, so that indexes and counts begin at the
// step under test.
const QString KOpLogin = QStringLiteral("661e0559-a653-478e-a2cd-3174a4479e04");
const QString KOpCatalogue = QStringLiteral("e18d5367-3a50-4907-80a6-53da0a5e87d9");
const QString KOpVersionReport = QStringLiteral("A4E566C2-F1B6-2751-795A-B21A7B54BC3B");

// The user name, a bar and the MD5 of the password form one parameter; the bar travels as %7C. The
// tests take a reply that begins with "{" as a successful login.
QString DemoLogin()
{
    return QStringLiteral("demo@zelvo.example|") + MD5(QStringLiteral("zelvo-demo"));
}

// Reads the global pointer on each call, because FreeRestClients sets it to null and a new
// connection puts another client there. Call it only while a client exists, and don't keep the
// result across a reconnect.
TServerMethods1Client* App()
{
    return AppRestClient->ServerMethods1Client();
}

// The same rule as for App(), but a failed connection can leave this client null while the
// application client exists. In localhost mode both functions lead to the same object.
TServerMethods1Client* Sys()
{
    return SysRestClient->ServerMethods1Client();
}

// A percent sign followed by two hex digits counts as already encoded and stays, its letter case
// included; any other percent sign becomes %25. So "%7c" is kept, while "50% and %4" gives
// "50%25%20and%20%254", since a blank follows the first sign and just one digit the second.
// Characters outside ASCII are encoded byte by byte from UTF-8: "ü" becomes %C3%BC.
TEST(RestWireForm, EncodesParametersByTheClientsRule)
{
    const struct
    {
        const char* Text;
        const char* Encoded;
    } cases[] = {
        {"anna|ABC", "anna%7CABC"},
        {"1/Zelvo", "1%2FZelvo"},
        {"", ""},
        {" #%/:?\\^`{|}", "%20%23%25%2F%3A%3F%5C%5E%60%7B%7C%7D"},
        {"already %41 and %7c kept", "already%20%41%20and%20%7c%20kept"},
        {"50% and %4", "50%25%20and%20%254"},
        {"a-b_c.d~!$&'()*+,;=@[]\"<>", "a-b_c.d~!$&'()*+,;=@[]\"<>"},
        {"Grüße €", "Gr%C3%BC%C3%9Fe%20%E2%82%AC"},
        {"tab\tline\r\n", "tab%09line%0D%0A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDSRestConnection::EncodeParam(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Encoded))
            << c.Text;
}

// A slash closes each parameter, so the empty fourth one leaves "//" at the end and keeps its
// position for the server. Port 443 is written out although it is the default of https; 0 and -1
// both drop the colon and the number. The filter gets a question mark unless it brings its own.
TEST(RestWireForm, AddressLeavesOutAMissingPortAndAppendsTheRequestFilter)
{
    TDSRestConnection c;
    c.SetProtocol(QStringLiteral("https"));
    c.SetHost(QStringLiteral("app.zelvo.example"));
    const struct
    {
        int Port;
        const char* Filter;
        const char* Url;
    } cases[] = {
        {443, "", "https://app.zelvo.example:443/datasnap/rest/TServerMethods1/GetMethod/s/id/a%7Cb//"},
        {0, "", "https://app.zelvo.example/datasnap/rest/TServerMethods1/GetMethod/s/id/a%7Cb//"},
        {-1, "x=1", "https://app.zelvo.example/datasnap/rest/TServerMethods1/GetMethod/s/id/a%7Cb//?x=1"},
        {8080, "?x=1",
         "https://app.zelvo.example:8080/datasnap/rest/TServerMethods1/GetMethod/s/id/a%7Cb//?x=1"},
    };
    for (const auto& t : cases) {
        c.SetPort(t.Port);
        EXPECT_EQ(c.MethodUrl(QStringLiteral("TServerMethods1"), QStringLiteral("GetMethod"),
                              {QStringLiteral("s"), QStringLiteral("id"), QStringLiteral("a|b"), QString()},
                              QString::fromLatin1(t.Filter)),
                  QString::fromLatin1(t.Url));
    }
}

// A peer that answers every call with "ok" and two "Pragma" headers, the session in the second,
// and keeps the request targets exactly as they arrived.
TEST(RestWireForm, DotParametersStayInThePathAndTheSessionComesFromAnyPragmaHeader)
{
    LocalHttpServer server;
    // The handler runs on a thread of the HTTP server while the test reads the lists on its own,
    // so both sides take this lock.
    QMutex lock;
    QStringList targets;
    QStringList pragmas;
    server.server().Get(".*", [&](const httplib::Request& ARequest, httplib::Response& AResponse) {
        QMutexLocker locker(&lock);
        targets << QString::fromStdString(ARequest.target);
        pragmas << QString::fromStdString(ARequest.get_header_value("Pragma"));
        AResponse.headers.emplace("Pragma", "no-cache");
        // The target was appended before this line, so the size numbers the replies from 1: the
        // three calls receive S1, S2 and S3.
        AResponse.headers.emplace("Pragma",
                                  "dssession=S" + std::to_string(targets.size()) + ",dssessionexpires=1200");
        // The result stands in an array inside an envelope; Execute hands back its first element,
        // here "ok".
        AResponse.set_content(R"({"result":["ok"]})", "application/json");
    });
    server.start();
    TDSRestConnection c;
    c.SetProtocol(QStringLiteral("http"));
    c.SetHost(QStringLiteral("127.0.0.1"));
    c.SetPort(server.port());

    // Path normalisation by a URL library would drop the dot segments: "EchoString/../" would
    // shrink to "TServerMethods1/" and the call would lose both its method and its parameter.
    for (const QString& param : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a")})
        EXPECT_EQ(c.Execute(QStringLiteral("TServerMethods1"), QStringLiteral("EchoString"), {param}), "ok");

    QMutexLocker locker(&lock);
    EXPECT_EQ(targets, (QStringList{QStringLiteral("/datasnap/rest/TServerMethods1/EchoString/./"),
                                    QStringLiteral("/datasnap/rest/TServerMethods1/EchoString/../"),
                                    QStringLiteral("/datasnap/rest/TServerMethods1/EchoString/a/")}));
    // Each request carries the session of the reply before it: none on the first, S1 on the
    // second, S2 on the third. S3 came with the last reply and is merely held.
    EXPECT_EQ(pragmas,
              (QStringList{QString(), QStringLiteral("dssession=S1"), QStringLiteral("dssession=S2")}));
    EXPECT_EQ(c.SessionId(), QStringLiteral("S3"));
}

// Adds a running reference server to the unit fixture. GoogleTest builds a new fixture object for
// each test, so every test starts with its own process, its own database file and empty record
// lists.
class ClientServerTest : public ClientTest
{
protected:
    void SetUp() override
    {
        // The base has to run first: it defines the columns of the settings table and fills in the
        // defaults that PointAt then adds to.
        ClientTest::SetUp();
        PointAt(QStringLiteral("http"), QStringLiteral("127.0.0.1"), FServer.Port());
    }

    QString Connect()
    {
        // As the login does it: on a background task while the user-interface thread waits.
        return FutureExec([] { return ConnectRestClients(); });
    }

    // Constructed before SetUp, so the port is known when the settings are written, and destroyed
    // after TearDown, so sessions released there still find a server that answers.
    RefServerProcess FServer;
};

TEST_F(ClientServerTest, ConnectsBothServersFromABackgroundTaskAndSendsTheExactWireForm)
{
    SetVar(QStringLiteral("app.user"), "anna@example.com");
    SetVar(QStringLiteral("app.password"), MD5(QStringLiteral("secret")));
    ASSERT_EQ(Connect(), "ok");

    ASSERT_TRUE(AppRestClient && SysRestClient);
    EXPECT_NE(AppRestClient, SysRestClient);
    for (TRestClient* client : {AppRestClient, SysRestClient}) {
        // Created on the task, yet owned by the application object on its thread.
        EXPECT_EQ(client->parent(), QCoreApplication::instance());
        EXPECT_EQ(client->thread(), QCoreApplication::instance()->thread());
    }
    EXPECT_EQ(App()->RestServerPrefix, "app");
    EXPECT_EQ(Sys()->RestServerPrefix, "sys");
    // This flag decides who may send log records: LogE on the application client makes no request,
    // as the remote log test shows.
    EXPECT_FALSE(App()->IsLogger);
    EXPECT_TRUE(Sys()->IsLogger);

    // Connecting has made requests of its own; without this the two calls below would not be
    // entries 0 and 1.
    FServer.ClearRequests();
    EXPECT_EQ(App()->EchoString(QStringLiteral("anna|ABC")), "anna|ABC");
    App()->GetMethod(KOpCatalogue, QStringLiteral("1/Zelvo"));

    const QList<TRecorded> requests = FServer.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].Target, "/datasnap/rest/TServerMethods1/EchoString/anna%7CABC/");
    // GetMethod puts the program session in front of the caller's arguments, whereas EchoString
    // sends none. The slash in "1/Zelvo" has to become %2F, or it would split one parameter into
    // two path segments.
    EXPECT_EQ(requests[1].Target, "/datasnap/rest/TServerMethods1/GetMethod/" +
                                      TDSRestConnection::EncodeParam(App()->Session()) + "/" + KOpCatalogue +
                                      "/1%2FZelvo/");
    // The sets must match in both directions, so a header that the HTTP library adds by itself,
    // such as User-Agent, fails the test just like a missing one.
    const QSet<QString> expectedNames{"Accept",     "Content-Type", "If-Modified-Since",
                                      "Connection", "Pragma",       "Host"};
    for (const TRecorded& r : requests) {
        EXPECT_EQ(r.Method, "GET");
        EXPECT_TRUE(r.Issues.isEmpty()) << r.Issues.join(QStringLiteral("; ")).toStdString();
        QSet<QString> names;
        for (const auto& header : r.Headers)
            names.insert(header.first.toLower());
        QSet<QString> expected;
        for (const QString& name : expectedNames)
            expected.insert(name.toLower());
        EXPECT_EQ(names, expected) << r.Target.toStdString();
        EXPECT_EQ(r.Header("Accept"), "application/JSON");
        EXPECT_EQ(r.Header("Content-Type"), "text/plain;charset=UTF-8");
        EXPECT_EQ(r.Header("If-Modified-Since"), "Mon, 1 Oct 1990 05:00:00 GMT");
        EXPECT_EQ(r.Header("Connection"), "Keep-Alive");
    }
    // The protocol session the server issued travels with every following request.
    EXPECT_TRUE(requests[0].Header("Pragma").startsWith("dssession="));
    // Both requests repeat the same identifier, and it is the one the connection object holds.
    EXPECT_EQ(requests[0].Header("Pragma"), requests[1].Header("Pragma"));
    EXPECT_EQ(requests[0].Header("Pragma"), "dssession=" + AppRestClient->DSRestConnection1->SessionId());
}

TEST_F(ClientServerTest, OpensProgramSessionsOfBothKindsOnceAndReloadsAnEmptyOne)
{
    // Has to be set before connecting, because the application session is opened under this name,
    // joined with the serial. The system session is opened under the fixed name "sys".
    SetVar(QStringLiteral("app.user"), "anna@example.com");
    ASSERT_EQ(Connect(), "ok");

    const QString appSession = GetVar(QStringLiteral("app.rest.session"));
    const QString sysSession = GetVar(QStringLiteral("sys.rest.session"));
    EXPECT_FALSE(appSession.isEmpty());
    EXPECT_FALSE(sysSession.isEmpty());
    EXPECT_NE(appSession, sysSession);
    // The system reply arrived "~"-separated and stands in stRestIni as name=value lines.
    EXPECT_EQ(stRestIni->GetValuesValue(QStringLiteral("session")), sysSession);
    EXPECT_FALSE(stRestIni->Text().contains(QLatin1Char('~')));

    // The order matters: the application session is opened first, then the system session.
    const auto sessions = FServer.Records(QStringLiteral("sessions"));
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0]["kind"], "app");
    EXPECT_EQ(sessions[0]["user"], "anna@example.com/" + SerialUid);
    EXPECT_EQ(sessions[0]["system"], "1/Zelvo");
    EXPECT_EQ(sessions[1]["kind"], "sys");
    EXPECT_EQ(sessions[1]["user"], "sys/" + SerialUid);
    EXPECT_EQ(sessions[1]["system"], "1/Zelvo");

    // Counts session openings by the method name in the path, so other requests in between do no
    // harm.
    auto createSessionCalls = [this] {
        int n = 0;
        for (const TRecorded& r : FServer.Requests())
            n += r.Target.contains(QStringLiteral("/CreateSession/")) ? 1 : 0;
        return n;
    };
    FServer.ClearRequests();
    App()->GetMethod(KOpLogin, DemoLogin());
    App()->GetMethod(KOpCatalogue, QStringLiteral("1"));
    EXPECT_EQ(createSessionCalls(), 0);

    // An empty program session makes the next GetMethod open a new one first and then carry out
    // the call, which is why the reply is not empty although just one CreateSession was sent.
    App()->SetSession({});
    EXPECT_FALSE(App()->GetMethod(KOpLogin, DemoLogin()).isEmpty());
    EXPECT_EQ(createSessionCalls(), 1);
    EXPECT_FALSE(App()->Session().isEmpty());
    EXPECT_NE(App()->Session(), appSession);
}

TEST_F(ClientServerTest, AnExpiredProtocolSessionTakesThe403PathAndTheNextCallSucceeds)
{
    ASSERT_EQ(Connect(), "ok");
    FServer.ExpireProtocolSessions();
    FServer.ClearRequests();

    EXPECT_EQ(App()->GetMethod(KOpLogin, DemoLogin()), "");
    // An expired session is an expected event: the caller gets an empty result and the log one
    // line, but the operator sees no dialog, unlike with the other failures.
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join('\n').toStdString();
    const QStringList logged =
        LogLinesWith(QStringLiteral("ExecuteCommand:Command=TServerMethods1.GetMethod;"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral(" 403 "))) << logged[0].toStdString();

    // The failed call was not repeated; the connection test opened a fresh protocol session.
    const QList<TRecorded> requests = FServer.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].Status, 403);
    EXPECT_EQ(requests[1].Target, "/datasnap/rest/DSAdmin/GetPlatformName/");
    // The old identifier must be dropped before the connection test. Sent along, it would be
    // answered with 403 again, because the server has expired every session issued so far.
    EXPECT_EQ(requests[1].Header("Pragma"), "");
    EXPECT_EQ(requests[1].Status, 200);

    const QString reply = App()->GetMethod(KOpLogin, DemoLogin());
    EXPECT_TRUE(reply.startsWith(QLatin1Char('{'))) << reply.toStdString();
}

// After a long quiet shift the system server's protocol session has expired: a log record or a
// version report (both safe to send twice) goes once more on the renewed session and arrives.
TEST_F(ClientServerTest, AnExpiredSessionRenewedOnceCarriesTheLogRecordAndTheVersionReport)
{
    ASSERT_EQ(Connect(), "ok");
    // The first round leaves a renewed session behind, so each round expires the sessions again
    // before it sends.
    for (const bool versionReport : {false, true}) {
        SCOPED_TRACE(versionReport ? "version report" : "log record");
        FServer.ExpireProtocolSessions();
        FServer.ClearRequests();
        // For operations the caller chooses the repeating variant explicitly, since plain
        // GetMethod gives up after a 403; LogI repeats by itself.
        if (versionReport)
            Sys()->GetMethodRepeating(KOpVersionReport,
                                      QStringLiteral("1.0.13;14.12.2026 10:00:00|") + SerialUid);
        else
            Sys()->LogI(QStringLiteral("Logout/Disconnect"));
        const QList<TRecorded> requests = FServer.Requests();
        // The refused call, the connection test that fetches a new session, and the repeat. A
        // fourth request would mean more than one retry.
        ASSERT_EQ(requests.size(), 3);
        EXPECT_EQ(requests[0].Status, 403);
        EXPECT_EQ(requests[1].Target, "/datasnap/rest/DSAdmin/GetPlatformName/");
        EXPECT_EQ(requests[2].Status, 200);
        EXPECT_EQ(requests[2].Target, requests[0].Target);
    }
    const auto logs = FServer.Records(QStringLiteral("logs"));
    // The record was sent twice but stands here once, as the attempt answered with 403 stored
    // nothing.
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0]["text"], "Logout/Disconnect");
    const auto versions = FServer.Records(QStringLiteral("versions"));
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0]["version"], "1.0.13");
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join('\n').toStdString();
}

TEST_F(ClientServerTest, OtherFailuresAreLoggedAndShownAndGiveAnEmptyResult)
{
    ASSERT_EQ(Connect(), "ok");
    const struct
    {
        const char* Fault;
        const char* Message;
        // True for the two HTTP error statuses, after which the connection forgets its protocol
        // session. A reply whose body can't be read as an envelope leaves the session in place.
        bool DropsProtocolSession;
    } cases[] = {
        {"fault-status=500&fault-text=Kasse%20kaputt", "HTTP/1.1 500 Internal Server Error:\r\nKasse kaputt",
         true},
        {"fault-status=404&fault-text=", "HTTP/1.1 404 Not Found", true},
        {"fault-malformed=body", "The server's reply is not a result envelope", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fault);
        // The previous fault is cleared first, and the new one is limited to a single GetMethod
        // call, so the follow-up call at the end of the round meets a working server.
        FServer.Configure(QStringLiteral("fault-clear&fault-scope=GetMethod&fault-count=1&") +
                          QLatin1String(c.Fault));
        // The recorder keeps the dialogs of earlier rounds, so the check is for one more than
        // before, not for a fixed number.
        const qsizetype shown = FDialogs.Texts().size();
        const QString before = AppRestClient->DSRestConnection1->SessionId();

        EXPECT_EQ(App()->GetMethod(KOpLogin, DemoLogin()), "");

        // The operator reads what happened first, then the text the log holds.
        const QString text = QStringLiteral("Der Server hat die Anfrage abgelehnt. Bitte neu anmelden.\r\n"
                                            "ExecuteCommand:Command=TServerMethods1.GetMethod;") +
                             QLatin1String(c.Message);
        ASSERT_EQ(FDialogs.Texts().size(), shown + 1);
        EXPECT_TRUE(FDialogs.Texts().last().startsWith(text)) << FDialogs.Texts().last().toStdString();
        EXPECT_EQ(FDialogs.Shown().last().Kind, TDialogKind::Error);
        // Picks the second line of the dialog and looks for it in the log. Splitting at the
        // carriage return leaves a line feed in front, which mid(1) removes; for the 404 case the
        // search text is "ExecuteCommand:Command=TServerMethods1.GetMethod;HTTP/1.1 404 Not
        // Found".
        EXPECT_FALSE(LogLinesWith(FDialogs.Texts().last().section(QLatin1Char('\r'), 1, 1).mid(1)).isEmpty());
        EXPECT_EQ(AppRestClient->DSRestConnection1->SessionId().isEmpty(), c.DropsProtocolSession);
        if (!c.DropsProtocolSession) {
            EXPECT_EQ(AppRestClient->DSRestConnection1->SessionId(), before);
        }
        // The fault hit once; the next call works and gets a protocol session again.
        EXPECT_FALSE(App()->GetMethod(KOpLogin, DemoLogin()).isEmpty());
        EXPECT_FALSE(AppRestClient->DSRestConnection1->SessionId().isEmpty());
    }
}

TEST_F(ClientServerTest, ARefusedConnectionWhoseAddressHolds403IsNoExpiredSession)
{
    ASSERT_EQ(Connect(), "ok");
    // Nothing listens on this port; the error text names it, and with it "403".
    AppRestClient->DSRestConnection1->SetPort(1403);

    EXPECT_EQ(App()->GetMethod(KOpLogin, DemoLogin()), "");

    // One dialog proves the point: had the "403" inside "1403" been taken for an expired session,
    // the failure would have stayed silent. The first line also differs from the one for a
    // refusing server, since no reply came at all.
    ASSERT_EQ(FDialogs.Texts().size(), 1);
    EXPECT_TRUE(
        FDialogs.Texts()[0].startsWith("Keine Verbindung zum Server.\r\n"
                                       "ExecuteCommand:Command=TServerMethods1.GetMethod;HttpClient:GET "
                                       "http://127.0.0.1:1403"))
        << FDialogs.Texts()[0].toStdString();
}

TEST_F(ClientServerTest, RemoteLogAndVersionReportReachTheSystemRoleAndDestroyReleasesTheSessions)
{
    ASSERT_EQ(Connect(), "ok");
    FServer.ClearRequests();

    Sys()->LogI(QStringLiteral("Download done"));
    Sys()->LogW(QStringLiteral("a|b"));
    App()->LogE(QStringLiteral("never sent: the application client is no logger"));
    EXPECT_EQ(App()->ReleaseSession(QString()), "");
    // These are LogI and LogW. Neither LogE on the application client nor releasing an empty
    // session sends anything.
    EXPECT_EQ(FServer.Requests().size(), 2);
    Sys()->GetMethod(KOpVersionReport, QStringLiteral("1.0.5;14.12.2026 10:00:00|") + SerialUid);

    auto logs = FServer.Records(QStringLiteral("logs"));
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[0]["serial"], SerialUid);
    EXPECT_EQ(logs[0]["type"], "I");
    EXPECT_EQ(logs[0]["text"], "Download done");
    // A record is serial, time with milliseconds, type and text, joined by bars. The text comes
    // last, so it may hold bars itself: "a|b" arrives whole in the second record.
    const QRegularExpression record(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(SerialUid) +
        "\\|\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\|I\\|Download done"));
    EXPECT_TRUE(record.match(logs[0]["record"]).hasMatch()) << logs[0]["record"].toStdString();
    EXPECT_EQ(logs[1]["type"], "W");
    EXPECT_EQ(logs[1]["text"], "a|b");

    const auto versions = FServer.Records(QStringLiteral("versions"));
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0]["version"], "1.0.5");
    EXPECT_EQ(versions[0]["serial"], SerialUid);

    // Taken now, because after FreeRestClients there is no client left to ask.
    const QString appSession = App()->Session();
    const QString sysSession = Sys()->Session();
    FServer.ClearRequests();
    FreeRestClients();
    EXPECT_EQ(AppRestClient, nullptr);
    EXPECT_EQ(SysRestClient, nullptr);

    logs = FServer.Records(QStringLiteral("logs"));
    // ClearRequests empties the request list but not the logs: the two earlier records are still
    // there, and the third is the farewell that the system client sends while being destroyed.
    ASSERT_EQ(logs.size(), 3);
    EXPECT_EQ(logs[2]["text"], "Logout/Disconnect");
    QStringList released;
    for (const TRecorded& r : FServer.Requests())
        if (r.Target.contains(QStringLiteral("/ReleaseSession/")))
            released.append(r.Target);
    // Comparing whole lists also fixes the order, application before system, and that each session
    // is released once.
    EXPECT_EQ(released, QStringList({"/datasnap/rest/TServerMethods1/ReleaseSession/" +
                                         TDSRestConnection::EncodeParam(appSession) + "/",
                                     "/datasnap/rest/TServerMethods1/ReleaseSession/" +
                                         TDSRestConnection::EncodeParam(sysSession) + "/"}));
}

// Needs no server process, so it runs on the base fixture and connects directly on the test's own
// thread.
TEST_F(ClientTest, AnUnreachableServerGivesTheTenLineDiagnosticText)
{
    const int port = freeLoopbackPort();
    PointAt(QStringLiteral("http"), QStringLiteral("127.0.0.1"), port);
    SetIni(QStringLiteral("proxy.username"), "kasse");

    const QString r = ConnectRestClients();

    EXPECT_FALSE(IsResultOk(r));
    const QStringList lines = r.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 10) << r.toStdString();
    EXPECT_EQ(lines.mid(0, 9),
              QStringList({"Protocol: http", "Host: 127.0.0.1", "Port: " + QString::number(port), "",
                           "ProxyHost: ", "ProxyPort: 8888", "ProxyUsernamekasse", "ProxyPassword: ", ""}));
    EXPECT_TRUE(lines[9].startsWith("Fehler: HttpClient:GET http://127.0.0.1:" + QString::number(port)))
        << lines[9].toStdString();
    // The application client is tried first and its failure ends the attempt. It stays in
    // existence without a program session, while the system client is not there, so Sys() must not
    // be called here.
    EXPECT_EQ(SysRestClient, nullptr);
    EXPECT_TRUE(App()->Session().isEmpty());
}

TEST_F(ClientTest, LocalhostModeUsesHttpOnPort80OfThisMachineAndOneSharedModule)
{
    // SetUp has already started the units without parameters; they have to be shut down before
    // they can start again with others. The blanks and capitals in " LocalHost ", and its second
    // place, show that the switch is found regardless of them.
    FinalizeUnits();
    StartUnits({QStringLiteral("-x"), QStringLiteral(" LocalHost ")});
    // These settings contradict localhost mode on purpose: protocol, host, port and proxy must all
    // give way to it.
    PointAt(QStringLiteral("https"), QStringLiteral("app.zelvo.example"), 443);
    SetIni(QStringLiteral("proxy.host"), "proxy.example");
    SetIni(QStringLiteral("proxy.password"), MyEncode(QStringLiteral("p")));

    {
        // A separate client checks the chosen address whether or not something answers on port 80.
        // The diagnostic text is therefore examined only if the connection failed.
        TRestClient client;
        client.GetServerMethods1Client()->RestServerPrefix = QStringLiteral("app");
        const QString r = client.TryConnect();
        const TDSRestConnection* c = client.DSRestConnection1;
        EXPECT_EQ(c->Protocol(), "http");
        EXPECT_EQ(c->Host(), "localhost");
        EXPECT_EQ(c->Port(), 80);
        EXPECT_EQ(c->ProxyHost(), "");
        EXPECT_EQ(c->MethodUrl(QStringLiteral("DSAdmin"), QStringLiteral("GetPlatformName"), {}),
                  "http://localhost:80/datasnap/rest/DSAdmin/GetPlatformName/");
        if (!IsResultOk(r)) {
            EXPECT_TRUE(r.startsWith("Protocol: http\r\nHost: localhost\r\nPort: 80\r\n\r\nProxyHost: \r\n"));
        }
    }

    // Localhost mode fixes the port, so the usual free port won't do. If the server can't start on
    // 80, its constructor throws and the rest is skipped; the checks above have run by then.
    std::unique_ptr<RefServerProcess> server;
    try {
        server = std::make_unique<RefServerProcess>(QStringList{}, 80);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "port 80 is not free here: " << e.what();
    }
    ASSERT_EQ(ConnectRestClients(), "ok");
    // Both pointers name one object, and the system role is set last, hence the prefix "sys". This
    // shared module is no logger.
    EXPECT_EQ(AppRestClient, SysRestClient);
    EXPECT_EQ(Sys()->RestServerPrefix, "sys");
    EXPECT_FALSE(Sys()->IsLogger);
    // Called here because the server is a local of this test and would be gone before TearDown.
    // One call has to clear both pointers although there is a single object behind them.
    FreeRestClients();
    EXPECT_EQ(AppRestClient, nullptr);
    EXPECT_EQ(SysRestClient, nullptr);
}

TEST_F(ClientServerTest, WorksThroughAnAuthenticatingProxyAndMasksAWrongProxyPassword)
{
    TinyProxy proxy("kasse", "proxy-secret");
    SetIni(QStringLiteral("proxy.host"), "127.0.0.1");
    SetIni(QStringLiteral("proxy.port"), proxy.port());
    SetIni(QStringLiteral("proxy.username"), "kasse");
    // The setting holds the password in encoded form, so a test must pass it through MyEncode as
    // well.
    SetIni(QStringLiteral("proxy.password"), MyEncode(QStringLiteral("proxy-secret")));

    ASSERT_EQ(Connect(), "ok");
    EXPECT_TRUE(App()->GetMethod(KOpLogin, DemoLogin()).startsWith(QLatin1Char('{')));
    // The proxy adds this header, which shows that the request did not reach the server directly.
    EXPECT_FALSE(FServer.Requests().last().Header("Via").isEmpty());

    // A new TryConnect applies the changed settings to every following request.
    SetIni(QStringLiteral("proxy.password"), MyEncode(QStringLiteral("wrong-secret")));
    const QString r = AppRestClient->TryConnect();
    const QStringList lines = r.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 10) << r.toStdString();
    EXPECT_EQ(lines[4], "ProxyHost: 127.0.0.1");
    EXPECT_EQ(lines[5], "ProxyPort: " + QString::number(proxy.port()));
    EXPECT_EQ(lines[6], "ProxyUsernamekasse");
    // The mask has eight characters although the password has twelve, so it doesn't give away the
    // length.
    EXPECT_EQ(lines[7], "ProxyPassword: ********");
    // tinyproxy refuses the login of a plain HTTP request with 401, others with 407.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Fehler: HTTP/1\\.[01] 40[17] ")).match(lines[9]).hasMatch())
        << lines[9].toStdString();
    EXPECT_FALSE(r.contains(QStringLiteral("wrong-secret")));
    EXPECT_FALSE(r.contains(QStringLiteral("proxy-secret")));

    // The system connection keeps its own settings.
    EXPECT_EQ(Sys()->EchoString(QStringLiteral("x")), "x");
}

TEST_F(ClientTest, OverTlsTheServerIsTrustedOnlyThroughTheCaSetting)
{
    TestCertificates certificates;
    RefServerProcess server({QStringLiteral("--cert"),
                             QString::fromStdString(certificates.certificate("server")),
                             QStringLiteral("--key"), QString::fromStdString(certificates.key("server"))});
    // The inspection calls use the same HTTPS port. Without the CA, Requests() below would throw
    // instead of returning a list.
    server.TrustCa(certificates.caFile());
    PointAt(QStringLiteral("https"), QStringLiteral("127.0.0.1"), server.Port());

    const QString refused = ConnectRestClients();
    const QStringList lines = refused.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 10) << refused.toStdString();
    EXPECT_EQ(lines[0], "Protocol: https");
    EXPECT_TRUE(lines[9].contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << lines[9].toStdString();
    // The client broke off during the TLS handshake, before any request, and with it any session
    // or login data, was sent.
    EXPECT_TRUE(server.Requests().isEmpty());

    // The failed attempt left an application client behind; it is removed so that the next attempt
    // starts afresh and reads the CA settings.
    FreeRestClients();
    // Each connection has its own CA key, so trust given to one server does not extend to the
    // other.
    SetIni(RestCaFileKey(QStringLiteral("app")), certificates.caFile());
    SetIni(RestCaFileKey(QStringLiteral("sys")), certificates.caFile());
    ASSERT_EQ(ConnectRestClients(), "ok");
    EXPECT_TRUE(App()->GetMethod(KOpLogin, DemoLogin()).startsWith(QLatin1Char('{')));
    EXPECT_TRUE(Sys()->IsLogger);
    // Released while their server still runs.
    FreeRestClients();
}

} // namespace
} // namespace zelvo::test
