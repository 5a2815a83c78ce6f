#ifndef MXARC_PLATFORM_FILE_BYTES_H_
#define MXARC_PLATFORM_FILE_BYTES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace mxarc::platform {

// The bytes of a file read whole: a copy in memory, or a private mapping of
// the file. They stay valid for as long as the object lives, so records may
// keep views into them instead of copies.
class FileBytes {
 public:
  virtual ~FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::string_view view() const { return {data_, size_}; }

  // The same bytes at the same address, made safe to change in place (a
  // mapping is private, so a change never reaches the file), or null when
  // they cannot be. The first call may take time in proportion to the size,
  // so it is best made only once a change is due.
  char* Writable() {
    if (!asked_) {
      asked_ = true;
      writable_ = makeWritable();
    }
    return writable_ ? data_ : nullptr;
  }

 protected:
  FileBytes() = default;
  // Prepares the bytes for changes; false when they cannot be changed.
  virtual bool makeWritable() { return true; }

  char* data_ = nullptr;
  size_t size_ = 0;

 private:
  bool asked_ = false;
  bool writable_ = false;
};

// Bytes held in a string, for contents that were read or made in memory.
std::shared_ptr<FileBytes> BytesInMemory(std::string contents);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_FILE_BYTES_H_
