#pragma once
// How long the native suite waits for something that should happen: every
// wait polls its condition and ends as soon as it holds, under one generous
// ceiling that only a fault reaches. PLIM_TEST_TIMEOUT_SCALE (a number,
// default 1) stretches it for a slow or busy machine.
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <type_traits>

namespace plim::test {

// The ceiling of every wait, scaled.
std::chrono::milliseconds ceiling();

// Polls `condition` until it holds (true) or `limit` has passed (false,
// after one last look).
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = ceiling());

// Runs `call` on a thread of its own and waits for its answer under the
// ceiling. A call that is still held then is let go by `release` (which ends
// what holds it: a hung server, a sleeping child) and answers nothing, so a
// call that should return promptly fails its test instead of hanging the
// suite. What holds a call in the faulty case must outlast the ceiling.
template <class Call, class Release>
std::optional<std::invoke_result_t<Call>> returns_in_time(Call call, Release release) {
  auto answer = std::async(std::launch::async, std::move(call));
  if (answer.wait_for(ceiling()) == std::future_status::ready) return answer.get();
  release();
  answer.wait();
  return std::nullopt;
}

}  // namespace plim::test
