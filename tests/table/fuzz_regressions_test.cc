#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "table/result_table.h"
#include "text/east_asian_mode.h"

namespace mxarc::table {
namespace {

// A copy shares the original's text blocks. Both then grew into the same
// free bytes, and the copy's "copy" overwrote the start of the original's
// "original", which printed as "copyinal".
TEST(ResultTableCopy, GrowsApartFromItsOriginal) {
  ResultTable original;
  original.AddRow({"first"});
  ResultTable copy = original;
  original.AddRow({std::string("original")});
  copy.AddRow({std::string("copy")});
  ResultTable assigned;
  assigned = original;
  assigned.AddRow({std::string("assigned")});

  EXPECT_EQ(R"(+----------+
|          |
+----------+
| first    |
| original |
+----------+
)",
            original.Render());
  EXPECT_EQ(R"(+-------+
|       |
+-------+
| first |
| copy  |
+-------+
)",
            copy.Render());
  EXPECT_EQ(R"(+----------+
|          |
+----------+
| first    |
| original |
| assigned |
+----------+
)",
            assigned.Render());
}

// A table moved away from must not write into the blocks it handed over.
TEST(ResultTableCopy, MovedFromTableLeavesTheNewOwnerAlone) {
  ResultTable source;
  source.AddRow({"kept"});
  ResultTable moved = std::move(source);
  moved.AddRow({std::string("next")});
  // Reusing a moved-from table is allowed; it starts over on its own.
  source.AddRow({std::string("other")});

  EXPECT_EQ(R"(+------+
|      |
+------+
| kept |
| next |
+------+
)",
            moved.Render());
}

}  // namespace
}  // namespace mxarc::table
