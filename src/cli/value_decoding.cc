/*
 * Turns a flag's text into an integer, a boolean or a checked file path, or into an error. The
 * functions are independent and keep no state; only the path one reaches outside, through the file
 * system it is handed.
 */
#include "cli/value_decoding.h"

#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "cli/error_texts.h"
#include "text/unicode.h"

namespace mxarc::cli {
Result<int64_t> DecodeInteger(std::string_view text) {
  const Error invalid(InvalidIntegerMessage(text));
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    digits.remove_prefix(1);
  }
  if (digits.empty()) return invalid;
  // Checking each digit first rejects "+-5", which from_chars would read as -5 once the plus is
  // cut off.
  for (const char c : digits) {
    if (c < '0' || c > '9') return invalid;
  }
  // from_chars takes a minus sign but no plus sign.
  const std::string_view number = text.front() == '+' ? text.substr(1) : text;
  int64_t value = 0;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), value);
  // After the checks above only the range can fail, as with 9223372036854775808, one more than
  // int64_t holds.
  if (error != std::errc() || end != number.data() + number.size()) {
    return invalid;
  }
  return value;
}

Result<bool> DecodeSwitch(std::string_view text) {
  // Lower case beyond ASCII changes only what the message shows: no other
  // character lowers to a letter or digit of the six words.
  const std::string lowered = text::LowerCase(text);
  if (lowered == "true" || lowered == "yes" || lowered == "1") return true;
  if (lowered == "false" || lowered == "no" || lowered == "0") return false;
  return Error(InvalidSwitchMessage(lowered));
}

Result<std::string> ExpandExistingFile(std::string_view path,
                                       platform::FileSystem& files) {
  std::string expanded(path);
  if (files.IsAbsolute(path)) {
    // kept as given
  } else if (path.starts_with("~/")) {
    // Without a home directory the path keeps its "~/" and is looked up literally.
    if (std::optional<std::string> home = files.HomeDirectory()) {
      const std::string joined = *home + "/" + std::string(path.substr(2));
      Result<std::string> cleaned = files.AbsolutePath(joined);
      expanded = cleaned.ok() ? std::move(cleaned).value() : joined;
    }
  } else {
    Result<std::string> absolute = files.AbsolutePath(path);
    // If the path cannot be made absolute it stays as given, and Stat decides.
    if (absolute.ok()) expanded = std::move(absolute).value();
  }
  Result<platform::FileStatus> status = files.Stat(expanded);
  if (!status.ok()) return status.error();
  if (status.value().is_directory) return Error(IsDirectoryMessage(expanded));
  return expanded;
}

}  // namespace mxarc::cli
