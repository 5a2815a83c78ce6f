/*
 * Builds the command tree that the parser fills and runs the command it selected. NewCommandModel
 * ties each flag to a field of the caller's Application, so parsed values land in the records that
 * RunSelected later reads. NewContext belongs between the two, once the flags are set. Command
 * nodes and dispatch are linked only by name, through the two constants below.
 */
#include "commands/application.h"

#include <cassert>
#include <string_view>
#include <utility>

namespace mxarc::commands {
namespace {

// Each name is used twice, in the command's node and in RunSelected. A further command needs a
// child node as well as a branch there, or selecting it ends in the "no command" error.
constexpr std::string_view kListName = "list";
constexpr std::string_view kViewName = "view";

// Help placeholders: an example domain and a mailbox at it.
constexpr std::string_view kExampleDomain = "example.com";
constexpr std::string_view kExampleMailbox = "user@example.com";

cli::Flag responseFileFlag(std::string* target) {
  return cli::ExistingFileFlag("ReadFromFilePath", target)
      .WithName("response-file")
      .WithShort("F")
      .WithPlaceholder("response.xml")
      .WithHelp("read response from file")
      .Hide();
}

// Takes the credentials base that both command records derive from, so the callers pass their
// whole record and the flags point at the fields inside it.
void addCredentialFlags(cli::Node& node,
                        models::ExportAuthenticationCredentials& credentials) {
  node.Flags.push_back(cli::TextFlag("Username", &credentials.Username)
                           .WithShort("u")
                           .WithPlaceholder(std::string(kExampleDomain))
                           .WithHelp("Domain name"));
  node.Flags.push_back(cli::TextFlag("Password", &credentials.Password)
                           .WithShort("p")
                           .WithPlaceholder("*******")
                           .WithHelp("Domain password"));
}

cli::Flag mailboxFlag(std::string* target) {
  return cli::TextFlag("MailboxEmail", target)
      .WithShort("m")
      .WithPlaceholder(std::string(kExampleMailbox));
}

cli::Node listNode(ListMessagesCmd& cmd) {
  cli::Node node;
  node.Name = kListName;
  node.Help = "List messages from compliance";
  node.Flags.push_back(cli::IntegerFlag("Limit", &cmd.Limit)
                           .WithShort("L")
                           .WithPlaceholder("10")
                           .WithHelp("limit results"));
  node.Flags.push_back(cli::IntegerFlag("Skip", &cmd.Skip)
                           .WithShort("S")
                           .WithPlaceholder("10")
                           .WithHelp("skip results"));
  node.Flags.push_back(responseFileFlag(&cmd.ReadFromFilePath));
  addCredentialFlags(node, cmd);
  node.Flags.push_back(mailboxFlag(&cmd.MailboxEmail));
  // The record is captured by reference so that the check sees the parsed values; a copy taken
  // here would hold only the defaults.
  node.Validate = [&cmd] { return cmd.Validate(); };
  return node;
}

cli::Node viewNode(ViewMessageCmd& cmd) {
  cli::Node node;
  node.Name = kViewName;
  node.Help = "View messages from compliance";
  node.Flags.push_back(cli::SwitchFlag("IncludeBody", &cmd.IncludeBody)
                           .WithHelp("Include message body in result"));
  node.Flags.push_back(responseFileFlag(&cmd.ReadFromFilePath));
  addCredentialFlags(node, cmd);
  node.Flags.push_back(cli::IntegerFlag("MessageId", &cmd.MessageId)
                           .WithShort("i")
                           .WithPlaceholder("1"));
  node.Flags.push_back(mailboxFlag(&cmd.MailboxEmail));
  node.Validate = [&cmd] { return cmd.Validate(); };
  return node;
}

}  // namespace

cli::Node NewCommandModel(Application& app, std::string program_name) {
  cli::Node root = cli::NewApplication(std::move(program_name));
  root.Flags.push_back(cli::SwitchFlag("Debug", &app.Debug));
  // The builders get the members of `app` itself, not copies, because RunSelected reads the same
  // members.
  root.Children.push_back(listNode(app.ListMessages));
  root.Children.push_back(viewNode(app.ViewMessage));
  return root;
}

Context NewContext(const Application& app) {
  // Debug is copied, so a context made before parsing would keep the default false.
  return Context{.Debug = app.Debug};
}

Result<void> RunSelected(const Application& app,
                         const cli::Selection& selection,
                         const Context& context, Runtime& runtime) {
  // back() needs at least one entry. The assertion is gone when NDEBUG is defined, so callers must
  // keep this rule themselves.
  assert(!selection.Commands.empty());
  const std::string& name = selection.Commands.back()->Name;
  if (name == kListName) return app.ListMessages.Run(context, runtime);
  if (name == kViewName) return app.ViewMessage.Run(context, runtime);
  // Reached when the last selected node is neither command, for example a root named "mxarc",
  // which gives "no command mxarc".
  return Error("no command " + name);
}

}  // namespace mxarc::commands
