#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace mxarc::platform {
namespace {

// From this size on a block is a mapping of its own, in whole huge pages.
constexpr size_t kMapFrom = size_t{64} * 1024;
constexpr size_t kHugePage = size_t{2} << 20;

// `size` rounded up to whole huge pages; 0 when that does not fit.
size_t wholeHugePages(size_t size) {
  if (size > SIZE_MAX - kHugePage) return 0;
  return (size + kHugePage - 1) & ~(kHugePage - 1);
}

// From this many whole huge pages on, the last piece of a block asked for
// exactly is kept in small pages.
constexpr size_t kSmallTailFrom = 8 * kHugePage;

// Asks for huge pages in the block of `size` bytes at `data`, and only advice,
// which changes nothing where the system has none. The kernel places a
// mapping whose size is a whole number of huge pages on a huge-page boundary.
// A block asked to hold `wanted` bytes (a file of that size) that would fill
// its last huge page only in part keeps that page in small pages, up to 2 MiB
// less memory; below 16 MiB the faults of those small pages cost more time
// than the memory is worth.
void advise(char* data, size_t size, size_t wanted) {
  size_t whole = wanted & ~(kHugePage - 1);
  if (whole < kSmallTailFrom) whole = size;
  (void)::madvise(data, whole, MADV_HUGEPAGE);
  if (whole < size)
    (void)::madvise(data + whole, size - whole, MADV_NOHUGEPAGE);
}

}  // namespace

bool GrowingMemory::resize(size_t capacity, size_t used, bool exact) {
  if (capacity < kMapFrom && !mapped_) {
    void* const bigger = std::realloc(data_, capacity);
    if (bigger == nullptr) return false;
    data_ = static_cast<char*>(bigger);
    capacity_ = capacity;
    return true;
  }
  const size_t size = wholeHugePages(capacity);
  if (size == 0) return false;
  const size_t wanted = exact ? capacity : size;
  if (mapped_) {
    void* const moved = ::mremap(data_, capacity_, size, MREMAP_MAYMOVE);
    if (moved != MAP_FAILED) {
      advise(static_cast<char*>(moved), size, wanted);
      data_ = static_cast<char*>(moved);
      capacity_ = size;
      return true;
    }
    // mremap moves one mapping, and a block advised in two parts may be two
    // to the kernel (one advice over the whole does not always join them):
    // its bytes are copied instead, as from the heap.
  }
  // Once, while the block is small: from the heap to a mapping of its own,
  // which then grows by moving its pages.
  void* const block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  advise(static_cast<char*>(block), size, wanted);
  if (used > 0) std::memcpy(block, data_, used);
  release();
  data_ = static_cast<char*>(block);
  capacity_ = size;
  mapped_ = true;
  return true;
}

void GrowingMemory::release() {
  if (data_ == nullptr) return;
  if (mapped_) {
    ::munmap(data_, capacity_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

}  // namespace mxarc::platform
