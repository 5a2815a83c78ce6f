#ifndef MXARC_PLATFORM_GROWING_BYTES_POSIX_H_
#define MXARC_PLATFORM_GROWING_BYTES_POSIX_H_

#include <cstddef>

#include "platform/file_bytes.h"

namespace mxarc::platform {

// Bytes filled in pieces into memory of their own, for a file read whole or
// an answer as it arrives: whole huge pages from 64 KiB on (see
// HugePageAllocator), else the usual heap. No step throws; one that needs
// more memory than is left fails with nothing changed.
class GrowingBytes : public FileBytes {
 public:
  GrowingBytes() = default;
  ~GrowingBytes() override;

  // Room for `capacity` bytes, keeping those held so far; false, with
  // nothing changed, when there is not enough memory for it.
  [[nodiscard]] bool Reserve(size_t capacity);
  // More room for input whose size is not known ahead (a pipe, a file that
  // grew while read, an answer without a length): a quarter more, at least
  // 1 MiB. The bytes move with their pages (mremap) instead of being copied,
  // so the old and the new block never stand side by side and the address
  // space stays within a quarter of the bytes held; growing by doubling and
  // copying took three times. False, with nothing changed, when there is not
  // enough memory.
  [[nodiscard]] bool Extend();
  // Appends [data, data + size), extending as often as it takes; false when
  // the memory runs out, with the bytes that fitted kept.
  [[nodiscard]] bool Append(const char* data, size_t size);

  char* Room() { return buffer_ + size_; }
  size_t RoomLeft() const { return capacity_ - size_; }
  void Grow(size_t filled) { size_ += filled; }

 private:
  void release();

  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  // Whether buffer_ is a mapping of its own (see Extend) rather than a
  // block of HugePageAllocator.
  bool mapped_ = false;
};

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_GROWING_BYTES_POSIX_H_
