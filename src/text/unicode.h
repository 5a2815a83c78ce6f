#ifndef MXARC_TEXT_UNICODE_H_
#define MXARC_TEXT_UNICODE_H_

#include <string>
#include <string_view>

namespace mxarc::text {

// Lookups in the Unicode 13.0 tables of unicode_tables.inc. Every function
// accepts any char32_t; values above U+10FFFF are in no table.

// True for the general categories L, M, N, P and S.
bool HasPrintableCategory(char32_t code_point);

// True for the code points that take no terminal column: the non-printing
// code points (C0 and C1 controls, DEL, soft hyphen, surrogates and a few
// format characters), a fixed set of combining marks and the brackets
// U+27E6..U+27ED and U+2985..U+2986.
bool IsZeroWidth(char32_t code_point);

// True when the East Asian Width property is A (ambiguous).
bool IsAmbiguousWidth(char32_t code_point);

// True when the East Asian Width property is W (wide) or F (fullwidth).
bool IsWide(char32_t code_point);

// The simple upper-case mapping: one code point for one; code points without
// a mapping map to themselves.
char32_t SimpleUpperCase(char32_t code_point);

// The simple lower-case mapping: one code point for one; code points without
// a mapping map to themselves.
char32_t SimpleLowerCase(char32_t code_point);

// `text` with every code point replaced by its simple lower-case mapping
// ("ÉTİ" reads "éti", "ǅ" reads "ǆ"). Bytes that are not valid UTF-8 are
// copied unchanged.
std::string LowerCase(std::string_view text);

}  // namespace mxarc::text

#endif  // MXARC_TEXT_UNICODE_H_
