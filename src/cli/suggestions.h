#ifndef MXARC_CLI_SUGGESTIONS_H_
#define MXARC_CLI_SUGGESTIONS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mxarc::cli {

// The "did you mean" part of the errors for an unknown flag or command: the
// names close to what the user typed.

// The edit distance between two texts in Unicode code points (an invalid
// byte counts as one character): the least number of single-character
// insertions, deletions and substitutions. Case matters.
size_t EditDistance(std::string_view a, std::string_view b);

// `base` with the candidates close to `offending` added: those that begin
// with it or lie within edit distance 2, in candidate order. One gives
// "<base>, did you mean "x"?", more "<base>, did you mean one of "x", "y"?".
std::string WithSuggestions(std::string_view base, std::string_view offending,
                            const std::vector<std::string>& candidates);

}  // namespace mxarc::cli

#endif  // MXARC_CLI_SUGGESTIONS_H_
