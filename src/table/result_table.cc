#include "table/result_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "table/cell_text.h"

// How a ResultTable stores its cells; result_table_layout.cc lays them out.

namespace mxarc::table {

ResultTable::Cell ResultTable::Cell::Text(std::string_view text) {
  Cell cell;
  cell.text_ = text.data();
  cell.meta_ = text.size();
  return cell;
}

ResultTable::Cell ResultTable::Cell::Signed(int64_t number) {
  Cell cell;
  cell.signed_ = number;
  cell.meta_ = kNumberBit;
  return cell;
}

ResultTable::Cell ResultTable::Cell::Unsigned(uint64_t number) {
  Cell cell;
  cell.unsigned_ = number;
  cell.meta_ = kNumberBit | kUnsignedBit;
  return cell;
}

CellValue ResultTable::Cell::Value() const {
  if (!IsNumber()) {
    return CellValue::Borrowed(std::string_view(text_, meta_ & kSizeMask));
  }
  if ((meta_ & kUnsignedBit) != 0) return CellValue(unsigned_);
  return CellValue(signed_);
}

// Copies `text` into the table's own text blocks, with each tab as four
// spaces and without carriage returns.
std::string_view ResultTable::copyText(std::string_view text) {
  const size_t most = MostCleanedSize(text);
  if (most == 0) return {};
  if (most > text_free_.left) {
    constexpr size_t kTextBlock = size_t{64} * 1024;
    const size_t size = std::max(most, kTextBlock);
    text_blocks_.push_back(std::make_shared_for_overwrite<char[]>(size));
    text_free_.next = text_blocks_.back().get();
    text_free_.left = size;
  }
  char* const start = text_free_.next;
  char* const out = CleanText(text, start);
  const size_t used = static_cast<size_t>(out - start);
  text_free_.next += used;
  text_free_.left -= used;
  return std::string_view(start, used);
}

ResultTable::Cell ResultTable::store(const CellValue& value) {
  switch (value.kind_) {
    case CellValue::Kind::kSigned:
      return Cell::Signed(value.signed_);
    case CellValue::Kind::kUnsigned:
      return Cell::Unsigned(value.unsigned_);
    case CellValue::Kind::kBorrowedText:
      if (!NeedsCleaning(value.text_)) return Cell::Text(value.text_);
      break;
    case CellValue::Kind::kText:
      break;
  }
  return Cell::Text(copyText(value.text_));
}

void ResultTable::AddHeader(std::initializer_list<CellValue> cells) {
  AddHeader(std::span<const CellValue>(cells.begin(), cells.size()));
}

void ResultTable::AddHeader(std::span<const CellValue> cells) {
  header_.clear();
  for (const CellValue& cell : cells) header_.push_back(store(cell));
}

void ResultTable::AddRow(std::initializer_list<CellValue> cells) {
  AddRow(std::span<const CellValue>(cells.begin(), cells.size()));
}

void ResultTable::AddRow(std::span<const CellValue> cells) {
  // Blocks grow from 256 cells to 64 Ki cells (1 MiB), so a small table
  // stays on the heap and a large one needs few blocks; a longer row gets a
  // block of its own size.
  constexpr size_t kFirstBlockCells = 256;
  constexpr size_t kMostBlockCells = size_t{1} << 16;
  if (blocks_.empty() ||
      blocks_.back().capacity() - blocks_.back().size() < cells.size()) {
    const size_t block_cells =
        blocks_.empty()
            ? kFirstBlockCells
            : std::min(kMostBlockCells, 2 * blocks_.back().capacity());
    blocks_.emplace_back().reserve(std::max(block_cells, cells.size()));
  }
  std::vector<Cell>& block = blocks_.back();
  for (const CellValue& cell : cells) block.push_back(store(cell));
  row_sizes_.push_back(static_cast<uint32_t>(cells.size()));
  most_row_cells_ = std::max(most_row_cells_, cells.size());
}

void ResultTable::AddFooter(std::initializer_list<CellValue> cells) {
  AddFooter(std::span<const CellValue>(cells.begin(), cells.size()));
}

void ResultTable::AddFooter(std::span<const CellValue> cells) {
  footer_.clear();
  for (const CellValue& cell : cells) footer_.push_back(store(cell));
  has_footer_ = true;
}

}  // namespace mxarc::table
