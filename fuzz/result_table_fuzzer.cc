// Lays out a result table whose header, rows and footer come from the input,
// in both East Asian modes, and measures and upper-cases every cell text.
//
// Besides crashes it checks the one promise a bordered table makes: every
// border and data line has the same display width. Escape runs are left out
// of that check, because an unfinished one swallows the rest of its line by
// the width rule.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

RowCells consumeRow(FuzzedDataProvider& input) {
  RowCells row(input.ConsumeIntegralInRange<size_t>(0, 6));
  for (Cell& cell : row) {
    cell.is_number = input.ConsumeBool();
    if (cell.is_number) {
      cell.number = input.ConsumeIntegral<int64_t>();
    } else {
      cell.text = input.ConsumeRandomLengthString(64);
    }
  }
  return row;
}

std::vector<CellValue> values(const RowCells& row) {
  std::vector<CellValue> out;
  out.reserve(row.size());
  for (const Cell& cell : row) {
    if (cell.is_number) {
      out.emplace_back(cell.number);
    } else {
      out.emplace_back(std::string_view(cell.text));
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool with_header = input.ConsumeBool();
  const bool with_footer = input.ConsumeBool();
  const RowCells header = with_header ? consumeRow(input) : RowCells();
  const RowCells footer = with_footer ? consumeRow(input) : RowCells();
  std::vector<RowCells> rows(input.ConsumeIntegralInRange<size_t>(0, 8));
  for (RowCells& row : rows) row = consumeRow(input);

  ResultTable table;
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
  if (with_header) {
    table.AddHeader(values(header));
    note(header);
  }
  for (const RowCells& row : rows) {
    table.AddRow(values(row));
    note(row);
  }
  if (with_footer) {
    table.AddFooter(values(footer));
    note(footer);
  }

  for (const EastAsianMode mode : {EastAsianMode::kOff, EastAsianMode::kOn}) {
    mxarc::text::SetEastAsianMode(mode);
    const std::string rendered = table.Render();
    if (!has_escape) checkWidths(rendered, mode);
  }
  mxarc::text::SetEastAsianMode(EastAsianMode::kOff);
  return 0;
}
