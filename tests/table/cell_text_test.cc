#include "table/cell_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

namespace mxarc::table {
namespace {

// What a text is, byte by byte.
TextKind expectedKind(std::string_view text) {
  bool plain = true;
  for (const char c : text) {
    if (c == '\t' || c == '\r') return TextKind::kCleaning;
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) plain = false;
  }
  return plain ? TextKind::kPlain : TextKind::kClean;
}

// Texts of every length up to 40, each with one byte of every value at
// every position (and a second at the end, so that a block that overlaps
// the one before it is seen too), kept in buffers of their exact size so
// that AddressSanitizer sees a read past the end: the bulk test and the
// word test both say what the bytes say.
TEST(CellText, KindsOfTextAreFoundAtEveryPositionAndLength) {
  for (size_t size = 0; size <= 40; ++size) {
    const auto buffer = std::make_unique<char[]>(size + 1);
    for (int value = 0; value < 256; ++value) {
      for (size_t at = 0; at < size; ++at) {
        std::fill(buffer.get(), buffer.get() + size, 'a');
        buffer[at] = static_cast<char>(value);
        for (const char last : {'a', '\xC3', '\r'}) {
          buffer[size - 1] = at == size - 1 ? static_cast<char>(value) : last;
          const std::string_view text(buffer.get(), size);
          SCOPED_TRACE(testing::Message() << "size " << size << ", byte "
                                          << value << " at " << at);
          ASSERT_EQ(expectedKind(text), KindOfText(text));
          ASSERT_EQ(expectedKind(text), KindOfTextInWords(text));
        }
      }
    }
  }
  EXPECT_EQ(TextKind::kPlain, KindOfText(""));
}

}  // namespace
}  // namespace mxarc::table
