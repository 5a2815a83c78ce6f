/*
 * Reads a single character or entity reference out of raw text, and gathers the decoded pieces of
 * a markup text into one string that owns its bytes.
 */
#include "xml/markup.h"

#include "xml/char_classes.h"

namespace mxarc::xml {

// Skips text[at] unread, so `at` must be the index of the '&'. `end` is where reading stopped:
// past the ';' if one was reached, even for a kInvalid reference, else at the byte that broke it
// off or at the text's end.
Reference ReadReference(std::string_view text, size_t at) {
  const size_t n = text.size();
  size_t j = at + 1;
  Reference reference;
  const auto stop = [&](Reference::Status status) {
    reference.status = status;
    reference.end = j;
    return reference;
  };
  if (j >= n) return stop(Reference::Status::kEof);
  bool ok = false;
  if (text[j] == '#') {
    ++j;
    if (j >= n) return stop(Reference::Status::kEof);
    const bool hex = text[j] == 'x';
    if (hex) ++j;
    const size_t digits_start = j;
    uint32_t value = 0;
    bool too_big = false;
    for (; j < n; ++j) {
      const char c = text[j];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        break;
      }
      value = value * (hex ? 16u : 10u) + digit;
      // Pinning the value just above the limit keeps the next step within 32 bits; otherwise a
      // long run of digits could wrap round to a valid character.
      if (value > 0x10FFFF) {
        too_big = true;
        value = 0x110000;
      }
    }
    if (j >= n) return stop(Reference::Status::kEof);
    if (text[j] == ';') {
      ++j;
      // At least one digit is required: "&#65;" at 0 gives digits_start 2 and j - 1 = 4, while
      // "&#;" gives 2 and 2.
      ok = j - 1 > digits_start && !too_big && IsXmlChar(value);
      reference.code_point = value;
    }
  } else {
    while (j < n) {
      const unsigned char c = static_cast<unsigned char>(text[j]);
      if (c < 0x80) {
        if (!IsAsciiNameByte(c)) break;
        ++j;
        continue;
      }
      // Past ASCII only the encoding is checked, not whether the character may stand in a name.
      const text::DecodedChar d = text::DecodeUtf8(text, j);
      if (!d.valid) return stop(Reference::Status::kInvalidUtf8);
      j += d.length;
    }
    if (j >= n) return stop(Reference::Status::kEof);
    if (text[j] == ';') {
      const char value = PredefinedEntityValue(text.substr(at + 1, j - at - 1));
      ++j;
      ok = value != 0;
      reference.code_point = static_cast<unsigned char>(value);
    }
  }
  return stop(ok ? Reference::Status::kRead : Reference::Status::kInvalid);
}

std::string Decoded(const MarkupText& text) {
  std::string decoded;
  ForEachDecodedPiece(text,
                      [&decoded](std::string_view piece) { decoded += piece; });
  return decoded;
}

}  // namespace mxarc::xml
