#include "platform/growing_bytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace mxarc::platform {
namespace {

// Past its first MiB the block grows where it lies: the bytes are never
// copied again, so the old and the new block never stand side by side.
TEST(WindowsGrowingBytes, GrowsInPlacePastTheFirstMiB) {
  GrowingBytes bytes;
  ASSERT_TRUE(bytes.Append("first", 5));
  ASSERT_TRUE(bytes.Extend());  // out of the heap, into its own block
  const char* const block = bytes.view().data();
  std::string want = "first";
  for (int step = 0; step < 10; ++step) {
    SCOPED_TRACE(step);
    const std::string piece(bytes.RoomLeft(), static_cast<char>('a' + step));
    ASSERT_TRUE(bytes.Append(piece.data(), piece.size()));
    want += piece;
    ASSERT_TRUE(bytes.Extend());
    EXPECT_EQ(block, bytes.view().data());
  }
  EXPECT_EQ(want, bytes.view());
}

}  // namespace
}  // namespace mxarc::platform
