#pragma once
// One thread that runs the given steps in order, so a test can hold something on it between
// steps (an access, what its lookups keep per thread). Run() waits for the step's result.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace lvtest {

class TWorker {
 public:
  TWorker() : fThread([this] { Loop(); }) {}
  ~TWorker() {
    Post({});
    fThread.join();
  }
  template <typename F>
  auto Run(F f) -> decltype(f()) {
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    Post([&task] { task(); });
    return result.get();
  }
  // Starts a step without waiting for it.
  template <typename F>
  std::future<decltype(std::declval<F>()())> Start(F f) {
    auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
    auto result = task->get_future();
    Post([task] { (*task)(); });
    return result;
  }

 private:
  void Post(std::function<void()> step) {
    {
      std::scoped_lock lock(fLock);
      fSteps.push_back(std::move(step));
    }
    fWake.notify_one();
  }
  void Loop() {
    for (;;) {
      std::function<void()> step;
      {
        std::unique_lock lock(fLock);
        fWake.wait(lock, [this] { return !fSteps.empty(); });
        step = std::move(fSteps.front());
        fSteps.pop_front();
      }
      if (!step) return;
      step();
    }
  }
  std::mutex fLock;
  std::condition_variable fWake;
  std::deque<std::function<void()>> fSteps;
  std::thread fThread;
};

}  // namespace lvtest
