#pragma once
// A step run on a thread of its own with a bound: a step that blocks (a lock left held) fails
// the test instead of hanging the run. The blocked thread is left running, detached, so what it
// uses must then stay alive (the caller leaks it).

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace lvtest {

template <class F>
bool FinishesOnAnotherThreadWithin(F Step, std::chrono::milliseconds Limit) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([done, step = std::move(Step)]() mutable {
    step();
    done->set_value();
  }).detach();
  return finished.wait_for(Limit) == std::future_status::ready;
}

}  // namespace lvtest
