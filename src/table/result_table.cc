#include "table/result_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

// How a ResultTable stores its cells; result_table_layout.cc lays them out.

namespace mxarc::table {
namespace {

constexpr uint64_t kEachByte = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;

// Whether one of the eight bytes in `word` is `c`: the bytes equal to `c`
// become zero, and subtracting one from a zero byte sets its high bit (a
// borrow can set more, but only above a zero byte).
bool hasByte(uint64_t word, unsigned char c) {
  const uint64_t x = word ^ (kEachByte * c);
  return ((x - kEachByte) & ~x & kHighBits) != 0;
}

// Whether any part of `text` matches: eight bytes at a time through
// `word_matches`, then the rest one by one through `byte_matches`.
template <typename WordTest, typename ByteTest>
bool anyPartMatches(std::string_view text, WordTest word_matches,
                    ByteTest byte_matches) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  for (; n - i >= 8; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    if (word_matches(word)) return true;
  }
  for (; i < n; ++i) {
    if (byte_matches(static_cast<unsigned char>(p[i]))) return true;
  }
  return false;
}

// Whether `text` holds a tab or a carriage return, which a cell does not
// show as they are.
bool needsCleaning(std::string_view text) {
  return anyPartMatches(
      text,
      [](uint64_t word) { return hasByte(word, '\t') || hasByte(word, '\r'); },
      [](unsigned char c) { return c == '\t' || c == '\r'; });
}

// Whether the eight bytes at `p` are all printable ASCII (0x20 to 0x7E).
// With no high bit set, adding 0x01 to every byte sets a high bit only for
// 0x7F and adding 0x60 sets it for every byte from 0x20 up, and neither
// addition carries into the next byte.
bool isPlainWord(uint64_t word) {
  return (word & kHighBits) == 0 && ((word + kEachByte) & kHighBits) == 0 &&
         ((word + 0x60 * kEachByte) & kHighBits) == kHighBits;
}

// Whether `text` is printable ASCII only.
bool isPlain(std::string_view text) {
  return !anyPartMatches(
      text, [](uint64_t word) { return !isPlainWord(word); },
      [](unsigned char c) { return c < 0x20 || c >= 0x7F; });
}

}  // namespace

ResultTable::Cell ResultTable::Cell::Text(std::string_view text, bool plain) {
  Cell cell;
  cell.text_ = text.data();
  cell.meta_ = text.size() | (plain ? kPlainBit : 0);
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

std::string_view ResultTable::Cell::showNumber(
    std::array<char, 24>& digits) const {
  const std::to_chars_result r =
      (meta_ & kUnsignedBit) != 0
          ? std::to_chars(digits.data(), digits.data() + digits.size(),
                          unsigned_)
          : std::to_chars(digits.data(), digits.data() + digits.size(),
                          signed_);
  return std::string_view(digits.data(),
                          static_cast<size_t>(r.ptr - digits.data()));
}

// Copies `text` into the table's own text blocks, with each tab as four
// spaces and without carriage returns.
std::string_view ResultTable::copyText(std::string_view text) {
  // Tabs grow by three bytes each, so this is room enough.
  const size_t tabs =
      static_cast<size_t>(std::count(text.begin(), text.end(), '\t'));
  const size_t most = text.size() + 3 * tabs;
  if (most == 0) return {};
  if (most > text_free_.left) {
    constexpr size_t kTextBlock = size_t{64} * 1024;
    const size_t size = std::max(most, kTextBlock);
    text_blocks_.push_back(std::make_shared_for_overwrite<char[]>(size));
    text_free_.next = text_blocks_.back().get();
    text_free_.left = size;
  }
  char* const start = text_free_.next;
  char* out = start;
  for (const char c : text) {
    if (c == '\t') {
      out = std::fill_n(out, 4, ' ');
    } else if (c != '\r') {
      *out++ = c;
    }
  }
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
      if (isPlain(value.text_)) return Cell::Text(value.text_, true);
      if (!needsCleaning(value.text_)) return Cell::Text(value.text_, false);
      break;
    case CellValue::Kind::kText:
      break;
  }
  const std::string_view copy = copyText(value.text_);
  return Cell::Text(copy, isPlain(copy));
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
