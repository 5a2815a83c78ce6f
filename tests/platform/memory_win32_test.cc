#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace mxarc::platform {
namespace {

// Past its first MiB the block grows where it lies: the bytes are never
// copied again, so the old and the new block never stand side by side.
TEST(WindowsAnswerBytes, GrowsInPlacePastTheFirstMiB) {
  AnswerBytes bytes;
  std::string want;
  // Out of the heap, into a block of its own.
  while (bytes.view().size() + bytes.RoomLeft() <= (size_t{1} << 20)) {
    const std::string piece(bytes.RoomLeft() + 1, 'x');
    ASSERT_TRUE(bytes.Append(piece.data(), piece.size()));
    want += piece;
  }
  const char* const block = bytes.view().data();
  for (int step = 0; step < 10; ++step) {
    SCOPED_TRACE(step);
    const std::string piece(bytes.RoomLeft() + 1,
                            static_cast<char>('a' + step));
    ASSERT_TRUE(bytes.Append(piece.data(), piece.size()));
    want += piece;
    EXPECT_EQ(block, bytes.view().data());
  }
  EXPECT_EQ(want, bytes.view());
}

}  // namespace
}  // namespace mxarc::platform
