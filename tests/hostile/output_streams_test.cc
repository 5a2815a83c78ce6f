// Standard output or standard error that is closed or leads into a pipe
// nobody reads: the help screen reports the failed write, everything else
// ends as it would have, with nothing printed out of place.

#include <string>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"

namespace mxarc::hostile {
namespace {

// A complete answer with a single row, so commands that read it reach their normal end with status
// 0 and the sink is the only thing that can go wrong.
constexpr std::string_view kOneRowDocument =
    "<response><row><id>7</id><received>now</received></row></response>";

TEST(HostileOutputStreams, FailedWritesEndTheRunWithItsUsualStatus) {
  TempDir dir;
  const std::string answer =
      dir.Write("answer.xml", std::string(kOneRowDocument));
  // The root element is never closed: the file can be read but not parsed, which gives status 2
  // and the message below.
  const std::string broken = dir.Write("broken.xml", "<response>");
  const std::string broken_message = "Unable to parse file " + broken + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Sink out;
    int status;
    std::string err;
  };
  // Only help turns a failed write into status 1, and its message carries the system's text for
  // the sink: a closed descriptor gives "Bad file descriptor", a pipe without a reader "Broken
  // pipe". Tables and bodies lost the same way still end with 0 and an empty standard error. The
  // argument error also ends with 1, so its text is what tells it from a failed write.
  const Case cases[] = {
      {"help, closed",
       {"--help"},
       Sink::kClosed,
       1,
       "mxarc: error: write stdout: Bad file descriptor\n"},
      {"help, broken pipe",
       {"--help"},
       Sink::kBrokenPipe,
       1,
       "mxarc: error: write stdout: Broken pipe\n"},
      {"command help, broken pipe",
       {"view", "--help"},
       Sink::kBrokenPipe,
       1,
       "mxarc: error: write stdout: Broken pipe\n"},
      {"list, closed", {"list", "-F", answer}, Sink::kClosed, 0, ""},
      {"list, broken pipe", {"list", "-F", answer}, Sink::kBrokenPipe, 0, ""},
      {"view table, closed", {"view", "-F", answer}, Sink::kClosed, 0, ""},
      {"view bodies with debug, broken pipe",
       {"--debug", "view", "--include-body", "-F", answer},
       Sink::kBrokenPipe,
       0,
       ""},
      {"undecodable file, closed",
       {"list", "-F", broken},
       Sink::kClosed,
       2,
       broken_message},
      {"argument error, broken pipe",
       {"list", "--bogus"},
       Sink::kBrokenPipe,
       1,
       "mxarc: error: unknown flag --bogus\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildOptions options = Options(MxarcPath(), c.args, dir.path());
    options.out = c.out;
    const ChildResult run = RunChild(options);
    ASSERT_TRUE(run.finished);
    // By default, writing to a pipe without a reader raises SIGPIPE and kills the process; that
    // would show here as signal 13 and status -1.
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.err, run.err);
  }
}

// With standard error closed the message has nowhere to go, so the cases hold no expected text and
// the exit status carries the result.
TEST(HostileOutputStreams, AClosedStandardErrorKeepsTheStatus) {
  TempDir dir;
  const std::string broken = dir.Write("broken.xml", "<response>");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Sink out;
    int status;
  };
  const Case cases[] = {
      {"argument error", {"list", "--bogus"}, Sink::kPipe, 1},
      {"undecodable file", {"list", "-F", broken}, Sink::kPipe, 2},
      {"argument error, both closed", {"list", "--bogus"}, Sink::kClosed, 1},
      {"help, both closed", {"--help"}, Sink::kClosed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildOptions options = Options(MxarcPath(), c.args, dir.path());
    options.out = c.out;
    options.err = Sink::kClosed;
    const ChildResult run = RunChild(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(c.status, run.status);
    // Output is captured only through a pipe. Finding the banner alone proves that the lost error
    // message was not sent to standard output instead.
    if (c.out == Sink::kPipe) {
      EXPECT_EQ(Banner(), run.out);
    }
  }
}

}  // namespace
}  // namespace mxarc::hostile
