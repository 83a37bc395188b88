// What the opener asks of the person's input before it lets an address
// out of the window, on a clock the test moves.
#include "shell/user_activation.hpp"

#include <gtest/gtest.h>

namespace plim::shell {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

struct Steps {
  std::chrono::milliseconds input_at;  // when the click came, or negative for none
  std::chrono::milliseconds asked_at;  // when the page asked to open
  bool served;
};

TEST(OpenerGesture, AnInputServesOneOpeningWithinItsLifespan) {
  const Steps cases[] = {
      {-1ms, 0ms, false},     // no input at all
      {0ms, 0ms, true},       // at once
      {0ms, 4999ms, true},    // after awaiting a signed address
      {0ms, 5000ms, true},    // the lifespan's last moment
      {0ms, 5001ms, false},   // expired
      {0ms, 60000ms, false},  // a click saved for later
  };
  for (const Steps& c : cases) {
    SCOPED_TRACE(testing::Message() << "input at " << c.input_at.count() << " ms, asked at " << c.asked_at.count());
    Time now{};
    UserActivation activation([&] { return now; });
    if (c.input_at >= 0ms) {
      now = Time{} + c.input_at;
      activation.record();
    }
    now = Time{} + c.asked_at;
    EXPECT_EQ(activation.consume(), c.served);
    EXPECT_FALSE(activation.consume()) << "one input opens at most one address";
  }
}

TEST(OpenerGesture, EachNewInputServesAgainAndTheLatestCounts) {
  Time now{};
  UserActivation activation([&] { return now; });
  activation.record();
  EXPECT_TRUE(activation.consume());
  EXPECT_FALSE(activation.consume());

  now += 1s;
  activation.record();
  EXPECT_TRUE(activation.consume()) << "a second click serves a second opening";

  // Two inputs before one opening leave one opening, timed from the later.
  now += 1s;
  activation.record();
  now += 4s;
  activation.record();
  now += 4s;
  EXPECT_TRUE(activation.consume());
  EXPECT_FALSE(activation.consume());
}

}  // namespace
}  // namespace plim::shell
