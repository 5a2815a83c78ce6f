#include "models/response_file.h"

#include <string>
#include <utility>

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

}  // namespace

Result<ListMessagesResponse> LoadListMessagesResponse(
    std::string_view path, platform::FileSystem& files) {
  return load<ListMessagesResponse>(path, files);
}

Result<ViewMessageResponse> LoadViewMessageResponse(
    std::string_view path, platform::FileSystem& files) {
  return load<ViewMessageResponse>(path, files);
}

}  // namespace mxarc::models
