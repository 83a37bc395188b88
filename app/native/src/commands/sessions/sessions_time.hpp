#pragma once
// Instants of the session logs: the RFC 3339 forms Claude Code writes, read
// by hand into milliseconds since 1970-01-01 UTC, and printed back as the
// reporting window's "YYYY-MM-DDTHH:MM:SSZ".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plim {

// Days from 1970-01-01 in the proleptic Gregorian calendar. A day past the
// end of its month runs on into the next (31 February is 3 March).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

// The instant floored to the second, as "YYYY-MM-DDTHH:MM:SSZ".
std::string civil_from_epoch_ms(std::int64_t ms);

// The timestamp (trimmed first) in milliseconds, or nothing when it is not
// one of the accepted forms. A fraction is truncated to milliseconds.
std::optional<std::int64_t> parse_event_instant(std::string_view text);

}  // namespace plim
