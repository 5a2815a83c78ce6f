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
#include <vector>

#include "platform/console.h"

namespace mxarc::table {

class OutputWriter;

// One cell value as handed to a ResultTable: a text (UTF-8) or an integer.
// Only integers count as numbers when the table decides a column's alignment.
// A CellValue merely refers to its text. The table copies the text when the
// row is added, so a CellValue may wrap a temporary for the length of the
// call, unless the value is made with Borrowed().
class CellValue {
 public:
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

  Kind kind_ = Kind::kText;
  std::string_view text_;
  int64_t signed_ = 0;
  uint64_t unsigned_ = 0;
};

// A bordered grid of plain text: a header row, data rows in the order they
// were added and an optional footer row, drawn with "+", "-" and "|". Header
// and footer are shown in upper case. A column whose data cells are all
// integers (every column, when there are no data rows) is right-aligned,
// header and footer included; any other column is left-aligned. Column
// widths are terminal columns (DisplayWidth in the process-wide East Asian
// mode); tabs show as four spaces, carriage returns are dropped and line
// feeds split a cell over several lines. Rows may have different lengths:
// the longest row sets the column count and shorter rows end in empty cells.
class ResultTable {
 public:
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

 private:
  // A stored cell, 16 bytes: a text (its bytes, already with tabs expanded
  // and carriage returns dropped) or an integer. A million-row table holds
  // millions of these, so they carry no more than that.
  class Cell {
   public:
    // `plain`: whether `text` is printable ASCII only (see IsPlain).
    static Cell Text(std::string_view text, bool plain);
    static Cell Signed(int64_t number);
    static Cell Unsigned(uint64_t number);

    bool IsNumber() const { return (meta_ & kNumberBit) != 0; }
    // Whether the cell is a text of printable ASCII only (no line feed, no
    // escape, no control), which is as wide as it is long. Learnt once,
    // when the cell is stored, so the layout measures it for free.
    bool IsPlain() const { return (meta_ & kPlainBit) != 0; }
    // The cell's text; integers are written into `digits`.
    std::string_view Show(std::array<char, 24>& digits) const {
      if (!IsNumber()) return std::string_view(text_, meta_ & kSizeMask);
      return showNumber(digits);
    }

   private:
    std::string_view showNumber(std::array<char, 24>& digits) const;

    static constexpr uint64_t kNumberBit = uint64_t{1} << 63;
    static constexpr uint64_t kUnsignedBit = uint64_t{1} << 62;
    static constexpr uint64_t kPlainBit = uint64_t{1} << 61;
    static constexpr uint64_t kSizeMask = kPlainBit - 1;
    union {
      const char* text_;
      int64_t signed_;
      uint64_t unsigned_;
    };
    // Text: its size, and kPlainBit when plain. Integer: kNumberBit, and
    // kUnsignedBit when unsigned.
    uint64_t meta_ = 0;
  };

  class RowWalk;

  Cell store(const CellValue& value);
  std::string_view copyText(std::string_view text);
  void layOut(OutputWriter& writer) const;

  std::vector<Cell> header_;
  std::vector<Cell> footer_;
  bool has_footer_ = false;
  // The data rows' cells, in blocks that are never reallocated, so adding a
  // row never copies the rows before it. A row never straddles two blocks.
  std::vector<std::vector<Cell>> blocks_;
  // The number of cells of each data row.
  std::vector<uint32_t> row_sizes_;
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
