#include "table/result_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "text/east_asian_mode.h"

namespace mxarc::table {
namespace {

// Keeps what is written to standard output, write by write; can fail every
// write from a given one on.
class RecordingConsole : public platform::Console {
 public:
  Result<void> Write(platform::Stream stream, std::string_view bytes) override {
    if (stream != platform::Stream::kOut) {
      err_writes.emplace_back(bytes);
      return {};
    }
    if (out_writes.size() + failed >= fail_from) {
      ++failed;
      return Error("write stdout: Broken pipe");
    }
    out_writes.emplace_back(bytes);
    return {};
  }
  std::optional<unsigned> OutputCodePage() override { return std::nullopt; }
  void EnableVirtualTerminal() override {}

  std::string Out() const {
    std::string all;
    for (const std::string& w : out_writes) all += w;
    return all;
  }

  std::vector<std::string> out_writes;
  std::vector<std::string> err_writes;
  size_t fail_from = std::numeric_limits<size_t>::max();
  size_t failed = 0;
};

ResultTable ListTable(
    std::initializer_list<std::pair<int32_t, const char*>> rows) {
  ResultTable table;
  table.AddHeader({"ID", "Received"});
  for (const auto& [id, received] : rows) table.AddRow({id, received});
  table.AddFooter({"Total:", static_cast<ptrdiff_t>(rows.size())});
  return table;
}

ResultTable ViewTable(std::int32_t id, std::string_view subject,
                      std::string_view attachments) {
  ResultTable table;
  table.AddHeader({"ID", "From", "To", "Subject", "Attachments", "Received"});
  table.AddRow({id, "sender-1", "recipient-1", subject, attachments,
                "2021-10-04 09:15"});
  return table;
}

TEST(ResultTable, PrintsListWithRowsAndTotal) {
  const ResultTable table =
      ListTable({{7, "2021-10-04 09:15"}, {12345, "2021-10-05 17:42:09"}});
  EXPECT_EQ(R"(+--------+---------------------+
|     ID | RECEIVED            |
+--------+---------------------+
|      7 | 2021-10-04 09:15    |
|  12345 | 2021-10-05 17:42:09 |
+--------+---------------------+
| TOTAL: | 2                   |
+--------+---------------------+
)",
            table.Render());
}

TEST(ResultTable, PrintsEmptyListWithEveryColumnRightAligned) {
  EXPECT_EQ(R"(+--------+----------+
|     ID | RECEIVED |
+--------+----------+
+--------+----------+
| TOTAL: |        0 |
+--------+----------+
)",
            ListTable({}).Render());
}

TEST(ResultTable, PrintsViewRow) {
  EXPECT_EQ(
      R"(+----+----------+-------------+------------------+-------------+------------------+
| ID | FROM     | TO          | SUBJECT          | ATTACHMENTS | RECEIVED         |
+----+----------+-------------+------------------+-------------+------------------+
| 42 | sender-1 | recipient-1 | Quarterly report | Yes         | 2021-10-04 09:15 |
+----+----------+-------------+------------------+-------------+------------------+
)",
      ViewTable(42, "Quarterly report", "Yes").Render());
}

TEST(ResultTable, SplitsCrLfInsideCellOverTwoLines) {
  EXPECT_EQ(
      R"(+----+----------+-------------+------------------+-------------+------------------+
| ID | FROM     | TO          | SUBJECT          | ATTACHMENTS | RECEIVED         |
+----+----------+-------------+------------------+-------------+------------------+
| 42 | sender-1 | recipient-1 | Quarterly report | No          | 2021-10-04 09:15 |
|    |          |             | for review       |             |                  |
+----+----------+-------------+------------------+-------------+------------------+
)",
      ViewTable(42, "Quarterly report\r\nfor review", "No").Render());
}

TEST(ResultTable, PrintsEmptyViewAsFourLines) {
  ResultTable table;
  table.AddHeader({"ID", "From", "To", "Subject", "Attachments", "Received"});
  EXPECT_EQ(R"(+----+------+----+---------+-------------+----------+
| ID | FROM | TO | SUBJECT | ATTACHMENTS | RECEIVED |
+----+------+----+---------+-------------+----------+
+----+------+----+---------+-------------+----------+
)",
            table.Render());
}

TEST(ResultTable, WidensIdColumnForSevenDigitsAndNegativeIds) {
  const ResultTable table =
      ListTable({{1234567, "2021-10-04 09:15"}, {-42, "x"}});
  EXPECT_EQ(R"(+---------+------------------+
|      ID | RECEIVED         |
+---------+------------------+
| 1234567 | 2021-10-04 09:15 |
|     -42 | x                |
+---------+------------------+
|  TOTAL: | 2                |
+---------+------------------+
)",
            table.Render());
}

TEST(ResultTable, PrintsEveryIntegerInFull) {
  ResultTable table;
  table.AddHeader({"n"});
  table.AddRow({std::numeric_limits<int64_t>::min()});
  table.AddRow({std::numeric_limits<int32_t>::max()});
  table.AddRow({std::numeric_limits<uint64_t>::max()});
  table.AddRow({0});
  table.AddRow({short{-7}});
  EXPECT_EQ(R"(+----------------------+
|                    N |
+----------------------+
| -9223372036854775808 |
|           2147483647 |
| 18446744073709551615 |
|                    0 |
|                   -7 |
+----------------------+
)",
            table.Render());
}

TEST(ResultTable, ExpandsTabsAndKeepsEmptyCells) {
  ResultTable table;
  table.AddHeader({"ID", "Subject", "Note"});
  table.AddRow({1, "a\tb", ""});
  table.AddRow({2, "", ""});
  EXPECT_EQ(R"(+----+---------+------+
| ID | SUBJECT | NOTE |
+----+---------+------+
|  1 | a    b  |      |
|  2 |         |      |
+----+---------+------+
)",
            table.Render());
}

TEST(ResultTable, GivesTrailingLineFeedAnEmptyLine) {
  ResultTable table;
  table.AddHeader({"ID", "Subject"});
  table.AddRow({1, "hello\n"});
  table.AddRow({2, "\n\nthird"});
  EXPECT_EQ(R"(+----+---------+
| ID | SUBJECT |
+----+---------+
|  1 | hello   |
|    |         |
|  2 |         |
|    |         |
|    | third   |
+----+---------+
)",
            table.Render());
}

TEST(ResultTable, SplitsMultiLineHeaderAndFooter) {
  ResultTable table;
  table.AddHeader({"Id", "first\nsecond"});
  table.AddRow({5, "x"});
  table.AddFooter({"sum\r\nall", 5});
  EXPECT_EQ(R"(+-----+--------+
|  ID | FIRST  |
|     | SECOND |
+-----+--------+
|   5 | x      |
+-----+--------+
| SUM | 5      |
| ALL |        |
+-----+--------+
)",
            table.Render());
}

TEST(ResultTable, SplitsAFooterWhenNoOtherCellHasALineFeed) {
  ResultTable table;
  table.AddHeader({"Name", "N"});
  table.AddRow({"x", 1});
  table.AddFooter({"to\ntal", 1});
  EXPECT_EQ(R"(+------+---+
| NAME | N |
+------+---+
| x    | 1 |
+------+---+
| TO   | 1 |
| TAL  |   |
+------+---+
)",
            table.Render());
}

TEST(ResultTable, MeasuresWideAndCombiningCharacters) {
  ResultTable table;
  table.AddHeader({"ID", "Subject"});
  table.AddRow({1, "日本語"});
  table.AddRow({2, "e\u0301"});
  table.AddRow({3, "Привет"});
  table.AddRow({4, "bad \xff byte"});
  EXPECT_EQ(R"(+----+------------+
| ID | SUBJECT    |
+----+------------+
|  1 | 日本語     |
|  2 | e)"
            "\u0301"
            R"(          |
|  3 | Привет     |
|  4 | bad )"
            "\xff"
            R"( byte |
+----+------------+
)",
            table.Render());
}

// Widths measured once are used again when the row is written, in the order
// the cells came, across a row of several lines and a cleaned text.
TEST(ResultTable, WritesEachCellAtTheWidthItWasMeasuredAt) {
  ResultTable table;
  table.AddHeader({"ID", "Text", "More"});
  table.AddRow({1, "日本\nx", "\u00E9"});
  table.AddRow({2, "ab", "日"});
  table.AddRow({3, "\t\u00FC", "c"});
  table.AddRow({4, "\u00E9\u00E9", "日本"});
  EXPECT_EQ(
      "+----+-------+------+\n"
      "| ID | TEXT  | MORE |\n"
      "+----+-------+------+\n"
      "|  1 | 日本  | \u00E9    |\n"
      "|    | x     |      |\n"
      "|  2 | ab    | 日   |\n"
      "|  3 |     \u00FC | c    |\n"
      "|  4 | \u00E9\u00E9    | 日本 |\n"
      "+----+-------+------+\n",
      table.Render());
}

// Kinds are kept two bits a text, 32 to a word: a text past printable ASCII
// that comes after many plain ones, words later, is still written at its
// width, and so are the plain ones after it.
TEST(ResultTable, WritesTextsPastManyPlainOnesAtTheirWidth) {
  ResultTable table;
  table.AddHeader({"T"});
  std::string expected = "+-------+\n| T     |\n+-------+\n";
  for (int i = 0; i < 70; ++i) {
    table.AddRow({"ab"});
    expected += "| ab    |\n";
  }
  table.AddRow({"日本"});
  table.AddRow({"\tc"});
  table.AddRow({"ab"});
  expected += "| 日本  |\n|     c |\n| ab    |\n+-------+\n";
  EXPECT_EQ(expected, table.Render());
}

TEST(ResultTable, CountsCyrillicTwiceInEastAsianMode) {
  struct Case {
    text::EastAsianMode mode;
    std::string_view expected;
  };
  const Case cases[] = {
      {text::EastAsianMode::kOff, R"(+----+---------+
| ID | SUBJECT |
+----+---------+
|  1 | Спасо   |
|  2 | 日本    |
+----+---------+
)"},
      {text::EastAsianMode::kOn, R"(+----+------------+
| ID | SUBJECT    |
+----+------------+
|  1 | Спасо |
|  2 | 日本       |
+----+------------+
)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode == text::EastAsianMode::kOn ? "on" : "off");
    ResultTable table(c.mode);
    table.AddHeader({"ID", "Subject"});
    table.AddRow({1, "Спасо"});
    table.AddRow({2, "日本"});
    EXPECT_EQ(c.expected, table.Render());
  }
}

TEST(ResultTable, MeasuresEscapeRunsAsNothingAndNeverUpperCasesThem) {
  ResultTable table;
  table.AddHeader({"ID", "\x1b[1mSubject\x1b[0m"});
  table.AddRow({1, "\x1b[31mred\x1b[0m"});
  table.AddRow({2, "plain text"});
  table.AddFooter({"total:", "\x1b[32mall\x1b[0m"});
  EXPECT_EQ(
      "+--------+------------+\n"
      "|     ID | \x1b[1mSUBJECT\x1b[0m    |\n"
      "+--------+------------+\n"
      "|      1 | \x1b[31mred\x1b[0m        |\n"
      "|      2 | plain text |\n"
      "+--------+------------+\n"
      "| TOTAL: | \x1b[32mALL\x1b[0m        |\n"
      "+--------+------------+\n",
      table.Render());
}

// Printable ASCII is measured by its length when the cell is stored; every
// byte that is not (DEL, controls, escapes, tabs, carriage returns, line
// feeds, UTF-8) must still be measured by the display rules, whether the
// cell is copied or borrowed.
TEST(ResultTable, MeasuresOnlyPrintableAsciiByItsLength) {
  struct Case {
    std::string_view text;
    size_t width;
  };
  static const Case cases[] = {
      {" ~", 2},
      {"a\x7F!", 2},
      {"\x1b[1mab\x1b[0m", 2},
      {"ab\x1b", 2},
      {"a\tb", 6},
      {"a\rb", 2},
      {"a\nbcd", 3},
      {"\x01x\x1F", 1},
      {"\xC3\xA9", 1},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4},
      {"0123456789abcdef!", 17},
      {"0123456789abcde\x7F", 15},
  };
  for (const Case& c : cases) {
    for (const bool borrowed : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "text: " << c.text << ", borrowed: " << borrowed);
      ResultTable table;
      table.AddHeader({""});
      table.AddRow(
          {borrowed ? CellValue::Borrowed(c.text) : CellValue(c.text)});
      const std::string rendered = table.Render();
      EXPECT_EQ("+" + std::string(c.width + 2, '-') + "+",
                rendered.substr(0, rendered.find('\n')));
    }
  }
}

TEST(ResultTable, KeepsDataCellCaseAndUpperCasesBeyondAscii) {
  ResultTable table;
  table.AddHeader({"Größe", "straße", "ǆ"});
  table.AddRow({"Yes", "No", "ǆ"});
  table.AddFooter({"née", "µ", "x"});
  EXPECT_EQ(R"(+-------+--------+---+
| GRÖßE | STRAßE | Ǆ |
+-------+--------+---+
| Yes   | No     | ǆ |
+-------+--------+---+
| NÉE   | Μ      | X |
+-------+--------+---+
)",
            table.Render());
}

TEST(ResultTable, JudgesNumericColumnsOnDataRowsOnly) {
  ResultTable table;
  table.AddHeader({"Number", "Mixed", "Text"});
  table.AddRow({1, 2, "a"});
  table.AddRow({10, "b", "c"});
  table.AddFooter({"all", 3, 4});
  EXPECT_EQ(R"(+--------+-------+------+
| NUMBER | MIXED | TEXT |
+--------+-------+------+
|      1 | 2     | a    |
|     10 | b     | c    |
+--------+-------+------+
|    ALL | 3     | 4    |
+--------+-------+------+
)",
            table.Render());
}

TEST(ResultTable, FillsShortRowsWithEmptyCells) {
  ResultTable table;
  table.AddHeader({"A", "B"});
  table.AddRow({1});
  table.AddRow({2, 3, "extra"});
  table.AddFooter({});
  EXPECT_EQ(R"(+---+---+-------+
| A | B |       |
+---+---+-------+
| 1 |   |       |
| 2 | 3 | extra |
+---+---+-------+
|   |   |       |
+---+---+-------+
)",
            table.Render());
}

TEST(ResultTable, ReplacesHeaderAndFooterWhenAddedAgain) {
  ResultTable table;
  table.AddHeader({"old"});
  table.AddFooter({"old footer"});
  table.AddHeader({"new"});
  table.AddRow({"x"});
  table.AddFooter({"end"});
  EXPECT_EQ(R"(+-----+
| NEW |
+-----+
| x   |
+-----+
| END |
+-----+
)",
            table.Render());
}

TEST(ResultTable, PrintsNothingWithoutColumns) {
  ResultTable empty;
  EXPECT_EQ("", empty.Render());
  ResultTable no_cells;
  no_cells.AddHeader({});
  no_cells.AddRow({});
  EXPECT_EQ("", no_cells.Render());
  RecordingConsole console;
  empty.Print(console);
  EXPECT_EQ("", console.Out());
}

TEST(ResultTable, TakesRowsFromSpans) {
  ResultTable table;
  const std::vector<CellValue> header = {"ID", "Received"};
  table.AddHeader(header);
  std::string received = "2021-10-04";
  const std::vector<CellValue> row = {3, received};
  table.AddRow(row);
  received = "overwritten";  // the table keeps its own copy
  EXPECT_EQ(R"(+----+------------+
| ID | RECEIVED   |
+----+------------+
|  3 | 2021-10-04 |
+----+------------+
)",
            table.Render());
}

TEST(ResultTable, PrintWritesTheRenderedBytesToStandardOutput) {
  const ResultTable table =
      ListTable({{7, "2021-10-04 09:15"}, {12345, "2021-10-05 17:42:09"}});
  RecordingConsole console;
  table.Print(console);
  EXPECT_EQ(table.Render(), console.Out());
  EXPECT_EQ(1u, console.out_writes.size());
  EXPECT_TRUE(console.err_writes.empty());
}

TEST(ResultTable, PrintWritesLongTablesCompletelyInPieces) {
  ResultTable table;
  table.AddHeader({"ID", "Received"});
  for (int32_t id = 0; id < 20000; ++id) {
    table.AddRow({id, "2021-10-05 17:42:09"});
  }
  table.AddFooter({"Total:", 20000});
  RecordingConsole console;
  table.Print(console);
  const std::string out = console.Out();
  EXPECT_GT(console.out_writes.size(), 1u);
  EXPECT_EQ(table.Render(), out);
  EXPECT_EQ(
      "+--------+---------------------+\n"
      "|     ID | RECEIVED            |\n"
      "+--------+---------------------+\n"
      "|      0 | 2021-10-05 17:42:09 |\n",
      out.substr(0, 4 * 33));
  EXPECT_EQ(
      "|  19999 | 2021-10-05 17:42:09 |\n"
      "+--------+---------------------+\n"
      "| TOTAL: | 20000               |\n"
      "+--------+---------------------+\n",
      out.substr(out.size() - 4 * 33));
}

TEST(ResultTable, PrintStopsQuietlyAfterFailedWrite) {
  ResultTable table;
  table.AddHeader({"ID", "Received"});
  for (int32_t id = 0; id < 20000; ++id) {
    table.AddRow({id, "2021-10-05 17:42:09"});
  }
  RecordingConsole console;
  console.fail_from = 1;
  table.Print(console);
  EXPECT_EQ(1u, console.out_writes.size());
  EXPECT_EQ(1u, console.failed);
  EXPECT_TRUE(console.err_writes.empty());
}

}  // namespace
}  // namespace mxarc::table
