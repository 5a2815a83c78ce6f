#ifndef MXARC_MODELS_FIELD_VALUES_H_
#define MXARC_MODELS_FIELD_VALUES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace mxarc::models {

// `text` without the white space at both ends, by the Unicode definition of
// white space (space, tab, line feed, vertical tab, form feed, carriage
// return, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000).
std::string_view TrimUnicodeSpace(std::string_view text);

// The value of an `id` element from its raw text: 0 when the text is empty;
// otherwise the trimmed text must be an optional sign and decimal digits
// within the signed 32-bit range. Fails with
// `invalid id "4.0": invalid syntax` or `invalid id "2147483648": value out
// of range`.
Result<int32_t> ParseId(std::string_view raw);

// Whether the first `size` bytes (1 to 8) of `word`, eight bytes loaded
// from memory on a little-endian machine, are all decimal digits; if so
// their value goes to *value. All eight bytes are looked at side by side:
// the digits are moved to the top of the word over '0's, checked, and
// added up in three multiplications.
[[gnu::always_inline]] inline bool EightDigits(uint64_t word, size_t size,
                                               int32_t* value) {
  constexpr uint64_t kZeros = 0x3030303030303030;
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
  const unsigned shift = static_cast<unsigned>(8 * (8 - size));
  word = (word << shift) | (kZeros & ((uint64_t{1} << shift) - 1));
  // A byte from '0' to '9' has 3 in its high nibble, and still has once 6
  // is added to it; a byte that carries into the next fails itself.
  if (((word & kHigh) | (((word + 0x0606060606060606) & kHigh) >> 4)) !=
      0x3333333333333333) {
    return false;
  }
  word -= kZeros;
  word = word * 10 + (word >> 8);
  word =
      (((word & 0x000000FF000000FF) * (100 + (uint64_t{1000000} << 32))) +
       (((word >> 16) & 0x000000FF000000FF) * (1 + (uint64_t{10000} << 32)))) >>
      32;
  *value = static_cast<int32_t>(word);
  return true;
}

// The value of an `attachments` element from its raw text: false when the
// text is empty; otherwise the trimmed text must be one of 1 t T TRUE true
// True 0 f F FALSE false False. Fails with
// `invalid attachments "yes": invalid syntax`.
Result<bool> ParseAttachments(std::string_view raw);

}  // namespace mxarc::models

#endif  // MXARC_MODELS_FIELD_VALUES_H_
