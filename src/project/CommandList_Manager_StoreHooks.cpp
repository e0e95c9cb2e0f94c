/*
 * Keeps one slot for each of the store's three hook interfaces, through which the store reaches
 * its timeline, main window and services, and supplies the defaults that need real code. A
 * subsystem's Set call fills the slot and later getter calls answer from it.
 */
#include "project/CommandList_Manager_StoreHooks.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_System.h"

#include <QFileInfo>

#include <atomic>

namespace {

THookSlot<IStoreTimelineHook> gStoreTimeline{"StoreTimelineHook"};
THookSlot<IStoreMainWindowHook> gStoreMainWindow{"StoreMainWindowHook"};
THookSlot<IStoreServicesHook> gStoreServices{"StoreServicesHook"};

}  // namespace

void SetStoreTimelineHook(IStoreTimelineHook* Hook) { gStoreTimeline.Set(Hook); }
IStoreTimelineHook& StoreTimelineHook() { return gStoreTimeline.Get(); }
void SetStoreMainWindowHook(IStoreMainWindowHook* Hook) { gStoreMainWindow.Set(Hook); }
IStoreMainWindowHook& StoreMainWindowHook() { return gStoreMainWindow.Get(); }
void SetStoreServicesHook(IStoreServicesHook* Hook) { gStoreServices.Set(Hook); }
IStoreServicesHook& StoreServicesHook() { return gStoreServices.Get(); }

// As with the system's GetAsyncKeyState, the top bit marks a key held down now, so a negative
// state means pressed.
bool IStoreMainWindowHook::ShiftDown() { return GetAsyncKeyStateIfActive(VK_SHIFT) < 0; }
bool IStoreMainWindowHook::CtrlDown() { return GetAsyncKeyStateIfActive(VK_CONTROL) < 0; }
bool IStoreMainWindowHook::AltDown() { return GetAsyncKeyStateIfActive(VK_MENU) < 0; }

int32_t IStoreServicesHook::MessageBox(const QString& /*Text*/, const QString& /*Caption*/, int32_t Flags,
                                       int32_t /*TimeOutMs*/) {
  // The default button's answer, as the box gives when its time-out runs out.
  const int32_t buttons = Flags & 0x0F;
  // Flags 0x124 give button set 4 with the second button as default, so the answer is 7 (No); 0x24
  // gives 6 (Yes).
  const bool second = (Flags & 0x100) != 0;
  switch (buttons) {
    case 1:  // OK, Cancel
      return second ? 2 : 1;
    case 3:  // Yes, No, Cancel
    case 4:  // Yes, No
      return second ? 7 : 6;
    default:
      return 1;
  }
}

bool IStoreServicesHook::FileChangedSince(const QString& FileName, const QDateTime& LastScan) {
  const QFileInfo info(FileName);
  // A missing file counts as unchanged, and so does one written exactly at LastScan.
  return info.exists() && info.lastModified() > LastScan;
}
