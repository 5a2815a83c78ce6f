#ifndef MXARC_TESTS_HOSTILE_ONE_ROW_ANSWER_H_
#define MXARC_TESTS_HOSTILE_ONE_ROW_ANSWER_H_

#include <string_view>

namespace mxarc::hostile {

// The service's answer with one row, as the test server sends it.
inline constexpr std::string_view kOneRowDocument =
    "<response>\n<row><id>7</id><received>now</received></row>\n</response>\n";

// What `list` prints for a one-row answer (id 7, received "now") after the
// banner, however that answer was written.
inline constexpr std::string_view kOneRowTable =
    R"(+--------+----------+
|     ID | RECEIVED |
+--------+----------+
|      7 | now      |
+--------+----------+
| TOTAL: | 1        |
+--------+----------+
)";

}  // namespace mxarc::hostile

#endif  // MXARC_TESTS_HOSTILE_ONE_ROW_ANSWER_H_
