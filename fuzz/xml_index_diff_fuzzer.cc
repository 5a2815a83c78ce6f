// Holds every kernel of the reader's first stage to the plain twin of
// tests/xml/plain_index.h, on any bytes, which lie in a buffer of their exact
// size so that a read past the end shows: the same marks up to the same bad
// character, plain name runs ending where a byte loop says, texts known to be
// printable only where they are. Then the whole reader with every kernel,
// reading rows by an earlier row's shape, against the plain kernel reading
// one tag at a time: the same events, and the same fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "xml/index.h"
#include "xml/plain_index.h"
#include "xml/reader.h"

namespace {

using mxarc::xml::Index;
namespace plain = mxarc::xml::plain;

std::vector<Index::Kernel> kernels() {
  std::vector<Index::Kernel> all;
  for (const Index::Kernel kernel :
       {Index::Kernel::kPlain, Index::Kernel::kSse2, Index::Kernel::kAvx2}) {
    if (mxarc::xml::index_internal::Runs(kernel)) all.push_back(kernel);
  }
  return all;
}

void checkIndex(std::string_view document, Index::Kernel kernel) {
  const std::vector<size_t> expected = plain::plainMarks(document);
  Index index(document, kernel);
  size_t from = 0;
  for (const size_t mark : expected) {
    // Between two marks, the name runs and printable texts of the chunk
    // just indexed.
    const size_t got = index.Next(from);
    if (got != mark) std::abort();
    for (size_t i = from; i < mark; ++i) {
      size_t end = i;
      while (end < document.size() &&
             plain::isNameByte(static_cast<unsigned char>(document[end]))) {
        ++end;
      }
      if (mxarc::xml::PlainNameEnd(document.data(), i, document.size()) !=
          end) {
        std::abort();
      }
    }
    if (index.Printable(from, mark)) {
      for (size_t i = from; i < mark; ++i) {
        if (!plain::isPrintable(static_cast<unsigned char>(document[i]))) {
          std::abort();
        }
      }
    }
    from = mark + 1;
    if (!plain::isMark(static_cast<unsigned char>(document[mark]))) return;
  }
  if (index.Next(from) != document.size()) std::abort();
}

// Everything the reader hands out, in one string, texts with where they
// lie in the document.
class Recorder {
 public:
  explicit Recorder(std::string_view document) : document_(document) {}

  void StartElement(const mxarc::xml::Name& name, size_t content) {
    add("<", name.prefix, name.local, content);
  }
  bool EndElement(size_t content_end) {
    add(">", {}, {}, content_end);
    return true;
  }
  void CharData(std::string_view text, bool changed) {
    add(changed ? "T" : "t", text, {}, 0);
  }
  bool TextElement(const mxarc::xml::Name& name, std::string_view text,
                   bool printable, bool changed) {
    add(changed ? "R" : printable ? "P" : "p", name.local, text, 0);
    return true;
  }
  void Cdata(std::string_view text, bool changed) {
    add(changed ? "C" : "c", text, {}, 0);
  }
  void Comment(std::string_view body) { add("!", body, {}, 0); }
  void ProcInst(std::string_view target, std::string_view body) {
    add("?", target, body, 0);
  }
  void Directive(std::string_view body) { add("D", body, {}, 0); }

  std::string out;

 private:
  void add(std::string_view kind, std::string_view a, std::string_view b,
           size_t at) {
    out += kind;
    for (const std::string_view text : {a, b}) {
      if (!text.empty()) {
        out += std::to_string(text.data() - document_.data()) + "@";
      }
    }
    out += std::to_string(a.size()) + ":";
    out += a;
    out += std::to_string(b.size()) + ":";
    out += b;
    out += std::to_string(at) + ";";
  }

  std::string_view document_;
};

std::string read(std::string_view document, Index::Kernel kernel,
                 mxarc::xml::Reader::Rows rows) {
  mxarc::xml::Reader reader(document, kernel, rows);
  Recorder recorder(document);
  if (!reader.Read(recorder)) {
    recorder.out += "error: " + reader.error().message();
  }
  return recorder.out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  for (const Index::Kernel kernel : kernels()) checkIndex(document, kernel);
  using Rows = mxarc::xml::Reader::Rows;
  const std::string expected =
      read(document, Index::Kernel::kPlain, Rows::kOneByOne);
  for (const Index::Kernel kernel : kernels()) {
    if (read(document, kernel, Rows::kByShape) != expected) std::abort();
  }
  for (size_t i = 0; i <= size; ++i) {
    size_t end = i;
    while (end < size && document[end] != '&' && document[end] != '\r') ++end;
    if (mxarc::xml::FindEither(document.data(), i, size, '&', '\r') != end) {
      std::abort();
    }
  }
  return 0;
}
