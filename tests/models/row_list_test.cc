#include "models/row_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace mxarc::models {
namespace {

// Shaped like a list row: 24 bytes, so no size the memory grows to is a
// whole number of rows.
struct Row {
  int32_t id = 0;
  std::string_view text;
};

using Rows = RowList<Row>;
// Rows in 4 KiB, where the memory starts, and in 64 KiB, from where it is a
// mapping of its own.
constexpr size_t kFirst = 4096 / sizeof(Row);
constexpr size_t kBlock = 65536 / sizeof(Row);

Row rowFor(size_t i) {
  static constexpr std::string_view kTexts[] = {"a", "bc", "", "def"};
  return {static_cast<int32_t>(i * 7 + 1), kTexts[i % 4]};
}

// Every way of reading `rows` gives what std::vector `expected` holds.
void expectSame(const std::vector<Row>& expected, const Rows& rows) {
  ASSERT_EQ(expected.size(), rows.size());
  EXPECT_EQ(expected.empty(), rows.empty());
  size_t i = 0;
  for (const Row& row : rows) {
    ASSERT_LT(i, expected.size());
    ASSERT_EQ(expected[i].id, row.id) << "iterating, row " << i;
    ASSERT_EQ(expected[i].text, row.text) << "iterating, row " << i;
    ++i;
  }
  EXPECT_EQ(expected.size(), i);
  for (i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(expected[i].id, rows[i].id) << "indexing, row " << i;
  }
  EXPECT_EQ(static_cast<std::ptrdiff_t>(expected.size()),
            std::distance(rows.begin(), rows.end()));
}

const size_t kSizes[] = {0,
                         1,
                         kFirst - 1,
                         kFirst,
                         kFirst + 1,
                         kFirst + kBlock - 1,
                         kFirst + kBlock,
                         kFirst + kBlock + 1,
                         kFirst + 3 * kBlock + 5};

// Filled one row at a time, across every size the memory grows through,
// the list reads like a vector filled the same way.
TEST(RowList, ReadsLikeAVector) {
  for (const size_t count : kSizes) {
    SCOPED_TRACE(count);
    std::vector<Row> expected;
    Rows rows;
    for (size_t i = 0; i < count; ++i) {
      expected.push_back(rowFor(i));
      Row& row = rows.emplace_back(rowFor(i));
      ASSERT_EQ(&row, &rows[i]);
    }
    expectSame(expected, rows);
    // Rows are written to in place, through an index and an iterator.
    if (count != 0) {
      rows[count - 1].id = -1;
      expected[count - 1].id = -1;
      (rows.begin() + static_cast<std::ptrdiff_t>(count / 2))->text = "x";
      expected[count / 2].text = "x";
      expectSame(expected, rows);
    }
  }
}

// A move hands the memory over, so the rows keep their addresses.
TEST(RowList, MovesWithoutCopying) {
  for (const size_t count : kSizes) {
    SCOPED_TRACE(count);
    std::vector<Row> expected;
    Rows rows;
    for (size_t i = 0; i < count; ++i) {
      expected.push_back(rowFor(i));
      rows.emplace_back(rowFor(i));
    }
    const Row* first = count == 0 ? nullptr : &rows[0];

    Rows moved(std::move(rows));
    expectSame(expected, moved);
    if (count != 0) {
      EXPECT_EQ(first, &moved[0]);
    }
  }
}

}  // namespace
}  // namespace mxarc::models
