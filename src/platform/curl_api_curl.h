#ifndef MXARC_PLATFORM_CURL_API_CURL_H_
#define MXARC_PLATFORM_CURL_API_CURL_H_

// libcurl as the curl client reaches it: opened at run time, never linked.
// Included only by *_curl.cc files.

#include <curl/curl.h>

#include <optional>
#include <string>

#include "base/error.h"
#include "platform/http_policy.h"

namespace mxarc::platform {

// The few libcurl functions the client uses. libcurl is opened with dlopen on
// the first Send, so a run that never asks the service does not pay for
// loading it and its TLS stack; <curl/curl.h> only lends the types.
struct CurlApi {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_free) free;
};

// Opens libcurl, finds every function of CurlApi in it and initialises it.
// The library is never closed again: it brings OpenSSL, which registers
// handlers that must stay in place until the process ends.
Result<CurlApi> LoadCurl();

// LoadCurl with the library `file` (a name the loader looks up, or a path).
// When the loader finds no such file, or no file the library needs, the
// error says to install libcurl; any other failure to load shows the
// loader's own text alone.
Result<CurlApi> LoadCurlFrom(const char* file);

// libcurl's message for `code`, then the detail from its error buffer when
// that says more.
std::string CurlError(const CurlApi& api, CURLcode code, const char* buffer);

// Scheme, host and port of `url`, the port filled in from the scheme when
// the URL names none; nothing when libcurl cannot parse it.
std::optional<Origin> CurlOriginOf(const CurlApi& api, const std::string& url);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_CURL_API_CURL_H_
