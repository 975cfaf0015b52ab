/*
 * Fills a table of function pointers from shared libraries loaded at run time, so that callers
 * reach libcurl through Curl() instead of linking to it. The function given to OnDemandTable binds
 * the entries from three libraries and finally initialises libcurl.
 */
#include "CurlLibrary.h"

#include "OnDemandLibrary.h"

namespace zelvo {

const TCurlLibrary& Curl()
{
    // The sonames Debian's libcurl4 (the OpenSSL build) and libssl3 install, or the DLLs of the
    // Windows build beside the program.
    return OnDemandTable<TCurlLibrary>(
        SystemLibrary("libcurl.so.4", "libcurl.dll"), [](const TOnDemandLibrary& curl, TCurlLibrary& api) {
            // Static, so that both library objects outlive this function, as the pointers bound
            // from them do.
            static const TOnDemandLibrary ssl(SystemLibrary("libssl.so.3", "libssl-3-x64.dll"));
            static const TOnDemandLibrary crypto(SystemLibrary("libcrypto.so.3", "libcrypto-3-x64.dll"));
            // The text must name the function whose type the field has; the compiler cannot check
            // that they match.
            curl.Bind(api.global_init, "curl_global_init");
            curl.Bind(api.easy_init, "curl_easy_init");
            curl.Bind(api.easy_setopt, "curl_easy_setopt");
            curl.Bind(api.easy_perform, "curl_easy_perform");
            curl.Bind(api.easy_getinfo, "curl_easy_getinfo");
            curl.Bind(api.easy_strerror, "curl_easy_strerror");
            curl.Bind(api.easy_cleanup, "curl_easy_cleanup");
            curl.Bind(api.slist_append, "curl_slist_append");
            curl.Bind(api.slist_free_all, "curl_slist_free_all");
            curl.Bind(api.share_init, "curl_share_init");
            curl.Bind(api.share_setopt, "curl_share_setopt");
            curl.Bind(api.share_cleanup, "curl_share_cleanup");
            ssl.Bind(api.ssl_ctx_get_cert_store, "SSL_CTX_get_cert_store");
            crypto.Bind(api.x509_store_load_file, "X509_STORE_load_file");
            // Runs last, as it is itself called through the table, and before a caller can create
            // a handle.
            api.global_init(CURL_GLOBAL_DEFAULT);
        });
}

} // namespace zelvo
