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
// multi-byte UTF-8 sequence, so a byte search is safe, here and in
// measure().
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

// The width of `text`, with `width_of(code_point)` the width of each code
// point past ASCII. `*in_escape` says whether the text begins inside an
// escape run, and is left saying whether it ends inside one, so that a text
// measured in pieces counts as the whole would.
template <typename WidthOf>
size_t measure(std::string_view text, bool* in_escape, WidthOf width_of) {
  size_t width = 0;
  size_t pos = 0;
  const size_t size = text.size();
  if (*in_escape) {
    const size_t m = text.find('m');
    if (m == std::string_view::npos) return 0;
    *in_escape = false;
    pos = m + 1;
  }
  while (pos < size) {
    const unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++width;
      ++pos;
    } else if (byte == kEscape) {
      const size_t m = text.find('m', pos + 1);
      if (m == std::string_view::npos) {
        *in_escape = true;
        break;
      }
      pos = m + 1;
    } else if (byte < 0x80) {
      ++pos;  // a control character
    } else {
      // Invalid bytes decode as U+FFFD, one byte at a time.
      const DecodedChar c = DecodeUtf8(text, pos);
      width += static_cast<size_t>(width_of(c.code_point));
      pos += c.length;
    }
  }
  return width;
}

}  // namespace

int CodePointWidth(char32_t code_point, EastAsianMode mode) {
  return needsSearch(code_point) ? searchedWidth(code_point, mode)
                                 : unsearchedWidth(code_point, mode);
}

size_t DisplayWidth(std::string_view text, EastAsianMode mode) {
  bool in_escape = false;
  return measure(text, &in_escape, [mode](char32_t code_point) {
    return CodePointWidth(code_point, mode);
  });
}

int WidthMeter::lookUp(char32_t code_point) {
  const size_t slot = code_point & 0xFF;
  code_point_plus_one_[slot] = code_point + 1;
  width_[slot] = static_cast<int8_t>(CodePointWidth(code_point, mode_));
  return width_[slot];
}

size_t WidthMeter::Width(std::string_view text, bool* in_escape) {
  return measure(text, in_escape,
                 [this](char32_t code_point) { return CodePoint(code_point); });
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
