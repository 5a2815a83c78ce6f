#include "text/width.h"

#include <array>
#include <cstdint>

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

// The width of a code point past the Latin, Greek and Cyrillic letters, by
// searching the tables.
int searchedWidth(char32_t code_point, EastAsianMode mode) {
  if (IsZeroWidth(code_point)) return 0;
  if (mode == EastAsianMode::kOn && IsAmbiguousWidth(code_point)) return 2;
  return IsWide(code_point) ? 2 : 1;
}

// Whether the width of `code_point` needs a table search: ASCII and the
// Latin, Greek and Cyrillic letters, the most common past ASCII, are never
// wide, and zero-width only as unsearchedWidth tests.
bool needsSearch(char32_t code_point) {
  return code_point >= 0x483 || (code_point >= 0x300 && code_point <= 0x36F);
}

int unsearchedWidth(char32_t code_point, EastAsianMode mode) {
  if (code_point < 0x80) {
    return code_point >= 0x20 && code_point != 0x7F ? 1 : 0;
  }
  if (code_point <= 0x9F || code_point == 0xAD) return 0;
  return mode == EastAsianMode::kOn && IsAmbiguousWidth(code_point) ? 2 : 1;
}

}  // namespace

int CodePointWidth(char32_t code_point, EastAsianMode mode) {
  return needsSearch(code_point) ? searchedWidth(code_point, mode)
                                 : unsearchedWidth(code_point, mode);
}

int WidthMeter::lookUp(char32_t code_point) {
  const size_t slot = code_point & 0xFF;
  code_point_plus_one_[slot] = code_point + 1;
  width_[slot] = static_cast<int8_t>(CodePointWidth(code_point, mode_));
  return width_[slot];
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
