#ifndef MXARC_COMMANDS_COMMANDS_H_
#define MXARC_COMMANDS_COMMANDS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "models/messages.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "text/east_asian_mode.h"

namespace mxarc::commands {

// The run context handed to a command's Run.
struct Context {
  bool Debug = false;
};

// What a command needs from the platform, the build and the environment,
// which main reads once. The HTTP client is made on demand, only when the
// service is asked.
struct Runtime {
  platform::Console& console;
  platform::FileSystem& files;
  std::function<std::unique_ptr<platform::HttpClient>()> new_http_client;
  // The service's endpoint, api::ServiceUrlOf() the service host.
  std::string service_url;
  // How wide East Asian text of ambiguous width is in the result tables.
  text::EastAsianMode east_asian_mode = text::EastAsianMode::kOff;
};

// `mxarc list`. The embedded records' fields are flags of the command.
struct ListMessagesCmd : models::ExportAuthenticationCredentials,
                         models::ListMessageRequestOptions {
  int64_t Limit = 0;
  int64_t Skip = 0;
  std::string ReadFromFilePath;

  // Checks the flags once they are all set; the error text is shown after
  // "list: ".
  Result<void> Validate() const;

  // Prints the messages, or the failed service call's text. Always succeeds;
  // an unusable response file ends the process with status 2.
  Result<void> Run(const Context& context, Runtime& runtime) const;

  // Prints the selected rows as a table, measured in `east_asian_mode`.
  void RenderTable(const models::ListMessagesResponse& response,
                   platform::Console& console,
                   text::EastAsianMode east_asian_mode) const;

  // Reads and decodes a response file; any failure ends the process with
  // status 2.
  models::ListMessagesResponse LoadFromPath(std::string_view path,
                                            Runtime& runtime) const;
};

// `mxarc view`. The embedded records' fields are flags of the command.
struct ViewMessageCmd : models::ExportAuthenticationCredentials,
                        models::ViewMessageRequestOptions {
  bool IncludeBody = false;
  std::string ReadFromFilePath;

  // Checks the flags once they are all set; the error text is shown after
  // "view: ".
  Result<void> Validate() const;

  // Prints the message details, or the failed service call's text. Always
  // succeeds; an unusable response file ends the process with status 2.
  Result<void> Run(const Context& context, Runtime& runtime) const;

  // Prints the rows as a table measured in `east_asian_mode`, or as
  // labelled blocks with bodies.
  void RenderTable(const models::ViewMessageResponse& response,
                   platform::Console& console,
                   text::EastAsianMode east_asian_mode) const;

  // Reads and decodes a response file; any failure ends the process with
  // status 2.
  models::ViewMessageResponse LoadFromPath(std::string_view path,
                                           Runtime& runtime) const;

 private:
  // The table shows no bodies, so its record leaves them out.
  models::Bodies bodies() const {
    return IncludeBody ? models::Bodies::kKept : models::Bodies::kLeftOut;
  }
};

}  // namespace mxarc::commands

#endif  // MXARC_COMMANDS_COMMANDS_H_
