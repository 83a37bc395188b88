// Seams for the end-to-end suite, built only into the test executable:
//   PLIM_TEST_START       path of the embedded page to open instead of the index
//   PLIM_TEST_TIMEOUT_MS  ends the process with status 3 when it runs longer
//   PLIM_TEST_UPDATER_ENDPOINT, PLIM_TEST_UPDATER_PUBKEY
//                         the update feed and key, with http allowed to 127.0.0.1
//   PLIM_TEST_PROBE       a script file run at document start of every page
//                         (the start-up benchmark's probe of the real first screen)
//   PLIM_TEST_SAVE_PAGE   where the command test_save_page writes the page it is
//                         given (the benchmark's static copy of the first screen)
//   PLIM_TEST_EXTRA_PAGE  a page file served at /static-copy.html
//   PLIM_TEST_PICK        the folder a folder dialog answers with, instead of showing it
// The command test_input hands the web view a click or key press the way the
// display's input reaches it; test_window tells where the window and its
// dialogs are, and test_dismiss_dialogs cancels the dialogs shown.
// Page console messages go to stdout; the first request prints the paint.
#include "shell/extras.hpp"

#include <gdk/gdkx.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

namespace plim::shell {

namespace {

std::string hex(const GdkRGBA& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(c.red * 255 + 0.5),
                static_cast<int>(c.green * 255 + 0.5), static_cast<int>(c.blue * 255 + 0.5));
  return buf;
}

// The modifiers a key's keycode needs pressed with it to type `keyval`, as
// the display reports them (the state before the press); nothing when no
// combination of Shift and the third level gives it.
std::optional<GdkModifierType> state_for(GdkKeymap* keymap, const GdkKeymapKey& key, guint keyval) {
  for (int state : {0, int{GDK_SHIFT_MASK}, int{GDK_MOD5_MASK}, GDK_SHIFT_MASK | GDK_MOD5_MASK}) {
    guint typed = GDK_KEY_VoidSymbol;
    if (gdk_keymap_translate_keyboard_state(keymap, key.keycode, static_cast<GdkModifierType>(state), key.group,
                                            &typed, nullptr, nullptr, nullptr) &&
        typed == keyval)
      return static_cast<GdkModifierType>(state);
  }
  return std::nullopt;
}

// A key press as the toolkit's X backend builds one from the server's: the
// keycode that types the key, the state the server reports, the
// keyval the keymap translates all that to, the state with its virtual
// modifiers, and whether the keycode is bound to a modifier. The opener's
// rule reads the last, so a lone Shift here is what a lone Shift on the
// keyboard is.
std::optional<std::string> fill_key_press(GdkEventKey& event, GdkDisplay* display, const std::string& name) {
  if (!GDK_IS_X11_DISPLAY(display)) return "test_input builds key presses for an X display only";
  const guint keyval = gdk_keyval_from_name(name.c_str());
  if (keyval == GDK_KEY_VoidSymbol) return "test_input knows no key named " + name;
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  std::optional<GdkKeymapKey> chosen;
  std::optional<GdkModifierType> state;
  if (gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &count)) {
    // The first layout's keys: the server reports another layout's in the
    // state's group bits, which a press of this seam does not claim.
    for (gint i = 0; i < count && !chosen; ++i) {
      if (keys[i].group == 0 && (state = state_for(keymap, keys[i], keyval))) chosen = keys[i];
    }
  }
  g_free(keys);
  if (!chosen) return "no key of the display's keyboard types " + name;

  event.hardware_keycode = static_cast<guint16>(chosen->keycode);
  event.group = 0;
  event.state = *state;
  GdkModifierType consumed{};
  gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, static_cast<GdkModifierType>(event.state),
                                      event.group, &event.keyval, nullptr, nullptr, &consumed);
  auto unconsumed = static_cast<GdkModifierType>(event.state & ~consumed);
  gdk_keymap_add_virtual_modifiers(keymap, &unconsumed);
  event.state = static_cast<GdkModifierType>(event.state | unconsumed);
  event.is_modifier = gdk_x11_keymap_key_is_modifier(keymap, event.hardware_keycode) ? 1 : 0;
  return std::nullopt;
}

// A primary-button press, or a press of the key named (as GDK names keys),
// built as the toolkit builds the display server's input and handed to the
// toolkit's own event entry.
std::optional<std::string> deliver_input(Shell& shell, const std::string& key) {
  GtkWidget* view = GTK_WIDGET(shell.view());
  GdkWindow* window = gtk_widget_get_window(view);
  GdkDisplay* display = gtk_widget_get_display(view);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkEvent* event = gdk_event_new(key.empty() ? GDK_BUTTON_PRESS : GDK_KEY_PRESS);
  GdkDevice* device = nullptr;
  if (key.empty()) {
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = event->button.y = 1;
    int x_root = 0, y_root = 0;
    gdk_window_get_root_coords(window, 1, 1, &x_root, &y_root);
    event->button.x_root = x_root;
    event->button.y_root = y_root;
    event->button.button = GDK_BUTTON_PRIMARY;
    device = gdk_seat_get_pointer(seat);
  } else {
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    if (auto error = fill_key_press(event->key, display, key)) {
      gdk_event_free(event);
      return error;
    }
    gtk_widget_grab_focus(view);
    device = gdk_seat_get_keyboard(seat);
  }
  gdk_event_set_device(event, device);
  gdk_event_set_source_device(event, device);
  gtk_main_do_event(event);
  gdk_event_free(event);
  return std::nullopt;
}

Json rect_json(const GdkRectangle& r) { return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

GdkRectangle frame_of(GtkWidget* window) {
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(window), &frame);
  return frame;
}

// Every window but the main one that is on screen: the dialogs.
std::vector<GtkWindow*> shown_dialogs(Shell& shell) {
  std::vector<GtkWindow*> out;
  GList* all = gtk_window_list_toplevels();
  for (GList* it = all; it; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    if (window != shell.window() && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
        gtk_widget_get_mapped(GTK_WIDGET(window)))
      out.push_back(window);
  }
  g_list_free(all);
  return out;
}

// The main window and the dialogs as the display has placed them, frames
// included, with the work area of the main window's monitor.
Json window_facts(Shell& shell) {
  GtkWidget* main = GTK_WIDGET(shell.window());
  GdkDisplay* display = gtk_widget_get_display(main);
  GdkRectangle area{};
  gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(display, gtk_widget_get_window(main)), &area);
  Json dialogs = Json::array();
  for (GtkWindow* dialog : shown_dialogs(shell)) {
    const char* title = gtk_window_get_title(dialog);
    dialogs.push_back({{"title", title ? title : ""}, {"frame", rect_json(frame_of(GTK_WIDGET(dialog)))}});
  }
  return {{"workArea", rect_json(area)}, {"window", rect_json(frame_of(main))}, {"dialogs", dialogs}};
}

bool test_command(Shell& shell, const std::string& name, const Json& args,
                  std::shared_ptr<Responder> reply) {
  if (name == "test_emit") {
    // Emits from another thread, as a command task would.
    std::string event = args.value("event", "");
    int count = args.value("count", 0);
    std::thread([&shell, event, count, reply] {
      for (int i = 0; i < count; ++i) {
        ShellResult r = shell.emit(event, Json{{"seq", i}, {"text", "line " + std::to_string(i)}});
        if (!r.ok) return reply->reject(Json(r.error));
      }
      reply->resolve(Json{{"emitted", count}});
    }).detach();
    return true;
  }
  if (name == "test_save_page") {
    const char* target = std::getenv("PLIM_TEST_SAVE_PAGE");
    if (!target || !args.contains("html") || !args["html"].is_string()) {
      reply->reject(Json("test_save_page needs PLIM_TEST_SAVE_PAGE and an html text"));
      return true;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << args["html"].get<std::string>();
    out.close();
    if (out) reply->resolve(nullptr);
    else reply->reject(Json(std::string("could not write ") + target));
    return true;
  }
  if (name == "test_input") {
    const std::string key = args.value("key", "");
    if (!args.contains("key") && args.value("kind", "") != "button") {
      reply->reject(Json("test_input needs kind \"button\" or a key name"));
      return true;
    }
    if (auto error = deliver_input(shell, key)) reply->reject(Json(*error));
    else reply->resolve(nullptr);
    return true;
  }
  if (name == "test_window") {
    reply->resolve(window_facts(shell));
    return true;
  }
  if (name == "test_dismiss_dialogs") {
    // As pressing Cancel does.
    for (GtkWindow* dialog : shown_dialogs(shell))
      if (GTK_IS_DIALOG(dialog)) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    reply->resolve(nullptr);
    return true;
  }
  if (name == "test_quit") {
    int code = args.value("code", 0);
    reply->resolve(nullptr);
    run_on_main([&shell, code] { shell.quit(code); });
    return true;
  }
  return false;
}

}  // namespace

void add_test_hooks(ShellHooks& hooks) {
  if (const char* start = std::getenv("PLIM_TEST_START")) hooks.start_path = start;
  if (const char* probe = std::getenv("PLIM_TEST_PROBE")) {
    std::ifstream in(probe);
    if (!in) {
      std::fprintf(stderr, "PLIM_TEST_PROBE: cannot read %s\n", probe);
      std::_Exit(2);
    }
    hooks.page_scripts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (const char* page = std::getenv("PLIM_TEST_EXTRA_PAGE")) {
    std::string file = page;
    hooks.extra_page = [file](const std::string& path) -> std::optional<std::string> {
      if (path != "/static-copy.html") return std::nullopt;
      std::ifstream in(file, std::ios::binary);
      if (!in) return std::nullopt;
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
  }
  hooks.on_settings = [](Shell&, WebKitSettings* settings) {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  };
  hooks.on_first_request = [](Shell& shell) {
    GdkRGBA c{};
    if (shell.view()) webkit_web_view_get_background_color(shell.view(), &c);
    std::printf("PLIM-TEST {\"firstRequest\":{\"background\":\"%s\"}}\n", hex(c).c_str());
    std::fflush(stdout);
  };
  hooks.extra_commands = test_command;
  hooks.answer_dialog = [](const DialogOptions& options) -> std::optional<DialogAnswer> {
    const char* pick = std::getenv("PLIM_TEST_PICK");
    if (!options.directory || pick == nullptr) return std::nullopt;
    return DialogAnswer{std::vector<std::string>{pick}};
  };
  hooks.updater_settings = [](UpdaterSettings& settings) {
    const char* endpoint = std::getenv("PLIM_TEST_UPDATER_ENDPOINT");
    const char* pubkey = std::getenv("PLIM_TEST_UPDATER_PUBKEY");
    if (endpoint) settings.endpoints = {endpoint};
    if (pubkey) settings.pubkey = pubkey;
    settings.allow_loopback_http = true;
  };
  if (const char* ms = std::getenv("PLIM_TEST_TIMEOUT_MS")) {
    g_timeout_add(static_cast<guint>(std::atoi(ms)), [](gpointer) -> gboolean {
      std::printf("PLIM-TEST {\"timeout\":true}\n");
      std::fflush(stdout);
      std::_Exit(3);
    }, nullptr);
  }
}

}  // namespace plim::shell
