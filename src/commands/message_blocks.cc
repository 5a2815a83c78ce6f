#include "commands/message_blocks.h"

#include <string_view>

#include "base/bytes.h"
#include "commands/yes_no.h"
#include "table/output_writer.h"
#include "text/decimal.h"

namespace mxarc::commands {

namespace {

// Hands `put` the pieces of one message's block in order: the fixed texts
// and the message's values. Each label is the field's name and a colon,
// then two spaces before the value ("ID:  4"): the label ends in its own
// space and one more follows it. A reader of the blocks finds each value
// after its label and both spaces, so a value that starts with spaces of
// its own keeps them: keep both spaces. The space before each content
// marker's line feed is part of the fixed output; tools that cut the body
// out match the markers with it. Inlined, so that every fixed text is
// copied as the constant it is.
template <typename Put>
[[gnu::always_inline]] inline void eachPiece(
    const models::ViewMessageResponseRow& row, std::string_view id, Put put) {
  using namespace std::string_view_literals;
  put("ID:  "sv);
  put(id);
  put("\nFrom:  "sv);
  put(row.From);
  put("\nTo:  "sv);
  put(row.To);
  put("\nSubject:  "sv);
  put(row.Subject);
  put("\nAttachments:  "sv);
  put(YesNo(row.Attachments));
  put("\nReceived:  "sv);
  put(row.Received);
  put("\nBody Type:  "sv);
  put(row.BodyType);
  put("\n\n-------CONTENT START------- \n"sv);
  put(row.Body);
  put("\n-------CONTENT END------- \n"sv);
}

}  // namespace

void WriteMessageBlocks(const models::ViewMessageResponse& response,
                        platform::Console& console) {
  // The writer takes its memory here: nothing is allocated once the first
  // block is written.
  table::OutputWriter out(console);
  for (const models::ViewMessageResponseRow& row : response.Rows) {
    text::DecimalBuffer digits;
    const std::string_view id = text::Decimal(row.ID, digits);
    size_t size = 0;
    eachPiece(row, id, [&](std::string_view piece) { size += piece.size(); });
    if (size <= table::OutputWriter::kCapacity) {
      // Most blocks go into the buffer in one piece.
      char* at = out.Room(size);
      // Inlined for each piece, so that each fixed text is copied as the
      // constant it is. (In this place GCC and Clang take the attribute
      // only in its GNU spelling.)
      eachPiece(
          row, id, [&](std::string_view piece) __attribute__((always_inline)) {
            CopyBytes(at, piece.data(), piece.size());
            at += piece.size();
          });
      out.Commit(size);
      continue;
    }
    eachPiece(row, id, [&](std::string_view piece) { out.Append(piece); });
  }
  out.Flush();
}

}  // namespace mxarc::commands
