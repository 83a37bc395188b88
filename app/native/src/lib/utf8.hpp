#pragma once
// UTF-8 checks and repair shared by the native side.
#include <string>
#include <string_view>

namespace plim {

bool is_valid_utf8(std::string_view bytes);

// White space as Unicode defines it (the White_Space property).
inline bool is_unicode_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// Bytes of the white-space character encoded at `i`, or 0 when there is none.
std::size_t unicode_space_at(std::string_view s, std::size_t i);

// Where the run of white space starting at `i` ends.
inline std::size_t skip_unicode_space(std::string_view s, std::size_t i = 0) {
  while (std::size_t n = unicode_space_at(s, i)) i += n;
  return i;
}

// Whether `s` is white space only (or empty).
inline bool is_unicode_blank(std::string_view s) { return skip_unicode_space(s) == s.size(); }

// Replaces every invalid sequence with U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace plim
