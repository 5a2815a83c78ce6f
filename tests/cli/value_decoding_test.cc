#include "cli/value_decoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

}  // namespace
}  // namespace mxarc::cli
