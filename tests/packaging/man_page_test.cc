// The manual page and the shell completions are written by hand; these tests
// walk the command model, so a flag added, renamed or given another short
// form fails here until the page and the completions follow.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/model.h"
#include "commands/application.h"

namespace mxarc::commands {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Every flag of the model with the node it belongs to, application first.
struct ModelFlag {
  std::string Node;
  const cli::Flag* Flag;
};

void collectFlags(const cli::Node& node, std::vector<ModelFlag>& out) {
  for (const cli::Flag& flag : node.Flags) out.push_back({node.Name, &flag});
  for (const cli::Node& child : node.Children) collectFlags(child, out);
}

// One entry of the page's OPTIONS list, from its tag line, for example
//   .BR \-L ", " \-\-limit =\fIlimit\fR
struct PageOption {
  std::string Short;
  bool TakesValue = false;
};

// The tag lines (the line after each .TP) of the section `name`.
std::vector<std::string> sectionTags(const std::string& page,
                                     std::string_view name) {
  std::vector<std::string> tags;
  const std::vector<std::string> all = lines(page);
  bool inside = false;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].starts_with(".SH ")) {
      inside = all[i] == ".SH " + std::string(name);
      continue;
    }
    if (inside && all[i] == ".TP" && i + 1 < all.size()) {
      tags.push_back(all[i + 1]);
    }
  }
  return tags;
}

std::map<std::string, PageOption> pageOptions(const std::string& page) {
  // In roff a hyphen the reader may type is written \-.
  static const std::regex kLong(R"(\\-\\-([a-z](?:[a-z]|\\-)*))");
  static const std::regex kShort(R"((^|[^-])\\-([A-Za-z])([^A-Za-z\\]|$))");
  std::map<std::string, PageOption> options;
  for (const std::string& tag : sectionTags(page, "OPTIONS")) {
    SCOPED_TRACE(tag);
    std::smatch long_match;
    EXPECT_TRUE(std::regex_search(tag, long_match, kLong));
    if (long_match.empty()) continue;
    std::string name = long_match[1].str();
    std::erase(name, '\\');
    PageOption option;
    std::smatch short_match;
    if (std::regex_search(tag, short_match, kShort)) {
      option.Short = short_match[2].str();
    }
    option.TakesValue = tag.find(R"(=\fI)") != std::string::npos;
    EXPECT_FALSE(options.contains(name)) << name << " listed twice";
    options[name] = option;
  }
  return options;
}

class PackagingFiles : public testing::Test {
 protected:
  PackagingFiles() : model_(NewCommandModel(app_, "mxarc")) {
    collectFlags(model_, flags_);
  }

  Application app_;
  cli::Node model_;
  std::vector<ModelFlag> flags_;
};

TEST_F(PackagingFiles, ManPageDocumentsEveryVisibleFlag) {
  const std::map<std::string, PageOption> options =
      pageOptions(readFile(MXARC_PACKAGING_DIR "/mxarc.1.in"));
  for (const ModelFlag& f : flags_) {
    if (f.Flag->Hidden == cli::Visibility::kHidden) continue;
    SCOPED_TRACE(f.Node + " --" + f.Flag->Name);
    const auto it = options.find(f.Flag->Name);
    ASSERT_NE(it, options.end()) << "not in OPTIONS";
    EXPECT_EQ(f.Flag->Short, it->second.Short);
    EXPECT_EQ(f.Flag->Kind != cli::FlagKind::kSwitch, it->second.TakesValue)
        << "a flag's value is shown as =\\fIplaceholder\\fR exactly when it "
           "takes one";
  }
}

TEST_F(PackagingFiles, ManPageDocumentsNoFlagTheProgramLacks) {
  const std::map<std::string, PageOption> options =
      pageOptions(readFile(MXARC_PACKAGING_DIR "/mxarc.1.in"));
  EXPECT_FALSE(options.empty());
  for (const auto& [name, option] : options) {
    SCOPED_TRACE("--" + name);
    bool found = false;
    for (const ModelFlag& f : flags_) {
      if (f.Flag->Name != name) continue;
      found = true;
      EXPECT_EQ(f.Flag->Short, option.Short);
    }
    EXPECT_TRUE(found) << "the program has no such flag";
  }
}

TEST_F(PackagingFiles, ManPageDescribesEveryCommand) {
  const std::vector<std::string> tags =
      sectionTags(readFile(MXARC_PACKAGING_DIR "/mxarc.1.in"), "COMMANDS");
  ASSERT_EQ(model_.Children.size(), tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    EXPECT_EQ(".B " + model_.Children[i].Name, tags[i]);
  }
}

TEST_F(PackagingFiles, CompletionsOfferEveryVisibleFlagAndCommand) {
  const char* const files[] = {
      MXARC_PACKAGING_DIR "/completions/mxarc.bash",
      MXARC_PACKAGING_DIR "/completions/mxarc.ps1",
  };
  // A word of its own: not part of a longer flag such as --limit-x.
  const auto hasWord = [](const std::string& text, const std::string& word) {
    const std::regex pattern("(^|[^A-Za-z0-9-])" + word + "([^A-Za-z0-9-]|$)");
    return std::regex_search(text, pattern);
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string text = readFile(file);
    for (const cli::Node& command : model_.Children) {
      EXPECT_TRUE(hasWord(text, command.Name)) << command.Name;
    }
    for (const ModelFlag& f : flags_) {
      if (f.Flag->Hidden == cli::Visibility::kHidden) continue;
      EXPECT_TRUE(hasWord(text, "--" + f.Flag->Name)) << f.Flag->Name;
      if (!f.Flag->Short.empty()) {
        EXPECT_TRUE(hasWord(text, "-" + f.Flag->Short)) << f.Flag->Short;
      }
    }
  }
}

}  // namespace
}  // namespace mxarc::commands
