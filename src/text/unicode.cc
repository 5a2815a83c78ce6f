/*
 * Classifies and case-maps single code points by binary search in static tables, and lower-cases
 * UTF-8 text on top of that. The range predicates share inRanges and the case functions share
 * mapped. Both searches need their tables in ascending order, or lower_bound may miss entries.
 */
#include "text/unicode.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace mxarc::text {
namespace {

// Both ends belong to the range.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

struct CaseMapping {
  char32_t from;
  char32_t to;
};

#include "text/unicode_tables.inc"

template <size_t N>
bool inRanges(const CodePointRange (&ranges)[N], char32_t code_point) {
  // Besides sparing the search, this makes sure that some range ends at or after the code point.
  if (code_point < ranges[0].first || code_point > ranges[N - 1].last) {
    return false;
  }
  // The first range that ends at or after the code point is the only one
  // that can hold it.
  const CodePointRange* it = std::lower_bound(
      std::begin(ranges), std::end(ranges), code_point,
      [](const CodePointRange& r, char32_t cp) { return r.last < cp; });
  return it != std::end(ranges) && it->first <= code_point;
}

// The mapping of `code_point` in `mappings`, or the code point itself.
template <size_t N>
char32_t mapped(const CaseMapping (&mappings)[N], char32_t code_point) {
  const CaseMapping* it = std::lower_bound(
      std::begin(mappings), std::end(mappings), code_point,
      [](const CaseMapping& m, char32_t cp) { return m.from < cp; });
  // lower_bound may stop at the next larger entry, so only an exact match counts as a mapping.
  if (it != std::end(mappings) && it->from == code_point) return it->to;
  return code_point;
}

}  // namespace

bool HasPrintableCategory(char32_t code_point) {
  return inRanges(kPrintableRanges, code_point);
}

bool IsZeroWidth(char32_t code_point) {
  return inRanges(kZeroWidthRanges, code_point);
}

bool IsAmbiguousWidth(char32_t code_point) {
  return inRanges(kAmbiguousWidthRanges, code_point);
}

bool IsWide(char32_t code_point) { return inRanges(kWideRanges, code_point); }

char32_t SimpleUpperCase(char32_t code_point) {
  if (code_point >= U'a' && code_point <= U'z') return code_point - 0x20;
  // The remaining ASCII characters map to themselves without a table search.
  if (code_point < 0x80) return code_point;
  return mapped(kUpperCaseMappings, code_point);
}

char32_t SimpleLowerCase(char32_t code_point) {
  if (code_point >= U'A' && code_point <= U'Z') return code_point + 0x20;
  if (code_point < 0x80) return code_point;
  return mapped(kLowerCaseMappings, code_point);
}

std::string LowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const DecodedChar c = DecodeUtf8(text, pos);
    if (c.valid) {
      // The length can change, so the reserved size is only an estimate: U+0130 takes two bytes,
      // its mapping "i" one.
      AppendUtf8(out, SimpleLowerCase(c.code_point));
    } else {
      // An invalid sequence has length 1, so exactly this byte is copied before the scan moves on.
      out += text[pos];
    }
    pos += c.length;
  }
  return out;
}

}  // namespace mxarc::text
