/*
 * Checks the edit distance between two texts and the "did you mean" ending that WithSuggestions
 * adds to a message. The tables fix both the counting unit, which is the character and not the
 * byte, and the rule for which candidates are close enough to be offered.
 */
#include "cli/suggestions.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mxarc::cli {
namespace {

TEST(EditDistance, CountsCodePointEdits) {
  struct Case {
    std::string_view a;
    std::string_view b;
    size_t distance;
  };
  // Swapping two neighbours costs two edits, as vwie and view show. Case counts as a difference,
  // so LIST is four edits from list.
  const Case cases[] = {
      {"", "", 0},
      {"list", "list", 0},
      {"lst", "list", 1},
      {"vwie", "view", 2},
      {"vxyz", "view", 3},
      {"LIST", "list", 4},
      {"", "view", 4},
      {"--Limit", "--limit", 1},
      {"日本", "日", 1},
      {"日本", "本日", 2},
      {"é", "e", 1},
      // Two different invalid bytes are two different characters.
      {"\xff", "\xfe", 1},
      {"a\xff", "a", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(c.distance, EditDistance(c.a, c.b));
    // The distance must not depend on the order of the arguments.
    EXPECT_EQ(c.distance, EditDistance(c.b, c.a));
  }
}

TEST(WithSuggestions, AddsCloseCandidatesInOrder) {
  const std::vector<std::string> commands = {"list", "view"};
  const std::vector<std::string> flags = {
      "--help", "-h", "--debug", "--limit", "-L", "--response-file", "-F"};
  struct Case {
    std::string_view offending;
    const std::vector<std::string>* candidates;
    std::string_view message;
  };
  // A candidate is offered within two edits or when the offending text is its prefix: "l" is three
  // edits from list but begins it, while vxyz is three edits from view and does not. Matches keep
  // the order of the candidate list and are not sorted by distance.
  const Case cases[] = {
      {"lst", &commands, "base, did you mean \"list\"?"},
      {"l", &commands, "base, did you mean \"list\"?"},
      {"", &commands, "base, did you mean one of \"list\", \"view\"?"},
      {"vwie", &commands, "base, did you mean \"view\"?"},
      {"vxyz", &commands, "base"},
      {"show", &commands, "base"},
      {"LIST", &commands, "base"},
      // "-h", "-L" and "-F" are within distance 2 of "--d" as well.
      {"--d", &flags,
       "base, did you mean one of \"-h\", \"--debug\", \"-L\", \"-F\"?"},
      {"--Limit", &flags, "base, did you mean \"--limit\"?"},
      {"--resp", &flags,
       "base, did you mean one of \"--help\", \"--response-file\"?"},
      {"-x", &flags, "base, did you mean one of \"-h\", \"-L\", \"-F\"?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offending);
    EXPECT_EQ(c.message, WithSuggestions("base", c.offending, *c.candidates));
  }
}

TEST(WithSuggestions, LeavesTheBaseAloneWithoutCandidates) {
  EXPECT_EQ("unexpected argument lst",
            WithSuggestions("unexpected argument lst", "lst", {}));
}

TEST(WithSuggestions, QuotesCandidatesWithEscapes) {
  // A line break in a candidate is shown as a backslash and an n, which keeps the suggestion on
  // one line.
  EXPECT_EQ("b, did you mean \"a\\nb\"?", WithSuggestions("b", "a", {"a\nb"}));
}

TEST(WithSuggestions, HandlesAMegabyteOffendingText) {
  // The difference in length alone puts both four-letter candidates far beyond two edits.
  const std::string huge(1 << 20, 'x');
  EXPECT_EQ("b", WithSuggestions("b", huge, {"list", "view"}));
}

}  // namespace
}  // namespace mxarc::cli
