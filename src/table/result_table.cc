#include "table/result_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "table/output_writer.h"
#include "text/utf8.h"

namespace mxarc::table {
namespace {

enum class Align { kLeft, kRight };

// The longest row that Writer keeps empty, to copy for a row of plain texts.
constexpr size_t kMostEmptyRowBytes = 4096;

// The line of `text` that starts at *pos; *pos moves past its line feed, or
// to the end.
std::string_view nextLine(std::string_view text, size_t* pos) {
  const size_t end = std::min(text.find('\n', *pos), text.size());
  const std::string_view line = text.substr(*pos, end - *pos);
  *pos = end < text.size() ? end + 1 : end;
  return line;
}

// The high bit of each byte of `word` that is not printable ASCII, and of
// some bytes after the first such: adding 0x01 to a byte sets its high bit
// from 0x7F on and adding 0x60 from 0x20 on; only a byte from 0xA0 on
// carries into the next, and then it is not printable either. So the first
// byte flagged is the first that is not printable.
uint64_t notPrintableFlags(uint64_t word) {
  constexpr uint64_t kEach = 0x0101010101010101;
  return (word | (word + kEach) | ~(word + 0x60 * kEach)) & (0x80 * kEach);
}

// How many bytes from p[i] on, in p[0, n), are printable ASCII, or at
// least the first of them: eight bytes at a time, those before the first
// flagged one taken at once, the last ones as the last eight with those
// before `i` shifted out (the zero bytes shifted in are flagged).
[[gnu::always_inline]] inline size_t printableRun(const char* p, size_t i,
                                                  size_t n) {
  const size_t from = i;
  uint64_t word;
  while (n - i >= 8) {
    std::memcpy(&word, p + i, 8);
    const uint64_t flagged = notPrintableFlags(word);
    if (flagged != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        i += static_cast<size_t>(std::countr_zero(flagged)) / 8;
      }
      return i - from;
    }
    i += 8;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 8 && i < n) {
      std::memcpy(&word, p + n - 8, 8);
      word >>= 8 * (8 - (n - i));
      i += static_cast<size_t>(std::countr_zero(notPrintableFlags(word))) / 8;
    }
  }
  return i - from;
}

// How `text` shows, in one pass: the display width of its widest line,
// each tab counting four spaces and carriage returns nothing, and whether it
// is one line that shows as it stands. An escape run ends with its "m" or
// its line, and counts nothing, a tab in it included.
CellSize measureShown(std::string_view text, text::WidthMeter& meter) {
  CellSize size{0, true};
  size_t line = 0;
  bool in_escape = false;
  const char* const p = text.data();
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    // A byte past ASCII is most often followed by more: no run of
    // printable ASCII begins there.
    if (!in_escape && static_cast<unsigned char>(p[i]) < 0x80) {
      const size_t printable = printableRun(p, i, n);
      line += printable;
      i += printable;
      if (i >= n) break;
    }
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (in_escape) {
        in_escape = c != 'm';
      } else {
        ++line;
      }
      ++i;
      continue;
    }
    if (c < 0x80) {
      if (c == '\n') {
        size.widest = std::max(size.widest, line);
        line = 0;
        in_escape = false;
        size.as_it_stands = false;
      } else if (c == '\t') {
        if (!in_escape) line += 4;
        size.as_it_stands = false;
      } else if (c == '\r') {
        size.as_it_stands = false;
      } else if (c == 0x1B) {
        in_escape = true;
      }
      ++i;
      continue;
    }
    // Valid characters of two and three bytes, the commonest past ASCII,
    // are decoded here at once: not overlong, and no surrogate.
    const auto continues = [&](size_t k) {
      return (static_cast<unsigned char>(p[k]) & 0xC0) == 0x80;
    };
    if (c >= 0xC2 && c <= 0xDF && n - i >= 2 && continues(i + 1)) {
      const char32_t code_point =
          (char32_t{c} & 0x1F) << 6 |
          (static_cast<unsigned char>(p[i + 1]) & 0x3Fu);
      if (!in_escape) line += static_cast<size_t>(meter.CodePoint(code_point));
      i += 2;
      continue;
    }
    if ((c & 0xF0) == 0xE0 && n - i >= 3 && continues(i + 1) &&
        continues(i + 2)) {
      const char32_t code_point =
          (char32_t{c} & 0x0F) << 12 |
          (static_cast<unsigned char>(p[i + 1]) & 0x3Fu) << 6 |
          (static_cast<unsigned char>(p[i + 2]) & 0x3Fu);
      if (code_point >= 0x800 && (code_point & 0xF800) != 0xD800) {
        if (!in_escape) {
          line += static_cast<size_t>(meter.CodePoint(code_point));
        }
        i += 3;
        continue;
      }
    }
    // Any other character as it shows: a valid one holds no carriage return;
    // where the bytes are not valid, those around a carriage return may make
    // one once it is dropped. Invalid bytes count as U+FFFD, one byte at a
    // time.
    text::DecodedChar d = text::DecodeUtf8(text, i);
    size_t next = i + d.length;
    if (!d.valid) {
      char bytes[4];
      size_t taken = 0;
      size_t ends[4];
      for (size_t k = i; k < n && taken < 4; ++k) {
        if (p[k] == '\r') continue;
        bytes[taken] = p[k];
        ends[taken++] = k + 1;
      }
      d = text::DecodeUtf8(std::string_view(bytes, taken), 0);
      next = ends[d.length - 1];
      if (next != i + d.length) size.as_it_stands = false;
    }
    if (!in_escape) line += static_cast<size_t>(meter.CodePoint(d.code_point));
    i = next;
  }
  size.widest = std::max(size.widest, line);
  return size;
}

// Writes one table: its rules and rows, into an OutputWriter whose buffer,
// like every other block it uses, is taken before the first byte.
class Writer {
 public:
  Writer(platform::Console& console, std::vector<size_t> widths,
         std::vector<Align> align, text::WidthMeter& meter)
      : out_(console),
        widths_(std::move(widths)),
        align_(std::move(align)),
        meter_(meter),
        shown_(widths_.size()),
        cells_(widths_.size()) {
    line_bytes_ = 2;  // the first "|" and the line feed
    for (const size_t width : widths_) line_bytes_ += width + 3;
    for (const Align column : align_) {
      right_.push_back(column == Align::kRight ? ~size_t{0} : 0);
    }
    if (line_bytes_ <= kMostEmptyRowBytes) {
      // Whole blocks of 16 bytes, copied a block at a time.
      empty_row_.assign((line_bytes_ + 15) / 16 * 16, ' ');
      size_t at = 0;
      for (const size_t width : widths_) {
        empty_row_[at] = '|';
        starts_.push_back(at + 2);
        at += width + 3;
      }
      empty_row_[at] = '|';
      empty_row_[at + 1] = '\n';
    }
  }

  std::span<Cell> cells() { return cells_; }

  // "+", and for each column its width and two more "-", then "+".
  void Rule() {
    out_.Append('+');
    for (const size_t width : widths_) {
      out_.AppendRepeated('-', width + 2);
      out_.Append('+');
    }
    out_.Append('\n');
  }

  // The data row in cells(): in one piece where it is one line, as a
  // source's plain rows are, or else line by line.
  void DataRow() {
    if (plainRows().Row(std::span<const Cell>(cells_))) return;
    for (size_t j = 0; j < cells_.size(); ++j) {
      shown_[j] = {cells_[j].text, cells_[j].text, cells_[j].width};
    }
    anyRow();
  }

  // The writer of rows of plain texts, over the empty row.
  PlainRowWriter plainRows() {
    return {out_,    empty_row_,     line_bytes_,
            widths_, starts_.data(), right_.data()};
  }

  // A header or footer row: `shown` upper-cased, measured as `measured`.
  void HeadingRow(const std::vector<std::string>& shown,
                  const std::vector<std::string>& measured) {
    for (size_t j = 0; j < shown_.size(); ++j) {
      if (j < shown.size()) {
        shown_[j] = {shown[j], measured[j], kMeasure};
      } else {
        shown_[j] = {};
      }
    }
    anyRow();
  }

  void Finish() { out_.Flush(); }

 private:
  // One cell of a row written line by line: the text shown and the text
  // measured (the same but for headings, shown upper-cased), the width
  // when it shows as it stands, and where their next lines start.
  struct Shown {
    std::string_view text;
    std::string_view measured;
    size_t width = 0;
    size_t text_pos = 0;
    size_t measured_pos = 0;
  };

  // Any row, line by line, from shown_: cells of several lines, tabs and
  // carriage returns, headings. Texts go out a piece at a time as they
  // show, so a row needs no memory for what its cells expand to.
  void anyRow() {
    size_t lines = 1;
    for (Shown& cell : shown_) {
      cell.text_pos = 0;
      cell.measured_pos = 0;
      if (cell.width == kMeasure) {
        lines =
            std::max(lines, 1 + static_cast<size_t>(std::count(
                                    cell.text.begin(), cell.text.end(), '\n')));
      }
    }
    for (size_t line = 0; line < lines; ++line) {
      out_.Append('|');
      for (size_t j = 0; j < shown_.size(); ++j) {
        Shown& cell = shown_[j];
        const std::string_view text = nextLine(cell.text, &cell.text_pos);
        const std::string_view measured =
            nextLine(cell.measured, &cell.measured_pos);
        size_t width = 0;
        if (cell.width != kMeasure) {
          width = line == 0 ? cell.width : 0;
        } else if (!measured.empty()) {
          width = measureShown(measured, meter_).widest;
        }
        const size_t fill = widths_[j] > width ? widths_[j] - width : 0;
        out_.Append(' ');
        if (align_[j] == Align::kRight) out_.AppendRepeated(' ', fill);
        appendShown(text);
        if (align_[j] == Align::kLeft) out_.AppendRepeated(' ', fill);
        out_.Append(" |");
      }
      out_.Append('\n');
    }
  }

  // `line` as it shows: each tab as four spaces, carriage returns dropped.
  void appendShown(std::string_view line) {
    size_t from = 0;
    for (;;) {
      const size_t stop =
          std::min(line.find_first_of("\t\r", from), line.size());
      out_.Append(line.substr(from, stop - from));
      if (stop == line.size()) return;
      if (line[stop] == '\t') out_.AppendRepeated(' ', 4);
      from = stop + 1;
    }
  }

  OutputWriter out_;
  std::vector<size_t> widths_;
  std::vector<Align> align_;
  text::WidthMeter& meter_;
  std::vector<Shown> shown_;
  std::vector<Cell> cells_;
  // The bytes of a row of one line whose texts are as long as they are
  // wide: the length of a rule.
  size_t line_bytes_ = 0;
  // Such a row with empty cells, padded with spaces to whole blocks of 16
  // bytes, and where each column's text starts in it; none for rows longer
  // than kMostEmptyRowBytes.
  std::vector<char> empty_row_;
  std::vector<size_t> starts_;
  std::vector<size_t> right_;  // ~0 for each right-aligned column, else 0
};

}  // namespace

CellSize MeasureCell(std::string_view text, text::WidthMeter& meter) {
  return measureShown(text, meter);
}

void ResultTable::AddHeader(std::initializer_list<std::string_view> cells) {
  AddHeader(std::span<const std::string_view>(cells.begin(), cells.size()));
}

void ResultTable::AddHeader(std::span<const std::string_view> cells) {
  header_.assign(cells.begin(), cells.end());
}

void ResultTable::AddFooter(std::initializer_list<std::string_view> cells) {
  AddFooter(std::span<const std::string_view>(cells.begin(), cells.size()));
}

void ResultTable::AddFooter(std::span<const std::string_view> cells) {
  footer_.assign(cells.begin(), cells.end());
  has_footer_ = true;
}

void ResultTable::Print(platform::Console& console, RowSource& rows) const {
  text::WidthMeter meter(mode_);
  const size_t data_columns = rows.ColumnCount();
  const size_t columns = std::max(
      {header_.size(), has_footer_ ? footer_.size() : 0, data_columns});
  if (columns == 0) return;

  // Headings show without their carriage returns, which may join the bytes
  // around them into one character, and in upper case; widths are measured
  // before upper-casing.
  const auto shown = [](const std::vector<std::string>& row) {
    std::vector<std::string> texts;
    for (std::string text : row) {
      std::erase(text, '\r');
      texts.push_back(std::move(text));
    }
    return texts;
  };
  const std::vector<std::string> header = shown(header_);
  const std::vector<std::string> footer = shown(footer_);
  std::vector<size_t> widths(columns, 0);
  const auto widen = [&](const std::vector<std::string>& row) {
    for (size_t j = 0; j < row.size(); ++j) {
      widths[j] = std::max(widths[j], MeasureCell(row[j], meter).widest);
    }
  };
  widen(header);
  if (has_footer_) widen(footer);
  rows.Measure(std::span<size_t>(widths.data(), data_columns), meter);

  const size_t row_count = rows.RowCount();
  std::vector<Align> align(columns, Align::kRight);
  for (size_t j = 0; j < data_columns; ++j) {
    if (row_count > 0 && !rows.Numeric(j)) align[j] = Align::kLeft;
  }
  const auto upper = [](const std::vector<std::string>& row) {
    std::vector<std::string> upper_row;
    upper_row.reserve(row.size());
    for (const std::string& cell : row) {
      upper_row.push_back(text::UpperCase(cell));
    }
    return upper_row;
  };
  const std::vector<std::string> header_shown = upper(header);
  const std::vector<std::string> footer_shown = upper(footer);

  // Nothing is allocated from here on.
  Writer writer(console, std::move(widths), std::move(align), meter);
  PlainRowWriter plain = writer.plainRows();
  const std::span<Cell> cells = writer.cells();
  writer.Rule();
  writer.HeadingRow(header_shown, header);
  writer.Rule();
  // The cells past the source's columns stay empty.
  for (size_t i = rows.PlainRows(0, plain); i < row_count;
       i = rows.PlainRows(i + 1, plain)) {
    rows.Fill(i, cells.first(data_columns));
    writer.DataRow();
  }
  if (has_footer_) {
    writer.Rule();
    writer.HeadingRow(footer_shown, footer);
  }
  writer.Rule();
  writer.Finish();
}

}  // namespace mxarc::table
