#ifndef MXARC_BASE_ASCII_H_
#define MXARC_BASE_ASCII_H_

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

}  // namespace mxarc

#endif  // MXARC_BASE_ASCII_H_
