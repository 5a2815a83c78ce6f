#ifndef MXARC_TESTS_REFERENCE_REFERENCE_READER_H_
#define MXARC_TESTS_REFERENCE_REFERENCE_READER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace mxarc::reference {

// A plain reader of the service's answers, for the tests: it walks the
// document one byte at a time, keeps every text as a decoded copy and uses
// none of the program's reader. It yields what the program's decoder must
// yield: the same rows, or the same error text, line number included.

// An element's name as written: prefix (empty without one) and local name.
struct Name {
  std::string Prefix;
  std::string Local;
};

struct ListRow {
  int32_t ID = 0;
  std::string Received;
};

struct ListAnswer {
  Name XMLResponse;
  std::vector<ListRow> Rows;
};

struct ViewRow {
  int32_t ID = 0;
  std::string From;
  std::string To;
  std::string Subject;
  std::string Body;
  std::string BodyType;
  bool Attachments = false;
  std::string Received;
};

struct ViewAnswer {
  Name XMLResponse;
  std::vector<ViewRow> Rows;
};

// Reads `document` as a message list answer or as a message details answer.
Result<ListAnswer> ReadListAnswer(std::string_view document);
Result<ViewAnswer> ReadViewAnswer(std::string_view document);

}  // namespace mxarc::reference

#endif  // MXARC_TESTS_REFERENCE_REFERENCE_READER_H_
