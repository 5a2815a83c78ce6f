#include "text/width.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"
#include "unicode_data.h"

namespace mxarc::text {
namespace {

struct WidthCase {
  std::string_view text;
  size_t off;  // columns with the East Asian mode off
  size_t on;   // and on
};

// The width as a plain loop over decoded characters: an escape run up to
// its "m" counts nothing, an invalid byte is U+FFFD, one at a time.
size_t plainWidth(std::string_view text, EastAsianMode mode) {
  size_t width = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '\x1b') {
      const size_t m = text.find('m', pos + 1);
      pos = m == std::string_view::npos ? text.size() : m + 1;
      continue;
    }
    const DecodedChar c = DecodeUtf8(text, pos);
    width += static_cast<size_t>(CodePointWidth(c.code_point, mode));
    pos += c.length;
  }
  return width;
}

// Texts measured by the plain loop over CodePointWidth.
TEST(CodePointWidth, GivesTheColumnsOfTexts) {
  const WidthCase cases[] = {
      {"", 0, 0},
      {"abc", 3, 3},
      {"2021-10-05 17:42:09", 19, 19},
      {"日本", 4, 4},
      {"a日b", 4, 4},
      {"日本語", 6, 6},
      {"한국", 4, 4},
      {"ｱ", 1, 1},           // halfwidth katakana
      {"\u3000", 2, 2},      // fullwidth space
      {"\U0001f600", 2, 2},  // emoji, wide
      {"\U0001f6d7", 2, 2},  // wide since 13.0
      {"\U0001f6dd", 1, 1},  // wide only in later versions
      {"\U00020000", 2, 2},  // CJK extension B
      {"\U0002fffd", 2, 2},  // unassigned, but in a wide block
      {"\U0002fffe", 1, 1},  // noncharacter after it
      {"\u2e9a", 1, 1},      // gap between two wide ranges
      {"e\u0301", 1, 1},     // combining acute accent
      {"\u0301", 0, 0},
      {"\u0591", 1, 1},  // a combining mark outside the fixed set
      {"\u3099", 0, 0},  // combining, although wide
      {"\u309b", 2, 2},  // its spacing form is wide
      {"\u00ad", 0, 0},  // soft hyphen, although ambiguous
      {"\u200b\u200f\u2028\ufeff", 0, 0},
      {"\u0085", 0, 0},  // C1 control
      {"\u00a0", 1, 1},  // no-break space
      {"\u27e6\u27ed\u2985\u2986", 0, 0},
      {"\u27e5\u27ee\u2984\u2987", 4, 4},
      {"Привет", 6, 12},
      {"Ωμέγα", 5, 9},  // "έ" is not ambiguous
      {"\u00a1\u00b0\u2010", 3, 6},
      {"\u2500\u2550\u2460", 3, 6},  // box drawing, circled digit
      {"\ue000", 1, 2},              // private use
      {"\U00100000", 1, 2},
      {"\ufe0f", 1, 2},  // variation selector, ambiguous
      {"\ufffd", 1, 2},
      {"\xff", 1, 2},          // an invalid byte counts as U+FFFD
      {"a\xe6\x97z", 4, 6},    // a truncated sequence: two bytes
      {"\xed\xa0\x80", 3, 6},  // an encoded surrogate: three bytes
      {"tab\there", 7, 7},     // controls count nothing
      {"line\n", 4, 4},
      {"\x7f", 0, 0},
      {"\x1b[31mred\x1b[0m", 3, 3},
      {"\x1b[38;5;208mПривет\x1b[0m", 6, 12},
      {"ab\x1b[1", 2, 2},  // an escape run without "m" ends the text
      {"\x1b"
       "abc",
       0, 0},
      {"\x1bmx", 1, 1},
      {"x\x1b\xe6\x97\xa5m\xe6\x97\xa5", 3, 3},
      // Long texts, read eight bytes at a time while they are plain: the
      // first and last printable bytes, and one odd byte at the start, in
      // the middle and at the end of an eight-byte stretch.
      {" ~ ~ ~ ~ ~ ~ ~ ~", 16, 16},
      {"\x1f"
       "bcdefghij",
       9, 9},
      {"abc\x7f"
       "efghij",
       9, 9},
      {"abcdefg\x01"
       "ijklmnop",
       15, 15},
      {"abcdefgh\x7f", 8, 8},
      {"abcdefgh\tijklmnop", 16, 16},
      {"abcd\xd0\x9f"
       "efghijkl",
       13, 14},
      {"abcdefg\xe6\x97\xa5"
       "hijklmno",
       17, 17},
      {"abcdefgh\x1b[1;31mijklmnop\x1b[0mqrstuvwx", 24, 24},
      {"abcdefg\x1b[1;31mhijklmnop", 16, 16},
      // Two-byte letters among plain bytes, and lead bytes without their
      // second byte.
      {"caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65", 17, 20},
      {"abcdefg\xc3", 8, 9},
      {"abcdefg\xe6\x97", 9, 11},
      {"\xef\xbf\xbd\xe1\x80\x80\xed\x9f\xbf", 3, 4},
      {"\xc3(abcdefgh", 10, 11},
      {"\xff\xff\xff"
       "abcdefgh",
       11, 14},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(c.off, plainWidth(c.text, EastAsianMode::kOff));
    EXPECT_EQ(c.on, plainWidth(c.text, EastAsianMode::kOn));
  }
}

TEST(WidthMeter, MeasuresInItsOwnMode) {
  WidthMeter on(EastAsianMode::kOn);
  WidthMeter off(EastAsianMode::kOff);
  EXPECT_EQ(2, on.CodePoint(U'С'));
  EXPECT_EQ(1, off.CodePoint(U'С'));
  EXPECT_EQ(2, on.CodePoint(U'日'));
  EXPECT_EQ(2, off.CodePoint(U'日'));
}

TEST(UpperCase, MapsEachCodePointOutsideEscapeRuns) {
  struct Case {
    std::string_view text;
    std::string_view upper;
  };
  const Case cases[] = {
      {"", ""},
      {"id", "ID"},
      {"Total:", "TOTAL:"},
      {"received 2021-10-04", "RECEIVED 2021-10-04"},
      {"crème brûlée", "CRÈME BRÛLÉE"},
      {"ÿ", "Ÿ"},
      {"straße", "STRAßE"},  // no one-to-one mapping for ß
      {"ǆ ǅ", "Ǆ Ǆ"},
      {"ı ſ µ", "I S Μ"},
      {"ɑ", "Ɑ"},  // two bytes become three
      {"ᾳ", "ᾼ"},
      {"ﬀ", "ﬀ"},  // only a full mapping exists
      {"привет", "ПРИВЕТ"},
      {"日本", "日本"},
      {"e\u0301", "E\u0301"},
      {"\x1b[1mbold\x1b[0m", "\x1b[1mBOLD\x1b[0m"},
      {"\x1b[38;5;1mred", "\x1b[38;5;1mRED"},
      {"a\x1b[1;abc", "A\x1b[1;abc"},  // unfinished run: kept to the end
      {"\xff"
       "a\xe6\x97",
       "\xff"
       "A\xe6\x97"},
      {"a\nb", "A\nB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(c.upper, UpperCase(c.text));
  }
}

// The zero-width code points, written out independently of the generator.
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kZeroWidth[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},
    {0x070F, 0x070F},   {0x180B, 0x180E},   {0x200B, 0x200F},
    {0x2028, 0x202E},   {0x206A, 0x206F},   {0xD800, 0xDFFF},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x07EB, 0x07F3},
    {0x0C00, 0x0C00},   {0x0C04, 0x0C04},   {0x0D00, 0x0D01},
    {0x135D, 0x135F},   {0x1A7F, 0x1A7F},   {0x1AB0, 0x1AC0},
    {0x1B6B, 0x1B73},   {0x1DC0, 0x1DF9},   {0x1DFB, 0x1DFF},
    {0x20D0, 0x20F0},   {0x2CEF, 0x2CF1},   {0x2DE0, 0x2DFF},
    {0x3099, 0x309A},   {0xA66F, 0xA672},   {0xA674, 0xA67D},
    {0xA69E, 0xA69F},   {0xA6F0, 0xA6F1},   {0xA8E0, 0xA8F1},
    {0xFE20, 0xFE2F},   {0x101FD, 0x101FD}, {0x10376, 0x1037A},
    {0x10EAB, 0x10EAC}, {0x10F46, 0x10F50}, {0x11300, 0x11301},
    {0x1133B, 0x1133C}, {0x11366, 0x1136C}, {0x11370, 0x11374},
    {0x16AF0, 0x16AF4}, {0x1D165, 0x1D169}, {0x1D16D, 0x1D172},
    {0x1D17B, 0x1D182}, {0x1D185, 0x1D18B}, {0x1D1AA, 0x1D1AD},
    {0x1D242, 0x1D244}, {0x1E000, 0x1E006}, {0x1E008, 0x1E018},
    {0x1E01B, 0x1E021}, {0x1E023, 0x1E024}, {0x1E026, 0x1E02A},
    {0x1E8D0, 0x1E8D6}, {0x27E6, 0x27ED},   {0x2985, 0x2986},
};

constexpr char32_t kCodePoints = 0x110000;

// Reads the East Asian Width data file ("first..last;value" lines) into one
// value per code point; unlisted code points are "N".
std::vector<std::string> readEastAsianWidths() {
  std::vector<std::string> values(kCodePoints, "N");
  for (const UnicodeDataLine& line :
       ReadUnicodeData("east-asian-width-13.0.0.txt")) {
    for (unsigned long cp = line.first; cp <= line.last; ++cp) {
      values[cp] = line.value;
    }
  }
  return values;
}

TEST(CodePointWidth, AgreesWithTheDataFilesForEveryCodePoint) {
  const std::vector<std::string> east_asian = readEastAsianWidths();
  ASSERT_EQ("W", east_asian[0x4E00]);
  ASSERT_EQ("A", east_asian[0x00A1]);
  std::vector<bool> zero(kCodePoints, false);
  for (const Range& r : kZeroWidth) {
    for (char32_t cp = r.first; cp <= r.last; ++cp) zero[cp] = true;
  }
  int failures = 0;
  for (char32_t cp = 0; cp < kCodePoints && failures < 20; ++cp) {
    const std::string& value = east_asian[cp];
    const bool wide = value == "W" || value == "F";
    const int off = zero[cp] ? 0 : wide ? 2 : 1;
    const int on = zero[cp] ? 0 : (wide || value == "A") ? 2 : 1;
    const int got_off = CodePointWidth(cp, EastAsianMode::kOff);
    const int got_on = CodePointWidth(cp, EastAsianMode::kOn);
    if (got_off != off || got_on != on) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp) << " ("
                    << value << "): got " << got_off << "/" << got_on
                    << ", expected " << off << "/" << on;
      ++failures;
    }
  }
  EXPECT_EQ(2, CodePointWidth(0x10FFFD, EastAsianMode::kOn));
  EXPECT_EQ(1, CodePointWidth(0x110000, EastAsianMode::kOn));
}

// A meter keeps widths from one call to the next, one slot per low byte:
// code points that share a slot, asked in turns and twice each, still get
// the widths CodePointWidth gives them, in both modes.
TEST(WidthMeter, KeepsNoWidthForTheWrongCodePoint) {
  for (const EastAsianMode mode : {EastAsianMode::kOff, EastAsianMode::kOn}) {
    SCOPED_TRACE(mode == EastAsianMode::kOn ? "on" : "off");
    WidthMeter meter(mode);
    int failures = 0;
    for (char32_t slot = 0; slot < 256; ++slot) {
      for (char32_t cp = slot; cp < kCodePoints && failures < 20; cp += 256) {
        for (int again = 0; again < 2; ++again) {
          if (meter.CodePoint(cp) != CodePointWidth(cp, mode)) {
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp);
            ++failures;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace mxarc::text
