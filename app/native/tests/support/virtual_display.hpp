#pragma once
// A virtual X display of the test's own. The X server picks the number
// itself (Xvfb -displayfd): it claims the first free display atomically, so
// tests started together never share or fight over one.
#include "temp_dir.hpp"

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
  // The file the server keeps its screen in, as an XWD image: what the
  // display shows, whatever draws it (reading the screen back through the
  // server can return a web view's area as it was long before).
  std::string framebuffer() const { return (screen_dir_.path() / "Xvfb_screen0").string(); }
  // Why the server did not start; empty when it runs.
  const std::string& failure() const { return failure_; }

  // Keeps the top `height` pixels for a desktop panel, announced as a
  // desktop does: the work area of the window-manager hints, published on a
  // connection held until the display ends. False when it could not be set.
  bool reserve_top(int height);

 private:
  TempDir screen_dir_{"plim-screen-"};
  pid_t pid_ = -1;
  void* hints_ = nullptr;  // the X connection that holds the panel's hints
  std::string name_;
  std::string failure_;
};

}  // namespace plim::test
