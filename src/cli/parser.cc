/*
 * Turns the arguments into a command path and field values in two phases. Walk rewrites a queue
 * from its front: raw arguments split into flags, values and words, flags are matched and decoded,
 * words enter commands, and the results are only collected. Parse then resets the target fields
 * and, unless help was asked for, copies the collected values over and runs the Validate hooks
 * from the outermost command inwards. Elements are views and the results point into the node tree,
 * so the arguments and the tree must stay alive and unchanged during the parse.
 */
#include "cli/parser.h"

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/error_texts.h"
#include "cli/fatal_error.h"
#include "cli/help.h"
#include "cli/suggestions.h"
#include "cli/value_decoding.h"
#include "platform/process.h"
#include "text/quote.h"
#include "text/utf8.h"

namespace mxarc::cli {
namespace {

// An argument stays kUntyped until it reaches the front of the queue, so a flag that needs a value
// can take the next argument whole, and "--" can still turn everything behind it into positionals.
enum class ElementKind {
  kUntyped,
  kLongFlag,
  kFlagValue,
  kShortFlag,
  kShortFlagRemainder,
  kPositional,
};

// Elements view the caller's arguments; a cluster's remainder is a view of
// the rest of its argument, so splitting "-hhhh..." costs one step per
// character.
struct Element {
  ElementKind kind;
  std::string_view text;  // a flag's name or character, without dashes
};

// A decoded value; the flag's kind says which member holds it.
struct Value {
  bool on = false;
  int64_t number = 0;
  std::string text;
};

Value switchValue(bool on) { return Value{on, 0, std::string()}; }
Value numberValue(int64_t number) {
  return Value{false, number, std::string()};
}
Value textValue(std::string text) { return Value{false, 0, std::move(text)}; }

// One entry of the selection path: a command entered or a flag occurrence.
using PathEntry = std::variant<const Node*, const Flag*>;

// The length of the character at the start of `text`; an invalid byte is a
// character of its own.
size_t firstCharLength(std::string_view text) {
  return text::DecodeUtf8(text, 0).length;
}

// `prefix` followed by `text`, appended into one reserved string. GCC 12 at
// -O3 reports a false overlapping copy (-Wrestrict) for `"--" + std::string`.
std::string joined(std::string_view prefix, std::string_view text) {
  std::string out;
  out.reserve(prefix.size() + text.size());
  out.append(prefix);
  out.append(text);
  return out;
}

// How an element that was offered as a value shows in messages.
std::string displayText(const Element& element) {
  // Splitting cut the dashes off, so they are put back here; an untyped element still has its own.
  switch (element.kind) {
    case ElementKind::kLongFlag:
      return joined("--", element.text);
    case ElementKind::kShortFlag:
      return joined("-", element.text);
    default:
      return std::string(element.text);
  }
}

// An untyped element was taken as a value before it was split, so its dashes decide here: "--x" is
// a long flag and "-x" a short one.
std::string_view displayKind(const Element& element) {
  switch (element.kind) {
    case ElementKind::kLongFlag:
      return "long flag";
    case ElementKind::kShortFlag:
      return "short flag";
    case ElementKind::kFlagValue:
      return "flag value";
    case ElementKind::kShortFlagRemainder:
      return "short flag remainder";
    case ElementKind::kPositional:
      return "positional argument";
    case ElementKind::kUntyped:
      if (element.text.starts_with("--")) return "long flag";
      if (element.text.starts_with("-") && element.text != "-") {
        return "short flag";
      }
      return "untyped";
  }
  return "untyped";
}

// Whether a flag that needs a value may take this element. A raw argument with a leading dash is
// refused, so "--limit -5" fails, while "--limit=-5" and "-L-5" pass because splitting has already
// typed their "-5" as a value.
bool isValue(const Element& element) {
  switch (element.kind) {
    case ElementKind::kFlagValue:
    case ElementKind::kShortFlagRemainder:
    case ElementKind::kPositional:
      return true;
    case ElementKind::kUntyped:
      return !element.text.starts_with("-") || element.text == "-";
    default:
      return false;
  }
}

// Covers commands that were not entered as well, so no record keeps values from an earlier parse.
// At most one of the three tests matches a flag; the help flag's empty target matches none.
void zeroTargets(const Node& node) {
  for (const Flag& flag : node.Flags) {
    if (bool* const* b = std::get_if<bool*>(&flag.Target)) **b = false;
    if (int64_t* const* i = std::get_if<int64_t*>(&flag.Target)) **i = 0;
    if (std::string* const* s = std::get_if<std::string*>(&flag.Target)) {
      (*s)->clear();
    }
  }
  for (const Node& child : node.Children) zeroTargets(child);
}

// The target's type picks the member to copy, so a flag's kind and target must agree: a number
// aimed at a string would store empty text.
void applyValue(const Flag& flag, const Value& value) {
  if (bool* const* b = std::get_if<bool*>(&flag.Target)) **b = value.on;
  if (int64_t* const* i = std::get_if<int64_t*>(&flag.Target)) {
    **i = value.number;
  }
  if (std::string* const* s = std::get_if<std::string*>(&flag.Target)) {
    **s = value.text;
  }
}

// Hidden commands are left out of messages, yet enterCommand still accepts them by name.
std::vector<std::string> visibleChildNames(const Node& node) {
  std::vector<std::string> names;
  for (const Node& child : node.Children) {
    if (child.Hidden == Visibility::kShown) names.push_back(child.Name);
  }
  return names;
}

// The walk over the argument queue; one instance per parse.
class Walk {
 public:
  Walk(const Node& app, const std::vector<std::string>& args,
       platform::FileSystem& files)
      : files_(files), node_(&app) {
    for (const std::string& arg : args) {
      queue_.push_back(Element{ElementKind::kUntyped, arg});
    }
    addAccepted(app);
  }

  Result<void> Run() {
    while (!queue_.empty()) {
      // A copy, because the handlers pop this element or push others in front of it.
      const Element element = queue_.front();
      switch (element.kind) {
        case ElementKind::kUntyped:
          queue_.pop_front();
          reclassify(element.text);
          break;
        // Gets here only when the short flag before it was a switch, which leaves the remainder in
        // the queue: "-vh" is then read as "-v" and "-h".
        case ElementKind::kShortFlagRemainder:
          queue_.pop_front();
          splitCluster(element.text);
          break;
        case ElementKind::kLongFlag:
        case ElementKind::kShortFlag: {
          Result<void> matched = matchFlag(element);
          if (!matched.ok()) return matched;
          break;
        }
        case ElementKind::kFlagValue:
          return Error("unexpected flag argument " + std::string(element.text));
        case ElementKind::kPositional: {
          Result<void> entered = enterCommand(element.text);
          if (!entered.ok()) return entered;
          break;
        }
      }
    }
    return {};
  }

  const std::vector<PathEntry>& path() const { return path_; }
  const std::map<const Flag*, Value>& values() const { return values_; }

 private:
  // Flags add up along the command path, so an outer node's flags stay valid after a command is
  // entered.
  void addAccepted(const Node& node) {
    for (const Flag& flag : node.Flags) accepted_.push_back(&flag);
  }

  void reclassify(std::string_view text) {
    // The "--" itself is already popped. Everything behind it becomes a plain word, even with
    // leading dashes, and none of it is read as a flag.
    if (text == "--") {
      for (Element& rest : queue_) rest.kind = ElementKind::kPositional;
    } else if (text.starts_with("--")) {
      const std::string_view body = text.substr(2);
      const size_t equals = body.find('=');
      if (equals == std::string_view::npos) {
        queue_.push_front(Element{ElementKind::kLongFlag, body});
      } else {
        // The value is pushed first so that the name ends up in front of it. Only the first "="
        // splits: "--name=a=b" gives "name" and "a=b", and "--name=" gives an empty value.
        queue_.push_front(
            Element{ElementKind::kFlagValue, body.substr(equals + 1)});
        queue_.push_front(
            Element{ElementKind::kLongFlag, body.substr(0, equals)});
      }
    } else if (text.starts_with("-") && text != "-") {
      splitCluster(text.substr(1));
    } else {
      // A lone "-" is a value (standard input), like any other word.
      queue_.push_front(Element{ElementKind::kPositional, text});
    }
  }

  // `cluster` is not empty: its first character becomes a short flag and
  // the rest a remainder behind it.
  void splitCluster(std::string_view cluster) {
    // Cuts after a whole UTF-8 character, so a multi-byte short name can match. "-L10" becomes the
    // flag "L" and the remainder "10", which "L" takes as its value or, if it is a switch, leaves
    // to be split again.
    const size_t length = firstCharLength(cluster);
    if (length < cluster.size()) {
      queue_.push_front(
          Element{ElementKind::kShortFlagRemainder, cluster.substr(length)});
    }
    queue_.push_front(
        Element{ElementKind::kShortFlag, cluster.substr(0, length)});
  }

  Result<void> matchFlag(const Element& element) {
    const bool is_long = element.kind == ElementKind::kLongFlag;
    const Flag* match = nullptr;
    // The list runs from the application down to the current command and the first match ends the
    // search, so an outer flag wins over an inner one of the same name.
    for (const Flag* flag : accepted_) {
      if (is_long ? flag->Name == element.text
                  : (!flag->Short.empty() && flag->Short == element.text)) {
        match = flag;
        break;
      }
    }
    if (match == nullptr) {
      const std::string shown = displayText(element);
      std::vector<std::string> candidates;
      for (const Flag* flag : accepted_) {
        candidates.push_back("--" + flag->Name);
        if (!flag->Short.empty()) candidates.push_back("-" + flag->Short);
      }
      return Error(
          WithSuggestions(UnknownFlagMessage(shown), shown, candidates));
    }
    // The flag must be gone before decode runs, which expects the value at the front of the queue.
    queue_.pop_front();
    Result<Value> value = decode(*match);
    if (!value.ok()) return value.error();
    // A repeated flag overwrites its earlier value, so the last occurrence counts, while the path
    // records each one.
    values_[match] = std::move(value).value();
    path_.emplace_back(match);
    return {};
  }

  // Takes the flag's value, if it has one, off the queue. Errors name the long form even when the
  // user typed the short one.
  Result<Value> decode(const Flag& flag) {
    const std::string name = "--" + flag.Name;
    if (flag.Kind == FlagKind::kSwitch) {
      // A switch takes only a value attached with "=". In "--verbose false" the word "false" stays
      // queued and is later looked up as a command.
      if (queue_.empty() || queue_.front().kind != ElementKind::kFlagValue) {
        return switchValue(true);
      }
      const std::string value(queue_.front().text);
      queue_.pop_front();
      Result<bool> on = DecodeSwitch(value);
      if (!on.ok()) return on.error().WithPrefix(name);
      return switchValue(on.value());
    }

    if (queue_.empty()) {
      return Error(ExpectedValueMessage(KindName(flag.Kind), "EOL", "<EOL>"))
          .WithPrefix(name);
    }
    const Element offered = queue_.front();
    queue_.pop_front();
    if (!isValue(offered)) {
      const std::string shown = displayText(offered);
      const std::string message =
          Error(ExpectedValueMessage(KindName(flag.Kind), shown,
                                     displayKind(offered)))
              .WithPrefix(name)
              .message();
      // The message already begins with the flag's name, so this error gets no further prefix.
      return Error(PerhapsTryHint(message, name, shown));
    }

    switch (flag.Kind) {
      case FlagKind::kInteger: {
        Result<int64_t> number = DecodeInteger(offered.text);
        if (!number.ok()) return number.error().WithPrefix(name);
        return numberValue(number.value());
      }
      case FlagKind::kExistingFile: {
        // Kept as it stands, with no look at the file system.
        if (offered.text == "-") return textValue("-");
        Result<std::string> path = ExpandExistingFile(offered.text, files_);
        if (!path.ok()) return path.error().WithPrefix(name);
        return textValue(std::move(path).value());
      }
      default:
        return textValue(std::string(offered.text));
    }
  }

  Result<void> enterCommand(std::string_view word) {
    for (const Node& child : node_->Children) {
      if (child.Name == word) {
        queue_.pop_front();
        // Later words are matched against this command's children only; there is no way back up to
        // its siblings.
        node_ = &child;
        path_.emplace_back(&child);
        addAccepted(child);
        return {};
      }
    }
    return Error(WithSuggestions(UnexpectedArgumentMessage(word), word,
                                 visibleChildNames(*node_)));
  }

  platform::FileSystem& files_;
  const Node* node_;
  std::deque<Element> queue_;
  std::vector<const Flag*> accepted_;
  std::vector<PathEntry> path_;
  // Keyed by address, so flags of the same name in different nodes stay apart.
  std::map<const Flag*, Value> values_;
};

}  // namespace

Result<Selection> Parse(const Node& app, const std::vector<std::string>& args,
                        platform::FileSystem& files) {
  Walk walk(app, args, files);
  Result<void> walked = walk.Run();
  if (!walked.ok()) return walked.error();

  // Done only after the whole walk succeeded, so a bad argument leaves the fields as they were. A
  // Validate error comes later, when they are already changed.
  zeroTargets(app);

  Selection selection;
  for (const PathEntry& entry : walk.path()) {
    if (const Node* const* node = std::get_if<const Node*>(&entry)) {
      selection.Commands.push_back(*node);
    }
  }
  // Help may stand anywhere and comes before validation, but the walk is over by now, so an
  // unknown flag or bad value is reported even next to "--help".
  for (const PathEntry& entry : walk.path()) {
    const Flag* const* flag = std::get_if<const Flag*>(&entry);
    if (flag != nullptr && (*flag)->Action == FlagAction::kShowHelp) {
      selection.HelpRequested = true;
      return selection;
    }
  }

  for (const PathEntry& entry : walk.path()) {
    if (const Flag* const* flag = std::get_if<const Flag*>(&entry)) {
      // The lookup cannot miss, since matchFlag stores the value before it adds the path entry.
      applyValue(**flag, walk.values().at(*flag));
    }
  }

  // Grows with each command, for example "a" and then "a b", so an error shows how its command was
  // reached. The first failing hook ends the parse.
  std::string command_path;
  for (const Node* command : selection.Commands) {
    if (!command_path.empty()) command_path += ' ';
    command_path += command->Name;
    if (!command->Validate) continue;
    Result<void> valid = command->Validate();
    if (!valid.ok()) return valid.error().WithPrefix(command_path);
  }

  // A node with visible children cannot be the final choice. This comes after the hooks, so their
  // errors are reported first.
  const Node& last =
      selection.Commands.empty() ? app : *selection.Commands.back();
  const std::vector<std::string> names = visibleChildNames(last);
  if (!names.empty()) return Error(ExpectedOneOfMessage(names));
  return selection;
}

Selection ParseOrExit(const Node& app, const std::vector<std::string>& args,
                      platform::FileSystem& files, platform::Console& console) {
  Result<Selection> parsed = Parse(app, args, files);
  // Must not return, because the lines below read the parsed value.
  if (!parsed.ok()) FatalErrorExit(console, app.Name, parsed.error());
  if (parsed.value().HelpRequested) {
    ExitOnError(console, app.Name,
                WriteLines(console, HelpScreen(app, parsed.value().Commands)));
    platform::ExitProcess(0);
  }
  return std::move(parsed).value();
}

}  // namespace mxarc::cli
