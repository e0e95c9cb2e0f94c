#include "visual/Visual_Hooks.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "visual/Custom_Device.h"
#include "visual/QMT_InteractivityManagementClasses.h"

namespace {

// The live clock of the show (stream 0); 0 before the transport exists.
int64_t ShowLiveClockPosition() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  TLiveClockStreamManager* m = t != nullptr ? t->LiveClockStreamManager() : nullptr;
  TLiveClockStream* s = m != nullptr ? m->GetLiveClockStream(0) : nullptr;
  return s != nullptr ? s->GetPosition() : 0;
}

}  // namespace

void InstallVisualHooks() {
  SetInteractivityClock(&ShowLiveClockPosition);
  SetGMMGlobalDeviceManagerHook(&GlobalDevice_Manager());
}

void RemoveVisualHooks() {
  SetGMMGlobalDeviceManagerHook(nullptr);
  SetInteractivityClock(nullptr);
  QMT_InteractivityManagementClasses_Finalization();
}
