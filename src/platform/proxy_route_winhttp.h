#ifndef MXARC_PLATFORM_PROXY_ROUTE_WINHTTP_H_
#define MXARC_PLATFORM_PROXY_ROUTE_WINHTTP_H_

// Which proxy, if any, the WinHTTP client goes through, and how it answers
// the proxy's own replies. Included only by *_winhttp.cc files.

#include <string>

#include "base/error.h"
#include "platform/proxy_settings.h"

// <winhttp.h> needs the types of <windows.h>.
// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

namespace mxarc::platform {

// How a request reaches its server.
struct ProxyRoute {
  enum class Kind {
    kSystem,  // the system's proxy settings: no proxy variable is set
    kDirect,  // no_proxy names the host, or the proxy variable is empty
    kNamed,   // through the proxy the variable names
  };
  Kind kind = Kind::kSystem;
  std::wstring server;  // "host:port" for kNamed
  std::wstring user;
  std::wstring password;
};

// The route to `host`: `environment`, the proxy variables of the
// environment (the same ones libcurl reads on other systems), else the
// system's proxy settings. Refuses a proxy that CheckProxy refuses, one
// that is not http, and any proxy under Wine.
Result<ProxyRoute> RouteFor(const std::wstring& host,
                            const EnvironmentProxy& environment);

// Answers a 407 from the proxy of a named route that has a user: sets the
// proxy URL's credentials on `request`, to be sent again. False when
// `status` asks for nothing of the kind or WinHTTP refuses them.
bool SetProxyCredentials(HINTERNET request, const ProxyRoute& route,
                         DWORD status);

// True when the answer to a secure request came from a proxy rather than
// from the server: no TLS session, and so no server certificate, stands
// behind it. A proxy that refuses the tunnel answers this way.
bool AnsweredByProxy(HINTERNET request);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_PROXY_ROUTE_WINHTTP_H_
