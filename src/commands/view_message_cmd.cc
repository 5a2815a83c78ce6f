#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include "commands/commands.h"
#include "commands/service.h"
#include "table/result_table.h"

namespace mxarc::commands {
namespace {

std::string_view yesNo(bool value) { return value ? "Yes" : "No"; }

// Gathers output in a fixed buffer and writes it in large pieces, so a long
// answer costs few system calls. Pieces are copied with memcpy into the
// buffer, which is cheaper than appending to a std::string (a call and a
// capacity check each). A piece too long for the buffer goes out from where
// it lies, since a copy would double the memory the answer already takes.
class OutBuffer {
 public:
  explicit OutBuffer(platform::Console& console) : console_(console) {}

  void Put(std::string_view text) {
    // An empty field may have no bytes at all (a null data pointer), which
    // memcpy must not be given even for a length of 0.
    if (text.empty()) return;
    if (text.size() > kSize - used_) {
      Flush();
      if (text.size() >= kSize) {
        WriteOut(console_, text);
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }

  void Flush() {
    if (used_ == 0) return;
    WriteOut(console_, std::string_view(buffer_.get(), used_));
    used_ = 0;
  }

 private:
  static constexpr size_t kSize = 1 << 16;
  platform::Console& console_;
  std::unique_ptr<char[]> buffer_ =
      std::make_unique_for_overwrite<char[]>(kSize);
  size_t used_ = 0;
};

// Writes each message as labelled lines followed by its body.
void writeBlocks(const models::ViewMessageResponse& response,
                 platform::Console& console) {
  OutBuffer out(console);
  const auto line = [&out](std::string_view label, std::string_view value) {
    out.Put(label);
    out.Put(" ");
    out.Put(value);
    out.Put("\n");
  };
  for (const models::ViewMessageResponseRow& row : response.Rows) {
    std::array<char, 16> digits;
    const std::to_chars_result id =
        std::to_chars(digits.data(), digits.data() + digits.size(), row.ID);
    line("ID: ", std::string_view(digits.data(),
                                  static_cast<size_t>(id.ptr - digits.data())));
    line("From: ", row.From);
    line("To: ", row.To);
    line("Subject: ", row.Subject);
    line("Attachments: ", yesNo(row.Attachments));
    line("Received: ", row.Received);
    line("Body Type: ", row.BodyType);
    out.Put("\n-------CONTENT START------- \n");
    out.Put(row.Body);
    out.Put("\n-------CONTENT END------- \n");
  }
  out.Flush();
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
