// Reads any bytes token by token to the end of the document or the first
// error. Each call must consume input or end the document, and an error,
// once returned, must be returned again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xml/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using mxarc::xml::TokenKind;
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  mxarc::xml::Tokenizer tokenizer(document);
  // No document of n bytes has more than n + 2 tokens (a self-closing
  // element gives two tokens for its three or more bytes, and the end of
  // the document one more).
  mxarc::xml::Token token;
  for (size_t calls = 0; calls <= size + 2; ++calls) {
    if (!tokenizer.Read(&token)) {
      const std::string first = tokenizer.error().message();
      if (tokenizer.Read(&token) || tokenizer.error().message() != first) {
        std::abort();
      }
      return 0;
    }
    if (token.kind == TokenKind::kEndOfDocument) return 0;
  }
  std::abort();
}
