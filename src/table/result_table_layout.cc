#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/cell_text.h"
#include "table/output_writer.h"
#include "table/result_table.h"
#include "text/east_asian_mode.h"
#include "text/width.h"

// How a ResultTable is laid out and written: column widths and alignment,
// rules, and rows of several lines. The rows come from a RowSource, one at a
// time; the rows AddRow keeps are one such source. The cells' storage is
// result_table.cc.

namespace mxarc::table {
namespace {

enum class Align { kLeft, kRight };
enum class Case { kAsGiven, kUpper };

// Room for any integer in decimal: 20 digits, or a sign and 19.
constexpr size_t kNumberRoom = 24;

// A single-line row up to this size is put together in the writer's buffer
// in one piece; a longer one goes cell by cell.
constexpr size_t kRowPieceMost = 4096;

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

// The number of decimal digits of `n`.
size_t digitCount(uint64_t n) {
  size_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Writes `count` spaces to `out`, inside a piece of OutputWriter::AppendWith;
// a short run is written as a fixed OutputWriter::kPieceSlack bytes, which
// needs no call.
char* fillSpaces(char* out, size_t count) {
  if (count <= OutputWriter::kPieceSlack) {
    std::memset(out, ' ', OutputWriter::kPieceSlack);
  } else {
    std::memset(out, ' ', count);
  }
  return out + count;
}

}  // namespace

// The rows AddRow kept, found the way it placed them: a row never straddles
// two blocks, so a row that does not fit where the last one ended starts the
// next block. Walked in order; asking for an earlier row starts over.
class ResultTable::StoredRows final : public RowSource {
 public:
  explicit StoredRows(const ResultTable& table) : table_(table) {}

  size_t RowCount() const override { return table_.row_sizes_.size(); }
  size_t MostCells() const override { return table_.most_row_cells_; }

  size_t FillRow(size_t row, std::span<CellValue> cells) override {
    if (row < next_) {
      next_ = 0;
      block_ = 0;
      pos_ = 0;
    }
    std::span<const Cell> stored;
    while (next_ <= row) stored = step();
    const size_t count = std::min(stored.size(), cells.size());
    for (size_t j = 0; j < count; ++j) cells[j] = stored[j].Value();
    return count;
  }

 private:
  std::span<const Cell> step() {
    const size_t size = table_.row_sizes_[next_++];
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

  const ResultTable& table_;
  size_t next_ = 0;
  size_t block_ = 0;
  size_t pos_ = 0;
};

std::string ResultTable::Render() const {
  StoredRows rows(*this);
  return Render(rows);
}

void ResultTable::Print(platform::Console& console) const {
  StoredRows rows(*this);
  Print(console, rows);
}

std::string ResultTable::Render(RowSource& rows) const {
  OutputWriter writer(nullptr);
  layOut(writer, rows);
  return writer.Take();
}

void ResultTable::Print(platform::Console& console, RowSource& rows) const {
  OutputWriter writer(&console);
  layOut(writer, rows);
  writer.Flush();
}

void ResultTable::layOut(OutputWriter& writer, RowSource& rows) const {
  const text::EastAsianMode mode = text::CurrentEastAsianMode();
  std::vector<CellValue> header;
  for (const Cell& cell : header_) header.push_back(cell.Value());
  std::vector<CellValue> footer;
  for (const Cell& cell : footer_) footer.push_back(cell.Value());

  // One data row at a time, as the source gives it.
  const size_t row_count = rows.RowCount();
  std::vector<CellValue> values(rows.MostCells());
  const auto fillRow = [&](size_t row) {
    const size_t count = rows.FillRow(row, values);
    return std::span<const CellValue>(values.data(),
                                      std::min(count, values.size()));
  };
  // Texts with tabs or carriage returns, as shown: one text at a time while
  // measuring, one row's texts while writing. Reused from row to row.
  std::string cleaned;
  const auto makeRoom = [&](size_t size) {
    if (cleaned.size() < size) {
      cleaned.resize(std::max(size, 2 * cleaned.size()));
    }
  };

  // Column count, alignment and widths in one pass over the data rows.
  // Alignment depends on the data rows only; a cell a row lacks says
  // nothing. Widths come from the texts as given, before header and footer
  // are upper-cased. Integers are measured by counting their digits.
  size_t columns = std::max(header.size(), footer.size());
  std::vector<Align> align(columns, Align::kRight);
  std::vector<size_t> widths(columns, 0);
  // Whether any cell holds a line feed; when none does, rows are not
  // searched for them again while written.
  bool line_feeds = false;
  // The width of each data cell that is neither a number nor printable
  // ASCII, in the order the rows give them, so that writing need not
  // measure them again: kNotKept for a cell of several lines or one too
  // wide to keep here. Two bytes a cell, and only for such cells.
  static constexpr uint16_t kNotKept = UINT16_MAX;
  std::vector<uint16_t> kept_widths;
  // The kind of each data cell that holds text, two bits a cell in the same
  // order, so that writing need not look at the texts again. Printable ASCII
  // is 0, and the list ends after the last cell that is not: a table of
  // such texts alone keeps nothing.
  static_assert(static_cast<int>(TextKind::kPlain) == 0);
  std::vector<uint64_t> text_kinds;
  size_t text_cells = 0;
  const auto keptKind = [&](size_t cell) {
    if (cell / 32 >= text_kinds.size()) return TextKind::kPlain;
    return static_cast<TextKind>((text_kinds[cell / 32] >> (2 * (cell % 32))) &
                                 3);
  };
  const auto measureRow = [&](std::span<const CellValue> row, bool data_row) {
    if (row.size() > columns) {
      columns = row.size();
      align.resize(columns, Align::kRight);
      widths.resize(columns, 0);
    }
    for (size_t j = 0; j < row.size(); ++j) {
      const CellValue& value = row[j];
      size_t width = 0;
      if (value.kind_ == CellValue::Kind::kSigned) {
        width = value.signed_ < 0
                    ? 1 + digitCount(0 - static_cast<uint64_t>(value.signed_))
                    : digitCount(static_cast<uint64_t>(value.signed_));
      } else if (value.kind_ == CellValue::Kind::kUnsigned) {
        width = digitCount(value.unsigned_);
      } else {
        if (data_row) align[j] = Align::kLeft;
        std::string_view text = value.text_;
        const TextKind kind = KindOfText(text);
        if (data_row) {
          if (kind != TextKind::kPlain) {
            if (text_kinds.size() <= text_cells / 32) {
              text_kinds.resize(text_cells / 32 + 1);
            }
            text_kinds[text_cells / 32] |= uint64_t{static_cast<uint8_t>(kind)}
                                           << (2 * (text_cells % 32));
          }
          ++text_cells;
        }
        if (kind == TextKind::kPlain) {
          // Printable ASCII: one column a byte.
          width = text.size();
        } else {
          if (kind == TextKind::kCleaning) {
            makeRoom(MostCleanedSize(text));
            text = std::string_view(
                cleaned.data(),
                static_cast<size_t>(CleanText(text, cleaned.data()) -
                                    cleaned.data()));
          }
          size_t pos = 0;
          bool several_lines = false;
          do {
            const std::string_view line = nextLine(text, pos);
            if (line.size() != text.size()) several_lines = true;
            width = std::max(width, text::DisplayWidth(line, mode));
          } while (pos < text.size());
          line_feeds = line_feeds || several_lines;
          if (data_row) {
            kept_widths.push_back(several_lines || width >= kNotKept
                                      ? kNotKept
                                      : static_cast<uint16_t>(width));
          }
        }
      }
      widths[j] = std::max(widths[j], width);
    }
  };
  // Room for every data cell at once: pages that are never written are
  // never touched, while growing would copy both lists over and over.
  kept_widths.reserve(row_count * values.size());
  text_kinds.reserve((row_count * values.size() + 31) / 32);
  measureRow(header, false);
  for (size_t i = 0; i < row_count; ++i) measureRow(fillRow(i), true);
  if (has_footer_) measureRow(footer, false);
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

  // One cell of the row being written.
  static constexpr size_t kNotCleaned = SIZE_MAX;
  struct Shown {
    std::string_view text;      // as written (upper-cased for header, footer)
    std::string_view measured;  // as measured
    // Whether the text is one column a byte: an integer or printable ASCII.
    bool plain = true;
    size_t width = 0;                 // its width, in a row of one line
    size_t cleaned_at = kNotCleaned;  // where in `cleaned` its text is
    size_t cleaned_size = 0;
    size_t text_pos = 0;  // where its next line starts
    size_t measured_pos = 0;
  };
  // Per-row scratch space, allocated once.
  std::vector<Shown> shown(columns);
  std::vector<char> digits(columns * kNumberRoom);
  std::vector<std::string> upper;

  // A row of one line from shown[], `size` bytes in all, in one piece.
  const auto writeLine = [&](size_t size) {
    writer.AppendWith(size, [&](char* out) {
      *out++ = '|';
      for (size_t j = 0; j < columns; ++j) {
        const Shown& cell = shown[j];
        const size_t fill = widths[j] > cell.width ? widths[j] - cell.width : 0;
        *out++ = ' ';
        if (align[j] == Align::kRight) out = fillSpaces(out, fill);
        if (!cell.text.empty()) {
          std::memcpy(out, cell.text.data(), cell.text.size());
          out += cell.text.size();
        }
        if (align[j] == Align::kLeft) out = fillSpaces(out, fill);
        *out++ = ' ';
        *out++ = '|';
      }
      *out = '\n';
    });
  };

  // The next of kept_widths and of text_kinds, while writing data rows.
  size_t next_kept = 0;
  size_t next_text = 0;
  const auto writeRow = [&](std::span<const CellValue> row, Case letter_case,
                            bool data_row) {
    // Each cell's text. Cleaned texts go into `cleaned` one after another
    // and are looked at once the row is complete, as it may move while it
    // grows.
    const size_t given = std::min(row.size(), columns);
    size_t cleaned_used = 0;
    for (size_t j = 0; j < columns; ++j) {
      Shown& cell = shown[j];
      cell.plain = true;
      cell.cleaned_at = kNotCleaned;
      cell.text_pos = 0;
      cell.measured_pos = 0;
      if (j >= given) {
        cell.measured = {};
        cell.width = 0;
        continue;
      }
      const CellValue& value = row[j];
      if (value.isNumber()) {
        char* const first = digits.data() + j * kNumberRoom;
        const std::to_chars_result r =
            value.kind_ == CellValue::Kind::kUnsigned
                ? std::to_chars(first, first + kNumberRoom, value.unsigned_)
                : std::to_chars(first, first + kNumberRoom, value.signed_);
        cell.measured =
            std::string_view(first, static_cast<size_t>(r.ptr - first));
        cell.width = cell.measured.size();
        continue;
      }
      const TextKind kind =
          data_row ? keptKind(next_text++) : KindOfText(value.text_);
      cell.width = kNotKept;
      if (kind != TextKind::kPlain && data_row) {
        cell.width = kept_widths[next_kept++];
      }
      if (kind == TextKind::kPlain) {
        cell.measured = value.text_;
        cell.width = cell.measured.size();
      } else if (kind == TextKind::kCleaning) {
        cell.plain = false;
        makeRoom(cleaned_used + MostCleanedSize(value.text_));
        char* const start = cleaned.data() + cleaned_used;
        cell.cleaned_at = cleaned_used;
        cell.cleaned_size =
            static_cast<size_t>(CleanText(value.text_, start) - start);
        cleaned_used += cell.cleaned_size;
      } else {
        cell.plain = false;
        cell.measured = value.text_;
      }
    }
    size_t lines = 1;
    for (size_t j = 0; j < given; ++j) {
      Shown& cell = shown[j];
      if (cell.cleaned_at != kNotCleaned) {
        cell.measured = std::string_view(cleaned.data() + cell.cleaned_at,
                                         cell.cleaned_size);
      }
      if (!cell.plain && line_feeds &&
          cell.measured.find('\n') != std::string_view::npos) {
        lines = std::max(lines, lineCount(cell.measured));
      }
    }
    if (lines == 1) {
      for (size_t j = 0; j < given; ++j) {
        if (!shown[j].plain && shown[j].width == kNotKept) {
          shown[j].width = text::DisplayWidth(shown[j].measured, mode);
        }
      }
    }
    if (letter_case == Case::kUpper) {
      upper.resize(columns);
      for (size_t j = 0; j < columns; ++j) {
        upper[j] = text::UpperCase(shown[j].measured);
        shown[j].text = upper[j];
      }
    } else {
      for (size_t j = 0; j < columns; ++j) shown[j].text = shown[j].measured;
    }

    if (lines == 1) {
      // Most rows: one line, put together in one piece.
      size_t size = 2;  // the first "|" and the line feed
      for (size_t j = 0; j < columns; ++j) {
        size += 3 + std::max(widths[j], shown[j].width) - shown[j].width +
                shown[j].text.size();
      }
      if (size <= kRowPieceMost) {
        writeLine(size);
        return;
      }
    }
    for (size_t line = 0; line < lines; ++line) {
      writer.Append('|');
      for (size_t j = 0; j < columns; ++j) {
        Shown& cell = shown[j];
        // Upper-casing keeps every line feed, so both texts split alike. A
        // row of one line shows each text whole.
        const std::string_view text =
            lines == 1 ? cell.text : nextLine(cell.text, cell.text_pos);
        const std::string_view measured_line =
            lines == 1 ? cell.measured
                       : nextLine(cell.measured, cell.measured_pos);
        const size_t w = lines == 1   ? cell.width
                         : cell.plain ? measured_line.size()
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

  // Most data rows: one line, of numbers, printable ASCII and texts of one
  // line whose width was kept while measuring. Such a row is looked at once
  // and written in one piece; false, with nothing written or taken from the
  // kept widths and kinds, for any other.
  const auto writeSimpleRow = [&](std::span<const CellValue> row) {
    const size_t given = std::min(row.size(), columns);
    size_t text = next_text;
    size_t kept = next_kept;
    size_t size = 2;  // the first "|" and the line feed
    for (size_t j = 0; j < columns; ++j) {
      Shown& cell = shown[j];
      if (j >= given) {
        cell.text = {};
        cell.width = 0;
      } else if (const CellValue& value = row[j]; value.isNumber()) {
        char* const first = digits.data() + j * kNumberRoom;
        const std::to_chars_result r =
            value.kind_ == CellValue::Kind::kUnsigned
                ? std::to_chars(first, first + kNumberRoom, value.unsigned_)
                : std::to_chars(first, first + kNumberRoom, value.signed_);
        cell.text = std::string_view(first, static_cast<size_t>(r.ptr - first));
        cell.width = cell.text.size();
      } else {
        cell.text = value.text_;
        const TextKind kind = keptKind(text++);
        if (kind == TextKind::kPlain) {
          cell.width = cell.text.size();
        } else {
          if (kind != TextKind::kClean || kept_widths[kept] == kNotKept) {
            return false;
          }
          cell.width = kept_widths[kept++];
        }
      }
      size +=
          3 + std::max(widths[j], cell.width) - cell.width + cell.text.size();
    }
    if (size > kRowPieceMost) return false;
    next_text = text;
    next_kept = kept;
    writeLine(size);
    return true;
  };

  writeRule();
  writeRow(header, Case::kUpper, false);
  writeRule();
  for (size_t i = 0; i < row_count; ++i) {
    const std::span<const CellValue> row = fillRow(i);
    if (!writeSimpleRow(row)) writeRow(row, Case::kAsGiven, true);
  }
  if (has_footer_) {
    writeRule();
    writeRow(footer, Case::kUpper, false);
  }
  writeRule();
}

}  // namespace mxarc::table
