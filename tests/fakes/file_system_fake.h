#ifndef MXARC_FAKES_FILE_SYSTEM_FAKE_H_
#define MXARC_FAKES_FILE_SYSTEM_FAKE_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/file_system.h"

namespace mxarc::fakes {

// An in-memory POSIX-style file system: absolute paths start with "/",
// relative ones are joined to `cwd` and "." / ".." / repeated "/" are
// removed lexically. Stat of an unknown path fails like the real one
// ("stat PATH: No such file or directory"); paths listed in `stat_errors`
// fail with their own system message.
class FakeFileSystem : public platform::FileSystem {
 public:
  bool IsAbsolute(std::string_view path) override;
  Result<std::string> AbsolutePath(std::string_view path) override;
  std::optional<std::string> HomeDirectory() override { return home; }
  Result<platform::FileStatus> Stat(const std::string& path) override;
  Result<std::shared_ptr<platform::AnswerBytes>> ReadFile(
      const std::string& path) override;

  void AddFile(const std::string& path, std::string contents);
  void AddDirectory(const std::string& path);

  std::string cwd = "/work";
  std::optional<std::string> home = "/home/user";
  // When set, AbsolutePath fails with this text (as when the current
  // directory is gone).
  std::optional<std::string> cwd_error;
  std::map<std::string, std::string> stat_errors;
  std::map<std::string, std::string> read_errors;

 private:
  std::map<std::string, std::string> files_;
  std::map<std::string, bool> directories_;
};

}  // namespace mxarc::fakes

#endif  // MXARC_FAKES_FILE_SYSTEM_FAKE_H_
