#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/output_writer.h"
#include "table/result_table.h"
#include "text/east_asian_mode.h"
#include "text/width.h"

// How a ResultTable is laid out and written: column widths and alignment,
// rules, and rows of several lines. The cells' storage is result_table.cc.

namespace mxarc::table {
namespace {

enum class Align { kLeft, kRight };
enum class Case { kAsGiven, kUpper };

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
  OutputWriter writer(nullptr);
  layOut(writer);
  return writer.Take();
}

void ResultTable::Print(platform::Console& console) const {
  OutputWriter writer(&console);
  layOut(writer);
  writer.Flush();
}

void ResultTable::layOut(OutputWriter& writer) const {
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
      if (row[j].IsNumber() || row[j].IsPlain()) {
        // Digits and a sign, or printable ASCII: one column each.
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
      if (line_feeds && !(j < row.size() && row[j].IsPlain()) &&
          measured[j].find('\n') != std::string_view::npos) {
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
        const size_t w =
            j < row.size() && (row[j].IsNumber() || row[j].IsPlain())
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
