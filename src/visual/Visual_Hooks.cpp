/*
 * Connects the visual engine to the hook slots of the transport, the project side, the output
 * window and the interactivity values. The adapters are static objects that look the manager up on
 * each call, so they can be installed before an engine exists and simply do nothing or answer
 * neutrally until then. The engine itself comes into being when the transport calls the installed
 * factory. InstallVisualHooks fills the slots and RemoveVisualHooks empties them in the opposite
 * order.
 */
#include "visual/Visual_Hooks.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "platform/ScreenSaverInhibit.h"
#include "project/CommandList_Manager_Hooks.h"
#include "core/SearchPath_Manager.h"
#include "render/core/QMT_D3D_Renderer_Input.h"
#include "render/objects/QMT_D3D_Image_Engine.h"
#include "visual/Custom_Device.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_SceneDevice.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/Visual_EngineLinks.h"

#include <climits>

namespace {

// The live clock of the show (stream 0); 0 before the transport exists.
int64_t ShowLiveClockPosition() {
  // Each link is tested before the next is asked, so a transport without a live clock manager or
  // without stream 0 reads 0 as well.
  TGlobalMediaManager* t = GlobalMediaManager.load();
  TLiveClockStreamManager* m = t != nullptr ? t->LiveClockStreamManager() : nullptr;
  TLiveClockStream* s = m != nullptr ? m->GetLiveClockStream(0) : nullptr;
  return s != nullptr ? s->GetPosition() : 0;
}

// The transport makes the visual engine through this.
class TVisualEngineFactory final : public IGMM_LumaVISOManagerFactory {
 public:
  // Nothing here keeps the pointer or deletes it; the new manager's lifetime is in the caller's
  // hands.
  IGMM_LumaVISOManager* CreateLumaVISOManager() override { return new TLumaVISOManager(); }
  bool CheckSystemSettings(QString& Message) override { return TLumaVISOManager::CheckSystemSettings(Message); }
};
TVisualEngineFactory g_Factory;

// What the project side asks of the running visual engine.
class TVisualEngineHook final : public IVisualEngineHook {
 public:
  TCustomCommand* ObjectDeviceActualLoadObjectCommand(int32_t Address) override {
    TLumaVISOManager* m = GlobalLumaVISOManager.load();
    TLumaVISO_ObjectDevice* d = m != nullptr ? m->ObjectDevice(Address) : nullptr;
    // The device hands out a const command but the hook's signature is not const. The cast bridges
    // the two, so the caller can write to the very command the device refers to.
    return d != nullptr ? const_cast<TCustomCommand*>(d->Actual_LoadObjectCommand()) : nullptr;
  }
  TCustomCommand* ModifierDeviceActualLoadImageCommand(int32_t Address) override {
    TLumaVISOManager* m = GlobalLumaVISOManager.load();
    TLumaVISO_ModifierDevice* d = m != nullptr ? m->ModifierDevice(Address) : nullptr;
    // Same cast as for the object device above, with the same effect.
    return d != nullptr ? const_cast<TCustomCommand*>(d->Actual_ModifierLoadImageCommand()) : nullptr;
  }
  void AutoAdjustDrawOrderOfSelectedCommands() override {
    if (TLumaVISOManager* m = GlobalLumaVISOManager.load()) m->AutoAdjustDrawOrderOfSelectedCommands();
  }
  // The project writer's thumbnail: the frame as it stands, without stepping the renderer.
  void MakeAScreenShot(const QString& FileName) override {
    if (TLumaVISOManager* m = GlobalLumaVISOManager.load()) m->MakeAScreenShot(FileName, INT32_MAX, false);
  }
};
TVisualEngineHook g_EngineHook;

// The desktop's screensaver through its session-bus service.
class TDesktopScreenSaver final : public IScreenSaverControl {
 public:
  bool Inhibit() override { return FInhibitor.Inhibit(QStringLiteral("The show is on screen")); }
  bool Restore() override { return FInhibitor.Release(); }

 private:
  // Kept as a member because Restore has to release through the same object that Inhibit used;
  // g_ScreenSaver holds it between the two calls.
  TScreenSaverInhibitor FInhibitor{QStringLiteral("lumaVISO")};
};
TDesktopScreenSaver g_ScreenSaver;

// The engine's own receiver feeds the capture rules once per frame.
void PollCaptureReceiver(int64_t FrameNr) {
  TLumaVISOManager* m = GlobalLumaVISOManager.load();
  // An engine can be there without a receiver; the poll for this frame then does nothing.
  if (TCaptureMotionReceiver* r = m != nullptr ? m->CaptureReceiver() : nullptr)
    r->Poll(GlobalCaptureInputCommandsManager(), FrameNr);
}

// The output window's camera keys and mouse-look steer the engine's active camera.
class TUserCameraControl final : public IQMT_UserCameraControl {
 public:
  bool Active() override {
    TLumaVISOManager* m = GlobalLumaVISOManager.load();
    return m != nullptr && m->UserCameraControlActive();
  }
  void ActiveCameraToFreeMode() override {
    if (TLumaVISOManager* m = GlobalLumaVISOManager.load()) m->ActiveCameraToFreeCameraMode();
  }
  bool ActiveCameraInFreeMode() override {
    TLumaVISOManager* m = GlobalLumaVISOManager.load();
    const TLumaVISO_SceneDevice* s = m != nullptr ? m->LumaVISO_ActiveSceneDevice() : nullptr;
    // False also stands for no engine and no active scene device, so it does not prove that some
    // other camera mode is on.
    return s != nullptr && s->GetFreeCameraMode();
  }
};
TUserCameraControl g_CameraControl;

}  // namespace

// Hands over addresses of static objects and functions, so the slots stay valid until
// RemoveVisualHooks clears them. The object-device link from VisualEngineObjectDevices() is not
// among them and has to be installed separately.
void InstallVisualHooks() {
  SetInteractivityClock(&ShowLiveClockPosition);
  SetGMMGlobalDeviceManagerHook(&GlobalDevice_Manager());
  SetGMMLumaVISOManagerFactory(&g_Factory);
  SetVisualDevicesCommandStore(&VisualEngineCommandStore);
  SetVisualEngineHook(&g_EngineHook);
  SetVisualScreenSaverControl(&g_ScreenSaver);
  SetVisualCapturePoll(&PollCaptureReceiver);
  SetInteractivityValueLookup(&VisualEngineValueLookup());
  SetImageObjectEngine(&VisualEngineForImageObjects());
  SetSearchPathBaseTechniqueFileNamesHook(&VisualEngineBaseTechniqueFileNames);
  SetUserCameraControl(&g_CameraControl);
}

// Exact mirror of InstallVisualHooks, last installed first. A hook added there needs its null call
// here at the mirrored place, or its slot keeps pointing at the adapter after removal.
void RemoveVisualHooks() {
  SetUserCameraControl(nullptr);
  SetSearchPathBaseTechniqueFileNamesHook(nullptr);
  SetImageObjectEngine(nullptr);
  SetInteractivityValueLookup(nullptr);
  SetVisualCapturePoll(nullptr);
  SetVisualScreenSaverControl(nullptr);
  SetVisualEngineHook(nullptr);
  SetVisualDevicesCommandStore(nullptr);
  SetGMMLumaVISOManagerFactory(nullptr);
  SetGMMGlobalDeviceManagerHook(nullptr);
  SetInteractivityClock(nullptr);
  // Stands last, when the clock and the value lookup have already been taken out of their slots.
  QMT_InteractivityManagementClasses_Finalization();
}
