#include "platform/memory.h"

#include <cstddef>
#include <new>

namespace mxarc::platform {

// Large pages on Windows need a privilege that ordinary accounts lack, so
// there is nothing to ask for, and no reason to round a block up to them.
size_t HugePageBlockSize(size_t size) { return size; }

void AdviseHugePages(void* /*data*/, size_t /*size*/) {}
void KeepSmallPages(void* /*data*/, size_t /*size*/) {}

// Without huge pages, the usual heap.
void* AllocateHugePages(size_t size) {
  return ::operator new(size, std::nothrow);
}

void FreeHugePages(void* block, size_t /*size*/) { ::operator delete(block); }

}  // namespace mxarc::platform
