#include "cli/naming.h"

#include <cstddef>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "text/utf8.h"

namespace mxarc::cli {
namespace {

enum class CharClass { kLower, kUpper, kDigit, kOther };

// Letters are classified by their ASCII case; other letters have no case of
// their own here and join the "other" class, which keeps names like "Über"
// in one piece rather than guessing a case mapping.
CharClass classify(char32_t c) {
  if (c >= 'a' && c <= 'z') return CharClass::kLower;
  if (c >= 'A' && c <= 'Z') return CharClass::kUpper;
  if (c >= '0' && c <= '9') return CharClass::kDigit;
  return CharClass::kOther;
}

bool isValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const text::DecodedChar c = text::DecodeUtf8(text, pos);
    if (!c.valid) return false;
    pos += c.length;
  }
  return true;
}

}  // namespace

std::string HyphenatedName(std::string_view field_name) {
  if (!isValidUtf8(field_name)) return LowerAscii(field_name);

  // Runs of characters of one class, as byte strings.
  std::vector<std::string> runs;
  CharClass last = CharClass::kOther;
  for (size_t pos = 0; pos < field_name.size();) {
    const text::DecodedChar c = text::DecodeUtf8(field_name, pos);
    const CharClass cls = classify(c.code_point);
    if (runs.empty() || cls != last) runs.emplace_back();
    runs.back().append(field_name.substr(pos, c.length));
    last = cls;
    pos += c.length;
  }

  // "HTTPServer" is the runs "HTTPS" and "erver"; the last capital belongs
  // to the lower-case word after it. Capitals are ASCII, so one byte moves.
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    if (runs[i].empty() || runs[i + 1].empty()) continue;
    if (classify(static_cast<unsigned char>(runs[i].front())) ==
            CharClass::kUpper &&
        classify(static_cast<unsigned char>(runs[i + 1].front())) ==
            CharClass::kLower) {
      runs[i + 1].insert(runs[i + 1].begin(), runs[i].back());
      runs[i].pop_back();
    }
  }

  std::string joined;
  for (const std::string& run : runs) {
    if (run.empty()) continue;
    if (!joined.empty()) joined += '-';
    joined += run;
  }
  return LowerAscii(joined);
}

}  // namespace mxarc::cli
