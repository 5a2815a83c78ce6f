#ifndef MXARC_TABLE_CELL_TEXT_H_
#define MXARC_TABLE_CELL_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/bytes.h"

// How the table looks at a cell's text: whether it is printable ASCII (as
// wide as it is long), whether it holds a tab or a carriage return, and the
// text a cell shows then (each tab as four spaces, no carriage return).
// Kept inline: the layout asks for every cell of every row.

namespace mxarc::table {
namespace cell_text_detail {

// Whether `word_matches` holds for any eight bytes of `text`, taken a word
// at a time. The last word overlaps the one before it; a text shorter than
// a word is filled up with spaces, so the test must not match spaces.
template <typename WordTest>
bool anyWordMatches(std::string_view text, WordTest word_matches) {
  const char* p = text.data();
  const size_t n = text.size();
  uint64_t word;
  if (n < 8) {
    word = bytes::kEachByte * ' ';
    if (n > 0) std::memcpy(&word, p, n);
    return word_matches(word);
  }
  for (size_t i = 0; i < n - 8; i += 8) {
    if (word_matches(bytes::LoadWord(p + i))) return true;
  }
  return word_matches(bytes::LoadWord(p + n - 8));
}

// Whether the eight bytes in `word` are all printable ASCII (0x20 to 0x7E).
inline bool isPlainWord(uint64_t word) {
  return bytes::NotPrintableAsciiBytes(word) == 0;
}

}  // namespace cell_text_detail

// Whether `text` holds a tab or a carriage return, which a cell does not
// show as they are.
inline bool NeedsCleaning(std::string_view text) {
  using bytes::HasByte;
  return cell_text_detail::anyWordMatches(text, [](uint64_t word) {
    return HasByte(word, '\t') || HasByte(word, '\r');
  });
}

enum class TextKind {
  kPlain,     // printable ASCII only, as wide as it is long
  kClean,     // anything else without tabs and carriage returns
  kCleaning,  // with a tab or a carriage return, see CleanText
};

// What `text` is, in one pass that stops at the first tab or carriage
// return; eight bytes at a time.
inline TextKind KindOfTextInWords(std::string_view text) {
  using bytes::HasByte;
  bool plain = true;
  const bool cleaning =
      cell_text_detail::anyWordMatches(text, [&plain](uint64_t word) {
        if (plain && cell_text_detail::isPlainWord(word)) return false;
        plain = false;
        return HasByte(word, '\t') || HasByte(word, '\r');
      });
  if (cleaning) return TextKind::kCleaning;
  return plain ? TextKind::kPlain : TextKind::kClean;
}

// What `text` is: sixteen bytes at a time, for a text of at least sixteen
// bytes; the last block overlaps the one before it.
inline TextKind KindOfText(std::string_view text) {
  const size_t n = text.size();
  if (n >= 16) {
    using bytes::Block;
    const char* p = text.data();
    // Signed bytes: one comparison with 0x20 finds the controls and every
    // byte from 0x80 on.
    const Block space = Block::Splat(0x20);
    const Block del = Block::Splat(0x7F);
    const Block tab = Block::Splat('\t');
    const Block carriage_return = Block::Splat('\r');
    Block not_plain = Block::Splat(0);
    Block cleaning = Block::Splat(0);
    for (size_t i = 0;; i += 16) {
      const size_t at = std::min(i, n - 16);
      const Block v = Block::Load(p + at);
      not_plain = not_plain | LessSigned(v, space) | Equal(v, del);
      cleaning = cleaning | Equal(v, tab) | Equal(v, carriage_return);
      if (at == n - 16) break;
    }
    if (cleaning.HighBits() != 0) return TextKind::kCleaning;
    return not_plain.HighBits() != 0 ? TextKind::kClean : TextKind::kPlain;
  }
  return KindOfTextInWords(text);
}

// The most bytes CleanText writes for `text`: tabs grow by three bytes.
inline size_t MostCleanedSize(std::string_view text) {
  return text.size() +
         3 * static_cast<size_t>(std::count(text.begin(), text.end(), '\t'));
}

// Writes `text` to `out` with each tab as four spaces and without carriage
// returns; returns the end of what it wrote. `out` has room for
// MostCleanedSize(text) bytes.
inline char* CleanText(std::string_view text, char* out) {
  for (const char c : text) {
    if (c == '\t') {
      out = std::fill_n(out, 4, ' ');
    } else if (c != '\r') {
      *out++ = c;
    }
  }
  return out;
}

}  // namespace mxarc::table

#endif  // MXARC_TABLE_CELL_TEXT_H_
