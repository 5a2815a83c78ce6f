#include "text/width.h"

#include "text/unicode.h"
#include "text/utf8.h"

namespace mxarc::text {
namespace {

constexpr char kEscape = '\x1b';

// The position just past the escape run that starts at `pos` (an ESC): past
// the next "m", or the end of the text. An "m" byte never occurs inside a
// multi-byte UTF-8 sequence, so a byte search is safe.
size_t skipEscapeRun(std::string_view text, size_t pos) {
  const size_t m = text.find('m', pos + 1);
  return m == std::string_view::npos ? text.size() : m + 1;
}

}  // namespace

int CodePointWidth(char32_t code_point, EastAsianMode mode) {
  if (code_point < 0x80) {
    return code_point >= 0x20 && code_point != 0x7F ? 1 : 0;
  }
  if (IsZeroWidth(code_point)) return 0;
  if (mode == EastAsianMode::kOn && IsAmbiguousWidth(code_point)) return 2;
  return IsWide(code_point) ? 2 : 1;
}

size_t DisplayWidth(std::string_view text, EastAsianMode mode) {
  size_t width = 0;
  size_t pos = 0;
  const size_t size = text.size();
  while (pos < size) {
    const char byte = text[pos];
    if (byte >= 0x20 && byte < 0x7F) {
      ++width;
      ++pos;
    } else if (byte == kEscape) {
      pos = skipEscapeRun(text, pos);
    } else if (static_cast<unsigned char>(byte) < 0x80) {
      ++pos;  // a control character
    } else {
      // Invalid bytes decode as U+FFFD, one byte at a time.
      const DecodedChar c = DecodeUtf8(text, pos);
      width += static_cast<size_t>(CodePointWidth(c.code_point, mode));
      pos += c.length;
    }
  }
  return width;
}

size_t DisplayWidth(std::string_view text) {
  return DisplayWidth(text, CurrentEastAsianMode());
}

std::string UpperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char byte = text[pos];
    if (byte == kEscape) {
      const size_t end = skipEscapeRun(text, pos);
      out.append(text.substr(pos, end - pos));
      pos = end;
    } else if (static_cast<unsigned char>(byte) < 0x80) {
      out += byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 0x20) : byte;
      ++pos;
    } else {
      const DecodedChar c = DecodeUtf8(text, pos);
      if (c.valid) {
        AppendUtf8(out, SimpleUpperCase(c.code_point));
      } else {
        out += byte;
      }
      pos += c.length;
    }
  }
  return out;
}

}  // namespace mxarc::text
