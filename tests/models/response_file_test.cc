/*
 * Checks that answers saved as XML files load into list and view records, and that a failed load
 * reports a message built from the resolved path. Each test fills an in-memory file system and
 * hands it to the loaders together with a path. The maps are keyed by absolute path, so a relative
 * argument finds its entry only once it has been resolved against "/work/dir".
 */
#include "models/response_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace mxarc::models {
namespace {

// Files held in memory below the current directory "/work/dir". A path
// listed in `unreadable` exists but cannot be read; `no_current_directory`
// makes every path unresolvable.
class MemoryFileSystem : public platform::FileSystem {
 public:
  std::map<std::string, std::string> files;
  // Maps an absolute path to the reason its read fails, which ReadFile puts at the end of its
  // error.
  std::map<std::string, std::string> unreadable;
  bool no_current_directory = false;

  bool IsAbsolute(std::string_view path) override {
    return !path.empty() && path[0] == '/';
  }

  // Enough normalisation for these tests: "./" and "dir/../" pairs are
  // written out by hand in the expectations below.
  Result<std::string> AbsolutePath(std::string_view path) override {
    if (no_current_directory) return Error("getcwd: No such file or directory");
    std::string out(path);
    // An empty path resolves to the directory itself, without a trailing slash, which is why the
    // "" case below expects "/work/dir".
    if (!IsAbsolute(path))
      out = path.empty() ? "/work/dir" : "/work/dir/" + out;
    // Erasing two characters at the match drops "/." and keeps the slash after it, so
    // "/work/dir/./list.xml" becomes "/work/dir/list.xml". Searching again from the start also
    // collapses runs such as "/././".
    for (size_t at; (at = out.find("/./")) != std::string::npos;) {
      out.erase(at, 2);
    }
    return out;
  }

  std::optional<std::string> HomeDirectory() override { return std::nullopt; }

  // Succeeds for unreadable paths too, so that a locked file fails only when it is read.
  Result<platform::FileStatus> Stat(const std::string& path) override {
    if (files.count(path) == 0 && unreadable.count(path) == 0) {
      return Error("stat " + path + ": No such file or directory");
    }
    return platform::FileStatus{};
  }

  Result<std::shared_ptr<platform::AnswerBytes>> ReadFile(
      const std::string& path) override {
    // Looked up before `files`, so a path entered in both maps fails to read.
    if (auto it = unreadable.find(path); it != unreadable.end()) {
      return Error("open " + path + ": " + it->second);
    }
    auto it = files.find(path);
    if (it == files.end()) {
      return Error("open " + path + ": No such file or directory");
    }
    return platform::AnswerBytes::Copy(it->second);
  }
};

constexpr std::string_view kList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<response>\n"
    "  <row><id>3</id><received>2021-10-04 09:15:00</received></row>\n"
    "  <row><id>4</id><received>2021-10-04 10:02:13</received></row>\n"
    "</response>\n";

// Starts with a UTF-8 byte order mark, breaks a line inside the body and goes on after the closing
// root tag. Decoding is expected to succeed all the same and to keep the line break.
constexpr std::string_view kView =
    "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
    "<response><row><id>4</id><from>a@x.example</from><body>Hello,\n"
    "world</body><attachments>true</attachments></row></response>\n"
    "trailing garbage <<<";

TEST(ResponseFile, LoadsListAndViewAnswers) {
  MemoryFileSystem files;
  files.files["/work/dir/list.xml"] = std::string(kList);
  files.files["/work/dir/view.xml"] = std::string(kView);

  Result<ListMessagesResponse> list =
      LoadListMessagesResponse("./list.xml", files);
  ASSERT_TRUE(list.ok()) << list.error().message();
  ASSERT_EQ(2u, list.value().Rows.size());
  EXPECT_EQ(3, list.value().Rows[0].ID);
  EXPECT_EQ("2021-10-04 10:02:13",
            std::string_view(list.value().Rows[1].Received));

  Result<ViewMessageResponse> view =
      LoadViewMessageResponse("/work/dir/view.xml", files);
  ASSERT_TRUE(view.ok()) << view.error().message();
  ASSERT_EQ(1u, view.value().Rows.size());
  EXPECT_EQ(4, view.value().Rows[0].ID);
  EXPECT_EQ("a@x.example", view.value().Rows[0].From);
  EXPECT_EQ("Hello,\nworld", view.value().Rows[0].Body);
  EXPECT_TRUE(view.value().Rows[0].Attachments);
}

// A root element without rows is a valid answer with an empty list, unlike a file of zero bytes,
// which the next test expects to be a parse error.
TEST(ResponseFile, LoadsAnAnswerWithoutRows) {
  MemoryFileSystem files;
  files.files["/work/dir/none.xml"] = "<response></response>";
  Result<ListMessagesResponse> list =
      LoadListMessagesResponse("none.xml", files);
  ASSERT_TRUE(list.ok()) << list.error().message();
  EXPECT_TRUE(list.value().Rows.empty());
}

TEST(ResponseFile, NamesTheAbsolutePathInItsErrors) {
  MemoryFileSystem files;
  files.files["/work/dir/empty.xml"] = "";
  files.files["/work/dir/bad.xml"] = "<response><row></response>";
  files.files["/work/dir/bad-id.xml"] =
      "<response><row><id>x</id></row></response>";
  // Well formed and pure ASCII, so the declared encoding is what sets this case apart.
  files.files["/work/dir/latin1.xml"] =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><response/>";
  files.unreadable["/work/dir/locked.xml"] = "Permission denied";
  struct Case {
    std::string_view path;
    std::string_view message;
  };
  // The wording tells which stage failed, reading or parsing. Messages are compared whole, so the
  // underlying reason, such as "Permission denied", must not appear in them. "-" is resolved like
  // any other file name, not taken as standard input.
  static const Case cases[] = {
      {"empty.xml", "Unable to parse file /work/dir/empty.xml"},
      {"./bad.xml", "Unable to parse file /work/dir/bad.xml"},
      {"bad-id.xml", "Unable to parse file /work/dir/bad-id.xml"},
      {"/work/dir/latin1.xml", "Unable to parse file /work/dir/latin1.xml"},
      {"locked.xml", "Unable to read file /work/dir/locked.xml"},
      {"missing.xml", "Unable to read file /work/dir/missing.xml"},
      {"-", "Unable to read file /work/dir/-"},
      {"", "Unable to read file /work/dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<ListMessagesResponse> list = LoadListMessagesResponse(c.path, files);
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(c.message, list.error().message());
    Result<ViewMessageResponse> view = LoadViewMessageResponse(c.path, files);
    ASSERT_FALSE(view.ok());
    EXPECT_EQ(c.message, view.error().message());
  }

  // Set only after the loop, because the cases above need paths to resolve. Without an absolute
  // path to name, the message is a fixed text.
  files.no_current_directory = true;
  Result<ListMessagesResponse> list = LoadListMessagesResponse("x.xml", files);
  ASSERT_FALSE(list.ok());
  EXPECT_EQ("invalid file path", list.error().message());
}

}  // namespace
}  // namespace mxarc::models
