#ifndef MXARC_TABLE_RESULT_TABLE_H_
#define MXARC_TABLE_RESULT_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "platform/console.h"
#include "table/output_writer.h"
#include "text/east_asian_mode.h"
#include "text/width.h"

namespace mxarc::table {

// The width of a cell whose text the table measures itself (see Cell).
inline constexpr size_t kMeasure = SIZE_MAX;

// One data cell as a RowSource hands it to the table: its text, and its
// display width when it is one line that shows as it stands (no tab,
// carriage return or line feed); kMeasure for any other text, which the
// table then measures line by line as it writes it.
struct Cell {
  std::string_view text;
  size_t width = 0;
};

// How a text shows in a cell: tabs as four spaces, carriage returns
// dropped, line feeds dividing it into lines.
struct CellSize {
  // The display width of its widest line.
  size_t widest = 0;
  // Whether it is one line with no tab or carriage return, which shows as
  // it stands, `widest` columns wide.
  bool as_it_stands = true;
};
CellSize MeasureCell(std::string_view text, text::WidthMeter& meter);

namespace table_internal {

// A row written in one piece may write this many bytes past its end, which
// stay unused room: a short run of spaces is then one fixed-size store.
inline constexpr size_t kSlack = 16;

// `count` spaces at `out`, and kSlack at least; just past the `count`.
inline char* Spaces(char* out, size_t count) {
  if (count <= kSlack) {
    std::memset(out, ' ', kSlack);
  } else {
    std::memset(out, ' ', count);
  }
  return out + count;
}

// Calls `write(j)` for each column j below `columns`, kColumns of them
// where that is known: each call then code of its own, whose values the
// compiler can keep in registers.
template <size_t kColumns, typename Write>
[[gnu::always_inline]] inline void ForEachColumn(size_t columns,
                                                 const Write& write) {
  if constexpr (kColumns == std::dynamic_extent) {
    for (size_t j = 0; j < columns; ++j) write(j);
  } else {
    [&]<size_t... kJ>(std::index_sequence<kJ...>) { (write(kJ), ...); }
    (std::make_index_sequence<kColumns>{});
  }
}

// Writes one cell of a data row at `out`, just past the "|" before it:
// its text, filled with spaces to its column's `width` (before it where
// `right` is ~0, after it where 0), between two spaces, then "|". Returns
// where the next goes; writes up to kSlack bytes past that.
[[gnu::always_inline]] inline char* WriteCell(char* out, const Cell& cell,
                                              size_t width, size_t right) {
  const size_t fill = width - cell.width;
  *out++ = ' ';
  if (right != 0) {
    out = Spaces(out, fill);
    CopyBytes(out, cell.text.data(), cell.text.size());
    out += cell.text.size();
  } else {
    CopyBytes(out, cell.text.data(), cell.text.size());
    out = Spaces(out + cell.text.size(), fill);
  }
  out[0] = ' ';
  out[1] = '|';
  return out + 2;
}

// Writes the data row of `cells`, each one line that shows as it stands,
// at `out`: "|", each cell as WriteCell writes it, a line feed. Writes up
// to kSlack bytes past it.
template <size_t kColumns>
[[gnu::always_inline]] inline void WriteLine(
    char* out, std::span<const Cell, kColumns> cells, const size_t* widths,
    const size_t* right) {
  *out++ = '|';
  ForEachColumn<kColumns>(
      cells.size(), [&](size_t j) __attribute__((always_inline)) {
        out = WriteCell(out, cells[j], widths[j], right[j]);
      });
  *out = '\n';
}

}  // namespace table_internal

// Writes a table's data rows of one line straight into its output, for a
// RowSource's PlainRows: where each text is as wide as it is long, an empty
// row kept whole with each text copied over its spaces; otherwise the texts
// and their fills one after another. Made by the table while it prints.
class PlainRowWriter {
 public:
  // The table's view of its output and row layout; see the members.
  PlainRowWriter(OutputWriter& out, std::span<const char> empty,
                 size_t line_bytes, std::span<const size_t> widths,
                 const size_t* starts, const size_t* right)
      : out_(&out),
        empty_(empty.data()),
        empty_size_(empty.size()),
        line_bytes_(line_bytes),
        columns_(widths.size()),
        widths_(widths.data()),
        starts_(starts),
        right_(right) {}

  // Writes the row of `cells`, one for each of the source's columns, each
  // one line that shows as it stands, `width` columns wide (kMeasure for
  // any other); false, with nothing written, where a cell is not such a
  // line or is wider than its column, or where the row is too long for the
  // writer's buffer. Where the table has more columns than the source, it
  // takes only rows whose texts are as wide as they are long (over the
  // empty row, with its empty cells) and only while it keeps an empty row
  // (its rows are not long).
  template <size_t kColumns>
  [[gnu::always_inline]] bool Row(std::span<const Cell, kColumns> cells) {
    // In locals: the compiler cannot tell that the bytes written are not
    // the writer's own.
    const char* const empty = empty_;
    const size_t size = empty_size_;
    const size_t* const widths = widths_;
    const size_t* const starts = starts_;
    const size_t* const right = right_;
    // The bytes by which the texts are longer than they are wide.
    size_t longer = 0;
    bool fits = true;
    bool even = true;
    table_internal::ForEachColumn<kColumns>(
        cells.size(), [&](size_t j) __attribute__((always_inline)) {
          // kMeasure is wider than any column.
          fits = fits && cells[j].width <= widths[j];
          longer += cells[j].text.size() - cells[j].width;
          even = even && cells[j].text.size() == cells[j].width;
        });
    if (!fits) return false;
    if (even && size != 0) {
      char* const out = out_->Room(size);
      for (size_t at = 0; at < size; at += 16) {
        std::memcpy(out + at, empty + at, 16);
      }
      table_internal::ForEachColumn<kColumns>(
          cells.size(), [&](size_t j) __attribute__((always_inline)) {
            const std::string_view text = cells[j].text;
            // A right-aligned text starts where its fill ends.
            CopyBytes(out + starts[j] + ((widths[j] - text.size()) & right[j]),
                      text.data(), text.size());
          });
      out_->Commit(line_bytes_);
      return true;
    }
    const size_t bytes = line_bytes_ + longer;
    if (cells.size() != columns_ ||
        bytes + table_internal::kSlack > OutputWriter::kCapacity) {
      return false;
    }
    table_internal::WriteLine(out_->Room(bytes + table_internal::kSlack), cells,
                              widths, right);
    out_->Commit(bytes);
    return true;
  }

 private:
  OutputWriter* out_;
  // The empty row, in whole blocks of 16 bytes; none for long rows.
  const char* empty_;
  size_t empty_size_;
  size_t line_bytes_;  // the length of a row
  size_t columns_;     // the table's, the source's and any more
  // Each column's width, where its text starts in the row, and ~0 for a
  // right-aligned column, 0 for a left-aligned one.
  const size_t* widths_;
  const size_t* starts_;
  const size_t* right_;
};

// Hands a ResultTable its data rows while it is printed. Each row is asked
// for once, when it is written; the widths of the columns come before,
// from Measure, which a source works out from what it knows of its texts
// (a text known to be printable ASCII is as wide as it is long).
class RowSource {
 public:
  virtual ~RowSource() = default;

  // The number of data rows.
  virtual size_t RowCount() const = 0;

  // The most cells a data row has.
  virtual size_t ColumnCount() const = 0;

  // Whether every data cell of `column` is an integer (below
  // ColumnCount()). Only such a column is right-aligned.
  virtual bool Numeric(size_t column) const = 0;

  // Widens each of `widths` (one per column) to the widest line of any data
  // cell of its column as it shows, in `meter`'s East Asian mode (see
  // MeasureCell). May keep what it measured for Fill.
  virtual void Measure(std::span<size_t> widths, text::WidthMeter& meter) = 0;

  // Puts the cells of data row `row` (below RowCount()) into `cells`, one
  // per column, every one of them: a row with fewer cells puts empty ones
  // at its end (the cells hold the last row's until then). The texts must
  // stay alive and unchanged until the next call.
  virtual void Fill(size_t row, std::span<Cell> cells) = 0;

  // Writes data rows from `row` on straight into the table with `writer`,
  // as long as the source knows that each of their texts is one line that
  // shows as it stands, and how wide (printable ASCII is as wide as it is
  // long), and the writer takes them; returns the first row it did not
  // write, which the table then asks Fill for. A source that does not tell
  // writes none.
  virtual size_t PlainRows(size_t row, PlainRowWriter& /*writer*/) {
    return row;
  }
};

// A bordered grid of plain text: a header row, data rows and an optional
// footer row, drawn with "+", "-" and "|". Header and footer are shown in
// upper case. A column whose data cells are all integers (every column,
// when there are no data rows) is right-aligned, header and footer
// included; any other column is left-aligned. Column widths are terminal
// columns: each code point's CodePointWidth in the table's East Asian mode,
// escape runs (ESC up to the next "m") none, a byte that is not valid UTF-8
// as U+FFFD; tabs show as four spaces, carriage returns are dropped and line
// feeds split a cell over several lines. Rows may have different lengths:
// the longest row sets the column count and shorter rows end in empty cells.
class ResultTable {
 public:
  // A table measured in `mode`, which the program decides once at start-up.
  explicit ResultTable(text::EastAsianMode mode = text::EastAsianMode::kOff)
      : mode_(mode) {}

  // Makes `cells` the header row, replacing an earlier one.
  void AddHeader(std::initializer_list<std::string_view> cells);
  void AddHeader(std::span<const std::string_view> cells);
  // Makes `cells` the footer row, replacing an earlier one.
  void AddFooter(std::initializer_list<std::string_view> cells);
  void AddFooter(std::span<const std::string_view> cells);

  // Lays the table out with the data rows of `rows` and writes it to
  // standard output of `console`, every line ending in a line feed; a
  // table without columns writes nothing. Everything it needs is taken
  // before the first byte is written, so running out of memory throws
  // std::bad_alloc before any output, never halfway. A failed write ends
  // the output and is otherwise ignored.
  void Print(platform::Console& console, RowSource& rows) const;

 private:
  text::EastAsianMode mode_;
  std::vector<std::string> header_;
  std::vector<std::string> footer_;
  bool has_footer_ = false;
};

}  // namespace mxarc::table

#endif  // MXARC_TABLE_RESULT_TABLE_H_
