#pragma once
// The Library's one read of a Plim clone: the root documents and every
// markdown file under the four section folders, parsed for the reader. The
// walk is bounded and never leaves the clone; what it refuses is listed in
// `skipped` rather than failing the call.
#include "plimlib.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plim {

inline constexpr int MAX_WALK_DEPTH = 8;
inline constexpr std::size_t MAX_INDEX_ENTRIES = 2000;
inline constexpr std::uintmax_t MAX_DOC_BYTES = 2097152;

extern const std::vector<std::string> ROOT_DOCUMENTS;
extern const std::vector<std::string> SECTION_FOLDERS;
extern const std::vector<std::string> SKIPPED_DIRS;

struct LibraryHeading {
  int depth;
  std::string text;
};

struct LibraryEntry {
  std::string path;  // repo-relative, "/"-separated
  std::string section;
  std::string title;
  std::optional<std::string> description;
  std::vector<LibraryHeading> headings;
  std::string text;  // without front matter and byte-order mark
  std::uintmax_t bytes = 0;
};

struct IndexWalk {
  std::vector<LibraryEntry> entries;
  std::vector<std::string> skipped;
};

Json to_json(const LibraryEntry& entry);

std::string unquote_value(const std::string& value);

// Parses one document, or appends `rel` to `skipped` and answers nothing.
std::optional<LibraryEntry> parse_entry(const std::filesystem::path& file, const std::string& rel,
                                        std::vector<std::string>& skipped);

IndexWalk index_repo(const std::filesystem::path& canonical_root);

// validate_repo, refusing a non-clone, then the walk: the RepoIndex record,
// or a PlimLibError record.
Outcome index_plim_repo(const std::string& path);

}  // namespace plim
