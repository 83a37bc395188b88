#pragma once
// Folders the user chose in the shell's own folder dialog during this run,
// each filed under an id the page cannot make up. A command that writes on
// the page's behalf takes such an id instead of a path, so page code can
// write only where the user pointed the dialog.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace plim {

class FolderPicks {
 public:
  // Files `path` under a fresh random id and returns the id.
  std::string remember(const std::string& path);
  // The folder filed under `id` in this run, or nothing.
  std::optional<std::string> find(const std::string& id) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string> picks_;
};

}  // namespace plim
