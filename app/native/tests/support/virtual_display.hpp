#pragma once
// A virtual X display of the test's own. The X server picks the number
// itself (Xvfb -displayfd): it claims the first free display atomically, so
// tests started together never share or fight over one.
#include <string>

#include <sys/types.h>

namespace plim::test {

class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // The value for DISPLAY (":N"); empty when the server did not start.
  const std::string& name() const { return name_; }
  // Why the server did not start; empty when it runs.
  const std::string& failure() const { return failure_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string failure_;
};

}  // namespace plim::test
