#include "platform/growing_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace mxarc::platform {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Bytes that differ from one position to the next, so that a piece copied
// to the wrong place shows.
std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  }
  return bytes;
}

TEST(GrowingBytes, AppendsAcrossEveryStepOfGrowth) {
  // Pieces of odd sizes, so that they straddle the end of the room: the
  // first MiB, the move out of it, and several quarters after it.
  const size_t sizes[] = {0, 1, 4095, kMiB - 1, kMiB, kMiB + 1, 9 * kMiB + 3};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string want = pattern(size);
    GrowingBytes bytes;
    for (size_t at = 0; at < size; at += 65521) {
      const size_t piece = size - at < 65521 ? size - at : 65521;
      ASSERT_TRUE(bytes.Append(want.data() + at, piece));
    }
    EXPECT_EQ(want, bytes.view());
  }
}

// The way the readers fill it: room asked for ahead, then written into.
TEST(GrowingBytes, KeepsTheBytesWhenReservedThenExtended) {
  const std::string want = pattern(3 * kMiB + 17);
  GrowingBytes bytes;
  ASSERT_TRUE(bytes.Reserve(1000));
  EXPECT_EQ(1000u, bytes.RoomLeft());
  size_t at = 0;
  while (at < want.size()) {
    if (bytes.RoomLeft() == 0) {
      ASSERT_TRUE(bytes.Extend());
    }
    const size_t room = bytes.RoomLeft();
    const size_t piece = want.size() - at < room ? want.size() - at : room;
    want.copy(bytes.Room(), piece, at);
    bytes.Grow(piece);
    at += piece;
  }
  EXPECT_EQ(want, bytes.view());
}

// Each step adds a quarter of the room, at least 1 MiB, and not much more:
// growth by doubling is what this replaced.
TEST(GrowingBytes, GrowsByAQuarterAtLeastAMiB) {
  GrowingBytes bytes;
  size_t capacity = 0;
  for (int step = 0; step < 12; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(bytes.Extend());
    const size_t grown = bytes.view().size() + bytes.RoomLeft();
    const size_t least = capacity + std::max(capacity / 4, kMiB);
    EXPECT_GE(grown, least);
    // Rounded up to whole pages, or to Windows' 64 KiB steps.
    EXPECT_LE(grown, least + 64 * 1024);
    bytes.Grow(bytes.RoomLeft());
    capacity = grown;
  }
}

}  // namespace
}  // namespace mxarc::platform
