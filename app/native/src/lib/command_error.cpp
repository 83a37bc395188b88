/*
 * Builds the JSON records that failed commands are answered with: command_error makes the common
 * code and message, the family variants add their own field to it, and unfinished_error picks the
 * wording for a body that did not finish.
 */
#include "command_error.hpp"

namespace plim {

void insert_error_message(Json& record, const std::string& message) {
  record["message"] = message;
}

Json command_error(const std::string& code, const std::string& message) {
  Json record = Json::object();
  record["code"] = code;
  insert_error_message(record, message);
  return record;
}

Json git_error(const std::string& code, const std::string& message,
               std::optional<int> exit_code) {
  Json record = command_error(code, message);
  // Tests whether a code is present, not its value, so an exit code of 0 is still written.
  if (exit_code) record["exitCode"] = *exit_code;
  return record;
}

Json export_error(const std::string& code, const std::string& message,
                  std::optional<std::string> rel_path) {
  Json record = command_error(code, message);
  if (rel_path) record["relPath"] = *rel_path;
  return record;
}

Json plimlib_error(const std::string& code, const std::string& message,
                   const std::vector<std::string>& missing) {
  Json record = command_error(code, message);
  // Written even when the list is empty, so a reader finds an array here either way.
  record["missing"] = missing;
  return record;
}

Json unfinished_error(UnfinishedFamily family, const std::string& reason) {
  switch (family) {
    case UnfinishedFamily::Git:
      return git_error("INTERNAL", "The git step did not finish (" + reason + ").");
    case UnfinishedFamily::Github:
      return command_error("INTERNAL", "The GitHub step did not finish (" + reason + ").");
    case UnfinishedFamily::Fx:
      return command_error("INTERNAL", "The rate refresh did not finish (" + reason + ").");
    case UnfinishedFamily::Notify:
      return command_error("INTERNAL",
                           "The invitation step did not finish (" + reason + ").");
    case UnfinishedFamily::Preflight:
      return command_error("SPAWN_SETUP_FAILED", "Preflight task failed: " + reason);
    case UnfinishedFamily::Generic:
      // Leaves the switch for the general sentence below, which also ensures that every path
      // returns a record.
      break;
  }
  return command_error("INTERNAL", "The command did not finish (" + reason + ").");
}

}  // namespace plim
