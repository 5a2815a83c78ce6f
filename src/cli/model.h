#ifndef MXARC_CLI_MODEL_H_
#define MXARC_CLI_MODEL_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"

namespace mxarc::cli {

// What a flag's value is and how it is decoded.
enum class FlagKind {
  kSwitch,        // a boolean; takes no separate value, only "--name=value"
  kInteger,       // a signed decimal 64-bit integer
  kText,          // any text, the empty text included
  kExistingFile,  // a path that must exist and not be a directory
};

enum class Visibility { kShown, kHidden };

// What happens when a flag occurs, beyond storing its value.
enum class FlagAction { kNone, kShowHelp };

// The field a flag's value lands in. A switch targets a bool, an integer an
// int64_t, text and existing-file flags a std::string; the help flag has no
// field.
using FlagTarget = std::variant<std::monostate, bool*, int64_t*, std::string*>;

// One flag of a node. Build with the factory functions below and refine with
// the With... calls, e.g.
//   IntegerFlag("Limit", &cmd.Limit).WithShort("L").WithPlaceholder("10")
struct Flag {
  std::string Name;   // long name, used after "--"
  std::string Short;  // one character (UTF-8), used after "-"; empty if none
  FlagKind Kind = FlagKind::kSwitch;
  std::string Placeholder;
  std::string Help;
  Visibility Hidden = Visibility::kShown;
  FlagAction Action = FlagAction::kNone;
  FlagTarget Target;

  Flag WithName(std::string name) &&;
  Flag WithShort(std::string short_name) &&;
  Flag WithPlaceholder(std::string placeholder) &&;
  Flag WithHelp(std::string help) &&;
  Flag Hide() &&;
};

// Flags named after their field by HyphenatedName. The default placeholder
// is the value kind's name in upper case ("BOOL", "INT", "STRING").
Flag SwitchFlag(std::string_view field_name, bool* target);
Flag IntegerFlag(std::string_view field_name, int64_t* target);
Flag TextFlag(std::string_view field_name, std::string* target);
Flag ExistingFileFlag(std::string_view field_name, std::string* target);

// The help flag ("--help", "-h"), which every application carries first.
Flag HelpFlag();

// A node of the command tree: the application at the root, commands below.
// Nodes own their flags and children; flag targets and the Validate hook
// point into records that must outlive the node.
struct Node {
  std::string Name;
  std::string Help;
  Visibility Hidden = Visibility::kShown;
  std::vector<Flag> Flags;
  std::vector<Node> Children;
  // Checks the node's record once every flag is applied; empty when the
  // node has no checks. Its error is shown after the command's path.
  std::function<Result<void>()> Validate;
};

// A new application node named `program_name`, holding the help flag.
Node NewApplication(std::string program_name);

// The text of a flag kind in value errors: "bool", "int", "string", "file".
std::string_view KindName(FlagKind kind);

}  // namespace mxarc::cli

#endif  // MXARC_CLI_MODEL_H_
