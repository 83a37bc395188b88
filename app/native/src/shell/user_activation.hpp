#pragma once
// Whether the person at the window has just clicked, pressed a key or
// touched the screen: what lets the page hand an address to the desktop.
// Page script can dispatch DOM events but never toolkit input, so only the
// shell records it. One input opens at most one address, and only for a
// few seconds after it arrived.
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace plim::shell {

class UserActivation {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // As long as a browser keeps a click's activation: room for a page that
  // fetches a signed address after the click, too short to save one for later.
  static constexpr std::chrono::milliseconds LIFESPAN{5000};

  explicit UserActivation(Clock now = [] { return std::chrono::steady_clock::now(); })
      : now_(std::move(now)) {}

  // A real input event reached the web view (main thread).
  void record() { last_ = now_(); }

  // True when input arrived within the lifespan and has not served yet; it
  // serves at most once either way.
  bool consume() {
    if (!last_) return false;
    const auto age = now_() - *last_;
    last_.reset();
    return age >= std::chrono::steady_clock::duration::zero() && age <= LIFESPAN;
  }

 private:
  Clock now_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace plim::shell
