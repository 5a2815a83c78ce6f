// Runs commands several times and prints, for each, the median wall time and
// the median peak resident memory of the whole process:
//
//   mxarc_bench_time RUNS COMMAND [ARGUMENT...] [-- COMMAND [ARGUMENT...]]...
//
// prints "SECONDS KIB CPU_SECONDS" on one line per command, in the order
// given. Each
// command runs once more before the timed runs, as a warm-up (page cache,
// dynamic loader caches). The timed runs take turns, one run of each command
// per round, so a change in the load of a shared machine falls on all of them
// alike and their ratios stay fair. Standard input and output of a run are
// /dev/null and its standard error is kept; any exit status other than 0 ends
// the measurement with status 1, so a failed run is never reported as a
// figure.
//
// Wall time is taken with the monotonic clock around spawning and waiting,
// with nanosecond instead of centisecond resolution, which start-up times
// need; peak memory and CPU time (user plus system) from the child's resource
// usage (ru_maxrss is the figure that `/usr/bin/time -v` reports as "Maximum
// resident set size"). On a loaded machine a short run's wall time is mostly
// waiting for a CPU; its CPU time is not.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

struct Sample {
  double seconds = 0;
  long max_rss_kib = 0;
  double cpu_seconds = 0;  // user and system time of the run
};

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool runOnce(char** command, Sample* sample) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const double start = now();
  pid_t pid;
  const int spawned =
      posix_spawnp(&pid, command[0], &actions, nullptr, command, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "mxarc_bench_time: cannot start %s\n", command[0]);
    return false;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("mxarc_bench_time: wait4");
    return false;
  }
  sample->seconds = now() - start;
  sample->max_rss_kib = usage.ru_maxrss;
  sample->cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "mxarc_bench_time: %s failed (status %d)\n",
                 command[0], status);
    return false;
  }
  return true;
}

template <typename T>
T median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s RUNS COMMAND [ARGUMENT...] [-- COMMAND "
                 "[ARGUMENT...]]...\n",
                 argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  if (runs < 1) {
    std::fprintf(stderr, "mxarc_bench_time: RUNS must be at least 1\n");
    return 2;
  }
  // Each command is a null-terminated run of argv: every "--" becomes the
  // terminator of the command before it.
  std::vector<char**> commands;
  commands.push_back(argv + 2);
  for (int i = 2; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--") {
      argv[i] = nullptr;
      commands.push_back(argv + i + 1);
    }
  }
  for (char** command : commands) {
    if (command[0] == nullptr) {
      std::fprintf(stderr, "mxarc_bench_time: empty command\n");
      return 2;
    }
  }
  Sample sample;
  for (char** command : commands) {
    if (!runOnce(command, &sample)) return 1;  // warm-up
  }
  std::vector<std::vector<double>> wall(commands.size());
  std::vector<std::vector<long>> rss(commands.size());
  std::vector<std::vector<double>> cpu(commands.size());
  for (int round = 0; round < runs; ++round) {
    for (size_t c = 0; c < commands.size(); ++c) {
      if (!runOnce(commands[c], &sample)) return 1;
      wall[c].push_back(sample.seconds);
      rss[c].push_back(sample.max_rss_kib);
      cpu[c].push_back(sample.cpu_seconds);
    }
  }
  for (size_t c = 0; c < commands.size(); ++c) {
    std::printf("%.6f %ld %.6f\n", median(wall[c]), median(rss[c]),
                median(cpu[c]));
  }
  return 0;
}
