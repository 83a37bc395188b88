#include "task_pool.hpp"

namespace plim {

TaskPool::TaskPool(std::string name, std::chrono::milliseconds idle_timeout)
    : name_(std::move(name)), idle_timeout_(idle_timeout) {}

TaskPool::~TaskPool() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  cv_.notify_all();
  drained_.wait(lock, [this] { return workers_ == 0; });
}

void TaskPool::spawn(std::function<void()> job) {
  std::lock_guard lock(mu_);
  jobs_.push_back(std::move(job));
  if (idle_ >= jobs_.size()) {
    cv_.notify_one();
    return;
  }
  ++workers_;
  std::thread([this] { worker_loop(); }).detach();
}

std::size_t TaskPool::worker_count() const {
  std::lock_guard lock(mu_);
  return workers_;
}

void TaskPool::worker_loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    if (jobs_.empty()) {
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
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job reports its own failures; nothing may escape into the pool.
    }
    lock.lock();
  }
  --workers_;
  drained_.notify_all();
}

}  // namespace plim
