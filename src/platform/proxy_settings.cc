#include "platform/proxy_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/ascii.h"

namespace mxarc::platform {
namespace {

constexpr int kDefaultProxyPort = 1080;

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string_view withoutBrackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%40" reads "@"; a '%' not followed by two hex digits stands for itself.
std::string percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out +=
          static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "@" reads "%40": every byte but letters, digits and "-._~" percent-encoded,
// in upper- or lower-case hex.
std::string percentEncode(std::string_view text, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                       c == '_' || c == '~';
    if (plain) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    }
  }
  return out;
}

// The pieces of a URL-like text, taken leniently: the scheme (without
// "://", empty when there is none), the user information and the host and
// port. A user name or password may hold any byte, '/', '?', '#' and '@'
// among them, so the user information runs up to the last '@' of the text,
// as far as libcurl could ever take it, and the host starts after it.
struct RawParts {
  std::string_view scheme;
  // Where the user information, or else the host, starts.
  size_t authority_start = 0;
  std::optional<std::string_view> user_info;
  std::string_view host_port;
  // Everything after the user information's '@', the host included.
  std::string_view after_user_info;
};

RawParts splitRaw(std::string_view text) {
  RawParts parts;
  std::string_view rest = text;
  // A scheme is a plain word before "://"; "user:pa://ss@host" has none.
  if (const size_t marker = rest.find("://");
      marker != std::string_view::npos &&
      rest.substr(0, marker).find_first_of(":@/?#") == std::string_view::npos) {
    parts.scheme = rest.substr(0, marker);
    rest.remove_prefix(marker + 3);
  }
  parts.authority_start = text.size() - rest.size();
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) {
    parts.user_info = rest.substr(0, at);
    rest.remove_prefix(at + 1);
  }
  parts.after_user_info = rest;
  parts.host_port = rest.substr(0, rest.find_first_of("/?#"));
  return parts;
}

// `text` with its user information and the '@' after it left out.
std::string withoutUserInfo(std::string_view text) {
  const RawParts raw = splitRaw(text);
  if (!raw.user_info) return std::string(text);
  return std::string(text.substr(0, raw.authority_start)) +
         std::string(raw.after_user_info);
}

// Every spelling in which a message may quote the proxy URL `proxy`, whose
// user information is `raw.user_info`: as given, percent-decoded, and with
// the user name and password encoded again; each with the scheme as given,
// in lower case, and without it, and "http://" before a URL that names no
// scheme, as libcurl assumes.
std::vector<std::string> proxySpellings(std::string_view proxy,
                                        const RawParts& raw) {
  const std::string_view info = *raw.user_info;
  const size_t colon = info.find(':');
  const std::string user = percentDecode(info.substr(0, colon));
  const std::optional<std::string> password =
      colon == std::string_view::npos
          ? std::nullopt
          : std::optional(percentDecode(info.substr(colon + 1)));

  std::vector<std::string> authorities = {
      std::string(proxy.substr(raw.authority_start)),
      percentDecode(proxy.substr(raw.authority_start))};
  for (const bool upper : {true, false}) {
    std::string encoded = percentEncode(user, upper);
    if (password) {
      encoded += ':';
      encoded += percentEncode(*password, upper);
    }
    encoded += '@';
    encoded += raw.after_user_info;
    authorities.push_back(std::move(encoded));
  }
  std::vector<std::string> prefixes = {""};
  if (raw.scheme.empty()) {
    prefixes.emplace_back("http://");
  } else {
    prefixes.push_back(std::string(raw.scheme) + "://");
    prefixes.push_back(LowerAscii(raw.scheme) + "://");
  }
  std::vector<std::string> spellings;
  for (const std::string& prefix : prefixes) {
    for (const std::string& authority : authorities) {
      spellings.push_back(prefix + authority);
    }
  }
  // The longest first, so that a spelling is never cut by a shorter one
  // inside it.
  std::sort(spellings.begin(), spellings.end(),
            [](const std::string& a, const std::string& b) {
              return a.size() > b.size();
            });
  return spellings;
}

void replaceAll(std::string& text, std::string_view piece,
                std::string_view by) {
  if (piece.empty()) return;
  for (size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + by.size())) {
    text.replace(at, piece.size(), by);
  }
}

std::optional<std::array<uint8_t, 4>> parseIpv4(std::string_view text) {
  std::array<uint8_t, 4> out{};
  for (size_t i = 0; i < 4; ++i) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr == text.data() || value > 255) {
      return std::nullopt;
    }
    out[i] = static_cast<uint8_t>(value);
    text.remove_prefix(static_cast<size_t>(ptr - text.data()));
    if (i < 3) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return std::nullopt;
  return out;
}

uint32_t asNumber(const std::array<uint8_t, 4>& address) {
  return (uint32_t{address[0]} << 24) | (uint32_t{address[1]} << 16) |
         (uint32_t{address[2]} << 8) | uint32_t{address[3]};
}

// An IPv4 `entry` of a no_proxy list, with an optional "/BITS" network
// length, against the IPv4 address `host`.
bool matchesIpv4(const std::array<uint8_t, 4>& host, std::string_view entry) {
  int bits = 32;
  if (const size_t slash = entry.find('/'); slash != std::string_view::npos) {
    const std::string_view length = entry.substr(slash + 1);
    auto [ptr, ec] =
        std::from_chars(length.data(), length.data() + length.size(), bits);
    if (ec != std::errc() || ptr != length.data() + length.size() || bits < 0 ||
        bits > 32) {
      return false;
    }
    entry = entry.substr(0, slash);
  }
  const std::optional<std::array<uint8_t, 4>> network = parseIpv4(entry);
  if (!network) return false;
  if (bits == 0) return true;
  const uint32_t mask = ~uint32_t{0} << (32 - bits);
  return (asNumber(host) & mask) == (asNumber(*network) & mask);
}

// A byte below U+0020 or U+007F.
bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool holdsControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), isControl);
}

// Why `host` (as written, brackets and all) cannot name the proxy, or
// nothing.
std::optional<std::string_view> hostFault(std::string_view host) {
  if (host.starts_with('[')) {
    // An IPv6 address, with an optional zone after '%' ("%25eth0"), taken
    // as written: libcurl decodes nothing inside the brackets.
    const std::string_view inside = withoutBrackets(host);
    const size_t percent = inside.find('%');
    const std::string_view address = inside.substr(0, percent);
    const std::string_view zone = percent == std::string_view::npos
                                      ? std::string_view()
                                      : inside.substr(percent + 1);
    const bool address_ok =
        address.find(':') != std::string_view::npos &&
        address.find_first_not_of("0123456789abcdefABCDEF:.") ==
            std::string_view::npos;
    const bool zone_ok =
        percent == std::string_view::npos ||
        (!zone.empty() && std::all_of(zone.begin(), zone.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                 c == '~' || c == '%';
        }));
    if (!address_ok || !zone_ok) return "the IPv6 address is not valid";
    return std::nullopt;
  }
  const std::string name = percentDecode(host);
  if (holdsControl(name)) return "the host name holds a control character";
  // What libcurl refuses in a host name once it is decoded.
  if (name.find_first_of(" !\"#$&'()*+,/:;<=>?@[\\]^`{}") !=
      std::string::npos) {
    return "the host name is not valid";
  }
  return std::nullopt;
}

// The checks of CheckProxy on the proxy URL `text`, which is not empty.
Result<void> checkProxyUrl(std::string_view text) {
  // Nothing of a URL that holds such a byte is shown: it could break the
  // line.
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return c == ' ' || isControl(c); })) {
    return Error("invalid proxy: it holds a space or a control character");
  }
  const std::string shown = withoutUserInfo(text);
  auto invalid = [&](std::string_view why) {
    return Error("invalid proxy \"" + shown + "\": " + std::string(why));
  };
  // Read as a URL, the user information ends at its first '@' and cannot
  // hold a '/', '?' or '#'; any of them there means that the parts are not
  // what the writer meant (libcurl finds another host, or none).
  const RawParts raw = splitRaw(text);
  if (raw.user_info &&
      raw.user_info->find_first_of("@/?#") != std::string_view::npos) {
    return invalid(
        "the user name or password holds a '@', '/', '?' or '#' that is not "
        "percent-encoded");
  }
  Result<ProxyUrl> url = ParseProxyUrl(text);
  if (!url.ok()) return url.error();
  constexpr std::string_view kSchemes[] = {
      "http", "https", "socks", "socks4", "socks4a", "socks5", "socks5h"};
  // "://host" names an empty scheme, which ParseProxyUrl reads as none.
  const bool empty_scheme = raw.authority_start > 0 && raw.scheme.empty();
  if (empty_scheme || std::find(std::begin(kSchemes), std::end(kSchemes),
                                url.value().scheme) == std::end(kSchemes)) {
    return invalid(
        "the scheme is not http, https, socks, socks4, socks4a, socks5 or "
        "socks5h");
  }
  if (holdsControl(url.value().user)) {
    return invalid("the user name holds a control character");
  }
  if (holdsControl(url.value().password)) {
    return invalid("the password holds a control character");
  }
  if (const std::optional<std::string_view> fault =
          hostFault(url.value().host)) {
    return invalid(*fault);
  }
  return {};
}

}  // namespace

EnvironmentProxy ProxyFromEnvironment(const EnvironmentLookup& lookup) {
  EnvironmentProxy out;
  for (const std::string_view name :
       {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    if (std::optional<std::string> value = lookup(name)) {
      out.proxy = std::move(value);
      out.variable = std::string(name);
      break;
    }
  }
  for (const std::string_view name : {"no_proxy", "NO_PROXY"}) {
    if (std::optional<std::string> value = lookup(name)) {
      out.no_proxy = std::move(*value);
      break;
    }
  }
  return out;
}

std::string ProxyUrl::WithoutCredentials() const {
  return scheme + "://" + host + ":" + std::to_string(port);
}

Result<ProxyUrl> ParseProxyUrl(std::string_view text) {
  const std::string shown = withoutUserInfo(text);
  auto invalid = [&](std::string_view why) {
    return Error("invalid proxy \"" + shown + "\": " + std::string(why));
  };
  const RawParts raw = splitRaw(text);
  ProxyUrl url;
  url.scheme = raw.scheme.empty() ? "http" : LowerAscii(raw.scheme);
  if (url.scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") !=
      std::string::npos) {
    return invalid("the scheme is not valid");
  }
  if (raw.user_info) {
    const std::string_view info = *raw.user_info;
    const size_t colon = info.find(':');
    url.user = percentDecode(info.substr(0, colon));
    if (colon != std::string_view::npos) {
      url.password = percentDecode(info.substr(colon + 1));
    }
  }

  std::string_view host = raw.host_port;
  std::optional<std::string_view> port;
  if (host.starts_with('[')) {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) {
      return invalid("the IPv6 address has no closing bracket");
    }
    const std::string_view after = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!after.empty() && after.front() != ':') {
      return invalid("the port is not a number");
    }
    if (!after.empty()) port = after.substr(1);
  } else if (const size_t colon = host.rfind(':');
             colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (withoutBrackets(host).empty()) return invalid("it names no host");
  if (host.find_first_of(" \t\r\n") != std::string_view::npos) {
    return invalid("the host name is not valid");
  }
  url.host = std::string(host);
  url.port = kDefaultProxyPort;
  if (port) {
    auto [ptr, ec] =
        std::from_chars(port->data(), port->data() + port->size(), url.port);
    if (ec != std::errc() || ptr != port->data() + port->size() ||
        url.port < 1 || url.port > 65535) {
      return invalid("the port is not a number from 1 to 65535");
    }
  }
  return url;
}

Result<void> CheckProxy(const EnvironmentProxy& environment) {
  if (!environment.proxy || environment.proxy->empty()) return {};
  Result<void> checked = checkProxyUrl(*environment.proxy);
  if (!checked.ok()) return checked.error().WithPrefix(environment.variable);
  return {};
}

bool BypassesProxy(std::string_view host, std::string_view no_proxy) {
  std::string name = LowerAscii(withoutBrackets(trim(host)));
  while (!name.empty() && name.back() == '.') name.pop_back();
  if (name.empty()) return false;
  const std::optional<std::array<uint8_t, 4>> ipv4 = parseIpv4(name);
  const bool ip_address = ipv4 || name.find(':') != std::string::npos;

  while (!no_proxy.empty()) {
    const size_t comma = no_proxy.find(',');
    const std::string_view raw_entry = trim(no_proxy.substr(0, comma));
    no_proxy.remove_prefix(comma == std::string_view::npos ? no_proxy.size()
                                                           : comma + 1);
    if (raw_entry == "*") return true;
    std::string entry = LowerAscii(withoutBrackets(raw_entry));
    if (ip_address) {
      // Addresses match as addresses, never as the end of a name.
      if (ipv4 ? matchesIpv4(*ipv4, entry) : entry == name) return true;
      continue;
    }
    while (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    while (!entry.empty() && entry.back() == '.') entry.pop_back();
    if (entry.empty()) continue;
    if (name == entry) return true;
    if (name.size() > entry.size() && name.ends_with(entry) &&
        name[name.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

std::string HideProxyCredentials(std::string_view text,
                                 std::string_view proxy) {
  std::string out(text);
  // The proxy URL, wherever a message quotes it, reads "scheme://host:port".
  // Only whole URLs are replaced: erasing the password wherever its letters
  // happen to stand would garble the message ("e" out of "connect").
  const RawParts raw = splitRaw(proxy);
  if (raw.user_info) {
    Result<ProxyUrl> url = ParseProxyUrl(proxy);
    const std::string shown =
        url.ok() ? url.value().WithoutCredentials() : withoutUserInfo(proxy);
    for (const std::string& spelling : proxySpellings(proxy, raw)) {
      replaceAll(out, spelling, shown);
    }
  }
  // Any other URL's "user:password@" part.
  for (size_t marker = out.find("://"); marker != std::string::npos;
       marker = out.find("://", marker + 3)) {
    const size_t start = marker + 3;
    const size_t end = out.find_first_of("/?#'\" \t<>", start);
    const size_t at =
        out.rfind('@', end == std::string::npos ? out.size() - 1 : end - 1);
    if (at != std::string::npos && at >= start &&
        (end == std::string::npos || at < end)) {
      out.erase(start, at + 1 - start);
    }
  }
  return out;
}

}  // namespace mxarc::platform
