/*
 * Turns a command tree into help text, first as a list of lines and only at the end as console
 * output. HelpScreen adds usage, help, flags and commands in that order through one LineWriter,
 * and indented writers append to the same list. TwoColumns is the exception: WrapText fills a
 * scratch list for each row, which is then joined to the left column. Text widths count decoded
 * characters, so padding is worked out from those counts and not from byte sizes.
 */
#include "cli/help.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace mxarc::cli {
namespace {

// Each step moves on by the length DecodeUtf8 reports, so a curly quote of three bytes counts as
// one. The loop ends only if that length is at least 1.
int charCount(std::string_view text) {
  int count = 0;
  for (size_t pos = 0; pos < text.size(); ++count) {
    pos += text::DecodeUtf8(text, pos).length;
  }
  return count;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

bool isBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), isSpace);
}

size_t indentOf(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && isSpace(line[n])) ++n;
  return n;
}

// Works from left to right and uses up both characters of a pair, so three backquotes give one
// quotation mark and one backquote.
std::string replacePairs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (i + 1 < text.size() && text[i] == '`' && text[i + 1] == '`') {
      out += "\u201C";
      ++i;
    } else if (i + 1 < text.size() && text[i] == '\'' && text[i + 1] == '\'') {
      out += "\u201D";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The pieces are views into the text, which must outlive them. An empty text gives one empty line,
// and a final line feed gives an empty last line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Fills greedily: at width 10, words of 5, 4 and 5 characters give a line of 5 + 1 + 4 = 10 and
// then a second line. An empty line marks the first word, which holds because appendWords adds no
// empty words.
void fillWords(LineWriter& writer, const std::vector<std::string_view>& words) {
  std::string line;
  int length = 0;
  for (const std::string_view word : words) {
    const int word_length = charCount(word);
    if (line.empty()) {
      line = word;
      length = word_length;
    } else if (length + 1 + word_length <= writer.width()) {
      line += ' ';
      line += word;
      length += 1 + word_length;
    } else {
      writer.Add(line);
      line = word;
      length = word_length;
    }
  }
  if (!line.empty()) writer.Add(line);
}

void appendWords(std::string_view line, std::vector<std::string_view>& words) {
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && isSpace(line[pos])) ++pos;
    const size_t start = pos;
    while (pos < line.size() && !isSpace(line[pos])) ++pos;
    if (pos > start) words.push_back(line.substr(start, pos - start));
  }
}

bool hasChildren(const Node& node) { return !node.Children.empty(); }

// The names of the commands on `path` (the node's path below the
// application), joined by spaces. The caller adds " <command>" for a node
// with subcommands. No flag of ours is required, so none is listed.
std::string usageSummary(const std::vector<const Node*>& path) {
  std::string summary;
  for (const Node* node : path) {
    if (!summary.empty()) summary += ' ';
    summary += node->Name;
  }
  return summary;
}

std::string flagLeft(const Flag& flag, bool shorts_present) {
  std::string left;
  if (!flag.Short.empty()) {
    left = "-" + flag.Short + ", --" + flag.Name;
  } else if (shorts_present) {
    // Four spaces take the place of a one-letter short form such as "-h, ", which lines up the
    // long names.
    left = "    --" + flag.Name;
  } else {
    left = "--" + flag.Name;
  }
  if (flag.Kind != FlagKind::kSwitch) left += "=" + flag.Placeholder;
  return left;
}

void flagsSection(LineWriter& writer, const std::vector<const Node*>& nodes) {
  // The flags are gathered before any row is built, because one short name on a later node changes
  // the left text of earlier rows too. A node with only hidden flags adds no group and so no
  // separating empty row.
  std::vector<std::vector<const Flag*>> groups;
  bool shorts_present = false;
  for (const Node* node : nodes) {
    std::vector<const Flag*> group;
    for (const Flag& flag : node->Flags) {
      if (flag.Hidden == Visibility::kHidden) continue;
      group.push_back(&flag);
      if (!flag.Short.empty()) shorts_present = true;
    }
    if (!group.empty()) groups.push_back(std::move(group));
  }
  if (groups.empty()) return;
  std::vector<HelpRow> rows;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) rows.push_back(HelpRow{});
    for (const Flag* flag : groups[i]) {
      rows.push_back(HelpRow{flagLeft(*flag, shorts_present), flag->Help});
    }
  }
  writer.Add("");
  writer.Add("Flags:");
  LineWriter table = writer.Indented();
  TwoColumns(table, rows);
}

// Leaf commands below `node`, depth first, hidden ones left out with
// everything below them; each with its path from the application.
void collectLeaves(const Node& node, std::vector<const Node*>& path,
                   std::vector<std::vector<const Node*>>& leaves) {
  for (const Node& child : node.Children) {
    if (child.Hidden == Visibility::kHidden) continue;
    // One path is shared by the whole walk, so each push needs its pop; a leaf stores a copy of
    // it.
    path.push_back(&child);
    if (hasChildren(child)) {
      collectLeaves(child, path, leaves);
    } else {
      leaves.push_back(path);
    }
    path.pop_back();
  }
}

// Returns whether any command was listed.
bool commandsSection(LineWriter& writer, const Node& node,
                     std::vector<const Node*> path) {
  std::vector<std::vector<const Node*>> leaves;
  // The leaves start from the path already entered, so on the screen for "message" a leaf "view"
  // is listed as "message view".
  collectLeaves(node, path, leaves);
  if (leaves.empty()) return false;
  writer.Add("");
  writer.Add("Commands:");
  LineWriter list = writer.Indented();
  for (size_t i = 0; i < leaves.size(); ++i) {
    list.Add(usageSummary(leaves[i]));
    if (!leaves[i].back()->Help.empty()) {
      LineWriter help = list.Indented();
      WrapText(help, leaves[i].back()->Help);
    }
    if (i + 1 < leaves.size()) list.Add("");
  }
  return true;
}

}  // namespace

LineWriter::LineWriter(std::vector<std::string>& lines, int width)
    : lines_(&lines), width_(width) {}

LineWriter LineWriter::Indented() const {
  // Indent and width change together, so a full line still ends at the same column: 2 + 78 is 80.
  LineWriter inner(*lines_, width_ - 2);
  inner.indent_ = indent_ + "  ";
  return inner;
}

void LineWriter::Add(std::string_view text) {
  std::string line = indent_;
  line.append(text);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  lines_->push_back(std::move(line));
}

void WrapText(LineWriter& writer, std::string_view text,
              std::string_view block_prefix) {
  // The views in lines, words and block point into this string, so it must live until the last
  // flush. Replacing first also lets the filling count the final characters.
  const std::string replaced = replacePairs(text);
  std::vector<std::string_view> lines = splitLines(replaced);
  while (!lines.empty() && isBlank(lines.front())) lines.erase(lines.begin());
  while (!lines.empty() && isBlank(lines.back())) lines.pop_back();
  if (lines.empty()) return;

  size_t least = std::string_view::npos;
  for (const std::string_view line : lines) {
    if (!isBlank(line)) least = std::min(least, indentOf(line));
  }

  // At most one of paragraph and block is open at a time: starting either one ends the other
  // first, and that keeps the output in text order.
  bool first_block = true;
  bool in_paragraph = false;
  std::vector<std::string_view> words;
  std::vector<std::string_view> block;
  const auto endParagraph = [&] {
    if (in_paragraph) fillWords(writer, words);
    words.clear();
    in_paragraph = false;
  };
  // A kept block loses only the indent its lines share.
  const auto endBlock = [&] {
    if (block.empty()) return;
    size_t shared = std::string_view::npos;
    for (const std::string_view line : block) {
      shared = std::min(shared, indentOf(line));
    }
    for (const std::string_view line : block) {
      std::string kept(block_prefix);
      kept.append(line.substr(shared));
      writer.Add(kept);
    }
    block.clear();
  };
  const auto startBlock = [&] {
    // The gap comes before a block, not after it, so several empty lines in the text shrink to one
    // and none trails at the end.
    if (!first_block) writer.Add("");
    first_block = false;
  };
  for (const std::string_view line : lines) {
    if (isBlank(line)) {
      endParagraph();
      endBlock();
      continue;
    }
    if (indentOf(line) > least) {
      if (block.empty()) {
        endParagraph();
        startBlock();
      }
      block.push_back(line);
      continue;
    }
    if (!in_paragraph) {
      endBlock();
      startBlock();
      in_paragraph = true;
    }
    appendWords(line, words);
  }
  endParagraph();
  endBlock();
}

void TwoColumns(LineWriter& writer, const std::vector<HelpRow>& rows) {
  // At width 78 the product gives 29, so the floor of 30 applies and a left text of 29 characters
  // still shares its line.
  const int limit = std::max(writer.width() * 375 / 1000, 30);
  int column = 0;
  for (const HelpRow& row : rows) {
    const int length = charCount(row.Left);
    if (length < limit) column = std::max(column, length);
  }
  const std::string gap(static_cast<size_t>(column) + 4, ' ');
  for (const HelpRow& row : rows) {
    if (row.Left.empty() && row.Help.empty()) {
      writer.Add("");
      continue;
    }
    std::vector<std::string> help_lines;
    LineWriter help(help_lines, writer.width() - column - 4);
    WrapText(help, row.Help, "  ");
    // Keeps help_lines[0] valid for a row without help.
    if (help_lines.empty()) help_lines.emplace_back();
    const int length = charCount(row.Left);
    size_t next = 0;
    if (length < limit) {
      std::string first = row.Left;
      // With a column of 12, "--limit=INT" has 11 characters and gets 1 + 4 = 5 spaces.
      first.append(static_cast<size_t>(column - length) + 4, ' ');
      first += help_lines[0];
      writer.Add(first);
      next = 1;
    } else {
      writer.Add(row.Left);
    }
    for (; next < help_lines.size(); ++next) writer.Add(gap + help_lines[next]);
  }
}

std::vector<std::string> HelpScreen(const Node& app,
                                    const std::vector<const Node*>& path) {
  std::vector<std::string> lines;
  LineWriter writer(lines);
  const Node& shown = path.empty() ? app : *path.back();
  std::string summary = usageSummary(path);
  if (hasChildren(shown)) summary += " <command>";
  if (path.empty()) {
    writer.Add("Usage: " + app.Name + summary);
  } else {
    writer.Add("Usage: " + app.Name + " " + summary);
  }
  if (!shown.Help.empty()) {
    writer.Add("");
    WrapText(writer, shown.Help);
  }
  // The application comes first, then each command on the path, so flags set higher up are shown
  // along with the selected command's own.
  std::vector<const Node*> nodes{&app};
  nodes.insert(nodes.end(), path.begin(), path.end());
  flagsSection(writer, nodes);
  const bool listed = commandsSection(writer, shown, path);
  if (path.empty() && listed) {
    writer.Add("");
    writer.Add("Run \"" + app.Name +
               " <command> --help\" for more information on a command.");
  }
  return lines;
}

Result<void> WriteLines(platform::Console& console,
                        const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    Result<void> written = console.Write(platform::Stream::kOut, line + "\n");
    if (!written.ok()) return written;
  }
  return {};
}

}  // namespace mxarc::cli
