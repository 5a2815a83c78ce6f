#ifndef MXARC_PLATFORM_MEMORY_H_
#define MXARC_PLATFORM_MEMORY_H_

#include <cstddef>
#include <memory>
#include <string_view>

namespace mxarc::platform {

// The failure of every step that holds an answer in memory, read from a
// file or received, when there is not enough memory for it: running out is
// a failure like any other, never an abort. The commands show it as is.
inline constexpr std::string_view kAnswerTooLarge =
    "The answer is too large to hold in memory";

// Whether `bytes` more memory could be had now: a block that large is taken
// from the heap and given back at once, never written. For a step that
// hands control to code which does not survive running out.
bool CanTake(size_t bytes);

// The memory of one array that is filled from its start and may grow while
// it is: the bytes of an answer as they are read, and the rows decoded from
// them. This is the one place that decides how the program holds large
// amounts of memory:
// - a block below 64 KiB comes from the usual heap;
// - a larger one is a mapping of its own. On Linux it is taken in whole
//   2 MiB pieces and advised to use huge pages, so that tens of megabytes
//   fill in a few dozen page faults instead of thousands, and it grows by
//   moving its pages (mremap), never by copying its bytes. On Windows it
//   lies in address space set aside ahead (4 GiB, or twice what outgrew it)
//   and grows by committing only its new pages.
// So a block that grows never stands beside a copy of itself. No step
// throws; one that needs more memory than is left fails with nothing
// changed.
class GrowingMemory {
 public:
  GrowingMemory() = default;
  ~GrowingMemory();
  GrowingMemory(GrowingMemory&& other) noexcept;
  GrowingMemory(const GrowingMemory&) = delete;
  GrowingMemory& operator=(const GrowingMemory&) = delete;

  char* data() const { return data_; }
  size_t capacity() const { return capacity_; }

  // Room for at least `capacity` bytes, keeping the first `used` bytes (at
  // most capacity()), for an array that will hold about that much. False,
  // with nothing changed, when there is not enough memory.
  [[nodiscard]] bool Reserve(size_t capacity, size_t used);

  // More room for an array whose final size is not known ahead (a pipe, an
  // answer without a length, rows as they come), keeping the first `used`
  // bytes: twice as much, from 4 KiB, below 64 KiB; a quarter more above.
  // False, with nothing changed, when there is not enough memory.
  [[nodiscard]] bool Extend(size_t used);

 private:
  // Gives the block back; the platform's half.
  void release();
  // Replaces the block with one of at least `capacity` bytes; the
  // platform's half of Reserve and Extend. `exact` when the caller knows it
  // needs just `capacity` bytes (a file of that size), rather than room to
  // grow into.
  bool resize(size_t capacity, size_t used, bool exact);

  char* data_ = nullptr;
  size_t capacity_ = 0;
  // Whether data_ is a mapping of its own rather than a block of the heap.
  bool mapped_ = false;
  // The address space set aside for a mapping to grow into, where it grows
  // in place (Windows); unused where it grows by moving its pages.
  [[maybe_unused]] size_t reserved_ = 0;
};

// The bytes of one answer: a file read whole, or a service's body as it
// arrives. Records decoded from it view into it and keep it alive; the
// decoder writes a decoded text over the markup it was read from, so the
// bytes are not constant.
class AnswerBytes {
 public:
  AnswerBytes() = default;
  AnswerBytes(const AnswerBytes&) = delete;
  AnswerBytes& operator=(const AnswerBytes&) = delete;

  // A copy of `bytes`, or null when the memory runs out.
  static std::shared_ptr<AnswerBytes> Copy(std::string_view bytes);

  std::string_view view() const { return {memory_.data(), size_}; }

  // Room for `capacity` bytes in all; false when the memory runs out.
  [[nodiscard]] bool Reserve(size_t capacity) {
    return capacity <= memory_.capacity() || memory_.Reserve(capacity, size_);
  }
  // More room for input whose size is not known ahead (GrowingMemory::
  // Extend); false when the memory runs out.
  [[nodiscard]] bool Extend() { return memory_.Extend(size_); }
  // Appends [data, data + size), extending as often as it takes; false when
  // the memory runs out, with the bytes that fitted kept.
  [[nodiscard]] bool Append(const char* data, size_t size);

  // Where the next bytes go, how many fit there, and taking `filled` of
  // them, for a reader that fills the room itself.
  char* Room() { return memory_.data() + size_; }
  size_t RoomLeft() const { return memory_.capacity() - size_; }
  void Grow(size_t filled) { size_ += filled; }

 private:
  GrowingMemory memory_;
  size_t size_ = 0;
};

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_MEMORY_H_
