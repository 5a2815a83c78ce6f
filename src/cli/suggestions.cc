#include "cli/suggestions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/quote.h"
#include "text/utf8.h"

namespace mxarc::cli {
namespace {

std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const text::DecodedChar c = text::DecodeUtf8(text, pos);
    // An invalid byte stands for itself, so two different bad bytes differ.
    out.push_back(c.valid ? c.code_point
                          : 0x110000u + static_cast<unsigned char>(text[pos]));
    pos += c.length;
  }
  return out;
}

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b) {
  const std::vector<char32_t> x = codePoints(a);
  const std::vector<char32_t> y = codePoints(b);
  // One row of the classic table at a time.
  std::vector<size_t> row(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= y.size(); ++j) {
      const size_t above = row[j];
      const size_t substitute = diagonal + (x[i - 1] == y[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
      diagonal = above;
    }
  }
  return row[y.size()];
}

std::string WithSuggestions(std::string_view base, std::string_view offending,
                            const std::vector<std::string>& candidates) {
  std::vector<std::string> close;
  for (const std::string& candidate : candidates) {
    // A long offending text is never within distance 2 of a short candidate,
    // which spares the quadratic table for a megabyte argument.
    const size_t longer = std::max(candidate.size(), offending.size());
    const size_t shorter = std::min(candidate.size(), offending.size());
    const bool prefix = candidate.starts_with(offending);
    if (prefix ||
        (longer - shorter <= 8 && EditDistance(candidate, offending) <= 2)) {
      close.push_back(text::Quote(candidate));
    }
  }
  std::string message(base);
  if (close.size() == 1) {
    message += ", did you mean " + close.front() + "?";
  } else if (close.size() > 1) {
    message += ", did you mean one of ";
    for (size_t i = 0; i < close.size(); ++i) {
      if (i > 0) message += ", ";
      message += close[i];
    }
    message += "?";
  }
  return message;
}

}  // namespace mxarc::cli
