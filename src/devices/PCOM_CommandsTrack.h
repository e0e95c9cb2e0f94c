#pragma once
// Helpers the PCOM command classes share for painting and mouse editing on a PCOM track.

#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"
#include "timeline/MehrSpur_Component_SpurControl.h"

#include <QGuiApplication>

#include <algorithm>
#include <vector>

namespace pcom_track {

inline bool IsPCOMTrack(TCustomSpurControl* SpurControl) {
  return SpurControl != nullptr && SpurControl->IsOfClass(PCOMTrackIdentity());
}
inline QRect ClipRect(TCustomSpurControl* SpurControl) {
  return SpurControl->SpurClipRect.isEmpty() ? SpurControl->rect() : SpurControl->SpurClipRect;
}
inline bool ShiftHeld() { return (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0; }
inline bool LeftPressed(TCustomSpurControl* SpurControl) { return (SpurControl->MausKeys & 1) != 0; }
inline bool ScansHandles(TScanCommandMode Mode) { return Mode == ScanAllModi || Mode == ScanExtendedmodi; }
// The start pixel of the next command of the same list, or Fallback.
inline int32_t NextStartPixel(TCustomCommand* Command, TCustomSpurControl* SpurControl, int32_t Fallback) {
  TCustomCommand* next = Command->CommandAtRelativePos(+1);
  return next != nullptr ? SpurControl->PositionToPixel(next->StartZeit()) : Fallback;
}
inline TPCOMDevice* DeviceAt(int32_t Address) {
  TPComManager* manager = PCOMCommandsManager();
  if (manager == nullptr || Address < 0 || Address >= PCOMDeviceCount) return nullptr;
  return manager->GetPCOMDevive(Address);
}
// The commands an edit changes: this one in single mode, else every selected one of TCmd.
template <class TCmd>
std::vector<TCmd*> EditTargets(TCmd* Command) {
  TCommandListmanager* store = Command->ParentCommandListManager();
  if (store == nullptr || MainWindowHook().Action_Modes_SingleMode_Active()) return {Command};
  std::vector<TCmd*> out;
  for (int32_t i = 0; i < store->SelectedCommandsCount(); ++i)
    if (auto* c = dynamic_cast<TCmd*>(store->GetSelectedCommands(i))) out.push_back(c);
  if (std::find(out.begin(), out.end(), Command) == out.end()) out.push_back(Command);
  return out;
}

}  // namespace pcom_track
