#pragma once
// Claude Code session metrics: binding a project to its one log folder under
// the projects root, and summarising that folder's logs. Both commands only
// read; every failure is a SessionsError record {code, message}.
#include "dispatcher.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace plim {

inline constexpr std::size_t SESSION_FILES_MAX = 20000;
inline constexpr std::uint64_t SESSION_FILE_MAX_BYTES = 512ull * 1024 * 1024;

// The home folder joined with ".claude/projects", canonical; or the
// NO_HOME_DIR / PROJECTS_ROOT_MISSING record.
std::variant<std::string, Json> claude_projects_root(ShellServices& shell);

// The canonical form of `dir` when it is exactly one folder below the
// (canonical) root; or the record of the first check that fails.
std::variant<std::string, Json> check_sessions_dir(const std::string& root, const std::string& dir);

// The folder dialog, starting in the root; the chosen folder checked.
Outcome pick_claude_projects_dir(ShellServices& shell);

// The folder checked again, then every log file in it summarised.
Outcome summarize_claude_sessions(ShellServices& shell, const std::string& dir);

void register_sessions_commands(CommandTable& table);

}  // namespace plim
