#pragma once
// The private folders a run with the GitHub token makes for itself (the
// pull's workspace, the push's hooks folder): made anew under TMPDIR.
#include <string>

#include <sys/types.h>

namespace plim {

// TMPDIR when it names an absolute folder, else /tmp.
std::string run_folder_base();

// A new file at `path` holding `text`, with `mode`: never over a file that
// is there already or through a link. False, errno set, when it cannot be
// written.
bool write_new_file(const std::string& path, const std::string& text, mode_t mode);

}  // namespace plim
