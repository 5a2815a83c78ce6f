#ifndef MXARC_MODELS_ROW_LIST_H_
#define MXARC_MODELS_ROW_LIST_H_

#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/memory.h"

namespace mxarc::models {

// The rows of a decoded answer, appended one by one and never moved: they
// are kept in blocks that are never reallocated, so a row stays where it was
// made for as long as the list holds it, and a list that grows never copies
// its rows or holds them twice, as an array that doubles does. The first
// block is small and comes from the usual heap, so that a short answer costs
// little; every later one fills a huge page (platform::AllocateHugePages).
// Running out of memory throws std::bad_alloc, as the standard containers do.
template <typename T>
class RowList {
  template <bool kConst>
  class Iterator;

 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  // Rows in the first block: as many as stay below the size from which
  // HugePageAllocator would take a whole huge page.
  static constexpr size_t kFirstBlockRows =
      std::max<size_t>(1, (platform::kHugePagesFrom - 1) / sizeof(T));
  // Rows in every later block: as many as fill a huge page.
  static constexpr size_t kBlockRows =
      std::max<size_t>(1, platform::kHugePageSize / sizeof(T));

  RowList() = default;
  // Delegating, so that a copy that runs out of memory halfway gives back
  // what it took.
  RowList(const RowList& other) : RowList() {
    for (const T& row : other) emplace_back(row);
  }
  RowList(RowList&& other) noexcept
      : blocks_(std::move(other.blocks_)),
        size_(std::exchange(other.size_, 0)),
        free_(std::exchange(other.free_, nullptr)),
        block_end_(std::exchange(other.block_end_, nullptr)) {
    other.blocks_.clear();
  }
  RowList& operator=(const RowList& other) {
    if (this != &other) {
      RowList copy(other);
      swap(copy);
    }
    return *this;
  }
  RowList& operator=(RowList&& other) noexcept {
    if (this != &other) {
      RowList gone(std::move(other));
      swap(gone);
    }
    return *this;
  }
  ~RowList() { clear(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t index) { return *at(index); }
  const T& operator[](size_t index) const { return *at(index); }
  // The first and the last row; the list must not be empty.
  T& front() { return *blocks_[0]; }
  const T& front() const { return *blocks_[0]; }
  T& back() { return free_[-1]; }
  const T& back() const { return free_[-1]; }

  // A new row at the end, made from `args`.
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (free_ == block_end_) addBlock();
    T* const row =
        ::new (static_cast<void*>(free_)) T(std::forward<Args>(args)...);
    ++free_;
    ++size_;
    return *row;
  }

  void push_back(const T& row) { emplace_back(row); }
  void push_back(T&& row) { emplace_back(std::move(row)); }

  // Removes every row and gives back every block.
  void clear() {
    for (size_t block = 0; block < blocks_.size(); ++block) {
      T* const data = blocks_[block];
      const size_t rows = std::min(size_, blockStart(block + 1)) -
                          std::min(size_, blockStart(block));
      std::destroy_n(data, rows);
      freeBlock(block, data);
    }
    blocks_.clear();
    size_ = 0;
    free_ = nullptr;
    block_end_ = nullptr;
  }

  void swap(RowList& other) noexcept {
    blocks_.swap(other.blocks_);
    std::swap(size_, other.size_);
    std::swap(free_, other.free_);
    std::swap(block_end_, other.block_end_);
  }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

 private:
  // The index of the first row of block `block`.
  static constexpr size_t blockStart(size_t block) {
    return block == 0 ? 0 : kFirstBlockRows + (block - 1) * kBlockRows;
  }
  static constexpr size_t blockRows(size_t block) {
    return block == 0 ? kFirstBlockRows : kBlockRows;
  }

  T* at(size_t index) const {
    if (index < kFirstBlockRows) return blocks_[0] + index;
    const size_t rest = index - kFirstBlockRows;
    return blocks_[1 + rest / kBlockRows] + rest % kBlockRows;
  }

  void addBlock() {
    const size_t block = blocks_.size();
    // Room for the block's address first, so that nothing below can fail
    // once the block is taken.
    blocks_.reserve(block + 1);
    T* data = nullptr;
    if (block == 0) {
      data = std::allocator<T>().allocate(kFirstBlockRows);
    } else {
      data =
          static_cast<T*>(platform::AllocateHugePages(kBlockRows * sizeof(T)));
      if (data == nullptr) throw std::bad_alloc();
    }
    blocks_.push_back(data);
    free_ = data;
    block_end_ = data + blockRows(block);
  }

  static void freeBlock(size_t block, T* data) {
    if (block == 0) {
      std::allocator<T>().deallocate(data, kFirstBlockRows);
    } else {
      platform::FreeHugePages(data, kBlockRows * sizeof(T));
    }
  }

  // A position in the list: the list and an index, read through at().
  template <bool kConst>
  class Iterator {
    using List = std::conditional_t<kConst, const RowList, RowList>;

   public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const T*, T*>;
    using reference = std::conditional_t<kConst, const T&, T&>;

    Iterator() = default;
    Iterator(List* list, size_t index) : list_(list), index_(index) {}
    // A row's position, also as one that only reads.
    operator Iterator<true>() const  // NOLINT(google-explicit-constructor)
        requires(!kConst) {
      return {list_, index_};
    }

    reference operator*() const { return *list_->at(index_); }
    pointer operator->() const { return list_->at(index_); }
    reference operator[](difference_type offset) const {
      return *list_->at(index_ + static_cast<size_t>(offset));
    }

    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++index_;
      return was;
    }
    Iterator& operator--() {
      --index_;
      return *this;
    }
    Iterator operator--(int) {
      Iterator was = *this;
      --index_;
      return was;
    }
    Iterator& operator+=(difference_type offset) {
      index_ += static_cast<size_t>(offset);
      return *this;
    }
    Iterator& operator-=(difference_type offset) {
      index_ -= static_cast<size_t>(offset);
      return *this;
    }
    friend Iterator operator+(Iterator it, difference_type offset) {
      return it += offset;
    }
    friend Iterator operator+(difference_type offset, Iterator it) {
      return it += offset;
    }
    friend Iterator operator-(Iterator it, difference_type offset) {
      return it -= offset;
    }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) -
             static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.index_ == b.index_;
    }
    friend std::strong_ordering operator<=>(const Iterator& a,
                                            const Iterator& b) {
      return a.index_ <=> b.index_;
    }

   private:
    List* list_ = nullptr;
    size_t index_ = 0;
  };

  // The blocks in order: the first holds kFirstBlockRows rows, every later
  // one kBlockRows. Only the last one has room left.
  std::vector<T*> blocks_;
  size_t size_ = 0;
  // Where the next row goes, and the end of the last block.
  T* free_ = nullptr;
  T* block_end_ = nullptr;
};

}  // namespace mxarc::models

#endif  // MXARC_MODELS_ROW_LIST_H_
