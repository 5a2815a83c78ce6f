#include "platform/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// The parts of GrowingMemory and AnswerBytes that are the same on every
// platform; how a block is taken, grown and given back is in
// memory_<platform>.cc.

namespace mxarc::platform {

bool CanTake(size_t bytes) {
  void* const block = std::malloc(bytes);
  // The compiler may drop a block that is freed unused; this keeps it.
  asm volatile("" : : "r"(block) : "memory");
  std::free(block);
  return block != nullptr;
}

GrowingMemory::~GrowingMemory() { release(); }

GrowingMemory::GrowingMemory(GrowingMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      reserved_(std::exchange(other.reserved_, 0)) {}

bool GrowingMemory::Reserve(size_t capacity, size_t used) {
  if (capacity <= capacity_) return true;
  return resize(capacity, std::min(used, capacity_), true);
}

bool GrowingMemory::Extend(size_t used) {
  // Small blocks double, from 4 KiB; from 64 KiB on, a block is a mapping
  // of whole 2 MiB pieces on Linux, which grows by a quarter.
  constexpr size_t kFirst = size_t{4} * 1024;
  constexpr size_t kDoubleBelow = size_t{64} * 1024;
  const size_t step =
      capacity_ < kDoubleBelow ? std::max(capacity_, kFirst) : capacity_ / 4;
  if (capacity_ > SIZE_MAX - step) return false;
  return resize(capacity_ + step, std::min(used, capacity_), false);
}

std::shared_ptr<AnswerBytes> AnswerBytes::Copy(std::string_view bytes) {
  std::shared_ptr<AnswerBytes> copy(new (std::nothrow) AnswerBytes);
  if (copy == nullptr || !copy->Reserve(std::max<size_t>(bytes.size(), 1))) {
    return nullptr;
  }
  if (!bytes.empty()) std::memcpy(copy->Room(), bytes.data(), bytes.size());
  copy->Grow(bytes.size());
  return copy;
}

bool AnswerBytes::Append(const char* data, size_t size) {
  while (size > 0) {
    if (RoomLeft() == 0 && !Extend()) return false;
    const size_t piece = std::min(size, RoomLeft());
    std::memcpy(Room(), data, piece);
    Grow(piece);
    data += piece;
    size -= piece;
  }
  return true;
}

}  // namespace mxarc::platform
