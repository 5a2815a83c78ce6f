#include "platform/growing_bytes.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/memory.h"

namespace mxarc::platform {

bool GrowingBytes::Reserve(size_t capacity) {
  char* bigger = HugePageAllocator<char>::TryAllocate(capacity);
  if (bigger == nullptr) return false;
  // The bytes fill only part of the last huge page: that part takes small
  // pages, so that they take no more memory than their size.
  const size_t whole = capacity & ~(kHugePageSize - 1);
  if (whole != 0 && whole != capacity &&
      reinterpret_cast<uintptr_t>(bigger) % kHugePageSize == 0) {
    KeepSmallPages(bigger + whole, ((capacity - whole) + 4095) & ~size_t{4095});
  }
  if (size_ > 0) std::memcpy(bigger, data_, size_);
  release();
  data_ = buffer_ = bigger;
  capacity_ = capacity;
  mapped_ = false;
  return true;
}

bool GrowingBytes::Extend() {
  constexpr size_t kPage = 4096;
  constexpr size_t kLeast = size_t{1} << 20;
  if (capacity_ > SIZE_MAX / 2) return false;
  const size_t wanted = capacity_ + std::max(capacity_ / 4, kLeast);
  const size_t capacity = (wanted + kPage - 1) & ~(kPage - 1);
  void* block = nullptr;
  if (mapped_) {
    block = ::mremap(buffer_, capacity_, capacity, MREMAP_MAYMOVE);
    if (block == MAP_FAILED) return false;
  } else {
    // Once only, while the block is small: from the heap to a mapping of its
    // own, which mremap can grow.
    block = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    AdviseHugePages(block, capacity);
    if (size_ > 0) std::memcpy(block, data_, size_);
    release();
    mapped_ = true;
  }
  data_ = buffer_ = static_cast<char*>(block);
  capacity_ = capacity;
  return true;
}

void GrowingBytes::release() {
  if (buffer_ == nullptr) return;
  if (mapped_) {
    ::munmap(buffer_, capacity_);
  } else {
    HugePageAllocator<char>().deallocate(buffer_, capacity_);
  }
}

}  // namespace mxarc::platform
