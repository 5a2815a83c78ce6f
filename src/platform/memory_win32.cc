#include "platform/memory.h"

namespace mxarc::platform {

// Large pages on Windows need a privilege that ordinary accounts lack, so
// there is nothing to ask for.
void AdviseHugePages(void* /*data*/, size_t /*size*/) {}
void KeepSmallPages(void* /*data*/, size_t /*size*/) {}

}  // namespace mxarc::platform
