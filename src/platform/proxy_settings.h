#ifndef MXARC_PLATFORM_PROXY_SETTINGS_H_
#define MXARC_PLATFORM_PROXY_SETTINGS_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace mxarc::platform {

// Reads one environment variable: its value, or nothing when it is not set.
using EnvironmentLookup =
    std::function<std::optional<std::string>(std::string_view name)>;

// The proxy settings of the environment for HTTPS requests, read the way
// libcurl reads them, so that both platforms' clients agree.
struct EnvironmentProxy {
  // The proxy URL: from https_proxy, else HTTPS_PROXY, else all_proxy, else
  // ALL_PROXY. The first of them that is set counts, even when it is empty:
  // an empty text means "no proxy at all", nothing means that none of them
  // is set.
  std::optional<std::string> proxy;
  // From no_proxy, else NO_PROXY; empty when neither is set.
  std::string no_proxy;
};
EnvironmentProxy ProxyFromEnvironment(const EnvironmentLookup& lookup);

// A proxy URL taken apart: "http://user:pass@proxy.example:3128".
struct ProxyUrl {
  // Lower-case; "http" when the text names no scheme.
  std::string scheme;
  // As written; an IPv6 address keeps its brackets ("[::1]").
  std::string host;
  // 1080 when the text names none, as libcurl assumes.
  int port = 0;
  // Percent-decoded; both empty when the URL carries no credentials.
  std::string user;
  std::string password;

  // "scheme://host:port", the credentials left out.
  std::string WithoutCredentials() const;
};

// Parses a proxy URL. The user name and password run up to the last '@',
// so they may hold '/', '?', '#' and '@' as well. Error texts show the URL
// with its credentials left out, never the password.
Result<ProxyUrl> ParseProxyUrl(std::string_view text);

// True when requests to `host` go directly rather than through the proxy by
// the list `no_proxy`: names and addresses separated by commas (white space
// around them is ignored), or "*" for every host. A name matches the host
// itself and every host below it ("example.com" and ".example.com" both
// match "a.example.com"); case does not matter. Brackets around an IPv6
// address, on either side, are ignored.
bool BypassesProxy(std::string_view host, std::string_view no_proxy);

// `text` with the credentials of any URL in it left out
// ("http://user:pass@host" reads "http://host"), and with the proxy URL
// `proxy`, the proxy setting in use, replaced by its "scheme://host:port"
// wherever the text quotes it: as given, percent-decoded, or with its user
// name and password encoded again. Nothing else of the text changes. Error
// texts pass through this before anyone sees them.
std::string HideProxyCredentials(std::string_view text, std::string_view proxy);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_PROXY_SETTINGS_H_
