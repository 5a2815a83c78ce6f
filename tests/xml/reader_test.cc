#include "xml/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/index.h"
#include "xml/text.h"

namespace mxarc::xml {
namespace {

// What a text reads as.
std::string decoded(std::string_view text, bool cdata) {
  // The copy serves as room of the right size: decoding never makes a text longer, so text.size()
  // bytes are enough. "a\r\nb" takes 4 bytes and decodes to 3, and the resize then cuts off the
  // byte left over.
  std::string out(text);
  out.resize(cdata ? DecodeCdata(text.data(), text.size(), out.data())
                   : DecodeCharData(text.data(), text.size(), out.data()));
  // For CDATA the line ends alone change, so "&amp;" stays five bytes there, while in character
  // data it becomes one.
  return out;
}

// Writes what the reader hands out in a compact form: <p:x> and </x> for
// elements, "text" for character data and CDATA sections (as they read),
// !text! for a comment, ?target|body? for a processing instruction, <!text>
// for a directive, each followed by a space.
class Printer {
 public:
  // The colon is written back only when there is a prefix. In <:a/> the prefix is empty and the
  // colon belongs to the local name, so it prints as <:a> without a second colon.
  void StartElement(const Name& name, size_t /*content*/) {
    std::string whole(name.prefix);
    if (!whole.empty()) whole += ':';
    whole += name.local;
    add({"<", whole, "> "});
    // EndElement is given no name, so it has to be remembered here.
    open_.push_back(whole);
  }
  // Prints the name from the stack and not from the end tag, so the output shows which element was
  // closed. It needs an open element: back() on an empty vector is undefined, and the reader's
  // refusal of a stray </r> is what keeps that from happening.
  bool EndElement(size_t /*content_end*/) {
    add({"</", open_.back(), "> "});
    open_.pop_back();
    return true;
  }
  // The flag is left out because decoding a text with no reference or carriage return gives the
  // same text back. KeepsChangedTextsAsWritten looks at the flag itself.
  void CharData(std::string_view text, bool /*changed*/) {
    add({"\"", decoded(text, false), "\" "});
  }
  // An element that holds nothing but text can come in this one call. It is unfolded into the
  // start, text and end calls, so an expected string reads the same whichever way the reader chose
  // to report the element.
  bool TextElement(const Name& name, std::string_view text, bool /*printable*/,
                   bool changed) {
    StartElement(name, 0);
    // An empty text prints nothing, so <r></r> gives the same "<r> </r> " as <r/>. An empty CDATA
    // section comes through Cdata instead and does print a pair of quotes.
    if (!text.empty()) CharData(text, changed);
    return EndElement(0);
  }
  // Uses the same quotes as CharData, so the printed form can't tell a section from plain text.
  // What differs is the decoding: references in a section stay as written.
  void Cdata(std::string_view text, bool /*changed*/) {
    add({"\"", decoded(text, true), "\" "});
  }
  void Comment(std::string_view body) { add({"!", body, "! "}); }
  // The body begins with the white space after the target: <?pi\tx?> prints as ?pi|\tx?, and
  // <?pi?> has an empty body and prints as ?pi|?.
  void ProcInst(std::string_view target, std::string_view body) {
    add({"?", target, "|", body, "? "});
  }
  void Directive(std::string_view body) { add({"<!", body, "> "}); }

  // Read by tokens() after a failed read too, so whatever was handed out before the fault is still
  // there.
  std::string out;

 private:
  // Appends piece by piece: GCC 12 at -O3 reports a false overlapping copy
  // (-Wrestrict) for a literal + std::string chain.
  void add(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) out += piece;
  }

  // Names of the elements not yet closed, the innermost last. StartElement pushes and EndElement
  // pops, so the two must come in matching pairs.
  std::vector<std::string> open_;
};

// Reads the whole document with the first stage's `kernel` and writes what
// the reader hands out (see Printer); a failure ends the list with "error: "
// and its text.
std::string tokens(std::string_view document,
                   Index::Kernel kernel = Index::Kernel::kPlain) {
  // The reader works on views into the document, so the caller's bytes must stay alive until the
  // read is over.
  Reader reader(document, kernel);
  Printer printer;
  // The error is asked for only once Read has returned false. The items printed so far stay in
  // front of it, which pins how far the reader got: for <r>&bogus;</r> the start of r is there and
  // its text is not.
  if (!reader.Read(printer)) {
    return printer.out + "error: " + reader.error().message();
  }
  return printer.out;
}

// The kernels this processor runs.
std::vector<Index::Kernel> kernels() {
  std::vector<Index::Kernel> all;
  for (const Index::Kernel kernel :
       {Index::Kernel::kPlain, Index::Kernel::kSse2, Index::Kernel::kAvx2}) {
    // Running a kernel whose instructions the processor lacks would crash the test, so it is left
    // out. On such a machine the tests still pass but cover fewer kernels.
    if (index_internal::Runs(kernel)) all.push_back(kernel);
  }
  return all;
}

// One row of a table. The views point at string literals, which live as long as the program; a
// document built at run time needs an owner, as in FindsARepeatAmongManyAttributes. A view made
// from a literal ends at the first zero byte, so a document holding one can't be written this way.
struct Case {
  std::string_view document;
  // The exact output of tokens(): every item is followed by a space, the last one included, but an
  // error at the end is not.
  std::string_view expected;
};

// Gives each document and kernel a fresh Reader and Printer, so nothing carries over between rows.
// EXPECT_EQ lets the rest of the table run after a mismatch, and the trace names the document,
// though not the kernel.
void check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(testing::Message() << "document: " << c->document);
    for (const Index::Kernel kernel : kernels()) {
      EXPECT_EQ(c->expected, tokens(c->document, kernel));
    }
  }
}

// Attributes are read and checked but not passed to the handler, so <r x='1' y="2" z = '>' ></r>
// leaves just "<r> </r> ". What such rows prove is that the tag ends at the right '>' and that
// nothing in it is refused.
TEST(XmlReader, ReadsWellFormedDocuments) {
  // A CDATA section ends at the first "]]>", so of the four brackets in "]]]]>" the first two are
  // text. The last rows put a section right after a text with a reference, to show that the
  // decoding of one does not spill into the other.
  static const Case cases[] = {
      {"<r/>", "<r> </r> "},
      {"<r></r>", "<r> </r> "},
      {"<r>a<b>c</b>d</r>", "<r> \"a\" <b> \"c\" </b> \"d\" </r> "},
      {"<r x='1' y=\"2\" z = '>' ></r>", "<r> </r> "},
      {"<r a=\"it's\" b='say \"hi\"'/>", "<r> </r> "},
      {"<p:r xmlns:p='urn:x'><p:row/></p:r>", "<p:r> <p:row> </p:row> </p:r> "},
      {"<r>&lt;&gt;&amp;&apos;&quot;</r>", "<r> \"<>&'\"\" </r> "},
      {"<r>&#65;&#x42;&#x43;&#x1F600;</r>", "<r> \"ABC😀\" </r> "},
      {"<r>&#xe9;t&#233;</r>", "<r> \"été\" </r> "},
      {"<r><![CDATA[<a>&amp;]]]]></r>", "<r> \"<a>&amp;]]\" </r> "},
      {"<r><![CDATA[]]></r>", "<r> \"\" </r> "},
      {"<r>a]b]]c&gt;</r>", "<r> \"a]b]]c>\" </r> "},
      {"<r>x > y</r>", "<r> \"x > y\" </r> "},
      {"<r><!-- a - b --><?pi some data?></r>",
       "<r> ! a - b ! ?pi| some data? </r> "},
      {"<r><!----></r>", "<r> !! </r> "},
      {"<é日本>ü</é日本>", "<é日本> \"ü\" </é日本> "},
      {"<a:b:c/>", "<a:b:c> </a:b:c> "},
      {"<:a/>", "<:a> </:a> "},
      {"<a:/>", "<a:> </a:> "},
      {"<r\n\tx\n=\n'1'\n></r\n>", "<r> </r> "},
      {"<r a='x]]>y'/>", "<r> </r> "},
      {"<r a='&lt;&#60;'/>", "<r> </r> "},
      // A text that reads as written after one that does not.
      {"<r>&amp;<![CDATA[&amp;]]></r>", "<r> \"&\" \"&amp;\" </r> "},
      {"<r><a>&amp;</a><b><![CDATA[&amp;]]></b></r>",
       "<r> <a> \"&\" </a> <b> \"&amp;\" </b> </r> "},
  };
  check(std::begin(cases), std::end(cases));
}

// Before the root the reader refuses less than XML does: a byte order mark, stray text and even a
// CDATA section are handed out, and it is left to the handler what to make of them.
TEST(XmlReader, HandsOutEverythingBeforeTheRoot) {
  // In the longer DOCTYPE the '>' of the inner declarations, of the comment and of the quoted
  // default value do not end the directive. It ends at the '>' that matches its own "<!", after
  // the closing bracket.
  static const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>",
       "?xml| version=\"1.0\" encoding=\"UTF-8\"? \"\n\" <r> </r> "},
      {"\xEF\xBB\xBF<r/>", "\"\xEF\xBB\xBF\" <r> </r> "},
      {"stray text<r/>", "\"stray text\" <r> </r> "},
      {"<!-- c --><r/>", "! c ! <r> </r> "},
      {"<!DOCTYPE r><r/>", "<!DOCTYPE r> <r> </r> "},
      {"<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!-- > --><!ATTLIST r a CDATA "
       "'>'>]><r/>",
       "<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!-- > --><!ATTLIST r a CDATA "
       "'>'>]> <r> </r> "},
      {"<![CDATA[x]]><r/>", "\"x\" <r> </r> "},
  };
  check(std::begin(cases), std::end(cases));
}

// Nothing after the root's end is looked at, not even a byte that is no UTF-8. In the first row
// that byte lies in the same 64-byte block as the root, so a fault the first stage has already
// seen must not be reported until the reader gets there.
TEST(XmlReader, StopsAtTheRootsEndTag) {
  static const Case cases[] = {
      {"<r/>garbage <<<&bogus; \xFF", "<r> </r> "},
      {"<r></r></x>", "<r> </r> "},
      {"<r></r><r>", "<r> </r> "},
  };
  check(std::begin(cases), std::end(cases));
}

// A line end is "\r\n" or a lone "\r", and each becomes one "\n"; "\n\r" is therefore two of them.
// A carriage return written as a reference is kept, even before a line feed: "&#xD;\n" reads as
// "\r\n". So line ends have to be found in the written bytes, not in the decoded ones.
TEST(XmlReader, NormalisesLiteralLineEndsOnly) {
  static const Case cases[] = {
      {"<r>a\r\nb\rc\n\rd</r>", "<r> \"a\nb\nc\n\nd\" </r> "},
      {"<r>a&#13;b&#13;&#10;c&#xD;\nd</r>", "<r> \"a\rb\r\nc\r\nd\" </r> "},
      {"<r><![CDATA[a\r\nb\rc]]></r>", "<r> \"a\nb\nc\" </r> "},
      {"<r><![CDATA[a\r]>b]]]]></r>", "<r> \"a\n]>b]]\" </r> "},
      {"<r>\r</r>", "<r> \"\n\" </r> "},
  };
  check(std::begin(cases), std::end(cases));
}

// A refused declaration is not handed out: the output holds the error without a ?xml item before
// it. Errors about version and encoding name no line, while the one about its place in the
// document does.
TEST(XmlReader, ChecksTheDeclaration) {
  // Inside an element, version 2.0 is reported as an unsupported version and version 1.0 as a
  // misplaced declaration, so the content is checked before the place. After a comment but still
  // ahead of the root, a declaration passes.
  static const Case cases[] = {
      {"<?xml version='1.0' encoding='utf-8'?><r/>",
       "?xml| version='1.0' encoding='utf-8'? <r> </r> "},
      {"<?xml version=\"1.0\" encoding=\"Utf-8\" standalone=\"yes\"?><r/>",
       "?xml| version=\"1.0\" encoding=\"Utf-8\" standalone=\"yes\"? <r> "
       "</r> "},
      {"<?xml version=\"1.1\"?><r/>",
       "error: xml: unsupported version \"1.1\"; only version 1.0 is "
       "supported"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>",
       "error: xml: unsupported encoding \"ISO-8859-1\"; only UTF-8 is "
       "supported"},
      {"<?xml version = '1.0' encoding = 'latin1' ?><r/>",
       "error: xml: unsupported encoding \"latin1\"; only UTF-8 is "
       "supported"},
      {"<?xml encoding=\"UTF-16\"?><r/>",
       "error: xml: unsupported encoding \"UTF-16\"; only UTF-8 is "
       "supported"},
      {"<r><?xml version=\"2.0\"?></r>",
       "<r> error: xml: unsupported version \"2.0\"; only version 1.0 is "
       "supported"},
      // Only at the start, but before the root anything is let through.
      {"<r>\n<?xml version=\"1.0\"?></r>",
       "<r> \"\n\" error: XML syntax error on line 2: XML declaration not "
       "allowed inside an element"},
      {"<r><s><?xml?></s></r>",
       "<r> <s> error: XML syntax error on line 1: XML declaration not "
       "allowed inside an element"},
      {"\n<!-- c --><?xml version=\"1.0\"?><r/>",
       "\"\n\" ! c ! ?xml| version=\"1.0\"? <r> </r> "},
  };
  check(std::begin(cases), std::end(cases));
}

// The reserved target is the whole word "xml" in any spelling other than lower case, which is the
// declaration. Longer names that begin with it, such as xml-stylesheet and xmlx, are ordinary
// targets.
TEST(XmlReader, ChecksProcessingInstructionsAndDeclarationsInPlace) {
  // In <?pi?x?> a byte follows the first '?' and it is not '>', so white space is missing after
  // the target. At the end of the input the next byte is unknown, and the row counts as unfinished
  // instead. <?XmL?> after the root goes unreported since reading has stopped by then.
  static const Case cases[] = {
      {"<r><?xml-stylesheet href='a'?><?xmlx?><?pi?></r>",
       "<r> ?xml-stylesheet| href='a'? ?xmlx|? ?pi|? </r> "},
      {"<r><?xMl version='1.0'?></r>",
       "<r> error: XML syntax error on line 1: processing instruction target "
       "xMl is reserved"},
      {"<?XML version='1.0'?><r/>",
       "error: XML syntax error on line 1: processing instruction target XML "
       "is reserved"},
      {"<r/><?XmL?>", "<r> </r> "},
      {"<r><?pi?><?pi\tx?><?pi\n?></r>", "<r> ?pi|? ?pi|\tx? ?pi|\n? </r> "},
      {"<?pitarget+++?><r/>",
       "error: XML syntax error on line 1: expected white space after target "
       "name in <?"},
      // Cut off right after the '?' that would close it: unfinished.
      {"<?xm?", "error: XML syntax error on line 1: unexpected EOF"},
      {"<r><?pi?", "<r> error: XML syntax error on line 1: unexpected EOF"},
      {"<r>\n<?pi?x?></r>",
       "<r> \"\n\" error: XML syntax error on line 2: expected white space "
       "after target name in <?"},
      {"<r><!DOCTYPE r></r>",
       "<r> error: XML syntax error on line 1: markup declaration not allowed "
       "inside an element"},
      {"<r>\n<s><!ELEMENT r ANY></s></r>",
       "<r> \"\n\" <s> error: XML syntax error on line 2: markup declaration "
       "not allowed inside an element"},
      {"<r><!-- c --><![CDATA[d]]></r>", "<r> ! c ! \"d\" </r> "},
      {"<r/><!ENTITY e 'x'>", "<r> </r> "},
  };
  check(std::begin(cases), std::end(cases));
}

// Input that ends between items with no root seen gives the bare "EOF", with no line. Input that
// ends inside markup or an open element gives "unexpected EOF" with its line, as the first rows of
// the next test show.
TEST(XmlReader, ReportsEofBeforeAnyElement) {
  static const Case cases[] = {
      {"", "error: EOF"},
      {"<?xml version=\"1.0\"?>", "?xml| version=\"1.0\"? error: EOF"},
      {"<!-- only a comment -->\n", "! only a comment ! \"\n\" error: EOF"},
      {"just text", "\"just text\" error: EOF"},
  };
  check(std::begin(cases), std::end(cases));
}

// Besides the message, each row pins what was handed out before it. A text with a fault in it is
// held back whole: <r>a]]>b</r> prints the start of r but not the "a".
TEST(XmlReader, RejectsMalformedDocuments) {
  // Where an end tag does not match, the local names are compared first: <p:a></q:b> reports
  // "element <a> closed by </b>" without the prefixes. Prefixes are named only when the local
  // names agree, as in <a:x></b:x>. A reference is quoted as far as it was read: in "&#12a;" the
  // number stops at 12, and in "&#X41;" the capital X is no hex mark, so no digit is read.
  static const Case cases[] = {
      // Unfinished input.
      {"<r>", "<r> error: XML syntax error on line 1: unexpected EOF"},
      {"<r>\n<a>\n</a>\n",
       "<r> \"\n\" <a> \"\n\" </a> \"\n\" error: XML syntax error on line 4: "
       "unexpected EOF"},
      {"<", "error: XML syntax error on line 1: unexpected EOF"},
      {"<r", "error: XML syntax error on line 1: unexpected EOF"},
      {"<r a='1", "error: XML syntax error on line 1: unexpected EOF"},
      {"<!--\n\n", "error: XML syntax error on line 3: unexpected EOF"},
      {"<?pi", "error: XML syntax error on line 1: unexpected EOF"},
      {"<!DOCTYPE r", "error: XML syntax error on line 1: unexpected EOF"},
      {"<r>&am", "<r> error: XML syntax error on line 1: unexpected EOF"},
      {"<r><![CDATA[abc",
       "<r> error: XML syntax error on line 1: unexpected EOF in CDATA "
       "section"},
      // Names.
      {"< r/>",
       "error: XML syntax error on line 1: expected element name after <"},
      {"<r></ r>",
       "<r> error: XML syntax error on line 1: expected element name after "
       "</"},
      {"<? x?>",
       "error: XML syntax error on line 1: expected target name after <?"},
      {"<1r/>", "error: XML syntax error on line 1: invalid XML name: 1r"},
      {"<r -a='1'/>",
       "error: XML syntax error on line 1: invalid XML name: -a"},
      {"<r\xC2\xA0x/>",
       "error: XML syntax error on line 1: invalid XML name: r\xC2\xA0x"},
      // Attributes.
      {"<r =''/>",
       "error: XML syntax error on line 1: expected attribute name in "
       "element"},
      {"<r a/>",
       "error: XML syntax error on line 1: attribute name without = in "
       "element"},
      {"<r a=1/>",
       "error: XML syntax error on line 1: unquoted or missing attribute "
       "value in element"},
      {"<r a='<'/>",
       "error: XML syntax error on line 1: unescaped < inside quoted string"},
      {"<r a='&bad;'/>",
       "error: XML syntax error on line 1: invalid character entity &bad;"},
      {"<r/ >", "error: XML syntax error on line 1: expected /> in element"},
      // End tags.
      {"<r></r x>",
       "<r> error: XML syntax error on line 1: invalid characters between "
       "</r and >"},
      {"</r>",
       "error: XML syntax error on line 1: unexpected end element </r>"},
      {"<r><a></b></r>",
       "<r> <a> error: XML syntax error on line 1: element <a> closed by "
       "</b>"},
      {"<r><p:a></q:b></r>",
       "<r> <p:a> error: XML syntax error on line 1: element <a> closed by "
       "</b>"},
      {"<r><a:x></b:x></r>",
       "<r> <a:x> error: XML syntax error on line 1: element <a:x> closed by "
       "</b:x>: namespace prefix \"a\" is not \"b\""},
      {"<r><x></b:x></r>",
       "<r> <x> error: XML syntax error on line 1: element <x> closed by "
       "</b:x>: namespace prefix \"\" is not \"b\""},
      // A colon at the end is part of the local name.
      {"<r><a:></b:></r>",
       "<r> <a:> error: XML syntax error on line 1: element <a:> closed by "
       "</b:>"},
      // Comments, CDATA and other markup.
      {"<!-x-><r/>",
       "error: XML syntax error on line 1: invalid sequence <!- not part of "
       "<!--"},
      {"<!-- a -- b --><r/>",
       "error: XML syntax error on line 1: invalid sequence \"--\" not "
       "allowed in comments"},
      {"<!-- a ---><r/>",
       "error: XML syntax error on line 1: invalid sequence \"--\" not "
       "allowed in comments"},
      {"<r><![CDAT[x]]></r>",
       "<r> error: XML syntax error on line 1: invalid <![ sequence"},
      {"<r>a]]>b</r>",
       "<r> error: XML syntax error on line 1: unescaped ]]> not in CDATA "
       "section"},
      // References.
      {"<r>&bogus;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity "
       "&bogus;"},
      {"<r>&amp</r>",
       "<r> error: XML syntax error on line 1: invalid character entity &amp "
       "(no semicolon)"},
      // Next to the common references, which are read without a search.
      {"<r>&lt</r>",
       "<r> error: XML syntax error on line 1: invalid character entity &lt "
       "(no semicolon)"},
      {"<r>&lq;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity &lq;"},
      {"<r>&amq;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity "
       "&amq;"},
      {"<r>&lt", "<r> error: XML syntax error on line 1: unexpected EOF"},
      {"<r>a & b</r>",
       "<r> error: XML syntax error on line 1: invalid character entity & (no "
       "semicolon)"},
      {"<r>&;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity &;"},
      {"<r>&#;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity &#;"},
      {"<r>&#x;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity &#x;"},
      {"<r>&#X41;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity &# (no "
       "semicolon)"},
      {"<r>&#12a;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity &#12 "
       "(no semicolon)"},
      {"<r>&#27;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity "
       "&#27;"},
      {"<r>&#0;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity &#0;"},
      {"<r>&#xD800;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity "
       "&#xD800;"},
      {"<r>&#xFFFE;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity "
       "&#xFFFE;"},
      {"<r>&#x110000;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity "
       "&#x110000;"},
      {"<r>&#99999999999999999999;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity "
       "&#99999999999999999999;"},
      {"<r>&LT;</r>",
       "<r> error: XML syntax error on line 1: invalid character entity "
       "&LT;"},
      // Characters.
      {"<r>\x01</r>",
       "<r> error: XML syntax error on line 1: illegal character code U+0001"},
      {"<r>\xEF\xBF\xBE</r>",
       "<r> error: XML syntax error on line 1: illegal character code U+FFFE"},
      {"<!-- \x1B --><r/>",
       "error: XML syntax error on line 1: illegal character code U+001B"},
  };
  // The twenty nines in the table exceed 64 bits, so a number that wrapped around could pass for a
  // valid character. U+FFFE is well-formed UTF-8, which is why it is reported as an illegal
  // character and not as invalid UTF-8.
  check(std::begin(cases), std::end(cases));
}

TEST(XmlReader, CountsTheLineOfTheFault) {
  static const Case cases[] = {
      {"\n\n<r>\n&bogus;\n</r>",
       "\"\n\n\" <r> error: XML syntax error on line 4: invalid character "
       "entity &bogus;"},
      {"<r>\n<a>\n\n</b>\n</r>",
       "<r> \"\n\" <a> \"\n\n\" error: XML syntax error on line 4: element <a> "
       "closed "
       "by </b>"},
      {"<r\n\na/>",
       "error: XML syntax error on line 3: attribute name without = in "
       "element"},
      {"<r>\r\n\r\n\x02</r>",
       "<r> error: XML syntax error on line 3: illegal character code U+0002"},
      {"<!--\n--\n-->",
       "error: XML syntax error on line 3: invalid sequence \"--\" not "
       "allowed in comments"},
      {"<r>a\n]]></r>",
       "<r> error: XML syntax error on line 2: unescaped ]]> not in CDATA "
       "section"},
      {"<r>\n</r\n\nx>",
       "<r> \"\n\" error: XML syntax error on line 4: invalid characters "
       "between "
       "</r and >"},
  };
  check(std::begin(cases), std::end(cases));
}

// Tab, line feed and "\r\n" separate attributes as well as a space does. Prefixes are not resolved
// for the comparison, so a:x, b:x and x are three names. The siblings <s a='2'/> and <s a='3'>
// show that names seen in one tag are forgotten at the next.
TEST(XmlReader, AcceptsDistinctAttributesSeparatedBySpace) {
  static const Case cases[] = {
      {"<r a='1' b='2'/>", "<r> </r> "},
      {"<r a='1'\tb='2'\r\nc='3'\nd='4'/>", "<r> </r> "},
      {"<r a='1'/>", "<r> </r> "},
      {"<r a='1'>x</r>", "<r> \"x\" </r> "},
      // Names are compared as written: case, prefix and all.
      {"<r a='1' A='2'/>", "<r> </r> "},
      {"<r a:x='1' b:x='2' x='3'/>", "<r> </r> "},
      {"<r xmlns='urn:x' xmlns:xmlns='urn:y'/>", "<r> </r> "},
      // Each tag starts afresh.
      {"<r a='1'><s a='2'/><s a='3'></s></r>", "<r> <s> </s> <s> </s> </r> "},
  };
  check(std::begin(cases), std::end(cases));
}

// The start of an element is handed out only after its whole tag has been checked, so the element
// with the fault does not appear: in the nested row the output stops after <s>, and <t> shows up
// in the message alone.
TEST(XmlReader, RejectsRepeatedAttributesAndMissingSpaceBetweenThem) {
  // White space is checked before the name that follows is compared, so <r a='1'a='2'/> is
  // reported for the missing space and not for the repeat. An equal value does not excuse a
  // repeat, as the doubled xmlns:p shows. In the message, element and attribute both keep their
  // prefixes.
  static const Case cases[] = {
      {"<doc a=\"1\" a=\"2\"/>",
       "error: XML syntax error on line 1: attribute a repeated in element "
       "<doc>"},
      {"<bar a:attr=\"1\" a:attr=\"2\"/>",
       "error: XML syntax error on line 1: attribute a:attr repeated in "
       "element <bar>"},
      {"<p:r xmlns:p='urn:x' xmlns:p='urn:x'/>",
       "error: XML syntax error on line 1: attribute xmlns:p repeated in "
       "element <p:r>"},
      {"<r a='1' b='2' a='3'/>",
       "error: XML syntax error on line 1: attribute a repeated in element "
       "<r>"},
      {"<r><s a='1' b='2'><t b='1' b='2'/></s></r>",
       "<r> <s> error: XML syntax error on line 1: attribute b repeated in "
       "element <t>"},
      // The line is the repeated name's.
      {"<r a='1'\n\n  a='2'/>",
       "error: XML syntax error on line 3: attribute a repeated in element "
       "<r>"},
      {"<doc a=\"1\"b=\"2\"/>",
       "error: XML syntax error on line 1: expected white space before "
       "attribute name in element"},
      {"<r a='1'\n\nb='2'c='3'/>",
       "error: XML syntax error on line 3: expected white space before "
       "attribute name in element"},
      {"<r a=''b=''/>",
       "error: XML syntax error on line 1: expected white space before "
       "attribute name in element"},
      // The first fault met is the one reported.
      {"<r a='1'a='2'/>",
       "error: XML syntax error on line 1: expected white space before "
       "attribute name in element"},
      {"<r a='1' a='2'b/>",
       "error: XML syntax error on line 1: attribute a repeated in element "
       "<r>"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(XmlReader, FindsARepeatAmongManyAttributes) {
  // Twenty names go past the few that are compared one by one.
  std::string twenty = "<r";
  // Makes an unclosed tag with the attributes a0 to a19. The rows below finish it in their own
  // way, or put it inside another element.
  for (int i = 0; i < 20; ++i) twenty += " a" + std::to_string(i) + "='v'";
  // Owns its document, unlike Case: these strings are put together at run time, and a view of such
  // a temporary would dangle once the table was built.
  struct Named {
    std::string document;
    std::string_view expected;
  };
  // The repeats hit the first name, the last one and the sixteenth, a15, so names are found
  // whether they came early or late. The last two rows go from a large tag to a small one and back
  // to a large one, where names left over from an earlier tag would show as false repeats.
  const Named cases[] = {
      {twenty + "/>", "<r> </r> "},
      {twenty + " a0='w'/>",
       "error: XML syntax error on line 1: attribute a0 repeated in element "
       "<r>"},
      {twenty + " a19='w'/>",
       "error: XML syntax error on line 1: attribute a19 repeated in element "
       "<r>"},
      {twenty + " a15='w'/>",
       "error: XML syntax error on line 1: attribute a15 repeated in element "
       "<r>"},
      {twenty + "><s a0='1' a0='2'/></r>",
       "<r> error: XML syntax error on line 1: attribute a0 repeated in "
       "element <s>"},
      {twenty + "><s a0='1'/>" + twenty + "/></r>",
       "<r> <s> </s> <r> </r> </r> "},
  };
  // These run with the plain kernel alone, the default of tokens().
  for (const Named& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(c.expected, tokens(c.document));
  }
}

// A fault of encoding is reported wherever it stands: in text, names, attribute values, comments,
// sections and processing instructions, with the line it is on.
TEST(XmlReader, RejectsInvalidUtf8Anywhere) {
  // "\xED\xA0\x80" has the form of a three-byte character but encodes the surrogate U+D800, and
  // "\xC0\xAF" is an overlong '/'. Both are faults of UTF-8, not illegal characters. In the last
  // row '<' comes where the third byte of a character should be.
  static const Case cases[] = {
      {"\xFF<r/>", "error: XML syntax error on line 1: invalid UTF-8"},
      {"<r\xFF/>", "error: XML syntax error on line 1: invalid UTF-8"},
      {"<r a='\xC3'/>", "error: XML syntax error on line 1: invalid UTF-8"},
      {"<r>\n\nab\xC3\x28</r>",
       "<r> error: XML syntax error on line 3: invalid UTF-8"},
      {"<r>\xED\xA0\x80</r>",
       "<r> error: XML syntax error on line 1: invalid UTF-8"},
      {"<r>\xC0\xAF</r>",
       "<r> error: XML syntax error on line 1: invalid UTF-8"},
      {"<r><![CDATA[\x80]]></r>",
       "<r> error: XML syntax error on line 1: invalid UTF-8"},
      {"<r><!-- \xF5 --></r>",
       "<r> error: XML syntax error on line 1: invalid UTF-8"},
      {"<r><?pi \xFE?></r>",
       "<r> error: XML syntax error on line 1: invalid UTF-8"},
      {"<r>\xE6\x97</r>",
       "<r> error: XML syntax error on line 1: invalid UTF-8"},
  };
  check(std::begin(cases), std::end(cases));
}

// The reader hands out every text as a view into the document; a text that
// references or carriage returns change comes as written, flagged, and
// decodes to what it reads as.
TEST(XmlReader, KeepsChangedTextsAsWritten) {
  // What one text must look like at the handler: its bytes as written, whether it came as CDATA,
  // whether it was flagged as changed, and what those bytes decode to.
  struct TextCase {
    std::string_view document;
    std::string_view bytes;
    bool cdata;
    bool changed;
    std::string_view decoded;
  };
  // References are decoded once, so "&amp;amp;" reads as "&amp;". In "\r\r\r&#10;\n" the third
  // carriage return is followed by '&' and not by a line feed, so nothing is joined and five line
  // feeds come out. "a&lt;b" in a section is not flagged, because references mean nothing there.
  const TextCase cases[] = {
      {"<r>plain</r>", "plain", false, false, "plain"},
      {"<r>a\r\nb</r>", "a\r\nb", false, true, "a\nb"},
      {"<r>a\rb&#10;c&amp;d\r\r\ne</r>", "a\rb&#10;c&amp;d\r\r\ne", false, true,
       "a\nb\nc&d\n\ne"},
      {"<r><![CDATA[x\r\ny\rz&amp;]]></r>", "x\r\ny\rz&amp;", true, true,
       "x\ny\nz&amp;"},
      {"<r><![CDATA[a&lt;b]]></r>", "a&lt;b", true, false, "a&lt;b"},
      {"<r>&#xE9;&lt;&#13;&#0065;&#x10FFFF;</r>",
       "&#xE9;&lt;&#13;&#0065;&#x10FFFF;", false, true,
       "\xC3\xA9<\rA\xF4\x8F\xBF\xBF"},
      {"<r>\r\r\r&#10;\n</r>", "\r\r\r&#10;\n", false, true, "\n\n\n\n\n"},
      {"<r>&quot;&apos;&gt;\r</r>", "&quot;&apos;&gt;\r", false, true,
       "\"'>\n"},
      {"<r>&amp;amp;&lt;&gt;&amp;</r>", "&amp;amp;&lt;&gt;&amp;", false, true,
       "&amp;<>&"},
  };
  // Keeps the one text of the root.
  struct OneText : Printer {
    // These methods are not virtual; they hide Printer's. That is enough because Read is called
    // with a OneText and so finds these first, while StartElement and EndElement still come from
    // Printer.
    void CharData(std::string_view text, bool changed) {
      keep(text, false, changed);
    }
    void Cdata(std::string_view text, bool changed) {
      keep(text, true, changed);
    }
    // Needed besides CharData: Printer's TextElement would call Printer's own CharData, and the
    // text would never reach keep.
    bool TextElement(const Name& /*name*/, std::string_view text,
                     bool /*printable*/, bool changed) {
      keep(text, false, changed);
      return true;
    }
    // Stores the view itself and not a copy, so the test can see where it points. A second text
    // would overwrite the first, so each document above has just one.
    void keep(std::string_view text, bool cdata, bool changed) {
      bytes = text;
      is_cdata = cdata;
      is_changed = changed;
    }
    std::string_view bytes;
    bool is_cdata = false;
    bool is_changed = false;
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "document: " << c.document);
    Reader reader(c.document);
    OneText text;
    ASSERT_TRUE(reader.Read(text));
    EXPECT_EQ(c.bytes, text.bytes);
    // Shows that the view lies in the document and at the right place: for <r>plain</r> both sides
    // are 3. This works because in no row do the text's bytes also occur earlier in the document.
    EXPECT_EQ(c.document.find(c.bytes),
              static_cast<size_t>(text.bytes.data() - c.document.data()));
    EXPECT_EQ(c.cdata, text.is_cdata);
    EXPECT_EQ(c.changed, text.is_changed);
    EXPECT_EQ(c.decoded, decoded(text.bytes, text.is_cdata));
  }
}

// A decoded text is written over the bytes it was read from: the decoders
// work in place as well as into a copy.
TEST(XmlText, DecodesInPlace) {
  // A text as written, and what DecodeCharData must make of it.
  struct DecodeCase {
    std::string_view written;
    std::string_view reads;
  };
  const DecodeCase char_data[] = {
      {"", ""},
      {"a&lt;b&gt;c&amp;d&quot;e&apos;f", "a<b>c&d\"e'f"},
      {"&#x10FFFF;&#65;&#xe9;\r\n\r",
       "\xF4\x8F\xBF\xBF"
       "A\xC3\xA9\n\n"},
      {"x\r\r\ny", "x\n\ny"},
  };
  for (const DecodeCase& c : char_data) {
    SCOPED_TRACE(c.written);
    std::string text(c.written);
    // Source and target are the same buffer, which works as long as writing never gets ahead of
    // reading. "x\r\r\ny" shrinks from 5 bytes to 4. The size is passed before the resize, so the
    // decoder sees the full text.
    text.resize(DecodeCharData(text.data(), text.size(), text.data()));
    EXPECT_EQ(c.reads, text);
  }
  // Runs of every length between references, moved back over them: each
  // length is copied its own way.
  for (size_t length = 0; length <= 70; ++length) {
    std::string run;
    // Neighbouring letters differ, so a run copied to the wrong place or in the wrong order can't
    // pass unnoticed, as it could with a run of one letter.
    for (size_t k = 0; k < length; ++k) run += static_cast<char>('a' + k % 26);
    // "&lt;" shrinks by 3 bytes and "\r\n" by 1, so the second run moves back by 3 and the third
    // by 4. A longer run thus overlaps its own target, and a copy that takes the two as separate
    // could spoil it. At length 10, 42 written bytes become 33.
    const std::string written = run + "&lt;" + run + "\r\n" + run + "&#x41;";
    const std::string reads = run + "<" + run + "\n" + run + "A";
    std::string text = written;
    text.resize(DecodeCharData(text.data(), text.size(), text.data()));
    EXPECT_EQ(reads, text) << length;
    // The same text again into a separate buffer. It is as large as the written text, since the
    // decoded length is not known beforehand and cannot exceed that.
    std::string copy(written.size(), '\0');
    copy.resize(DecodeCharData(written.data(), written.size(), copy.data()));
    EXPECT_EQ(reads, copy) << length;
  }
  std::string cdata = "a&amp;\r\nb\r";
  // The reference stays, "\r\n" becomes one line feed, and so does the carriage return at the very
  // end, where no byte follows to be looked at.
  cdata.resize(DecodeCdata(cdata.data(), cdata.size(), cdata.data()));
  EXPECT_EQ("a&amp;\nb\n", cdata);
  // An element's whole content: texts and CDATA sections, decoded, one
  // after another; comments, processing instructions and nested elements
  // give nothing, whatever '<' and '>' they hold.
  std::string content =
      "a&lt;<!-- <x> -->b<?p >?><![CDATA[<c>&amp;\r\n]]><e a='>'>x<f/>"
      "<![CDATA[</e>]]>y</e>d\r<g/>";
  // From "a&lt;" comes "a<", then "b", then the section with its reference kept and its line end
  // changed, and last "d" with a line feed. The '>' in the attribute value does not end the tag of
  // e, and the "</e>" in the inner section does not close it, so x and y give nothing.
  content.resize(DecodeContent(content.data(), content.size(), content.data()));
  EXPECT_EQ("a<b<c>&amp;\nd\n", content);
}

// Elements that hold only text, or texts and CDATA sections, next to those
// that hold more.
TEST(XmlReader, ReadsElementsOfTextAndTheirNeighbours) {
  // A complete text is handed out even if the end tag after it is wrong or cut off: <b>x</bb>
  // prints the x before the error, but <b>x&bad;y</b> prints none of its text. "]]" without '>'
  // does not end a section, so that row runs on to the end of the input. The eight-byte names
  // differ in their last or first byte, at either edge of one word.
  const Case cases[] = {
      {"<a><b><![CDATA[x<&]]></b><c><![CDATA[]]></c><d><![CDATA[\r\n]]></d>"
       "<e><![CDATA[p]]>q</e><f><![CDATA[p]]><![CDATA[q]]></f></a>",
       "<a> <b> \"x<&\" </b> <c> \"\" </c> <d> \"\n\" </d> <e> \"p\" \"q\" "
       "</e> <f> \"p\" \"q\" </f> </a> "},
      {"<a><b><![CDATA[x\x01]]></b></a>",
       "<a> <b> error: XML syntax error on line 1: illegal character code "
       "U+0001"},
      {"<a><b><![CDATA[x]]</b></a>",
       "<a> <b> error: XML syntax error on line 1: unexpected EOF in CDATA "
       "section"},
      {"<a><b><![CDATA[",
       "<a> <b> error: XML syntax error on line 1: "
       "unexpected EOF in CDATA section"},
      {"<a><b>x</b><c></c><d_1.x-y>&lt;\r\n</d_1.x-y></a>",
       "<a> <b> \"x\" </b> <c> </c> <d_1.x-y> \"<\n\" </d_1.x-y> </a> "},
      {"<a><b a='1'>x</b><c >y</c ><p:d>z</p:d><e/></a>",
       "<a> <b> \"x\" </b> <c> \"y\" </c> <p:d> \"z\" </p:d> <e> </e> </a> "},
      {"<a><b>x<!--c-->y</b><c>x<![CDATA[y]]></c><d>x<e/></d></a>",
       "<a> <b> \"x\" !c! \"y\" </b> <c> \"x\" \"y\" </c> <d> \"x\" <e> "
       "</e> </d> </a> "},
      {"<a><b>x</bb></a>",
       "<a> <b> \"x\" error: XML syntax error on line 1: element <b> closed by "
       "</bb>"},
      {"<a><bb>x</b></a>",
       "<a> <bb> \"x\" error: XML syntax error on line 1: element <bb> closed "
       "by </b>"},
      // End tags compared a word at a time: names of eight bytes and more.
      {"<a><abcdefgh>x</abcdefgh><abcdefghi>y</abcdefghi></a>",
       "<a> <abcdefgh> \"x\" </abcdefgh> <abcdefghi> \"y\" </abcdefghi> </a> "},
      {"<a><abcdefgh>x</abcdefgX></a>",
       "<a> <abcdefgh> \"x\" error: XML syntax error on line 1: element "
       "<abcdefgh> closed by </abcdefgX>"},
      {"<a><Abcdefgh>x</abcdefgh></a>",
       "<a> <Abcdefgh> \"x\" error: XML syntax error on line 1: element "
       "<Abcdefgh> closed by </abcdefgh>"},
      {"<a><b>x&bad;y</b></a>",
       "<a> <b> error: XML syntax error on line 1: invalid character entity "
       "&bad;"},
      {"<a>\n<b>\x01</b></a>",
       "<a> \"\n\" <b> error: XML syntax error on line 2: illegal character "
       "code U+0001"},
      {"<a><b>x]]>y</b></a>",
       "<a> <b> error: XML syntax error on line 1: unescaped ]]> not in CDATA "
       "section"},
      {"<a><b>x</b",
       "<a> <b> \"x\" error: XML syntax error on line 1: "
       "unexpected EOF"},
      {"<a><b>x",
       "<a> <b> \"x\" error: XML syntax error on line 1: "
       "unexpected EOF"},
      {"<a><1b>x</1b></a>",
       "<a> error: XML syntax error on line 1: invalid XML name: 1b"},
      // After a CDATA section the end tag's '<' is not there to be found.
      {"<a><b><![CDATA[hi]]>Q/b></a>",
       "<a> <b> \"hi\" \"Q/b>\" error: XML syntax error on line 1: element "
       "<b> closed by </a>"},
  };
  check(std::begin(cases), std::end(cases));
}

// Fields of each form a row holds (text, one CDATA section, both mixed, no
// text), each broken at every markup byte by deleting, doubling or replacing
// it: every kernel reads the result alike, faults and their lines included.
TEST(XmlReader, EveryKernelReadsNearMissesAlike) {
  static const std::string_view fields[] = {
      "<f>x&amp;y;</f>",         "<f>&#65;[]</f>",
      "<f><![CDATA[x]y;]]></f>", "<f>x<![CDATA[y]]></f>",
      "<f><![CDATA[x]]>y</f>",   "<f></f>",
  };
  // These bytes alone are broken; letters and digits in a field are skipped. The list also
  // supplies the replacements.
  constexpr std::string_view kMarkup = "</>[]&;";
  for (const std::string_view field : fields) {
    for (size_t at = 0; at < field.size(); ++at) {
      if (kMarkup.find(field[at]) == std::string_view::npos) continue;
      const std::string before(field.substr(0, at));
      const std::string after(field.substr(at + 1));
      // The first variant deletes the byte and the second doubles it.
      std::vector<std::string> broken = {
          before + after, before + field[at] + field[at] + after};
      // 'Q' stands for an ordinary byte. With the seven markup bytes that makes eight candidates,
      // less the byte itself, so each place yields nine documents in all: "<f></f>" has five
      // markup bytes and gives 45.
      for (const char other : std::string("Q") + std::string(kMarkup)) {
        if (other != field[at]) broken.push_back(before + other + after);
      }
      for (const std::string& b : broken) {
        // The <g> element behind the broken field shows whether a kernel that misjudged the
        // field's end picks up again at the same place as the others.
        const std::string document = "<r>" + b + "<g>z</g></r>";
        SCOPED_TRACE(testing::Message() << "document: " << document);
        // The plain kernel sets the measure, whether the document is still well formed or not.
        // This proves agreement alone; what is correct is held by the tables with written-out
        // results.
        const std::string plain = tokens(document);
        for (const Index::Kernel kernel : kernels()) {
          EXPECT_EQ(plain, tokens(document, kernel));
        }
      }
    }
  }
}

// A document cut short after each of its bytes, in an exact-size buffer so
// that AddressSanitizer sees any read past the end: the reader stops at the
// end with the fault of an unfinished document, on the last line.
TEST(XmlReader, ReportsTheEndOfEveryCutDocument) {
  // Has line feeds inside tags, text, a section, a comment and a processing instruction, so a cut
  // in any of them also tests the line count.
  constexpr std::string_view kDocument =
      "<r a='1'\n b =\n\"2\"><s\n/><t x='y'>t&amp;\n</t\n><![CDATA[c\n]]>"
      "<!--c\n--><?p d\n?><u>v</u></r>";
  // Stops one byte short of the whole document, which is the one length that would read without an
  // error.
  for (size_t size = 0; size < kDocument.size(); ++size) {
    const std::string_view cut = kDocument.substr(0, size);
    // A view into kDocument would leave valid bytes after the cut, and a read past the end would
    // go unseen. For size 0 this is still a valid pointer, to an array of no elements.
    const auto buffer = std::make_unique<char[]>(size);
    std::copy(cut.begin(), cut.end(), buffer.get());
    const std::string_view document(buffer.get(), size);
    SCOPED_TRACE(testing::Message() << "document: " << cut);
    const size_t cdata = cut.find("<![CDATA[");
    // True once the whole opening "<![CDATA[" is in and its "]]>" is not. A cut within the opening
    // itself is an ordinary unfinished document. Looking for the first opening is enough, as the
    // document has one section.
    const bool in_cdata = cdata != std::string_view::npos &&
                          cut.find("]]>", cdata) == std::string_view::npos;
    // Holds for the empty cut alone; a single '<' is already unfinished markup and gets a line.
    std::string expected = "EOF";
    if (size > 0) {
      expected =
          "XML syntax error on line " +
          std::to_string(1 + std::count(cut.begin(), cut.end(), '\n')) +
          (in_cdata ? ": unexpected EOF in CDATA section" : ": unexpected EOF");
    }
    for (const Index::Kernel kernel : kernels()) {
      const std::string read = tokens(document, kernel);
      // What is printed before the error differs from cut to cut, so the error alone is compared.
      // The search finds the mark tokens() writes and not the words "syntax error on", which have
      // no colon there.
      const size_t error = read.rfind("error: ");
      // Without this stop, npos + 7 would wrap around to 6 and the comparison below would run on
      // unrelated text. The 7 is the length of "error: ".
      ASSERT_NE(std::string::npos, error) << read;
      EXPECT_EQ(expected, read.substr(error + 7));
    }
  }
}

TEST(XmlReader, ReadsAMillionNestedElementsWithoutRecursion) {
  // A reader that called itself for each element would need a million stack frames here and
  // overflow a usual stack. The document is 7,000,000 bytes long, three for each start tag and
  // four for each end tag.
  constexpr size_t kDepth = 1000000;
  std::string document;
  for (size_t i = 0; i < kDepth; ++i) document += "<a>";
  for (size_t i = 0; i < kDepth; ++i) document += "</a>";
  // Counts instead of printing, so the handler keeps no names and its own cost stays small at this
  // depth.
  struct Depths {
    void StartElement(const Name& /*name*/, size_t /*content*/) {
      // The depth is raised first, so deepest includes the element just opened and a lone root
      // counts as 1.
      deepest = std::max(deepest, ++depth);
      ++elements;
    }
    bool EndElement(size_t /*content_end*/) {
      --depth;
      return true;
    }
    // The innermost <a></a> may arrive through this call. Going through both counters keeps the
    // totals the same as for separate start and end calls.
    bool TextElement(const Name& name, std::string_view /*text*/,
                     bool /*printable*/, bool /*changed*/) {
      StartElement(name, 0);
      return EndElement(0);
    }
    void CharData(std::string_view /*text*/, bool /*changed*/) {}
    void Cdata(std::string_view /*text*/, bool /*changed*/) {}
    void Comment(std::string_view /*body*/) {}
    void ProcInst(std::string_view /*target*/, std::string_view /*body*/) {}
    void Directive(std::string_view /*body*/) {}
    size_t depth = 0;
    size_t deepest = 0;
    size_t elements = 0;
  };
  Reader reader(document);
  Depths depths;
  ASSERT_TRUE(reader.Read(depths)) << reader.error().message();
  // Every element but the root lies inside the one before it, so the greatest depth and the number
  // of elements are both kDepth. A final depth of 0 shows that each start was matched by an end.
  EXPECT_EQ(kDepth, depths.deepest);
  EXPECT_EQ(kDepth, depths.elements);
  EXPECT_EQ(0u, depths.depth);
}

TEST(XmlReader, ReadsManyAttributesOnOneElement) {
  std::string document = "<r";
  // With 100,000 names, comparing each with all earlier ones would take about five billion
  // comparisons, so this also guards the time a tag may take.
  for (int i = 0; i < 100000; ++i) {
    document += " a" + std::to_string(i) + "='v'";
  }
  EXPECT_EQ("<r> </r> ", tokens(document + "/>"));
  // a99999 is the last name added, so the repeat must be found with the set at its fullest.
  EXPECT_EQ(
      "error: XML syntax error on line 1: attribute a99999 repeated in "
      "element <r>",
      tokens(document + " a99999='w'/>"));
}

// The first stage looks at blocks of 64 bytes and chunks of 64 KiB, so every
// kind of stop is put at each position across two blocks, and across two
// chunks, in every kind of run: every kernel must read the document exactly
// as the plain one does, faults and their lines included.
TEST(XmlReader, EveryKernelReadsAlikeAtEveryPosition) {
  // The bytes around a run of filler: together they put the stop into text, a section, a value in
  // either kind of quote, a comment, a processing instruction, or an element name.
  struct Run {
    std::string_view open;
    std::string_view close;
  };
  static const Run runs[] = {
      {"<r>", "</r>"},     {"<r><![CDATA[", "]]></r>"}, {"<r a='", "'/>"},
      {"<r a=\"", "\"/>"}, {"<r><!--", "--></r>"},      {"<r><?pi ", "?></r>"},
      {"<r><", "/></r>"},
  };
  // Most of these mean something in one run and nothing in another: "--" is a fault in a comment
  // and plain text elsewhere, and "]]>" ends a section but is refused in text. The rest are
  // control bytes, whole characters of two to four bytes, and broken or forbidden ones.
  static const std::string_view stops[] = {"<",
                                           "&amp;",
                                           "&#x20;",
                                           "&bogus;",
                                           "]",
                                           "]]>",
                                           "\"",
                                           "'",
                                           "\r\n",
                                           "\r",
                                           "\n",
                                           "\t",
                                           "-",
                                           "--",
                                           "?",
                                           "?>",
                                           "\x01",
                                           "\x7F",
                                           "\xFF",
                                           "\xC3",
                                           "\xC3\xA9",
                                           "\xE2\x82\xAC",
                                           "\xF0\x9F\x98\x80",
                                           "\xEF\xBF\xBE"};
  // Where the stop falls: around the first block boundaries, and around the
  // first chunk boundary.
  std::vector<size_t> places;
  // The stop's offset is this count plus the length of the opening, so counts up to 139 carry it
  // across the boundaries at 64 and 128.
  for (size_t at = 0; at < 140; ++at) places.push_back(at);
  // 64 KiB is 65536. The openings are 3 to 12 bytes long, so in each run the stop starts before
  // that boundary at the first count and after it at the last: for "<r>" it goes from 65523 to
  // 65554.
  for (size_t at = 65520; at < 65552; ++at) places.push_back(at);
  for (const Run& run : runs) {
    for (const std::string_view stop : stops) {
      for (const size_t at : places) {
        std::string document(run.open);
        document.append(at, 'x');
        document += stop;
        // Filler after the stop keeps it away from the closing bytes, so a kernel that skips the
        // stop reads on through the run and gives a different result.
        document.append(40, 'y');
        document += run.close;
        // PrintToString escapes control bytes and broken UTF-8, which would otherwise garble the
        // message.
        SCOPED_TRACE(testing::Message()
                     << "stop " << testing::PrintToString(std::string(stop))
                     << " after " << at << " in " << run.open);
        // Seven runs, 24 stops and 172 places make 28,896 documents, too many for written-out
        // results, so the plain kernel's output is the measure.
        const std::string plain = tokens(document);
        // Cut short inside the run: the end of the input is found alike.
        const std::string cut = document.substr(0, run.open.size() + at + 1);
        // The cut keeps the first byte of the stop and no more. Of "\xE2\x82\xAC" a lone lead byte
        // is left at the very end, and of "]]>" a single bracket.
        const std::string plain_cut = tokens(cut);
        for (const Index::Kernel kernel : kernels()) {
          EXPECT_EQ(plain, tokens(document, kernel));
          EXPECT_EQ(plain_cut, tokens(cut, kernel));
        }
      }
    }
  }
  // Samples, spelled out, so that the comparison cannot pass with every
  // kernel wrong alike.
  EXPECT_EQ("<r> \"xxxxxxxxxxxxxxxxx<yy\" </r> ",
            tokens("<r>xxxxxxxxxxxxxxxxx&lt;yy</r>"));
  // A single '-' does not end a comment, even with a two-byte character right behind it.
  EXPECT_EQ("<r> !xxxxxxxxxxxxxxx-\xC3\xA9! </r> ",
            tokens("<r><!--xxxxxxxxxxxxxxx-\xC3\xA9--></r>"));
  EXPECT_EQ(
      "<r> error: XML syntax error on line 2: illegal character code U+0001",
      tokens("<r>xxxxxxxxxxxxxxxx\nxxxxxxxxxxxxxxxx\x01</r>"));
  // 70,000 bytes of text put the fault past the first chunk of 65,536, so the line feed before it
  // must be counted there as well. "\xC3" needs a continuation byte, and '(' is none.
  const std::string far = "<r>" + std::string(70000, 'x') + "\n\xC3(</r>";
  // The samples above ran with the plain kernel; this one holds each kernel to a written-out
  // result in the second chunk.
  for (const Index::Kernel kernel : kernels()) {
    EXPECT_EQ("<r> error: XML syntax error on line 2: invalid UTF-8",
              tokens(far, kernel));
  }
}

// Everything the reader hands out, with where each text and name lies, and
// its fault: for holding the two ways of reading rows to the same events.
std::string events(std::string_view document, Reader::Rows rows) {
  struct Recorder {
    std::string_view document;
    std::string out;

    void at(std::string_view kind, std::string_view text) {
      out += kind;
      if (!text.empty()) {
        out += std::to_string(text.data() - document.data());
      }
      out += '+' + std::to_string(text.size()) + ' ';
    }
    void StartElement(const Name& name, size_t content) {
      at("<", name.prefix);
      at(":", name.local);
      out += std::to_string(content) + ' ';
    }
    bool EndElement(size_t content_end) {
      out += ">" + std::to_string(content_end) + ' ';
      return true;
    }
    void CharData(std::string_view text, bool changed) {
      at(changed ? "T" : "t", text);
    }
    bool TextElement(const Name& name, std::string_view text, bool printable,
                     bool changed) {
      at("[", name.local);
      at(changed ? "R" : printable ? "P" : "p", text);
      return true;
    }
    void Cdata(std::string_view text, bool changed) {
      at(changed ? "C" : "c", text);
    }
    void Comment(std::string_view body) { at("!", body); }
    void ProcInst(std::string_view target, std::string_view body) {
      at("?", target);
      at("|", body);
    }
    void Directive(std::string_view body) { at("D", body); }
  };
  Reader reader(document, Index::Best(), rows);
  Recorder recorder{document, {}};
  if (!reader.Read(recorder)) {
    recorder.out += "error: " + reader.error().message();
  }
  return recorder.out;
}

// A child of one CDATA section in a row read by shape, with what may follow
// the section: the child's end tag, a ']' that only looks like one, text,
// another element, another end tag, text other than the shape's after the
// child, or the end.
TEST(XmlReader, ReadsACdataChildByShapeAsOneTagAtATime) {
  static const std::string_view tails[] = {"]]></b> </row></r>",
                                           "]]>]/b> </row></r>",
                                           "]]>x</b> </row></r>",
                                           "]]><c/></b> </row></r>",
                                           "]]></c> </row></r>",
                                           "]]>",
                                           "]]></b>",
                                           "]]></b> <c>1</c></row></r>",
                                           "]]></b>  </row></r>",
                                           "]]]]></b> </row></r>",
                                           "\r\n]]></b> </row></r>"};
  for (const std::string_view tail : tails) {
    const std::string document =
        "<r><row><a>1</a> <b>x</b> </row><row><a>2</a> <b><![CDATA[y" +
        std::string(tail);
    SCOPED_TRACE(document);
    EXPECT_EQ(events(document, Reader::Rows::kOneByOne),
              events(document, Reader::Rows::kByShape));
  }
}

// Rows read by the shape of an earlier row give the events of rows read one
// tag at a time, whatever a later row holds: each byte of the second and
// third rows replaced in turn by each piece below, or the document cut
// there, with the rows at the start of the document and across the first
// chunk boundary, with or without text between their children, and with
// the rows after them one after another.
TEST(XmlReader, ReadsRowsByShapeAsOneTagAtATime) {
  // Rows with nothing between their children, and with white space and
  // a reference there; and with children whose texts have references, with
  // white space after them. A text of one byte made a CDATA section makes
  // a child of one CDATA section.
  const std::string rows[] = {
      "<row><id>12</id><from>a@b.c</from><body>hi there</body><n></n>"
      "<c>x</c></row>",
      "<row>\r\n "
      "<id>12</id>\n\t<from>a@b.c</from>&#32;<body>hi</body>\n</row>",
      "<row><id>1&#50;</id> <from>a</from>\n<to>b&amp;</to> </row>"};
  static const std::string_view pieces[] = {
      "",       "x",        "<",
      "&amp;",  "&#233;",   "&bad;",
      "\r\n",   "\n",       " ",
      "]]>",    "]",        "\xC3\xA9",
      "\x01",   "\xC3",     "<![CDATA[c]]>",
      "<b/>",   "<b>t</b>", " a='1'",
      "</row>", "<row>",    "<!--c-->",
      "<?p?>",  "</r>",     "<![CDATA[\r]]>"};
  for (const size_t before : {size_t{0}, size_t{65536 - 150}}) {
    for (const std::string& row : rows) {
      // A comment before the rows puts them where they should lie.
      std::string head = "<r>";
      if (before != 0) head += "<!--" + std::string(before - 7, 'x') + "-->";
      // Rows follow one another with text between them or none, and with
      // text that the reading loop must read (a carriage return, a
      // reference).
      const std::string document = head + row + "\n" + row + row + "\n" + row +
                                   "\r\n" + row + "&#10;" + row + "</r>";
      const size_t second = head.size() + row.size() + 1;
      for (size_t i = second; i < second + 2 * row.size(); ++i) {
        for (const std::string_view piece : pieces) {
          std::string changed = document;
          changed.replace(i, 1, piece);
          SCOPED_TRACE(testing::Message()
                       << "byte " << i << " made "
                       << testing::PrintToString(std::string(piece)));
          ASSERT_EQ(events(changed, Reader::Rows::kOneByOne),
                    events(changed, Reader::Rows::kByShape));
        }
        const std::string cut = document.substr(0, i);
        ASSERT_EQ(events(cut, Reader::Rows::kOneByOne),
                  events(cut, Reader::Rows::kByShape))
            << "cut at " << i;
      }
    }
  }
}

// Keeps the texts of elements of one text as they read: decoded in place
// by the reader where it can, when asked or else by the reader itself in
// rows read by the shape (their bytes then differ from the document's), or
// else decoded here from a copy.
template <bool kInPlace>
class InPlace {
 public:
  // `bytes` are the reader's, a copy of `document`.
  InPlace(Reader& reader, const char* bytes, std::string_view document)
      : reader_(reader), bytes_(bytes), document_(document) {
    if (kInPlace) reader.DecodeInPlace(~uint32_t{0});
  }
  void StartElement(const Name& /*name*/, size_t /*content*/) {}
  bool EndElement(size_t /*content_end*/) { return true; }
  void CharData(std::string_view /*text*/, bool /*changed*/) {}
  bool TextElement(const Name& /*name*/, std::string_view text,
                   bool /*printable*/, bool changed) {
    std::string_view shown;
    bool in_place = changed && reader_.DecodedInPlace(text, &shown);
    const size_t at = static_cast<size_t>(text.data() - bytes_);
    if (!changed && document_.substr(at, text.size()) != text) {
      in_place = true;
      shown = text;
    }
    reads.push_back(in_place ? std::string(shown) : decoded(text, false));
    decoded_in_place.push_back(in_place);
    return true;
  }
  void Cdata(std::string_view /*text*/, bool /*changed*/) {}
  void Comment(std::string_view /*body*/) {}
  void ProcInst(std::string_view /*target*/, std::string_view /*body*/) {}
  void Directive(std::string_view /*body*/) {}

  std::vector<std::string> reads;
  std::vector<bool> decoded_in_place;

 private:
  Reader& reader_;
  const char* bytes_;
  std::string_view document_;
};

// A text decoded in place reads as DecodeCharData reads it, and a fault
// after it is on the line it is on as written: a text that would read with
// more lines, or with more references than the reader keeps, waits, as do
// the texts of the row the shape is learned from. So whether the handler
// asks for it or the reader decodes the texts of rows read by the shape
// itself.
TEST(XmlReader, DecodesTextsInPlaceAsTheyRead) {
  struct InPlaceCase {
    std::string written;
    bool in_place;
  };
  std::string sixteen;
  for (int k = 0; k < 8; ++k) sixteen += "&lt;\r\n";
  const InPlaceCase cases[] = {
      {"a&lt;b&gt;c&amp;d&quot;e&apos;f", true},
      {"x\r\ny\r\n\r\n", true},
      {"&#x2014;&#65;&#xe9;&#x10FFFF; ]", true},
      {sixteen, true},
      {sixteen + "&amp;", false},
      {"a\rb", false},
      {"a\r", false},
      {"a&#10;b", false},
      {"&#xA;", false},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.written));
    const std::string row = "<row><a>" + c.written + "</a><b>x</b></row>\n";
    // The first row teaches the shape by which the others are read; the
    // fault lies two lines after the last.
    const std::string document = "<r>" + row + row + row + "\n<a b>";
    const auto check = [&]<bool kInPlace>(Reader::Rows rows) {
      SCOPED_TRACE(kInPlace ? "the reader decodes" : "the handler asks");
      std::string bytes = document;
      Reader reader(bytes, Index::Best(), rows);
      InPlace<kInPlace> handler(reader, bytes.data(), document);
      ASSERT_FALSE(reader.Read(handler));
      EXPECT_EQ(tokens(document).substr(tokens(document).find("error: ") + 7),
                reader.error().message());
      ASSERT_EQ(6u, handler.reads.size());
      for (size_t k = 0; k < 6; k += 2) {
        EXPECT_EQ(decoded(c.written, false), handler.reads[k]) << k;
        // Read one tag at a time, no row is read again.
        const bool waits = k == 0 && rows == Reader::Rows::kByShape;
        EXPECT_EQ(c.in_place && !waits, handler.decoded_in_place[k]) << k;
      }
    };
    for (const Reader::Rows rows :
         {Reader::Rows::kByShape, Reader::Rows::kOneByOne}) {
      check.operator()<false>(rows);
      check.operator()<true>(rows);
    }
  }
}

}  // namespace
}  // namespace mxarc::xml
