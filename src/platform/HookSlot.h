#pragma once
// The one form a hook takes: a named slot a higher subsystem installs into. A slot holds the
// installed implementation or nothing; nothing means the neutral default (a default object for
// interfaces that have one, or the caller's neutral path). Installing and reading may happen on
// any thread. Every slot stands in one registry, so the program can list what it left unwired.
// Header-only, so that every folder can hold slots without linking one more library.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

class THookSlotBase;

namespace hookslot_detail {
// Function-local so slots of any unit may register during static initialisation.
struct TRegistry {
  std::mutex Lock;
  std::vector<const THookSlotBase*> Slots;
};
inline TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}
}  // namespace hookslot_detail

class THookSlotBase {
 public:
  THookSlotBase(const THookSlotBase&) = delete;
  THookSlotBase& operator=(const THookSlotBase&) = delete;

  const char* Name() const { return FName; }
  virtual bool IsInstalled() const = 0;

 protected:
  explicit THookSlotBase(const char* Name) : FName(Name) {
    hookslot_detail::TRegistry& r = hookslot_detail::Registry();
    std::lock_guard<std::mutex> lock(r.Lock);
    r.Slots.push_back(this);
  }
  virtual ~THookSlotBase() {
    hookslot_detail::TRegistry& r = hookslot_detail::Registry();
    std::lock_guard<std::mutex> lock(r.Lock);
    r.Slots.erase(std::remove(r.Slots.begin(), r.Slots.end(), this), r.Slots.end());
  }

 private:
  const char* FName;
};

struct THookSlotState {
  std::string Name;
  bool Installed = false;
};

// Every slot alive now, sorted by name.
inline std::vector<THookSlotState> HookSlotStates() {
  hookslot_detail::TRegistry& r = hookslot_detail::Registry();
  std::vector<THookSlotState> out;
  {
    std::lock_guard<std::mutex> lock(r.Lock);
    for (const THookSlotBase* s : r.Slots) out.push_back({s->Name(), s->IsInstalled()});
  }
  std::sort(out.begin(), out.end(), [](const THookSlotState& a, const THookSlotState& b) { return a.Name < b.Name; });
  return out;
}

// Whether the slot of that name has something installed now (false for a slot not alive).
inline bool HookSlotInstalled(const char* Name) {
  for (const THookSlotState& s : HookSlotStates())
    if (s.Name == Name) return s.Installed;
  return false;
}

// An interface hook. With a concrete TDefault, Get() answers the default object while nothing is
// installed; an abstract interface leaves its neutral path to the caller (Installed() == nullptr).
template <class T, class TDefault = T>
class THookSlot final : public THookSlotBase {
 public:
  explicit THookSlot(const char* Name) : THookSlotBase(Name) {}
  ~THookSlot() override = default;

  void Set(T* Hook) { FHook.store(Hook); }
  T* Installed() const { return FHook.load(); }
  bool IsInstalled() const override { return FHook.load() != nullptr; }
  T& Get() {
    static_assert(!std::is_abstract_v<TDefault>, "an abstract hook has no default object");
    T* h = FHook.load();
    return h != nullptr ? *h : FDefault;
  }

 private:
  struct TNone {};
  std::atomic<T*> FHook{nullptr};
  [[no_unique_address]] std::conditional_t<std::is_abstract_v<TDefault>, TNone, TDefault> FDefault{};
};

// A function hook: the installed function, or nullptr for the caller's neutral path.
template <class R, class... A>
class THookSlot<R (*)(A...)> final : public THookSlotBase {
 public:
  using TFunction = R (*)(A...);
  explicit THookSlot(const char* Name) : THookSlotBase(Name) {}
  ~THookSlot() override = default;

  void Set(TFunction Hook) { FHook.store(Hook); }
  TFunction Installed() const { return FHook.load(); }
  bool IsInstalled() const override { return FHook.load() != nullptr; }

 private:
  std::atomic<TFunction> FHook{nullptr};
};
