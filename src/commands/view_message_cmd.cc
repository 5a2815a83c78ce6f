#include "commands/commands.h"
#include "commands/message_blocks.h"
#include "commands/service.h"
#include "commands/yes_no.h"
#include "table/result_table.h"

namespace mxarc::commands {

Result<void> ViewMessageCmd::Run(const Context& context,
                                 Runtime& runtime) const {
  return RunOnAnswer(*this, context, runtime,
                     [this](const api::ComplianceExportClient& client) {
                       return client.ViewMessage(*this);
                     });
}

void ViewMessageCmd::RenderTable(const models::ViewMessageResponse& response,
                                 platform::Console& console) const {
  // With bodies the messages are not a table at all but labelled blocks;
  // the name RenderTable is the command's one rendering step either way.
  if (IncludeBody) {
    WriteMessageBlocks(response, console);
    return;
  }
  table::ResultTable result;
  result.AddHeader({"ID", "From", "To", "Subject", "Attachments", "Received"});
  // The record outlives the table, so the table need not copy the texts.
  using table::CellValue;
  for (const models::ViewMessageResponseRow& row : response.Rows) {
    result.AddRow({row.ID, CellValue::Borrowed(row.From),
                   CellValue::Borrowed(row.To),
                   CellValue::Borrowed(row.Subject),
                   CellValue::Borrowed(YesNo(row.Attachments)),
                   CellValue::Borrowed(row.Received)});
  }
  result.Print(console);
}

}  // namespace mxarc::commands
