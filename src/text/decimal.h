#ifndef MXARC_TEXT_DECIMAL_H_
#define MXARC_TEXT_DECIMAL_H_

#include <array>
#include <bit>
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

namespace decimal_internal {

// `value` in decimal by the steps of a table, two digits a step.
inline std::string_view ByPairs(int64_t value, DecimalBuffer& buffer) {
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

// `value` (below 100,000,000) in decimal, its eight digits worked out side
// by side in one word: split into two halves of four digits, each half
// into two pairs, each pair into two digits (division by multiplication,
// exact for these ranges), then the leading zeros dropped. Little-endian
// only: the first digit is the word's lowest byte.
inline std::string_view ByWord(uint32_t value, DecimalBuffer& buffer) {
  const uint64_t halves = (value / 10000) | (uint64_t{value % 10000} << 32);
  const uint64_t hundreds = ((halves * 5243) >> 19) & 0x0000007F0000007F;
  const uint64_t pairs = hundreds | ((halves - 100 * hundreds) << 16);
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
  const uint64_t digits = tens | ((pairs - 10 * tens) << 8);
  const uint64_t ascii = digits + 0x3030303030303030;
  char* const end = buffer.data() + buffer.size();
  std::memcpy(end - 8, &ascii, 8);
  // The size from comparisons of the value, not from the digits: where the
  // next piece of output goes depends on it, and comparisons give it long
  // before the multiplications are done.
  const size_t size =
      value >= 10000
          ? (value >= 1000000 ? (value >= 10000000 ? 8 : 7)
                              : (value >= 100000 ? 6 : 5))
          : (value >= 100 ? (value >= 1000 ? 4 : 3) : (value >= 10 ? 2 : 1));
  return {end - size, size};
}

}  // namespace decimal_internal

// `value` in decimal, written at the end of `buffer`. Ids and counts of
// fewer than nine digits are worked out a word at a time.
inline std::string_view Decimal(int64_t value, DecimalBuffer& buffer) {
  if constexpr (std::endian::native == std::endian::little) {
    if (value >= 0 && value < 100000000) {
      return decimal_internal::ByWord(static_cast<uint32_t>(value), buffer);
    }
  }
  return decimal_internal::ByPairs(value, buffer);
}

}  // namespace mxarc::text

#endif  // MXARC_TEXT_DECIMAL_H_
