/*
 * Fills one table by passing it to each command family in turn, so that a command can be found by
 * name.
 */
#include "command_registry.hpp"
#include "commands/git.hpp"

#include "commands/brief_interview.hpp"
#include "commands/documents.hpp"
#include "commands/export.hpp"
#include "commands/github.hpp"
#include "commands/notify.hpp"
#include "commands/fx.hpp"
#include "commands/plimlib.hpp"
#include "commands/qa.hpp"
#include "commands/sessions.hpp"

namespace plim {

CommandTable build_command_table() {
  // CommandTable::add throws on a name already present, so two families cannot share one. A new
  // family needs its own call here.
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
