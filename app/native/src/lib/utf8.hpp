#pragma once
// UTF-8 checks and repair shared by the native side.
#include <string>
#include <string_view>

namespace plim {

bool is_valid_utf8(std::string_view bytes);

// Replaces every invalid sequence with U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace plim
