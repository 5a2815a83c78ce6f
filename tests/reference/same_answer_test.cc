#include "reference/same_answer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace mxarc::reference {
namespace {

// Every saved answer in the repository: the examples, the fuzzers' seeds and
// the golden cases' response files.
std::vector<std::filesystem::path> sampleAnswers() {
  const std::filesystem::path root =
      std::filesystem::path(MXARC_TEST_DATA_DIR) / ".." / "..";
  std::vector<std::filesystem::path> files;
  const auto add = [&files](const std::filesystem::path& folder) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end;
         !error && it != end; it.increment(error)) {
      std::error_code kind_error;
      if (it->is_regular_file(kind_error) && it->path().extension() == ".xml") {
        files.push_back(it->path());
      }
    }
  };
  add(root / "examples");
  add(root / "fuzz" / "corpus" / "xml");
  add(root / "tests" / "golden" / "cases");
  return files;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(SameAnswer, ProgramAndReferenceAgreeOnEverySavedAnswer) {
  const std::vector<std::filesystem::path> files = sampleAnswers();
  // A scan that found nothing would pass unseen.
  ASSERT_GE(files.size(), 30u);
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ("", DifferenceFromReference(readFile(file)));
  }
}

// Every saved answer cut short at every byte: each cut ends inside some
// construct (a tag after its name, a space, a '/' or a '=', a reference, a
// comment, a CDATA section), so this walks the errors the end of the input
// can give, line numbers included.
TEST(SameAnswer, ProgramAndReferenceAgreeOnEveryCutOfASavedAnswer) {
  for (const std::filesystem::path& file : sampleAnswers()) {
    const std::string document = readFile(file);
    for (size_t size = 0; size < document.size(); ++size) {
      SCOPED_TRACE(file.string() + " cut at " + std::to_string(size));
      EXPECT_EQ("", DifferenceFromReference(document.substr(0, size)));
    }
  }
}

// Places where the program's reader takes short cuts: a field read in one
// step, a text kept as written beside one that is decoded, an end tag that
// differs from its start after a colon, a line feed right before a fault.
TEST(SameAnswer, ProgramAndReferenceAgreeWhereTheReaderTakesShortCuts) {
  const std::string_view documents[] = {
      "<r><row><subject>&amp;<![CDATA[&amp;]]></subject></row></r>",
      "<r><row><subject><![CDATA[&amp;]]>&amp;</subject></row></r>",
      "<r><row><body>a\r\n<![CDATA[\r\nb]]>&#13;</body></row></r>",
      "<r><row><id>&bad;</id></row></r>",
      "<r><row><id>&#x31;&#50;</id><received>&lt;\r</received></row></r>",
      "<r><row><subject><![CDATA[]]></subject></row></r>",
      "<r><row><subject><![CDATA[a]]><![CDATA[b]]></subject></row></r>",
      "<r><row><subject>a</subject ></row></r>",
      "<r><row><subject>a</subjectx></row></r>",
      "<r><row><subject>a</subjec></row></r>",
      "<r><row><p:id>1</p:id><id>2</p:id></row></r>",
      "<r><a:></b:></r>",
      "<r><a:x></a:></r>",
      "<r>\n]]></r>",
      "<r><row><id>\n]]></id></row></r>",
      "<r><row><id>1</id>\n<id>\n\n2x</id></row></r>",
  };
  for (const std::string_view document : documents) {
    SCOPED_TRACE(document);
    EXPECT_EQ("", DifferenceFromReference(document));
  }
}

// Rows read by the shape of the rows before them, which the program's
// decoder takes a row at a time, and rows that differ from that shape
// somewhere in them (then read on one tag at a time from there): after
// three rows of a shape, each of the others, then one of the shape again.
TEST(SameAnswer, ProgramAndReferenceAgreeOnRowsReadByTheShape) {
  const std::string_view shapes[] = {
      "<row><id>7</id><from>a&amp;b</from><subject>\xC3\xA9</subject>"
      "<body><![CDATA[x\r\ny]]></body><attachments>true</attachments>"
      "<received>2021</received></row>\n",
      "<row>\n <id> 8</id>\n <to>&#x41;\r\n</to>\n <bodytype/>\n"
      " <subject>s</subject>\n</row>",
      "<row><subject>a\r</subject><subject>&amp;lt;</subject><id>1</id>"
      "</row>",
      "<item><id>1</id><from>f</from></item>",
      "<response><id>1</id></response>",
  };
  const std::string_view others[] = {
      "<row><id>9</id></row>",
      "<row><id>&#x39;</id><from>a\rb</from><subject>&#10;</subject></row>",
      "<row><id>7</id><from>a&amp;b<x/>c</from><subject>d</subject></row>",
      "<row><id>7</id><from><![CDATA[c]]>d</from></row>",
      "<row><id>7</id><from><![CDATA[c\r]]></from><subject/></row>",
      "<row><id>7</id><from>a</from><extra>e</extra><subject>s</subject>"
      "</row>",
      "<row><id>7</id><from a='1'>a</from></row>",
      "<row><id>x</id><from>&bad;</from></row>",
      "<row><id>1</id><from>&bad;</from></row>",
      "<row><id>1</id><from>a</from><subject>b<![CDATA[]]></subject></row>",
      "<row><id>1</id><attachments>maybe</attachments></row>",
      "<row><id>1</id><from>&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;"
      "&lt;&lt;&lt;&lt;&lt;</from></row>",
      "<row><id>1</id><from>a</from></wrong>",
      "<row><id>1</id><from>a</from>",
  };
  for (const std::string_view shape : shapes) {
    std::string rows;
    for (int k = 0; k < 3; ++k) rows += shape;
    for (const std::string_view other : others) {
      const std::string document =
          "<r>\n" + rows + std::string(other) + std::string(shape) + "</r>";
      SCOPED_TRACE(document);
      EXPECT_EQ("", DifferenceFromReference(document));
    }
  }
}

}  // namespace
}  // namespace mxarc::reference
