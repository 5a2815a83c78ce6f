#include "plain_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/result_table.h"
#include "text/east_asian_mode.h"

namespace mxarc::table::plain {
namespace {

using text::EastAsianMode;

std::string repeated(std::string_view piece, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// The plain table itself, on tables whose bytes are written out by hand.
TEST(PlainTable, WritesTheTablesOfTheCommands) {
  struct Case {
    std::string_view name;
    PlainTable table;
    std::string_view expected;
  };
  const PlainRow view_header = {"ID",      "From",        "To",
                                "Subject", "Attachments", "Received"};
  const Case cases[] = {
      {"list",
       {{"ID", "Received"},
        {{int64_t{7}, "2021-10-04 09:15"},
         {int64_t{12345}, "2021-10-05 17:42:09"}},
        PlainRow{"Total:", int64_t{2}}},
       R"(+--------+---------------------+
|     ID | RECEIVED            |
+--------+---------------------+
|      7 | 2021-10-04 09:15    |
|  12345 | 2021-10-05 17:42:09 |
+--------+---------------------+
| TOTAL: | 2                   |
+--------+---------------------+
)"},
      {"empty list",
       {{"ID", "Received"}, {}, PlainRow{"Total:", int64_t{0}}},
       R"(+--------+----------+
|     ID | RECEIVED |
+--------+----------+
+--------+----------+
| TOTAL: |        0 |
+--------+----------+
)"},
      {"view with a line break",
       {view_header,
        {{int64_t{42}, "sender-1", "recipient-1",
          "Quarterly report\r\nfor review", "No", "2021-10-04 09:15"}},
        std::nullopt},
       R"(+----+----------+-------------+------------------+-------------+------------------+
| ID | FROM     | TO          | SUBJECT          | ATTACHMENTS | RECEIVED         |
+----+----------+-------------+------------------+-------------+------------------+
| 42 | sender-1 | recipient-1 | Quarterly report | No          | 2021-10-04 09:15 |
|    |          |             | for review       |             |                  |
+----+----------+-------------+------------------+-------------+------------------+
)"},
      {"empty view",
       {view_header, {}, std::nullopt},
       R"(+----+------+----+---------+-------------+----------+
| ID | FROM | TO | SUBJECT | ATTACHMENTS | RECEIVED |
+----+------+----+---------+-------------+----------+
+----+------+----+---------+-------------+----------+
)"},
      {"wide, combining and tabbed texts",
       {{"Text"}, {{"日本語"}, {"e\u0301"}, {"a\tb"}}, std::nullopt},
       R"(+--------+
| TEXT   |
+--------+
| 日本語 |
| e)"
       "\u0301"
       R"(      |
| a    b |
+--------+
)"},
      {"no columns", {{}, {}, std::nullopt}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Render(c.table, EastAsianMode::kOff));
  }
}

TEST(PlainTable, CountsAmbiguousLettersTwiceInEastAsianMode) {
  const PlainTable table{{"Ж"}, {{"Спасо"}}, std::nullopt};
  EXPECT_EQ("+-------+\n| Ж     |\n+-------+\n| Спасо |\n+-------+\n",
            Render(table, EastAsianMode::kOff));
  EXPECT_EQ(
      "+------------+\n| Ж         |\n+------------+\n| Спасо |\n"
      "+------------+\n",
      Render(table, EastAsianMode::kOn));
}

// ResultTable, with its kept kinds and widths and its one-piece rows, gives
// the plain table's bytes for texts of every kind, in both modes, whether
// its rows are kept (copied or borrowed) or come from a source.
TEST(PlainTable, AgreesWithResultTable) {
  const std::string long_plain = repeated("abcdefgh", 600);
  const std::string too_wide_to_keep = repeated("日本", 17000);
  const struct {
    std::string_view name;
    PlainTable table;
  } cases[] = {
      {"numbers at both ends",
       {{"N", "U"},
        {{std::numeric_limits<int64_t>::min(),
          std::numeric_limits<uint64_t>::max()},
         {int64_t{-1}, uint64_t{0}}},
        PlainRow{"Total:", int64_t{2}}}},
      {"every kind of text",
       {{"Plain", "Clean", "Cleaning"},
        {{"abc", "日本", "a\tb\rc"},
         {"", "Спасо", "\t"},
         {"x", "e\u0301\u200b", "\r\n"}},
        PlainRow{"ж", "\x1b[1mbold\x1b[0m", int64_t{3}}}},
      {"several lines in data, header and footer",
       {{"Multi\nline", "H"},
        {{"one\ntwo\nthree", int64_t{1}},
         {"日\n本\n", "\x1b[31m\nred"},
         {"trailing\n", "x"}},
        PlainRow{"a\nb\nc", "d"}}},
      {"escape runs, finished and not",
       {{"\x1b[1mhead", "tail\x1b"},
        {{"\x1b[1mab\x1b[0m", "\x1bxyz"}, {"a\x1b", "m\x1b\nm"}},
        std::nullopt}},
      {"invalid UTF-8",
       {{"\xff", "\xc3("},
        {{"\xe3\x81", "\xed\xa0\x80"}, {"\xf4\x90\x80\x80", "\xc0\xaf"}},
        std::nullopt}},
      {"short and long rows",
       {{"A"}, {{}, {"b", "c", int64_t{4}}, {"d"}}, PlainRow{}}},
      {"a row too long for one piece",
       {{"L", "R"}, {{long_plain, "日"}, {"x", long_plain}}, std::nullopt}},
      {"a text too wide to keep its width",
       {{"W"}, {{too_wide_to_keep}, {"ab"}}, std::nullopt}},
      {"header only", {{"ID", "Received"}, {}, std::nullopt}},
      {"no columns", {{}, {{}, {}}, PlainRow{}}},
  };
  for (const auto& c : cases) {
    for (const EastAsianMode mode : {EastAsianMode::kOff, EastAsianMode::kOn}) {
      SCOPED_TRACE(std::string(c.name) +
                   (mode == EastAsianMode::kOn ? ", east asian" : ", narrow"));
      const std::string expected = Render(c.table, mode);
      EXPECT_EQ(expected, StoredTable(c.table, mode, false).Render());
      EXPECT_EQ(expected, StoredTable(c.table, mode, true).Render());
      EXPECT_EQ(expected, RenderFromSource(c.table, mode));
    }
  }
}

}  // namespace
}  // namespace mxarc::table::plain
