#ifndef MXARC_TESTS_REFERENCE_SAME_ANSWER_H_
#define MXARC_TESTS_REFERENCE_SAME_ANSWER_H_

#include <string>
#include <string_view>

namespace mxarc::reference {

// Decodes `document` as the program does (FromXML on bytes the record
// keeps, as the response-file loader and the service client hand them over)
// and with the reference reader, each as a message list and as message
// details. Empty when all agree: the same rows field by field (bodies
// compared decoded) and the same XMLResponse, or the same error text.
// Otherwise the first difference, for a test's or a fuzzer's report.
std::string DifferenceFromReference(std::string_view document);

}  // namespace mxarc::reference

#endif  // MXARC_TESTS_REFERENCE_SAME_ANSWER_H_
