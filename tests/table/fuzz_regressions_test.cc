#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cell_rows.h"
#include "table/result_table.h"

namespace mxarc::table {
namespace {

// A carriage return inside a UTF-8 sequence: the cell shows the sequence
// whole once the carriage return is dropped, so it is measured (and, in a
// heading, upper-cased) whole. Measured byte by byte, "\xD5\r\xAC" counted
// two columns for the one of U+056C, and the data line came out one column
// short of its borders.
TEST(ResultTableFuzzRegressions, JoinsASequenceSplitByACarriageReturn) {
  ResultTable data_table;
  data_table.AddHeader({"T"});
  EXPECT_EQ(
      "+---+\n"
      "| T |\n"
      "+---+\n"
      "| \u056C |\n"
      "| \u00E9 |\n"
      "+---+\n",
      Printed(data_table, {{"\xD5\r\xAC"}, {"\xC3\r\r\xA9"}}));

  ResultTable heading_table;
  heading_table.AddHeader({"\xC3\r\xA9"});
  heading_table.AddFooter({"\xD5\r\xAC"});
  EXPECT_EQ(
      "+---+\n"
      "| \u00C9 |\n"
      "+---+\n"
      "+---+\n"
      "| \u053C |\n"
      "+---+\n",
      Printed(heading_table, {}));
}

}  // namespace
}  // namespace mxarc::table
