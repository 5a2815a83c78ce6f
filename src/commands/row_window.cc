#include "commands/row_window.h"

namespace mxarc::commands {

// Skip and limit are signed 64-bit flags and the row count is a size, so
// they are compared as unsigned only once known to be positive, and the
// window is never formed by adding them up (which could overflow).
RowWindow SelectRows(size_t count, int64_t skip, int64_t limit) {
  RowWindow window{.First = 0, .Last = count};
  if (skip > 0) {
    window.First = static_cast<uint64_t>(skip) >= count
                       ? count
                       : static_cast<size_t>(skip);
  }
  if (limit > 0 && static_cast<uint64_t>(limit) < count - window.First) {
    window.Last = window.First + static_cast<size_t>(limit);
  }
  return window;
}

}  // namespace mxarc::commands
