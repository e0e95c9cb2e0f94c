#pragma once
// What the transport calls in other subsystems, each reached through a small interface that the
// subsystem implements and installs at start-up (tests install fakes). A missing service is
// nullptr and every call site tests for it: the neutral result is "absent" (no mixer, no LAN
// group, not busy, nothing loading).
//
// Two kinds:
// - sub-managers the transport creates and owns (audio engine, mixer, projector, control track,
//   DMX, visual engine, capture input): made through IGMM_SubManagerFactory;
// - program-wide services (main window, renderer, video players, LAN group, ...): installed by
//   their Set...Hook routine.

#include "core/Global_StartupManager_State.h"
#include "playback/GlobalMedia_Manager_Types.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class QObject;
class TSectionItemDatei;
class TGlobalMediaManager;


// The program-wide transport; set by the start-up once the constructor has returned.
extern std::atomic<TGlobalMediaManager*> GlobalMediaManager;

// ---- clock ----

// The program clock as the transport reads it (signed milliseconds); nullptr restores
// GetGlobalMSecClock. Tests install a clock they step by hand.
using TGMMClockFunc = int64_t (*)();
void SetGlobalMediaManagerClock(TGMMClockFunc Clock);
int64_t GMM_Clock();

// ---- project and command model ----

class IGMM_SpurControlClass;

// TCommandListmanager: the project's command store.
struct IGMM_CommandListManager {
  virtual ~IGMM_CommandListManager() = default;
  virtual void IdleAction(int64_t IdleTime) = 0;
  virtual bool Enter_CS_CommandListManager(bool Exclusive, int32_t& ThreadSlot, uint32_t TimeOutMS) = 0;
  virtual void Leave_CS_CommandListManager(bool Exclusive, int32_t& ThreadSlot) = 0;
  virtual int32_t GetSelectedCommandsCount() = 0;
  // The selected command's track address (FAddress) and track class (SpurControlClass).
  virtual bool GetSelectedCommand(int32_t Index, int32_t& Address, IGMM_SpurControlClass*& SpurControlClass) = 0;
};

// TMehrSpurProjekt: the project document.
struct IGMM_MehrSpurProjekt {
  virtual ~IGMM_MehrSpurProjekt() = default;
  virtual int64_t ProjektLength() const = 0;
  virtual void SetProjektLength(int64_t Value) = 0;
  virtual bool FileDirty() const = 0;
  virtual void SetFileDirty(bool Value) = 0;
  virtual QString ProjektDateiName() const = 0;
  virtual bool IsLoadingCommands() const = 0;  // FIsLoadingCommands
  virtual IGMM_CommandListManager* CommandListManager() = 0;
};

// ---- timeline control and track base ----

struct IGMM_ObjectDevice;

// TMehrSpurControl: one project's timeline control.
struct IGMM_MehrSpurControl {
  virtual ~IGMM_MehrSpurControl() = default;
  virtual IGMM_MehrSpurProjekt* MehrSpurProjekt() = 0;
  virtual int64_t Locator() const = 0;  // FLocator
  virtual void SetLocator(int64_t Position) = 0;
  // The edit mode (TSBMModus, 0 = SBM_Locked); setting it also sets the transport's
  // PresentationMode.
  virtual int32_t SpurBearbeitungsModus() const = 0;
  virtual void SetSpurBearbeitungsModus(int32_t Mode) = 0;
  virtual TCustomProjektSettingsClass* ProjektSettings() = 0;  // FProjektSettings
  virtual void SetMerker_Actually_Selected_ObjectDevice(IGMM_ObjectDevice* Device) = 0;
};

// A class reference of TCustomSpurControl or of a descendant, with its class operations.
class IGMM_SpurControlClass {
 public:
  virtual ~IGMM_SpurControlClass() = default;
  virtual QString ClassName() const = 0;
  virtual bool InheritsFromCustomSpurControl() const = 0;
  virtual int32_t MinAddress() const = 0;
  virtual int32_t MaxAddress() const = 0;
  virtual QString SpurTypeDescription() const = 0;
  virtual TCollectedAddressesInfos* CollectedAddressesInfosPTR() = 0;
  virtual void CollectedAddressesInfosForThisTrackType_Reset(bool Flag) = 0;
  virtual void CollectedAddressesInfosForThisTrackType_AddTo(int32_t Address) = 0;
  // Commands of the class exist on that address in the bound store.
  virtual bool ContainsCommands(int32_t Address) = 0;
};

// TRegisteredSpurControlClasses: the timeline registers TCustomSpurControl,
// TControlSpurControl, TWaveSpurControl, TPCOMSpurControl, TDMXSpurControl,
// TLumaVISOGlobalSpurControl and TLumaVISOObjectSpurControl, in this order, at start-up.
void RegisterSpurControlClass(IGMM_SpurControlClass* SpurControlClass);
// nullptr once the registry has been freed (the transport's destruction).
const std::vector<IGMM_SpurControlClass*>* RegisteredSpurControlClasses();
IGMM_SpurControlClass* GetCustomSpurControlClass(int32_t Index);
// The transport's constructor makes an empty registry when none exists.
void CreateRegisteredSpurControlClasses();
void FreeRegisteredSpurControlClasses();

// Timeline services that are not bound to one control.
struct IGMM_Timeline {
  virtual ~IGMM_Timeline() = default;
  // The control that has captured the mouse, else the one under the cursor: when it is a track
  // (TCustomSpurControl), SetDefaultCursor with the cursor number.
  virtual void SetDefaultCursorOfTrackUnderMouse(int32_t Cursor) = 0;
};
void SetGMMTimelineHook(IGMM_Timeline* Hook);

// ---- sub-managers the transport owns ----

// TXAudio2Manager.
struct IGMM_AudioEngineManager {
  virtual ~IGMM_AudioEngineManager() = default;
  virtual void Finished_Initialization() = 0;
  virtual void IdleAction(QObject* Sender, int64_t IdleTime) = 0;
  virtual void DeInitializeXAudio2() = 0;
  virtual int32_t AudioDevicesCount() const = 0;  // FAudioDevicesCount
  // FActual_DevID of the wave player with that index.
  virtual int32_t WavePlayer_ActualDevID(int32_t Index) const = 0;
};

// TWaveMixer.
struct IGMM_WaveMixer {
  virtual ~IGMM_WaveMixer() = default;
  virtual bool PlaybackRate_Set_OK() const = 0;
  virtual int64_t PlayPosition() = 0;
  virtual void SetPlayPosition(int64_t Position) = 0;
  virtual int64_t UpdatePlayposition() = 0;
  virtual void SetStatus(TMediaStatus Status) = 0;
  virtual TMediaStatus Status_Set() const = 0;
  virtual TMediaStatus Status_Wanted() const = 0;
  virtual void SetPlaybackRate(double Rate) = 0;
  virtual double PlaybackRate() const = 0;  // the wanted rate
  virtual void ReleaseSoundDevices() = 0;
  virtual void CheckInitialize() = 0;
  virtual void IdleAction(int64_t IdleTime) = 0;
  virtual void CalcGetPlayPositionFrequency() = 0;
  virtual void ForceStreamsUpdate() = 0;
  // The position of the samples being mixed now; the play position unless the mixer knows better.
  virtual int64_t MixPosition() { return PlayPosition(); }
  // Prepares the output buffers again (while paused, so a change is heard at once).
  virtual void RequestBufferUpdate() {}
  virtual const TWaveMixerSettings& Settings() const = 0;  // FSettings
  virtual void SetSettings(const TWaveMixerSettings& Settings) = 0;
  virtual void SaveValues(TSectionItemDatei& ProjektDatei) = 0;
  virtual void LoadValues(TSectionItemDatei& ProjektDatei) = 0;
  virtual int32_t Volume() const = 0;
  virtual void SetVolume(int32_t Volume) = 0;  // clamps to 0..100
};

// TPComManager.
struct IGMM_PComManager {
  virtual ~IGMM_PComManager() = default;
  virtual TPCOMManagerSettings Settings() const = 0;
  virtual void SetSettings(const TPCOMManagerSettings& Settings) = 0;
  virtual void SetOutputDevicesEnabled(bool Enabled) = 0;
  // Its project sections ("PCOM_Manager", "PCOMDevices_Globals", "PCOMDevice_0").
  virtual void SaveValues(TSectionItemDatei& /*ProjektDatei*/) {}
  virtual void LoadValues(TSectionItemDatei& /*ProjektDatei*/) {}
  // The transport's idle step at the play position.
  virtual void IdleStep(int64_t /*PlayPosition*/) {}
};

// TDMXManager.
struct IGMM_DMXManager {
  virtual ~IGMM_DMXManager() = default;
  virtual TDMXManagerSettings Settings() const = 0;
  virtual void SetSettings(const TDMXManagerSettings& Settings) = 0;
  virtual void SetOutputDevicesEnabled(bool Enabled) = 0;
  // Its project sections ("DMX_Manager", "DMXDevices_Globals", the devices' sections).
  virtual void SaveValues(TSectionItemDatei& /*ProjektDatei*/) {}
  virtual void LoadValues(TSectionItemDatei& /*ProjektDatei*/) {}
  virtual void IdleStep(int64_t /*PlayPosition*/) {}
};

// TControlManager.
struct IGMM_ControlManager {
  virtual ~IGMM_ControlManager() = default;
  virtual TControlManagerSettings Settings() const = 0;  // FSettings
  virtual void SetSettings(const TControlManagerSettings& Settings) = 0;
  virtual void SaveValues(TSectionItemDatei& ProjektDatei) = 0;
  virtual void LoadValues(TSectionItemDatei& ProjektDatei) = 0;
  virtual bool LastCommandFound_Execute_OnJumpHereExecuteCommand() = 0;
};

// TCustom_Device: one runtime device of the visual engine.
struct IGMM_Device {
  virtual ~IGMM_Device() = default;
  virtual void Reset_StatusCalledForThisFrame() = 0;
  virtual void SetNeedsUpdate_Device(bool Value) = 0;
  virtual void SetNeedsUpdate_Object(bool Value) = 0;
  virtual void Update_Device(int64_t Position) = 0;
};

// TLumaVISOObjectLoadObjectCommand / TLumaVISOModifierLoadObjectCommand, as far as the
// reaction to a changed file goes.
struct IGMM_LoadObjectCommand {
  virtual ~IGMM_LoadObjectCommand() = default;
  virtual bool IsFileUsed(const QString& FileName) = 0;
  virtual void UsedFilesWereUpdated() = 0;
};

// TLumaVISO_ObjectDevice.
struct IGMM_ObjectDevice : IGMM_Device {
  virtual void Reset_Status(bool Flag) = 0;
  virtual void Reset_Actuals(bool OnlyCommandrelated) = 0;
  virtual void SetNeedsUpdate_SetParameters(bool Value) = 0;
  virtual void SetNeedsUpdate_CompleteStatus(bool Value) = 0;
  virtual void Update_Object(int64_t Position) = 0;
  virtual void Update_DeviceBasics(int64_t Position) = 0;
  virtual void Update_Image(int64_t Position, bool Force) = 0;
  // FActual_LoadObjectCommand when it is a TLumaVISOObjectLoadObjectCommand, else nullptr.
  virtual IGMM_LoadObjectCommand* Actual_LoadObjectCommand() = 0;
};

// TLumaVISO_ModifierDevice.
struct IGMM_ModifierDevice : IGMM_Device {
  virtual void Update_ModifierImageFile(int64_t Position, bool Force) = 0;
  // FActual_ModifierLoadImageCommand when it is a TLumaVISOModifierLoadObjectCommand.
  virtual IGMM_LoadObjectCommand* Actual_ModifierLoadImageCommand() = 0;
};

// TLumaVISO_SceneDevice: its update takes a second flag.
struct IGMM_SceneDevice : IGMM_Device {
  using IGMM_Device::Update_Device;
  virtual void Update_Device(int64_t Position, bool Flag) = 0;
};

// TLumaVISOManager: the visual engine.
struct IGMM_LumaVISOManager {
  virtual ~IGMM_LumaVISOManager() = default;
  virtual void SetPlayPosition(int64_t Position) = 0;
  virtual void SetStatus(TMediaStatus Status) = 0;
  virtual void IdleAction(QObject* Sender, int64_t IdleTime) = 0;
  virtual void Finished_Initialization() = 0;
  virtual void Before_ShutDown() = 0;
  virtual bool BeginGlobalFreezeScreenIfEnabled() = 0;
  // Fills the record; its GlobalDeviceSettings, when set, receives the global-device settings.
  virtual void GetSettings(TLumaVISOManagerSettings& Settings) = 0;
  virtual void SetSettings(const TLumaVISOManagerSettings& Settings) = 0;
  virtual void SaveValues(TSectionItemDatei& ProjektDatei) = 0;
  virtual void LoadValues(TSectionItemDatei& ProjektDatei) = 0;
  virtual bool FullScreen() const = 0;
  // Devices of an address 0..299; nullptr outside.
  virtual IGMM_ObjectDevice* GetLumaVISO_ObjectDevice(int32_t Address) = 0;
  virtual IGMM_Device* GetLumaVISO_MaskCoordsDevice(int32_t Address) = 0;
  virtual IGMM_ModifierDevice* GetLumaVISO_ModifierDevice(int32_t Address) = 0;
  virtual IGMM_SceneDevice* GetLumaVISO_SceneDevice(int32_t Address) = 0;
  virtual IGMM_Device* GetLumaVISO_DuzevDevice(int32_t Address) = 0;  // light
  virtual IGMM_Device* GetLumaVISO_FogDevice(int32_t Address) = 0;
  virtual IGMM_ObjectDevice* Actually_Selected_ObjectDevice() = 0;  // FActually_Selected_ObjectDevice
};

// TQMT_CaptureInputCommandsManager: created and freed, nothing else.
struct IGMM_CaptureInputCommandsManager {
  virtual ~IGMM_CaptureInputCommandsManager() = default;
};

// Makes the sub-managers in the transport's constructor; the transport owns what it returns.
// nullptr results are allowed (the transport then runs without that part).
struct IGMM_SubManagerFactory {
  virtual ~IGMM_SubManagerFactory() = default;
  virtual IGMM_AudioEngineManager* CreateAudioEngineManager() = 0;
  virtual IGMM_WaveMixer* CreateWaveMixer(IGMM_AudioEngineManager* AudioEngineManager) = 0;
  // EvEmergencyStop requests msStopped on the transport.
  virtual IGMM_PComManager* CreatePComManager(std::function<void()> EvEmergencyStop) = 0;
  virtual IGMM_ControlManager* CreateControlManager() = 0;
  virtual IGMM_DMXManager* CreateDMXManager() = 0;
  virtual IGMM_LumaVISOManager* CreateLumaVISOManager() = 0;
  virtual IGMM_CaptureInputCommandsManager* CreateCaptureInputCommandsManager() = 0;
  // The visual engine's check before the transport exists (may fill Message).
  virtual bool LumaVISOManager_CheckSystemSettings(QString& Message) = 0;
};
void SetGMMSubManagerFactory(IGMM_SubManagerFactory* Factory);
IGMM_SubManagerFactory* GMMSubManagerFactory();

// Makes the visual engine for the program's factory (the visual engine installs it).
struct IGMM_LumaVISOManagerFactory {
  virtual ~IGMM_LumaVISOManagerFactory() = default;
  virtual IGMM_LumaVISOManager* CreateLumaVISOManager() = 0;
  virtual bool CheckSystemSettings(QString& Message) = 0;
};
void SetGMMLumaVISOManagerFactory(IGMM_LumaVISOManagerFactory* Factory);
IGMM_LumaVISOManagerFactory* GMMLumaVISOManagerFactory();

// Makes the sound output and the mixer for the program's factory (the audio subsystem installs it).
struct IGMM_AudioOutputFactory {
  virtual ~IGMM_AudioOutputFactory() = default;
  virtual IGMM_AudioEngineManager* CreateAudioEngineManager() = 0;
  virtual IGMM_WaveMixer* CreateWaveMixer(IGMM_AudioEngineManager* AudioEngineManager) = 0;
};
void SetGMMAudioOutputFactory(IGMM_AudioOutputFactory* Factory);
IGMM_AudioOutputFactory* GMMAudioOutputFactory();

// Makes the projector and DMX managers for the program's factory (the devices install it).
struct IGMM_DevicesFactory {
  virtual ~IGMM_DevicesFactory() = default;
  virtual IGMM_PComManager* CreatePComManager(std::function<void()> EvEmergencyStop) = 0;
  virtual IGMM_DMXManager* CreateDMXManager() = 0;
};
void SetGMMDevicesFactory(IGMM_DevicesFactory* Factory);
IGMM_DevicesFactory* GMMDevicesFactory();

// ---- program-wide services ----

// TFormMehrspurEditor, the about box and the timed message box.
struct IGMM_MainWindow {
  virtual ~IGMM_MainWindow() = default;
  // Reads the transport's position (nested read of its position lock).
  virtual void UpdateInternalPlaybackPositionsFromGlobalMediaManager() = 0;
  virtual void DoIdleActionSynchronized() = 0;
  virtual QString InfoStr_CPUUsage() = 0;
  virtual QString InfoStr_HDUsage() = 0;
  virtual int32_t CPU_Total_Current() = 0;
  virtual bool CloseAccepted() = 0;
  virtual bool AboutBoxIsActuallyShowing() = 0;
  virtual void AboutBoxClose() = 0;
  virtual int32_t MessageBoxWithTimeOut(const QString& Text, const QString& Caption, int32_t Flags,
                                        int32_t TimeOutMS) = 0;
  virtual void HaltProgram(int32_t ExitCode) = 0;
};
void SetGMMMainWindowHook(IGMM_MainWindow* Hook);

// TQMT_D3D_Renderer, its current multi-head preset and the output window.
struct IGMM_Renderer {
  virtual ~IGMM_Renderer() = default;
  virtual bool GetWaitFor_UpdatedAndWaiting_Event() = 0;
  virtual void SlowSpeedRendering_Break() = 0;
  virtual bool AnyObjectLoadingOrBusy(int32_t WaitForLoaderTime, bool TrueAnyFalseOnlyIfFrameIsIncomplete,
                                      int32_t& NumBusy, int32_t& NumUnreadyOrAsyncForActualFrame) = 0;
  virtual void UpdateCurrentPresetLayout() = 0;  // the rendered preset's Update_Preset
  virtual void OutputWindowIdleAction() = 0;     // TFormLumaVISOOutput.IdleAction once
};
void SetGMMRendererHook(IGMM_Renderer* Hook);

// TGlobal_VideoObjectsManager.
struct IGMM_VideoObjectsManager {
  virtual ~IGMM_VideoObjectsManager() = default;
  virtual void IdleAction(QObject* Sender, int64_t IdleTime) = 0;
  // The clock time at which the next looping video (of that address, -1 any) ends, 0 when none;
  // EndPosition gets its end position when given.
  virtual int64_t CalcTimeUntilNextLoopVideoEndsMS(int32_t Address, bool FromCommandEnd, int64_t* EndPosition) = 0;
  virtual bool UpdatePlayersStreamingMediaData(int32_t Address) = 0;
  // Looks whether its players must load, reload or drop their sources.
  virtual void CheckVideos() {}
  // The pause (ms, -1..1000; -1 none) after each graph build, for the builders' serial gate.
  virtual int32_t SleepTime_VideoLoaderSerializer() { return StoredSleepTime_VideoLoaderSerializer(); }
  // "SleepTime_VideoLoaderSerializer" of "Global Settings" (default 100), kept within -1..1000.
  static int32_t StoredSleepTime_VideoLoaderSerializer();
  // Every playing video whose last graph used that video decoder (every one: empty) opens its
  // source again (new codec settings).
  virtual void ForceReload(const QString& /*UsedVideoCodec*/) {}
  // Adds Offset to every loop and playlist player's rate; the last player's new rate (1 without one).
  virtual double ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(double /*Offset*/) { return 1.0; }
  // A live-stream message the LAN group received. FromServer: over the client's connection to its
  // server; else from the identified client connection ClientID. True: checked and taken (from a
  // client: the server may pass it on to its other clients).
  virtual bool LiveStream_ProcessMessage(const QString& /*Text*/, bool /*FromServer*/, const QString& /*ClientID*/) {
    return false;
  }
};
void SetGMMVideoObjectsManagerHook(IGMM_VideoObjectsManager* Hook);

// TGlobal_streamingMEDIAObjectsManager and TQMT_AudioStreamReaderManager.
struct IGMM_MediaObjects {
  virtual ~IGMM_MediaObjects() = default;
  virtual void FreeReleasedStreamingMediaObjects(bool All) = 0;
  virtual void UnloadAllStreams() = 0;
};
void SetGMMMediaObjectsHook(IGMM_MediaObjects* Hook);

// TGlobalDevice_Manager.
struct IGMM_GlobalDevice_Manager {
  virtual ~IGMM_GlobalDevice_Manager() = default;
  virtual void Reset_Actuals(bool OnlyCommandrelated) = 0;
  virtual void Reset_NeedsDisplayStates() = 0;
};
void SetGMMGlobalDeviceManagerHook(IGMM_GlobalDevice_Manager* Hook);

// The LAN group: client and server frames and the connection manager.
struct IGMM_LANGroup {
  virtual ~IGMM_LANGroup() = default;
  // The three states answer on any thread.
  virtual bool Client_GetIsEnabled() = 0;
  virtual bool Client_GetIsIdentified() = 0;
  virtual bool Client_GetIsConnectedAndInSlaveMode() { return false; }
  virtual bool Server_GetIsEnabled() = 0;
  virtual void Send_CommandStrToClients(const QString& Text) = 0;
  virtual void Send_NewPlaybackStatus(TMediaStatus Status, bool UseStartSyncOffsetTime) = 0;
  virtual void Send_PlaybackRate(float Rate) = 0;
  virtual void Send_PlayPosition(int64_t Position) = 0;
  // To the server this client is identified with; any thread (queued to the main thread).
  virtual void Client_SendCommandString(const QString& /*Text*/) {}
  // TORV_LANConnectionManager.ExtractCommandString: true when "^" + Name is in Text; Parameter
  // gets the text after it up to the next U+FFFD (or the end).
  virtual bool ExtractCommandString(const QString& Name, const QString& Text, QString& Parameter);
};
void SetGMMLANGroupHook(IGMM_LANGroup* Hook);
// The connection manager's reading when no LAN group is installed.
bool GMM_ExtractCommandString(const QString& Name, const QString& Text, QString& Parameter);

// Drive queries of the file cache manager (TCachedFileAccessManager).
struct IGMM_DriveInfo {
  virtual ~IGMM_DriveInfo() = default;
  virtual int32_t GetDriveType(const QString& DriveRoot) = 0;
  virtual QString GetDriveDescription(const QString& DriveLetter, bool WithName) = 0;
};
// nullptr: every drive reads as type 1 ("no root directory"), the description as the root
// followed by " [not existing]".
void SetGMMDriveInfoHook(IGMM_DriveInfo* Hook);

// Process and main-thread priority (setpriority, best effort).
enum TGMMPriorityClass : int32_t { gpcIdle, gpcNormal, gpcHigh };
struct IGMM_ProcessPriority {
  virtual ~IGMM_ProcessPriority() = default;
  virtual TGMMPriorityClass GetPriorityClass() = 0;
  virtual bool SetPriorityClass(TGMMPriorityClass Class) = 0;
  virtual void SetMainThreadPriority(bool Highest) = 0;
};
// nullptr: the platform's own (getpriority/setpriority on this process).
void SetGMMProcessPriorityHook(IGMM_ProcessPriority* Hook);

// Whether the renderer can run here at all; Detail gets the reason for the log when not. The
// renderer's foundation answers; without an answer the visual engine's own check decides.
using TGMMGraphicsRuntimeCheck = bool (*)(QString& Detail);
void SetGMMGraphicsRuntimeCheck(TGMMGraphicsRuntimeCheck Check);
TGMMGraphicsRuntimeCheck GMMGraphicsRuntimeCheck();  // nullptr when absent

// The installed services; nullptr when absent.
IGMM_Timeline* GMMTimeline();
IGMM_MainWindow* GMMMainWindow();
IGMM_Renderer* GMMRenderer();
IGMM_VideoObjectsManager* GMMVideoObjectsManager();
IGMM_MediaObjects* GMMMediaObjects();
IGMM_GlobalDevice_Manager* GMMGlobalDeviceManager();
IGMM_LANGroup* GMMLANGroup();
IGMM_DriveInfo* GMMDriveInfo();       // never nullptr
IGMM_ProcessPriority* GMMProcessPriority();  // never nullptr

// The LAN-group server's sends belong to the server edition only.
bool GMM_IsServerEdition();
