#include "explorer/Explorer_Hooks.h"

#include "core/HookSlot.h"
#include "explorer/FileNotFound_DLG.h"
#include "explorer/NewMPSettings_DLG.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "timeline/MehrSpur_Component_Types.h"

#include <memory>

namespace {

std::unique_ptr<TFileNotFoundDLG> g_FileNotFoundDLG;
std::unique_ptr<TNewMPSettingsDLG> g_NewMPSettingsDLG;

// The transport installs the timeline's services; the new-project question is the one answer
// this folder gives, everything else goes on to the transport's implementation.
class TNewProjectTimelineServices final : public ITimelineServicesHook {
 public:
  ITimelineServicesHook* Inner = nullptr;

  void SetPresentationMode(bool Value) override { Inner->SetPresentationMode(Value); }
  void SetEditingDisplay(bool Value) override { Inner->SetEditingDisplay(Value); }
  bool StretchSelectedCommands_Start() override { return Inner->StretchSelectedCommands_Start(); }
  void StretchSelectedCommands_Finish() override { Inner->StretchSelectedCommands_Finish(); }
  bool CanAutoFadeDown(TCustomCommand* Selected) override { return Inner->CanAutoFadeDown(Selected); }
  TInsertValuesMode InsertValuesMode() override { return Inner->InsertValuesMode(); }
  TInsertValuesInterpolationMode InsertValuesInterpolationMode() override {
    return Inner->InsertValuesInterpolationMode();
  }
  double MainWaveAussteuerung(int32_t Player) override { return Inner->MainWaveAussteuerung(Player); }
  bool InputText(const QString& Caption, const QString& Prompt, bool Password, QString& Text) override {
    return Inner->InputText(Caption, Prompt, Password, Text);
  }
  bool NewProjectDialog(TMehrSpurControl* /*Timeline*/, TNewMPSettings& Settings) override {
    TNewMPSettingsDLG* dlg = NewMPSettingsDLG();
    if (!dlg || !dlg->Execute()) return false;
    Settings.AnzNewControlTracks = dlg->AnzNewControlTracks;
    Settings.AnzNewWaveTracks = dlg->AnzNewWaveTracks;
    Settings.AnzNewLumaVISOObjectTracks = dlg->AnzNewLumaVISOObjectTracks;
    return true;
  }
  bool ProjectSettingsDialog(TMehrSpurControl* Timeline) override { return Inner->ProjectSettingsDialog(Timeline); }
  bool ShowCommandSelector(QString& DotString, QString& Description) override {
    return Inner->ShowCommandSelector(DotString, Description);
  }
};

TNewProjectTimelineServices g_TimelineServices;
bool g_Installed = false;
bool g_InnerInstalled = false;

bool TimelineServicesInstalled() {
  for (const THookSlotState& s : HookSlotStates())
    if (s.Name == "TimelineServicesHook") return s.Installed;
  return false;
}

}  // namespace

TFileNotFoundDLG* FileNotFoundDLG() { return g_FileNotFoundDLG.get(); }
TNewMPSettingsDLG* NewMPSettingsDLG() { return g_NewMPSettingsDLG.get(); }

void InstallExplorerHooks() {
  if (g_Installed) return;
  g_Installed = true;
  g_FileNotFoundDLG = std::make_unique<TFileNotFoundDLG>();
  g_NewMPSettingsDLG = std::make_unique<TNewMPSettingsDLG>();
  g_InnerInstalled = TimelineServicesInstalled();
  g_TimelineServices.Inner = &TimelineServicesHook();
  SetTimelineServicesHook(&g_TimelineServices);
}

void RemoveExplorerHooks() {
  if (!g_Installed) return;
  g_Installed = false;
  // Hands the slot back to what was there before, when nobody replaced it meanwhile.
  if (&TimelineServicesHook() == &g_TimelineServices)
    SetTimelineServicesHook(g_InnerInstalled ? g_TimelineServices.Inner : nullptr);
  g_NewMPSettingsDLG.reset();
  g_FileNotFoundDLG.reset();
}
