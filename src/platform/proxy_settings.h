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
  // The name of the variable `proxy` came from ("https_proxy"); empty when
  // none is set.
  std::string variable;
  // From no_proxy, else NO_PROXY; empty when neither is set.
  std::string no_proxy;
};
EnvironmentProxy ProxyFromEnvironment(const EnvironmentLookup& lookup);

// Refuses a proxy URL that is set but that a client could not use as it
// stands, so that no client goes around it to the server instead (libcurl
// quietly connects directly when it cannot decode the credentials). Refused:
// - a space or a control character (U+0000..U+001F, U+007F) anywhere;
// - a user name, password or host holding a control character once
//   percent-decoded;
// - a '@', '/', '?' or '#' in the user name or password that is not
//   percent-encoded, since it ends them early;
// - a scheme other than http, https, socks, socks4, socks4a, socks5 and
//   socks5h (a URL without one is http);
// - no host, a host name holding a character no host name has, or an IPv6
//   address of anything but hex digits, ':' and '.' (and a zone after '%');
// - a port that is not a number from 1 to 65535.
// An unset or empty proxy (no proxy at all) passes, whatever no_proxy says
// of the host. Error texts name the variable and show the URL without its
// credentials.
Result<void> CheckProxy(const EnvironmentProxy& environment);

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
// so they may hold '/', '?', '#' and '@' as well (CheckProxy refuses such a
// URL for use). Error texts show the URL with its credentials left out,
// never the password.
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
