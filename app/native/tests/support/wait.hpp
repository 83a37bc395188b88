#pragma once
// How long the native suite waits for something that should happen: every
// wait polls its condition and ends as soon as it holds, under one generous
// ceiling that only a fault reaches. PLIM_TEST_TIMEOUT_SCALE (a number,
// default 1) stretches it for a slow or busy machine.
#include <chrono>
#include <functional>

namespace plim::test {

// The ceiling of every wait, scaled.
std::chrono::milliseconds ceiling();

// Polls `condition` until it holds (true) or `limit` has passed (false,
// after one last look).
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = ceiling());

}  // namespace plim::test
