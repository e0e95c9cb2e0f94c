#pragma once
// The program wired in one place: every folder's hooks installed in start-up order, removed in
// reverse. Nothing else in src/ installs a hook.

#include <QList>
#include <QStringList>

#include <cstddef>
#include <span>

class QWidget;

class TFormMehrspurEditor;

// One start-up step. Install runs in start-up order, Remove undoes it; the steps are removed in
// reverse. A null Remove has nothing to undo, a null Install nothing to set up (the row says why).
struct TWiringStep {
  const char* Name;
  void (*Install)();
  void (*Remove)();
};
// The program's steps, in start-up order.
std::span<const TWiringStep> ProgramWiringSteps();
// Runs Steps in order and returns how many ran. A step that throws has the steps before it
// removed, last first, and the exception goes on to the caller.
size_t InstallWiringSteps(std::span<const TWiringStep> Steps);
// Removes the first Count of Steps, last first.
void RemoveWiringSteps(std::span<const TWiringStep> Steps, size_t Count);

// Before the first StartupManager_Enter: installs the program's steps and records how many.
void InstallProgramHooks();
// Once the main window exists, before it is shown.
void WireMainWindow(TFormMehrspurEditor* Main);
// The tool windows, created once the main window exists (children of it), in the order the
// program lists them; their idle steps are driven by the idle chain.
QList<QWidget*> CreateProgramToolWindows(TFormMehrspurEditor* Main);
// After the main window (and with it every project and the curve editor) is gone: the program's
// curve list, which the commands of those projects referenced.
void FreeProgramCurveManager();
// After the last StartupManager_Leave: the main window's wiring, then the recorded steps in reverse.
void RemoveProgramHooks();

struct TSlotAtDefault {
  const char* Slot;
  const char* Subsystem;  // the subsystem that will install it
};
// The slots the program leaves at their neutral default for now.
const QList<TSlotAtDefault>& SlotsLeftAtDefault();

// Slots at their default that are not on that list.
QStringList UnexpectedDefaultSlots();
// Entries of that list whose slot is installed or does not exist: the list is to shrink.
QStringList StaleListEntries();
// Logs the list, every slot at its default that is not on it and every stale entry (after
// start-up).
void LogHookSlotCheck();
