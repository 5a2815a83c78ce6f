#include "table/result_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "text/east_asian_mode.h"
#include "text/width.h"

namespace mxarc::table {
namespace {

// Output is handed to the console in pieces of about this size, so a long
// table needs neither one huge string nor one write per line.
constexpr size_t kChunkSize = 64 * 1024;

enum class Align { kLeft, kRight };
enum class Case { kAsGiven, kUpper };

constexpr uint64_t kEachByte = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;

// Whether one of the eight bytes in `word` is `c`: the bytes equal to `c`
// become zero, and subtracting one from a zero byte sets its high bit (a
// borrow can set more, but only above a zero byte).
bool hasByte(uint64_t word, unsigned char c) {
  const uint64_t x = word ^ (kEachByte * c);
  return ((x - kEachByte) & ~x & kHighBits) != 0;
}

// Whether `text` holds a tab or a carriage return, which a cell does not
// show as they are. Eight bytes at a time, then the rest one by one.
bool needsCleaning(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  for (; n - i >= 8; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    if (hasByte(word, '\t') || hasByte(word, '\r')) return true;
  }
  for (; i < n; ++i) {
    if (p[i] == '\t' || p[i] == '\r') return true;
  }
  return false;
}

// The line of `text` that starts at `pos`; `pos` moves past its line feed,
// or to the end.
std::string_view nextLine(std::string_view text, size_t& pos) {
  const size_t end = std::min(text.find('\n', pos), text.size());
  const std::string_view line = text.substr(pos, end - pos);
  pos = end < text.size() ? end + 1 : end;
  return line;
}

size_t lineCount(std::string_view text) {
  return 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

// Collects the output; with a console, it writes each full chunk and stops
// writing after the first failure, without a console it keeps everything.
// Bytes go into the buffer by memcpy and memset at a position of its own
// (the string is only resized when full), which costs less per cell than
// appending to a std::string.
class ResultTable::Writer {
 public:
  explicit Writer(platform::Console* console) : console_(console) {
    if (console_ != nullptr) buffer_.resize(kChunkSize + 4096);
  }

  void Append(std::string_view bytes) {
    if (console_ != nullptr && bytes.size() >= kChunkSize) {
      // A text longer than a chunk goes out from where it lies.
      Flush();
      write(bytes);
      return;
    }
    if (!bytes.empty())
      std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    flushIfFull();
  }
  void AppendSpaces(size_t count) { AppendRepeated(' ', count); }
  // `count` copies of `c`, a chunk at a time, so a column as wide as a huge
  // cell never needs a string of its width.
  void AppendRepeated(char c, size_t count) {
    while (count > 0) {
      const size_t piece =
          console_ != nullptr ? std::min(count, kChunkSize) : count;
      std::memset(room(piece), c, piece);
      count -= piece;
      flushIfFull();
    }
  }
  void Append(char c) { *room(1) = c; }

  void Flush() {
    if (console_ == nullptr || used_ == 0) return;
    write(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }

  std::string Take() {
    buffer_.resize(used_);
    used_ = 0;
    return std::move(buffer_);
  }

 private:
  // Room for `size` more bytes, which the caller fills.
  char* room(size_t size) {
    if (buffer_.size() - used_ < size) {
      buffer_.resize(std::max(2 * buffer_.size(), used_ + size));
    }
    char* const at = buffer_.data() + used_;
    used_ += size;
    return at;
  }

  void write(std::string_view bytes) {
    if (!failed_ && !console_->Write(platform::Stream::kOut, bytes).ok()) {
      failed_ = true;
    }
  }

  void flushIfFull() {
    if (console_ != nullptr && used_ >= kChunkSize) Flush();
  }

  platform::Console* console_;
  std::string buffer_;  // bytes up to used_ are output, the rest is room
  size_t used_ = 0;
  bool failed_ = false;
};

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
    constexpr size_t kTextBlock = 64 * 1024;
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
      if (!needsCleaning(value.text_)) return Cell::Text(value.text_);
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
}

void ResultTable::AddFooter(std::initializer_list<CellValue> cells) {
  AddFooter(std::span<const CellValue>(cells.begin(), cells.size()));
}

void ResultTable::AddFooter(std::span<const CellValue> cells) {
  footer_.clear();
  for (const CellValue& cell : cells) footer_.push_back(store(cell));
  has_footer_ = true;
}

// Walks the data rows in order, finding each row's cells the way AddRow
// placed them.
class ResultTable::RowWalk {
 public:
  explicit RowWalk(const ResultTable& table) : table_(table) {}

  bool Done() const { return row_ == table_.row_sizes_.size(); }

  std::span<const Cell> Next() {
    const size_t size = table_.row_sizes_[row_++];
    if (size == 0) return {};
    if (block_ < table_.blocks_.size() &&
        table_.blocks_[block_].size() - pos_ < size) {
      ++block_;
      pos_ = 0;
    }
    const std::span<const Cell> cells(table_.blocks_[block_].data() + pos_,
                                      size);
    pos_ += size;
    return cells;
  }

 private:
  const ResultTable& table_;
  size_t row_ = 0;
  size_t block_ = 0;
  size_t pos_ = 0;
};

std::string ResultTable::Render() const {
  Writer writer(nullptr);
  layOut(writer);
  return writer.Take();
}

void ResultTable::Print(platform::Console& console) const {
  Writer writer(&console);
  layOut(writer);
  writer.Flush();
}

void ResultTable::layOut(Writer& writer) const {
  const text::EastAsianMode mode = text::CurrentEastAsianMode();
  const std::span<const Cell> header(header_);
  const std::span<const Cell> footer(footer_);

  // Column count, alignment and widths in one pass over the data rows.
  // Alignment depends on the data rows only; a cell a row lacks says
  // nothing. Widths come from the texts as added, before header and footer
  // are upper-cased.
  size_t columns = std::max(header.size(), footer.size());
  std::vector<Align> align(columns, Align::kRight);
  std::vector<size_t> widths(columns, 0);
  std::array<char, 24> digits;
  // Whether any cell holds a line feed; when none does, rows are not
  // searched for them again while written.
  bool line_feeds = false;
  const auto measureRow = [&](std::span<const Cell> row) {
    if (row.size() > columns) {
      columns = row.size();
      align.resize(columns, Align::kRight);
      widths.resize(columns, 0);
    }
    for (size_t j = 0; j < row.size(); ++j) {
      const std::string_view cell_text = row[j].Show(digits);
      if (row[j].IsNumber()) {
        // Digits and a sign: one column each.
        widths[j] = std::max(widths[j], cell_text.size());
        continue;
      }
      size_t pos = 0;
      do {
        const std::string_view line = nextLine(cell_text, pos);
        if (line.size() != cell_text.size()) line_feeds = true;
        widths[j] = std::max(widths[j], text::DisplayWidth(line, mode));
      } while (pos < cell_text.size());
    }
  };
  measureRow(header);
  for (RowWalk walk(*this); !walk.Done();) {
    const std::span<const Cell> row = walk.Next();
    measureRow(row);
    for (size_t j = 0; j < row.size(); ++j) {
      if (!row[j].IsNumber()) align[j] = Align::kLeft;
    }
  }
  if (has_footer_) measureRow(footer);
  if (columns == 0) return;

  // Written a chunk at a time: a column as wide as a huge cell must not
  // need a string of its width.
  const auto writeRule = [&] {
    writer.Append('+');
    for (const size_t w : widths) {
      writer.AppendRepeated('-', w + 2);
      writer.Append('+');
    }
    writer.Append('\n');
  };

  // Per-row scratch space, allocated once: the text each cell shows, the
  // text it is measured by, and where the next line of each starts.
  std::vector<std::string_view> shown(columns);
  std::vector<std::string_view> measured(columns);
  std::vector<size_t> shown_pos(columns);
  std::vector<size_t> measured_pos(columns);
  std::vector<std::string> upper(columns);
  std::vector<std::array<char, 24>> row_digits(columns);

  const auto writeRow = [&](std::span<const Cell> row, Case letter_case) {
    size_t lines = 1;
    for (size_t j = 0; j < columns; ++j) {
      measured[j] =
          j < row.size() ? row[j].Show(row_digits[j]) : std::string_view();
      if (letter_case == Case::kUpper) {
        upper[j] = text::UpperCase(measured[j]);
        shown[j] = upper[j];
      } else {
        shown[j] = measured[j];
      }
      shown_pos[j] = 0;
      measured_pos[j] = 0;
      if (line_feeds && measured[j].find('\n') != std::string_view::npos) {
        lines = std::max(lines, lineCount(measured[j]));
      }
    }
    for (size_t line = 0; line < lines; ++line) {
      writer.Append('|');
      for (size_t j = 0; j < columns; ++j) {
        // Upper-casing keeps every line feed, so both texts split alike. A
        // row of one line, which most rows are, shows each text whole.
        const std::string_view text =
            lines == 1 ? shown[j] : nextLine(shown[j], shown_pos[j]);
        const std::string_view measured_line =
            lines == 1 ? measured[j] : nextLine(measured[j], measured_pos[j]);
        const size_t w = j < row.size() && row[j].IsNumber()
                             ? measured_line.size()
                             : text::DisplayWidth(measured_line, mode);
        const size_t fill = widths[j] > w ? widths[j] - w : 0;
        writer.Append(' ');
        if (align[j] == Align::kRight) writer.AppendSpaces(fill);
        writer.Append(text);
        if (align[j] == Align::kLeft) writer.AppendSpaces(fill);
        writer.Append(" |");
      }
      writer.Append('\n');
    }
  };

  writeRule();
  writeRow(header, Case::kUpper);
  writeRule();
  for (RowWalk walk(*this); !walk.Done();) {
    writeRow(walk.Next(), Case::kAsGiven);
  }
  if (has_footer_) {
    writeRule();
    writeRow(footer, Case::kUpper);
  }
  writeRule();
}

}  // namespace mxarc::table
