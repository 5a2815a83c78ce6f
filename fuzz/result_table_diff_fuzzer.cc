// Lays out a table from the input twice: with ResultTable (its data rows
// handed over with their widths by the rows of tests/table/cell_rows.h, as
// the commands hand theirs; rows of one line written in one piece) and with
// the plain table of tests/table/plain_table.h, written from the rules
// alone. Both must give the same bytes, in both East Asian modes: for random
// rows of any length, texts built from the pieces the layout treats apart
// (tabs, carriage returns, line feeds, escape runs, letters past ASCII, wide
// and zero-width ones, invalid UTF-8), integers at their limits, and tables
// without data rows or without any columns.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "table/plain_table.h"
#include "text/east_asian_mode.h"

namespace {

using mxarc::table::plain::PlainCell;
using mxarc::table::plain::PlainRow;
using mxarc::table::plain::PlainTable;
using mxarc::text::EastAsianMode;

// Pieces a text is made of, most of them ones the layout looks at twice.
constexpr std::string_view kPieces[] = {
    "a",          "Z",      " ",          "0",
    "\t",         "\r",     "\n",         "\r\n",
    "\x1b",       "m",      "\x1b[1m",    "\x1b[0m",
    "\u00e9",     "\u0416", "\u00ad",     "\u0301",
    "\u200b",     "\u65e5", "\uff01",     "\u3099",
    "\u2460",     "\ufffd", "\U0001f600", "\U00020000",
    "\xff",       "\xc3",   "\xe3\x81",   "\xed\xa0\x80",
    "\xc0\xaf",   "\x7f",   "\x01",       "abcdefghijklmnop",
    "\xc3\r\xa9",
};

std::string consumeText(FuzzedDataProvider& input) {
  std::string text;
  const size_t pieces = input.ConsumeIntegralInRange<size_t>(0, 12);
  for (size_t i = 0; i < pieces; ++i) {
    if (input.ConsumeIntegralInRange<int>(0, 7) == 7) {
      text += static_cast<char>(input.ConsumeIntegral<uint8_t>());
    } else {
      text += kPieces[input.ConsumeIntegralInRange<size_t>(
          0, std::size(kPieces) - 1)];
    }
  }
  return text;
}

PlainCell consumeCell(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 1:
      return input.ConsumeIntegral<int64_t>();
    case 2:
      return input.ConsumeIntegral<uint64_t>();
    default:
      return consumeText(input);
  }
}

PlainRow consumeRow(FuzzedDataProvider& input) {
  PlainRow row(input.ConsumeIntegralInRange<size_t>(0, 7));
  for (PlainCell& cell : row) cell = consumeCell(input);
  return row;
}

[[noreturn]] void differs(std::string_view how) {
  std::fprintf(stderr, "result_table_diff_fuzzer: %.*s\n",
               static_cast<int>(how.size()), how.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  PlainTable table;
  table.header = consumeRow(input);
  if (input.ConsumeBool()) table.footer = consumeRow(input);
  table.rows.resize(input.ConsumeIntegralInRange<size_t>(0, 12));
  for (PlainRow& row : table.rows) row = consumeRow(input);
  // Now and then one text is made long: a row of kilobytes written in one
  // piece, or a text longer than the writer's buffer.
  if (input.ConsumeIntegralInRange<int>(0, 31) == 31 && !table.rows.empty()) {
    PlainRow& row = table.rows[input.ConsumeIntegralInRange<size_t>(
        0, table.rows.size() - 1)];
    if (!row.empty()) {
      PlainCell& cell =
          row[input.ConsumeIntegralInRange<size_t>(0, row.size() - 1)];
      const std::string piece = consumeText(input) + "\u65e5";
      std::string long_text;
      const size_t width = input.ConsumeBool() ? 5000 : 70000;
      while (long_text.size() < width) long_text += piece;
      cell = long_text;
    }
  }

  // The rows of plain texts go out straight from them, or cell by cell
  // when the source does not tell which they are: both as the plain
  // renderer writes them.
  for (const EastAsianMode mode : {EastAsianMode::kOff, EastAsianMode::kOn}) {
    const std::string expected = mxarc::table::plain::Render(table, mode);
    for (const bool tells_plain : {true, false}) {
      if (mxarc::table::plain::PrintedByResultTable(table, mode, tells_plain) !=
          expected) {
        differs(mode == EastAsianMode::kOn ? "east asian mode" : "narrow mode");
      }
    }
  }
  return 0;
}
