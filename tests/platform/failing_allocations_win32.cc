// The test program's own operator new, which FailingAllocations makes fail
// from a size on. The program links statically, so the C++ library's
// containers allocate through it too. Everything else (arrays, nothrow and
// aligned forms) comes back to these two functions or stays apart from them.

#include "failing_allocations_win32.h"  // own folder: no include path of its own

#include <atomic>
#include <cstdlib>
#include <new>

namespace mxarc::platform {
namespace {

// 0: no allocation fails.
std::atomic<size_t> fail_from{0};

}  // namespace

FailingAllocations::FailingAllocations(size_t from) { fail_from = from; }
FailingAllocations::~FailingAllocations() { fail_from = 0; }

}  // namespace mxarc::platform

void* operator new(size_t size) {
  const size_t from = mxarc::platform::fail_from;
  if (from == 0 || size < from) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  }
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t /*size*/) noexcept {
  std::free(block);
}
