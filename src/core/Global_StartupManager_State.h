#pragma once
// The program's run state, read by every folder: whether start-up has ended, whether the
// program is closing, and the counting of the start-up manager's enter/leave pairs. The
// start-up procedure itself (single instance, order of set-up and shutdown) is the playback
// folder's.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// Set by every leave and by the main window when it closes; never cleared.
extern std::atomic<bool> ProgramClosing;
// True from program start until the main window's start-up ended, and again from its close.
extern std::atomic<bool> ProgramNotRunning;
// A remote exit: the main window's next idle step takes it and closes once.
extern std::atomic<bool> ExitProgramRequested;
// With ExitProgramRequested: every question of that close is answered at once, nothing saved.
extern std::atomic<bool> ForcedExitWithoutDialogs;
// Set once the transport took its first idle pass after start-up.
extern std::atomic<bool> ProgramStarted;

// Counts one enter; true for the first.
bool StartupManager_CountEnter();
// Counts one leave and marks the program closing; true for the last.
bool StartupManager_CountLeave();

// The start-up manager's unit entry and exit, for the folders below playback, which installs
// them. nullptr (the default): entering answers "not the first instance", leaving does nothing.
using TStartupManagerStepHook = bool (*)(const QString& UnitName);
void SetStartupManagerStepHooks(TStartupManagerStepHook Enter, TStartupManagerStepHook Leave);
TStartupManagerStepHook StartupManagerEnterHook();
TStartupManagerStepHook StartupManagerLeaveHook();

// An offline run (an export) steps the renderer and mixer inside its own event pump on the main
// thread. A close of the main window that arrives through that pump must not free them under the
// run: while a scope lives the close is put off (AfterOfflineRuns) and the run stops at its next
// check (it reads ProgramClosing).
class TOfflineRunScope final {
 public:
  TOfflineRunScope();
  ~TOfflineRunScope();
  TOfflineRunScope(const TOfflineRunScope&) = delete;
  TOfflineRunScope& operator=(const TOfflineRunScope&) = delete;
};
bool OfflineRunActive();
// Then runs from the event loop once no offline run is active (queued at once when none is).
void AfterOfflineRuns(std::function<void()> Then);
