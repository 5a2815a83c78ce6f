#ifndef MXARC_CLI_VALUE_DECODING_H_
#define MXARC_CLI_VALUE_DECODING_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/file_system.h"

namespace mxarc::cli {

// How the parser turns a flag's text into its value. Each error text is the
// whole message after the flag's name, which the parser puts in front.

// Reads a signed decimal 64-bit integer: an optional sign and one or more
// digits, nothing else.
Result<int64_t> DecodeInteger(std::string_view text);

// Reads a switch's "=value": "true", "yes", "1", "false", "no", "0", in any
// case. The error text shows the value lower-cased by Unicode's simple
// mapping, code point by code point ("ÉTİ" reads "éti").
Result<bool> DecodeSwitch(std::string_view text);

// Expands an existing-file value and checks it: an absolute path stays, "~/"
// starts from the home directory, anything else (the empty text included)
// is made absolute against the current directory. The expanded path must
// name something that is not a directory. "-" is the caller's business.
Result<std::string> ExpandExistingFile(std::string_view path,
                                       platform::FileSystem& files);

}  // namespace mxarc::cli

#endif  // MXARC_CLI_VALUE_DECODING_H_
