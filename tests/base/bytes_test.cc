#include "base/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mxarc::bytes {
namespace {

bool printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Eight bytes as they lie in memory, loaded into a word.
uint64_t wordOf(const std::array<unsigned char, 8>& lanes) {
  char raw[8];
  std::memcpy(raw, lanes.data(), 8);
  return LoadWord(raw);
}

// Every byte value at every position of a word, among bytes of each kind
// (printable, control, DEL, past ASCII, and a second value that is not
// printable after it): the word helpers find the first byte that is not
// printable ASCII exactly where a byte loop finds it.
TEST(BytesWord, FindsTheFirstBytePastPrintableAsciiAsTheLoopDoes) {
  for (const unsigned char fill : {'a', ' ', '~'}) {
    for (int value = 0; value < 256; ++value) {
      for (size_t at = 0; at < 8; ++at) {
        for (const int later : {-1, 0x00, 0x7F, 0xA0, 0xFF}) {
          std::array<unsigned char, 8> lanes;
          lanes.fill(fill);
          lanes[at] = static_cast<unsigned char>(value);
          if (later >= 0 && at + 1 < 8) {
            lanes[7] = static_cast<unsigned char>(later);
          }
          size_t first = 8;
          for (size_t k = 0; k < 8; ++k) {
            if (!printable(lanes[k])) {
              first = k;
              break;
            }
          }
          SCOPED_TRACE(testing::Message()
                       << "fill " << int(fill) << " value " << value << " at "
                       << at << " later " << later);
          const uint64_t not_plain = NotPrintableAsciiBytes(wordOf(lanes));
          ASSERT_EQ(first == 8, not_plain == 0);
          if (first < 8) {
            ASSERT_EQ(first, PrintableAsciiBytesBefore(not_plain));
          }
        }
      }
    }
  }
}

// Every byte looked for, against every byte value at every position among
// bytes next to it in value: HasByte is true exactly when a loop finds it.
TEST(BytesWord, HasByteFindsWhatTheLoopFinds) {
  for (int wanted = 0; wanted < 256; ++wanted) {
    const unsigned char c = static_cast<unsigned char>(wanted);
    for (const unsigned char fill :
         {static_cast<unsigned char>(c + 1), static_cast<unsigned char>(c - 1),
          static_cast<unsigned char>(c ^ 0x80), static_cast<unsigned char>(0),
          static_cast<unsigned char>(0xFF)}) {
      for (int value = 0; value < 256; ++value) {
        for (size_t at = 0; at < 8; ++at) {
          std::array<unsigned char, 8> lanes;
          lanes.fill(fill);
          lanes[at] = static_cast<unsigned char>(value);
          bool found = false;
          for (const unsigned char lane : lanes) found = found || lane == c;
          ASSERT_EQ(found, HasByte(wordOf(lanes), c))
              << "wanted " << wanted << " fill " << int(fill) << " value "
              << value << " at " << at;
        }
      }
    }
  }
}

// The lanes of a block, read back through HighBits: a lane of 0xFF or 0 (as
// the comparisons give) reads as 1 or 0.
template <typename B>
std::array<unsigned, 16> highBits(const B& block) {
  const unsigned mask = block.HighBits();
  std::array<unsigned, 16> bits;
  for (size_t k = 0; k < 16; ++k) bits[k] = (mask >> k) & 1u;
  return bits;
}

// Every pair of byte values, sixteen pairs to a block: each operation of
// Block (SSE2 on x86-64) gives what the plain definition gives, and so does
// PortableBlock, the form of targets without SSE2.
TEST(BytesBlock, EachOperationMatchesItsPlainDefinitionForEveryPair) {
  for (int a = 0; a < 256; ++a) {
    for (int b0 = 0; b0 < 256; b0 += 16) {
      char left[16];
      char right[16];
      for (size_t k = 0; k < 16; ++k) {
        left[k] = static_cast<char>(a);
        right[k] = static_cast<char>(b0 + static_cast<int>(k));
      }
      std::array<unsigned, 16> equal{};
      std::array<unsigned, 16> less{};
      char sum[16];
      char either[16];
      char and_not[16];
      for (size_t k = 0; k < 16; ++k) {
        const auto x = static_cast<unsigned char>(left[k]);
        const auto y = static_cast<unsigned char>(right[k]);
        equal[k] = x == y;
        less[k] = static_cast<signed char>(x) < static_cast<signed char>(y);
        sum[k] = static_cast<char>(x + y);
        either[k] = static_cast<char>(x | y);
        and_not[k] = static_cast<char>(~x & y);
      }
      std::array<unsigned, 16> all;
      all.fill(1);
      SCOPED_TRACE(testing::Message() << "a " << a << " b " << b0 << "..");
      const auto check = [&](auto block_type) {
        using B = decltype(block_type);
        const B l = B::Load(left);
        const B r = B::Load(right);
        EXPECT_EQ(equal, highBits(Equal(l, r)));
        EXPECT_EQ(less, highBits(LessSigned(l, r)));
        // Whole lanes, compared by Equal, which is checked above.
        EXPECT_EQ(all, highBits(Equal(Add(l, r), B::Load(sum))));
        EXPECT_EQ(all, highBits(Equal(l | r, B::Load(either))));
        EXPECT_EQ(all, highBits(Equal(AndNot(l, r), B::Load(and_not))));
        EXPECT_EQ(equal, highBits(Equal(B::Splat(static_cast<char>(a)), r)));
      };
      check(Block::Load(left));
      check(PortableBlock::Load(left));
    }
  }
}

TEST(BytesBlock, FirstLaneIsTheLowestSetBitOrSixteen) {
  EXPECT_EQ(16u, FirstLane(0));
  for (size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(k, FirstLane(1u << k));
    EXPECT_EQ(k, FirstLane(0xFFFFu << k & 0xFFFFu));
  }
}

}  // namespace
}  // namespace mxarc::bytes
