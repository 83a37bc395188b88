/*
 * Starts an X server as a child process and learns its display number through a pipe. The
 * constructor blocks until the number arrives, the child ends or the waiting limit passes, and it
 * fills either name_ or failure_ instead of throwing. reserve_top() needs a display that started,
 * and its connection stays open until the destructor, which closes it before stopping the server.
 */
#include "virtual_display.hpp"
#include "wait.hpp"

#include <chrono>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Xlib last: its macros (None, Status ...) would rename what follows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace plim::test {

VirtualDisplay::VirtualDisplay(const std::string& screen) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    failure_ = "no pipe for the display number";
    return;
  }
  const std::string geometry = screen + "x24";
  pid_ = ::fork();
  if (pid_ < 0) {
    failure_ = "fork failed";
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (pid_ == 0) {
    // The server writes the number it chose to this descriptor, which the
    // child keeps across exec.
    ::fcntl(fds[1], F_SETFD, 0);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    const std::string fd = std::to_string(fds[1]);
    ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten",
            "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  const auto end = std::chrono::steady_clock::now() + ceiling();
  while (number.find('\n') == std::string::npos) {
    // Worked out anew in each round, so a number that arrives in pieces cannot stretch the total
    // wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      // pid_ stays set, so the destructor still stops a server that was too slow.
      failure_ = "Xvfb chose no display in time";
      break;
    }
    char buf[32];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    // The parent has closed its own write end, so zero bytes means the child is gone, for example
    // after a failed exec.
    if (n <= 0) {
      failure_ = "Xvfb ended before it chose a display (is the xvfb package installed?)";
      break;
    }
    number.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  // "99" and a newline become ":99".
  if (failure_.empty()) name_ = ":" + number.substr(0, number.find('\n'));
}

bool VirtualDisplay::reserve_top(int height) {
  if (name_.empty() || hints_) return false;
  Display* x = XOpenDisplay(name_.c_str());
  if (!x) return false;
  // Kept open because the server destroys the check window when the connection that made it
  // closes.
  hints_ = x;
  const Window root = DefaultRootWindow(x);
  // A client reads the hints only while the window named as the manager's
  // check window exists and names itself.
  Window check = XCreateSimpleWindow(x, root, -1, -1, 1, 1, 0, 0, 0);
  const Atom check_atom = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  Atom workarea = XInternAtom(x, "_NET_WORKAREA", False);
  auto window_prop = [&](Window on) {
    XChangeProperty(x, on, check_atom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&check), 1);
  };
  window_prop(root);
  window_prop(check);
  XChangeProperty(x, root, XInternAtom(x, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&workarea), 1);
  const int screen = DefaultScreen(x);
  // Xlib takes 32-bit property items as an array of long, even where long has 64 bits. A height of
  // 40 on a 1280x800 screen gives 0, 40, 1280, 760.
  long area[4] = {0, height, DisplayWidth(x, screen), DisplayHeight(x, screen) - height};
  XChangeProperty(x, root, workarea, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
  // Waits until the server has handled the requests, so clients started after the return find the
  // hints.
  XSync(x, False);
  return true;
}

VirtualDisplay::~VirtualDisplay() {
  if (hints_) XCloseDisplay(static_cast<Display*>(hints_));
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status;
  ::waitpid(pid_, &status, 0);
}

}  // namespace plim::test
