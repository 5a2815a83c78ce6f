#ifndef MXARC_XML_MARKUP_H_
#define MXARC_XML_MARKUP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/utf8.h"
#include "xml/scan.h"

namespace mxarc::xml {

// How a text's bytes read. The reader hands out texts that references or
// carriage returns would change as they are written, checked but not
// replaced, so a long text that is only ever written out is read once and
// never copied; ForEachDecodedPiece gives what they read as.
enum class TextForm : uint8_t {
  // The bytes are the text.
  kPlain,
  // Character data as written: references and carriage returns remain.
  kCharDataMarkup,
  // A CDATA section's body as written: carriage returns remain.
  kCdataMarkup,
};

// A text together with how its bytes read, in the room of a string_view:
// records hold many of them.
class MarkupText {
 public:
  MarkupText() = default;
  MarkupText(std::string_view bytes, TextForm form = TextForm::kPlain)
      : data_(bytes.data()),
        size_and_form_(static_cast<uint64_t>(bytes.size()) |
                       (static_cast<uint64_t>(form) << kFormShift)) {}

  std::string_view bytes() const {
    return {data_, static_cast<size_t>(size_and_form_ & kSizeMask)};
  }
  TextForm form() const {
    return static_cast<TextForm>(size_and_form_ >> kFormShift);
  }

 private:
  // The size in the low 62 bits (no text comes near that), the form above.
  static constexpr int kFormShift = 62;
  static constexpr uint64_t kSizeMask = (uint64_t{1} << kFormShift) - 1;

  const char* data_ = nullptr;
  uint64_t size_and_form_ = 0;
};

// The value of a predefined entity's name, or 0.
inline char PredefinedEntityValue(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "apos") return '\'';
  if (name == "quot") return '"';
  return 0;
}

// The length of the reference at p[i] (of p[0, n)) when it is "&lt;",
// "&gt;" or "&amp;", the commonest by far, with its value in *value; else 0.
inline size_t CommonReferenceLength(const char* p, size_t i, size_t n,
                                    char* value) {
  if (n - i >= 4 && p[i + 2] == 't' && p[i + 3] == ';') {
    if (p[i + 1] == 'l') {
      *value = '<';
      return 4;
    }
    if (p[i + 1] == 'g') {
      *value = '>';
      return 4;
    }
  }
  if (n - i >= 5 && p[i + 1] == 'a' && p[i + 2] == 'm' && p[i + 3] == 'p' &&
      p[i + 4] == ';') {
    *value = '&';
    return 5;
  }
  return 0;
}

// A reference read from its '&': "&lt;", "&#10;", "&#x2014;".
struct Reference {
  enum class Status {
    kRead,
    // The text ends inside the reference.
    kEof,
    // The byte at `end` starts no UTF-8 character.
    kInvalidUtf8,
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

// Reads the reference whose '&' is text[at]: the one rule for references,
// by which the reader checks them and ForEachDecodedPiece decodes them.
Reference ReadReference(std::string_view text, size_t at);

// Calls `piece(std::string_view)` with what `text` reads as, in order, in
// one or more pieces (none for an empty text): references replaced, and a
// carriage return, alone or before a line feed, read as one line feed (the
// one place where that rule is applied). The bytes must be as the reader
// handed them out, so every reference in them is well formed.
template <typename Piece>
void ForEachDecodedPiece(const MarkupText& text, Piece piece) {
  const std::string_view bytes = text.bytes();
  if (text.form() == TextForm::kPlain) {
    if (!bytes.empty()) piece(bytes);
    return;
  }
  const bool references = text.form() == TextForm::kCharDataMarkup;
  const char* const p = bytes.data();
  const size_t n = bytes.size();
  size_t from = 0;
  for (;;) {
    const size_t i = FindChangeBulk(p, from, n, references);
    if (i >= n) break;
    if (p[i] == '\r') {
      // A CR LF pair reads as its line feed: the next piece starts there.
      if (i + 1 < n && p[i + 1] == '\n') {
        if (i > from) piece(bytes.substr(from, i - from));
        from = i + 1;
        continue;
      }
      if (i > from) piece(bytes.substr(from, i - from));
      piece(std::string_view("\n"));
      from = i + 1;
      continue;
    }
    if (i > from) piece(bytes.substr(from, i - from));
    char common;
    if (const size_t length = CommonReferenceLength(p, i, n, &common)) {
      piece(std::string_view(&common, 1));
      from = i + length;
      continue;
    }
    const Reference reference = ReadReference(bytes, i);
    char encoded[4];
    const size_t length = text::EncodeUtf8(reference.code_point, encoded);
    piece(std::string_view(encoded, length));
    from = reference.end;
  }
  if (from < n) piece(bytes.substr(from));
}

// What `text` reads as, in one string.
std::string Decoded(const MarkupText& text);

}  // namespace mxarc::xml

#endif  // MXARC_XML_MARKUP_H_
