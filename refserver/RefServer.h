#pragma once

// The reference server: plays the application server and the system server of
// the counter client over the DataSnap REST wire form. One instance serves
// both roles (or one of them) on one port; program sessions of the two kinds
// tell the roles apart, because in "localhost" mode the client reaches both
// through a single connection and one path.

#include "ServerOptions.h"
#include "ServerStore.h"
#include "WireForm.h"

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace zelvo {
struct TLbRijndael;
}

namespace zelvo::refserver {

// A request as it arrived, with secrets masked (the password of CreateSession
// and the digest of the login operation).
struct TReceivedRequest
{
    std::string Method;
    std::string Target;
    std::vector<std::string> Params; // decoded, masked likewise
    THeaderList Headers;
    std::string Remote;
    std::vector<std::string> Issues; // deviations from the wire form
    int Status = 0;
};

// A server method's failure with its own HTTP status (else the reply is 500).
struct THttpFailure : std::runtime_error
{
    THttpFailure(int AStatus, const std::string& AText) : std::runtime_error(AText), Status(AStatus) {}
    int Status;
};

struct TSessionRecord
{
    std::string Kind; // "app" or "sys"
    std::string User;
    std::string System;
    std::string PasswordFingerprint; // app kind only
};

struct TLoginAttempt
{
    std::string User;
    bool Ok = false;
    std::string PasswordFingerprint;
};

class TRefServer
{
public:
    explicit TRefServer(TServerOptions AOptions);
    ~TRefServer();
    TRefServer(const TRefServer&) = delete;
    TRefServer& operator=(const TRefServer&) = delete;

    // Binds (port 0: a free one), serves on a background thread and returns the port.
    int Start();
    void Stop();
    // Blocks until the server stops.
    void Wait();
    int Port() const { return FPort; }
    // "http(s)://host:port"
    std::string BaseUrl() const;

    TServerStore& Store() { return *FStore; }

    // Inspection (also served under /_refserver/ to loopback peers).
    std::vector<TReceivedRequest> ReceivedRequests() const;
    void ClearReceivedRequests();
    std::vector<TSessionRecord> CreatedSessions() const;
    std::vector<TLoginAttempt> LoginAttempts() const;
    // Every protocol session issued so far answers 403 from now on.
    void ExpireProtocolSessions();
    // Changes one option while running (see TServerOptions::Set).
    void Configure(const std::string& AName, const std::string& AValue);

private:
    struct TProtocolSession
    {
        std::chrono::steady_clock::time_point LastUse;
        int Requests = 0;
    };
    struct TProgramSession
    {
        std::string Kind;
        std::string User;
        std::optional<TLoginResult> Login;
    };
    struct TCall
    {
        const httplib::Request& Request;
        TRestCall Rest;
    };

    void InstallRoutes();
    void HandleRest(const httplib::Request& AReq, httplib::Response& ARes);
    void HandleDownload(const httplib::Request& AReq, httplib::Response& ARes);
    void HandleInspection(const httplib::Request& AReq, httplib::Response& ARes);

    // Records a request and returns its running number, which stays its own while older records
    // are dropped or cleared.
    size_t Record(const httplib::Request& AReq, const std::optional<TRestCall>& ACall,
                  std::vector<std::string> AIssues);
    // Sets the status of the record with that number, if it is still kept.
    void SetRecordedStatus(size_t ANumber, int AStatus);
    // Empty when the request may go on; else the reply status (403).
    int CheckProtocolSession(const httplib::Request& AReq, httplib::Response& ARes);
    // The fault that hits this call, consuming one of its count.
    std::optional<TFaults> TakeFault(const TRestCall& ACall);

    // Server methods; the text is the method's result. Throwing means an HTTP 500 reply.
    std::string Dispatch(const TCall& ACall);
    std::string CreateSession(const TCall& ACall);
    std::string CreateSystemSession(const TCall& ACall, const std::string& AUser);
    std::string SystemSessionReply(const TCall& ACall, const std::string& AToken,
                                   const std::string& ASerialUid);
    std::string ReleaseSession(const std::string& AToken);
    std::string GetMethod(const std::string& AToken, const std::string& AId, const std::string& AParams);
    std::string PosGetTicket(const std::string& AToken, const std::string& AParams);

    std::string OpLogin(TProgramSession& ASession, const std::string& AParams);
    std::string OpCatalogue(const TProgramSession& ASession, const std::string& AParams);
    std::string OpBuy(const TProgramSession& ASession, const std::string& AParams);
    std::string OpCheck(const TProgramSession& ASession, const std::string& AParams, bool ACancel);
    std::string OpRemoteLog(const std::string& AParams);
    std::string OpVersionReport(const std::string& AParams);
    std::string Buy(const TLoginResult& ALogin, const std::string& AKind, const std::string& ACount);

    bool PlaysApp() const;
    bool PlaysSys() const;
    TServerOptions Options() const;
    void Trace(const std::string& AText) const;

    TServerOptions FOptions;
    std::unique_ptr<TServerStore> FStore;
    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    int FPort = 0;
    TLbRijndael* FCipher = nullptr; // created here when the core had none

    mutable std::mutex FLock;
    std::map<std::string, TProtocolSession> FProtocolSessions;
    std::map<std::string, TProgramSession> FProgramSessions;
    std::deque<TReceivedRequest> FRequests;
    size_t FFirstRequestNumber = 0; // the running number of FRequests.front()
    std::vector<TSessionRecord> FSessionRecords;
    std::vector<TLoginAttempt> FLoginAttempts;
};

} // namespace zelvo::refserver
