#pragma once
// The desktop shell over GTK 3 and WebKitGTK: the window `main`, the app's
// own URI scheme serving the embedded front end, the page bridge with its
// event queue, and the plug-in services the page may call under the
// capability. This header and src/shell are the only places that name GTK
// or WebKit types.
#include "builtin_config.hpp"
#include "dispatcher.hpp"
#include "folder_picks.hpp"
#include "setup_host.hpp"
#include "shell/assets.hpp"
#include "shell/fs_scope.hpp"
#include "shell/user_activation.hpp"
#include "settings_file_store.hpp"
#include "task_pool.hpp"
#include "updater.hpp"

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plim::shell {

inline constexpr const char* APP_SCHEME = "app";
inline constexpr const char* APP_HOST = "localhost";
inline constexpr const char* APP_ORIGIN = "app://localhost";
// The language the page's own controls speak, the house's (its dates day first).
inline constexpr const char* HOUSE_LANGUAGE = "en-GB";
// The bridge's global on the page's window.
inline constexpr const char* BRIDGE_GLOBAL = "__PLIM_SHELL__";
// The event that tells the page its window.close() was refused: the web
// view already reports the window closed by then, so only the shell knows.
inline constexpr const char* CLOSE_REFUSED_EVENT = "window:close-refused";

class Shell;

// A plug-in service. `call` runs on the main thread once the capability
// has allowed the operation, and answers through the responder exactly once.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  virtual void start(Shell&) {}
  virtual void call(Shell& shell, const std::string& operation, const Json& args,
                    std::shared_ptr<Responder> reply) = 0;
};

std::unique_ptr<Plugin> fs_plugin();
std::unique_ptr<Plugin> dialog_plugin();
std::unique_ptr<Plugin> store_plugin();
std::unique_ptr<Plugin> opener_plugin();
std::unique_ptr<Plugin> process_plugin();
std::unique_ptr<Plugin> updater_plugin(std::shared_ptr<Updater> updater);

using SetupFn = std::function<std::optional<std::string>(SetupHost&)>;
// The application's own commands; false leaves the name unhandled.
using InvokeHandler =
    std::function<bool(ShellServices&, const std::string&, Json, std::shared_ptr<Responder>)>;

struct DialogOptions {
  std::string title;
  bool directory = false;
  bool multiple = false;
  std::vector<FileFilter> filters;
  std::optional<std::string> start;
};

// Paths chosen, or nothing when dismissed.
using DialogAnswer = std::optional<std::vector<std::string>>;

// Seams for the test and automation builds; the shipped build sets none.
struct ShellHooks {
  bool automation = false;  // the view is created as controlled by automation
  std::function<void(Shell&, WebKitWebContext*)> on_context;
  std::function<void(Shell&, WebKitSettings*)> on_settings;
  std::function<void(Shell&)> on_first_request;
  std::function<bool(Shell&, const std::string&, const Json&, std::shared_ptr<Responder>)>
      extra_commands;
  std::string start_path;  // replaces the window's address (a path of the assets)
  std::vector<std::string> page_scripts;  // run at document start, after the bridge
  // Replaces the feed and key of the built-in configuration (test executable only).
  std::function<void(UpdaterSettings&)> updater_settings;
  // Adjusts the configuration before the shell starts (live journey executable only).
  std::function<void(AppContext&)> on_app_context;
  // Answers a native dialog without showing it; nothing shows the dialog.
  std::function<std::optional<DialogAnswer>(const DialogOptions&)> answer_dialog;
  // A page for a path the asset table does not hold (test executable only:
  // the start-up benchmark's copy of the first screen, saved at run time).
  std::function<std::optional<std::string>(const std::string& path)> extra_page;
};

class ShellBuilder {
 public:
  ShellBuilder& args(int argc, char** argv);
  ShellBuilder& plugin(std::unique_ptr<Plugin> plugin);
  ShellBuilder& setup(SetupFn fn);
  ShellBuilder& invoke_handler(InvokeHandler handler);
  ShellBuilder& assets(AssetTable table);
  ShellBuilder& hooks(ShellHooks hooks);
  // Starts the toolkit and the plug-in services; nothing and the reason
  // when the application cannot be built.
  std::unique_ptr<Shell> build(AppContext context, std::string* error);

 private:
  std::vector<std::string> argv_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupFn setup_;
  InvokeHandler invoke_;
  AssetTable assets_;
  ShellHooks hooks_;
};

class Shell : public ShellServices, public SetupHost {
 public:
  ~Shell() override;

  // Creates the window on the loop's first turn, runs the set-up hook and
  // loads the page. Ends the process when the loop ends.
  [[noreturn]] void run();

  // ShellServices: callable from any thread.
  ShellResult emit(const std::string& event, const Json& payload) override;
  std::optional<DialogPick> pick_file(const std::string& title,
                                      const std::vector<FileFilter>& filters) override;
  std::optional<DialogPick> pick_folder(const std::string& title,
                                        const std::optional<std::string>& start) override;
  std::optional<PickedFolder> take_folder_pick(const std::string& id, const std::string& command) override {
    return picks_.take(id, command);
  }
  ShellResult grant_read_scope(const std::string& folder) override;
  std::optional<std::string> home_dir(std::string* error) override;
  std::optional<std::string> executable_path() override;
  SettingsStore* settings(std::string* error) override;

  // SetupHost: main thread.
  std::optional<std::string> register_updater() override;
  SettingsStore* open_settings_store(std::string* error) override;
  bool has_main_window() override { return window_ != nullptr; }
  bool set_theme(std::optional<WindowTheme> explicit_theme) override;
  std::optional<WindowTheme> system_theme() override;
  bool set_window_background(Rgba colour) override;
  bool set_webview_background(Rgba colour) override;

  // For the plug-in services.
  const AppContext& context() const { return context_; }
  FsScope& scope() { return scope_; }
  FolderPicks& folder_picks() { return picks_; }
  // The person's last click or key press, which an opening of an address spends.
  UserActivation& user_activation() { return activation_; }
  TaskPool& io() { return io_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  const std::vector<std::string>& argv() const { return argv_; }
  std::shared_ptr<FileSettingsStore> store_named(const std::string& file, std::string* error);
  // Opens a native dialog on the main thread; `done` gets the answer there.
  void open_dialog(const DialogOptions& options, std::function<void(DialogAnswer)> done);
  // Hands a URL to the desktop's default handler (main thread).
  void open_external(const std::string& url, std::function<void(std::optional<std::string>)> done);
  // Quits the loop; the process ends after the stores are flushed.
  void quit(int status = 0);

 private:
  friend class ShellBuilder;
  Shell() = default;

  void create_window();
  void load_page();
  void serve(WebKitURISchemeRequest* request);
  void on_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void dispatch(const std::string& command, Json args, std::shared_ptr<Responder> reply);
  void flush_events();
  bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  std::string page_origin_uri() const;

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_view_event(GtkWidget*, GdkEvent* event, gpointer self);
  static void on_download(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  AppContext context_;
  std::vector<std::string> argv_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupFn setup_;
  InvokeHandler invoke_;
  AssetTable assets_;
  std::unique_ptr<DecodedAssets> decoded_;
  ShellHooks hooks_;
  std::string token_;
  std::filesystem::path data_dir_;

  FsScope scope_;
  FolderPicks picks_;
  UserActivation activation_;
  // File reads past the 32 workers wait their turn, up to a line of 1,024.
  TaskPool io_{"shell-io", 32, 1024};
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkCssProvider* ground_ = nullptr;
  bool first_request_seen_ = false;
  int exit_status_ = 0;

  std::mutex store_mu_;
  std::shared_ptr<FileSettingsStore> settings_;

  // Events wait here until the page's bridge says it is ready; main thread
  // drains them in order.
  std::mutex events_mu_;
  std::deque<std::pair<std::string, std::string>> events_;  // name, payload JSON
  bool flush_scheduled_ = false;
  bool page_ready_ = false;  // main thread only
};

// Runs `job` on the main thread (at once when already there).
void run_on_main(std::function<void()> job);
bool on_main_thread();

// True for a name of letters, digits, "-", "/", ":" and "_".
bool valid_event_name(const std::string& name);

// The bridge and click-interception scripts, with the bridge's token.
std::string bridge_script(const std::string& token);
std::string opener_script();

// A responder whose answer reaches the page as the bridge's envelope.
std::shared_ptr<Responder> page_responder(JSCValue* message, WebKitScriptMessageReply* reply);

}  // namespace plim::shell
