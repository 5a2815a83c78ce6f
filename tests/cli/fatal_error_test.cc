/*
 * Checks how a fatal error is laid out, that it goes to standard error, and that the process then
 * ends with status 1, even when the write fails.
 */
#include "cli/fatal_error.h"

#include <gtest/gtest.h>

#include <string_view>

#include "fakes/console_fake.h"

namespace mxarc::cli {
namespace {

TEST(FatalErrorText, PutsTheLeaderBeforeTheFirstLineAndIndentsTheRest) {
  struct Case {
    std::string_view program;
    std::string_view message;
    std::string_view text;
  };
  // "mxarc: error: " is 14 bytes long, so later lines start with 14 spaces. Empty lines are
  // indented too, and a line feed at the end adds one more such line.
  const Case cases[] = {
      {"mxarc", "boom", "mxarc: error: boom\n"},
      {"mxarc", "", "mxarc: error: \n"},
      {"mxarc", "unexpected argument a\nb",
       "mxarc: error: unexpected argument a\n              b\n"},
      {"mx.exe", "a\n\nb\n",
       "mx.exe: error: a\n               \n               b\n"
       "               \n"},
      // The indent counts bytes of the leader, not characters.
      {"\xc3\xa9", "x\ny", "\xc3\xa9: error: x\n           y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.text, FatalErrorText(c.program, c.message));
  }
}

TEST(WriteFatalError, WritesOnlyToStandardError) {
  fakes::CapturingConsole console;
  ASSERT_TRUE(WriteFatalError(console, "mxarc", "bad").ok());
  EXPECT_EQ("mxarc: error: bad\n", console.err());
  EXPECT_EQ("", console.out());
}

TEST(FatalErrorExit, EndsWithStatusOne) {
  // EXPECT_EXIT runs the block in a child process, so the exit does not end the test run. The
  // empty pattern accepts any error output.
  EXPECT_EXIT(
      {
        fakes::CapturingConsole console;
        FatalErrorExit(console, "mxarc", Error("bad"));
      },
      testing::ExitedWithCode(1), "");
}

TEST(FatalErrorExit, EndsWithStatusOneWhenStandardErrorFails) {
  EXPECT_EXIT(
      {
        fakes::CapturingConsole console;
        console.FailWrites(platform::Stream::kErr);
        FatalErrorExit(console, "mxarc", Error("bad"));
      },
      testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace mxarc::cli
