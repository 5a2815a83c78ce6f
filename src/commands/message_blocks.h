#ifndef MXARC_COMMANDS_MESSAGE_BLOCKS_H_
#define MXARC_COMMANDS_MESSAGE_BLOCKS_H_

#include "models/messages.h"
#include "platform/console.h"

namespace mxarc::commands {

// Writes each message of `response` as labelled lines ("ID:", "From:", ...)
// followed by its body between content markers, on standard output. This is
// the form `view --include-body` prints instead of a table: bodies are long
// and keep their own line breaks, which a table cell would rearrange. A
// failed write ends the output and is otherwise ignored.
void WriteMessageBlocks(const models::ViewMessageResponse& response,
                        platform::Console& console);

}  // namespace mxarc::commands

#endif  // MXARC_COMMANDS_MESSAGE_BLOCKS_H_
