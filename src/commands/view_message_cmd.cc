#include <memory>
#include <string>

#include "commands/commands.h"
#include "commands/service.h"
#include "table/result_table.h"

namespace mxarc::commands {
namespace {

std::string_view yesNo(bool value) { return value ? "Yes" : "No"; }

// Writes each message as labelled lines followed by its body. Output is
// gathered in a buffer and written in large pieces, so a long answer costs
// few system calls; a value too long for the buffer goes out from where it
// lies, since a copy would double the memory the answer already takes.
void writeBlocks(const models::ViewMessageResponse& response,
                 platform::Console& console) {
  constexpr size_t kFlushAt = 1 << 16;
  std::string out;
  const auto put = [&out, &console](std::string_view text) {
    if (text.size() < kFlushAt) {
      out.append(text);
      return;
    }
    WriteOut(console, out);
    out.clear();
    WriteOut(console, text);
  };
  const auto line = [&out, &put](std::string_view label,
                                 std::string_view value) {
    out.append(label);
    out.append(" ");
    put(value);
    out.append("\n");
  };
  for (const models::ViewMessageResponseRow& row : response.Rows) {
    line("ID: ", std::to_string(row.ID));
    line("From: ", row.From);
    line("To: ", row.To);
    line("Subject: ", row.Subject);
    line("Attachments: ", yesNo(row.Attachments));
    line("Received: ", row.Received);
    line("Body Type: ", row.BodyType);
    out.append("\n");
    out.append("-------CONTENT START------- \n");
    put(row.Body);
    out.append("\n");
    out.append("-------CONTENT END------- \n");
    if (out.size() >= kFlushAt) {
      WriteOut(console, out);
      out.clear();
    }
  }
  if (!out.empty()) WriteOut(console, out);
}

}  // namespace

Result<void> ViewMessageCmd::Run(const Context& context,
                                 Runtime& runtime) const {
  if (!ReadFromFilePath.empty()) {
    if (context.Debug) WriteDebugSource(runtime.console, ReadFromFilePath);
    RenderTable(LoadFromPath(ReadFromFilePath, runtime), runtime.console);
    return {};
  }
  std::unique_ptr<platform::HttpClient> http;
  const api::ComplianceExportClient client =
      NewServiceClient(*this, runtime, http);
  Result<models::ViewMessageResponse> response = client.ViewMessage(*this);
  if (!response.ok()) {
    // A failed call is part of the normal output, not a failed run.
    WriteOut(runtime.console, response.error().message() + "\n");
    return {};
  }
  RenderTable(response.value(), runtime.console);
  return {};
}

void ViewMessageCmd::RenderTable(const models::ViewMessageResponse& response,
                                 platform::Console& console) const {
  if (IncludeBody) {
    writeBlocks(response, console);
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
                   CellValue::Borrowed(yesNo(row.Attachments)),
                   CellValue::Borrowed(row.Received)});
  }
  result.Print(console);
}

}  // namespace mxarc::commands
