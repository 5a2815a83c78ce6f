#ifndef MXARC_PLATFORM_HTTP_POLICY_H_
#define MXARC_PLATFORM_HTTP_POLICY_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/http_client.h"

namespace mxarc::platform {

// What the program's HTTP clients send and follow, and every text they give
// when they refuse. The clients call into their library for the transfer and
// ask these functions for each decision, so curl and WinHTTP behave and
// report alike. Portable: no library or system header is involved.

// How many redirects a request follows before giving up.
inline constexpr int kMaxRedirects = 10;

// Refuses a header value that holds a CR, LF or NUL: a CR or LF would end the
// header line early and let the rest of the value forge further headers, a
// NUL would cut it short. The text names the header but never shows the
// value, which may be the password.
Result<void> CheckHeaderValue(std::string_view name, std::string_view value);

// Refuses what no client sends, before anything is loaded or opened: a
// method other than GET, a header name that is not an HTTP token, and any
// value CheckHeaderValue refuses.
Result<void> CheckRequest(const HttpRequest& request);

// Scheme, host and port of a URL, the scheme and host in lower case and the
// port filled in from the scheme when the URL names none, so that two
// origins compare by value.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;

  friend bool operator==(const Origin&, const Origin&) = default;
};

// An Origin from the parts a URL parser found; lower-cases scheme and host.
Origin MakeOrigin(std::string_view scheme, std::string_view host,
                  std::string_view port);

// Checks the first URL of a request once the client's library has parsed it
// into `origin` (nullopt when it could not): only https is ever used.
Result<void> CheckTarget(std::string_view url,
                         const std::optional<Origin>& origin);

// Whether an answer with `status` is a redirect the client follows: 301,
// 302, 303, 307 and 308. Any other answer, 300 and 304 among them, is handed
// back as it is.
bool IsFollowedRedirect(int status);

enum class RedirectStep { kFollow, kAnswer };

// Decides on a followed redirect from the request's first origin `first` to
// `next` (nullopt when the answer names no usable location), after
// `followed` redirects were already followed. The credentials ride in the
// headers, so they only go back to the origin they were meant for: a
// redirect anywhere else is handed back as the answer. Fails after
// kMaxRedirects redirects.
Result<RedirectStep> DecideRedirect(const Origin& first,
                                    const std::optional<Origin>& next,
                                    int followed);

// `text` on one line: CR and LF become spaces and trailing spaces go, so a
// library's or the system's message never breaks the output's lines.
std::string OneLine(std::string_view text);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_HTTP_POLICY_H_
