// The service through a real HTTPS proxy: the test build, with the proxy
// variables set, against the local HTTPS server on the fixed test port
// behind a tinyproxy of the test's own.

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"
#include "one_row_answer.h"
#include "test_server.h"
#include "tinyproxy.h"

namespace mxarc::hostile {
namespace {

using support::CannedAnswer;
using support::ReceivedRequest;
using support::ServerOptions;
using support::TestServer;

constexpr std::string_view kViewDocument =
    "<response>\n<row><id>17</id><from>a@example.com</from>"
    "<to>b@example.com</to><subject>Hello</subject><body>Hi there</body>"
    "<bodytype>text/plain</bodytype><attachments>false</attachments>"
    "<received>now</received></row>\n</response>\n";

constexpr std::string_view kPassword = "s3cret-service-pw";
constexpr std::string_view kProxyUser = "mxuser";
constexpr std::string_view kProxyPassword = "Pr0xy-S3CRET-pw";
// Parts of the proxy's password, so one cut short still shows up.
constexpr std::string_view kProxyFragments[] = {kProxyPassword, "Pr0xy-S3",
                                                "S3CRET-pw"};

const std::vector<std::string> kListArgs = {"list",
                                            "-u",
                                            "example.com",
                                            "-p",
                                            std::string(kPassword),
                                            "-m",
                                            "user@example.com"};
const std::vector<std::string> kViewArgs = {"view",
                                            "-u",
                                            "example.com",
                                            "-p",
                                            std::string(kPassword),
                                            "-i",
                                            "17",
                                            "-m",
                                            "user@example.com",
                                            "--include-body"};

// The X- headers of the request as the service saw them.
std::vector<std::string> serviceHeaders(const ReceivedRequest& request) {
  std::vector<std::string> out;
  for (const std::string& line : request.header_lines) {
    if (line.starts_with("X-")) out.push_back(line);
  }
  return out;
}

// The duration in a connection error ("after 3 ms") reads "after N ms".
std::string withoutDuration(std::string text) {
  const size_t at = text.find(" after ");
  if (at == std::string::npos) return text;
  const size_t digits = at + 7;
  const size_t end = text.find_first_not_of("0123456789", digits);
  if (end != std::string::npos && end > digits &&
      text.compare(end, 3, " ms") == 0) {
    text.replace(digits, end - digits, "N");
  }
  return text;
}

ChildResult runTestBuild(const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
  ChildOptions options = Options(TestBuildPath(), args, "");
  options.env = env;
  return RunChild(options);
}

class ThroughAProxy : public testing::Test {
 protected:
  void SetUp() override {
    if (TinyproxyPath().empty()) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string_view(ci) == "true") {
        FAIL() << "tinyproxy is missing; scripts/setup.sh installs it";
      }
      GTEST_SKIP() << "tinyproxy is not installed (scripts/setup.sh "
                      "installs it); the proxy tests are skipped";
    }
  }

  // The service of the test build with `answer` for every request.
  void startService(std::string_view body) {
    ServerOptions options;
    options.port = TestServicePort();
    options.default_answer.body = std::string(body);
    Result<std::unique_ptr<TestServer>> server = TestServer::Start(options);
    ASSERT_TRUE(server.ok()) << server.error().message();
    service_ = std::move(server).value();
  }

  // A run with `env` must show nothing of the proxy's password.
  void expectNoProxyPassword(const ChildResult& run) {
    for (const std::string_view fragment : kProxyFragments) {
      EXPECT_EQ(std::string::npos, run.out.find(fragment)) << run.out;
      EXPECT_EQ(std::string::npos, run.err.find(fragment)) << run.err;
    }
  }

  std::unique_ptr<TestServer> service_;
};

TEST_F(ThroughAProxy, AListAndAViewTravelThroughTheTunnelUnchanged) {
  startService(kOneRowDocument);
  ASSERT_TRUE(service_);
  std::unique_ptr<Tinyproxy> proxy = Tinyproxy::Start(
      {.connect_port = TestServicePort(), .basic_auth = std::nullopt});
  ASSERT_TRUE(proxy);
  const std::vector<std::string> env = {"https_proxy=" + proxy->Url()};

  const ChildResult list = runTestBuild(kListArgs, env);
  ASSERT_TRUE(list.finished);
  EXPECT_EQ(0, list.status);
  EXPECT_EQ(Banner() + std::string(kOneRowTable), list.out);
  EXPECT_EQ("", list.err);

  service_.reset();
  startService(kViewDocument);
  ASSERT_TRUE(service_);
  const ChildResult direct = runTestBuild(kViewArgs, {});
  const ChildResult view = runTestBuild(kViewArgs, env);
  ASSERT_TRUE(view.finished);
  EXPECT_EQ(0, view.status);
  EXPECT_TRUE(direct.out.find("Hi there") != std::string::npos) << direct.out;
  EXPECT_EQ(direct.out, view.out);
  EXPECT_EQ("", view.err);

  // The headers reached the service as sent, and nothing meant for the
  // proxy came along.
  const std::vector<ReceivedRequest> requests = service_->Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(serviceHeaders(requests[0]), serviceHeaders(requests[1]));
  EXPECT_EQ(
      (std::vector<std::string>{"X-Action: view", "X-Auth-User: example.com",
                                "X-Auth-Password: " + std::string(kPassword),
                                "X-Target-User: user@example.com",
                                "X-Target-User-Message-Id: 17"}),
      serviceHeaders(requests[1]));
  EXPECT_EQ("GET /download/ HTTP/1.1", requests[1].request_line);

  // The proxy saw the tunnel's target and nothing inside it.
  const std::string log = proxy->Log();
  const std::string connect =
      "CONNECT 127.0.0.1:" + std::to_string(TestServicePort()) + " HTTP/1.1";
  size_t tunnels = 0;
  for (size_t at = log.find(connect); at != std::string::npos;
       at = log.find(connect, at + 1)) {
    ++tunnels;
  }
  EXPECT_EQ(2u, tunnels) << log;
  for (const std::string_view hidden :
       {std::string_view("/download/"), std::string_view("X-Auth"), kPassword,
        std::string_view("user@example.com"), std::string_view("GET ")}) {
    EXPECT_EQ(std::string::npos, log.find(hidden)) << hidden << "\n" << log;
  }
}

TEST_F(ThroughAProxy, NoProxyNamingTheServiceHostGoesDirect) {
  startService(kOneRowDocument);
  ASSERT_TRUE(service_);
  std::unique_ptr<Tinyproxy> proxy = Tinyproxy::Start(
      {.connect_port = TestServicePort(), .basic_auth = std::nullopt});
  ASSERT_TRUE(proxy);
  const std::vector<std::vector<std::string>> settings = {
      {"https_proxy=" + proxy->Url(), "no_proxy=127.0.0.1"},
      {"HTTPS_PROXY=" + proxy->Url(), "NO_PROXY=localhost, 127.0.0.1"},
      {"https_proxy=" + proxy->Url(), "no_proxy=*"},
      {"all_proxy=" + proxy->Url(), "no_proxy=127.0.0.0/8"},
  };
  for (const std::vector<std::string>& env : settings) {
    SCOPED_TRACE(env[0] + " " + env[1]);
    const ChildResult run = runTestBuild(kListArgs, env);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Banner() + std::string(kOneRowTable), run.out);
    EXPECT_EQ("", run.err);
  }
  EXPECT_EQ(settings.size(), service_->Requests().size());
  // (Its log shows the test's own check that it is up, and no request.)
  EXPECT_EQ(std::string::npos, proxy->Log().find("Request (")) << proxy->Log();
}

TEST_F(ThroughAProxy, ARefusedTunnelOrAMissingProxyGivesOneLine) {
  startService(kOneRowDocument);
  ASSERT_TRUE(service_);
  // This proxy lets CONNECT reach another port only.
  std::unique_ptr<Tinyproxy> refusing = Tinyproxy::Start(
      {.connect_port = FreePort(), .basic_auth = std::nullopt});
  ASSERT_TRUE(refusing);
  const int nothing = FreePort();
  struct Case {
    const char* name;
    std::string proxy;
    std::string line;
  };
  const Case cases[] = {
      {"CONNECT refused with 403", refusing->Url(),
       "Failure when receiving data from the peer: CONNECT tunnel failed, "
       "response 403\n"},
      {"nothing listening", "http://127.0.0.1:" + std::to_string(nothing),
       "Couldn't connect to server: Failed to connect to 127.0.0.1 port " +
           std::to_string(nothing) +
           " after N ms: Couldn't connect to server\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult run = runTestBuild(kListArgs, {"https_proxy=" + c.proxy});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Banner() + c.line, withoutDuration(run.out));
    EXPECT_EQ("", run.err);
  }
  EXPECT_TRUE(service_->Requests().empty());
}

TEST_F(ThroughAProxy, ProxyCredentialsAreUsedButNeverShown) {
  startService(kOneRowDocument);
  ASSERT_TRUE(service_);
  std::unique_ptr<Tinyproxy> proxy = Tinyproxy::Start(
      {.connect_port = TestServicePort(),
       .basic_auth = {{std::string(kProxyUser), std::string(kProxyPassword)}}});
  ASSERT_TRUE(proxy);
  const std::string at_proxy = "@127.0.0.1:" + std::to_string(proxy->port());
  const std::string good = "http://" + std::string(kProxyUser) + ":" +
                           std::string(kProxyPassword) + at_proxy;
  std::vector<std::string> debug_list = kListArgs;
  debug_list.insert(debug_list.begin(), "--debug");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string proxy;
    std::string line;
  };
  const Case cases[] = {
      {"accepted", kListArgs, good, std::string(kOneRowTable)},
      {"accepted, with --debug", debug_list, good, std::string(kOneRowTable)},
      {"accepted, percent-encoded", kListArgs,
       "http://" + std::string(kProxyUser) + ":Pr0xy%2DS3CRET%2Dpw" + at_proxy,
       std::string(kOneRowTable)},
      {"none given: 407", debug_list, proxy->Url(),
       "Failure when receiving data from the peer: CONNECT tunnel failed, "
       "response 407\n"},
      {"a wrong user: 401", kListArgs,
       "http://nobody:" + std::string(kProxyPassword) + at_proxy,
       "Failure when receiving data from the peer: CONNECT tunnel failed, "
       "response 401\n"},
      {"a scheme the client lacks", debug_list,
       "socks9://" + std::string(kProxyUser) + ":" +
           std::string(kProxyPassword) + at_proxy,
       "https_proxy: invalid proxy \"socks9://127.0.0.1:" +
           std::to_string(proxy->port()) +
           "\": the scheme is not http, https, socks, socks4, socks4a, "
           "socks5 or socks5h\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult run = runTestBuild(c.args, {"https_proxy=" + c.proxy});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Banner() + c.line, run.out);
    EXPECT_EQ("", run.err);
    expectNoProxyPassword(run);
  }
  // Three runs got through, and the proxy's credentials stayed with it.
  const std::vector<ReceivedRequest> requests = service_->Requests();
  EXPECT_EQ(3u, requests.size());
  for (const ReceivedRequest& request : requests) {
    for (const std::string& line : request.header_lines) {
      EXPECT_FALSE(line.starts_with("Proxy-")) << line;
    }
  }
}

}  // namespace
}  // namespace mxarc::hostile
