// Fills help texts and two-column tables from the input at widths from the
// input. Layout must finish for every text and width, however narrow.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mxarc::cli;
  FuzzedDataProvider input(data, size);
  const int width = input.ConsumeIntegralInRange<int>(-4, 120);
  const int indents = input.ConsumeIntegralInRange<int>(0, 3);
  const std::string block_prefix = input.ConsumeRandomLengthString(8);
  std::vector<HelpRow> rows(input.ConsumeIntegralInRange<size_t>(0, 6));
  for (HelpRow& row : rows) {
    row.Left = input.ConsumeRandomLengthString(48);
    row.Help = input.ConsumeRandomLengthString(160);
  }
  const std::string text = input.ConsumeRemainingBytesAsString();

  std::vector<std::string> lines;
  LineWriter writer(lines, width);
  for (int i = 0; i < indents; ++i) writer = writer.Indented();
  WrapText(writer, text, block_prefix);
  TwoColumns(writer, rows);
  return 0;
}
