// Hostile command lines through the built program: bytes that are not UTF-8
// and arguments as long as the system lets a program receive.

#include <string>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"
#include "one_row_answer.h"

namespace mxarc::hostile {
namespace {

// Linux refuses a single argument of 128 KiB or more when starting a
// program, so this is the longest one a run can get.
constexpr size_t kLongestArgument = (128 << 10) - 1;

// One row with id 7. The runs that should succeed read it from a file and must print kOneRowTable.
constexpr std::string_view kOneLineDocument =
    "<response><row><id>7</id><received>now</received></row></response>";

// One command line with the exit status and the exact bytes expected on each stream.
struct Case {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;  // after the banner
  std::string err;
};

// Runs each case with dir as the working folder, so relative file names in the arguments resolve
// there. The banner is expected on standard output even from runs that end in an error.
void expectRuns(const std::vector<Case>& cases, const TempDir& dir) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult run = RunChild(Options(MxarcPath(), c.args, dir.path()));
    // Leaves this helper, skipping the remaining cases, when the child could not be started or did
    // not end in time.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(Banner() + c.out, run.out);
    EXPECT_EQ(c.err, run.err);
  }
}

TEST(HostileArguments, BytesThatAreNotUtf8AreReportedWithoutHarm) {
  TempDir dir;
  // The file name itself is not UTF-8. Linux file names are plain bytes, so such a file can exist
  // and must be found by the same bytes.
  const std::string odd_name =
      dir.Write("\xff\xfe.xml", std::string(kOneLineDocument));
  // Odd bytes appear in two ways: words, flag names and paths come back unchanged, while the
  // quoted values of --limit and --include-body show them as escapes. The switch value is also
  // lowercased, X becoming x.
  const std::vector<Case> cases = {
      {"a command word with a stray byte",
       {"li\xff"},
       1,
       "",
       "mxarc: error: unexpected argument li\xff, did you mean \"list\"?\n"},
      {"an encoded surrogate",
       {"\xed\xa0\x80"},
       1,
       "",
       "mxarc: error: unexpected argument \xed\xa0\x80\n"},
      {"a flag name cut inside a character",
       {"list", "--\xe2\x82"},
       1,
       "",
       "mxarc: error: unknown flag --\xe2\x82\n"},
      {"a number",
       {"list", "--limit=1\xff"},
       1,
       "",
       "mxarc: error: --limit: expected a valid 64 bit int but got "
       "\"1\\xff\"\n"},
      {"a switch value",
       {"view", "--include-body=X\xc3"},
       1,
       "",
       "mxarc: error: --include-body: bool value must be true, 1, yes, false, "
       "0 or no but got \"x\\xc3\"\n"},
      {"a missing file",
       {"list", "-F", "\xc0\xaf.xml"},
       1,
       "",
       "mxarc: error: --response-file: stat " + dir.path() +
           "/\xc0\xaf.xml: No such file or directory\n"},
      {"an existing file",
       {"--debug", "list", "-F", "\xff\xfe.xml"},
       0,
       "read from " + odd_name + std::string(kOneRowTable),
       ""},
  };
  expectRuns(cases, dir);
}

TEST(HostileArguments, TheLongestArgumentsAreHandledWhole) {
  TempDir dir;
  const std::string answer =
      dir.Write("answer.xml", std::string(kOneLineDocument));
  // Prefixes count towards the length: each text is 131071 bytes, so the flag has 131069 letters
  // after its dashes and the path 131070 after its slash.
  const std::string word(kLongestArgument, 'x');
  const std::string flag = "--" + std::string(kLongestArgument - 2, 'y');
  const std::string digits(kLongestArgument, '9');
  const std::string path = "/" + std::string(kLongestArgument - 1, 'a');
  const std::string mailbox(kLongestArgument, 'm');
  // Eight of them make a command line of a megabyte.
  std::vector<std::string> megabyte = {"list"};
  // 8 times 131071 is 1048568 bytes, and the flags and remaining words come on top.
  for (int i = 0; i < 8; ++i) {
    megabyte.push_back("-m");
    megabyte.push_back(mailbox);
  }
  // The file comes last, so success shows that parsing got past all the long values.
  megabyte.push_back("-F");
  megabyte.push_back(answer);
  // The whole argument must return in the message, so shortening it anywhere fails the comparison.
  // The path is a single component far over the system's name limit, which makes stat itself fail.
  const std::vector<Case> cases = {
      {"an unknown word",
       {word},
       1,
       "",
       "mxarc: error: unexpected argument " + word + "\n"},
      {"an unknown flag",
       {"list", flag},
       1,
       "",
       "mxarc: error: unknown flag " + flag + "\n"},
      {"a number too big",
       {"list", "-L", digits},
       1,
       "",
       "mxarc: error: --limit: expected a valid 64 bit int but got \"" +
           digits + "\"\n"},
      {"a path too long for the system",
       {"list", "-F", path},
       1,
       "",
       "mxarc: error: --response-file: stat " + path +
           ": File name too long\n"},
      {"a megabyte of arguments", megabyte, 0, std::string(kOneRowTable), ""},
  };
  expectRuns(cases, dir);
}

}  // namespace
}  // namespace mxarc::hostile
