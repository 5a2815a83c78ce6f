#include "xml/attribute_names.h"

#include <algorithm>

namespace mxarc::xml {

bool AttributeNames::Insert(std::string_view name) {
  if (many_.empty()) {
    if (std::find(few_.begin(), few_.end(), name) != few_.end()) return false;
    if (few_.size() < kFew) {
      few_.push_back(name);
      return true;
    }
    many_.insert(few_.begin(), few_.end());
  }
  return many_.insert(name).second;
}

void AttributeNames::Clear() {
  few_.clear();
  if (!many_.empty()) many_.clear();
}

}  // namespace mxarc::xml
