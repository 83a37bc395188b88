// git_branches and a diff of a top-level file, as the page calls them (through
// the dispatcher), against git's own calls run directly, on the repository
// given as the first argument (one with many populated submodules). Prints
// the median of each and their ratios.
#include "bench_support.hpp"
#include "timing.hpp"
#include "command_registry.hpp"
#include "dispatcher.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s REPO FILE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string repo = argv[1];
  const std::string file = argv[2];
  const int rounds = plim::bench::rounds_arg(argc, argv, 3, 15);
  ::setenv("GIT_OPTIONAL_LOCKS", "0", 1);
  plim::bench::BenchShell shell;
  static const plim::CommandTable table = plim::build_command_table();
  static plim::Executor executor;
  plim::Dispatcher dispatcher(table, shell, executor);
  auto branches = [&] {
    auto answer = plim::bench::call_as_page(dispatcher, "git_branches", plim::Json{{"path", repo}});
    return answer && answer->contains("branches");
  };
  auto diff = [&] {
    auto answer = plim::bench::call_as_page(dispatcher, "git_diff",
                                            plim::Json{{"path", repo}, {"file", file}, {"staged", false}});
    return answer && answer->contains("text");
  };
  auto raw_branches = [&] {
    plim::bench::raw_git(repo, {"for-each-ref", "--format=%(refname:lstrip=2)", "refs/heads/"});
    return true;
  };
  auto raw_diff = [&] {
    plim::bench::raw_git(repo, {"--no-pager", "diff", "--", file});
    return true;
  };
  // Once each first: the app's cached lookups start warm, as after the first look.
  if (!branches() || !diff()) {
    std::fprintf(stderr, "git_branches or git_diff refused\n");
    return 1;
  }
  auto times = plim::bench::time_each_in_turns(rounds, {raw_branches, branches, raw_diff, diff});
  if (!times) return 1;
  const auto& t = *times;
  std::printf("%d rounds\n", rounds);
  std::printf("  git for-each-ref   median %8.2f ms\n", t[0]);
  std::printf("  git_branches       median %8.2f ms   ratio %.2fx\n", t[1], t[1] / t[0]);
  std::printf("  git diff -- %s median %8.2f ms\n", file.c_str(), t[2]);
  std::printf("  git_diff           median %8.2f ms   ratio %.2fx\n", t[3], t[3] / t[2]);
  return 0;
}
