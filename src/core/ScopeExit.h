#pragma once
// Runs a function when the scope ends, however it ends (return or throw): the leave that belongs
// to an enter, the undo of a step not yet handed over. Dismiss() keeps it from running.

#include <utility>

template <class TFunction>
class TScopeExit {
 public:
  explicit TScopeExit(TFunction Function) : FFunction(std::move(Function)) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() {
    if (FActive) FFunction();
  }
  void Dismiss() { FActive = false; }

 private:
  TFunction FFunction;
  bool FActive = true;
};
