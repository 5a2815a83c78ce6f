/*
 * Pins how newRequest turns call options into an HTTP request, and how executeCall turns the HTTP
 * client's answer into a body or an error. The newRequest tests need no client: they build options
 * through viewOptions and compare method, URL, headers or error text exactly. The executeCall
 * tests put a FakeHttpClient behind a ComplianceExportClient, preset its response or error where
 * one is needed, and then check what comes back.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/call_internal.h"
#include "fakes/http_client_fake.h"
#include "gtest/gtest.h"

namespace mxarc::api {
namespace {

// Holds a port and a path, so a comparison of the whole URL fails if either is dropped or
// rewritten.
constexpr const char* kServiceUrl =
    "https://archive.example.test:8443/download/";

using Headers = std::vector<std::pair<std::string, std::string>>;

// Url stays empty so that newRequest falls back to the service URL it is given. The password holds
// '@' and a space, so any escaping would show up when the headers are compared.
newRequestOptions viewOptions(std::string mailbox, int64_t message_id) {
  return {.Method = "GET",
          .Url = "",
          .Call = {.Action = "view",
                   .Authentication = {.Username = "example.com",
                                      .Password = "p@ss word"},
                   .Impersonation = {.TargetUser = std::move(mailbox),
                                     .TargetUserMessageId = message_id}}};
}

// Headers are compared as a vector of pairs, so order, count and duplicates all matter. The
// boundary lies between 0 and 1: id 1 adds a fifth header with the value "1", while 0 and -1 leave
// four headers rather than a fifth with an empty value.
TEST(NewRequest, SendsTheHeadersInOrderWithTheMessageIdOnlyAboveZero) {
  struct Case {
    const char* name;
    const char* mailbox;
    int64_t message_id;
    Headers headers;
  };
  // 9223372036854775807 is the largest int64_t, so passing the id through a narrower type or a
  // double would change its digits. An empty mailbox still sends X-Target-User with an empty
  // value, unlike an id of 0, which drops its header. The last case would fail if spaces at the
  // ends were trimmed or markup characters escaped.
  const Case cases[] = {
      {"id 17",
       "user@example.com",
       17,
       {{"X-Action", "view"},
        {"X-Auth-User", "example.com"},
        {"X-Auth-Password", "p@ss word"},
        {"X-Target-User", "user@example.com"},
        {"X-Target-User-Message-Id", "17"}}},
      {"id 1",
       "user@example.com",
       1,
       {{"X-Action", "view"},
        {"X-Auth-User", "example.com"},
        {"X-Auth-Password", "p@ss word"},
        {"X-Target-User", "user@example.com"},
        {"X-Target-User-Message-Id", "1"}}},
      {"largest id",
       "user@example.com",
       9223372036854775807,
       {{"X-Action", "view"},
        {"X-Auth-User", "example.com"},
        {"X-Auth-Password", "p@ss word"},
        {"X-Target-User", "user@example.com"},
        {"X-Target-User-Message-Id", "9223372036854775807"}}},
      {"id 0",
       "user@example.com",
       0,
       {{"X-Action", "view"},
        {"X-Auth-User", "example.com"},
        {"X-Auth-Password", "p@ss word"},
        {"X-Target-User", "user@example.com"}}},
      {"negative id",
       "user@example.com",
       -1,
       {{"X-Action", "view"},
        {"X-Auth-User", "example.com"},
        {"X-Auth-Password", "p@ss word"},
        {"X-Target-User", "user@example.com"}}},
      {"empty mailbox",
       "",
       0,
       {{"X-Action", "view"},
        {"X-Auth-User", "example.com"},
        {"X-Auth-Password", "p@ss word"},
        {"X-Target-User", ""}}},
      {"values unchanged",
       " Ünïcode  <a&b> ",
       0,
       {{"X-Action", "view"},
        {"X-Auth-User", "example.com"},
        {"X-Auth-Password", "p@ss word"},
        {"X-Target-User", " Ünïcode  <a&b> "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<platform::HttpRequest> request =
        newRequest(viewOptions(c.mailbox, c.message_id), kServiceUrl);
    // Must come before value() is read; on failure it prints the error and leaves the test, so
    // later cases do not run.
    ASSERT_TRUE(request.ok()) << request.error().message();
    EXPECT_EQ("GET", request.value().method);
    EXPECT_EQ("https://archive.example.test:8443/download/",
              request.value().url);
    EXPECT_EQ(c.headers, request.value().headers);
  }
}

// A Url that is not empty wins over the service URL argument, and its query string stays in place.
TEST(NewRequest, TakesAGivenUrlAndMethodAsTheyAre) {
  newRequestOptions options = viewOptions("user@example.com", 0);
  options.Method = "HEAD";
  options.Url = "https://other.example.test/x?y=1";
  Result<platform::HttpRequest> request = newRequest(options, kServiceUrl);
  ASSERT_TRUE(request.ok());
  EXPECT_EQ("HEAD", request.value().method);
  EXPECT_EQ("https://other.example.test/x?y=1", request.value().url);
}

// The whole message is compared, which keeps the refused value, possibly a password, out of the
// error text.
TEST(NewRequest, RefusesAValueWithALineBreakOrNulNamingOnlyTheHeader) {
  struct Case {
    const char* name;
    std::string username;
    std::string password;
    std::string mailbox;
    const char* error;
  };
  // The NUL case passes its length, 3 + 1 + 3 = 7, because building the string from the literal
  // alone would stop at the NUL and leave the acceptable value "sec".
  const Case cases[] = {
      {"CR LF in the user", "example.com\r\nX-Evil: 1", "secret",
       "user@example.com",
       "cannot send header \"X-Auth-User\": its value holds a CR, LF or NUL "
       "character"},
      {"LF in the password", "example.com", "sec\nret", "user@example.com",
       "cannot send header \"X-Auth-Password\": its value holds a CR, LF or "
       "NUL character"},
      {"CR at the end of the password", "example.com", "secret\r",
       "user@example.com",
       "cannot send header \"X-Auth-Password\": its value holds a CR, LF or "
       "NUL character"},
      {"NUL in the password", "example.com", std::string("sec\0ret", 7),
       "user@example.com",
       "cannot send header \"X-Auth-Password\": its value holds a CR, LF or "
       "NUL character"},
      {"LF alone as the mailbox", "example.com", "secret", "\n",
       "cannot send header \"X-Target-User\": its value holds a CR, LF or NUL "
       "character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newRequestOptions options = viewOptions(c.mailbox, 3);
    // Replaces both credentials from viewOptions, so each case has exactly one bad value and the
    // header named in the error is unambiguous.
    options.Call.Authentication = {.Username = c.username,
                                   .Password = c.password};
    Result<platform::HttpRequest> request = newRequest(options, kServiceUrl);
    ASSERT_FALSE(request.ok());
    EXPECT_EQ(c.error, request.error().message());
  }
}

// 399 is the last status accepted. 204 and 304 normally carry no body, but the fake supplies one,
// which shows that the body is handed back without regard to the particular status.
TEST(ExecuteCall, HandsBackTheBodyOfEveryStatusBelow400) {
  const int statuses[] = {100, 199, 200, 201, 204, 299, 300, 302, 304, 399};
  for (const int status : statuses) {
    SCOPED_TRACE(status);
    fakes::FakeHttpClient http;
    http.SetResponse(status, "<response/>");
    // The client's own credentials can stay empty because the options carry a set and only the
    // body is checked. Client points at the local fake, so the fake is declared first and outlives
    // it.
    const ComplianceExportClient client{
        .Authentication = {}, .Client = &http, .ServiceUrl = kServiceUrl};
    Result<std::shared_ptr<platform::AnswerBytes>> body =
        executeCall(client, viewOptions("user@example.com", 0));
    ASSERT_TRUE(body.ok()) << body.error().message();
    EXPECT_EQ("<response/>", body.value()->view());
  }
}

// 400 is the first status that fails; together with 399 in the test above it fixes the boundary.
TEST(ExecuteCall, FailsWithTheStatusCodeFrom400Up) {
  struct Case {
    int status;
    const char* error;
  };
  const Case cases[] = {
      {400, "The request failed to complete. Status code 400"},
      {401, "The request failed to complete. Status code 401"},
      {404, "The request failed to complete. Status code 404"},
      {500, "The request failed to complete. Status code 500"},
      {599, "The request failed to complete. Status code 599"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    fakes::FakeHttpClient http;
    // A well-formed body with a row in it, so the failure can only come from the status.
    http.SetResponse(c.status, "<response><row><id>1</id></row></response>");
    const ComplianceExportClient client{
        .Authentication = {}, .Client = &http, .ServiceUrl = kServiceUrl};
    Result<std::shared_ptr<platform::AnswerBytes>> body =
        executeCall(client, viewOptions("user@example.com", 0));
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(c.error, body.error().message());
  }
}

// The text must match exactly, so executeCall may not add a prefix of its own to a transport
// error.
TEST(ExecuteCall, PassesTheClientsErrorOnUnchanged) {
  fakes::FakeHttpClient http;
  http.SetError("Couldn't resolve host name: Could not resolve host: x");
  const ComplianceExportClient client{
      .Authentication = {}, .Client = &http, .ServiceUrl = kServiceUrl};
  Result<std::shared_ptr<platform::AnswerBytes>> body =
      executeCall(client, viewOptions("user@example.com", 0));
  ASSERT_FALSE(body.ok());
  EXPECT_EQ("Couldn't resolve host name: Could not resolve host: x",
            body.error().message());
}

// The mailbox ends in CR LF, which makes newRequest fail. The empty request list proves that
// executeCall returns before it reaches the client, so the fake needs no preset answer.
TEST(ExecuteCall, SendsNothingWhenTheRequestCannotBeBuilt) {
  fakes::FakeHttpClient http;
  const ComplianceExportClient client{
      .Authentication = {}, .Client = &http, .ServiceUrl = kServiceUrl};
  Result<std::shared_ptr<platform::AnswerBytes>> body =
      executeCall(client, viewOptions("user@example.com\r\n", 0));
  ASSERT_FALSE(body.ok());
  EXPECT_TRUE(http.requests().empty());
}

}  // namespace
}  // namespace mxarc::api
