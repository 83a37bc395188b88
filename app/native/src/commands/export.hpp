#pragma once
// export_brief_pack: the one command that writes files on the page's behalf.
// The page names the destination by the id the shell's folder dialog handed
// it, never by a path; the command resolves that id, re-checks the folder
// and every relative path it is handed, then writes each file through a
// temporary sibling renamed over the target. It knows nothing of briefs.
#include "dispatcher.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plim {

struct ExportSummary {
  std::string dest_dir;              // canonical, as UTF-8 text
  std::vector<std::string> written;  // relPath as given, in write order
  std::uint64_t bytes = 0;
};

Json to_json(const ExportSummary& summary);

// Standard alphabet; white space skipped; padding optional. The bytes, or
// the reason the text is not base64.
struct Base64Failure {
  std::string reason;
};
std::variant<std::string, Base64Failure> decode_base64(std::string_view text);

// The whole command: the summary, or an ExportError record. The first
// failure ends the call; files written before it stay.
std::variant<ExportSummary, Json> write_brief_pack(ShellServices& shell, const std::string& dest_pick,
                                                   const std::vector<ExportFile>& files);

void register_export_commands(CommandTable& table);

}  // namespace plim
