/*
 * Turns a timestamp's text into a count of milliseconds and such a count back into text, with
 * whole days as the middle step both ways. Parsing checks the fixed-position date and time first,
 * then walks one index over the optional fraction to the zone, and subtracts the zone's offset
 * last. Printing splits the count into days and seconds of the day and inverts the same
 * March-based calendar. No state is kept between calls, and input that is refused comes back as an
 * empty optional.
 */
#include "sessions_time.hpp"

#include "commands/proc/proc.hpp"

#include <cstdio>

namespace plim {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number in the digits at [at, at + count), or nothing when one is not a digit.
std::optional<int> digits(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!digit(s[i])) return std::nullopt;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

// Rounds down where C++ division rounds toward zero, so instants before 1970 land in the right
// second and day: -1 ms gives second -1, hence day -1 at 23:59:59.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The zone's offset east of UTC in seconds, read at `at`; nothing when invalid.
std::optional<std::int64_t> zone_offset(std::string_view s, std::size_t at) {
  // A timestamp that ends without a zone is read as UTC.
  if (at == s.size()) return 0;
  const char c = s[at];
  if (c == 'Z' || c == 'z') return 0;
  if (c != '+' && c != '-') return std::nullopt;
  auto hours = digits(s, at + 1, 2);
  if (!hours || *hours > 23) return std::nullopt;
  int minutes = 0;
  const std::size_t after = at + 3;
  if (after < s.size() && s[after] == ':') {
    if (auto m = digits(s, after + 1, 2)) minutes = *m;
  } else if (auto m = digits(s, after, 2)) {
    minutes = *m;
  }
  if (minutes > 59) return std::nullopt;
  const std::int64_t offset = *hours * 3600 + minutes * 60;
  return c == '-' ? -offset : offset;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years counted from March, so the leap day ends a year; eras of 400 years.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = floor_div(year, 400);
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // Month lengths counted from March follow (153 * m + 2) / 5: January is m = 10, which gives 306
  // days before it.
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 146097 is the days in 400 years, and 719468 the days from 1 March of year 0 to 1970-01-01,
  // which therefore yields 0.
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

std::string civil_from_epoch_ms(std::int64_t ms) {
  const std::int64_t seconds = floor_div(ms, 1000);
  const std::int64_t days = floor_div(seconds, 86400);
  const std::int64_t of_day = seconds - days * 86400;
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const auto day_of_era = static_cast<unsigned>(z - era * 146097);
  // Taking the leap days out first keeps the quotient within 0 to 399: the era's last day, 146096,
  // becomes 145999 and gives 399, where plain division by 365 would give 400.
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
  char out[64];
  std::snprintf(out, sizeof out, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(year), month,
                day, static_cast<long long>(of_day / 3600), static_cast<long long>(of_day / 60 % 60),
                static_cast<long long>(of_day % 60));
  return out;
}

std::optional<std::int64_t> parse_event_instant(std::string_view text) {
  // Claude Code writes no white space around it; only then is trimming needed.
  auto may_be_space = [](char c) { return static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x80; };
  std::string trimmed;
  std::string_view s = text;
  if (!s.empty() && (may_be_space(s.front()) || may_be_space(s.back()))) s = trimmed = trim_whitespace(text);
  // The fixed indexes below, up to 18, rely on this length.
  if (s.size() < 19) return std::nullopt;
  if (s[4] != '-' || s[7] != '-' || s[13] != ':' || s[16] != ':') return std::nullopt;
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return std::nullopt;
  auto year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  auto hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // Second 60 is let through for leap seconds and counts as the first second of the next minute.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
    return std::nullopt;

  std::size_t at = 19;
  std::int64_t millis = 0;
  if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
    ++at;
    if (at == s.size() || !digit(s[at])) return std::nullopt;
    static constexpr int WEIGHTS[] = {100, 10, 1};
    // Digits past the third add nothing but are still consumed, so that `at` stops at the zone:
    // ".5" is 500 and ".1239" is 123.
    for (std::size_t k = 0; at < s.size() && digit(s[at]); ++at, ++k)
      if (k < 3) millis += (s[at] - '0') * WEIGHTS[k];
  }
  auto offset = zone_offset(s, at);
  if (!offset) return std::nullopt;

  const std::int64_t days = days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  // Local time is ahead of UTC for a positive offset, so 12:00+02:00 becomes 10:00 UTC.
  const std::int64_t seconds = days * 86400 + *hour * 3600 + *minute * 60 + *second - *offset;
  return seconds * 1000 + millis;
}

}  // namespace plim
