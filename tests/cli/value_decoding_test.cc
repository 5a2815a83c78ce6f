#include "cli/value_decoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/unicode.h"
#include "text/utf8.h"

namespace mxarc::cli {
namespace {

TEST(DecodeInteger, AcceptsSignedDecimal64BitNumbers) {
  struct Case {
    std::string_view text;
    int64_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"5", 5},
      {"+7", 7},
      {"-1", -1},
      {"-0", 0},
      {"000123", 123},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<int64_t> decoded = DecodeInteger(c.text);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message();
    EXPECT_EQ(c.value, decoded.value());
  }
}

TEST(DecodeInteger, RejectsEverythingElse) {
  const std::string_view cases[] = {
      "",
      "+",
      "-",
      "abc",
      "1 2",
      " 1",
      "1 ",
      "1_000",
      "0x10",
      "1e3",
      "+-1",
      "--1",
      "1.0",
      "٣",
      "99999999999999999999",
      "9223372036854775808",
      "-9223372036854775809",
  };
  for (const std::string_view text : cases) {
    SCOPED_TRACE(text);
    Result<int64_t> decoded = DecodeInteger(text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(
        "expected a valid 64 bit int but got \"" + std::string(text) + "\"",
        decoded.error().message());
  }
}

TEST(DecodeSwitch, ReadsTheSixWordsInAnyCase) {
  struct Case {
    std::string_view text;
    bool value;
  };
  const Case cases[] = {{"true", true}, {"TRUE", true},   {"Yes", true},
                        {"1", true},    {"false", false}, {"no", false},
                        {"NO", false},  {"0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<bool> decoded = DecodeSwitch(c.text);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(c.value, decoded.value());
  }
  const std::string_view rejected[] = {"", "y", "on", "2", " true"};
  for (const std::string_view text : rejected) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(DecodeSwitch(text).ok());
  }
}

TEST(DecodeSwitch, ShowsARejectedValueInUnicodeLowerCase) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"MAYBE", "maybe"},
      {"ÉTİ", "éti"},  // İ lowers to a plain i
      {"ǅ", "ǆ"},      // a title-case letter
      {"Ǆ", "ǆ"},
      {"ΣΟΦΙΑ", "σοφια"},  // no final sigma: one code point at a time
      {"ẞ", "ß"},
      {"\u212A", "k"},  // KELVIN SIGN
      {"ⱭA", "ɑa"},     // three bytes become two
      {"𐐀", "𐐨"},
      {"ＴＲＵＥ", "ｔｒｕｅ"},   // full-width letters are other letters
      {"YЕS", "yеs"},             // with a Cyrillic Е
      {"ΝΟ", "νο"},               // Greek
      {"TRUE\xff", "true\\xff"},  // quoted as %q quotes it
      {"日本", "日本"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<bool> decoded = DecodeSwitch(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ("bool value must be true, 1, yes, false, 0 or no but got \"" +
                  std::string(c.shown) + "\"",
              decoded.error().message());
  }
}

TEST(DecodeSwitch, NoCharacterBeyondAsciiLowersIntoTheSixWords) {
  // Which words are accepted stays as it was with ASCII lower case: a value
  // holding any other character never lowers to one of them.
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string character;
    text::AppendUtf8(character, cp);
    const std::string lowered = text::LowerCase(character);
    ASSERT_EQ(std::string::npos, lowered.find_first_of("truefalsyno01"))
        << std::hex << "U+" << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace mxarc::cli
