#pragma once

#include "Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

struct curl_slist;

namespace zelvo {

struct HttpTransfer;

// An HTTP reply carried by an exception: the status is not one the caller accepts.
class EHttpStatus : public Exception
{
public:
    EHttpStatus(QString AMessage, int AStatusCode) : Exception(std::move(AMessage)), FStatusCode(AStatusCode)
    {
    }
    int statusCode() const noexcept { return FStatusCode; }
    QString className() const override { return QStringLiteral("EHttpStatus"); }

private:
    int FStatusCode;
};

// The transfer was stopped by the progress callback or by abort().
class EHttpCancelled : public Exception
{
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EHttpCancelled"); }
};

// The connection stood, but the server sent nothing for longer than the read time-out.
class EHttpTimeout : public Exception
{
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EHttpTimeout"); }
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Whether the HTTP layer may send a request a second time on its own. libcurl sends a request
// again on a new connection when the kept-alive one it was sent on turns out dead before the
// reply's first byte, which for a request that sells or cancels may do it twice.
enum class HttpResend
{
    Allowed,
    Never
};

struct HttpResponse
{
    int statusCode = 0;
    // The status line as the server sent it, without the line break: "HTTP/1.1 403 Forbidden".
    QString statusLine;
    // Headers of the final reply (after redirects), in the order received.
    HttpHeaders headers;
    // The body; empty after a download that went into a file.
    QByteArray body;
    QString effectiveUrl;

    // First header of that name, compared without regard to case; empty when absent.
    QByteArray header(const QByteArray& AName) const;
    bool hasHeader(const QByteArray& AName) const;
    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

// Bytes of the final reply's body received so far and its announced length (0 when the server
// sent none). Returning false stops the transfer with EHttpCancelled.
using HttpProgress = std::function<bool(qint64 AReceived, qint64 ATotal)>;

// One synchronous HTTP(S) connection over a libcurl easy handle. Consecutive requests reuse the
// open connection (keep-alive); cookies the server sets are kept for the object's lifetime.
// An object serves one thread at a time; it may move between worker threads between requests.
// Only abort() may be called from another thread while a request runs.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // An empty host means a direct connection. Credentials are sent with basic authentication.
    void setProxy(const QString& AHost, int APort, const QString& AUserName = {},
                  const QString& APassword = {});
    QString proxyHost() const { return FProxyHost; }
    int proxyPort() const { return FProxyPort; }

    void setFollowRedirects(bool AFollow, int AMaxRedirects = 35);
    // 0 leaves the limit to the system.
    void setConnectTimeout(int AMilliseconds);
    // The longest silence while waiting for the reply or its next bytes; 0 waits forever.
    void setReadTimeout(int AMilliseconds);
    void setUserAgent(const QString& AUserAgent);
    // A PEM file with further certificate authorities trusted besides the system's; empty for none.
    void setCaFile(const QString& AFileName);

    // Headers sent with every following request; setting one again replaces its value,
    // an empty value removes it.
    void setRequestHeader(const QByteArray& AName, const QByteArray& AValue);
    QByteArray requestHeader(const QByteArray& AName) const;

    void setProgress(HttpProgress AProgress);
    // Stops the running transfer from any thread; the request then fails with EHttpCancelled.
    // Cleared when the next request starts.
    void abort();

    // Any status is returned; transport, TLS, proxy tunnel and time-out failures raise Exception.
    // With HttpResend::Never the request goes once, on a connection of its own.
    HttpResponse get(const QString& AUrl, HttpResend AResend = HttpResend::Allowed);
    HttpResponse post(const QString& AUrl, const QByteArray& ABody, const QByteArray& AContentType);

    // Streams the body of a successful reply into AFileName, which is created or emptied first.
    // A reply outside 2xx raises EHttpStatus with its status line and leaves the file empty; an
    // error half way leaves the part received.
    HttpResponse download(const QString& AUrl, const QString& AFileName);

    // Closes the open connection; settings and cookies stay.
    void disconnect();

private:
    HttpResponse perform(const char* AMethod, const QString& AUrl, HttpTransfer& ATransfer,
                         const HttpHeaders& AExtraHeaders = {});
    void applySettings();
    void changed() { FApplied = false; }
    curl_slist* requestHeaders();

    void* FCurl = nullptr;
    void* FShare = nullptr;
    QString FProxyHost;
    int FProxyPort = 0;
    QString FProxyUserName;
    QString FProxyPassword;
    bool FFollowRedirects = true;
    int FMaxRedirects = 35;
    int FConnectTimeout = 0;
    int FReadTimeout = 0;
    QString FUserAgent;
    QString FCaFile;
    QByteArray FCaFileName;
    HttpHeaders FRequestHeaders;
    // The handle keeps the options between requests: they go to it again only after a change
    // or a new handle, and the header list only after a header changed.
    bool FApplied = false;
    // Redirects may lead to https only: the request began on https.
    bool FRedirectsHttpsOnly = false;
    curl_slist* FHeaderList = nullptr;
    // The running request's state, for the callbacks, and libcurl's text of its failure
    // (CURL_ERROR_SIZE bytes).
    HttpTransfer* FTransfer = nullptr;
    std::array<char, 256> FErrorText{};
    HttpProgress FProgress;
    std::atomic_bool FAbort{false};
};

} // namespace zelvo
