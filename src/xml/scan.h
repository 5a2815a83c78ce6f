#ifndef MXARC_XML_SCAN_H_
#define MXARC_XML_SCAN_H_

#include <array>
#include <bit>
#include <cstddef>

#include "base/bytes.h"
#include "xml/char_classes.h"

namespace mxarc::xml {

// Finding where the reader must look next inside runs of text, comments and
// processing instructions. Each search comes twice: a byte loop (Scalar) and
// one that tests 16 bytes at once (Bulk, with bytes::Block: SSE2 on x86-64,
// plain C++ elsewhere). Both give the same answer for every input; the
// reader uses the bulk form and the tests and a fuzzer check it against the
// byte loop.

namespace internal {

// Bytes that need a closer look inside character data, CDATA sections and
// attribute values: markup, references, the start of "]]>", carriage
// returns, quotes (which end attribute values), controls other than tab and
// line feed, DEL and everything outside ASCII. The rest stands for itself.
constexpr std::array<bool, 256> makeTextStopTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<size_t>(c)] = c < 0x20 || c >= 0x7F || c == '<' ||
                                    c == '&' || c == ']' || c == '"' ||
                                    c == '\'';
  }
  table['\t'] = false;
  table['\n'] = false;
  return table;
}
inline constexpr std::array<bool, 256> kTextStop = makeTextStopTable();

}  // namespace internal

// Whether character data must stop at `c` and look closer.
constexpr bool IsTextStop(unsigned char c) { return internal::kTextStop[c]; }

// The first position from `i` on whose byte IsTextStop, or `n`.
inline size_t FindTextStopScalar(const char* p, size_t i, size_t n) {
  while (i < n && !IsTextStop(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

// Whether a comment or processing instruction must stop at `c`: at `stop`
// (the '-' of "--" or the '?' of "?>"), at controls (tab, line feed and
// carriage return among them, which are then let through one at a time)
// and outside ASCII, where the character is decoded and checked.
constexpr bool IsBodyStop(unsigned char c, char stop) {
  return c < 0x20 || c >= 0x80 || c == static_cast<unsigned char>(stop);
}

// The first position from `i` on whose byte IsBodyStop, or `n`.
inline size_t FindBodyStopScalar(const char* p, size_t i, size_t n, char stop) {
  while (i < n && !IsBodyStop(static_cast<unsigned char>(p[i]), stop)) ++i;
  return i;
}

// The first position from `i` on that holds a '&' (when `references`) or a
// carriage return, or `n`: where text that the reader has checked but left
// as written reads other than it is written.
inline size_t FindChangeScalar(const char* p, size_t i, size_t n,
                               bool references) {
  while (i < n && p[i] != '\r' && !(references && p[i] == '&')) ++i;
  return i;
}

// The first position from `i` on whose byte is not IsPlainNameByte, or `n`.
inline size_t FindNameEndScalar(const char* p, size_t i, size_t n) {
  while (i < n && IsPlainNameByte(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

inline size_t FindTextStopBulk(const char* p, size_t i, size_t n) {
  using bytes::Block;
  // Signed bytes: one comparison with 0x20 finds the controls and, as
  // negative numbers, every byte from 0x80 on.
  const Block space = Block::Splat(0x20);
  const Block tab = Block::Splat('\t');
  const Block line_feed = Block::Splat('\n');
  const Block del = Block::Splat(0x7F);
  const Block less = Block::Splat('<');
  const Block amp = Block::Splat('&');
  const Block bracket = Block::Splat(']');
  const Block quote = Block::Splat('"');
  const Block apos = Block::Splat('\'');
  while (i + 16 <= n) {
    const Block v = Block::Load(p + i);
    const Block low =
        AndNot(Equal(v, tab) | Equal(v, line_feed), LessSigned(v, space));
    const Block markup =
        Equal(v, less) | Equal(v, amp) | Equal(v, bracket) | Equal(v, del);
    const Block quotes = Equal(v, quote) | Equal(v, apos);
    const size_t lane = bytes::FirstLane((low | markup | quotes).HighBits());
    if (lane < 16) return i + lane;
    i += 16;
  }
  return FindTextStopScalar(p, i, n);
}

inline size_t FindBodyStopBulk(const char* p, size_t i, size_t n, char stop) {
  using bytes::Block;
  const Block space = Block::Splat(0x20);
  const Block wanted = Block::Splat(stop);
  while (i + 16 <= n) {
    const Block v = Block::Load(p + i);
    const size_t lane =
        bytes::FirstLane((LessSigned(v, space) | Equal(v, wanted)).HighBits());
    if (lane < 16) return i + lane;
    i += 16;
  }
  return FindBodyStopScalar(p, i, n, stop);
}

inline size_t FindNameEndBulk(const char* p, size_t i, size_t n) {
  using bytes::Block;
  // A byte lies in [lo, lo + k) when, moved by 0x80 - lo, it is below
  // -128 + k as a signed byte. Letters are tested once, in lower case (the
  // 0x20 bit set), which no other byte turns into a letter.
  const Block case_bit = Block::Splat(0x20);
  const Block to_letters = Block::Splat(static_cast<char>(0x80 - 'a'));
  const Block letters = Block::Splat(static_cast<char>(-128 + 26));
  const Block to_digits = Block::Splat(static_cast<char>(0x80 - '0'));
  const Block digits = Block::Splat(static_cast<char>(-128 + 10));
  const Block to_dash_dot = Block::Splat(static_cast<char>(0x80 - '-'));
  const Block dash_dot = Block::Splat(static_cast<char>(-128 + 2));
  const Block underscore = Block::Splat('_');
  while (i + 16 <= n) {
    const Block v = Block::Load(p + i);
    const Block letter = LessSigned(Add(v | case_bit, to_letters), letters);
    const Block digit = LessSigned(Add(v, to_digits), digits);
    const Block punctuation =
        LessSigned(Add(v, to_dash_dot), dash_dot) | Equal(v, underscore);
    const unsigned plain = (letter | digit | punctuation).HighBits();
    if (plain != 0xFFFF) {
      return i + static_cast<size_t>(std::countr_one(plain));
    }
    i += 16;
  }
  return FindNameEndScalar(p, i, n);
}

inline size_t FindChangeBulk(const char* p, size_t i, size_t n,
                             bool references) {
  using bytes::Block;
  const Block carriage_return = Block::Splat('\r');
  // Without references, '&' is looked for as a second carriage return.
  const Block amp = Block::Splat(references ? '&' : '\r');
  while (i + 16 <= n) {
    const Block v = Block::Load(p + i);
    const size_t lane = bytes::FirstLane(
        (Equal(v, carriage_return) | Equal(v, amp)).HighBits());
    if (lane < 16) return i + lane;
    i += 16;
  }
  return FindChangeScalar(p, i, n, references);
}

}  // namespace mxarc::xml

#endif  // MXARC_XML_SCAN_H_
