#ifndef MXARC_TEXT_WIDTH_H_
#define MXARC_TEXT_WIDTH_H_

#include <cstddef>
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

// The terminal columns of `text`: the sum of its code points' widths. An
// escape run (ESC up to and including the next "m", or to the end of the
// text when no "m" follows) counts 0; each byte that is not part of valid
// UTF-8 counts as U+FFFD. Line feeds count 0 like other controls, so callers
// measure one line at a time. ASCII text never touches the tables.
size_t DisplayWidth(std::string_view text, EastAsianMode mode);

// DisplayWidth in the process-wide mode (CurrentEastAsianMode()).
size_t DisplayWidth(std::string_view text);

// `text` with every code point replaced by its simple upper-case mapping,
// except inside escape runs (ESC up to and including the next "m"), which
// stay as they are. Bytes that are not valid UTF-8 are copied unchanged, so
// the result has as many code points as `text`.
std::string UpperCase(std::string_view text);

}  // namespace mxarc::text

#endif  // MXARC_TEXT_WIDTH_H_
