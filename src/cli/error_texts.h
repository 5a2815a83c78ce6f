#ifndef MXARC_CLI_ERROR_TEXTS_H_
#define MXARC_CLI_ERROR_TEXTS_H_

#include <string>
#include <string_view>
#include <vector>

namespace mxarc::cli {

// The texts of every argument error. Values shown with quotes are quoted by
// text::Quote.

// "unknown flag --limt" (no suggestions added).
std::string UnknownFlagMessage(std::string_view flag_text);

// "unexpected argument lst" (no suggestions added).
std::string UnexpectedArgumentMessage(std::string_view word);

// "expected int value but got "-1" (short flag)". `kind_name` is "int",
// "string" or "file"; `element_kind` "long flag", "short flag" or "<EOL>".
std::string ExpectedValueMessage(std::string_view kind_name,
                                 std::string_view element_text,
                                 std::string_view element_kind);

// `message` + "; perhaps try --limit="-1"?".
std::string PerhapsTryHint(std::string_view message, std::string_view flag,
                           std::string_view value);

// "expected a valid 64 bit int but got "abc"".
std::string InvalidIntegerMessage(std::string_view value);

// "bool value must be true, 1, yes, false, 0 or no but got "maybe"".
std::string InvalidSwitchMessage(std::string_view lowered_value);

// ""/tmp" exists but is a directory".
std::string IsDirectoryMessage(std::string_view path);

// "expected one of "list",  "view"" (two spaces after each comma).
std::string ExpectedOneOfMessage(const std::vector<std::string>& names);

}  // namespace mxarc::cli

#endif  // MXARC_CLI_ERROR_TEXTS_H_
