#include "xml/attribute_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mxarc::xml {
namespace {

// Names "n0", "n1", ... kept alive for the views the set holds.
std::vector<std::string> names(int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back("n" + std::to_string(i));
  return out;
}

TEST(XmlAttributeNames, TellsEveryRepeatWhateverTheCount) {
  // Small counts are compared one by one, large ones go into a hash table
  // that grows: both sides of the change, the change itself and each growth
  // must find every repeat.
  for (const int count : {1, 2, 15, 16, 17, 18, 32, 33, 100, 1000, 100000}) {
    SCOPED_TRACE(count);
    const std::vector<std::string> all = names(count);
    AttributeNames set;
    for (const std::string& n : all) EXPECT_TRUE(set.Insert(n));
    for (const std::string& n : all) EXPECT_FALSE(set.Insert(n));
    EXPECT_TRUE(set.Insert("other"));
    EXPECT_FALSE(set.Insert("other"));
  }
}

TEST(XmlAttributeNames, StaysRightWhenTheHashTableGivesWay) {
  // With searches cut short, names move into the ordered set at the first
  // collision (one probe) or at once (none).
  for (const size_t max_probes : {size_t{0}, size_t{1}}) {
    for (const int count : {17, 1000}) {
      SCOPED_TRACE(testing::Message()
                   << "max_probes " << max_probes << ", count " << count);
      const std::vector<std::string> all = names(count);
      AttributeNames set(max_probes);
      for (const std::string& n : all) EXPECT_TRUE(set.Insert(n));
      for (const std::string& n : all) EXPECT_FALSE(set.Insert(n));
      set.Clear();
      for (const std::string& n : all) EXPECT_TRUE(set.Insert(n));
      EXPECT_FALSE(set.Insert(all.front()));
    }
  }
}

TEST(XmlAttributeNames, ComparesNamesAsWritten) {
  AttributeNames set;
  EXPECT_TRUE(set.Insert("a:x"));
  EXPECT_TRUE(set.Insert("b:x"));
  EXPECT_TRUE(set.Insert("x"));
  EXPECT_TRUE(set.Insert("X"));
  EXPECT_FALSE(set.Insert(std::string("a:x")));
}

TEST(XmlAttributeNames, ForgetsEverythingOnClear) {
  for (const int count : {3, 17, 500, 5000}) {
    SCOPED_TRACE(count);
    const std::vector<std::string> all = names(count);
    AttributeNames set;
    for (const std::string& n : all) EXPECT_TRUE(set.Insert(n));
    set.Clear();
    for (const std::string& n : all) EXPECT_TRUE(set.Insert(n));
    EXPECT_FALSE(set.Insert(all.back()));
  }
}

}  // namespace
}  // namespace mxarc::xml
