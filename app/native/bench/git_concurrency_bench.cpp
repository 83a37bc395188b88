// Concurrent git_status calls through the dispatcher (the bridge's native
// half) against the same number of raw `git status --porcelain=v2 -z` runs,
// on the repository given as the first argument. Raw git keeps at most as
// many processes in flight as the bridge's blocking pool has workers, so
// both sides run under the same cap. Prints the median over the rounds of
// calls per second at each level, their ratio and the peak thread count of
// this process.
#include "bench_support.hpp"
#include "timing.hpp"
#include "command_registry.hpp"
#include "dispatcher.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

int thread_count() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key)
    if (key == "Threads:") {
      int n = 0;
      in >> n;
      return n;
    }
  return 0;
}

// Samples the thread count while a level runs.
struct PeakThreads {
  std::atomic<bool> done{false};
  std::atomic<int> peak{0};
  std::thread sampler{[this] {
    while (!done) {
      peak = std::max(peak.load(), thread_count());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }};
  int stop() {
    done = true;
    sampler.join();
    return peak;
  }
};

struct Counter : plim::Responder {
  std::mutex& mu;
  std::condition_variable& cv;
  int& answered;
  std::atomic<int>& failed;
  Counter(std::mutex& m, std::condition_variable& c, int& a, std::atomic<int>& f) : mu(m), cv(c), answered(a), failed(f) {}
  void done() {
    std::lock_guard lock(mu);
    ++answered;
    cv.notify_all();
  }
  void resolve(plim::Json value) override {
    if (!value.is_object() || !value.contains("entries")) ++failed;
    done();
  }
  void reject(plim::Json error) override {
    if (failed++ == 0) std::fprintf(stderr, "first refusal: %s\n", error.dump().substr(0, 300).c_str());
    done();
  }
};

// `level` calls in flight at once, all started together; calls per second.
double through_dispatcher(plim::Dispatcher& dispatcher, const std::string& repo, int level, int& failed_out) {
  std::mutex mu;
  std::condition_variable cv;
  int answered = 0;
  std::atomic<int> failed{0};
  auto t0 = clock_type::now();
  for (int i = 0; i < level; ++i)
    dispatcher.invoke_handler("git_status", plim::Json{{"path", repo}},
                              std::make_shared<Counter>(mu, cv, answered, failed));
  std::unique_lock lock(mu);
  cv.wait(lock, [&] { return answered == level; });
  failed_out = failed;
  // Only correct answers count.
  return (level - failed) / std::chrono::duration<double>(clock_type::now() - t0).count();
}

// `level` raw runs, at most `cap` of them in flight at once; runs per second.
double raw_processes(const std::string& repo, int level, int cap) {
  auto t0 = clock_type::now();
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < std::min(level, cap); ++i)
    threads.emplace_back([&] {
      while (next++ < level) plim::bench::raw_git_status(repo);
    });
  for (auto& t : threads) t.join();
  return level / std::chrono::duration<double>(clock_type::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s REPO [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string repo = argv[1];
  const int rounds = plim::bench::rounds_arg(argc, argv, 2, 3);
  ::setenv("GIT_OPTIONAL_LOCKS", "0", 1);
  static const plim::CommandTable table = plim::build_command_table();
  static plim::Executor executor;
  plim::bench::BenchShell shell;
  plim::Dispatcher dispatcher(table, shell, executor);

  const int cap = static_cast<int>(plim::BLOCKING_WORKERS_MAX);
  std::printf("median of %d rounds; raw git at most %d processes in flight, as the bridge's pool\n", rounds, cap);
  std::printf("%-8s %16s %16s %8s %14s\n", "in flight", "bridge calls/s", "raw git/s", "ratio", "peak threads");
  for (int level : {1, 8, 64, 500}) {
    std::vector<double> ours, raw;
    int failures = 0, peak = 0;
    for (int r = 0; r < rounds; ++r) {
      // Alternated, so drift on a shared machine hits both alike.
      raw.push_back(raw_processes(repo, level, cap));
      PeakThreads threads;
      int failed = 0;
      ours.push_back(through_dispatcher(dispatcher, repo, level, failed));
      peak = std::max(peak, threads.stop() - 1);  // the sampler itself not counted
      failures += failed;
    }
    const double our_median = plim::bench::median(ours), raw_median = plim::bench::median(raw);
    std::printf("%-9d %16.1f %16.1f %7.2fx %14d%s\n", level, our_median, raw_median, raw_median / our_median, peak,
                failures ? ("  " + std::to_string(failures) + " calls refused").c_str() : "");
  }
  std::printf("goal: raw/bridge within 1.2x at every level\n");
  return 0;
}
