#ifndef MXARC_TESTS_TABLE_CELL_ROWS_H_
#define MXARC_TESTS_TABLE_CELL_ROWS_H_

// Rows of cells as a test writes them (texts and integers, rows of any
// length), handed to a ResultTable the way the commands hand theirs: a
// RowSource that measures its texts with MeasureCell and fills each row when
// the table asks for it. So a table test runs the program's own path from
// the cells to the bytes.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fakes/console_fake.h"
#include "table/result_table.h"
#include "text/width.h"

namespace mxarc::table {

// One cell of a test row: a text or an integer. A plain `int` literal is an
// int64_t; an unsigned one must be spelt uint64_t{...}.
using TestCell = std::variant<std::string, int64_t, uint64_t>;
using TestRow = std::vector<TestCell>;

// The most bytes an integer cell takes in decimal: 20 digits, or a minus
// sign and 19.
inline constexpr size_t kMostIntegerBytes = 20;

// Writes the decimal digits of `cell`, an integer, to `out` (room for
// kMostIntegerBytes) and returns them.
inline std::string_view WriteInteger(const TestCell& cell, char* out) {
  const std::to_chars_result written =
      std::holds_alternative<int64_t>(cell)
          ? std::to_chars(out, out + kMostIntegerBytes, std::get<int64_t>(cell))
          : std::to_chars(out, out + kMostIntegerBytes,
                          std::get<uint64_t>(cell));
  return {out, static_cast<size_t>(written.ptr - out)};
}

// The text of `cell` as given to a header or footer: an integer as its
// decimal digits.
inline std::string TextOf(const TestCell& cell) {
  if (const auto* text = std::get_if<std::string>(&cell)) return *text;
  char digits[kMostIntegerBytes];
  return std::string(WriteInteger(cell, digits));
}

// The data rows of a table, as a RowSource. The column count is the most
// cells a row has; a column is numeric when every cell a row has in it is
// an integer. Measure measures each text with MeasureCell and each integer
// by its digits, and keeps what it found for Fill, which hands out each text
// as it is with its width (kMeasure when it does not show as it stands), each
// integer as its digits in a buffer that the next Fill writes over, and an
// empty cell for each column a row lacks. PlainRows writes the same cells
// for the rows whose every cell was found to show as it stands, unless the
// source is made not to tell.
class CellRows final : public RowSource {
 public:
  CellRows() = default;
  explicit CellRows(std::vector<TestRow> rows, bool tells_plain = true)
      : rows_(std::move(rows)), tells_plain_(tells_plain) {
    for (const TestRow& row : rows_) {
      columns_ = std::max(columns_, row.size());
    }
    numeric_.assign(columns_, true);
    for (const TestRow& row : rows_) {
      for (size_t j = 0; j < row.size(); ++j) {
        if (std::holds_alternative<std::string>(row[j])) numeric_[j] = false;
      }
    }
    digits_.resize(columns_ * kMostIntegerBytes);
  }

  size_t RowCount() const override { return rows_.size(); }
  size_t ColumnCount() const override { return columns_; }
  bool Numeric(size_t column) const override { return numeric_.at(column); }

  void Measure(std::span<size_t> widths, text::WidthMeter& meter) override {
    kept_.assign(rows_.size(), {});
    for (size_t i = 0; i < rows_.size(); ++i) {
      const TestRow& row = rows_[i];
      for (size_t j = 0; j < row.size(); ++j) {
        size_t widest = 0;
        size_t kept = 0;
        if (const auto* text = std::get_if<std::string>(&row[j])) {
          const CellSize size = MeasureCell(*text, meter);
          widest = size.widest;
          kept = size.as_it_stands ? size.widest : kMeasure;
        } else {
          char digits[kMostIntegerBytes];
          widest = WriteInteger(row[j], digits).size();
          kept = widest;
        }
        widths[j] = std::max(widths[j], widest);
        kept_[i].push_back(kept);
      }
    }
  }

  size_t PlainRows(size_t row, PlainRowWriter& writer) override {
    if (!tells_plain_) return row;
    for (; row < rows_.size(); ++row) {
      std::vector<Cell> cells(columns_);
      Fill(row, cells);
      if (!writer.Row(std::span<const Cell>(cells))) return row;
    }
    return row;
  }

  void Fill(size_t row, std::span<Cell> cells) override {
    // Fill before Measure, or past the rows, is the test's own mistake.
    if (row >= kept_.size()) std::abort();
    const TestRow& given = rows_[row];
    for (size_t j = 0; j < cells.size(); ++j) {
      if (j >= given.size()) {
        cells[j] = {};
      } else if (const auto* text = std::get_if<std::string>(&given[j])) {
        cells[j] = {*text, kept_[row][j]};
      } else {
        cells[j] = {WriteInteger(given[j], &digits_[j * kMostIntegerBytes]),
                    kept_[row][j]};
      }
    }
  }

 private:
  std::vector<TestRow> rows_;
  bool tells_plain_ = true;
  size_t columns_ = 0;
  std::vector<bool> numeric_;
  // For each cell of each row, the width Fill hands out with it.
  std::vector<std::vector<size_t>> kept_;
  // The digits of the integers of the row filled last, one slot a column.
  std::vector<char> digits_;
};

// Which of the two heading rows a row becomes.
enum class Heading { kHeader, kFooter };

// Makes `row` (integers as their decimal text) the header or the footer of
// `table`.
inline void SetHeading(ResultTable& table, Heading heading,
                       const TestRow& row) {
  std::vector<std::string> texts;
  for (const TestCell& cell : row) texts.push_back(TextOf(cell));
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  if (heading == Heading::kHeader) {
    table.AddHeader(views);
  } else {
    table.AddFooter(views);
  }
}

// What `table` prints with the data rows of `rows`.
inline std::string Printed(const ResultTable& table, RowSource& rows) {
  fakes::CapturingConsole console;
  table.Print(console, rows);
  return console.out();
}

inline std::string Printed(const ResultTable& table, std::vector<TestRow> rows,
                           bool tells_plain = true) {
  CellRows source(std::move(rows), tells_plain);
  return Printed(table, source);
}

}  // namespace mxarc::table

#endif  // MXARC_TESTS_TABLE_CELL_ROWS_H_
