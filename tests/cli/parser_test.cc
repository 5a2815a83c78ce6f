/*
 * Runs argument lists through Parse and ParseOrExit against a small two-command model and checks
 * the selection, the stored values and the exact error texts. The flags write into a Records
 * object through pointers, so a test parses and then reads its own record. Together the cases pin
 * an order: errors in the walk come first, then a help request returns early with the fields
 * cleared, and validation runs last, after the values are applied. Calls that end the process run
 * as death tests.
 */
#include "cli/parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/model.h"
#include "fakes/console_fake.h"
#include "fakes/file_system_fake.h"

namespace mxarc::cli {
namespace {

// A small program: "prog [--debug] run [-L N] [-u NAME] [-F FILE] [--all]"
// and "prog stop", with a check on run that rejects the name "bad".
struct Records {
  bool Debug = false;
  int64_t Limit = 0;
  std::string Username;
  std::string ResponseFile;
  bool All = false;
  int validations = 0;
};

// Binds the flags added here to fields of r, and the check captures r by reference, so r must stay
// alive and in place while the node is used. Assigning a fresh Records to it is fine, since that
// changes the values and not the addresses.
Node testModel(Records& r) {
  Node app = NewApplication("prog");
  // Belongs to the application, so it is accepted before and after the command name. The flags of
  // run are unknown until run has been read, which is why "--limit 5 run" fails.
  app.Flags.push_back(SwitchFlag("Debug", &r.Debug));
  Node run;
  run.Name = "run";
  run.Flags.push_back(IntegerFlag("Limit", &r.Limit).WithShort("L"));
  run.Flags.push_back(TextFlag("Username", &r.Username).WithShort("u"));
  // Hiding does not take the flag away from the parser: it still accepts a value and is still
  // offered in suggestions.
  run.Flags.push_back(
      ExistingFileFlag("ResponseFile", &r.ResponseFile).WithShort("F").Hide());
  run.Flags.push_back(SwitchFlag("All", &r.All).WithShort("a"));
  // Counts its calls so that tests can tell a skipped check from a passed one. The parser puts
  // "run: " in front of the message.
  run.Validate = [&r]() -> Result<void> {
    ++r.validations;
    if (r.Username == "bad") return Error("bad user");
    return {};
  };
  Node stop;
  stop.Name = "stop";
  app.Children.push_back(std::move(run));
  app.Children.push_back(std::move(stop));
  return app;
}

class ParseTest : public testing::Test {
 protected:
  ParseTest() {
    // Relative values resolve against /work and a leading ~ against /home/user. The same name
    // exists in both, so the stored path shows which base was used.
    files_.AddFile("/work/saved.xml", "x");
    files_.AddFile("/home/user/saved.xml", "x");
    files_.AddDirectory("/work");
    files_.AddDirectory("/work/dir");
  }

  Result<Selection> parse(const std::vector<std::string>& args) {
    return Parse(model_, args, files_);
  }

  std::string error(const std::vector<std::string>& args) {
    Result<Selection> parsed = parse(args);
    if (parsed.ok()) return "(no error)";
    return parsed.error().message();
  }

  // Must be declared before model_: members are initialised in order of declaration, and testModel
  // takes the addresses of this object's fields.
  Records records_;
  Node model_ = testModel(records_);
  fakes::FakeFileSystem files_;
};

// Brackets keep the argument boundaries visible: run followed by an empty argument prints as
// [run][].
std::string joined(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& arg : args) out += "[" + arg + "]";
  return out;
}

TEST_F(ParseTest, DecodesValuesInEveryForm) {
  struct Case {
    std::vector<std::string> args;
    int64_t limit;
    std::string username;
    bool all;
    bool debug;
  };
  // An attached value is taken as it stands, so -L-1 gives -1, while a separate -1 after -L is an
  // error. In a cluster, switches are read letter by letter until a flag that needs a value takes
  // the rest: -aL5 sets All and then Limit to 5. A repeated flag keeps its last value.
  const Case cases[] = {
      {{"run", "--limit", "5"}, 5, "", false, false},
      {{"run", "--limit=5"}, 5, "", false, false},
      {{"run", "-L", "5"}, 5, "", false, false},
      {{"run", "-L5"}, 5, "", false, false},
      {{"run", "-L-1"}, -1, "", false, false},
      {{"run", "--limit=-1"}, -1, "", false, false},
      {{"run", "--limit=+7"}, 7, "", false, false},
      {{"run", "--limit=007"}, 7, "", false, false},
      {{"run", "-L", "3", "-L", "7"}, 7, "", false, false},
      {{"run", "--username=a=b"}, 0, "a=b", false, false},
      {{"run", "--username="}, 0, "", false, false},
      {{"run", "-uX"}, 0, "X", false, false},
      {{"run", "-u", "-"}, 0, "-", false, false},
      {{"run", "-u", ""}, 0, "", false, false},
      {{"run", "-u", "a\nb"}, 0, "a\nb", false, false},
      {{"run", "-aL5"}, 5, "", true, false},
      {{"run", "-au", "x"}, 0, "x", true, false},
      {{"run", "-aux"}, 0, "x", true, false},
      {{"run", "--all=no"}, 0, "", false, false},
      {{"run", "--all=YES"}, 0, "", true, false},
      {{"run", "--all=1", "--all=0"}, 0, "", false, false},
      {{"--debug", "run"}, 0, "", false, true},
      {{"run", "--debug"}, 0, "", false, true},
      {{"run", "--debug=false", "--debug"}, 0, "", false, true},
      {{"run", "--debug=TRUE"}, 0, "", false, true},
      {{"--", "run"}, 0, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    records_ = Records{};
    // Old values must not survive a parse. A row without -L expects 0 and would fail if this 99
    // were still there; "stale" does the same for Username.
    records_.Limit = 99;
    records_.Username = "stale";
    Result<Selection> parsed = parse(c.args);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message();
    ASSERT_EQ(1u, parsed.value().Commands.size());
    EXPECT_EQ("run", parsed.value().Commands[0]->Name);
    EXPECT_FALSE(parsed.value().HelpRequested);
    EXPECT_EQ(c.limit, records_.Limit);
    EXPECT_EQ(c.username, records_.Username);
    EXPECT_EQ(c.all, records_.All);
    EXPECT_EQ(c.debug, records_.Debug);
  }
}

TEST_F(ParseTest, ReportsTheFirstFailureOfTheWalk) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Texts are compared in full, down to the two spaces before "stop" in the first rows. A
  // suggestion needs at most two edits or a matching prefix: RUN is three edits from run and gets
  // none, while --response is a prefix of --response-file.
  const Case cases[] = {
      {{}, "expected one of \"run\",  \"stop\""},
      {{"--debug"}, "expected one of \"run\",  \"stop\""},
      {{"fetch"}, "unexpected argument fetch"},
      {{"rn"}, "unexpected argument rn, did you mean \"run\"?"},
      {{""}, "unexpected argument , did you mean one of \"run\", \"stop\"?"},
      {{"RUN"}, "unexpected argument RUN"},
      {{"run", "stop"}, "unexpected argument stop"},
      {{"run", "42"}, "unexpected argument 42"},
      {{"run", "--", "-u", "x"}, "unexpected argument -u"},
      {{"run", "-"}, "unexpected argument -"},
      {{"run", "--all", "true"}, "unexpected argument true"},
      {{"a\nb"}, "unexpected argument a\nb"},
      {{"--limit", "5", "run"}, "unknown flag --limit"},
      {{"run", "--limt", "5", "--bogus"},
       "unknown flag --limt, did you mean \"--limit\"?"},
      {{"run", "--response"},
       "unknown flag --response, did you mean \"--response-file\"?"},
      {{"run", "-ax"},
       "unknown flag -x, did you mean one of \"-h\", \"-L\", \"-u\", \"-F\", "
       "\"-a\"?"},
      // Every long form begins with "--" and every short one is one edit
      // away from it.
      {{"run", "--=x"},
       "unknown flag --, did you mean one of \"--help\", \"-h\", "
       "\"--debug\", \"--limit\", \"-L\", \"--username\", \"-u\", "
       "\"--response-file\", \"-F\", \"--all\", \"-a\"?"},
      // A cluster never splits a character: the whole é is the flag.
      {{"run", "-\xc3\xa9"},
       "unknown flag -\xc3\xa9, did you mean one of "
       "\"-h\", \"-L\", \"-u\", \"-F\", \"-a\"?"},
      // An invalid byte is one character of its own.
      {{"run", "-a\xff\xfe"},
       "unknown flag -\xff, did you mean one of "
       "\"-h\", \"-L\", \"-u\", \"-F\", \"-a\"?"},
      {{"run", "--limit"},
       "--limit: expected int value but got \"EOL\" (<EOL>)"},
      {{"run", "-L"}, "--limit: expected int value but got \"EOL\" (<EOL>)"},
      {{"run", "-L", "-1"},
       "--limit: expected int value but got \"-1\" (short flag); perhaps try "
       "--limit=\"-1\"?"},
      {{"run", "-u", "-a"},
       "--username: expected string value but got \"-a\" (short flag); "
       "perhaps try --username=\"-a\"?"},
      {{"run", "-u", "--all=x"},
       "--username: expected string value but got \"--all=x\" (long flag); "
       "perhaps try --username=\"--all=x\"?"},
      {{"run", "-u", "--"},
       "--username: expected string value but got \"--\" (long flag); "
       "perhaps try --username=\"--\"?"},
      {{"run", "--limit", "abc"},
       "--limit: expected a valid 64 bit int but got \"abc\""},
      {{"run", "--limit="},
       "--limit: expected a valid 64 bit int but got \"\""},
      {{"run", "--limit=1 2"},
       "--limit: expected a valid 64 bit int but got \"1 2\""},
      {{"run", "--all=maybe"},
       "--all: bool value must be true, 1, yes, false, 0 or no but got "
       "\"maybe\""},
      {{"run", "--debug=MAYBE"},
       "--debug: bool value must be true, 1, yes, false, 0 or no but got "
       "\"maybe\""},
      {{"run", "--all="},
       "--all: bool value must be true, 1, yes, false, 0 or no but got \"\""},
      {{"run", "-F", "missing.xml"},
       "--response-file: stat /work/missing.xml: No such file or directory"},
      {{"run", "--response-file="},
       "--response-file: \"/work\" exists but is a directory"},
      {{"run", "-F", "dir/"},
       "--response-file: \"/work/dir\" exists but is a directory"},
      // Walk errors come before the help flag and validation.
      {{"--help", "run", "--bogus"}, "unknown flag --bogus"},
      {{"run", "-u", "bad", "-L", "x", "-h"},
       "--limit: expected a valid 64 bit int but got \"x\""},
      {{"--help=maybe"},
       "--help: bool value must be true, 1, yes, false, 0 or no but got "
       "\"maybe\""},
      {{"run", "-u", "bad"}, "run: bad user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    EXPECT_EQ(c.message, error(c.args));
  }
}

TEST_F(ParseTest, ChecksExistingFilesThroughTheFileSystem) {
  struct Case {
    std::string value;
    std::string stored;
  };
  // A lone - is stored untouched and needs no file. The other values are made absolute and
  // cleaned, so ./dir/../saved.xml becomes /work/saved.xml.
  const Case cases[] = {
      {"-", "-"},
      {"saved.xml", "/work/saved.xml"},
      {"./dir/../saved.xml", "/work/saved.xml"},
      {"/work/saved.xml", "/work/saved.xml"},
      {"~/saved.xml", "/home/user/saved.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Result<Selection> parsed = parse({"run", "-F", c.value});
    ASSERT_TRUE(parsed.ok()) << parsed.error().message();
    EXPECT_EQ(c.stored, records_.ResponseFile);
  }
}

TEST_F(ParseTest, LeavesPathsAloneWhenTheyCannotBeExpanded) {
  // Without a home directory the ~ stays, and the value is not joined to /work either.
  files_.home.reset();
  EXPECT_EQ("--response-file: stat ~/saved.xml: No such file or directory",
            error({"run", "-F", "~/saved.xml"}));
  // This error is not reported itself: the relative value goes to the lookup unchanged, and the
  // lookup's failure is what the user sees.
  files_.cwd_error = "getwd: gone";
  EXPECT_EQ("--response-file: stat saved.xml: No such file or directory",
            error({"run", "-F", "saved.xml"}));
  // An absolute path needs neither base, so the two failures set up above do not matter here.
  files_.stat_errors["/x"] = "Permission denied";
  EXPECT_EQ("--response-file: stat /x: Permission denied",
            error({"run", "-F", "/x"}));
}

TEST_F(ParseTest, StopsBeforeApplyingWhenHelpIsRequested) {
  struct Case {
    std::vector<std::string> args;
    size_t commands;
  };
  // Presence is what counts: --help=false asks for help as well. The walk goes on after the flag,
  // so "-h run" still selects run. The name "bad" passes because validation is skipped.
  const Case cases[] = {
      {{"--help"}, 0},
      {{"-h"}, 0},
      {{"--help=false"}, 0},
      {{"--help", "--debug"}, 0},
      {{"run", "-u", "bad", "--help"}, 1},
      {{"-h", "run"}, 1},
      {{"run", "-ha"}, 1},
      {{"-h", "-h"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    records_ = Records{};
    records_.Debug = true;
    records_.Limit = 9;
    Result<Selection> parsed = parse(c.args);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message();
    EXPECT_TRUE(parsed.value().HelpRequested);
    EXPECT_EQ(c.commands, parsed.value().Commands.size());
    EXPECT_EQ(0, records_.validations);
    // Reset ran, apply did not.
    EXPECT_FALSE(records_.Debug);
    EXPECT_EQ(0, records_.Limit);
  }
}

TEST_F(ParseTest, ValidatesAfterEveryValueIsApplied) {
  records_.validations = 0;
  // Two values for one flag cause a single check, made after both. The reversed order below
  // passes, so the check sees only the last value.
  EXPECT_EQ("run: bad user", error({"run", "-u", "good", "-u", "bad"}));
  EXPECT_EQ(1, records_.validations);
  EXPECT_EQ("(no error)", error({"run", "-u", "bad", "-u", "good"}));
}

TEST_F(ParseTest, WalksAMegabyteClusterOfSwitches) {
  // One argument with 1,048,576 letters: a walk that recursed for each letter could exhaust the
  // stack here, and one that copied the rest of the cluster each time would take quadratic time.
  std::string cluster = "-";
  cluster.append(1 << 20, 'a');
  Result<Selection> parsed = parse({"run", cluster});
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(records_.All);

  std::string help = "-";
  help.append(1 << 20, 'h');
  parsed = parse({help});
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(parsed.value().HelpRequested);
}

}  // namespace
}  // namespace mxarc::cli

namespace mxarc::cli {
namespace {

TEST(ParseOrExit, EndsWithStatusZeroAfterTheHelpScreen) {
  // The statement runs in a child process, so its objects are built inside the block. The empty
  // pattern matches any standard error text, which leaves only the exit status to check.
  EXPECT_EXIT(
      {
        Records records;
        const Node model = testModel(records);
        fakes::FakeFileSystem files;
        fakes::CapturingConsole console;
        (void)ParseOrExit(model, {"run", "--help"}, files, console);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ParseOrExit, EndsWithStatusOneWhenTheHelpScreenCannotBeWritten) {
  EXPECT_EXIT(
      {
        Records records;
        const Node model = testModel(records);
        fakes::FakeFileSystem files;
        fakes::CapturingConsole console;
        console.FailWrites(platform::Stream::kOut);
        (void)ParseOrExit(model, {"--help"}, files, console);
      },
      testing::ExitedWithCode(1), "");
}

TEST(ParseOrExit, EndsWithStatusOneOnAnArgumentError) {
  EXPECT_EXIT(
      {
        Records records;
        const Node model = testModel(records);
        fakes::FakeFileSystem files;
        fakes::CapturingConsole console;
        (void)ParseOrExit(model, {"bogus"}, files, console);
      },
      testing::ExitedWithCode(1), "");
}

TEST(ParseOrExit, ReturnsTheSelectedCommand) {
  Records records;
  const Node model = testModel(records);
  fakes::FakeFileSystem files;
  fakes::CapturingConsole console;
  // On success the call returns instead of ending the process, and it prints nothing to either
  // stream.
  const Selection selection =
      ParseOrExit(model, {"run", "-u", "x"}, files, console);
  ASSERT_EQ(1u, selection.Commands.size());
  // Compares addresses: the selection points into the model, so the model has to outlive it.
  EXPECT_EQ(&model.Children[0], selection.Commands[0]);
  EXPECT_EQ("x", records.Username);
  EXPECT_EQ("", console.out());
  EXPECT_EQ("", console.err());
}

}  // namespace
}  // namespace mxarc::cli
