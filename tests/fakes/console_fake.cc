/*
 * Appends each write to the buffer of its stream and numbers the writes per stream, so FailWrites
 * can break one stream from a chosen write on while the other keeps working.
 */
#include "console_fake.h"  // own folder: mxarc_fakes sees no include path of its own

namespace mxarc::fakes {

Result<void> CapturingConsole::Write(platform::Stream stream,
                                     std::string_view bytes) {
  const bool to_out = stream == platform::Stream::kOut;
  size_t& writes = to_out ? out_writes_ : err_writes_;
  const std::optional<size_t>& fail_from =
      to_out ? fail_out_from_ : fail_err_from_;
  // A failed write is counted too, but its bytes are dropped.
  const size_t number = writes++;
  if (fail_from.has_value() && number >= *fail_from) {
    return Error(to_out ? "write stdout: Broken pipe"
                        : "write stderr: Broken pipe");
  }
  (to_out ? out_ : err_).append(bytes);
  return {};
}

void CapturingConsole::FailWrites(platform::Stream stream, size_t from_write) {
  if (stream == platform::Stream::kOut) {
    fail_out_from_ = from_write;
  } else {
    fail_err_from_ = from_write;
  }
}

}  // namespace mxarc::fakes
