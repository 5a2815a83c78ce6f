#ifndef MXARC_PLATFORM_PROCESS_H_
#define MXARC_PLATFORM_PROCESS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mxarc::platform {

// Process-wide set-up before anything is written: on POSIX, SIGPIPE is
// ignored so that a closed pipe shows as a failed write, and on Linux the
// process makes itself non-dumpable, so that a crash writes no core file
// with the passwords in it.
void PrepareProcess();

// The argument vector as UTF-8 texts, the name the program was started by
// first.
std::vector<std::string> Arguments(int argc, char** argv);

// The value of one environment variable, or nothing when it is unset. Only
// main reads the environment; everything below gets values.
std::optional<std::string> EnvironmentValue(std::string_view name);

// Ends the process at once with `status`. Our streams are unbuffered, so
// nothing is lost.
[[noreturn]] void ExitProcess(int status);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_PROCESS_H_
