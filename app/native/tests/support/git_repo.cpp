/*
 * Runs shell scripts for the git tests and fills a test's folder with a repository. The
 * constructor hands over a recipe that `sh` carries out, and a step that fails throws with its
 * output, so a half-made repository does not go unnoticed.
 */
#include "git_repo.hpp"
#include "built_repositories.hpp"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>

namespace plim::test {

namespace fs = std::filesystem;

std::string sh_word(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    // A quote closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string sh(const std::filesystem::path& cwd, const std::string& script) {
  // The parentheses put the whole script behind the `cd` and send its error output to the pipe
  // too.
  const std::string command = "cd " + sh_word(cwd.string()) + " && (" + script + ") 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  std::string out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("shell step failed: " + script + "\n" + out);
  return out;
}

GitRepo::GitRepo(bool empty) {
  copy_of_built_repositories(empty ? "empty repository" : "repository", [empty](const fs::path& folder) {
    sh(folder, "git init -q -b main . && git config user.email dev@studio.test && git config user.name Dev "
               "&& git config commit.gpgsign false");
    if (!empty) {
      write_file(folder / "README.md", "hello\n");
      sh(folder, "git add README.md && git commit -qm init");
    }
  }, path());
}

void GitRepo::write(const std::string& rel, const std::string& contents) const {
  write_file(path() / rel, contents);
}

}  // namespace plim::test
