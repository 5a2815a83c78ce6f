// Reads the same bytes twice, searching text runs 16 bytes at a time and
// byte by byte, and requires the same tokens (kind, name, text and its
// form), the same depth and offset after each, and the same error. A third
// reader takes every element it can in one step (ReadTextElement), which
// must stand for exactly the tokens the plain reader gives there. The searches
// themselves are held against each other from every start in the input,
// which lies in a buffer of its exact size, so a read past the end shows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    if (mxarc::xml::FindNameEndBulk(p, i, n) !=
        mxarc::xml::FindNameEndScalar(p, i, n)) {
      std::abort();
    }
    for (const bool references : {false, true}) {
      if (mxarc::xml::FindChangeBulk(p, i, n, references) !=
          mxarc::xml::FindChangeScalar(p, i, n, references)) {
        std::abort();
      }
    }
  }
}

// The same token, its text at the same place in the document.
bool same(const Token& a, const Token& b) {
  return a.kind == b.kind && a.name.prefix == b.name.prefix &&
         a.name.local == b.name.local && a.text.data() == b.text.data() &&
         a.text.size() == b.text.size() && a.form == b.form;
}

// Reads `document` with one-step elements wherever they can be taken and
// plainly, and requires the same tokens, offsets and errors.
void checkTextElements(std::string_view document) {
  Tokenizer plain(document);
  Tokenizer stepping(document);
  Token expected;
  Token got;
  std::string_view element;
  const auto next = [&] {
    if (!plain.Read(&expected)) std::abort();
  };
  for (size_t calls = 0; calls <= document.size() + 2; ++calls) {
    const Tokenizer::Outcome outcome = stepping.ReadTextElement(&element, &got);
    if (outcome != Tokenizer::Outcome::kNotHere) {
      next();
      if (expected.kind != TokenKind::kStartElement ||
          !expected.name.prefix.empty() || expected.name.local != element) {
        std::abort();
      }
      if (outcome == Tokenizer::Outcome::kFailed) {
        if (plain.Read(&expected) ||
            plain.error().message() != stepping.error().message()) {
          std::abort();
        }
        return;
      }
      if (!got.text.empty()) {
        next();
        if (expected.kind != TokenKind::kCharData || !same(expected, got)) {
          std::abort();
        }
      }
      next();
      if (expected.kind != TokenKind::kEndElement ||
          expected.name.local != element ||
          plain.offset() != stepping.offset() ||
          plain.depth() != stepping.depth()) {
        std::abort();
      }
      continue;
    }
    const bool plain_ok = plain.Read(&expected);
    if (plain_ok != stepping.Read(&got)) std::abort();
    if (!plain_ok) {
      if (plain.error().message() != stepping.error().message()) std::abort();
      return;
    }
    if (!same(expected, got) || plain.offset() != stepping.offset()) {
      std::abort();
    }
    if (got.kind == TokenKind::kEndOfDocument) return;
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  checkSearches(p, size);

  const std::string_view document(p, size);
  checkTextElements(document);
  Tokenizer bulk(document, Tokenizer::Scanning::kBulk);
  Tokenizer scalar(document, Tokenizer::Scanning::kScalar);
  Token from_bulk;
  Token from_scalar;
  // No document of n bytes has more than n + 2 tokens.
  for (size_t calls = 0; calls <= size + 2; ++calls) {
    const bool bulk_ok = bulk.Read(&from_bulk);
    const bool scalar_ok = scalar.Read(&from_scalar);
    if (bulk_ok != scalar_ok) std::abort();
    if (!bulk_ok) {
      if (bulk.error().message() != scalar.error().message()) std::abort();
      return 0;
    }
    if (!same(from_bulk, from_scalar) || bulk.depth() != scalar.depth() ||
        bulk.offset() != scalar.offset()) {
      std::abort();
    }
    if (from_bulk.kind == TokenKind::kEndOfDocument) return 0;
  }
  std::abort();
}
