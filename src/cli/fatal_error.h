#ifndef MXARC_CLI_FATAL_ERROR_H_
#define MXARC_CLI_FATAL_ERROR_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/console.h"

namespace mxarc::cli {

// The standard-error text for `message`: "<program>: error: " before the
// first line, and every further line (the message is cut at line feeds)
// indented by as many spaces as that leader has bytes. Each line ends with
// a line feed.
std::string FatalErrorText(std::string_view program_name,
                           std::string_view message);

// Writes FatalErrorText to standard error. A failed write is returned.
Result<void> WriteFatalError(platform::Console& console,
                             std::string_view program_name,
                             std::string_view message);

// Writes the error as above (a failed write is ignored) and ends the
// process with status 1.
[[noreturn]] void FatalErrorExit(platform::Console& console,
                                 std::string_view program_name,
                                 const Error& error);

// FatalErrorExit when `result` holds an error; returns otherwise.
void ExitOnError(platform::Console& console, std::string_view program_name,
                 const Result<void>& result);

}  // namespace mxarc::cli

#endif  // MXARC_CLI_FATAL_ERROR_H_
