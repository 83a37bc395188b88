/*
 * Runs jobs on detached threads that share one queue; mu_ guards the queue and the counters. spawn
 * leaves a job for an idle worker, queues it at the cap, or starts a thread, and worker_loop takes
 * jobs until it idles out or the pool stops. Detached threads cannot be joined, so the destructor
 * waits for workers_ to reach zero.
 */
#include "task_pool.hpp"

#include <system_error>

namespace plim {

TaskPool::TaskPool(std::string name, std::size_t max_workers, std::size_t max_waiting,
                   std::chrono::milliseconds idle_timeout)
    : name_(std::move(name)),
      max_workers_(max_workers),
      max_waiting_(max_waiting),
      idle_timeout_(idle_timeout) {}

TaskPool::~TaskPool() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  cv_.notify_all();
  drained_.wait(lock, [this] { return workers_ == 0; });
}

std::optional<std::string> TaskPool::spawn(std::function<void()> job) {
  std::lock_guard lock(mu_);
  // A notified worker stays in idle_ until it reacquires mu_. With one idle worker and one job
  // queued, that worker is spoken for, so the next job must not rely on it.
  if (idle_ > jobs_.size()) {
    jobs_.push_back(std::move(job));
    cv_.notify_one();
    return std::nullopt;
  }
  if (workers_ >= max_workers_) {
    // Jobs that a free or starting worker is about to take do not count
    // against the line.
    const std::size_t free_workers = workers_ - running_;
    // With 4 workers, 3 of them running, and 2 jobs queued, one job has a free worker and one is
    // waiting.
    const std::size_t waiting = jobs_.size() > free_workers ? jobs_.size() - free_workers : 0;
    if (waiting >= max_waiting_)
      return "all " + std::to_string(max_workers_) + " " + name_ + " workers are busy";
    jobs_.push_back(std::move(job));
    cv_.notify_one();
    return std::nullopt;
  }
  try {
    std::thread([this] { worker_loop(); }).detach();
  } catch (const std::system_error& e) {
    return "no " + name_ + " worker could be started: " + e.what();
  }
  // Counted only once the thread exists, so a failed start leaves the counters unchanged. The new
  // worker blocks on mu_ until the job is queued.
  ++workers_;
  jobs_.push_back(std::move(job));
  return std::nullopt;
}

std::size_t TaskPool::worker_count() const {
  std::lock_guard lock(mu_);
  return workers_;
}

void TaskPool::worker_loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    if (jobs_.empty()) {
      // Checked only when the queue is empty, so jobs already queued still run during shutdown.
      if (stopping_) break;
      ++idle_;
      bool woke = cv_.wait_for(lock, idle_timeout_,
                               [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (!woke) break;
      continue;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job reports its own failures; nothing may escape into the pool.
    }
    lock.lock();
    --running_;
  }
  --workers_;
  drained_.notify_all();
}

}  // namespace plim
