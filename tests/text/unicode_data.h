#ifndef MXARC_TESTS_TEXT_UNICODE_DATA_H_
#define MXARC_TESTS_TEXT_UNICODE_DATA_H_

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"

namespace mxarc::text {

// One line of a data file in tools/unicode: "first..last;value", or
// "code;value" for a single code point.
struct UnicodeDataLine {
  unsigned long first;
  unsigned long last;
  std::string value;
};

// The data lines of tools/unicode/`name`, read plainly and apart from the
// generator; comments and blank lines are left out. A file that cannot be
// read fails the current test.
inline std::vector<UnicodeDataLine> ReadUnicodeData(std::string_view name) {
  std::vector<UnicodeDataLine> out;
  std::ifstream in(std::string(MXARC_TEST_DATA_DIR) + "/../../tools/unicode/" +
                   std::string(name));
  EXPECT_TRUE(in.good()) << name;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t semicolon = line.find(';');
    const std::string span = line.substr(0, semicolon);
    const size_t dots = span.find("..");
    const unsigned long first = std::stoul(span.substr(0, dots), nullptr, 16);
    const unsigned long last =
        dots == std::string::npos
            ? first
            : std::stoul(span.substr(dots + 2), nullptr, 16);
    out.push_back({first, last, line.substr(semicolon + 1)});
  }
  return out;
}

}  // namespace mxarc::text

#endif  // MXARC_TESTS_TEXT_UNICODE_DATA_H_
