#ifndef MXARC_TEXT_WIDTH_H_
#define MXARC_TEXT_WIDTH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/east_asian_mode.h"

namespace mxarc::text {

// The terminal columns of one code point: 0 for non-printing code points
// (controls, DEL, soft hyphen, surrogates, a few format characters), for a
// fixed set of combining marks and for U+27E6..U+27ED and U+2985..U+2986;
// in East Asian mode 2 for East Asian Width A (ambiguous); 2 for East Asian
// Width W or F of Unicode 13.0; 1 for everything else, unassigned code
// points included. The first of these that applies wins.
int CodePointWidth(char32_t code_point, EastAsianMode mode);

// CodePointWidth in one mode, keeping the widths of the code points it has
// looked up: texts repeat their letters (a Japanese subject its kana and
// kanji, a column the same names row after row), and a repeated one costs a
// comparison instead of a look-up. One slot per low byte of the code point.
// Owned by whoever measures many texts, such as one table's layout; not for
// sharing between threads.
class WidthMeter {
 public:
  explicit WidthMeter(EastAsianMode mode) : mode_(mode) {}

  // The width of one code point, CodePointWidth in the meter's mode.
  int CodePoint(char32_t code_point) {
    const size_t slot = code_point & 0xFF;
    if (code_point_plus_one_[slot] == code_point + 1) return width_[slot];
    return lookUp(code_point);
  }

 private:
  int lookUp(char32_t code_point);

  EastAsianMode mode_;
  // A slot holds the code point plus one, so that the zeroed slots hold
  // nothing.
  std::array<char32_t, 256> code_point_plus_one_{};
  std::array<int8_t, 256> width_{};
};

// `text` with every code point replaced by its simple upper-case mapping,
// except inside escape runs (ESC up to and including the next "m"), which
// stay as they are. Bytes that are not valid UTF-8 are copied unchanged, so
// the result has as many code points as `text`.
std::string UpperCase(std::string_view text);

}  // namespace mxarc::text

#endif  // MXARC_TEXT_WIDTH_H_
