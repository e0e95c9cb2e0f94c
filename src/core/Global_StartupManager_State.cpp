#include "core/Global_StartupManager_State.h"

#include "platform/HookSlot.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

std::atomic<bool> ProgramClosing{false};
std::atomic<bool> ProgramNotRunning{true};
std::atomic<bool> ProgramStarted{false};
std::atomic<bool> ExitProgramRequested{false};
std::atomic<bool> ForcedExitWithoutDialogs{false};

namespace {
std::atomic<int32_t> g_EnterCount{0};
THookSlot<TStartupManagerStepHook> g_StartupEnter{"StartupManagerEnterHook"};
THookSlot<TStartupManagerStepHook> g_StartupLeave{"StartupManagerLeaveHook"};
// Main thread only: the runs and the close both live there.
int32_t g_OfflineRuns = 0;
std::vector<std::function<void()>> g_AfterOfflineRuns;

void Queue(std::function<void()> Then) {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(Then), Qt::QueuedConnection);
}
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

TOfflineRunScope::TOfflineRunScope() { ++g_OfflineRuns; }

TOfflineRunScope::~TOfflineRunScope() {
  if (--g_OfflineRuns > 0) return;
  std::vector<std::function<void()>> due;
  due.swap(g_AfterOfflineRuns);
  for (std::function<void()>& f : due) Queue(std::move(f));
}

bool OfflineRunActive() { return g_OfflineRuns > 0; }

void AfterOfflineRuns(std::function<void()> Then) {
  if (g_OfflineRuns > 0) g_AfterOfflineRuns.push_back(std::move(Then));
  else Queue(std::move(Then));
}
