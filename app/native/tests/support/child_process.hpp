#pragma once
// Runs a program as a child for tests: argv, a complete environment, and the
// captured output streams and exit status.
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace plim::test {

struct ChildResult {
  int exit_code = -1;  // -1 when ended by a signal
  std::string out;
  std::string err;
};

ChildResult run_child(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env,
                      const std::string& stdin_text = "");

// The process has ended: no such process, or only its zombie is left.
// Waits for it up to the suite's ceiling.
bool process_gone(pid_t pid);

}  // namespace plim::test
