#ifndef MXARC_CLI_HELP_H_
#define MXARC_CLI_HELP_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/model.h"
#include "platform/console.h"

namespace mxarc::cli {

// Collects the lines of a help screen. Every line added gets the writer's
// indent in front and loses its trailing spaces. Indented writers add to
// the same list; the list must outlive every writer made from it.
class LineWriter {
 public:
  explicit LineWriter(std::vector<std::string>& lines, int width = 80);

  // A writer two spaces further in and two columns narrower.
  LineWriter Indented() const;

  void Add(std::string_view text);

  int width() const { return width_; }

 private:
  std::vector<std::string>* lines_;
  std::string indent_;
  int width_;
};

// Adds `text` filled to the writer's width, counted in characters: words
// are separated by one space and a word longer than the width stands alone.
// An empty line in the text separates paragraphs (one empty line between
// them); lines indented deeper than the text's least indented line are kept
// as they are, after an empty line and behind `block_prefix`. A pair of
// backquotes becomes a left double quotation mark, a pair of apostrophes a
// right one. A blank text adds nothing.
void WrapText(LineWriter& writer, std::string_view text,
              std::string_view block_prefix = "    ");

// One row of a two-column table. A row whose left and help texts are both
// empty prints as an empty line.
struct HelpRow {
  std::string Left;
  std::string Help;
};

// Lays the rows out in two columns: the left column as wide as the widest
// left text shorter than max(width * 3/8, 30) characters, four spaces, then
// the help wrapped into the rest of the width. A longer left text stands on
// its own line with its help below, in the help column.
void TwoColumns(LineWriter& writer, const std::vector<HelpRow>& rows);

// The lines of the help screen for the command `path` selects (the commands
// entered below the application, in order; empty for the application
// screen). The application node's name is the program name.
std::vector<std::string> HelpScreen(const Node& app,
                                    const std::vector<const Node*>& path);

// Writes the lines to standard output, each ending in a line feed, and stops
// at the first failed write, returning its error.
Result<void> WriteLines(platform::Console& console,
                        const std::vector<std::string>& lines);

}  // namespace mxarc::cli

#endif  // MXARC_CLI_HELP_H_
