/*
 * Holds the playback state that the rest of the program asks for, largely through small inline
 * getters over private fields. While playing, GetPlayPosition computes the position from the audio
 * mixer or from a base pair (position and clock time); otherwise it hands out the stored value. A
 * jump through SetPlayPosition freezes that reading, moves the mixer, the locator and the video
 * side, and can arm a delayed start. Fields shared between threads are atomics or sit behind
 * recursive locks, while plain ones rely on the main-thread rule. The scope class at the end pairs
 * each successful entry of the playback lock with one leave.
 */
#pragma once
// TGlobalMediaManager: the one transport of the program. It owns the play position (int64_t,
// 100 ns units) and the play status, the playback rate with its fades, time-code chasing,
// delayed starts, schedule events and live clocks, the project's transport settings, the
// playback lock and the device refresh. Its 1 ms timer thread queues the main thread's idle
// step, which the main window's idle chain runs.
//
// Threads: GetPlayPosition and the schedule waits are for any thread; everything else runs on
// the main thread. Lock order: CS_GlobalMediaManager before CS_GetPlayPosition.

#include "core/Global_SyncThreadAccessManager.h"
#include "core/Versions_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Types.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QListWidget;
class QObject;
class TLiveClockStream;
class TLiveClockStreamManager;
class TProjektSettingsClass;
class TSectionItemDatei;
class TTimeSheduleEvent;

class TGlobalMediaManager {
 public:
  using TNotifyEvent = std::function<void(TGlobalMediaManager* Sender)>;

  // StartTimerThread false leaves the timer loop to the caller (TimerThread_Pass), so that
  // tests step it by hand.
  explicit TGlobalMediaManager(bool Call_Finished_Initialization, bool StartTimerThread = true);
  ~TGlobalMediaManager();
  // Mutexes and a std::thread cannot be copied, and listeners receive a pointer to this object as
  // Sender, so a copy would have no sound meaning.
  TGlobalMediaManager(const TGlobalMediaManager&) = delete;
  TGlobalMediaManager& operator=(const TGlobalMediaManager&) = delete;

  // ---- construction, timer thread and idle step ----
  void Finished_Initialization();
  // One pass of the timer loop after its 1 ms sleep (timer thread).
  void TimerThread_Pass();
  void QueuedIdleStep();
  void IdleAction(QObject* Sender, int64_t IdleTime);
  void IdleActionDone();
  void Before_ShutDown();
  static bool CheckSystemSettings(bool HaltIfUnusable);

  bool HasFinished_Initialization() const { return FInitialized.load(); }
  bool ThreadRunning() const { return FThreadRunning.load(); }
  bool TimerThreadRunning() const { return FTimerThreadRunning.load(); }
  uint32_t TimerThreadID() const { return FTimerThreadID.load(); }
  // Set when the timer thread has ended.
  TSyncEvent& Execute_Finished_Event() { return FExecute_Finished_Event; }
  uint32_t GlobalTimerRes() const { return FGlobalTimerRes; }

  int32_t QueueIdleAction_FreqeqncyMS() const { return FQueueIdleAction_FreqeqncyMS.load(); }
  void SetQueueIdleAction_FreqeqncyMS(int32_t Value);
  // Despite the name this is an interval in milliseconds, not a rate: a larger value means fewer
  // updates. UpdatePlayPosition compares it with the clock time since the last update and uses at
  // most 500, so a setting of 2,000 acts like 500.
  int32_t UpdatePlayback_FreqeqncyMS() const { return FUpdatePlayback_FreqeqncyMS.load(); }
  void SetUpdatePlayback_FreqeqncyMS(int32_t Value);

  bool OutputDevicesEnabled() const { return false; }
  void SetOutputDevicesEnabled(bool) {}

  // The sub-manager pointers start out null and are handed out as they are, so callers have to
  // test them before use, as MixerClockServes does with the mixer.
  IGMM_WaveMixer* WaveMixer() const { return FWaveMixer; }
  IGMM_AudioEngineManager* AudioEngineManager() const { return FAudioEngineManager; }
  IGMM_PComManager* PComManager() const { return FPComManager; }
  IGMM_ControlManager* ControlManager() const { return FControlManager; }
  IGMM_LumaVISOManager* LumaVISOManager() const { return FLumaVISOManager; }
  IGMM_DMXManager* DMXManager() const { return FDMXManager; }
  TLiveClockStreamManager* LiveClockStreamManager() const { return FLiveClockStreamManager; }
  IGMM_CaptureInputCommandsManager* CaptureInputCommandsManager() const { return FCaptureInputCommandsManager; }
  TLiveClockStream* LiveClockStream_Master() const;

  // ---- clock and play position ----
  int64_t GetPlayPosition();
  // A negative position counts as 0. A call made while another jump is still running is dropped
  // without any sign to the caller, so do not rely on the position having changed after calling
  // this from inside a jump's listener.
  void SetPlayPosition(int64_t Position);
  int64_t GetPlayPositionMS();
  void UpdatePlayPosition(bool ForcedUpdate);
  bool ReadCachedPlayPosition();
  // True freezes the clock: GetPlayPosition then returns the stored position even while playing.
  // Whoever sets it has to set it back to false, or the position stops advancing.
  void SetReadCachedPlayPosition(bool Value);
  bool IsOnline_SoundSystem() const { return FIsOnline_SoundSystem.load(); }
  // Going from offline to online repeats a position above 0 as a real jump, with the same effect
  // on running playback as other jumps; a call with the unchanged value does nothing.
  void SetIsOnline_SoundSystem(bool Value);
  bool IsOnline_LumaVISOManager() const { return FIsOnline_LumaVISOManager; }
  void SetIsOnline_LumaVISOManager(bool Value) { FIsOnline_LumaVISOManager = Value; }
  // Position units per second (10,000,000), not an audio sample rate; the mixer's own rate comes
  // from its Settings and is used by the WaveMixerSample conversions.
  int32_t SampleRate() const { return FSampleRateForSecond; }
  int32_t SampleRateForMS() const { return FSampleRateForMS; }

  // Conversions; "div" truncates toward zero.
  int64_t SToPosition(int64_t S) const;
  int64_t PositionToS(int64_t Pos) const;
  int64_t SToPositionFloat(double S) const;
  double PositionToSFloat(int64_t Pos) const;
  double MSToPosition(double MS) const;
  // An int argument converts equally well to double and to int64_t, so MSToPosition(5) is
  // ambiguous and does not compile; pass one of the two types exactly.
  int64_t MSToPosition(int64_t MS) const;
  int64_t PositionToMS(int64_t Pos) const;
  // Fixed-point variant for values with four decimals: unlike the int64_t overload it rounds
  // instead of cutting off, and a fraction of a millisecond survives in the result.
  TCurrency PositionToMS(TCurrency Pos) const;
  int64_t PositionToSample(int64_t Pos, int32_t Samplerate) const;
  int64_t SampleToPosition(int64_t Sample, int32_t Samplerate) const;
  int64_t PositionToWaveMixerSample(int64_t Pos) const;
  double WaveMixerSampleToPosition(int64_t Sample) const;
  int64_t GridPosition(int64_t APos) const;

  // Time texts in the program-wide format (TimeFormat: 0 count, 1 h:mm:ss.zzz, 2 ms).
  QString PositionToTimeStr(int64_t Pos, bool Shorten);
  // With a single argument this overload is chosen even for an int64_t, because the other one has
  // no default for Shorten. The value then passes through double, which holds every single unit
  // only up to 2^53, about 28 years.
  QString PositionToTimeStr(double Pos);
  QString PositionToTimeStrInFormat(int64_t Pos, int32_t ZeitFormat);
  QString MSToTimeStr(int64_t MS, bool Shorten, bool ShowPlus) const;
  QString WaveMixerSampleToTimeStr(int32_t Sample);
  // Text that cannot be parsed gives 0, the same as a real zero time, so callers that must tell
  // the two apart have to check the text first. TimeStrToPosition and TimeStrToPositionD do the
  // same.
  int64_t TimeStrToMS(const QString& TimeStr) const;
  int64_t TimeStrToPosition(const QString& TimeStr, bool AllowDoublepointForThousands) const;
  double TimeStrToPositionD(const QString& TimeStr) const;

  // ---- status, rate and delayed start ----
  TMediaStatus Status() const { return FStatus.load(); }
  void SetStatus(TMediaStatus Value);
  bool PresentationMode() const { return FPresentationMode; }
  void SetPresentationMode(bool Value) { FPresentationMode = Value; }
  int64_t LastStatusChangedTime() const { return FLastStatusChangedTime.load(); }
  const TNotifyEvent& OnStatusChanged() const { return EvStatusChanged; }
  void SetOnStatusChanged(TNotifyEvent Value) { EvStatusChanged = std::move(Value); }
  bool UseStartSyncOffsetTime = true;

  double GetPlaybackRate() const;
  void SetPlaybackRate(double Value);
  bool PlaybackRate_FadeStart(double PlaybackRate_FadeDest, int32_t PlaybackRate_FadeDurationMS, int32_t OffsetMS);
  bool PlaybackRate_FadeRESET();
  bool PlaybackRate_FadeInProgress() const { return FPlaybackRate_FadeInProgress; }
  double PlaybackRate_FadeBegin() const { return FPlaybackRate_FadeBegin; }
  double PlaybackRate_FadeDest() const { return FPlaybackRate_FadeDest; }

  // Clock time in ms (GMM_Clock) at which the delayed start is due; 0 means none is waiting. A
  // jump that leaves one armed sets it to the clock time at its end plus 500.
  int64_t NextStartPlaybackTime() const { return FNextStartPlaybackTime.load(); }
  void SetNextStartPlaybackTime(int64_t Value) { FNextStartPlaybackTime = Value; }
  TMediaStatus NextStartPlaybackTime_Mode() const { return FNextStartPlaybackTime_Mode; }
  void SetNextStartPlaybackTime_Mode(TMediaStatus Value) { FNextStartPlaybackTime_Mode = Value; }
  void NextStartPlaybackTime_Reset();
  int64_t NextStartPlaybackTime_TimeUntil() const;
  QString NextStartPlaybackTime_TimeUntilInfoStr() const;
  int64_t NextGotoPosition_PlaybackPosition_From() const { return FNextGotoPosition_PlaybackPosition_From; }
  int64_t NextGotoPosition_PlaybackPosition_To() const { return FNextGotoPosition_PlaybackPosition_To; }
  bool CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(int64_t Dest_PlaybackPosition);
  bool CheckExec_OnGotoFrom_SyncToVideoEnd(int64_t OldLocator, int64_t NewLocator);

  bool OnContinue_WaitForReady = false;
  bool OnContinue_WaitForReady_TryStart() const { return FOnContinue_WaitForReady_TryStart; }
  bool OnContinue_SyncToVideoEnd = false;
  bool OnGotoFrom_SyncToVideoEnd = false;
  int32_t OnContinue_SyncToVideoEnd_OfPlayerAtAddress = 0;
  int32_t OnGotoFrom_SyncToVideoEnd_OfPlayerAtAddress = 0;

  TSyncMode SyncMode() const;
  void SetSyncMode(TSyncMode Value);
  int32_t SyncMode_NETClient() const { return FSyncMode_NETClient; }
  void SetSyncMode_NETClient(int32_t Value);
  static QString SyncMode_NETClient_ToStr(int32_t Value);
  bool SyncToPCClockNoAudio_NETClient() const { return FSyncToPCClockNoAudio_NET.load(); }
  void SetSyncToPCClockNoAudio_NETClient(bool Value);
  bool SyncToPCClockNoAudio_SELF() const { return FSyncToPCClockNoAudio_SELF.load(); }
  void SetSyncToPCClockNoAudio_SELF(bool Value);
  // Either flag alone takes the mixer out of the clock, and GetPlayPosition then counts by the PC
  // clock. Because they are kept apart, clearing one leaves the other's demand in force.
  bool SyncToPCClockNoAudio() const { return FSyncToPCClockNoAudio_NET.load() || FSyncToPCClockNoAudio_SELF.load(); }

  double Playbackrate_Min() const;
  void SetPlaybackrate_Min(double Value);
  double Playbackrate_Max() const;
  void SetPlaybackrate_Max(double Value);
  double Playbackrate_Backwards_Default() const;
  void SetPlaybackrate_Backwards_Default(double Value);
  double Playbackrate_Vorwards_Slowmotion_Default() const;
  void SetPlaybackrate_Vorwards_Slowmotion_Default(double Value);

  // Any thread: asks the main thread to re-create the audio output and waits for it to start.
  void StopAndReleaseAudioFromAnyThread(const QString& InfoStr);
  bool StopAndReleaseAudioFromAnyThread_Activeted() const { return FStopAndReleaseAudioFromAnyThread_Activeted.load(); }
  void Check_SoundWaveOutDriverBlockedByDirectSoundOutput_andStopIfSo(int32_t aDevID);
  // The playback volume in percent (0..100); kept here also while no audio engine exists.
  int32_t Volume() const;
  void SetVolume(int32_t Value);
  void EmergencyStop();

  // ---- time-code chasing (main thread) ----
  bool ProcessTimeCode(int64_t TimeCodeTime, TQMT_LAN_Adapter_Device_TimeCodeFields* Device, bool SetPositionOnly);
  bool ProcessFreeTimeCode(int64_t TimeCodeTime, TQMT_LAN_Adapter_Device_TimeCodeFields* Device, bool SetPositionOnly);
  bool TimeCodeReadingActive() const { return FTimeCodeReadingActive; }
  int64_t TimeCodeNextChangeStatusTime() const { return FTimeCodeNextChangeStatusTime; }
  int64_t TimeCodeResynctoNormalSpeedTimeOut() const { return FTimeCodeResynctoNormalSpeedTimeOut; }
  int64_t TimeCodeLastEventTime() const { return FTimeCodeLastEventTime; }
  int64_t TimeCodeThisEventTime() const { return FTimeCodeThisEventTime; }
  double TimeCodePlaybackRate() const { return FTimeCodePlaybackRate; }
  int32_t TimeCodeEventNr() const { return FTimeCodeEventNr; }
  int32_t TimeCodeEventInterval() const { return FTimeCodeEventInterval; }
  int32_t TimeCodeEventAccuracy() const { return FTimeCodeEventAccuracy; }
  int32_t TimeCodePlaypositionDiffMS() const { return FTimeCodePlaypositionDiffMS; }
  int64_t TimeCodeTolerancyTime() const { return FTimeCodeTolerancyTime; }
  int64_t TimeCodePlayposition() const { return FTimeCodePlayposition; }
  const QString& TimeCodeEventAccuracyInfoStr() const { return FTimeCodeEventAccuracyString; }
  const QString& TimeCodeEventAccuracyValueStr() const { return FTimeCodeEventAccuracyValueString; }

  // ---- schedule events (any thread) ----
  bool WaitFor_SystemTimeForSheduleEvent(int64_t WakeUpTime, int32_t WaitingTime, TSyncEvent* aEventHandle);
  void CheckSystemTimeForSheduleEvents();
  bool WaitFor_PlayPositionForSheduleEvent(int64_t WakeUpTime, int32_t WaitingTime, int32_t MinSleepTime,
                                           TSyncEvent* aEventHandle, std::function<void()> aEventProc,
                                           TTimeSheduleEvent*& GivenEvent, bool ClearEventIfWaitedSuccessfully);
  void CheckPlayPositionForSheduleEvents(int64_t aPlayPosition);
  void StartDynamicOffsetForActualPlayPositionSheduleEvent(int32_t OffsetTime);
  void RemoveAndFreePlayPositionSheduleEvent(TTimeSheduleEvent*& GivenEvent);
  int32_t PlaypositionSheduleEventCount();

  // ---- project transport settings and program-wide settings ----
  TProjektSettingsClass* ProjectSettings = nullptr;  // the live settings of the running show
  TGlobalMediaManagerSettings GlobalSettings;
  TProjektSettingsClass* GetProjectSettingsOfActiveProject();
  // Call after writing ProjectSettings' record, so readers on other threads see the sync mode.
  void LiveProjectSettingsChanged();
  void LoadSettings();
  void SaveSettings();

  bool DrivesList_Update();
  void AudioGraphicData_AllowedDrive_SetToDefault();
  bool AudioGraphicData_AllowedDrive(const QString& DriveStr);
  bool AudioGraphicData_AllowedDriveSet(int32_t DriveIndex, bool Allowed);
  bool AudioGraphicData_AllowedDriveSet(const QString& DriveStr, bool Allowed);
  bool DriveType_Not_CD(const QString& DriveStr);
  bool AudioGraphicData_DrivesListToCheckListBox(QListWidget* DestList);
  bool AudioGraphicData_CheckListBoxToDrivesList(QListWidget* SourceList);
  const QStringList& DrivesList() const { return FDrivesList; }
  const QStringList& DrivesListWithInfos() const { return FDrivesListWithInfos; }

  void CollectedAddressesInfosForAllTrackTypes_Reset();
  void CollectedAddressesInfosForTrackType_Add(IGMM_SpurControlClass* aSpurControlClass, int32_t aAddress);
  void CollectedAddressesInfosForTrackType_CollectUsedFor(IGMM_SpurControlClass* aSpurControlClass);
  void CollectedAddressesInfosForAllTrackTypes_Selectedommands_Write(TSectionItemDatei& ProjektDatei, const QString& Section);
  void CollectedAddressesInfosForAllTrackTypes_Read(TSectionItemDatei& ProjektDatei, const QString& Section);
  bool CollectedAddressesInfosForAllTrackTypes_AreCompatible(QString* PInfoStr);

  // ---- playback lock, device refresh and the active project ----
  static bool EnterCriticalSection_Playback(bool ExclusiveAccess, int32_t TimeOut);
  static void LeaveCriticalSection_Playback(bool ExclusiveAccess);
  class TPlaybackScope;
  // The counter runs against the name: 0 or less reads as true, 1 or more as false.
  bool UpdateDevices() const { return FUpdateDevices.load() <= 0; }
  void SetUpdateDevices(bool Value);
  void AssignMehrSpurControl(IGMM_MehrSpurControl* Wert);
  // Only forgets the pointer; the object behind it is not deleted here. CommandListManager returns
  // null afterwards.
  void NilCommandListManager() { FCommandListManager = nullptr; }
  IGMM_MehrSpurControl* MehrSpurControl() const { return FMehrSpurControl; }
  IGMM_MehrSpurProjekt* MehrSpurProjekt() const { return FMehrSpurProjekt; }
  IGMM_CommandListManager* CommandListManager() const { return FCommandListManager; }
  bool IsProjectLoading() const { return FIsProjectLoading.load() > 0; }
  void SetIsProjectLoading(bool Value);
  bool IsProjectRenaming() const { return FIsProjectRenaming.load() > 0; }
  void SetIsProjectRenaming(bool Value);
  bool IsProjectSaving() const { return FIsProjectSaving; }
  // A plain flag, not a count like the loading state: after two nested calls with true, the first
  // call with false already reports that saving is over.
  void SetIsProjectSaving(bool Value) { FIsProjectSaving = Value; }
  bool IsMacroLoading() const { return FIsMacroLoading; }
  void SetIsMacroLoading(bool Value) { FIsMacroLoading = Value; }
  bool IsModifiedWhileLoading() const { return FIsModifiedWhileLoading; }
  void SetIsModifiedWhileLoading(bool Value);
  bool IsLoading() const;
  bool IsSaving() const { return FIsProjectSaving; }
  bool IsBusyLoadingOrSaving() const { return IsLoading() || IsSaving(); }
  void FileWasUpdated(const QString& FileName);

  // In position units; GridPosition treats a length below 1 as no grid.
  double Grid_Length() const;
  void SetGrid_Length(double Value);
  // A 32-bit count of position units, so the grid can be shifted by at most about 214 seconds.
  int32_t Grid_Offset() const;
  void SetGrid_Offset(int32_t Value);
  double XFine_Length() const;
  void SetXFine_Length(double Value);
  double YFine_Multiplikator() const;
  void SetYFine_Multiplikator(double Value);
  TEditParametersMode EditParametersMode() const;
  void SetEditParametersMode(TEditParametersMode Value);
  void SwitchToNext_EditParametersMode(int32_t NumParameters);
  static int32_t EditParametersModeCursor(TEditParametersMode Mode);

  QString InfoStr_CPUUsage() const;
  QString InfoStr_HDUsage() const;
  int32_t CPU_Total_Current() const;
  void Reset_Actuals(bool OnlyCommandrelated);
  void Reset_NeedsDisplayStatusAndSettingsForAllDevices();

  bool NoErrorMessageBoxes = false;
  int64_t Merker_ScreenSaverActive = 0;

 private:
  void Execute();
  void Log(const QString& Text) const;
  bool MixerClockServes() const;
  void StatusStep(TMediaStatus S);
  void RebaseClockLocked();  // expects CS_GetPlayPosition held
  void ApplyDelayedChange();
  void CheckPriorityClass();
  void FadeStep(int64_t IdleTime);
  void RecreateAudioOutput();
  void RefreshAllDevices(int64_t Position);
  void MarkProjectDirty();
  int32_t DriveIndexOf(const QString& DriveStr) const;
  const TProjectSettings& LiveSettings() const;
  TProjectSettings& LiveSettingsForWriting();

  // clock
  std::atomic<int64_t> FLastTime_UpdatePlayPosition{0};
  std::atomic<int32_t> FUpdatePlayback_FreqeqncyMS{5};
  // Written under CS_GetPlayPosition by the clock reading, the update and the jump. It is the last
  // known value and not necessarily the current one: while playing, go through GetPlayPosition.
  int64_t FPlayPosition = 0;
  // Position and clock time of the same instant; together they form the zero point of the PC
  // clock. Change both under one hold of CS_GetPlayPosition, because a new base with an old offset
  // counts the elapsed time twice.
  int64_t FTimeGetTimeDynamicBasePlayPosition = 0;
  int64_t FTimeGetTimeOffset = 0;
  // Multiplies the whole time since the base, so the base has to be renewed before the rate
  // changes. Without that, 1,000 ms played at 1.0 and then switched to 2.0 would leap from
  // 10,000,000 to 20,000,000 units.
  double FPlaybackRate = 1.0;
  // These two values have to stay in the ratio 1,000 to 1: MSToPosition works with the
  // per-millisecond one and GetPlayPositionMS with the per-second one, so changing one alone makes
  // them disagree.
  int32_t FSampleRateForSecond = 10'000'000;
  int32_t FSampleRateForMS = 10'000;
  // Starts true, so the position stays at its stored value until SetReadCachedPlayPosition(false)
  // is called; the end of a jump does that.
  bool FReadCachedPlayPosition = true;
  // Recursive because UpdatePlayPosition holds it while calling GetPlayPosition, which takes it
  // again; a plain mutex would deadlock there.
  std::recursive_mutex CS_GetPlayPosition;
  // Recursive so that a listener calling SetPlayPosition from inside a jump on the same thread
  // reaches the jump flag and returns, rather than blocking on its own lock.
  std::recursive_mutex CS_GlobalMediaManager;
  std::recursive_mutex FTimeTextLock;
  bool FIsOnline_LumaVISOManager = false;
  std::atomic<bool> FIsOnline_SoundSystem{false};
  // Atomic copy of the live sync mode, so that GetPlayPosition can pick its clock on other threads
  // without reading ProjectSettings while the main thread writes it.
  std::atomic<TSyncMode> FLiveSyncMode{SyncTo_SoundCard};

  // status and rate
  std::atomic<TMediaStatus> FStatus{msStopped};
  TMediaStatus mStatus = msStopped;
  bool FirstCheckForPriorityClass = true;
  bool AllowChangePriorityClass = false;
  bool FPresentationMode = true;
  std::atomic<int64_t> FLastStatusChangedTime{0};
  std::atomic<int64_t> FNextStartPlaybackTime{0};
  // Goes with the delayed start time. A jump stores the status it interrupts but keeps the old
  // entry when playback is already stopped, so a second jump within the waiting time does not lose
  // what the first one interrupted.
  TMediaStatus FNextStartPlaybackTime_Mode = msStopped;
  // -1 cannot be the target of a jump, since SetPlayPosition raises negative values to 0, so it is
  // distinct from every position a jump can reach.
  int64_t FNextGotoPosition_PlaybackPosition_From = -1;
  int64_t FNextGotoPosition_PlaybackPosition_To = -1;
  bool FOnContinue_WaitForReady_TryStart = false;
  TNotifyEvent EvStatusChanged;
  bool FPlaybackRate_FadeInProgress = false;
  int64_t FPlaybackRate_FadeStartTimeMS = 0;
  int64_t FPlaybackRate_FadeEndTimeMS = 0;
  int32_t FPlaybackRate_FadeDurationMS = 1;
  double FPlaybackRate_FadeBegin = 0;
  double FPlaybackRate_FadeDest = 0;
  int32_t FSyncMode_NETClient = 0;
  std::atomic<bool> FSyncToPCClockNoAudio_NET{false};
  std::atomic<bool> FSyncToPCClockNoAudio_SELF{false};
  std::atomic<bool> FStopAndReleaseAudioFromAnyThread_Activeted{false};
  TSyncEvent FStopAndReleaseAudioFromAnyThread_DoneEvent{false, false};
  bool FPriorityRefusedLogged = false;

  // thread and sub-managers
  uint32_t FGlobalTimerRes = 1;
  std::atomic<int64_t> FLastTime_QueueIdleAction{0};
  std::atomic<int32_t> FQueueIdleAction_FreqeqncyMS{1};
  TSyncEvent FExecute_Finished_Event{true, false};
  std::atomic<bool> FShutDown_Started{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FThreadRunning{false};
  std::atomic<bool> FInitialized{false};
  std::atomic<bool> FFinishedInitializationRan{false};
  std::atomic<bool> FTimerThreadRunning{false};
  std::atomic<uint32_t> FTimerThreadID{0};
  std::atomic<int64_t> FTimerCurrentMS{0};
  int64_t FTimerLastHandledMS = 0;
  std::atomic<bool> FNeedsQueueIdleAction{false};
  // Queued steps that find it false do nothing: the thread has ended or the transport is gone.
  std::shared_ptr<std::atomic<bool>> FQueueToken;
  // Has to be joined or detached before the object is destroyed: a std::thread that is still
  // joinable in its destructor ends the program.
  std::thread FThread;
  bool FBeforeShutDownDone = false;
  IGMM_WaveMixer* FWaveMixer = nullptr;
  IGMM_AudioEngineManager* FAudioEngineManager = nullptr;
  IGMM_PComManager* FPComManager = nullptr;
  IGMM_ControlManager* FControlManager = nullptr;
  IGMM_LumaVISOManager* FLumaVISOManager = nullptr;
  IGMM_DMXManager* FDMXManager = nullptr;
  TLiveClockStreamManager* FLiveClockStreamManager = nullptr;
  IGMM_CaptureInputCommandsManager* FCaptureInputCommandsManager = nullptr;

  // time code
  bool FTimeCodeReadingActive = false;
  bool FTimeCodeProcessTimeCodeRekursion = false;
  int64_t FTimeCodeNextChangeStatusTime = 0;
  int64_t FTimeCodeResynctoNormalSpeedTimeOut = 0;
  int64_t FTimeCodeLastEventTime = 0;
  int64_t FTimeCodeThisEventTime = 0;
  double FTimeCodePlaybackRate = 1.0;
  int32_t FTimeCodeEventNr = 0;
  int32_t FTimeCodeEventInterval = 0;
  int32_t FTimeCodeEventAccuracy = 0;
  int32_t FTimeCodePlaypositionDiffMS = 0;
  // Clock ms; 64-bit, so the loss check still works after 24.8 days of program clock.
  int64_t FTimeCodeTolerancyTime = 0;
  int64_t FTimeCodePlaypositionOld = 0;
  int64_t FTimeCodePlayposition = 0;
  QString FTimeCodeEventAccuracyString;
  QString FTimeCodeEventAccuracyValueString;

  // schedule events
  std::recursive_mutex LumaVISO_NextFrame_CS;
  std::atomic<TSyncEvent*> LumaVISO_NextFrameEvent{nullptr};
  int64_t LumaVISO_NextFrameTime = 0;
  std::recursive_mutex FPlaypositionSheduleEventList_CS;
  bool FWithinCheckPlayPositionForSheduleEvents = false;
  int32_t FPlayPositionSheduleEventCheckCurrentIndex = 0;
  // Sorted by ID text; the list points at the events, their waiters own them.
  std::vector<std::pair<QString, TTimeSheduleEvent*>> FPlaypositionSheduleEventList;
  int32_t FPlaypositionSheduleEventDynamicRunAheadOffset = 0;

  // drives
  QStringList FDrivesList;
  std::vector<int32_t> FDriveTypes;
  QStringList FDrivesListWithInfos;
  // Twenty-four slots, all false at first. The index operator of std::array does not check its
  // argument, so a drive index must be known to lie in 0..23 before it is used here.
  std::array<bool, 24> FAudioGraphicData_AutoCreate_DrivesBoolArray{};

  // the active project
  std::atomic<int32_t> FUpdateDevices{0};
  std::atomic<int32_t> FVolume{100};
  bool FUpdateDevices_GotCS = false;
  std::atomic<int32_t> FIsProjectRenaming{0};
  std::atomic<int32_t> FIsProjectLoading{0};
  bool FIsProjectSaving = false;
  bool FIsModifiedWhileLoading = false;
  bool FIsMacroLoading = false;
  IGMM_MehrSpurControl* FMehrSpurControl = nullptr;
  IGMM_MehrSpurProjekt* FMehrSpurProjekt = nullptr;
  IGMM_CommandListManager* FCommandListManager = nullptr;
};

// The playback lock for a scope: left on every way out (a throw inside leaves it free), or
// earlier by Release. TimeOut in ms, negative: no limit.
class TGlobalMediaManager::TPlaybackScope {
 public:
  // The constructor can finish without the lock, for instance when TimeOut runs out; test the
  // object before touching what the lock protects.
  TPlaybackScope(bool ExclusiveAccess, int32_t TimeOut)
      : FExclusive(ExclusiveAccess), FHeld(EnterCriticalSection_Playback(ExclusiveAccess, TimeOut)) {}
  ~TPlaybackScope() { Release(); }
  // A copy would leave the same lock a second time.
  TPlaybackScope(const TPlaybackScope&) = delete;
  TPlaybackScope& operator=(const TPlaybackScope&) = delete;
  bool Held() const { return FHeld; }
  explicit operator bool() const { return FHeld; }
  // May be called more than once: the first call clears FHeld, so a second call or the destructor
  // leaves nothing.
  void Release() {
    if (FHeld) LeaveCriticalSection_Playback(FExclusive);
    FHeld = false;
  }

 private:
  bool FExclusive;
  bool FHeld;
};
