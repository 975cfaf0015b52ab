#pragma once

// The two server connections: one TRestClient each for the application server (settings prefix
// "app") and the system server ("sys"). TryConnect is the only place where connection settings
// are applied.

#include "ClientClassesUnit1.h"
#include "DSRestConnection.h"

#include <QObject>
#include <QString>
#include <memory>

namespace zelvo {

class TRestClient : public QObject
{
public:
    explicit TRestClient(QObject* AOwner = nullptr);
    // Frees the proxy (which sends its closing log record and releases the program session), then
    // the module; clears AppRestClient / SysRestClient when they refer to it.
    ~TRestClient() override;

    // Owned by the module. Design-time settings: http, the application server's host, port 80.
    TDSRestConnection* DSRestConnection1;

    bool InstanceOwner() const { return FInstanceOwner; }
    // The proxy, created on first use.
    TServerMethods1Client* GetServerMethods1Client();
    TServerMethods1Client* ServerMethods1Client() { return GetServerMethods1Client(); }

    // Applies the settings of the proxy's prefix (or the "localhost" mode), runs the connection
    // test and opens the program session. "ok", or the ten-line diagnostic text (the proxy
    // password masked); never raises for an ordinary error.
    QString TryConnect();

    // The diagnostic text for AError with the values the connection holds now.
    QString DiagnosticText(const QString& AError) const;

private:
    bool FInstanceOwner = false;
    std::unique_ptr<TServerMethods1Client> FServerMethods1Client;
};

// The application server's connection; none until the first login.
extern TRestClient* AppRestClient;
// The system server's connection; none until the first login. The same module as AppRestClient
// in "localhost" mode.
extern TRestClient* SysRestClient;

// The connect step of the first login (run on a background task): creates AppRestClient and
// SysRestClient owned by AOwner (the application object by default) and connects them. Returns
// "ok" or the diagnostic text of the connection that failed.
QString ConnectRestClients(QObject* AOwner = nullptr);

// The program is closing: the calls still running on both connections stop, and no further ones
// are sent until FreeRestClients.
void StopRestCalls();

// Frees both connections (the shared one once) before the program's units finalise. Their closing
// records and session releases have short time-outs of their own, so that a silent server cannot
// keep a closed program alive for long.
void FreeRestClients();

// The extra CA file setting of a server prefix: "<prefix>.rest.cafile".
QString RestCaFileKey(const QString& APrefix);

} // namespace zelvo
