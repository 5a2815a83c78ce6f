#ifndef MXARC_PLATFORM_MEMORY_H_
#define MXARC_PLATFORM_MEMORY_H_

#include <cstddef>

namespace mxarc::platform {

// Asks the system to back the whole 2 MiB pages inside [data, data + size)
// with huge pages, for a large block about to be filled for the first time:
// faulting in 4 KiB pages one by one costs more than writing them, and with
// huge pages tens of megabytes take a few dozen faults instead of thousands.
// Only advice: where huge pages are not available nothing changes. Call it
// before the block's pages are first touched.
void AdviseHugePages(void* data, size_t size);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_MEMORY_H_
