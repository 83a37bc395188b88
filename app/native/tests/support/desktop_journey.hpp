#pragma once
// A desktop journey: the automation build of the application under its own
// virtual display, driven by WebKitWebDriver, with a throwaway home and the
// stand-in `claude` first on PATH. Tests prepare the home (a settings file, a
// project folder) before `start`, then drive the page with small scripts.
#include "temp_dir.hpp"
#include "json.hpp"
#include "webdriver.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace plim::test {

class DesktopJourney {
 public:
  // `env` is laid over the journey's own variables (PATH, HOME, XDG folders, TMPDIR).
  explicit DesktopJourney(std::map<std::string, std::string> env = {});
  ~DesktopJourney();
  DesktopJourney(const DesktopJourney&) = delete;
  DesktopJourney& operator=(const DesktopJourney&) = delete;

  const std::filesystem::path& home() const { return home_.path(); }
  const std::filesystem::path& tmp() const { return tmp_.path(); }
  // The application's settings file in this home.
  std::filesystem::path settings_file() const;

  // Starts the driver and a session on the application; "" when it runs,
  // else what went wrong.
  std::string start();

  // Runs a script body in the page, with the helpers below bound to `j`:
  // j.leaf(text), j.button(text), j.fill(element, value).
  Json run(const std::string& body);
  // Polls an expression until it is true.
  bool until(const std::string& condition, std::chrono::seconds limit = std::chrono::seconds(40));
  // The page's visible text, cut short, for failure messages.
  std::string text();

 private:
  TempDir home_{"plim-journey-home-"};
  TempDir bin_{"plim-journey-bin-"};
  TempDir tmp_{"plim-journey-tmp-"};
  std::map<std::string, std::string> env_;
  std::unique_ptr<WebDriverProcess> driver_;
  std::string session_;
};

}  // namespace plim::test
