/*
 * Checks ReadListAnswer and ReadViewAnswer against answers whose rows or error texts are written
 * out by hand. Tables pair a document, or a fragment that the test wraps in a root and a row, with
 * the value or message it must give, and a loop reads each entry afresh. Accepted documents are
 * compared field by field, rejected ones by their complete message. A failed ASSERT leaves the
 * whole test, so the table entries after it are not tried, while a failed EXPECT lets the loop go
 * on. The tests share no state and can run in any order.
 */
#include "reference/reference_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mxarc::reference {
namespace {

using std::string_literals::operator""s;

// The reference reader on its own, against values written by hand: if it
// were wrong, holding the program to it would prove nothing.

TEST(ReferenceReader, ReadsListAnswers) {
  struct Case {
    // A view is enough here because the documents are string literals, which outlive the test, and
    // none of them holds a zero byte.
    std::string_view document;
    // The expected ID and Received of each row, in document order. An empty list means that the
    // read succeeds and finds no rows, not that it fails.
    std::vector<std::pair<int32_t, std::string_view>> rows;
  };
  // Rows count only directly under the root, whose own name is free: response, result and r all
  // work, but a row inside wrap is skipped. Names match by local part and exact case, so p:row is
  // a row and Row is not. A repeated field replaces the earlier one: ids 1 then 2 give 2, and 5
  // then an empty id gives 0. Text in a nested element is dropped, so 1<x>2</x> reads as 1.
  // Reading ends with the root, which is why the malformed text behind it does no harm.
  const Case cases[] = {
      {"<response></response>", {}},
      {"<response>\n  <row><id>7</id><received>r</received></row>\n"
       "  <row><received>s</received></row>\n</response>",
       {{7, "r"}, {0, "s"}}},
      {"<result><row><id>1</id></row></result>", {{1, ""}}},
      {"<r><wrap><row><id>1</id></row></wrap></r>", {}},
      {"<r><row><id> 42 </id></row></r>", {{42, ""}}},
      {"<r><row><id>+7</id></row></r>", {{7, ""}}},
      {"<r><row><id>-2147483648</id></row></r>", {{-2147483648, ""}}},
      {"<r><row><id>2147483647</id></row></r>", {{2147483647, ""}}},
      {"<r><row><id>\t\n007\r\n</id></row></r>", {{7, ""}}},
      {"<r><row><id></id></row></r>", {{0, ""}}},
      {"<r><row><id>5</id><id/></row></r>", {{0, ""}}},
      {"<r><row><id>1</id><id>2</id></row></r>", {{2, ""}}},
      {"<r><row><ID>1</ID><Row/></row><Row><id>3</id></Row></r>", {{0, ""}}},
      {"<r><row/></r>trailing <garbage & ]]>", {{0, ""}}},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
       "<!DOCTYPE r [<!ELEMENT r ANY><!-- > -->]>text<r><row/></r>",
       {{0, ""}}},
      {"<r xmlns:p='u'><p:row><p:id>3</p:id></p:row><q:row/></r>",
       {{3, ""}, {0, ""}}},
      {"<r a=\"1\"><row b='2'><id c=\"&amp;\">5</id></row></r>", {{5, ""}}},
      {"<r><row><id>1<x>2</x></id><received>a<!--c--><?p i?>b</received>"
       "</row></r>",
       {{1, "ab"}}},
      // Only the list's fields count: a bad attachments value is skipped.
      {"<r><row><attachments>yes</attachments></row></r>", {{0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const Result<ListAnswer> read = ReadListAnswer(c.document);
    // Must come before value() is used below; on failure the message shows why the document was
    // refused.
    ASSERT_TRUE(read.ok()) << read.error().message();
    // The loop indexes both lists with one counter, so their lengths have to agree first.
    ASSERT_EQ(c.rows.size(), read.value().Rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(c.rows[i].first, read.value().Rows[i].ID);
      EXPECT_EQ(c.rows[i].second, read.value().Rows[i].Received);
    }
  }
}

TEST(ReferenceReader, KeepsTheResponseElementsName) {
  // XMLResponse takes its name from a response element inside the root, not from the root, and
  // keeps the prefix as written. The prefix p is never declared here, and the document is still
  // accepted.
  const Result<ListAnswer> read =
      ReadListAnswer("<response><p:response><row/></p:response></response>");
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ("p", read.value().XMLResponse.Prefix);
  EXPECT_EQ("response", read.value().XMLResponse.Local);
  // The row sits one level too deep, under p:response instead of under the root, so it is not
  // collected.
  EXPECT_TRUE(read.value().Rows.empty());

  // The root is itself called response here, yet the name stays empty because no child carries it.
  const Result<ListAnswer> root_only = ReadListAnswer("<response/>");
  ASSERT_TRUE(root_only.ok());
  EXPECT_EQ("", root_only.value().XMLResponse.Local);
}

TEST(ReferenceReader, ReadsTextFieldsOfDetails) {
  struct Case {
    std::string_view row;
    std::string_view subject;
  };
  // Text keeps its outer blanks, unlike an id. Line ends become a single newline, in CDATA too: in
  // a\r\nb\rc\n\r the pair \r\n gives one newline, the lone \r another, and the closing \n and \r
  // one each. A carriage return written as &#13; is left alone. Entities are decoded in plain text
  // but not inside CDATA, and a second subject replaces the first rather than adding to it.
  const Case cases[] = {
      {"<subject>  a b  </subject>", "  a b  "},
      {"<subject>a<x>x</x>c</subject>", "ac"},
      {"<subject>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#xe9;</subject>",
       "<>&'\"AB\xC3\xA9"},
      {"<subject><![CDATA[<&amp;>]]>!</subject>", "<&amp;>!"},
      {"<subject>a\r\nb\rc\n\r</subject>", "a\nb\nc\n\n"},
      {"<subject><![CDATA[a\r\nb\r]]></subject>", "a\nb\n"},
      {"<subject>&#13;&#xD;</subject>", "\r\r"},
      {"<subject>\xE6\x97\xA5\xF0\x9F\x98\x80</subject>",
       "\xE6\x97\xA5\xF0\x9F\x98\x80"},
      {"<subject>one</subject><subject>two</subject>", "two"},
      {"<subject><![CDATA[]]></subject>", ""},
      {"<subject>]]</subject>", "]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const std::string document = "<r><row>" + std::string(c.row) + "</row></r>";
    const Result<ViewAnswer> read = ReadViewAnswer(document);
    ASSERT_TRUE(read.ok()) << read.error().message();
    ASSERT_EQ(1u, read.value().Rows.size());
    EXPECT_EQ(c.subject, read.value().Rows[0].Subject);
  }
}

TEST(ReferenceReader, ReadsEveryFieldOfDetails) {
  // Every text field has a different value, so two swapped fields would show. The id 9 and the
  // word true differ from the defaults 0 and false, so a field that was never filled in would show
  // too.
  const Result<ViewAnswer> read = ReadViewAnswer(
      "<response><row><id>9</id><from>f</from><to>t</to><subject>s</subject>"
      "<body>b</body><bodytype>text/plain</bodytype>"
      "<attachments>true</attachments><received>r</received></row></response>");
  ASSERT_TRUE(read.ok()) << read.error().message();
  ASSERT_EQ(1u, read.value().Rows.size());
  const ViewRow& row = read.value().Rows[0];
  EXPECT_EQ(9, row.ID);
  EXPECT_EQ("f", row.From);
  EXPECT_EQ("t", row.To);
  EXPECT_EQ("s", row.Subject);
  EXPECT_EQ("b", row.Body);
  EXPECT_EQ("text/plain", row.BodyType);
  EXPECT_TRUE(row.Attachments);
  EXPECT_EQ("r", row.Received);
}

TEST(ReferenceReader, ReadsAttachmentsWords) {
  struct Case {
    std::string_view element;
    bool attachments;
  };
  // Case and surrounding white space do not matter, including the non-ASCII spaces around F. That
  // literal is split in two because a hex escape takes every hex digit after it, and the F would
  // become part of \xA0. An empty or absent element gives false without an error.
  const Case cases[] = {
      {"<attachments>TRUE</attachments>", true},
      {"<attachments> 1 </attachments>", true},
      {"<attachments>t</attachments>", true},
      {"<attachments>True</attachments>", true},
      {"<attachments>False</attachments>", false},
      {"<attachments>0</attachments>", false},
      {"<attachments></attachments>", false},
      {"<attachments>\xC2\xA0"
       "F\xE3\x80\x80</attachments>",
       false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    // The joined string lives until the end of this statement, which is long enough because the
    // call has finished reading it by then.
    const Result<ViewAnswer> read =
        ReadViewAnswer("<r><row>" + std::string(c.element) + "</row></r>");
    // For the entries that expect false this is the telling check: false is also the default, and
    // only a successful read shows that the word was accepted.
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(c.attachments, read.value().Rows[0].Attachments);
  }
}

TEST(ReferenceReader, RejectsWithTheErrorText) {
  struct Case {
    // Owns its bytes, unlike the views in the other tables, because one entry holds a zero byte.
    // The s suffix on that literal keeps its full length, where a plain literal would be cut off
    // at the zero.
    std::string document;
    std::string_view error;
  };
  const Case cases[] = {
      {"", "EOF"},
      {"<?xml version=\"1.0\"?>", "EOF"},
      {"<!-- only a comment -->\n", "EOF"},
      {"text", "EOF"},
      {"<r>", "XML syntax error on line 1: unexpected EOF"},
      {"<r>\n<row>\n", "XML syntax error on line 3: unexpected EOF"},
      {"<!-- open", "XML syntax error on line 1: unexpected EOF"},
      {"<r><![CDATA[x",
       "XML syntax error on line 1: unexpected EOF in "
       "CDATA section"},
      {"<r><row><id>   </id></row></r>", "invalid id \"\": invalid syntax"},
      {"<r><row><id>4.0</id></row></r>", "invalid id \"4.0\": invalid syntax"},
      {"<r><row><id>1e3</id></row></r>", "invalid id \"1e3\": invalid syntax"},
      {"<r><row><id>0x10</id></row></r>",
       "invalid id \"0x10\": invalid syntax"},
      {"<r><row><id>1_000</id></row></r>",
       "invalid id \"1_000\": invalid syntax"},
      {"<r><row><id>+</id></row></r>", "invalid id \"+\": invalid syntax"},
      {"<r><row><id> 2147483648 </id></row></r>",
       "invalid id \"2147483648\": value out of range"},
      {"<r><row><id>-2147483649</id></row></r>",
       "invalid id \"-2147483649\": value out of range"},
      {"<r><row><id>99999999999999999999x</id></row></r>",
       "invalid id \"99999999999999999999x\": invalid syntax"},
      {"<r><row><id>a\tb</id></row></r>",
       "invalid id \"a\\tb\": invalid syntax"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>",
       "xml: unsupported encoding \"ISO-8859-1\"; only UTF-8 is supported"},
      {"<?xml version='1.1'?><r/>",
       "xml: unsupported version \"1.1\"; only version 1.0 is supported"},
      {"<r><a></b></r>",
       "XML syntax error on line 1: element <a> closed by </b>"},
      {"<r>\n\n<a>\n</b></r>",
       "XML syntax error on line 4: element <a> closed by </b>"},
      {"</r>", "XML syntax error on line 1: unexpected end element </r>"},
      {"<r><a:x></b:x></r>",
       "XML syntax error on line 1: element <a:x> closed by </b:x>: namespace "
       "prefix \"a\" is not \"b\""},
      {"<r><a:x></x></r>",
       "XML syntax error on line 1: element <a:x> closed by </x>: namespace "
       "prefix \"a\" is not \"\""},
      {"<r></r x>",
       "XML syntax error on line 1: invalid characters between "
       "</r and >"},
      {"<r>&foo;</r>",
       "XML syntax error on line 1: invalid character entity "
       "&foo;"},
      {"<r>\n&amp\n</r>",
       "XML syntax error on line 2: invalid character "
       "entity &amp (no semicolon)"},
      {"<r>&#;</r>",
       "XML syntax error on line 1: invalid character entity "
       "&#;"},
      {"<r>&#0;</r>",
       "XML syntax error on line 1: invalid character entity "
       "&#0;"},
      {"<r>&#x110000;</r>",
       "XML syntax error on line 1: invalid character "
       "entity &#x110000;"},
      {"<r>&#X41;</r>",
       "XML syntax error on line 1: invalid character "
       "entity &# (no semicolon)"},
      {"<r>&am", "XML syntax error on line 1: unexpected EOF"},
      {"<r>]]></r>",
       "XML syntax error on line 1: unescaped ]]> not in CDATA "
       "section"},
      {"<r><!-- a -- b --></r>",
       "XML syntax error on line 1: invalid "
       "sequence \"--\" not allowed in comments"},
      {"<r><!-- a ---></r>",
       "XML syntax error on line 1: invalid sequence "
       "\"--\" not allowed in comments"},
      {"<r><!-\n></r>",
       "XML syntax error on line 2: invalid sequence <!- "
       "not part of <!--"},
      {"<r><![CDAT[x]]></r>",
       "XML syntax error on line 1: invalid <![ "
       "sequence"},
      {"<r><!DOCTYPE r></r>",
       "XML syntax error on line 1: markup "
       "declaration not allowed inside an element"},
      {"<r a=1>",
       "XML syntax error on line 1: unquoted or missing attribute "
       "value in element"},
      {"<r a>",
       "XML syntax error on line 1: attribute name without = in "
       "element"},
      {"<r a=\"<\">",
       "XML syntax error on line 1: unescaped < inside quoted "
       "string"},
      {"<r a='1'b='2'>",
       "XML syntax error on line 1: expected white space "
       "before attribute name in element"},
      {"<r a='1' a='2'>",
       "XML syntax error on line 1: attribute a repeated "
       "in element <r>"},
      {"<r/ >", "XML syntax error on line 1: expected /> in element"},
      {"<>", "XML syntax error on line 1: expected element name after <"},
      {"<r></ >",
       "XML syntax error on line 1: expected element name after "
       "</"},
      {"<r =''>",
       "XML syntax error on line 1: expected attribute name in "
       "element"},
      {"<? ?>", "XML syntax error on line 1: expected target name after <?"},
      {"<?XML x?>",
       "XML syntax error on line 1: processing instruction "
       "target XML is reserved"},
      {"<?p!?>",
       "XML syntax error on line 1: expected white space after "
       "target name in <?"},
      {"<r>\n<?xml version='1.0'\n?></r>",
       "XML syntax error on line 2: XML declaration not allowed inside an "
       "element"},
      {"<1r>", "XML syntax error on line 1: invalid XML name: 1r"},
      {"<r>\xFF</r>", "XML syntax error on line 1: invalid UTF-8"},
      {"<r>\xC0\xAF</r>", "XML syntax error on line 1: invalid UTF-8"},
      {"<r>\xED\xA0\x80</r>", "XML syntax error on line 1: invalid UTF-8"},
      {"<r>\x01</r>",
       "XML syntax error on line 1: illegal character code "
       "U+0001"},
      {"<r>\xEF\xBF\xBE</r>",
       "XML syntax error on line 1: illegal character "
       "code U+FFFE"},
      {"<r>a\0b</r>"s,
       "XML syntax error on line 1: illegal character code "
       "U+0000"},
      // A CDATA section and then a broken end tag: its text runs on.
      {"<r><row><subject><![CDATA[hi]]>Q/subject></row></r>",
       "XML syntax error on line 1: element <subject> closed by </row>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const Result<ViewAnswer> read = ReadViewAnswer(c.document);
    // Guards the call to error() below, which is meant for a failed read.
    ASSERT_FALSE(read.ok());
    // Compares the whole text, so a changed line number or quote mark fails as well.
    EXPECT_EQ(c.error, read.error().message());
  }
}

TEST(ReferenceReader, RejectsAnswersThatBreakOnlyTheDetails) {
  // One document is read both ways, since the outcome depends on the fields asked for: ListRow has
  // no attachments, so the word yes is never interpreted, while ViewRow has to turn it into a bool
  // and cannot.
  const std::string document =
      "<r><row><attachments>yes</attachments></row></r>";
  EXPECT_TRUE(ReadListAnswer(document).ok());
  const Result<ViewAnswer> read = ReadViewAnswer(document);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ("invalid attachments \"yes\": invalid syntax",
            read.error().message());
}

}  // namespace
}  // namespace mxarc::reference
