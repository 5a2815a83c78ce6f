/*
 * Vets a request in two steps, its method and headers first and its parsed URL second, then judges
 * redirects one at a time. The functions keep no state, so the caller holds on to the first origin
 * and counts the redirects followed. The first refusal found ends a check and comes back as an
 * Error.
 */
#include "platform/http_policy.h"

#include <string>

#include "base/ascii.h"

namespace mxarc::platform {
namespace {

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  // A NUL is no match: the view ends before the literal's terminator.
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

Result<void> checkHeaderName(std::string_view name) {
  if (name.empty()) return Error("cannot send a header without a name");
  for (const char c : name) {
    if (!isTokenChar(c)) {
      return Error("cannot send a header with an invalid name");
    }
  }
  return {};
}

}  // namespace

Result<void> CheckHeaderValue(std::string_view name, std::string_view value) {
  // The explicit length 3 keeps the NUL in the set; without it the view would end after "\r\n".
  if (value.find_first_of(std::string_view("\r\n\0", 3)) !=
      std::string_view::npos) {
    return Error("cannot send header \"" + std::string(name) +
                 "\": its value holds a CR, LF or NUL character");
  }
  return {};
}

Result<void> CheckRequest(const HttpRequest& request) {
  if (request.method != "GET") {
    return Error("unsupported HTTP method: only GET requests are sent");
  }
  for (const auto& [name, value] : request.headers) {
    Result<void> checked = checkHeaderName(name);
    // Only a name that passed gets here, so the error text that quotes it stays on one line.
    if (checked.ok()) checked = CheckHeaderValue(name, value);
    if (!checked.ok()) return checked.error();
  }
  return {};
}

Origin MakeOrigin(std::string_view scheme, std::string_view host,
                  std::string_view port) {
  // The port is kept as given: the caller fills in the default, or "" and "443" would compare as
  // different origins.
  return Origin{LowerAscii(scheme), LowerAscii(host), std::string(port)};
}

Result<void> CheckTarget(std::string_view url,
                         const std::optional<Origin>& origin) {
  if (!origin) return Error("invalid URL: " + OneLine(url));
  if (origin->scheme != "https") {
    return Error("refusing to send the request over " + origin->scheme +
                 ": only https is used");
  }
  return {};
}

bool IsFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 ||
         status == 308;
}

Result<RedirectStep> DecideRedirect(const Origin& first,
                                    const std::optional<Origin>& next,
                                    int followed) {
  // Tested before the count, so even after ten redirects one to another origin is an answer, not
  // an error.
  if (!next || *next != first) return RedirectStep::kAnswer;
  // With `followed` at 9 the tenth redirect is still followed; at 10 the eleventh fails.
  if (followed >= kMaxRedirects) {
    return Error("too many redirects: more than " +
                 std::to_string(kMaxRedirects) + " redirects");
  }
  return RedirectStep::kFollow;
}

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each CR and LF gives its own space: "a\r\nb\r\n" ends as "a", two spaces and "b".
  for (const char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace mxarc::platform
