#pragma once
// A pool of worker threads that grows under load: a job never waits for a
// busy worker while the pool is under its cap, and idle workers retire after
// a while. Command tasks and blocking bodies each get one, so neither can
// starve the other. The pool never grows past its cap: at the cap a job
// waits in a bounded line for the next free worker, and a job that finds the
// line full, or needs a thread the system will not start, is refused.
#include <condition_variable>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plim {

class TaskPool {
 public:
  explicit TaskPool(std::string name, std::size_t max_workers, std::size_t max_waiting = 0,
                    std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues a job; starts a new worker when none is idle. When the job
  // cannot be placed it is dropped and the reason comes back.
  [[nodiscard]] std::optional<std::string> spawn(std::function<void()> job);

  // Worker threads alive now (for tests).
  std::size_t worker_count() const;

 private:
  void worker_loop();

  std::string name_;
  std::size_t max_workers_;
  std::size_t max_waiting_;
  std::chrono::milliseconds idle_timeout_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable drained_;
  std::deque<std::function<void()>> jobs_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;  // workers inside a job
  bool stopping_ = false;
};

}  // namespace plim
