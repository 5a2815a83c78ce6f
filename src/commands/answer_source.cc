#include "commands/answer_source.h"

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/process.h"

namespace mxarc::commands {

Result<void> CheckAnswerSource(
    const models::ExportAuthenticationCredentials& credentials,
    std::string_view response_file, std::string_view command) {
  // The program's own messages name it with the fixed word "mxarc", never
  // with the name it was started by as the parser's messages do.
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

void StopOnResponseFile(const Error& error, platform::Console& console) {
  // Loading itself (models/response_file) only returns the error; the run
  // ends here. The process ends either way, so a failed write has nowhere
  // to be reported.
  (void)console.Write(platform::Stream::kErr, error.message() + "\n");
  platform::ExitProcess(2);
}

}  // namespace mxarc::commands
