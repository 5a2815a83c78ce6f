#ifndef MXARC_TEXT_QUOTE_H_
#define MXARC_TEXT_QUOTE_H_

#include <string>
#include <string_view>

namespace mxarc::text {

// True for code points of the Unicode 13 general categories L, M, N, P and S,
// and for the ASCII space.
bool IsPrintable(char32_t code_point);

// `text` in double quotes with escapes: \\ and \" for a backslash and a
// quote; \a \b \f \n \r \t \v for those controls; \xHH for other
// non-printable code points below 128 and for every byte of an invalid UTF-8
// sequence; \uHHHH or \UHHHHHHHH for other non-printable code points
// (lower-case hex). Printable characters are copied unchanged.
std::string Quote(std::string_view text);

}  // namespace mxarc::text

#endif  // MXARC_TEXT_QUOTE_H_
