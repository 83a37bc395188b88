// git_status through our runner and parser against the same git status run
// directly, in one run, on the repository given as the first argument.
// Prints the median of each and their ratio.
#include "bench_support.hpp"
#include "commands/git_status.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using plim::bench::BenchShell;
using plim::bench::raw_git_status;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s REPO [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string repo = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  // Both sides run git with optional locks off, as the runner always does.
  ::setenv("GIT_OPTIONAL_LOCKS", "0", 1);
  BenchShell shell;

  auto ours = plim::git_status(shell, repo);
  if (!ours) {
    std::fprintf(stderr, "git_status failed: %s\n", ours.error().message.c_str());
    return 1;
  }
  raw_git_status(repo);

  using clock = std::chrono::steady_clock;
  std::vector<double> raw_ms, our_ms;
  std::size_t entries = ours->entries.size();
  for (int i = 0; i < rounds; ++i) {
    // Interleaved, so both sides see the same cache and machine load.
    auto t0 = clock::now();
    raw_git_status(repo);
    auto t1 = clock::now();
    auto status = plim::git_status(shell, repo);
    auto t2 = clock::now();
    if (!status) return 1;
    entries = status->entries.size();
    raw_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    our_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double raw = median(raw_ms), our = median(our_ms);
  std::printf("git_status: %zu entries, %d rounds\n", entries, rounds);
  std::printf("  raw git status  median %8.2f ms\n", raw);
  std::printf("  git_status      median %8.2f ms\n", our);
  std::printf("  ratio %.3fx (target 1.10x)\n", our / raw);
  return 0;
}
