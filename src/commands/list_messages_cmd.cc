#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/answer_source.h"
#include "commands/commands.h"
#include "commands/row_window.h"
#include "models/response_file.h"
#include "table/result_table.h"
#include "text/decimal.h"

namespace mxarc::commands {
namespace {

// The rows that skip and limit select, as the table takes them: the ID and
// the received time, straight from the record. A received time that the
// record does not note is printable ASCII, as wide as it is long; a noted
// one is measured once, and its width kept for when it is written.
class ListRows final : public table::RowSource {
 public:
  // Only a reference to the response is kept, so it must outlive this object. The window must
  // satisfy First <= Last <= Rows.size(), as SelectRows ensures; nothing here checks it again.
  ListRows(const models::ListMessagesResponse& response, RowWindow window)
      : response_(response), window_(window) {}

  size_t RowCount() const override { return window_.Last - window_.First; }
  size_t ColumnCount() const override { return 2; }
  bool Numeric(size_t column) const override { return column == 0; }

  // Widths are only ever raised, so whatever the caller has already put in them stays as a
  // minimum. Call this once per object: it appends to noted_widths_ and does not rewind
  // next_width_.
  void Measure(std::span<size_t> widths, text::WidthMeter& meter) override {
    // With an empty window, First may equal the number of rows, and reading Rows[First] below
    // would be out of range.
    if (RowCount() == 0) return;
    const models::RowList<models::TextNote>& notes = response_.Notes;
    // The binary search relies on notes being sorted by row. With notes for rows 2, 5, 5 and 9 and
    // First at 5, it gives index 1.
    first_note_ = static_cast<size_t>(
        std::lower_bound(notes.begin(), notes.end(), window_.First,
                         [](const models::TextNote& note, size_t row) {
                           return note.row < row;
                         }) -
        notes.begin());
    size_t note = first_note_;
    int32_t least = response_.Rows[window_.First].ID;
    int32_t most = least;
    size_t widest = 0;
    for (size_t r = window_.First; r < window_.Last; ++r) {
      const models::ListMessagesResponseRow& row = response_.Rows[r];
      least = std::min(least, row.ID);
      most = std::max(most, row.ID);
      // A row may have several notes but gets one stored width, so all its notes are passed over
      // together. In the example above, row 5 moves the cursor from 1 to 3.
      if (note < notes.size() && notes[note].row == r) {
        while (note < notes.size() && notes[note].row == r) ++note;
        const table::CellSize size = table::MeasureCell(row.Received, meter);
        widest = std::max(widest, size.widest);
        noted_widths_.push_back(size.as_it_stands ? size.widest
                                                  : table::kMeasure);
      } else {
        widest = std::max(widest, row.Received.size());
      }
    }
    // The longest number is either the smallest or the largest, so two sizes are enough: ids 7, 45
    // and 1200 need only those of 7 and 1200.
    widths[0] = std::max(
        {widths[0], text::DecimalSize(least), text::DecimalSize(most)});
    widths[1] = std::max(widths[1], widest);
    // Puts the writing pass back at the window's first note. Left at an earlier row's note, the
    // cursor would match no row, and noted texts would pass as plain.
    next_note_ = first_note_;
  }

  // The rows as Fill gives them, as long as the writer takes them: those
  // whose received time shows as it stands.
  size_t PlainRows(size_t i, table::PlainRowWriter& writer) override {
    const size_t count = RowCount();
    for (; i < count; ++i) {
      const size_t next_note = next_note_;
      const size_t next_width = next_width_;
      const std::array<table::Cell, 2> cells = cellsOf(i);
      if (!writer.Row(std::span<const table::Cell, 2>(cells))) {
        // Filled again for the table.
        next_note_ = next_note;
        next_width_ = next_width;
        break;
      }
    }
    return i;
  }

  void Fill(size_t i, std::span<table::Cell> cells) override {
    const std::array<table::Cell, 2> row = cellsOf(i);
    std::copy(row.begin(), row.end(), cells.begin());
  }

 private:
  [[gnu::always_inline]] std::array<table::Cell, 2> cellsOf(size_t i) {
    const size_t r = window_.First + i;
    const models::ListMessagesResponseRow& row = response_.Rows[r];
    const std::string_view id = text::Decimal(row.ID, digits_);
    const models::RowList<models::TextNote>& notes = response_.Notes;
    size_t width = row.Received.size();
    if (next_note_ < notes.size() && notes[next_note_].row == r) {
      while (next_note_ < notes.size() && notes[next_note_].row == r) {
        ++next_note_;
      }
      width = noted_widths_[next_width_++];
    }
    return {{{id, id.size()}, {row.Received, width}}};
  }

  const models::ListMessagesResponse& response_;
  RowWindow window_;
  size_t first_note_ = 0;
  size_t next_note_ = 0;
  size_t next_width_ = 0;
  std::vector<size_t> noted_widths_;
  // A member rather than a local, because the id text handed to the table must outlast the call
  // that made it; the next row reuses it.
  text::DecimalBuffer digits_;
};

}  // namespace

Result<void> ListMessagesCmd::Validate() const {
  Result<void> source = CheckAnswerSource(*this, ReadFromFilePath, "list");
  // With a response file the check ends here, so negative values are not rejected; SelectRows then
  // treats them like 0.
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
  // Skip is applied before limit: 10 rows with skip 8 and limit 5 give the window [8, 10), and the
  // footer's total is 2, the rows shown rather than those received.
  ListRows rows(response, SelectRows(response.Rows.size(), Skip, Limit));
  text::DecimalBuffer count;
  result.AddFooter(
      {"Total:", text::Decimal(static_cast<int64_t>(rows.RowCount()), count)});
  result.Print(console, rows);
}

models::ListMessagesResponse ListMessagesCmd::LoadFromPath(
    std::string_view path, Runtime& runtime) const {
  return LoadedOrExit(models::LoadListMessagesResponse(path, runtime.files),
                      runtime.console);
}

}  // namespace mxarc::commands
