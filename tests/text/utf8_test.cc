#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mxarc::text {
namespace {

// UTF-8 as the standard defines it, by the code point a sequence would
// encode: the lead byte gives the length, every byte after it must be a
// continuation, and the value must need that length, be no surrogate and
// be at most U+10FFFF.
DecodedChar plainDecode(std::string_view text, size_t pos) {
  const DecodedChar bad{kReplacementCharacter, 1, false};
  const auto b = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(text[pos + i]));
  };
  if (b(0) < 0x80) return {b(0), 1, true};
  size_t length = 0;
  uint32_t cp = 0;
  if ((b(0) & 0xE0) == 0xC0) {
    length = 2;
    cp = b(0) & 0x1F;
  } else if ((b(0) & 0xF0) == 0xE0) {
    length = 3;
    cp = b(0) & 0x0F;
  } else if ((b(0) & 0xF8) == 0xF0) {
    length = 4;
    cp = b(0) & 0x07;
  } else {
    return bad;
  }
  if (text.size() - pos < length) return bad;
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return bad;
    cp = cp << 6 | (b(i) & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    return bad;
  }
  return {cp, length, true};
}

void expectSame(std::string_view text, size_t pos) {
  const DecodedChar fast = DecodeUtf8(text, pos);
  const DecodedChar plain = plainDecode(text, pos);
  ASSERT_EQ(fast.valid, plain.valid) << "at " << pos << " of " << text.size();
  ASSERT_EQ(fast.length, plain.length);
  ASSERT_EQ(fast.code_point, plain.code_point);
}

// Every sequence of one to three bytes, each also cut short by the end of
// the text, and every lead byte of four with continuations at the edges of
// their ranges, decode as the plain definition says.
TEST(DecodeUtf8, AgreesWithThePlainDefinition) {
  std::string text(3, '\0');
  for (uint32_t v = 0; v < (1u << 24); ++v) {
    text[0] = static_cast<char>(v >> 16);
    text[1] = static_cast<char>(v >> 8);
    text[2] = static_cast<char>(v);
    expectSame(text, 0);
    if ((v & 0xFF) == 0) {
      expectSame(std::string_view(text).substr(0, 1), 0);
      expectSame(std::string_view(text).substr(0, 2), 0);
    }
  }
  const unsigned char edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90,
                                 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  std::string four(4, '\0');
  for (uint32_t lead = 0xF0; lead <= 0xFF; ++lead) {
    for (const unsigned char b1 : edges) {
      for (const unsigned char b2 : edges) {
        for (const unsigned char b3 : edges) {
          four = {static_cast<char>(lead), static_cast<char>(b1),
                  static_cast<char>(b2), static_cast<char>(b3)};
          expectSame(four, 0);
          expectSame(std::string_view(four).substr(0, 3), 0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace mxarc::text
