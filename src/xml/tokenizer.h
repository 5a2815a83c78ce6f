#ifndef MXARC_XML_TOKENIZER_H_
#define MXARC_XML_TOKENIZER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "xml/attribute_names.h"
#include "xml/markup.h"

namespace mxarc::xml {

enum class TokenKind {
  kStartElement,
  kEndElement,
  kCharData,
  kComment,
  kProcInst,
  kDirective,
  // The root element has ended; nothing after it is read.
  kEndOfDocument,
};

// A qualified name split at its first colon. `prefix` is empty for a name
// without one (and for names that start or end with the colon, which are
// kept whole in `local`).
struct Name {
  std::string_view prefix;
  std::string_view local;
};

// One piece of the document. The views point into the document.
struct Token {
  TokenKind kind = TokenKind::kEndOfDocument;
  // Start and end elements: the element's name. Processing instructions: the
  // target, in `local`.
  Name name;
  // Character data (a CDATA section comes as its own piece) and the body of
  // a comment, processing instruction or directive, as written.
  std::string_view text;
  // How `text` reads: kPlain, except for character data that references or
  // carriage returns change, which is checked but not replaced (see
  // ForEachDecodedPiece). So the reader builds no text of its own.
  TextForm form = TextForm::kPlain;
};

// A strict XML 1.0 pull reader over one UTF-8 document held in memory.
//
// Everything before the first start tag is handed out as it comes; the first
// start tag opens the root element, and the root's end tag is the last token
// before kEndOfDocument. The reader checks well-formedness up to that point:
// UTF-8 and the XML character range everywhere, names, matching end tags
// (prefix included), attributes (white space before each, names unique as
// written, quoted values; all read and dropped), the five predefined
// entities and numeric references, comments, CDATA sections and the XML
// declaration's version and encoding. Self-closing elements come as a start
// and an end token.
//
// Errors: "EOF" when the input ends before any start tag; the declaration
// errors; otherwise "XML syntax error on line N: reason". After an error the
// reader keeps returning it. The document must outlive the reader.
class Tokenizer {
 public:
  // How runs of text are searched for the next byte that matters: 16 bytes
  // at a time where the target allows (always on x86-64), or byte by byte.
  // Both read every document alike; kScalar is there so that tests can hold
  // the bulk search against the byte loop.
  enum class Scanning { kBulk, kScalar };

  explicit Tokenizer(std::string_view document,
                     Scanning scanning = Scanning::kBulk);

  // Reads the next token: fills *token and returns true, or returns false,
  // and error() says why. Once the root has ended, every call gives
  // kEndOfDocument; after an error, every call fails again with it.
  bool Read(Token* token);

  // Reads, when the input at the reading position is an element that holds
  // only text, "<name>text</name>" with a plain name (ASCII letters, digits,
  // '-', '.' and '_', starting with a letter or '_'; no prefix) and no
  // attributes or white space in its tags, all of it in one step: the name
  // and the text (as a kCharData token would carry it, empty for none). The
  // text may also be one CDATA section that is not empty,
  // "<name><![CDATA[text]]></name>". For anything else it reads nothing and
  // says kNotHere, and Read() goes on as ever. kFailed: the text holds a
  // fault, the one Read() would find there (*name is then the element's).
  // Only inside the root element.
  enum class Outcome { kRead, kNotHere, kFailed };
  Outcome ReadTextElement(std::string_view* name, Token* text);

  // The error after Read() returned false.
  const Error& error() const { return *error_; }

  // How many elements are open.
  size_t depth() const { return open_.size(); }

  // How many bytes of the document have been read.
  size_t offset() const { return pos_; }

 private:
  enum class TextMode { kCharData, kCdata, kAttribute };

  size_t findTextStop(size_t i) const;
  size_t findBodyStop(size_t i, char stop) const;
  bool fail(size_t pos, std::string_view reason);
  bool failEof();
  bool readName(Name* name, std::string_view* whole);
  bool skipChar(size_t* i);
  bool scanText(TextMode mode, char quote, Token* token, size_t plain_to = 0);
  bool failUnclosedText(TextMode mode);
  bool skipReference(size_t* i);
  size_t skipMultiByteRun(size_t i, size_t length) const;
  bool cdataEndAt(size_t i) const;
  bool readCharData(Token* token);
  bool readReference(size_t* i);
  bool readStartTag(Token* token);
  bool readTagRest(std::string_view whole, bool* attributes);
  bool readEndTag(Token* token);
  bool readProcInst(Token* token);
  bool readBang(Token* token);
  bool readComment(Token* token);
  bool readDirective(Token* token);
  bool checkDeclaration(std::string_view body);
  void skipSpace();

  std::string_view in_;
  size_t pos_ = 0;
  std::vector<Name> open_;
  AttributeNames attribute_names_;
  std::optional<Error> error_;
  bool root_seen_ = false;
  bool done_ = false;
  bool pending_end_ = false;
  bool bulk_ = true;
};

}  // namespace mxarc::xml

#endif  // MXARC_XML_TOKENIZER_H_
