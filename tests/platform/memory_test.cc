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

}  // namespace
}  // namespace mxarc::platform
