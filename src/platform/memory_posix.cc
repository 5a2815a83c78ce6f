#include "platform/memory.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace mxarc::platform {

size_t HugePageBlockSize(size_t size) {
  return size < kHugePagesFrom
             ? size
             : (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
}

void AdviseHugePages(void* data, size_t size) {
  constexpr uintptr_t kHugePage = kHugePageSize;
  if (size < kHugePage) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > begin) {
    (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
}

void KeepSmallPages(void* data, size_t size) {
  if (size == 0) return;
  (void)::madvise(data, size, MADV_NOHUGEPAGE);
}

namespace {

// `size` rounded up to whole huge pages; 0 when that does not fit in size_t.
size_t wholeHugePages(size_t size) {
  if (size > SIZE_MAX - kHugePageSize) return 0;
  return (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
}

}  // namespace

void* AllocateHugePages(size_t size) {
  const size_t block = wholeHugePages(size);
  if (block == 0 || block > SIZE_MAX - kHugePageSize) return nullptr;
  constexpr uintptr_t kHugePage = kHugePageSize;
  // The system tends to place a new mapping right below the last one, so
  // after the first block the next usually starts on a huge page already.
  void* mapped = ::mmap(nullptr, block, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  if (reinterpret_cast<uintptr_t>(mapped) % kHugePage == 0) {
    AdviseHugePages(mapped, block);
    return mapped;
  }
  (void)::munmap(mapped, block);
  // Else mapped with a huge page to spare, and the ends outside the aligned
  // block are given back.
  const size_t mapped_size = block + kHugePageSize;
  mapped = ::mmap(nullptr, mapped_size, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = start + mapped_size;
  if (begin > start) (void)::munmap(mapped, begin - start);
  if (end > begin + block) {
    (void)::munmap(reinterpret_cast<void*>(begin + block),
                   end - (begin + block));
  }
  void* const data = reinterpret_cast<void*>(begin);
  AdviseHugePages(data, block);
  return data;
}

void FreeHugePages(void* block, size_t size) {
  if (block != nullptr) (void)::munmap(block, wholeHugePages(size));
}

}  // namespace mxarc::platform
