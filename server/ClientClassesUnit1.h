#pragma once

// The client of the servers' remote class TServerMethods1. Each server connection owns one: the
// application server's (prefix "app": login and tickets) and the system server's (prefix "sys":
// update information and the remote log). The program session of its server lives in the
// variable "<prefix>.rest.session" and is passed as the first argument of every generic call.

#include "DSRestConnection.h"

#include <QString>
#include <atomic>
#include <memory>

namespace zelvo {

class TServerMethods1Client : public TDSAdminRestClient
{
public:
    explicit TServerMethods1Client(TDSRestConnection* ARestConnection);
    TServerMethods1Client(TDSRestConnection* ARestConnection, bool AInstanceOwner);
    // Sends "Logout/Disconnect" (system client only) and releases the program session. Never raises.
    ~TServerMethods1Client() override;

    // True only on the system server's client after it connected; Log sends nothing otherwise.
    std::atomic<bool> IsLogger{false};
    // "app" or "sys", set by the creator right after creation.
    QString RestServerPrefix;

    // RestServerPrefix + ".rest.session"
    QString GetSessionName() const;
    QString Session() const;
    void SetSession(const QString& AValue);

    // Creates the program session when there is none (not while the program terminates) and returns
    // the session. The system kind loads the "~"-separated reply into stRestIni. A failing
    // CreateSession raises.
    QString InitSession();

    // Remote calls; their errors reach the caller.
    QString CreateSession(const QString& AUser, const QString& APassword, const QString& ASystem,
                          const QString& ARequestFilter = {});
    // No request for an empty session; waits 111 ms after the reply. Does not clear Session.
    QString ReleaseSession(const QString& ASession, const QString& ARequestFilter = {});
    QString PosGetTicket(const QString& ASession, const QString& AParams, const QString& ARequestFilter = {});
    QString EchoString(const QString& Value, const QString& ARequestFilter = {});
    QString ReverseString(const QString& Value, const QString& ARequestFilter = {});

    // The generic operation call with the program session. A failed request is logged and gives an
    // empty text: on 403 (expired protocol session) the connection test runs and no dialog shows;
    // otherwise the error dialog shows the failure (ServerFailureMessage), unless the program is
    // closing: nobody would read it then, and it would keep the closed program alive. A failure of
    // InitSession or of that connection test reaches the caller.
    QString GetMethod(const QString& AId, const QString& AParams, const QString& ARequestFilter = {});
    // GetMethod for records that are safe to send twice (remote log, version report): on a 403 the
    // renewed protocol session carries the record once more.
    QString GetMethodRepeating(const QString& AId, const QString& AParams);
    // GetMethod for callers that tell the operator themselves: a failed request is logged (and a 403
    // renews the protocol session) as there, then raised as EServerCallFailed instead of shown.
    // Operations that sell or cancel pass HttpResend::Never.
    QString GetMethodOrFail(const QString& AId, const QString& AParams, const QString& ARequestFilter = {},
                            HttpResend AResend = HttpResend::Allowed);

    // Remote log record "<serial uid>|<yyyy-mm-dd hh:nn:ss.zzz>|<AType>|<AText>" (IsLogger only).
    void Log(const QString& AType, const QString& AText);
    void LogI(const QString& AText);
    void LogW(const QString& AText);
    void LogE(const QString& AText);

private:
    TDSRestCommand& Command(std::unique_ptr<TDSRestCommand>& ACommand, const char* AMethodName);
    QString ExecuteCommand(TDSRestCommand& ACommand, const QStringList& AInputs,
                           const QString& ARequestFilter, bool ARepeatOn403 = false);
    QString ExecuteOrFail(TDSRestCommand& ACommand, const QStringList& AInputs, const QString& ARequestFilter,
                          HttpResend AResend = HttpResend::Allowed);

    std::unique_ptr<TDSRestCommand> FCreateSessionCommand;
    std::unique_ptr<TDSRestCommand> FReleaseSessionCommand;
    std::unique_ptr<TDSRestCommand> FPosGetTicketCommand;
    std::unique_ptr<TDSRestCommand> FGetMethodCommand;
    std::unique_ptr<TDSRestCommand> FEchoStringCommand;
    std::unique_ptr<TDSRestCommand> FReverseStringCommand;
};

} // namespace zelvo
