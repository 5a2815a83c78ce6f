#ifndef MXARC_MODELS_RESPONSE_FILE_H_
#define MXARC_MODELS_RESPONSE_FILE_H_

#include <string_view>

#include "base/error.h"
#include "models/messages.h"
#include "platform/file_system.h"

namespace mxarc::models {

// Reads the saved service answer at `path` (made absolute against the
// current directory and normalised; the empty path is the current
// directory) and decodes it. The error is the whole message for the user:
// "invalid file path", "Unable to read file /abs/path" or "Unable to parse
// file /abs/path"; the decoder's own text is not part of it. Nothing is
// printed: the command decides how a failure ends the run.
Result<ListMessagesResponse> LoadListMessagesResponse(
    std::string_view path, platform::FileSystem& files);
Result<ViewMessageResponse> LoadViewMessageResponse(
    std::string_view path, platform::FileSystem& files,
    Bodies bodies = Bodies::kKept);

// "Unable to read file /abs/path": the failure of a file that cannot be read
// or held in memory.
Error UnableToReadFile(std::string_view absolute_path);

}  // namespace mxarc::models

#endif  // MXARC_MODELS_RESPONSE_FILE_H_
