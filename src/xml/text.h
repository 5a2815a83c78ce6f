#ifndef MXARC_XML_TEXT_H_
#define MXARC_XML_TEXT_H_

#include <cstddef>
#include <string_view>

namespace mxarc::xml {

// Texts as written and as they read: references, and the rule that a
// carriage return, alone or before a line feed, reads as one line feed.

// The value of a predefined entity's name, or 0.
char PredefinedEntityValue(std::string_view name);

// A reference read from its '&': "&lt;", "&#10;", "&#x2014;".
struct Reference {
  enum class Status {
    kRead,
    // The text ends inside the reference.
    kEof,
    // The byte at `end` starts no UTF-8 character.
    kBadUtf8,
    // Not a reference to a predefined entity or to an XML character; the
    // reference as far as it goes is text[at, end).
    kInvalid,
  };
  Status status = Status::kInvalid;
  // kRead: just past the ';'. Otherwise where reading stopped.
  size_t end = 0;
  // kRead: what the reference stands for.
  char32_t code_point = 0;
};

// The length of the reference at text[at] when it names one of the five
// predefined entities, "&lt;", "&gt;", "&amp;", "&quot;" or "&apos;", the
// commonest by far, with its value in *value; else 0.
inline size_t PredefinedReferenceLength(std::string_view text, size_t at,
                                        char* value) {
  const size_t left = text.size() - at;
  const char* const p = text.data() + at;
  if (left >= 4 && p[3] == ';' && p[2] == 't') {
    if (p[1] == 'l') {
      *value = '<';
      return 4;
    }
    if (p[1] == 'g') {
      *value = '>';
      return 4;
    }
    return 0;
  }
  if (left >= 5 && p[1] == 'a' && p[2] == 'm' && p[3] == 'p' && p[4] == ';') {
    *value = '&';
    return 5;
  }
  if (left >= 6 && p[5] == ';') {
    if (p[1] == 'q' && p[2] == 'u' && p[3] == 'o' && p[4] == 't') {
      *value = '"';
      return 6;
    }
    if (p[1] == 'a' && p[2] == 'p' && p[3] == 'o' && p[4] == 's') {
      *value = '\'';
      return 6;
    }
  }
  return 0;
}

// Reads the reference whose '&' is text[at]: the one rule for references,
// by which the reader checks them and DecodeCharData decodes them.
Reference ReadReference(std::string_view text, size_t at);

// What a text the reader has read and checked reads as, written to `out`,
// which may be `in` itself (a text never reads longer than it is written,
// so the decoded text is written over the bytes it came from): returns its
// size.
// - DecodeCharData: character data, references replaced and carriage
//   returns read as line feeds.
// - DecodeCdata: a CDATA section's body, carriage returns read as line
//   feeds.
// - DecodeContent: an element's whole content: its character data and
//   CDATA sections, decoded, one after another; comments, processing
//   instructions and nested elements with all inside them give nothing.
size_t DecodeCharData(const char* in, size_t size, char* out);
size_t DecodeCdata(const char* in, size_t size, char* out);
size_t DecodeContent(const char* in, size_t size, char* out);

}  // namespace mxarc::xml

#endif  // MXARC_XML_TEXT_H_
