// Prints a result table whose header, rows and footer come from the input,
// in both East Asian modes, its data rows handed over the way the commands
// hand theirs (tests/table/cell_rows.h), and measures and upper-cases every
// cell text.
//
// Besides crashes it checks the promises a bordered table makes: every
// border and data line has the same display width (escape runs are left out
// of that check, because an unfinished one swallows the rest of its line by
// the width rule); printing again gives the same bytes; a source whose texts
// live only until its next row, or that leaves every text for the table to
// measure, prints alike; and a failed write ends the output right there, with
// exactly the writes before it made.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/console.h"
#include "table/cell_rows.h"
#include "table/plain_table.h"
#include "table/result_table.h"
#include "text/east_asian_mode.h"
#include "text/width.h"

namespace {

using mxarc::table::Cell;
using mxarc::table::CellRows;
using mxarc::table::Heading;
using mxarc::table::kMeasure;
using mxarc::table::Printed;
using mxarc::table::ResultTable;
using mxarc::table::RowSource;
using mxarc::table::SetHeading;
using mxarc::table::TestCell;
using mxarc::table::TestRow;
using mxarc::text::EastAsianMode;

void check(bool condition) {
  if (!condition) std::abort();
}

// Now and then one cell is made longer than an output chunk, so the
// table's streaming of long texts and wide padding is exercised too.
constexpr size_t kChunkSize = 64 * 1024;

void makeLong(std::string& text) {
  if (text.empty()) return;
  std::string repeated;
  while (repeated.size() <= kChunkSize) repeated += text;
  text = std::move(repeated);
}

TestRow consumeRow(FuzzedDataProvider& input) {
  TestRow row(input.ConsumeIntegralInRange<size_t>(0, 6));
  for (TestCell& cell : row) {
    if (input.ConsumeBool()) {
      cell = input.ConsumeIntegral<int64_t>();
    } else {
      cell = input.ConsumeRandomLengthString(64);
    }
  }
  return row;
}

// Keeps each write to standard output; fails every write from number
// `fail_from` on (counting from 0), and counts the writes tried.
class RecordingConsole : public mxarc::platform::Console {
 public:
  explicit RecordingConsole(size_t fail_from = SIZE_MAX)
      : fail_from_(fail_from) {}

  mxarc::Result<void> Write(mxarc::platform::Stream stream,
                            std::string_view bytes) override {
    check(stream == mxarc::platform::Stream::kOut);
    if (tried++ >= fail_from_) {
      return mxarc::Error("write stdout: Broken pipe");
    }
    writes.emplace_back(bytes);
    return {};
  }
  std::optional<unsigned> OutputCodePage() override { return std::nullopt; }
  void EnableVirtualTerminal() override {}

  std::string Out() const {
    std::string all;
    for (const std::string& write : writes) all += write;
    return all;
  }

  std::vector<std::string> writes;
  size_t tried = 0;

 private:
  size_t fail_from_;
};

// The rows of a CellRows, each row's texts copied into a block of their own
// that the next row frees, so a table that kept a text past the next Fill
// reads freed memory. With `all_measured`, every cell comes with kMeasure,
// for the table to measure as it writes it.
class ShortLivedRows final : public RowSource {
 public:
  ShortLivedRows(std::vector<TestRow> rows, bool all_measured)
      : rows_(std::move(rows)), all_measured_(all_measured) {}

  size_t RowCount() const override { return rows_.RowCount(); }
  size_t ColumnCount() const override { return rows_.ColumnCount(); }
  bool Numeric(size_t column) const override { return rows_.Numeric(column); }
  void Measure(std::span<size_t> widths,
               mxarc::text::WidthMeter& meter) override {
    rows_.Measure(widths, meter);
  }

  void Fill(size_t row, std::span<Cell> cells) override {
    rows_.Fill(row, cells);
    size_t total = 0;
    for (const Cell& cell : cells) total += cell.text.size();
    texts_ = std::make_unique<char[]>(total + 1);
    char* at = texts_.get();
    for (Cell& cell : cells) {
      std::copy(cell.text.begin(), cell.text.end(), at);
      cell.text = {at, cell.text.size()};
      at += cell.text.size();
      if (all_measured_) cell.width = kMeasure;
    }
  }

 private:
  CellRows rows_;
  bool all_measured_;
  std::unique_ptr<char[]> texts_;
};

// The lines of `printed`, which must end in a line feed unless empty.
std::vector<std::string_view> lines(std::string_view printed) {
  std::vector<std::string_view> out;
  if (printed.empty()) return out;
  check(printed.back() == '\n');
  size_t start = 0;
  while (start < printed.size()) {
    const size_t end = printed.find('\n', start);
    out.push_back(printed.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Border lines start with "+", cell lines with "|". The header sits between
// the first and second border and the footer between the third and the
// last; upper-casing may change their width, so only the data lines and the
// borders are compared.
void checkWidths(std::string_view printed, EastAsianMode mode) {
  const std::vector<std::string_view> all = lines(printed);
  if (all.empty()) return;
  check(all.front().starts_with("+") && all.back().starts_with("+"));
  const size_t width = mxarc::table::plain::Columns(all.front(), mode);
  int borders = 0;
  for (const std::string_view line : all) {
    if (line.starts_with("+")) {
      ++borders;
      check(mxarc::table::plain::Columns(line, mode) == width);
    } else {
      check(line.starts_with("|"));
      if (borders == 2)
        check(mxarc::table::plain::Columns(line, mode) == width);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool with_header = input.ConsumeBool();
  const bool with_footer = input.ConsumeBool();
  TestRow header;
  TestRow footer;
  if (with_header) header = consumeRow(input);
  if (with_footer) footer = consumeRow(input);
  std::vector<TestRow> rows(input.ConsumeIntegralInRange<size_t>(0, 8));
  for (TestRow& row : rows) row = consumeRow(input);
  const size_t failing_write = input.ConsumeIntegralInRange<size_t>(0, 4);
  // 63, not 0: an input that has run out reads as 0.
  if (input.ConsumeIntegralInRange<int>(0, 63) == 63 && !rows.empty()) {
    TestRow& row =
        rows[input.ConsumeIntegralInRange<size_t>(0, rows.size() - 1)];
    if (!row.empty()) {
      TestCell& cell =
          row[input.ConsumeIntegralInRange<size_t>(0, row.size() - 1)];
      if (auto* text = std::get_if<std::string>(&cell)) makeLong(*text);
    }
  }

  bool has_escape = false;
  const auto note = [&](const TestRow& row) {
    for (const TestCell& cell : row) {
      const auto* text = std::get_if<std::string>(&cell);
      if (text == nullptr) continue;
      if (text->find('\x1b') != std::string::npos) has_escape = true;
      (void)mxarc::text::UpperCase(*text);
    }
  };
  note(header);
  note(footer);
  for (const TestRow& row : rows) note(row);

  for (const EastAsianMode mode : {EastAsianMode::kOff, EastAsianMode::kOn}) {
    ResultTable table(mode);
    if (with_header) SetHeading(table, Heading::kHeader, header);
    if (with_footer) SetHeading(table, Heading::kFooter, footer);

    CellRows source(rows);
    RecordingConsole console;
    table.Print(console, source);
    const std::string printed = console.Out();
    if (!has_escape) checkWidths(printed, mode);

    // The same source again, and sources whose texts die young or are
    // measured only by the table, write the same bytes.
    RecordingConsole again;
    table.Print(again, source);
    check(again.writes == console.writes);
    for (const bool all_measured : {false, true}) {
      ShortLivedRows short_lived(rows, all_measured);
      check(Printed(table, short_lived) == printed);
    }

    // A failed write is the last one tried; the ones before it are those
    // of the clean run.
    RecordingConsole failing(failing_write);
    CellRows failing_source(rows);
    table.Print(failing, failing_source);
    const size_t kept = std::min(failing_write, console.writes.size());
    check(failing.writes ==
          std::vector<std::string>(
              console.writes.begin(),
              console.writes.begin() + static_cast<std::ptrdiff_t>(kept)));
    check(failing.tried == std::min(failing_write + 1, console.writes.size()));
  }
  return 0;
}
