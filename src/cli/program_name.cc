/*
 * Finds the program's name by cutting the text from both ends: first trailing separators, then a
 * Windows volume, then everything up to the last separator left.
 */
#include "cli/program_name.h"

namespace mxarc::cli {
namespace {

bool isSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of a leading "C:" or "\\server\share" on Windows.
size_t volumeLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && isLetter(path[0])) return 2;
  const auto sep = [](char c) { return c == '/' || c == '\\'; };
  if (path.size() >= 5 && sep(path[0]) && sep(path[1]) && !sep(path[2])) {
    size_t i = 2;
    while (i < path.size() && !sep(path[i])) ++i;  // server
    // A server without a share after it, as in "\\server", is not a volume.
    if (i + 1 >= path.size() || sep(path[i + 1])) return 0;
    ++i;
    while (i < path.size() && !sep(path[i])) ++i;  // share
    return i;
  }
  return 0;
}

}  // namespace

PathStyle NativePathStyle() {
  return MXARC_WINDOWS_PATHS ? PathStyle::kWindows : PathStyle::kPosix;
}

std::string ProgramName(std::string_view argv0, PathStyle style) {
  if (argv0.empty()) return ".";
  std::string_view path = argv0;
  while (!path.empty() && isSeparator(path.back(), style)) {
    path.remove_suffix(1);
  }
  // Needed for "C:mxarc.exe", which has no separator and would otherwise keep its drive.
  if (style == PathStyle::kWindows) path.remove_prefix(volumeLength(path));
  size_t start = path.size();
  while (start > 0 && !isSeparator(path[start - 1], style)) --start;
  path.remove_prefix(start);
  // Nothing is left of "///" or, on Windows, of a bare "C:".
  if (path.empty()) return style == PathStyle::kWindows ? "\\" : "/";
  return std::string(path);
}

}  // namespace mxarc::cli
