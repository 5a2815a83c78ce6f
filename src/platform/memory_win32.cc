#include "platform/memory.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace mxarc::platform {
namespace {

// Up to this size a block comes from the heap: most answers need no more,
// and no address space is set aside for them. Windows gives huge pages only
// to accounts with a privilege ordinary ones lack, so there are none to ask
// for.
constexpr size_t kHeapUpTo = size_t{1} << 20;
// Windows sets address space aside in multiples of 64 KiB.
constexpr size_t kGranularity = size_t{64} * 1024;
// Address space costs nothing but its page tables until it is committed, so
// it is set aside generously: a block of up to 4 GiB (256 MiB in a 32-bit
// process, whose address space is small) grows without ever moving.
constexpr size_t kLeastReservation =
    sizeof(void*) >= 8 ? size_t{4} << 30 : size_t{256} << 20;

size_t roundUp(size_t size, size_t unit) {
  return (size + unit - 1) & ~(unit - 1);
}

}  // namespace

bool GrowingMemory::resize(size_t capacity, size_t used, bool /*exact*/) {
  if (capacity <= kHeapUpTo && !mapped_) {
    // Through operator new, like every other allocation of the program, so
    // that one allocator (the tests' failing one included) sees them all.
    auto* const bigger =
        static_cast<char*>(::operator new(capacity, std::nothrow));
    if (bigger == nullptr) return false;
    if (used > 0) std::memcpy(bigger, data_, used);
    ::operator delete(data_);
    data_ = bigger;
    capacity_ = capacity;
    return true;
  }
  if (capacity > SIZE_MAX - kGranularity) return false;
  const size_t size = roundUp(capacity, kGranularity);
  if (mapped_ && size <= reserved_) {
    // Only the new pages are committed; the bytes stay where they are.
    if (::VirtualAlloc(data_ + capacity_, size - capacity_, MEM_COMMIT,
                       PAGE_READWRITE) == nullptr) {
      return false;
    }
    capacity_ = size;
    return true;
  }
  // Once from the heap, and again only when a block outgrows the address
  // space set aside (twice what it needs then): a new block, the bytes
  // copied over.
  const size_t reserved =
      size > SIZE_MAX / 2
          ? size
          : std::max(kLeastReservation, roundUp(2 * size, kGranularity));
  void* block = ::VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS);
  if (block == nullptr) return false;
  if (::VirtualAlloc(block, size, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    ::VirtualFree(block, 0, MEM_RELEASE);
    return false;
  }
  if (used > 0) std::memcpy(block, data_, used);
  release();
  data_ = static_cast<char*>(block);
  capacity_ = size;
  mapped_ = true;
  reserved_ = reserved;
  return true;
}

void GrowingMemory::release() {
  if (data_ == nullptr) return;
  if (mapped_) {
    ::VirtualFree(data_, 0, MEM_RELEASE);
  } else {
    ::operator delete(data_);
  }
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
  reserved_ = 0;
}

}  // namespace mxarc::platform
