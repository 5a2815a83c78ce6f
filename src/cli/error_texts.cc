/*
 * Joins argument-error texts from their parts and returns each as a new string without a final
 * line feed. Flags, words and kind names go in as given, so dashes are the caller's part, while
 * values, paths and choices pass through text::Quote.
 */
#include "cli/error_texts.h"

#include <string>
#include <vector>

#include "text/quote.h"

namespace mxarc::cli {

std::string UnknownFlagMessage(std::string_view flag_text) {
  return "unknown flag " + std::string(flag_text);
}

std::string UnexpectedArgumentMessage(std::string_view word) {
  return "unexpected argument " + std::string(word);
}

std::string ExpectedValueMessage(std::string_view kind_name,
                                 std::string_view element_text,
                                 std::string_view element_kind) {
  return "expected " + std::string(kind_name) + " value but got " +
         text::Quote(element_text) + " (" + std::string(element_kind) + ")";
}

// The message goes in unchanged, so it may be the result of another function here, such as
// ExpectedValueMessage.
std::string PerhapsTryHint(std::string_view message, std::string_view flag,
                           std::string_view value) {
  return std::string(message) + "; perhaps try " + std::string(flag) + "=" +
         text::Quote(value) + "?";
}

std::string InvalidIntegerMessage(std::string_view value) {
  return "expected a valid 64 bit int but got " + text::Quote(value);
}

std::string InvalidSwitchMessage(std::string_view lowered_value) {
  return "bool value must be true, 1, yes, false, 0 or no but got " +
         text::Quote(lowered_value);
}

std::string IsDirectoryMessage(std::string_view path) {
  return text::Quote(path) + " exists but is a directory";
}

std::string ExpectedOneOfMessage(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    // Puts the separator before each name but the first; an empty list of names leaves nothing
    // after "expected one of ".
    if (!list.empty()) list += ",  ";
    list += text::Quote(name);
  }
  return "expected one of " + list;
}

}  // namespace mxarc::cli
