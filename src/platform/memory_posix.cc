#include "platform/memory.h"

#include <sys/mman.h>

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

}  // namespace mxarc::platform
