/*
 * Checks that a short text refers to the same bytes as the view it was made from, and that its
 * size limit is exact. Addresses are compared rather than characters, so a copy of the text would
 * fail.
 */
#include "models/short_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mxarc::models {
namespace {

TEST(ShortText, ViewsTheSameBytesAsTheTextItWasMadeFrom) {
  const std::string text = "2021-10-04 09:15:00";
  // The whole text, "1-10" from its middle, empty views at its start and end, and a null view.
  // Even the empty ones must keep their own pointers.
  const std::string_view views[] = {
      text, std::string_view(text).substr(3, 4),
      std::string_view(text.data(), 0),
      std::string_view(text.data() + text.size(), 0), std::string_view()};
  for (const std::string_view view : views) {
    SCOPED_TRACE(view);
    const ShortText short_text = view;
    const std::string_view back = short_text;
    EXPECT_EQ(view.data(), back.data());
    EXPECT_EQ(view.size(), back.size());
    EXPECT_EQ(view.data(), short_text.data());
    EXPECT_EQ(view.size(), short_text.size());
  }
  EXPECT_EQ(nullptr, ShortText().data());
  EXPECT_EQ(0U, ShortText().size());
}

// Sizes at the limit and past it, with views that are never read: only the
// size is looked at.
TEST(ShortText, KeepsSizesUpToTheLimitOnly) {
  const char byte = 'x';
  const auto sized = [&byte](size_t size) {
    return std::string_view(&byte, size);
  };
  EXPECT_TRUE(ShortText::Fits(sized(0)));
  EXPECT_TRUE(ShortText::Fits(sized(ShortText::kMaxSize)));
  const ShortText largest = sized(ShortText::kMaxSize);
  EXPECT_EQ(size_t{UINT32_MAX}, largest.size());
  EXPECT_EQ(&byte, largest.data());
  // Both sizes have 32 zero low bits, so a check made after narrowing to uint32_t would see 0 and
  // accept them.
  if constexpr (sizeof(size_t) > sizeof(uint32_t)) {
    EXPECT_FALSE(ShortText::Fits(sized(ShortText::kMaxSize + 1)));
    EXPECT_FALSE(ShortText::Fits(sized(size_t{1} << 40)));
  }
}

}  // namespace
}  // namespace mxarc::models
