#ifndef MXARC_MODELS_SHORT_TEXT_H_
#define MXARC_MODELS_SHORT_TEXT_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <limits>
#include <string_view>

namespace mxarc::models {

// A view of a text of at most kMaxSize bytes in 12 bytes with 4-byte
// alignment, so that a record of one next to a 4-byte field takes 16 bytes
// where a std::string_view would make it 24. It reads and compares like the
// std::string_view it converts to; like one, it owns nothing.
class ShortText {
 public:
  static constexpr size_t kMaxSize = std::numeric_limits<uint32_t>::max();

  // Whether `text` can be viewed by a ShortText. A text that cannot is one
  // of more than 4 GiB, which only a 64-bit build can hold at all.
  static constexpr bool Fits(std::string_view text) {
    if constexpr (sizeof(size_t) > sizeof(uint32_t)) {
      return text.size() <= kMaxSize;
    } else {
      return true;
    }
  }

  ShortText() = default;
  // Implicit, like the conversion back, so that a field of this type is
  // set and read like a std::string_view. `text` must fit (see Fits).
  ShortText(std::string_view text) : size_(static_cast<uint32_t>(text.size())) {
    assert(Fits(text));
    const char* const at = text.data();
    std::memcpy(data_, &at, sizeof(at));
  }

  const char* data() const {
    const char* at = nullptr;
    std::memcpy(&at, data_, sizeof(at));
    return at;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  operator std::string_view() const { return {data(), size_}; }
  // Compared as the texts they view, either way round.
  friend bool operator==(const ShortText& a, const ShortText& b) {
    return std::string_view(a) == std::string_view(b);
  }
  friend bool operator==(const ShortText& a, std::string_view b) {
    return std::string_view(a) == b;
  }

 private:
  uint32_t size_ = 0;
  // The pointer, which would otherwise align the whole to 8 bytes and pad
  // it to 16; copied in and out with memcpy, which compilers turn into one
  // unaligned load or store.
  alignas(uint32_t) unsigned char data_[sizeof(const char*)] = {};
};

static_assert(sizeof(ShortText) == sizeof(uint32_t) + sizeof(const char*));
static_assert(alignof(ShortText) == alignof(uint32_t));

}  // namespace mxarc::models

#endif  // MXARC_MODELS_SHORT_TEXT_H_
