#include "text/decimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace mxarc::text {
namespace {

std::string plain(int64_t value) {
  char out[32];
  const auto result = std::to_chars(out, out + sizeof out, value);
  return std::string(out, result.ptr);
}

// Every value of up to five digits, and the edges of every digit count up
// to the 64-bit limits, on both ways of writing: the word at a time and by
// pairs.
TEST(Decimal, WritesWhatToCharsWrites) {
  std::vector<int64_t> values;
  for (int64_t v = 0; v < 100000; ++v) values.push_back(v);
  for (int64_t power = 10;; power *= 10) {
    for (const int64_t v : {power - 1, power, power + 1, 3 * power + 7}) {
      values.push_back(v);
      values.push_back(-v);
    }
    if (power > INT64_MAX / 10) break;
  }
  for (const int64_t v :
       {int64_t{12345678}, int64_t{87654321}, int64_t{99999999},
        int64_t{100000000}, int64_t{-1}, INT64_MAX, INT64_MIN}) {
    values.push_back(v);
  }
  DecimalBuffer buffer;
  for (const int64_t v : values) {
    ASSERT_EQ(Decimal(v, buffer), plain(v)) << v;
    ASSERT_EQ(decimal_internal::ByPairs(v, buffer), plain(v)) << v;
    ASSERT_EQ(DecimalSize(v), plain(v).size()) << v;
  }
}

// The word at a time over a sweep of every eight-digit pattern's edges:
// each digit position at 0, 1, 5 and 9 with the others kept.
TEST(Decimal, WordAtATimeHoldsForEveryDigitPosition) {
  DecimalBuffer buffer;
  for (uint32_t base : {0u, 11111111u, 99999999u, 10203040u, 90807060u}) {
    for (uint32_t place = 1; place <= 10000000; place *= 10) {
      const uint32_t digit = base / place % 10;
      for (const uint32_t d : {0u, 1u, 5u, 9u}) {
        const uint32_t v = base - digit * place + d * place;
        ASSERT_EQ(decimal_internal::ByWord(v, buffer), plain(v)) << v;
      }
    }
  }
}

}  // namespace
}  // namespace mxarc::text
