/*
 * Creates the three program-wide dialog holders and puts a forwarding object into the
 * timeline-services slot, so the new-project question is answered by a dialog while other calls
 * pass on to the services found there before. The accessors return nullptr before installation and
 * after removal. A second install, or a removal without an install, does nothing.
 */
#include "explorer/Explorer_Hooks.h"

#include "platform/HookSlot.h"
#include "explorer/FileNotFound_DLG.h"
#include "explorer/NewMPSettings_DLG.h"
#include "explorer/Tracks_Configurator_DLG.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "timeline/MehrSpur_Component_Types.h"

#include <memory>

namespace {

std::unique_ptr<TFileNotFoundDLG> g_FileNotFoundDLG;
std::unique_ptr<TNewMPSettingsDLG> g_NewMPSettingsDLG;
std::unique_ptr<TConfigurateTracksDLG> g_ConfigurateTracksDLG;

// The transport installs the timeline's services; the new-project question is the one answer
// this folder gives, everything else goes on to the transport's implementation.
class TNewProjectTimelineServices final : public TForwardingTimelineServices {
 public:
  bool NewProjectDialog(TMehrSpurControl* /*Timeline*/, TNewMPSettings& Settings) override {
    TNewMPSettingsDLG* dlg = NewMPSettingsDLG();
    // Settings is written only after the dialog was accepted; otherwise the caller's values stay
    // untouched.
    if (!dlg || !dlg->Execute()) return false;
    Settings.AnzNewControlTracks = dlg->AnzNewControlTracks;
    Settings.AnzNewWaveTracks = dlg->AnzNewWaveTracks;
    Settings.AnzNewLumaVISOObjectTracks = dlg->AnzNewLumaVISOObjectTracks;
    return true;
  }
};

TNewProjectTimelineServices g_TimelineServices;
bool g_Installed = false;
bool g_InnerInstalled = false;

}  // namespace

TFileNotFoundDLG* FileNotFoundDLG() { return g_FileNotFoundDLG.get(); }
TNewMPSettingsDLG* NewMPSettingsDLG() { return g_NewMPSettingsDLG.get(); }
TConfigurateTracksDLG* ConfigurateTracksDLG() { return g_ConfigurateTracksDLG.get(); }

void InstallExplorerHooks() {
  if (g_Installed) return;
  g_Installed = true;
  g_FileNotFoundDLG = std::make_unique<TFileNotFoundDLG>();
  g_NewMPSettingsDLG = std::make_unique<TNewMPSettingsDLG>();
  g_ConfigurateTracksDLG = std::make_unique<TConfigurateTracksDLG>();
  // Asked before the slot is overwritten, since afterwards this object would count as installed.
  // Inner gets an address either way, so only this flag tells the removal whether to restore Inner
  // or pass nullptr.
  g_InnerInstalled = HookSlotInstalled("TimelineServicesHook");
  g_TimelineServices.Inner = &TimelineServicesHook();
  SetTimelineServicesHook(&g_TimelineServices);
}

void RemoveExplorerHooks() {
  if (!g_Installed) return;
  g_Installed = false;
  // Hands the slot back to what was there before, when nobody replaced it meanwhile.
  if (&TimelineServicesHook() == &g_TimelineServices)
    SetTimelineServicesHook(g_InnerInstalled ? g_TimelineServices.Inner : nullptr);
  g_ConfigurateTracksDLG.reset();
  g_NewMPSettingsDLG.reset();
  g_FileNotFoundDLG.reset();
}
