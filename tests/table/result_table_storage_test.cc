/*
 * Checks how a table holds the rows given to AddRow until Render writes them: borrowed and copied
 * texts, rows that end up in different blocks, and copies of a whole table. Each test fills a
 * table, sometimes changes the inputs or the original afterwards, and compares the rendering with
 * the full expected text.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "table/result_table.h"

namespace mxarc::table {
namespace {

// `line` written `count` times.
std::string repeated(std::string_view line, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line;
  return out;
}

TEST(ResultTableStorage, ShowsBorrowedTextsCleanedLikeCopies) {
  const std::string subject = "a\tb\r\nc";
  const std::string received = "2021-10-04 09:15";
  ResultTable table;
  table.AddHeader({"ID", "Subject", "Attachments", "Received"});
  // The borrowed strings are declared before the table and stay unchanged, so they are still there
  // when Render reads them.
  table.AddRow({42, CellValue::Borrowed(subject), CellValue::Borrowed("Yes"),
                CellValue::Borrowed(received)});
  // An empty text and a lone carriage return both show as blanks, and the row still takes one
  // line.
  table.AddRow({-7, CellValue::Borrowed(""), CellValue::Borrowed("No"),
                CellValue::Borrowed("\r")});
  EXPECT_EQ(R"(+----+---------+-------------+------------------+
| ID | SUBJECT | ATTACHMENTS | RECEIVED         |
+----+---------+-------------+------------------+
| 42 | a    b  | Yes         | 2021-10-04 09:15 |
|    | c       |             |                  |
| -7 |         | No          |                  |
+----+---------+-------------+------------------+
)",
            table.Render());
}

// Rows are kept in blocks of growing size (256 cells first); rows that do
// not fit where the last block ends, empty rows and a row longer than a
// block must all come out in order with their own cells.
TEST(ResultTableStorage, KeepsRowsInOrderAcrossBlocks) {
  ResultTable table;
  table.AddHeader({"A"});
  for (int i = 0; i < 255; ++i) table.AddRow({"x"});
  table.AddRow({"yy", "z"});  // one cell left in the first block
  // A row without cells still prints as a line of blanks.
  table.AddRow({});
  table.AddRow({"w", "v", "u"});
  const std::string expected =
      "+----+---+---+\n"
      "| A  |   |   |\n"
      "+----+---+---+\n" +
      repeated("| x  |   |   |\n", 255) +
      "| yy | z |   |\n"
      "|    |   |   |\n"
      "| w  | v | u |\n"
      "+----+---+---+\n";
  EXPECT_EQ(expected, table.Render());
}

TEST(ResultTableStorage, KeepsARowLongerThanABlock) {
  ResultTable table;
  table.AddRow({"b"});
  // 300 cells are more than the 256 of the first block, which the row before has already begun to
  // fill.
  std::vector<CellValue> wide(300, CellValue("a"));
  table.AddRow(wide);
  table.AddRow({"c"});
  const std::string rule = "+" + repeated("---+", 300) + "\n";
  // No header was added, yet a blank header line and the rule below it are printed.
  const std::string expected = rule + "|" + repeated("   |", 300) + "\n" +
                               rule + "| b |" + repeated("   |", 299) + "\n" +
                               "|" + repeated(" a |", 300) + "\n" + "| c |" +
                               repeated("   |", 299) + "\n" + rule;
  EXPECT_EQ(expected, table.Render());
}

TEST(ResultTableStorage, CopiesOfATableShowTheSameCells) {
  ResultTable original;
  std::string text = "kept\tcopy";
  original.AddHeader({"T", "N"});
  original.AddRow({text, uint64_t{18446744073709551615u}});
  // The table must show the text as it was when the row was added.
  text = "changed";
  const ResultTable copy = original;
  // A row added to the original after copying must not turn up in the copy.
  original.AddRow({"later", 1});
  EXPECT_EQ(R"(+--------------+----------------------+
| T            |                    N |
+--------------+----------------------+
| kept    copy | 18446744073709551615 |
+--------------+----------------------+
)",
            copy.Render());
}

}  // namespace
}  // namespace mxarc::table
