#pragma once
// The program wired in one place: every folder's hooks installed in start-up order, removed in
// reverse. Nothing else in src/ installs a hook.

#include <QList>
#include <QStringList>

class QWidget;

class TFormMehrspurEditor;

// Before the first StartupManager_Enter.
void InstallProgramHooks();
// Once the main window exists, before it is shown.
void WireMainWindow(TFormMehrspurEditor* Main);
// The tool windows, created once the main window exists (children of it), in the order the
// program lists them; their idle steps are driven by the idle chain.
QList<QWidget*> CreateProgramToolWindows(TFormMehrspurEditor* Main);
// After the last StartupManager_Leave.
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
