#include <string>
#include <string_view>

#include "commands/commands.h"

// The program's own messages name it with the fixed word "mxarc" ("Run mxarc
// list --help"), never with the name it was started by as the parser's
// messages do. That difference is intended: keep the word.

namespace mxarc::commands {
namespace {

// The rule both commands share: a response file replaces the service, so it
// takes no credentials; without one, both credentials are needed.
// `command` is the command's name as the user types it.
Result<void> checkAnswerSource(
    const models::ExportAuthenticationCredentials& credentials,
    std::string_view response_file, std::string_view command) {
  const std::string help = "Run mxarc " + std::string(command) + " --help";
  if (!response_file.empty()) {
    if (!credentials.Username.empty() || !credentials.Password.empty()) {
      return Error(
          "--response-file cannot be combined with authentication "
          "information. " +
          help);
    }
    return {};
  }
  if (credentials.Username.empty() || credentials.Password.empty()) {
    return Error("--username and --password must be provided. " + help);
  }
  return {};
}

}  // namespace

Result<void> ListMessagesCmd::Validate() const {
  Result<void> source = checkAnswerSource(*this, ReadFromFilePath, "list");
  if (!source.ok() || !ReadFromFilePath.empty()) return source;
  if (Limit < 0 || Skip < 0) {
    return Error(
        "--limit and --skip must be greater or equal to 0. Run mxarc list "
        "--help");
  }
  return {};
}

Result<void> ViewMessageCmd::Validate() const {
  return checkAnswerSource(*this, ReadFromFilePath, "view");
}

}  // namespace mxarc::commands
