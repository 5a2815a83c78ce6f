/*
 * Checks that case handling touches ASCII letters only: one test lowers texts from a table, the
 * other compares pairs, and both include UTF-8 letters.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string_view>

namespace mxarc {
namespace {

TEST(LowerAscii, MakesOnlyAsciiCapitalsSmall) {
  struct Case {
    std::string_view text;
    std::string_view lowered;
  };
  const Case cases[] = {
      {"", ""},
      {"HTTPS", "https"},
      {"Archive.Example.TEST", "archive.example.test"},
      {"@[`{", "@[`{"},  // the neighbours of A-Z and a-z
      {"\xc3\x89T\xc3\x89", "\xc3\x89t\xc3\x89"},  // É stays É
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.lowered, LowerAscii(c.text));
  }
}

TEST(EqualsIgnoringAsciiCase, ComparesWithoutAsciiCaseOnly) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("UTF-8", "utf-8"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("", ""));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("utf-8", "utf-"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("utf-8", "utf_8"));
  // These are É and é in UTF-8, equal but for their case, which does not count outside ASCII.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xc3\x89", "\xc3\xa9"));
}

}  // namespace
}  // namespace mxarc
