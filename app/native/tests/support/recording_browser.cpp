/*
 * Installs a shell script as the desktop's handler for http and https, so opening a link appends
 * its address to the record file. The desktop entry names the script, mimeapps.list names the
 * entry, and the returned variable points to the folder holding that list.
 */
#include "recording_browser.hpp"

#include "temp_dir.hpp"

namespace plim::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> install_recording_browser(const fs::path& home, const fs::path& record) {
  const fs::path script = home / "record-open";
  write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
  // The desktop entry runs the script directly, which needs the execute bit.
  fs::permissions(script, fs::perms::owner_all);
  write_file(home / "data" / "applications" / "plim-journey-browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Journey browser\nExec=" + script.string() +
                 " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n");
  write_file(home / "config" / "mimeapps.list",
             "[Default Applications]\nx-scheme-handler/http=plim-journey-browser.desktop\n"
             "x-scheme-handler/https=plim-journey-browser.desktop\n");
  return {{"XDG_CONFIG_HOME", (home / "config").string()}};
}

}  // namespace plim::test
