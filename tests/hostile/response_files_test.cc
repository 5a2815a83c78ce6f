// Hostile response files through the built program: deep nesting, a huge
// text, masses of attributes and files that are not plain files.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"
#include "one_row_answer.h"

namespace mxarc::hostile {
namespace {

constexpr size_t kMillion = 1000000;

constexpr std::string_view kEmptyListTable =
    R"(+--------+----------+
|     ID | RECEIVED |
+--------+----------+
+--------+----------+
| TOTAL: |        0 |
+--------+----------+
)";

constexpr std::string_view kOneLineDocument =
    "<response><row><id>7</id><received>now</received></row></response>";

// A run of `program` on the file `path` with `args` before "-F PATH".
ChildResult RunOnFile(std::vector<std::string> args, const std::string& path,
                      const TempDir& dir) {
  args.push_back("-F");
  args.push_back(path);
  return RunChild(Options(MxarcPath(), args, dir.path()));
}

TEST(HostileResponseFiles, NestingAMillionDeepGivesAResultOrAnError) {
  struct Case {
    const char* name;
    std::string document;
    int status;
    std::string out;  // after the banner
    bool parse_error;
  };
  const std::string open = Repeat("<a>", kMillion);
  const std::string close = Repeat("</a>", kMillion);
  const Case cases[] = {
      {"closed inside the root", "<response>" + open + close + "</response>", 0,
       std::string(kEmptyListTable), false},
      {"never closed", "<response>" + open, 2, "", true},
      {"closed by the wrong name", "<response>" + open + "</b>", 2, "", true},
      {"inside a text field",
       "<response><row><id>7</id><received>" + open + close +
           "now</received></row></response>",
       0, std::string(kOneRowTable), false},
      {"rows inside rows",
       "<response>" + Repeat("<row>", kMillion) + Repeat("</row>", kMillion) +
           "</response>",
       0,
       "+--------+----------+\n"
       "|     ID | RECEIVED |\n"
       "+--------+----------+\n"
       "|      0 |          |\n"
       "+--------+----------+\n"
       "| TOTAL: | 1        |\n"
       "+--------+----------+\n",
       false},
      {"before the root",
       Repeat("<!-- x -->", kMillion) + std::string(kOneLineDocument), 0,
       std::string(kOneRowTable), false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("deep.xml", c.document);
    const ChildResult run = RunOnFile({"list"}, path, dir);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(Banner() + c.out, run.out);
    EXPECT_EQ(c.parse_error ? "Unable to parse file " + path + "\n" : "",
              run.err);
  }
}

TEST(HostileResponseFiles, AHundredThousandAttributesOnOneElementAreChecked) {
  struct Case {
    const char* name;
    std::string attributes;
    bool accepted;
  };
  std::string distinct;
  std::string same_name;
  std::string namespaces;
  for (size_t i = 0; i < 100000; ++i) {
    const std::string n = std::to_string(i);
    distinct += " a" + n + "=\"v" + n + "\"";
    same_name += " a='v'";
    namespaces += " xmlns:p" + n + "=\"urn:x:" + n + "\"";
  }
  const Case cases[] = {
      {"distinct names", distinct, true},
      {"namespace declarations", namespaces, true},
      // A repeated name is a syntax error, found wherever it lies.
      {"one name repeated", same_name, false},
      {"the first name again at the end", distinct + " a0='w'", false},
      {"the last name again at the end", distinct + " a99999='w'", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& a = c.attributes;
    const std::string path =
        dir.Write("attributes.xml", "<response" + a + "><row" + a + "><id" + a +
                                        ">7</id><received" + a +
                                        ">now</received></row></response>");
    const ChildResult run = RunOnFile({"list"}, path, dir);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(c.accepted ? 0 : 2, run.status);
    EXPECT_EQ(Banner() + (c.accepted ? std::string(kOneRowTable) : ""),
              run.out);
    EXPECT_EQ(c.accepted ? "" : "Unable to parse file " + path + "\n", run.err);
  }
}

// Writes a file of `head`, `size` bytes of letters, then `tail`, in pieces,
// so the test itself never holds the whole file.
void writeHuge(const std::string& path, const std::string& head, size_t size,
               const std::string& tail) {
  std::ofstream out(path, std::ios::binary);
  out << head;
  const std::string piece = Repeat("abcdefghijklmnopqrstuvwxyz", 1 << 16);
  for (size_t left = size; left > 0;) {
    const size_t n = std::min(left, piece.size());
    out.write(piece.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out << tail;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

TEST(HostileResponseFiles, ATextOf200MBNeedsAboutTwiceItsSizeInMemory) {
  constexpr size_t kSize = 200u << 20;
  // About twice the input, plus room for the program itself.
  [[maybe_unused]] constexpr long kLimitKib = 2 * (kSize >> 10) + (48 << 10);
  TempDir dir;
  const std::string path = dir.File("huge.xml");

  // As a body: written as it came, after the labels.
  writeHuge(path, "<response><row><id>1</id><body>", kSize,
            "</body></row></response>");
  const std::string labels =
      "ID:  1\nFrom:  \nTo:  \nSubject:  \nAttachments:  No\nReceived:  \n"
      "Body Type:  \n\n-------CONTENT START------- \n";
  const std::string end = "\n-------CONTENT END------- \n";
  ChildOptions options =
      Options(MxarcPath(), {"view", "--include-body", "-F", path}, dir.path());
  options.keep_out = 4096;
  ChildResult run = RunChild(options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(Banner().size() + labels.size() + kSize + end.size(),
            run.out_bytes);
  EXPECT_EQ(Banner() + labels + "abcdefghijklmnopqrstuvwxyzabcd",
            run.out.substr(0, Banner().size() + labels.size() + 30));
#ifndef MXARC_HOSTILE_SANITIZED
  EXPECT_LE(run.max_rss_kib, kLimitKib);
#endif

  // As a table cell: the table is as wide as the text.
  writeHuge(path, "<response><row><id>1</id><received>", kSize,
            "</received></row></response>");
  options = Options(MxarcPath(), {"list", "-F", path}, dir.path());
  options.out = Sink::kDevNull;
  run = RunChild(options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
#ifndef MXARC_HOSTILE_SANITIZED
  EXPECT_LE(run.max_rss_kib, kLimitKib);
#endif
  ::unlink(path.c_str());
}

// A socket file exists but cannot be opened for reading.
std::string makeSocketFile(const TempDir& dir) {
  const std::string path = dir.File("socket");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(0,
            ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ::close(fd);
  return path;
}

TEST(HostileResponseFiles, FilesThatCannotBeReadStopTheRun) {
  struct Case {
    const char* name;
    std::string path;
    int status;
    std::string err;
  };
  TempDir dir;
  const std::string socket_path = makeSocketFile(dir);
  const std::string folder = dir.File("folder");
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
  std::vector<Case> cases = {
      {"a directory", folder, 1,
       "mxarc: error: --response-file: \"" + folder +
           "\" exists but is a directory\n"},
      {"a socket", socket_path, 2, "Unable to read file " + socket_path + "\n"},
      {"memory that cannot be read at its start", "/proc/self/mem", 2,
       "Unable to read file /proc/self/mem\n"},
      {"an empty device", "/dev/null", 2, "Unable to parse file /dev/null\n"},
  };
  if (::geteuid() != 0) {
    // Permissions stop reads only for users other than root.
    const std::string locked = dir.Write("locked.xml", "<response/>");
    ::chmod(locked.c_str(), 0);
    cases.push_back({"no read permission", locked, 2,
                     "Unable to read file " + locked + "\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult run = RunOnFile({"view"}, c.path, dir);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(Banner(), run.out);
    EXPECT_EQ(c.err, run.err);
  }
}

// Writes `pieces` to `fd` one by one with pauses between them, so the reader
// sees several reads before the end, then closes `fd`.
void feedSlowly(int fd, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    ASSERT_EQ(static_cast<ssize_t>(piece.size()),
              ::write(fd, piece.data(), piece.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ::close(fd);
}

const std::vector<std::string> kDocumentPieces = {
    "<response><row><id>", "7</id><rec", "eived>now</received></row>",
    "</response>"};

TEST(HostileResponseFiles, ANamedPipeIsReadToItsEnd) {
  TempDir dir;
  const std::string fifo = dir.File("answer.fifo");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::unique_ptr<Child> child =
      Child::Start(Options(MxarcPath(), {"list", "-F", fifo}, dir.path()));
  ASSERT_TRUE(child);
  // Opening for writing succeeds once the program opens the pipe to read.
  int fd = -1;
  for (int round = 0; round < 2000 && fd < 0 && child->Running(); ++round) {
    fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(fd, 0) << "the program never opened the pipe";
  ::fcntl(fd, F_SETFL, 0);
  feedSlowly(fd, kDocumentPieces);
  const ChildResult run = child->Wait(std::chrono::seconds(30));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(Banner() + std::string(kOneRowTable), run.out);
  EXPECT_EQ("", run.err);
}

TEST(HostileResponseFiles, AnInheritedPipeIsReadLikeProcessSubstitution) {
  // What `mxarc list -F <(cat answer.xml)` hands over: /dev/fd/63.
  TempDir dir;
  int ends[2];
  ASSERT_EQ(0, ::pipe2(ends, O_CLOEXEC));
  ChildOptions options =
      Options(MxarcPath(), {"--debug", "list", "-F", "/dev/fd/63"}, dir.path());
  options.pass_fds = {{ends[0], 63}};
  std::unique_ptr<Child> child = Child::Start(options);
  ::close(ends[0]);
  ASSERT_TRUE(child);
  feedSlowly(ends[1], kDocumentPieces);
  const ChildResult run = child->Wait(std::chrono::seconds(30));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(Banner() + "read from /dev/fd/63" + std::string(kOneRowTable),
            run.out);
  EXPECT_EQ("", run.err);
}

}  // namespace
}  // namespace mxarc::hostile
