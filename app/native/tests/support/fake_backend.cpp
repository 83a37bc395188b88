#include "fake_backend.hpp"

#include "webdriver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace plim::test {

FakeBackend::FakeBackend(int port) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    failure_ = "pipe failed";
    return;
  }
  const std::string port_arg = std::to_string(port);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // A test killed before its destructor runs takes the backend with it,
    // so the fixed port is free for the next run; a parent already gone
    // before this line is caught by the check after it.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    ::dup2(out[1], 1);
    ::execlp("node", "node", PLIM_FAKE_BACKEND, port_arg.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  ::close(out[1]);
  // The program prints its address once it listens; a port already taken ends it.
  std::string line;
  const auto end = std::chrono::steady_clock::now() + ceiling();
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd fd{out[0], POLLIN, 0};
    if (::poll(&fd, 1, 200) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const std::string expected = "http://127.0.0.1:" + port_arg;
  if (line.rfind(expected + "\n", 0) == 0) url_ = expected;
  else failure_ = "the fake backend did not listen on port " + port_arg + " (is it taken?)";
}

FakeBackend::~FakeBackend() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  int status;
  ::waitpid(pid_, &status, 0);
}

Json FakeBackend::requests() const { return webdriver("GET", url_ + "/__requests"); }

}  // namespace plim::test
