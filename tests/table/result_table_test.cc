/*
 * Pins down the exact text of printed tables: alignment, column widths, cells of several lines,
 * tabs, upper-casing and the size of single writes. Layout tests give a ResultTable its header and
 * footer, pass the data rows to Printed and compare the result with a table spelt out in full.
 * Tests about how the output leaves the table call Print with a RecordingConsole, which keeps the
 * writes apart and can be set to fail. NotingRows sits between a table and its rows and records
 * what is asked of them.
 */
#include "table/result_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cell_rows.h"
#include "text/east_asian_mode.h"
#include "text/width.h"

namespace mxarc::table {
namespace {

// The most bytes one write to standard output may carry.
constexpr size_t kMostWrite = size_t{64} * 1024;

// Keeps what is written to standard output, write by write; can fail every
// write from a given one on.
class RecordingConsole : public platform::Console {
 public:
  Result<void> Write(platform::Stream stream, std::string_view bytes) override {
    // Writes to any other stream are kept apart and never fail, so a test can tell that nothing
    // was reported there.
    if (stream != platform::Stream::kOut) {
      err_writes.emplace_back(bytes);
      return {};
    }
    // The sum counts the earlier writes to standard output, kept or failed, and so is the
    // zero-based number of this one. With fail_from at 1, write 0 is kept, and write 1 and those
    // after it fail.
    if (out_writes.size() + failed >= fail_from) {
      ++failed;
      return Error("write stdout: Broken pipe");
    }
    out_writes.emplace_back(bytes);
    return {};
  }
  std::optional<unsigned> OutputCodePage() override { return std::nullopt; }
  void EnableVirtualTerminal() override {}

  // Joins the writes, so a test can compare the text without knowing where the pieces end.
  std::string Out() const {
    std::string all;
    for (const std::string& w : out_writes) all += w;
    return all;
  }

  // One entry for each write that succeeded, which lets tests check the number and size of writes.
  std::vector<std::string> out_writes;
  std::vector<std::string> err_writes;
  // The default lies beyond any real number of writes, so nothing fails unless a test lowers it.
  size_t fail_from = std::numeric_limits<size_t>::max();
  // Counts attempts that were turned away; more than one means that printing went on after an
  // error.
  size_t failed = 0;
};

// The list command's table: IDs and received times, and the total.
std::string printedList(std::vector<TestRow> rows) {
  ResultTable table;
  table.AddHeader({"ID", "Received"});
  // Has to be read before the rows are moved away below. The total is a text, not an integer cell.
  const std::string total = std::to_string(rows.size());
  table.AddFooter({"Total:", total});
  return Printed(table, std::move(rows));
}

// The view command's table of one message.
std::string printedView(int64_t id, std::string_view subject,
                        std::string_view attachments) {
  ResultTable table;
  table.AddHeader({"ID", "From", "To", "Subject", "Attachments", "Received"});
  // Only the ID is an integer, so it alone is right-aligned.
  return Printed(table, {{id, "sender-1", "recipient-1", std::string(subject),
                          std::string(attachments), "2021-10-04 09:15"}});
}

// "TOTAL:" with its 6 columns is wider than 12345 and sets the width of the ID column. Header and
// footer follow the right alignment of the integers.
TEST(ResultTable, PrintsListWithRowsAndTotal) {
  EXPECT_EQ(
      R"(+--------+---------------------+
|     ID | RECEIVED            |
+--------+---------------------+
|      7 | 2021-10-04 09:15    |
|  12345 | 2021-10-05 17:42:09 |
+--------+---------------------+
| TOTAL: | 2                   |
+--------+---------------------+
)",
      printedList({{7, "2021-10-04 09:15"}, {12345, "2021-10-05 17:42:09"}}));
}

// Without data rows there is no text cell to make a column left-aligned, so even RECEIVED and its
// total go to the right.
TEST(ResultTable, PrintsEmptyListWithEveryColumnRightAligned) {
  EXPECT_EQ(R"(+--------+----------+
|     ID | RECEIVED |
+--------+----------+
+--------+----------+
| TOTAL: |        0 |
+--------+----------+
)",
            printedList({}));
}

TEST(ResultTable, PrintsViewRow) {
  EXPECT_EQ(
      R"(+----+----------+-------------+------------------+-------------+------------------+
| ID | FROM     | TO          | SUBJECT          | ATTACHMENTS | RECEIVED         |
+----+----------+-------------+------------------+-------------+------------------+
| 42 | sender-1 | recipient-1 | Quarterly report | Yes         | 2021-10-04 09:15 |
+----+----------+-------------+------------------+-------------+------------------+
)",
      printedView(42, "Quarterly report", "Yes"));
}

// The carriage return vanishes and the line feed starts a second line, on which the other cells,
// the ID among them, are blank and not repeated.
TEST(ResultTable, SplitsCrLfInsideCellOverTwoLines) {
  EXPECT_EQ(
      R"(+----+----------+-------------+------------------+-------------+------------------+
| ID | FROM     | TO          | SUBJECT          | ATTACHMENTS | RECEIVED         |
+----+----------+-------------+------------------+-------------+------------------+
| 42 | sender-1 | recipient-1 | Quarterly report | No          | 2021-10-04 09:15 |
|    |          |             | for review       |             |                  |
+----+----------+-------------+------------------+-------------+------------------+
)",
      printedView(42, "Quarterly report\r\nfor review", "No"));
}

// The rule under the header and the closing rule are both printed, even with no row between them.
TEST(ResultTable, PrintsEmptyViewAsFourLines) {
  ResultTable table;
  table.AddHeader({"ID", "From", "To", "Subject", "Attachments", "Received"});
  EXPECT_EQ(R"(+----+------+----+---------+-------------+----------+
| ID | FROM | TO | SUBJECT | ATTACHMENTS | RECEIVED |
+----+------+----+---------+-------------+----------+
+----+------+----+---------+-------------+----------+
)",
            Printed(table, {}));
}

// 1234567 is one column wider than "TOTAL:", so the column grows to 7 and its rule to 9 dashes.
// The minus sign of -42 counts as a column too.
TEST(ResultTable, WidensIdColumnForSevenDigitsAndNegativeIds) {
  EXPECT_EQ(R"(+---------+------------------+
|      ID | RECEIVED         |
+---------+------------------+
| 1234567 | 2021-10-04 09:15 |
|     -42 | x                |
+---------+------------------+
|  TOTAL: | 2                |
+---------+------------------+
)",
            printedList({{1234567, "2021-10-04 09:15"}, {-42, "x"}}));
}

// Signed, unsigned and narrower integers may share a column and it still counts as numeric. Its
// width is 20, reached both by the least int64_t with its sign and by the greatest uint64_t.
TEST(ResultTable, PrintsEveryIntegerInFull) {
  ResultTable table;
  table.AddHeader({"n"});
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
            Printed(table, {{std::numeric_limits<int64_t>::min()},
                            {std::numeric_limits<int32_t>::max()},
                            {std::numeric_limits<uint64_t>::max()},
                            {0},
                            {short{-7}}}));
}

// A tab is always four spaces and does not run to a tab stop: "a\tb" shows as 6 columns, where
// stops at every fourth column would give 5.
TEST(ResultTable, ExpandsTabsAndKeepsEmptyCells) {
  ResultTable table;
  table.AddHeader({"ID", "Subject", "Note"});
  EXPECT_EQ(R"(+----+---------+------+
| ID | SUBJECT | NOTE |
+----+---------+------+
|  1 | a    b  |      |
|  2 |         |      |
+----+---------+------+
)",
            Printed(table, {{1, "a\tb", ""}, {2, "", ""}}));
}

// A cell of a lone carriage return shows nothing, like an empty one, beside
// a cell of two lines with a tab.
TEST(ResultTable, DropsCarriageReturnsFromCellsOfNothingElse) {
  ResultTable table;
  table.AddHeader({"ID", "Subject", "Attachments", "Received"});
  EXPECT_EQ(R"(+----+---------+-------------+------------------+
| ID | SUBJECT | ATTACHMENTS | RECEIVED         |
+----+---------+-------------+------------------+
| 42 | a    b  | Yes         | 2021-10-04 09:15 |
|    | c       |             |                  |
| -7 |         | No          |                  |
+----+---------+-------------+------------------+
)",
            Printed(table, {{42, "a\tb\r\nc", "Yes", "2021-10-04 09:15"},
                            {-7, "", "No", "\r"}}));
}

// A cell has one line more than it has line feeds: "hello\n" takes two lines, the last one blank,
// and "\n\nthird" takes three.
TEST(ResultTable, GivesTrailingLineFeedAnEmptyLine) {
  ResultTable table;
  table.AddHeader({"ID", "Subject"});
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
            Printed(table, {{1, "hello\n"}, {2, "\n\nthird"}}));
}

TEST(ResultTable, SplitsMultiLineHeaderAndFooter) {
  // Header and footer lines are split and upper-cased like this: each is as tall as its tallest
  // cell, and shorter cells such as "Id" and "5" stay on the first line.
  ResultTable table;
  table.AddHeader({"Id", "first\nsecond"});
  table.AddFooter({"sum\r\nall", "5"});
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
            Printed(table, {{5, "x"}}));
}

// The line feed is in the footer alone, so looking for line feeds only in the header and the data
// rows would miss it.
TEST(ResultTable, SplitsAFooterWhenNoOtherCellHasALineFeed) {
  ResultTable table;
  table.AddHeader({"Name", "N"});
  table.AddFooter({"to\ntal", "1"});
  EXPECT_EQ(R"(+------+---+
| NAME | N |
+------+---+
| x    | 1 |
+------+---+
| TO   | 1 |
| TAL  |   |
+------+---+
)",
            Printed(table, {{"x", 1}}));
}

TEST(ResultTable, MeasuresWideAndCombiningCharacters) {
  // "bad \xff byte" is the widest cell with 10 columns, the invalid byte counting as one. 日本語
  // takes 6 columns, and e with its combining accent takes 1.
  ResultTable table;
  table.AddHeader({"ID", "Subject"});
  // Raw strings take no escapes, so the literal is broken off around the accent and the invalid
  // byte; the compiler joins the pieces.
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
            Printed(table, {{1, "日本語"},
                            {2, "e\u0301"},
                            {3, "Привет"},
                            {4, "bad \xff byte"}}));
}

// Widths measured before writing are the ones rows are written at, in the
// order the cells came, across a row of several lines and an expanded tab.
TEST(ResultTable, WritesEachCellAtTheWidthItWasMeasuredAt) {
  // The tab and ü of row 3 take 5 columns and set the width of TEXT. Bytes would mislead here: é
  // is two bytes in one column, 日 three bytes in two.
  ResultTable table;
  table.AddHeader({"ID", "Text", "More"});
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
      Printed(table, {{1, "日本\nx", "\u00E9"},
                      {2, "ab", "日"},
                      {3, "\t\u00FC", "c"},
                      {4, "\u00E9\u00E9", "日本"}}));
}

// The five Cyrillic letters take 5 columns in one mode and 10 in the other, where they replace
// SUBJECT as the widest text. 日本 takes 4 columns in both modes and only gets more fill.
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
    EXPECT_EQ(c.expected, Printed(table, {{1, "Спасо"}, {2, "日本"}}));
  }
}

// The escapes add nothing to a width: the header counts 7 columns and gets 3 of fill to match
// "plain text". Their closing m has to stay lower-case, or the sequence would mean something else.
TEST(ResultTable, MeasuresEscapeRunsAsNothingAndNeverUpperCasesThem) {
  ResultTable table;
  table.AddHeader({"ID", "\x1b[1mSubject\x1b[0m"});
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
      Printed(table, {{1, "\x1b[31mred\x1b[0m"}, {2, "plain text"}}));
}

// MeasureCell, which the commands' rows use, measures every byte that is not
// printable ASCII (DEL, controls, escapes, tabs, carriage returns, line
// feeds, UTF-8) by the display rules, says whether the text shows as it
// stands, and the table is as wide as it says.
TEST(ResultTable, MeasuresCellsAsTheyShow) {
  struct Case {
    std::string_view text;
    // The width of the widest line, not the sum over the lines: "a\nbcd" gives 3.
    size_t widest;
    // False as soon as the text holds a tab, carriage return or line feed, even if its width is 0.
    bool as_it_stands;
  };
  // A tab inside an unfinished escape adds no width but still has to be reported, while a line
  // feed ends the escape, so the "ab" after it counts as 2. The last two texts are 17 and 16 bytes
  // long, and the closing DEL of the second adds nothing to its 15 columns.
  static const Case cases[] = {
      {"", 0, true},
      {" ~", 2, true},
      {"a\x7F!", 2, true},
      {"\x1b[1mab\x1b[0m", 2, true},
      {"ab\x1b", 2, true},
      {"\x1b[1\tm", 0, false},
      {"\x1b[31\nab", 2, false},
      {"a\tb", 6, false},
      {"a\rb", 2, false},
      {"\r", 0, false},
      {"a\nbcd", 3, false},
      {"abc\n", 3, false},
      {"\x01x\x1F", 1, true},
      {"\xC3\xA9", 1, true},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4, true},
      {"\xff\xc3", 2, true},
      {"0123456789abcdef!", 17, true},
      {"0123456789abcde\x7F", 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: " << c.text);
    text::WidthMeter meter(text::EastAsianMode::kOff);
    const CellSize size = MeasureCell(c.text, meter);
    EXPECT_EQ(c.widest, size.widest);
    EXPECT_EQ(c.as_it_stands, size.as_it_stands);
    // The header is an empty text, so the cell alone decides the width of the column.
    ResultTable table;
    table.AddHeader({""});
    const std::string printed = Printed(table, {{std::string(c.text)}});
    // Compares only the top rule, which is the width plus a blank on either side: 8 dashes for
    // "a\tb", and 2 for an empty text.
    EXPECT_EQ("+" + std::string(c.widest + 2, '-') + "+",
              printed.substr(0, printed.find('\n')));
  }
}

// Upper-casing works letter by letter: ö becomes Ö and µ a capital Mu, but ß stays because its
// capitals would be two letters. The data cell ǆ is left as given while the same letter in the
// header changes.
TEST(ResultTable, KeepsDataCellCaseAndUpperCasesBeyondAscii) {
  ResultTable table;
  table.AddHeader({"Größe", "straße", "ǆ"});
  table.AddFooter({"née", "µ", "x"});
  EXPECT_EQ(R"(+-------+--------+---+
| GRÖßE | STRAßE | Ǆ |
+-------+--------+---+
| Yes   | No     | ǆ |
+-------+--------+---+
| NÉE   | Μ      | X |
+-------+--------+---+
)",
            Printed(table, {{"Yes", "No", "ǆ"}}));
}

// One text among the data cells makes the whole column left-aligned, so the integer 2 in MIXED
// goes to the left. The texts "Number" and "all" do not count, and their column stays
// right-aligned.
TEST(ResultTable, JudgesNumericColumnsOnDataRowsOnly) {
  ResultTable table;
  table.AddHeader({"Number", "Mixed", "Text"});
  table.AddFooter({"all", "3", "4"});
  EXPECT_EQ(R"(+--------+-------+------+
| NUMBER | MIXED | TEXT |
+--------+-------+------+
|      1 | 2     | a    |
|     10 | b     | c    |
+--------+-------+------+
|    ALL | 3     | 4    |
+--------+-------+------+
)",
            Printed(table, {{1, 2, "a"}, {10, "b", "c"}}));
}

// The longest of header, footer and data rows sets the number of columns, here the row of 3. The
// missing cells are blank, and a footer without cells still prints its line between rules.
TEST(ResultTable, FillsShortRowsWithEmptyCells) {
  ResultTable table;
  table.AddHeader({"A", "B"});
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
            Printed(table, {{1}, {2, 3, "extra"}}));
}

// The second call replaces the cells and does not append to them. The column is 3 wide, so the 10
// columns of "old footer" must leave no trace either.
TEST(ResultTable, ReplacesHeaderAndFooterWhenAddedAgain) {
  ResultTable table;
  table.AddHeader({"old"});
  table.AddFooter({"old footer"});
  table.AddHeader({"new"});
  table.AddFooter({"end"});
  EXPECT_EQ(R"(+-----+
| NEW |
+-----+
| x   |
+-----+
| END |
+-----+
)",
            Printed(table, {{"x"}}));
}

TEST(ResultTable, KeepsItsOwnCopyOfHeaderAndFooter) {
  ResultTable table;
  std::string received = "Received";
  std::string total = "Total:";
  table.AddHeader({"ID", received});
  table.AddFooter({total, "1"});
  // Changed after the table has taken the texts but before it is printed; a table that only
  // pointed at these strings would show the new words.
  received = "overwritten";
  total = "gone";
  EXPECT_EQ(R"(+--------+------------+
|     ID | RECEIVED   |
+--------+------------+
|      3 | 2021-10-04 |
+--------+------------+
| TOTAL: | 1          |
+--------+------------+
)",
            Printed(table, {{3, "2021-10-04"}}));
}

// Notes what the table asks of the rows of a CellRows, in order.
class NotingRows final : public RowSource {
 public:
  explicit NotingRows(std::vector<TestRow> rows) : rows_(std::move(rows)) {}

  // The count, the number of columns and the alignment are passed on without a note, so the table
  // may ask for them as often as it likes.
  size_t RowCount() const override { return rows_.RowCount(); }
  size_t ColumnCount() const override { return rows_.ColumnCount(); }
  bool Numeric(size_t column) const override { return rows_.Numeric(column); }
  void Measure(std::span<size_t> widths, text::WidthMeter& meter) override {
    // Notes for how many columns widths are wanted, which tells the columns of the rows apart from
    // those of the header.
    asked.push_back("measure " + std::to_string(widths.size()));
    rows_.Measure(widths, meter);
  }
  void Fill(size_t row, std::span<Cell> cells) override {
    asked.push_back("fill " + std::to_string(row));
    rows_.Fill(row, cells);
  }

  std::vector<std::string> asked;

 private:
  CellRows rows_;
};

// A source may keep a cursor from row to row: each row is asked for once,
// in order, after the one measuring of all of them.
TEST(ResultTable, AsksForEachRowOnceInOrderAfterMeasuring) {
  // The longest row has 2 cells and the header 3, so measuring is expected for 2 columns while the
  // table prints 3.
  NotingRows rows({{"a"}, {"b", "c"}, {1}});
  ResultTable table;
  table.AddHeader({"X", "Y", "Z"});
  EXPECT_EQ(R"(+---+---+---+
| X | Y | Z |
+---+---+---+
| a |   |   |
| b | c |   |
| 1 |   |   |
+---+---+---+
)",
            Printed(table, rows));
  // Must come after the printing above, which fills the list.
  EXPECT_EQ(
      (std::vector<std::string>{"measure 2", "fill 0", "fill 1", "fill 2"}),
      rows.asked);
}

// Having no columns is reached in two ways: nothing added at all, and a header, a footer and two
// rows that have no cells. Not even a rule may be printed in either case.
TEST(ResultTable, PrintsNothingWithoutColumns) {
  RecordingConsole console;
  ResultTable empty;
  CellRows no_rows;
  empty.Print(console, no_rows);
  ResultTable no_cells;
  no_cells.AddHeader({});
  no_cells.AddFooter({});
  CellRows empty_rows(std::vector<TestRow>(2));
  no_cells.Print(console, empty_rows);
  EXPECT_TRUE(console.out_writes.empty());
  EXPECT_TRUE(console.err_writes.empty());
}

TEST(ResultTable, PrintWritesAShortTableToStandardOutputInOneWrite) {
  ResultTable table;
  table.AddHeader({"ID", "Received"});
  table.AddFooter({"Total:", "2"});
  CellRows rows({{7, "2021-10-04 09:15"}, {12345, "2021-10-05 17:42:09"}});
  RecordingConsole console;
  table.Print(console, rows);
  // Comparing with a list of one entry checks the text and the number of writes at once.
  EXPECT_EQ(std::vector<std::string>{R"(+--------+---------------------+
|     ID | RECEIVED            |
+--------+---------------------+
|      7 | 2021-10-04 09:15    |
|  12345 | 2021-10-05 17:42:09 |
+--------+---------------------+
| TOTAL: | 2                   |
+--------+---------------------+
)"},
            console.out_writes);
  EXPECT_TRUE(console.err_writes.empty());
}

// Twenty thousand rows of 33 bytes and the rules around them.
std::vector<TestRow> manyListRows() {
  std::vector<TestRow> rows;
  for (int64_t id = 0; id < 20000; ++id) {
    rows.push_back({id, "2021-10-05 17:42:09"});
  }
  return rows;
}

TEST(ResultTable, PrintWritesLongTablesCompletelyInPieces) {
  ResultTable table;
  table.AddHeader({"ID", "Received"});
  table.AddFooter({"Total:", "20000"});
  CellRows rows(manyListRows());
  RecordingConsole console;
  table.Print(console, rows);
  std::string expected =
      "+--------+---------------------+\n"
      "|     ID | RECEIVED            |\n"
      "+--------+---------------------+\n";
  for (int id = 0; id < 20000; ++id) {
    // A row takes 33 bytes with its line feed, and snprintf adds a terminating zero, so 40 are
    // enough. The 6 in the format is the width of "TOTAL:".
    char line[40];
    std::snprintf(line, sizeof line, "| %6d | 2021-10-05 17:42:09 |\n", id);
    expected += line;
  }
  expected +=
      "+--------+---------------------+\n"
      "| TOTAL: | 20000               |\n"
      "+--------+---------------------+\n";
  EXPECT_EQ(expected, console.Out());
  // The rows alone are 660000 bytes, which at 65536 bytes a write need at least 11 writes.
  EXPECT_GT(console.out_writes.size(), 1u);
  for (const std::string& write : console.out_writes) {
    EXPECT_LE(write.size(), kMostWrite);
  }
}

TEST(ResultTable, PrintStopsQuietlyAfterFailedWrite) {
  ResultTable table;
  table.AddHeader({"ID", "Received"});
  CellRows rows(manyListRows());
  RecordingConsole console;
  // Lets the first write through and fails the second, so the error comes in the middle of the
  // table.
  console.fail_from = 1;
  table.Print(console, rows);
  EXPECT_EQ(1u, console.out_writes.size());
  // Exactly one failed attempt shows that nothing more was tried after the error, and the check
  // below that no message about it was written.
  EXPECT_EQ(1u, console.failed);
  EXPECT_TRUE(console.err_writes.empty());
}

// A cell wider than a write makes its column as wide, with every other cell
// of it filled out to that width, and a right-aligned column beside it.
TEST(ResultTable, MakesAColumnAsWideAsAHugeCell) {
  const std::string huge(70000, 'x');
  ResultTable table;
  table.AddHeader({"L", "R"});
  RecordingConsole console;
  CellRows rows({{huge, 1}, {"y", 22}});
  table.Print(console, rows);
  // 70000 columns for the cell and a blank on either side make 70002 dashes; 22 makes the other
  // column 2 wide.
  const std::string rule = "+" + std::string(70002, '-') + "+----+\n";
  EXPECT_EQ(rule + "| L" + std::string(69999, ' ') + " |  R |\n" + rule + "| " +
                huge + " |  1 |\n" + "| y" + std::string(69999, ' ') +
                " | 22 |\n" + rule,
            console.Out());
}

// Tabs expand and carriage returns vanish as the row is written, so a cell
// of many of them needs no copy of what it shows, and still goes out in
// writes of at most 64 KiB.
TEST(ResultTable, WritesCellsOfManyTabsAndCarriageReturnsInPieces) {
  std::string tabs_and_crs_on_lines;
  std::string lines_shown;
  for (int i = 0; i < 20000; ++i) {
    tabs_and_crs_on_lines += "x\t\r\n";
    lines_shown += "| x     |\n";
  }
  // The cell ends in a line feed, so its 20000 feeds give 20001 lines, the last one blank.
  lines_shown += "|       |\n";
  struct Case {
    std::string_view name;
    std::string cell;
    std::string expected;
  };
  // 50000 tabs show as 200000 spaces, so a single line is already longer than a write may be. The
  // 100000 carriage returns leave just "ab", a column of 2. In the last case each line is an x and
  // a tab, 5 columns wide.
  const Case cases[] = {
      {"tabs", std::string(50000, '\t'),
       "+" + std::string(200002, '-') + "+\n| C" + std::string(199999, ' ') +
           " |\n+" + std::string(200002, '-') + "+\n| " +
           std::string(200000, ' ') + " |\n+" + std::string(200002, '-') +
           "+\n"},
      {"carriage returns", "a" + std::string(100000, '\r') + "b",
       "+----+\n"
       "| C  |\n"
       "+----+\n"
       "| ab |\n"
       "+----+\n"},
      {"tabs and carriage returns on many lines", tabs_and_crs_on_lines,
       "+-------+\n"
       "| C     |\n"
       "+-------+\n" +
           lines_shown + "+-------+\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResultTable table;
    table.AddHeader({"C"});
    CellRows rows({{c.cell}});
    RecordingConsole console;
    table.Print(console, rows);
    EXPECT_EQ(c.expected, console.Out());
    // The limit holds for every piece, also where one line or one cell has to be spread over
    // several writes.
    for (const std::string& write : console.out_writes) {
      EXPECT_LE(write.size(), kMostWrite);
    }
  }
}

}  // namespace
}  // namespace mxarc::table
