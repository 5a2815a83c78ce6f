#ifndef MXARC_PLATFORM_FILE_BYTES_H_
#define MXARC_PLATFORM_FILE_BYTES_H_

#include <memory>
#include <string>
#include <string_view>

namespace mxarc::platform {

// The bytes of a file read whole: a copy in memory, or a private read-only
// mapping of the file. view() stays valid and unchanged for as long as the
// object lives, so records may keep views into it instead of copies.
class FileBytes {
 public:
  virtual ~FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::string_view view() const { return view_; }

 protected:
  FileBytes() = default;
  std::string_view view_;
};

// Bytes held in a string, for contents that were read or made in memory.
std::shared_ptr<const FileBytes> BytesInMemory(std::string contents);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_FILE_BYTES_H_
