/*
 * Writes a small repository tree by hand, without running git: HEAD names the main branch, and
 * that branch's ref file holds the given hash and a newline.
 */
#include "plim_clone.hpp"

#include "temp_dir.hpp"

namespace plim::test {

void write_plim_clone(const std::filesystem::path& root, const std::string& head_sha) {
  write_file(root / "README.md", "# Plim\n");
  write_file(root / "docs/00-start-here.md", "# Start\n");
  write_file(root / "templates/brief.md", "# Brief\n");
  std::filesystem::create_directories(root / "skills");
  std::filesystem::create_directories(root / "lessons");
  write_file(root / ".git/HEAD", "ref: refs/heads/main\n");
  write_file(root / ".git/refs/heads/main", head_sha + "\n");
}

}  // namespace plim::test
