/*
 * Builds, connects and shuts down the program's two server connections. ConnectRestClients creates
 * a module per server, and TryConnect copies the settings into its connection, tests it and opens
 * the program session. Progress comes back as text: "ok" lets the next step run, anything else is
 * the diagnostic for the operator. The modules are shared through AppRestClient and SysRestClient,
 * which may be one and the same object. At closing, StopRestCalls comes before FreeRestClients,
 * which lets calls through again for the final records.
 */
#include "ClientModuleUnit1.h"

#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "OrvelUtilsSettings.h"

#include <QCoreApplication>

namespace zelvo {

TRestClient* AppRestClient = nullptr;
TRestClient* SysRestClient = nullptr;

namespace {

const QString KDefaultHost = QStringLiteral("app.zelvo.example");
// Fixed in length, so the diagnostic text does not show how long the password is either.
const QString KPasswordMask = QStringLiteral("********");
// Connect and read time-out of the closing records and session releases.
constexpr int KClosingTimeoutMs = 3000;

QString MessageOf(const std::exception& AError)
{
    // The program's own exceptions carry a QString; others give only the bytes of what(), read
    // here as UTF-8.
    if (const auto* e = dynamic_cast<const Exception*>(&AError))
        return e->message();
    return QString::fromUtf8(AError.what());
}

bool IsLocalhostMode()
{
    return ParamStrContains(QStringLiteral("localhost"));
}

// Modules are created on the user-interface thread, where their owner lives.
TRestClient* NewRestClient(QObject* AOwner, const QString& APrefix)
{
    TRestClient* client = nullptr;
    // The lambda writes the local variable by reference, and the next line uses it, so the call
    // must have finished when Synchronize returns.
    Synchronize([&] { client = new TRestClient(AOwner); });
    client->GetServerMethods1Client()->RestServerPrefix = APrefix;
    return client;
}

} // namespace

TRestClient::TRestClient(QObject* AOwner) : QObject(AOwner), DSRestConnection1(new TDSRestConnection(this))
{
    DSRestConnection1->SetProtocol(QStringLiteral("http"));
    DSRestConnection1->SetHost(KDefaultHost);
    DSRestConnection1->SetPort(80);
    FInstanceOwner = true;
}

TRestClient::~TRestClient()
{
    // The proxy's closing calls still need DSRestConnection1, a child object that QObject's
    // destructor deletes later.
    FServerMethods1Client.reset();
    // Both variables are tested, as both can refer to this module. Clearing them here also covers
    // a module deleted by its owner: FreeRestClients then finds null.
    if (AppRestClient == this)
        AppRestClient = nullptr;
    if (SysRestClient == this)
        SysRestClient = nullptr;
}

TServerMethods1Client* TRestClient::GetServerMethods1Client()
{
    if (!FServerMethods1Client)
        FServerMethods1Client = std::make_unique<TServerMethods1Client>(DSRestConnection1, FInstanceOwner);
    return FServerMethods1Client.get();
}

QString TRestClient::TryConnect()
{
    TDSRestConnection* c = DSRestConnection1;
    try {
        // The connection hands proxy, CA file and time-outs to its HTTP client only when it
        // creates one. Dropping the old client makes the next request pick up the values set
        // below.
        c->Reset();
        if (IsLocalhostMode()) {
            // Developer mode: the servers run on this machine, plain HTTP on port 80, no proxy.
            c->SetProtocol(QStringLiteral("http"));
            c->SetHost(QStringLiteral("localhost"));
            c->SetPort(80);
            c->SetProxyHost({});
            c->SetProxyPort(0);
            c->SetProxyUsername({});
            c->SetProxyPassword({});
            c->SetCaFile({});
        } else {
            const QString p = GetServerMethods1Client()->RestServerPrefix;
            c->SetProtocol(GetIni(p + QStringLiteral(".rest.protocol"), QString()));
            c->SetHost(GetIni(p + QStringLiteral(".rest.host"), QString()));
            c->SetPort(GetIniInt(p + QStringLiteral(".rest.port"), 0));
            c->SetCaFile(GetIni(RestCaFileKey(p), QString()));
            c->SetProxyHost(GetIni(QStringLiteral("proxy.Host"), QString()));
            c->SetProxyPort(GetIniInt(QStringLiteral("proxy.port"), 0));
            c->SetProxyUsername(GetIni(QStringLiteral("proxy.username"), QString()));
            // Stored encoded, never in clear.
            c->SetProxyPassword(GetIniSecret(QStringLiteral("proxy.password")));
        }
        // The test comes first, so an unreachable server fails before a program session is
        // requested. A protocol session in its reply is kept and sent with the calls of
        // InitSession.
        c->TestConnection();
        GetServerMethods1Client()->InitSession();
        return QStringLiteral("ok");
    } catch (const std::exception& e) {
        return DiagnosticText(MessageOf(e));
    }
}

QString TRestClient::DiagnosticText(const QString& AError) const
{
    const TDSRestConnection* c = DSRestConnection1;
    // The password is a secret: the text says only whether one is set.
    const QString password = c->ProxyPassword().isEmpty() ? QString() : KPasswordMask;
    return QStringList{QStringLiteral("Protocol: ") + c->Protocol(),
                       QStringLiteral("Host: ") + c->Host(),
                       QStringLiteral("Port: ") + QString::number(c->Port()),
                       QString(),
                       QStringLiteral("ProxyHost: ") + c->ProxyHost(),
                       QStringLiteral("ProxyPort: ") + QString::number(c->ProxyPort()),
                       QStringLiteral("ProxyUsername") + c->ProxyUsername(),
                       QStringLiteral("ProxyPassword: ") + password,
                       QString(),
                       QStringLiteral("Fehler: ") + AError}
        .join(QStringLiteral("\r\n"));
}

QString ConnectRestClients(QObject* AOwner)
{
    QObject* owner = AOwner ? AOwner : QCoreApplication::instance();
    AppRestClient = NewRestClient(owner, QStringLiteral("app"));
    QString r = AppRestClient->TryConnect();
    // AppRestClient stays set after a failure, so a non-null pointer does not prove a working
    // connection; only the returned text does.
    if (!IsResultOk(r))
        return r;
    if (IsLocalhostMode()) {
        // One module serves both roles; it now works with the system settings name and session kind
        // and never sends remote log records.
        SysRestClient = AppRestClient;
        SysRestClient->GetServerMethods1Client()->RestServerPrefix = QStringLiteral("sys");
        return r;
    }
    SysRestClient = NewRestClient(owner, QStringLiteral("sys"));
    r = SysRestClient->TryConnect();
    if (IsResultOk(r))
        SysRestClient->GetServerMethods1Client()->IsLogger = true;
    return r;
}

void StopRestCalls()
{
    // A shared module is visited twice, which only repeats the abort. AbortCalls does not take the
    // lock that Execute holds during a request, so it need not wait for the reply.
    for (TRestClient* client : {AppRestClient, SysRestClient})
        if (client)
            client->DSRestConnection1->AbortCalls();
}

void FreeRestClients()
{
    // Copies, because each destructor clears the global variables while the comparison below still
    // needs both addresses.
    TRestClient* app = AppRestClient;
    TRestClient* sys = SysRestClient;
    for (TRestClient* client : {app, sys}) {
        if (!client)
            continue;
        // Without this, Execute would refuse the closing calls after StopRestCalls. SetTimeouts
        // waits for the lock of a running call, so calls should have been stopped before.
        client->DSRestConnection1->AllowCalls();
        client->DSRestConnection1->SetTimeouts(KClosingTimeoutMs, KClosingTimeoutMs);
    }
    delete app;
    // In "localhost" mode both pointers are equal, and a second delete would free the same module
    // twice.
    if (sys != app)
        delete sys;
    AppRestClient = nullptr;
    SysRestClient = nullptr;
}

QString RestCaFileKey(const QString& APrefix)
{
    return APrefix + QStringLiteral(".rest.cafile");
}

} // namespace zelvo
