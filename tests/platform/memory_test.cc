#include "platform/memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"

namespace mxarc::platform {
namespace {

struct Row {
  int32_t id;
  const char* text;
  size_t size;
};

// Arrays of every size hold what was put in them while they grow, and a
// block of 64 KiB or more starts on a 2 MiB boundary, where huge pages can
// back it from its first byte.
TEST(HugePageAllocator, KeepsRowsAndAlignsLargeBlocks) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  for (const size_t count :
       {size_t{1}, size_t{1000}, size_t{5000}, size_t{200000}}) {
    SCOPED_TRACE(count);
    std::vector<Row, HugePageAllocator<Row>> rows;
    for (size_t i = 0; i < count; ++i) {
      rows.push_back({static_cast<int32_t>(i), nullptr, i * 3});
    }
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(static_cast<int32_t>(i), rows[i].id);
      ASSERT_EQ(i * 3, rows[i].size);
    }
    if (rows.capacity() * sizeof(Row) >= 64 * 1024) {
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(rows.data()) % kHugePage);
    }
    std::vector<Row, HugePageAllocator<Row>> copy = rows;
    EXPECT_EQ(rows.size(), copy.size());
  }
}

// Blocks of whole huge pages are all there to write, start on a huge page
// boundary where the system has huge pages, and each can go back alone.
TEST(AllocateHugePages, GivesWritableAlignedBlocks) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const bool huge_pages = HugePageBlockSize(kHugePagesFrom) != kHugePagesFrom;
  std::vector<char*> blocks;
  for (const size_t size :
       {size_t{1}, kHugePageSize - 24, kHugePageSize, kHugePageSize + 1}) {
    SCOPED_TRACE(size);
    char* block = static_cast<char*>(AllocateHugePages(size));
    ASSERT_NE(nullptr, block);
    block[size - 1] = 'z';
    block[0] = 'a';
    EXPECT_EQ(size == 1 ? 'a' : 'z', block[size - 1]);
    if (huge_pages) {
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % kHugePage);
    }
    blocks.push_back(block);
  }
  FreeHugePages(blocks[1], kHugePageSize - 24);
  EXPECT_EQ('a', blocks[2][0]);
  FreeHugePages(blocks[0], 1);
  FreeHugePages(blocks[2], kHugePageSize);
  FreeHugePages(blocks[3], kHugePageSize + 1);
}

}  // namespace
}  // namespace mxarc::platform
