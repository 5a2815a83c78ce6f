// Proxy variables that cannot be used as they stand, through the test
// build against the local HTTPS server on the fixed test port: one line
// that names the variable, status 0, and no request reaches the service by
// any other way. libcurl itself would pass over some of these and connect
// directly, password header and all.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"
#include "one_row_answer.h"
#include "test_server.h"

namespace mxarc::hostile {
namespace {

using support::ServerOptions;
using support::TestServer;

const std::vector<std::string> kListArgs = {
    "list", "-u", "example.com", "-p", "s3cret-service-pw", "-m", "a@b.c"};

struct Refused {
  std::string variable;
  std::string proxy;
  // The line after the banner.
  std::string line;
};

// The forms that go directly to the server when libcurl is handed them:
// a control character, percent-encoded, in the user name or the password.
std::vector<Refused> credentialsWithControlCharacters() {
  std::vector<Refused> out;
  for (const std::string code :
       {"%00", "%01", "%08", "%09", "%0a", "%0d", "%1f", "%7F"}) {
    for (const std::string scheme : {"http://", "socks5://"}) {
      const std::string shown =
          "invalid proxy \"" + scheme + "127.0.0.1:9\": the ";
      out.push_back(
          {"https_proxy", scheme + "user:pw" + code + "x@127.0.0.1:9",
           "https_proxy: " + shown + "password holds a control character\n"});
      out.push_back(
          {"https_proxy", scheme + "us" + code + "er:pw@127.0.0.1:9",
           "https_proxy: " + shown + "user name holds a control character\n"});
    }
  }
  return out;
}

// One of each other kind of proxy URL that cannot be used.
const Refused kOtherForms[] = {
    {"HTTPS_PROXY", "user:pw%01x@127.0.0.1:9",
     "HTTPS_PROXY: invalid proxy \"127.0.0.1:9\": the password holds a "
     "control character\n"},
    {"all_proxy", "socks5h://us%0Der:pw@127.0.0.1:9",
     "all_proxy: invalid proxy \"socks5h://127.0.0.1:9\": the user name "
     "holds a control character\n"},
    {"ALL_PROXY", "https://user:pw%1F@127.0.0.1:9",
     "ALL_PROXY: invalid proxy \"https://127.0.0.1:9\": the password holds a "
     "control character\n"},
    {"https_proxy", "http://user:pw\x01x@127.0.0.1:9",
     "https_proxy: invalid proxy: it holds a space or a control character\n"},
    {"https_proxy", "http://user:p w@127.0.0.1:9",
     "https_proxy: invalid proxy: it holds a space or a control character\n"},
    {"https_proxy", "http://user:pw@127.0.%0A0.1:9",
     "https_proxy: invalid proxy \"http://127.0.%0A0.1:9\": the host name "
     "holds a control character\n"},
    {"https_proxy", "http://user:pw@127.0.0.1!:9",
     "https_proxy: invalid proxy \"http://127.0.0.1!:9\": the host name is "
     "not valid\n"},
    {"https_proxy", "http://user:pw@[::1x]:9",
     "https_proxy: invalid proxy \"http://[::1x]:9\": the IPv6 address is "
     "not valid\n"},
    {"https_proxy", "http://user:pw@:9",
     "https_proxy: invalid proxy \"http://:9\": it names no host\n"},
    {"https_proxy", "http://user:p/w@127.0.0.1:9",
     "https_proxy: invalid proxy \"http://127.0.0.1:9\": the user name or "
     "password holds a '@', '/', '?' or '#' that is not percent-encoded\n"},
    {"https_proxy", "socks9://user:pw@127.0.0.1:9",
     "https_proxy: invalid proxy \"socks9://127.0.0.1:9\": the scheme is not "
     "http, https, socks, socks4, socks4a, socks5 or socks5h\n"},
    {"https_proxy", "http://user:pw@127.0.0.1:0",
     "https_proxy: invalid proxy \"http://127.0.0.1:0\": the port is not a "
     "number from 1 to 65535\n"},
    {"https_proxy", "http://user:pw@127.0.0.1:x9",
     "https_proxy: invalid proxy \"http://127.0.0.1:x9\": the port is not a "
     "number from 1 to 65535\n"},
};

TEST(RefusedProxy, SendsNothingAndSaysSoInOneLine) {
  ServerOptions options;
  options.port = TestServicePort();
  options.default_answer.body = std::string(kOneRowDocument);
  Result<std::unique_ptr<TestServer>> started = TestServer::Start(options);
  ASSERT_TRUE(started.ok()) << started.error().message();
  const std::unique_ptr<TestServer> service = std::move(started).value();

  std::vector<Refused> forms = credentialsWithControlCharacters();
  forms.insert(forms.end(), std::begin(kOtherForms), std::end(kOtherForms));
  for (const Refused& form : forms) {
    SCOPED_TRACE(form.variable + "=" + form.proxy);
    const size_t before = service->Requests().size();
    ChildOptions child = Options(TestBuildPath(), kListArgs, "");
    child.env = {form.variable + "=" + form.proxy};
    const ChildResult run = RunChild(child);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Banner() + form.line, run.out);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(before, service->Requests().size());
  }
  ASSERT_TRUE(service->Requests().empty());

  // The same run without a proxy reaches the service, so a request that
  // went around a proxy above would have been seen.
  const ChildResult direct = RunChild(Options(TestBuildPath(), kListArgs, ""));
  ASSERT_TRUE(direct.finished);
  EXPECT_EQ(Banner() + std::string(kOneRowTable), direct.out);
  EXPECT_EQ(1u, service->Requests().size());
}

}  // namespace
}  // namespace mxarc::hostile
