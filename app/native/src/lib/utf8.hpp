#pragma once
// UTF-8 checks and repair shared by the native side.
#include <cstdint>
#include <string>
#include <string_view>

namespace plim {

bool is_valid_utf8(std::string_view bytes);

// The continuation bytes a lead byte asks for: how many, and the range the
// first of them must lie in (so overlong forms, surrogates and code points
// past U+10FFFF are refused). False for a byte that cannot lead a sequence
// of two or more bytes, ASCII included.
inline bool utf8_lead(unsigned char c, std::uint8_t& need, std::uint8_t& lo, std::uint8_t& hi) {
  lo = 0x80;
  hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return false;
  }
  return true;
}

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
