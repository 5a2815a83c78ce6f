/*
 * Checks the quoting of text into a double-quoted form with C-style escapes, and the test that
 * tells printable code points from the rest. A table of inputs pins down the escape forms.
 * Printability is checked first at chosen boundaries, then for the whole Unicode range against a
 * table built from the general category data. Both hand-written tables follow Unicode 13, so
 * moving to newer data can mean editing them as well as the data file's name.
 */
#include "text/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "unicode_data.h"

namespace mxarc::text {
namespace {

struct QuoteCase {
  std::string_view input;
  std::string_view quoted;
};

TEST(Quote, EscapesWhatIsNotPrintable) {
  using namespace std::string_view_literals;
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"-u", R"("-u")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\Users\\me", R"("C:\\Users\\me")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"\0"sv, R"("\x00")"},
      {"\x01\x1b[0m", R"("\x01\x1b[0m")"},
      {"\x1f", R"("\x1f")"},
      {"\x7f", R"("\x7f")"},
      {"~ !", R"("~ !")"},
      // C1 controls, the no-break space and format characters are not
      // printable even though they are valid characters.
      {"\u0085", R"("\u0085")"},
      {"a\u00a0b", R"("a\u00a0b")"},
      {"\u00ad", R"("\u00ad")"},
      {"\u200b", R"("\u200b")"},
      {"\u2028", R"("\u2028")"},
      {"\u3000", R"("\u3000")"},
      {"\ufeff", R"("\ufeff")"},
      {"\U000e0001", R"("\U000e0001")"},
      {"\U0001d173", R"("\U0001d173")"},
      {"\U000f0000", R"("\U000f0000")"},
      {"\U0010ffff", R"("\U0010ffff")"},
      // Unassigned in Unicode 13.
      {"\u0378", R"("\u0378")"},
      {"\U0001fbfa", R"("\U0001fbfa")"},
      // Printable: letters, marks, numbers, punctuation and symbols of every
      // script, whatever their width.
      {"Crème brûlée", R"("Crème brûlée")"},
      {"Grüße, Ærøskøbing", R"("Grüße, Ærøskøbing")"},
      {"e\u0301", "\"e\u0301\""},
      {"Привет", R"("Привет")"},
      {"日本語のテキスト", R"("日本語のテキスト")"},
      {"한국어", R"("한국어")"},
      {"€ © ½ ¿", R"("€ © ½ ¿")"},
      {"\U0001f600", "\"\U0001f600\""},
      {"\U00020000", "\"\U00020000\""},
      {"\ufffd", "\"\ufffd\""},
      // Invalid UTF-8: every byte on its own.
      {"\xff", R"("\xff")"},
      {"a\x80z", R"("a\x80z")"},
      {"\xc3", R"("\xc3")"},
      {"\xc3(", R"("\xc3(")"},
      {"\xe6\x97", R"("\xe6\x97")"},
      {"\xe6\x97\xa5\xe6", "\"\xe6\x97\xa5\\xe6\""},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
      {"\xf8\x88\x80\x80\x80", R"("\xf8\x88\x80\x80\x80")"},
  };
  for (const QuoteCase& c : cases) {
    // The trace shows the quoted form because the input itself may hold control bytes or invalid
    // UTF-8.
    SCOPED_TRACE(std::string(c.quoted));
    EXPECT_EQ(c.quoted, Quote(c.input));
  }
}

TEST(IsPrintable, FollowsTheGeneralCategories) {
  struct Case {
    char32_t code_point;
    bool printable;
  };
  // Many entries sit on both sides of a range's end, such as 0x9FFC and 0x9FFD. The last one,
  // 0x110000, lies past the final code point, which the sweep over the data file never reaches.
  const Case cases[] = {
      {0x00, false},     {0x1F, false},   {0x20, true},     {0x41, true},
      {0x7E, true},      {0x7F, false},   {0x80, false},    {0x9F, false},
      {0xA0, false},     {0xA1, true},    {0xAD, false},    {0xE9, true},
      {0x0300, true},    {0x0378, false}, {0x0488, true},   {0x1680, false},
      {0x2028, false},   {0x2029, false}, {0x202F, false},  {0x3000, false},
      {0x3001, true},    {0x4E00, true},  {0x9FFC, true},   {0x9FFD, false},
      {0xD800, false},   {0xE000, false}, {0xFFFD, true},   {0xFFFE, false},
      {0x1F600, true},   {0x1FBCA, true}, {0x1FBCB, false}, {0x2A6DD, true},
      {0x2A6DE, false},  {0x30000, true}, {0x3134A, true},  {0x3134B, false},
      {0xE0100, true},   {0xE01EF, true}, {0xE01F0, false}, {0x10FFFF, false},
      {0x110000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code_point));
    EXPECT_EQ(c.printable, IsPrintable(c.code_point));
  }
}

// Reads the general category data file ("first..last;value" lines) and
// checks IsPrintable for every code point: categories L, M, N, P and S and
// the ASCII space are printable, everything else (unlisted code points are
// unassigned) is not.
TEST(IsPrintable, AgreesWithTheDataFileForEveryCodePoint) {
  // One past the last code point, U+10FFFF, so it serves as both table size and loop bound.
  constexpr char32_t kCodePoints = 0x110000;
  std::vector<bool> printable(kCodePoints, false);
  printable[0x20] = true;
  for (const UnicodeDataLine& line :
       ReadUnicodeData("general-category-13.0.0.txt")) {
    // The first letter of a category is its major class, so "Lu" gives 'L'. An empty value makes
    // at() throw instead of reading past the text.
    const char major = line.value.at(0);
    const bool in_class = major == 'L' || major == 'M' || major == 'N' ||
                          major == 'P' || major == 'S';
    for (unsigned long cp = line.first; cp <= line.last; ++cp) {
      // The "or" keeps the space set above: its category is Zs, so plain assignment would turn
      // 0x20 back to false.
      printable[cp] = printable[cp] || in_class;
    }
  }
  int failures = 0;
  // Stops after 20 mismatches, so that one wrong range does not flood the log with thousands of
  // lines.
  for (char32_t cp = 0; cp < kCodePoints && failures < 20; ++cp) {
    if (IsPrintable(cp) != printable[cp]) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp);
      ++failures;
    }
  }
}

}  // namespace
}  // namespace mxarc::text
