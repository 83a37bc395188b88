#include "wait.hpp"

#include <cstdlib>
#include <thread>

namespace plim::test {

namespace {

// A page journey's step on a two-core machine with other builds beside it
// (start of the web process, a lazy chunk, a first render) stays well inside.
constexpr std::chrono::milliseconds BASE_CEILING{90'000};

double scale() {
  const char* text = std::getenv("PLIM_TEST_TIMEOUT_SCALE");
  if (!text || !*text) return 1.0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end && *end == '\0' && value > 0 ? value : 1.0;
}

}  // namespace

std::chrono::milliseconds ceiling() {
  return std::chrono::milliseconds(static_cast<long long>(BASE_CEILING.count() * scale()));
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Quick first looks for what is nearly there, then a gentler pace.
  auto pause = std::chrono::milliseconds(5);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
  return condition();
}

}  // namespace plim::test
