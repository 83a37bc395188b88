#pragma once
// A virtual X display of the test's own. The X server picks the number
// itself (Xvfb -displayfd): it claims the first free display atomically, so
// tests started together never share or fight over one.
#include <string>

#include <sys/types.h>

namespace plim::test {

class VirtualDisplay {
 public:
  // One screen of `screen` pixels, written as Xvfb takes it ("1280x800").
  explicit VirtualDisplay(const std::string& screen = "1280x800");
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // The value for DISPLAY (":N"); empty when the server did not start.
  const std::string& name() const { return name_; }
  // Why the server did not start; empty when it runs.
  const std::string& failure() const { return failure_; }

  // Keeps the top `height` pixels for a desktop panel, announced as a
  // desktop does: the work area of the window-manager hints, published on a
  // connection held until the display ends. False when it could not be set.
  bool reserve_top(int height);

 private:
  pid_t pid_ = -1;
  void* hints_ = nullptr;  // the X connection that holds the panel's hints
  std::string name_;
  std::string failure_;
};

}  // namespace plim::test
