#include "folder_picks.hpp"

#include <random>

namespace plim {

std::string FolderPicks::remember(const std::string& path) {
  static const char* hex = "0123456789abcdef";
  std::random_device rd;  // the kernel's generator: ids cannot be guessed from earlier ones
  std::string id = "pick-";
  for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
  std::lock_guard lock(mu_);
  picks_[id] = path;
  return id;
}

std::optional<std::string> FolderPicks::find(const std::string& id) const {
  std::lock_guard lock(mu_);
  auto it = picks_.find(id);
  if (it == picks_.end()) return std::nullopt;
  return it->second;
}

}  // namespace plim
