#pragma once
// Helpers the PCOM command classes share for painting and mouse editing on a PCOM track.

#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"
#include "project/CommandList_Manager_EditTargets.h"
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

}  // namespace pcom_track
