/*
 * Writes small sh scripts into a private folder that git can use as its hooks folder, and reads
 * back what they leave there. make creates one directory for hooks and one for notes; the script
 * builders return text, which add writes as an executable file. The noting and the checking script
 * drop files into the notes directory when git runs them, and calls and moved look for those
 * afterwards, so both must be asked before the object is destroyed.
 */
#include "git_push_hooks.hpp"
#include "git_run_folder.hpp"
#include "text.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

// Each hook of ours is sh and its built-ins alone, so that nothing on the
// PATH runs beside a transport that holds the token.
constexpr const char* SHELL_LINE = "#!/bin/sh\n";

std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An empty file gives an empty string, not none, so calls() still counts a run that had no input
  // or no arguments.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of `text`, each without its line feed.
std::vector<std::string> lines_of(const std::string& text) {
  // A line feed at the very end starts no further line, while an empty line in the middle is kept.
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Why nothing was pushed when a folder or file of ours could not be made.
std::string not_made(const std::string& what) {
  return "Could not start git (" + what + ": " + os_error(errno) + "), so nothing was pushed.";
}

}  // namespace

std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // A single quote cannot stand inside single quotes, so each one closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

std::unique_ptr<HooksFolder> HooksFolder::make(std::string& failure) {
  std::string folder = run_folder_base() + "/tolvaran-push-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    failure = not_made("its hooks folder could not be made");
    return nullptr;
  }
  std::unique_ptr<HooksFolder> made(new HooksFolder());
  made->folder_ = folder;
  made->hooks_ = folder + "/hooks";
  made->notes_ = folder + "/notes";
  if (::mkdir(made->hooks_.c_str(), 0700) != 0 || ::mkdir(made->notes_.c_str(), 0700) != 0) {
    failure = not_made("its hooks folder could not be made");
    return nullptr;
  }
  return made;
}

HooksFolder::~HooksFolder() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

bool HooksFolder::add(const std::string& name, const std::string& script, std::string& failure) {
  const std::string path = hooks_ + "/" + name;
  if (!write_new_file(path, script, 0700)) {
    failure = not_made("its hooks could not be written");
    return false;
  }
  // git's own test: a hook it may not execute is skipped with a hint, and
  // the push goes on without it.
  if (::access(path.c_str(), X_OK) != 0) {
    failure = "The temporary folder " + run_folder_base() +
              " does not let programs run (it is mounted noexec), so this app could not run the repository's "
              "hooks, and nothing was pushed. Set TMPDIR to a folder where programs may run, and push again.";
    return false;
  }
  return true;
}

std::string HooksFolder::noting_hook() const {
  // The script takes the first number whose .input file does not exist, so runs are numbered 0, 1,
  // 2 in order, the count calls() follows. IFS= and -r keep blanks and backslashes as they came.
  const std::string notes = shell_quoted(notes_);
  return std::string(SHELL_LINE) +
         "n=0\n"
         "while [ -e " + notes + "/$n.input ]; do n=$((n + 1)); done\n"
         "while IFS= read -r line; do printf '%s\\n' \"$line\"; done > " + notes + "/$n.input\n"
         "for arg in \"$@\"; do printf '%s\\n' \"$arg\"; done > " + notes + "/$n.args\n";
}

std::string HooksFolder::same_commits_hook(const std::string& seen) const {
  // Each expected line has a line feed on both sides, so the script's search matches whole lines
  // and not a part of a longer one. The remote id is read but not compared, so it may differ
  // between the two runs.
  std::string expected = "\n";
  for (const auto& line : lines_of(seen)) {
    std::istringstream fields(line);
    std::string local_ref, local_id, remote_ref;
    fields >> local_ref >> local_id >> remote_ref;
    expected += local_ref + " " + local_id + " " + remote_ref + "\n";
  }
  return std::string(SHELL_LINE) +
         "seen=" + shell_quoted(expected) + "\n"
         "while read -r local_ref local_id remote_ref remote_id; do\n"
         "  case \"$seen\" in\n"
         "    *\"\n$local_ref $local_id $remote_ref\n\"*) ;;\n"
         "    *) : > " + shell_quoted(notes_ + "/moved") + "; exit 1;;\n"
         "  esac\n"
         "done\n";
}

std::string HooksFolder::handing_on_hook(const std::string& hook, const std::string& input,
                                         std::string& failure) const {
  const std::string input_path = notes_ + "/input";
  if (!write_new_file(input_path, input, 0600)) {
    failure = not_made("its hooks could not be written");
    return {};
  }
  const std::string quoted = shell_quoted(hook);
  // Settings in the environment are numbered from 0: with a count of 3 the last is pair 2, and
  // when it names this folder the script unsets it and sets the count to 2. Left in, it would
  // reach git commands that the repository's hook runs. The digit check comes before eval, so what
  // is put into the evaluated text is a number. A hook that is missing or not executable ends in
  // success.
  return std::string(SHELL_LINE) +
         "case \"$GIT_CONFIG_COUNT\" in\n"
         "  ''|*[!0-9]*|0) ;;\n"
         "  *)\n"
         "    tolvaran_n=$((GIT_CONFIG_COUNT - 1))\n"
         "    eval \"tolvaran_key=\\${GIT_CONFIG_KEY_$tolvaran_n-} tolvaran_value=\\${GIT_CONFIG_VALUE_$tolvaran_n-}\"\n"
         "    if [ \"$tolvaran_key\" = " + shell_quoted(HOOKS_PATH_KEY) + " ] && [ \"$tolvaran_value\" = " +
         shell_quoted(hooks_) + " ]; then\n"
         "      unset \"GIT_CONFIG_KEY_$tolvaran_n\" \"GIT_CONFIG_VALUE_$tolvaran_n\"\n"
         "      if [ \"$tolvaran_n\" -eq 0 ]; then unset GIT_CONFIG_COUNT; else GIT_CONFIG_COUNT=$tolvaran_n; "
         "export GIT_CONFIG_COUNT; fi\n"
         "    fi\n"
         "    unset tolvaran_n tolvaran_key tolvaran_value;;\n"
         "esac\n"
         "[ -x " + quoted + " ] || exit 0\n"
         "exec " + quoted + " \"$@\" < " + shell_quoted(input_path) + "\n";
}

std::vector<HookCall> HooksFolder::calls() const {
  std::vector<HookCall> calls;
  // The noting script writes .input before .args, so a run cut off between the two lacks its .args
  // and ends the list here.
  for (int n = 0;; ++n) {
    auto input = read_whole(notes_ + "/" + std::to_string(n) + ".input");
    auto args = read_whole(notes_ + "/" + std::to_string(n) + ".args");
    if (!input || !args) break;
    calls.push_back(HookCall{lines_of(*args), std::move(*input)});
  }
  return calls;
}

bool HooksFolder::moved() const {
  struct stat st;
  return ::lstat((notes_ + "/moved").c_str(), &st) == 0;
}

}  // namespace plim
