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
// display's input reaches it.
// Page console messages go to stdout; the first request prints the paint.
#include "shell/extras.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace plim::shell {

namespace {

std::string hex(const GdkRGBA& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(c.red * 255 + 0.5),
                static_cast<int>(c.green * 255 + 0.5), static_cast<int>(c.blue * 255 + 0.5));
  return buf;
}

// A primary-button press, or a press of the key named (as GDK names keys),
// through the toolkit's own event entry, as the display server's input arrives.
void deliver_input(Shell& shell, const std::string& key) {
  GtkWidget* view = GTK_WIDGET(shell.view());
  GdkWindow* window = gtk_widget_get_window(view);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
  GdkEvent* event = gdk_event_new(key.empty() ? GDK_BUTTON_PRESS : GDK_KEY_PRESS);
  if (key.empty()) {
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = event->button.y = 1;
    event->button.button = GDK_BUTTON_PRIMARY;
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  } else {
    gtk_widget_grab_focus(view);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = gdk_keyval_from_name(key.c_str());
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(view)),
                                          event->key.keyval, &keys, &count) && count > 0)
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
  }
  gtk_main_do_event(event);
  gdk_event_free(event);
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
    deliver_input(shell, key);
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
