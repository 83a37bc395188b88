/*
 * Fills one local table by passing it to each command family's register function in turn, giving
 * the table a Dispatcher is constructed with.
 */
#include "command_registry.hpp"
#include "commands/git/git.hpp"

#include "commands/claude/brief_interview.hpp"
#include "commands/documents.hpp"
#include "commands/export.hpp"
#include "commands/github/github.hpp"
#include "commands/notify.hpp"
#include "commands/fx.hpp"
#include "commands/plimlib/plimlib.hpp"
#include "commands/claude/qa.hpp"
#include "commands/sessions/sessions.hpp"

namespace plim {

// Each call makes a new table and returns it by value; the benchmarks keep theirs in a static,
// which outlives the Dispatcher built on it.
CommandTable build_command_table() {
  CommandTable table;
  // Each family adds its commands as their bodies are built.
  register_git_commands(table);
  register_plimlib_commands(table);
  register_qa_commands(table);
  register_export_commands(table);
  register_interview_commands(table);
  register_github_commands(table);
  register_document_commands(table);
  register_notify_commands(table);
  register_fx_commands(table);
  register_sessions_commands(table);
  return table;
}

}  // namespace plim
