// git_status as the page calls it (through the dispatcher: argument decoding,
// the command task, the blocking pool, the runner and parser, and the reply
// as text) against the same git status run directly, in one run, on the
// repository given as the first argument. Prints the median of each and
// their ratio.
#include "bench_support.hpp"
#include "timing.hpp"
#include "command_registry.hpp"
#include "dispatcher.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using plim::bench::BenchShell;
using plim::bench::raw_git_status;
using plim::bench::time_in_turns;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s REPO [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string repo = argv[1];
  const int rounds = plim::bench::rounds_arg(argc, argv, 2, 15);
  // Both sides run git with optional locks off, as the runner always does.
  ::setenv("GIT_OPTIONAL_LOCKS", "0", 1);
  BenchShell shell;
  static const plim::CommandTable table = plim::build_command_table();
  static plim::Executor executor;
  plim::Dispatcher dispatcher(table, shell, executor);
  auto call = [&] { return plim::bench::call_as_page(dispatcher, "git_status", plim::Json{{"path", repo}}); };

  auto ours = call();
  if (!ours || !ours->contains("entries")) {
    std::fprintf(stderr, "git_status through the dispatcher gave no entries\n");
    return 1;
  }
  raw_git_status(repo);

  std::size_t entries = (*ours)["entries"].size();
  auto times = time_in_turns(
      rounds,
      [&] {
        raw_git_status(repo);
        return true;
      },
      [&] {
        auto status = call();
        if (status) entries = (*status)["entries"].size();
        return bool(status);
      });
  if (!times) return 1;
  const double raw = times->first_ms, our = times->second_ms;
  std::printf("git_status: %zu entries, %d rounds\n", entries, rounds);
  std::printf("  raw git status  median %8.2f ms\n", raw);
  std::printf("  git_status      median %8.2f ms   (through the dispatcher, as the page calls it)\n", our);
  std::printf("  ratio %.3fx (target 1.10x)\n", our / raw);
  return 0;
}
