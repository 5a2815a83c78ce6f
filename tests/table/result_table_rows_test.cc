/*
 * Builds the same tables along two paths and compares the bytes that come out. Test rows are
 * literals that valuesOf turns into cells for AddRow, while ReusingSource hands them out one at a
 * time as Render or Print asks for them. The source refers to the caller's rows instead of owning
 * them, so the rows must live until that call is over. Further tests compare with tables spelt out
 * in full, check the order in which rows are asked for, and print 30000 rows through a capturing
 * console.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fakes/console_fake.h"
#include "table/result_table.h"
#include "text/east_asian_mode.h"

// Rows handed to a ResultTable by a RowSource must come out exactly as the
// same rows added with AddRow.

namespace mxarc::table {
namespace {

// One cell of a test row: a text or an integer.
using TestCell = std::variant<std::string, int64_t, uint64_t>;
using TestRow = std::vector<TestCell>;

// Tries the two integer types first and leaves the text for last. The integers stay apart because
// 18446744073709551615 fits only the unsigned type and would turn negative as an int64_t.
CellValue valueOf(const TestCell& cell) {
  if (const auto* number = std::get_if<int64_t>(&cell)) return *number;
  if (const auto* number = std::get_if<uint64_t>(&cell)) return *number;
  return std::get<std::string>(cell);
}

std::vector<CellValue> valuesOf(const TestRow& row) {
  std::vector<CellValue> values;
  for (const TestCell& cell : row) values.push_back(valueOf(cell));
  return values;
}

// Hands out the rows with their texts in one buffer that every call wipes
// and fills again, so a table that kept a text past the next call would
// show the wrong bytes. Records the rows asked for.
class ReusingSource final : public RowSource {
 public:
  // Keeps a reference to the rows, so they must outlive the source. The bound is only passed on
  // through MostCells: it may lie above the longest row but must not lie below it.
  ReusingSource(const std::vector<TestRow>& rows, size_t most_cells)
      : rows_(rows), most_cells_(most_cells) {}

  size_t RowCount() const override { return rows_.size(); }
  size_t MostCells() const override { return most_cells_; }

  // Goes over the row twice: first to add up the text sizes and make room, then to copy the texts
  // one behind the other and point the cells at them. A row without cells writes nothing and gives
  // 0.
  size_t FillRow(size_t row, std::span<CellValue> cells) override {
    asked.push_back(row);
    const TestRow& given = rows_.at(row);
    EXPECT_LE(given.size(), cells.size());
    // A view kept from the last call now shows '#' or the new row's text in place of its own.
    std::fill(buffer_.begin(), buffer_.end(), '#');
    size_t total = 0;
    for (const TestCell& cell : given) {
      if (const auto* text = std::get_if<std::string>(&cell)) {
        total += text->size();
      }
    }
    // Growing can move the buffer and leave views into it dangling, so it is done before the first
    // view of this row is made. The buffer never shrinks: texts of 100, 100 and 5 bytes grow it to
    // 205, and a later row that needs 18 leaves it there.
    if (buffer_.size() < total) buffer_.resize(total);
    size_t at = 0;
    for (size_t j = 0; j < given.size(); ++j) {
      const auto* text = std::get_if<std::string>(&given[j]);
      // An integer takes no room in the buffer, so `at` stays where it is.
      if (text == nullptr) {
        cells[j] = valueOf(given[j]);
        continue;
      }
      // Overwrites exactly as many bytes as the text has, which keeps the buffer's length and the
      // texts placed before `at`.
      buffer_.replace(at, text->size(), *text);
      // The substr of a string_view is a view into the buffer; the substr of the string itself
      // would be a temporary, gone after this statement.
      cells[j] = std::string_view(buffer_).substr(at, text->size());
      at += text->size();
    }
    // Tells the table how many cells were set, since a short row leaves the rest of the span
    // untouched.
    return given.size();
  }

  // Row numbers in the order of the calls, with repeats.
  std::vector<size_t> asked;

 private:
  const std::vector<TestRow>& rows_;
  size_t most_cells_;
  std::string buffer_;
};

struct TableCase {
  std::string_view name;
  TestRow header;
  std::vector<TestRow> rows;
  // Separate from the footer's cells, because a footer added without cells is not the same as no
  // footer.
  bool has_footer = false;
  TestRow footer;
};

// The table with the rows kept by AddRow.
ResultTable storedTable(const TableCase& c, text::EastAsianMode mode) {
  ResultTable table(mode);
  // An empty header stands for none, so AddHeader is not called at all.
  if (!c.header.empty()) table.AddHeader(valuesOf(c.header));
  for (const TestRow& row : c.rows) table.AddRow(valuesOf(row));
  if (c.has_footer) table.AddFooter(valuesOf(c.footer));
  return table;
}

// The same table without rows, for a RowSource to fill.
ResultTable emptyTable(const TableCase& c, text::EastAsianMode mode) {
  ResultTable table(mode);
  if (!c.header.empty()) table.AddHeader(valuesOf(c.header));
  if (c.has_footer) table.AddFooter(valuesOf(c.footer));
  return table;
}

// The tightest bound that holds for the rows: 3 for rows of 1, 0, 2, 3 and 1 cells, and 0 when
// there are no rows.
size_t mostCells(const std::vector<TestRow>& rows) {
  size_t most = 0;
  for (const TestRow& row : rows) most = std::max(most, row.size());
  return most;
}

std::string repeated(std::string_view piece, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// Each case runs in both width modes, and in each mode against a source with an exact cell bound
// and one with a loose bound.
TEST(ResultTableRows, GivesTheSameBytesAsStoredRows) {
  const int64_t kLeast = std::numeric_limits<int64_t>::min();
  const int64_t kMost = std::numeric_limits<int64_t>::max();
  const uint64_t kMostUnsigned = std::numeric_limits<uint64_t>::max();
  // 5000 bytes, used once by itself and once doubled around a tab.
  const std::string long_text = repeated("0123456789", 500);
  const TableCase cases[] = {
      {"plain ascii",
       {"ID", "Received"},
       {{int64_t{7}, "2021-10-04 09:15"}, {int64_t{12345}, "2021-10-05"}},
       true,
       {"Total:", int64_t{2}}},
      {"integer extremes",
       {"N", "U"},
       {{kLeast, uint64_t{0}},
        {kMost, kMostUnsigned},
        {int64_t{-1}, uint64_t{10}},
        {int64_t{0}, uint64_t{9}}},
       false,
       {}},
      // The first row's cleaned texts together need more room than any
      // one text: the texts of a row must survive the room growing.
      {"tabs and carriage returns, several in one row",
       {"A", "B", "C"},
       {{repeated("a\t", 50), repeated("\t", 100), "x\ry\r\n"},
        {"a\tb", "\t\t\t\t\t\t\t\t\t\t", "x\ry\r\n"},
        {"\r", "no tab", repeated("\t", 100) + "end"},
        {"", "", ""}},
       false,
       {}},
      {"line feeds make rows of several lines",
       {"ID", "Subject", "Note"},
       {{int64_t{1}, "one\ntwo\nthree", "x"},
        {int64_t{2}, "ends in a line feed\n", "\n\n"},
        {int64_t{3}, "Привет\nмир", "日本\n語"}},
       true,
       {"total", int64_t{3}}},
      {"east asian wide and ambiguous text",
       {"ID", "Subject"},
       {{int64_t{1}, "Спасо"},
        {int64_t{2}, "日本語"},
        {int64_t{3}, "e\u0301 \xff bad byte"},
        {int64_t{4}, "\x1b[1mbold\x1b[0m"}},
       false,
       {}},
      {"ragged rows",
       {"A"},
       {{"x"}, {}, {"yy", int64_t{5}}, {"w", "v", "u"}, {int64_t{1}}},
       true,
       {"f", "g"}},
      {"header and footer upper-cased, measured as given",
       {"straße", "äbc", "id"},
       {{"x", "y", int64_t{1}}},
       true,
       {"total:", "ñ", int64_t{1}}},
      {"a footer with a line feed", {"A"}, {{"x"}}, true, {"one\ntwo"}},
      {"header only", {"ID", "From"}, {}, false, {}},
      {"nothing at all", {}, {}, false, {}},
      {"rows without header",
       {},
       {{"a", int64_t{1}}, {"bb", int64_t{-22}}},
       false,
       {}},
      {"a row longer than the writer takes in one piece",
       {"ID", "Text", "Wide"},
       {{int64_t{1}, long_text, "日本"},
        {int64_t{2}, "short", "Привет"},
        {int64_t{3}, long_text + "\t" + long_text, "x"}},
       false,
       {}},
      {"columns wider than sixteen spaces of fill",
       {"L", "R"},
       {{repeated("w", 40), int64_t{1}}, {"n", kLeast}, {"", int64_t{2}}},
       false,
       {}},
  };
  for (const TableCase& c : cases) {
    for (const text::EastAsianMode mode :
         {text::EastAsianMode::kOff, text::EastAsianMode::kOn}) {
      SCOPED_TRACE(std::string(c.name) + (mode == text::EastAsianMode::kOn
                                              ? ", east asian"
                                              : ", narrow"));
      const std::string expected = storedTable(c, mode).Render();
      // A new source for each Render starts with an empty buffer, so the buffer has to grow while
      // the rows are being read.
      ReusingSource rows(c.rows, mostCells(c.rows));
      EXPECT_EQ(expected, emptyTable(c, mode).Render(rows));
      // A source may say its rows have more cells than any has.
      ReusingSource roomy(c.rows, mostCells(c.rows) + 3);
      // A loose bound must not add columns: for the ragged rows it is 6, yet the table has to come
      // out with the 3 columns of its longest row.
      EXPECT_EQ(expected, emptyTable(c, mode).Render(roomy));
    }
  }
}

// Cases whose bytes are spelt out, so both ways cannot go wrong alike.
TEST(ResultTableRows, LaysOutGivenRows) {
  struct Case {
    std::string_view name;
    text::EastAsianMode mode;
    std::vector<TestRow> rows;
    std::string_view expected;
  };
  // The least int64_t is written as a subtraction because 9223372036854775808 without its sign
  // does not fit the type. In the first case both numbers take 20 columns, so the rule has 22
  // dashes with the blank on either side, and "a\tb" takes 6 because a tab shows as four spaces.
  const Case cases[] = {
      {"numbers and plain text",
       text::EastAsianMode::kOff,
       {{int64_t{-9223372036854775807 - 1}, "a\tb"},
        {uint64_t{18446744073709551615u}, "c\r\nd"}},
       R"(+----------------------+--------+
|                   ID | TEXT   |
+----------------------+--------+
| -9223372036854775808 | a    b |
| 18446744073709551615 | c      |
|                      | d      |
+----------------------+--------+
|               TOTAL: | 2      |
+----------------------+--------+
)"},
      {"a negative number sets the width",
       text::EastAsianMode::kOff,
       {{int64_t{-1234567}, "x"}, {int64_t{2}, "y"}},
       R"(+----------+------+
|       ID | TEXT |
+----------+------+
| -1234567 | x    |
|        2 | y    |
+----------+------+
|   TOTAL: | 2    |
+----------+------+
)"},
      {"wide text, narrow mode",
       text::EastAsianMode::kOff,
       {{int64_t{1}, "Спасо"}, {int64_t{2}, "日本"}},
       R"(+--------+-------+
|     ID | TEXT  |
+--------+-------+
|      1 | Спасо |
|      2 | 日本  |
+--------+-------+
| TOTAL: | 2     |
+--------+-------+
)"},
      {"wide text, east asian mode",
       text::EastAsianMode::kOn,
       {{int64_t{1}, "Спасо"}, {int64_t{2}, "日本"}},
       R"(+--------+------------+
|     ID | TEXT       |
+--------+------------+
|      1 | Спасо |
|      2 | 日本       |
+--------+------------+
| TOTAL: | 2          |
+--------+------------+
)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResultTable table(c.mode);
    table.AddHeader({"ID", "Text"});
    // The data rows decide the alignment: "Total:" is a text but goes to the right under the
    // integers, and the integer 2 goes to the left under the texts.
    table.AddFooter({"Total:", 2});
    ReusingSource rows(c.rows, 2);
    EXPECT_EQ(c.expected, table.Render(rows));
  }
}

// Widths must be known before the first line is written, so the rows are gone through twice and a
// source has to give the same cells both times.
TEST(ResultTableRows, AsksForEveryRowOnceToMeasureAndOnceToWrite) {
  const std::vector<TestRow> given = {{"a"}, {"b", "c"}, {int64_t{1}}};
  ReusingSource rows(given, 2);
  ResultTable table;
  table.AddHeader({"X"});
  table.Render(rows);
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ((std::vector<size_t>{0, 1, 2, 0, 1, 2}), rows.asked);
}

TEST(ResultTableRows, TakesRowsFromAFunction) {
  const std::vector<std::string> names = {"ann", "bo"};
  // The function runs during Render and reads names by reference, so names has to be alive and
  // unchanged until then. It returns the number of cells it set.
  RowsFrom rows(names.size(), 2, [&](size_t i, std::span<CellValue> cells) {
    cells[0] = static_cast<int32_t>(i + 1);
    cells[1] = names[i];
    return size_t{2};
  });
  ResultTable table;
  table.AddHeader({"ID", "Name"});
  EXPECT_EQ(R"(+----+------+
| ID | NAME |
+----+------+
|  1 | ann  |
|  2 | bo   |
+----+------+
)",
            table.Render(rows));
}

// Printing goes out in chunks; rows put together in the writer's buffer
// must land whole whatever the room left when each one starts.
TEST(ResultTableRows, PrintsLongTablesLikeRender) {
  std::vector<TestRow> given;
  // The text lengths repeat every 37 rows and the last cell every 5, so the pattern repeats only
  // after 185 rows. Rows are equally wide but not equally long in bytes, since 日本 takes 6 bytes
  // for 4 columns; row starts therefore drift against the chunk ends.
  for (int64_t i = 0; i < 30000; ++i) {
    given.push_back({i, repeated("x", static_cast<size_t>(i % 37)),
                     i % 5 == 0 ? "日本" : "t\tab"});
  }
  TableCase c{"long", {"ID", "Text", "More"}, given, true, {"Total:", "3"}};
  // Refers to the copy of the rows held in c, which both tables below are built from.
  ReusingSource rows(c.rows, 3);
  fakes::CapturingConsole console;
  emptyTable(c, text::EastAsianMode::kOff).Print(console, rows);
  EXPECT_EQ(storedTable(c, text::EastAsianMode::kOff).Render(), console.out());
  EXPECT_TRUE(console.err().empty());
}

}  // namespace
}  // namespace mxarc::table
