#pragma once
// One installable hook of a higher subsystem: the installed object, or a neutral default
// when none is installed. Installing and reading may happen on any thread.

#include <atomic>

template <class T>
class THookSlot {
 public:
  void Set(T* Hook) { FHook.store(Hook); }
  T& Get() {
    T* h = FHook.load();
    return h != nullptr ? *h : FDefault;
  }

 private:
  std::atomic<T*> FHook{nullptr};
  T FDefault;
};
