#include "utf8.hpp"
#include "text.hpp"

namespace plim {

namespace {

// Length of the valid sequence starting at i, or 0 when invalid there.
std::size_t valid_sequence(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::uint8_t need, lo, hi;
  if (!utf8_lead(c, need, lo, hi)) return 0;
  const std::size_t len = need + 1u;
  if (i + len > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return len;
}

// How many bytes of an invalid run to replace with one U+FFFD: the longest
// prefix of a possibly valid sequence, at least one byte.
std::size_t invalid_run(std::string_view s, std::size_t i) {
  std::size_t n = 1;
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
  while (n < want && i + n < s.size()) {
    unsigned char d = static_cast<unsigned char>(s[i + n]);
    if (d < 0x80 || d > 0xBF) break;
    ++n;
  }
  return n;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = valid_sequence(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The ASCII space class, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000.
std::size_t unicode_space_at(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (is_ascii_space(static_cast<char>(c))) return 1;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (c == 0xC2 && i + 1 < s.size() && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
  if (c == 0xE1 && i + 2 < s.size() && at(1) == 0x9A && at(2) == 0x80) return 3;
  if (c == 0xE2 && i + 2 < s.size()) {
    unsigned b1 = at(1), b2 = at(2);
    if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
    if (b1 == 0x81 && b2 == 0x9F) return 3;
  }
  if (c == 0xE3 && i + 2 < s.size() && at(1) == 0x80 && at(2) == 0x80) return 3;
  return 0;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = valid_sequence(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += invalid_run(bytes, i);
    }
  }
  return out;
}

}  // namespace plim
