#include "platform/growing_bytes.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace mxarc::platform {
namespace {

constexpr size_t kLeastStep = size_t{1} << 20;
// Windows sets address space aside in multiples of 64 KiB.
constexpr size_t kGranularity = size_t{64} * 1024;
// Address space costs nothing but its page tables until it is committed, so
// it is set aside generously: an answer of up to 4 GiB (256 MiB in a 32-bit
// process, whose address space is small) grows without ever moving.
constexpr size_t kLeastReservation =
    sizeof(void*) >= 8 ? size_t{4} << 30 : size_t{256} << 20;

size_t roundUp(size_t size, size_t unit) {
  return (size + unit - 1) & ~(unit - 1);
}

}  // namespace

// Windows gives huge pages only to accounts with a privilege ordinary ones
// lack, so a block on the heap is a plain one.
bool GrowingBytes::Reserve(size_t capacity) {
  char* bigger = static_cast<char*>(::operator new(capacity, std::nothrow));
  if (bigger == nullptr) return false;
  if (size_ > 0) std::memcpy(bigger, data_, size_);
  release();
  data_ = buffer_ = bigger;
  capacity_ = capacity;
  mapped_ = false;
  reserved_ = 0;
  return true;
}

bool GrowingBytes::Extend() {
  if (capacity_ > SIZE_MAX / 2) return false;
  const size_t capacity =
      roundUp(capacity_ + std::max(capacity_ / 4, kLeastStep), kGranularity);
  if (!mapped_ && capacity <= kLeastStep) {
    // The first MiB comes from the heap like any small block: most answers
    // need no more, and no address space is set aside for them.
    return Reserve(capacity);
  }
  if (mapped_ && capacity <= reserved_) {
    // Only the new pages are committed; the bytes stay where they are.
    if (::VirtualAlloc(buffer_ + capacity_, capacity - capacity_, MEM_COMMIT,
                       PAGE_READWRITE) == nullptr) {
      return false;
    }
    capacity_ = capacity;
    return true;
  }
  // Once from the heap, and again only when an answer outgrows the address
  // space set aside (twice what it needs then): a new block, the bytes
  // copied over.
  const size_t reserved =
      capacity > SIZE_MAX / 2
          ? capacity
          : std::max(kLeastReservation, roundUp(2 * capacity, kGranularity));
  void* block = ::VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS);
  if (block == nullptr) return false;
  if (::VirtualAlloc(block, capacity, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    ::VirtualFree(block, 0, MEM_RELEASE);
    return false;
  }
  if (size_ > 0) std::memcpy(block, data_, size_);
  release();
  data_ = buffer_ = static_cast<char*>(block);
  capacity_ = capacity;
  mapped_ = true;
  reserved_ = reserved;
  return true;
}

void GrowingBytes::release() {
  if (buffer_ == nullptr) return;
  if (mapped_) {
    ::VirtualFree(buffer_, 0, MEM_RELEASE);
  } else {
    ::operator delete(buffer_);
  }
}

}  // namespace mxarc::platform
