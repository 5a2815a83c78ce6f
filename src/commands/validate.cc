#include "commands/commands.h"

// The program's own messages name it with the fixed word "mxarc" ("Run mxarc
// list --help"), never with the name it was started by as the parser's
// messages do. That difference is intended: keep the word.

namespace mxarc::commands {

Result<void> ListMessagesCmd::Validate() const {
  if (!ReadFromFilePath.empty()) {
    if (!Username.empty() || !Password.empty()) {
      return Error(
          "--response-file cannot be combined with authentication "
          "information. Run mxarc list --help");
    }
    return {};
  }
  if (Username.empty() || Password.empty()) {
    return Error(
        "--username and --password must be provided. Run mxarc list --help");
  }
  if (Limit < 0 || Skip < 0) {
    return Error(
        "--limit and --skip must be greater or equal to 0. Run mxarc list "
        "--help");
  }
  return {};
}

Result<void> ViewMessageCmd::Validate() const {
  if (!ReadFromFilePath.empty()) {
    if (!Username.empty() || !Password.empty()) {
      return Error(
          "--response-file cannot be combined with authentication "
          "information. Run mxarc view --help");
    }
    return {};
  }
  if (Username.empty() || Password.empty()) {
    return Error(
        "--username and --password must be provided. Run mxarc view --help");
  }
  return {};
}

}  // namespace mxarc::commands
