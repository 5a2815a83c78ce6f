#include <cstddef>
#include <span>
#include <string_view>

#include "commands/answer_source.h"
#include "commands/commands.h"
#include "commands/message_blocks.h"
#include "commands/yes_no.h"
#include "models/response_file.h"
#include "table/result_table.h"

namespace mxarc::commands {

Result<void> ViewMessageCmd::Validate() const {
  return CheckAnswerSource(*this, ReadFromFilePath, "view");
}

Result<void> ViewMessageCmd::Run(const Context& context,
                                 Runtime& runtime) const {
  return LoadOrAskThenRender(*this, context, runtime,
                             [this](const api::ComplianceExportClient& client) {
                               return client.ViewMessage(*this);
                             });
}

void ViewMessageCmd::RenderTable(const models::ViewMessageResponse& response,
                                 platform::Console& console,
                                 text::EastAsianMode east_asian_mode) const {
  // With bodies the messages are not a table at all but labelled blocks;
  // the name RenderTable is the command's one rendering step either way.
  if (IncludeBody) {
    WriteMessageBlocks(response, console);
    return;
  }
  table::ResultTable result(east_asian_mode);
  result.AddHeader({"ID", "From", "To", "Subject", "Attachments", "Received"});
  // The table asks for each row as it lays it out and keeps none, so a
  // long answer costs no memory per cell; the texts are the record's own.
  table::RowsFrom rows(response.Rows.size(), 6,
                       [&](size_t i, std::span<table::CellValue> cells) {
                         const models::ViewMessageResponseRow& row =
                             response.Rows[i];
                         cells[0] = row.ID;
                         cells[1] = row.From;
                         cells[2] = row.To;
                         cells[3] = row.Subject;
                         cells[4] = YesNo(row.Attachments);
                         cells[5] = row.Received;
                         return size_t{6};
                       });
  result.Print(console, rows);
}

models::ViewMessageResponse ViewMessageCmd::LoadFromPath(
    std::string_view path, Runtime& runtime) const {
  return LoadedOrExit(models::LoadViewMessageResponse(path, runtime.files),
                      runtime.console);
}

}  // namespace mxarc::commands
