#pragma once
// The timeline as the transport reaches it: a timeline control as IGMM_MehrSpurControl, the
// control track's manager as IGMM_ControlManager (driving the transport through
// IControlManagerTransport), and the sub-manager factory that gives the transport its one
// control manager. Main thread only.

#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "timeline/Control_Manager.h"
#include "timeline/CustomCommand_Editor.h"
#include "timeline/MehrSpur_Component_Types.h"

#include <QObject>

#include <memory>

class TMehrSpurControl;
class TMehrSpurProjekt;
class TGMMProjektAdapter;

// TMehrSpurControl as IGMM_MehrSpurControl. A child of its control, so it goes with it; while
// it exists it is the control's registered view (GMMMehrSpurControlOf).
class TGMMMehrSpurControlAdapter final : public QObject, public IGMM_MehrSpurControl {
 public:
  explicit TGMMMehrSpurControlAdapter(TMehrSpurControl* AControl);
  ~TGMMMehrSpurControlAdapter() override;
  TMehrSpurControl* Control() const { return FControl; }

  // The document shown by the control; nullptr without one.
  IGMM_MehrSpurProjekt* MehrSpurProjekt() override;
  int64_t Locator() const override;
  void SetLocator(int64_t Position) override;
  int32_t SpurBearbeitungsModus() const override;
  void SetSpurBearbeitungsModus(int32_t Mode) override;
  TCustomProjektSettingsClass* ProjektSettings() override;
  void SetMerker_Actually_Selected_ObjectDevice(IGMM_ObjectDevice* Device) override { FSelectedObjectDevice = Device; }
  IGMM_ObjectDevice* Merker_Actually_Selected_ObjectDevice() const { return FSelectedObjectDevice; }

 private:
  TMehrSpurControl* FControl;
  // The control's key in the views, kept: when this goes, the control is half destroyed.
  TBaseCustomMehrSpurControl* FKey;
  // A new document may take a freed one's address: the store tells them apart.
  TMehrSpurProjekt* FShown = nullptr;
  TCommandListmanager* FShownStore = nullptr;
  std::unique_ptr<TGMMProjektAdapter> FProjekt;
  IGMM_ObjectDevice* FSelectedObjectDevice = nullptr;
};

// The registered view of Control, made on first use; nullptr for nullptr.
IGMM_MehrSpurControl* GMMMehrSpurControlFor(TMehrSpurControl* Control);

// TControlManager as the transport's IGMM_ControlManager; it drives the transport
// (GlobalMediaManager) through IControlManagerTransport. Without a transport the answers are
// neutral (no store, stopped, position 0).
class TGMMControlManager final : public IGMM_ControlManager, public IControlManagerTransport {
 public:
  TGMMControlManager();
  TControlManager& Manager() { return FManager; }

  TControlManagerSettings Settings() const override { return FManager.Settings(); }
  void SetSettings(const TControlManagerSettings& Value) override { FManager.SetSettings(Value); }
  void SaveValues(TSectionItemDatei& ProjektDatei) override { FManager.SaveValues(ProjektDatei); }
  void LoadValues(TSectionItemDatei& ProjektDatei) override { FManager.LoadValues(ProjektDatei); }
  bool LastCommandFound_Execute_OnJumpHereExecuteCommand() override {
    return FManager.LastCommandFound_Execute_OnJumpHereExecuteCommand();
  }

  TCommandListmanager* CommandListManager() override;
  int64_t GetPlayPosition() override;
  bool IsStopped() override;
  bool NextStartIsStopped() override;
  void Pause() override;
  void Stop() override;
  void JumpTo(int64_t Position) override;
  bool Goto_SyncToVideoEnd() override;
  void SetJumpHereFlags(bool Continue_WaitForReady, bool Continue_SyncToVideoEnd, bool Goto_SyncToVideoEnd,
                        int32_t PlayerAddress1, int32_t PlayerAddress2) override;
  void ExecuteRemoteCommand(const QString& Command) override;
  QString PositionToTimeStr(int64_t Position) override;

 private:
  TControlManager FManager;
};

// The transport's services to the timeline: its presentation mode follows the timeline's lock.
// The main window's and the visual engine's parts keep their neutral answers until those
// subsystems exist.
class TGMMTimelineServices final : public ITimelineServicesHook {
 public:
  void SetPresentationMode(bool Value) override;
};

// The command editor's services: the undo manager of the store's document, the transport's
// playback lock and the program's run state. No main form or undo menus yet (main window).
class TGMMCommandEditorServices final : public ICommandEditorHook {
 public:
  TUndo_Manager* UndoManager(TCommandListmanager* Store) override;
  bool EnterPlaybackLockShared(uint32_t TimeOutMs) override;
  void LeavePlaybackLockShared() override;
  bool ApplicationNotReady() override;
};

// The sub-managers the program has so far: the control manager, and the sound output and the
// visual engine when their subsystems installed their factories; the other parts stay nullptr
// until their subsystems exist.
class TGMMSubManagerFactory final : public IGMM_SubManagerFactory {
 public:
  IGMM_AudioEngineManager* CreateAudioEngineManager() override {
    IGMM_AudioOutputFactory* f = GMMAudioOutputFactory();
    return f ? f->CreateAudioEngineManager() : nullptr;
  }
  IGMM_WaveMixer* CreateWaveMixer(IGMM_AudioEngineManager* M) override {
    IGMM_AudioOutputFactory* f = GMMAudioOutputFactory();
    return f ? f->CreateWaveMixer(M) : nullptr;
  }
  IGMM_PComManager* CreatePComManager(std::function<void()> EvEmergencyStop) override {
    IGMM_DevicesFactory* f = GMMDevicesFactory();
    return f ? f->CreatePComManager(std::move(EvEmergencyStop)) : nullptr;
  }
  IGMM_ControlManager* CreateControlManager() override { return new TGMMControlManager(); }
  IGMM_DMXManager* CreateDMXManager() override {
    IGMM_DevicesFactory* f = GMMDevicesFactory();
    return f ? f->CreateDMXManager() : nullptr;
  }
  IGMM_LumaVISOManager* CreateLumaVISOManager() override {
    IGMM_LumaVISOManagerFactory* f = GMMLumaVISOManagerFactory();
    return f ? f->CreateLumaVISOManager() : nullptr;
  }
  IGMM_CaptureInputCommandsManager* CreateCaptureInputCommandsManager() override { return nullptr; }
  bool LumaVISOManager_CheckSystemSettings(QString& Message) override {
    IGMM_LumaVISOManagerFactory* f = GMMLumaVISOManagerFactory();
    return f ? f->CheckSystemSettings(Message) : true;
  }
};
