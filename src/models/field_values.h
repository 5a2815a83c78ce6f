#ifndef MXARC_MODELS_FIELD_VALUES_H_
#define MXARC_MODELS_FIELD_VALUES_H_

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

// The value of an `attachments` element from its raw text: false when the
// text is empty; otherwise the trimmed text must be one of 1 t T TRUE true
// True 0 f F FALSE false False. Fails with
// `invalid attachments "yes": invalid syntax`.
Result<bool> ParseAttachments(std::string_view raw);

}  // namespace mxarc::models

#endif  // MXARC_MODELS_FIELD_VALUES_H_
