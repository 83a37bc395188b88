/*
 * Prints a notice to stderr and ends the process with status 0, never returning.
 */
#include "startup.hpp"

#include <cstdio>
#include <cstdlib>

namespace plim {

void run(int, char**) {
  std::fputs("Tolvaran Plim: the desktop window is not part of this build yet; "
             "only git's askpass helper mode is available.\n",
             stderr);
  std::exit(0);
}

}  // namespace plim
