#include "models/response_file.h"

#include <string>
#include <utility>

#include "platform/memory.h"

namespace mxarc::models {
namespace {

constexpr std::string_view kInvalidPath = "invalid file path";
constexpr std::string_view kUnableToRead = "Unable to read file ";
constexpr std::string_view kUnableToParse = "Unable to parse file ";

template <typename Response, typename... Decoding>
Result<Response> load(std::string_view path, platform::FileSystem& files,
                      Decoding... decoding) {
  Result<std::string> absolute = files.AbsolutePath(path);
  if (!absolute.ok()) return Error(std::string(kInvalidPath));
  Result<std::shared_ptr<platform::AnswerBytes>> bytes =
      files.ReadFile(absolute.value());
  if (!bytes.ok()) return UnableToReadFile(absolute.value());
  // The record keeps the file's bytes and views into them, so its texts
  // cost no copies.
  Response response;
  Result<void> decoded =
      response.FromXML(std::move(bytes).value(), decoding...);
  if (!decoded.ok()) {
    // A file whose records do not fit in memory cannot be held, like one
    // whose bytes do not.
    if (decoded.error().message() == platform::kAnswerTooLarge) {
      return UnableToReadFile(absolute.value());
    }
    return Error(std::string(kUnableToParse) + absolute.value());
  }
  return response;
}

}  // namespace

Error UnableToReadFile(std::string_view absolute_path) {
  return Error(std::string(kUnableToRead) + std::string(absolute_path));
}

Result<ListMessagesResponse> LoadListMessagesResponse(
    std::string_view path, platform::FileSystem& files) {
  return load<ListMessagesResponse>(path, files);
}

Result<ViewMessageResponse> LoadViewMessageResponse(std::string_view path,
                                                    platform::FileSystem& files,
                                                    Bodies bodies) {
  return load<ViewMessageResponse>(path, files, bodies);
}

}  // namespace mxarc::models
