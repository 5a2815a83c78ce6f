#include "commands/message_blocks.h"

#include <string_view>

#include "commands/yes_no.h"
#include "table/output_writer.h"
#include "text/decimal.h"

namespace mxarc::commands {

void WriteMessageBlocks(const models::ViewMessageResponse& response,
                        platform::Console& console) {
  // The writer takes its memory here: nothing is allocated once the first
  // block is written.
  table::OutputWriter out(console);
  // Two spaces separate the label's colon from the value ("ID:  4"): the
  // label ends in its own space and one more follows it. A reader of the
  // blocks finds each value after its label and both spaces, so a value that
  // starts with spaces of its own keeps them: keep both spaces.
  const auto line = [&out](std::string_view label, std::string_view value) {
    const size_t size = label.size() + 1 + value.size() + 1;
    if (size > table::OutputWriter::kCapacity) {
      out.Append(label);
      out.Append(' ');
      out.Append(value);
      out.Append('\n');
      return;
    }
    // Most lines go into the buffer in one piece.
    char* const at = out.Room(size);
    table::CopyBytes(at, label.data(), label.size());
    at[label.size()] = ' ';
    table::CopyBytes(at + label.size() + 1, value.data(), value.size());
    at[size - 1] = '\n';
    out.Commit(size);
  };
  for (const models::ViewMessageResponseRow& row : response.Rows) {
    text::DecimalBuffer digits;
    line("ID: ", text::Decimal(row.ID, digits));
    line("From: ", row.From);
    line("To: ", row.To);
    line("Subject: ", row.Subject);
    line("Attachments: ", YesNo(row.Attachments));
    line("Received: ", row.Received);
    line("Body Type: ", row.BodyType);
    // The space before each marker's line feed is part of the fixed output;
    // tools that cut the body out match the markers with it.
    out.Append("\n-------CONTENT START------- \n");
    out.Append(row.Body);
    out.Append("\n-------CONTENT END------- \n");
  }
  out.Flush();
}

}  // namespace mxarc::commands
