/*
 * Makes the flags and the root node of a command tree. The typed factories go through newFlag, and
 * the With methods and Hide each change one field of a temporary flag and move it on, so a flag
 * can be described in one chained expression. Target pointers are only stored here; nothing in
 * this code reads or writes what they point to.
 */
#include "cli/model.h"

#include <utility>

#include "cli/naming.h"

namespace mxarc::cli {
namespace {

Flag newFlag(std::string_view field_name, FlagKind kind,
             std::string placeholder, FlagTarget target) {
  Flag flag;
  flag.Name = HyphenatedName(field_name);
  flag.Kind = kind;
  flag.Placeholder = std::move(placeholder);
  flag.Target = target;
  return flag;
}

}  // namespace

// Callable only on a temporary or a moved flag. The result is returned by value, so it stays valid
// after the temporary is gone.
Flag Flag::WithName(std::string name) && {
  Name = std::move(name);
  return std::move(*this);
}

Flag Flag::WithShort(std::string short_name) && {
  Short = std::move(short_name);
  return std::move(*this);
}

Flag Flag::WithPlaceholder(std::string placeholder) && {
  Placeholder = std::move(placeholder);
  return std::move(*this);
}

Flag Flag::WithHelp(std::string help) && {
  Help = std::move(help);
  return std::move(*this);
}

Flag Flag::Hide() && {
  Hidden = Visibility::kHidden;
  return std::move(*this);
}

Flag SwitchFlag(std::string_view field_name, bool* target) {
  return newFlag(field_name, FlagKind::kSwitch, "BOOL", target);
}

Flag IntegerFlag(std::string_view field_name, int64_t* target) {
  return newFlag(field_name, FlagKind::kInteger, "INT", target);
}

Flag TextFlag(std::string_view field_name, std::string* target) {
  return newFlag(field_name, FlagKind::kText, "STRING", target);
}

// Shares target type and placeholder with TextFlag; only the kind tells the two apart.
Flag ExistingFileFlag(std::string_view field_name, std::string* target) {
  return newFlag(field_name, FlagKind::kExistingFile, "STRING", target);
}

Flag HelpFlag() {
  // The texts are built as strings and moved in: GCC 12 at -O3 takes
  // assigning a literal to a member of the returned flag for an overlapping
  // copy (-Wrestrict) and reports it.
  Flag flag = newFlag("Help", FlagKind::kSwitch, "BOOL", std::monostate{})
                  .WithShort(std::string("h"))
                  .WithHelp(std::string("Show context-sensitive help."));
  flag.Action = FlagAction::kShowHelp;
  return flag;
}

Node NewApplication(std::string program_name) {
  Node app;
  app.Name = std::move(program_name);
  // Added first, and HelpScreen takes the application's flags first, so help heads the flag list.
  app.Flags.push_back(HelpFlag());
  return app;
}

std::string_view KindName(FlagKind kind) {
  switch (kind) {
    case FlagKind::kSwitch:
      return "bool";
    case FlagKind::kInteger:
      return "int";
    case FlagKind::kText:
      return "string";
    case FlagKind::kExistingFile:
      return "file";
  }
  return "string";
}

}  // namespace mxarc::cli
