/*
 * Opens libcurl at run time and gathers its entry points in a table, through which the helpers
 * below make their calls. Loading goes in a fixed order: open the library, find every function,
 * then run the global initialisation, and the table is returned only if all three succeed. The
 * helpers take that table as an argument, so they can be used only after a successful load.
 */
#include "platform/curl_api_curl.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace mxarc::platform {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

// The type of `out` decides the cast, so each table entry gets its exact signature. `out` is left
// as it was when the name is not found.
template <typename F>
bool resolve(void* library, const char* name, F& out) {
  void* symbol = ::dlsym(library, name);
  if (symbol == nullptr) return false;
  out = reinterpret_cast<F>(symbol);
  return true;
}

}  // namespace

Result<CurlApi> LoadCurl() { return LoadCurlFrom(kLibraryName); }

Result<CurlApi> LoadCurlFrom(const char* file) {
  // RTLD_NOW makes unresolved functions fail here and not in the middle of a request; RTLD_LOCAL
  // keeps the library's symbols out of the lookup for others loaded later.
  void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* loader_text = ::dlerror();
    const std::string why =
        loader_text != nullptr ? loader_text : "unknown error";
    // The loader ends its text with the system's message for the error; a
    // file that is not there (libcurl's or one it needs) is a missing
    // package. Anything else, such as a segment that cannot be mapped for
    // want of memory, is told as the loader tells it.
    if (why.ends_with(std::strerror(ENOENT))) {
      return Error(std::string("cannot load ") + file +
                   " (install libcurl to reach the archive service): " + why);
    }
    return Error(std::string("cannot load ") + file + ": " + why);
  }
  CurlApi api{};
  // The chain stops at the first name not found, and a table with gaps is never returned.
  const bool all =
      resolve(library, "curl_global_init", api.global_init) &&
      resolve(library, "curl_easy_init", api.easy_init) &&
      resolve(library, "curl_easy_cleanup", api.easy_cleanup) &&
      resolve(library, "curl_easy_setopt", api.easy_setopt) &&
      resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
      resolve(library, "curl_easy_perform", api.easy_perform) &&
      resolve(library, "curl_easy_strerror", api.easy_strerror) &&
      resolve(library, "curl_slist_append", api.slist_append) &&
      resolve(library, "curl_slist_free_all", api.slist_free_all) &&
      resolve(library, "curl_url", api.url) &&
      resolve(library, "curl_url_cleanup", api.url_cleanup) &&
      resolve(library, "curl_url_set", api.url_set) &&
      resolve(library, "curl_url_get", api.url_get) &&
      resolve(library, "curl_free", api.free);
  if (!all) {
    return Error(std::string(file) +
                 " is too old: a function the client needs is missing");
  }
  // Reference-counted by libcurl, so a second client loading it again is
  // harmless.
  const CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) {
    return Error(std::string("cannot initialise libcurl: ") +
                 api.easy_strerror(code));
  }
  return api;
}

std::string CurlError(const CurlApi& api, CURLcode code, const char* buffer) {
  std::string text = OneLine(api.easy_strerror(code));
  const std::string detail = OneLine(buffer);
  // The detail is added only when it says something new: an empty buffer, or one that repeats the
  // general text, leaves the message as it is.
  if (!detail.empty() && detail != text) text += ": " + detail;
  return text;
}

std::optional<Origin> CurlOriginOf(const CurlApi& api, const std::string& url) {
  std::unique_ptr<CURLU, decltype(api.url_cleanup)> handle(api.url(),
                                                           api.url_cleanup);
  // Without flags, a URL that names no scheme is refused, not guessed at.
  if (!handle ||
      api.url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  // libcurl allocates the text, so it is copied and then released with libcurl's own free, which
  // accepts the null left by a failed call.
  auto part = [&](CURLUPart which, unsigned int flags) {
    char* text = nullptr;
    std::optional<std::string> out;
    if (api.url_get(handle.get(), which, &text, flags) == CURLUE_OK &&
        text != nullptr) {
      out = text;
    }
    api.free(text);
    return out;
  };
  std::optional<std::string> scheme = part(CURLUPART_SCHEME, 0);
  std::optional<std::string> host = part(CURLUPART_HOST, 0);
  // The flag supplies the scheme's port when the URL has none, such as 443 for https.
  std::optional<std::string> port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return MakeOrigin(*scheme, *host, *port);
}

}  // namespace mxarc::platform
