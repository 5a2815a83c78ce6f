#ifndef MXARC_COMMANDS_ROW_WINDOW_H_
#define MXARC_COMMANDS_ROW_WINDOW_H_

#include <cstddef>
#include <cstdint>

namespace mxarc::commands {

// The rows [First, Last) of a list answer that are shown.
struct RowWindow {
  size_t First = 0;
  size_t Last = 0;
};

// The window that --skip and --limit select out of `count` rows: `skip` rows
// are passed over, then at most `limit` rows are kept. A skip or limit of 0
// or below selects everything; either may exceed the number of rows.
RowWindow SelectRows(size_t count, int64_t skip, int64_t limit);

}  // namespace mxarc::commands

#endif  // MXARC_COMMANDS_ROW_WINDOW_H_
