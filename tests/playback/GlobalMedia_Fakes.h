/*
 * Lets a test drive TGlobalMediaManager step by step and read back what it asked of its
 * surroundings. Build() resets the clock, the call list and the log, registers the fakes through
 * the hook setters and then constructs the transport. From there a test sets plain fields of a
 * fake to choose an outcome, and reads its counters or g_Calls to see the effect. Clock, call
 * list, log capture and hooks are process-wide, so one fixture at a time can use them, and
 * TearDownTransport() must take the hooks out again before the fakes die.
 */
#pragma once
// Fakes of the services the transport calls, a hand-stepped program clock and a fixture that
// builds a transport (timer loop stepped by hand) with a bound project. Each fake writes the
// calls that matter into one shared call list, so tests can check their order across parts.

#include "common/LogCapture.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Threads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "playback/Global_StartupManager.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace gmmtest {

// ---- clock and records ----

inline std::atomic<int64_t> g_Now{100'000};
// A plain function, so its address can be handed to SetGlobalMediaManagerClock. Time stands still
// between Advance() calls: two idle passes without one see the same millisecond.
inline int64_t FakeClock() { return g_Now.load(); }
// After Build() the clock reads 100'000, so Advance(250) makes it 100'250. The atomic add lets
// another thread read the clock meanwhile.
inline void Advance(int64_t MS) { g_Now += MS; }

// Guards g_Calls, because calls may be recorded from more than one thread. The mutex is not
// recursive, so none of the helpers below may call another while holding it. Code that reads
// g_Calls directly bypasses it and needs all recording threads to be quiet.
inline std::mutex g_CallsLock;
inline QStringList g_Calls;
inline void Record(const QString& Call) {
  std::scoped_lock lock(g_CallsLock);
  g_Calls << Call;
}
// Returns a copy in recording order, so the result can be compared without holding the lock.
inline QStringList CallsStartingWith(const QString& Prefix) {
  std::scoped_lock lock(g_CallsLock);
  QStringList out;
  for (const QString& c : g_Calls)
    if (c.startsWith(Prefix)) out << c;
  return out;
}
// Matches the whole text, arguments included: "Mixer.Position(0)" does not count a call recorded
// as "Mixer.Position(60000000)". Use CallsStartingWith() when the argument does not matter.
inline int CountCalls(const QString& Call) {
  std::scoped_lock lock(g_CallsLock);
  return int(g_Calls.count(Call));
}
inline void ClearCalls() {
  std::scoped_lock lock(g_CallsLock);
  g_Calls.clear();
}

// The log of the running test, captured from the fixture's set-up to its tear-down.
inline std::optional<lvtest::TLogCapture> g_Log;
// Gives 0 when no capture is active, so an expected count of 0 also passes outside the span from
// Build() to TearDown().
inline int CountLog(const QString& Text) { return g_Log ? int(g_Log->Texts().count(Text)) : 0; }
inline bool LogContains(const QString& Fragment) { return g_Log && g_Log->Contains(Fragment); }

inline QString S(TMediaStatus Status) { return MediaStatusName(Status); }

// ---- sub-managers ----

struct FakeAudioEngine : IGMM_AudioEngineManager {
  // The ids differ from their indices on purpose of the lookup: index 0 gives 3 and index 1 gives
  // 7, so code that mixes up index and id gets a visibly different number. The lookup has no range
  // check; the index must lie below AudioDevicesCount().
  std::vector<int32_t> DevIDs{3, 7};
  void Finished_Initialization() override { Record(QStringLiteral("Audio.Finished")); }
  void IdleAction(QObject*, int64_t) override { Record(QStringLiteral("Audio.Idle")); }
  void DeInitializeXAudio2() override { Record(QStringLiteral("Audio.DeInit")); }
  int32_t AudioDevicesCount() const override { return int32_t(DevIDs.size()); }
  int32_t WavePlayer_ActualDevID(int32_t I) const override { return DevIDs[size_t(I)]; }
};

struct FakeWaveMixer : IGMM_WaveMixer {
  bool RateOK = false;  // the PC clock serves unless a test lets the mixer accept the rate
  bool FailStart = false;
  bool FailPause = false;  // no device: even the preparation fails
  // Wanted holds the last requested status and Reached the one the mixer got to. They differ after
  // a simulated failure, which is how a test produces a mixer that was told to play but stands
  // still.
  TMediaStatus Wanted = msStopped;
  TMediaStatus Reached = msStopped;
  double Rate = 1.0;
  int64_t Position = 0;
  int32_t Vol = 50;
  int UpdateCalls = 0;
  TWaveMixerSettings FSettings;
  bool PlaybackRate_Set_OK() const override { return RateOK; }
  int64_t PlayPosition() override { return Position; }
  void SetPlayPosition(int64_t P) override {
    Position = P;
    Record(QStringLiteral("Mixer.Position(%1)").arg(P));
  }
  // Counts the call but does not move the position. The mixer's time passes when a test writes
  // Position.
  int64_t UpdatePlayposition() override {
    ++UpdateCalls;
    return Position;
  }
  void SetStatus(TMediaStatus St) override {
    Wanted = St;
    // With FailStart, msPlaying ends in msStopped while a pause still succeeds. With FailPause,
    // each status other than msStopped ends in msStopped, playing included. The request is
    // recorded either way, so the call list shows what was asked for, not what was reached.
    Reached = ((St == msPlaying && FailStart) || (St != msStopped && FailPause)) ? msStopped : St;
    Record(QStringLiteral("Mixer.Status(") + S(St) + QLatin1Char(')'));
  }
  TMediaStatus Status_Set() const override { return Reached; }
  TMediaStatus Status_Wanted() const override { return Wanted; }
  // Stores the rate even while RateOK is false; acceptance is reported separately by
  // PlaybackRate_Set_OK().
  void SetPlaybackRate(double R) override {
    Rate = R;
    Record(QStringLiteral("Mixer.Rate(%1)").arg(R));
  }
  double PlaybackRate() const override { return Rate; }
  void ReleaseSoundDevices() override { Record(QStringLiteral("Mixer.Release")); }
  void CheckInitialize() override { Record(QStringLiteral("Mixer.CheckInitialize")); }
  void IdleAction(int64_t) override { Record(QStringLiteral("Mixer.Idle")); }
  void CalcGetPlayPositionFrequency() override {}
  void ForceStreamsUpdate() override { Record(QStringLiteral("Mixer.StreamsUpdate")); }
  const TWaveMixerSettings& Settings() const override { return FSettings; }
  void SetSettings(const TWaveMixerSettings& V) override {
    FSettings = V;
    Record(QStringLiteral("Mixer.SetSettings"));
  }
  void SaveValues(TSectionItemDatei&) override {}
  void LoadValues(TSectionItemDatei&) override {}
  int32_t Volume() const override { return Vol; }
  // Clamps to 0..100, so SetVolume(150) reads back as 100.
  void SetVolume(int32_t V) override { Vol = std::clamp(V, 0, 100); }
};

struct FakePCom : IGMM_PComManager {
  TPCOMManagerSettings FSettings;
  TPCOMManagerSettings Settings() const override { return FSettings; }
  void SetSettings(const TPCOMManagerSettings& V) override {
    FSettings = V;
    Record(QStringLiteral("PCOM.SetSettings"));
  }
  // A bool passed to arg() is written as a number, so the recorded text is "PCOM.Outputs(1)" or
  // "PCOM.Outputs(0)". Expected strings in tests must use that form.
  void SetOutputDevicesEnabled(bool E) override { Record(QStringLiteral("PCOM.Outputs(%1)").arg(E)); }
};

struct FakeDMX : IGMM_DMXManager {
  TDMXManagerSettings FSettings;
  TDMXManagerSettings Settings() const override { return FSettings; }
  void SetSettings(const TDMXManagerSettings& V) override {
    FSettings = V;
    Record(QStringLiteral("DMX.SetSettings"));
  }
  void SetOutputDevicesEnabled(bool E) override { Record(QStringLiteral("DMX.Outputs(%1)").arg(E)); }
};

struct FakeControlManager : IGMM_ControlManager {
  TControlManagerSettings FSettings;
  TControlManagerSettings Settings() const override { return FSettings; }
  void SetSettings(const TControlManagerSettings& V) override {
    FSettings = V;
    Record(QStringLiteral("Control.SetSettings"));
  }
  void SaveValues(TSectionItemDatei&) override {}
  void LoadValues(TSectionItemDatei&) override {}
  bool LastCommandFound_Execute_OnJumpHereExecuteCommand() override {
    Record(QStringLiteral("Control.OnJumpHere"));
    return false;
  }
};

struct FakeLoadCommand : IGMM_LoadObjectCommand {
  QString File;
  int Reloads = 0;
  // An exact, case-sensitive comparison without path clean-up: "/shows/a.png" and "/shows/A.png"
  // count as different files.
  bool IsFileUsed(const QString& F) override { return F == File; }
  void UsedFilesWereUpdated() override { ++Reloads; }
};

// One device of each kind; the object and modifier forms carry their extra operations.
struct FakeDevice : IGMM_ObjectDevice {
  // One struct serves objects, masks, lights and fogs. FakeLumaVISO's constructor fills in the
  // kind, which becomes the prefix of the recorded call, as in "Mask.Update_Device".
  QString Kind;
  int32_t Address = 0;
  int UpdateDeviceCalls = 0;
  int UpdateObjectCalls = 0;
  int UpdateImageCalls = 0;
  bool Raise = false;
  FakeLoadCommand* Command = nullptr;
  // Records for address 0 alone. A refresh walks many addresses, and without this filter the order
  // of the steps within one address would be hard to read from the list. The counters below work
  // at each address, so tests on other addresses use those.
  void Note(const QString& Op) {
    if (Address == 0) Record(Kind + QLatin1Char('.') + Op);
  }
  void Reset_StatusCalledForThisFrame() override { Note(QStringLiteral("Guard")); }
  void SetNeedsUpdate_Device(bool) override {}
  void SetNeedsUpdate_Object(bool) override {}
  void Update_Device(int64_t) override {
    // Thrown before the counter and the record, so a failed update leaves no trace in either.
    if (Raise) throw std::runtime_error("device failed");
    ++UpdateDeviceCalls;
    Note(QStringLiteral("Update_Device"));
  }
  void Reset_Status(bool) override { Note(QStringLiteral("Reset_Status")); }
  void Reset_Actuals(bool) override { Note(QStringLiteral("Reset_Actuals")); }
  void SetNeedsUpdate_SetParameters(bool) override {}
  void SetNeedsUpdate_CompleteStatus(bool) override {}
  void Update_Object(int64_t) override {
    ++UpdateObjectCalls;
    Note(QStringLiteral("Update_Object"));
  }
  void Update_DeviceBasics(int64_t) override { Note(QStringLiteral("Update_DeviceBasics")); }
  void Update_Image(int64_t, bool) override {
    ++UpdateImageCalls;
    Note(QStringLiteral("Update_Image"));
  }
  IGMM_LoadObjectCommand* Actual_LoadObjectCommand() override { return Command; }
};

struct FakeModifier : IGMM_ModifierDevice {
  int32_t Address = 0;
  // Counted at each address and not written to the call list, so an image refresh does not show up
  // in order checks.
  int ImageFileCalls = 0;
  FakeLoadCommand* Command = nullptr;
  void Reset_StatusCalledForThisFrame() override {}
  void SetNeedsUpdate_Device(bool) override {}
  void SetNeedsUpdate_Object(bool) override {}
  void Update_Device(int64_t) override {
    if (Address == 0) Record(QStringLiteral("Modifier.Update_Device"));
  }
  void Update_ModifierImageFile(int64_t, bool) override { ++ImageFileCalls; }
  IGMM_LoadObjectCommand* Actual_ModifierLoadImageCommand() override { return Command; }
};

struct FakeScene : IGMM_SceneDevice {
  int32_t Address = 0;
  void Reset_StatusCalledForThisFrame() override {}
  void SetNeedsUpdate_Device(bool) override {}
  void SetNeedsUpdate_Object(bool) override {}
  // Recorded at each address and under its own text, so a caller that picks this overload instead
  // of the one with the flag shows up in an order check.
  void Update_Device(int64_t) override { Record(QStringLiteral("Scene.Update_Device(one argument)")); }
  void Update_Device(int64_t, bool Flag) override {
    if (Address == 0) Record(QStringLiteral("Scene.Update_Device(%1)").arg(Flag));
  }
};

struct FakeLumaVISO : IGMM_LumaVISOManager {
  // Numbers the devices and names their kinds before any is handed out, since Note() depends on
  // both. The four lists of the inner loop share one element type; modifiers and scenes have their
  // own types and are numbered separately.
  FakeLumaVISO() {
    for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
      for (auto* list : {&Objects, &Masks, &Lights, &Fogs}) {
        list->at(size_t(a)).Address = a;
      }
      Objects[size_t(a)].Kind = QStringLiteral("Object");
      Masks[size_t(a)].Kind = QStringLiteral("Mask");
      Lights[size_t(a)].Kind = QStringLiteral("Light");
      Fogs[size_t(a)].Kind = QStringLiteral("Fog");
      Modifiers[size_t(a)].Address = a;
      Scenes[size_t(a)].Address = a;
    }
  }
  // Set to false, this makes each device getter return null, the selected object device included,
  // because they all go through At().
  bool WithDevices = true;
  bool Full = false;
  int64_t Position = -1;
  TMediaStatus St = msStopped;
  TLumaVISOManagerSettings Applied;
  std::array<FakeDevice, LumaVISO_NumAddresses> Objects, Masks, Lights, Fogs;
  std::array<FakeModifier, LumaVISO_NumAddresses> Modifiers;
  std::array<FakeScene, LumaVISO_NumAddresses> Scenes;
  void SetPlayPosition(int64_t P) override {
    Position = P;
    Record(QStringLiteral("Visual.Position(%1)").arg(P));
  }
  void SetStatus(TMediaStatus V) override {
    St = V;
    Record(QStringLiteral("Visual.Status(") + S(V) + QLatin1Char(')'));
  }
  void IdleAction(QObject*, int64_t) override { Record(QStringLiteral("Visual.Idle")); }
  void Finished_Initialization() override { Record(QStringLiteral("Visual.Finished")); }
  void Before_ShutDown() override { Record(QStringLiteral("Visual.BeforeShutDown")); }
  bool BeginGlobalFreezeScreenIfEnabled() override {
    Record(QStringLiteral("Visual.Freeze"));
    return false;
  }
  void GetSettings(TLumaVISOManagerSettings& V) override {
    // The caller's pointer is kept across the assignment. Applied holds null there, so a plain
    // copy would wipe the pointer the caller passed in.
    TLumaVISO_GlobalDeviceSettings* global = V.GlobalDeviceSettings;
    V = Applied;
    V.GlobalDeviceSettings = global;
  }
  void SetSettings(const TLumaVISOManagerSettings& V) override {
    Applied = V;
    // The pointed-to structure belongs to the caller and may be gone later, so the pointer is
    // dropped. What it pointed to is not stored, and a test cannot read it back from Applied.
    Applied.GlobalDeviceSettings = nullptr;
    Record(QStringLiteral("Visual.SetSettings"));
  }
  void SaveValues(TSectionItemDatei&) override {}
  void LoadValues(TSectionItemDatei&) override {}
  bool FullScreen() const override { return Full; }
  // Gives null for an address outside 0..LumaVISO_NumAddresses-1. The sign test has to come before
  // the cast: -1 as size_t would be a huge index. The lists are held by value, so a returned
  // pointer stays valid as long as this manager lives.
  template <typename T>
  T* At(std::array<T, LumaVISO_NumAddresses>& List, int32_t A) {
    return WithDevices && A >= 0 && A < LumaVISO_NumAddresses ? &List[size_t(A)] : nullptr;
  }
  IGMM_ObjectDevice* GetLumaVISO_ObjectDevice(int32_t A) override { return At(Objects, A); }
  IGMM_Device* GetLumaVISO_MaskCoordsDevice(int32_t A) override { return At(Masks, A); }
  IGMM_ModifierDevice* GetLumaVISO_ModifierDevice(int32_t A) override { return At(Modifiers, A); }
  IGMM_SceneDevice* GetLumaVISO_SceneDevice(int32_t A) override { return At(Scenes, A); }
  IGMM_Device* GetLumaVISO_DuzevDevice(int32_t A) override { return At(Lights, A); }
  IGMM_Device* GetLumaVISO_FogDevice(int32_t A) override { return At(Fogs, A); }
  // The selection is fixed at address 7, so tests can compare the remembered device by pointer.
  IGMM_ObjectDevice* Actually_Selected_ObjectDevice() override { return At(Objects, 7); }
};

// Needs no overrides; it gives the factory an object to return.
struct FakeCapture : IGMM_CaptureInputCommandsManager {};

// Keeps pointers to what it made; the transport owns and frees them.
struct FakeFactory : IGMM_SubManagerFactory {
  // Set to false before Build() to get a transport without a mixer. The Mixer pointer is then
  // null, and the fixture's Mixer() must not be called.
  bool MakeMixer = true;
  bool SystemUsable = true;
  FakeAudioEngine* Audio = nullptr;
  FakeWaveMixer* Mixer = nullptr;
  FakePCom* PCom = nullptr;
  FakeDMX* DMX = nullptr;
  FakeControlManager* Control = nullptr;
  FakeLumaVISO* Visual = nullptr;
  // The callback handed over with the PCom manager. A test calls it to trigger the stop from
  // outside, which must happen while the transport still exists.
  std::function<void()> EmergencyStop;
  IGMM_AudioEngineManager* CreateAudioEngineManager() override { return Audio = new FakeAudioEngine(); }
  IGMM_WaveMixer* CreateWaveMixer(IGMM_AudioEngineManager*) override {
    // Both branches assign the pointer, so a mixer made for an earlier transport is not left
    // behind when this one gets none.
    return MakeMixer ? (Mixer = new FakeWaveMixer()) : (Mixer = nullptr);
  }
  IGMM_PComManager* CreatePComManager(std::function<void()> Stop) override {
    EmergencyStop = std::move(Stop);
    return PCom = new FakePCom();
  }
  IGMM_ControlManager* CreateControlManager() override { return Control = new FakeControlManager(); }
  IGMM_DMXManager* CreateDMXManager() override { return DMX = new FakeDMX(); }
  IGMM_LumaVISOManager* CreateLumaVISOManager() override { return Visual = new FakeLumaVISO(); }
  IGMM_CaptureInputCommandsManager* CreateCaptureInputCommandsManager() override { return new FakeCapture(); }
  bool LumaVISOManager_CheckSystemSettings(QString& Message) override {
    // Message is written on refusal only; on success the caller's text stays as it was.
    if (!SystemUsable) Message = QStringLiteral("no usable display");
    return SystemUsable;
  }
};

// ---- program-wide services ----

struct FakeMainWindow : IGMM_MainWindow {
  int IdleSteps = 0;
  bool AboutShowing = true;
  bool Closed = false;
  // -1 means no halt was requested, which keeps an exit code of 0 distinguishable.
  int Halted = -1;
  QString BoxText;
  void UpdateInternalPlaybackPositionsFromGlobalMediaManager() override { Record(QStringLiteral("Main.UpdatePositions")); }
  void DoIdleActionSynchronized() override { ++IdleSteps; }
  QString InfoStr_CPUUsage() override { return QStringLiteral("CPU 12%"); }
  QString InfoStr_HDUsage() override { return QStringLiteral("HD 3%"); }
  int32_t CPU_Total_Current() override { return 12; }
  bool CloseAccepted() override { return Closed; }
  bool AboutBoxIsActuallyShowing() override { return AboutShowing; }
  void AboutBoxClose() override {
    AboutShowing = false;
    Record(QStringLiteral("Main.AboutClose"));
  }
  // Returns 1 at once without showing or waiting. BoxText keeps the text of the latest box only.
  int32_t MessageBoxWithTimeOut(const QString& Text, const QString&, int32_t, int32_t) override {
    BoxText = Text;
    return 1;
  }
  // Notes the code and returns, so the caller runs on past this call and the test can go on
  // checking.
  void HaltProgram(int32_t Code) override { Halted = Code; }
};

struct FakeRenderer : IGMM_Renderer {
  // Atomic so that a test can switch it while another thread is asking.
  std::atomic<bool> Stepping{false};
  bool Busy = false;
  bool GetWaitFor_UpdatedAndWaiting_Event() override { return Stepping.load(); }
  void SlowSpeedRendering_Break() override { Record(QStringLiteral("Renderer.Break")); }
  // Writes both counts on each call: one busy object while Busy is set, otherwise none, and no
  // unready ones.
  bool AnyObjectLoadingOrBusy(int32_t, bool, int32_t& NumBusy, int32_t& NumUnready) override {
    NumBusy = Busy ? 1 : 0;
    NumUnready = 0;
    return Busy;
  }
  void UpdateCurrentPresetLayout() override { Record(QStringLiteral("Renderer.Preset")); }
  void OutputWindowIdleAction() override { Record(QStringLiteral("Renderer.OutputIdle")); }
};

struct FakeVideo : IGMM_VideoObjectsManager {
  int64_t LoopEndsAt = 0;        // clock ms, 0 = no looping video
  int64_t LoopEndPosition = -1;  // position
  void IdleAction(QObject*, int64_t) override { Record(QStringLiteral("Video.Idle")); }
  // Hands back LoopEndsAt unchanged, not the difference to the clock: at 100'000 with LoopEndsAt
  // 100'500 the caller gets 100'500. EndPosition may be null.
  int64_t CalcTimeUntilNextLoopVideoEndsMS(int32_t, bool, int64_t* EndPosition) override {
    if (EndPosition) *EndPosition = LoopEndPosition;
    return LoopEndsAt;
  }
  bool UpdatePlayersStreamingMediaData(int32_t A) override {
    Record(QStringLiteral("Video.UpdateMedia(%1)").arg(A));
    return false;
  }
};

struct FakeMedia : IGMM_MediaObjects {
  void FreeReleasedStreamingMediaObjects(bool All) override { Record(QStringLiteral("Media.FreeReleased(%1)").arg(All)); }
  void UnloadAllStreams() override { Record(QStringLiteral("Media.UnloadAllStreams")); }
};

struct FakeLAN : IGMM_LANGroup {
  bool ClientEnabled = false;
  bool Identified = false;
  bool ServerEnabled = true;
  // Command strings are kept here and not in the shared list, so their order relative to other
  // calls cannot be checked.
  QStringList Sent;
  bool Client_GetIsEnabled() override { return ClientEnabled; }
  bool Client_GetIsIdentified() override { return Identified; }
  bool Server_GetIsEnabled() override { return ServerEnabled; }
  void Send_CommandStrToClients(const QString& T) override { Sent << T; }
  void Send_NewPlaybackStatus(TMediaStatus St, bool) override { Record(QStringLiteral("LAN.Status(") + S(St) + QLatin1Char(')')); }
  void Send_PlaybackRate(float R) override { Record(QStringLiteral("LAN.Rate(%1)").arg(double(R))); }
  void Send_PlayPosition(int64_t P) override { Record(QStringLiteral("LAN.Position(%1)").arg(P)); }
};

struct FakePriority : IGMM_ProcessPriority {
  TGMMPriorityClass Class = gpcNormal;
  bool Refuse = false;
  TGMMPriorityClass GetPriorityClass() override { return Class; }
  bool SetPriorityClass(TGMMPriorityClass C) override {
    // Recorded before the refusal, so a test sees the attempt even when Class keeps its old value.
    Record(QStringLiteral("Priority.Set(%1)").arg(int(C)));
    if (Refuse) return false;
    Class = C;
    return true;
  }
  void SetMainThreadPriority(bool Highest) override { Record(QStringLiteral("Priority.MainThread(%1)").arg(Highest)); }
};

// ---- the bound project ----

struct FakeStore : IGMM_CommandListManager {
  int IdleCalls = 0;
  bool Raise = false;
  std::vector<std::pair<int32_t, IGMM_SpurControlClass*>> Selected;
  void IdleAction(int64_t) override {
    // Counted before the throw, so a test can tell that a failing idle pass did reach the store.
    ++IdleCalls;
    if (Raise) throw std::runtime_error("store idle failed");
  }
  bool Enter_CS_CommandListManager(bool, int32_t&, uint32_t) override { return true; }
  void Leave_CS_CommandListManager(bool, int32_t&) override {}
  int32_t GetSelectedCommandsCount() override { return int32_t(Selected.size()); }
  bool GetSelectedCommand(int32_t I, int32_t& Address, IGMM_SpurControlClass*& Cls) override {
    Address = Selected[size_t(I)].first;
    Cls = Selected[size_t(I)].second;
    return true;
  }
};

struct FakeProject : IGMM_MehrSpurProjekt {
  // Positions and lengths count 100 ns steps: 3600 s times 10'000'000 gives this value, and
  // 60'000'000 is 6 s. The clock, by contrast, counts milliseconds.
  int64_t Length = 36'000'000'000;  // one hour
  bool Dirty = false;
  bool LoadingCommands = false;
  QString Name = QStringLiteral("show.orv");
  FakeStore Store;
  int64_t ProjektLength() const override { return Length; }
  void SetProjektLength(int64_t V) override { Length = V; }
  bool FileDirty() const override { return Dirty; }
  void SetFileDirty(bool V) override { Dirty = V; }
  QString ProjektDateiName() const override { return Name; }
  bool IsLoadingCommands() const override { return LoadingCommands; }
  IGMM_CommandListManager* CommandListManager() override { return &Store; }
};

// Holds its project by value, so both die together. A control local to a test body has to be
// unbound before the body ends, because the transport is destroyed later, in TearDown().
struct FakeControl : IGMM_MehrSpurControl {
  FakeProject Project;
  int64_t FLocator = 0;
  int32_t Mode = 1;  // SBM_Normal
  TCustomProjektSettingsClass* Settings = nullptr;
  IGMM_ObjectDevice* Remembered = nullptr;
  IGMM_MehrSpurProjekt* MehrSpurProjekt() override { return &Project; }
  int64_t Locator() const override { return FLocator; }
  void SetLocator(int64_t P) override {
    FLocator = P;
    Record(QStringLiteral("Timeline.Locator(%1)").arg(P));
  }
  int32_t SpurBearbeitungsModus() const override { return Mode; }
  void SetSpurBearbeitungsModus(int32_t M) override {
    Mode = M;
    // Mode 0 turns presentation mode on and each other value turns it off. The null check covers
    // calls made while no transport exists. Writing Mode directly skips this notification, which
    // suits a control that is not bound yet.
    if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) gmm->SetPresentationMode(M == 0);
  }
  TCustomProjektSettingsClass* ProjektSettings() override { return Settings; }
  void SetMerker_Actually_Selected_ObjectDevice(IGMM_ObjectDevice* D) override { Remembered = D; }
};

// ---- fixture ----

// A transport with fake sub-managers and services, its timer loop stepped by hand, the program
// running and started, and a project bound. The PC clock times the position (sync mode PC
// clock) unless a test switches it.
class GlobalMediaTest : public testing::Test {
 protected:
  void SetUp() override { Build(true); }
  void TearDown() override {
    TearDownTransport();
    // Released after the transport, so messages logged during its destruction are still captured.
    g_Log.reset();
  }

  // Pass false to get a transport without a project. The order matters: clock, edition, program
  // flags and hooks have to be in place before the constructor runs, so that it and the calls
  // after it meet the fakes.
  void Build(bool BindProject) {
    g_Now = 100'000;
    ClearCalls();
    g_Log.emplace();
    SetGlobalMediaManagerClock(&FakeClock);
    SetEdition(TEdition::Server);
    ProgramClosing = false;
    ProgramNotRunning = false;
    ProgramStarted = true;
    SetGMMSubManagerFactory(&Factory);
    SetGMMMainWindowHook(&Main);
    SetGMMRendererHook(&Renderer);
    SetGMMVideoObjectsManagerHook(&Video);
    SetGMMMediaObjectsHook(&Media);
    SetGMMLANGroupHook(&LAN);
    SetGMMProcessPriorityHook(&Priority);
    // Cleared so that nothing reaches an earlier transport through the global while the new one is
    // being constructed.
    GlobalMediaManager = nullptr;
    T = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = T.get();
    T->SetSyncMode(SyncTo_PCClock);
    if (BindProject) T->AssignMehrSpurControl(&Control);
    // Drops what construction and binding recorded, so the test body starts with an empty list.
    // Counters inside the fakes and the captured log are not reset by this.
    ClearCalls();
  }

  void TearDownTransport() {
    // Test callbacks capture locals of the test body; the destructor's stop must not call them.
    if (T) T->SetOnStatusChanged({});
    // Destroyed while the hooks are still registered, because the destructor's stop can call into
    // the fakes. Afterwards the raw pointers in Factory dangle.
    T.reset();
    GlobalMediaManager = nullptr;
    SetGMMSubManagerFactory(nullptr);
    SetGMMMainWindowHook(nullptr);
    SetGMMRendererHook(nullptr);
    SetGMMVideoObjectsManagerHook(nullptr);
    SetGMMMediaObjectsHook(nullptr);
    SetGMMLANGroupHook(nullptr);
    // Build() does not register this hook, nor the drive-info and device-manager ones below. Tests
    // may point them at local objects, and clearing them here also covers a test that returns
    // early.
    SetGMMTimelineHook(nullptr);
    SetGMMProcessPriorityHook(nullptr);
    SetGMMDriveInfoHook(nullptr);
    SetGMMGlobalDeviceManagerHook(nullptr);
    SetGlobalMediaManagerClock(nullptr);
    // Leaves the flags as for a program that is not running, so a later test without this fixture
    // does not find a started one.
    ProgramNotRunning = true;
    ProgramStarted = false;
    ProgramClosing = false;
    SetEdition(TEdition::Server);
  }

  // Starts playing at the current position.
  void Play() {
    T->SetStatus(msPlaying);
    // A failed ASSERT leaves this helper only; the calling test body continues.
    ASSERT_EQ(T->Status(), msPlaying);
  }
  // One idle pass at the current clock.
  void Idle() { T->IdleAction(nullptr, g_Now.load()); }

  // Valid between Build() and TearDownTransport(), and only if the factory made a mixer.
  FakeWaveMixer& Mixer() { return *Factory.Mixer; }
  FakeLumaVISO& Visual() { return *Factory.Visual; }

  FakeFactory Factory;
  FakeMainWindow Main;
  FakeRenderer Renderer;
  FakeVideo Video;
  FakeMedia Media;
  FakeLAN LAN;
  FakePriority Priority;
  FakeControl Control;
  // Declared last and therefore destroyed first, so the fakes above outlive the transport even
  // without the explicit reset.
  std::unique_ptr<TGlobalMediaManager> T;
};

}  // namespace gmmtest
