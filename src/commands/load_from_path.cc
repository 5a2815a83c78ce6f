#include "commands/commands.h"
#include "models/response_file.h"

namespace mxarc::commands {

models::ListMessagesResponse ListMessagesCmd::LoadFromPath(
    std::string_view path, Runtime& runtime) const {
  return models::LoadListMessagesResponseOrExit(path, runtime.files,
                                                runtime.console);
}

models::ViewMessageResponse ViewMessageCmd::LoadFromPath(
    std::string_view path, Runtime& runtime) const {
  return models::LoadViewMessageResponseOrExit(path, runtime.files,
                                               runtime.console);
}

}  // namespace mxarc::commands
