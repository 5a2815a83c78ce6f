// Peak memory of mxarc against the size of the answer, for answers of
// different shapes:
//
//   mxarc_bench_memory MXARC DIR [MIB]
//
// writes into DIR, for each shape, a saved answer of about MIB MiB (default
// 256) and prints one line per shape and command: the file's size, the
// least address space the run succeeds in (found by halving the interval
// under RLIMIT_AS, to 1 MiB), the peak resident memory (ru_maxrss), and
// both as a multiple of the file's size after a start-up run's figures are
// taken off. The shapes: many empty rows and then one huge field, one huge
// field, a million small rows (the size given does not apply), and large
// bodies, and a row of three cells of a million tabs each (the size given
// does not apply). Output goes to /dev/null; a run fails when its status is
// not 0.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr size_t kMiB = size_t{1} << 20;

struct Run {
  bool ok = false;
  long max_rss_kib = 0;
};

// One run of `args` with its address space held to `limit` bytes (none
// when 0).
Run runOnce(const std::vector<std::string>& args, size_t limit) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    if (limit != 0) {
      const rlimit held{limit, limit};
      ::setrlimit(RLIMIT_AS, &held);
    }
    ::execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return {};
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss};
}

// The least address space in which `args` succeeds, to 1 MiB.
size_t leastAddressSpace(const std::vector<std::string>& args) {
  size_t low = 0;           // fails (or untried)
  size_t high = 64 * kMiB;  // succeeds
  while (!runOnce(args, high).ok) {
    low = high;
    high *= 2;
    if (high > (size_t{1} << 40)) return 0;
  }
  while (high - low > kMiB) {
    const size_t middle = low + (high - low) / 2;
    (runOnce(args, middle).ok ? high : low) = middle;
  }
  return high;
}

void writeRepeated(std::ofstream& out, const std::string& unit, size_t bytes) {
  std::string piece;
  while (piece.size() < kMiB) piece += unit;
  for (size_t left = bytes; left > 0;) {
    const size_t n = std::min(left, piece.size());
    out.write(piece.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

struct Shape {
  std::string name;
  std::string file;
  std::vector<std::string> command;
  // Read from a pipe (`cat FILE | mxarc ... -F /dev/stdin`), whose size is
  // not known ahead, rather than from the file.
  bool piped = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mxarc_bench_memory MXARC DIR [MIB]\n");
    return 2;
  }
  const std::string mxarc = argv[1];
  const std::string dir = argv[2];
  const size_t size =
      (argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 256) * kMiB;
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";

  std::vector<Shape> shapes;
  {
    const std::string file = dir + "/empty-rows-then-huge.xml";
    std::ofstream out(file, std::ios::binary);
    out << "<response>";
    for (int i = 0; i < 64; ++i) out << "<row/>";
    out << "<row><id>1</id><received>";
    writeRepeated(out, letters, size);
    out << "</received></row></response>";
    shapes.push_back({"64 empty rows, then a huge field", file, {"list"}});
    shapes.push_back({"64 empty rows, then a huge field", file, {"view"}});
  }
  {
    const std::string file = dir + "/one-huge-body.xml";
    std::ofstream out(file, std::ios::binary);
    out << "<response><row><id>1</id><body>";
    writeRepeated(out, letters, size);
    out << "</body></row></response>";
    shapes.push_back({"one huge body", file, {"view", "--include-body"}});
    shapes.push_back(
        {"one huge body, piped", file, {"view", "--include-body"}, true});
  }
  {
    const std::string file = dir + "/million-rows.xml";
    std::ofstream out(file, std::ios::binary);
    out << "<response>";
    for (int i = 1; i <= 1000000; ++i) {
      out << "<row><id>" << i
          << "</id><received>2024-01-01T00:00:00Z</received></row>";
    }
    out << "</response>";
    shapes.push_back({"a million small rows", file, {"list"}});
  }
  {
    const std::string file = dir + "/large-bodies.xml";
    std::ofstream out(file, std::ios::binary);
    out << "<response>";
    const size_t rows = 64;
    for (size_t i = 1; i <= rows; ++i) {
      out << "<row><id>" << i << "</id><subject>s</subject><body>";
      writeRepeated(out, letters, size / rows);
      out << "</body></row>";
    }
    out << "</response>";
    shapes.push_back({"large bodies", file, {"view", "--include-body"}});
  }

  {
    // Cells that expand fourfold as they show: the table writes them a
    // piece at a time.
    const std::string file = dir + "/tab-cells.xml";
    std::ofstream out(file, std::ios::binary);
    const std::string tabs(1000000, '\t');
    out << "<response><row><id>1</id><from>" << tabs << "</from><to>" << tabs
        << "</to><subject>" << tabs << "</subject></row></response>";
    shapes.push_back(
        {"a row of three cells of a million tabs", file, {"view"}});
  }

  const std::string start_file = dir + "/start.xml";
  {
    std::ofstream out(start_file, std::ios::binary);
    out << "<response><row><id>1</id></row></response>";
  }
  const std::vector<std::string> start = {mxarc, "list", "-F", start_file};
  const size_t start_space = leastAddressSpace(start);
  const long start_rss = runOnce(start, 0).max_rss_kib;
  std::printf("start-up: address space %zu MiB, resident %ld MiB\n",
              start_space / kMiB, start_rss >> 10);
  std::printf("%-34s %-22s %9s %9s %9s %6s %6s\n", "shape", "command",
              "file MiB", "AS MiB", "RSS MiB", "AS x", "RSS x");
  for (const Shape& shape : shapes) {
    struct stat info {};
    ::stat(shape.file.c_str(), &info);
    const double file = static_cast<double>(info.st_size);
    std::vector<std::string> args = {mxarc};
    std::string command;
    for (const std::string& word : shape.command) {
      args.push_back(word);
      command += (command.empty() ? "" : " ") + word;
    }
    if (shape.piped) {
      // The shell and cat stay far below the program's figures; wait4
      // reports the largest of them.
      args = {"/bin/sh", "-c",
              "cat '" + shape.file + "' | '" + mxarc + "' " + command +
                  " -F /dev/stdin"};
    } else {
      args.insert(args.end(), {"-F", shape.file});
    }
    const Run run = runOnce(args, 0);
    if (!run.ok) {
      std::fprintf(stderr, "%s: %s failed\n", shape.name.c_str(),
                   command.c_str());
      return 1;
    }
    const size_t space = leastAddressSpace(args);
    std::printf("%-34s %-22s %9.0f %9zu %9ld %6.2f %6.2f\n", shape.name.c_str(),
                command.c_str(), file / kMiB, space / kMiB,
                run.max_rss_kib >> 10,
                static_cast<double>(space - start_space) / file,
                static_cast<double>(run.max_rss_kib - start_rss) * 1024 / file);
  }
  return 0;
}
