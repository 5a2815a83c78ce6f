/*
 * Turns arbitrary bytes into a quoted literal. Quote walks the text one decoded character at a
 * time; each is escaped by name, copied as its original bytes if IsPrintable accepts it, or handed
 * to appendHex.
 */
#include "text/quote.h"

#include "text/unicode.h"
#include "text/utf8.h"

namespace mxarc::text {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Appends `prefix` and the lowest `digits` hex digits of `value`.
void appendHex(std::string& out, std::string_view prefix, char32_t value,
               int digits) {
  out.append(prefix);
  // Starts at the highest digit, so leading zeros are kept: 0x7 with two digits takes shifts 4 and
  // 0 and gives "07".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out += kHexDigits[(value >> shift) & 0xF];
  }
}

}  // namespace

bool IsPrintable(char32_t code_point) {
  // The space has category Zs, which the table leaves out, so ASCII is settled by range.
  if (code_point < 0x80) return code_point >= 0x20 && code_point < 0x7F;
  return HasPrintableCategory(code_point);
}

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  size_t pos = 0;
  while (pos < text.size()) {
    const DecodedChar c = DecodeUtf8(text, pos);
    if (!c.valid) {
      // Takes the raw byte, because c.code_point is U+FFFD here and the original value would be
      // lost.
      appendHex(out, "\\x", static_cast<unsigned char>(text[pos]), 2);
      ++pos;
      continue;
    }
    const char32_t cp = c.code_point;
    switch (cp) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\a':
        out += "\\a";
        break;
      case U'\b':
        out += "\\b";
        break;
      case U'\f':
        out += "\\f";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\v':
        out += "\\v";
        break;
      default:
        if (IsPrintable(cp)) {
          out.append(text.substr(pos, c.length));
        } else if (cp < 0x80) {
          appendHex(out, "\\x", cp, 2);
        } else if (cp < 0x10000) {
          appendHex(out, "\\u", cp, 4);
        } else {
          appendHex(out, "\\U", cp, 8);
        }
    }
    pos += c.length;
  }
  out += '"';
  return out;
}

}  // namespace mxarc::text
