#ifndef MXARC_TESTS_TABLE_PLAIN_TABLE_H_
#define MXARC_TESTS_TABLE_PLAIN_TABLE_H_

// A result table written the plain way, straight from the rules of the
// table format: whole strings, one code point at a time, every width worked
// out where it is needed and nothing kept. ResultTable's layout is held to
// the same bytes by tests/table/plain_table_test.cc and by
// fuzz/result_table_diff_fuzzer.cc. Only the Unicode tables are shared.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cell_rows.h"
#include "table/result_table.h"
#include "text/east_asian_mode.h"
#include "text/unicode.h"

namespace mxarc::table::plain {

// A cell value: a text or an integer.
using PlainCell = std::variant<std::string, int64_t, uint64_t>;
using PlainRow = std::vector<PlainCell>;

struct PlainTable {
  PlainRow header;
  std::vector<PlainRow> rows;
  std::optional<PlainRow> footer;
};

// One character of a text: a code point of valid UTF-8, or a byte that is
// not part of a valid sequence (then U+FFFD, one byte long).
struct PlainChar {
  char32_t code_point;
  size_t length;
  bool valid;
};

inline PlainChar DecodeAt(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};
  size_t length = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    least = 0x10000;
  }
  const PlainChar bad{0xFFFD, 1, false};
  if (length == 0 || pos + length > text.size()) return bad;
  char32_t code_point = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return bad;
    code_point = code_point << 6 | (byte(pos + i) & 0x3F);
  }
  // Overlong forms, surrogates and anything past the last code point.
  if (code_point < least || (code_point >= 0xD800 && code_point <= 0xDFFF) ||
      code_point > 0x10FFFF) {
    return bad;
  }
  return {code_point, length, true};
}

inline std::string Encode(char32_t code_point) {
  std::string out;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | code_point >> 6);
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | code_point >> 12);
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code_point >> 18);
    out += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

// The end of the escape run that starts at `pos` (an ESC): just past the
// next "m", or the end of the text.
inline size_t EscapeRunEnd(std::string_view text, size_t pos) {
  for (size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] == 'm') return i + 1;
  }
  return text.size();
}

// Zero for the non-printing and combining code points and the ten brackets,
// then two for ambiguous ones in East Asian mode, two for wide and
// fullwidth ones, one for the rest.
inline size_t CodePointColumns(char32_t code_point, text::EastAsianMode mode) {
  if (text::IsZeroWidth(code_point)) return 0;
  if (mode == text::EastAsianMode::kOn && text::IsAmbiguousWidth(code_point)) {
    return 2;
  }
  return text::IsWide(code_point) ? 2 : 1;
}

inline size_t Columns(std::string_view line, text::EastAsianMode mode) {
  size_t columns = 0;
  size_t pos = 0;
  while (pos < line.size()) {
    if (line[pos] == '\x1b') {
      pos = EscapeRunEnd(line, pos);
      continue;
    }
    const PlainChar c = DecodeAt(line, pos);
    columns += CodePointColumns(c.code_point, mode);
    pos += c.length;
  }
  return columns;
}

inline std::string UpperCased(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '\x1b') {
      const size_t end = EscapeRunEnd(text, pos);
      out += text.substr(pos, end - pos);
      pos = end;
      continue;
    }
    const PlainChar c = DecodeAt(text, pos);
    if (c.valid) {
      out += Encode(text::SimpleUpperCase(c.code_point));
    } else {
      out += text[pos];
    }
    pos += c.length;
  }
  return out;
}

// The text a cell shows: an integer in decimal; a text with each tab as
// four spaces and without carriage returns.
inline std::string CellText(const PlainCell& cell) {
  if (const auto* signed_number = std::get_if<int64_t>(&cell)) {
    return std::to_string(*signed_number);
  }
  if (const auto* unsigned_number = std::get_if<uint64_t>(&cell)) {
    return std::to_string(*unsigned_number);
  }
  std::string out;
  for (const char c : std::get<std::string>(cell)) {
    if (c == '\t') {
      out += "    ";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (const char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// The table's bytes: every line followed by a line feed, or nothing for a
// table without columns.
inline std::string Render(const PlainTable& table, text::EastAsianMode mode) {
  std::vector<const PlainRow*> all{&table.header};
  for (const PlainRow& row : table.rows) all.push_back(&row);
  if (table.footer) all.push_back(&*table.footer);

  size_t columns = 0;
  for (const PlainRow* row : all) columns = std::max(columns, row->size());
  if (columns == 0) return "";

  std::vector<bool> numeric(columns, true);
  for (const PlainRow& row : table.rows) {
    for (size_t j = 0; j < row.size(); ++j) {
      if (std::holds_alternative<std::string>(row[j])) numeric[j] = false;
    }
  }

  // Every row's texts, short rows filled with empty ones.
  std::vector<std::vector<std::string>> texts;
  for (const PlainRow* row : all) {
    std::vector<std::string> cells(columns);
    for (size_t j = 0; j < row->size(); ++j) cells[j] = CellText((*row)[j]);
    texts.push_back(cells);
  }
  std::vector<size_t> widths(columns, 0);
  for (const std::vector<std::string>& cells : texts) {
    for (size_t j = 0; j < columns; ++j) {
      for (const std::string& line : Lines(cells[j])) {
        widths[j] = std::max(widths[j], Columns(line, mode));
      }
    }
  }

  std::string rule = "+";
  for (const size_t width : widths) rule += std::string(width + 2, '-') + "+";

  const auto contentLines = [&](const std::vector<std::string>& cells,
                                bool heading) {
    std::vector<std::vector<std::string>> measured;
    std::vector<std::vector<std::string>> shown;
    size_t height = 1;
    for (const std::string& cell : cells) {
      measured.push_back(Lines(cell));
      shown.push_back(Lines(heading ? UpperCased(cell) : cell));
      height = std::max(height, measured.back().size());
    }
    std::vector<std::string> lines;
    for (size_t i = 0; i < height; ++i) {
      std::string line = "|";
      for (size_t j = 0; j < columns; ++j) {
        const bool has_line = i < measured[j].size();
        const std::string text = has_line ? shown[j][i] : "";
        const size_t width = has_line ? Columns(measured[j][i], mode) : 0;
        const std::string fill(widths[j] > width ? widths[j] - width : 0, ' ');
        line += " ";
        line += numeric[j] ? fill + text : text + fill;
        line += " |";
      }
      lines.push_back(line);
    }
    return lines;
  };

  std::vector<std::string> lines{rule};
  for (std::string& line : contentLines(texts.front(), true)) {
    lines.push_back(line);
  }
  lines.push_back(rule);
  for (size_t i = 0; i < table.rows.size(); ++i) {
    for (std::string& line : contentLines(texts[1 + i], false)) {
      lines.push_back(line);
    }
  }
  if (table.footer) {
    lines.push_back(rule);
    for (std::string& line : contentLines(texts.back(), true)) {
      lines.push_back(line);
    }
  }
  lines.push_back(rule);

  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The same table printed by ResultTable, its data rows handed over by
// CellRows the way the commands hand theirs: telling which rows are plain
// texts, or not (see CellRows).
inline std::string PrintedByResultTable(const PlainTable& table,
                                        text::EastAsianMode mode,
                                        bool tells_plain = true) {
  ResultTable out(mode);
  SetHeading(out, Heading::kHeader, table.header);
  if (table.footer) SetHeading(out, Heading::kFooter, *table.footer);
  return Printed(out, table.rows, tells_plain);
}

}  // namespace mxarc::table::plain

#endif  // MXARC_TESTS_TABLE_PLAIN_TABLE_H_
