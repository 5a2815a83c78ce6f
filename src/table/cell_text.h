#ifndef MXARC_TABLE_CELL_TEXT_H_
#define MXARC_TABLE_CELL_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ascii.h"

// How the table looks at a cell's text: whether it is printable ASCII (as
// wide as it is long), whether it holds a tab or a carriage return, and the
// text a cell shows then (each tab as four spaces, no carriage return).
// Kept inline: the layout asks for every cell of every row.

namespace mxarc::table {
namespace cell_text_detail {

constexpr uint64_t kEachByte = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;

// Whether one of the eight bytes in `word` is `c`: the bytes equal to `c`
// become zero, and subtracting one from a zero byte sets its high bit (a
// borrow can set more, but only above a zero byte).
inline bool hasByte(uint64_t word, unsigned char c) {
  const uint64_t x = word ^ (kEachByte * c);
  return ((x - kEachByte) & ~x & kHighBits) != 0;
}

// Whether `word_matches` holds for any eight bytes of `text`, taken a word
// at a time. The last word overlaps the one before it; a text shorter than
// a word is filled up with spaces, so the test must not match spaces.
template <typename WordTest>
bool anyWordMatches(std::string_view text, WordTest word_matches) {
  const char* p = text.data();
  const size_t n = text.size();
  uint64_t word;
  if (n < 8) {
    word = kEachByte * ' ';
    if (n > 0) std::memcpy(&word, p, n);
    return word_matches(word);
  }
  for (size_t i = 0; i < n - 8; i += 8) {
    std::memcpy(&word, p + i, sizeof word);
    if (word_matches(word)) return true;
  }
  std::memcpy(&word, p + n - 8, sizeof word);
  return word_matches(word);
}

// Whether the eight bytes in `word` are all printable ASCII (0x20 to 0x7E).
inline bool isPlainWord(uint64_t word) {
  return NotPrintableAsciiBytes(word) == 0;
}

}  // namespace cell_text_detail

// Whether `text` holds a tab or a carriage return, which a cell does not
// show as they are.
inline bool NeedsCleaning(std::string_view text) {
  using cell_text_detail::hasByte;
  return cell_text_detail::anyWordMatches(text, [](uint64_t word) {
    return hasByte(word, '\t') || hasByte(word, '\r');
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
  using cell_text_detail::hasByte;
  bool plain = true;
  const bool cleaning =
      cell_text_detail::anyWordMatches(text, [&plain](uint64_t word) {
        if (plain && cell_text_detail::isPlainWord(word)) return false;
        plain = false;
        return hasByte(word, '\t') || hasByte(word, '\r');
      });
  if (cleaning) return TextKind::kCleaning;
  return plain ? TextKind::kPlain : TextKind::kClean;
}

// What `text` is: sixteen bytes at a time where the target allows (always
// on x86-64), for a text of at least sixteen bytes; the last block overlaps
// the one before it.
inline TextKind KindOfText(std::string_view text) {
#if defined(__SSE2__)
  const size_t n = text.size();
  if (n >= 16) {
    const char* p = text.data();
    // Signed bytes: one comparison with 0x20 finds the controls and every
    // byte from 0x80 on.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    __m128i not_plain = _mm_setzero_si128();
    __m128i cleaning = _mm_setzero_si128();
    for (size_t i = 0;; i += 16) {
      const size_t at = std::min(i, n - 16);
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      not_plain = _mm_or_si128(not_plain, _mm_or_si128(_mm_cmplt_epi8(v, space),
                                                       _mm_cmpeq_epi8(v, del)));
      cleaning = _mm_or_si128(cleaning,
                              _mm_or_si128(_mm_cmpeq_epi8(v, tab),
                                           _mm_cmpeq_epi8(v, carriage_return)));
      if (at == n - 16) break;
    }
    if (_mm_movemask_epi8(cleaning) != 0) return TextKind::kCleaning;
    return _mm_movemask_epi8(not_plain) != 0 ? TextKind::kClean
                                             : TextKind::kPlain;
  }
#endif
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
