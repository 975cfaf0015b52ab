/*
 * Carries out a remote method call as one HTTP GET: class, method and parameters become parts of
 * the URL path, and the reply is a JSON envelope around a single text. TDSRestConnection keeps the
 * HTTP client, created at the first request, and the protocol session id, which a reply may
 * replace and a failed status clears. Commands hold only their names and a pointer to the
 * connection, so it has to be alive whenever they execute. One lock is held for a whole request,
 * so calls from several threads go out one after another.
 */
#include "DSRestConnection.h"

#include "HttpClient.h"
#include "OrvelClasses.h"

#include <QMutexLocker>

namespace zelvo {

namespace {

// A server that does not answer within these times counts as unreachable; the operator then gets
// the diagnostic text instead of a busy indicator that never stops.
constexpr int KConnectTimeoutMs = 30000;
constexpr int KReadTimeoutMs = 120000;

bool IsHexDigit(char C)
{
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

bool MustEscape(unsigned char C)
{
    // Covers control characters, the space and everything above "~", which includes each byte of a
    // multi-byte UTF-8 character.
    if (C < '!' || C > '~')
        return true;
    switch (C) {
    // Left as it is, a "/" would split a parameter into two path segments, and "?" or "#" would
    // end the path. Characters such as "&", "=" and "+" pass unchanged.
    case '#':
    case '%':
    case '/':
    case ':':
    case '?':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

// The text after "dssession=" up to the first ","; empty when the header carries none.
QString PragmaSession(const QByteArray& APragma)
{
    static const QByteArray key = QByteArrayLiteral("dssession=");
    const qsizetype at = APragma.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    const qsizetype comma = APragma.indexOf(',', start);
    // For "dssession=12.34,x=1" start is 10 and comma is 15, so the five characters "12.34" are
    // taken. Without a comma the length -1 takes the rest.
    return QString::fromUtf8(APragma.mid(start, comma < 0 ? -1 : comma - start)).trimmed();
}

// The protocol session of a reply: from whichever "Pragma" header carries one, as a reply may
// send others (such as "no-cache") beside it.
QString ReplySession(const HttpResponse& AResponse)
{
    for (const auto& [name, value] : AResponse.headers) {
        if (name.compare("Pragma", Qt::CaseInsensitive) != 0)
            continue;
        if (const QString session = PragmaSession(value); !session.isEmpty())
            return session;
    }
    return {};
}

// Both read the body with the program's JSON reader, which refuses nesting deeper than any reply
// has instead of recursing once per level: a body of a million "[" ended the program.
QString ErrorMember(const QByteArray& ABody)
{
    const std::optional<TJsonValue> doc = TJsonValue::Parse(ABody);
    if (!doc || !doc->IsObject())
        return {};
    const TJsonValue* member = doc->Member(QStringLiteral("error"));
    if (!member)
        return {};
    if (member->Kind() == TJsonValue::TKind::String)
        return member->Text();
    // An error member that is not a string, such as an object, is shown as its JSON text.
    return QString::fromUtf8(member->ToJsonText());
}

// {"result":["<text>"]} -> <text>
QString ResultText(const QByteArray& ABody)
{
    const std::optional<TJsonValue> doc = TJsonValue::Parse(ABody);
    if (doc && doc->IsObject()) {
        const TJsonValue* member = doc->Member(QStringLiteral("result"));
        // Exactly one element is accepted, and it must be a string or null; null gives an empty
        // text. An empty array, two elements or a number as in {"result":[5]} end at the throw
        // below.
        if (member && member->IsArray() && member->Elements().size() == 1) {
            const TJsonValue& value = member->Elements().front();
            if (value.Kind() == TJsonValue::TKind::String)
                return value.Text();
            if (value.Kind() == TJsonValue::TKind::Null)
                return {};
        }
    }
    throw EDSRestError(QStringLiteral("The server's reply is not a result envelope"), EDSRestError::BadReply);
}

} // namespace

TDSRestConnection::TDSRestConnection(QObject* AOwner) : QObject(AOwner) {}

TDSRestConnection::~TDSRestConnection() = default;

QString TDSRestConnection::SessionId() const
{
    QMutexLocker lock(&FLock);
    return FSessionId;
}

void TDSRestConnection::SetSessionId(const QString& AValue)
{
    QMutexLocker lock(&FLock);
    FSessionId = AValue;
}

void TDSRestConnection::Reset()
{
    QMutexLocker lock(&FLock);
    // Only the HTTP client goes; the protocol session id is kept. The next request creates a new
    // client from the settings of that moment.
    FHttp.reset();
}

void TDSRestConnection::CloseConnection()
{
    QMutexLocker lock(&FLock);
    // The client object and its settings stay in place for the next request, unlike after Reset.
    if (FHttp)
        FHttp->disconnect();
}

QString TDSRestConnection::EncodeParam(const QString& AText)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = AText.toUtf8();
    QByteArray r;
    // In the worst case each byte grows to three characters.
    r.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // An escape that is already there is copied whole and not escaped again: "a%20b" stays as
        // it is, while in "50%" no two hex digits follow and the result is "50%25".
        if (c == '%' && i + 2 < bytes.size() && IsHexDigit(bytes[i + 1]) && IsHexDigit(bytes[i + 2])) {
            r.append(bytes.mid(i, 3));
            i += 2;
        } else if (MustEscape(c)) {
            r.append('%');
            // The high half of the byte comes first: "é" is C3 A9 in UTF-8 and becomes "%C3%A9".
            r.append(hex[c >> 4]);
            r.append(hex[c & 0x0F]);
        } else {
            r.append(static_cast<char>(c));
        }
    }
    return QString::fromLatin1(r);
}

QString TDSRestConnection::MethodUrl(const QString& AClassName, const QString& AMethodName,
                                     const QStringList& AParams, const QString& ARequestFilter) const
{
    QString url = FProtocol + QStringLiteral("://") + EncodeParam(FHost);
    if (FPort > 0)
        url += QLatin1Char(':') + QString::number(FPort);
    url += QStringLiteral("/datasnap/rest/") + AClassName + QLatin1Char('/') + AMethodName + QLatin1Char('/');
    // An empty parameter still adds its "/", so the ones after it keep their positions.
    for (const QString& param : AParams)
        url += EncodeParam(param) + QLatin1Char('/');
    // Apart from a missing "?" the filter is appended as given, so the caller has to escape it.
    if (!ARequestFilter.isEmpty())
        url +=
            ARequestFilter.startsWith(QLatin1Char('?')) ? ARequestFilter : QLatin1Char('?') + ARequestFilter;
    return url;
}

// Call it with FLock held, as Execute does: it reads and sets FHttp without locking.
HttpClient& TDSRestConnection::Http()
{
    if (!FHttp) {
        auto http = std::make_unique<HttpClient>();
        http->setProxy(FProxyHost, FProxyPort, FProxyUsername, FProxyPassword);
        http->setCaFile(FCaFile);
        http->setConnectTimeout(KConnectTimeoutMs);
        http->setReadTimeout(KReadTimeoutMs);
        http->setRequestHeader("Accept", "application/JSON");
        http->setRequestHeader("Content-Type", "text/plain;charset=UTF-8");
        // A date this far back keeps the server from answering "304 Not Modified" for anything
        // changed since then.
        http->setRequestHeader("If-Modified-Since", "Mon, 1 Oct 1990 05:00:00 GMT");
        http->setRequestHeader("Connection", "Keep-Alive");
        // Stored only after all settings are made, so an exception on the way leaves no
        // half-configured client behind.
        FHttp = std::move(http);
    }
    return *FHttp;
}

QString TDSRestConnection::Execute(const QString& AClassName, const QString& AMethodName,
                                   const QStringList& AParams, const QString& ARequestFilter)
{
    // Held until the reply has been read, because FHttp and FSessionId are used up to the last
    // line. SessionId, Reset and CloseConnection called from other threads wait that long.
    QMutexLocker lock(&FLock);
    const QString url = MethodUrl(AClassName, AMethodName, AParams, ARequestFilter);
    HttpClient& http = Http();
    // Set for each request, since the client is kept between calls and would otherwise go on
    // sending an earlier session.
    http.setRequestHeader("Pragma", FSessionId.isEmpty() ? QByteArray() : "dssession=" + FSessionId.toUtf8());

    HttpResponse response;
    try {
        response = http.get(url);
    } catch (const EHttpTimeout& e) {
        // No reply was read, so FSessionId stays as it was. The TimedOut code lets a caller tell
        // this case from other transport errors.
        throw EDSRestError(e.message(), EDSRestError::TimedOut);
    } catch (const Exception& e) {
        throw EDSRestError(e.message());
    }
    return ReadReply(response, FSessionId);
}

QString TDSRestConnection::ReadReply(const HttpResponse& AResponse, QString& ASessionId)
{
    // Only 200, 201 and 202 count as success; even a 204 is raised as an error. The status travels
    // in the exception, which is how a caller recognises a 403.
    if (AResponse.statusCode < 200 || AResponse.statusCode > 202) {
        // The server issues a new protocol session to the next request.
        ASessionId.clear();
        QString message = AResponse.statusLine;
        const QString error = ErrorMember(AResponse.body);
        if (!error.isEmpty())
            message += QStringLiteral(":\r\n") + error;
        throw EDSRestError(message, AResponse.statusCode);
    }
    // Stored before the body is read, so a new id is kept even if ResultText throws. A reply
    // without an id leaves the current one alone.
    const QString session = ReplySession(AResponse);
    if (!session.isEmpty())
        ASessionId = session;
    return ResultText(AResponse.body);
}

void TDSRestConnection::TestConnection()
{
    // Its destructor closes the connection whether Execute returns or throws. By then Execute has
    // released FLock, which CloseConnection takes again.
    struct TCloseAfterwards
    {
        TDSRestConnection* Connection;
        ~TCloseAfterwards() { Connection->CloseConnection(); }
    } close{this};
    if (Execute(QStringLiteral("DSAdmin"), QStringLiteral("GetPlatformName"), {}).isEmpty())
        throw EDSRestError(QStringLiteral("Unexpected server method result"), EDSRestError::BadReply);
}

TDSRestCommand::TDSRestCommand(TDSRestConnection* AConnection, const QString& AText)
    : FConnection(AConnection), FText(AText), FClassName(AText.section(QLatin1Char('.'), 0, 0)),
      FMethodName(AText.section(QLatin1Char('.'), 1))
{
    // "DSAdmin.GetPlatformName" is split at its first dot, and anything behind that dot belongs to
    // the method. A text without a dot leaves the method name empty and fails here.
    ZASSERT(FConnection && !FClassName.isEmpty() && !FMethodName.isEmpty());
}

QString TDSRestCommand::Execute(const QStringList& AInputs, const QString& ARequestFilter)
{
    return FConnection->Execute(FClassName, FMethodName, AInputs, ARequestFilter);
}

TDSAdminRestClient::TDSAdminRestClient(TDSRestConnection* ARestConnection, bool AInstanceOwner)
    : FConnection(ARestConnection), FInstanceOwner(AInstanceOwner)
{
    ZASSERT(FConnection);
}

TDSAdminRestClient::~TDSAdminRestClient() = default;

QString TDSAdminRestClient::GetPlatformName(const QString& ARequestFilter)
{
    // Calls the same remote method as TestConnection, but leaves the connection open and returns
    // an empty name instead of raising an error.
    if (!FGetPlatformNameCommand)
        FGetPlatformNameCommand =
            std::make_unique<TDSRestCommand>(FConnection, QStringLiteral("DSAdmin.GetPlatformName"));
    return FGetPlatformNameCommand->Execute({}, ARequestFilter);
}

} // namespace zelvo
