#ifndef MXARC_COMMANDS_APPLICATION_H_
#define MXARC_COMMANDS_APPLICATION_H_

#include <string>

#include "base/error.h"
#include "cli/model.h"
#include "cli/parser.h"
#include "commands/commands.h"

namespace mxarc::commands {

// The whole command line: the top-level flag and one record per command.
// The parser fills it; it lives for the whole run.
struct Application {
  bool Debug = false;
  ListMessagesCmd ListMessages;
  ViewMessageCmd ViewMessage;
};

// The command model of `app`, with the program's name at its root. Flag
// targets and Validate hooks point into `app`, which must outlive the model
// and stay where it is.
cli::Node NewCommandModel(Application& app, std::string program_name);

// The run context for a parsed command line.
Context NewContext(const Application& app);

// Runs the command at the end of `selection` with its record in `app`. The
// selection must name a command of the model built for `app`.
Result<void> RunSelected(const Application& app,
                         const cli::Selection& selection,
                         const Context& context, Runtime& runtime);

}  // namespace mxarc::commands

#endif  // MXARC_COMMANDS_APPLICATION_H_
