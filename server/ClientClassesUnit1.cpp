/*
 * Calls the server's methods over REST, with one reusable command object per method. The GetMethod
 * family first gets a session from InitSession, which creates one at the first need and stores it
 * for later calls. ExecuteOrFail turns a failed call into EServerCallFailed, and ExecuteCommand
 * turns that into an empty string, after one repeat where the caller allows it. Remote log records
 * take the same path, so failures inside it are logged with zelvo::LogE and not with the member of
 * that name.
 */
#include "ClientClassesUnit1.h"

#include "OrvelClasses.h"
#include "OrvelDMUtils.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "ServerFailure.h"

#include <QDateTime>
#include <QTime>

namespace zelvo {

namespace {

// The AId under which Log sends its records through GetMethodRepeating.
const QString KOpRemoteLog = QStringLiteral("7861867f-a46d-4e8b-b4c3-1be4c5446c0a");

// An Exception carries its message as a QString; the what() of other exceptions is read as UTF-8.
QString MessageOf(const std::exception& AError)
{
    if (const auto* e = dynamic_cast<const Exception*>(&AError))
        return e->message();
    return QString::fromUtf8(AError.what());
}

QString SystemName()
{
    return GetIni(QStringLiteral("app.id"), QString()) + QLatin1Char('/') +
           GetIni(QStringLiteral("app.name"), QString());
}

} // namespace

TServerMethods1Client::TServerMethods1Client(TDSRestConnection* ARestConnection)
    : TDSAdminRestClient(ARestConnection)
{
}

TServerMethods1Client::TServerMethods1Client(TDSRestConnection* ARestConnection, bool AInstanceOwner)
    : TDSAdminRestClient(ARestConnection, AInstanceOwner)
{
}

TServerMethods1Client::~TServerMethods1Client()
{
    // Runs at program end, also after a failed connection: nothing may escape a destructor.
    try {
        // The log record goes out before the release because it is sent with the session that the
        // next line gives up.
        LogI(QStringLiteral("Logout/Disconnect"));
        ReleaseSession(Session());
    } catch (const std::exception& e) {
        // The qualified name matters: a plain LogE would pick the member, which makes another
        // server call from within the handler of a failed one.
        zelvo::LogE(QStringLiteral("TServerMethods1Client.Destroy:") + MessageOf(e));
    } catch (...) {
        zelvo::LogE(QStringLiteral("TServerMethods1Client.Destroy:unknown error"));
    }
}

QString TServerMethods1Client::GetSessionName() const
{
    // The prefix is part of the key, so "sys" gives "sys.rest.session" and clients of different
    // servers keep their sessions apart.
    return RestServerPrefix + QStringLiteral(".rest.session");
}

QString TServerMethods1Client::Session() const
{
    return GetVar(GetSessionName());
}

void TServerMethods1Client::SetSession(const QString& AValue)
{
    SetVar(GetSessionName(), AValue);
}

// Returns the stored session or creates and stores one. While the program is terminating no
// session is created, so the result may be empty. A failure of CreateSession passes through to the
// caller, even out of GetMethod, because it happens outside the try block of ExecuteCommand.
QString TServerMethods1Client::InitSession()
{
    if (QString current = Session(); IsTerminating() || !current.isEmpty())
        return current;
    const QString serialUid = GetIni(QStringLiteral("app.serial.uid"), QString());
    QString session;
    if (SameText(RestServerPrefix, QStringLiteral("sys"))) {
        // The system server recognises its own clients by the pass phrase behind a time stamp.
        const QString password =
            MyEncode(QTime::currentTime().toString(QStringLiteral("ss.zzz")) + GetSysPassPhrase());
        QString reply = CreateSession(QStringLiteral("sys/") + serialUid, password, SystemName());
        // The reply separates its entries with ~; they become lines so that stRestIni can look up
        // the session entry by name.
        reply.replace(QLatin1Char('~'), QStringLiteral("\r\n"));
        stRestIni->SetText(reply);
        session = stRestIni->GetValuesValue(QStringLiteral("session"));
    } else {
        const QString user = GetVar(QStringLiteral("app.user"));
        // User "till" with serial uid "42" logs on as "till/42"; if one of the two is empty the
        // other stands alone, and without both a uid follows "unknown-user/".
        QString name;
        if (!user.isEmpty() && !serialUid.isEmpty())
            name = user + QLatin1Char('/') + serialUid;
        else if (!user.isEmpty())
            name = user;
        else if (!serialUid.isEmpty())
            name = serialUid;
        else
            name = QStringLiteral("unknown-user/") + GetUid();
        session = CreateSession(name, GetVar(QStringLiteral("app.password")), SystemName());
    }
    // An empty session stored here counts as none, so the next call tries to create one again.
    SetSession(session);
    return session;
}

// Creates the command at its first use and keeps it in the member passed as ACommand. AMethodName
// therefore matters only on that first call, and each member must always be paired with the same
// method name.
TDSRestCommand& TServerMethods1Client::Command(std::unique_ptr<TDSRestCommand>& ACommand,
                                               const char* AMethodName)
{
    if (!ACommand)
        ACommand = std::make_unique<TDSRestCommand>(Connection(), QStringLiteral("TServerMethods1.") +
                                                                      QLatin1String(AMethodName));
    return *ACommand;
}

QString TServerMethods1Client::CreateSession(const QString& AUser, const QString& APassword,
                                             const QString& ASystem, const QString& ARequestFilter)
{
    return Command(FCreateSessionCommand, "CreateSession")
        .Execute({AUser, APassword, ASystem}, ARequestFilter);
}

QString TServerMethods1Client::ReleaseSession(const QString& ASession, const QString& ARequestFilter)
{
    // Without a session there is nothing to release, and no request is sent.
    if (ASession.isEmpty())
        return {};
    const QString r = Command(FReleaseSessionCommand, "ReleaseSession").Execute({ASession}, ARequestFilter);
    Delay(111);
    return r;
}

// Uses the session the caller passes and lets exceptions from Execute through, unlike GetMethod,
// which does both itself.
QString TServerMethods1Client::PosGetTicket(const QString& ASession, const QString& AParams,
                                            const QString& ARequestFilter)
{
    return Command(FPosGetTicketCommand, "PosGetTicket").Execute({ASession, AParams}, ARequestFilter);
}

QString TServerMethods1Client::EchoString(const QString& Value, const QString& ARequestFilter)
{
    return Command(FEchoStringCommand, "EchoString").Execute({Value}, ARequestFilter);
}

QString TServerMethods1Client::ReverseString(const QString& Value, const QString& ARequestFilter)
{
    return Command(FReverseStringCommand, "ReverseString").Execute({Value}, ARequestFilter);
}

QString TServerMethods1Client::GetMethod(const QString& AId, const QString& AParams,
                                         const QString& ARequestFilter)
{
    const QString session = InitSession();
    return ExecuteCommand(Command(FGetMethodCommand, "GetMethod"), {session, AId, AParams}, ARequestFilter);
}

// For callers that must know why a call failed: EServerCallFailed reaches them, with no message
// shown here and no repeat on an expired protocol session. AResend goes on to Execute.
QString TServerMethods1Client::GetMethodOrFail(const QString& AId, const QString& AParams,
                                               const QString& ARequestFilter, HttpResend AResend)
{
    const QString session = InitSession();
    return ExecuteOrFail(Command(FGetMethodCommand, "GetMethod"), {session, AId, AParams}, ARequestFilter,
                         AResend);
}

// The last argument allows the repeat after a 403, so only calls that do no harm when sent twice
// belong here.
QString TServerMethods1Client::GetMethodRepeating(const QString& AId, const QString& AParams)
{
    const QString session = InitSession();
    return ExecuteCommand(Command(FGetMethodCommand, "GetMethod"), {session, AId, AParams}, {}, true);
}

QString TServerMethods1Client::ExecuteCommand(TDSRestCommand& ACommand, const QStringList& AInputs,
                                              const QString& ARequestFilter, bool ARepeatOn403)
{
    // Ends after at most two sends, since only attempt 0 can continue. The repeat uses the same
    // AInputs, including the session taken before the loop; what is new is the protocol session.
    for (int attempt = 0;; ++attempt) {
        try {
            return ExecuteOrFail(ACommand, AInputs, ARequestFilter);
        } catch (const EServerCallFailed& e) {
            // An expired protocol session is renewed without a word to the operator; a record that
            // is safe to repeat goes once more on the new one (after a long quiet shift the closing
            // record would be lost otherwise).
            if (e.ProtocolSessionRenewed() && ARepeatOn403 && attempt == 0)
                continue;
            // Without a repeat the call is given up silently. The caller gets an empty string,
            // which looks the same as an empty answer from the server.
            if (e.ProtocolSessionRenewed())
                return {};
            if (!IsTerminating())
                Error(e.message());
            return {};
        }
    }
}

QString TServerMethods1Client::ExecuteOrFail(TDSRestCommand& ACommand, const QStringList& AInputs,
                                             const QString& ARequestFilter, HttpResend AResend)
{
    try {
        return ACommand.Execute(AInputs, ARequestFilter, AResend);
    } catch (const std::exception& e) {
        const QString text =
            QStringLiteral("ExecuteCommand:Command=") + ACommand.Text() + QLatin1Char(';') + MessageOf(e);
        // Judged by the status, not by the text: a refused connection to a port such as 40312 must
        // not pass for an expired protocol session.
        const auto* restError = dynamic_cast<const EDSRestError*>(&e);
        if (restError && restError->StatusCode() == 403) {
            // The protocol session expired; the connection test opens a fresh one for the next call.
            LogEAndSave(text);
            // Renewed before the throw, because the true passed to EServerCallFailed tells
            // ExecuteCommand that a repeat can already use the new protocol session.
            Connection()->TestConnection();
            throw EServerCallFailed(ServerFailureOf(e), text, true);
        }
        zelvo::LogE(text);
        throw EServerCallFailed(ServerFailureOf(e), text);
    }
}

void TServerMethods1Client::Log(const QString& AType, const QString& AText)
{
    // Returning here also keeps logging from opening a session, which GetMethodRepeating would
    // otherwise do.
    if (!IsLogger)
        return;
    const QString sep(GFormatSettings.TimeSeparator);
    // The quotes make the separator literal text in Qt's format, so a letter in it is not read as
    // a time field. With ":" the time part reads like 14:07:09.042.
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh'%1'mm'%1'ss.zzz").arg(sep));
    const QString record = GetIni(QStringLiteral("app.serial.uid"), QString()) + QLatin1Char('|') + stamp +
                           QLatin1Char('|') + AType + QLatin1Char('|') + AText;
    GetMethodRepeating(KOpRemoteLog, record);
}

void TServerMethods1Client::LogI(const QString& AText)
{
    Log(QStringLiteral("I"), AText);
}

void TServerMethods1Client::LogW(const QString& AText)
{
    Log(QStringLiteral("W"), AText);
}

void TServerMethods1Client::LogE(const QString& AText)
{
    Log(QStringLiteral("E"), AText);
}

} // namespace zelvo
