#include "reference/same_answer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mxarc::reference {
namespace {

// Every saved answer in the repository: the examples, the fuzzers' seeds and
// the golden cases' response files.
std::vector<std::filesystem::path> sampleAnswers() {
  const std::filesystem::path root =
      std::filesystem::path(MXARC_TEST_DATA_DIR) / ".." / "..";
  std::vector<std::filesystem::path> files;
  const auto add = [&files](const std::filesystem::path& folder) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end;
         !error && it != end; it.increment(error)) {
      std::error_code kind_error;
      if (it->is_regular_file(kind_error) && it->path().extension() == ".xml") {
        files.push_back(it->path());
      }
    }
  };
  add(root / "examples");
  add(root / "fuzz" / "corpus" / "xml");
  add(root / "tests" / "golden" / "cases");
  return files;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(SameAnswer, ProgramAndReferenceAgreeOnEverySavedAnswer) {
  const std::vector<std::filesystem::path> files = sampleAnswers();
  // A scan that found nothing would pass unseen.
  ASSERT_GE(files.size(), 30u);
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ("", DifferenceFromReference(readFile(file)));
  }
}

// Every saved answer cut short at every byte: each cut ends inside some
// construct (a tag after its name, a space, a '/' or a '=', a reference, a
// comment, a CDATA section), so this walks the errors the end of the input
// can give, line numbers included.
TEST(SameAnswer, ProgramAndReferenceAgreeOnEveryCutOfASavedAnswer) {
  for (const std::filesystem::path& file : sampleAnswers()) {
    const std::string document = readFile(file);
    for (size_t size = 0; size < document.size(); ++size) {
      SCOPED_TRACE(file.string() + " cut at " + std::to_string(size));
      EXPECT_EQ("", DifferenceFromReference(document.substr(0, size)));
    }
  }
}

}  // namespace
}  // namespace mxarc::reference
