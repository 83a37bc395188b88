#include "shell/shell.hpp"

#include "commands/proc/proc.hpp"
#include "self_path.hpp"
#include "shell/date_picker.hpp"
#include "shell/window_fit.hpp"

#include <gio/gio.h>
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <random>

namespace plim::shell {

namespace fs = std::filesystem;

// ---- main thread --------------------------------------------------------

namespace {
struct MainJob {
  std::function<void()> job;
};
gboolean run_main_job(gpointer data) {
  static_cast<MainJob*>(data)->job();
  return G_SOURCE_REMOVE;
}
void free_main_job(gpointer data) { delete static_cast<MainJob*>(data); }
}  // namespace

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

void run_on_main(std::function<void()> job) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_HIGH, run_main_job, new MainJob{std::move(job)},
                             free_main_job);
}

bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  return true;
}

// ---- page replies -------------------------------------------------------

namespace {

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

class PageResponder : public Responder {
 public:
  PageResponder(JSCValue* message, WebKitScriptMessageReply* reply)
      : context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))),
        reply_(webkit_script_message_reply_ref(reply)) {}
  ~PageResponder() override {
    if (!answered_) finish(false, Json("The shell dropped the call without an answer."));
    else release();
  }
  void resolve(Json value) override { finish(true, std::move(value)); }
  void reject(Json error) override { finish(false, std::move(error)); }

 private:
  void finish(bool ok, Json value) {
    if (answered_) return;
    answered_ = true;
    Json envelope = Json::object();
    envelope["ok"] = ok;
    envelope[ok ? "value" : "error"] = std::move(value);
    std::string text = dump(envelope);
    JSCContext* context = context_;
    WebKitScriptMessageReply* reply = reply_;
    context_ = nullptr;
    reply_ = nullptr;
    run_on_main([context, reply, text = std::move(text)] {
      JSCValue* v = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  void release() {
    if (!context_) return;
    JSCContext* context = context_;
    WebKitScriptMessageReply* reply = reply_;
    run_on_main([context, reply] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  std::atomic<bool> answered_{false};
  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
};

std::string random_token() {
  std::random_device rd;
  std::string out;
  const char* hex = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) out += hex[rd() % 16];
  return out;
}

std::string css_colour(Rgba c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.4f)", c.r, c.g, c.b, c.a / 255.0);
  return buf;
}

GdkRGBA gdk_colour(Rgba c) { return {c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

}  // namespace

std::shared_ptr<Responder> page_responder(JSCValue* message, WebKitScriptMessageReply* reply) {
  return std::make_shared<PageResponder>(message, reply);
}

// ---- builder --------------------------------------------------------------

ShellBuilder& ShellBuilder::args(int argc, char** argv) {
  argv_.assign(argv, argv + argc);
  return *this;
}
ShellBuilder& ShellBuilder::plugin(std::unique_ptr<Plugin> p) {
  plugins_.push_back(std::move(p));
  return *this;
}
ShellBuilder& ShellBuilder::setup(SetupFn fn) {
  setup_ = std::move(fn);
  return *this;
}
ShellBuilder& ShellBuilder::invoke_handler(InvokeHandler h) {
  invoke_ = std::move(h);
  return *this;
}
ShellBuilder& ShellBuilder::assets(AssetTable t) {
  assets_ = t;
  return *this;
}
ShellBuilder& ShellBuilder::hooks(ShellHooks h) {
  hooks_ = std::move(h);
  return *this;
}

std::unique_ptr<Shell> ShellBuilder::build(AppContext context, std::string* error) {
  int argc = 0;
  char** argv = nullptr;
  if (!gtk_init_check(&argc, &argv)) {
    *error = "no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)";
    return nullptr;
  }
  if (hooks_.on_app_context) hooks_.on_app_context(context);
  std::unique_ptr<Shell> shell(new Shell());
  shell->context_ = std::move(context);
  shell->argv_ = argv_;
  shell->plugins_ = std::move(plugins_);
  shell->setup_ = std::move(setup_);
  shell->invoke_ = std::move(invoke_);
  shell->assets_ = assets_;
  // Decoded while the toolkit, the web context and the page's process start.
  shell->decoded_ = std::make_unique<DecodedAssets>(assets_);
  shell->decoded_->decode_all_in_background();
  shell->hooks_ = std::move(hooks_);
  shell->token_ = random_token();

  auto data_dir = app_data_dir(shell->context_.identifier, error);
  if (!data_dir) return nullptr;
  shell->data_dir_ = *data_dir;

  for (const auto& folder : shell->context_.capability.fs_scope) {
    auto r = shell->scope_.allow_folder_recursive(folder);
    if (!r.ok) {
      *error = r.error;
      return nullptr;
    }
  }

  // Page storage (localStorage, where the backend client keeps its
  // session) lives in the data folder so it survives restarts.
  std::string cache_base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
    cache_base = xdg;
  else
    cache_base = std::string(g_get_home_dir()) + "/.cache";
  const std::string web_data = (shell->data_dir_ / "webkit").string();
  const std::string web_cache = cache_base + "/" + shell->context_.identifier + "/webkit";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
  shell->web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // The page's own process runs confined; this must precede its start.
  webkit_web_context_set_sandbox_enabled(shell->web_context_, TRUE);
  webkit_web_context_register_uri_scheme(shell->web_context_, APP_SCHEME, Shell::on_scheme_request,
                                         shell.get(), nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(shell->web_context_), APP_SCHEME);
  g_signal_connect(shell->web_context_, "download-started", G_CALLBACK(Shell::on_download), shell.get());
  // The page's own controls (the date box's day, month and year) follow the
  // web process's language, not an element's lang: the house's, whatever
  // the machine's locale, as the page prints its dates. It is also what
  // navigator.language says, the locale of the page's Intl calls that name
  // none (the order names sort in) and the Accept-Language of its requests;
  // the page names its own locale for every date and number it prints.
  const char* const languages[] = {HOUSE_LANGUAGE, nullptr};
  webkit_web_context_set_preferred_languages(shell->web_context_, languages);
  if (shell->hooks_.on_context) shell->hooks_.on_context(*shell, shell->web_context_);

  for (auto& p : shell->plugins_) p->start(*shell);
  return shell;
}

// ---- window ---------------------------------------------------------------

namespace {

// The monitor a centred window opens on: the toolkit centres a new window
// on the one under the pointer.
GdkMonitor* opening_monitor(GdkDisplay* display) {
  GdkMonitor* monitor = nullptr;
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
  }
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

Rect work_area(GdkMonitor* monitor) {
  GdkRectangle r{};
  gdk_monitor_get_workarea(monitor, &r);
  return {r.x, r.y, r.width, r.height};
}

// What the shell last saw of a dialog and last asked of it.
struct DialogFit {
  Size seen;
  std::optional<Rect> asked;
};

// Runs each time the display places or sizes the toolkit's file dialog. The
// dialog grows, after it has been placed, to a size it remembers or works
// out for a larger screen, and keeps its corner: on a small screen it ran
// off the bottom, or, centred over the window, put its title above the top.
// Whenever its size changes it is brought whole into the work area; a move
// alone is the person's, and the dialog goes where they put it.
gboolean keep_in_work_area(GtkWidget* widget, GdkEvent*, gpointer) {
  GtkWindow* dialog = GTK_WINDOW(widget);
  GdkWindow* own = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GtkWindow* parent = gtk_window_get_transient_for(dialog);
  GdkWindow* parent_window = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, parent_window ? parent_window : own);
  if (!monitor) return FALSE;
  auto* fit = static_cast<DialogFit*>(g_object_get_data(G_OBJECT(widget), "plim-fit"));
  if (!fit) {
    fit = new DialogFit;
    g_object_set_data_full(G_OBJECT(widget), "plim-fit", fit, [](gpointer p) { delete static_cast<DialogFit*>(p); });
  }
  GdkRectangle frame{};
  gdk_window_get_frame_extents(own, &frame);
  const Rect now{frame.x, frame.y, frame.width, frame.height};
  const bool resized = fit->seen != Size{now.width, now.height};
  fit->seen = {now.width, now.height};
  const Rect area = work_area(monitor);
  if (!resized || inside(now, area)) return FALSE;
  Rect over = area;
  if (parent_window) {
    GdkRectangle p{};
    gdk_window_get_frame_extents(parent_window, &p);
    over = {p.x, p.y, p.width, p.height};
  }
  const Rect placed = dialog_place({now.width, now.height}, over, area);
  // Asked once per place: a dialog that cannot shrink that far is not asked again.
  if (fit->asked == placed) return FALSE;
  fit->asked = placed;
  // The size asked for is the dialog's own; the frame adds the decorations.
  int width = 0, height = 0;
  gtk_window_get_size(dialog, &width, &height);
  gtk_window_resize(dialog, std::max(1, placed.width - (now.width - width)),
                    std::max(1, placed.height - (now.height - height)));
  gtk_window_move(dialog, placed.x, placed.y);
  return FALSE;
}

}  // namespace

Shell::~Shell() = default;

void Shell::run() {
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) -> gboolean {
        auto* shell = static_cast<Shell*>(self);
        shell->create_window();
        // The page's process starts while the setup hook runs: nothing the
        // page sends is handled before this callback returns, so every
        // request and call still meets a finished setup.
        shell->load_page();
        if (shell->setup_) {
          if (auto err = shell->setup_(*shell)) {
            std::cerr << "Failed to setup app: error encountered during setup hook: " << *err << "\n";
            std::fflush(stderr);
            std::_Exit(1);
          }
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  // SIGTERM and SIGINT end the loop like closing the window, so the exit
  // below runs for them too.
  for (int sig : {SIGTERM, SIGINT}) {
    g_unix_signal_add(
        sig,
        [](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_CONTINUE;
        },
        nullptr);
  }
  gtk_main();
  flush_settings_stores();
  // No git or claude run may outlive the application (a commit hook could
  // land a commit after it is gone).
  stop_running_children();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(exit_status_);
}

void Shell::quit(int status) {
  exit_status_ = status;
  gtk_main_quit();
}

void Shell::create_window() {
  const WindowConfig& w = context_.window;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, w.title.c_str());
  // The configured size where the screen holds it; a small screen's work
  // area otherwise, so the window never opens running off its edges.
  Size size{w.width, w.height};
  if (GdkMonitor* monitor = opening_monitor(gtk_widget_get_display(GTK_WIDGET(window_))))
    size = first_window_size(size, {w.min_width, w.min_height}, work_area(monitor));
  gtk_window_set_default_size(window_, size.width, size.height);
  GdkGeometry hints{};
  hints.min_width = w.min_width;
  hints.min_height = w.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, w.resizable);
  if (w.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_widget_set_name(GTK_WIDGET(window_), "plim-main");
  g_signal_connect(window_, "destroy", G_CALLBACK(Shell::on_destroy), this);

  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "plim", nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::plim",
                   G_CALLBACK(Shell::on_script_message), this);
  std::vector<std::string> scripts{bridge_script(token_), opener_script()};
  scripts.insert(scripts.end(), hooks_.page_scripts.begin(), hooks_.page_scripts.end());
  for (const std::string& source : scripts) {
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  if (hooks_.on_settings) hooks_.on_settings(*this, settings);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                       "user-content-manager", content_, "settings", settings,
                                       "is-controlled-by-automation", hooks_.automation ? TRUE : FALSE,
                                       nullptr));
  g_object_unref(settings);
  GdkRGBA bg = gdk_colour(w.background);
  webkit_web_view_set_background_color(view_, &bg);
  set_window_background(w.background);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(Shell::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(Shell::on_create), this);
  g_signal_connect(view_, "close", G_CALLBACK(Shell::on_view_close), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(Shell::on_permission), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(Shell::on_load_changed), this);
  g_signal_connect(view_, "event", G_CALLBACK(Shell::on_view_event), this);

  close_date_pickers_on_choice();

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void Shell::load_page() {
  std::string path = hooks_.start_path.empty() ? context_.window.url : hooks_.start_path;
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  webkit_web_view_load_uri(view_, (std::string(APP_ORIGIN) + path).c_str());
}

void Shell::on_destroy(GtkWidget*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  shell->window_ = nullptr;
  shell->view_ = nullptr;
  gtk_main_quit();
}

// ---- paint ----------------------------------------------------------------

bool Shell::set_theme(std::optional<WindowTheme> explicit_theme) {
  // An explicit choice paints only our own ground: forcing the toolkit's
  // dark preference would also flip the page's prefers-color-scheme, and
  // the page reads that to know what the machine is set to.
  if (explicit_theme) return true;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  auto system = system_theme();
  g_object_set(settings, "gtk-application-prefer-dark-theme",
               system == WindowTheme::Dark ? TRUE : FALSE, nullptr);
  return true;
}

std::optional<WindowTheme> Shell::system_theme() {
  // Without a session bus there is no portal; asking would make GLib try
  // to launch a bus, which stalls start-up.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return std::nullopt;
  GError* err = nullptr;
  GDBusConnection* conn = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!conn) {
    g_clear_error(&err);
    return std::nullopt;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      conn, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
      "org.freedesktop.portal.Settings", "Read",
      g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 300, nullptr, &err);
  g_object_unref(conn);
  if (!reply) {
    g_clear_error(&err);
    return std::nullopt;
  }
  GVariant* outer = nullptr;
  g_variant_get(reply, "(v)", &outer);
  g_variant_unref(reply);
  // Read answers the value wrapped in one more variant than ReadOne does.
  GVariant* value = outer;
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  std::optional<WindowTheme> out;
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    guint32 scheme = g_variant_get_uint32(value);
    if (scheme == 1) out = WindowTheme::Dark;
    else if (scheme == 2) out = WindowTheme::Light;
  }
  if (value) g_variant_unref(value);
  return out;
}

bool Shell::set_window_background(Rgba colour) {
  if (!window_) return false;
  if (!ground_) {
    ground_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                   GTK_STYLE_PROVIDER(ground_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  std::string css = "#plim-main { background-color: " + css_colour(colour) + "; }";
  return gtk_css_provider_load_from_data(ground_, css.c_str(), -1, nullptr);
}

bool Shell::set_webview_background(Rgba colour) {
  if (!view_) return false;
  GdkRGBA c = gdk_colour(colour);
  webkit_web_view_set_background_color(view_, &c);
  return true;
}

// ---- scheme -----------------------------------------------------------------

void Shell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<Shell*>(self)->serve(request);
}

void Shell::serve(WebKitURISchemeRequest* request) {
  if (!first_request_seen_) {
    first_request_seen_ = true;
    if (hooks_.on_first_request) hooks_.on_first_request(*this);
  }
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<std::string> path;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_PATH, nullptr);
  if (parsed) {
    const char* host = g_uri_get_host(parsed);
    if (host && std::string(host) == APP_HOST) path = asset_path_for(g_uri_get_path(parsed));
    g_uri_unref(parsed);
  }
  std::shared_ptr<const std::string> body;
  std::string type = "text/plain; charset=utf-8";
  if (path) {
    body = decoded_->get(*path);
    if (!body && hooks_.extra_page) {
      if (auto page = hooks_.extra_page(*path)) body = std::make_shared<const std::string>(std::move(*page));
    }
    if (body) type = content_type_for(*path);
  }
  int status = body ? 200 : 404;
  if (!body) body = std::make_shared<const std::string>("Not found");

  // The response reads the held bytes in place; the stream keeps them alive.
  auto* held = new std::shared_ptr<const std::string>(body);
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_status(response, status, status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", context_.csp.c_str());
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- bridge -----------------------------------------------------------------

std::string Shell::page_origin_uri() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

gboolean Shell::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  // An exception must not unwind into the toolkit's C frames, which ends the
  // process: any frame can post here, so whatever it sends is answered at most.
  try {
    static_cast<Shell*>(self)->on_message(value, reply);
  } catch (const std::exception& e) {
    std::cerr << "The bridge dropped a message it could not handle: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "The bridge dropped a message it could not handle.\n";
  }
  return TRUE;
}

void Shell::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  // Only the bridge of our own main-frame document knows the token, and
  // only a document of the app's origin may talk to the native side.
  const std::string origin = std::string(APP_ORIGIN) + "/";
  if (page_origin_uri().rfind(origin, 0) != 0 || !jsc_value_is_string(value)) return;
  char* raw = jsc_value_to_string(value);
  if (raw && json_nested_deeper_than(raw, MESSAGE_DEPTH_MAX)) {
    g_free(raw);
    page_responder(value, reply)->reject(Json(message_too_deep()));
    return;
  }
  Json message = Json::parse(raw ? raw : "", nullptr, false);
  g_free(raw);
  // Types first: reading a member as text that is not text throws.
  if (!message.is_object() || !message.contains("t") || !message["t"].is_string() ||
      message["t"].get<std::string>() != token_)
    return;
  const std::string kind = message.contains("k") && message["k"].is_string() ? message["k"].get<std::string>() : "";
  auto responder = page_responder(value, reply);
  if (kind == "ready") {
    page_ready_ = true;
    responder->resolve(nullptr);
    flush_events();
    return;
  }
  if (kind != "invoke" || !message.contains("c") || !message["c"].is_string()) {
    responder->reject(Json("The bridge received a message it does not understand."));
    return;
  }
  Json args = message.contains("a") ? message["a"] : Json::object();
  dispatch(message["c"].get<std::string>(), std::move(args), std::move(responder));
}

void Shell::dispatch(const std::string& command, Json args, std::shared_ptr<Responder> reply) {
  static const std::string PREFIX = "plugin:";
  if (command.rfind(PREFIX, 0) == 0) {
    const std::string rest = command.substr(PREFIX.size());
    const std::size_t bar = rest.find('|');
    const std::string service = rest.substr(0, bar);
    const std::string op = bar == std::string::npos ? "" : rest.substr(bar + 1);
    if (!context_.capability.allows(service, op)) {
      reply->reject(Json(service + "." + op + " is not allowed: the capability \"" +
                         context_.capability.identifier + "\" of this window does not grant it."));
      return;
    }
    for (auto& p : plugins_)
      if (p->name() == service) {
        p->call(*this, op, args, std::move(reply));
        return;
      }
    reply->reject(Json("The " + service + " service is not available in this build."));
    return;
  }
  if (hooks_.extra_commands && hooks_.extra_commands(*this, command, args, reply)) return;
  if (invoke_ && invoke_(*this, command, std::move(args), reply)) return;
  reply->reject(Json(command_not_found(command)));
}

ShellResult Shell::emit(const std::string& event, const Json& payload) {
  if (!valid_event_name(event))
    return ShellResult::failure("The event name " + event +
                                " may hold only letters, digits, \"-\", \"/\", \":\" and \"_\".");
  std::string text;
  try {
    text = dump(payload);
  } catch (const std::exception& e) {
    return ShellResult::failure(std::string("The event payload cannot be sent: ") + e.what());
  }
  bool schedule = false;
  {
    std::lock_guard lock(events_mu_);
    events_.emplace_back(event, std::move(text));
    if (!flush_scheduled_) flush_scheduled_ = schedule = true;
  }
  if (schedule) run_on_main([this] { flush_events(); });
  return ShellResult::success();
}

void Shell::flush_events() {
  std::deque<std::pair<std::string, std::string>> batch;
  {
    std::lock_guard lock(events_mu_);
    flush_scheduled_ = false;
    if (!page_ready_ || !view_) return;  // kept for the page that becomes ready
    batch.swap(events_);
  }
  if (batch.empty()) return;
  std::string script = std::string("window.") + BRIDGE_GLOBAL + ".deliver([";
  bool first = true;
  for (auto& [name, payload] : batch) {
    if (!first) script += ',';
    first = false;
    script += "[" + dump(Json(name)) + "," + payload + "]";
  }
  script += "]);";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void Shell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new document has no bridge yet; events wait for its ready message.
  if (event == WEBKIT_LOAD_STARTED) static_cast<Shell*>(self)->page_ready_ = false;
}

// ---- policies -----------------------------------------------------------------

namespace {
// Input that says the person means to act, as a browser counts it: a
// button or touch, or a key other than Escape or a modifier on its own.
bool activates(const GdkEvent* event) {
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_END:
      return true;
    case GDK_KEY_PRESS:
      return event->key.keyval != GDK_KEY_Escape && !event->key.is_modifier;
    default:
      return false;
  }
}
bool is_app_uri(const char* uri) {
  return uri && std::string(uri).rfind(std::string(APP_ORIGIN) + "/", 0) == 0;
}
bool opener_scheme(const std::string& uri) {
  for (const char* s : {"http:", "https:", "mailto:", "tel:"})
    if (g_ascii_strncasecmp(uri.c_str(), s, std::strlen(s)) == 0) return true;
  return false;
}
}  // namespace

gboolean Shell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
  return static_cast<Shell*>(self)->decide_policy(decision, type);
}

bool Shell::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* d = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(d)) {
      webkit_policy_decision_ignore(decision);  // no downloads
      return true;
    }
    return false;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) return false;
  // Everything else stays out of the web view. A link the user followed
  // to an outside address opens in the desktop's handler instead, spending
  // the click as the opener does; a navigation the page forced without a
  // gesture simply does not happen.
  webkit_policy_decision_ignore(decision);
  if (uri && webkit_navigation_action_is_user_gesture(action) && opener_scheme(uri) &&
      context_.capability.opener_allows(uri) && activation_.consume())
    open_external(uri, [](std::optional<std::string>) {});
  return true;
}

gboolean Shell::on_view_event(GtkWidget*, GdkEvent* event, gpointer self) {
  if (activates(event)) static_cast<Shell*>(self)->activation_.record();
  return FALSE;  // the web view still handles it
}

GtkWidget* Shell::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // the application has one window
}

// The page's window.close(). Page script may call it at any moment; like the
// window's own close button it needs the person, so it closes the window
// (and with it the application) only right after their click or key press.
// A refusal is told to the page, which has no other way to learn it.
void Shell::on_view_close(WebKitWebView*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (!shell->window_ || !shell->activation_.consume()) {
    shell->emit(CLOSE_REFUSED_EVENT, nullptr);
    return;
  }
  gtk_widget_destroy(GTK_WIDGET(shell->window_));
}

gboolean Shell::on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void Shell::on_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

// ---- services ---------------------------------------------------------------

ShellResult Shell::grant_read_scope(const std::string& folder) {
  return scope_.allow_folder_recursive(folder);
}

std::optional<std::string> Shell::home_dir(std::string* error) {
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home);
  const char* fallback = g_get_home_dir();
  if (fallback && *fallback == '/') return std::string(fallback);
  if (error) *error = "The home folder cannot be determined.";
  return std::nullopt;
}

std::optional<std::string> Shell::executable_path() { return plim::executable_path(); }

std::optional<std::string> Shell::register_updater() {
  for (auto& p : plugins_)
    if (p->name() == "updater") return std::string("the updater service is already registered");
  UpdaterSettings settings{context_.updater.endpoints, context_.updater.pubkey, context_.version, false};
  if (hooks_.updater_settings) hooks_.updater_settings(settings);
  plugins_.push_back(updater_plugin(std::make_shared<Updater>(std::move(settings))));
  plugins_.back()->start(*this);
  return std::nullopt;
}

std::shared_ptr<FileSettingsStore> Shell::store_named(const std::string& file, std::string* error) {
  return plim::open_settings_store(data_dir_, error, file);
}

SettingsStore* Shell::open_settings_store(std::string* error) { return settings(error); }

SettingsStore* Shell::settings(std::string* error) {
  std::lock_guard lock(store_mu_);
  if (!settings_) settings_ = store_named(SETTINGS_STORE, error);
  return settings_.get();
}

namespace {

DialogPick to_pick(const std::string& path) { return {true, path}; }

}  // namespace

std::optional<DialogPick> Shell::pick_file(const std::string& title,
                                           const std::vector<FileFilter>& filters) {
  // Waiting on the main thread for a dialog that needs it would never end.
  if (on_main_thread()) return std::nullopt;
  DialogOptions o;
  o.title = title;
  o.filters = filters;
  auto done = std::make_shared<std::promise<DialogAnswer>>();
  auto answer = done->get_future();
  run_on_main([this, o, done] { open_dialog(o, [done](DialogAnswer a) { done->set_value(std::move(a)); }); });
  DialogAnswer a = answer.get();
  if (!a || a->empty()) return std::nullopt;
  return a->front().empty() ? DialogPick{false, ""} : to_pick(a->front());
}

std::optional<DialogPick> Shell::pick_folder(const std::string& title,
                                             const std::optional<std::string>& start) {
  if (on_main_thread()) return std::nullopt;
  DialogOptions o;
  o.title = title;
  o.directory = true;
  o.start = start;
  auto done = std::make_shared<std::promise<DialogAnswer>>();
  auto answer = done->get_future();
  run_on_main([this, o, done] { open_dialog(o, [done](DialogAnswer a) { done->set_value(std::move(a)); }); });
  DialogAnswer a = answer.get();
  if (!a || a->empty()) return std::nullopt;
  return a->front().empty() ? DialogPick{false, ""} : to_pick(a->front());
}

void Shell::open_dialog(const DialogOptions& options, std::function<void(DialogAnswer)> done) {
  if (hooks_.answer_dialog) {
    if (auto answer = hooks_.answer_dialog(options)) return done(std::move(*answer));
  }
  // Without a desktop portal the chooser shows the toolkit's own dialog,
  // made together with it: the one new file dialog among the windows.
  GList* before = gtk_window_list_toplevels();
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      options.title.empty() ? nullptr : options.title.c_str(), window_,
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  GList* after = gtk_window_list_toplevels();
  for (GList* it = after; it; it = it->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && !g_list_find(before, it->data))
      g_signal_connect(it->data, "configure-event", G_CALLBACK(keep_in_work_area), nullptr);
  g_list_free(before);
  g_list_free(after);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(fc, options.multiple);
  gtk_file_chooser_set_local_only(fc, FALSE);
  if (options.start) gtk_file_chooser_set_current_folder(fc, options.start->c_str());
  if (!options.directory) {
    for (const auto& f : options.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& ext : f.extensions) {
        std::string pattern = "*." + ext;
        gtk_file_filter_add_pattern(filter, pattern.c_str());
        // Patterns are case-sensitive; "PDF" files match a "pdf" filter too.
        std::string upper = "*." + std::string(g_ascii_strup(ext.c_str(), -1));
        gtk_file_filter_add_pattern(filter, upper.c_str());
      }
      gtk_file_chooser_add_filter(fc, filter);
    }
  }
  struct Pending {
    std::function<void(DialogAnswer)> done;
    Shell* shell;
    bool directory;
  };
  auto* pending = new Pending{std::move(done), this, options.directory};
  auto on_response = +[](GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* p = static_cast<Pending*>(data);
    DialogAnswer answer;
    if (response == GTK_RESPONSE_ACCEPT) {
      answer.emplace();
      GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
      for (GSList* it = files; it; it = it->next) {
        char* path = g_file_get_path(G_FILE(it->data));
        // A selection that is not a local path has no path to read.
        answer->push_back(path ? path : "");
        g_free(path);
      }
      g_slist_free_full(files, g_object_unref);
    }
    p->done(std::move(answer));
    delete p;
    g_object_unref(dialog);
  };
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void Shell::open_external(const std::string& url, std::function<void(std::optional<std::string>)> done) {
  struct Pending {
    std::function<void(std::optional<std::string>)> done;
  };
  auto* pending = new Pending{std::move(done)};
  auto finished = +[](GObject*, GAsyncResult* result, gpointer data) {
    auto* p = static_cast<Pending*>(data);
    GError* err = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &err)) {
      p->done(std::nullopt);
    } else {
      p->done(std::string(err ? err->message : "no application opens that address"));
      g_clear_error(&err);
    }
    delete p;
  };
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, finished, pending);
}

}  // namespace plim::shell
