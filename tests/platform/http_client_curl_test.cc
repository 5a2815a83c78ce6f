// The refusals of the platform's HTTP client that need no server. Nothing
// listens on port 1 of the loopback interface, so a request that got as far
// as connecting would fail with a connection error instead of the refusal.
// The client against a real HTTPS server is tested in tests/api.

#include "platform/http_client.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace mxarc::platform {
namespace {

constexpr const char* kClosedPort = "https://127.0.0.1:1/download/";

HttpRequest requestWith(std::string name, std::string value) {
  return {
      .method = "GET",
      .url = kClosedPort,
      .headers = {{"X-Action", "list"}, {std::move(name), std::move(value)}}};
}

TEST(CurlHttpClient, RefusesAHeaderValueWithALineBreakOrNul) {
  struct Case {
    const char* name;
    std::string value;
  };
  const Case cases[] = {
      {"CR LF", "secret\r\nX-Admin: yes"},
      {"LF", "\n"},
      {"CR at the end", "secret\r"},
      {"NUL", std::string("sec\0ret", 7)},
  };
  auto client = NewSystemHttpClient("", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<HttpResponse> got =
        client->Send(requestWith("X-Auth-Password", c.value));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(
        "cannot send header \"X-Auth-Password\": its value holds a CR, LF or "
        "NUL character",
        got.error().message());
  }
}

TEST(CurlHttpClient, RefusesHeaderNamesThatAreNoTokens) {
  struct Case {
    std::string name;
    const char* error;
  };
  const Case cases[] = {
      {"", "cannot send a header without a name"},
      {"X Target", "cannot send a header with an invalid name"},
      {"X-Target:", "cannot send a header with an invalid name"},
      {"X-Target\r\nX-Admin", "cannot send a header with an invalid name"},
      {"X-Tärget", "cannot send a header with an invalid name"},
  };
  auto client = NewSystemHttpClient("", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<HttpResponse> got = client->Send(requestWith(c.name, "v"));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(c.error, got.error().message());
  }
}

TEST(CurlHttpClient, RefusesWhatItWillNotSend) {
  struct Case {
    const char* name;
    HttpRequest request;
    const char* error;
  };
  const Case cases[] = {
      {"plain http",
       {.method = "GET", .url = "http://127.0.0.1:1/download/", .headers = {}},
       "refusing to send the request over http: only https is used"},
      {"another protocol",
       {.method = "GET", .url = "ftp://127.0.0.1:1/download/", .headers = {}},
       "refusing to send the request over ftp: only https is used"},
      {"no URL at all",
       {.method = "GET", .url = "archive", .headers = {}},
       "invalid URL: archive"},
      {"a method other than GET",
       {.method = "POST", .url = kClosedPort, .headers = {}},
       "unsupported HTTP method: only GET requests are sent"},
  };
  auto client = NewSystemHttpClient("", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<HttpResponse> got = client->Send(c.request);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(c.error, got.error().message());
  }
}

TEST(CurlHttpClient, NamesAnExtraCaFileItCannotRead) {
  auto client = NewSystemHttpClient("/nonexistent/mxarc-test-ca.pem", {});
  Result<HttpResponse> got = client->Send(requestWith("X-Target-User", ""));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(
      "cannot read the CA file /nonexistent/mxarc-test-ca.pem: No such file "
      "or directory",
      got.error().message());
}

TEST(CurlHttpClient, RefusesAProxyItCouldNotUseInsteadOfGoingAroundIt) {
  // libcurl itself would connect directly: the answer would be the refused
  // connection to port 1.
  const EnvironmentProxy proxy =
      ProxyFromEnvironment([](std::string_view name) {
        return name == "all_proxy"
                   ? std::optional<std::string>("http://jane:pw%0a@127.0.0.1:9")
                   : std::nullopt;
      });
  auto client = NewSystemHttpClient("", proxy);
  Result<HttpResponse> got =
      client->Send(requestWith("X-Auth-Password", "secret"));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(
      "all_proxy: invalid proxy \"http://127.0.0.1:9\": the password holds a "
      "control character",
      got.error().message());
}

TEST(CurlHttpClient, ReportsARefusedConnectionOnOneLineWithItsDetail) {
  auto client = NewSystemHttpClient("", {});
  Result<HttpResponse> got =
      client->Send(requestWith("X-Auth-Password", "secret"));
  ASSERT_FALSE(got.ok());
  const std::string& error = got.error().message();
  EXPECT_TRUE(
      error.starts_with("Couldn't connect to server: Failed to "
                        "connect to 127.0.0.1 port 1"))
      << error;
  EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  EXPECT_EQ(std::string::npos, error.find("secret")) << error;
}

}  // namespace
}  // namespace mxarc::platform
