#include "platform/proxy_settings.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
    std::string variable;
    std::string no_proxy;
  };
  const Case cases[] = {
      {"nothing set", {}, std::nullopt, "", ""},
      {"https_proxy",
       {{"https_proxy", "http://a:1"}},
       "http://a:1",
       "https_proxy",
       ""},
      {"lower case first",
       {{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:2"}},
       "http://a:1",
       "https_proxy",
       ""},
      {"upper case",
       {{"HTTPS_PROXY", "http://b:2"}},
       "http://b:2",
       "HTTPS_PROXY",
       ""},
      {"all_proxy after https_proxy",
       {{"all_proxy", "http://c:3"}, {"HTTPS_PROXY", "http://b:2"}},
       "http://b:2",
       "HTTPS_PROXY",
       ""},
      {"all_proxy",
       {{"all_proxy", "http://c:3"}},
       "http://c:3",
       "all_proxy",
       ""},
      {"ALL_PROXY",
       {{"ALL_PROXY", "http://d:4"}},
       "http://d:4",
       "ALL_PROXY",
       ""},
      {"an empty https_proxy means none, all_proxy is not read",
       {{"https_proxy", ""}, {"all_proxy", "http://c:3"}},
       "",
       "https_proxy",
       ""},
      {"http_proxy is for plain HTTP only",
       {{"http_proxy", "http://e:5"}, {"HTTP_PROXY", "http://e:5"}},
       std::nullopt,
       "",
       ""},
      {"no_proxy",
       {{"no_proxy", "a,b"}, {"NO_PROXY", "c"}},
       std::nullopt,
       "",
       "a,b"},
      {"NO_PROXY", {{"NO_PROXY", "c"}}, std::nullopt, "", "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvironmentProxy got = ProxyFromEnvironment(environment(c.variables));
    EXPECT_EQ(c.proxy, got.proxy);
    EXPECT_EQ(c.variable, got.variable);
    EXPECT_EQ(c.no_proxy, got.no_proxy);
  }
}

EnvironmentProxy fromVariable(std::string_view variable,
                              std::string_view proxy) {
  return ProxyFromEnvironment(
      environment({{std::string(variable), std::string(proxy)}}));
}

TEST(CheckProxy, PassesProxiesThatCanBeUsedAsWritten) {
  EXPECT_TRUE(CheckProxy(EnvironmentProxy{}).ok());
  const std::string_view proxies[] = {
      "",  // no proxy at all
      "http://proxy.example:3128",
      "proxy.example:3128",
      "proxy.example",
      "HTTP://Proxy:8080/",
      "http://proxy.example:3128/any/path?q#f",
      "http://proxy.example:09",
      "https://user:pass@proxy.example:443",
      "socks://proxy.example:1080",
      "SOCKS4://proxy.example:1080",
      "socks4a://proxy.example:1080",
      "socks5://user:pass@127.0.0.1:1080",
      "socks5h://user:pass@proxy.example",
      "user:pass@127.0.0.1:3128",
      "http://us%40er:p%3Ass%25%2F%3F%23@host:65535",
      "http://u:100%@host:2",
      "http://u:50%2@host:2",
      "http://u:%20%7E%C3%A9%FF@host:2",
      "http://u:p\xc3\xa9@host:2",
      "http://:pass@host:1",
      "http://user:@host:1",
      "http://@host:1",
      "http://user@host:1",
      "http://a_b~c-d.e:1",
      "http://127%2E0.0.1:9",
      "http://[::1]:3128",
      "http://[::1]",
      "http://[::ffff:127.0.0.1]:1",
      "http://[fe80::1%25eth0]:1",
      "http://[fe80::1%eth0]:1",
  };
  for (const std::string_view proxy : proxies) {
    SCOPED_TRACE(proxy);
    const Result<void> checked = CheckProxy(fromVariable("https_proxy", proxy));
    EXPECT_TRUE(checked.ok()) << checked.error().message();
  }
}

TEST(CheckProxy, RefusesProxiesThatCannotBeUsedNamingTheVariable) {
  struct Case {
    std::string variable;
    std::string proxy;
    std::string message;
  };
  const Case cases[] = {
      {"https_proxy", "http://jane:hunter2\x01@127.0.0.1:9",
       "https_proxy: invalid proxy: it holds a space or a control character"},
      {"https_proxy", "http://jane:hunter2@127.0.0.1:9\x7f",
       "https_proxy: invalid proxy: it holds a space or a control character"},
      {"https_proxy", "http://jane:hun ter2@127.0.0.1:9",
       "https_proxy: invalid proxy: it holds a space or a control character"},
      {"https_proxy", "http://jane:hunter2@127.0.0.1:9\n",
       "https_proxy: invalid proxy: it holds a space or a control character"},
      {"HTTPS_PROXY", "http://jane:hunter2%7F@127.0.0.1:9",
       "HTTPS_PROXY: invalid proxy \"http://127.0.0.1:9\": the password "
       "holds a control character"},
      {"all_proxy", "http://ja%00ne:hunter2@127.0.0.1:9",
       "all_proxy: invalid proxy \"http://127.0.0.1:9\": the user name holds "
       "a control character"},
      {"ALL_PROXY", "socks5://jane:hunter2%0D@127.0.0.1:9",
       "ALL_PROXY: invalid proxy \"socks5://127.0.0.1:9\": the password holds "
       "a control character"},
      {"https_proxy", "http://jane:hunter2@127.0.0%01.1:9",
       "https_proxy: invalid proxy \"http://127.0.0%01.1:9\": the host name "
       "holds a control character"},
      {"https_proxy", "http://jane:hunter2@proxy%0a.example:9",
       "https_proxy: invalid proxy \"http://proxy%0a.example:9\": the host "
       "name holds a control character"},
      {"https_proxy", "http://jane:hunter2@proxy%7f:9",
       "https_proxy: invalid proxy \"http://proxy%7f:9\": the host name holds "
       "a control character"},
      {"https_proxy", "http://jane:hunter2@a!b:9",
       "https_proxy: invalid proxy \"http://a!b:9\": the host name is not "
       "valid"},
      {"https_proxy", "http://jane:hunter2@a%2Fb:9",
       "https_proxy: invalid proxy \"http://a%2Fb:9\": the host name is not "
       "valid"},
      {"https_proxy", "http://jane:hunter2@a%20b:9",
       "https_proxy: invalid proxy \"http://a%20b:9\": the host name is not "
       "valid"},
      {"https_proxy", "http://jane:hunter2@[zz::1]:9",
       "https_proxy: invalid proxy \"http://[zz::1]:9\": the IPv6 address is "
       "not valid"},
      {"https_proxy", "http://jane:hunter2@[127.0.0.1]:9",
       "https_proxy: invalid proxy \"http://[127.0.0.1]:9\": the IPv6 "
       "address is not valid"},
      {"https_proxy", "http://jane:hunter2@[::1%]:9",
       "https_proxy: invalid proxy \"http://[::1%]:9\": the IPv6 address is "
       "not valid"},
      {"https_proxy", "http://jane:hunter2@[::1%01!]:9",
       "https_proxy: invalid proxy \"http://[::1%01!]:9\": the IPv6 address "
       "is not valid"},
      {"https_proxy", "http://jane:hunter2@[::1:9",
       "https_proxy: invalid proxy \"http://[::1:9\": the IPv6 address has no "
       "closing bracket"},
      {"https_proxy", "http://jane:hun/ter2@127.0.0.1:9",
       "https_proxy: invalid proxy \"http://127.0.0.1:9\": the user name or "
       "password holds a '@', '/', '?' or '#' that is not percent-encoded"},
      {"https_proxy", "http://jane:hun@ter2@127.0.0.1:9",
       "https_proxy: invalid proxy \"http://127.0.0.1:9\": the user name or "
       "password holds a '@', '/', '?' or '#' that is not percent-encoded"},
      {"https_proxy", "jane:hun?ter2@127.0.0.1:9",
       "https_proxy: invalid proxy \"127.0.0.1:9\": the user name or password "
       "holds a '@', '/', '?' or '#' that is not percent-encoded"},
      {"https_proxy", "http://ja#ne:hunter2@127.0.0.1:9",
       "https_proxy: invalid proxy \"http://127.0.0.1:9\": the user name or "
       "password holds a '@', '/', '?' or '#' that is not percent-encoded"},
      {"https_proxy", "socks9://jane:hunter2@127.0.0.1:9",
       "https_proxy: invalid proxy \"socks9://127.0.0.1:9\": the scheme is "
       "not http, https, socks, socks4, socks4a, socks5 or socks5h"},
      {"https_proxy", "ftp://jane:hunter2@127.0.0.1:9",
       "https_proxy: invalid proxy \"ftp://127.0.0.1:9\": the scheme is not "
       "http, https, socks, socks4, socks4a, socks5 or socks5h"},
      {"https_proxy", "://jane:hunter2@127.0.0.1:9",
       "https_proxy: invalid proxy \"://127.0.0.1:9\": the scheme is not "
       "http, https, socks, socks4, socks4a, socks5 or socks5h"},
      {"https_proxy", "http://jane:hunter2@127.0.0.1:0",
       "https_proxy: invalid proxy \"http://127.0.0.1:0\": the port is not a "
       "number from 1 to 65535"},
      {"https_proxy", "http://jane:hunter2@127.0.0.1:65536",
       "https_proxy: invalid proxy \"http://127.0.0.1:65536\": the port is "
       "not a number from 1 to 65535"},
      {"https_proxy", "http://jane:hunter2@127.0.0.1:+9",
       "https_proxy: invalid proxy \"http://127.0.0.1:+9\": the port is not a "
       "number from 1 to 65535"},
      {"https_proxy", "http://jane:hunter2@127.0.0.1:",
       "https_proxy: invalid proxy \"http://127.0.0.1:\": the port is not a "
       "number from 1 to 65535"},
      {"https_proxy", "http://jane:hunter2@:9",
       "https_proxy: invalid proxy \"http://:9\": it names no host"},
      {"https_proxy", "http://jane:hunter2@",
       "https_proxy: invalid proxy \"http://\": it names no host"},
      {"https_proxy", "http://",
       "https_proxy: invalid proxy \"http://\": it names no host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable + "=" + c.proxy);
    const Result<void> checked = CheckProxy(fromVariable(c.variable, c.proxy));
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(c.message, checked.error().message());
    EXPECT_EQ(std::string::npos, checked.error().message().find("hunter2"));
  }
}

TEST(CheckProxy, RefusesEveryControlCharacterInTheCredentials) {
  // Each form that libcurl decodes to a control character and then quietly
  // passes over, going directly to the server.
  const std::string_view codes[] = {"%00", "%01", "%08", "%09", "%0a", "%0A",
                                    "%0d", "%0D", "%1f", "%1F", "%7f", "%7F"};
  const std::string_view schemes[] = {"http://", "HTTPS://", "socks5://",
                                      "socks5h://", ""};
  for (const std::string_view code : codes) {
    for (const std::string_view scheme_part : schemes) {
      const std::string at(scheme_part);
      const std::string shown = "invalid proxy \"" + at + "127.0.0.1:9\": ";
      const std::string code_text(code);
      const std::pair<std::string, std::string> refused[] = {
          {at + "jane" + code_text + "x:hunter2@127.0.0.1:9",
           "the user name holds a control character"},
          {at + code_text + "@127.0.0.1:9",
           "the user name holds a control character"},
          {at + "jane:hunter2" + code_text + "x@127.0.0.1:9",
           "the password holds a control character"},
      };
      for (const auto& [proxy, why] : refused) {
        SCOPED_TRACE(proxy);
        const Result<void> checked =
            CheckProxy(fromVariable("https_proxy", proxy));
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ("https_proxy: " + shown + why, checked.error().message());
      }
    }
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
      {"http://user:hun/ter2@host:x1",
       "invalid proxy \"http://host:x1\": the port is not a number from 1 to "
       "65535"},
      {"user:hun?ter2#@host:0",
       "invalid proxy \"host:0\": the port is not a number from 1 to 65535"},
      {"user:hunter2@", "invalid proxy \"\": it names no host"},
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
      {"", "http://u:hunter2@host:1", ""},
      {"ends in http://user:hunter2@", "", "ends in http://"},
      {"twice: 'http://u:pw@h:1' and 'http://u:pw@h:1'", "http://u:pw@h:1",
       "twice: 'http://h:1' and 'http://h:1'"},
      {"upper-case scheme 'HTTP://u:p/w@h:1'", "HTTP://u:p/w@h:1",
       "upper-case scheme 'http://h:1'"},
      {"lower-cased by the library 'http://u:p/w@h:1'", "HTTP://u:p/w@h:1",
       "lower-cased by the library 'http://h:1'"},
      {"unparsable 'http://u:p/w@h:x'", "http://u:p/w@h:x",
       "unparsable 'http://h:x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.shown, HideProxyCredentials(c.text, c.proxy));
  }
}

// Proxy URLs whose user name or password hold each byte that ends or splits
// a URL, and short ones whose letters stand in every message, each with the
// spellings a message may quote it in.
struct ProxyCase {
  std::string_view proxy;
  std::string_view decoded;
  std::string_view encoded;
  std::string user;
  std::string password;
  std::string shown;
};
const ProxyCase kProxies[] = {
    {"http://jane:sec/ret@127.0.0.1:1", "http://jane:sec/ret@127.0.0.1:1",
     "http://jane:sec%2Fret@127.0.0.1:1", "jane", "sec/ret",
     "http://127.0.0.1:1"},
    {"http://jane:sec?ret@127.0.0.1:1", "http://jane:sec?ret@127.0.0.1:1",
     "http://jane:sec%3Fret@127.0.0.1:1", "jane", "sec?ret",
     "http://127.0.0.1:1"},
    {"http://jane:pa#ss@127.0.0.1:1", "http://jane:pa#ss@127.0.0.1:1",
     "http://jane:pa%23ss@127.0.0.1:1", "jane", "pa#ss", "http://127.0.0.1:1"},
    {"http://ja%3Ane:p:w@127.0.0.1:1", "http://ja:ne:p:w@127.0.0.1:1",
     "http://ja%3Ane:p%3Aw@127.0.0.1:1", "ja:ne", "p:w", "http://127.0.0.1:1"},
    {"http://jane:100%@127.0.0.1:1", "http://jane:100%@127.0.0.1:1",
     "http://jane:100%25@127.0.0.1:1", "jane", "100%", "http://127.0.0.1:1"},
    {"http://jane:50%25off@127.0.0.1:1", "http://jane:50%off@127.0.0.1:1",
     "http://jane:50%25off@127.0.0.1:1", "jane", "50%off",
     "http://127.0.0.1:1"},
    {"http://j@ne:p@ss@127.0.0.1:1", "http://j@ne:p@ss@127.0.0.1:1",
     "http://j%40ne:p%40ss@127.0.0.1:1", "j@ne", "p@ss", "http://127.0.0.1:1"},
    {"http://e@127.0.0.1:1", "http://e@127.0.0.1:1", "http://e@127.0.0.1:1",
     "e", "", "http://127.0.0.1:1"},
    {"http://e:ect@127.0.0.1:1", "http://e:ect@127.0.0.1:1",
     "http://e:ect@127.0.0.1:1", "e", "ect", "http://127.0.0.1:1"},
    {"http://ect:e@127.0.0.1:1", "http://ect:e@127.0.0.1:1",
     "http://ect:e@127.0.0.1:1", "ect", "e", "http://127.0.0.1:1"},
    {"jane:sec/ret@127.0.0.1:1", "jane:sec/ret@127.0.0.1:1",
     "jane:sec%2Fret@127.0.0.1:1", "jane", "sec/ret", "http://127.0.0.1:1"},
    {"socks5h://j/a?n#e:s/e?c#r@t:@proxy.example:9",
     "socks5h://j/a?n#e:s/e?c#r@t:@proxy.example:9",
     "socks5h://j%2Fa%3Fn%23e:s%2Fe%3Fc%23r%40t%3A@proxy.example:9", "j/a?n#e",
     "s/e?c#r@t:", "socks5h://proxy.example:9"},
};

// Messages of libcurl that quote the proxy URL, with "%s" where it stands.
const std::string_view kQuotingTexts[] = {
    "Unsupported proxy syntax in '%s'",
    "Unsupported proxy syntax in '%s': Port number was not a decimal number "
    "between 0 and 65535",
    "Unsupported proxy scheme for '%s'",
    "Could not resolve proxy: %s",
};

// Messages of both platforms that do not quote the proxy URL; they must come
// out as they went in, whatever its user name and password.
const std::string_view kOtherTexts[] = {
    "Couldn't connect to server: Failed to connect to 127.0.0.1 port 1 after "
    "0 ms: Couldn't connect to server",
    "Couldn't resolve proxy name: Could not resolve proxy: proxy.example",
    "Failure when receiving data from the peer: Recv failure: Connection "
    "reset by peer",
    "SSL peer certificate or SSH remote key was not OK: SSL certificate "
    "problem: self-signed certificate",
    "Proxy CONNECT aborted",
    "Received HTTP code 407 from proxy after CONNECT",
    "WinHttpSendRequest: The server name or address could not be resolved",
    "WinHttpReceiveResponse: The connection with the server was terminated "
    "abnormally",
    "cannot use the proxy http://127.0.0.1:1 under Wine: its WinHTTP would "
    "send the request's headers, the password among them, to the proxy",
    "the proxy asked for credentials (407 Proxy Authentication Required)",
    "100% sec ret pa ss ja ne j ne p ss 50 off",
};

std::string quoting(std::string_view pattern, std::string_view url) {
  std::string text(pattern);
  const size_t at = text.find("%s");
  text.replace(at, 2, url);
  return text;
}

TEST(HideProxyCredentials, ReplacesTheProxyUrlInEverySpellingAndNothingElse) {
  for (const ProxyCase& p : kProxies) {
    SCOPED_TRACE(p.proxy);
    for (const std::string_view pattern : kQuotingTexts) {
      for (const std::string_view spelling : {p.proxy, p.decoded, p.encoded}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(quoting(pattern, p.shown),
                  HideProxyCredentials(quoting(pattern, spelling), p.proxy));
      }
    }
    for (const std::string_view text : kOtherTexts) {
      SCOPED_TRACE(text);
      EXPECT_EQ(text, HideProxyCredentials(text, p.proxy));
    }
  }
}

TEST(ParseProxyUrl, TakesCredentialsHoldingAnyByteApart) {
  // Taken apart leniently, as far as any reading of the URL could take the
  // credentials, for the form of the URL that messages show (CheckProxy
  // refuses the forms with a raw '/', '?', '#' or a second '@').
  for (const ProxyCase& p : kProxies) {
    SCOPED_TRACE(p.proxy);
    Result<ProxyUrl> url = ParseProxyUrl(p.proxy);
    ASSERT_TRUE(url.ok()) << url.error().message();
    EXPECT_EQ(p.user, url.value().user);
    EXPECT_EQ(p.password, url.value().password);
    EXPECT_EQ(p.shown, url.value().WithoutCredentials());
  }
}

}  // namespace
}  // namespace mxarc::platform
