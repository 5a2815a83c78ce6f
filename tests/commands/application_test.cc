/*
 * Checks the real command model from both ends: the help screens it renders and the records it
 * fills. NewCommandModel ties the flags to an Application, Parse writes the values there, and
 * NewContext is then asked for the result. The last test covers the checks each command makes on
 * its finished values, as well as flags that belong to the other command.
 */
#include "commands/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/help.h"
#include "cli/parser.h"
#include "fakes/file_system_fake.h"

namespace mxarc::commands {
namespace {

// Joins the lines of a help screen, ending each with a line break. An empty path gives the
// application's own screen; a path with one command gives that command's screen.
std::string screen(const cli::Node& model,
                   const std::vector<const cli::Node*>& path) {
  std::string out;
  for (const std::string& line : cli::HelpScreen(model, path)) {
    out += line + "\n";
  }
  return out;
}

TEST(CommandModel, ShowsTheApplicationScreen) {
  Application app;
  // Parsing through the model writes into app, so app is declared first and outlives it.
  const cli::Node model = NewCommandModel(app, "mxarc");
  EXPECT_EQ(R"(Usage: mxarc <command>

Flags:
  -h, --help     Show context-sensitive help.
      --debug

Commands:
  list
    List messages from compliance

  view
    View messages from compliance

Run "mxarc <command> --help" for more information on a command.
)",
            screen(model, {}));
}

TEST(CommandModel, ShowsTheListScreen) {
  Application app;
  const cli::Node model = NewCommandModel(app, "mxarc");
  // The whole screen is compared, so spacing and blank lines count. The -F flag is accepted by the
  // parser but does not appear here, because it is hidden.
  EXPECT_EQ(R"(Usage: mxarc list

List messages from compliance

Flags:
  -h, --help                    Show context-sensitive help.
      --debug

  -L, --limit=10                limit results
  -S, --skip=10                 skip results
  -u, --username=example.com    Domain name
  -p, --password=*******        Domain password
  -m, --mailbox-email=user@example.com

)",
            screen(model, {&model.Children[0]}));
}

TEST(CommandModel, ShowsTheViewScreen) {
  Application app;
  // The view command is child 1 of the model and list is child 0; the path below depends on that
  // order.
  const cli::Node model = NewCommandModel(app, "mxarc");
  EXPECT_EQ(R"(Usage: mxarc view

View messages from compliance

Flags:
  -h, --help                    Show context-sensitive help.
      --debug

      --include-body            Include message body in result
  -u, --username=example.com    Domain name
  -p, --password=*******        Domain password
  -i, --message-id=1
  -m, --mailbox-email=user@example.com

)",
            screen(model, {&model.Children[1]}));
}

TEST(CommandModel, FillsTheListRecord) {
  Application app;
  const cli::Node model = NewCommandModel(app, "mxarc");
  fakes::FakeFileSystem files;
  // Mixes the spellings on purpose: a switch before the command, separate values, an equals sign,
  // and -udomain with its value attached.
  Result<cli::Selection> parsed =
      cli::Parse(model,
                 {"--debug", "list", "-L", "5", "--skip=2", "-udomain",
                  "--password", "secret", "-m", "box@domain"},
                 files);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_TRUE(app.Debug);
  EXPECT_EQ(5, app.ListMessages.Limit);
  EXPECT_EQ(2, app.ListMessages.Skip);
  EXPECT_EQ("domain", app.ListMessages.Username);
  EXPECT_EQ("secret", app.ListMessages.Password);
  EXPECT_EQ("box@domain", app.ListMessages.MailboxEmail);
  EXPECT_EQ("", app.ListMessages.ReadFromFilePath);
  // Has to come after Parse, which is what sets Debug.
  EXPECT_TRUE(NewContext(app).Debug);
}

TEST(CommandModel, FillsTheViewRecord) {
  Application app;
  const cli::Node model = NewCommandModel(app, "mxarc");
  fakes::FakeFileSystem files;
  // The file must exist because -F is checked during the parse; being empty does no harm, since
  // parsing the arguments does not need its content.
  files.AddFile("/work/answer.xml", "");
  Result<cli::Selection> parsed =
      cli::Parse(model,
                 {"view", "--include-body=yes", "-i", "42", "-F", "answer.xml",
                  "-m", "box"},
                 files);
  // Succeeds without a user name and password because -F stands in for them. A mailbox may still
  // be given alongside it.
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_FALSE(app.Debug);
  EXPECT_FALSE(NewContext(app).Debug);
  EXPECT_TRUE(app.ViewMessage.IncludeBody);
  EXPECT_EQ(42, app.ViewMessage.MessageId);
  EXPECT_EQ("/work/answer.xml", app.ViewMessage.ReadFromFilePath);
  EXPECT_EQ("box", app.ViewMessage.MailboxEmail);
}

TEST(CommandModel, PrefixesValidationErrorsWithTheCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // One credential alone is not enough, yet a password alone already conflicts with -F. The
  // --limit=-1 row supplies both credentials so that the range check is what fails, and uses the
  // equals sign because a separate -1 would be read as a flag. The last two rows fail in the walk,
  // before validation, and so carry no command prefix.
  const Case cases[] = {
      {{"list"},
       "list: --username and --password must be provided. Run mxarc list "
       "--help"},
      {{"view", "-u", "d"},
       "view: --username and --password must be provided. Run mxarc view "
       "--help"},
      {{"list", "-u", "d", "-p", "p", "--limit=-1"},
       "list: --limit and --skip must be greater or equal to 0. Run mxarc "
       "list --help"},
      {{"view", "-F", "-", "-p", "p"},
       "view: --response-file cannot be combined with authentication "
       "information. Run mxarc view --help"},
      {{"list", "--message-id", "1"}, "unknown flag --message-id"},
      {{"view", "--limit", "1"}, "unknown flag --limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Application app;
    const cli::Node model = NewCommandModel(app, "mxarc");
    fakes::FakeFileSystem files;
    Result<cli::Selection> parsed = cli::Parse(model, c.args, files);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(c.message, parsed.error().message());
  }
}

}  // namespace
}  // namespace mxarc::commands
