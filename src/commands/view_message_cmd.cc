#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "commands/answer_source.h"
#include "commands/commands.h"
#include "commands/message_blocks.h"
#include "commands/yes_no.h"
#include "models/response_file.h"
#include "table/result_table.h"
#include "text/decimal.h"

namespace mxarc::commands {
namespace {

using models::ViewTextField;

// The details as the table takes them, straight from the record. A text
// that the record does not note is printable ASCII, as wide as it is long;
// a noted one is measured once, and its width kept for when it is written.
class ViewRows final : public table::RowSource {
 public:
  explicit ViewRows(const models::ViewMessageResponse& response)
      : response_(response) {}

  size_t RowCount() const override { return response_.Rows.size(); }
  size_t ColumnCount() const override { return 6; }
  bool Numeric(size_t column) const override { return column == 0; }

  void Measure(std::span<size_t> widths, text::WidthMeter& meter) override {
    if (RowCount() == 0) return;
    // One width for each note at most.
    noted_widths_.reserve(response_.Notes.size());
    int32_t least = response_.Rows[0].ID;
    int32_t most = least;
    // Each column's widest text so far, in locals: each column is code of
    // its own.
    size_t from = widths[1];
    size_t to = widths[2];
    size_t subject = widths[3];
    size_t attachments = widths[4];
    size_t received = widths[5];
    for (size_t r = 0; r < RowCount(); ++r) {
      const models::ViewMessageResponseRow& row = response_.Rows[r];
      least = std::min(least, row.ID);
      most = std::max(most, row.ID);
      attachments = std::max(attachments, YesNo(row.Attachments).size());
      const auto widen = [&](size_t* widest, std::string_view text,
                             ViewTextField field) {
        *widest = std::max(*widest, (row.Noted & bit(field)) == 0
                                        ? text.size()
                                        : measured(text, meter));
      };
      widen(&from, row.From, ViewTextField::kFrom);
      widen(&to, row.To, ViewTextField::kTo);
      widen(&subject, row.Subject, ViewTextField::kSubject);
      widen(&received, row.Received, ViewTextField::kReceived);
    }
    widths[0] = std::max(
        {widths[0], text::DecimalSize(least), text::DecimalSize(most)});
    widths[1] = from;
    widths[2] = to;
    widths[3] = subject;
    widths[4] = attachments;
    widths[5] = received;
  }

  // The rows as Fill gives them, as long as the writer takes them: those
  // whose shown texts show as they stand.
  size_t PlainRows(size_t r, table::PlainRowWriter& writer) override {
    const size_t count = RowCount();
    for (; r < count; ++r) {
      const size_t next_width = next_width_;
      const std::array<table::Cell, 6> cells = cellsOf(r);
      if (!writer.Row(std::span<const table::Cell, 6>(cells))) {
        // Filled again for the table.
        next_width_ = next_width;
        break;
      }
    }
    return r;
  }

  void Fill(size_t r, std::span<table::Cell> cells) override {
    const std::array<table::Cell, 6> row = cellsOf(r);
    std::copy(row.begin(), row.end(), cells.begin());
  }

 private:
  // The cells of row `r`, each at a place known here: a table's writer
  // keeps them in registers.
  [[gnu::always_inline]] std::array<table::Cell, 6> cellsOf(size_t r) {
    const models::ViewMessageResponseRow& row = response_.Rows[r];
    const std::string_view id = text::Decimal(row.ID, digits_);
    const std::string_view yes_no = YesNo(row.Attachments);
    size_t next = next_width_;
    const auto text = [&](std::string_view shown, ViewTextField field) {
      return table::Cell{shown, (row.Noted & bit(field)) != 0
                                    ? widthOf(noted_widths_[next++])
                                    : shown.size()};
    };
    const table::Cell from = text(row.From, ViewTextField::kFrom);
    const table::Cell to = text(row.To, ViewTextField::kTo);
    const table::Cell subject = text(row.Subject, ViewTextField::kSubject);
    const table::Cell received = text(row.Received, ViewTextField::kReceived);
    next_width_ = next;
    return {{{id, id.size()},
             from,
             to,
             subject,
             {yes_no, yes_no.size()},
             received}};
  }

  // The widest line of a noted text, kept for when it is written.
  [[gnu::noinline]] size_t measured(std::string_view text,
                                    text::WidthMeter& meter) {
    const table::CellSize size = table::MeasureCell(text, meter);
    noted_widths_.push_back(size.as_it_stands ? kept(size.widest)
                                              : kMeasureLater);
    return size.widest;
  }

  static constexpr uint32_t kMeasureLater = UINT32_MAX;
  static uint32_t kept(size_t width) {
    return width < kMeasureLater ? static_cast<uint32_t>(width) : kMeasureLater;
  }
  static size_t widthOf(uint32_t kept) {
    return kept == kMeasureLater ? table::kMeasure : kept;
  }

  static unsigned bit(ViewTextField field) {
    return 1u << static_cast<unsigned>(field);
  }

  const models::ViewMessageResponse& response_;
  size_t next_width_ = 0;
  // The widths of the noted texts, in the order they are written: 32 bits
  // each, a text too wide for them measured again when it is written.
  std::vector<uint32_t> noted_widths_;
  text::DecimalBuffer digits_;
};

}  // namespace

Result<void> ViewMessageCmd::Validate() const {
  return CheckAnswerSource(*this, ReadFromFilePath, "view");
}

Result<void> ViewMessageCmd::Run(const Context& context,
                                 Runtime& runtime) const {
  return LoadOrAskThenRender(*this, context, runtime,
                             [this](const api::ComplianceExportClient& client) {
                               return client.ViewMessage(*this, bodies());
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
  ViewRows rows(response);
  result.Print(console, rows);
}

models::ViewMessageResponse ViewMessageCmd::LoadFromPath(
    std::string_view path, Runtime& runtime) const {
  return LoadedOrExit(
      models::LoadViewMessageResponse(path, runtime.files, bodies()),
      runtime.console);
}

}  // namespace mxarc::commands
