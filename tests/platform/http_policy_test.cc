/*
 * Checks, without a network, the rules that decide whether a request may be sent, whether a
 * redirect is followed and how an error text is put on one line. The rules work on plain values:
 * an address reaches them already split into an Origin, and nullopt stands for one that could not
 * be used. Refusals are compared by their full text. The tests of the WinHTTP client expect
 * several of the same texts, so a changed wording has to be changed there too.
 */
#include "platform/http_policy.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace mxarc::platform {
namespace {

// Method and URL are fixed and valid, so the headers alone decide the outcome.
HttpRequest get(std::vector<std::pair<std::string, std::string>> headers) {
  return {.method = "GET",
          .url = "https://archive.example.test/download/",
          .headers = std::move(headers)};
}

TEST(HttpPolicy, AcceptsTheRequestsTheServiceIsSent) {
  // What must stay allowed: no headers, an empty value, bytes outside ASCII and a tab in a value,
  // and a name made of the punctuation that HTTP permits in names.
  const HttpRequest accepted[] = {
      get({}),
      get({{"X-Action", "list"}, {"X-Target-User", ""}}),
      get({{"X-Auth-Password", "p\xc3\xa4ss word\t!"}}),
      get({{"!#$%&'*+-.^_`|~09azAZ", "v"}}),
  };
  for (const HttpRequest& request : accepted) {
    // The first request has no headers, so headers[0] must not be touched for it.
    SCOPED_TRACE(request.headers.empty() ? "" : request.headers[0].first);
    EXPECT_TRUE(CheckRequest(request).ok());
  }
}

TEST(HttpPolicy, RefusesRequestsWithTheirOwnTexts) {
  struct Case {
    const char* name;
    HttpRequest request;
    const char* error;
  };
  // Headers are checked in order and the first bad one decides: with X-Ok, X-One and X-Two the
  // text names X-One. Within one header the name is checked before the value. Names that are
  // refused are not repeated in the text. The method is compared with its case, so "get" is
  // refused like POST.
  const Case cases[] = {
      {"CR LF in a value", get({{"X-Auth-Password", "secret\r\nX-Admin: yes"}}),
       "cannot send header \"X-Auth-Password\": its value holds a CR, LF or "
       "NUL character"},
      {"CR alone at the end", get({{"X-Auth-User", "a\r"}}),
       "cannot send header \"X-Auth-User\": its value holds a CR, LF or NUL "
       "character"},
      {"NUL in a value", get({{"X-Target-User", std::string("a\0b", 3)}}),
       "cannot send header \"X-Target-User\": its value holds a CR, LF or NUL "
       "character"},
      {"empty name", get({{"", "v"}}), "cannot send a header without a name"},
      {"space in a name", get({{"X Bad", "v"}}),
       "cannot send a header with an invalid name"},
      {"colon in a name", get({{"X-Bad:", "v"}}),
       "cannot send a header with an invalid name"},
      {"non-ASCII name", get({{"X-T\xc3\xa4rget", "v"}}),
       "cannot send a header with an invalid name"},
      {"a bad name wins over a bad value", get({{"X Bad", "a\nb"}}),
       "cannot send a header with an invalid name"},
      {"the first bad header is named",
       get({{"X-Ok", "v"}, {"X-One", "\n"}, {"X-Two", "\n"}}),
       "cannot send header \"X-One\": its value holds a CR, LF or NUL "
       "character"},
      {"POST",
       {.method = "POST", .url = "https://h/", .headers = {}},
       "unsupported HTTP method: only GET requests are sent"},
      {"lower-case get",
       {.method = "get", .url = "https://h/", .headers = {}},
       "unsupported HTTP method: only GET requests are sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<void> got = CheckRequest(c.request);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(c.error, got.error().message());
  }
}

TEST(HttpPolicy, UsesHttpsOnly) {
  // The scheme is compared without regard to case, so "HTTPS" passes.
  EXPECT_TRUE(CheckTarget("https://h/", MakeOrigin("HTTPS", "h", "443")).ok());
  struct Case {
    const char* url;
    std::optional<Origin> origin;
    const char* error;
  };
  // The text gives the scheme in lower case, so "FTP" becomes "ftp". A URL without an origin is
  // quoted on one line: in "a\r\nb\n" the CR and the LF each become a space and the one at the end
  // is dropped, which gives "a  b".
  const Case cases[] = {
      {"http://h/", MakeOrigin("http", "h", "80"),
       "refusing to send the request over http: only https is used"},
      {"FTP://h/", MakeOrigin("FTP", "h", "21"),
       "refusing to send the request over ftp: only https is used"},
      {"archive", std::nullopt, "invalid URL: archive"},
      {"a\r\nb\n", std::nullopt, "invalid URL: a  b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Result<void> got = CheckTarget(c.url, c.origin);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(c.error, got.error().message());
  }
}

TEST(HttpPolicy, FollowsOnlyTheFivePermanentAndTemporaryRedirects) {
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    EXPECT_TRUE(IsFollowedRedirect(status));
  }
  // Holds the neighbours of the followed codes, such as 300, 304, 306 and 309, so a check by range
  // instead of by single codes would fail here.
  for (const int status : {200, 204, 300, 304, 305, 306, 309, 399, 400}) {
    SCOPED_TRACE(status);
    EXPECT_FALSE(IsFollowedRedirect(status));
  }
}

TEST(HttpPolicy, FollowsARedirectOnlyToTheSameOrigin) {
  // The host is in mixed case, so even the case named "same origin" needs a comparison that
  // ignores case.
  const Origin first = MakeOrigin("https", "Archive.Example.Test", "443");
  struct Case {
    const char* name;
    std::optional<Origin> next;
    RedirectStep step;
  };
  // Each refused origin differs from the first in one part only; plain http keeps port 443, so the
  // scheme alone decides. A missing location is no error either: the redirect itself becomes the
  // answer.
  const Case cases[] = {
      {"same origin", MakeOrigin("https", "archive.example.test", "443"),
       RedirectStep::kFollow},
      {"case differs only", MakeOrigin("HTTPS", "ARCHIVE.example.test", "443"),
       RedirectStep::kFollow},
      {"other host", MakeOrigin("https", "evil.example.test", "443"),
       RedirectStep::kAnswer},
      {"other port", MakeOrigin("https", "archive.example.test", "8443"),
       RedirectStep::kAnswer},
      {"plain http", MakeOrigin("http", "archive.example.test", "443"),
       RedirectStep::kAnswer},
      {"no usable location", std::nullopt, RedirectStep::kAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<RedirectStep> got = DecideRedirect(first, c.next, 0);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(c.step, got.value());
  }
}

TEST(HttpPolicy, GivesUpAfterTenRedirectsWithOneText) {
  const Origin origin = MakeOrigin("https", "h", "443");
  // The last argument counts the redirects already followed. With 0 to 9 behind it one more is
  // allowed, which makes ten in all; with 10 the next one is an error.
  for (int followed = 0; followed < 10; ++followed) {
    SCOPED_TRACE(followed);
    Result<RedirectStep> got = DecideRedirect(origin, origin, followed);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(RedirectStep::kFollow, got.value());
  }
  Result<RedirectStep> eleventh = DecideRedirect(origin, origin, 10);
  ASSERT_FALSE(eleventh.ok());
  EXPECT_EQ("too many redirects: more than 10 redirects",
            eleventh.error().message());
  // A redirect elsewhere is still an answer, however many came before it.
  Result<RedirectStep> away =
      DecideRedirect(origin, MakeOrigin("https", "other", "443"), 10);
  ASSERT_TRUE(away.ok());
  EXPECT_EQ(RedirectStep::kAnswer, away.value());
}

TEST(HttpPolicy, PutsErrorTextsOnOneLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  // Each CR or LF becomes one space, then the spaces at the end are cut: "two\r\nlines\n" turns
  // into "two  lines" with two spaces inside, and a lone "\n" into empty text.
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"two\r\nlines\n", "two  lines"},
      {"trailing   ", "trailing"},
      {"\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.line, OneLine(c.text));
  }
}

}  // namespace
}  // namespace mxarc::platform
