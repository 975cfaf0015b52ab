/*
 * Turns decoded remote calls into replies. Dispatch checks the class, method and parameter count
 * and hands over to session handling, two string echoes or GetMethod, which picks an operation by
 * its identifier. Sessions live in FProgramSessions, keyed by token and guarded by FLock. A client
 * creates a session and then logs in through it before catalogue, purchase, check or cancel do any
 * work. Malformed calls throw THttpFailure and refused sessions throw runtime_error, while a
 * refused operation answers with an ordinary result text or an empty string.
 */
#include "OrvelUtils.h"
#include "RefServer.h"
#include "ServerCrypto.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <httplib.h>
#include <openssl/crypto.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace zelvo::refserver {

namespace {

// Operation identifiers of GetMethod, fixed by the client.
const QString KOpLogin = QStringLiteral("661e0559-a653-478e-a2cd-3174a4479e04");
const QString KOpCatalogue = QStringLiteral("e18d5367-3a50-4907-80a6-53da0a5e87d9");
const QString KOpBuy = QStringLiteral("8bd77aaa-356d-4a0a-8e2b-6b9fa92b13c0");
const QString KOpCheck = QStringLiteral("fbe591ad-c394-4c0e-96c8-3abcea1740c3");
const QString KOpCancel = QStringLiteral("a68858c6-6041-412a-8ac2-688647227147");
const QString KOpRemoteLog = QStringLiteral("7861867f-a46d-4e8b-b4c3-1be4c5446c0a");
const QString KOpVersionReport = QStringLiteral("A4E566C2-F1B6-2751-795A-B21A7B54BC3B");

// These texts are returned like any other result, not thrown, so a caller tells them from data by
// their content alone.
const std::string KInvalidSession = "Fehler: Sitzung ungültig.";
const std::string KNotLoggedIn = "Fehler: Nicht angemeldet.";
const std::string KBadParams = "Fehler: Parameter ungültig.";

using TWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The explicit length keeps texts with embedded zero bytes whole, where a plain C string would end
// early.
void Text(TWriter& w, const std::string& AText)
{
    w.String(AText.data(), static_cast<rapidjson::SizeType>(AText.size()));
}

// The caller has already written the key, so a missing value must still write null or the object
// would lack a value.
void OptText(TWriter& w, const std::optional<std::string>& AText)
{
    if (AText)
        Text(w, *AText);
    else
        w.Null();
}

// Pieces of a parameter text split at the first AMax - 1 "|"; the last piece keeps the rest.
std::vector<std::string> SplitParams(const std::string& AText, size_t AMax)
{
    // There is at least one piece, even for empty text, so callers may read pieces[0] unchecked.
    // With AMax 2, "a|b|c" gives "a" and "b|c".
    std::vector<std::string> pieces;
    size_t start = 0;
    while (pieces.size() + 1 < AMax) {
        const auto bar = AText.find('|', start);
        if (bar == std::string::npos)
            break;
        pieces.push_back(AText.substr(start, bar - start));
        start = bar + 1;
    }
    pieces.push_back(AText.substr(start));
    return pieces;
}

// Accepts digits only, so a sign, a blank or empty text yields nullopt and a result is never
// negative. The limit of 18 digits stays below the largest long long, so stoll cannot overflow.
// "007" gives 7.
std::optional<long long> ToNumber(const std::string& AText)
{
    if (AText.empty() || AText.size() > 18 || !std::all_of(AText.begin(), AText.end(), ::isdigit))
        return std::nullopt;
    return std::stoll(AText);
}

std::string Trimmed(const std::string& AText)
{
    return QString::fromStdString(AText).trimmed().toStdString();
}

// The milliseconds of the minute, the only clock the client's pass phrase carries.
int MillisOfMinute()
{
    const QTime now = QTime::currentTime();
    // Ranges from 0 to 59999: 12 seconds and 345 milliseconds give 12345, whatever the hour and
    // minute.
    return now.second() * 1000 + now.msec();
}

} // namespace

// Each branch calls need before it touches Params, which keeps the indexes below in range. Names
// are compared exactly, including case.
std::string TRefServer::Dispatch(const TCall& ACall)
{
    const TRestCall& rest = ACall.Rest;
    auto need = [&](size_t ACount) {
        if (rest.Params.size() != ACount)
            throw THttpFailure(400, rest.Method + ": expects " + std::to_string(ACount) +
                                        " parameters, got " + std::to_string(rest.Params.size()));
    };
    // This is the one DSAdmin method served; another method of that class falls through to the 404
    // for an unknown class.
    if (rest.ClassName == "DSAdmin" && rest.Method == "GetPlatformName") {
        need(0);
        return Options().PlatformName;
    }
    if (rest.ClassName != "TServerMethods1")
        throw THttpFailure(404, "Unknown class " + rest.ClassName);
    if (rest.Method == "CreateSession") {
        need(3);
        return CreateSession(ACall);
    }
    if (rest.Method == "ReleaseSession") {
        need(1);
        return ReleaseSession(rest.Params[0]);
    }
    if (rest.Method == "GetMethod") {
        need(3);
        return GetMethod(rest.Params[0], rest.Params[1], rest.Params[2]);
    }
    if (rest.Method == "PosGetTicket") {
        need(2);
        return PosGetTicket(rest.Params[0], rest.Params[1]);
    }
    if (rest.Method == "EchoString") {
        need(1);
        return rest.Params[0];
    }
    if (rest.Method == "ReverseString") {
        need(1);
        // Reversing whole code points keeps multi-byte characters intact, which reversing the
        // UTF-8 bytes would not: "aé" becomes "éa".
        auto chars = QString::fromStdString(rest.Params[0]).toUcs4();
        std::reverse(chars.begin(), chars.end());
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.data()), chars.size()).toStdString();
    }
    throw THttpFailure(404, "Unknown method " + rest.Method);
}

// A user starting with "sys/" takes the system path with its pass phrase. An application session
// starts without a login; its password is only kept as a fingerprint in the record, and OpLogin
// supplies the login later.
std::string TRefServer::CreateSession(const TCall& ACall)
{
    const std::string& user = ACall.Rest.Params[0];
    if (user.rfind("sys/", 0) == 0)
        return CreateSystemSession(ACall, user);
    if (!PlaysApp())
        throw std::runtime_error("CreateSession:Application sessions are not served here");

    const std::string& password = ACall.Rest.Params[1];
    const std::string token = RandomToken();
    // Without a "/" find returns npos and the whole user becomes the name; "anna/x" gives "anna".
    const std::string name = user.substr(0, user.find('/'));
    // One lock covers both containers, so no other holder of FLock sees the session without its
    // record.
    std::lock_guard lock(FLock);
    FProgramSessions[token] = {"app", name, std::nullopt};
    FSessionRecords.push_back(
        {"app", user, ACall.Rest.Params[2], password.empty() ? "" : Fingerprint(password)});
    return token;
}

// Checks in turn that the password decodes, that the phrase matches and that the time stamp is
// recent. Each refusal traces its own reason, but the caller gets the same "Access denied" for all
// three.
std::string TRefServer::CreateSystemSession(const TCall& ACall, const std::string& AUser)
{
    if (!PlaysSys())
        throw std::runtime_error("CreateSession:System sessions are not served here");
    // The password is "ss.zzz" (seconds and milliseconds of the client's clock)
    // and the pass phrase, encoded with the shared cipher. The time makes every
    // encoding different and limits how long a captured one is accepted.
    QString plain;
    try {
        plain = MyDecode(QString::fromStdString(ACall.Rest.Params[1]));
    } catch (const std::exception&) {
        Trace("system session refused: password does not decode");
        throw std::runtime_error("CreateSession:Access denied");
    }
    static const QRegularExpression KStamp(QStringLiteral("^(\\d\\d)\\.(\\d\\d\\d)"));
    const auto stamp = KStamp.match(plain);
    // The stamp "ss.zzz" takes six characters, so the phrase starts at index 6. For a shorter text
    // mid returns an empty string.
    const QByteArray phrase = plain.mid(6).toUtf8();
    const QByteArray expected = GetSysPassPhrase().toUtf8();
    // The sizes must be compared first, because CRYPTO_memcmp reads the same number of bytes from
    // both sides. Its running time does not depend on where the bytes differ.
    const bool phraseOk = stamp.hasMatch() && phrase.size() == expected.size() &&
                          CRYPTO_memcmp(phrase.constData(), expected.constData(), phrase.size()) == 0;
    if (!phraseOk) {
        Trace("system session refused: wrong pass phrase");
        throw std::runtime_error("CreateSession:Access denied");
    }
    const int sent = stamp.captured(1).toInt() * 1000 + stamp.captured(2).toInt();
    // The stamp carries no minute, so the distance is taken both ways round. A stamp of 59.900
    // against a clock at 0.100 gives 59800, and 60000 - 59800 leaves 200 ms.
    const int diff = std::abs(MillisOfMinute() - sent);
    if (std::min(diff, 60000 - diff) > Options().PassPhraseWindowSec * 1000) {
        Trace("system session refused: time stamp outside the window");
        throw std::runtime_error("CreateSession:Access denied");
    }

    // CreateSession has already seen the prefix "sys/", so four characters exist to skip. The
    // serial may be empty.
    const std::string serial = AUser.substr(4);
    const std::string token = RandomToken();
    {
        // The inner block releases FLock before the reply is built.
        std::lock_guard lock(FLock);
        FProgramSessions[token] = {"sys", AUser, std::nullopt};
        FSessionRecords.push_back({"sys", AUser, ACall.Rest.Params[2], ""});
    }
    return SystemSessionReply(ACall, token, serial);
}

// Builds "name=value" entries joined by "~". Offers for the exact serial, for its last character
// and for the whole platform are added independently, so one reply can carry all three and the
// choice is left to the client.
std::string TRefServer::SystemSessionReply(const TCall& ACall, const std::string& AToken,
                                           const std::string& ASerialUid)
{
    // The local copy gives the whole reply one consistent set of options and keeps the reference
    // to its offer valid.
    const TServerOptions options = Options();
    const TUpdateOffer& offer = options.Offer;
    // An address without a scheme names a file of the updates folder, reached
    // the way the client reached this server.
    auto address = [&](const std::string& AValue) {
        if (AValue.find("://") != std::string::npos)
            return AValue;
        // The scheme follows from whether a certificate is configured. Without a Host header the
        // server's own base address is used, with its scheme cut off after the three characters
        // "://".
        const std::string host = ACall.Request.get_header_value("Host");
        return (options.CertFile.empty() ? "http://" : "https://") +
               (host.empty() ? BaseUrl().substr(BaseUrl().find("://") + 3) : host) + "/updates/" +
               PercentEncode(AValue);
    };
    std::string reply = "session=" + AToken;
    reply += "~update.force=" + std::string(offer.Force ? "1" : "0");
    reply += "~update.confirm=" + std::string(offer.Confirm ? "1" : "0");
    if (const auto it = offer.BySerialUid.find(ASerialUid); it != offer.BySerialUid.end())
        reply += "~update.download." + ASerialUid + "=" + address(it->second);
    // An empty serial has no last character, and size() - 1 would wrap around.
    if (!ASerialUid.empty()) {
        const std::string suffix = ASerialUid.substr(ASerialUid.size() - 1);
        if (const auto it = offer.BySuffix.find(suffix); it != offer.BySuffix.end())
            reply += "~update.download." + offer.Platform + "." + suffix + "=" + address(it->second);
    }
    if (!offer.All.empty())
        reply += "~update.download." + offer.Platform + ".all=" + address(offer.All);
    return reply;
}

std::string TRefServer::ReleaseSession(const std::string& AToken)
{
    std::lock_guard lock(FLock);
    // erase returns the number of entries removed, so releasing the same token twice answers "ok"
    // and then the error text.
    return FProgramSessions.erase(AToken) ? "ok" : "Fehler: Sitzung unbekannt.";
}

// Looks up the session, refuses application operations on a server without that role, and then
// runs the operation. An unknown token is reported before the identifier is even looked at.
std::string TRefServer::GetMethod(const std::string& AToken, const std::string& AId,
                                  const std::string& AParams)
{
    TProgramSession session;
    {
        std::lock_guard lock(FLock);
        const auto it = FProgramSessions.find(AToken);
        if (it == FProgramSessions.end())
            return KInvalidSession;
        // The operation works on a copy, so FLock is not held during store access. Changes to the
        // copy are lost unless written back.
        session = it->second;
    }
    const QString id = QString::fromStdString(AId);
    const bool appOperation = SameText(id, KOpLogin) || SameText(id, KOpCatalogue) || SameText(id, KOpBuy) ||
                              SameText(id, KOpCheck) || SameText(id, KOpCancel);
    if (appOperation && !PlaysApp())
        return "Fehler: Operation wird hier nicht angeboten.";
    if (SameText(id, KOpLogin)) {
        // OpLogin takes FLock itself, so the lock here starts after it returns. The token is
        // looked up again because the session may have been released meanwhile; its login is then
        // dropped.
        std::string reply = OpLogin(session, AParams);
        std::lock_guard lock(FLock);
        if (const auto it = FProgramSessions.find(AToken); it != FProgramSessions.end())
            it->second.Login = session.Login;
        return reply;
    }
    if (SameText(id, KOpCatalogue))
        return OpCatalogue(session, AParams);
    if (SameText(id, KOpBuy))
        return OpBuy(session, AParams);
    if (SameText(id, KOpCheck))
        return OpCheck(session, AParams, false);
    if (SameText(id, KOpCancel))
        return OpCheck(session, AParams, true);
    if (SameText(id, KOpRemoteLog) || SameText(id, KOpVersionReport)) {
        // Only the system server's own clients report there.
        if (!PlaysSys() || session.Kind != "sys")
            return "Fehler: Nur mit System-Sitzung.";
        return SameText(id, KOpRemoteLog) ? OpRemoteLog(AParams) : OpVersionReport(AParams);
    }
    return "Fehler: Unbekannte Operation " + AId;
}

// Buys with the login stored in the session, from "kind|count". The count may be left out: "5"
// buys one ticket of kind 5, while "5|" has an empty count and is refused by Buy.
std::string TRefServer::PosGetTicket(const std::string& AToken, const std::string& AParams)
{
    std::optional<TLoginResult> login;
    {
        std::lock_guard lock(FLock);
        const auto it = FProgramSessions.find(AToken);
        if (it == FProgramSessions.end())
            return KInvalidSession;
        login = it->second.Login;
    }
    if (!login)
        return KNotLoggedIn;
    const auto pieces = SplitParams(AParams, 2);
    return Buy(*login, pieces[0], pieces.size() > 1 ? pieces[1] : "1");
}

std::string TRefServer::OpLogin(TProgramSession& ASession, const std::string& AParams)
{
    // Splitting at the last "|" lets the user name contain bars: "a|b|D" gives user "a|b" and
    // digest "D". Without a bar both stay empty and the store is not asked.
    const auto bar = AParams.rfind('|');
    const std::string user = Trimmed(AParams.substr(0, bar == std::string::npos ? 0 : bar));
    const std::string digest = bar == std::string::npos ? std::string() : AParams.substr(bar + 1);
    const auto login = user.empty() || digest.empty() ? std::nullopt : FStore->Login(user, digest);
    {
        std::lock_guard lock(FLock);
        // Failed attempts are recorded too, with a fingerprint in place of the digest.
        FLoginAttempts.push_back({user, login.has_value(), digest.empty() ? "" : Fingerprint(digest)});
    }
    // A failed login clears an earlier one, since GetMethod writes this value back to the session.
    ASession.Login = login;
    if (!login)
        return "Fehler: Benutzer oder Passwort falsch.";

    // Later operations demand these ids back: OpCatalogue and OpCheck the hotspot_id, OpBuy the
    // logindata_id.
    rapidjson::StringBuffer buffer;
    TWriter w(buffer);
    w.StartObject();
    w.Key("hotspot_id");
    w.Int64(login->HotspotId);
    w.Key("hotspot_name");
    Text(w, login->HotspotName);
    w.Key("logindata_id");
    w.Int64(login->LoginId);
    w.EndObject();
    return buffer.GetString();
}

std::string TRefServer::OpCatalogue(const TProgramSession& ASession, const std::string& AParams)
{
    if (!ASession.Login)
        return KNotLoggedIn;
    // Comparing an empty optional with a number counts as unequal, so unreadable text is refused
    // just like a foreign hotspot.
    if (ToNumber(Trimmed(AParams)) != ASession.Login->HotspotId)
        return "Fehler: Kein Zugriff auf diesen Hotspot.";
    rapidjson::StringBuffer buffer;
    TWriter w(buffer);
    std::vector<TTicketKind> kinds = FStore->TicketKinds(ASession.Login->HotspotId);
    // A negative limit means all kinds and 0 gives an empty array. The size comparison keeps
    // resize from padding a short catalogue with default entries.
    if (const int limit = Options().CatalogueLimit; limit >= 0 && static_cast<size_t>(limit) < kinds.size())
        kinds.resize(static_cast<size_t>(limit));
    w.StartArray();
    for (const TTicketKind& kind : kinds) {
        w.StartObject();
        w.Key("ticketart_id");
        w.Int64(kind.Id);
        w.Key("preis");
        Text(w, kind.Preis);
        w.Key("minuten");
        w.Int(kind.Minuten);
        w.Key("bemerkung");
        OptText(w, kind.Bemerkung);
        w.EndObject();
    }
    w.EndArray();
    return buffer.GetString();
}

std::string TRefServer::OpBuy(const TProgramSession& ASession, const std::string& AParams)
{
    if (!ASession.Login)
        return KNotLoggedIn;
    // Expects "kind|count|login id". The third piece keeps any further bars, so a fourth field
    // makes ToNumber fail and the call is refused.
    const auto pieces = SplitParams(AParams, 3);
    if (pieces.size() != 3 || ToNumber(pieces[2]) != ASession.Login->LoginId)
        return KBadParams;
    return Buy(*ASession.Login, pieces[0], pieces[1]);
}

// Shared by OpBuy and PosGetTicket, which both make sure of a login first. It accepts 1 to 10
// tickets, which also makes the cast to int lossless.
std::string TRefServer::Buy(const TLoginResult& ALogin, const std::string& AKind, const std::string& ACount)
{
    const auto kind = ToNumber(AKind);
    const auto count = ToNumber(ACount);
    if (!kind || !count || *count < 1 || *count > 10)
        return KBadParams;
    std::vector<std::string> codes;
    try {
        codes = FStore->BuyTickets(ALogin.HotspotId, *kind, static_cast<int>(*count), ALogin.LoginId);
    } catch (const TOperationError& e) {
        // A refusal by the store becomes the reply text; other exceptions pass on to the caller.
        return e.Text;
    }
    rapidjson::StringBuffer buffer;
    TWriter w(buffer);
    w.StartArray();
    for (const std::string& code : codes) {
        w.StartObject();
        w.Key("ticketcode");
        Text(w, code);
        w.EndObject();
    }
    w.EndArray();
    return buffer.GetString();
}

// Finds a ticket or, with ACancel, cancels it. A foreign hotspot, malformed parameters and an
// unknown code all give the same empty reply.
std::string TRefServer::OpCheck(const TProgramSession& ASession, const std::string& AParams, bool ACancel)
{
    if (!ASession.Login)
        return KNotLoggedIn;
    const auto pieces = SplitParams(AParams, 2);
    // A ticket of another hotspot is as unknown as a code nobody issued.
    if (pieces.size() != 2 || ToNumber(Trimmed(pieces[0])) != ASession.Login->HotspotId)
        return std::string();
    // Unlike the hotspot id, the code goes to the store untrimmed.
    const std::string code = pieces[1];
    const auto ticket = ACancel ? FStore->CancelTicket(ASession.Login->HotspotId, code)
                                : FStore->FindTicket(ASession.Login->HotspotId, code);
    if (!ticket)
        return std::string();

    rapidjson::StringBuffer buffer;
    TWriter w(buffer);
    w.StartObject();
    w.Key("id");
    w.Int64(ticket->Id);
    // The two replies differ in fields and order: only cancelling returns the code and
    // "storniert", only checking returns the creation and redemption values.
    if (ACancel) {
        w.Key("ticketcode");
        Text(w, ticket->Code);
        w.Key("storniert");
        OptText(w, ticket->Storniert);
        w.Key("storno");
        w.Int(ticket->Storno);
    } else {
        w.Key("storno");
        w.Int(ticket->Storno);
        w.Key("angelegt");
        Text(w, ticket->Angelegt);
        w.Key("eingeloest");
        OptText(w, ticket->Eingeloest);
        w.Key("abschlags_id");
        w.Null();
    }
    w.EndObject();
    return buffer.GetString();
}

std::string TRefServer::OpRemoteLog(const std::string& AParams)
{
    // Splits at the first three bars, so the log text itself may contain "|". Missing pieces stay
    // empty, and Record keeps the line as received.
    const auto pieces = SplitParams(AParams, 4);
    TRemoteLogRecord record;
    record.Received = TServerStore::Now();
    record.Serial = pieces[0];
    record.Time = pieces.size() > 1 ? pieces[1] : "";
    record.Type = pieces.size() > 2 ? pieces[2] : "";
    record.Text = pieces.size() > 3 ? pieces[3] : "";
    record.Record = AParams;
    FStore->AddRemoteLog(record);
    return "ok";
}

std::string TRefServer::OpVersionReport(const std::string& AParams)
{
    // Expects "version;time|serial": "1.2;10:00|S7" gives version "1.2", time "10:00" and serial
    // "S7". Without a semicolon the whole first piece is the version and the time stays empty.
    const auto pieces = SplitParams(AParams, 2);
    const auto semicolon = pieces[0].find(';');
    TVersionReport report;
    report.Received = TServerStore::Now();
    report.Version = pieces[0].substr(0, semicolon);
    report.Time = semicolon == std::string::npos ? "" : pieces[0].substr(semicolon + 1);
    report.Serial = pieces.size() > 1 ? pieces[1] : "";
    report.Record = AParams;
    // The check comes before the store call, so a report without version or serial leaves no
    // entry.
    if (report.Version.empty() || report.Serial.empty())
        return KBadParams;
    FStore->AddVersionReport(report);
    return "ok";
}

} // namespace zelvo::refserver
