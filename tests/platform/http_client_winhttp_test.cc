/*
 * Sends HTTPS requests through the system client to local test servers and checks both ends: the
 * answer handed back, and the header lines that the main server wrote to its record file. Ports
 * and the record's path come from environment variables, and a test whose port is missing skips
 * itself. The record is searched by request target, so a test that expects an exact number of
 * requests needs a target that nothing else asks for while the same record is in use. Requests
 * that must be refused before sending need no server.
 */
#include "platform/http_client.h"

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "failing_allocations_win32.h"
#include "fakes/http_client_fake.h"
#include "gtest/gtest.h"
#include "platform/memory.h"

namespace mxarc::platform {
namespace {

// The HTTPS test servers that scripts/test-windows.sh starts on Linux before
// the tests (Wine programs reach them over the loopback), or nothing when the
// tests run without them.
std::optional<std::string> serverPort(const char* variable) {
  const char* port = std::getenv(variable);
  if (port == nullptr || *port == '\0') return std::nullopt;
  return std::string(port);
}

// Starts with a space because the tests print the variable's name right before it.
constexpr const char* kNoServer =
    " is not set: scripts/test-windows.sh starts the test servers";

// By name: Wine checks the server's name against the DNS names of its
// certificate only, not against its IP addresses.
std::string url(const std::string& port, const std::string& path) {
  return "https://localhost:" + port + path;
}

// The header lines the main test server received with the requests for
// `target`, one list per request, oldest first.
std::vector<std::vector<std::string>> receivedHeaders(
    const std::string& target) {
  // The record is read as blocks: a request line, the header lines, then an empty line. The two
  // flags below say whether a block is open and whether it is one for the target.
  std::vector<std::vector<std::string>> requests;
  const char* record = std::getenv("MXARC_TEST_SERVER_RECORD");
  // Without a record the list is empty, which looks the same as a server that was never asked.
  if (record == nullptr) return requests;
  std::ifstream in(record, std::ios::binary);
  std::string line;
  bool wanted = false;
  bool in_request = false;
  while (std::getline(in, line)) {
    if (line.empty()) {
      in_request = false;
      continue;
    }
    if (!in_request) {
      in_request = true;
      // The whole line is compared, so "/final" does not match a request for "/redirect/final".
      // getline removes only the LF; a CR left at the end would make the comparison fail.
      wanted = line == "GET " + target + " HTTP/1.1";
      // The list is added even if no header follows, so the number of lists is the number of
      // requests. It also means that back() below has an element whenever wanted is true.
      if (wanted) requests.emplace_back();
      continue;
    }
    if (wanted) requests.back().push_back(line);
  }
  return requests;
}

HttpRequest get(std::string address,
                std::vector<std::pair<std::string, std::string>> headers = {}) {
  return HttpRequest{"GET", std::move(address), std::move(headers)};
}

TEST(WinHttpClient, SendsHeaderValuesAsTheSameBytes) {
  const std::optional<std::string> port = serverPort("MXARC_TEST_SERVER_PORT");
  if (!port) GTEST_SKIP() << "MXARC_TEST_SERVER_PORT" << kNoServer;
  struct Case {
    const char* target;
    std::string user;
    std::string mailbox;
  };
  // The values cover an empty one, letters that Latin-1 can hold and letters that it cannot, so a
  // conversion through a one-byte character set would show. Each case has its own target, so its
  // request can be found in the record.
  const Case cases[] = {
      {"/headers/ascii", "example.com", "joe@example.com"},
      {"/headers/empty", "example.com", ""},
      {"/headers/latin", "exämple.com", "Jürgen.Müller@exämple.com"},
      {"/headers/wide", "例え.jp", "Дмитрий@пример.рф"},
  };
  // One client sends all the requests, so headers left over from an earlier case would show up in
  // a later one.
  auto client = NewSystemHttpClient("", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Result<HttpResponse> got = client->Send(
        get(url(*port, c.target), {{"X-Action", "list"},
                                   {"X-Auth-User", c.user},
                                   {"X-Auth-Password", "pa:ss w\"ord"},
                                   {"X-Target-User", c.mailbox}}));
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(200, got.value().status);
    EXPECT_EQ("hello", fakes::BodyOf(got.value()));
    const auto requests = receivedHeaders(c.target);
    // Also guards requests[0] below, which must not be read from an empty list.
    ASSERT_EQ(1u, requests.size());
    const std::vector<std::string> want = {
        "X-Action: list",
        "X-Auth-User: " + c.user,
        "X-Auth-Password: pa:ss w\"ord",
        "X-Target-User: " + c.mailbox,
    };
    // The client adds headers of its own (Host, User-Agent, ...); ours come
    // in their order with their bytes unchanged.
    std::vector<std::string> ours;
    for (const std::string& line : requests[0]) {
      if (line.starts_with("X-")) ours.push_back(line);
    }
    EXPECT_EQ(want, ours);
  }
}

// Wine turns the header text into UTF-8 on its way out, so bytes that are
// not UTF-8 are refused there rather than sent altered; Windows sends them.
TEST(WinHttpClient, NeverAltersBytesThatAreNotUtf8) {
  const std::optional<std::string> port = serverPort("MXARC_TEST_SERVER_PORT");
  if (!port) GTEST_SKIP() << "MXARC_TEST_SERVER_PORT" << kNoServer;
  auto client = NewSystemHttpClient("", {});
  // The bytes FF and FE occur nowhere in UTF-8, so no reading of this value as UTF-8 text can
  // succeed.
  Result<HttpResponse> got = client->Send(
      get(url(*port, "/headers/raw"), {{"X-Auth-User", "\xFF\xFE\x80"}}));
  const auto requests = receivedHeaders("/headers/raw");
  // Both outcomes pass, but each has its condition: a refusal must leave no request in the record,
  // and a request that was sent must hold the three bytes unchanged.
  if (!got.ok()) {
    EXPECT_EQ("cannot send header \"X-Auth-User\": its value is not UTF-8 text",
              got.error().message());
    EXPECT_TRUE(requests.empty());
    return;
  }
  ASSERT_EQ(1u, requests.size());
  std::vector<std::string> ours;
  for (const std::string& line : requests[0]) {
    if (line.starts_with("X-")) ours.push_back(line);
  }
  EXPECT_EQ(std::vector<std::string>{"X-Auth-User: \xFF\xFE\x80"}, ours);
}

// A status such as 500 is an answer, not an error: ok() tells only that a response came back, and
// callers have to look at the status themselves.
TEST(WinHttpClient, HandsBackAnyStatusWithItsBody) {
  const std::optional<std::string> port = serverPort("MXARC_TEST_SERVER_PORT");
  if (!port) GTEST_SKIP() << "MXARC_TEST_SERVER_PORT" << kNoServer;
  struct Case {
    const char* target;
    int status;
    const char* body;
  };
  const Case cases[] = {
      {"/", 200, "hello"},
      {"/error", 500, "boom"},
      // A connection that breaks off in the body leaves what came before.
      {"/cut", 200, "abcd"},
  };
  auto client = NewSystemHttpClient("", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Result<HttpResponse> got = client->Send(get(url(*port, c.target)));
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(c.status, got.value().status);
    EXPECT_EQ(c.body, fakes::BodyOf(got.value()));
  }
}

// The body of /large is 2 MiB of "a". An answer the memory cannot hold is a
// failure of its own, never an exception; the same answer with memory to
// spare arrives whole. The body grows on the heap up to 1 MiB, so taking
// 256 KiB or more there fails.
TEST(WinHttpClient, FailsOnAnAnswerTooLargeForTheMemoryLeft) {
  const std::optional<std::string> port = serverPort("MXARC_TEST_SERVER_PORT");
  if (!port) GTEST_SKIP() << "MXARC_TEST_SERVER_PORT" << kNoServer;
  auto client = NewSystemHttpClient("", {});
  const HttpRequest request = get(url(*port, "/large"));
  // Declared outside the block below so that the result outlives it. The first value is a
  // placeholder that differs from kAnswerTooLarge, so it cannot pass for the expected failure.
  Result<HttpResponse> got = Error("not sent");
  {
    // 256 << 10 is 262144 bytes. The object lives only for this one Send; the comparison further
    // down builds a string of 2 MiB itself and would fail if allocations were still being refused.
    const FailingAllocations failing(size_t{256} << 10);
    got = client->Send(request);
  }
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(kAnswerTooLarge, got.error().message());

  // The same client is used again, so a failed answer must not leave it unable to send.
  got = client->Send(request);
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_EQ(std::string(size_t{2} << 20, 'a'), fakes::BodyOf(got.value()));
}

TEST(WinHttpClient, FollowsRedirectsOnlyWithinTheOrigin) {
  const std::optional<std::string> port = serverPort("MXARC_TEST_SERVER_PORT");
  if (!port) GTEST_SKIP() << "MXARC_TEST_SERVER_PORT" << kNoServer;
  struct Case {
    const char* target;
    int status;
    const char* body;
  };
  // A redirect that is not followed comes back as the answer, with its own 3xx status and an empty
  // body. The relative location is resolved against the address that sent it, so the request goes
  // to /redirect/final, not to /final.
  const Case cases[] = {
      {"/redirect/same", 200, "final"},
      {"/redirect/relative", 200, "hello"},  // /redirect/final
      {"/redirect/other", 302, ""},
      {"/redirect/http", 301, ""},
  };
  auto client = NewSystemHttpClient("", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Result<HttpResponse> got = client->Send(
        get(url(*port, c.target), {{"X-Auth-Password", "secret"}}));
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(c.status, got.value().status);
    EXPECT_EQ(c.body, fakes::BodyOf(got.value()));
  }
  // The followed request carries the headers again.
  const auto final_requests = receivedHeaders("/final");
  // back() on an empty list would be undefined. The last list belongs to the newest request, since
  // the record is in order of arrival.
  ASSERT_FALSE(final_requests.empty());
  bool has_password = false;
  for (const std::string& line : final_requests.back()) {
    has_password = has_password || line == "X-Auth-Password: secret";
  }
  EXPECT_TRUE(has_password);
  EXPECT_EQ(1u, receivedHeaders("/redirect/final").size());
}

TEST(WinHttpClient, StopsAfterTenRedirects) {
  const std::optional<std::string> port = serverPort("MXARC_TEST_SERVER_PORT");
  if (!port) GTEST_SKIP() << "MXARC_TEST_SERVER_PORT" << kNoServer;
  auto client = NewSystemHttpClient("", {});
  Result<HttpResponse> got = client->Send(get(url(*port, "/redirect/loop")));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ("too many redirects: more than 10 redirects",
            got.error().message());
  // The first request and ten followed redirects make 11. The redirect in the eleventh answer is
  // the one that is refused, so no twelfth request may reach the server.
  EXPECT_EQ(11u, receivedHeaders("/redirect/loop").size());
}

TEST(WinHttpClient, RefusesServersItCannotTrust) {
  const char* variables[] = {"MXARC_TEST_UNTRUSTED_PORT",
                             "MXARC_TEST_OTHER_HOST_PORT"};
  for (const char* variable : variables) {
    SCOPED_TRACE(variable);
    const std::optional<std::string> port = serverPort(variable);
    // The skip leaves the whole test, not just this round of the loop.
    if (!port) GTEST_SKIP() << variable << kNoServer;
    auto client = NewSystemHttpClient("", {});
    Result<HttpResponse> got = client->Send(get(url(*port, "/")));
    ASSERT_FALSE(got.ok());
    EXPECT_FALSE(got.error().message().empty());
    // The wording is left open here; what counts is that there is a message and that it fits on
    // one line.
    EXPECT_EQ(std::string::npos, got.error().message().find_first_of("\r\n"));
  }
}

// Nothing has to listen on these addresses. The exact texts prove that the client's own checks
// stopped the request, since a failed connection would read differently.
TEST(WinHttpClient, RefusesUnsafeRequestsBeforeSendingAnything) {
  struct Case {
    HttpRequest request;
    const char* error;
  };
  // A line break inside a value would start a header line of its own, as "X-Evil: 1" would here.
  // The value with a NUL is built with its length of 3, because a plain literal would end at the
  // NUL and leave just "a".
  const Case cases[] = {
      {get("http://127.0.0.1:1/download/"),
       "refusing to send the request over http: only https is used"},
      {get("https://127.0.0.1:1/", {{"X-Auth-User", "a\r\nX-Evil: 1"}}),
       "cannot send header \"X-Auth-User\": its value holds a CR, LF or NUL "
       "character"},
      {get("https://127.0.0.1:1/", {{"X-Target-User", "a\nb"}}),
       "cannot send header \"X-Target-User\": its value holds a CR, LF or NUL "
       "character"},
      {get("https://127.0.0.1:1/",
           {{"X-Auth-Password", std::string("a\0b", 3)}}),
       "cannot send header \"X-Auth-Password\": its value holds a CR, LF or "
       "NUL character"},
      {get("https://127.0.0.1:1/", {{"", "x"}}),
       "cannot send a header without a name"},
      {get("https://127.0.0.1:1/", {{"X Bad", "x"}}),
       "cannot send a header with an invalid name"},
      {HttpRequest{"POST", "https://127.0.0.1:1/", {}},
       "unsupported HTTP method: only GET requests are sent"},
      {get("not a url"), "invalid URL: not a url"},
  };
  auto client = NewSystemHttpClient("", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Result<HttpResponse> got = client->Send(c.request);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(c.error, got.error().message());
  }
}

}  // namespace
}  // namespace mxarc::platform
