#ifndef MXARC_XML_ATTRIBUTE_NAMES_H_
#define MXARC_XML_ATTRIBUTE_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace mxarc::xml {

// The attribute names of one start tag, for telling a repeated one. Names
// are compared as written (prefix, colon and local name), so "a:x" twice is a
// repeat but "a:x" and "b:x" are not. Holds views, which must stay valid until
// Clear(), which forgets the names before the next tag and keeps the storage.
// An Insert() costs constant time on average and at most logarithmic time in
// the number of names held, whatever the names.
class AttributeNames {
 public:
  // `max_probes` bounds the search of the hash table before it gives way to
  // an ordered set; tests make it small to reach that path.
  explicit AttributeNames(size_t max_probes = 64) : max_probes_(max_probes) {}

  // Adds `name` and returns true, or returns false when it is already held.
  bool Insert(std::string_view name);

  void Clear();

 private:
  // Most tags have a handful of attributes: those are compared one by one.
  // More go into a hash table of indexes into names_ (open addressing, at
  // most half full). Names made to collide could make its searches long, so
  // a search longer than max_probes_ moves the tag's names into an ordered
  // set, whose cost stays logarithmic.
  enum class Mode { kFew, kHashed, kOrdered };
  static constexpr size_t kFew = 16;
  static constexpr size_t kNotFound = static_cast<size_t>(-1);

  size_t find(std::string_view name, uint32_t hash) const;
  bool rebuild(size_t size);
  bool insertOrdered(std::string_view name);

  size_t max_probes_;
  Mode mode_ = Mode::kFew;
  std::vector<std::string_view> names_;
  // A slot holds a name's hash in its upper half and its index + 1 into
  // names_ in its lower half, or 0 when free. The hash spares most string
  // comparisons and, since a slot's place is the hash's top bits, hashing
  // again when the table grows. The size is a power of two.
  std::vector<uint64_t> slots_;
  // The table before the last growth, kept for its storage.
  std::vector<uint64_t> spare_;
  int shift_ = 0;  // 32 minus the number of bits of a slot's place
  std::set<std::string_view> ordered_;
};

}  // namespace mxarc::xml

#endif  // MXARC_XML_ATTRIBUTE_NAMES_H_
