#include "platform/proxy_route_winhttp.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/proxy_settings.h"

// <wincrypt.h> needs the types of <windows.h>.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include "platform/wide_text_win32.h"
#include "platform/winhttp_support_winhttp.h"

namespace mxarc::platform {

// WinHTTP itself knows only the system's proxy settings; the proxy
// variables come from main, which reads them once.
Result<ProxyRoute> RouteFor(const std::wstring& host,
                            const EnvironmentProxy& environment) {
  // The same proxy URLs are refused on every platform, whatever no_proxy
  // says of the host.
  Result<void> usable = CheckProxy(environment);
  if (!usable.ok()) return usable.error();
  ProxyRoute route;
  // no_proxy and an empty proxy variable send the request directly, past the
  // system's proxy too, as they do where libcurl reads them.
  if (BypassesProxy(Utf8FromWide(host), environment.no_proxy) ||
      (environment.proxy && environment.proxy->empty())) {
    route.kind = ProxyRoute::Kind::kDirect;
    return route;
  }
  // Wine's WinHTTP copies every header of the request, the credentials
  // among them, into its CONNECT request, in clear text to the proxy. Under
  // Wine no proxy is used: a configured one is refused, and the system's
  // settings are passed over.
  const bool wine = RunningUnderWine();
  if (!environment.proxy) {
    if (wine) route.kind = ProxyRoute::Kind::kDirect;
    return route;
  }
  Result<ProxyUrl> url = ParseProxyUrl(*environment.proxy);
  if (!url.ok()) return url.error();
  if (url.value().scheme != "http") {
    return Error("Unsupported proxy scheme for '" +
                 url.value().WithoutCredentials() +
                 "': only http proxies are used on Windows");
  }
  if (wine) {
    return Error("cannot use the proxy " + url.value().WithoutCredentials() +
                 " under Wine: its WinHTTP would send the request's headers, "
                 "the password among them, to the proxy");
  }
  route.kind = ProxyRoute::Kind::kNamed;
  route.server =
      WideFromUtf8(url.value().host + ":" + std::to_string(url.value().port));
  route.user = WideFromUtf8(url.value().user);
  route.password = WideFromUtf8(url.value().password);
  return route;
}

bool SetProxyCredentials(HINTERNET request, const ProxyRoute& route,
                         DWORD status) {
  return status == HTTP_STATUS_PROXY_AUTH_REQ &&
         route.kind == ProxyRoute::Kind::kNamed && !route.user.empty() &&
         ::WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY,
                                 WINHTTP_AUTH_SCHEME_BASIC, route.user.c_str(),
                                 route.password.c_str(), nullptr);
}

bool AnsweredByProxy(HINTERNET request) {
  const CERT_CONTEXT* certificate = nullptr;
  DWORD size = sizeof certificate;
  if (!::WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT,
                            &certificate, &size) ||
      certificate == nullptr) {
    return true;
  }
  ::CertFreeCertificateContext(certificate);
  return false;
}

}  // namespace mxarc::platform
