#ifndef MXARC_TABLE_OUTPUT_WRITER_H_
#define MXARC_TABLE_OUTPUT_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace mxarc::table {

// Gathers output and writes it to standard output of a console in pieces of
// about 64 KiB, so a long table or a long message costs few system calls and
// never needs one string of its whole size. Without a console it keeps
// everything for Take(). The first failed write ends the output: later bytes
// are dropped, since the stream they would go to is gone.
class OutputWriter {
 public:
  // `console` may be null; when set, it must outlive the writer.
  explicit OutputWriter(platform::Console* console);

  void Append(std::string_view bytes);
  void Append(char c) { *room(1) = c; }
  void AppendSpaces(size_t count) { AppendRepeated(' ', count); }
  // `count` copies of `c`, a piece at a time, so a column as wide as a huge
  // cell never needs a string of its width.
  void AppendRepeated(char c, size_t count);

  // Writes what is gathered. Call it once the output is complete.
  void Flush();

  // Everything appended, for a writer without a console.
  std::string Take();

 private:
  char* room(size_t size);
  void write(std::string_view bytes);
  void flushIfFull();

  platform::Console* console_;
  std::string buffer_;  // bytes up to used_ are output, the rest is room
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace mxarc::table

#endif  // MXARC_TABLE_OUTPUT_WRITER_H_
