// The WinHTTP client behind the proxy variables, against the tinyproxy
// instances that scripts/test-windows.sh starts on Linux in front of the
// main test server. Each test runs in a process of its own, so the
// variables it sets stay with it. Under Wine, whose WinHTTP would hand the
// request's headers to the proxy, the client refuses every proxy; the
// tests check that instead of the tunnel there.

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "fakes/http_client_fake.h"
#include "gtest/gtest.h"
#include "platform/http_client.h"
#include "platform/process.h"
#include "platform/proxy_settings.h"

namespace mxarc::platform {
namespace {

// Fifteen characters. expectNoProxyPassword looks for the whole text and for its first eight and
// last nine characters, which overlap by two, so a message that shows only one end of the password
// is caught too. A new value here needs new pieces there.
constexpr std::string_view kProxyPassword = "Pr0xy-S3CRET-pw";

// A variable that is set but empty counts as missing, so a test skips rather than builds a URL
// without a port. The value is copied because the pointer from getenv need not outlive later
// changes to the environment.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// This changes the environment that Windows keeps for the process, not the copy that getenv in
// variable() reads. An empty value leaves the variable set but empty; only a null pointer would
// remove it. A failed ASSERT_TRUE leaves just this helper, so the calling test is marked as failed
// but runs on.
void setVariable(const char* name, const std::string& value) {
  ASSERT_TRUE(::SetEnvironmentVariableA(name, value.c_str()));
}

// By name: Wine checks the server's name against the DNS names of its
// certificate only, not against its IP addresses.
std::string serviceUrl(const std::string& port) {
  return "https://localhost:" + port + "/";
}

// A file that cannot be opened reads as empty text, without an error. Binary mode keeps line ends
// as they are, so the size of one reading is a valid offset into a later, longer one.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// The header value is a marker: the tunnel test searches the proxy's log for it.
HttpRequest get(const std::string& url) {
  return HttpRequest{"GET", url, {{"X-Auth-Password", "service-pw"}}};
}

// An answer that arrived has no error text to search, and asking it for error() would be wrong,
// hence the early return.
void expectNoProxyPassword(const Result<HttpResponse>& answer) {
  if (answer.ok()) return;
  for (const std::string_view piece :
       {kProxyPassword, std::string_view("Pr0xy-S3"),
        std::string_view("S3CRET-pw")}) {
    EXPECT_EQ(std::string::npos, answer.error().message().find(piece))
        << answer.error().message();
  }
}

// Wine's ntdll.dll exports wine_get_version and the one of Windows does not. The library is loaded
// in every process, so its handle is only looked up and needs no release.
bool underWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr &&
         ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

constexpr const char* kWineRefuses =
    "Wine's WinHTTP is never pointed at a proxy";

constexpr const char* kNoServers =
    "scripts/test-windows.sh starts the test servers and proxies";

TEST(WinHttpProxy, GoesThroughTheProxyOfHttpsProxy) {
  const std::optional<std::string> mxarc_test_server_port =
      variable("MXARC_TEST_SERVER_PORT");
  const std::optional<std::string> mxarc_test_proxy_port =
      variable("MXARC_TEST_PROXY_PORT");
  const std::optional<std::string> mxarc_test_proxy_log =
      variable("MXARC_TEST_PROXY_LOG");
  if (!mxarc_test_server_port || !mxarc_test_proxy_port ||
      !mxarc_test_proxy_log)
    GTEST_SKIP() << kNoServers;
  // The log may already hold lines of other requests. What it holds now is kept, so that only the
  // lines added by this request are judged.
  const std::string before = readFile(*mxarc_test_proxy_log);
  setVariable("https_proxy", "http://127.0.0.1:" + *mxarc_test_proxy_port);
  Result<HttpResponse> answer =
      NewSystemHttpClient("", ProxyFromEnvironment(EnvironmentValue))
          ->Send(get(serviceUrl(*mxarc_test_server_port)));
  if (underWine()) {
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(
        "cannot use the proxy http://127.0.0.1:" + *mxarc_test_proxy_port +
            " under Wine: its WinHTTP would send the request's "
            "headers, the password among them, to the proxy",
        answer.error().message());
    // The refusal has to come before any connection, so the proxy has logged nothing new.
    EXPECT_EQ(before, readFile(*mxarc_test_proxy_log));
    return;
  }
  // The text after << is evaluated only when the assertion fails, so error() is not called on an
  // answer that is ok.
  ASSERT_TRUE(answer.ok()) << answer.error().message();
  EXPECT_EQ(200, answer.value().status);
  EXPECT_EQ("hello", fakes::BodyOf(answer.value()));
  const std::string log = readFile(*mxarc_test_proxy_log);
  // Without this check substr would throw if the log had become shorter than before.
  ASSERT_GT(log.size(), before.size());
  const std::string added = log.substr(before.size());
  // The CONNECT line proves that the request took the proxy. The headers then travel encrypted
  // inside the tunnel, so the password of the service must not turn up in the log.
  EXPECT_NE(std::string::npos,
            added.find("CONNECT localhost:" + *mxarc_test_server_port))
      << added;
  EXPECT_EQ(std::string::npos, added.find("service-pw")) << added;
}

// This runs under Wine as well: each case ends in a direct request, so there is no proxy to
// refuse.
TEST(WinHttpProxy, GoesDirectlyWhenNoProxyNamesTheHost) {
  const std::optional<std::string> mxarc_test_server_port =
      variable("MXARC_TEST_SERVER_PORT");
  if (!mxarc_test_server_port) GTEST_SKIP() << kNoServers;
  struct Case {
    const char* name;
    const char* https_proxy;
    const char* no_proxy;
  };
  // Nothing listens on port 1: only a direct request gets an answer.
  const Case cases[] = {
      {"no_proxy names the host", "http://127.0.0.1:1", "localhost"},
      {"no_proxy is *", "http://127.0.0.1:1", "*"},
      {"a domain list", "http://127.0.0.1:1", "example.com, .localhost"},
      {"an empty https_proxy", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setVariable("https_proxy", c.https_proxy);
    // Both variables are set in every round. If the domain list of the third case were still in
    // force, the last one would go directly whatever the client made of an empty https_proxy.
    setVariable("no_proxy", c.no_proxy);
    Result<HttpResponse> answer =
        NewSystemHttpClient("", ProxyFromEnvironment(EnvironmentValue))
            ->Send(get(serviceUrl(*mxarc_test_server_port)));
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_EQ("hello", fakes::BodyOf(answer.value()));
  }
}

TEST(WinHttpProxy, AProxyThatRefusesOrIsMissingIsAnError) {
  if (underWine()) GTEST_SKIP() << kWineRefuses;
  const std::optional<std::string> mxarc_test_server_port =
      variable("MXARC_TEST_SERVER_PORT");
  const std::optional<std::string> mxarc_test_refusing_proxy_port =
      variable("MXARC_TEST_REFUSING_PROXY_PORT");
  if (!mxarc_test_server_port || !mxarc_test_refusing_proxy_port)
    GTEST_SKIP() << kNoServers;
  setVariable("https_proxy",
              "http://127.0.0.1:" + *mxarc_test_refusing_proxy_port);
  Result<HttpResponse> refused =
      NewSystemHttpClient("", ProxyFromEnvironment(EnvironmentValue))
          ->Send(get(serviceUrl(*mxarc_test_server_port)));
  ASSERT_FALSE(refused.ok()) << refused.value().status;
  EXPECT_EQ("CONNECT tunnel failed, response 403", refused.error().message());

  // The test server itself is up, so an answer here would mean that the client had fallen back to
  // a direct request when the proxy could not be reached.
  setVariable("https_proxy", "http://127.0.0.1:1");
  Result<HttpResponse> missing =
      NewSystemHttpClient("", ProxyFromEnvironment(EnvironmentValue))
          ->Send(get(serviceUrl(*mxarc_test_server_port)));
  ASSERT_FALSE(missing.ok()) << missing.value().status;
  EXPECT_EQ("A connection with the server could not be established",
            missing.error().message());
}

TEST(WinHttpProxy, SendsTheCredentialsOfTheProxyUrlButNeverShowsThem) {
  if (underWine()) GTEST_SKIP() << kWineRefuses;
  const std::optional<std::string> mxarc_test_server_port =
      variable("MXARC_TEST_SERVER_PORT");
  const std::optional<std::string> mxarc_test_auth_proxy_port =
      variable("MXARC_TEST_AUTH_PROXY_PORT");
  if (!mxarc_test_server_port || !mxarc_test_auth_proxy_port)
    GTEST_SKIP() << kNoServers;
  const std::string at = "@127.0.0.1:" + *mxarc_test_auth_proxy_port;
  setVariable("https_proxy",
              "http://mxuser:" + std::string(kProxyPassword) + at);
  Result<HttpResponse> accepted =
      NewSystemHttpClient("", ProxyFromEnvironment(EnvironmentValue))
          ->Send(get(serviceUrl(*mxarc_test_server_port)));
  ASSERT_TRUE(accepted.ok()) << accepted.error().message();
  EXPECT_EQ("hello", fakes::BodyOf(accepted.value()));

  struct Case {
    const char* name;
    std::string proxy;
    std::string message;
  };
  // The number in each text is the status the proxy gave to CONNECT. The second case keeps the
  // right password with a wrong user, so there is a password that the message could show.
  const Case refused[] = {
      {"none given", "http://127.0.0.1:" + *mxarc_test_auth_proxy_port,
       "CONNECT tunnel failed, response 407"},
      {"a wrong user", "http://nobody:" + std::string(kProxyPassword) + at,
       "CONNECT tunnel failed, response 401"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    setVariable("https_proxy", c.proxy);
    Result<HttpResponse> answer =
        NewSystemHttpClient("", ProxyFromEnvironment(EnvironmentValue))
            ->Send(get(serviceUrl(*mxarc_test_server_port)));
    ASSERT_FALSE(answer.ok()) << answer.value().status;
    EXPECT_EQ(c.message, answer.error().message());
    expectNoProxyPassword(answer);
  }
}

// No server or proxy is needed, and Wine gives the same texts: each setting is refused before a
// connection is tried.
TEST(WinHttpProxy, RefusesProxiesItCannotUseWithoutShowingThePassword) {
  struct Case {
    std::string proxy;
    std::string message;
  };
  const std::string pw(kProxyPassword);
  const Case cases[] = {
      {"socks5://u:" + pw + "@127.0.0.1:1080",
       "Unsupported proxy scheme for 'socks5://127.0.0.1:1080': only http "
       "proxies are used on Windows"},
      {"http://u:" + pw + "@127.0.0.1:x",
       "https_proxy: invalid proxy \"http://127.0.0.1:x\": the port is not a "
       "number from 1 to 65535"},
      // Refused as on every platform, before the Wine and scheme rules.
      {"http://u:" + pw + "%01@127.0.0.1:1",
       "https_proxy: invalid proxy \"http://127.0.0.1:1\": the password "
       "holds a control character"},
      {"socks5://u%0A:" + pw + "@127.0.0.1:1",
       "https_proxy: invalid proxy \"socks5://127.0.0.1:1\": the user name "
       "holds a control character"},
      {"http://u:" + pw + "@127.0.0%00.1:1",
       "https_proxy: invalid proxy \"http://127.0.0%00.1:1\": the host name "
       "holds a control character"},
      {"http://u:" + pw + "/x@127.0.0.1:1",
       "https_proxy: invalid proxy \"http://127.0.0.1:1\": the user name or "
       "password holds a '@', '/', '?' or '#' that is not percent-encoded"},
  };
  for (const Case& c : cases) {
    // The trace names the case by its message, since c.proxy holds the password and would print
    // it.
    SCOPED_TRACE(c.message);
    setVariable("https_proxy", c.proxy);
    Result<HttpResponse> answer =
        NewSystemHttpClient("", ProxyFromEnvironment(EnvironmentValue))
            ->Send(get("https://localhost:1/"));
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(c.message, answer.error().message());
    expectNoProxyPassword(answer);
  }
}

}  // namespace
}  // namespace mxarc::platform
