/*
 * Fills one table with function pointers from libraries that are loaded at run time, and shares it
 * with the whole process through Curl(), which runs Load on its first call.
 */
#include "CurlLibrary.h"

#include "OnDemandLibrary.h"

namespace zelvo {

namespace {

TCurlLibrary Load()
{
    // The sonames Debian's libcurl4 (the OpenSSL build) and libssl3 install.
    static const TOnDemandLibrary curl("libcurl.so.4");
    // Both library objects are static so that they outlive this call, since the table keeps
    // pointers into the libraries.
    static const TOnDemandLibrary ssl("libssl.so.3");
    TCurlLibrary api{};
    api.global_init = curl.Function<CURLcode(long)>("curl_global_init");
    api.easy_init = curl.Function<CURL*()>("curl_easy_init");
    api.easy_setopt = curl.Function<CURLcode(CURL*, CURLoption, ...)>("curl_easy_setopt");
    api.easy_perform = curl.Function<CURLcode(CURL*)>("curl_easy_perform");
    api.easy_getinfo = curl.Function<CURLcode(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
    api.easy_strerror = curl.Function<const char*(CURLcode)>("curl_easy_strerror");
    api.easy_cleanup = curl.Function<void(CURL*)>("curl_easy_cleanup");
    api.slist_append = curl.Function<curl_slist*(curl_slist*, const char*)>("curl_slist_append");
    api.slist_free_all = curl.Function<void(curl_slist*)>("curl_slist_free_all");
    api.share_init = curl.Function<CURLSH*()>("curl_share_init");
    api.share_setopt = curl.Function<CURLSHcode(CURLSH*, CURLSHoption, ...)>("curl_share_setopt");
    api.share_cleanup = curl.Function<CURLSHcode(CURLSH*)>("curl_share_cleanup");
    api.ssl_ctx_get_cert_store = ssl.Function<X509_STORE*(const SSL_CTX*)>("SSL_CTX_get_cert_store");
    // Running it here puts it under the one-time initialisation in Curl(), so two threads cannot
    // enter it together and no caller gets the table before it is done.
    api.global_init(CURL_GLOBAL_DEFAULT);
    return api;
}

} // namespace

// If Load throws, the static counts as not initialised, and the next call tries to load again.
const TCurlLibrary& Curl()
{
    // A function-local static is initialised once even when threads race to it.
    static const TCurlLibrary api = Load();
    return api;
}

} // namespace zelvo
