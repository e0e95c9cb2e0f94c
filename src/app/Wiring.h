#pragma once
// The program wired in one place: every folder's hooks installed in start-up order, removed in
// reverse. Nothing else in src/ installs a hook.

#include <QStringList>

class TFormMehrspurEditor;

// Before the first StartupManager_Enter.
void InstallProgramHooks();
// Once the main window exists, before it is shown.
void WireMainWindow(TFormMehrspurEditor* Main);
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
// Logs the list and every slot at its default that is not on it (after start-up).
void LogHookSlotCheck();
