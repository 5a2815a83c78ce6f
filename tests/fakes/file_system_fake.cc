/*
 * Answers path, status and read requests from in-memory maps keyed by path text. Only AbsolutePath
 * normalises; the other calls look a path up exactly as given, so files must be added under their
 * normalised absolute path to be found through it. Injected errors are consulted before the stored
 * entries, so a path can exist and still fail.
 */
#include "file_system_fake.h"  // own folder, as above

#include <utility>
#include <vector>

namespace mxarc::fakes {
namespace {

std::string normalise(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The <= also admits the empty part after a final slash, which is then dropped like any other
  // empty part.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      // Going above the root stays at the root: /a/../../b becomes /b.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

bool FakeFileSystem::IsAbsolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

Result<std::string> FakeFileSystem::AbsolutePath(std::string_view path) {
  // Absolute paths do not need the current directory, so they succeed even when cwd_error is set.
  if (IsAbsolute(path)) return normalise(path);
  if (cwd_error.has_value()) return Error(*cwd_error);
  return normalise(cwd + "/" + std::string(path));
}

Result<platform::FileStatus> FakeFileSystem::Stat(const std::string& path) {
  if (auto it = stat_errors.find(path); it != stat_errors.end()) {
    return Error("stat " + path + ": " + it->second);
  }
  if (files_.count(path) != 0) return platform::FileStatus{};
  // The root is a directory without having been added.
  if (directories_.count(path) != 0 || path == "/") {
    return platform::FileStatus{.is_directory = true};
  }
  return Error("stat " + path + ": No such file or directory");
}

Result<std::shared_ptr<platform::AnswerBytes>> FakeFileSystem::ReadFile(
    const std::string& path) {
  if (auto it = read_errors.find(path); it != read_errors.end()) {
    return Error("open " + path + ": " + it->second);
  }
  auto it = files_.find(path);
  if (it == files_.end()) {
    if (directories_.count(path) != 0) {
      return Error("read " + path + ": Is a directory");
    }
    return Error("open " + path + ": No such file or directory");
  }
  std::shared_ptr<platform::AnswerBytes> bytes =
      platform::AnswerBytes::Copy(it->second);
  // A null copy becomes an error, so a successful read always holds bytes.
  if (bytes == nullptr) return Error("read " + path + ": out of memory");
  return bytes;
}

void FakeFileSystem::AddFile(const std::string& path, std::string contents) {
  files_[path] = std::move(contents);
}

void FakeFileSystem::AddDirectory(const std::string& path) {
  directories_[path] = true;
}

}  // namespace mxarc::fakes
