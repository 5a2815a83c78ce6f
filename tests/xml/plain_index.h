#ifndef MXARC_TESTS_XML_PLAIN_INDEX_H_
#define MXARC_TESTS_XML_PLAIN_INDEX_H_

// What the reader's first stage must find, byte by byte, from the rules
// alone: the plain twin that tests/xml/index_test.cc and
// fuzz/xml_index_diff_fuzzer.cc hold every kernel of xml::Index to.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mxarc::xml::plain {

inline bool isMark(unsigned char c) {
  return c == '<' || c == '&' || c == ']' || c == '\r';
}
inline bool isPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
inline bool isNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// The length of the valid UTF-8 character of an XML character at
// text[at], or 0.
inline size_t goodCharLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t code_point = 0;
  uint32_t least = 0;
  if (lead < 0x80) {
    length = 1;
    code_point = lead;
  } else if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    code_point = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    code_point = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    code_point = lead & 0x07u;
    least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code_point = code_point << 6 | (byte(at + i) & 0x3Fu);
  }
  if (code_point < least || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return 0;
  }
  const bool xml_char =
      code_point == 0x9 || code_point == 0xA || code_point == 0xD ||
      (code_point >= 0x20 && code_point <= 0xD7FF) ||
      (code_point >= 0xE000 && code_point <= 0xFFFD) || code_point >= 0x10000;
  return xml_char ? length : 0;
}

// The first character of `document` that is not a valid UTF-8 XML
// character, read from the start, or npos.
inline size_t firstBad(std::string_view document) {
  for (size_t i = 0; i < document.size();) {
    const size_t length = goodCharLength(document, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

// Every mark up to the bad position, and that position.
inline std::vector<size_t> plainMarks(std::string_view document) {
  const size_t bad = firstBad(document);
  std::vector<size_t> marks;
  for (size_t i = 0; i < document.size() && i < bad; ++i) {
    if (isMark(static_cast<unsigned char>(document[i]))) marks.push_back(i);
  }
  if (bad != std::string_view::npos) marks.push_back(bad);
  return marks;
}

}  // namespace mxarc::xml::plain

#endif  // MXARC_TESTS_XML_PLAIN_INDEX_H_
