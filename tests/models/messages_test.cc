/*
 * Feeds small XML documents to the decoders of the list and view records and compares the outcome
 * with expected text. Most checks go through tables of cases: a helper copies the document into
 * writable bytes, calls FromXML and renders either the rows or the error as one string, so both
 * kinds of outcome share a table. Tests that need more than the rendered rows, such as ownership
 * of the bytes, element names or notes, call FromXML directly. The decoder may write over its
 * input, so each call gets its own copy, and texts are read while the record that keeps the bytes
 * is alive.
 */
#include "models/messages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/memory.h"

namespace mxarc::models {
namespace {

// `text` as an answer the decoder may write over.
std::shared_ptr<platform::AnswerBytes> answer(std::string_view text) {
  // A fresh copy for each call: the documents are mostly string literals, which must not be
  // written to, and some tables use one document twice.
  return platform::AnswerBytes::Copy(text);
}

// Decodes `document` (with `decoding`, the record's choices) and returns
// `show` of the record, or "error: " and the text.
template <typename Response, typename Show, typename... Decoding>
std::string decode(std::string_view document, Show show, Decoding... decoding) {
  // The handle made by answer() is a temporary, so `show` has to read the texts while `response`
  // is alive, and it returns a string of its own. `decoding` is empty for lists and carries the
  // Bodies choice for views. After a failure `show` is not called, so a partly filled record never
  // reaches the comparison.
  Response response;
  const Result<void> result = response.FromXML(answer(document), decoding...);
  return result.ok() ? show(response) : "error: " + result.error().message();
}

// The decoded list as "id,received" per row, each row in brackets, or
// "error: " and the text.
std::string decodeList(std::string_view document) {
  // A row without fields renders as "[0,]", since the id starts at 0 and the text is empty. A
  // document without rows gives an empty string, which differs from any error text.
  return decode<ListMessagesResponse>(
      document, [](const ListMessagesResponse& response) {
        std::string out;
        for (const ListMessagesResponseRow& row : response.Rows) {
          // Appended piece by piece: GCC 12 at -O3 reports a false
          // overlapping copy (-Wrestrict) for a literal + std::string chain.
          out += "[";
          out += std::to_string(row.ID);
          out += ",";
          out += row.Received;
          out += "]";
        }
        return out;
      });
}

// The decoded details as "id|from|to|subject|body|bodytype|attachments|
// received" per row, each row in brackets, and the notes' "row:field" after
// a '#' when `with_notes`; or "error: " and the text.
std::string decodeView(std::string_view document, Bodies bodies = Bodies::kKept,
                       bool with_notes = false) {
  return decode<ViewMessageResponse>(
      document,
      [with_notes](const ViewMessageResponse& response) {
        std::string out;
        for (const ViewMessageResponseRow& row : response.Rows) {
          out += "[";
          out += std::to_string(row.ID);
          // Each entry is converted to std::string_view because the braced list needs a single
          // element type. A row without fields renders as "[0||||||false|]": five empty texts, the
          // flag, then an empty received.
          for (std::string_view field :
               {std::string_view(row.From), std::string_view(row.To),
                std::string_view(row.Subject), std::string_view(row.Body),
                std::string_view(row.BodyType),
                std::string_view(row.Attachments ? "true" : "false"),
                std::string_view(row.Received)}) {
            out += "|";
            out += field;
          }
          out += "]";
        }
        // The '#' is written even when there are no notes, so an expectation ending in "#" states
        // that the list of notes is empty.
        if (with_notes) {
          out += "#";
          // Notes are printed in the order the decoder stored them, unsorted, so the expected
          // strings also fix that order.
          for (const TextNote& note : response.Notes) {
            out += " " + std::to_string(note.row) + ":" +
                   std::to_string(note.field);
          }
        }
        return out;
      },
      bodies);
}

// Both views point at string literals, which last for the whole program, so the static tables own
// no text.
struct Case {
  std::string_view document;
  std::string_view expected;
};

TEST(ListMessagesResponse, DecodesRows) {
  // Rows count when they stand directly under the root, whatever the root is called; a row inside
  // <rows> or <other> is passed over. Names match by local part and exact case, so x:row is a row
  // and Row is not. Where a field repeats, the later text wins. Text inside an unknown child is
  // dropped while the text around it is joined: a<x>x</x>c gives "ac". Decoding ends with the
  // root's end tag, so the garbage after it raises no error.
  static const Case cases[] = {
      {"<response><row><id>1</id><received>2021-10-04 09:15:00</received>"
       "</row><row><received>r2</received><id>2</id></row></response>",
       "[1,2021-10-04 09:15:00][2,r2]"},
      {"<response></response>", ""},
      {"<response/>", ""},
      {"<response>\n  text <!-- c --> <?pi x?>\n</response>", ""},
      {"<result><row><id>5</id></row></result>", "[5,]"},
      {"<response><rows><row><id>5</id></row></rows></response>", ""},
      {"<response><row/><row></row></response>", "[0,][0,]"},
      {"<response><row><id>1</id><id>2</id></row></response>", "[2,]"},
      {"<response><row><received>a</received><received>b</received></row>"
       "</response>",
       "[0,b]"},
      {"<response><Row><id>1</id></Row><row><ID>7</ID></row></response>",
       "[0,]"},
      {"<response><x:row xmlns:x='urn:a'><x:id>3</x:id></x:row>"
       "<y:row><id>4</id></y:row></response>",
       "[3,][4,]"},
      {"<response a='1'><row b='2'><id c='3'>9</id><received d=\"4\">r"
       "</received></row></response>",
       "[9,r]"},
      {"<response><row><received>a<x>x</x>c</received></row></response>",
       "[0,ac]"},
      {"<response><row><received>  a &amp; <![CDATA[<b>]]>\r\n</received>"
       "</row></response>",
       "[0,  a & <b>\n]"},
      {"<response><row><received>a<!-- no -->b<?pi no?>c</received></row>"
       "</response>",
       "[0,abc]"},
      {"<response><row><unknown><id>8</id></unknown><id>3</id></row>"
       "</response>",
       "[3,]"},
      {"<response><other><row><id>1</id></row></other></response>", ""},
      {"<response><response><row><id>1</id></row></response></response>", ""},
      {"<response><row><id>1</id></row></response>trailing <garbage &", "[1,]"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
       "<!DOCTYPE response>\n<response><row><id>1</id></row></response>\n",
       "[1,]"},
      {"<response><row><id><x>5</x></id></row></response>", "[0,]"},
      {"<response><row><id><![CDATA[]]></id></row></response>", "[0,]"},
      {"<response><row><id><![CDATA[ 12 ]]></id></row></response>", "[12,]"},
      {"<response><row><id>1<!-- c -->2</id></row></response>", "[12,]"},
      {"<response><row><received>日本 ü</received></row></response>",
       "[0,日本 ü]"},
  };
  for (const Case& c : cases) {
    // Names the document in any failure message. The check below is an EXPECT, so one bad case
    // does not hide the others.
    SCOPED_TRACE(c.document);
    EXPECT_EQ(c.expected, decodeList(c.document));
  }
}

TEST(ListMessagesResponse, DecodesIdForms) {
  // The pieces of an id are joined and references decoded before parsing: 1, CDATA 2 and &#51;
  // make 123. Surrounding white space is trimmed, Unicode spaces included. The value must fit 32
  // signed bits, so 2147483647 passes and 2147483648 is out of range. An empty element gives 0,
  // but one holding just blanks is an error. Each occurrence is parsed, so a bad id fails even
  // when a good one follows it.
  static const Case cases[] = {
      {"<r><row><id> 42 </id></row></r>", "[42,]"},
      {"<r><row><id>+7</id></row></r>", "[7,]"},
      {"<r><row><id>-2147483648</id></row></r>", "[-2147483648,]"},
      {"<r><row><id>2147483647</id></row></r>", "[2147483647,]"},
      {"<r><row><id>007</id></row></r>", "[7,]"},
      {"<r><row><id></id></row></r>", "[0,]"},
      {"<r><row><id/></row></r>", "[0,]"},
      // Written with references, alone or beside other pieces.
      {"<r><row><id>&#55;</id></row></r>", "[7,]"},
      {"<r><row><id>&#52;2</id></row></r>", "[42,]"},
      {"<r><row><id>1<![CDATA[2]]>&#51;</id></row></r>", "[123,]"},
      {"<r><row><id>\n\t3\r\n</id></row></r>", "[3,]"},
      {"<r><row><id>\xC2\xA0\xE3\x80\x80"
       "5\xE2\x80\x83</id></row></r>",
       "[5,]"},
      {"<r><row><id>   </id></row></r>",
       "error: invalid id \"\": invalid syntax"},
      {"<r><row><id>4.0</id></row></r>",
       "error: invalid id \"4.0\": invalid syntax"},
      {"<r><row><id>1e3</id></row></r>",
       "error: invalid id \"1e3\": invalid syntax"},
      {"<r><row><id>0x10</id></row></r>",
       "error: invalid id \"0x10\": invalid syntax"},
      {"<r><row><id>1_000</id></row></r>",
       "error: invalid id \"1_000\": invalid syntax"},
      {"<r><row><id>+</id></row></r>",
       "error: invalid id \"+\": invalid syntax"},
      {"<r><row><id>--1</id></row></r>",
       "error: invalid id \"--1\": invalid syntax"},
      {"<r><row><id>1 2</id></row></r>",
       "error: invalid id \"1 2\": invalid syntax"},
      {"<r><row><id>\"7\"</id></row></r>",
       "error: invalid id \"\\\"7\\\"\": invalid syntax"},
      {"<r><row><id>2147483648</id></row></r>",
       "error: invalid id \"2147483648\": value out of range"},
      {"<r><row><id>-2147483649</id></row></r>",
       "error: invalid id \"-2147483649\": value out of range"},
      {"<r><row><id>99999999999999999999999</id></row></r>",
       "error: invalid id \"99999999999999999999999\": value out of range"},
      {"<r><row><id>5</id><id>x</id></row></r>",
       "error: invalid id \"x\": invalid syntax"},
      {"<r><row><id>x</id><id>5</id></row></r>",
       "error: invalid id \"x\": invalid syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(c.expected, decodeList(c.document));
  }
}

TEST(ListMessagesResponse, ReportsDocumentErrors) {
  static const Case cases[] = {
      {"", "error: EOF"},
      {"<?xml version=\"1.0\"?>", "error: EOF"},
      {"<!-- nothing -->", "error: EOF"},
      {"<response><row><id>1</id></row>",
       "error: XML syntax error on line 1: unexpected EOF"},
      {"<response>\n<row>\n<id>1</row>\n</response>",
       "error: XML syntax error on line 3: element <id> closed by </row>"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><response/>",
       "error: xml: unsupported encoding \"ISO-8859-1\"; only UTF-8 is "
       "supported"},
      {"<?xml version=\"1.1\"?><response/>",
       "error: xml: unsupported version \"1.1\"; only version 1.0 is "
       "supported"},
      {"<response><skipped><a></b></skipped></response>",
       "error: XML syntax error on line 1: element <a> closed by </b>"},
      {"<response><row><received>\xFF</received></row></response>",
       "error: XML syntax error on line 1: invalid UTF-8"},
      {"<response><row><received>&#27;</received></row></response>",
       "error: XML syntax error on line 1: invalid character entity &#27;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(c.expected, decodeList(c.document));
  }
}

TEST(ListMessagesResponse, KeepsTheResponseElementsName) {
  // The root is <result>, and p:response is its child. The child's name is recorded, but its row
  // with id 1 lies one level too deep to be collected; the row with id 2 sits directly under the
  // root.
  ListMessagesResponse response;
  ASSERT_TRUE(
      response
          .FromXML(answer("<result><p:response><row><id>1</id></row>"
                          "</p:response><row><id>2</id></row></result>"))
          .ok());
  // The document never declares p, so this is the prefix as written and not a namespace looked up
  // from it.
  EXPECT_EQ("p", response.XMLResponse.Prefix);
  EXPECT_EQ("response", response.XMLResponse.Local);
  ASSERT_EQ(1u, response.Rows.size());
  EXPECT_EQ(2, response.Rows[0].ID);

  // When the root itself is called response, the name stays empty: the field is filled from a
  // child of the root.
  ListMessagesResponse root_only;
  ASSERT_TRUE(root_only.FromXML(answer("<response><row/></response>")).ok());
  EXPECT_EQ("", root_only.XMLResponse.Prefix);
  EXPECT_EQ("", root_only.XMLResponse.Local);
}

TEST(ListMessagesResponse, DecodesAMillionNestedElements) {
  // A decoder that called itself for each level would risk running out of stack at this depth. The
  // tags alone take 7,000,000 bytes, three for each opening and four for each closing one.
  constexpr size_t kDepth = 1000000;
  std::string document = "<response><row><received>a";
  for (size_t i = 0; i < kDepth; ++i) document += "<x>";
  for (size_t i = 0; i < kDepth; ++i) document += "</x>";
  document += "b</received></row></response>";
  // The texts before and after the nest belong to the same field, so they are joined across a
  // million skipped elements.
  EXPECT_EQ("[0,ab]", decodeList(document));

  // The same depth with nothing closed: the end of input must be reported as an ordinary error.
  // There is no line break, so the line is 1.
  std::string unclosed = "<response>";
  for (size_t i = 0; i < kDepth; ++i) unclosed += "<x>";
  EXPECT_EQ("error: XML syntax error on line 1: unexpected EOF",
            decodeList(unclosed));
}

TEST(ListMessagesResponse, DecodesManyRowsInOrder) {
  std::string document = "<response>\n";
  // Ids start at 1, so the row at index i must hold id i + 1. The checks below sample the first, a
  // middle and the last row, which would reveal rows lost or reordered as the list grows.
  for (int i = 1; i <= 100000; ++i) {
    document += "<row><id>" + std::to_string(i) +
                "</id><received>2021-10-04 09:15:00</received></row>\n";
  }
  document += "</response>\n";
  ListMessagesResponse response;
  ASSERT_TRUE(response.FromXML(answer(document)).ok());
  // Stops the test on a wrong count, because the lines below index into the list.
  ASSERT_EQ(100000u, response.Rows.size());
  EXPECT_EQ(1, response.Rows[0].ID);
  EXPECT_EQ(50000, response.Rows[49999].ID);
  EXPECT_EQ(100000, response.Rows.back().ID);
  EXPECT_EQ("2021-10-04 09:15:00",
            std::string_view(response.Rows.back().Received));
}

TEST(ViewMessageResponse, DecodesEveryField) {
  // The order of fields in a row does not matter, and missing ones stay empty or false. Blanks
  // around a subject are kept, unlike those around an id. CDATA is taken literally, so &amp;
  // inside it stays as five characters, while \r\n becomes \n in any text. A later empty subject
  // replaces an earlier one, and From or BODY in capitals are unknown elements.
  static const Case cases[] = {
      {"<response><row><id>17</id><from>a@x.example</from>"
       "<to>b@y.example</to><subject> Hi &lt;there&gt; </subject>"
       "<body>line 1\r\nline 2\n</body><bodytype>text/plain</bodytype>"
       "<attachments>1</attachments><received>2021-10-04 09:15:00</received>"
       "</row></response>",
       "[17|a@x.example|b@y.example| Hi <there> |line 1\nline 2\n|text/plain|"
       "true|2021-10-04 09:15:00]"},
      {"<response><row><received>r</received><attachments>false"
       "</attachments><subject>s</subject><id>2</id></row></response>",
       "[2|||s|||false|r]"},
      {"<response><row><from>a<x>x</x>c</from></row></response>",
       "[0|ac|||||false|]"},
      {"<response><row><body><![CDATA[<p>&amp;</p>]]></body></row>"
       "</response>",
       "[0||||<p>&amp;</p>||false|]"},
      {"<response><row><From>X</From><BODY>Y</BODY><to>t</to></row>"
       "</response>",
       "[0||t||||false|]"},
      {"<response><row><subject>a</subject><subject></subject></row>"
       "</response>",
       "[0||||||false|]"},
      {"<response><row><id>1</id></row><row><id>2</id></row></response>",
       "[1||||||false|][2||||||false|]"},
      // Fields of one text with references, read in one step; a field
      // that occurs again gives its own text, decoded or not.
      {"<response><row><attachments>&#116;rue</attachments>"
       "<subject>a&amp;b</subject><subject>plain</subject>"
       "<from>x&amp;</from><from>&lt;y</from></row></response>",
       "[0|<y||plain|||true|]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(c.expected, decodeView(c.document));
  }
}

// Decoded from bytes it keeps, a record views into them for every text: a
// text that references or line ends change is decoded where it stands. The
// bytes live as long as the record (or the one it was moved into) does.
TEST(ViewMessageResponse, KeepsItsTextsInTheAnswersBytes) {
  // Mixes texts that can be used as they stand, to and received, with ones that must change:
  // references in from and body, and line ends in subject and body.
  std::shared_ptr<platform::AnswerBytes> bytes = platform::AnswerBytes::Copy(
      "<response>\r\n<row><id>4</id><from>a &amp; b</from><to>t</to>"
      "<subject><![CDATA[s\r\n]]></subject><body>x\r\ny&#10;z</body>"
      "<received>r</received></row>\r\n</response>");
  // Remembers the address range before the handle is given up. The view does not own the bytes, so
  // it stays valid just as long as the record holds them.
  const std::string_view all = bytes->view();
  std::optional<ViewMessageResponse> moved;
  {
    ViewMessageResponse response;
    ASSERT_TRUE(response.FromXML(bytes).ok());
    // Drops the test's own handle, leaving the record to keep the bytes alive.
    bytes.reset();
    // The source record is destroyed at the end of this block, so the checks below work only if
    // the move carried the ownership of the bytes along with the rows.
    moved.emplace(std::move(response));
  }
  ASSERT_EQ(1u, moved->Rows.size());
  const ViewMessageResponseRow& row = moved->Rows[0];
  EXPECT_EQ("a & b", row.From);
  EXPECT_EQ("s\n", row.Subject);
  EXPECT_EQ("x\ny\nz", row.Body);
  // Each text must start and end within the original buffer; a text decoded into separate storage
  // would normally fall outside it. Decoding in place is possible here because the results are no
  // longer than their sources: &#10; takes five bytes and becomes one.
  for (const std::string_view text :
       {row.From, row.To, row.Subject, row.Body, row.Received}) {
    SCOPED_TRACE(text);
    EXPECT_GE(text.data(), all.data());
    EXPECT_LE(text.data() + text.size(), all.data() + all.size());
  }
}

// A body of several pieces is decoded into one text, over its markup.
TEST(ViewMessageResponse, JoinsABodyOfSeveralPieces) {
  // Traced piece by piece: a&lt; gives "a<", \r\n gives a line feed and the comment gives nothing.
  // In the CDATA &lt; stays literal and the lone \r becomes a line feed. Then b is added, <x> is
  // skipped with its text, and &#67; gives "C".
  ViewMessageResponse response;
  ASSERT_TRUE(response
                  .FromXML(platform::AnswerBytes::Copy(
                      "<response><row><body>a&lt;\r\n<!--c--><![CDATA[&lt;\r"
                      "]]>b<x>y</x>&#67;</body></row></response>"))
                  .ok());
  ASSERT_EQ(1u, response.Rows.size());
  EXPECT_EQ("a<\n&lt;\nbC", response.Rows[0].Body);
}

// The notes name the texts that are not printable ASCII as they stand, so
// that a table knows every other text to be as wide as it is long.
TEST(ViewMessageResponse, NotesTheTextsThatAreNotPrintableAscii) {
  // Fields are numbered from 0: from, to, subject, body. In row 0 the subject is noted although it
  // decodes to the printable "a&b", because its source holds a reference. In row 1 the tab and the
  // \x7F byte are noted; of the two from texts, it is the second that counts.
  ViewMessageResponse response;
  ASSERT_TRUE(response
                  .FromXML(answer(
                      "<response><row><from>plain</from><to>t\xC3\xA9</to>"
                      "<subject>a&amp;b</subject><body>one\ntwo</body>"
                      "<received></received></row><row><subject>\t</subject>"
                      "<from>x</from><from>y\x7F</from><to>a</to><to>b</to>"
                      "</row></response>"))
                  .ok());
  // Keeps the decoder's order, which follows the document: in row 1 the subject comes before from,
  // so 1:2 precedes 1:0.
  std::string notes;
  for (const TextNote& note : response.Notes) {
    notes += std::to_string(note.row) + ":" + std::to_string(note.field) + " ";
  }
  // Row 0: to, subject, body; row 1: subject, from. Each row names them
  // too.
  EXPECT_EQ("0:1 0:2 0:3 1:2 1:0 ", notes);
  // Bit n stands for field n. Fields 1, 2 and 3 give 0b1110; in the next row, fields 0 and 2 give
  // 0b0101.
  EXPECT_EQ(0b1110, response.Rows[0].Noted);
  EXPECT_EQ(0b0101, response.Rows[1].Noted);
  EXPECT_EQ("a&b", response.Rows[0].Subject);
  EXPECT_EQ("b", response.Rows[1].To);
}

// A table of the details shows no bodies: its record leaves them out, and
// is otherwise the same, its notes included (field 3 is the body); a
// faulty body fails all the same.
TEST(ViewMessageResponse, LeavesOutTheBodiesWhenAsked) {
  // In the first document the notes for from and subject remain, 0:0 and 0:2, while those for the
  // bodies are absent. The faulty documents show that a body left out is still read in full: a bad
  // reference, mismatched tags, invalid UTF-8 and a missing end are reported just the same.
  static const Case cases[] = {
      {"<response><row><id>17</id><from>a &amp; b</from><body>x&lt;\r\ny"
       "</body><subject>\xC3\xA9</subject></row><row><body><![CDATA[<p>]]>"
       "<x>y</x>z</body><id>2</id><received>r</received></row></response>",
       "[17|a & b||\xC3\xA9|||false|][2||||||false|r]# 0:0 0:2"},
      {"<response><row><body/><id>3</id><body>a&#10;</body></row></response>",
       "[3||||||false|]#"},
      {"<response><row><body>&bogus;</body></row></response>",
       "error: XML syntax error on line 1: invalid character entity &bogus;"},
      {"<response><row><body><a></b></body></row></response>",
       "error: XML syntax error on line 1: element <a> closed by </b>"},
      {"<response><row><body>x\xFF</body></row></response>",
       "error: XML syntax error on line 1: invalid UTF-8"},
      {"<response><row><id>1</id><body>text",
       "error: XML syntax error on line 1: unexpected EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    // Notes are requested too, so a note left behind for an omitted body would change the string
    // after the '#'.
    EXPECT_EQ(c.expected, decodeView(c.document, Bodies::kLeftOut, true));
  }
  // Kept, the first one's bodies and their notes are there.
  EXPECT_EQ(
      "[17|a & b||\xC3\xA9|x<\ny||false|][2||||<p>z||false|r]"
      "# 0:0 0:3 0:2 1:3",
      decodeView(cases[0].document, Bodies::kKept, true));
}

// A field given again after one that had to be decoded: the later one
// wins, and the earlier one's decoding is not applied to it.
TEST(ViewMessageResponse, DecodesOnlyTheLastOccurrenceOfAField) {
  // The first subject needs decoding and the second is CDATA holding a literal &lt;. Were the
  // first one's pending decoding applied to the second, the result would be "<". The body covers
  // the opposite order: a plain text first, then one that must be decoded.
  ViewMessageResponse response;
  ASSERT_TRUE(response
                  .FromXML(answer("<response><row><subject>a&lt;b</subject>"
                                  "<subject><![CDATA[&lt;]]></subject>"
                                  "<body>x</body><body>&amp;\r\n</body>"
                                  "</row></response>"))
                  .ok());
  ASSERT_EQ(1u, response.Rows.size());
  EXPECT_EQ("&lt;", response.Rows[0].Subject);
  EXPECT_EQ("&\n", response.Rows[0].Body);
}

TEST(ViewMessageResponse, DecodesAttachmentsWords) {
  // `text` is just the inside of a row; the loop wraps it in <response><row> and the closing tags.
  // An empty text therefore tests a row without the element.
  struct FlagCase {
    std::string_view text;
    std::string_view expected;
  };
  // The accepted words are matched exactly, so True passes and tRUE fails. White space around a
  // word is trimmed, also when written as &#9;, but a line feed inside it is kept and appears
  // escaped in the error. An empty or missing element means false, while one of blanks alone is an
  // error. The later of two elements wins.
  static const FlagCase cases[] = {
      {"<attachments>1</attachments>", "true"},
      {"<attachments>t</attachments>", "true"},
      {"<attachments>T</attachments>", "true"},
      {"<attachments>TRUE</attachments>", "true"},
      {"<attachments>true</attachments>", "true"},
      {"<attachments>True</attachments>", "true"},
      {"<attachments>&#116;rue</attachments>", "true"},
      {"<attachments> 1 </attachments>", "true"},
      {"<attachments>0</attachments>", "false"},
      {"<attachments>f</attachments>", "false"},
      {"<attachments>F</attachments>", "false"},
      {"<attachments>FALSE</attachments>", "false"},
      {"<attachments>false</attachments>", "false"},
      {"<attachments>False</attachments>", "false"},
      {"<attachments></attachments>", "false"},
      {"<attachments/>", "false"},
      {"", "false"},
      {"<attachments>1</attachments><attachments>0</attachments>", "false"},
      {"<attachments>yes</attachments>",
       "error: invalid attachments \"yes\": invalid syntax"},
      {"<attachments>tRUE</attachments>",
       "error: invalid attachments \"tRUE\": invalid syntax"},
      {"<attachments>2</attachments>",
       "error: invalid attachments \"2\": invalid syntax"},
      {"<attachments>  </attachments>",
       "error: invalid attachments \"\": invalid syntax"},
      {"<attachments>&#9;t\ne</attachments>",
       "error: invalid attachments \"t\\ne\": invalid syntax"},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A new record for each case, so no flag or row carries over from the one before.
    ViewMessageResponse response;
    Result<void> result = response.FromXML(
        answer("<response><row>" + std::string(c.text) + "</row></response>"));
    // A wrong outcome fails on either path: an unexpected error does not equal "true" or "false",
    // and a word accepted by mistake does not equal the expected error text. After an error the
    // rows are not examined.
    if (!result.ok()) {
      EXPECT_EQ(c.expected, "error: " + result.error().message());
      continue;
    }
    // Must come before the index below, which needs the row to exist.
    ASSERT_EQ(1u, response.Rows.size());
    EXPECT_EQ(c.expected, response.Rows[0].Attachments ? "true" : "false");
  }
}

}  // namespace
}  // namespace mxarc::models
