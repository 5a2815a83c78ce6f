#include "xml/attribute_names.h"

#include <algorithm>

namespace mxarc::xml {
namespace {

// FNV-1a, spread over the upper bits by a Fibonacci multiplication.
uint32_t hashName(std::string_view name) {
  uint64_t h = 0xcbf29ce484222325u;
  for (const char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3u;
  }
  return static_cast<uint32_t>((h * 0x9e3779b97f4a7c15u) >> 32);
}

}  // namespace

// The slot that holds `name`, or the free slot where it belongs, or
// kNotFound when the search runs past max_probes_.
size_t AttributeNames::find(std::string_view name, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  size_t i = hash >> shift_;
  for (size_t probes = 0; probes < max_probes_; ++probes) {
    const uint64_t slot = slots_[i];
    if (slot == 0) return i;
    if (static_cast<uint32_t>(slot >> 32) == hash &&
        names_[static_cast<uint32_t>(slot) - 1] == name) {
      return i;
    }
    i = (i + 1) & mask;
  }
  return kNotFound;
}

// Makes a table of `size` slots (at most 2^32) for the same names, which
// are all different.
bool AttributeNames::rebuild(size_t size) {
  std::vector<uint64_t>& old = spare_;
  old.swap(slots_);
  slots_.assign(size, 0);
  shift_ = 32;
  for (size_t s = size; s > 1; s >>= 1) --shift_;
  const size_t mask = size - 1;
  const auto place = [&](uint64_t slot) {
    size_t i = static_cast<uint32_t>(slot >> 32) >> shift_;
    for (size_t probes = 0; probes < max_probes_; ++probes) {
      if (slots_[i] == 0) {
        slots_[i] = slot;
        return true;
      }
      i = (i + 1) & mask;
    }
    return false;
  };
  if (old.empty()) {
    for (size_t k = 0; k < names_.size(); ++k) {
      if (!place(uint64_t{hashName(names_[k])} << 32 | (k + 1))) return false;
    }
  } else {
    for (const uint64_t slot : old) {
      if (slot != 0 && !place(slot)) return false;
    }
  }
  return true;
}

bool AttributeNames::insertOrdered(std::string_view name) {
  if (mode_ != Mode::kOrdered) {
    mode_ = Mode::kOrdered;
    ordered_.insert(names_.begin(), names_.end());
  }
  return ordered_.insert(name).second;
}

bool AttributeNames::Insert(std::string_view name) {
  if (mode_ == Mode::kOrdered) return insertOrdered(name);
  if (mode_ == Mode::kFew) {
    if (std::find(names_.begin(), names_.end(), name) != names_.end()) {
      return false;
    }
    if (names_.size() < kFew) {
      names_.push_back(name);
      return true;
    }
    mode_ = Mode::kHashed;
    slots_.clear();  // rebuild() hashes names_ then
    if (!rebuild(4 * kFew)) return insertOrdered(name);
  }
  // The table stays at most half full and below 2^32 slots.
  if (2 * (names_.size() + 1) > slots_.size() &&
      (slots_.size() >= (size_t{1} << 31) || !rebuild(2 * slots_.size()))) {
    return insertOrdered(name);
  }
  const uint32_t hash = hashName(name);
  const size_t i = find(name, hash);
  if (i == kNotFound) return insertOrdered(name);
  if (slots_[i] != 0) return false;
  names_.push_back(name);
  slots_[i] = uint64_t{hash} << 32 | names_.size();
  return true;
}

void AttributeNames::Clear() {
  names_.clear();
  if (mode_ == Mode::kOrdered) ordered_.clear();
  mode_ = Mode::kFew;
}

}  // namespace mxarc::xml
