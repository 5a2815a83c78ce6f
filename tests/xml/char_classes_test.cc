/*
 * Holds the character rules of XML names and text to fixed tables and ranges: IsName on whole
 * UTF-8 strings, the ASCII byte classes on all 256 byte values against IsNameChar and
 * IsNameStartChar, and IsXmlChar at the borders of its ranges. The tests share no state.
 */
#include "xml/char_classes.h"

#include <gtest/gtest.h>

#include <string_view>

namespace mxarc::xml {
namespace {

TEST(XmlCharClasses, AcceptsNamesByTheirFirstAndLaterCharacters) {
  // U+00B7 may stand later in a name but not first, so it passes here and is refused at the front
  // below. Its literal is split because a hex escape would take the following 'b' as another
  // digit.
  const std::string_view names[] = {
      "a",
      "_",
      ":",
      "a:b",
      "x-1.2",
      "r\xc3\xa9sum\xc3\xa9",
      "\xe6\x97\xa5",
      "a\xc2\xb7"
      "b",
  };
  for (const std::string_view name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsName(name));
  }
}

// The byte classes the reader takes names by are XML's own classes cut down
// to ASCII: every byte value.
TEST(XmlCharClasses, NameBytesAreTheNameCharactersOfAscii) {
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(testing::Message() << "byte " << value);
    const unsigned char c = static_cast<unsigned char>(value);
    // As a code point 0xE9 is a name character, but as a byte it is just part of one, hence this
    // guard.
    const bool ascii = c < 0x80;
    EXPECT_EQ(ascii && IsNameChar(c), IsAsciiNameByte(c));
    EXPECT_EQ(ascii && IsNameChar(c) && c != ':', IsPlainNameByte(c));
    EXPECT_EQ(ascii && IsNameStartChar(c) && c != ':', IsPlainNameStart(c));
  }
}

TEST(XmlCharClasses, RejectsWhatIsNoName) {
  const std::string_view rejected[] = {
      "",
      "1a",
      "-a",
      ".a",
      "a b",
      "a<",
      "\xc2\xb7"
      "a",
      "a\xe2\x80\x80",
  };
  for (const std::string_view name : rejected) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsName(name));
  }
}

TEST(XmlCharClasses, KnowsTheEdgesOfTheCharacterRange) {
  struct Case {
    char32_t c;
    bool allowed;
  };
  const Case cases[] = {
      {0x0, false},      {0x8, false},    {0x9, true},     {0xA, true},
      {0xD, true},       {0x1F, false},   {0x20, true},    {0xD7FF, true},
      {0xD800, false},   {0xDFFF, false}, {0xE000, true},  {0xFFFD, true},
      {0xFFFE, false},   {0xFFFF, false}, {0x10000, true}, {0x10FFFF, true},
      {0x110000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(c.allowed, IsXmlChar(c.c));
  }
}

}  // namespace
}  // namespace mxarc::xml
