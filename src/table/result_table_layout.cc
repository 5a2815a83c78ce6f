#include <algorithm>
#include <cassert>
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

// Room for any integer in decimal: 20 digits, or a sign and 19.
constexpr size_t kNumberRoom = 24;

// A single-line row up to this size is put together in the writer's buffer
// in one piece; a longer one goes cell by cell.
constexpr size_t kRowPieceMost = 4096;

// A width not known yet: the text is measured where it is written.
constexpr size_t kUnknownWidth = SIZE_MAX;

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

// What measuring learnt of each data cell that holds text, in the order the
// rows give them, read back in the same order while writing, so that
// writing looks at no text twice: its kind, in two bits, and the width of
// each text past printable ASCII, in two bytes. One cursor reads both.
class TextNotes {
 public:
  struct Note {
    TextKind kind;
    // Unless the text is plain: its width, or kUnknownWidth for a text of
    // several lines or one too wide to keep here.
    size_t width;
  };

  // Takes room for the kinds of `texts` notes at once, while growing would
  // copy them over and over. Widths come only with texts that are not
  // plain, which are rare, so their list grows as they come: room for a
  // width per text would be address space taken for nothing.
  void Reserve(size_t texts) {
    kinds_.reserve((texts + kKindsPerWord - 1) / kKindsPerWord);
  }

  // Keeps the note of the next text; `width` counts unless `kind` is plain.
  void Keep(TextKind kind, size_t width) {
    const size_t shift = 2 * (kept_ % kKindsPerWord);
    if (shift == 0) kinds_.push_back(0);
    kinds_.back() |= uint64_t{static_cast<uint8_t>(kind)} << shift;
    ++kept_;
    if (kind != TextKind::kPlain) {
      widths_.push_back(width >= kNotKept ? kNotKept
                                          : static_cast<uint16_t>(width));
    }
  }

  // The note of the next text, in the order they were kept.
  Note Next() {
    assert(next_ < kept_);
    const auto kind = static_cast<TextKind>(
        (kinds_[next_ / kKindsPerWord] >> (2 * (next_ % kKindsPerWord))) & 3);
    ++next_;
    if (kind == TextKind::kPlain) return {kind, kUnknownWidth};
    const uint16_t width = widths_[next_width_++];
    return {kind, width == kNotKept ? kUnknownWidth : width};
  }

 private:
  static constexpr size_t kKindsPerWord = 32;
  static constexpr uint16_t kNotKept = UINT16_MAX;

  std::vector<uint64_t> kinds_;
  std::vector<uint16_t> widths_;
  size_t kept_ = 0;
  // The cursor: the next text, and where its width is when it has one.
  size_t next_ = 0;
  size_t next_width_ = 0;
};

}  // namespace

// The layout of one table while it is measured and written: every row is
// measured once, in the order they are written (header, data rows, footer),
// then written once in that order.
class ResultTable::Layout {
 public:
  enum class Row { kHeading, kData };  // header and footer, or data

  Layout(text::EastAsianMode mode, size_t data_cells) : meter_(mode) {
    notes_.Reserve(data_cells);
  }

  // Widens the columns to the row's cells. A data row also decides the
  // alignment: a cell that is not a number makes its column left-aligned.
  void Measure(std::span<const CellValue> row, Row kind);

  // Ends measuring; false when the table has no columns to write.
  bool FinishMeasuring();

  // A rule line: "+", and for each column its width and two more "-",
  // followed by "+". Written a chunk at a time: a column as wide as a huge
  // cell must not need a string of its width.
  void WriteRule(OutputWriter& writer) const;

  // The row's content lines; a heading row shows upper-cased.
  void WriteRow(OutputWriter& writer, std::span<const CellValue> row, Row kind);

 private:
  // One cell of the row being written.
  struct Shown {
    std::string_view text;             // as written (upper-cased for headings)
    std::string_view measured;         // as measured
    TextKind kind = TextKind::kPlain;  // an integer is plain
    size_t width = 0;  // in a row of one line; kUnknownWidth until measured
    size_t cleaned_at = 0;  // where in cleaned_ its text is, when cleaned
    size_t cleaned_size = 0;
    size_t text_pos = 0;  // where its next line starts
    size_t measured_pos = 0;
  };
  struct Measured {
    size_t width;
    bool several_lines;
  };

  Measured measureText(std::string_view text, TextKind kind);
  // An integer's decimal digits, in the room of `column`. Inline: every
  // number of every row comes here.
  std::string_view numberText(const CellValue& value, size_t column) {
    char* const first = digits_.data() + column * kNumberRoom;
    const std::to_chars_result r =
        value.kind_ == CellValue::Kind::kUnsigned
            ? std::to_chars(first, first + kNumberRoom, value.unsigned_)
            : std::to_chars(first, first + kNumberRoom, value.signed_);
    return std::string_view(first, static_cast<size_t>(r.ptr - first));
  }
  size_t takeCells(std::span<const CellValue> row, Row kind);
  size_t oneLineSize() const;
  void writeOneLine(OutputWriter& writer, size_t size) const;
  void writeAnyRow(OutputWriter& writer, Row kind);
  char* roomForCleaned(size_t size);

  // Measures in the table's mode, and keeps the widths of the letters it
  // looks up for the whole table.
  text::WidthMeter meter_;
  std::vector<Align> align_;
  std::vector<size_t> widths_;
  // Whether any cell holds a line feed; when none does, rows are not
  // searched for them again while written.
  bool line_feeds_ = false;
  TextNotes notes_;
  // Texts with tabs or carriage returns, as shown: one text at a time while
  // measuring, one row's texts while writing. Reused from row to row.
  std::string cleaned_;
  // Per-row scratch space while writing, allocated once.
  std::vector<Shown> shown_;
  std::vector<char> digits_;
  std::vector<std::string> upper_;
};

char* ResultTable::Layout::roomForCleaned(size_t size) {
  if (cleaned_.size() < size) {
    cleaned_.resize(std::max(size, 2 * cleaned_.size()));
  }
  return cleaned_.data();
}

// The widest line of a text that is not printable ASCII, as shown.
ResultTable::Layout::Measured ResultTable::Layout::measureText(
    std::string_view text, TextKind kind) {
  if (kind == TextKind::kCleaning) {
    char* const start = roomForCleaned(MostCleanedSize(text));
    text = std::string_view(
        start, static_cast<size_t>(CleanText(text, start) - start));
  }
  Measured measured{0, false};
  size_t pos = 0;
  do {
    const std::string_view line = nextLine(text, pos);
    if (line.size() != text.size()) measured.several_lines = true;
    measured.width = std::max(measured.width, meter_.Width(line));
  } while (pos < text.size());
  line_feeds_ = line_feeds_ || measured.several_lines;
  return measured;
}

void ResultTable::Layout::Measure(std::span<const CellValue> row, Row kind) {
  if (row.size() > widths_.size()) {
    align_.resize(row.size(), Align::kRight);
    widths_.resize(row.size(), 0);
  }
  // Integers are measured by counting their digits, texts as given, before
  // headings are upper-cased.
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
      const TextKind text_kind = KindOfText(value.text_);
      bool several_lines = false;
      if (text_kind == TextKind::kPlain) {
        width = value.text_.size();  // one column a byte
      } else {
        const Measured measured = measureText(value.text_, text_kind);
        width = measured.width;
        several_lines = measured.several_lines;
      }
      if (kind == Row::kData) {
        align_[j] = Align::kLeft;
        notes_.Keep(text_kind, several_lines ? kUnknownWidth : width);
      }
    }
    widths_[j] = std::max(widths_[j], width);
  }
}

bool ResultTable::Layout::FinishMeasuring() {
  shown_.resize(widths_.size());
  digits_.resize(widths_.size() * kNumberRoom);
  return !widths_.empty();
}

void ResultTable::Layout::WriteRule(OutputWriter& writer) const {
  writer.Append('+');
  for (const size_t w : widths_) {
    writer.AppendRepeated('-', w + 2);
    writer.Append('+');
  }
  writer.Append('\n');
}

// Puts each cell's text, kind and width, as far as they are known without
// looking at the text, into shown_. Returns the size of the row as one line
// in one piece when every cell is known to be one line of known width and
// nothing needs changing (a data row of integers, printable ASCII and texts
// whose width was kept), else 0.
size_t ResultTable::Layout::takeCells(std::span<const CellValue> row,
                                      Row kind) {
  const size_t given = std::min(row.size(), widths_.size());
  bool known = kind == Row::kData;
  size_t size = 2;  // the first "|" and the line feed
  for (size_t j = 0; j < widths_.size(); ++j) {
    Shown& cell = shown_[j];
    if (j >= given) {
      cell.text = {};
      cell.kind = TextKind::kPlain;
      cell.width = 0;
    } else if (const CellValue& value = row[j]; value.isNumber()) {
      cell.text = numberText(value, j);
      cell.kind = TextKind::kPlain;
      cell.width = cell.text.size();
    } else {
      cell.text = value.text_;
      if (kind == Row::kData) {
        const TextNotes::Note note = notes_.Next();
        cell.kind = note.kind;
        cell.width = note.width;
      } else {
        cell.kind = KindOfText(cell.text);
        cell.width = kUnknownWidth;
      }
      if (cell.kind == TextKind::kPlain) {
        cell.width = cell.text.size();
      } else if (cell.kind == TextKind::kCleaning ||
                 cell.width == kUnknownWidth) {
        known = false;
      }
    }
    if (known) {
      size +=
          3 + std::max(widths_[j], cell.width) - cell.width + cell.text.size();
    }
  }
  return known ? size : 0;
}

size_t ResultTable::Layout::oneLineSize() const {
  size_t size = 2;  // the first "|" and the line feed
  for (size_t j = 0; j < widths_.size(); ++j) {
    const Shown& cell = shown_[j];
    size +=
        3 + std::max(widths_[j], cell.width) - cell.width + cell.text.size();
  }
  return size;
}

// A row of one line from shown_, `size` bytes in all, in one piece.
void ResultTable::Layout::writeOneLine(OutputWriter& writer,
                                       size_t size) const {
  writer.AppendWith(size, [&](char* out) {
    *out++ = '|';
    for (size_t j = 0; j < widths_.size(); ++j) {
      const Shown& cell = shown_[j];
      const size_t fill = widths_[j] > cell.width ? widths_[j] - cell.width : 0;
      *out++ = ' ';
      if (align_[j] == Align::kRight) out = fillSpaces(out, fill);
      if (!cell.text.empty()) {
        std::memcpy(out, cell.text.data(), cell.text.size());
        out += cell.text.size();
      }
      if (align_[j] == Align::kLeft) out = fillSpaces(out, fill);
      *out++ = ' ';
      *out++ = '|';
    }
    *out = '\n';
  });
}

void ResultTable::Layout::WriteRow(OutputWriter& writer,
                                   std::span<const CellValue> row, Row kind) {
  // Most data rows: one line whose widths are all known, looked at once.
  const size_t size = takeCells(row, kind);
  if (size != 0 && size <= kRowPieceMost) {
    writeOneLine(writer, size);
    return;
  }
  writeAnyRow(writer, kind);
}

// The row whose cells takeCells put into shown_, whatever it holds: texts
// to clean, several lines, widths not kept, headings to upper-case.
void ResultTable::Layout::writeAnyRow(OutputWriter& writer, Row kind) {
  const size_t columns = widths_.size();
  // Cleaned texts go into cleaned_ one after another and are looked at once
  // the row is complete, as it may move while it grows.
  size_t cleaned_used = 0;
  for (Shown& cell : shown_) {
    cell.text_pos = 0;
    cell.measured_pos = 0;
    if (cell.kind != TextKind::kCleaning) continue;
    char* const start =
        roomForCleaned(cleaned_used + MostCleanedSize(cell.text)) +
        cleaned_used;
    cell.cleaned_at = cleaned_used;
    cell.cleaned_size =
        static_cast<size_t>(CleanText(cell.text, start) - start);
    cleaned_used += cell.cleaned_size;
  }
  size_t lines = 1;
  for (Shown& cell : shown_) {
    cell.measured = cell.kind == TextKind::kCleaning
                        ? std::string_view(cleaned_.data() + cell.cleaned_at,
                                           cell.cleaned_size)
                        : cell.text;
    if (cell.kind != TextKind::kPlain && line_feeds_ &&
        cell.measured.find('\n') != std::string_view::npos) {
      lines = std::max(lines, lineCount(cell.measured));
    }
  }
  if (lines == 1) {
    for (Shown& cell : shown_) {
      if (cell.width == kUnknownWidth) {
        cell.width = meter_.Width(cell.measured);
      }
    }
  }
  if (kind == Row::kHeading) {
    upper_.resize(columns);
    for (size_t j = 0; j < columns; ++j) {
      upper_[j] = text::UpperCase(shown_[j].measured);
      shown_[j].text = upper_[j];
    }
  } else {
    for (Shown& cell : shown_) cell.text = cell.measured;
  }

  if (lines == 1) {
    const size_t size = oneLineSize();
    if (size <= kRowPieceMost) {
      writeOneLine(writer, size);
      return;
    }
  }
  for (size_t line = 0; line < lines; ++line) {
    writer.Append('|');
    for (size_t j = 0; j < columns; ++j) {
      Shown& cell = shown_[j];
      // Upper-casing keeps every line feed, so both texts split alike. A
      // row of one line shows each text whole.
      const std::string_view text =
          lines == 1 ? cell.text : nextLine(cell.text, cell.text_pos);
      const std::string_view measured_line =
          lines == 1 ? cell.measured
                     : nextLine(cell.measured, cell.measured_pos);
      const size_t w = lines == 1 ? cell.width
                       : cell.kind == TextKind::kPlain
                           ? measured_line.size()
                           : meter_.Width(measured_line);
      const size_t fill = widths_[j] > w ? widths_[j] - w : 0;
      writer.Append(' ');
      if (align_[j] == Align::kRight) writer.AppendSpaces(fill);
      writer.Append(text);
      if (align_[j] == Align::kLeft) writer.AppendSpaces(fill);
      writer.Append(" |");
    }
    writer.Append('\n');
  }
}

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

  Layout layout(mode_, row_count * values.size());
  layout.Measure(header, Layout::Row::kHeading);
  for (size_t i = 0; i < row_count; ++i) {
    layout.Measure(fillRow(i), Layout::Row::kData);
  }
  if (has_footer_) layout.Measure(footer, Layout::Row::kHeading);
  if (!layout.FinishMeasuring()) return;

  layout.WriteRule(writer);
  layout.WriteRow(writer, header, Layout::Row::kHeading);
  layout.WriteRule(writer);
  for (size_t i = 0; i < row_count; ++i) {
    layout.WriteRow(writer, fillRow(i), Layout::Row::kData);
  }
  if (has_footer_) {
    layout.WriteRule(writer);
    layout.WriteRow(writer, footer, Layout::Row::kHeading);
  }
  layout.WriteRule(writer);
}

}  // namespace mxarc::table
