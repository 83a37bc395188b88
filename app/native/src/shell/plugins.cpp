// The plug-in services the page may call, each behind the capability:
// read-only file system, dialogs, key-value store, opener and process.
#include "shell/shell.hpp"

#include "commands/proc/proc.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <unistd.h>

#include "utf8.hpp"

#include <cstring>
#include <iostream>

namespace plim::shell {

namespace {

// Throws when the key is absent or holds something other than text. Callers run inside guarded,
// which turns the exception into a rejected reply naming the key. An empty string passes.
std::string text_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    throw std::invalid_argument(std::string("missing or non-text argument `") + key + "`");
  return args[key].get<std::string>();
}

// g_base64_encode hands over a buffer the caller must free, so it is copied into a string first.
// The bytes "abc" become "YWJj".
std::string base64(const std::string& bytes) {
  gchar* b = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(b);
  g_free(b);
  return out;
}

// Runs an operation's body, turning a malformed call into a refusal.
template <typename F>
void guarded(const std::shared_ptr<Responder>& reply, F&& body) {
  // Covers only what the body throws before it returns. Jobs and callbacks the body starts run
  // later, outside this try, and have to answer through their own copy of the reply.
  try {
    body();
  } catch (const std::exception& e) {
    reply->reject(Json(std::string("invalid arguments: ") + e.what()));
  }
}

// ---- file system ------------------------------------------------------------

class FsPlugin : public Plugin {
 public:
  std::string name() const override { return "fs"; }
  void call(Shell& shell, const std::string& op, const Json& args,
            std::shared_ptr<Responder> reply) override {
    guarded(reply, [&] {
      std::string path = text_arg(args, "path");
      // Reads may be large or slow; keep them off the main thread.
      FsScope* scope = &shell.scope();
      // The job may run after call has returned, so op and path are copied and the reply is
      // shared; args is a reference and is not captured. The scope is held by bare pointer and
      // must outlive the job. It can be used from this thread because its methods take its own
      // lock.
      auto refused = shell.io().spawn([scope, op, path, reply] {
        if (op == "read_file" || op == "read_text_file") {
          auto r = scoped_read_file(*scope, path);
          if (auto* err = std::get_if<std::string>(&r)) return reply->reject(Json(*err));
          const std::string& data = std::get<FileBytes>(r).data;
          if (op == "read_file") return reply->resolve(Json{{"base64", base64(data)}});
          // Text goes back as a JSON string, which has to be UTF-8. Other bytes are refused here
          // and can be fetched with read_file, which wraps them in base64.
          if (!is_valid_utf8(data))
            return reply->reject(Json("Cannot read " + path + " as text: it is not UTF-8."));
          return reply->resolve(Json(data));
        }
        // Answers false for a path outside the scope instead of rejecting.
        if (op == "exists") return reply->resolve(Json(scoped_exists(*scope, path)));
        if (op == "stat") {
          auto r = scoped_stat(*scope, path);
          if (auto* err = std::get_if<std::string>(&r)) return reply->reject(Json(*err));
          const FsStat& s = std::get<FsStat>(r);
          return reply->resolve(Json{{"isFile", s.is_file},
                                     {"isDirectory", s.is_directory},
                                     {"isSymlink", s.is_symlink},
                                     {"size", s.size},
                                     {"mtime", s.mtime_ms},
                                     {"mode", s.mode}});
        }
        if (op == "read_dir") {
          auto r = scoped_read_dir(*scope, path);
          if (auto* err = std::get_if<std::string>(&r)) return reply->reject(Json(*err));
          Json list = Json::array();
          for (const auto& e : std::get<std::vector<DirEntry>>(r))
            list.push_back({{"name", e.name},
                            {"isFile", e.is_file},
                            {"isDirectory", e.is_directory},
                            {"isSymlink", e.is_symlink}});
          return reply->resolve(list);
        }
        reply->reject(Json("The fs service has no operation " + op + "."));
      });
      // A value here is the reason the job was not taken, so the page's promise is settled now
      // instead of waiting for a job.
      if (refused) reply->reject(Json("The file could not be read now (" + *refused + ")."));
    });
  }
};

// ---- dialogs ----------------------------------------------------------------

std::vector<FileFilter> filters_arg(const Json& args) {
  // Missing or null filters mean an empty list; a malformed entry throws and so refuses the whole
  // call rather than being skipped.
  std::vector<FileFilter> out;
  if (!args.contains("filters") || args["filters"].is_null()) return out;
  if (!args["filters"].is_array()) throw std::invalid_argument("`filters` is not a list");
  for (const Json& f : args["filters"]) {
    FileFilter filter;
    // text_arg also throws when f is not an object, so the lookups below work on an object.
    filter.name = text_arg(f, "name");
    if (!f.contains("extensions") || !f["extensions"].is_array())
      throw std::invalid_argument("a filter lacks its `extensions`");
    for (const Json& e : f["extensions"]) {
      if (!e.is_string()) throw std::invalid_argument("an extension is not text");
      filter.extensions.push_back(e.get<std::string>());
    }
    out.push_back(std::move(filter));
  }
  return out;
}

// Both operations return before the user has answered; the reply is kept alive by the dialog's
// callback and settled there.
class DialogPlugin : public Plugin {
 public:
  std::string name() const override { return "dialog"; }
  void call(Shell& shell, const std::string& op, const Json& args,
            std::shared_ptr<Responder> reply) override {
    guarded(reply, [&] {
      if (op == "open") return open(shell, args, reply);
      if (op == "message") return message(shell, args, reply);
      reply->reject(Json("The dialog service has no operation " + op + "."));
    });
  }

 private:
  static void open(Shell& shell, const Json& args, std::shared_ptr<Responder> reply) {
    DialogOptions o;
    o.title = args.value("title", "");
    o.directory = args.value("directory", false);
    o.multiple = args.value("multiple", false);
    o.filters = filters_arg(args);
    // With `pickId` the answer is {id, path}: the id is what the command
    // named by `pickFor` takes to write into the folder, so only a folder
    // chosen here, for that command, can be written.
    const bool with_id = args.contains("pickId") && args["pickId"].is_boolean() && args["pickId"].get<bool>();
    std::string command;
    if (with_id) {
      // The answer with an id carries a single path, the first, so several picks or a file cannot
      // be expressed. Checked before the dialog is shown, like the command name below.
      if (!o.directory || o.multiple) throw std::invalid_argument("`pickId` is only for one folder");
      command = text_arg(args, "pickFor");
      if (!is_pick_command(command)) throw std::invalid_argument("`pickFor` names no command that writes into a folder");
    }
    if (args.contains("defaultPath") && args["defaultPath"].is_string())
      o.start = args["defaultPath"].get<std::string>();
    // Page code may not aim a dialog whose pick grants writes at a place one
    // click on Open would make writable.
    if (with_id && o.start) {
      // Refuses before a dialog appears, judging the start folder by the same rule that the pick
      // itself must pass later.
      if (auto refused = write_folder_refusal(*o.start, shell.folder_picks().roots()))
        return reply->reject(Json(*refused));
    }
    Shell* s = &shell;
    bool multiple = o.multiple;
    // The callback gets copies of what it needs, because o, args and the locals may be gone when
    // the user answers. The shell is captured as a bare pointer and must outlive the dialog.
    shell.open_dialog(o, [s, multiple, with_id, command, reply](DialogAnswer answer) {
      // No answer, as opposed to a list, resolves to null and is not an error.
      if (!answer) return reply->resolve(nullptr);
      Json paths = Json::array();
      for (const auto& p : *answer) {
        if (p.empty()) continue;
        if (with_id) {
          // The user can move away from the start folder, so the chosen one is judged again. This
          // stands before allow_picked, so a refused folder gains no read grant either.
          if (auto refused = write_folder_refusal(p, s->folder_picks().roots())) return reply->reject(Json(*refused));
        }
        // Picking is the user's consent to this path being read.
        s->scope().allow_picked(p);
        paths.push_back(p);
      }
      // Empty names were skipped above; this guarantees that paths[0] exists below.
      if (paths.empty()) return reply->resolve(nullptr);
      if (with_id) {
        const std::string path = paths[0].get<std::string>();
        return reply->resolve(Json{{"id", s->folder_picks().remember(path, command)}, {"path", path}});
      }
      // With `multiple` the page gets a list even for one pick, otherwise the bare path.
      reply->resolve(multiple ? paths : paths[0]);
    });
  }

  // Resolves to true only for the OK button. Cancel, or closing the window, gives another response
  // and so false.
  static void message(Shell& shell, const Json& args, std::shared_ptr<Responder> reply) {
    const std::string text = text_arg(args, "message");
    const std::string kind = args.value("kind", "info");
    const bool ask = args.contains("cancelLabel") && args["cancelLabel"].is_string();
    // An explicit warning or error kind wins over the question icon, which is used only when a
    // cancel button is asked for with another kind.
    GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                          : kind == "error" ? GTK_MESSAGE_ERROR
                          : ask             ? GTK_MESSAGE_QUESTION
                                            : GTK_MESSAGE_INFO;
    // The text is passed as an argument to "%s", so percent signs in the page's message are not
    // read as format directives.
    GtkWidget* dialog = gtk_message_dialog_new(shell.window(), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", text.c_str());
    if (args.contains("title") && args["title"].is_string())
      gtk_window_set_title(GTK_WINDOW(dialog), args["title"].get<std::string>().c_str());
    if (ask)
      gtk_dialog_add_button(GTK_DIALOG(dialog), args["cancelLabel"].get<std::string>().c_str(),
                            GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), args.value("okLabel", std::string("OK")).c_str(),
                          GTK_RESPONSE_OK);
    // GTK passes a plain pointer to the handler, so the shared reply is boxed on the heap. The box
    // keeps the reply alive while the dialog is open, and on_response deletes it. Destroying the
    // dialog there ends further responses, which would otherwise use the freed box.
    auto* pending = new std::shared_ptr<Responder>(reply);
    auto on_response = +[](GtkDialog* d, gint response, gpointer data) {
      auto* r = static_cast<std::shared_ptr<Responder>*>(data);
      (*r)->resolve(Json(response == GTK_RESPONSE_OK));
      delete r;
      gtk_widget_destroy(GTK_WIDGET(d));
    };
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    // Shows the dialog and returns; the main loop delivers the response later, with no nested loop
    // here.
    gtk_widget_show(dialog);
  }
};

// ---- key-value store ----------------------------------------------------------

class StorePlugin : public Plugin {
 public:
  std::string name() const override { return "store"; }
  void call(Shell& shell, const std::string& op, const Json& args,
            std::shared_ptr<Responder> reply) override {
    guarded(reply, [&] {
      // Stores are plain file names in the data folder; the one file both
      // halves share is settings.json, opened by the native side first.
      std::string error;
      // Each operation names its store by `path`, so a bad name is refused before the operation is
      // looked at.
      auto store = shell.store_named(text_arg(args, "path"), &error);
      if (!store) return reply->reject(Json(error));
      // Answers the bare file name, without the folder it lies in.
      if (op == "load" || op == "get_store") return reply->resolve(Json(store->file().filename().string()));
      if (op == "get") {
        auto v = store->get(text_arg(args, "key"));
        // `exists` tells a stored null from a missing key, since `value` is null in both cases.
        return reply->resolve(Json{{"exists", v.has_value()}, {"value", v ? *v : Json(nullptr)}});
      }
      if (op == "set") {
        // Only an absent value is refused; an explicit null is stored.
        if (!args.contains("value")) throw std::invalid_argument("missing argument `value`");
        store->set(text_arg(args, "key"), args["value"]);
        return reply->resolve(nullptr);
      }
      if (op == "delete") return reply->resolve(Json(store->remove(text_arg(args, "key"))));
      if (op == "has") return reply->resolve(Json(store->has(text_arg(args, "key"))));
      // Held by value, so the lists below are built from one snapshot of the store.
      Json all = store->entries();
      if (op == "keys" || op == "values" || op == "entries") {
        Json list = Json::array();
        // For {"a":1,"b":2}, keys gives ["a","b"], values gives [1,2] and entries gives
        // [["a",1],["b",2]].
        for (auto& [k, v] : all.items())
          list.push_back(op == "keys" ? Json(k) : op == "values" ? v : Json::array({k, v}));
        return reply->resolve(list);
      }
      if (op == "length") return reply->resolve(Json(all.size()));
      if (op == "clear" || op == "reset") {
        store->clear();
        return reply->resolve(nullptr);
      }
      if (op == "save") {
        if (auto err = store->save()) return reply->reject(Json(*err));
        return reply->resolve(nullptr);
      }
      if (op == "reload") {
        if (auto err = store->reload()) return reply->reject(Json(*err));
        return reply->resolve(nullptr);
      }
      reply->reject(Json("The store service has no operation " + op + "."));
    });
  }
};

// ---- opener ---------------------------------------------------------------------

class OpenerPlugin : public Plugin {
 public:
  std::string name() const override { return "opener"; }
  void call(Shell& shell, const std::string& op, const Json& args,
            std::shared_ptr<Responder> reply) override {
    guarded(reply, [&] {
      if (op == "open_url") {
        const std::string url = text_arg(args, "url");
        // Both tests stand before the activation is consumed, so an address that would be refused
        // anyway does not use up the user's click. A well-formed address still has to pass the
        // capability.
        if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr) ||
            !shell.context().capability.opener_allows(url))
          return reply->reject(Json("Opening " + url +
                                    " is not allowed: only http, https, mailto and tel addresses open."));
        // Page script may call this at any moment; only the person's own
        // click or key press lets an address out of the window.
        if (!shell.user_activation().consume())
          return reply->reject(Json("Opening " + url +
                                    " needs a click or key press in the window first; nothing was opened."));
        return shell.open_external(url, [reply](std::optional<std::string> err) {
          if (err) reply->reject(Json("The address could not be opened: " + *err));
          else reply->resolve(nullptr);
        });
      }
      if (op == "reveal_item_in_dir") {
        // Only what the page may read is shown, and a path outside gets the
        // same answer as a missing one, so existence is not disclosed.
        const std::string path = text_arg(args, "path");
        // The refusal text from check is dropped on purpose, since it would tell a missing path
        // from a forbidden one. On success the resolved path is used, so a link reveals its
        // target.
        auto checked = shell.scope().check(path);
        if (!std::holds_alternative<std::filesystem::path>(checked))
          return reply->reject(Json("Nothing exists at " + path + " to show."));
        return reveal(std::get<std::filesystem::path>(checked).string(), reply);
      }
      reply->reject(Json("The opener service has no operation " + op + "."));
    });
  }

 private:
  // Asks the file manager to show the item selected; without one that
  // answers, opens the folder holding it.
  static void reveal(const std::string& path, std::shared_ptr<Responder> reply) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    GFile* parent = g_file_get_parent(file);
    // The root folder has no parent; its own address then serves as the folder to open.
    char* parent_uri = parent ? g_file_get_uri(parent) : g_strdup(uri);
    g_object_unref(file);
    if (parent) g_object_unref(parent);
    struct Pending {
      std::shared_ptr<Responder> reply;
      std::string parent_uri;
    };
    // Owned by whichever path finishes the request: fallback when there is no bus, done otherwise.
    // Each settles the reply and deletes it once.
    auto* pending = new Pending{reply, parent_uri};
    g_free(parent_uri);
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Stays null when no session bus address is set or the connection fails; either leads straight
    // to the fallback.
    GDBusConnection* conn = (bus && *bus) ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    auto fallback = [](Pending* p) {
      GError* err = nullptr;
      if (g_app_info_launch_default_for_uri(p->parent_uri.c_str(), nullptr, &err)) {
        p->reply->resolve(nullptr);
      } else {
        p->reply->reject(Json(std::string("The file manager could not be opened: ") +
                              (err ? err->message : "no handler")));
        g_clear_error(&err);
      }
      delete p;
    };
    if (!conn) {
      g_free(uri);
      return fallback(pending);
    }
    const char* uris[] = {uri, nullptr};
    auto done = +[](GObject* source, GAsyncResult* result, gpointer data) {
      auto* p = static_cast<Pending*>(data);
      GError* err = nullptr;
      GVariant* v = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &err);
      if (v) {
        g_variant_unref(v);
        p->reply->resolve(nullptr);
        delete p;
        return;
      }
      // The bus error is dropped because opening the parent folder may still succeed; only a
      // failure of that launch reaches the page.
      g_clear_error(&err);
      GError* launch = nullptr;
      if (g_app_info_launch_default_for_uri(p->parent_uri.c_str(), nullptr, &launch)) {
        p->reply->resolve(nullptr);
      } else {
        p->reply->reject(Json(std::string("The file manager could not be opened: ") +
                              (launch ? launch->message : "no handler")));
        g_clear_error(&launch);
      }
      delete p;
    };
    // Asynchronous, so the main loop is not held up. After 2000 ms without an answer the call
    // fails and done opens the parent folder instead. The "^as" format copies the strings into the
    // variant, which is why uri can be freed right after.
    g_dbus_connection_call(conn, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
                           nullptr, done, pending);
    // Drops only this function's reference; the pending call holds its own.
    g_object_unref(conn);
    g_free(uri);
  }
};

// ---- process ----------------------------------------------------------------------

class ProcessPlugin : public Plugin {
 public:
  std::string name() const override { return "process"; }
  void call(Shell& shell, const std::string& op, const Json&,
            std::shared_ptr<Responder> reply) override {
    if (op != "restart") return reply->reject(Json("The process service has no operation " + op + "."));
    // Settings first, so the new process reads what this one wrote; no run
    // of this process carries on into the next.
    flush_settings_stores();
    // execv keeps the process and replaces its program, so children left running would stay
    // attached to the restarted application.
    stop_running_children();
    std::vector<char*> argv;
    for (const auto& a : shell.argv()) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto exe = shell.executable_path();
    // The terminating null is already counted, so a size below 2 means there is not even a program
    // name.
    if (!exe || argv.size() < 2) return reply->reject(Json("The application's own path is unknown."));
    // execv discards the stdio buffers without writing them, so pending output is flushed first.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(exe->c_str(), argv.data());
    // Reached only when execv failed, since on success it does not return. The stores are flushed
    // and the children stopped by then.
    reply->reject(Json(std::string("The application could not be restarted: ") + std::strerror(errno)));
  }
};

}  // namespace

// The plug-in classes are local to this source, so these factories are how other code obtains
// them, seen only as Plugin.
std::unique_ptr<Plugin> fs_plugin() { return std::make_unique<FsPlugin>(); }
std::unique_ptr<Plugin> dialog_plugin() { return std::make_unique<DialogPlugin>(); }
std::unique_ptr<Plugin> store_plugin() { return std::make_unique<StorePlugin>(); }
std::unique_ptr<Plugin> opener_plugin() { return std::make_unique<OpenerPlugin>(); }
std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace plim::shell
