#include "commands/message_blocks.h"

#include <array>
#include <charconv>
#include <string_view>

#include "commands/yes_no.h"
#include "table/output_writer.h"
#include "xml/markup.h"

namespace mxarc::commands {

void WriteMessageBlocks(const models::ViewMessageResponse& response,
                        platform::Console& console) {
  table::OutputWriter out(&console);
  // Two spaces separate the label's colon from the value ("ID:  4"): the
  // label ends in its own space and one more follows it. A reader of the
  // blocks finds each value after its label and both spaces, so a value that
  // starts with spaces of its own keeps them: keep both spaces.
  const auto line = [&out](std::string_view label, std::string_view value) {
    out.Append(label);
    out.Append(' ');
    out.Append(value);
    out.Append('\n');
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
    line("Attachments: ", YesNo(row.Attachments));
    line("Received: ", row.Received);
    line("Body Type: ", row.BodyType);
    // The space before each marker's line feed is part of the fixed output;
    // tools that cut the body out match the markers with it.
    out.Append("\n-------CONTENT START------- \n");
    xml::ForEachDecodedPiece(
        row.Body, [&out](std::string_view piece) { out.Append(piece); });
    out.Append("\n-------CONTENT END------- \n");
  }
  out.Flush();
}

}  // namespace mxarc::commands
