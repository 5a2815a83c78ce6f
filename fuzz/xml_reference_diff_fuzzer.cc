// Decodes every input as a message list and as message details twice: the
// way the program does (FromXML on bytes the record keeps) and with the
// plain reference reader of the tests. Both must give the same rows, field
// by field (bodies decoded), or the same error text, line number included.
//
// The mutator breaks answers where their markup is: at '<', '/', '>', '[',
// ']', '&' and ';', and most often at the start of an end tag, it deletes,
// doubles or replaces the byte; it cuts the input there or inserts a piece
// of markup; it wraps the text between two tags in a
// CDATA section, puts a value of interest there instead, or copies a run
// between two markup bytes elsewhere. Half the time it leaves the input to
// libFuzzer's own mutations.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "reference/same_answer.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

constexpr std::string_view kMarkupBytes = "<>/[]&;";

// Pieces of markup to put at a boundary.
constexpr std::string_view kPieces[] = {
    "<![CDATA[", "]]>",   "<!--",   "-->", "<?",  "?>",   "</",
    "/>",        "&amp;", "&#",     "&#x", ";",   "<",    ">",
    "\r\n",      "\r",    " a='1'", "\n",  "<x>", "</x>", "p:",
};

// Texts a field may hold.
constexpr std::string_view kValues[] = {
    "",    " 42 ",  "+7",     "-2147483648",   "2147483648", "4.0",  "TRUE",
    "yes", "&#10;", "a\r\nb", "<![CDATA[9]]>", " ",          "&lt;", "]]>",
};

class Mutation {
 public:
  Mutation(std::string text, unsigned seed)
      : text_(std::move(text)), random_(seed) {}

  // Applies one markup mutation; false when the text offers no place for it.
  bool Apply() {
    switch (pick(8)) {
      case 0:
        return atMarkup([this](size_t at) { text_.erase(at, 1); });
      case 1:
        return atMarkup([this](size_t at) { text_.insert(at, 1, text_[at]); });
      case 2:
        return atMarkup([this](size_t at) { text_[at] = replacement(); });
      case 7:
        return breakEndTag();
      case 3:
        return atMarkup([this](size_t at) { text_.resize(at + pick(2)); });
      case 4:
        return atMarkup([this](size_t at) {
          text_.insert(at + pick(2), kPieces[pick(std::size(kPieces))]);
        });
      case 5:
        return betweenTags();
      default:
        return splice();
    }
  }

  const std::string& Text() const { return text_; }

 private:
  size_t pick(size_t n) { return static_cast<size_t>(random_() % n); }

  std::vector<size_t> markupPositions() const {
    std::vector<size_t> positions;
    for (size_t i = 0; i < text_.size(); ++i) {
      if (kMarkupBytes.find(text_[i]) != std::string_view::npos) {
        positions.push_back(i);
      }
    }
    return positions;
  }

  template <typename Change>
  bool atMarkup(Change change) {
    const std::vector<size_t> positions = markupPositions();
    if (positions.empty()) return false;
    change(positions[pick(positions.size())]);
    return true;
  }

  char replacement() {
    constexpr std::string_view kOthers = "<>/[]&;!?-Q \n\r\"'=:x";
    if (pick(4) == 0) return static_cast<char>(pick(256));
    return kOthers[pick(kOthers.size())];
  }

  // The '<' or '/' of an end tag, where a field's text meets its end,
  // deleted, doubled or replaced.
  bool breakEndTag() {
    std::vector<size_t> starts;
    for (size_t i = text_.find("</"); i != std::string::npos;
         i = text_.find("</", i + 1)) {
      starts.push_back(i);
    }
    if (starts.empty()) return false;
    const size_t at = starts[pick(starts.size())] + pick(2);
    switch (pick(3)) {
      case 0:
        text_.erase(at, 1);
        break;
      case 1:
        text_.insert(at, 1, text_[at]);
        break;
      default:
        text_[at] = replacement();
        break;
    }
    return true;
  }

  // The text between a '>' and the next '<': wrapped in a CDATA section or
  // replaced by a value.
  bool betweenTags() {
    std::vector<size_t> closes;
    for (size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == '>') closes.push_back(i + 1);
    }
    if (closes.empty()) return false;
    const size_t start = closes[pick(closes.size())];
    size_t end = text_.find('<', start);
    if (end == std::string::npos) end = text_.size();
    if (pick(2) == 0) {
      text_.insert(end, "]]>");
      text_.insert(start, "<![CDATA[");
    } else {
      text_.replace(start, end - start, kValues[pick(std::size(kValues))]);
    }
    return true;
  }

  // A run from one markup byte to another, copied before a third.
  bool splice() {
    const std::vector<size_t> positions = markupPositions();
    if (positions.size() < 2) return false;
    size_t from = positions[pick(positions.size())];
    size_t to = positions[pick(positions.size())];
    if (from > to) std::swap(from, to);
    const std::string run = text_.substr(from, to + 1 - from);
    text_.insert(positions[pick(positions.size())], run);
    return true;
  }

  std::string text_;
  std::minstd_rand random_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const std::string difference =
      mxarc::reference::DifferenceFromReference(document);
  if (!difference.empty()) {
    std::fprintf(stderr, "the program and the reference differ:\n%s",
                 difference.c_str());
    std::abort();
  }
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size,
                                          size_t max_size, unsigned int seed) {
  if (seed % 2 == 0) return LLVMFuzzerMutate(data, size, max_size);
  Mutation mutation(std::string(reinterpret_cast<const char*>(data), size),
                    seed / 2);
  if (!mutation.Apply() || mutation.Text().size() > max_size) {
    return LLVMFuzzerMutate(data, size, max_size);
  }
  std::memcpy(data, mutation.Text().data(), mutation.Text().size());
  return mutation.Text().size();
}
