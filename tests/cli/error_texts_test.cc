/*
 * Compares the texts built by the command line's message functions with their exact wording, in
 * one table whose messages are built before the loop runs.
 */
#include "cli/error_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mxarc::cli {
namespace {

TEST(ErrorTexts, ReadAsTheCatalogueSays) {
  struct Case {
    std::string text;
    std::string_view expected;
  };
  // Punctuation counts too. The single backslash in the path comes out doubled inside the quotes,
  // an unexpected empty argument leaves a trailing space, and a list of choices has two spaces
  // after the comma.
  const Case cases[] = {
      {UnknownFlagMessage("--limt"), "unknown flag --limt"},
      {UnexpectedArgumentMessage(""), "unexpected argument "},
      {ExpectedValueMessage("int", "-1", "short flag"),
       "expected int value but got \"-1\" (short flag)"},
      {ExpectedValueMessage("file", "EOL", "<EOL>"),
       "expected file value but got \"EOL\" (<EOL>)"},
      {PerhapsTryHint("m", "--limit", "-1"), "m; perhaps try --limit=\"-1\"?"},
      {InvalidIntegerMessage("1 2"),
       "expected a valid 64 bit int but got \"1 2\""},
      {InvalidSwitchMessage("maybe"),
       "bool value must be true, 1, yes, false, 0 or no but got \"maybe\""},
      {IsDirectoryMessage("C:\\work"),
       "\"C:\\\\work\" exists but is a directory"},
      {ExpectedOneOfMessage({"list", "view"}),
       "expected one of \"list\",  \"view\""},
      {ExpectedOneOfMessage({"one"}), "expected one of \"one\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, c.text);
  }
}

}  // namespace
}  // namespace mxarc::cli
