#ifndef MXARC_TESTS_PLATFORM_FAILING_ALLOCATIONS_WIN32_H_
#define MXARC_TESTS_PLATFORM_FAILING_ALLOCATIONS_WIN32_H_

#include <cstddef>

namespace mxarc::platform {

// While one lives, every operator new of `from` bytes or more in this test
// program fails with std::bad_alloc, as when the memory runs out; smaller
// ones go on working. Only one at a time.
class FailingAllocations {
 public:
  explicit FailingAllocations(size_t from);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace mxarc::platform

#endif  // MXARC_TESTS_PLATFORM_FAILING_ALLOCATIONS_WIN32_H_
