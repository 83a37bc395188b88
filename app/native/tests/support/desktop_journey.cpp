/*
 * Drives the desktop program the way a person would, through a WebDriver session for the page and
 * synthetic X input for the mouse and keyboard. The constructor prepares a private home and
 * environment, start launches the driver and opens the session, and the other steps need that
 * session or the driver's display. Scripts go through run, which until polls and on which click,
 * visit and text build. Steps that return a string give an empty one on success and otherwise say
 * what went wrong, so callers can chain them and stop at the first failure.
 */
#include "desktop_journey.hpp"

#include <cctype>

// Xlib last: its macros (None, Status ...) would rename what follows.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace plim::test {

namespace fs = std::filesystem;

namespace {

// Defined once per page and used by every step.
const char* const HELPERS = R"JS(
window.__journey = window.__journey || {
  // The innermost element whose whole text is `text`.
  leaf(text) {
    return Array.from(document.querySelectorAll('body *')).filter((el) => el.textContent.trim() === text).pop();
  },
  button(text) {
    return Array.from(document.querySelectorAll('button')).find((b) => b.textContent.trim() === text);
  },
  fill(el, value) {
    const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  },
};
)JS";

}  // namespace

DesktopJourney::DesktopJourney(std::map<std::string, std::string> env, Frontend frontend)
    : executable_(frontend == Frontend::live ? PLIM_AUTOMATION_LIVE_EXE : PLIM_AUTOMATION_EXE) {
  // Only the live frontend gets a backend; with the other one backend_ stays null, which start
  // checks for.
  if (frontend == Frontend::live) backend_ = std::make_unique<FakeBackend>(PLIM_JOURNEY_BACKEND_PORT);
  // The test's bin folder comes first on PATH below, so looking up "claude" finds this link before
  // any installed program.
  fs::create_symlink(PLIM_FAKE_CLAUDE, bin_ / "claude");
  fs::create_directories(home_ / "run");
  // A runtime directory must be accessible to its owner alone, as the XDG rules require.
  fs::permissions(home_ / "run", fs::perms::owner_all);
  env_ = {
      {"PATH", bin_.path().string() + ":/usr/local/bin:/usr/bin:/bin"},
      {"HOME", home_.path().string()},
      {"XDG_DATA_HOME", (home_ / "data").string()},
      {"XDG_CACHE_HOME", (home_ / "cache").string()},
      {"XDG_RUNTIME_DIR", (home_ / "run").string()},
      {"TMPDIR", tmp_.path().string()},
  };
  // Applied last, so the caller's entries replace the defaults above or add to them.
  for (auto& [k, v] : env) env_[k] = v;
}

DesktopJourney::~DesktopJourney() {
  // The session is closed here while driver_ still exists, because members are destroyed only
  // after this body. An empty session_ means that start never got one.
  if (!session_.empty()) webdriver("DELETE", session_);
}

fs::path DesktopJourney::settings_file() const { return home_ / "data" / "io.tolvaran.plim" / "settings.json"; }

std::string DesktopJourney::start() {
  // A backend that failed to come up is reported before any driver is launched.
  if (backend_ && !backend_->failure().empty()) return backend_->failure();
  driver_ = std::make_unique<WebDriverProcess>(env_);
  if (!driver_->failure().empty()) return driver_->failure();
  if (!driver_->ready()) return "WebKitWebDriver did not answer";
  Json caps = {{"capabilities",
                {{"alwaysMatch",
                  {{"webkitgtk:browserOptions", {{"binary", executable_}, {"args", {"--automation"}}}}}}}}};
  Json session = webdriver("POST", driver_->base() + "/session", caps);
  // The whole answer is returned as the failure, since it holds the driver's own explanation.
  if (!session.contains("value") || !session["value"].contains("sessionId")) return session.dump();
  // Kept as a full URL, so each later request only appends its command to it.
  session_ = driver_->base() + "/session/" + session["value"]["sessionId"].get<std::string>();
  return "";
}

// The body runs as a function body, so it must use `return` to hand back a value. The helpers are
// sent along on every call, because a freshly loaded page has none; on a page that has them the
// first definition stays. `j` is in scope for the body. An answer without "value" is passed on
// whole.
Json DesktopJourney::run(const std::string& body) {
  Json answer = webdriver("POST", session_ + "/execute/sync",
                          {{"script", std::string(HELPERS) + "const j = window.__journey;\n" + body},
                           {"args", Json::array()}});
  return answer.contains("value") ? answer["value"] : answer;
}

std::string DesktopJourney::click(const std::string& element) {
  // Scrolled to only when it is not in view already, so a click leaves the
  // page where the person had it.
  Json at = run("const el = " + element + ";\nif (!el) return null;\nlet r = el.getBoundingClientRect();\n"
                "if (r.top < 0 || r.left < 0 || r.bottom > window.innerHeight || r.right > window.innerWidth) {\n"
                "  el.scrollIntoView({ block: 'center' });\n  r = el.getBoundingClientRect();\n}\n"
                "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];");
  // A missing element makes the script return null, which ends up here as "no element: null".
  if (!at.is_array() || at.size() != 2) return "no element: " + at.dump();
  Json window = webdriver("GET", session_ + "/window/rect");
  if (!window.contains("value") || !window["value"].contains("x")) return "no window position: " + window.dump();
  // The element's centre is relative to the page, so the window's position is added to get screen
  // coordinates. With the window at (10, 20), an element at left 100, top 40, 50 wide and 20 high
  // has its centre at (125, 50) and is clicked at (135, 70).
  return click_at(window["value"]["x"].get<int>() + at[0].get<int>(), window["value"]["y"].get<int>() + at[1].get<int>());
}

std::string DesktopJourney::click_at(int x, int y) {
  Display* display = XOpenDisplay(driver_->display().c_str());
  if (!display) return "the display " + driver_->display() + " could not be opened";
  // The pointer moves first, since a button event carries no position of its own. Screen -1 means
  // the one the pointer is on, and button 1 is the left one.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  // Waits until the X server has handled the events, so they have been delivered to it when the
  // step returns.
  XSync(display, False);
  XCloseDisplay(display);
  return "";
}

ScreenImage DesktopJourney::screen(int x, int y, int width, int height) {
  ScreenImage image;
  Display* display = XOpenDisplay(driver_->display().c_str());
  // Every failure here gives an image without pixels, so callers have to check for that before
  // they index into it.
  if (!display) return image;
  // A rectangle off the screen is an X error, which ends the process.
  const int screen_number = DefaultScreen(display);
  // The far edge may touch the border: on a display 800 wide, x = 700 with width 100 fits, and
  // width 101 does not.
  const bool on_screen = x >= 0 && y >= 0 && width > 0 && height > 0 &&
                         x + width <= DisplayWidth(display, screen_number) &&
                         y + height <= DisplayHeight(display, screen_number);
  XImage* shot = on_screen ? XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap)
                           : nullptr;
  if (shot) {
    image.width = width;
    image.height = height;
    // Pixels are stored row by row, so the one at (column, row) is at row * width + column. Only
    // the low 24 bits of each are kept, so the unused top byte can't spoil a comparison.
    image.pixels.reserve(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        image.pixels.push_back(static_cast<unsigned>(XGetPixel(shot, column, row)) & 0xFFFFFFu);
    XDestroyImage(shot);
  }
  XCloseDisplay(display);
  return image;
}

// Takes page coordinates and shifts them by the window's position, as click does. The image is
// empty when the window's position is unknown.
ScreenImage DesktopJourney::page_screen(int x, int y, int width, int height) {
  Json window = webdriver("GET", session_ + "/window/rect");
  if (!window.contains("value") || !window["value"].contains("x")) return {};
  return screen(window["value"]["x"].get<int>() + x, window["value"]["y"].get<int>() + y, width, height);
}

std::string DesktopJourney::press(const std::vector<std::string>& keys) {
  Display* display = XOpenDisplay(driver_->display().c_str());
  if (!display) return "the display " + driver_->display() + " could not be opened";
  // Without a window manager nothing hands the window the keyboard: the
  // top-level window under the pointer takes it, as a click would give it.
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y, &mask);
  // child is 0 when the pointer is over no top-level window; the focus then stays where it was.
  if (child != 0) XSetInputFocus(display, child, RevertToPointerRoot, CurrentTime);
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  // Key code 0 stands for "no such key", both for a name X doesn't know and for a symbol the
  // keyboard can't produce.
  auto code_of = [&](const std::string& name) {
    const KeySym sym = XStringToKeysym(name.c_str());
    return sym == NoSymbol ? KeyCode{0} : XKeysymToKeycode(display, sym);
  };
  std::string failure;
  for (const std::string& chord : keys) {
    // "Alt_L+Right": the keys before the last are held while it is pressed.
    std::vector<std::string> names;
    // "Alt_L+Right" splits at index 5 into "Alt_L" and "Right". A plus at the very end belongs to
    // the name, so no empty name comes out.
    for (size_t from = 0;;) {
      const size_t plus = chord.find('+', from);
      if (plus == std::string::npos || plus + 1 == chord.size()) {
        names.push_back(chord.substr(from));
        break;
      }
      names.push_back(chord.substr(from, plus - from));
      from = plus + 1;
    }
    const std::string name = names.back();
    names.pop_back();
    std::vector<KeyCode> held;
    for (const std::string& modifier : names) {
      const KeyCode code = code_of(modifier);
      if (code == 0) failure = "no key of the display's keyboard types " + modifier;
      else held.push_back(code);
    }
    const KeyCode code = code_of(name);
    if (code == 0) failure = "no key of the display's keyboard types " + name;
    // Checked before any event of this chord is sent, so a failure never leaves a modifier held
    // down. Chords before it have already been typed.
    if (!failure.empty()) break;
    const KeySym sym = XStringToKeysym(name.c_str());
    // A key code names a key, not a character: for "A" the plain level of the key gives "a" and
    // the shifted level "A", so Shift has to be held. For "a" the plain level matches and Shift
    // stays up.
    const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != sym && XkbKeycodeToKeysym(display, code, 0, 1) == sym;
    for (KeyCode modifier : held) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
    // Modifiers are released in the reverse of the order they were pressed, as fingers would do.
    for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return failure;
}

std::string DesktopJourney::type(const std::string& text) {
  // X names these keys by word; letters and digits are their own names.
  static const std::map<char, std::string> named = {
      {' ', "space"},  {'#', "numbersign"}, {'-', "minus"},    {'.', "period"},    {',', "comma"},
      {'?', "question"}, {':', "colon"},    {'/', "slash"},    {'*', "asterisk"},  {'_', "underscore"},
  };
  std::vector<std::string> keys;
  for (char c : text) {
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII.
    if (std::isalnum(static_cast<unsigned char>(c))) keys.emplace_back(1, c);
    else if (auto found = named.find(c); found != named.end()) keys.push_back(found->second);
    else return std::string("no key name for the character '") + c + "'";
  }
  // Reached only when every character has a key name, so unsupported text is refused before
  // anything is typed. "Hi #2" becomes H, i, space, numbersign, 2.
  return press(keys);
}

std::string DesktopJourney::resize(int width, int height) {
  Json answer = webdriver("POST", session_ + "/window/rect", {{"width", width}, {"height", height}});
  if (!answer.contains("value") || !answer["value"].is_object() || !answer["value"].contains("width"))
    return "the window was not resized: " + answer.dump();
  // The driver's answer alone is not enough: the step waits until the page itself measures the
  // wanted size, so what follows sees the new layout.
  return until("window.innerWidth === " + std::to_string(width) + " && window.innerHeight === " + std::to_string(height))
             ? ""
             : "the page is " + run("return [window.innerWidth, window.innerHeight];").dump();
}

bool DesktopJourney::until(const std::string& condition, std::chrono::milliseconds limit) {
  // Boolean turns an element, null or undefined into true or false. An error answer is not equal
  // to true either, so polling simply goes on until the limit.
  const std::string script = "return Boolean(" + condition + ");";
  return eventually([&] { return run(script) == true; }, limit);
}

bool DesktopJourney::visit(const std::string& hash) {
  // Dumping as JSON gives a quoted and escaped string that can stand in the script as a literal.
  const std::string wanted = Json(hash).dump();
  // The address counts as kept only when a look finds it held and the mark from the previous look
  // is there too. Coming from another page, the first look sets the hash, the second finds it and
  // leaves the mark, and the third succeeds. If the page moves elsewhere in between, the mark is
  // cleared and the hash set again.
  return until("(() => {\n"
               "  const held = Boolean(document.querySelector('#root > *')) && window.location.hash === " + wanted + ";\n"
               "  if (!held) window.location.hash = " + wanted + ";\n"
               "  const twice = held && window.__journeyVisit === " + wanted + ";\n"
               "  window.__journeyVisit = held ? " + wanted + " : null;\n"
               "  return twice;\n"
               "})()");
}

std::string DesktopJourney::text() {
  // Cut to 3000 bytes, so that a long page doesn't flood the failure message it is put in.
  return run("return 'at ' + window.location.hash + ': ' + document.body.innerText;").dump().substr(0, 3000);
}


std::string start_new_brief(DesktopJourney& page, const std::string& client, const std::string& project) {
  if (!page.visit("#/briefs/new")) return "the new brief's address was not kept: " + page.text();
  if (!page.until("j.leaf('A new project')")) return "no new-project choice: " + page.text();
  if (auto failed = page.click("j.leaf('A new project')"); !failed.empty()) return failed;
  // The new project's two fields, by the start of their labels.
  const std::string field = "((start) => document.getElementById(Array.from(document.querySelectorAll('label'))"
                            ".find((l) => l.textContent.startsWith(start))?.htmlFor))";
  // While a label is missing the lookup yields null, so this keeps polling until both fields are
  // rendered.
  if (!page.until(field + "('Client') && " + field + "('Project')")) return "no client and project fields: " + page.text();
  // The values go in by script, not by keys, so they may hold characters that type has no key name
  // for.
  page.run("j.fill(" + field + "('Client'), " + Json(client).dump() + "); j.fill(" + field + "('Project'), " +
           Json(project).dump() + ");");
  // The existence check comes first, since reading `disabled` of a missing button would throw.
  if (!page.until("j.button('Start the brief') && !j.button('Start the brief').disabled"))
    return "\"Start the brief\" never became usable: " + page.text();
  // Returns right after the click without waiting for its effect; the caller has to wait for what
  // it needs next.
  page.run("j.button('Start the brief').click();");
  return "";
}

}  // namespace plim::test
