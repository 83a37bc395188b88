// The updater plug-in service: the page's four operations over the
// toolkit-free updater. Network and disk work runs off the main thread.
#include "shell/shell.hpp"

namespace plim::shell {

namespace {

// Throws rather than returning a default, and `call` turns the throw into a rejection. An integer
// 7 passes; "7" and 7.0 do not.
long handle_arg(const Json& args) {
  if (!args.is_object() || !args.contains("handle") || !args["handle"].is_number_integer())
    throw std::invalid_argument("missing or non-integer argument `handle`");
  return args["handle"].get<long>();
}

class UpdaterPlugin : public Plugin {
 public:
  explicit UpdaterPlugin(std::shared_ptr<Updater> updater) : updater_(std::move(updater)) {}
  std::string name() const override { return "updater"; }

  void call(Shell& shell, const std::string& op, const Json& args,
            std::shared_ptr<Responder> reply) override {
    long handle = 0;
    // Only `check` goes without a handle. An unknown operation is parsed here too, so lacking a
    // handle it is rejected for its arguments, not its name.
    if (op != "check") {
      try {
        handle = handle_arg(args);
      } catch (const std::exception& e) {
        return reply->reject(Json(std::string("invalid arguments: ") + e.what()));
      }
    }
    // The tasks hold this shared copy, so the updater outlives the plug-in if work is still
    // running.
    auto updater = updater_;
    std::optional<std::string> refused;  // the work could not be queued
    if (op == "check") {
      refused = shell.io().spawn([updater, reply] {
        auto r = updater->check();
        if (auto* err = std::get_if<std::string>(&r)) return reply->reject(Json(*err));
        reply->resolve(std::get<Json>(r));
      });
    } else if (op == "download") {
      // A bare pointer: the shell must outlive the queued download.
      Shell* s = &shell;
      refused = shell.io().spawn([updater, reply, handle, s] {
        // Handle 7 reports on "updater:download:7", so the page can tell downloads apart.
        const std::string event = "updater:download:" + std::to_string(handle);
        // Runs on the worker, which `emit` allows; its result is dropped, so a refused event does
        // not stop the download.
        auto err = updater->download(handle, [&](const Json& e) { s->emit(event, e); });
        if (err) return reply->reject(Json(*err));
        reply->resolve(nullptr);
      });
    } else if (op == "install") {
      auto target = shell.executable_path();
      refused = shell.io().spawn([updater, reply, handle, target] {
        if (!target) return reply->reject(Json("install failed: the application's own path is unknown"));
        if (auto err = updater->install(handle, *target)) return reply->reject(Json(*err));
        reply->resolve(nullptr);
      });
    } else if (op == "close") {
      // Runs at once on the main thread, without queueing.
      updater->close(handle);
      reply->resolve(nullptr);
    } else {
      reply->reject(Json("The updater service has no operation " + op + "."));
    }
    // Set only when `spawn` took no task, so this is still the single answer.
    if (refused) reply->reject(Json(*refused));
  }

 private:
  std::shared_ptr<Updater> updater_;
};

}  // namespace

std::unique_ptr<Plugin> updater_plugin(std::shared_ptr<Updater> updater) {
  return std::make_unique<UpdaterPlugin>(std::move(updater));
}

}  // namespace plim::shell
