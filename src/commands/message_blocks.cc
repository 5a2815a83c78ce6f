#include "commands/message_blocks.h"

#include <iterator>
#include <string_view>

#include "base/bytes.h"
#include "commands/yes_no.h"
#include "table/output_writer.h"
#include "text/decimal.h"

namespace mxarc::commands {

namespace {

// Each label is the field's name and a colon, then two spaces before the
// value ("ID:  4"): the label ends in its own space and one more follows
// it. A reader of the blocks finds each value after its label and both
// spaces, so a value that starts with spaces of its own keeps them: keep
// both spaces.
constexpr std::string_view kLabels[] = {
    "ID:  ",          "From:  ",     "To:  ",        "Subject:  ",
    "Attachments:  ", "Received:  ", "Body Type:  ",
};
// The space before each marker's line feed is part of the fixed output;
// tools that cut the body out match the markers with it.
constexpr std::string_view kContentStart = "\n-------CONTENT START------- \n";
constexpr std::string_view kContentEnd = "\n-------CONTENT END------- \n";

[[gnu::always_inline]] inline char* put(char* out, std::string_view text) {
  CopyBytes(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

void WriteMessageBlocks(const models::ViewMessageResponse& response,
                        platform::Console& console) {
  // The writer takes its memory here: nothing is allocated once the first
  // block is written.
  table::OutputWriter out(console);
  for (const models::ViewMessageResponseRow& row : response.Rows) {
    text::DecimalBuffer digits;
    const std::string_view values[] = {
        text::Decimal(row.ID, digits), row.From,     row.To,       row.Subject,
        YesNo(row.Attachments),        row.Received, row.BodyType,
    };
    size_t size = kContentStart.size() + row.Body.size() + kContentEnd.size();
    for (size_t k = 0; k < std::size(values); ++k) {
      size += kLabels[k].size() + values[k].size() + 1;
    }
    if (size <= table::OutputWriter::kCapacity) {
      // Most blocks go into the buffer in one piece.
      char* at = out.Room(size);
      for (size_t k = 0; k < std::size(values); ++k) {
        at = put(put(at, kLabels[k]), values[k]);
        *at++ = '\n';
      }
      put(put(put(at, kContentStart), row.Body), kContentEnd);
      out.Commit(size);
      continue;
    }
    for (size_t k = 0; k < std::size(values); ++k) {
      out.Append(kLabels[k]);
      out.Append(values[k]);
      out.Append('\n');
    }
    out.Append(kContentStart);
    out.Append(row.Body);
    out.Append(kContentEnd);
  }
  out.Flush();
}

}  // namespace mxarc::commands
