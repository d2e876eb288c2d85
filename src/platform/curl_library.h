#pragma once
// libcurl, loaded when the first outbound request is made rather than at start-up. libcurl brings
// its TLS, HTTP/2, SSH, Kerberos and LDAP libraries with it, several MiB of shared-library pages
// that a server nobody has asked anything yet need not hold.

#include <curl/curl.h>

#include "platform/result.h"

// The libcurl functions the HTTP client uses, by their names without the "curl_" prefix.
struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_reset) easy_reset;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_setopt) multi_setopt;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_strerror) multi_strerror;
  decltype(&curl_share_init) share_init;
  decltype(&curl_share_cleanup) share_cleanup;
  decltype(&curl_share_setopt) share_setopt;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// Loads libcurl and runs its global set-up, once; later calls return the same result.
// Thread-safe.
Result<const CurlLibrary*> loadCurl();

// The loaded library. Precondition: loadCurl() has succeeded.
const CurlLibrary& curl();
