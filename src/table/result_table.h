#ifndef MXARC_TABLE_RESULT_TABLE_H_
#define MXARC_TABLE_RESULT_TABLE_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/console.h"

namespace mxarc::table {

// One cell value as handed to a ResultTable: a text (UTF-8) or an integer.
// Only integers count as numbers when the table decides a column's alignment.
// A CellValue merely refers to its text; the table copies the text when the
// row is added, so a CellValue may wrap a temporary for the length of the
// call.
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

 private:
  friend class ResultTable;
  enum class Kind { kText, kSigned, kUnsigned };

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
  // Cell texts (after tab expansion and carriage-return removal) back to
  // back in one string, so adding a cell allocates nothing of its own.
  class Cells {
   public:
    void Clear();
    void Add(const CellValue& value);
    size_t size() const { return ends_.size(); }
    std::string_view Text(size_t i) const;
    bool IsNumber(size_t i) const { return (ends_[i] & kNumberBit) != 0; }

   private:
    static constexpr uint64_t kNumberBit = uint64_t{1} << 63;
    std::string texts_;
    // Where each cell's text ends in texts_; kNumberBit marks an integer.
    std::vector<uint64_t> ends_;
  };
  // A run of cells of one Cells: [begin, end).
  struct Row {
    const Cells* cells;
    size_t begin;
    size_t end;
    size_t size() const { return end - begin; }
  };
  class Writer;

  Row dataRow(size_t i) const;
  void layOut(Writer& writer) const;

  Cells header_;
  Cells footer_;
  bool has_footer_ = false;
  // The data rows back to back; row i ends before cell row_ends_[i].
  Cells data_;
  std::vector<size_t> row_ends_;
};

}  // namespace mxarc::table

#endif  // MXARC_TABLE_RESULT_TABLE_H_
