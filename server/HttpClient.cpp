/*
 * Sends HTTP requests through one libcurl easy handle and turns libcurl's callbacks and result
 * codes into an HttpResponse or an exception. The request methods choose the HTTP method and keep
 * an HttpTransfer on their stack; perform publishes it through FTransfer, runs the blocking
 * transfer and clears the pointer again. During the transfer onHeader, onWrite and onProgress fill
 * that state and stop libcurl by their return values, leaving flags from which perform picks the
 * exception. Options stay on the handle between requests, so setters mark them as changed and the
 * next perform applies them all. Cookies live in a share object, which outlasts the handles that
 * disconnect replaces.
 */
#include "HttpClient.h"

#include "CurlLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <charconv>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <openssl/x509.h>

namespace zelvo {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl writes up to CURL_ERROR_SIZE bytes into the buffer given as CURLOPT_ERRORBUFFER, while
// the header fixes the array at 256 without including curl.h. A larger constant must stop the
// build, not overrun the array.
static_assert(CURL_ERROR_SIZE <= 256, "HttpClient::FErrorText holds libcurl's failure text");

CURL* curlOf(void* AHandle)
{
    return static_cast<CURL*>(AHandle);
}

// Scheme, host and port only: paths of remote calls carry session tokens and password hashes,
// which must not reach logs through error texts.
QString describeTarget(const char* AMethod, const QString& AUrl)
{
    const QUrl url(AUrl);
    // Port 8080 with the path /a/b and a query keeps scheme, host and port and loses the rest, as
    // well as any user name and password in front of the host.
    const QString where =
        url.isValid()
            ? url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                  .toString()
            : QStringLiteral("(invalid address)");
    return QStringLiteral("HttpClient:%1 %2").arg(QLatin1String(AMethod), where);
}

bool isFollowedRedirect(int AStatus)
{
    // onHeader uses this to tell a redirect that libcurl will follow from the final reply. Other
    // 3xx codes, 304 for example, count as final there.
    return AStatus == 301 || AStatus == 302 || AStatus == 303 || AStatus == 307 || AStatus == 308;
}

// The caller owns the returned list and frees it with slist_free_all. slist_append copies each
// string, so the temporaries built here may go at once.
curl_slist* headerList(const HttpHeaders& AHeaders)
{
    curl_slist* list = nullptr;
    for (const auto& [name, value] : AHeaders)
        list = Curl().slist_append(list, (name + ": " + value).constData());
    // No "Expect: 100-continue" round trip before request bodies.
    return Curl().slist_append(list, "Expect:");
}

} // namespace

// State of one request, shared with the libcurl callbacks.
struct HttpTransfer
{
    CURL* curl = nullptr;
    const HttpProgress* progress = nullptr;
    const std::atomic_bool* abort = nullptr;
    bool followRedirects = true;
    int readTimeout = 0;
    HttpResponse response;
    QFile* file = nullptr;
    QString fileError;
    // Set at the blank line that ends a header block; until then no progress is reported.
    bool bodyIsFinal = false;
    bool chunked = false;
    // Content-Length of the current reply, 0 when unknown. Each new status line resets it, so a
    // redirect's length never counts for the final body.
    qint64 total = 0;
    qint64 received = 0;
    // This flag, timedOut and fileError record why a callback stopped the transfer; libcurl's own
    // code would say only that a callback did.
    bool cancelled = false;
    bool timedOut = false;
    // Header lines and body pieces received; the progress callback notes when that last changed,
    // so that the callbacks for the data need not read the clock.
    quint64 arrivals = 0;
    // The value of arrivals at the last look of onProgress; a difference means that data came in
    // between.
    quint64 arrivalsSeen = 0;
    Clock::time_point lastActivity = Clock::now();

    // Without a progress function the transfer goes on. A refusal sets cancelled, and the calling
    // callback must then return a value that makes libcurl stop.
    bool report()
    {
        if (*progress && !(*progress)(received, total)) {
            cancelled = true;
            return false;
        }
        return true;
    }
};

namespace {

// The callbacks get the address of HttpClient::FTransfer, set once on the handle.
HttpTransfer* transferOf(void* AUser)
{
    // One more level of pointer lets each request have its own HttpTransfer while the handle keeps
    // a fixed address. It is valid only inside easy_perform, since perform sets FTransfer to null
    // afterwards.
    return *static_cast<HttpTransfer**>(AUser);
}

// A decimal number as digits alone; 0 when there is none.
template <typename TNumber> TNumber decimal(QByteArrayView AText)
{
    // from_chars stops at the first character that is no digit and leaves the value at 0 when the
    // text does not start with a number or the number does not fit the type.
    TNumber value = 0;
    std::from_chars(AText.data(), AText.data() + AText.size(), value);
    return value;
}

// libcurl calls this once per complete header line. Returning anything but the length received
// makes the transfer fail.
size_t onHeader(char* AData, size_t ASize, size_t ACount, void* AUser)
{
    HttpTransfer* transfer = transferOf(AUser);
    const size_t length = ASize * ACount;
    ++transfer->arrivals;
    // Read in place: a reply's header lines come at every request.
    const QByteArrayView line = QByteArrayView(AData, static_cast<qsizetype>(length)).trimmed();
    HttpResponse& response = transfer->response;

    if (line.size() >= 5 && std::memcmp(line.data(), "HTTP/", 5) == 0) {
        // A new reply begins: an interim one, a redirect, or the final one.
        response.statusLine = QString::fromLatin1(line);
        // For "HTTP/1.1 404 Not Found" the space is at 8, the rest is "404 Not Found" and its
        // first space at 3, which gives 404. Without a reason phrase the whole rest is taken as
        // the number.
        const qsizetype space = line.indexOf(' ');
        const QByteArrayView rest = space < 0 ? QByteArrayView() : line.sliced(space + 1);
        const qsizetype end = rest.indexOf(' ');
        response.statusCode = decimal<int>(end < 0 ? rest : rest.first(end));
        // Everything collected from an earlier reply goes, so the caller gets the headers and body
        // of the last one only.
        response.headers.clear();
        response.headers.reserve(16);
        response.body.clear();
        transfer->bodyIsFinal = false;
        transfer->chunked = false;
        transfer->total = 0;
        return length;
    }
    // A blank line ends the header block. Interim 1xx replies and followed redirects are not
    // final; for the final one the first report has 0 bytes received, so the progress function
    // learns the length before any body arrives and can still refuse.
    if (line.isEmpty()) {
        const int status = response.statusCode;
        const bool followed =
            transfer->followRedirects && isFollowedRedirect(status) && response.hasHeader("Location");
        transfer->bodyIsFinal = status >= 200 && !followed;
        if (transfer->bodyIsFinal) {
            transfer->received = 0;
            // The length of a chunked body is not announced, so a Content-Length sent along with
            // it is not reported as the total.
            if (transfer->chunked)
                transfer->total = 0;
            if (!transfer->report())
                return 0;
        }
        return length;
    }
    const auto* colonAt = static_cast<const char*>(std::memchr(line.data(), ':', size_t(line.size())));
    const qsizetype colon = colonAt ? colonAt - line.data() : -1;
    // A line without a colon, or with nothing before it, is skipped. The views point into
    // libcurl's buffer, which is valid only during this call, so name and value are copied.
    if (colon > 0) {
        const QByteArrayView name = line.first(colon).trimmed();
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        response.headers.append({name.toByteArray(), value.toByteArray()});
        // Comparing the sizes first (14 and 17 characters) spares the caseless comparison for
        // nearly all other headers.
        if (name.size() == 14 && name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            transfer->total = decimal<qint64>(value);
        else if (name.size() == 17 && name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 &&
                 value.contains("chunked"))
            transfer->chunked = true;
    }
    return length;
}

size_t onWrite(char* AData, size_t ASize, size_t ACount, void* AUser)
{
    HttpTransfer* transfer = transferOf(AUser);
    const qint64 length = static_cast<qint64>(ASize) * static_cast<qint64>(ACount);
    ++transfer->arrivals;
    HttpResponse& response = transfer->response;
    // Only a 2xx body goes to the file. The body of any other reply is collected in memory, which
    // is why a failed download leaves the file empty.
    if (transfer->file && response.isSuccess()) {
        // QFile buffers, so a full disk may show here or only at the flush in download. Returning
        // 0 stops libcurl, and perform then reports fileError.
        if (transfer->file->write(AData, length) != length) {
            transfer->fileError = QStringLiteral("cannot write the file %1: %2")
                                      .arg(transfer->file->fileName(), transfer->file->errorString());
            return 0;
        }
    } else {
        response.body.append(AData, length);
    }
    transfer->received += length;
    if (transfer->bodyIsFinal && !transfer->report())
        return 0;
    return static_cast<size_t>(length);
}

// libcurl calls this regularly during a transfer, about once a second even when nothing arrives,
// so an abort or a time-out takes effect with about that delay. A return value other than 0 stops
// the transfer.
int onProgress(void* AUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    HttpTransfer* transfer = transferOf(AUser);
    if (*transfer->abort) {
        transfer->cancelled = true;
        return 1;
    }
    if (transfer->readTimeout <= 0)
        return 0;
    // Silence counts only once the connection (tunnel and TLS included) stands.
    curl_off_t pretransfer = 0;
    // The time is 0 while the connection is still being made, and each call in that phase moves
    // lastActivity on, so a slow connect never counts as silence.
    Curl().easy_getinfo(transfer->curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    const auto now = Clock::now();
    if (pretransfer == 0 || transfer->arrivals != transfer->arrivalsSeen) {
        transfer->arrivalsSeen = transfer->arrivals;
        transfer->lastActivity = now;
        return 0;
    }
    // With a time-out of 120000 ms and the last arrival noted at second 10, the first call after
    // second 130 stops the transfer.
    if (now - transfer->lastActivity > std::chrono::milliseconds(transfer->readTimeout)) {
        transfer->timedOut = true;
        return 1;
    }
    return 0;
}

// libcurl calls this for a new TLS context before the handshake. The file's certificates are added
// to the store already there, so the system's authorities stay trusted; an unreadable file fails
// the connection.
CURLcode onSslContext(CURL*, void* ASslCtx, void* AUser)
{
    X509_STORE* store = Curl().ssl_ctx_get_cert_store(static_cast<SSL_CTX*>(ASslCtx));
    const QByteArray& path = *static_cast<const QByteArray*>(AUser);
    if (!store || Curl().x509_store_load_file(store, path.constData()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

} // namespace

// An absent header and one with an empty value give the same result; hasHeader tells them apart.
QByteArray HttpResponse::header(const QByteArray& AName) const
{
    for (const auto& [name, value] : headers)
        if (name.compare(AName, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool HttpResponse::hasHeader(const QByteArray& AName) const
{
    for (const auto& entry : headers)
        if (entry.first.compare(AName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

HttpClient::HttpClient()
{
    FShare = Curl().share_init();
    // Only cookies are shared. Connections stay with the easy handle, so cleaning it up closes
    // them.
    Curl().share_setopt(static_cast<CURLSH*>(FShare), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    disconnect();
}

// The handle goes first because it still refers to the header list and the share; libcurl refuses
// to free a share that a handle is using.
HttpClient::~HttpClient()
{
    Curl().easy_cleanup(curlOf(FCurl));
    Curl().slist_free_all(FHeaderList);
    Curl().share_cleanup(static_cast<CURLSH*>(FShare));
}

void HttpClient::disconnect()
{
    // The easy handle owns the connection cache; the share keeps the cookies across handles.
    if (FCurl)
        Curl().easy_cleanup(curlOf(FCurl));
    FCurl = Curl().easy_init();
    if (!FCurl)
        throw Exception(QStringLiteral("HttpClient: libcurl could not create a handle"));
    Curl().easy_setopt(curlOf(FCurl), CURLOPT_SHARE, FShare);
    // Setting this option turns on libcurl's cookie engine, which is off by default.
    Curl().easy_setopt(curlOf(FCurl), CURLOPT_COOKIEFILE, "");
    // A new handle has libcurl's defaults, so all settings must be applied again before its first
    // request.
    changed();
}

void HttpClient::setProxy(const QString& AHost, int APort, const QString& AUserName, const QString& APassword)
{
    // Blanks around the name are dropped, so a host of blanks alone means a direct connection.
    FProxyHost = AHost.trimmed();
    FProxyPort = APort;
    FProxyUserName = AUserName;
    FProxyPassword = APassword;
    changed();
}

void HttpClient::setFollowRedirects(bool AFollow, int AMaxRedirects)
{
    FFollowRedirects = AFollow;
    FMaxRedirects = AMaxRedirects;
    changed();
}

void HttpClient::setConnectTimeout(int AMilliseconds)
{
    FConnectTimeout = qMax(0, AMilliseconds);
    changed();
}

void HttpClient::setReadTimeout(int AMilliseconds)
{
    // No changed() is needed: the read time-out is no libcurl option here. perform copies it into
    // the transfer and onProgress enforces it.
    FReadTimeout = qMax(0, AMilliseconds);
}

void HttpClient::setUserAgent(const QString& AUserAgent)
{
    FUserAgent = AUserAgent;
    changed();
}

void HttpClient::setCaFile(const QString& AFileName)
{
    FCaFile = AFileName;
    // Kept as a member because onSslContext receives its address and reads it at each new TLS
    // connection.
    FCaFileName = QFile::encodeName(AFileName);
    changed();
}

void HttpClient::setRequestHeader(const QByteArray& AName, const QByteArray& AValue)
{
    qsizetype i = 0;
    while (i < FRequestHeaders.size() && FRequestHeaders[i].first.compare(AName, Qt::CaseInsensitive) != 0)
        ++i;
    // Returns when nothing would change: the same value again, or the removal of a header that is
    // not set. The built header list then stays in use.
    if (i < FRequestHeaders.size() ? FRequestHeaders[i].second == AValue : AValue.isEmpty())
        return;
    if (i == FRequestHeaders.size())
        FRequestHeaders.append({AName, AValue});
    else if (AValue.isEmpty())
        FRequestHeaders.removeAt(i);
    else
        FRequestHeaders[i].second = AValue;
    // The handle may still point to the freed list. That holds only because perform sets
    // CURLOPT_HTTPHEADER anew before each transfer.
    Curl().slist_free_all(FHeaderList);
    FHeaderList = nullptr;
}

QByteArray HttpClient::requestHeader(const QByteArray& AName) const
{
    for (const auto& [name, value] : FRequestHeaders)
        if (name.compare(AName, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void HttpClient::setProgress(HttpProgress AProgress)
{
    FProgress = std::move(AProgress);
}

void HttpClient::abort()
{
    // Only the atomic flag is touched, as a libcurl handle must not be used by two threads at
    // once. Set between requests it has no effect, because perform clears it at the start.
    FAbort = true;
}

HttpResponse HttpClient::get(const QString& AUrl, HttpResend AResend)
{
    HttpTransfer transfer;
    CURL* curl = curlOf(FCurl);
    // Must be set for each GET: the handle keeps its last method, and perform's reset of
    // CURLOPT_POSTFIELDS selects POST in libcurl.
    Curl().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (AResend == HttpResend::Allowed)
        return perform("GET", AUrl, transfer);
    // libcurl has no switch for its resend: it sends a request again only when the connection
    // was reused and died before any byte of the reply came. A new connection (FRESH_CONNECT) is
    // therefore never resent; it is closed afterwards (FORBID_REUSE), so that requests of this
    // kind never share one and no connection of theirs lingers in the cache.
    Curl().easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    Curl().easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // These options would stay on the handle and end keep-alive for later requests, so the guard
    // resets them even when perform throws.
    const auto reset = qScopeGuard([curl] {
        Curl().easy_setopt(curl, CURLOPT_FRESH_CONNECT, 0L);
        Curl().easy_setopt(curl, CURLOPT_FORBID_REUSE, 0L);
    });
    return perform("GET", AUrl, transfer);
}

HttpResponse HttpClient::post(const QString& AUrl, const QByteArray& ABody, const QByteArray& AContentType)
{
    HttpTransfer transfer;
    CURL* curl = curlOf(FCurl);
    Curl().easy_setopt(curl, CURLOPT_POST, 1L);
    // The explicit size lets the body contain zero bytes. libcurl does not copy the data, so ABody
    // must stay unchanged until perform returns.
    Curl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ABody.size()));
    Curl().easy_setopt(curl, CURLOPT_POSTFIELDS, ABody.constData());
    return perform("POST", AUrl, transfer, {{"Content-Type", AContentType}});
}

HttpResponse HttpClient::download(const QString& AUrl, const QString& AFileName)
{
    // The file is opened before the request, so an address that cannot be reached still leaves an
    // empty file, while an unwritable path fails before anything is sent.
    QFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("HttpClient:Download: cannot create the file %1: %2")
                            .arg(AFileName, file.errorString()));
    HttpTransfer transfer;
    transfer.file = &file;
    Curl().easy_setopt(curlOf(FCurl), CURLOPT_HTTPGET, 1L);
    HttpResponse response = perform("GET", AUrl, transfer);
    // Writes out what QFile still buffers; without it a late write error would pass as a complete
    // download.
    if (!file.flush())
        throw Exception(QStringLiteral("HttpClient:Download: cannot write the file %1: %2")
                            .arg(AFileName, file.errorString()));
    if (!response.isSuccess())
        throw EHttpStatus(response.statusLine, response.statusCode);
    return response;
}

// libcurl copies string options, so the local byte arrays may go. The callback data and the error
// buffer are kept as plain addresses of members, which therefore must not move while the handle
// lives.
void HttpClient::applySettings()
{
    CURL* curl = curlOf(FCurl);
    // Keeps libcurl from using signals for time-outs, which is unsuitable in a program with
    // several threads.
    Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Matches the option set just above; perform compares against this flag and narrows the list
    // for https requests.
    FRedirectsHttpsOnly = false;
    Curl().easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // The path goes out as built: a parameter that is exactly "." or ".." is a path segment of its
    // own, which libcurl would otherwise fold away with the one before it.
    Curl().easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, FFollowRedirects ? 1L : 0L);
    Curl().easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(FMaxRedirects));
    Curl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FConnectTimeout));
    const QByteArray agent = FUserAgent.toUtf8();
    Curl().easy_setopt(curl, CURLOPT_USERAGENT, agent.isEmpty() ? nullptr : agent.constData());

    // Both the certificate chain and the host name are checked: 2 demands that the name matches.
    // TLS 1.2 is the lowest version accepted, not the only one.
    Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl().easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // The trust store is built per connection, so a changed CA setting applies at once.
    Curl().easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    if (FCaFile.isEmpty()) {
        // Takes away the callback of an earlier CA file.
        Curl().easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, nullptr);
    } else {
        Curl().easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
        Curl().easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &FCaFileName);
    }

    // An empty proxy also keeps http_proxy and friends from the environment out.
    const QByteArray proxyHost = FProxyHost.toUtf8();
    Curl().easy_setopt(curl, CURLOPT_PROXY, proxyHost.constData());
    if (!FProxyHost.isEmpty()) {
        Curl().easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        Curl().easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(FProxyPort));
        Curl().easy_setopt(curl, CURLOPT_NOPROXY, "");
        const QByteArray user = FProxyUserName.toUtf8();
        const QByteArray password = FProxyPassword.toUtf8();
        // Without a user name no password is given to libcurl either.
        Curl().easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.isEmpty() ? nullptr : user.constData());
        Curl().easy_setopt(curl, CURLOPT_PROXYPASSWORD, user.isEmpty() ? nullptr : password.constData());
        Curl().easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        // The proxy's answer to CONNECT stays out of onHeader, which would take it for a reply of
        // the server. Separate headers keep the client's own request headers, sessions included,
        // out of the CONNECT request.
        Curl().easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        Curl().easy_setopt(curl, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
    }

    Curl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    Curl().easy_setopt(curl, CURLOPT_HEADERDATA, &FTransfer);
    Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onWrite);
    Curl().easy_setopt(curl, CURLOPT_WRITEDATA, &FTransfer);
    // libcurl calls the progress function only with this at 0; abort and the read time-out both
    // depend on it.
    Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, &FTransfer);
    Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, FErrorText.data());
    FApplied = true;
}

// The list belongs to the client and is reused until setRequestHeader drops it, so callers must
// not free it.
curl_slist* HttpClient::requestHeaders()
{
    if (!FHeaderList)
        FHeaderList = headerList(FRequestHeaders);
    return FHeaderList;
}

HttpResponse HttpClient::perform(const char* AMethod, const QString& AUrl, HttpTransfer& ATransfer,
                                 const HttpHeaders& AExtraHeaders)
{
    // Checked before connecting, so that a missing file is named plainly and does not surface as a
    // TLS failure.
    if (!FCaFile.isEmpty() && !QFileInfo(FCaFile).isFile())
        throw Exception(
            QStringLiteral("%1: the CA file %2 does not exist").arg(describeTarget(AMethod, AUrl), FCaFile));

    CURL* curl = curlOf(FCurl);
    ATransfer.curl = curl;
    ATransfer.progress = &FProgress;
    ATransfer.abort = &FAbort;
    ATransfer.followRedirects = FFollowRedirects;
    ATransfer.readTimeout = FReadTimeout;
    FAbort = false;
    if (!FApplied)
        applySettings();
    FTransfer = &ATransfer;
    // libcurl does not fill the buffer for every failure, so text from an earlier request must not
    // remain.
    FErrorText[0] = 0;
    // What began over TLS stays on it: a redirect to plain http would carry the rest of the
    // exchange (a download to be installed, a session) in clear.
    const bool httpsOnly = AUrl.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    if (httpsOnly != FRedirectsHttpsOnly) {
        Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, httpsOnly ? "https" : "http,https");
        FRedirectsHttpsOnly = httpsOnly;
    }

    // A request with headers of its own sends them in a list made for it alone.
    curl_slist* ownHeaders = AExtraHeaders.isEmpty() ? nullptr : headerList(FRequestHeaders + AExtraHeaders);
    // libcurl keeps only the pointer, so the list must live until the transfer has ended.
    Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, ownHeaders ? ownHeaders : requestHeaders());

    const QByteArray url = AUrl.toUtf8();
    Curl().easy_setopt(curl, CURLOPT_URL, url.constData());

    const CURLcode code = Curl().easy_perform(curl);

    FTransfer = nullptr;
    // The handle must not keep pointing to the caller's body, nor below to a header list about to
    // be freed.
    Curl().easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    if (ownHeaders) {
        Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        Curl().slist_free_all(ownHeaders);
    }

    HttpResponse& response = ATransfer.response;
    char* effective = nullptr;
    // After redirects this is the last address used. When the bytes equal those sent, the caller's
    // string is shared instead of decoded again.
    if (Curl().easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.effectiveUrl = url == effective ? AUrl : QString::fromUtf8(effective);

    if (code == CURLE_OK)
        return std::move(response);

    // Only a failure names its target: taking the address apart costs a tenth of a round trip.
    const QString target = describeTarget(AMethod, AUrl);

    // The callbacks' own reasons come before libcurl's code, which for all three would give only a
    // general abort or write error.
    if (ATransfer.cancelled)
        throw EHttpCancelled(QStringLiteral("%1: the transfer was cancelled").arg(target));
    if (ATransfer.timedOut)
        throw EHttpTimeout(
            QStringLiteral("%1: no reply within the read time-out of %2 ms").arg(target).arg(FReadTimeout));
    if (!ATransfer.fileError.isEmpty())
        throw Exception(QStringLiteral("%1: %2").arg(target, ATransfer.fileError));

    long connectCode = 0;
    // Stays 0 when no CONNECT was answered, as for plain http through the proxy, where a 407 comes
    // back as an ordinary reply. After a 200 the tunnel stood and the failure came later; a 403 is
    // reported as a refused tunnel.
    Curl().easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    // Proxies answer a refused login with 407, some with 401.
    if (connectCode == 407 || connectCode == 401)
        throw Exception(QStringLiteral("%1: the proxy %2:%3 refused the credentials (status %4)")
                            .arg(target, FProxyHost)
                            .arg(FProxyPort)
                            .arg(connectCode));
    if (connectCode != 0 && (connectCode < 200 || connectCode >= 300))
        throw Exception(QStringLiteral("%1: the proxy %2:%3 refused the tunnel (status %4)")
                            .arg(target, FProxyHost)
                            .arg(FProxyPort)
                            .arg(connectCode));

    const QString detail =
        FErrorText[0] ? QString::fromUtf8(FErrorText.data()) : QString::fromUtf8(Curl().easy_strerror(code));
    // The address itself began with https, which is allowed, so the refused scheme is taken to
    // come from a redirect.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && httpsOnly)
        throw Exception(
            QStringLiteral("%1: a redirect away from https was refused (%2)").arg(target, detail));
    throw Exception(QStringLiteral("%1: %2").arg(target, detail));
}

} // namespace zelvo
