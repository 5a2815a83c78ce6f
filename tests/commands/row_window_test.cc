/*
 * Checks SelectRows against a table of row counts, skips and limits, comparing the half-open range
 * [First, Last) it returns. The cases run from empty input through ordinary windows to the 64-bit
 * edge, where skip plus limit would not fit in int64_t.
 */
#include "commands/row_window.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace mxarc::commands {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
// With a 64-bit size_t this count exceeds kMax + kMax by one, so skip and limit can both be kMax
// and the window still ends inside the rows.
constexpr size_t kHuge = std::numeric_limits<size_t>::max();

TEST(SelectRows, KeepsTheRowsThatSkipAndLimitSelect) {
  struct Case {
    size_t count;
    int64_t skip;
    int64_t limit;
    size_t first;
    size_t last;
  };
  // With 5 rows, skip 1 and limit 3 give [1, 4), while limit 5 would end at 6 and is cut to 5.
  // Skipping past the end gives the empty window [5, 5).
  const Case cases[] = {
      // Nothing to select from.
      {0, 0, 0, 0, 0},
      {0, 1, 1, 0, 0},
      {0, kMax, kMax, 0, 0},
      // 0 and below select everything.
      {5, 0, 0, 0, 5},
      {5, -1, -1, 0, 5},
      {5, kMin, kMin, 0, 5},
      // Ordinary windows.
      {5, 2, 0, 2, 5},
      {5, 0, 2, 0, 2},
      {5, 1, 3, 1, 4},
      {5, 1, 4, 1, 5},
      {5, 1, 5, 1, 5},
      // Skipping everything, exactly and far past the end.
      {5, 4, 0, 4, 5},
      {5, 5, 0, 5, 5},
      {5, 6, 3, 5, 5},
      {5, kMax, kMax, 5, 5},
      // Limits at the 64-bit edge never overflow the window's end.
      {5, 0, kMax, 0, 5},
      {5, 3, kMax, 3, 5},
      {kHuge, 0, kMax, 0, static_cast<size_t>(kMax)},
      {kHuge, kMax, kMax, static_cast<size_t>(kMax), 18446744073709551614u},
      {kHuge, kMax, 0, static_cast<size_t>(kMax), kHuge},
      {kHuge, kMax, 1, static_cast<size_t>(kMax),
       static_cast<size_t>(kMax) + 1},
      {kHuge, 1, kMin, 1, kHuge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + ", skip " +
                 std::to_string(c.skip) + ", limit " + std::to_string(c.limit));
    const RowWindow window = SelectRows(c.count, c.skip, c.limit);
    EXPECT_EQ(c.first, window.First);
    EXPECT_EQ(c.last, window.Last);
  }
}

}  // namespace
}  // namespace mxarc::commands
