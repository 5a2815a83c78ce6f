#include "plain_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/result_table.h"
#include "text/east_asian_mode.h"
#include "text/width.h"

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

// The rows of a long table, each of one line, of many lengths: they land at
// every place in the writer's buffer, some of them across its end.
std::vector<PlainRow> rowsOfManyLengths() {
  std::vector<PlainRow> rows;
  for (int64_t i = 0; i < 30000; ++i) {
    rows.push_back({i, repeated("x", static_cast<size_t>(i % 37)),
                    i % 5 == 0 ? "日本" : "t\tab"});
  }
  return rows;
}

// ResultTable, with the widths its rows hand over and its rows of one line
// written in one piece, gives the plain table's bytes for texts of every
// kind, in both modes.
TEST(PlainTable, AgreesWithResultTable) {
  const std::string long_plain = repeated("abcdefgh", 600);
  const std::string long_text = repeated("0123456789", 500);
  const std::string too_wide_to_keep = repeated("日本", 17000);
  const struct {
    std::string_view name;
    PlainTable table;
  } cases[] = {
      {"numbers at both ends",
       {{"N", "U"},
        {{std::numeric_limits<int64_t>::min(),
          std::numeric_limits<uint64_t>::max()},
         {std::numeric_limits<int64_t>::max(), uint64_t{0}},
         {int64_t{-1}, uint64_t{10}}},
        PlainRow{"Total:", int64_t{3}}}},
      {"every kind of text",
       {{"Plain", "Clean", "Cleaning"},
        {{"abc", "日本", "a\tb\rc"},
         {"", "Спасо", "\t"},
         {"x", "e\u0301\u200b", "\r\n"}},
        PlainRow{"ж", "\x1b[1mbold\x1b[0m", int64_t{3}}}},
      {"tabs and carriage returns, several in one row",
       {{"A", "B", "C"},
        {{repeated("a\t", 50), repeated("\t", 100), "x\ry\r\n"},
         {"a\tb", "\t\t\t\t\t\t\t\t\t\t", "x\ry\r\n"},
         {"\r", "no tab", repeated("\t", 100) + "end"},
         {"", "", ""}},
        std::nullopt}},
      {"several lines in data, header and footer",
       {{"Multi\nline", "H"},
        {{"one\ntwo\nthree", int64_t{1}},
         {"日\n本\n", "\x1b[31m\nred"},
         {"trailing\n", "x"}},
        PlainRow{"a\nb\nc", "d"}}},
      {"letters past ASCII on several lines",
       {{"ID", "Subject", "Note"},
        {{int64_t{1}, "one\ntwo\nthree", "x"},
         {int64_t{2}, "ends in a line feed\n", "\n\n"},
         {int64_t{3}, "Привет\nмир", "日本\n語"}},
        PlainRow{"total", int64_t{3}}}},
      {"header and footer upper-cased, measured as given",
       {{"straße", "äbc", "id"},
        {{"x", "y", int64_t{1}}},
        PlainRow{"total:", "ñ", int64_t{1}}}},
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
      {"ragged rows, a footer longer than the header",
       {{"A"},
        {{"x"}, {}, {"yy", int64_t{5}}, {"w", "v", "u"}, {int64_t{1}}},
        PlainRow{"f", "g"}}},
      {"a header longer than every row, rows of letters past ASCII",
       {{"A", "B", "C"},
        {{"\xC3\xA9", "x"}, {"ab", "\xE6\x97\xA5"}, {"y", "z"}},
        std::nullopt}},
      {"rows without header",
       {{}, {{"a", int64_t{1}}, {"bb", int64_t{-22}}}, std::nullopt}},
      {"columns wider than sixteen spaces of fill",
       {{"L", "R"},
        {{repeated("w", 40), int64_t{1}},
         {"n", std::numeric_limits<int64_t>::min()},
         {"", int64_t{2}}},
        std::nullopt}},
      {"a row too long for one piece",
       {{"L", "R"}, {{long_plain, "日"}, {"x", long_plain}}, std::nullopt}},
      {"rows too long for one piece, with tabs and letters past ASCII",
       {{"ID", "Text", "Wide"},
        {{int64_t{1}, long_text, "日本"},
         {int64_t{2}, "short", "Привет"},
         {int64_t{3}, long_text + "\t" + long_text, "x"}},
        std::nullopt}},
      {"a text too wide to keep its width",
       {{"W"}, {{too_wide_to_keep}, {"ab"}}, std::nullopt}},
      {"rows at every place in the writer's buffer",
       {{"ID", "Text", "More"}, rowsOfManyLengths(), PlainRow{"Total:", "3"}}},
      {"header only", {{"ID", "Received"}, {}, std::nullopt}},
      {"no columns", {{}, {{}, {}}, PlainRow{}}},
  };
  for (const auto& c : cases) {
    for (const EastAsianMode mode : {EastAsianMode::kOff, EastAsianMode::kOn}) {
      SCOPED_TRACE(std::string(c.name) +
                   (mode == EastAsianMode::kOn ? ", east asian" : ", narrow"));
      // Rows of plain texts straight from them, and cell by cell.
      const std::string expected = Render(c.table, mode);
      EXPECT_EQ(expected, PrintedByResultTable(c.table, mode, true));
      EXPECT_EQ(expected, PrintedByResultTable(c.table, mode, false));
    }
  }
}

// The widest line of `text` as it shows and whether it shows as it stands,
// by the plain rules.
CellSize plainSize(const std::string& text, EastAsianMode mode) {
  CellSize size;
  for (const std::string& line : Lines(CellText(text))) {
    size.widest = std::max(size.widest, Columns(line, mode));
  }
  size.as_it_stands = text.find_first_of("\t\r\n") == std::string::npos;
  return size;
}

// MeasureCell, which the commands' rows measure their texts with, against
// the plain rules, in both modes, with one meter for all texts as a table
// has: every text of two bytes, alone and with a carriage return between
// them, the texts of three that decide a sequence of three bytes, and texts of
// every length up to 12 with one byte of every value at every position and a
// last byte that starts or ends something (a sequence, an escape run, a line).
TEST(PlainTable, MeasuresCellsLikeMeasureCell) {
  for (const EastAsianMode mode : {EastAsianMode::kOff, EastAsianMode::kOn}) {
    text::WidthMeter meter(mode);
    const auto expectSame = [&](const std::string& text) {
      const CellSize expected = plainSize(text, mode);
      const CellSize size = MeasureCell(text, meter);
      if (size.widest == expected.widest &&
          size.as_it_stands == expected.as_it_stands) {
        return true;
      }
      ADD_FAILURE() << "mode " << (mode == EastAsianMode::kOn ? "on" : "off")
                    << ", text " << testing::PrintToString(text) << ": widest "
                    << size.widest << " (plain " << expected.widest
                    << "), as it stands " << size.as_it_stands << " (plain "
                    << expected.as_it_stands << ")";
      return false;
    };
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        const std::string text{static_cast<char>(first),
                               static_cast<char>(second)};
        if (!expectSame(text)) return;
        // The sequence a carriage return splits shows whole.
        const std::string split{static_cast<char>(first), '\r',
                                static_cast<char>(second)};
        if (!expectSame(split)) return;
      }
    }
    // Every lead byte with every second byte and a third at the edges of
    // the ranges that decide a sequence of three: overlong forms,
    // surrogates and sequences cut off among them.
    for (int lead = 0xC0; lead < 256; ++lead) {
      for (int second = 0; second < 256; ++second) {
        for (const char third : {'\x00', '\x7F', '\x80', '\x9F', '\xA0', '\xBF',
                                 '\xC0', '\xFF', '\r'}) {
          const std::string text{static_cast<char>(lead),
                                 static_cast<char>(second), third, 'a'};
          if (!expectSame(text)) return;
        }
      }
    }
    for (size_t size = 1; size <= 12; ++size) {
      for (int value = 0; value < 256; ++value) {
        for (size_t at = 0; at < size; ++at) {
          for (const char last :
               {'a', '\xC3', '\xE6', '\x1b', 'm', '\t', '\n', '\r', '\x80'}) {
            std::string text(size, 'a');
            text[size - 1] = last;
            text[at] = static_cast<char>(value);
            if (!expectSame(text)) return;
          }
        }
      }
    }
  }
}

// The bytes of `code_point` in UTF-8's pattern, surrogates included (which
// are then not valid UTF-8).
std::string utf8Pattern(char32_t code_point) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (code_point < 0x80) return std::string(1, byte(code_point));
  const char32_t low = 0x80 | (code_point & 0x3F);
  if (code_point < 0x800) {
    return {byte(0xC0 | code_point >> 6), byte(low)};
  }
  const char32_t middle = 0x80 | (code_point >> 6 & 0x3F);
  if (code_point < 0x10000) {
    return {byte(0xE0 | code_point >> 12), byte(middle), byte(low)};
  }
  return {byte(0xF0 | code_point >> 18), byte(0x80 | (code_point >> 12 & 0x3F)),
          byte(middle), byte(low)};
}

// Every code point, at the start of a text and after printable ASCII that
// MeasureCell counts by its length, in both modes, with one meter for all
// as a table has: MeasureCell, which decodes characters in place and keeps
// the widths it looked up, counts what the plain rules count.
TEST(PlainTable, MeasuresEveryCodePointLikeMeasureCell) {
  for (const EastAsianMode mode : {EastAsianMode::kOff, EastAsianMode::kOn}) {
    text::WidthMeter meter(mode);
    for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
      const std::string bytes = utf8Pattern(code_point);
      for (const size_t before : {size_t{0}, size_t{3}, size_t{9}}) {
        const std::string text = std::string(before, 'a') + bytes + "bcdefgh";
        if (MeasureCell(text, meter).widest != plainSize(text, mode).widest) {
          FAIL() << "code point " << static_cast<uint32_t>(code_point)
                 << " after " << before << " bytes, mode "
                 << (mode == EastAsianMode::kOn ? "on" : "off");
        }
      }
    }
  }
}

}  // namespace
}  // namespace mxarc::table::plain
