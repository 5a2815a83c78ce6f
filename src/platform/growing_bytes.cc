#include "platform/growing_bytes.h"

#include <algorithm>
#include <cstring>

// The parts of GrowingBytes that are the same on every platform; how a
// block is taken, grown and given back is in growing_bytes_<platform>.cc.

namespace mxarc::platform {

GrowingBytes::~GrowingBytes() { release(); }

bool GrowingBytes::Append(const char* data, size_t size) {
  while (size > 0) {
    if (RoomLeft() == 0 && !Extend()) return false;
    const size_t piece = std::min(size, RoomLeft());
    std::memcpy(Room(), data, piece);
    Grow(piece);
    data += piece;
    size -= piece;
  }
  return true;
}

}  // namespace mxarc::platform
