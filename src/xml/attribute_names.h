#ifndef MXARC_XML_ATTRIBUTE_NAMES_H_
#define MXARC_XML_ATTRIBUTE_NAMES_H_

#include <cstddef>
#include <set>
#include <string_view>
#include <vector>

namespace mxarc::xml {

// The attribute names of one start tag, for telling a repeated one. Names
// are compared as written (prefix, colon and local name), so "a:x" twice is a
// repeat but "a:x" and "b:x" are not. Holds views, which must stay valid until
// Clear(), which forgets the names before the next tag. Each Insert() costs
// at most logarithmic time in the number of names held, whatever the names.
class AttributeNames {
 public:
  // Adds `name` and returns true, or returns false when it is already held.
  bool Insert(std::string_view name);

  void Clear();

 private:
  // Most tags have a handful of attributes: those are compared one by one
  // without allocating. Past that the names move into an ordered set, whose
  // cost stays logarithmic even for names made to collide, which a hash of
  // known seed could not promise.
  static constexpr size_t kFew = 16;
  std::vector<std::string_view> few_;
  std::set<std::string_view> many_;
};

}  // namespace mxarc::xml

#endif  // MXARC_XML_ATTRIBUTE_NAMES_H_
