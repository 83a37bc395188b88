#pragma once
// Two steps timed in turns, so both see the same cache and machine load.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// Runs each step in turn, `rounds` times, and gives the median of each in
// milliseconds, in the steps' order; nothing as soon as a step returns false.
inline std::optional<std::vector<double>> time_each_in_turns(int rounds, const std::vector<std::function<bool()>>& steps) {
  using clock = std::chrono::steady_clock;
  std::vector<std::vector<double>> ms(steps.size());
  for (int i = 0; i < rounds; ++i) {
    for (std::size_t s = 0; s < steps.size(); ++s) {
      auto t0 = clock::now();
      if (!steps[s]()) return std::nullopt;
      ms[s].push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
    }
  }
  std::vector<double> medians;
  for (auto& v : ms) medians.push_back(median(std::move(v)));
  return medians;
}

struct TurnMedians {
  double first_ms = 0;
  double second_ms = 0;
};

// Runs `first` then `second`, `rounds` times, and gives the median of each in
// milliseconds; nothing as soon as either step returns false.
template <class First, class Second>
std::optional<TurnMedians> time_in_turns(int rounds, First first, Second second) {
  auto medians = time_each_in_turns(rounds, {first, second});
  if (!medians) return std::nullopt;
  return TurnMedians{(*medians)[0], (*medians)[1]};
}

}  // namespace plim::bench
