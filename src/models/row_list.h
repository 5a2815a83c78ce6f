#ifndef MXARC_MODELS_ROW_LIST_H_
#define MXARC_MODELS_ROW_LIST_H_

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/memory.h"

namespace mxarc::models {

// The rows of a decoded answer, one after another in one array that grows
// without being copied (platform::GrowingMemory), so that a list of a
// million rows is never held twice while it grows. Rows are plain values:
// views and numbers, copied as bytes. Running out of memory throws
// std::bad_alloc, as the standard containers do.
template <typename T>
class RowList {
  static_assert(std::is_trivially_copyable_v<T> &&
                std::is_trivially_destructible_v<T>);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  RowList() = default;
  RowList(RowList&& other) noexcept
      : memory_(std::move(other.memory_)),
        size_(std::exchange(other.size_, 0)) {}
  RowList(const RowList&) = delete;
  RowList& operator=(const RowList&) = delete;
  ~RowList() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t index) { return data()[index]; }
  const T& operator[](size_t index) const { return data()[index]; }
  T& back() { return data()[size_ - 1]; }

  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

  // A new row at the end, made from `args`. Rows made before may move.
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if ((size_ + 1) * sizeof(T) > memory_.capacity() &&
        !memory_.Extend(size_ * sizeof(T))) {
      throw std::bad_alloc();
    }
    T* const row = ::new (static_cast<void*>(data() + size_))
        T(std::forward<Args>(args)...);
    ++size_;
    return *row;
  }
  void push_back(const T& row) { emplace_back(row); }

 private:
  T* data() const { return reinterpret_cast<T*>(memory_.data()); }

  platform::GrowingMemory memory_;
  size_t size_ = 0;
};

}  // namespace mxarc::models

#endif  // MXARC_MODELS_ROW_LIST_H_
