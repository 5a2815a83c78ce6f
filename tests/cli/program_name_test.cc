/*
 * Checks how ProgramName reduces a program path to its last element. The path style is an
 * argument, so both rule sets are tested on whatever platform runs this.
 */
#include "cli/program_name.h"

#include <gtest/gtest.h>

#include <string_view>

namespace mxarc::cli {
namespace {

struct Case {
  std::string_view argv0;
  std::string_view name;
};

TEST(ProgramName, TakesTheLastPosixPathElement) {
  // Trailing slashes are dropped before the last element is taken. A backslash is an ordinary
  // character here, so the Windows path comes back whole.
  const Case cases[] = {
      {"mxarc", "mxarc"},
      {"/usr/local/bin/mxarc", "mxarc"},
      {"./mxarc", "mxarc"},
      {"bin/mxarc/", "mxarc"},
      {"mxarc.exe", "mxarc.exe"},
      {"", "."},
      {"/", "/"},
      {"///", "/"},
      {"C:\\tools\\mxarc.exe", "C:\\tools\\mxarc.exe"},
      {"dir\\mx", "dir\\mx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    EXPECT_EQ(c.name, ProgramName(c.argv0, PathStyle::kPosix));
  }
}

TEST(ProgramName, UnderstandsWindowsVolumesAndBothSeparators) {
  // The volume is removed first: C:mxarc.exe needs no separator to give mxarc.exe, and
  // \\server\share is all volume, which leaves a single backslash.
  const Case cases[] = {
      {"C:\\tools\\mxarc.exe", "mxarc.exe"},
      {"mxarc", "mxarc"},
      {"C:mxarc.exe", "mxarc.exe"},
      {"C:/tools/mx/", "mx"},
      {"\\\\server\\share\\bin\\mxarc.exe", "mxarc.exe"},
      {"\\\\server\\share", "\\"},
      {"C:\\", "\\"},
      {"\\", "\\"},
      {"", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    EXPECT_EQ(c.name, ProgramName(c.argv0, PathStyle::kWindows));
  }
}

}  // namespace
}  // namespace mxarc::cli
