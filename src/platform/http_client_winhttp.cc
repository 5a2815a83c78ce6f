#include "platform/http_client.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/http_policy.h"
#include "platform/proxy_settings.h"

// <winhttp.h> needs the types of <windows.h>.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>
// clang-format on

#include "platform/wide_text_win32.h"

namespace mxarc::platform {
namespace {

constexpr int kConnectTimeoutMilliseconds = 30000;

// Closes a WinHTTP handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HINTERNET handle = nullptr) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != nullptr) ::WinHttpCloseHandle(handle_);
  }
  HINTERNET get() const { return handle_; }
  void reset(HINTERNET handle) {
    if (handle_ != nullptr) ::WinHttpCloseHandle(handle_);
    handle_ = handle;
  }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// WinHTTP's own error codes (12001 to 12192) have their texts in
// winhttp.dll, not in the system's message table.
std::string winHttpMessage(DWORD error) {
  if (error >= WINHTTP_ERROR_BASE && error <= WINHTTP_ERROR_LAST) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        ::GetModuleHandleW(L"winhttp.dll"), error,
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length > 0 && buffer != nullptr) {
      std::string message = OneLine(Utf8FromWide({buffer, length}));
      ::LocalFree(buffer);
      if (!message.empty()) return message;
    }
    // Wine's winhttp.dll has no message texts; these are Windows' own for the
    // failures a user meets most.
    switch (error) {
      case ERROR_WINHTTP_TIMEOUT:
        return "The operation timed out";
      case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return "The server name or address could not be resolved";
      case ERROR_WINHTTP_CANNOT_CONNECT:
        return "A connection with the server could not be established";
      case ERROR_WINHTTP_CONNECTION_ERROR:
        return "The connection with the server was reset or terminated, or "
               "an incompatible TLS protocol was encountered";
      case ERROR_WINHTTP_SECURE_FAILURE:
        return "A security error occurred";
      case ERROR_WINHTTP_SECURE_INVALID_CA:
        return "A certificate chain could not be built to a trusted root "
               "authority";
      case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        return "The certificate's CN name does not match the passed value";
      default:
        return "WinHTTP error " + std::to_string(error);
    }
  }
  return OneLine(SystemMessage(error));
}

Error lastError() { return Error(winHttpMessage(::GetLastError())); }

// How the header bytes reach WinHTTP so that they leave unchanged.
enum class HeaderForm {
  // WinHttpAddRequestHeadersEx with narrow strings (Windows 11 and Server
  // 2022 on): the bytes as they are.
  kBytes,
  // Older Windows narrows the wide header text one character to one byte
  // (ISO-8859-1), so each byte is widened to the character of the same
  // number; a plain UTF-8 to UTF-16 conversion would reach the server as
  // different bytes.
  kLatin1,
  // Wine narrows the wide header text to UTF-8, so UTF-8 text is widened as
  // UTF-8; bytes that are not UTF-8 cannot be sent unchanged there.
  kUtf8,
};

// WinHttpAddRequestHeadersEx and its header record, which older SDK headers
// lack; a record of two narrow strings when the UNICODE flag is not given.
struct ExtendedHeader {
  const char* name;
  const char* value;
};
using AddRequestHeadersEx = DWORD(WINAPI*)(HINTERNET, DWORD, ULONGLONG,
                                           ULONGLONG, DWORD, ExtendedHeader*);

struct HeaderApi {
  HeaderForm form = HeaderForm::kLatin1;
  AddRequestHeadersEx add_ex = nullptr;
};

template <typename F>
F procedure(const wchar_t* module, const char* name) {
  const HMODULE handle = ::GetModuleHandleW(module);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<F>(
      reinterpret_cast<void*>(::GetProcAddress(handle, name)));
}

HeaderApi findHeaderApi() {
  HeaderApi api;
  api.add_ex = procedure<AddRequestHeadersEx>(L"winhttp.dll",
                                              "WinHttpAddRequestHeadersEx");
  if (api.add_ex != nullptr) {
    api.form = HeaderForm::kBytes;
  } else if (procedure<void*>(L"ntdll.dll", "wine_get_version") != nullptr) {
    api.form = HeaderForm::kUtf8;
  }
  return api;
}

bool isUtf8(std::string_view text) {
  return text.empty() ||
         ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

// One header line for WinHttpAddRequestHeaders.
std::wstring headerLine(HeaderForm form, const std::string& name,
                        const std::string& value) {
  std::wstring line;
  for (const char c : name) line += static_cast<wchar_t>(c);
  line += L": ";
  if (form == HeaderForm::kUtf8) {
    line += WideFromUtf8(value);
  } else {
    for (const char c : value) {
      line += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
  }
  line += L"\r\n";
  return line;
}

Result<void> addHeaders(const HeaderApi& api, HINTERNET request,
                        const HttpRequest& message) {
  for (const auto& [name, value] : message.headers) {
    if (api.form == HeaderForm::kBytes) {
      ExtendedHeader header{name.c_str(), value.c_str()};
      const DWORD error =
          api.add_ex(request, WINHTTP_ADDREQ_FLAG_ADD, 0, 0, 1, &header);
      if (error != ERROR_SUCCESS) return Error(winHttpMessage(error));
      continue;
    }
    if (api.form == HeaderForm::kUtf8 && !isUtf8(value)) {
      return Error("cannot send header \"" + name +
                   "\": its value is not UTF-8 text");
    }
    const std::wstring line = headerLine(api.form, name, value);
    if (!::WinHttpAddRequestHeaders(request, line.c_str(),
                                    static_cast<DWORD>(line.size()),
                                    WINHTTP_ADDREQ_FLAG_ADD)) {
      return lastError();
    }
  }
  return {};
}

std::wstring lowerAscii(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text;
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

// The proxy variables of the environment, the same ones libcurl reads on
// other systems; WinHTTP itself knows only the system's proxy settings.
std::optional<std::string> environmentVariable(std::string_view name) {
  const std::wstring wide = WideFromUtf8(name);
  const DWORD size = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length =
      ::GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  if (length >= size) return std::nullopt;
  value.resize(length);
  return Utf8FromWide(value);
}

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

bool runningUnderWine() {
  return procedure<void*>(L"ntdll.dll", "wine_get_version") != nullptr;
}

Result<ProxyRoute> routeFor(const std::wstring& host) {
  const EnvironmentProxy environment =
      ProxyFromEnvironment(environmentVariable);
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
  const bool wine = runningUnderWine();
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

// True when the answer to a secure request came from a proxy rather than
// from the server: no TLS session, and so no server certificate, stands
// behind it. A proxy that refuses the tunnel answers this way.
bool answeredByProxy(HINTERNET request) {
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

class WinHttpClient final : public HttpClient {
 public:
  Result<HttpResponse> Send(const HttpRequest& request) override;

 private:
  // Opens the session for `route`, or keeps the one open for it.
  Result<void> open(const ProxyRoute& route);

  // One request and its answer; a redirect is an answer like any other.
  Result<HttpResponse> exchange(const Target& target,
                                const HttpRequest& request,
                                const ProxyRoute& route,
                                std::optional<std::wstring>& location);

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
  if (session == nullptr) return lastError();
  session_.reset(session);
  session_kind_ = route.kind;
  session_server_ = route.server;
  header_api_ = findHeaderApi();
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
  Result<ProxyRoute> route = routeFor(first->host);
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
  if (!connection) return lastError();
  Handle handle(::WinHttpOpenRequest(
      connection.get(), L"GET", target.path.c_str(), nullptr,
      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!handle) return lastError();
  // WinHTTP's own redirect following cannot be limited to one origin, and
  // the program keeps no cookies and never logs on with the Windows account.
  setDword(handle.get(), WINHTTP_OPTION_DISABLE_FEATURE,
           WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES);
  setDword(handle.get(), WINHTTP_OPTION_AUTOLOGON_POLICY,
           WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH);
  // The certificate checks stay as they are: WinHTTP verifies the chain, the
  // host name and the dates, and no security flag is ever relaxed.

  Result<void> added = addHeaders(header_api_, handle.get(), request);
  if (!added.ok()) return added.error();
  DWORD status = 0;
  // A proxy that asks for credentials gets those of the proxy URL, once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!::WinHttpSendRequest(handle.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                              WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(handle.get(), nullptr)) {
      return lastError();
    }
    DWORD size = sizeof status;
    if (!::WinHttpQueryHeaders(
            handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
            WINHTTP_NO_HEADER_INDEX)) {
      return lastError();
    }
    if (status != HTTP_STATUS_PROXY_AUTH_REQ || attempt > 0 ||
        route.kind != ProxyRoute::Kind::kNamed || route.user.empty() ||
        !::WinHttpSetCredentials(handle.get(), WINHTTP_AUTH_TARGET_PROXY,
                                 WINHTTP_AUTH_SCHEME_BASIC, route.user.c_str(),
                                 route.password.c_str(), nullptr)) {
      break;
    }
  }
  // The proxy's own refusal is no answer of the service: it reads as
  // libcurl's does on other systems.
  if (route.kind == ProxyRoute::Kind::kNamed &&
      status >= HTTP_STATUS_AMBIGUOUS && answeredByProxy(handle.get())) {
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
  // what it can.
  HttpResponse response{static_cast<int>(status), {}};
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::WinHttpReadData(handle.get(), buffer, sizeof buffer, &got) ||
        got == 0) {
      break;
    }
    response.body.append(buffer, got);
  }
  return response;
}

}  // namespace

// The extra CA file of test builds is not used here: WinHTTP trusts the
// system's certificate store only. A test machine adds its test CA there.
std::unique_ptr<HttpClient> NewSystemHttpClient(
    std::string_view /*extra_ca_file*/) {
  return std::make_unique<WinHttpClient>();
}

}  // namespace mxarc::platform
