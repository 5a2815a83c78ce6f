#ifndef MXARC_PLATFORM_MEMORY_H_
#define MXARC_PLATFORM_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

namespace mxarc::platform {

// The failure of every step that holds an answer in memory, read from a
// file or received, when there is not enough memory for it: running out is
// a failure like any other, never an abort. The commands show it as is.
inline constexpr std::string_view kAnswerTooLarge =
    "The answer is too large to hold in memory";

// The size of a huge page where the system has them (2 MiB on x86-64).
inline constexpr size_t kHugePageSize = size_t{2} << 20;

// From this size on, HugePageAllocator hands out whole huge pages.
inline constexpr size_t kHugePagesFrom = size_t{64} * 1024;

// The bytes HugePageAllocator takes for a block of `size` bytes: where the
// system takes the advice of AdviseHugePages, from kHugePagesFrom on, `size`
// rounded up to whole huge pages; below, and where the advice does nothing,
// `size`. A block that asks for this much from the start uses all it takes.
size_t HugePageBlockSize(size_t size);

// Asks the system to back the whole 2 MiB pages inside [data, data + size)
// with huge pages, for a large block about to be filled for the first time:
// faulting in 4 KiB pages one by one costs more than writing them, and with
// huge pages tens of megabytes take a few dozen faults instead of thousands.
// Only advice: where huge pages are not available nothing changes. Call it
// before the block's pages are first touched.
void AdviseHugePages(void* data, size_t size);

// Asks the system to back [data, data + size) with small pages only, for the
// tail of a block that huge pages would fill with more than it needs. `data`
// starts a huge page. Only advice, like AdviseHugePages.
void KeepSmallPages(void* data, size_t size);

// A block of `size` bytes for an array filled from start to end, in huge
// pages where the system has them: `size` rounded up to whole huge pages,
// starting on a 2 MiB boundary and advised to use huge pages. Unlike a large
// block of HugePageAllocator, whose alignment can cost as much address space
// again, it takes no address space beyond its rounded size, so many such
// blocks cost no more than one array of them all. Nothing when the memory
// runs out. The block goes back through FreeHugePages with the same `size`.
void* AllocateHugePages(size_t size);
void FreeHugePages(void* block, size_t size);

// An allocator for large arrays that are filled from start to end: a block
// of 64 KiB or more takes whole 2 MiB pieces, starts on a 2 MiB boundary and
// is advised to use huge pages before it is touched, so it fills in a few
// faults however it lies in the address space. A fresh 4 KiB page can cost
// more than writing it (on some virtual machines, ten microseconds a page
// against about a hundred for a whole huge page), so even an array of a few
// hundred KiB is worth a huge page of its own. Smaller blocks come from the
// usual heap.
template <typename T>
class HugePageAllocator {
 public:
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>& /*other*/) {}

  T* allocate(size_t n) {
    if (!large(n)) return std::allocator<T>().allocate(n);
    const size_t size = HugePageBlockSize(n * sizeof(T));
    void* block = ::operator new(size, kAlignment);
    AdviseHugePages(block, size);
    return static_cast<T*>(block);
  }

  // Like allocate, but nothing instead of std::bad_alloc when the memory
  // runs out. The block goes back through deallocate.
  static T* TryAllocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) return nullptr;
    if (!large(n)) {
      return static_cast<T*>(::operator new(n * sizeof(T), std::nothrow));
    }
    const size_t size = HugePageBlockSize(n * sizeof(T));
    if (size < n * sizeof(T)) return nullptr;
    void* block = ::operator new(size, kAlignment, std::nothrow);
    if (block != nullptr) AdviseHugePages(block, size);
    return static_cast<T*>(block);
  }

  void deallocate(T* block, size_t n) {
    if (!large(n)) {
      std::allocator<T>().deallocate(block, n);
      return;
    }
    ::operator delete(block, kAlignment);
  }

  friend bool operator==(const HugePageAllocator& /*a*/,
                         const HugePageAllocator& /*b*/) {
    return true;
  }

 private:
  static constexpr std::align_val_t kAlignment{kHugePageSize};
  // Whether `n` elements take kHugePagesFrom bytes or more.
  static bool large(size_t n) {
    return n >= (kHugePagesFrom + sizeof(T) - 1) / sizeof(T);
  }
};

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_MEMORY_H_
