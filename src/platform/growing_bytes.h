#ifndef MXARC_PLATFORM_GROWING_BYTES_H_
#define MXARC_PLATFORM_GROWING_BYTES_H_

#include <cstddef>

#include "platform/file_bytes.h"

namespace mxarc::platform {

// Bytes filled in pieces into memory of their own, for a file read whole or
// an answer as it arrives: on Linux whole huge pages from 64 KiB on (see
// HugePageAllocator), else the usual heap; on Windows the usual heap. No
// step throws; one that needs more memory than is left fails with nothing
// changed.
class GrowingBytes : public FileBytes {
 public:
  GrowingBytes() = default;
  ~GrowingBytes() override;

  // Room for `capacity` bytes, keeping those held so far; false, with
  // nothing changed, when there is not enough memory for it.
  [[nodiscard]] bool Reserve(size_t capacity);
  // More room for input whose size is not known ahead (a pipe, a file that
  // grew while read, an answer without a length): a quarter more, at least
  // 1 MiB. The bytes are copied once, from the heap into a mapping of their
  // own (at the first step on Linux, past the first MiB on Windows), and
  // never again: on Linux they move with their pages (mremap); on Windows
  // the mapping lies in address space set aside ahead (4 GiB, or twice what
  // an answer that outgrows it needs) and only the new pages are committed.
  // So the old and the new block never stand side by side and the memory
  // stays within a quarter of the bytes held; growing by doubling and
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
  // block of the heap.
  bool mapped_ = false;
  // The address space set aside for the mapping to grow into where it grows
  // in place (Windows); unused where its pages move instead.
  [[maybe_unused]] size_t reserved_ = 0;
};

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_GROWING_BYTES_H_
