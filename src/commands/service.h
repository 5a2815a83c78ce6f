#ifndef MXARC_COMMANDS_SERVICE_H_
#define MXARC_COMMANDS_SERVICE_H_

#include <memory>
#include <string>
#include <string_view>

#include "api/compliance_export.h"
#include "commands/commands.h"
#include "models/messages.h"
#include "platform/console.h"

namespace mxarc::commands {

// Writes `text` to standard output; a failed write is ignored because the
// run's outcome does not depend on it.
inline void WriteOut(platform::Console& console, std::string_view text) {
  (void)console.Write(platform::Stream::kOut, text);
}

// Writes the "read from PATH" line of --debug, which has no line break of
// its own.
inline void WriteDebugSource(platform::Console& console,
                             std::string_view path) {
  std::string line = "read from ";
  line.append(path);
  WriteOut(console, line);
}

// A service client with `credentials` and a fresh platform HTTP client.
// The HTTP client lives in `holder` for as long as the service client is
// used.
inline api::ComplianceExportClient NewServiceClient(
    const models::ExportAuthenticationCredentials& credentials,
    Runtime& runtime, std::unique_ptr<platform::HttpClient>& holder) {
  holder = runtime.new_http_client();
  api::ComplianceExportClient client;
  client.Authentication = credentials;
  client.Client = holder.get();
  return client;
}

}  // namespace mxarc::commands

#endif  // MXARC_COMMANDS_SERVICE_H_
