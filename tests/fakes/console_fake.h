#ifndef MXARC_FAKES_CONSOLE_FAKE_H_
#define MXARC_FAKES_CONSOLE_FAKE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/console.h"

namespace mxarc::fakes {

// A console that keeps what is written to each stream. It can be told to
// fail every write to a stream from the n-th write on (counting from 0), with
// the error text the real console would give for a closed pipe.
class CapturingConsole : public platform::Console {
 public:
  Result<void> Write(platform::Stream stream, std::string_view bytes) override;
  std::optional<unsigned> OutputCodePage() override { return code_page; }
  void EnableVirtualTerminal() override { ++virtual_terminal_calls; }

  // Fails writes to `stream` from write number `from_write` on.
  void FailWrites(platform::Stream stream, size_t from_write = 0);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  std::optional<unsigned> code_page;
  int virtual_terminal_calls = 0;

 private:
  std::string out_;
  std::string err_;
  size_t out_writes_ = 0;
  size_t err_writes_ = 0;
  std::optional<size_t> fail_out_from_;
  std::optional<size_t> fail_err_from_;
};

}  // namespace mxarc::fakes

#endif  // MXARC_FAKES_CONSOLE_FAKE_H_
