#include <cstddef>
#include <cstdint>
#include <memory>

#include "commands/commands.h"
#include "commands/service.h"
#include "table/result_table.h"

namespace mxarc::commands {

Result<void> ListMessagesCmd::Run(const Context& context,
                                  Runtime& runtime) const {
  if (!ReadFromFilePath.empty()) {
    if (context.Debug) WriteDebugSource(runtime.console, ReadFromFilePath);
    RenderTable(LoadFromPath(ReadFromFilePath, runtime), runtime.console);
    return {};
  }
  std::unique_ptr<platform::HttpClient> http;
  const api::ComplianceExportClient client =
      NewServiceClient(*this, runtime, http);
  Result<models::ListMessagesResponse> response = client.ListMessages(*this);
  if (!response.ok()) {
    // A failed call is part of the normal output, not a failed run.
    WriteOut(runtime.console, response.error().message() + "\n");
    return {};
  }
  RenderTable(response.value(), runtime.console);
  return {};
}

void ListMessagesCmd::RenderTable(const models::ListMessagesResponse& response,
                                  platform::Console& console) const {
  table::ResultTable result;
  result.AddHeader({"ID", "Received"});

  // Skip and limit of 0 or below select everything; both may exceed the
  // number of rows, so they are compared as unsigned only once positive.
  const size_t count = response.Rows.size();
  size_t first = 0;
  if (Skip > 0) {
    first = static_cast<uint64_t>(Skip) >= count ? count
                                                 : static_cast<size_t>(Skip);
  }
  size_t last = count;
  if (Limit > 0 && static_cast<uint64_t>(Limit) < count - first) {
    last = first + static_cast<size_t>(Limit);
  }

  for (size_t i = first; i < last; ++i) {
    const models::ListMessagesResponseRow& row = response.Rows[i];
    // The record outlives the table, so the table need not copy the texts.
    result.AddRow({row.ID, table::CellValue::Borrowed(row.Received)});
  }
  result.AddFooter({"Total:", static_cast<int64_t>(last - first)});
  result.Print(console);
}

}  // namespace mxarc::commands
