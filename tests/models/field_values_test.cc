/*
 * Tests the functions that turn the raw text of a field into a value: trimming, ids and the
 * attachments flag. Most tests walk a table of texts with the value or the exact error message
 * expected. The fast path for short ids is instead compared with a simple loop over every byte
 * value, and with ParseId, so that the two ways of reading a number cannot drift apart.
 */
#include "models/field_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

namespace mxarc::models {
namespace {

TEST(TrimUnicodeSpace, RemovesWhiteSpaceAtBothEnds) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // The escaped spaces are the UTF-8 forms of characters such as U+0085, U+00A0, U+2028 and
  // U+3000. The zero-width space U+200B does not count as white space and stays, as does a byte
  // that is not UTF-8.
  static const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" a b ", "a b"},
      {"\t\n\v\f\r7\r\n", "7"},
      {"\xC2\x85x\xC2\xA0", "x"},
      {"\xE1\x9A\x80x\xE2\x80\x80\xE2\x80\x8A", "x"},
      {"\xE2\x80\xA8\xE2\x80\xA9x\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80", "x"},
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},
      {"日本", "日本"},
      {" \xFF ", "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, TrimUnicodeSpace(c.text));
  }
}

// The word at a time against a byte loop: texts of one to eight bytes,
// digits but for one position that takes every byte value, followed by
// bytes that must not matter.
TEST(EightDigits, TakesWhatAByteLoopTakes) {
  if constexpr (std::endian::native != std::endian::little) {
    GTEST_SKIP() << "read a word at a time on little-endian machines only";
  }
  // The reference: refuses any byte outside 0 to 9 and otherwise builds the number. Eight digits
  // give at most 99999999, so the sum cannot overflow.
  const auto plain = [](std::string_view text, int32_t* value) {
    int32_t sum = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      sum = sum * 10 + (c - '0');
    }
    *value = sum;
    return true;
  };
  for (size_t size = 1; size <= 8; ++size) {
    for (size_t at = 0; at < size; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        // The filler must have no influence. A 9 would lengthen the number if the size were
        // ignored, while 0xFF and NUL would make a valid text look invalid. For "907" followed by
        // five nines the result must still be 907.
        for (const char after : {'9', '\xFF', '\0'}) {
          std::string text = std::string("98765432").substr(0, size);
          text[at] = static_cast<char>(byte);
          std::string bytes = text + std::string(8 - size, after);
          // Copied with memcpy, as the bytes need not be aligned for a 64-bit read. On a
          // little-endian machine the first character lands in the lowest byte.
          uint64_t word;
          std::memcpy(&word, bytes.data(), 8);
          int32_t expected = -1;
          int32_t got = -1;
          const bool takes = plain(text, &expected);
          ASSERT_EQ(EightDigits(word, size, &got), takes) << text;
          if (takes) {
            ASSERT_EQ(got, expected) << text;
            ASSERT_EQ(ParseId(text).value(), got) << text;
          }
        }
      }
    }
  }
}

TEST(ParseId, AcceptsSignedDecimals) {
  struct Case {
    std::string_view raw;
    int32_t expected;
  };
  // An empty text is 0, unlike one of spaces alone, which the next test rejects. The twenty digits
  // that make 12 show that leading zeros do not count towards overflow, and the last two rows are
  // the ends of the 32-bit range.
  static const Case cases[] = {
      {"", 0},
      {"0", 0},
      {"-0", 0},
      {"+7", 7},
      {" 42 ", 42},
      {"00000000000000000012", 12},
      {"007", 7},
      {"999999999", 999999999},
      {"1000000000", 1000000000},
      {"12\n", 12},
      {"-2147483648", -2147483648},
      {"2147483647", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    Result<int32_t> id = ParseId(c.raw);
    ASSERT_TRUE(id.ok()) << id.error().message();
    EXPECT_EQ(c.expected, id.value());
  }
}

TEST(ParseId, RejectsOtherForms) {
  struct Case {
    std::string_view raw;
    std::string_view message;
  };
  // Messages quote the text after trimming, hence the empty quotes for a single space, and escape
  // unprintable bytes. A bad character outweighs size: 99999999999x is a syntax error although its
  // digits are already out of range, so the scan has to go on to the end.
  static const Case cases[] = {
      {" ", "invalid id \"\": invalid syntax"},
      {"-", "invalid id \"-\": invalid syntax"},
      {"+-1", "invalid id \"+-1\": invalid syntax"},
      {"١٢", "invalid id \"١٢\": invalid syntax"},
      {"12a", "invalid id \"12a\": invalid syntax"},
      {"\x01", "invalid id \"\\x01\": invalid syntax"},
      {"2147483648", "invalid id \"2147483648\": value out of range"},
      {"-2147483649", "invalid id \"-2147483649\": value out of range"},
      {"+99999999999", "invalid id \"+99999999999\": value out of range"},
      {"99999999999x", "invalid id \"99999999999x\": invalid syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    Result<int32_t> id = ParseId(c.raw);
    ASSERT_FALSE(id.ok());
    EXPECT_EQ(c.message, id.error().message());
  }
}

TEST(ParseAttachments, AcceptsTheListedWordsBetweenSpaces) {
  struct Case {
    std::string_view raw;
    bool flag;
  };
  // As with ids, an empty text has a value, here false. The spaces trimmed include the no-break
  // space U+00A0.
  static const Case cases[] = {
      {"", false},
      {"true", true},
      {"false", false},
      {" true\n", true},
      {"\u00a0false", false},
      {"1", true},
      {"0", false},
      {"T", true},
      {"f", false},
      {"TRUE", true},
      {"False", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    Result<bool> flag = ParseAttachments(c.raw);
    ASSERT_TRUE(flag.ok()) << flag.error().message();
    EXPECT_EQ(c.flag, flag.value());
  }
}

TEST(ParseAttachments, RejectsWordsOutsideTheList) {
  struct Case {
    std::string_view raw;
    std::string_view message;
  };
  // Case is not simply ignored: true, TRUE and True are words of the list, but tRuE is not.
  static const Case cases[] = {
      {" ", "invalid attachments \"\": invalid syntax"},
      {"yes", "invalid attachments \"yes\": invalid syntax"},
      {"no", "invalid attachments \"no\": invalid syntax"},
      {"tRuE", "invalid attachments \"tRuE\": invalid syntax"},
      {"1.0", "invalid attachments \"1.0\": invalid syntax"},
      {"true false", "invalid attachments \"true false\": invalid syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    Result<bool> flag = ParseAttachments(c.raw);
    ASSERT_FALSE(flag.ok());
    EXPECT_EQ(c.message, flag.error().message());
  }
}

}  // namespace
}  // namespace mxarc::models
