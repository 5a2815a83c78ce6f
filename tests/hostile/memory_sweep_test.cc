// Output that runs out of memory gives the whole output or the clean
// failure, never part of it: the program is run on answers whose cells
// expand to far more than they take (tabs) or shrink to nothing (carriage
// returns), under a series of address-space limits, and every run must
// print either exactly what a run without a limit prints, or the banner
// alone and the response file's hard stop.

#include <cstddef>
#include <string>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"

namespace mxarc::hostile {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// A details answer with one row whose from, to and subject each hold
// `count` copies of `unit`, and a body of them.
std::string answerOf(const std::string& unit, size_t count) {
  const std::string cell = Repeat(unit, count);
  return "<response><row><id>7</id><from>" + cell + "</from><to>" + cell +
         "</to><subject>" + cell + "</subject><body>" + cell +
         "</body><received>r</received></row></response>";
}

void sweep(const std::string& answer) {
  TempDir dir;
  const std::string path = dir.Write("answer.xml", answer);
  const std::vector<std::vector<std::string>> commands = {
      {"view", "-F", path},
      {"view", "--include-body", "-F", path},
      {"list", "-F", path},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[1]);
    ChildOptions options = Options(MxarcPath(), args, dir.path());
    options.keep_out = 64 * kMiB;
    const ChildResult whole = RunChild(options);
    ASSERT_TRUE(whole.finished);
    ASSERT_EQ(0, whole.status) << whole.err;
    ASSERT_EQ('\n', whole.out.back());
    size_t printed = 0;
    size_t failed = 0;
    // From the least limit in which the program starts at all (below it
    // the system's loader fails), in steps of 256 KiB, until it has printed
    // the whole output a few times in a row.
    size_t in_a_row = 0;
    for (size_t limit = kMiB; in_a_row < 4 && limit < 512 * kMiB;
         limit += kMiB / 4) {
      SCOPED_TRACE(limit);
      options.address_space_limit = limit;
      const ChildResult run = RunChild(options);
      ASSERT_TRUE(run.finished);
      // Below some limit the system's loader cannot start the program (it
      // may even crash); nothing is written then.
      if (printed + failed == 0 && run.out.empty()) continue;
      ASSERT_EQ(0, run.signal);
      in_a_row = run.status == 0 ? in_a_row + 1 : 0;
      if (run.status == 0) {
        ASSERT_EQ(whole.out, run.out);
        ASSERT_EQ("", run.err);
        ++printed;
      } else {
        // Nothing of the output but the banner, which comes first.
        ASSERT_EQ(2, run.status);
        ASSERT_EQ(Banner(), run.out);
        ASSERT_EQ("Unable to read file " + path + "\n", run.err);
        ++failed;
      }
    }
    // The sweep reaches both outcomes.
    EXPECT_NE(0u, printed);
    EXPECT_NE(0u, failed);
  }
}

TEST(MemorySweep, CellsOfTabsPrintWholeOrNotAtAll) {
#ifdef MXARC_HOSTILE_SANITIZED
  GTEST_SKIP() << "the sanitizers need more address space than the limits";
#endif
  sweep(answerOf("\t", 50000));
}

TEST(MemorySweep, CellsOfCarriageReturnsPrintWholeOrNotAtAll) {
#ifdef MXARC_HOSTILE_SANITIZED
  GTEST_SKIP() << "the sanitizers need more address space than the limits";
#endif
  // Carriage returns in the document read as line feeds: a reference keeps
  // one.
  sweep(answerOf("&#13;", 50000));
}

}  // namespace
}  // namespace mxarc::hostile
