#include "startup.hpp"

#include "builtin_config.hpp"
#include "commands/claude/brief_interview.hpp"
#include "command_registry.hpp"
#include "dispatcher.hpp"
#include "self_install.hpp"
#include "self_path.hpp"
#include "setup_hook.hpp"
#include "shell/shell.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#if defined(PLIM_TEST_BUILD) || defined(PLIM_AUTOMATION)
#include "shell/extras.hpp"
#endif

namespace plim {

namespace {

constexpr std::size_t STARTUP_STACK = 8u * 1024u * 1024u;

struct ConfigJob {
  std::optional<AppContext> context;
  std::string error;
};

void* produce_on_thread(void* data) {
  auto* job = static_cast<ConfigJob*>(data);
  try {
    job->context = produce_app_context();
  } catch (const std::exception& e) {
    job->error = e.what();
  }
  return nullptr;
}

// The configuration is produced once, on a thread of its own with a large
// stack; any failure there ends the process at once.
AppContext produce_on_startup_thread() {
  ConfigJob job;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, STARTUP_STACK) != 0 ||
      pthread_create(&thread, &attr, produce_on_thread, &job) != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::_Exit(1);
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "%s\n", job.error.c_str());
    std::_Exit(1);
  }
  return std::move(*job.context);
}

}  // namespace

void run(int argc, char** argv) {
  // Before anything can replace the file: relaunching and askpass use this path.
  capture_executable_path();
  // What a killed earlier run left behind: a half-written new build beside
  // the executable and the work folders of its interviews.
  if (auto exe = executable_path()) remove_stale_install_files(*exe);
  remove_stale_interview_workdirs();
  static const CommandTable table = build_command_table();
  static Executor executor;

  shell::ShellBuilder builder;
  builder.args(argc, argv);
  builder.plugin(shell::fs_plugin())
      .plugin(shell::dialog_plugin())
      .plugin(shell::store_plugin())
      .plugin(shell::opener_plugin())
      .plugin(shell::process_plugin());
  builder.setup([](SetupHost& host) { return setup(host); });
  builder.invoke_handler([](ShellServices& services, const std::string& name, Json args,
                            std::shared_ptr<Responder> responder) {
    return Dispatcher(table, services, executor).invoke_handler(name, std::move(args), std::move(responder));
  });
  builder.assets(shell::embedded_assets());
#if defined(PLIM_TEST_BUILD) || defined(PLIM_AUTOMATION)
  shell::install_extras(builder, argc, argv);
#endif

  AppContext context = produce_on_startup_thread();
  const std::string product = context.product_name;
  std::string error;
  auto app = builder.build(std::move(context), &error);
  if (!app) {
    std::fprintf(stderr, "%s failed to start: %s\n", product.c_str(), error.c_str());
    std::exit(1);
  }
  app->run();
}

}  // namespace plim
