#pragma once
// TProjektSettingsClass: one project's transport settings with copies of the settings of the
// audio mixer, the projector and DMX managers, the control track and the visual engine. Every
// timeline control owns one; the transport owns one more, the live settings of the running
// show. Activating copies a project's object into the live one and hands each record to its
// manager. Main thread only.

#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Types.h"

class TProjektSettingsClass : public TCustomProjektSettingsClass {
 public:
  // With the defaults when the transport exists, otherwise all zeros.
  TProjektSettingsClass();
  ~TProjektSettingsClass() override;

  void CopyFromGMM(bool CompareAndSetDirty) override;
  bool Activate(bool Forced) override;
  void SaveValues(TSectionItemDatei& ProjektDatei) override;
  void LoadValues(TSectionItemDatei& ProjektDatei) override;

  // The owning control as the transport sees it: FTransportControl when set, else the view
  // registered for FMehrSpurControl (nullptr for the transport's own object).
  IGMM_MehrSpurControl* TransportControl() const;
  IGMM_MehrSpurControl* FTransportControl = nullptr;

  void CopyDataFrom(const TProjektSettingsClass& Source);
  bool SameDataAs(const TProjektSettingsClass* Source) const;
  void SetLumaVISOManagerSettings(const TLumaVISOManagerSettings& Value);
  const TLumaVISOManagerSettings& LumaVISOManagerSettings() const { return FLumaVISOManagerSettings; }

  TWaveMixerSettings WaveMixerSettings;
  TPCOMManagerSettings PCOMManagerSettings;
  TDMXManagerSettings DMXManagerSettings;
  TControlManagerSettings ControlManagerSettings;
  TProjectSettings ProjectSettings;

 private:
  QString ProjectFileName() const;

  TLumaVISOManagerSettings FLumaVISOManagerSettings;
};

// The record with every field 0 (false, empty), as a settings object made before the transport.
TProjectSettings ZeroProjectSettings();
