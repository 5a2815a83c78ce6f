// Reads any bytes to the end of the document or its first fault. The
// reader must hand out no more than two events per byte and a few more,
// every text and name a view inside the document, and must not read past
// its end: the input lies in a buffer of its exact size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "xml/reader.h"

namespace {

class Checker {
 public:
  explicit Checker(std::string_view document) : document_(document) {}

  void StartElement(const mxarc::xml::Name& name, size_t content) {
    inside(name.prefix);
    inside(name.local);
    if (content > document_.size()) std::abort();
    count();
  }
  bool EndElement(size_t content_end) {
    if (content_end > document_.size()) std::abort();
    count();
    return true;
  }
  void CharData(std::string_view text, bool /*changed*/) { inside(text); }
  bool TextElement(const mxarc::xml::Name& name, std::string_view text,
                   bool /*printable*/, bool /*changed*/) {
    inside(name.local);
    inside(text);
    count();
    return true;
  }
  void Cdata(std::string_view text, bool /*changed*/) { inside(text); }
  void Comment(std::string_view body) { inside(body); }
  void ProcInst(std::string_view target, std::string_view body) {
    inside(target);
    inside(body);
  }
  void Directive(std::string_view body) { inside(body); }

 private:
  void inside(std::string_view text) {
    if (text.empty()) return;
    if (text.data() < document_.data() ||
        text.data() + text.size() > document_.data() + document_.size()) {
      std::abort();
    }
    count();
  }
  void count() {
    if (++events_ > 2 * document_.size() + 4) std::abort();
  }

  std::string_view document_;
  size_t events_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  mxarc::xml::Reader reader(document);
  Checker checker(document);
  if (!reader.Read(checker) && !reader.failed()) std::abort();
  return 0;
}
