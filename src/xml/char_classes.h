#ifndef MXARC_XML_CHAR_CLASSES_H_
#define MXARC_XML_CHAR_CLASSES_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace mxarc::xml {

// The character classes of XML 1.0 that the reader checks documents against.

// Whether `c` is a character an XML document may hold at all.
constexpr bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// XML white space: space, tab, line feed, carriage return.
constexpr bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether `c` is a name byte of the common kind: an ASCII letter, digit,
// '-', '.' or '_'. A name made of these alone, starting with a letter or
// '_', needs no further check; ':' and bytes from 0x80 on do.
constexpr bool IsPlainNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// Whether a name made of plain name bytes may start with `c`: an ASCII
// letter or '_'.
constexpr bool IsPlainNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

namespace internal {

constexpr std::array<bool, 256> makePlainNameByteTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<size_t>(c)] =
        IsPlainNameByte(static_cast<unsigned char>(c));
  }
  return table;
}
// IsPlainNameByte as a table, for runs of name bytes.
inline constexpr std::array<bool, 256> kPlainNameByte =
    makePlainNameByteTable();

constexpr std::array<bool, 256> makeNameByteTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<size_t>(c)] =
        IsPlainNameByte(static_cast<unsigned char>(c)) || c == ':';
  }
  return table;
}
inline constexpr std::array<bool, 256> kAsciiNameByte = makeNameByteTable();

}  // namespace internal

// Whether the ASCII byte `c` may appear in a name: a plain name byte or
// ':'. Bytes of 0x80 and above are never name bytes here; they start
// characters that IsNameChar decides.
constexpr bool IsAsciiNameByte(unsigned char c) {
  return internal::kAsciiNameByte[c];
}

// The characters a name may start with.
constexpr bool IsNameStartChar(char32_t c) {
  return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' ||
         (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

// The characters a name may hold after its first.
constexpr bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
         c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

// Whether `name` is an XML name: a name start character, then name
// characters. `name` must be valid UTF-8.
bool IsName(std::string_view name);

}  // namespace mxarc::xml

#endif  // MXARC_XML_CHAR_CLASSES_H_
