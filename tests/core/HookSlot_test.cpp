// A hook slot answers its neutral default until something is installed, and the registry lists
// exactly the slots alive with their state: the program's wiring check relies on both.

#include "platform/HookSlot.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct IAnswer {
  virtual ~IAnswer() = default;
  virtual int Value() { return 0; }
};
struct TFortyTwo : IAnswer {
  int Value() override { return 42; }
};
int Seven() { return 7; }

const THookSlotState* Find(const std::vector<THookSlotState>& states, const char* name) {
  auto it = std::find_if(states.begin(), states.end(), [&](const THookSlotState& s) { return s.Name == name; });
  return it == states.end() ? nullptr : &*it;
}

TEST(HookSlot, DefaultUntilInstalledAndListedWhileAlive) {
  TFortyTwo impl;
  {
    THookSlot<IAnswer> slot{"TestAnswerHook"};
    THookSlot<int (*)()> fn{"TestSevenHook"};
    EXPECT_EQ(slot.Get().Value(), 0);
    EXPECT_EQ(fn.Installed(), nullptr);
    const std::vector<THookSlotState> before = HookSlotStates();
    ASSERT_NE(Find(before, "TestAnswerHook"), nullptr);
    EXPECT_FALSE(Find(before, "TestAnswerHook")->Installed);

    slot.Set(&impl);
    fn.Set(&Seven);
    EXPECT_EQ(slot.Get().Value(), 42);
    EXPECT_EQ(fn.Installed()(), 7);
    const std::vector<THookSlotState> after = HookSlotStates();
    EXPECT_TRUE(Find(after, "TestAnswerHook")->Installed);
    EXPECT_TRUE(Find(after, "TestSevenHook")->Installed);

    slot.Set(nullptr);
    EXPECT_EQ(slot.Get().Value(), 0);
  }
  // A slot that is gone leaves no dangling entry behind.
  EXPECT_EQ(Find(HookSlotStates(), "TestAnswerHook"), nullptr);
  EXPECT_EQ(Find(HookSlotStates(), "TestSevenHook"), nullptr);
}

}  // namespace
