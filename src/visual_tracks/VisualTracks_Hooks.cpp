#include "visual_tracks/VisualTracks_Hooks.h"

#include "audio/WaveMixer.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual_tracks/LumaVISO_LightFogModeCommands.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ObjectValueCommands.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"
#include "visual_tracks/LumaVISO_SpurControls.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"

namespace {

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
    if (c != nullptr) c->FindReferenceLoadObjectCommand(found, -1, false, false, 0, 0);
    return found;
  }
};

TProjectVisualCommands gProjectVisualCommands;

// The mixer hears an object's sound while the engine has its device and it is enabled.
bool ObjectDeviceAudible(int32_t Address) {
  const TCustom_Device* d = VisualTracksObjectDevices().ObjectDevice(Address);
  return d != nullptr && d->GetEnabled();
}

}  // namespace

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

void RemoveVisualTracksHooks() {
  SetVisualTracksASCEnvironment(nullptr);
  SetWaveMixerObjectPeakData(nullptr);
  SetVisualTracksWaveformOverview(nullptr);
  SetWaveMixerObjectAudible(nullptr);
  SetVisualInteractivityLimits(nullptr);
  SetProjectVisualCommandsHook(nullptr);
}
