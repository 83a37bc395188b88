#pragma once
// Which addresses a per-URL setting (`http.<url>.<name>`) applies to, as
// git itself decides it: both addresses normalised (scheme and host in
// small letters, the scheme's default port left out, percent escapes and
// "." and ".." in the path resolved), then the same scheme, the setting's
// user if it names one, the host label by label with `*` standing for a
// whole label, the same port, and the setting's path a prefix of the
// address's ending at a "/".
#include <optional>
#include <string>
#include <string_view>

namespace plim {

// Whether git applies a setting made for `pattern` to requests to `url`;
// none when either cannot be read as git reads a URL.
std::optional<bool> url_setting_applies(std::string_view pattern, std::string_view url);

}  // namespace plim
