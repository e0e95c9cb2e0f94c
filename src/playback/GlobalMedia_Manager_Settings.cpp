/*
 * Holds the settings of one project and moves them between three places: the running transport
 * with its device managers, the project file and the program-wide settings. CopyFromGMM collects
 * the managers' current values, and Activate pushes the stored ones back while playback is
 * stopped. SaveValues and LoadValues let the managers handle their own part of the file and then
 * treat the playback and grid values here. SameDataAs decides both whether an activation is needed
 * and whether the project has become dirty. The device settings contain an owned pointer, so they
 * are copied by SetLumaVISOManagerSettings and never by plain assignment.
 */
#include "playback/GlobalMedia_Manager_Settings.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/ScopeExit.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_ProjectAdapter.h"
#include "playback/Global_StartupManager.h"
#include "timeline/MehrSpur_Component.h"

#include <memory>

namespace {

// Names the section in the project file as well as the one in the program-wide settings.
const QString kSection = QStringLiteral("GlobalMediaManager");
const QString kLogTag = QStringLiteral("ORV Global Media manager");

void LogSettings(const QString& Text) { LogEntry(Text, true, ProgramClosing.load(), kLogTag); }

}  // namespace

// Supplies the starting values for settings objects created while there is no transport.
TProjectSettings ZeroProjectSettings() {
  TProjectSettings z;
  z.SyncMode = SyncTo_SoundCard;
  z.Playbackrate_Min = 0;
  z.Playbackrate_Max = 0;
  z.Playbackrate_Backwards_Default = 0;
  z.Playbackrate_Vorwards_Slowmotion_Default = 0;
  z.Grid_Length = 0;
  z.Grid_Offset = 0;
  z.XFine_Length = 0;
  z.YFine_Multiplikator = 0;
  z.EditParametersMode = epm5_XYZW_RGBA;
  z.AFD_Volume = 0;
  z.AFD_FDStart = 0;
  z.AFD_FDEnd = 0;
  z.AFD_FUStart = 0;
  z.AFD_FUEnd = 0;
  z.ACC_ImageFadeTime = 0;
  z.ACC_ImageShowTime = 0;
  z.ACC_FitCommandLengthToVideo = false;
  z.ACC_FitCommandLengthToVideo_MaxLength = 0;
  return z;
}

TProjektSettingsClass::TProjektSettingsClass() {
  // Owned by this object and freed in the destructor. The pointer stays the same for the object's
  // whole life; copying changes only what it points to.
  FLumaVISOManagerSettings.GlobalDeviceSettings = new TLumaVISO_GlobalDeviceSettings();
  if (!GlobalMediaManager.load()) ProjectSettings = ZeroProjectSettings();
}

TProjektSettingsClass::~TProjektSettingsClass() {
  delete FLumaVISOManagerSettings.GlobalDeviceSettings;
  FLumaVISOManagerSettings.GlobalDeviceSettings = nullptr;
}

IGMM_MehrSpurControl* TProjektSettingsClass::TransportControl() const {
  // A control set directly comes first. Otherwise the view registered for the timeline control is
  // used, which is null if there is no control or none was registered.
  return FTransportControl ? FTransportControl : GMMMehrSpurControlOf(FMehrSpurControl);
}

QString TProjektSettingsClass::ProjectFileName() const {
  IGMM_MehrSpurControl* timeline = TransportControl();
  // Without a timeline or without a project in it the name is an empty string, which callers such
  // as Activate simply put into their log text.
  IGMM_MehrSpurProjekt* project = timeline ? timeline->MehrSpurProjekt() : nullptr;
  return project ? project->ProjektDateiName() : QString();
}

// Copies field by field on purpose. Assigning the whole structure would replace the owned
// GlobalDeviceSettings pointer with the source's: the own object would leak, and two owners would
// later delete the same one.
void TProjektSettingsClass::SetLumaVISOManagerSettings(const TLumaVISOManagerSettings& Value) {
  FLumaVISOManagerSettings.Enabled = Value.Enabled;
  FLumaVISOManagerSettings.DeviceSettings = Value.DeviceSettings;
  // A null source leaves the present global device settings as they are, and the comparison avoids
  // copying an object onto itself.
  if (Value.GlobalDeviceSettings && Value.GlobalDeviceSettings != FLumaVISOManagerSettings.GlobalDeviceSettings)
    FLumaVISOManagerSettings.GlobalDeviceSettings->CopyDataFrom(*Value.GlobalDeviceSettings);
  FLumaVISOManagerSettings.ObjectDeviceSettings = Value.ObjectDeviceSettings;
  FLumaVISOManagerSettings.ObjectAddressValues = Value.ObjectAddressValues;
}

// Takes over the values but not the control the source belongs to, so the target stays tied to its
// own timeline. A field added here needs its counterpart in SameDataAs, or a change to it goes
// unnoticed.
void TProjektSettingsClass::CopyDataFrom(const TProjektSettingsClass& Source) {
  if (&Source == this) return;
  ProjectSettings = Source.ProjectSettings;
  WaveMixerSettings = Source.WaveMixerSettings;
  ControlManagerSettings = Source.ControlManagerSettings;
  SetLumaVISOManagerSettings(Source.FLumaVISOManagerSettings);
}

bool TProjektSettingsClass::SameDataAs(const TProjektSettingsClass* Source) const {
  if (!Source) return false;
  if (!(ProjectSettings == Source->ProjectSettings)) return false;
  if (!SameWaveMixerSettings(WaveMixerSettings, Source->WaveMixerSettings)) return false;
  if (!(ControlManagerSettings == Source->ControlManagerSettings)) return false;
  const TLumaVISOManagerSettings& a = FLumaVISOManagerSettings;
  const TLumaVISOManagerSettings& b = Source->FLumaVISOManagerSettings;
  if (a.Enabled != b.Enabled || a.DeviceSettings.DevName != b.DeviceSettings.DevName ||
      a.DeviceSettings.Enabled != b.DeviceSettings.Enabled)
    return false;
  // Compares the contents, since two settings objects never share this pointer. Neither side is
  // null, because the constructor creates the object and the setter keeps it.
  if (!a.GlobalDeviceSettings->SameDataAs(*b.GlobalDeviceSettings)) return false;
  // Device settings and address values are parallel arrays with one element per address, so one
  // index serves both. The first difference ends the comparison.
  for (int32_t i = 0; i < LumaVISO_NumAddresses; ++i) {
    const TDevice_CustomSettings& da = a.ObjectDeviceSettings[size_t(i)];
    const TDevice_CustomSettings& db = b.ObjectDeviceSettings[size_t(i)];
    if (da.DevName != db.DevName || da.Enabled != db.Enabled ||
        a.ObjectAddressValues[size_t(i)] != b.ObjectAddressValues[size_t(i)])
      return false;
  }
  return true;
}

void TProjektSettingsClass::CopyFromGMM(bool CompareAndSetDirty) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm) return;
  IGMM_MehrSpurControl* timeline = TransportControl();
  std::unique_ptr<TProjektSettingsClass> before;
  // A snapshot of the old values, taken before anything is overwritten; it is what the dirty test
  // at the end compares against.
  if (CompareAndSetDirty) {
    before = std::make_unique<TProjektSettingsClass>();
    before->CopyDataFrom(*this);
  }
  // The transport has a settings object of this same class. If that is the object being filled,
  // its project settings are already in place.
  if (gmm->ProjectSettings && gmm->ProjectSettings != this) ProjectSettings = gmm->ProjectSettings->ProjectSettings;
  if (IGMM_WaveMixer* mixer = gmm->WaveMixer()) WaveMixerSettings = mixer->Settings();
  if (IGMM_PComManager* pcom = gmm->PComManager()) PCOMManagerSettings = pcom->Settings();
  if (IGMM_DMXManager* dmx = gmm->DMXManager()) DMXManagerSettings = dmx->Settings();
  if (IGMM_ControlManager* control = gmm->ControlManager()) ControlManagerSettings = control->Settings();
  if (IGMM_LumaVISOManager* visual = gmm->LumaVISOManager()) {
    // GetSettings needs a place for the global device settings, and a local object provides it.
    // The pointer is set again after the call so that the copy reads from this local whatever the
    // call left there. The setter copies the contents, so nothing refers to the local afterwards.
    TLumaVISO_GlobalDeviceSettings global;
    TLumaVISOManagerSettings current;
    current.GlobalDeviceSettings = &global;
    visual->GetSettings(current);
    current.GlobalDeviceSettings = &global;
    SetLumaVISOManagerSettings(current);
  }
  if (CompareAndSetDirty && timeline) {
    if (IGMM_MehrSpurProjekt* project = timeline->MehrSpurProjekt()) {
      // The length comes from the document and not from the transport, and it is refreshed only
      // when a comparison was asked for and a project is there.
      ProjectLength = project->ProjektLength();
      // The flag is only ever raised here: equal settings do not clear changes made elsewhere. For
      // a project that is already dirty the comparison is skipped.
      if (project->FileDirty() || !SameDataAs(before.get())) project->SetFileDirty(true);
    }
  }
}

// Returns whether the settings were to be applied, not whether it succeeded: an exception is
// logged and the result is still true. False means that there is no transport or that nothing had
// changed.
bool TProjektSettingsClass::Activate(bool Forced) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm) return false;
  IGMM_MehrSpurControl* timeline = TransportControl();
  const QString name = ProjectFileName();
  const QString head = QStringLiteral("Activating settings of project [") + name + QLatin1Char(']');
  // Four reasons to apply: the caller insists, the settings belong to another timeline than the
  // bound one, the transport has no settings yet, or its settings differ. The order matters, since
  // the last test dereferences the pointer checked before it.
  const bool apply = Forced || (timeline && timeline != gmm->MehrSpurControl()) ||
                     !gmm->ProjectSettings || !gmm->ProjectSettings->SameDataAs(this);
  if (!apply) {
    LogSettings(head + QStringLiteral(" unchanged: nothing done ;)"));
    return false;
  }
  bool suspended = false;
  TMediaStatus remembered = gmm->Status();
  // Undoes the suspension below. The flag is cleared first, so if one of these calls throws, the
  // handler at the end does not run the same steps a second time.
  const auto resume = [&] {
    suspended = false;
    gmm->SetUpdateDevices(true);
    gmm->SetStatus(remembered);
  };
  try {
    // A settings copy without a control (the settings dialog's) keeps the bound project.
    if (timeline && timeline != gmm->MehrSpurControl()) {
      LogSettings(head + QStringLiteral("...Activating project..."));
      // Binding comes before the settings are copied, so that they go to the transport with the
      // new project already in place.
      gmm->AssignMehrSpurControl(timeline);
    }
    LogSettings(head + QStringLiteral("..."));
    if (gmm->ProjectSettings) {
      // Does nothing if this is the transport's own settings object, as CopyDataFrom returns at
      // once for itself.
      gmm->ProjectSettings->CopyDataFrom(*this);
      gmm->LiveProjectSettingsChanged();
    }
    // Read again because binding another timeline may have changed the status; this value is the
    // one restored later.
    remembered = gmm->Status();
    gmm->SetStatus(msStopped);
    gmm->SetUpdateDevices(false);
    // Set only after playback is stopped and device updates are off. An exception before this
    // point therefore does not trigger resume in the handler.
    suspended = true;
    if (TGlobalMediaManager::EnterCriticalSection_Playback(true, 10'000)) {
      // Gives the lock back at the end of this block, also when a manager throws. Both the normal
      // path and the handler therefore call resume without holding it.
      TScopeExit leave([] { TGlobalMediaManager::LeaveCriticalSection_Playback(true); });
      IGMM_PComManager* pcom = gmm->PComManager();
      IGMM_DMXManager* dmx = gmm->DMXManager();
      // Both outputs are switched off before any manager receives new settings, so they are not
      // running while the values are exchanged.
      if (pcom) pcom->SetOutputDevicesEnabled(false);
      if (dmx) dmx->SetOutputDevicesEnabled(false);
      if (gmm->ProjectSettings) {
        gmm->ProjectSettings->ProjectSettings = ProjectSettings;
        gmm->LiveProjectSettingsChanged();
      }
      if (IGMM_WaveMixer* mixer = gmm->WaveMixer()) mixer->SetSettings(WaveMixerSettings);
      if (pcom) pcom->SetSettings(PCOMManagerSettings);
      if (dmx) dmx->SetSettings(DMXManagerSettings);
      if (IGMM_ControlManager* control = gmm->ControlManager()) control->SetSettings(ControlManagerSettings);
      if (IGMM_LumaVISOManager* visual = gmm->LumaVISOManager()) {
        visual->SetSettings(FLumaVISOManagerSettings);
        IGMM_Renderer* renderer = GMMRenderer();
        // The layout is refreshed only for a windowed display with a renderer present; in full
        // screen the settings alone are passed on.
        if (!visual->FullScreen() && renderer) {
          renderer->UpdateCurrentPresetLayout();
          renderer->OutputWindowIdleAction();
        }
      }
      // A settings object without a timeline leaves the project length alone, since it has no
      // document to write it to.
      if (timeline)
        if (IGMM_MehrSpurProjekt* project = timeline->MehrSpurProjekt()) project->SetProjektLength(ProjectLength);
    }
    resume();
    LogSettings(head + QStringLiteral(" OK"));
  } catch (const std::exception& e) {
    LogSettings(head + QStringLiteral(" exception: ") + QString::fromUtf8(e.what()));
    // Without this step an exception during the exchange would leave playback stopped and device
    // updates off. A second exception is only logged, so it does not reach the caller.
    if (suspended) {
      try {
        resume();
      } catch (const std::exception& again) {
        LogSettings(head + QStringLiteral(" exception: ") + QString::fromUtf8(again.what()));
      }
    }
  }
  return apply;
}

void TProjektSettingsClass::SaveValues(TSectionItemDatei& ProjektDatei) {
  // The managers write their own current values, not the copies kept in this object. Without a
  // transport the file gets just the values written below.
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) {
    if (IGMM_WaveMixer* mixer = gmm->WaveMixer()) mixer->SaveValues(ProjektDatei);
    if (IGMM_ControlManager* control = gmm->ControlManager()) control->SaveValues(ProjektDatei);
    if (IGMM_LumaVISOManager* visual = gmm->LumaVISOManager()) visual->SaveValues(ProjektDatei);
    if (IGMM_PComManager* pcom = gmm->PComManager()) pcom->SaveValues(ProjektDatei);
    if (IGMM_DMXManager* dmx = gmm->DMXManager()) dmx->SaveValues(ProjektDatei);
  }
  const TProjectSettings& s = ProjectSettings;
  ProjektDatei.WriteInteger(kSection, QStringLiteral("Syncmode"), int32_t(s.SyncMode));
  ProjektDatei.WriteFloat(kSection, QStringLiteral("Playbackrate_Min"), s.Playbackrate_Min);
  ProjektDatei.WriteFloat(kSection, QStringLiteral("Playbackrate_Max"), s.Playbackrate_Max);
  ProjektDatei.WriteFloat(kSection, QStringLiteral("Playbackrate_Vorwards_Slowmotion_Default"),
                          s.Playbackrate_Vorwards_Slowmotion_Default);
  ProjektDatei.WriteFloat(kSection, QStringLiteral("Playbackrate_Backwards_Default"), s.Playbackrate_Backwards_Default);
  ProjektDatei.WriteFloat(kSection, QStringLiteral("Grid_Length"), s.Grid_Length);
  ProjektDatei.WriteInteger(kSection, QStringLiteral("Grid_Offset"), s.Grid_Offset);
  ProjektDatei.WriteFloat(kSection, QStringLiteral("XFine_Length"), s.XFine_Length);
  ProjektDatei.WriteFloat(kSection, QStringLiteral("YFine_Multiplikator"), s.YFine_Multiplikator);

  // From here on the values go to the program-wide settings instead of the project file. They are
  // therefore shared: saving one project changes what the next one loads.
  GlobalSettings_WriteInteger(kSection, QStringLiteral("AutoFadeDown_VolumeLevel"), s.AFD_Volume);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("AutoFadeDown_FadeDownStart"), s.AFD_FDStart);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("AutoFadeDown_FadeDownEnd"), s.AFD_FDEnd);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("AutoFadeDown_FadeUpStart"), s.AFD_FUStart);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("AutoFadeDown_FadeUpEnd"), s.AFD_FUEnd);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ACC_ImageFadeTime"), s.ACC_ImageFadeTime);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ACC_ImageShowTime"), s.ACC_ImageShowTime);
  GlobalSettings_WriteBool(kSection, QStringLiteral("ACC_FitCommandLengthToVideo"), s.ACC_FitCommandLengthToVideo);
  // The key is 32-bit: a longer length is stored as the longest it can hold, not wrapped.
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ACC_FitCommandLengthToVideo_MaxLength"),
                              ClampToInt32(s.ACC_FitCommandLengthToVideo_MaxLength));
}

void TProjektSettingsClass::LoadValues(TSectionItemDatei& ProjektDatei) {
  // Each manager reads the file first and is then asked for its settings, so the copies here show
  // what the manager made of the file. Without a transport these copies keep their former values.
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) {
    if (IGMM_WaveMixer* mixer = gmm->WaveMixer()) {
      mixer->LoadValues(ProjektDatei);
      WaveMixerSettings = mixer->Settings();
    }
    if (IGMM_ControlManager* control = gmm->ControlManager()) {
      control->LoadValues(ProjektDatei);
      ControlManagerSettings = control->Settings();
    }
    if (IGMM_PComManager* pcom = gmm->PComManager()) {
      pcom->LoadValues(ProjektDatei);
      PCOMManagerSettings = pcom->Settings();
    }
    if (IGMM_DMXManager* dmx = gmm->DMXManager()) {
      dmx->LoadValues(ProjektDatei);
      DMXManagerSettings = dmx->Settings();
    }
    if (IGMM_LumaVISOManager* visual = gmm->LumaVISOManager()) {
      visual->LoadValues(ProjektDatei);
      TLumaVISO_GlobalDeviceSettings global;
      TLumaVISOManagerSettings current;
      // The same steps as in CopyFromGMM: a local object receives the global device settings, and
      // the setter copies its contents into the owned one.
      current.GlobalDeviceSettings = &global;
      visual->GetSettings(current);
      current.GlobalDeviceSettings = &global;
      SetLumaVISOManagerSettings(current);
    }
  }
  TProjectSettings& s = ProjectSettings;
  // Checked as a plain number before the cast, so that a damaged or unfamiliar value never becomes
  // an enum value the program does not know.
  const int64_t sync = ProjektDatei.ReadInteger(kSection, QStringLiteral("Syncmode"), 0);
  if (sync == SyncTo_SoundCard || sync == SyncTo_PCClock) {
    s.SyncMode = TSyncMode(sync);
  } else {
    LogSettings(QStringLiteral("Project settings: Syncmode ") + QString::number(sync) +
                QStringLiteral(" unknown, sound card sync used"));
    s.SyncMode = SyncTo_SoundCard;
  }
  s.Playbackrate_Min = ProjektDatei.ReadFloat(kSection, QStringLiteral("Playbackrate_Min"), 0);
  // The lower limit may not be above 0 and the upper one not below 1, so standstill and normal
  // speed always lie within the range. A stored minimum of 0.5 becomes 0 and a stored maximum of
  // 0.5 becomes 1, while -2 and 4 stay.
  if (s.Playbackrate_Min > 0) s.Playbackrate_Min = 0;
  s.Playbackrate_Max = ProjektDatei.ReadFloat(kSection, QStringLiteral("Playbackrate_Max"), 2);
  if (s.Playbackrate_Max < 1) s.Playbackrate_Max = 1;
  // Where the current value is passed as the default, a missing key leaves the setting unchanged.
  // Fixed defaults, as for the grid, set it to that number instead.
  s.Playbackrate_Vorwards_Slowmotion_Default = ProjektDatei.ReadFloat(
      kSection, QStringLiteral("Playbackrate_Vorwards_Slowmotion_Default"), s.Playbackrate_Vorwards_Slowmotion_Default);
  s.Playbackrate_Backwards_Default =
      ProjektDatei.ReadFloat(kSection, QStringLiteral("Playbackrate_Backwards_Default"), s.Playbackrate_Backwards_Default);
  s.Grid_Length = ProjektDatei.ReadFloat(kSection, QStringLiteral("Grid_Length"), 10'000'000);
  // For files of an earlier version the stored grid length is ignored, even if the key exists.
  if (ProjektDatei.Version_Merker < 4.91) s.Grid_Length = 10'000'000;
  // The file delivers a wider number than the field can hold: 3000000000 becomes 2147483647
  // instead of wrapping to a negative offset.
  s.Grid_Offset = ClampToInt32(ProjektDatei.ReadInteger(kSection, QStringLiteral("Grid_Offset"), 0));
  s.XFine_Length = ProjektDatei.ReadFloat(kSection, QStringLiteral("XFine_Length"), s.XFine_Length);
  s.YFine_Multiplikator = ProjektDatei.ReadFloat(kSection, QStringLiteral("YFine_Multiplikator"), s.YFine_Multiplikator);

  // Read from the same program-wide place SaveValues writes to, so these values do not depend on
  // the project file being loaded.
  s.AFD_Volume = GlobalSettings_ReadInteger(kSection, QStringLiteral("AutoFadeDown_VolumeLevel"), s.AFD_Volume);
  s.AFD_FDStart = GlobalSettings_ReadInteger(kSection, QStringLiteral("AutoFadeDown_FadeDownStart"), s.AFD_FDStart);
  s.AFD_FDEnd = GlobalSettings_ReadInteger(kSection, QStringLiteral("AutoFadeDown_FadeDownEnd"), s.AFD_FDEnd);
  s.AFD_FUStart = GlobalSettings_ReadInteger(kSection, QStringLiteral("AutoFadeDown_FadeUpStart"), s.AFD_FUStart);
  s.AFD_FUEnd = GlobalSettings_ReadInteger(kSection, QStringLiteral("AutoFadeDown_FadeUpEnd"), s.AFD_FUEnd);
  s.ACC_ImageFadeTime = GlobalSettings_ReadInteger(kSection, QStringLiteral("ACC_ImageFadeTime"), s.ACC_ImageFadeTime);
  s.ACC_ImageShowTime = GlobalSettings_ReadInteger(kSection, QStringLiteral("ACC_ImageShowTime"), s.ACC_ImageShowTime);
  s.ACC_FitCommandLengthToVideo =
      GlobalSettings_ReadBool(kSection, QStringLiteral("ACC_FitCommandLengthToVideo"), s.ACC_FitCommandLengthToVideo);
  // The default has to fit the 32-bit key, so a longer current length is cut to the largest such
  // value. If the key is missing, the setting takes on that shortened length.
  s.ACC_FitCommandLengthToVideo_MaxLength = GlobalSettings_ReadInteger(
      kSection, QStringLiteral("ACC_FitCommandLengthToVideo_MaxLength"), ClampToInt32(s.ACC_FitCommandLengthToVideo_MaxLength));
}
