#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace zelvo {

// The libcurl functions the HTTP client calls, from the library loaded at the first request
// (TOnDemandLibrary): the program's window does not wait for libcurl and its TLS, LDAP and
// Kerberos libraries. curl_global_init has run once the table is returned.
struct TCurlLibrary
{
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_share_init) share_init;
    decltype(&curl_share_setopt) share_setopt;
    decltype(&curl_share_cleanup) share_cleanup;
    // From the libssl libcurl itself uses: the certificate store of a connection's TLS context.
    decltype(&SSL_CTX_get_cert_store) ssl_ctx_get_cert_store;
    // From the libcrypto below it: a CA file added to that store.
    decltype(&X509_STORE_load_file) x509_store_load_file;
};

// Loads libcurl on the first call (from any thread); raises ELibraryMissing when it is not
// installed.
const TCurlLibrary& Curl();

} // namespace zelvo
