#include "xml/scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace mxarc::xml {
namespace {

// Every byte value at every position of a buffer of 40 plain bytes (two
// blocks of 16 and a tail the byte loop finishes), searched from every start
// up to it: the bulk searches find exactly the byte the byte loops find, and
// that is the byte the classes name. The buffer is allocated to its exact
// size so that AddressSanitizer sees any read past its end.
TEST(XmlScan, BulkSearchesFindWhatTheByteLoopsFind) {
  constexpr size_t kSize = 40;
  const auto buffer = std::make_unique<char[]>(kSize);
  for (int value = 0; value < 256; ++value) {
    const unsigned char byte = static_cast<unsigned char>(value);
    for (size_t at = 0; at < kSize; ++at) {
      std::fill(buffer.get(), buffer.get() + kSize, 'a');
      buffer[at] = static_cast<char>(byte);
      for (size_t from = 0; from <= at; from += 3) {
        SCOPED_TRACE(testing::Message()
                     << "byte " << value << " at " << at << " from " << from);
        const size_t text = IsTextStop(byte) ? at : kSize;
        EXPECT_EQ(text, FindTextStopScalar(buffer.get(), from, kSize));
        EXPECT_EQ(text, FindTextStopBulk(buffer.get(), from, kSize));
        for (const char stop : {'-', '?'}) {
          const size_t body = IsBodyStop(byte, stop) ? at : kSize;
          EXPECT_EQ(body, FindBodyStopScalar(buffer.get(), from, kSize, stop));
          EXPECT_EQ(body, FindBodyStopBulk(buffer.get(), from, kSize, stop));
        }
        const size_t name = IsPlainNameByte(byte) ? kSize : at;
        EXPECT_EQ(name, FindNameEndScalar(buffer.get(), from, kSize));
        EXPECT_EQ(name, FindNameEndBulk(buffer.get(), from, kSize));
        for (const bool references : {false, true}) {
          const bool change = byte == '\r' || (references && byte == '&');
          const size_t found = change ? at : kSize;
          EXPECT_EQ(found,
                    FindChangeScalar(buffer.get(), from, kSize, references));
          EXPECT_EQ(found,
                    FindChangeBulk(buffer.get(), from, kSize, references));
        }
      }
    }
  }
}

TEST(XmlScan, TextStopsAreMarkupQuotesControlsAndNonAscii) {
  const std::string stops = "<&]\"'\r\x01\x1F\x7F\x80\xC3\xFF";
  for (const char c : stops) {
    SCOPED_TRACE(testing::Message() << "byte " << int(c));
    EXPECT_TRUE(IsTextStop(static_cast<unsigned char>(c)));
  }
  const std::string plain = "\t\n >azAZ09-?[/!;#=";
  for (const char c : plain) {
    SCOPED_TRACE(testing::Message() << "byte " << int(c));
    EXPECT_FALSE(IsTextStop(static_cast<unsigned char>(c)));
  }
  EXPECT_TRUE(IsBodyStop('-', '-'));
  EXPECT_FALSE(IsBodyStop('?', '-'));
  EXPECT_TRUE(IsBodyStop('\n', '?'));
  EXPECT_TRUE(IsBodyStop(0x80, '?'));
  EXPECT_FALSE(IsBodyStop(0x7F, '?'));
}

TEST(XmlScan, EmptyAndFinishedRangesFindTheirEnd) {
  const char text[] = "abc";
  EXPECT_EQ(3u, FindTextStopBulk(text, 3, 3));
  EXPECT_EQ(0u, FindTextStopBulk(text, 0, 0));
  EXPECT_EQ(3u, FindBodyStopBulk(text, 3, 3, '-'));
  EXPECT_EQ(3u, FindNameEndBulk(text, 0, 3));
  EXPECT_EQ(3u, FindChangeBulk(text, 3, 3, true));
}

}  // namespace
}  // namespace mxarc::xml
