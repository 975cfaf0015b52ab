#pragma once

// How a failed server call is told to the operator: one dialog whose first line says in the
// operator's words what happened, followed by the technical text the log also holds.

#include "Exceptions.h"

#include <QString>
#include <exception>

namespace zelvo {

enum class TServerFailure
{
    // No reply arrived: the server is down or out of reach (address, proxy, TLS).
    NoConnection,
    // The server answered, but refused the request or answered something unusable.
    Refused,
    // The connection stood, but the reply did not come in time.
    TimedOut
};

// What kind of failure a remote call raised; anything but a reply from the server counts as no
// connection.
TServerFailure ServerFailureOf(const std::exception& AError);
TServerFailure ServerFailureOf(const std::exception_ptr& AError);

// "Keine Verbindung zum Server.", "Der Server hat die Anfrage abgelehnt. Bitte neu anmelden." or
// "Zeitüberschreitung beim Server.": a refusing server usually no longer knows the program
// session, and a new login opens new ones.
QString ServerFailureHeadline(TServerFailure AFailure);

// The headline, a line break and ADetail.
QString ServerFailureMessage(TServerFailure AFailure, const QString& ADetail);

// A generic server call failed and was logged. message() is the text for the operator
// (ServerFailureMessage). ProtocolSessionRenewed: the server had forgotten the protocol session
// (403) and the connection test has opened a fresh one.
class EServerCallFailed : public Exception
{
public:
    EServerCallFailed(TServerFailure AFailure, const QString& ADetail, bool AProtocolSessionRenewed = false)
        : Exception(ServerFailureMessage(AFailure, ADetail)), FFailure(AFailure),
          FProtocolSessionRenewed(AProtocolSessionRenewed)
    {
    }
    TServerFailure Failure() const noexcept { return FFailure; }
    bool ProtocolSessionRenewed() const noexcept { return FProtocolSessionRenewed; }
    QString className() const override { return QStringLiteral("EServerCallFailed"); }

private:
    TServerFailure FFailure;
    bool FProtocolSessionRenewed;
};

} // namespace zelvo
