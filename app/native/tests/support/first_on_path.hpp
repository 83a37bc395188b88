#pragma once
// A folder first on PATH for as long as the value lives, so that a test's own
// fake programs are the ones the runner finds.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace plim::test {

class FirstOnPath {
 public:
  explicit FirstOnPath(const std::filesystem::path& folder) {
    const char* old = std::getenv("PATH");
    old_ = old ? old : "";
    ::setenv("PATH", (folder.string() + ":" + old_).c_str(), 1);
  }
  ~FirstOnPath() { ::setenv("PATH", old_.c_str(), 1); }
  FirstOnPath(const FirstOnPath&) = delete;
  FirstOnPath& operator=(const FirstOnPath&) = delete;

 private:
  std::string old_;
};

}  // namespace plim::test
