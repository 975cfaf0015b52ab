/*
 * Runs an HTTP or HTTPS server on a background thread, answers REST calls and keeps a masked
 * record of what arrived, so that tests can inspect it. Start binds the port, installs the routes
 * and returns once the loop runs. A REST request is parsed, recorded, checked for wire form and
 * protocol session, given a configured fault if one matches, and then dispatched to its server
 * method. Handlers run on the HTTP library's threads, so FLock guards the options, protocol
 * sessions and request records they share.
 */
#include "RefServer.h"

#include "OrvelUtils.h"
#include "ServerCrypto.h"

#include <httplib.h>
#include <iostream>
#include <openssl/ssl.h>
#include <stdexcept>

namespace zelvo::refserver {

namespace {

// At the limit each new record pushes out the oldest, so a long run does not grow without bound.
constexpr size_t KMaxRecordedRequests = 5000;

// The headers as the peer sent them, without the address entries the HTTP
// library adds to the same list.
THeaderList HeaderList(const httplib::Headers& AHeaders)
{
    THeaderList headers;
    for (const auto& [name, value] : AHeaders)
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
            headers.emplace_back(name, value);
    return headers;
}

} // namespace

// FStore reads FOptions because AOptions has already been moved from. This relies on FOptions
// being declared before FStore in the class.
TRefServer::TRefServer(TServerOptions AOptions)
    : FOptions(std::move(AOptions)), FStore(std::make_unique<TServerStore>(FOptions.Database))
{
    if (FOptions.Demo)
        FStore->SeedDemo(FOptions.DemoUser, FOptions.DemoPassword);
    // The system pass phrase arrives encoded with the client's cipher; the
    // core creates it during the program's start-up, which this server skips.
    if (!LbRijndael) {
        // FCipher stays null when a cipher already existed, which tells the destructor that there
        // is nothing of its own to free.
        FCipher = new TLbRijndael{AppKeyFromSetting(GetAppKeySetting())};
        LbRijndael = FCipher;
    }
}

TRefServer::~TRefServer()
{
    // The serving thread must end before the members its handlers use are destroyed.
    Stop();
    if (LbRijndael == FCipher)
        LbRijndael = nullptr;
    delete FCipher;
}

int TRefServer::Start()
{
    const TServerOptions options = Options();
    // Either file asks for HTTPS. One alone is an error, not a silent fall back to plain HTTP.
    if (!options.CertFile.empty() || !options.KeyFile.empty()) {
        if (options.CertFile.empty() || options.KeyFile.empty())
            throw std::runtime_error("HTTPS needs both --cert and --key");
        auto server = std::make_unique<httplib::SSLServer>(options.CertFile.c_str(), options.KeyFile.c_str());
        // The constructor does not throw on a bad certificate or key; the failure shows only here.
        if (!server->is_valid())
            throw std::runtime_error("cannot use certificate " + options.CertFile + " with key " +
                                     options.KeyFile);
        SSL_CTX_set_min_proto_version(server->ssl_context(), TLS1_2_VERSION);
        FServer = std::move(server);
    } else {
        FServer = std::make_unique<httplib::Server>();
    }
    // A reply goes out at once: otherwise its body waits behind its headers for the client's
    // delayed acknowledgement, 40 ms a request.
    FServer->set_tcp_nodelay(true);
    FServer->set_keep_alive_max_count(1000);
    FServer->set_keep_alive_timeout(30);
    // Routes go in before the thread starts, since the library reads its handler lists without a
    // lock.
    InstallRoutes();
    // The HTTP library's default also sets SO_REUSEPORT, which lets a second server share a busy
    // port and take half of its connections; a busy port has to be refused instead.
    FServer->set_socket_options([](socket_t ASocket) {
        // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
        const int yes = 1;
        setsockopt(ASocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    // Both ways of binding end with -1 on failure, so one check covers them. With port 0 the
    // system picks the port, and FPort holds the real one.
    if (options.Port == 0)
        FPort = FServer->bind_to_any_port(options.Host);
    else
        FPort = FServer->bind_to_port(options.Host, options.Port) ? options.Port : -1;
    if (FPort <= 0)
        throw std::runtime_error("cannot listen on " + options.Host + ":" + std::to_string(options.Port));
    FThread = std::thread([this] { FServer->listen_after_bind(); });
    // A stop before the loop runs would be lost, and Stop would wait forever.
    while (!FServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return FPort;
}

// Does nothing before Start, and a repeated call finds the thread already joined.
void TRefServer::Stop()
{
    if (FServer)
        FServer->stop();
    if (FThread.joinable())
        FThread.join();
}

void TRefServer::Wait()
{
    if (FThread.joinable())
        FThread.join();
}

std::string TRefServer::BaseUrl() const
{
    const TServerOptions options = Options();
    const std::string scheme = options.CertFile.empty() ? "http" : "https";
    const std::string host =
        options.Host.find(':') != std::string::npos ? "[" + options.Host + "]" : options.Host;
    return scheme + "://" + host + ":" + std::to_string(FPort);
}

TServerOptions TRefServer::Options() const
{
    // The caller gets a copy to read without the lock. FLock is not recursive, so code that
    // already holds it must read FOptions directly, as CheckProtocolSession and TakeFault do.
    std::lock_guard lock(FLock);
    return FOptions;
}

void TRefServer::Configure(const std::string& AName, const std::string& AValue)
{
    std::lock_guard lock(FLock);
    FOptions.Set(AName, AValue);
}

bool TRefServer::PlaysApp() const
{
    // A role that is neither "app" nor "sys" passes both this test and the one in PlaysSys, so the
    // server plays both.
    return Options().Role != "sys";
}

bool TRefServer::PlaysSys() const
{
    return Options().Role != "app";
}

void TRefServer::Trace(const std::string& AText) const
{
    if (Options().Verbose)
        std::cerr << "zelvo-refserver: " << AText << std::endl;
}

void TRefServer::InstallRoutes()
{
    FServer->Get("/datasnap/rest/.*",
                 [this](const httplib::Request& req, httplib::Response& res) { HandleRest(req, res); });
    // Other verbs on the REST path are recorded too, so wire checks see them.
    FServer->Post("/datasnap/rest/.*",
                  [this](const httplib::Request& req, httplib::Response& res) { HandleRest(req, res); });
    // Downloads are recorded too: tests check the client's headers and count the fetches.
    FServer->Get("/updates/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
        const size_t number = Record(req, std::nullopt, {});
        HandleDownload(req, res);
        // The library leaves the status at -1 when a handler sets none and fills in the success
        // status later, so 200 is recorded for it here.
        SetRecordedStatus(number, res.status == -1 ? 200 : res.status);
    });
    FServer->Get("/_refserver/.*",
                 [this](const httplib::Request& req, httplib::Response& res) { HandleInspection(req, res); });
    FServer->Post("/_refserver/.*", [this](const httplib::Request& req, httplib::Response& res) {
        HandleInspection(req, res);
    });
}

size_t TRefServer::Record(const httplib::Request& AReq, const std::optional<TRestCall>& ACall,
                          std::vector<std::string> AIssues)
{
    TReceivedRequest record;
    record.Method = AReq.method;
    record.Target = AReq.target;
    record.Headers = HeaderList(AReq.headers);
    record.Remote = AReq.remote_addr;
    record.Issues = std::move(AIssues);
    if (ACall) {
        record.Params = ACall->Params;
        // The raw parameters keep the peer's own percent-encoding in the recorded target. Masking
        // changes both lists by the same index, so it relies on Params being as long as RawParams.
        std::vector<std::string> raw = ACall->RawParams;
        // Secrets never reach the records: the password of CreateSession and
        // the digest behind the user in the login operation.
        if (ACall->Method == "CreateSession" && raw.size() >= 2) {
            raw[1] = record.Params[1] = "<masked>";
        } else if (ACall->Method == "GetMethod" && raw.size() >= 3 &&
                   SameText(QString::fromStdString(ACall->Params[1]),
                            QStringLiteral("661e0559-a653-478e-a2cd-3174a4479e04"))) {
            // The part up to the last encoded bar stays: "ann%7Cabc123" becomes "ann%7C<masked>".
            // Without "%7C" in that exact form the whole parameter is masked.
            const auto bar = raw[2].rfind("%7C");
            raw[2] = (bar == std::string::npos ? std::string() : raw[2].substr(0, bar + 3)) + "<masked>";
            const auto plain = record.Params[2].rfind('|');
            record.Params[2] =
                (plain == std::string::npos ? std::string() : record.Params[2].substr(0, plain + 1)) +
                "<masked>";
        }
        // The target is rebuilt from the masked parts, replacing the one copied from the request
        // above, which still holds the secret.
        std::string target =
            "/datasnap/rest/" + PercentEncode(ACall->ClassName) + "/" + PercentEncode(ACall->Method) + "/";
        for (const auto& param : raw)
            target += param + "/";
        if (const auto query = AReq.target.find('?'); query != std::string::npos)
            target += AReq.target.substr(query);
        record.Target = target;
    }
    std::lock_guard lock(FLock);
    // Dropping the front raises the first number by one, so the numbers of kept records do not
    // shift. After records 0 to 4999, the next one removes 0 and gets 1 + 5000 - 1 = 5000.
    if (FRequests.size() >= KMaxRecordedRequests) {
        FRequests.pop_front();
        ++FFirstRequestNumber;
    }
    FRequests.push_back(std::move(record));
    return FFirstRequestNumber + FRequests.size() - 1;
}

void TRefServer::SetRecordedStatus(size_t ANumber, int AStatus)
{
    std::lock_guard lock(FLock);
    // The first comparison also keeps the unsigned subtraction from wrapping when the record has
    // already been dropped.
    if (ANumber >= FFirstRequestNumber && ANumber - FFirstRequestNumber < FRequests.size())
        FRequests[ANumber - FFirstRequestNumber].Status = AStatus;
}

int TRefServer::CheckProtocolSession(const httplib::Request& AReq, httplib::Response& ARes)
{
    const std::string presented = PragmaSession(AReq.get_header_value("Pragma"));
    const auto now = std::chrono::steady_clock::now();
    // One lock spans lookup, check and update, so parallel requests on one session are counted
    // correctly.
    std::lock_guard lock(FLock);
    const auto timeout = std::chrono::duration<double>(FOptions.SessionTimeoutSec);
    std::string id = presented;
    if (!presented.empty()) {
        auto it = FProtocolSessions.find(presented);
        // The timeout runs from the last use, not from creation. The creating request counts as
        // the first: with ExpireAfterRequests at 3, two more pass and the fourth gets 403. Zero or
        // less means no limit.
        const bool valid =
            it != FProtocolSessions.end() && now - it->second.LastUse <= timeout &&
            (FOptions.ExpireAfterRequests <= 0 || it->second.Requests < FOptions.ExpireAfterRequests);
        if (!valid) {
            if (it != FProtocolSessions.end())
                FProtocolSessions.erase(it);
            // An unknown id is refused as well, so the peer has to send a request without a
            // session to get a new one.
            return 403;
        }
        it->second.LastUse = now;
        ++it->second.Requests;
    } else {
        // Peers that never present their session leave entries behind; drop the stale ones.
        if (FProtocolSessions.size() > 1000)
            std::erase_if(FProtocolSessions,
                          [&](const auto& AEntry) { return now - AEntry.second.LastUse > timeout; });
        id = RandomToken(12);
        FProtocolSessions[id] = {now, 1};
    }
    const auto remainingMs = static_cast<long long>(FOptions.SessionTimeoutSec * 1000);
    ARes.set_header("Pragma", "dssession=" + id + ",dssessionexpires=" + std::to_string(remainingMs));
    return 0;
}

void TRefServer::ExpireProtocolSessions()
{
    std::lock_guard lock(FLock);
    // A forgotten id fails the lookup in CheckProtocolSession, which is what makes it answer 403.
    FProtocolSessions.clear();
}

std::optional<TFaults> TRefServer::TakeFault(const TRestCall& ACall)
{
    std::lock_guard lock(FLock);
    TFaults& faults = FOptions.Faults;
    // With no fault configured the count is left alone.
    if (faults.DelayMs <= 0 && faults.ErrorStatus == 0 && faults.Malformed.empty() && faults.Result.empty())
        return std::nullopt;
    if (!faults.Scope.empty()) {
        // The scope names either a method, compared exactly, or an operation id in the second
        // parameter of GetMethod, compared without regard to case.
        const bool byMethod = faults.Scope == ACall.Method;
        const bool byOperation =
            ACall.Method == "GetMethod" && ACall.Params.size() >= 2 &&
            SameText(QString::fromStdString(ACall.Params[1]), QString::fromStdString(faults.Scope));
        if (!byMethod && !byOperation)
            return std::nullopt;
    }
    // Copied before the count drops, because the last hit resets the configured fault. A count of
    // 2 hits twice and then clears everything; a count of 0 never runs out.
    TFaults hit = faults;
    if (faults.Count > 0 && --faults.Count == 0)
        faults = TFaults{};
    return hit;
}

void TRefServer::HandleRest(const httplib::Request& AReq, httplib::Response& ARes)
{
    const std::optional<TRestCall> call = ParseRestTarget(AReq.target);
    std::vector<std::string> issues =
        WireIssues(AReq.method, AReq.target, HeaderList(AReq.headers), AReq.body);
    const bool strict = Options().StrictWire;
    // Recorded before any check, so refused requests show up too. The status stays 0 until reply
    // fills it in.
    const size_t number = Record(AReq, call, issues);
    auto reply = [&](int AStatus, const std::string& ABody) {
        ARes.status = AStatus;
        ARes.set_content(ABody, "application/json");
        SetRecordedStatus(number, AStatus);
        Trace(AReq.method + " " + (call ? call->ClassName + "." + call->Method : AReq.path) + " -> " +
              std::to_string(AStatus));
    };

    // Refused ahead of the session check, so a malformed request neither uses up a session's
    // requests nor consumes a fault.
    if (strict && !issues.empty()) {
        std::string text = "Wire form:";
        for (const auto& issue : issues)
            text += " " + issue + ";";
        return reply(400, ErrorEnvelope(text));
    }
    if (const int status = CheckProtocolSession(AReq, ARes))
        return reply(status, ErrorEnvelope("Session has expired"));
    if (!call)
        return reply(404, ErrorEnvelope("Unknown path " + AReq.path));

    const std::optional<TFaults> fault = TakeFault(*call);
    // FLock is not held during the sleep, so other requests go on meanwhile.
    if (fault && fault->DelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->DelayMs));
    // The method does not run for this fault, unlike the malformed and replaced results below,
    // where Dispatch has already done its work when the reply is spoiled.
    if (fault && fault->ErrorStatus != 0)
        return reply(fault->ErrorStatus, ErrorEnvelope(fault->ErrorText));

    try {
        std::string result = Dispatch({AReq, *call});
        if (fault && fault->Malformed == "body")
            return reply(200, ResultEnvelope(result).substr(0, 12));
        if (fault && fault->Malformed == "result")
            result = "[{\"malformed\": ";
        else if (fault && !fault->Result.empty())
            result = fault->Result;
        reply(200, ResultEnvelope(result));
    } catch (const THttpFailure& e) {
        // Must come before the std::exception handler, which would also catch this type and turn
        // its status into 500.
        reply(e.Status, ErrorEnvelope(e.what()));
    } catch (const std::exception& e) {
        reply(500, ErrorEnvelope(e.what()));
    }
}

} // namespace zelvo::refserver
