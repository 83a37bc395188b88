#pragma once
// Two steps timed in turns, so both see the same cache and machine load.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace plim::bench {

// The ROUNDS argument at `argv[index]`, or `fallback` when it is not given;
// anything but a whole number of at least one ends the program with a message.
inline int rounds_arg(int argc, char** argv, int index, int fallback) {
  if (argc <= index) return fallback;
  const char* text = argv[index];
  int rounds = 0;
  const char* end = text + std::strlen(text);
  const auto [at, err] = std::from_chars(text, end, rounds);
  if (err != std::errc() || at != end || rounds < 1) {
    std::fprintf(stderr, "ROUNDS must be a whole number of at least 1, not \"%s\"\n", text);
    std::exit(2);
  }
  return rounds;
}

// The middle value of a non-empty sample.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct TurnMedians {
  double first_ms = 0;
  double second_ms = 0;
};

// Runs `first` then `second`, `rounds` times, and gives the median of each in
// milliseconds; nothing as soon as either step returns false.
template <class First, class Second>
std::optional<TurnMedians> time_in_turns(int rounds, First first, Second second) {
  using clock = std::chrono::steady_clock;
  std::vector<double> first_ms, second_ms;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = clock::now();
    if (!first()) return std::nullopt;
    auto t1 = clock::now();
    if (!second()) return std::nullopt;
    auto t2 = clock::now();
    first_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    second_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  return TurnMedians{median(first_ms), median(second_ms)};
}

}  // namespace plim::bench
