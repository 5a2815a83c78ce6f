/*
 * Checks that decoded texts stay valid once their source is gone, and when a record is copied or
 * decoded into again. Where lifetime matters, the source is overwritten with '#' first, so a text
 * still pointing into it would compare unequal.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "models/messages.h"

namespace mxarc::models {
namespace {

TEST(TextStorage, KeepsTextsThatOverflowTheFirstBlock) {
  // The inputs lie on both sides of the 4 given here: empty, shorter, exactly four characters
  // ("nopq"), longer, and one of 5000. Short texts also follow long ones.
  TextStorage storage(4);
  std::vector<std::string_view> kept;
  std::vector<std::string> inputs = {"ab",   "",      "cdefghijkl", "m",
                                     "nopq", "rstuv", "wx"};
  inputs.push_back(std::string(5000, 'y'));
  // Everything is kept before anything is compared, so a later Keep that disturbed an earlier text
  // would show.
  for (const std::string& input : inputs) kept.push_back(storage.Keep(input));
  for (std::string& input : inputs) input.assign(input.size(), '#');
  EXPECT_EQ("ab", kept[0]);
  EXPECT_EQ("", kept[1]);
  EXPECT_EQ("cdefghijkl", kept[2]);
  EXPECT_EQ("m", kept[3]);
  EXPECT_EQ("nopq", kept[4]);
  EXPECT_EQ("rstuv", kept[5]);
  EXPECT_EQ("wx", kept[6]);
  EXPECT_EQ(std::string(5000, 'y'), kept[7]);
}

// A text field is kept whole however its character data is split into
// pieces (plain text, CDATA, references, line ends rewritten by the reader,
// nested elements) and stays valid after the document is gone.
TEST(TextStorage, FieldTextsOutliveTheDocument) {
  struct Case {
    std::string_view subject_xml;
    std::string_view expected;
  };
  // Pieces are joined in document order. A nested element's own text is dropped, "\r\n" and a lone
  // "\r" each become one "\n", and hexadecimal and decimal references both turn into UTF-8.
  static const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a&amp;b", "a&b"},
      {"<![CDATA[x<y]]>z", "x<yz"},
      {"x<![CDATA[y]]>", "xy"},
      {"&lt;<![CDATA[c]]>d", "<cd"},
      {"a<!-- c -->&amp;", "a&"},
      {"a\r\nb\rc", "a\nb\nc"},
      {"a<x>ignored</x>b&gt;c<?pi?>d", "ab>cd"},
      {"&#x5C71;&#30000;<![CDATA[]]>!", "山田!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject_xml);
    // Declared outside the block so that it outlives both the document and the record it is copied
    // from; the copy has to keep the texts alive by itself.
    ViewMessageResponse copy;
    {
      std::string document = "<response><row><subject>" +
                             std::string(c.subject_xml) +
                             "</subject><from>f</from></row></response>";
      ViewMessageResponse original;
      ASSERT_TRUE(original.FromXML(document).ok());
      document.assign(document.size(), '#');
      copy = original;
    }
    ASSERT_EQ(1u, copy.Rows.size());
    EXPECT_EQ(c.expected, copy.Rows[0].Subject);
    EXPECT_EQ("f", copy.Rows[0].From);
  }
}

TEST(TextStorage, LastOccurrenceOfAFieldWins) {
  ListMessagesResponse response;
  ASSERT_TRUE(response
                  .FromXML("<response><row><received>a&amp;1</received>"
                           "<received>b<![CDATA[2]]></received>"
                           "<received>c</received></row>"
                           "<row><received>d&lt;</received></row></response>")
                  .ok());
  ASSERT_EQ(2u, response.Rows.size());
  // Earlier values must be replaced, not extended: "a&1" and "b2", each joined from pieces, leave
  // nothing in front of "c".
  EXPECT_EQ("c", response.Rows[0].Received);
  EXPECT_EQ("d<", response.Rows[1].Received);
}

// Callers decode into fresh records, but a record decoded into twice must
// not leave its first rows pointing at released texts.
TEST(TextStorage, ASecondDecodingKeepsTheFirstRowsTexts) {
  ListMessagesResponse response;
  {
    std::string first =
        "<response><row><received>one&amp;</received></row>"
        "</response>";
    ASSERT_TRUE(response.FromXML(first).ok());
    first.assign(first.size(), '#');
  }
  ASSERT_TRUE(response
                  .FromXML("<response><row><received>two</received></row>"
                           "</response>")
                  .ok());
  // Decoding again adds to the rows already there, so the first row must still be readable next to
  // the second.
  ASSERT_EQ(2u, response.Rows.size());
  EXPECT_EQ("one&", response.Rows[0].Received);
  EXPECT_EQ("two", response.Rows[1].Received);
}

}  // namespace
}  // namespace mxarc::models
