#include "core/Global_StartupManager_State.h"

#include "platform/HookSlot.h"

std::atomic<bool> ProgramClosing{false};
std::atomic<bool> ProgramNotRunning{true};
std::atomic<bool> ProgramStarted{false};
std::atomic<bool> ExitProgramRequested{false};
std::atomic<bool> ForcedExitWithoutDialogs{false};

namespace {
std::atomic<int32_t> g_EnterCount{0};
THookSlot<TStartupManagerStepHook> g_StartupEnter{"StartupManagerEnterHook"};
THookSlot<TStartupManagerStepHook> g_StartupLeave{"StartupManagerLeaveHook"};
}  // namespace

bool StartupManager_CountEnter() { return g_EnterCount.fetch_add(1) + 1 == 1; }

bool StartupManager_CountLeave() {
  ProgramClosing.store(true);
  return g_EnterCount.fetch_sub(1) - 1 == 0;
}

void SetStartupManagerStepHooks(TStartupManagerStepHook Enter, TStartupManagerStepHook Leave) {
  g_StartupEnter.Set(Enter);
  g_StartupLeave.Set(Leave);
}

TStartupManagerStepHook StartupManagerEnterHook() { return g_StartupEnter.Installed(); }
TStartupManagerStepHook StartupManagerLeaveHook() { return g_StartupLeave.Installed(); }
