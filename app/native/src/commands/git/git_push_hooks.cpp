#include "git_push_hooks.hpp"
#include "askpass.hpp"
#include "git_run_folder.hpp"
#include "text.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

// Every name git runs a hook by (githooks(5)): git finds a hook only by its
// name in the hooks folder, so one missing here would not run at all.
constexpr const char* HOOK_NAMES[] = {
    "applypatch-msg",  "pre-applypatch",        "post-applypatch",    "pre-commit",         "pre-merge-commit",
    "prepare-commit-msg", "commit-msg",         "post-commit",        "pre-rebase",         "post-checkout",
    "post-merge",      "pre-push",              "pre-receive",        "update",             "proc-receive",
    "post-receive",    "post-update",           "reference-transaction", "push-to-checkout", "pre-auto-gc",
    "post-rewrite",    "sendemail-validate",    "fsmonitor-watchman", "p4-changelist",      "p4-prepare-changelist",
    "p4-post-changelist", "p4-pre-submit",      "post-index-change",
};

// The hook git runs as `name`. The sign-in is put away before anything of
// the repository's starts, and when it cannot be, nothing of it starts.
// The setting that named this folder is the last of the run's own in the
// environment (GIT_CONFIG_COUNT); it goes, so that a git the repository's
// hook starts finds hooks as it would have without this app.
std::string hook_script(const std::string& name, const std::string& repository_hooks, const std::string& helper,
                        const std::string& own_folder) {
  const std::string hook = shell_quoted(repository_hooks + "/" + name);
  const std::string refused = shell_quoted("The GitHub sign-in could not be put away before this repository's " +
                                           name + " hook would run, so it did not run.");
  return "#!/bin/sh\n"
         "TR_ASKPASS=1 " + shell_quoted(helper) + " " + shell_quoted(ASKPASS_CLOSE_REQUEST) +
         " </dev/null >/dev/null 2>&1 || { echo " + refused + " >&2; exit 1; }\n"
         "case \"$GIT_CONFIG_COUNT\" in\n"
         "  ''|*[!0-9]*|0) ;;\n"
         "  *)\n"
         "    tolvaran_n=$((GIT_CONFIG_COUNT - 1))\n"
         "    eval \"tolvaran_key=\\${GIT_CONFIG_KEY_$tolvaran_n-} tolvaran_value=\\${GIT_CONFIG_VALUE_$tolvaran_n-}\"\n"
         "    if [ \"$tolvaran_key\" = " + shell_quoted(HOOKS_PATH_KEY) + " ] && [ \"$tolvaran_value\" = " +
         shell_quoted(own_folder) + " ]; then\n"
         "      unset \"GIT_CONFIG_KEY_$tolvaran_n\" \"GIT_CONFIG_VALUE_$tolvaran_n\"\n"
         "      if [ \"$tolvaran_n\" -eq 0 ]; then unset GIT_CONFIG_COUNT; else GIT_CONFIG_COUNT=$tolvaran_n; "
         "export GIT_CONFIG_COUNT; fi\n"
         "    fi\n"
         "    unset tolvaran_n tolvaran_key tolvaran_value;;\n"
         "esac\n"
         "[ -x " + hook + " ] || exit 0\n"
         "exec " + hook + " \"$@\"\n";
}

}  // namespace

std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

std::unique_ptr<PushHooks> PushHooks::make(const std::string& repository_hooks, const std::string& helper,
                                           std::string& failure) {
  std::string folder = run_folder_base() + "/tolvaran-push-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    failure = "its hooks folder could not be made: " + os_error(errno);
    return nullptr;
  }
  std::unique_ptr<PushHooks> hooks(new PushHooks());
  hooks->folder_ = folder;
  hooks->hooks_ = folder + "/hooks";
  if (::mkdir(hooks->hooks_.c_str(), 0700) != 0) {
    failure = "its hooks folder could not be made: " + os_error(errno);
    return nullptr;
  }
  for (const char* name : HOOK_NAMES)
    if (!write_new_file(hooks->hooks_ + "/" + name, hook_script(name, repository_hooks, helper, hooks->hooks_), 0700)) {
      failure = "its hooks could not be written: " + os_error(errno);
      return nullptr;
    }
  return hooks;
}

PushHooks::~PushHooks() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace plim
