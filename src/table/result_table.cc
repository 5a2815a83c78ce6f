#include "table/result_table.h"

#include <algorithm>
#include <charconv>

#include "text/east_asian_mode.h"
#include "text/width.h"

namespace mxarc::table {
namespace {

// Output is handed to the console in pieces of about this size, so a long
// table needs neither one huge string nor one write per line.
constexpr size_t kChunkSize = 64 * 1024;

enum class Align { kLeft, kRight };
enum class Case { kAsGiven, kUpper };

// Appends `text` with each tab as four spaces and without carriage returns.
void appendCellText(std::string& out, std::string_view text) {
  if (text.find_first_of("\t\r") == std::string_view::npos) {
    out.append(text);
    return;
  }
  for (const char c : text) {
    if (c == '\t') {
      out.append(4, ' ');
    } else if (c != '\r') {
      out += c;
    }
  }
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
class ResultTable::Writer {
 public:
  explicit Writer(platform::Console* console) : console_(console) {
    if (console_ != nullptr) buffer_.reserve(kChunkSize + 4096);
  }

  void Append(std::string_view bytes) {
    if (console_ != nullptr && bytes.size() >= kChunkSize) {
      // A text longer than a chunk goes out from where it lies.
      Flush();
      write(bytes);
      return;
    }
    buffer_.append(bytes);
    flushIfFull();
  }
  void AppendSpaces(size_t count) { AppendRepeated(' ', count); }
  // `count` copies of `c`, a chunk at a time, so a column as wide as a huge
  // cell never needs a string of its width.
  void AppendRepeated(char c, size_t count) {
    while (count > 0) {
      const size_t piece =
          console_ != nullptr ? std::min(count, kChunkSize) : count;
      buffer_.append(piece, c);
      count -= piece;
      flushIfFull();
    }
  }
  void Append(char c) { buffer_ += c; }

  void Flush() {
    if (console_ == nullptr || buffer_.empty()) return;
    write(buffer_);
    buffer_.clear();
  }

  std::string Take() { return std::move(buffer_); }

 private:
  void write(std::string_view bytes) {
    if (!failed_ && !console_->Write(platform::Stream::kOut, bytes).ok()) {
      failed_ = true;
    }
  }

  void flushIfFull() {
    if (console_ != nullptr && buffer_.size() >= kChunkSize) Flush();
  }

  platform::Console* console_;
  std::string buffer_;
  bool failed_ = false;
};

void ResultTable::Cells::Clear() {
  texts_.clear();
  ends_.clear();
}

void ResultTable::Cells::Add(const CellValue& value) {
  if (value.kind_ == CellValue::Kind::kText) {
    appendCellText(texts_, value.text_);
    ends_.push_back(texts_.size());
    return;
  }
  char digits[24];
  const std::to_chars_result r =
      value.kind_ == CellValue::Kind::kSigned
          ? std::to_chars(std::begin(digits), std::end(digits), value.signed_)
          : std::to_chars(std::begin(digits), std::end(digits),
                          value.unsigned_);
  texts_.append(digits, r.ptr);
  ends_.push_back(texts_.size() | kNumberBit);
}

std::string_view ResultTable::Cells::Text(size_t i) const {
  const size_t begin = i == 0 ? 0 : ends_[i - 1] & ~kNumberBit;
  const size_t end = ends_[i] & ~kNumberBit;
  return std::string_view(texts_).substr(begin, end - begin);
}

void ResultTable::AddHeader(std::initializer_list<CellValue> cells) {
  AddHeader(std::span<const CellValue>(cells.begin(), cells.size()));
}

void ResultTable::AddHeader(std::span<const CellValue> cells) {
  header_.Clear();
  for (const CellValue& cell : cells) header_.Add(cell);
}

void ResultTable::AddRow(std::initializer_list<CellValue> cells) {
  AddRow(std::span<const CellValue>(cells.begin(), cells.size()));
}

void ResultTable::AddRow(std::span<const CellValue> cells) {
  for (const CellValue& cell : cells) data_.Add(cell);
  row_ends_.push_back(data_.size());
}

void ResultTable::AddFooter(std::initializer_list<CellValue> cells) {
  AddFooter(std::span<const CellValue>(cells.begin(), cells.size()));
}

void ResultTable::AddFooter(std::span<const CellValue> cells) {
  footer_.Clear();
  for (const CellValue& cell : cells) footer_.Add(cell);
  has_footer_ = true;
}

ResultTable::Row ResultTable::dataRow(size_t i) const {
  return Row{&data_, i == 0 ? 0 : row_ends_[i - 1], row_ends_[i]};
}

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
  const Row header{&header_, 0, header_.size()};
  const Row footer{&footer_, 0, footer_.size()};

  size_t columns = std::max(header.size(), footer.size());
  for (size_t i = 0; i < row_ends_.size(); ++i) {
    columns = std::max(columns, dataRow(i).size());
  }
  if (columns == 0) return;

  // Alignment depends on the data rows only; a cell a row lacks says
  // nothing.
  std::vector<Align> align(columns, Align::kRight);
  for (size_t i = 0; i < row_ends_.size(); ++i) {
    const Row row = dataRow(i);
    for (size_t j = 0; j < row.size(); ++j) {
      if (!data_.IsNumber(row.begin + j)) align[j] = Align::kLeft;
    }
  }

  // Widths come from the texts as added, before header and footer are
  // upper-cased.
  std::vector<size_t> widths(columns, 0);
  const auto measureRow = [&](const Row& row) {
    for (size_t j = 0; j < row.size(); ++j) {
      const std::string_view cell_text = row.cells->Text(row.begin + j);
      size_t pos = 0;
      do {
        const size_t w = text::DisplayWidth(nextLine(cell_text, pos), mode);
        widths[j] = std::max(widths[j], w);
      } while (pos < cell_text.size());
    }
  };
  measureRow(header);
  for (size_t i = 0; i < row_ends_.size(); ++i) measureRow(dataRow(i));
  if (has_footer_) measureRow(footer);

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

  const auto writeRow = [&](const Row& row, Case letter_case) {
    size_t lines = 1;
    for (size_t j = 0; j < columns; ++j) {
      measured[j] =
          j < row.size() ? row.cells->Text(row.begin + j) : std::string_view();
      if (letter_case == Case::kUpper) {
        upper[j] = text::UpperCase(measured[j]);
        shown[j] = upper[j];
      } else {
        shown[j] = measured[j];
      }
      shown_pos[j] = 0;
      measured_pos[j] = 0;
      if (measured[j].find('\n') != std::string_view::npos) {
        lines = std::max(lines, lineCount(measured[j]));
      }
    }
    for (size_t line = 0; line < lines; ++line) {
      writer.Append('|');
      for (size_t j = 0; j < columns; ++j) {
        // Upper-casing keeps every line feed, so both texts split alike.
        const std::string_view text = nextLine(shown[j], shown_pos[j]);
        const size_t w =
            text::DisplayWidth(nextLine(measured[j], measured_pos[j]), mode);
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
  for (size_t i = 0; i < row_ends_.size(); ++i)
    writeRow(dataRow(i), Case::kAsGiven);
  if (has_footer_) {
    writeRule();
    writeRow(footer, Case::kUpper);
  }
  writeRule();
}

}  // namespace mxarc::table
