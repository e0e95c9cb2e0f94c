#pragma once
// The loop and playlist player (live player) of one object address: plays the media of one
// load-object command on the live clock instead of the timeline, in loop passes with a crossfade
// between the end of one pass and the start of the next, started, paused, resumed, positioned and
// stopped by triggers with their fades. Two slots (false, true) take turns at each pass end; the
// slots' video players and sound readers ask this player for their positions.
// Positions and times are 100 ns unless a name ends in MS.

#include "render/objects/QMT_D3D_Image_Engine.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

class TQMT_StreamingMediaDataObject;

// What the player follows of its command's description, taken whenever the description is
// refreshed so the position computation reads plain values.
struct TQMT_AV_LoopMedia {
  int64_t StartPos = 0, EndPos = 0;  // the command on the timeline
  int64_t VideoDuration = 0, AudioDuration = 0;
  int64_t PlayFromPos = 0, PlayToPos = 0;
  int64_t Loop_DurationOffset = 0;
  int64_t Loop_CrossfadeTime = 0;
  int32_t Loop_NumLoops = -1;  // negative: endless
  double PlaybackRate = 1.0;
  bool Start_TriggeredByCommand = false;
  int64_t LiveStreamFadeInTime = -10000;
  int64_t LiveStreamFadeOutTime = -10000;
  int64_t LiveStreamDelayTime = 0;
  bool LiveStreamShowInDUDEVO = false;
  bool StreamAudio = false;
  double AudioMasterVolumeFactor = 1.0;
  // What is opened (source name, its identity, description, type, sound stream): a change needs
  // the object reloaded.
  QString SourceKey;
  bool operator==(const TQMT_AV_LoopMedia&) const = default;
};
TQMT_AV_LoopMedia QMT_AV_LoopMediaFrom(TQMT_StreamingMediaDataObject& Media);
// A change between the two that the running slots cannot follow: the source or the loop settings.
bool QMT_AV_LoopMediaNeedsReload(const TQMT_AV_LoopMedia& A, const TQMT_AV_LoopMedia& B);

enum TQMT_AV_LoopAndPlaylist_Player_Action : int32_t {
  avpaIdle,
  avpaReloadPlayer,
  avpaResyncPlayer,
  avpaUnloadAndFreePlayer
};

// One slot's video player as the loop player drives it.
struct IQMT_AV_LoopSlotVideo {
  virtual ~IQMT_AV_LoopSlotVideo() = default;
  virtual bool MediaLoaded() = 0;
  virtual float RenderFramesBlendFactor() = 0;
  virtual void SetRenderFramesBlendFactor(float Value) = 0;
  virtual void SetDynamicPlaybackRate(double Value) = 0;
  // Wakes the player to seek to the position it asks for next.
  virtual void SetResyncEvent() = 0;
  virtual void ForceResync() = 0;
  // The description changed: the player re-reads what it shows of it.
  virtual void UpdateMediaData() {}
};

// One slot's sound reader under manual control (the mixer plays it where it was set last).
struct IQMT_AV_LoopSlotAudio {
  virtual ~IQMT_AV_LoopSlotAudio() = default;
  virtual void ManualControl_GotoStartPosition(int64_t Position) = 0;
  virtual void ManualControl_Volume(float Value) = 0;
  virtual void ManualControl_StartAndSyncToClockTime(int64_t Position) = 0;
  virtual void ManualControl_Pause(int64_t Position) = 0;
  // Plays from Position after Delay (100 ns): the next pass, so its sound is ready when it begins.
  virtual void ManualControl_StartIn(int64_t Position, int64_t /*Delay*/, float /*Volume*/) {
    ManualControl_GotoStartPosition(Position);
  }
  // Where its sound ends while it plays (-1: at the source's end), and in how long by the clock
  // (100 ns, -1: no time): whichever comes first.
  virtual void ManualControl_EndAt(int64_t /*Position*/, int64_t /*Delay*/) {}
};

class TQMT_StreamingMediaDataObject;

// Makes the sound reader of one slot of a live player; the wiring installs the mixer's. nullptr
// (no sound for the slot) while none is installed.
struct IQMT_LiveSlotAudioFactory {
  virtual ~IQMT_LiveSlotAudioFactory() = default;
  virtual std::unique_ptr<IQMT_AV_LoopSlotAudio> CreateSlotAudio(TQMT_StreamingMediaDataObject& Media,
                                                                 int32_t Address, bool Slot) = 0;
};
void SetLiveSlotAudioFactory(IQMT_LiveSlotAudioFactory* Factory);
IQMT_LiveSlotAudioFactory* LiveSlotAudioFactory();

// The state a player hands to the other computers of its LAN group.
struct TQMT_LiveStreamBaseTime {
  int32_t Address = 0;
  int64_t LiveClockPosition = 0;
  int64_t StreamBaseTime = 0;
  int64_t PlayPositionBaseTime[2] = {0, 0};
  int64_t PlayPositionCacheTime[2] = {0, 0};
  int32_t Loop_NumLoopsDone = 0;
  int32_t ActivePlayerIndex = 0;
  int32_t PauseMode = 0;
  int32_t IsPlaying = 0;
  int64_t Time_Start = 0, Time_Resume = 0, Time_Pause = 0, Time_Stop = 0;
  int32_t TriggerReadyToTrigger = 0;
};

class TQMT_AV_LoopAndPlaylist_Player;

// What the player reads of the running program and whom it tells.
struct IQMT_AV_LoopPlayerEnvironment {
  virtual ~IQMT_AV_LoopPlayerEnvironment() = default;
  // Live clock stream 0.
  virtual int64_t LiveClockNow() = 0;
  // The visual engine's play position.
  virtual int64_t VisualPlayPosition() = 0;
  // Program clock, ms.
  virtual int64_t ClockMS() = 0;
  // The transport's volume (0..1) times the brightest of the object colour's red, green, blue.
  virtual float AudioGain(int32_t /*Address*/) { return 1.0f; }
  // A base time another object at the same start already runs on.
  virtual bool FindLiveStreamBaseTimeInUse(int32_t /*Address*/, int64_t /*StartPos*/, int64_t /*PlayPosition*/,
                                           int64_t& /*BaseTime*/) {
    return false;
  }
  virtual void LiveStreamBaseTime_Reset(int32_t /*Address*/) {}
  virtual void EndInteractivityTrigger(int32_t /*ListID*/, int32_t /*ListIndex*/) {}
  // A LAN-group server, or a client in slave mode of another computer's server.
  virtual bool MayBroadcastBaseTime() { return false; }
  virtual void SendLiveStreamBaseTime(const TQMT_LiveStreamBaseTime& /*State*/) {}
  // The player's own thread. The image object at Address loads again (which restarts its player).
  virtual void ReloadObjectAtAddress(int32_t /*Address*/) {}
  // The player's own thread. The owner stops the player's slots and lists it no more.
  virtual void UnloadPlayer(TQMT_AV_LoopAndPlaylist_Player& /*Player*/) {}
};

class TQMT_AV_LoopAndPlaylist_Player final : public IQMT_AV_LoopAndPlaylist_Player {
 public:
  static constexpr int64_t kNone = std::numeric_limits<int64_t>::min();
  static constexpr int64_t kUnitsPerMS = 10'000;

  static constexpr int32_t kActionWaitMS = 10'000;
  static constexpr int32_t kTerminateWaitMS = 60'000;

  // Starts the player's thread "ORV AV_LoopAndPlaylist_Player[" address "]", which carries out
  // reload, resync and unload requests.
  TQMT_AV_LoopAndPlaylist_Player(IQMT_AV_LoopPlayerEnvironment* Environment, int32_t Address, int32_t ID);
  // Terminate must have returned true before, else this waits for the thread without bound.
  ~TQMT_AV_LoopAndPlaylist_Player() override;
  // Asks the thread to end and waits up to WaitMS for it; true once it has ended (and is joined).
  // False (logged): the thread still runs and the player must stay unfreed.
  bool Terminate(int32_t WaitMS = kTerminateWaitMS);
  TQMT_AV_LoopAndPlaylist_Player(const TQMT_AV_LoopAndPlaylist_Player&) = delete;
  TQMT_AV_LoopAndPlaylist_Player& operator=(const TQMT_AV_LoopAndPlaylist_Player&) = delete;

  int32_t UsedAddress() const { return FUsedAddress; }
  int32_t ID() const { return FID; }
  const QString& IDStr() const { return FIDStr; }

  // The followed description; false: nothing to play (triggers refuse, positions are 0).
  void SetMedia(const TQMT_AV_LoopMedia& Media, bool Follows = true);
  // The description changed (a loaded source told its length, an edit). The player's thread
  // compares: the same: both slots resync; the source or the loop settings: the object reloads;
  // else the run goes on and the loop length follows. nullptr: the command is gone, the player
  // unloads.
  void ForcePlayerDataUpdate(TQMT_StreamingMediaDataObject* Media) override;
  void ForcePlayerDataUpdate(const TQMT_AV_LoopMedia* Media);
  void ForceReloadPlayer(const TQMT_AV_LoopMedia& Media);
  void ForceUnloadAndFreePlayer();
  // The player's thread has carried out an unload and ended.
  bool Unloaded() const { return FUnloaded.load(); }
  void RefreshMedia(const TQMT_AV_LoopMedia& Media);
  bool HasMedia() const { return FHasMedia; }
  const TQMT_AV_LoopMedia& Media() const { return FMedia; }
  // Not owned; nullptr: the slot has none.
  void SetSlotVideo(bool Slot, IQMT_AV_LoopSlotVideo* Video);
  void SetSlotAudio(bool Slot, IQMT_AV_LoopSlotAudio* Audio);
  IQMT_AV_LoopSlotVideo* SlotVideo(bool Slot) const { return FVideoPlayers[Slot]; }
  // Whether Start gives slot true a player: the media loops or fades out on its own.
  bool NeedsSecondSlot() const;

  // Resets the run for a new start: loop length, slot false active, ready for a trigger.
  void Start();

  // With a slot's video player: that slot's last position, no lock (any thread). Without one:
  // the full computation at the live clock's now, for the active slot.
  int64_t CalcPlayPosition(IQMT_AV_LoopSlotVideo* VideoPlayer = nullptr);

  // Main thread. At is a live-clock time; fades in ms, negative: the description's own.
  bool TriggerStart(int64_t At, int32_t FadeInTimeMS, bool CheckOnly, int32_t Interactivity_ListID = 0,
                    int32_t Interactivity_ListIndex = 0);
  bool TriggerPause(int64_t At, int32_t FadeOutTimeMS, bool IsDUDEVOClientMode = false);
  bool TriggerStop(int64_t At, int32_t FadeOutTimeMS);
  int64_t PlayPositionTotal();
  void SetPlayPositionTotal(int64_t Position);
  double PlaybackRate();
  void SetPlaybackRate(double Value);
  // -1 outside the command, without a loop length, or while a slot stands at 0.
  int64_t CalcTimeUntilNextLoopEndsMS(bool SubtractLocatorFromCommandEnd, int64_t* StreamingMediaEndPos);

  // A received LAN-group state; it is applied by the next computation when its stamp fits.
  void SetClientModeState(const TQMT_LiveStreamBaseTime& State);
  // Only the live-clock stamp and the base time (streams started together share one base).
  void SetClientModeBaseTime(int64_t LiveClockPosition, int64_t StreamBaseTime);

  // The run as the web remote and tests see it.
  bool IsPlaying();
  bool IsPaused();
  bool ReadyToTrigger();
  bool ActivePlayerIndex();
  int32_t LoopsDone();
  int64_t LoopDuration();
  int64_t CrossfadeTime();
  int64_t CachedPlayPosition(bool Slot);
  float Fade(bool Slot);

 private:
  // Under FPlayer_CS.
  void CalcLoopDurationAndCrossfadeLocked();
  // Under FGetPlayPosition_CS.
  int64_t CalcPlayPositionLocked(int64_t Now);
  void ApplyClientStateLocked(int64_t Now);
  void IdleStepLocked(bool Slot, int Pass, int64_t Now, int64_t Vis, int64_t Pos[2], float Fade[2]);
  void ResetPlayPositionBaseTimesLocked();
  void EndRunLocked();
  void EndPassesLocked();
  void EndInteractivityTriggerLocked();
  bool StateChangedSinceBroadcastLocked() const;
  void TakeBroadcastCopiesLocked();
  void TakeTriggerCopiesLocked();
  TQMT_LiveStreamBaseTime BaseTimeLocked(int64_t Now) const;
  void BroadcastIfDue(int64_t Now);
  bool SlotShows() const;
  void Execute();
  void SetAction(TQMT_AV_LoopAndPlaylist_Player_Action Action, bool UnlessUnloadPending);
  // The next action, or the follow-up; avpaIdle: none within the wait.
  TQMT_AV_LoopAndPlaylist_Player_Action WaitForAction();
  TQMT_AV_LoopAndPlaylist_Player_Action ResyncPlayer();

  IQMT_AV_LoopPlayerEnvironment* const FEnv;
  const int32_t FUsedAddress;
  const int32_t FID;
  const QString FIDStr;

  // Order: FPlayer_CS before FGetPlayPosition_CS.
  std::recursive_mutex FPlayer_CS;
  std::recursive_mutex FGetPlayPosition_CS;

  TQMT_AV_LoopMedia FMedia;
  bool FHasMedia = false;
  IQMT_AV_LoopSlotVideo* FVideoPlayers[2] = {nullptr, nullptr};
  IQMT_AV_LoopSlotAudio* FAudioPlayers[2] = {nullptr, nullptr};

  int64_t FLoop_Duration = 0;       // L
  int64_t FLoop_CrossfadeTime = 0;  // C
  bool FNeedsFirstTimeCheckedForStartPlaying = true;
  // A start given before the command's range (a LAN client's timeline trails the server's) waits
  // for the range instead of being cleared by it.
  bool FStartHeldForCommand = false;
  bool FIsPlaying = false;
  int32_t FLoop_NumLoopsDone = 0;
  bool FUseLiveStreamFadeInTime = false;
  int64_t Internal_LiveStreamDelayTime = 0;  // D
  int64_t FTriggerStartPosition = 0, FTriggerPausePosition = 0, FTriggerResumePosition = 0, FTriggerStopPosition = 0;
  int64_t FTriggerStartFadeInTime = 0, FTriggerPauseFadeOutTime = 0, FTriggerStopFadeOutTime = 0;
  bool FTriggerReadyToTrigger = false;
  bool FTriggeredPAUSEMode = false;
  int32_t FInteractivity_ListID = 0, FInteractivity_ListIndex = 0;

  bool FActivePlayerIndex = false;
  // P; the slots' players read it from their own threads without a lock.
  std::atomic<int64_t> FCachedPlayPosition[2] = {0, 0};
  int64_t FPlayPositionBaseTime[2] = {0, 0};  // B
  float FFade[2] = {0, 0};                    // last fade applied
  int64_t FGetTickCountSubtract = 0;          // S
  int64_t FCachedDynamicBasePlayPosition = 0;
  int64_t FTimeGetTimeDynamicBasePlayPosition = 0;  // T, without D
  int64_t FCachedTotalPlayPosition = 0;
  int64_t FCachedTotalPlayingTime = -1;
  double FPlaybackRate = 1.0;  // R

  // A received state waiting for its stamp (0: none); Full: the whole state, else only the base.
  int64_t FClientMode_LiveClockPosition = 0;
  bool FClientModeFull = false;
  TQMT_LiveStreamBaseTime FClientMode;

  int64_t DUDEVO_Merker_UpdateTime = 0;
  int64_t DUDEVO_Merker_GetTickCountSubtract = 0;
  int64_t DUDEVO_Merker_PlayPositionBaseTime[2] = {-1, -1};
  int32_t DUDEVO_Merker_Loop_NumLoopsDone = -1;
  bool DUDEVO_Merker_ActivePlayerIndex = false;
  int64_t DUDEVO_Merker_Trigger[4] = {0, 0, 0, 0};

  // The followed description (the command's, as last told); FHasMedia: there is one.
  TQMT_AV_LoopMedia FFollowed;
  std::mutex FActionLock;
  std::condition_variable FDoPlayerControlActionEvent;
  bool FActionSignalled = false;
  TQMT_AV_LoopAndPlaylist_Player_Action FPlayerAction = avpaIdle;
  TQMT_AV_LoopAndPlaylist_Player_Action FFollowUpAction = avpaIdle;
  bool FTerminated = false;
  bool FThreadEnded = false;  // FPlayerTerminatedEvent
  std::condition_variable FPlayerTerminatedEvent;
  std::atomic<bool> FUnloaded{false};
  std::thread FThread;
};
