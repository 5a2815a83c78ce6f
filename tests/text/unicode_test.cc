#include "text/unicode.h"

#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "unicode_data.h"

namespace mxarc::text {
namespace {

constexpr char32_t kCodePoints = 0x110000;

// The simple lower-case data file ("code;lower" lines) as one code point
// per code point; unlisted code points map to themselves.
std::vector<char32_t> readLowerCase() {
  std::vector<char32_t> lower(kCodePoints);
  for (char32_t cp = 0; cp < kCodePoints; ++cp) lower[cp] = cp;
  for (const UnicodeDataLine& line :
       ReadUnicodeData("simple-lowercase-13.0.0.txt")) {
    lower[line.first] =
        static_cast<char32_t>(std::stoul(line.value, nullptr, 16));
  }
  return lower;
}

TEST(SimpleLowerCase, AgreesWithTheDataFileForEveryCodePoint) {
  const std::vector<char32_t> lower = readLowerCase();
  ASSERT_EQ(U'a', lower[U'A']);
  ASSERT_EQ(U'ǆ', lower[U'ǅ']);
  int failures = 0;
  for (char32_t cp = 0; cp < kCodePoints && failures < 20; ++cp) {
    if (SimpleLowerCase(cp) != lower[cp]) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp)
                    << ": got U+" << static_cast<unsigned>(SimpleLowerCase(cp))
                    << ", expected U+" << static_cast<unsigned>(lower[cp]);
      ++failures;
    }
  }
  EXPECT_EQ(char32_t{0x110000}, SimpleLowerCase(0x110000));
}

TEST(LowerCase, MapsEachCodePoint) {
  struct Case {
    std::string_view text;
    std::string_view lower;
  };
  const Case cases[] = {
      {"", ""},
      {"ID", "id"},
      {"MAYBE 2021-10-04", "maybe 2021-10-04"},
      {"ÉTİ", "éti"},
      {"CRÈME BRÛLÉE", "crème brûlée"},
      {"Ǆ ǅ ǆ", "ǆ ǆ ǆ"},
      {"ΣΑΣ", "σασ"},  // no final sigma: one code point at a time
      {"ẞ", "ß"},
      {"\u212A \u2126 \u212B", "k ω å"},  // KELVIN, OHM and ANGSTROM SIGN
      {"Ɑ", "ɑ"},                         // three bytes become two
      {"İ", "i"},                         // two bytes become one
      {"ＡＢ", "ａｂ"},
      {"ПРИВЕТ", "привет"},
      {"𐐀", "𐐨"},
      {"日本", "日本"},
      {"\xff"
       "A\xe6\x97",
       "\xff"
       "a\xe6\x97"},
      {"A\nB\x1b[1M", "a\nb\x1b[1m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(c.lower, LowerCase(c.text));
  }
}

}  // namespace
}  // namespace mxarc::text
