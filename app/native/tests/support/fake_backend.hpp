#pragma once
// The browser tests' stand-in backend (app/e2e/fake-backend.mjs) run by node
// as a process group of its own on a given loopback port, stopped on
// destruction. The live desktop journey's front end was built against it.
#include "json.hpp"

#include <string>

#include <sys/types.h>

namespace plim::test {

class FakeBackend {
 public:
  explicit FakeBackend(int port);
  ~FakeBackend();
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  // "" once it listens, else what went wrong.
  const std::string& failure() const { return failure_; }
  const std::string& url() const { return url_; }
  // Every request it answered, oldest first.
  Json requests() const;

 private:
  pid_t pid_ = -1;
  std::string url_;
  std::string failure_;
};

}  // namespace plim::test
