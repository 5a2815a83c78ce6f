#include "platform/memory.h"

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

TEST(AnswerBytes, AppendsAcrossEveryStepOfGrowth) {
  // Pieces of odd sizes, so that they straddle the end of the room: the
  // heap, the move out of it, and several quarters after it.
  const size_t sizes[] = {0,     1,        4095,     65535,
                          65536, kMiB - 1, kMiB + 1, 9 * kMiB + 3};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string want = pattern(size);
    AnswerBytes bytes;
    for (size_t at = 0; at < size; at += 65521) {
      const size_t piece = size - at < 65521 ? size - at : 65521;
      ASSERT_TRUE(bytes.Append(want.data() + at, piece));
    }
    EXPECT_EQ(want, bytes.view());
  }
}

// The way the readers fill it: room asked for ahead, then written into.
TEST(AnswerBytes, KeepsTheBytesWhenReservedThenExtended) {
  const std::string want = pattern(3 * kMiB + 17);
  AnswerBytes bytes;
  ASSERT_TRUE(bytes.Reserve(1000));
  EXPECT_GE(bytes.RoomLeft(), 1000u);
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

// A file's size is asked for exactly, then the file turns out longer (it
// grew while read): the block, with its last piece kept in small pages,
// still grows whole. Small files are all in huge pages, so a large one.
TEST(GrowingMemory, GrowsPastARoomAskedForExactly) {
  const std::string want = pattern(27 * kMiB + 5);
  GrowingMemory memory;
  size_t used = 17 * kMiB + 17;
  ASSERT_TRUE(memory.Reserve(used, 0));
  want.copy(memory.data(), used);
  while (used < want.size()) {
    ASSERT_TRUE(memory.Extend(used));
    const size_t piece = std::min(memory.capacity(), want.size()) - used;
    want.copy(memory.data() + used, piece, used);
    used += piece;
  }
  EXPECT_EQ(want, std::string_view(memory.data(), want.size()));
}

TEST(AnswerBytes, CopiesAText) {
  EXPECT_EQ("", AnswerBytes::Copy("")->view());
  EXPECT_EQ("abc", AnswerBytes::Copy("abc")->view());
}

// Small blocks double from 4 KiB; from 64 KiB on each step adds a quarter,
// and not much more: growth by doubling would hold the old block and one
// twice its size side by side.
TEST(GrowingMemory, GrowsByDoublingThenByAQuarter) {
  GrowingMemory memory;
  size_t capacity = 0;
  for (int step = 0; step < 24; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(memory.Extend(capacity));
    const size_t grown = memory.capacity();
    const size_t least = capacity < 65536 ? std::max<size_t>(2 * capacity, 4096)
                                          : capacity + capacity / 4;
    EXPECT_GE(grown, least);
    // Rounded up to whole huge pages on Linux, to 64 KiB steps on Windows.
    EXPECT_LE(grown, least + 2 * kMiB);
    capacity = grown;
  }
}

// What a block held is kept when it grows, moves between kinds of memory
// and is moved to another owner.
TEST(GrowingMemory, KeepsWhatItHoldsWhenItGrowsAndMoves) {
  GrowingMemory memory;
  const std::string want = pattern(3000);
  ASSERT_TRUE(memory.Reserve(want.size(), 0));
  want.copy(memory.data(), want.size());
  ASSERT_TRUE(memory.Reserve(5 * kMiB, want.size()));
  EXPECT_EQ(want, std::string_view(memory.data(), want.size()));
  GrowingMemory moved(std::move(memory));
  EXPECT_EQ(want, std::string_view(moved.data(), want.size()));
  EXPECT_EQ(nullptr, memory.data());  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace mxarc::platform
