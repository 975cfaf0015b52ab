#include "DSRestConnection.h"

#include "HttpClient.h"
#include "OrvelClasses.h"

#include <QMutexLocker>
#include <algorithm>
#include <array>
#include <optional>
#include <rapidjson/reader.h>
#include <string_view>

namespace zelvo {

namespace {

// A server that does not answer within these times counts as unreachable; the operator then gets
// the diagnostic text instead of a busy indicator that never stops.
constexpr int KConnectTimeoutMs = 30000;
constexpr int KReadTimeoutMs = 120000;

template <typename TUnit> bool IsHexDigit(TUnit C)
{
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

// The bytes sent as "%XX": below '!', above '~', and # % / : ? \ ^ ` { | }.
constexpr std::array<bool, 256> KEscaped = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = c < '!' || c > '~';
    for (const char c : std::string_view("#%/:?\\^`{|}"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool IsAscii(QStringView AText)
{
    return std::all_of(AText.begin(), AText.end(), [](QChar AChar) { return AChar.unicode() < 0x80; });
}

// Writes the percent-encoding of AUnits (UTF-8 bytes, or UTF-16 units that are all ASCII) to AOut
// and returns the end of what it wrote, at most three characters a unit.
template <typename TUnit> char* EncodeUnits(const TUnit* AUnits, qsizetype ALength, char* AOut)
{
    static const char hex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < ALength; ++i) {
        const auto c = static_cast<unsigned char>(AUnits[i]);
        if (c == '%' && i + 2 < ALength && IsHexDigit(AUnits[i + 1]) && IsHexDigit(AUnits[i + 2])) {
            AOut = std::copy_n(AUnits + i, 3, AOut);
            i += 2;
        } else if (KEscaped[c]) {
            *AOut++ = '%';
            *AOut++ = hex[c >> 4];
            *AOut++ = hex[c & 0x0F];
        } else {
            *AOut++ = static_cast<char>(c);
        }
    }
    return AOut;
}

// Appends the percent-encoded UTF-8 bytes of AText (see EncodeParam). Parameters are mostly
// ASCII (session tokens, ids, hashes), which are encoded without a UTF-8 copy first.
void AppendEncoded(QByteArray& AOut, QStringView AText)
{
    const bool ascii = IsAscii(AText);
    const QByteArray utf8 = ascii ? QByteArray() : AText.toUtf8();
    const qsizetype length = ascii ? AText.size() : utf8.size();
    const qsizetype start = AOut.size();
    AOut.resize(start + 3 * length);
    char* out = AOut.data() + start;
    char* end = ascii ? EncodeUnits(AText.utf16(), length, out) : EncodeUnits(utf8.constData(), length, out);
    AOut.truncate(end - AOut.constData());
}

// Appends the UTF-8 bytes of AText; ASCII, as names and most parameters are, without a copy first.
void AppendUtf8(QByteArray& AOut, QStringView AText)
{
    if (!IsAscii(AText)) {
        AOut += AText.toUtf8();
        return;
    }
    const qsizetype start = AOut.size();
    AOut.resize(start + AText.size());
    std::transform(AText.begin(), AText.end(), AOut.data() + start,
                   [](QChar AChar) { return static_cast<char>(AChar.unicode()); });
}

// The text after "dssession=" up to the first ","; empty when the header carries none.
QByteArrayView PragmaSession(QByteArrayView APragma)
{
    constexpr QByteArrayView key("dssession=");
    const qsizetype at = APragma.indexOf(key);
    if (at < 0)
        return {};
    const QByteArrayView rest = APragma.sliced(at + key.size());
    const qsizetype comma = rest.indexOf(',');
    return (comma < 0 ? rest : rest.first(comma)).trimmed();
}

// Takes the protocol session of a reply into ASessionId: from whichever "Pragma" header carries
// one, as a reply may send others (such as "no-cache") beside it. Most replies repeat the session
// the client has, which is then kept as it is.
void TakeReplySession(const HttpResponse& AResponse, QString& ASessionId)
{
    for (const auto& [name, value] : AResponse.headers) {
        if (name.size() != 6 || name.compare("Pragma", Qt::CaseInsensitive) != 0)
            continue;
        const QByteArrayView bytes = PragmaSession(value);
        // An ASCII session equal to the one the client has is left as it is, without a copy.
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char AByte) { return AByte > 0; });
        if (ascii && !bytes.isEmpty() && ASessionId == QLatin1StringView(bytes))
            return;
        const QString session = QString::fromUtf8(bytes).trimmed();
        if (session.isEmpty())
            continue;
        ASessionId = session;
        return;
    }
}

// Read with the program's JSON reader, which refuses nesting deeper than any reply has instead
// of recursing once per level: a body of a million "[" ended the program.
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

// Reads the result envelope {"result":[<text>]} of a reply in one pass, without building the
// document: every remote call's reply goes through it. The text is judged as the program's JSON
// reader judges it (the same flags and depth limit); the first member "result" counts, and its
// array must hold exactly one string or null. A value that breaks the form ends the reading.
class TResultEnvelope : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TResultEnvelope>
{
public:
    static constexpr unsigned KFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;

    // Numbers and booleans.
    bool Default() { return Scalar(false); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return Scalar(false); }
    bool Null() { return Scalar(true); }
    bool String(const char* AText, rapidjson::SizeType ALength, bool)
    {
        if (FState == TState::InResult)
            FText = QString::fromUtf8(AText, ALength);
        return Scalar(true);
    }
    bool Key(const char* AText, rapidjson::SizeType ALength, bool)
    {
        if (FDepth == 1 && FState == TState::BeforeResult && std::string_view(AText, ALength) == "result")
            FState = TState::ResultNext;
        return true;
    }
    bool StartObject() { return Open(false); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(true); }
    bool EndArray(rapidjson::SizeType AElements)
    {
        if (FDepth == 2 && FState == TState::InResult)
            FState = AElements == 1 ? TState::Done : TState::Broken;
        return Close();
    }

    // The result text once the whole reply was read; no value when it is not the envelope.
    std::optional<QString> Result() const
    {
        return FState == TState::Done ? std::optional<QString>(FText) : std::nullopt;
    }

private:
    enum class TState
    {
        BeforeResult,
        ResultNext, // the next value is the first "result" member's
        InResult,   // inside its array
        Done,
        Broken
    };

    // AUsable: a string or null, the one kind the result array may hold.
    bool Scalar(bool AUsable)
    {
        if (FDepth == 0 || FState == TState::ResultNext ||
            (FState == TState::InResult && FDepth == 2 && (!AUsable || ++FElements > 1)))
            FState = TState::Broken;
        return FState != TState::Broken;
    }
    bool Open(bool AArray)
    {
        if (FDepth >= KMaxJsonDepth)
            return false;
        if (FState == TState::ResultNext)
            FState = AArray ? TState::InResult : TState::Broken;
        else if ((FDepth == 0 && AArray) || (FState == TState::InResult && FDepth == 2))
            FState = TState::Broken;
        ++FDepth;
        return FState != TState::Broken;
    }
    bool Close()
    {
        --FDepth;
        return true;
    }

    TState FState = TState::BeforeResult;
    int FDepth = 0;
    int FElements = 0;
    QString FText;
};

// {"result":["<text>"]} -> <text>. Read in place: the reader decodes each string where it stands
// (half the time of decoding into a buffer of its own), which leaves ABody garbled. It ends at a
// zero byte, as it would reading from a buffer of its own.
QString ResultText(QByteArray& ABody)
{
    rapidjson::InsituStringStream stream(ABody.data());
    // The reader's own stack starts in a buffer here instead of on the heap.
    char stack[1024];
    rapidjson::MemoryPoolAllocator<> stackAllocator(stack, sizeof stack);
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> reader(
        &stackAllocator);
    TResultEnvelope envelope;
    const bool parsed =
        !reader.Parse<TResultEnvelope::KFlags | rapidjson::kParseInsituFlag>(stream, envelope).IsError();
    if (const std::optional<QString> text = envelope.Result(); parsed && text)
        return *text;
    throw EDSRestError(QStringLiteral("The server's reply is not a result envelope"), EDSRestError::BadReply);
}

} // namespace

TDSRestConnection::TDSRestConnection(QObject* AOwner)
    : QObject(AOwner), FConnectTimeoutMs(KConnectTimeoutMs), FReadTimeoutMs(KReadTimeoutMs)
{
    BuildUrlBase();
}

void TDSRestConnection::SetProtocol(const QString& AValue)
{
    FProtocol = AValue;
    BuildUrlBase();
}

void TDSRestConnection::SetHost(const QString& AValue)
{
    FHost = AValue;
    BuildUrlBase();
}

void TDSRestConnection::SetPort(int AValue)
{
    FPort = AValue;
    BuildUrlBase();
}

void TDSRestConnection::BuildUrlBase()
{
    FUrlBase = FProtocol.toUtf8() + "://";
    AppendEncoded(FUrlBase, FHost);
    if (FPort > 0)
        FUrlBase += ':' + QByteArray::number(FPort);
    FUrlBase += "/datasnap/rest/";
}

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
    QMutexLocker http(&FHttpLock);
    FHttp.reset();
}

void TDSRestConnection::AbortCalls()
{
    FCallsAborted = true;
    QMutexLocker http(&FHttpLock);
    if (FHttp)
        FHttp->abort();
}

void TDSRestConnection::AllowCalls()
{
    FCallsAborted = false;
}

void TDSRestConnection::SetTimeouts(int AConnectMs, int AReadMs)
{
    QMutexLocker lock(&FLock);
    FConnectTimeoutMs = AConnectMs;
    FReadTimeoutMs = AReadMs;
    if (FHttp) {
        FHttp->setConnectTimeout(AConnectMs);
        FHttp->setReadTimeout(AReadMs);
    }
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
    QByteArray r;
    AppendEncoded(r, AText);
    return QString::fromLatin1(r);
}

QString TDSRestConnection::MethodUrl(const QString& AClassName, const QString& AMethodName,
                                     const QStringList& AParams, const QString& ARequestFilter) const
{
    // Built as bytes in one buffer: the address of every remote call.
    qsizetype size = FUrlBase.size() + AClassName.size() + AMethodName.size() + ARequestFilter.size() + 3;
    for (const QString& param : AParams)
        size += 3 * param.size() + 1;
    QByteArray url;
    url.reserve(size);
    url += FUrlBase;
    AppendUtf8(url, AClassName);
    url += '/';
    AppendUtf8(url, AMethodName);
    url += '/';
    for (const QString& param : AParams) {
        AppendEncoded(url, param);
        url += '/';
    }
    if (!ARequestFilter.isEmpty()) {
        if (!ARequestFilter.startsWith(QLatin1Char('?')))
            url += '?';
        AppendUtf8(url, ARequestFilter);
    }
    return QString::fromUtf8(url);
}

HttpClient& TDSRestConnection::Http()
{
    if (!FHttp) {
        auto http = std::make_unique<HttpClient>();
        http->setProxy(FProxyHost, FProxyPort, FProxyUsername, FProxyPassword);
        http->setCaFile(FCaFile);
        http->setConnectTimeout(FConnectTimeoutMs);
        http->setReadTimeout(FReadTimeoutMs);
        http->setRequestHeader("Accept", "application/JSON");
        http->setRequestHeader("Content-Type", "text/plain;charset=UTF-8");
        http->setRequestHeader("If-Modified-Since", "Mon, 1 Oct 1990 05:00:00 GMT");
        http->setRequestHeader("Connection", "Keep-Alive");
        QMutexLocker guard(&FHttpLock);
        FHttp = std::move(http);
    }
    return *FHttp;
}

QString TDSRestConnection::Execute(const QString& AClassName, const QString& AMethodName,
                                   const QStringList& AParams, const QString& ARequestFilter,
                                   HttpResend AResend)
{
    QMutexLocker lock(&FLock);
    if (FCallsAborted)
        throw EDSRestError(QStringLiteral("The program is closing; the call was not sent"));
    const QString url = MethodUrl(AClassName, AMethodName, AParams, ARequestFilter);
    HttpClient& http = Http();
    if (FPragmaSession != FSessionId) {
        FPragmaSession = FSessionId;
        FPragma = FSessionId.isEmpty() ? QByteArray() : "dssession=" + FSessionId.toUtf8();
    }
    http.setRequestHeader("Pragma", FPragma);

    HttpResponse response;
    try {
        response = http.get(url, AResend);
    } catch (const EHttpTimeout& e) {
        throw EDSRestError(e.message(), EDSRestError::TimedOut);
    } catch (const Exception& e) {
        throw EDSRestError(e.message());
    }
    return ReadReply(std::move(response), FSessionId);
}

QString TDSRestConnection::ReadReply(HttpResponse AResponse, QString& ASessionId)
{
    if (AResponse.statusCode < 200 || AResponse.statusCode > 202) {
        // The server issues a new protocol session to the next request.
        ASessionId.clear();
        QString message = AResponse.statusLine;
        const QString error = ErrorMember(AResponse.body);
        if (!error.isEmpty())
            message += QStringLiteral(":\r\n") + error;
        throw EDSRestError(message, AResponse.statusCode);
    }
    TakeReplySession(AResponse, ASessionId);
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

QString TDSRestCommand::Execute(const QStringList& AInputs, const QString& ARequestFilter, HttpResend AResend)
{
    return FConnection->Execute(FClassName, FMethodName, AInputs, ARequestFilter, AResend);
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
