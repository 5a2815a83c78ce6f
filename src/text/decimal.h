#ifndef MXARC_TEXT_DECIMAL_H_
#define MXARC_TEXT_DECIMAL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mxarc::text {

// Integers in decimal: digits, with a '-' before a negative one, no
// grouping, no leading zeros.

// The most bytes a 64-bit integer takes in decimal.
inline constexpr size_t kMostDecimalBytes = 20;

// How many bytes `value` takes in decimal.
constexpr size_t DecimalSize(int64_t value) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  size_t size = value < 0 ? 2 : 1;
  for (; magnitude >= 10; magnitude /= 10) ++size;
  return size;
}

// Room for any 64-bit integer in decimal.
using DecimalBuffer = std::array<char, kMostDecimalBytes>;

// `value` in decimal, written at the end of `buffer`, two digits a step from
// a table.
inline std::string_view Decimal(int64_t value, DecimalBuffer& buffer) {
  static constexpr std::array<char, 200> kPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  char* const end = buffer.data() + buffer.size();
  char* at = end;
  while (magnitude >= 100) {
    at -= 2;
    std::memcpy(at, &kPairs[2 * (magnitude % 100)], 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    at -= 2;
    std::memcpy(at, &kPairs[2 * magnitude], 2);
  } else {
    *--at = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--at = '-';
  return {at, static_cast<size_t>(end - at)};
}

}  // namespace mxarc::text

#endif  // MXARC_TEXT_DECIMAL_H_
