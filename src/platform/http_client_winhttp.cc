#include "platform/http_client.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "platform/http_policy.h"

// <winhttp.h> needs the types of <windows.h>.
// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include "platform/memory.h"
#include "platform/proxy_route_winhttp.h"
#include "platform/request_headers_winhttp.h"
#include "platform/wide_text_win32.h"
#include "platform/winhttp_support_winhttp.h"

namespace mxarc::platform {
namespace {

constexpr int kConnectTimeoutMilliseconds = 30000;

// `text` with its ASCII capital letters made small.
std::wstring lowerAscii(const std::wstring& text) {
  return WideFromUtf8(LowerAscii(Utf8FromWide(text)));
}

// The parts of a URL that WinHTTP needs, with the scheme and host lower-cased
// so that origins compare by value.
struct Target {
  std::wstring scheme;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // with the query, "/" when the URL has none

  Origin ToOrigin() const {
    return MakeOrigin(Utf8FromWide(scheme), Utf8FromWide(host),
                      std::to_string(port));
  }
};

std::optional<Target> crack(const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0,
                         &parts)) {
    return std::nullopt;
  }
  Target target;
  target.scheme =
      lowerAscii(std::wstring(parts.lpszScheme, parts.dwSchemeLength));
  target.host =
      lowerAscii(std::wstring(parts.lpszHostName, parts.dwHostNameLength));
  target.port = parts.nPort;
  target.path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.path.empty() || target.path.front() != L'/') {
    target.path.insert(0, 1, L'/');
  }
  if (target.host.empty()) return std::nullopt;
  return target;
}

// The absolute URL that a Location value names, seen from `from`.
std::wstring resolve(const Target& from, const std::wstring& location) {
  const size_t colon = location.find(L':');
  const size_t first_slash = location.find(L'/');
  if (colon != std::wstring::npos && colon < first_slash) return location;
  const std::wstring origin =
      from.scheme + L"://" + from.host + L":" + std::to_wstring(from.port);
  if (location.starts_with(L"//")) return from.scheme + L":" + location;
  if (location.starts_with(L"/")) return origin + location;
  std::wstring base = from.path.substr(0, from.path.find(L'?'));
  base.erase(base.rfind(L'/') + 1);
  return origin + base + location;
}

void setDword(HINTERNET handle, DWORD option, DWORD value) {
  ::WinHttpSetOption(handle, option, &value, sizeof value);
}

class WinHttpClient final : public HttpClient {
 public:
  explicit WinHttpClient(EnvironmentProxy proxy) : proxy_(std::move(proxy)) {}

  Result<HttpResponse> Send(const HttpRequest& request) override;

 private:
  // Opens the session for `route`, or keeps the one open for it.
  Result<void> open(const ProxyRoute& route);

  // One request and its answer; a redirect is an answer like any other.
  Result<HttpResponse> exchange(const Target& target,
                                const HttpRequest& request,
                                const ProxyRoute& route,
                                std::optional<std::wstring>& location);

  EnvironmentProxy proxy_;
  Handle session_;
  // The proxy kind and server the session was opened with.
  ProxyRoute::Kind session_kind_ = ProxyRoute::Kind::kSystem;
  std::wstring session_server_;
  HeaderApi header_api_;
};

Result<void> WinHttpClient::open(const ProxyRoute& route) {
  if (session_ && session_kind_ == route.kind &&
      session_server_ == route.server) {
    return {};
  }
  // The proxy is chosen for the whole session: Wine ignores a proxy set on
  // one request.
  HINTERNET session = nullptr;
  switch (route.kind) {
    case ProxyRoute::Kind::kNamed:
      session = ::WinHttpOpen(L"mxarc", WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                              route.server.c_str(), WINHTTP_NO_PROXY_BYPASS, 0);
      break;
    case ProxyRoute::Kind::kDirect:
      session =
          ::WinHttpOpen(L"mxarc", WINHTTP_ACCESS_TYPE_NO_PROXY,
                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
      break;
    case ProxyRoute::Kind::kSystem:
      // The system's proxy settings, found out automatically where the
      // system can (Windows 8.1 and later), else as configured for WinHTTP.
      session =
          ::WinHttpOpen(L"mxarc", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
      if (session == nullptr) {
        session =
            ::WinHttpOpen(L"mxarc", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
      }
      break;
  }
  if (session == nullptr) return LastWinHttpError();
  session_.reset(session);
  session_kind_ = route.kind;
  session_server_ = route.server;
  header_api_ = FindHeaderApi();
  // No deadline for the request as a whole; only connecting is limited.
  ::WinHttpSetTimeouts(session, 0, kConnectTimeoutMilliseconds, 0, 0);
  return {};
}

Result<HttpResponse> WinHttpClient::Send(const HttpRequest& request) {
  // Checked before anything is opened: a refused request sends nothing.
  Result<void> checked = CheckRequest(request);
  if (!checked.ok()) return checked.error();
  const std::optional<Target> first = crack(WideFromUtf8(request.url));
  std::optional<Origin> origin;
  if (first) origin = first->ToOrigin();
  checked = CheckTarget(request.url, origin);
  if (!checked.ok()) return checked.error();
  // Redirects stay on the first request's origin, so one route serves them
  // all.
  Result<ProxyRoute> route = RouteFor(first->host, proxy_);
  if (!route.ok()) return route.error();
  Result<void> opened = open(route.value());
  if (!opened.ok()) return opened.error();

  Target target = *first;
  for (int redirects = 0;; ++redirects) {
    std::optional<std::wstring> location;
    Result<HttpResponse> answer =
        exchange(target, request, route.value(), location);
    if (!answer.ok() || !location) return answer;
    const std::optional<Target> next = crack(resolve(target, *location));
    std::optional<Origin> next_origin;
    if (next) next_origin = next->ToOrigin();
    Result<RedirectStep> step = DecideRedirect(*origin, next_origin, redirects);
    if (!step.ok()) return step.error();
    if (step.value() == RedirectStep::kAnswer) return answer;
    target = *next;
  }
}

Result<HttpResponse> WinHttpClient::exchange(
    const Target& target, const HttpRequest& request, const ProxyRoute& route,
    std::optional<std::wstring>& location) {
  Handle connection(
      ::WinHttpConnect(session_.get(), target.host.c_str(), target.port, 0));
  if (!connection) return LastWinHttpError();
  Handle handle(::WinHttpOpenRequest(
      connection.get(), L"GET", target.path.c_str(), nullptr,
      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!handle) return LastWinHttpError();
  // WinHTTP's own redirect following cannot be limited to one origin, and
  // the program keeps no cookies and never logs on with the Windows account.
  setDword(handle.get(), WINHTTP_OPTION_DISABLE_FEATURE,
           WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES);
  setDword(handle.get(), WINHTTP_OPTION_AUTOLOGON_POLICY,
           WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH);
  // The certificate checks stay as they are: WinHTTP verifies the chain, the
  // host name and the dates, and no security flag is ever relaxed.

  Result<void> added = AddRequestHeaders(header_api_, handle.get(), request);
  if (!added.ok()) return added.error();
  DWORD status = 0;
  // A proxy that asks for credentials gets those of the proxy URL, once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!::WinHttpSendRequest(handle.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                              WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(handle.get(), nullptr)) {
      return LastWinHttpError();
    }
    DWORD size = sizeof status;
    if (!::WinHttpQueryHeaders(
            handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
            WINHTTP_NO_HEADER_INDEX)) {
      return LastWinHttpError();
    }
    if (attempt > 0 || !SetProxyCredentials(handle.get(), route, status)) {
      break;
    }
  }
  // The proxy's own refusal is no answer of the service: it reads as
  // libcurl's does on other systems.
  if (route.kind == ProxyRoute::Kind::kNamed &&
      status >= HTTP_STATUS_AMBIGUOUS && AnsweredByProxy(handle.get())) {
    return Error("CONNECT tunnel failed, response " + std::to_string(status));
  }
  if (IsFollowedRedirect(static_cast<int>(status))) {
    DWORD bytes = 0;
    ::WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_LOCATION,
                          WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes,
                          WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() == ERROR_INSUFFICIENT_BUFFER && bytes > 0) {
      std::wstring value(bytes / sizeof(wchar_t), L'\0');
      if (::WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_LOCATION,
                                WINHTTP_HEADER_NAME_BY_INDEX, value.data(),
                                &bytes, WINHTTP_NO_HEADER_INDEX)) {
        value.resize(bytes / sizeof(wchar_t));
        location = std::move(value);
      }
    }
  }

  // The whole header block arrived. A transfer that breaks off in the body
  // still hands back the bytes that came, for the caller to make of them
  // what it can. WinHTTP writes them straight into the body, which grows by
  // a quarter at a time without copying.
  auto body = std::make_shared<AnswerBytes>();
  for (;;) {
    if (body->RoomLeft() == 0 && !body->Extend()) {
      return Error(std::string(kAnswerTooLarge));
    }
    const size_t room = body->RoomLeft();
    DWORD got = 0;
    if (!::WinHttpReadData(
            handle.get(), body->Room(),
            static_cast<DWORD>(room < (1u << 30) ? room : 1u << 30), &got) ||
        got == 0) {
      break;
    }
    body->Grow(got);
  }
  return HttpResponse(static_cast<int>(status), std::move(body));
}

}  // namespace

// The extra CA file of test builds is not used here: WinHTTP trusts the
// system's certificate store only. A test machine adds its test CA there.
std::unique_ptr<HttpClient> NewSystemHttpClient(
    std::string_view /*extra_ca_file*/, EnvironmentProxy proxy) {
  return std::make_unique<WinHttpClient>(std::move(proxy));
}

}  // namespace mxarc::platform
