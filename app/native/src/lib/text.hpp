#pragma once
// ASCII text helpers shared by the command families.

#include <cstring>
#include <string>
#include <string_view>

namespace plim {

inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Space, tab, newline, vertical tab, form feed, carriage return.
inline bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The system's text for an errno value.
inline std::string os_error(int err) { return std::strerror(err); }

}  // namespace plim
