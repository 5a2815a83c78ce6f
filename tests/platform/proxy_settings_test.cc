#include "platform/proxy_settings.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "gtest/gtest.h"

namespace mxarc::platform {
namespace {

EnvironmentLookup environment(std::map<std::string, std::string> variables) {
  return [variables](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ProxyFromEnvironment, TakesTheFirstVariableSetInLibcurlsOrder) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::optional<std::string> proxy;
    std::string no_proxy;
  };
  const Case cases[] = {
      {"nothing set", {}, std::nullopt, ""},
      {"https_proxy", {{"https_proxy", "http://a:1"}}, "http://a:1", ""},
      {"lower case first",
       {{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:2"}},
       "http://a:1",
       ""},
      {"upper case", {{"HTTPS_PROXY", "http://b:2"}}, "http://b:2", ""},
      {"all_proxy after https_proxy",
       {{"all_proxy", "http://c:3"}, {"HTTPS_PROXY", "http://b:2"}},
       "http://b:2",
       ""},
      {"all_proxy", {{"all_proxy", "http://c:3"}}, "http://c:3", ""},
      {"ALL_PROXY", {{"ALL_PROXY", "http://d:4"}}, "http://d:4", ""},
      {"an empty https_proxy means none, all_proxy is not read",
       {{"https_proxy", ""}, {"all_proxy", "http://c:3"}},
       "",
       ""},
      {"http_proxy is for plain HTTP only",
       {{"http_proxy", "http://e:5"}, {"HTTP_PROXY", "http://e:5"}},
       std::nullopt,
       ""},
      {"no_proxy",
       {{"no_proxy", "a,b"}, {"NO_PROXY", "c"}},
       std::nullopt,
       "a,b"},
      {"NO_PROXY", {{"NO_PROXY", "c"}}, std::nullopt, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvironmentProxy got = ProxyFromEnvironment(environment(c.variables));
    EXPECT_EQ(c.proxy, got.proxy);
    EXPECT_EQ(c.no_proxy, got.no_proxy);
  }
}

TEST(ParseProxyUrl, TakesAcceptedUrlsApart) {
  struct Case {
    std::string_view text;
    std::string scheme;
    std::string host;
    int port;
    std::string user;
    std::string password;
  };
  const Case cases[] = {
      {"http://proxy.example:3128", "http", "proxy.example", 3128, "", ""},
      {"proxy.example:3128", "http", "proxy.example", 3128, "", ""},
      {"proxy.example", "http", "proxy.example", 1080, "", ""},
      {"HTTP://Proxy:8080/", "http", "Proxy", 8080, "", ""},
      {"http://user:pass@127.0.0.1:3128", "http", "127.0.0.1", 3128, "user",
       "pass"},
      {"http://user@host:1", "http", "host", 1, "user", ""},
      {"http://us%40er:p%3Ass%25@host:65535", "http", "host", 65535, "us@er",
       "p:ss%"},
      {"http://u:p@ss@host:2", "http", "host", 2, "u", "p@ss"},
      {"http://u:100%@host:2", "http", "host", 2, "u", "100%"},
      {"http://[::1]:3128", "http", "[::1]", 3128, "", ""},
      {"http://[::1]", "http", "[::1]", 1080, "", ""},
      {"socks5://host:9", "socks5", "host", 9, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<ProxyUrl> url = ParseProxyUrl(c.text);
    ASSERT_TRUE(url.ok()) << url.error().message();
    EXPECT_EQ(c.scheme, url.value().scheme);
    EXPECT_EQ(c.host, url.value().host);
    EXPECT_EQ(c.port, url.value().port);
    EXPECT_EQ(c.user, url.value().user);
    EXPECT_EQ(c.password, url.value().password);
  }
  EXPECT_EQ("http://[::1]:1080",
            ParseProxyUrl("[::1]").value().WithoutCredentials());
  EXPECT_EQ(
      "http://host:3",
      ParseProxyUrl("http://u:secret@host:3").value().WithoutCredentials());
}

TEST(ParseProxyUrl, RefusesBrokenUrlsWithoutShowingThePassword) {
  struct Case {
    std::string_view text;
    std::string message;
  };
  const Case cases[] = {
      {"", "invalid proxy \"\": it names no host"},
      {"http://", "invalid proxy \"http://\": it names no host"},
      {"http://user:hunter2@:3128",
       "invalid proxy \"http://:3128\": it names no host"},
      {"http://user:hunter2@host:0",
       "invalid proxy \"http://host:0\": the port is not a number from 1 to "
       "65535"},
      {"http://user:hunter2@host:65536",
       "invalid proxy \"http://host:65536\": the port is not a number from 1 "
       "to 65535"},
      {"http://user:hunter2@host:x1",
       "invalid proxy \"http://host:x1\": the port is not a number from 1 to "
       "65535"},
      {"http://user:hunter2@host:",
       "invalid proxy \"http://host:\": the port is not a number from 1 to "
       "65535"},
      {"http://user:hunter2@[::1",
       "invalid proxy \"http://[::1\": the IPv6 address has no closing "
       "bracket"},
      {"http://user:hunter2@[::1]x",
       "invalid proxy \"http://[::1]x\": the port is not a number"},
      {"ht tp://user:hunter2@host:1",
       "invalid proxy \"ht tp://host:1\": the scheme is not valid"},
      {"http://user:hunter2@host name:1",
       "invalid proxy \"http://host name:1\": the host name is not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<ProxyUrl> url = ParseProxyUrl(c.text);
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(c.message, url.error().message());
    EXPECT_EQ(std::string::npos, url.error().message().find("hunter2"));
  }
}

TEST(BypassesProxy, MatchesNamesAndTheHostsBelowThem) {
  struct Case {
    std::string_view host;
    std::string_view no_proxy;
  };
  const Case matching[] = {
      {"archive.example.com", "archive.example.com"},
      {"archive.example.com", "example.com"},
      {"archive.example.com", ".example.com"},
      {"archive.example.com", "other.org, example.com"},
      {"archive.example.com", " other.org ,\texample.com\t"},
      {"Archive.Example.COM", "example.com"},
      {"archive.example.com", "EXAMPLE.com"},
      {"archive.example.com.", "example.com"},
      {"archive.example.com", "*"},
      {"anything", "a, *"},
      {"127.0.0.1", "127.0.0.1"},
      {"127.0.0.1", "localhost,127.0.0.1"},
      {"127.0.0.1", "127.0.0.0/8"},
      {"10.1.2.3", "10.1.0.0/16"},
      {"10.1.2.3", "0.0.0.0/0"},
      {"::1", "::1"},
      {"[::1]", "::1"},
      {"::1", "[::1]"},
      {"localhost", "localhost"},
  };
  for (const Case& c : matching) {
    SCOPED_TRACE(std::string(c.host) + " in " + std::string(c.no_proxy));
    EXPECT_TRUE(BypassesProxy(c.host, c.no_proxy));
  }
  const Case other[] = {
      {"archive.example.com", ""},
      {"archive.example.com", ","},
      {"archive.example.com", "."},
      {"archive.example.com", "ample.com"},
      {"archive.example.com", "www.example.com"},
      {"example.com", "archive.example.com"},
      {"archive.example.com", "example.co"},
      {"archive.example.com", "*.example.com.org"},
      {"archive.example.com", "archive.example.com:443x"},
      {"127.0.0.1", "0.0.1"},
      {"127.0.0.1", "127.0.0.2"},
      {"127.0.0.1", "128.0.0.0/8"},
      {"10.2.0.1", "10.1.0.0/16"},
      {"127.0.0.1", "127.0.0.1/33"},
      {"127.0.0.1", "localhost"},
      {"::1", "::2"},
      {"", "*x"},
  };
  for (const Case& c : other) {
    SCOPED_TRACE(std::string(c.host) + " not in " + std::string(c.no_proxy));
    EXPECT_FALSE(BypassesProxy(c.host, c.no_proxy));
  }
}

TEST(HideProxyCredentials, LeavesNoPasswordInAnErrorText) {
  struct Case {
    std::string_view text;
    std::string_view proxy;
    std::string shown;
  };
  const Case cases[] = {
      {"Unsupported proxy scheme for 'socks9://user:hunter2@host:1'",
       "socks9://user:hunter2@host:1",
       "Unsupported proxy scheme for 'socks9://host:1'"},
      {"via http://user:hunter2@host:1/ and https://a:b@c/d", "",
       "via http://host:1/ and https://c/d"},
      {"no credentials in http://host:1", "http://host:1",
       "no credentials in http://host:1"},
      {"quoted as user:hunter2 alone", "http://user:hunter2@host:1",
       "quoted as  alone"},
      {"the password hunter2 alone", "http://user:hunter2@host:1",
       "the password  alone"},
      {"decoded p@ss:w0rd here", "http://u:p%40ss%3Aw0rd@host:1",
       "decoded  here"},
      {"broken http://user:hun ter2@host", "http://user:hun ter2@host",
       "broken http://@host"},
      {"a short password stays: ab", "http://u:ab@host:1",
       "a short password stays: ab"},
      {"", "http://u:hunter2@host:1", ""},
      {"ends in http://user:hunter2@", "", "ends in http://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.shown, HideProxyCredentials(c.text, c.proxy));
  }
}

}  // namespace
}  // namespace mxarc::platform
