#include <cstdint>

#include "commands/commands.h"
#include "commands/row_window.h"
#include "commands/service.h"
#include "table/result_table.h"

namespace mxarc::commands {

Result<void> ListMessagesCmd::Run(const Context& context,
                                  Runtime& runtime) const {
  return RunOnAnswer(*this, context, runtime,
                     [this](const api::ComplianceExportClient& client) {
                       return client.ListMessages(*this);
                     });
}

void ListMessagesCmd::RenderTable(const models::ListMessagesResponse& response,
                                  platform::Console& console) const {
  table::ResultTable result;
  result.AddHeader({"ID", "Received"});
  const RowWindow window = SelectRows(response.Rows.size(), Skip, Limit);
  for (size_t i = window.First; i < window.Last; ++i) {
    const models::ListMessagesResponseRow& row = response.Rows[i];
    // The record outlives the table, so the table need not copy the texts.
    result.AddRow({row.ID, table::CellValue::Borrowed(row.Received)});
  }
  result.AddFooter(
      {"Total:", static_cast<int64_t>(window.Last - window.First)});
  result.Print(console);
}

}  // namespace mxarc::commands
