/*
 * Formats a failure, writes it to standard error and can end the process. The functions build on
 * each other: ExitOnError calls FatalErrorExit, which calls WriteFatalError, which sends the text
 * from FatalErrorText in a single console write.
 */
#include "cli/fatal_error.h"

#include <string>

#include "platform/process.h"

namespace mxarc::cli {

std::string FatalErrorText(std::string_view program_name,
                           std::string_view message) {
  const std::string leader = std::string(program_name) + ": error: ";
  std::string out = leader;
  for (const char c : message) {
    out += c;
    // For a program named "mx" the leader is 11 bytes, so 11 spaces follow. A message ending in a
    // line feed gets a last line of spaces.
    if (c == '\n') out.append(leader.size(), ' ');
  }
  out += '\n';
  return out;
}

Result<void> WriteFatalError(platform::Console& console,
                             std::string_view program_name,
                             std::string_view message) {
  return console.Write(platform::Stream::kErr,
                       FatalErrorText(program_name, message));
}

void FatalErrorExit(platform::Console& console, std::string_view program_name,
                    const Error& error) {
  // Nothing is left to tell the user when standard error fails too; the
  // status still reports the failure.
  (void)WriteFatalError(console, program_name, error.message());
  platform::ExitProcess(1);
}

void ExitOnError(platform::Console& console, std::string_view program_name,
                 const Result<void>& result) {
  if (!result.ok()) FatalErrorExit(console, program_name, result.error());
}

}  // namespace mxarc::cli
