#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "commands/answer_source.h"
#include "commands/commands.h"
#include "commands/row_window.h"
#include "models/response_file.h"
#include "table/result_table.h"

namespace mxarc::commands {

Result<void> ListMessagesCmd::Validate() const {
  Result<void> source = CheckAnswerSource(*this, ReadFromFilePath, "list");
  if (!source.ok() || !ReadFromFilePath.empty()) return source;
  if (Limit < 0 || Skip < 0) {
    // "mxarc" is the program's fixed word, whatever name it was started by.
    return Error(
        "--limit and --skip must be greater or equal to 0. Run mxarc list "
        "--help");
  }
  return {};
}

Result<void> ListMessagesCmd::Run(const Context& context,
                                  Runtime& runtime) const {
  return LoadOrAskThenRender(*this, context, runtime,
                             [this](const api::ComplianceExportClient& client) {
                               return client.ListMessages(*this);
                             });
}

void ListMessagesCmd::RenderTable(const models::ListMessagesResponse& response,
                                  platform::Console& console,
                                  text::EastAsianMode east_asian_mode) const {
  table::ResultTable result(east_asian_mode);
  result.AddHeader({"ID", "Received"});
  const RowWindow window = SelectRows(response.Rows.size(), Skip, Limit);
  // The table asks for each row as it lays it out and keeps none, so a
  // long list costs no memory per cell; the texts are the record's own.
  table::RowsFrom rows(window.Last - window.First, 2,
                       [&](size_t i, std::span<table::CellValue> cells) {
                         const models::ListMessagesResponseRow& row =
                             response.Rows[window.First + i];
                         cells[0] = row.ID;
                         cells[1] = std::string_view(row.Received);
                         return size_t{2};
                       });
  result.AddFooter(
      {"Total:", static_cast<int64_t>(window.Last - window.First)});
  result.Print(console, rows);
}

models::ListMessagesResponse ListMessagesCmd::LoadFromPath(
    std::string_view path, Runtime& runtime) const {
  return LoadedOrExit(models::LoadListMessagesResponse(path, runtime.files),
                      runtime.console);
}

}  // namespace mxarc::commands
