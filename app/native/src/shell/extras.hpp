#pragma once
// Hooks of the test and automation builds only; the shipped executable is
// compiled without this header and without the sources behind it.
#include "shell/shell.hpp"

namespace plim::shell {

// WebDriver support, switched on by the command-line flag --automation.
void add_automation(ShellHooks& hooks, int argc, char** argv);

// The end-to-end suite's seams: start page, console to stdout, paint
// report, test commands and a watchdog (environment PLIM_TEST_*).
void add_test_hooks(ShellHooks& hooks);

// The live desktop journey's seams: the page may reach the stand-in backend
// its front end was built against, and a folder dialog is answered with
// the path in PLIM_JOURNEY_PICK instead of being shown.
void add_journey_hooks(ShellHooks& hooks);

inline void install_extras(ShellBuilder& builder, int argc, char** argv) {
  ShellHooks hooks;
#ifdef PLIM_AUTOMATION
  add_automation(hooks, argc, argv);
#endif
#ifdef PLIM_TEST_BUILD
  add_test_hooks(hooks);
#endif
#ifdef PLIM_JOURNEY_BACKEND_URL
  add_journey_hooks(hooks);
#endif
  (void)argc;
  (void)argv;
  builder.hooks(std::move(hooks));
}

}  // namespace plim::shell
