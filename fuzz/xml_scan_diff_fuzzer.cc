// Reads the same bytes three times, searching text runs 16 bytes at a time,
// byte by byte, and 16 at a time with changed texts rewritten in place in a
// copy of the bytes, and requires the same tokens (kind, name, text), the
// same depth and offset after each, and the same error. The searches
// themselves are held against each other from every start in the input,
// which lies in a buffer of its exact size, so a read past the end shows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xml/scan.h"
#include "xml/tokenizer.h"

namespace {

using mxarc::xml::Token;
using mxarc::xml::Tokenizer;
using mxarc::xml::TokenKind;

void checkSearches(const char* p, size_t n) {
  for (size_t i = 0; i <= n; ++i) {
    if (mxarc::xml::FindTextStopBulk(p, i, n) !=
        mxarc::xml::FindTextStopScalar(p, i, n)) {
      std::abort();
    }
    for (const char stop : {'-', '?'}) {
      if (mxarc::xml::FindBodyStopBulk(p, i, n, stop) !=
          mxarc::xml::FindBodyStopScalar(p, i, n, stop)) {
        std::abort();
      }
    }
  }
}

bool same(const Token& a, const Token& b) {
  return a.kind == b.kind && a.name.prefix == b.name.prefix &&
         a.name.local == b.name.local && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  checkSearches(p, size);

  const std::string_view document(p, size);
  Tokenizer bulk(document, Tokenizer::Scanning::kBulk);
  Tokenizer scalar(document, Tokenizer::Scanning::kScalar);
  std::string copy(document);
  Tokenizer rewriting = Tokenizer::Rewriting(
      copy, [&copy] { return copy.data(); }, Tokenizer::Scanning::kBulk);
  Token from_bulk;
  Token from_scalar;
  Token from_rewriting;
  // No document of n bytes has more than n + 2 tokens.
  for (size_t calls = 0; calls <= size + 2; ++calls) {
    const bool bulk_ok = bulk.Read(&from_bulk);
    const bool scalar_ok = scalar.Read(&from_scalar);
    const bool rewriting_ok = rewriting.Read(&from_rewriting);
    if (bulk_ok != scalar_ok || bulk_ok != rewriting_ok) std::abort();
    if (!bulk_ok) {
      if (bulk.error().message() != scalar.error().message() ||
          bulk.error().message() != rewriting.error().message()) {
        std::abort();
      }
      return 0;
    }
    if (!same(from_bulk, from_scalar) || bulk.depth() != scalar.depth() ||
        bulk.offset() != scalar.offset()) {
      std::abort();
    }
    if (!same(from_bulk, from_rewriting) || bulk.depth() != rewriting.depth() ||
        bulk.offset() != rewriting.offset()) {
      std::abort();
    }
    if (from_bulk.kind == TokenKind::kEndOfDocument) return 0;
  }
  std::abort();
}
