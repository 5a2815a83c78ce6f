#include "text/unicode.h"

#include <algorithm>
#include <iterator>

namespace mxarc::text {
namespace {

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
  if (code_point < 0x80) return code_point;
  const CaseMapping* it = std::lower_bound(
      std::begin(kUpperCaseMappings), std::end(kUpperCaseMappings), code_point,
      [](const CaseMapping& m, char32_t cp) { return m.from < cp; });
  if (it != std::end(kUpperCaseMappings) && it->from == code_point) {
    return it->to;
  }
  return code_point;
}

}  // namespace mxarc::text
