// Proxy credentials holding bytes that end or split a URL, through the
// built program: the error line shows the proxy without its credentials,
// never the password, and is otherwise left whole.

#include <string>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"

namespace mxarc::hostile {
namespace {

TEST(ProxyCredentials, NeverShowInTheErrorLineAndLeaveItWhole) {
  const std::string unencoded =
      ": the user name or password holds a '@', '/', '?' or '#' that is not "
      "percent-encoded\n";
  struct Case {
    std::string variable;
    std::string proxy;
    std::string password;
    // The whole line, or empty for the refused connection below.
    std::string line;
  };
  const Case cases[] = {
      {"https_proxy", "http://jane:sec/ret@127.0.0.1:1", "sec/ret",
       "https_proxy: invalid proxy \"http://127.0.0.1:1\"" + unencoded},
      {"https_proxy", "http://jane:pa#ss@127.0.0.1:1", "pa#ss",
       "https_proxy: invalid proxy \"http://127.0.0.1:1\"" + unencoded},
      {"https_proxy", "http://jane:sec?ret@127.0.0.1:1", "sec?ret",
       "https_proxy: invalid proxy \"http://127.0.0.1:1\"" + unencoded},
      {"https_proxy", "jane:sec/ret@127.0.0.1:1", "sec/ret",
       "https_proxy: invalid proxy \"127.0.0.1:1\"" + unencoded},
      {"HTTPS_PROXY", "http://jane:sec/ret@127.0.0.1:1", "sec/ret",
       "HTTPS_PROXY: invalid proxy \"http://127.0.0.1:1\"" + unencoded},
      {"ALL_PROXY", "http://jane:pa#ss@127.0.0.1:1", "pa#ss",
       "ALL_PROXY: invalid proxy \"http://127.0.0.1:1\"" + unencoded},
      {"https_proxy", "http://e@127.0.0.1:1", "e@", ""},
      {"https_proxy", "http://jane:ect@127.0.0.1:1", ":ect", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable + "=" + c.proxy);
    ChildOptions options =
        Options(MxarcPath(), {"list", "-u", "d", "-p", "x", "-m", "a"}, "");
    options.env = {c.variable + "=" + c.proxy};
    const ChildResult run = RunChild(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    ASSERT_TRUE(run.out.starts_with(Banner()));
    const std::string line = run.out.substr(Banner().size());
    EXPECT_EQ(std::string::npos, line.find(c.password)) << line;
    if (!c.line.empty()) {
      EXPECT_EQ(c.line, line);
    } else {
      // The time it took varies; every word around it stays whole.
      EXPECT_TRUE(
          line.starts_with("Couldn't connect to server: Failed to "
                           "connect to 127.0.0.1 port 1 after "))
          << line;
      EXPECT_TRUE(line.ends_with(" ms: Couldn't connect to server\n")) << line;
    }
  }
}

}  // namespace
}  // namespace mxarc::hostile
