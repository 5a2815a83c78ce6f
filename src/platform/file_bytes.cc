/*
 * Keeps a string alive behind the FileBytes view.
 */
#include "platform/file_bytes.h"

#include <utility>

namespace mxarc::platform {
namespace {

class StringBytes : public FileBytes {
 public:
  explicit StringBytes(std::string contents) : contents_(std::move(contents)) {
    // Taken from the member after the move, since a short string's characters can lie inside the
    // object itself.
    data_ = contents_.data();
    size_ = contents_.size();
  }

 private:
  std::string contents_;
};

}  // namespace

std::shared_ptr<FileBytes> BytesInMemory(std::string contents) {
  return std::make_shared<StringBytes>(std::move(contents));
}

}  // namespace mxarc::platform
