// The manual page and the shell completions are written by hand; these tests
// walk the command model, so a flag added, renamed or given another short
// form fails here until the page and the completions follow.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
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

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The long flag of an OPTIONS tag, "\-\-mailbox\-email" read as
// "mailbox-email" (in roff a hyphen the reader may type is written \-), or
// empty when the tag has none.
std::string longFlagOf(std::string_view tag) {
  const size_t at = tag.find(R"(\-\-)");
  if (at == std::string_view::npos) return {};
  std::string name;
  size_t i = at + 4;
  while (i < tag.size()) {
    if (tag[i] >= 'a' && tag[i] <= 'z') {
      name += tag[i++];
    } else if (!name.empty() && tag.substr(i, 2) == R"(\-)") {
      name += '-';
      i += 2;
    } else {
      break;
    }
  }
  return name;
}

// The short flag of an OPTIONS tag: a letter after a lone "\-" (not part of
// "\-\-") that ends there.
std::string shortFlagOf(std::string_view tag) {
  for (size_t at = tag.find(R"(\-)"); at != std::string_view::npos;
       at = tag.find(R"(\-)", at + 2)) {
    const bool after_dash = at > 0 && tag[at - 1] == '-';
    const bool dash_next = tag.substr(at + 2, 2) == R"(\-)";
    if (after_dash || dash_next) {
      at += 2;
      continue;
    }
    const size_t letter = at + 2;
    if (letter >= tag.size() || !isAsciiLetter(tag[letter])) continue;
    const size_t end = letter + 1;
    if (end < tag.size() && (isAsciiLetter(tag[end]) || tag[end] == '\\')) {
      continue;
    }
    return std::string(1, tag[letter]);
  }
  return {};
}

std::map<std::string, PageOption> pageOptions(const std::string& page) {
  std::map<std::string, PageOption> options;
  for (const std::string& tag : sectionTags(page, "OPTIONS")) {
    SCOPED_TRACE(tag);
    const std::string name = longFlagOf(tag);
    EXPECT_FALSE(name.empty()) << "no long flag in the tag";
    if (name.empty()) continue;
    PageOption option;
    option.Short = shortFlagOf(tag);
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
    const auto inWord = [](char c) {
      return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-';
    };
    for (size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + 1)) {
      const size_t end = at + word.size();
      if ((at == 0 || !inWord(text[at - 1])) &&
          (end == text.size() || !inWord(text[end]))) {
        return true;
      }
    }
    return false;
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
