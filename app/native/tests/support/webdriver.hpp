#pragma once
// WebKitWebDriver under a virtual display, for tests that drive one of the
// application's executables through its own window.
#include "json.hpp"
#include "virtual_display.hpp"

#include <map>
#include <string>

#include <sys/types.h>

namespace plim::test {

// One request to the driver; {"transport": sentence} when it could not be made.
Json webdriver(const std::string& method, const std::string& url,
                         const Json& body = nullptr);

// The driver as a process group of its own on a virtual display of its own,
// both stopped on destruction. `env` is laid over the test's own
// environment; the driver and the application it starts both see it.
class WebDriverProcess {
 public:
  explicit WebDriverProcess(const std::map<std::string, std::string>& env);
  ~WebDriverProcess();
  WebDriverProcess(const WebDriverProcess&) = delete;
  WebDriverProcess& operator=(const WebDriverProcess&) = delete;

  // The driver's base address.
  const std::string& base() const { return base_; }
  // Waits for the driver to answer /status.
  bool ready() const;
  // The X display the driver and the application it starts draw on.
  const std::string& display() const { return display_.name(); }
  // Why the driver could not start; empty when it did.
  const std::string& failure() const { return display_.failure(); }

 private:
  VirtualDisplay display_;
  pid_t pid_ = -1;
  std::string base_;
};

}  // namespace plim::test
