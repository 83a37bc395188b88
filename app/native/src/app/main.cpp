// The executable's entry: git's askpass helper when TR_ASKPASS is present
// (its value is never read), the desktop application otherwise.
#include "askpass.hpp"
#include "commands/proc/proc_supervisor.hpp"
#include "startup.hpp"

#include <csignal>
#include <cstdlib>

#include <sys/prctl.h>

int main(int argc, char** argv) {
  if (std::getenv("TR_ASKPASS") != nullptr) return plim::askpass_helper_main(argc, argv);
  // The application holds the GitHub token: no other program of the user may
  // read its memory (/proc/<pid>/mem, a debugger), nor that of the processes
  // forked from it, which inherit this.
  ::prctl(PR_SET_DUMPABLE, 0);
  // Writing to a child that has exited must never end the application;
  // children get the default disposition back when they start.
  std::signal(SIGPIPE, SIG_IGN);
  // While the process still has its one thread.
  plim::start_group_supervisor();
  plim::run(argc, argv);
}
