#ifndef MXARC_COMMANDS_SERVICE_H_
#define MXARC_COMMANDS_SERVICE_H_

#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "api/compliance_export.h"
#include "base/error.h"
#include "commands/commands.h"
#include "models/messages.h"
#include "platform/console.h"
#include "platform/http_client.h"
#include "platform/memory.h"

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

// The response-file hard stop for a file that turned out too large to hold
// in memory: "Unable to read file PATH" (`path` is absolute), status 2.
[[noreturn]] void StopUnableToRead(std::string_view path, Runtime& runtime);

// The one shape of every command's Run: take the answer from the command's
// response file when it names one (an unusable file is the hard stop), else
// from the service through `ask`, then render it with the command's
// RenderTable. `ask` is called with a service client holding the command's
// credentials and a fresh platform HTTP client. A failed service call is
// printed as one line on standard output and is not a failed run, so this
// always succeeds. Running out of memory for the answer, wherever it
// happens, ends the run like any other failure of its source: the hard stop
// for a response file, the one line for the service.
template <typename Command, typename Ask>
Result<void> RunOnAnswer(const Command& command, const Context& context,
                         Runtime& runtime, Ask ask) {
  if (!command.ReadFromFilePath.empty()) {
    if (context.Debug) {
      WriteDebugSource(runtime.console, command.ReadFromFilePath);
    }
    try {
      command.RenderTable(
          command.LoadFromPath(command.ReadFromFilePath, runtime),
          runtime.console, runtime.east_asian_mode);
    } catch (const std::bad_alloc&) {
      StopUnableToRead(command.ReadFromFilePath, runtime);
    }
    return {};
  }
  // Made only now, so a run on a response file never loads the HTTP
  // library.
  const std::unique_ptr<platform::HttpClient> http = runtime.new_http_client();
  const api::ComplianceExportClient client{.Authentication = command,
                                           .Client = http.get(),
                                           .ServiceUrl = runtime.service_url};
  try {
    auto response = ask(client);
    if (!response.ok()) {
      WriteOut(runtime.console, response.error().message() + "\n");
      return {};
    }
    command.RenderTable(response.value(), runtime.console,
                        runtime.east_asian_mode);
  } catch (const std::bad_alloc&) {
    WriteOut(runtime.console, std::string(platform::kAnswerTooLarge) + "\n");
  }
  return {};
}

}  // namespace mxarc::commands

#endif  // MXARC_COMMANDS_SERVICE_H_
