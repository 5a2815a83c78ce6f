#ifndef MXARC_BASE_ASCII_H_
#define MXARC_BASE_ASCII_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace mxarc {

// `c` with an ASCII capital letter made small; every other byte, UTF-8
// included, stays as it is.
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with its ASCII capital letters made small. Protocol words (URL
// schemes and hosts, switch values, XML encodings) compare without case this
// way; text meant for people never does.
inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// Whether `a` and `b` are equal once both are LowerAscii'd.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The eight bytes of `word` (as loaded from memory) with the high bit set
// in each that is not printable ASCII (0x20 to 0x7E) and clear in the
// others, up to the first that is not: 0 exactly when all eight are. Adding
// 0x01 to a byte sets its high bit only from 0x7F on, and adding 0x60 sets
// it from 0x20 on; only a byte from 0xA0 on carries into the next more
// significant one, so on a little-endian machine the first byte that is not
// printable and every byte before it come out right.
constexpr uint64_t NotPrintableAsciiBytes(uint64_t word) {
  constexpr uint64_t kEachByte = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  return (word | (word + kEachByte) | ~(word + 0x60 * kEachByte)) & kHighBits;
}

}  // namespace mxarc

#endif  // MXARC_BASE_ASCII_H_
