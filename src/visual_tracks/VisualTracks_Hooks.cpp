/*
 * Connects the visual tracks' command classes to the parts of the program that must not know them:
 * the class registry, the project code, the wave mixer and the waveform overview. Installing
 * registers the classes first and then hands out pointers to objects and functions, which removal
 * replaces with null. The project code passes in plain TCustomCommand pointers, and the hook
 * object finds the concrete class by dynamic_cast. Separately, the defaults for a new load-object
 * command are gathered in two layers, engine device first and active project second.
 */
#include "visual_tracks/VisualTracks_Hooks.h"

#include "audio/WaveMixer.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual_tracks/LumaVISO_LightFogModeCommands.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ObjectValueCommands.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"
#include "visual_tracks/LumaVISO_SpurControls.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Holds no state, so one shared instance serves every caller. A null command or one of another
// class is no error: the casts yield null, and the methods answer with an empty string, null or no
// action.
class TProjectVisualCommands final : public IProjectVisualCommandsHook {
 public:
  QString LoadObjectImageFile(TCustomCommand* Command) override {
    auto* c = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(Command);
    return c ? c->GetImageFile(0) : QString();
  }
  void SetPreloadTime(TCustomCommand* Command, int64_t PreloadTime) override {
    if (auto* c = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(Command)) c->SetPreloadTime(PreloadTime);
  }
  QString ModifierImageFile(TCustomCommand* Command) override {
    auto* c = dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(Command);
    return c ? c->ModifierImageFile() : QString();
  }
  TCustomCommand* FindReferenceLoadObjectCommand(TCustomCommand* Command) override {
    auto* c = dynamic_cast<TLumaVISOCustomFadeValuesCommand*>(Command);
    TLumaVISOObjectLoadObjectCommand* found = nullptr;
    // The search delivers its result through the first argument, so found keeps its null start
    // value when the cast failed and no search ran.
    if (c != nullptr) c->FindReferenceLoadObjectCommand(found, -1, false, false, 0, 0);
    return found;
  }
};

// Lives at namespace scope because the project side keeps only its address from install until
// removal.
TProjectVisualCommands gProjectVisualCommands;

// The mixer hears an object's sound while the engine has its device and it is enabled.
bool ObjectDeviceAudible(int32_t Address) {
  // The device is looked up anew on each call, so a device that has gone since the last call
  // counts as silent.
  const TCustom_Device* d = VisualTracksObjectDevices().ObjectDevice(Address);
  return d != nullptr && d->GetEnabled();
}

}  // namespace

bool ProgramNewObjectSettings(TLumaVISONewObjectSettings& S) {
  // The global pointer is loaded once, so the null check and the later uses concern the same
  // manager.
  TLumaVISOManager* m = GlobalLumaVISOManager.load();
  TLumaVISO_GlobalDevice* device = m != nullptr ? m->GetLumaVISO_GlobalDevice(0) : nullptr;
  // Nothing in S has been written yet, so on false the caller's values stand unchanged.
  if (device == nullptr) return false;
  const TLumaVISO_GlobalDeviceSettings& g = device->Settings();
  S.MaxWidth = g.FNewImageMAX_Width;
  S.MaxHeight = g.FNewImageMAX_Height;
  S.Compressed = g.FNewImageCOMPRESSED;
  S.TouchFromOutside = g.FNewImageTouchFromOutside;
  S.TextureSize_Index = g.FDEF_ImageTextureSize_Index;
  S.AspectRatio_Project = g.FAspectRatio_Project;
  // Without a renderer the world aspect ratio and the maximum texture size keep what the caller
  // put in S, and the result is still true.
  if (const TQMT_D3D_Renderer* r = m->Renderer()) {
    S.AspectRatio_World = float(r->FAspectRatio_World);
    S.MaxTextureSize = r->FMaxTextureSize;
  }
  // The timelines live on the main thread; a command made elsewhere (a loader) keeps the device's.
  const QCoreApplication* app = QCoreApplication::instance();
  // True, not false: the device's values are already in S, and only the project's override is left
  // out.
  if (app == nullptr || QThread::currentThread() != app->thread()) return true;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  TProjektSettingsClass* project = gmm != nullptr ? gmm->GetProjectSettingsOfActiveProject() : nullptr;
  const TLumaVISO_GlobalDeviceSettings* own =
      project != nullptr ? project->LumaVISOManagerSettings().GlobalDeviceSettings : nullptr;
  // Replaces the device's value set above, so this step has to come second. With the device at
  // false and the project at true, S ends up true.
  if (own != nullptr) S.TouchFromOutside = own->FNewImageTouchFromOutside;
  return true;
}

void InstallVisualTracksHooks() {
  CommandClassRegistry_InstallClass(TLumaVISOObjectLoadObjectCommand::StaticClass());
  CommandClassRegistry_InstallClass(TLumaVISOModifierLoadObjectCommand::StaticClass());
  for (TCustomCommandClass c : LumaVISOObjectValueClasses()) CommandClassRegistry_InstallClass(c);
  CommandClassRegistry_InstallClass(TLumaVISODuzevSetParametersCommand::StaticClass());
  CommandClassRegistry_InstallClass(TLumaVISOFogSetParametersCommand::StaticClass());
  CommandClassRegistry_InstallClass(TLumaVISOObjectSetParametersCommand::StaticClass());
  CommandClassRegistry_InstallClass(TLumaVISOGlobalSetCaptureCommandsCommand::StaticClass());
  CommandClassRegistry_InstallClass(TLumaVISOInteractivitySettingsCommand::StaticClass());
  CommandClassRegistry_InstallClass(TLumaVISOAudioVolumeCommand::StaticClass());
  CommandClassRegistry_InstallClass(TLumaVISOShaderFadeAllValuesCommand::StaticClass());
  CommandClassRegistry_InstallClass(TLumaVISOShaderFadeValueCommand::StaticClass());
  SetProjectVisualCommandsHook(&gProjectVisualCommands);
  SetVisualInteractivityLimits(&TLumaVISOInteractivitySettingsCommand::CalcInteractivityLimits);
  SetWaveMixerObjectAudible(&ObjectDeviceAudible);
  SetWaveMixerObjectPeakData(&ObjectPeakDataSet);
  SetVisualTracksWaveformOverview(&LoadObjectWaveformOverview());
  SetVisualTracksASCEnvironment(&ProgramVisualTracksASCEnvironment());
  BuildVisualTrackClassLists();
  RegisterVisualTrackClasses();
}

// Clears the same six pointers that installing set. The class registrations have no counterpart
// here.
void RemoveVisualTracksHooks() {
  SetVisualTracksASCEnvironment(nullptr);
  SetWaveMixerObjectPeakData(nullptr);
  SetVisualTracksWaveformOverview(nullptr);
  SetWaveMixerObjectAudible(nullptr);
  SetVisualInteractivityLimits(nullptr);
  SetProjectVisualCommandsHook(nullptr);
}
