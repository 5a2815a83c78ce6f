// Lays out a result table whose header, rows and footer come from the input,
// in both East Asian modes, and measures and upper-cases every cell text.
//
// Besides crashes it checks the promises a bordered table makes: every
// border and data line has the same display width (escape runs are left out
// of that check, because an unfinished one swallows the rest of its line by
// the width rule); copied and borrowed texts print alike; a copy of a table
// and its original grow apart without touching each other; and Print writes
// exactly Render's bytes, or a prefix of them when a write fails.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/console_fake.h"
#include "platform/console.h"
#include "table/result_table.h"
#include "text/east_asian_mode.h"
#include "text/width.h"

namespace {

using mxarc::table::CellValue;
using mxarc::table::ResultTable;
using mxarc::text::EastAsianMode;

struct Cell {
  bool is_number = false;
  int64_t number = 0;
  std::string text;
};

using RowCells = std::vector<Cell>;

// Now and then one cell is made longer than an output chunk, so the
// table's streaming of long texts and wide padding is exercised too.
constexpr size_t kChunkSize = 64 * 1024;

void makeLong(std::string& text) {
  if (text.empty()) return;
  std::string repeated;
  while (repeated.size() <= kChunkSize) repeated += text;
  text = std::move(repeated);
}

RowCells consumeRow(FuzzedDataProvider& input) {
  RowCells row(input.ConsumeIntegralInRange<size_t>(0, 6));
  for (Cell& cell : row) {
    cell.is_number = input.ConsumeBool();
    if (cell.is_number) {
      cell.number = input.ConsumeIntegral<int64_t>();
      continue;
    }
    cell.text = input.ConsumeRandomLengthString(64);
  }
  return row;
}

// The row as cell values. Texts are handed over either as views of `row`,
// which outlives the table (Borrowed), or as views of copies in `scratch`,
// which the caller frees right after adding the row: the table must have
// copied them.
std::vector<CellValue> values(const RowCells& row, bool borrowed,
                              std::vector<std::string>& scratch) {
  std::vector<CellValue> out;
  out.reserve(row.size());
  scratch.clear();
  scratch.reserve(row.size());
  for (const Cell& cell : row) {
    if (cell.is_number) {
      out.emplace_back(cell.number);
    } else if (borrowed) {
      out.push_back(CellValue::Borrowed(cell.text));
    } else {
      scratch.push_back(cell.text);
      out.emplace_back(std::string_view(scratch.back()));
    }
  }
  return out;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// The lines of `rendered`, which must end in a line feed unless empty.
std::vector<std::string_view> lines(std::string_view rendered) {
  std::vector<std::string_view> out;
  if (rendered.empty()) return out;
  check(rendered.back() == '\n');
  size_t start = 0;
  while (start < rendered.size()) {
    const size_t end = rendered.find('\n', start);
    out.push_back(rendered.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Border lines start with "+", cell lines with "|". The header sits between
// the first and second border and the footer between the third and the
// last; upper-casing may change their width, so only the data lines and the
// borders are compared.
void checkWidths(std::string_view rendered, EastAsianMode mode) {
  const std::vector<std::string_view> all = lines(rendered);
  if (all.empty()) return;
  check(all.front().starts_with("+") && all.back().starts_with("+"));
  const size_t width = mxarc::text::DisplayWidth(all.front(), mode);
  int borders = 0;
  for (const std::string_view line : all) {
    if (line.starts_with("+")) {
      ++borders;
      check(mxarc::text::DisplayWidth(line, mode) == width);
    } else {
      check(line.starts_with("|"));
      if (borders == 2) check(mxarc::text::DisplayWidth(line, mode) == width);
    }
  }
}

struct Tables {
  bool with_header = false;
  bool with_footer = false;
  RowCells header;
  RowCells footer;
  std::vector<RowCells> rows;

  ResultTable Build(bool borrowed, EastAsianMode mode) const {
    return Build(borrowed, mode, rows);
  }

  ResultTable Build(bool borrowed, EastAsianMode mode,
                    const std::vector<RowCells>& data) const {
    ResultTable table(mode);
    std::vector<std::string> scratch;
    if (with_header) table.AddHeader(values(header, borrowed, scratch));
    for (const RowCells& row : data) {
      table.AddRow(values(row, borrowed, scratch));
    }
    if (with_footer) table.AddFooter(values(footer, borrowed, scratch));
    return table;
  }

  // The rows with those from `split` on in reverse order.
  std::vector<RowCells> TailReversed(size_t split) const {
    std::vector<RowCells> out = rows;
    if (split < out.size()) {
      std::reverse(out.begin() + static_cast<std::ptrdiff_t>(split), out.end());
    }
    return out;
  }

  // Copies the table after its first `split` rows, then adds the remaining
  // rows to the original and, in reverse order, to the copy. Each must come
  // out as if built alone: a copy is a table of its own.
  void BuildTwins(size_t split, ResultTable& original,
                  ResultTable& copy) const {
    std::vector<std::string> scratch;
    if (with_header) original.AddHeader(values(header, false, scratch));
    for (size_t i = 0; i < split && i < rows.size(); ++i) {
      original.AddRow(values(rows[i], false, scratch));
    }
    copy = original;
    for (size_t i = split; i < rows.size(); ++i) {
      original.AddRow(values(rows[i], false, scratch));
    }
    for (size_t i = rows.size(); i > split; --i) {
      copy.AddRow(values(rows[i - 1], false, scratch));
    }
    if (with_footer) {
      original.AddFooter(values(footer, false, scratch));
      copy.AddFooter(values(footer, false, scratch));
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Tables tables;
  tables.with_header = input.ConsumeBool();
  tables.with_footer = input.ConsumeBool();
  if (tables.with_header) tables.header = consumeRow(input);
  if (tables.with_footer) tables.footer = consumeRow(input);
  tables.rows.resize(input.ConsumeIntegralInRange<size_t>(0, 8));
  for (RowCells& row : tables.rows) row = consumeRow(input);
  const size_t failing_write = input.ConsumeIntegralInRange<size_t>(0, 4);
  // 63, not 0: an input that has run out reads as 0.
  if (input.ConsumeIntegralInRange<int>(0, 63) == 63 && !tables.rows.empty()) {
    RowCells& row = tables.rows[input.ConsumeIntegralInRange<size_t>(
        0, tables.rows.size() - 1)];
    if (!row.empty()) {
      makeLong(
          row[input.ConsumeIntegralInRange<size_t>(0, row.size() - 1)].text);
    }
  }

  bool has_escape = false;
  const auto note = [&](const RowCells& row) {
    for (const Cell& cell : row) {
      if (cell.text.find('\x1b') != std::string::npos) has_escape = true;
      for (const EastAsianMode mode :
           {EastAsianMode::kOff, EastAsianMode::kOn}) {
        (void)mxarc::text::DisplayWidth(cell.text, mode);
      }
      (void)mxarc::text::UpperCase(cell.text);
    }
  };
  note(tables.header);
  note(tables.footer);
  for (const RowCells& row : tables.rows) note(row);

  const size_t split = input.ConsumeIntegralInRange<size_t>(0, 8);
  for (const EastAsianMode mode : {EastAsianMode::kOff, EastAsianMode::kOn}) {
    const ResultTable copied = tables.Build(false, mode);
    const ResultTable borrowed = tables.Build(true, mode);
    const ResultTable tail_reversed =
        tables.Build(false, mode, tables.TailReversed(split));
    ResultTable original(mode);
    ResultTable copy(mode);
    tables.BuildTwins(split, original, copy);
    const std::string rendered = copied.Render();
    check(borrowed.Render() == rendered);
    check(original.Render() == rendered);
    check(copy.Render() == tail_reversed.Render());
    if (!has_escape) checkWidths(rendered, mode);

    // Printing writes the same bytes, and stops cleanly at a failed write.
    mxarc::fakes::CapturingConsole console;
    copied.Print(console);
    check(console.out() == rendered);
    mxarc::fakes::CapturingConsole failing;
    failing.FailWrites(mxarc::platform::Stream::kOut, failing_write);
    copied.Print(failing);
    check(rendered.starts_with(failing.out()));
  }
  return 0;
}
