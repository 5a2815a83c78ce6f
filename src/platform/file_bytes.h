#ifndef MXARC_PLATFORM_FILE_BYTES_H_
#define MXARC_PLATFORM_FILE_BYTES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace mxarc::platform {

// The bytes of a file read whole: a copy in memory (on Windows, a large file
// is a read-only mapping instead). They stay valid for as long as the object
// lives, so records may keep views into them instead of copies. They are never
// changed.
class FileBytes {
 public:
  virtual ~FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::string_view view() const { return {data_, size_}; }

 protected:
  FileBytes() = default;

  const char* data_ = nullptr;
  size_t size_ = 0;
};

// Bytes held in a string, for contents that were read or made in memory.
std::shared_ptr<FileBytes> BytesInMemory(std::string contents);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_FILE_BYTES_H_
