#ifndef MXARC_TABLE_RESULT_TABLE_H_
#define MXARC_TABLE_RESULT_TABLE_H_

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "text/east_asian_mode.h"

namespace mxarc::table {

class OutputWriter;

// One cell value as handed to a ResultTable: a text (UTF-8) or an integer.
// Only integers count as numbers when the table decides a column's alignment.
// A CellValue merely refers to its text. The table copies the text when the
// row is added, so a CellValue may wrap a temporary for the length of the
// call, unless the value is made with Borrowed().
class CellValue {
 public:
  // An empty text.
  CellValue() = default;
  CellValue(std::string_view text) : text_(text) {}
  CellValue(const char* text) : text_(text) {}
  CellValue(const std::string& text) : text_(text) {}

  // Any integer type except bool and the character types.
  template <std::integral T>
  requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
           !std::is_same_v<T, signed char> &&
           !std::is_same_v<T, unsigned char> && !std::is_same_v<T, wchar_t> &&
           !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
           !std::is_same_v<T, char32_t>) CellValue(T number) {
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::kSigned;
      signed_ = number;
    } else {
      kind_ = Kind::kUnsigned;
      unsigned_ = number;
    }
  }

  // A text the table keeps a view of instead of a copy: the bytes must stay
  // alive and unchanged for as long as the table is rendered or printed.
  // For large tables whose texts already live in a record.
  static CellValue Borrowed(std::string_view text) {
    CellValue value(text);
    value.kind_ = Kind::kBorrowedText;
    return value;
  }

 private:
  friend class ResultTable;
  enum class Kind { kText, kBorrowedText, kSigned, kUnsigned };

  bool isNumber() const {
    return kind_ == Kind::kSigned || kind_ == Kind::kUnsigned;
  }

  Kind kind_ = Kind::kText;
  std::string_view text_;
  int64_t signed_ = 0;
  uint64_t unsigned_ = 0;
};

// Hands a ResultTable its data rows one at a time, while it is rendered or
// printed, in place of rows kept by AddRow: a large table then needs no
// memory per cell, only room for one row.
class RowSource {
 public:
  virtual ~RowSource() = default;

  // The number of data rows.
  virtual size_t RowCount() const = 0;

  // The most cells a data row has: the size of the span FillRow gets.
  virtual size_t MostCells() const = 0;

  // Puts the cells of data row `row` (below RowCount()) at the start of
  // `cells` and returns how many it put there (at most cells.size(); fewer
  // make a short row). The texts they refer to must stay alive and
  // unchanged until the next FillRow call. The table asks for every row
  // twice, in order: once to measure the columns and once to write them, so
  // both calls must give the same cells.
  virtual size_t FillRow(size_t row, std::span<CellValue> cells) = 0;
};

// A RowSource of `count` rows of at most `most_cells` cells each, filled by
// `fill(row, cells)`, which returns the number of cells it put in `cells`.
template <typename Fill>
requires std::is_invocable_r_v<size_t, Fill&, size_t, std::span<CellValue>>
class RowsFrom final : public RowSource {
 public:
  RowsFrom(size_t count, size_t most_cells, Fill fill)
      : count_(count), most_cells_(most_cells), fill_(std::move(fill)) {}

  size_t RowCount() const override { return count_; }
  size_t MostCells() const override { return most_cells_; }
  size_t FillRow(size_t row, std::span<CellValue> cells) override {
    return fill_(row, cells);
  }

 private:
  size_t count_;
  size_t most_cells_;
  Fill fill_;
};

// A bordered grid of plain text: a header row, data rows in the order they
// were added and an optional footer row, drawn with "+", "-" and "|". Header
// and footer are shown in upper case. A column whose data cells are all
// integers (every column, when there are no data rows) is right-aligned,
// header and footer included; any other column is left-aligned. Column
// widths are terminal columns (DisplayWidth in the table's East Asian mode);
// tabs show as four spaces, carriage returns are dropped and line
// feeds split a cell over several lines. Rows may have different lengths:
// the longest row sets the column count and shorter rows end in empty cells.
class ResultTable {
 public:
  // A table measured with the East Asian mode off.
  ResultTable() = default;
  // A table measured in `mode`, which the program decides once at start-up.
  explicit ResultTable(text::EastAsianMode mode) : mode_(mode) {}

  // Makes `cells` the header row, replacing an earlier one.
  void AddHeader(std::initializer_list<CellValue> cells);
  void AddHeader(std::span<const CellValue> cells);

  // Appends `cells` as a data row.
  void AddRow(std::initializer_list<CellValue> cells);
  void AddRow(std::span<const CellValue> cells);

  // Makes `cells` the footer row, replacing an earlier one.
  void AddFooter(std::initializer_list<CellValue> cells);
  void AddFooter(std::span<const CellValue> cells);

  // The printed form: the table's lines, each ending in a line feed. Empty
  // for a table without columns.
  std::string Render() const;

  // Writes Render()'s bytes to standard output of `console` in chunks,
  // all of them before returning. A failed write ends the output and is
  // otherwise ignored.
  void Print(platform::Console& console) const;

  // Render() and Print() with the data rows taken from `rows` instead of
  // those added with AddRow, which are left out.
  std::string Render(RowSource& rows) const;
  void Print(platform::Console& console, RowSource& rows) const;

 private:
  // A stored cell, 16 bytes: a text (its bytes, already with tabs expanded
  // and carriage returns dropped) or an integer. A million-row table holds
  // millions of these, so they carry no more than that.
  class Cell {
   public:
    static Cell Text(std::string_view text);
    static Cell Signed(int64_t number);
    static Cell Unsigned(uint64_t number);

    bool IsNumber() const { return (meta_ & kNumberBit) != 0; }
    // The cell as a value to lay out; a text refers to the stored bytes.
    CellValue Value() const;

   private:
    static constexpr uint64_t kNumberBit = uint64_t{1} << 63;
    static constexpr uint64_t kUnsignedBit = uint64_t{1} << 62;
    static constexpr uint64_t kSizeMask = kUnsignedBit - 1;
    union {
      const char* text_;
      int64_t signed_;
      uint64_t unsigned_;
    };
    // Text: its size. Integer: kNumberBit, and kUnsignedBit when unsigned.
    uint64_t meta_ = 0;
  };

  class StoredRows;
  class Layout;

  Cell store(const CellValue& value);
  std::string_view copyText(std::string_view text);
  void layOut(OutputWriter& writer, RowSource& rows) const;

  text::EastAsianMode mode_ = text::EastAsianMode::kOff;
  std::vector<Cell> header_;
  std::vector<Cell> footer_;
  bool has_footer_ = false;
  // The data rows' cells, in blocks that are never reallocated, so adding a
  // row never copies the rows before it. A row never straddles two blocks.
  std::vector<std::vector<Cell>> blocks_;
  // The number of cells of each data row.
  std::vector<uint32_t> row_sizes_;
  // The most cells of any data row.
  size_t most_row_cells_ = 0;
  // Copies of texts that are not borrowed (or that needed tabs expanded or
  // carriage returns dropped), in blocks that never move. Shared, so a copy
  // of the table reads the same bytes.
  std::vector<std::shared_ptr<char[]>> text_blocks_;

  // The unused end of the last text block, where the next copied text goes.
  // A copied or moved table never takes it over (and a moved-from table
  // gives it up): the blocks are shared, so two tables writing into the
  // same free bytes would overwrite each other's texts. A table without
  // free space starts a new block when it next copies a text.
  class FreeSpace {
   public:
    FreeSpace() = default;
    FreeSpace(const FreeSpace&) {}
    FreeSpace(FreeSpace&& other) noexcept { other = FreeSpace(); }
    // Assigning keeps nothing of the other side, so assigning a FreeSpace
    // to itself is as safe as any other assignment.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
    FreeSpace& operator=(const FreeSpace&) {
      next = nullptr;
      left = 0;
      return *this;
    }
    FreeSpace& operator=(FreeSpace&& other) noexcept {
      next = nullptr;
      left = 0;
      other.next = nullptr;
      other.left = 0;
      return *this;
    }

    char* next = nullptr;
    size_t left = 0;
  };
  FreeSpace text_free_;
};

}  // namespace mxarc::table

#endif  // MXARC_TABLE_RESULT_TABLE_H_
