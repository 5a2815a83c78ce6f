#include <string>
#include <utility>

#include "commands/commands.h"
#include "commands/service.h"
#include "models/response_file.h"
#include "platform/console.h"
#include "platform/process.h"

namespace mxarc::commands {
namespace {

// The response-file hard stop: an unusable saved answer ends the run at
// once, its message and a line feed on standard error and exit status 2.
// Loading itself (models/response_file) only returns the error.
[[noreturn]] void stop(const Error& error, platform::Console& console) {
  // The process ends either way; a failed write has nowhere to be
  // reported.
  (void)console.Write(platform::Stream::kErr, error.message() + "\n");
  platform::ExitProcess(2);
}

template <typename Response>
Response valueOrExit(Result<Response> response, platform::Console& console) {
  if (!response.ok()) stop(response.error(), console);
  return std::move(response).value();
}

}  // namespace

void StopUnableToRead(std::string_view path, Runtime& runtime) {
  stop(models::UnableToReadFile(path), runtime.console);
}

models::ListMessagesResponse ListMessagesCmd::LoadFromPath(
    std::string_view path, Runtime& runtime) const {
  return valueOrExit(models::LoadListMessagesResponse(path, runtime.files),
                     runtime.console);
}

models::ViewMessageResponse ViewMessageCmd::LoadFromPath(
    std::string_view path, Runtime& runtime) const {
  return valueOrExit(models::LoadViewMessageResponse(path, runtime.files),
                     runtime.console);
}

}  // namespace mxarc::commands
