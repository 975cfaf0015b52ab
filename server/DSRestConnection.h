#pragma once

// The DataSnap REST client layer: the connection component (where a server is, how to reach it,
// the protocol session it issued), one command per remote method, and the proxy of the servers'
// administrative methods. Every remote call is one HTTP GET of
// <protocol>://<host>[:<port>]/datasnap/rest/<Class>/<Method>/<param>/.../

#include "Exceptions.h"
#include "HttpClient.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

namespace zelvo {

// A remote call failed: transport, TLS or proxy trouble, a status outside 200..202 (the message is
// then the status line, and ":" + line break + the reply's "error" member when it has one), or a
// reply that is not the result envelope.
class EDSRestError : public Exception
{
public:
    enum TKind
    {
        NoReply,  // no reply arrived (connection, proxy, TLS)
        TimedOut, // the connection stood, the reply did not come in time
        Status,   // the reply's status is a failure
        BadReply  // the reply is not what the method answers
    };
    EDSRestError(QString AMessage, int AStatusCode = 0)
        : Exception(std::move(AMessage)), FStatusCode(AStatusCode), FKind(AStatusCode ? Status : NoReply)
    {
    }
    EDSRestError(QString AMessage, TKind AKind) : Exception(std::move(AMessage)), FStatusCode(0), FKind(AKind)
    {
    }
    // The HTTP status of the reply; 0 when none arrived.
    int StatusCode() const noexcept { return FStatusCode; }
    TKind Kind() const noexcept { return FKind; }
    QString className() const override { return QStringLiteral("EDSRestError"); }

private:
    int FStatusCode;
    TKind FKind;
};

class TDSRestConnection : public QObject
{
public:
    explicit TDSRestConnection(QObject* AOwner = nullptr);
    ~TDSRestConnection() override;

    // "http" or "https".
    QString Protocol() const { return FProtocol; }
    void SetProtocol(const QString& AValue);
    QString Host() const { return FHost; }
    void SetHost(const QString& AValue);
    // 0 or less leaves the port out of the address.
    int Port() const { return FPort; }
    void SetPort(int AValue);
    // An empty proxy host means a direct connection.
    QString ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const QString& AValue) { FProxyHost = AValue; }
    int ProxyPort() const { return FProxyPort; }
    void SetProxyPort(int AValue) { FProxyPort = AValue; }
    QString ProxyUsername() const { return FProxyUsername; }
    void SetProxyUsername(const QString& AValue) { FProxyUsername = AValue; }
    QString ProxyPassword() const { return FProxyPassword; }
    void SetProxyPassword(const QString& AValue) { FProxyPassword = AValue; }
    // A PEM file with certificate authorities trusted besides the system's; empty for none.
    QString CaFile() const { return FCaFile; }
    void SetCaFile(const QString& AValue) { FCaFile = AValue; }

    // The protocol session ("Pragma: dssession=..."): taken from replies, dropped after a failed
    // status; empty until the server issued one.
    QString SessionId() const;
    void SetSessionId(const QString& AValue);

    // Drops the HTTP client, so that the next request builds a new one with the current settings.
    void Reset();
    // Closes the open HTTP connection; the next request opens a new one.
    void CloseConnection();

    // Stops the call that runs now and refuses the following ones until AllowCalls: the program
    // is closing and nobody waits for their replies. Any thread may call it.
    void AbortCalls();
    void AllowCalls();
    // The connect and read time-outs of the following calls (30 s and 120 s unless set).
    void SetTimeouts(int AConnectMs, int AReadMs);

    // The percent-encoding of path segments: UTF-8 bytes; "%XX" copied unchanged; bytes below '!'
    // or above '~' and the characters space # % / : ? \ ^ ` { | } become "%XX" (upper case).
    static QString EncodeParam(const QString& AText);
    // The full address of a call; ARequestFilter, when given, is appended as the query.
    QString MethodUrl(const QString& AClassName, const QString& AMethodName, const QStringList& AParams,
                      const QString& ARequestFilter = {}) const;

    // One remote call; returns the method's result text. Raises EDSRestError on any failure.
    // Calls on one connection run one at a time. A call that sells or cancels passes
    // HttpResend::Never: it is sent once, whatever becomes of its connection.
    QString Execute(const QString& AClassName, const QString& AMethodName, const QStringList& AParams,
                    const QString& ARequestFilter = {}, HttpResend AResend = HttpResend::Allowed);

    // The reply of one remote call: its result text, and the protocol session it issues into
    // ASessionId (cleared after a failed status). Raises EDSRestError as Execute does. The reply
    // is taken by value: its body is read in place.
    static QString ReadReply(HttpResponse AResponse, QString& ASessionId);

    // The connection test: DSAdmin/GetPlatformName must answer a non-empty text ("Unexpected
    // server method result" otherwise); the HTTP connection is closed afterwards.
    void TestConnection();

private:
    HttpClient& Http();
    void BuildUrlBase();

    QString FProtocol = QStringLiteral("http");
    QString FHost;
    int FPort = 80;
    // "<protocol>://<host>[:<port>]/datasnap/rest/", made again whenever one of them changes.
    QByteArray FUrlBase;
    QString FProxyHost;
    int FProxyPort = 0;
    QString FProxyUsername;
    QString FProxyPassword;
    QString FCaFile;

    mutable QMutex FLock;
    // Guards FHttp for AbortCalls, which must not wait for the running call's FLock.
    QMutex FHttpLock;
    std::atomic_bool FCallsAborted{false};
    int FConnectTimeoutMs;
    int FReadTimeoutMs;
    QString FSessionId;
    // The "Pragma" header's value for FPragmaSession, made again only when the session changes.
    QString FPragmaSession;
    QByteArray FPragma;
    std::unique_ptr<HttpClient> FHttp;
};

// One remote method: its command text "<Class>.<Method>" on a connection.
class TDSRestCommand
{
public:
    TDSRestCommand(TDSRestConnection* AConnection, const QString& AText);

    QString Text() const { return FText; }
    QString Execute(const QStringList& AInputs, const QString& ARequestFilter = {},
                    HttpResend AResend = HttpResend::Allowed);

private:
    TDSRestConnection* FConnection;
    QString FText;
    QString FClassName;
    QString FMethodName;
};

// The proxy of the servers' administrative methods; base of the application's server proxies.
class TDSAdminRestClient
{
public:
    explicit TDSAdminRestClient(TDSRestConnection* ARestConnection, bool AInstanceOwner = true);
    virtual ~TDSAdminRestClient();
    TDSAdminRestClient(const TDSAdminRestClient&) = delete;
    TDSAdminRestClient& operator=(const TDSAdminRestClient&) = delete;

    TDSRestConnection* Connection() const { return FConnection; }
    bool InstanceOwner() const { return FInstanceOwner; }

    QString GetPlatformName(const QString& ARequestFilter = {});

private:
    TDSRestConnection* FConnection;
    bool FInstanceOwner;
    std::unique_ptr<TDSRestCommand> FGetPlatformNameCommand;
};

} // namespace zelvo
