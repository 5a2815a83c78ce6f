#ifndef MXARC_XML_ERROR_TEXTS_H_
#define MXARC_XML_ERROR_TEXTS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace mxarc::xml {

// The reasons a document is rejected, as the user reads them after
// "XML syntax error on line N: ".
inline constexpr std::string_view kUnexpectedEof = "unexpected EOF";
inline constexpr std::string_view kUnexpectedEofInCdata =
    "unexpected EOF in CDATA section";
inline constexpr std::string_view kExpectedElementName =
    "expected element name after <";
inline constexpr std::string_view kExpectedEndElementName =
    "expected element name after </";
inline constexpr std::string_view kExpectedTargetName =
    "expected target name after <?";
inline constexpr std::string_view kExpectedAttributeName =
    "expected attribute name in element";
inline constexpr std::string_view kAttributeWithoutEquals =
    "attribute name without = in element";
inline constexpr std::string_view kMissingSpaceBeforeAttribute =
    "expected white space before attribute name in element";
inline constexpr std::string_view kUnquotedAttributeValue =
    "unquoted or missing attribute value in element";
inline constexpr std::string_view kLessThanInQuotedString =
    "unescaped < inside quoted string";
inline constexpr std::string_view kExpectedSlashGreater =
    "expected /> in element";
inline constexpr std::string_view kExpectedSpaceAfterTarget =
    "expected white space after target name in <?";
inline constexpr std::string_view kBadCommentStart =
    "invalid sequence <!- not part of <!--";
inline constexpr std::string_view kDoubleHyphenInComment =
    "invalid sequence \"--\" not allowed in comments";
inline constexpr std::string_view kBadCdataStart = "invalid <![ sequence";
inline constexpr std::string_view kCdataEndOutsideCdata =
    "unescaped ]]> not in CDATA section";
inline constexpr std::string_view kInvalidUtf8 = "invalid UTF-8";
inline constexpr std::string_view kMarkupDeclarationInElement =
    "markup declaration not allowed inside an element";
inline constexpr std::string_view kXmlDeclarationInElement =
    "XML declaration not allowed inside an element";

// "illegal character code U+0001": at least four upper-case hex digits.
std::string IllegalCharacterReason(char32_t code_point);

// "invalid character entity &foo;", or "&foo (no semicolon)" when the
// reference as written has no semicolon.
std::string InvalidEntityReason(std::string_view reference_as_written);

// "invalid XML name: 1a".
std::string InvalidNameReason(std::string_view name);

// "attribute a:x repeated in element <p:r>": the name as written, prefix
// included.
std::string RepeatedAttributeReason(std::string_view attribute,
                                    std::string_view element);

// "processing instruction target xMl is reserved": any case of "xml" but the
// XML declaration's own.
std::string ReservedTargetReason(std::string_view target);

// "invalid characters between </x and >".
std::string CharactersInEndTagReason(std::string_view local);

// "unexpected end element </x>": an end tag with no element open.
std::string UnexpectedEndElementReason(std::string_view local);

// "element <x> closed by </y>": the local names differ.
std::string MismatchedEndTagReason(std::string_view open_local,
                                   std::string_view end_local);

// "element <a:x> closed by </b:x>: namespace prefix \"a\" is not \"b\"": the
// local names agree but the prefixes differ.
std::string MismatchedPrefixReason(std::string_view open_prefix,
                                   std::string_view open_local,
                                   std::string_view end_prefix,
                                   std::string_view end_local);

// "XML syntax error on line N: reason".
Error SyntaxError(size_t line, std::string_view reason);

// The text for input that ends before any element starts.
inline constexpr std::string_view kNoElement = "EOF";

// xml: unsupported version "1.1"; only version 1.0 is supported
Error UnsupportedVersionError(std::string_view version);

// xml: unsupported encoding "ISO-8859-1"; only UTF-8 is supported
Error UnsupportedEncodingError(std::string_view encoding);

}  // namespace mxarc::xml

#endif  // MXARC_XML_ERROR_TEXTS_H_
