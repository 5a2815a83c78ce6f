#ifndef MXARC_TEXT_UTF8_H_
#define MXARC_TEXT_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace mxarc::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One decoded character: its code point and how many bytes it took. An
// invalid byte (a stray continuation byte, a truncated or overlong sequence,
// an encoded surrogate, anything above U+10FFFF) decodes as U+FFFD of length
// 1 with `valid` false, so a scan never splits a character and never skips
// more than one bad byte.
struct DecodedChar {
  char32_t code_point;
  size_t length;
  bool valid;
};

// Decodes the character that starts at `pos` (which must be < text.size()).
inline DecodedChar DecodeUtf8(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1, true};
  const DecodedChar bad{kReplacementCharacter, 1, false};
  size_t need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return bad;
  }
  if (text.size() - pos <= need) return bad;
  for (size_t i = 1; i <= need; ++i) {
    const unsigned char b = byte(pos + i);
    if (b < lo || b > hi) return bad;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  return {cp, need + 1, true};
}

// Writes the UTF-8 form of `cp` (which must be a valid scalar value) to
// `out`, which has room for 4 bytes, and returns how many bytes it took.
inline size_t EncodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Appends the UTF-8 form of `cp` (which must be a valid scalar value).
inline void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(cp, bytes));
}

}  // namespace mxarc::text

#endif  // MXARC_TEXT_UTF8_H_
