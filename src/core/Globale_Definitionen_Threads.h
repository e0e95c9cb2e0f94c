#pragma once
// Process-wide busy and message-pump counters, guarded message pumping for long operations
// on the main thread, and the thread-name registry used by the log.

#include <QString>

#include <cstdint>

// Both return the value before the change.
int32_t SetSystemBusy(bool Busy);
bool IsSystemBusy();
int32_t SetMessagePumpActive(bool Active);
bool IsMessagePumpActive();

// One guarded repaint pass on the main thread; does nothing elsewhere or while one runs.
void ProcessMessagesSafe(bool UpdateEachForm, bool RedrawAllForms);
// At most one ProcessMessagesSafe pass per 1000 ms of program clock; true when one ran.
bool ProcessMessagesThrottled();
// Delivers the events queued for one object; true when at least one was taken.
class QObject;
bool DispatchPendingMessages(QObject* Window);

// The main window, installed by the main window when it exists; pumping needs it.
class QWidget;
using TMainFormHook = QWidget* (*)();
void SetMainFormHook(TMainFormHook hook);

using TPrePumpHook = void (*)();
void SetPrePumpHook(TPrePumpHook hook);

// Hook installed by the UI foundation: the progress dialog's window when it exists and is
// visible, else nullptr.
using TVisibleProgressDialogHook = QObject* (*)();
void SetVisibleProgressDialogHook(TVisibleProgressDialogHook hook);

// Names the thread for debuggers and records the name; the first name of a thread ID stays.
void RegisterThreadName(const QString& Name, uint32_t ThreadID, bool CreateList);
// The recorded name, or the ID as decimal text.
QString GetRegisteredThreadName(uint32_t ThreadID);
void FreeThreadNameList();

// Counts ProcessMessagesSafe passes (tests and diagnostics).
int64_t ProcessMessagesPassCount();

// Raises a counter for a scope and lowers it again, also on exceptions.
class TSystemBusyScope {
 public:
  TSystemBusyScope() { SetSystemBusy(true); }
  ~TSystemBusyScope() { SetSystemBusy(false); }
  TSystemBusyScope(const TSystemBusyScope&) = delete;
  TSystemBusyScope& operator=(const TSystemBusyScope&) = delete;
};
