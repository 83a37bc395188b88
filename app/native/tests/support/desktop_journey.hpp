#pragma once
// A desktop journey: the automation build of the application under its own
// virtual display, driven by WebKitWebDriver, with a throwaway home and the
// stand-in `claude` first on PATH. Tests prepare the home (a settings file, a
// project folder) before `start`, then drive the page with small scripts.
// The front end runs on the demo store, or live against the fake backend.
#include "fake_backend.hpp"
#include "temp_dir.hpp"
#include "json.hpp"
#include "wait.hpp"
#include "webdriver.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plim::test {

enum class Frontend { demo, live };

// A piece of the screen as the display holds it, a 0xRRGGBB value a pixel,
// row by row.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned> pixels;
  unsigned at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class DesktopJourney {
 public:
  // `env` is laid over the journey's own variables (PATH, HOME, XDG folders, TMPDIR).
  explicit DesktopJourney(std::map<std::string, std::string> env = {}, Frontend frontend = Frontend::demo);
  ~DesktopJourney();
  DesktopJourney(const DesktopJourney&) = delete;
  DesktopJourney& operator=(const DesktopJourney&) = delete;

  const std::filesystem::path& home() const { return home_.path(); }
  const std::filesystem::path& tmp() const { return tmp_.path(); }
  // The application's settings file in this home.
  std::filesystem::path settings_file() const;
  // The live front end's backend; null on the demo store.
  const FakeBackend* backend() const { return backend_.get(); }

  // Sets one of the application's variables; before `start`.
  void set_env(const std::string& key, const std::string& value) { env_[key] = value; }

  // Starts the driver and a session on the application; "" when it runs,
  // else what went wrong.
  std::string start();

  // Opens the screen at `hash` ("#/settings") as the address bar would, and
  // holds until the application has kept it: an address set on the window's
  // first document, before the application's own has loaded, goes with it,
  // so it is set again until two looks in a row find it with the
  // application drawn. False when the ceiling passed first.
  bool visit(const std::string& hash);

  // Runs a script body in the page, with the helpers below bound to `j`:
  // j.leaf(text), j.button(text), j.fill(element, value).
  Json run(const std::string& body);
  // Clicks the element an expression finds with the display's own pointer,
  // as a person would: the driver's clicks reach the page without passing
  // through the toolkit, so the shell would not count them as the person's
  // input. "" when it was clicked, else what went wrong.
  std::string click(const std::string& element);
  // Clicks the display's own pointer at a point of the screen (for what the
  // toolkit draws outside the page, such as a date box's picker).
  std::string click_at(int x, int y);
  // The screen's pixels in a rectangle, as the display shows them now (it
  // shows the page's frames some time after the page has them); empty when
  // the display could not be read or the rectangle is not all on it.
  ScreenImage screen(int x, int y, int width, int height);
  // The same for a rectangle of the page, in its own coordinates.
  ScreenImage page_screen(int x, int y, int width, int height);
  // Presses and releases keys on the display's own keyboard, as a person
  // would, into the window under the pointer (where the last click was):
  // each a key as X names it ("F1", "Escape", "g"), pressed with Shift where
  // the keyboard types it so, or a chord of keys held around the last one
  // ("Alt_L+Right"). "" when they were pressed, else what went wrong.
  std::string press(const std::vector<std::string>& keys);
  // Types printable ASCII text the same way, a key a character.
  std::string type(const std::string& text);
  // Sizes the application's window; "" when it took the size, else what went wrong.
  std::string resize(int width, int height);
  // Polls an expression until it is true, up to the suite's ceiling.
  bool until(const std::string& condition, std::chrono::milliseconds limit = ceiling());
  // The page's visible text, cut short, for failure messages.
  std::string text();

 private:
  TempDir home_{"plim-journey-home-"};
  TempDir bin_{"plim-journey-bin-"};
  TempDir tmp_{"plim-journey-tmp-"};
  std::map<std::string, std::string> env_;
  std::string executable_;
  std::unique_ptr<FakeBackend> backend_;
  std::unique_ptr<WebDriverProcess> driver_;
  std::string session_;
};

// Starts a new brief on the demo store as a person does: a new project, its
// client and name filled in, "Start the brief" pressed. "" once it was
// pressed, else what went wrong.
std::string start_new_brief(DesktopJourney& page, const std::string& client, const std::string& project);

}  // namespace plim::test
