#ifndef MXARC_CLI_PROGRAM_NAME_H_
#define MXARC_CLI_PROGRAM_NAME_H_

#include <string>
#include <string_view>

namespace mxarc::cli {

// How the platform writes paths.
enum class PathStyle {
  kPosix,    // only "/" separates; no volume names
  kWindows,  // "\" and "/" separate; drive letters and UNC shares
};

// The path style of the platform this program was built for.
PathStyle NativePathStyle();

// The name the program calls itself, from the first element of its argument
// vector: the last path element, extension kept. The empty text gives ".";
// a text of separators only gives the separator ("/" or "\").
std::string ProgramName(std::string_view argv0, PathStyle style);

}  // namespace mxarc::cli

#endif  // MXARC_CLI_PROGRAM_NAME_H_
