#ifndef MXARC_COMMANDS_ANSWER_SOURCE_H_
#define MXARC_COMMANDS_ANSWER_SOURCE_H_

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "api/compliance_export.h"
#include "base/error.h"
#include "commands/commands.h"
#include "models/messages.h"
#include "models/response_file.h"
#include "platform/console.h"
#include "platform/http_client.h"
#include "platform/memory.h"

// A command's answer comes from its response file when it names one, else
// from the service. What both commands share about that source lives here:
// the rule their Validate checks, the run that takes the answer and renders
// it, and the hard stop for a response file that cannot be used.

namespace mxarc::commands {

// The check both commands' Validate start with: a response file replaces
// the service, so it takes no credentials; without one, both credentials
// are needed. `command` is the command's name as the user types it, named
// in the error's "Run mxarc <command> --help".
Result<void> CheckAnswerSource(
    const models::ExportAuthenticationCredentials& credentials,
    std::string_view response_file, std::string_view command);

// The response-file hard stop: writes the error's message and a line feed
// to standard error and ends the process with status 2.
[[noreturn]] void StopOnResponseFile(const Error& error,
                                     platform::Console& console);

// The answer loaded from a response file, or the hard stop with the
// loader's error.
template <typename Response>
Response LoadedOrExit(Result<Response> loaded, platform::Console& console) {
  if (!loaded.ok()) StopOnResponseFile(loaded.error(), console);
  return std::move(loaded).value();
}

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

// Every command's Run: loads the answer from the command's response file
// when it names one (an unusable file is the hard stop), else asks the
// service through `ask`, then renders the answer with the command's
// RenderTable. `ask` is called with a service client holding the command's
// credentials and a fresh platform HTTP client. A failed service call is
// printed as one line on standard output and is not a failed run, so this
// always succeeds. Running out of memory for the answer, wherever it
// happens, ends the run like any other failure of its source: the hard stop
// for a response file, the one line for the service.
template <typename Command, typename Ask>
Result<void> LoadOrAskThenRender(const Command& command, const Context& context,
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
      StopOnResponseFile(models::UnableToReadFile(command.ReadFromFilePath),
                         runtime.console);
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

#endif  // MXARC_COMMANDS_ANSWER_SOURCE_H_
