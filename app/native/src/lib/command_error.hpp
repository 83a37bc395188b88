#pragma once
// The error record every command body rejects with, and the answers of a
// blocking body that did not finish.
#include "json.hpp"

#include <optional>
#include <string>
#include <vector>

namespace plim {

// Sets "message" on a record; the one place the key is written.
void insert_error_message(Json& record, const std::string& message);

// {code, message} for the families without an extra field
// (GitHub, interview, QA, agreement PDF, notify, FX, sessions).
Json command_error(const std::string& code, const std::string& message);

// Git: exitCode is left out when the process has no exit status.
Json git_error(const std::string& code, const std::string& message,
               std::optional<int> exit_code = std::nullopt);

// Export: relPath is left out when the refusal concerns no single entry.
Json export_error(const std::string& code, const std::string& message,
                  std::optional<std::string> rel_path = std::nullopt);

// Plim repository commands: missing is always present.
Json plimlib_error(const std::string& code, const std::string& message,
                   const std::vector<std::string>& missing = {});

// Which sentence a pool body that did not finish is answered with.
enum class UnfinishedFamily { Git, Github, Fx, Notify, Preflight, Generic };

Json unfinished_error(UnfinishedFamily family, const std::string& reason);

}  // namespace plim
