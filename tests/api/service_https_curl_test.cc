// The service client end to end: the Linux HTTP client talking HTTPS to
// the local test server on 127.0.0.1.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/compliance_export.h"
#include "fakes/http_client_fake.h"
#include "gtest/gtest.h"
#include "platform/http_client.h"
#include "test_server.h"

namespace mxarc::api {
namespace {

// Where the clients below address the service; LoopbackClient takes it to
// the local test server.
constexpr std::string_view kServiceUrl =
    "https://archive.example.test:8443/download/";

using support::CannedAnswer;
using support::ReceivedRequest;
using support::ServerOptions;
using support::TestServer;

// The value also stands spelled out in the expected header lists below, so a change here must be
// made there too.
constexpr const char* kPassword = "pa55-w0rd";

constexpr const char* kListAnswer =
    "<response>\n"
    "<row><id>41</id><received>2024-03-01 09:15:00</received></row>\n"
    "<row><id>42</id><received>2024-03-02 10:00:00</received></row>\n"
    "</response>\n";

// It has one row with ID 7, where kListAnswer has rows 41 and 42, so a test can tell from the
// decoded rows which of the two answers the client took.
constexpr const char* kOtherListAnswer =
    "<response><row><id>7</id><received>x</received></row></response>";

// Sends what the service client addresses to the service (the test build's
// service URL) to the local test server, through the platform's client.
class LoopbackClient : public platform::HttpClient {
 public:
  // Only the server's base URL is kept, as a string of its own, so the client stays usable after
  // the server is gone. The refused-connection test depends on that.
  LoopbackClient(const TestServer& server, const std::string& ca_file)
      : base_(server.Url("")),
        real_(platform::NewSystemHttpClient(ca_file, {})) {}

  // Only the URL is changed. Method and headers go on as the service client made them, so what the
  // server records is what the service client asked for.
  Result<platform::HttpResponse> Send(
      const platform::HttpRequest& request) override {
    platform::HttpRequest copy = request;
    const std::string service = "https://archive.example.test:8443";
    if (copy.url.starts_with(service)) {
      copy.url = base_ + copy.url.substr(service.size());
    }
    return real_->Send(copy);
  }

 private:
  std::string base_;
  std::unique_ptr<platform::HttpClient> real_;
};

// The fields not set here keep the defaults of CannedAnswer, so there is no Location header unless
// redirect() adds one.
CannedAnswer answer(int status, std::string body) {
  CannedAnswer out;
  out.status = status;
  out.body = std::move(body);
  return out;
}

// The status stays 200 and the body is handed over whole; cut_after is the number of body bytes
// after which the server stops.
CannedAnswer cutAnswer(std::string body, size_t cut_after) {
  CannedAnswer out = answer(200, std::move(body));
  out.cut_after = cut_after;
  return out;
}

// The assignment replaces the whole header list, so Location is the one header given here. The
// body matters when a redirect is not followed, since the client then decodes it.
CannedAnswer redirect(int status, std::string location, std::string body) {
  CannedAnswer out = answer(status, std::move(body));
  out.headers = {{"Location", std::move(location)}};
  return out;
}

std::string testCa() { return support::CertsDir() + "/ca.pem"; }

// A failed start is recorded with ADD_FAILURE and answered with null, because the ASSERT macros
// work only in functions that return void. Each caller therefore has to check for null before it
// uses the server.
std::unique_ptr<TestServer> startServer(ServerOptions options) {
  Result<std::unique_ptr<TestServer>> server =
      TestServer::Start(std::move(options));
  if (!server.ok()) {
    ADD_FAILURE() << server.error().message();
    return nullptr;
  }
  return std::move(server).value();
}

// This overload gives the same answer to every path. Inside it the parameter hides the function
// answer().
std::unique_ptr<TestServer> startServer(CannedAnswer answer) {
  ServerOptions options;
  options.default_answer = std::move(answer);
  return startServer(std::move(options));
}

// The service's own headers as they arrived, in order.
std::vector<std::string> serviceHeaders(const ReceivedRequest& request) {
  std::vector<std::string> out;
  for (const std::string& line : request.header_lines) {
    // Names are picked up in either case but kept as they came, so a header sent in lower case
    // shows up as a mismatch with the expected list instead of dropping out of it.
    if (line.starts_with("X-") || line.starts_with("x-")) out.push_back(line);
  }
  return out;
}

// The client gets a plain pointer to http, so http must outlive the client returned here.
ComplianceExportClient clientFor(platform::HttpClient& http) {
  return {.Authentication = {.Username = "example.com", .Password = kPassword},
          .Client = &http,
          .ServiceUrl = std::string(kServiceUrl)};
}

// The HTTP client lives just for this one call, so each call starts with new connections. An empty
// ca_file means that no extra CA is given.
Result<models::ListMessagesResponse> listFrom(const TestServer& server,
                                              const std::string& ca_file) {
  LoopbackClient http(server, ca_file);
  return clientFor(http).ListMessages({.MailboxEmail = "user@example.com"});
}

// The checks are EXPECTs, so one run reports each of them that fails. The password searched for is
// kPassword, so the text must come from a request made with it.
void expectOneLineWithoutPassword(const std::string& text) {
  EXPECT_EQ(std::string::npos, text.find('\n')) << text;
  EXPECT_EQ(std::string::npos, text.find('\r')) << text;
  EXPECT_EQ(std::string::npos, text.find(kPassword)) << text;
}

// Each case compares the whole list of X- headers, so a missing, extra, reordered or differently
// spelled header fails it. An empty mailbox still sends X-Target-User, with nothing after the
// colon.
TEST(ServiceOverHttps, SendsExactlyTheServiceHeaders) {
  struct Case {
    const char* name;
    bool view;
    const char* mailbox;
    // This is read only when view is true. The header for it is expected for a positive ID such as
    // 17 or 9, while 0 and -3 leave it out and the call still succeeds.
    int64_t message_id;
    std::vector<std::string> headers;
  };
  const Case cases[] = {
      {"list",
       false,
       "user@example.com",
       0,
       {"X-Action: list", "X-Auth-User: example.com",
        "X-Auth-Password: pa55-w0rd", "X-Target-User: user@example.com"}},
      {"list with an empty mailbox",
       false,
       "",
       0,
       {"X-Action: list", "X-Auth-User: example.com",
        "X-Auth-Password: pa55-w0rd", "X-Target-User:"}},
      {"view 17",
       true,
       "user@example.com",
       17,
       {"X-Action: view", "X-Auth-User: example.com",
        "X-Auth-Password: pa55-w0rd", "X-Target-User: user@example.com",
        "X-Target-User-Message-Id: 17"}},
      {"view 0",
       true,
       "user@example.com",
       0,
       {"X-Action: view", "X-Auth-User: example.com",
        "X-Auth-Password: pa55-w0rd", "X-Target-User: user@example.com"}},
      {"view -3",
       true,
       "user@example.com",
       -3,
       {"X-Action: view", "X-Auth-User: example.com",
        "X-Auth-Password: pa55-w0rd", "X-Target-User: user@example.com"}},
      {"view with an empty mailbox",
       true,
       "",
       9,
       {"X-Action: view", "X-Auth-User: example.com",
        "X-Auth-Password: pa55-w0rd",
        "X-Target-User:", "X-Target-User-Message-Id: 9"}},
      // HTTP drops white space around a value, so a blank one goes out empty
      // rather than not at all.
      {"list with a blank mailbox",
       false,
       " \t ",
       0,
       {"X-Action: list", "X-Auth-User: example.com",
        "X-Auth-Password: pa55-w0rd", "X-Target-User:"}},
      {"non-ASCII mailbox",
       false,
       "j\xc3\xbcrgen@example.com",
       0,
       {"X-Action: list", "X-Auth-User: example.com",
        "X-Auth-Password: pa55-w0rd",
        "X-Target-User: j\xc3\xbcrgen@example.com"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case keeps its record of requests to that case alone, which the count
    // of one below relies on. The empty response element is enough for both calls to succeed.
    auto server = startServer(answer(200, "<response/>"));
    ASSERT_NE(nullptr, server);
    LoopbackClient http(*server, testCa());
    const ComplianceExportClient client = clientFor(http);
    const bool ok = c.view
                        ? client
                              .ViewMessage({.MessageId = c.message_id,
                                            .MailboxEmail = c.mailbox})
                              .ok()
                        : client.ListMessages({.MailboxEmail = c.mailbox}).ok();
    EXPECT_TRUE(ok);
    const std::vector<ReceivedRequest> requests = server->Requests();
    // This has to stop the test when it fails, since the lines below read requests[0].
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("GET /download/ HTTP/1.1", requests[0].request_line);
    EXPECT_EQ(c.headers, serviceHeaders(requests[0]));
    // The request is a GET without a body, so it announces no length, and it asks for no
    // compressed answer.
    for (const std::string& line : requests[0].header_lines) {
      EXPECT_FALSE(line.starts_with("Accept-Encoding")) << line;
      EXPECT_FALSE(line.starts_with("Content-Length")) << line;
    }
  }
}

TEST(ServiceOverHttps, DecodesTheAnswerOfEveryStatusBelow400) {
  // The 302 comes without a Location header, so there is nothing to follow and its body is decoded
  // like that of a 200. 399 is the last status before the failures begin; 400 is covered by the
  // next test.
  const int statuses[] = {200, 302, 399};
  for (const int status : statuses) {
    SCOPED_TRACE(status);
    auto server = startServer(answer(status, kListAnswer));
    ASSERT_NE(nullptr, server);
    Result<models::ListMessagesResponse> got = listFrom(*server, testCa());
    ASSERT_TRUE(got.ok()) << got.error().message();
    // The rows are read by index below, so a wrong count must end the test here.
    ASSERT_EQ(2u, got.value().Rows.size());
    EXPECT_EQ(41, got.value().Rows[0].ID);
    EXPECT_EQ("2024-03-01 09:15:00",
              std::string_view(got.value().Rows[0].Received));
    EXPECT_EQ(42, got.value().Rows[1].ID);
  }
}

TEST(ServiceOverHttps, ReportsFailedAnswersAsTheUserWillSeeThem) {
  struct Case {
    const char* name;
    CannedAnswer answer;
    const char* error;
  };
  const Case cases[] = {
      {"204", answer(204, ""), "EOF"},
      {"200 with an empty body", answer(200, ""), "EOF"},
      {"400", answer(400, kListAnswer),
       "The request failed to complete. Status code 400"},
      {"401", answer(401, kListAnswer),
       "The request failed to complete. Status code 401"},
      {"404", answer(404, "not found"),
       "The request failed to complete. Status code 404"},
      {"500", answer(500, kListAnswer),
       "The request failed to complete. Status code 500"},
      {"body cut off in the second line", cutAnswer(kListAnswer, 20),
       "XML syntax error on line 2: unexpected EOF"},
      {"body cut off before its first byte", cutAnswer(kListAnswer, 0), "EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = startServer(c.answer);
    ASSERT_NE(nullptr, server);
    Result<models::ListMessagesResponse> got = listFrom(*server, testCa());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(c.error, got.error().message());
  }
}

TEST(ServiceOverHttps, FollowsRedirectsOnlyWithinTheSameOrigin) {
  // One server serves as the foreign target for the whole table. It is started before the cases
  // because one of them needs its URL, and its record is checked after the last case.
  auto elsewhere = startServer(answer(200, kOtherListAnswer));
  ASSERT_NE(nullptr, elsewhere);
  struct Case {
    const char* name;
    // "{port}" stands for the port of the redirecting server.
    std::string location;
    bool followed;
  };
  // The refused targets each differ from the redirecting server in one part of the origin: port,
  // scheme or host name. "localhost" counts as another host although it commonly leads to the same
  // machine, since the names are compared as written.
  const Case cases[] = {
      {"relative path", "/download/next", true},
      {"same origin spelled out", "https://127.0.0.1:{port}/download/next",
       true},
      {"another port", elsewhere->Url("/download/"), false},
      {"plain http", "http://127.0.0.1:{port}/download/next", false},
      {"another host name", "https://localhost:{port}/download/next", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerOptions options;
    // Only /download/next gives the one-row list. Any other path gets the 302, whose own body is
    // the two-row list, so the number of rows shows whether the redirect was followed.
    options.answers["/download/next"] = answer(200, kOtherListAnswer);
    options.default_answer = redirect(302, c.location, kListAnswer);
    auto server = startServer(std::move(options));
    ASSERT_NE(nullptr, server);

    Result<models::ListMessagesResponse> got = listFrom(*server, testCa());
    ASSERT_TRUE(got.ok()) << got.error().message();
    const std::vector<ReceivedRequest> requests = server->Requests();
    // A redirect that is not followed is no error: the call succeeds with rows 41 and 42 from the
    // body of the 302, after a single request.
    if (c.followed) {
      ASSERT_EQ(1u, got.value().Rows.size());
      EXPECT_EQ(7, got.value().Rows[0].ID);
      ASSERT_EQ(2u, requests.size());
      EXPECT_EQ("GET /download/next HTTP/1.1", requests[1].request_line);
      // The second request carries the same service headers, password included, which is why it
      // matters that redirects stay within the origin.
      EXPECT_EQ(serviceHeaders(requests[0]), serviceHeaders(requests[1]));
    } else {
      ASSERT_EQ(2u, got.value().Rows.size());
      EXPECT_EQ(41, got.value().Rows[0].ID);
      EXPECT_EQ(1u, requests.size());
    }
  }
  // No case may have reached the other server, not even with a request whose answer was then
  // dropped.
  EXPECT_TRUE(elsewhere->Requests().empty());
}

TEST(ServiceOverHttps, GivesUpAfterTenRedirects) {
  // The default answer sends each request back to the same path and origin, so nothing but the
  // limit ends the chain.
  auto server = startServer(redirect(307, "/download/", ""));
  ASSERT_NE(nullptr, server);
  Result<models::ListMessagesResponse> got = listFrom(*server, testCa());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ("too many redirects: more than 10 redirects",
            got.error().message());
  // The first request and ten followed redirects make 11. The 307 that answers the eleventh
  // request is the one that is not followed.
  EXPECT_EQ(11u, server->Requests().size());
}

TEST(ServiceOverHttps, RefusesCertificatesItCannotTrust) {
  struct Case {
    const char* name;
    const char* certificate;
    const char* key;
    const char* detail;
  };
  // Both servers are tried with the test CA given. The first certificate fails on its issuer; the
  // second gets as far as the name check and fails there, because the client connects to
  // 127.0.0.1.
  const Case cases[] = {
      {"signed by an unknown CA", "untrusted.pem", "untrusted.key",
       "unable to get local issuer certificate"},
      {"for another host name", "other_host.pem", "other_host.key",
       "no alternative certificate subject name matches target host name "
       "'127.0.0.1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerOptions options;
    options.certificate_file = support::CertsDir() + "/" + c.certificate;
    options.key_file = support::CertsDir() + "/" + c.key;
    options.default_answer = answer(200, kListAnswer);
    auto server = startServer(std::move(options));
    ASSERT_NE(nullptr, server);
    Result<models::ListMessagesResponse> got = listFrom(*server, testCa());
    ASSERT_FALSE(got.ok());
    const std::string& error = got.error().message();
    // The message starts with a general text, and the particular cause follows the colon. The
    // cause is searched for rather than compared whole, so text around it may vary.
    EXPECT_TRUE(
        error.starts_with("SSL peer certificate or SSH remote key was "
                          "not OK: "))
        << error;
    EXPECT_NE(std::string::npos, error.find(c.detail)) << error;
    expectOneLineWithoutPassword(error);
    // The TLS handshake fails before any HTTP request is written, so the headers with the password
    // have not left the client.
    EXPECT_TRUE(server->Requests().empty());
  }
}

TEST(ServiceOverHttps, RefusesTheTestServerWithoutTheExtraCaFile) {
  auto server = startServer(answer(200, kListAnswer));
  ASSERT_NE(nullptr, server);
  // The server is set up as in the tests that succeed; only the CA file is left out. The failure
  // therefore shows that trust in the test server comes from that file alone.
  Result<models::ListMessagesResponse> got = listFrom(*server, "");
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().message().starts_with(
      "SSL peer certificate or SSH remote key was not OK: "))
      << got.error().message();
  EXPECT_TRUE(server->Requests().empty());
}

TEST(ServiceOverHttps, ReportsARefusedConnectionOnOneLine) {
  // A port that was just free; nothing listens there any more.
  auto server = startServer(answer(200, ""));
  ASSERT_NE(nullptr, server);
  LoopbackClient http(*server, testCa());
  // The order matters: the client had to read the server's URL while the server was still there,
  // and the port is free only once the server is destroyed.
  server.reset();
  Result<models::ListMessagesResponse> got =
      clientFor(http).ListMessages({.MailboxEmail = "user@example.com"});
  ASSERT_FALSE(got.ok());
  const std::string& error = got.error().message();
  EXPECT_TRUE(error.starts_with("Couldn't connect to server: ")) << error;
  EXPECT_NE(std::string::npos, error.find("127.0.0.1")) << error;
  expectOneLineWithoutPassword(error);
}

TEST(ServiceOverHttps, SendsNothingWhenAValueHoldsALineBreak) {
  struct Case {
    const char* name;
    models::ExportAuthenticationCredentials credentials;
    const char* mailbox;
    const char* error;
  };
  // Each case spoils one value and leaves the others valid, so the header named in the error is
  // the one at fault. The CR at the very end of the mailbox is refused as well, not trimmed like
  // the blanks of a mailbox in the header test above.
  const Case cases[] = {
      {"CR LF in the password",
       {.Username = "example.com", .Password = "pa55\r\nX-Admin: yes"},
       "user@example.com",
       "cannot send header \"X-Auth-Password\": its value holds a CR, LF or "
       "NUL character"},
      {"LF in the domain name",
       {.Username = "example.com\nX", .Password = kPassword},
       "user@example.com",
       "cannot send header \"X-Auth-User\": its value holds a CR, LF or NUL "
       "character"},
      {"CR in the mailbox",
       {.Username = "example.com", .Password = kPassword},
       "user@example.com\r",
       "cannot send header \"X-Target-User\": its value holds a CR, LF or NUL "
       "character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = startServer(answer(200, kListAnswer));
    ASSERT_NE(nullptr, server);
    LoopbackClient http(*server, testCa());
    // The client is put together here rather than by clientFor because the credentials change with
    // each case.
    const ComplianceExportClient client{.Authentication = c.credentials,
                                        .Client = &http,
                                        .ServiceUrl = std::string(kServiceUrl)};
    Result<models::ListMessagesResponse> got =
        client.ListMessages({.MailboxEmail = c.mailbox});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(c.error, got.error().message());
    // The server was up and would have answered, so an empty record means that the value was
    // refused before any request went out.
    EXPECT_TRUE(server->Requests().empty());
  }
}

// A body of several MiB arrives byte for byte, whether it is taken at its
// announced length at once or grows in steps as it comes, each step moving
// what arrived before.
TEST(ServiceOverHttps, ThePlatformClientHandsBackLargeBodiesWhole) {
  std::string body;
  // The body reads "0,1,2," and so on, so a piece that is lost, doubled or moved changes the
  // content. It ends with the first number that takes it to at least 5,255,225 bytes, a little
  // past 5 MiB.
  for (size_t i = 0; body.size() < (size_t{5} << 20) + 12345; ++i) {
    body += std::to_string(i);
    body += ',';
  }
  for (const bool with_length : {true, false}) {
    SCOPED_TRACE(with_length ? "with Content-Length" : "without");
    CannedAnswer canned = answer(200, body);
    canned.no_content_length = !with_length;
    auto server = startServer(std::move(canned));
    ASSERT_NE(nullptr, server);
    // The client is a temporary that ends with this statement, while the body is read further
    // down, so the response must not depend on the client.
    Result<platform::HttpResponse> got =
        platform::NewSystemHttpClient(testCa(), {})
            ->Send({.method = "GET",
                    .url = server->Url("/download/"),
                    .headers = {}});
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(200, got.value().status);
    ASSERT_EQ(body.size(), fakes::BodyOf(got.value()).size());
    // Plain equality inside EXPECT_TRUE keeps a failure from printing two bodies of several MiB,
    // as EXPECT_EQ would.
    EXPECT_TRUE(body == fakes::BodyOf(got.value()));
  }
}

// The request goes straight to the platform's client, without the service client in between. The
// valid header ahead of the bad one must not lead to a request that is sent in part.
TEST(ServiceOverHttps, ThePlatformClientRefusesALineBreakOnItsOwnToo) {
  auto server = startServer(answer(200, kListAnswer));
  ASSERT_NE(nullptr, server);
  const platform::HttpRequest request{
      .method = "GET",
      .url = server->Url("/download/"),
      .headers = {{"X-Action", "list"},
                  {"X-Auth-Password", "pa55\r\nX-Admin: yes"}}};
  Result<platform::HttpResponse> got =
      platform::NewSystemHttpClient(testCa(), {})->Send(request);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(
      "cannot send header \"X-Auth-Password\": its value holds a CR, LF or "
      "NUL character",
      got.error().message());
  EXPECT_TRUE(server->Requests().empty());
}

}  // namespace
}  // namespace mxarc::api
