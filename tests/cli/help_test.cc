/*
 * Checks the help output from its smallest part to whole screens. A LineWriter appends indented
 * lines to a vector; WrapText and TwoColumns lay out text through such a writer, and HelpScreen
 * turns a tree of nodes into finished lines, which WriteLines sends to a console. The tests join
 * the lines into one string, so line breaks, blank lines and spaces all count.
 */
#include "cli/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/model.h"
#include "fakes/console_fake.h"

namespace mxarc::cli {
namespace {

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The writer appends to the local vector, which therefore has to outlive it. Each indent leaves
// the text two columns fewer, so width is that of the whole line.
std::string wrapped(std::string_view text, int width, int indents = 0) {
  std::vector<std::string> lines;
  LineWriter writer(lines, width);
  for (int i = 0; i < indents; ++i) writer = writer.Indented();
  WrapText(writer, text);
  return joinLines(lines);
}

// All three writers share one vector, so their lines appear in the order of the calls. Only spaces
// are dropped at the end: "c \t " keeps its tab, and an empty line gets no indent.
TEST(LineWriter, IndentsAndDropsTrailingSpaces) {
  std::vector<std::string> lines;
  LineWriter top(lines);
  LineWriter inner = top.Indented();
  LineWriter inner2 = inner.Indented();
  top.Add("a  ");
  inner.Add("b");
  inner2.Add("");
  inner2.Add("c \t ");
  EXPECT_EQ(80, top.width());
  EXPECT_EQ(78, inner.width());
  EXPECT_EQ(76, inner2.width());
  EXPECT_EQ("a\n  b\n\n    c \t\n", joinLines(lines));
}

TEST(WrapText, FillsLinesWordByWord) {
  struct Case {
    std::string_view text;
    int width;
    std::string_view lines;
  };
  // A line may fill the width exactly: "aaaa bbbb" is 9 characters and stays whole at width 9. A
  // word longer than the width gets its own line and is not split.
  const Case cases[] = {
      {"", 10, ""},
      {"  \n ", 10, ""},
      {"one", 10, "one\n"},
      {"  one   two  ", 10, "one two\n"},
      {"aaaa bbbb c", 9, "aaaa bbbb\nc\n"},
      {"aaaa bbbbb", 9, "aaaa\nbbbbb\n"},
      {"a verylongword b", 5, "a\nverylongword\nb\n"},
      // Widths count characters, not bytes.
      {"日本語 日本語", 7, "日本語 日本語\n"},
      {"日本語 日本語", 6, "日本語\n日本語\n"},
      {"one\ntwo\tthree", 20, "one two three\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.lines, wrapped(c.text, c.width));
  }
}

TEST(WrapText, KeepsParagraphsAndIndentedBlocks) {
  struct Case {
    std::string_view text;
    std::string_view lines;
  };
  // Indented lines form a block that keeps its inner spacing and is never wrapped: "    mx  list"
  // is 12 characters at a width of 8. Several blank lines shrink to one. The doubled quote marks
  // become curly ones, each counted as one character, so that line fills the 8 exactly.
  const Case cases[] = {
      {"one two\n\nthree four", "one two\n\nthree\nfour\n"},
      {"one\n\n\n\ntwo", "one\n\ntwo\n"},
      {"Example:\n  mx  list\n  mx view\nafter it",
       "Example:\n\n    mx  list\n    mx view\n\nafter it\n"},
      {"  lead\n    deeper", "lead\n\n    deeper\n"},
      {"say ``hi'' now", "say \u201Chi\u201D\nnow\n"},
      {"a`b'c", "a`b'c\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.lines, wrapped(c.text, 8));
  }
}

TEST(WrapText, PrefixesThroughTheWriter) {
  // Two indents take 4 of the 9 columns, which leaves 5, just enough for "aa bb".
  EXPECT_EQ("    aa bb\n    cc\n", wrapped("aa bb cc", 9, 2));
}

TEST(TwoColumns, AlignsHelpAfterTheWidestShortLeftText) {
  std::vector<std::string> lines;
  LineWriter writer(lines, 78);
  // "-a, --all" is 9 characters, and with a gap of 4 the help starts after 13. The flags -c and -d
  // exceed the limit of 30 (-d has 31), so they do not widen the column, and their help goes on
  // the next line, which stays blank for -d.
  TwoColumns(writer, {{"-a, --all", "Everything."},
                      {"", ""},
                      {"    --b=X", ""},
                      {"-c, --a-very-long-flag-name=PLACEHOLDER", "Long one."},
                      {"-d, --none=SOMETHING-QUITE-LONG", ""},
                      {"-e", "help"}});
  EXPECT_EQ(R"(-a, --all    Everything.

    --b=X
-c, --a-very-long-flag-name=PLACEHOLDER
             Long one.
-d, --none=SOMETHING-QUITE-LONG

-e           help
)",
            joinLines(lines));
}

TEST(TwoColumns, WrapsLongHelpIntoTheHelpColumn) {
  std::vector<std::string> lines;
  LineWriter writer(lines, 40);
  // The limit is 30 for any width below 80; the help gets 40 - 2 - 4 = 34.
  TwoColumns(writer,
             {{"-x", "one two three four five six seven eight nine ten"},
              {"-y", "Example:\n  keep   this\nnext"}});
  EXPECT_EQ(R"(-x    one two three four five six seven
      eight nine ten
-y    Example:

        keep   this

      next
)",
            joinLines(lines));
}

TEST(TwoColumns, RaisesTheLimitWithTheWidth) {
  // At width 100 the limit is 37: a 35-character left text sets the column.
  std::vector<std::string> lines;
  LineWriter writer(lines, 100);
  const std::string left(35, 'l');
  TwoColumns(writer, {{left, "h"}, {"s", "i"}});
  // The help starts after 35 + 4 = 39 characters, hence "s" and 38 spaces.
  EXPECT_EQ(left + "    h\ns" + std::string(38, ' ') + "i\n", joinLines(lines));
}

struct Fields {
  bool Debug = false;
  bool Quiet = false;
  int64_t Count = 0;
  std::string Secret;
};

// The flags hold pointers into f, so f must outlive the returned tree. The Secret flag and the
// hidden command are there to be missing from the screens. Tests reach the commands by position,
// with first at 0 and group at 2, so the order of the pushes matters.
Node screenModel(Fields& f) {
  Node app = NewApplication("prog");
  app.Flags.push_back(SwitchFlag("Debug", &f.Debug));
  Node first;
  first.Name = "first";
  first.Help = "Does the first thing.";
  first.Flags.push_back(
      IntegerFlag("Count", &f.Count).WithShort("c").WithHelp("How many."));
  first.Flags.push_back(TextFlag("Secret", &f.Secret).Hide());
  Node hidden;
  hidden.Name = "hidden";
  hidden.Hidden = Visibility::kHidden;
  Node group;
  group.Name = "group";
  Node inner;
  inner.Name = "inner";
  inner.Flags.push_back(SwitchFlag("Quiet", &f.Quiet));
  group.Children.push_back(std::move(inner));
  app.Children.push_back(std::move(first));
  app.Children.push_back(std::move(hidden));
  app.Children.push_back(std::move(group));
  return app;
}

// The group has no line of its own; its leaf appears under the full path "group inner".
TEST(HelpScreen, ListsLeafCommandsOnTheApplicationScreen) {
  Fields fields;
  const Node app = screenModel(fields);
  EXPECT_EQ(R"(Usage: prog <command>

Flags:
  -h, --help     Show context-sensitive help.
      --debug

Commands:
  first
    Does the first thing.

  group inner

Run "prog <command> --help" for more information on a command.
)",
            joinLines(HelpScreen(app, {})));
}

// The application's flags come first, then a blank line and the command's own, with one help
// column for both.
TEST(HelpScreen, ShowsACommandWithItsAncestorsFlags) {
  Fields fields;
  const Node app = screenModel(fields);
  EXPECT_EQ(R"(Usage: prog first

Does the first thing.

Flags:
  -h, --help         Show context-sensitive help.
      --debug

  -c, --count=INT    How many.
)",
            joinLines(HelpScreen(app, {&app.Children[0]})));
  // The group's screen lists neither the --quiet flag of its child nor the closing hint of the
  // application screen.
  EXPECT_EQ(R"(Usage: prog group <command>

Flags:
  -h, --help     Show context-sensitive help.
      --debug

Commands:
  group inner
)",
            joinLines(HelpScreen(app, {&app.Children[2]})));
}

TEST(HelpScreen, LeavesOutShortColumnWhenNoFlagHasOne) {
  bool flag = false;
  // The node is made without NewApplication, so there is no -h flag to bring the short column
  // back.
  Node app;
  app.Name = "p";
  app.Flags.push_back(SwitchFlag("Loud", &flag).WithHelp("Shout."));
  EXPECT_EQ("Usage: p\n\nFlags:\n  --loud    Shout.\n",
            joinLines(HelpScreen(app, {})));
}

TEST(WriteLines, EndsEveryLineWithALineFeed) {
  fakes::CapturingConsole console;
  ASSERT_TRUE(WriteLines(console, {"a", "", "b"}).ok());
  EXPECT_EQ("a\n\nb\n", console.out());
}

TEST(WriteLines, StopsAtTheFirstFailedWrite) {
  fakes::CapturingConsole console;
  // One write is let through before the failure, so "a" is out and the error comes from the second
  // line.
  console.FailWrites(platform::Stream::kOut, 1);
  Result<void> written = WriteLines(console, {"a", "b", "c"});
  ASSERT_FALSE(written.ok());
  EXPECT_EQ("write stdout: Broken pipe", written.error().message());
  EXPECT_EQ("a\n", console.out());
}

}  // namespace
}  // namespace mxarc::cli
