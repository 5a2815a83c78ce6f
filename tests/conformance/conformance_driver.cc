// Feeds every document of the W3C XML conformance suite to the list-answer
// decoder and compares each verdict, accepted or rejected, with the
// expectations file.
//
//   mxarc_conformance_driver SUITE EXPECTATIONS [--all]
//
// SUITE is the unpacked package (cleaned/xmlconf-flattened.xml lists the
// tests, xmlconf/ holds the documents). The suite's own verdict is the
// default: valid and invalid documents are accepted, not-wf documents
// rejected. EXPECTATIONS lists, by test ID, the tests on which our reader
// decides otherwise, grouped under "[rule]" headings, one per line as
// "ID accept|reject reason"; tests of type error are listed either way.
// --all prints every test's verdict and error text as well.
//
// Exits 0 when every verdict matches; 1 on any mismatch and on any fault in
// the expectations file (an unknown or repeated ID, an entry that only
// repeats the suite's verdict, an error test not listed); 2 when the suite
// cannot be read.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "models/messages.h"
#include "platform/memory.h"

namespace {

struct SuiteTest {
  std::string id;
  std::string type;  // valid, invalid, not-wf or error
  std::string path;  // below the suite's folder
};

enum class Verdict { kAccept, kReject };

std::string_view verdictName(Verdict v) {
  return v == Verdict::kAccept ? "accept" : "reject";
}

struct Expectation {
  Verdict verdict;
  std::string rule;
  std::string reason;
  int line;
};

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The value of attribute `name` in the attribute text of one tag, or empty.
// The list writes every value in double quotes and uses no references.
std::string attribute(std::string_view tag, std::string_view name) {
  size_t at = 0;
  for (;;) {
    at = tag.find(name, at);
    if (at == std::string_view::npos) return {};
    const bool starts = at == 0 || tag[at - 1] == ' ' || tag[at - 1] == '\t' ||
                        tag[at - 1] == '\n' || tag[at - 1] == '\r';
    const size_t eq = at + name.size();
    if (starts && tag.substr(eq, 2) == "=\"") {
      const size_t end = tag.find('"', eq + 2);
      if (end == std::string_view::npos) return {};
      return std::string(tag.substr(eq + 2, end - eq - 2));
    }
    at = eq;
  }
}

// Reads the flattened list: TEST elements inside nested TESTCASES, whose
// xml:base folders are joined in front of each URI. Commented-out tests are
// not tests.
std::vector<SuiteTest> readSuite(std::string_view list) {
  std::vector<SuiteTest> tests;
  std::vector<std::string> bases;
  size_t i = 0;
  while ((i = list.find('<', i)) != std::string_view::npos) {
    if (list.substr(i, 4) == "<!--") {
      const size_t end = list.find("-->", i);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    const size_t end = list.find('>', i);
    if (end == std::string_view::npos) break;
    const std::string_view tag = list.substr(i + 1, end - i - 1);
    i = end + 1;
    const auto named = [&](std::string_view name) {
      return tag.substr(0, name.size()) == name &&
             (tag.size() == name.size() || tag[name.size()] == ' ' ||
              tag[name.size()] == '\n' || tag[name.size()] == '\t' ||
              tag[name.size()] == '\r');
    };
    if (named("TESTCASES")) {
      bases.push_back(attribute(tag, "xml:base"));
    } else if (named("/TESTCASES")) {
      if (!bases.empty()) bases.pop_back();
    } else if (named("TEST")) {
      SuiteTest t;
      t.id = attribute(tag, "ID");
      t.type = attribute(tag, "TYPE");
      t.path = "xmlconf/";
      for (const std::string& b : bases) t.path += b;
      t.path += attribute(tag, "URI");
      tests.push_back(std::move(t));
    }
  }
  return tests;
}

struct ExpectationFile {
  std::map<std::string, Expectation> entries;
  std::vector<std::string> rules;  // in the order of the file
  std::vector<std::string> faults;
};

ExpectationFile readExpectations(const std::string& text) {
  ExpectationFile file;
  std::istringstream in(text);
  std::string line;
  std::string rule;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    if (line[first] == '[') {
      const size_t close = line.find(']', first);
      if (close == std::string::npos) {
        file.faults.push_back(where + "a heading needs its ]");
        continue;
      }
      rule = line.substr(first + 1, close - first - 1);
      if (std::find(file.rules.begin(), file.rules.end(), rule) !=
          file.rules.end()) {
        file.faults.push_back(where + "rule [" + rule + "] opened twice");
      }
      file.rules.push_back(rule);
      continue;
    }
    std::istringstream words(line);
    std::string id, verdict, reason;
    words >> id >> verdict;
    std::getline(words >> std::ws, reason);
    if (rule.empty()) {
      file.faults.push_back(where + "an entry before any [rule] heading");
    } else if (verdict != "accept" && verdict != "reject") {
      file.faults.push_back(where + "the verdict must be accept or reject");
    } else if (reason.empty()) {
      file.faults.push_back(where + id + " needs a reason");
    } else if (!file.entries
                    .emplace(id,
                             Expectation{verdict == "accept" ? Verdict::kAccept
                                                             : Verdict::kReject,
                                         rule, reason, number})
                    .second) {
      file.faults.push_back(where + id + " is listed twice");
    }
  }
  return file;
}

// Counts for one test type, or for one rule.
struct Tally {
  int tests = 0;
  int accepted = 0;
  int rejected = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 ||
      (argc == 4 && std::string_view(argv[3]) != "--all")) {
    std::fprintf(
        stderr, "usage: mxarc_conformance_driver SUITE EXPECTATIONS [--all]\n");
    return 2;
  }
  const std::string suite = std::string(argv[1]) + "/";
  const bool all = argc == 4;

  const std::optional<std::string> list =
      readFile(suite + "cleaned/xmlconf-flattened.xml");
  if (!list) {
    std::fprintf(stderr, "cannot read %scleaned/xmlconf-flattened.xml\n",
                 suite.c_str());
    return 2;
  }
  const std::vector<SuiteTest> tests = readSuite(*list);
  if (tests.empty()) {
    std::fprintf(stderr, "no tests in the list\n");
    return 2;
  }
  const std::optional<std::string> expectations_text = readFile(argv[2]);
  if (!expectations_text) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  ExpectationFile expected = readExpectations(*expectations_text);
  std::vector<std::string>& faults = expected.faults;

  std::map<std::string, Tally> by_type;
  std::map<std::string, std::map<std::string, Tally>> by_rule;
  std::map<std::string, bool> seen;
  int mismatches = 0;
  for (const SuiteTest& t : tests) {
    if (seen.count(t.id)) faults.push_back(t.id + " appears twice in the list");
    seen[t.id] = true;
    const std::optional<std::string> document = readFile(suite + t.path);
    if (!document) {
      std::fprintf(stderr, "cannot read %s%s\n", suite.c_str(), t.path.c_str());
      return 2;
    }
    mxarc::models::ListMessagesResponse response;
    // The bytes go the program's way: kept by the record, as a saved answer
    // read from a file is.
    const mxarc::Result<void> decoded =
        response.FromXML(mxarc::platform::AnswerBytes::Copy(*document));
    const Verdict got = decoded.ok() ? Verdict::kAccept : Verdict::kReject;
    const std::string error = decoded.ok() ? "" : decoded.error().message();

    Tally& type_tally = by_type[t.type];
    ++type_tally.tests;
    ++(got == Verdict::kAccept ? type_tally.accepted : type_tally.rejected);

    Verdict want = t.type == "not-wf" ? Verdict::kReject : Verdict::kAccept;
    const auto listed = expected.entries.find(t.id);
    if (listed != expected.entries.end()) {
      const Expectation& e = listed->second;
      if (t.type != "error" && e.verdict == want) {
        faults.push_back("line " + std::to_string(e.line) + ": " + t.id + " (" +
                         t.type + ") is no exception: the suite says " +
                         std::string(verdictName(want)) + " too");
      }
      want = e.verdict;
      Tally& rule_tally = by_rule[e.rule][t.type];
      ++rule_tally.tests;
      ++(got == Verdict::kAccept ? rule_tally.accepted : rule_tally.rejected);
    } else if (t.type == "error") {
      faults.push_back(t.id + " (error) must be listed with its reason");
    }
    if (all) {
      std::printf("%s %s %s %s %s\n", t.id.c_str(), t.type.c_str(),
                  std::string(verdictName(got)).c_str(), t.path.c_str(),
                  error.c_str());
    }
    if (got != want) {
      ++mismatches;
      std::printf("MISMATCH %s (%s) %s\n  expected %s, got %s%s%s\n",
                  t.id.c_str(), t.type.c_str(), t.path.c_str(),
                  std::string(verdictName(want)).c_str(),
                  std::string(verdictName(got)).c_str(),
                  error.empty() ? "" : ": ", error.c_str());
    }
  }
  for (const auto& [id, e] : expected.entries) {
    if (!seen.count(id)) {
      faults.push_back("line " + std::to_string(e.line) + ": " + id +
                       " is not a test of the suite");
    }
  }

  std::printf("%-8s %6s %9s %9s\n", "type", "tests", "accepted", "rejected");
  for (const auto& [type, n] : by_type) {
    std::printf("%-8s %6d %9d %9d\n", type.c_str(), n.tests, n.accepted,
                n.rejected);
  }
  std::printf("\nexceptions by rule\n");
  for (const std::string& rule : expected.rules) {
    for (const auto& [type, n] : by_rule[rule]) {
      std::printf("  %-24s %-8s %6d %9d %9d\n", rule.c_str(), type.c_str(),
                  n.tests, n.accepted, n.rejected);
    }
  }
  for (const std::string& f : faults) {
    std::printf("EXPECTATIONS %s\n", f.c_str());
  }
  std::printf("\n%zu tests, %d mismatches, %zu faults in the expectations\n",
              tests.size(), mismatches, faults.size());
  return mismatches == 0 && faults.empty() ? 0 : 1;
}
