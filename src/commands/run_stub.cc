#include "commands/commands.h"

// Placeholder until the commands' output lands.
namespace mxarc::commands {

Result<void> ListMessagesCmd::Run(const Context&, Runtime&) const { return {}; }

Result<void> ViewMessageCmd::Run(const Context&, Runtime&) const { return {}; }

}  // namespace mxarc::commands
