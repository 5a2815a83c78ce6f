#include "models/response_file.h"

#include <string>
#include <utility>

#include "platform/process.h"

namespace mxarc::models {
namespace {

constexpr std::string_view kInvalidPath = "invalid file path";
constexpr std::string_view kUnableToRead = "Unable to read file ";
constexpr std::string_view kUnableToParse = "Unable to parse file ";

template <typename Response>
Result<Response> load(std::string_view path, platform::FileSystem& files) {
  Result<std::string> absolute = files.AbsolutePath(path);
  if (!absolute.ok()) return Error(std::string(kInvalidPath));
  Response response;
  {
    // The bytes are dropped as soon as they are decoded, so the file and the
    // records it becomes share memory only while decoding.
    Result<std::string> bytes = files.ReadFile(absolute.value());
    if (!bytes.ok()) {
      return Error(std::string(kUnableToRead) + absolute.value());
    }
    if (!response.FromXML(bytes.value()).ok()) {
      return Error(std::string(kUnableToParse) + absolute.value());
    }
  }
  return response;
}

[[noreturn]] void stop(const Error& error, platform::Console& console) {
  // The process ends either way; a failed write has nowhere to be reported.
  (void)console.Write(platform::Stream::kErr, error.message() + "\n");
  platform::ExitProcess(2);
}

template <typename Response>
Response loadOrExit(std::string_view path, platform::FileSystem& files,
                    platform::Console& console) {
  Result<Response> response = load<Response>(path, files);
  if (!response.ok()) stop(response.error(), console);
  return std::move(response).value();
}

}  // namespace

Result<ListMessagesResponse> LoadListMessagesResponse(
    std::string_view path, platform::FileSystem& files) {
  return load<ListMessagesResponse>(path, files);
}

Result<ViewMessageResponse> LoadViewMessageResponse(
    std::string_view path, platform::FileSystem& files) {
  return load<ViewMessageResponse>(path, files);
}

ListMessagesResponse LoadListMessagesResponseOrExit(
    std::string_view path, platform::FileSystem& files,
    platform::Console& console) {
  return loadOrExit<ListMessagesResponse>(path, files, console);
}

ViewMessageResponse LoadViewMessageResponseOrExit(std::string_view path,
                                                  platform::FileSystem& files,
                                                  platform::Console& console) {
  return loadOrExit<ViewMessageResponse>(path, files, console);
}

}  // namespace mxarc::models
