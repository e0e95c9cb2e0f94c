/*
 * Derives the position of a looping medium from a live clock instead of counting frames, and
 * alternates two slots so that the end of one pass can overlap the start of the next.
 * CalcPlayPosition is the center: it takes over a waiting remote state, steps both slots, switches
 * them at pass ends and hands positions, fades and volumes to the slot objects. The trigger
 * methods store clock times which later computations act on. A worker thread carries out reload,
 * resync and unload, fed through one pending action under FActionLock. Media data and slot
 * pointers are written under both FPlayer_CS and FGetPlayPosition_CS.
 */
#include "video/QMT_AV_LoopAndPlaylist_Player.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/HookSlot.h"
#include "platform/PlatformThreads.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
THookSlot<IQMT_LiveSlotAudioFactory> gSlotAudio{"LiveSlotAudio"};
}  // namespace

void SetLiveSlotAudioFactory(IQMT_LiveSlotAudioFactory* Factory) { gSlotAudio.Set(Factory); }
IQMT_LiveSlotAudioFactory* LiveSlotAudioFactory() { return gSlotAudio.Installed(); }

namespace {

// Marks a slot whose fade no branch has set in this step. It is negative, so the final Clamp01
// turns it into 0 and the slot stays hidden and silent.
constexpr float kFadeUnset = -FLT_MAX;
// A remote state is applied from its time stamp until just under 200 ms after it. One stamped up
// to 500 ms ahead waits for its time; anything else is dropped.
constexpr int64_t kClientStateApplyMS = 200;
constexpr int64_t kClientStateWaitMS = 500;
// Both values are in the milliseconds of ClockMS. A repeat is scheduled 4000 ms ahead and must
// then be overdue by more than 1000 ms as well, so an unchanged state goes out about every 5
// seconds.
constexpr int64_t kBroadcastAfterChangeMS = 1000;
constexpr int64_t kBroadcastRepeatMS = 4000;
// A jump over many passes switches slots once per pass; more than this is a broken clock.
constexpr int kMaxSlotSwitches = 10'000;

int64_t Rounded(double X) { return int64_t(std::nearbyint(X)); }
double Clamp01(double X) { return X < 0 ? 0 : (X > 1 ? 1 : X); }

}  // namespace

// Takes a plain snapshot of the media object, so that the player can compare and use the data
// later without asking the object again. The durations come from the first stream of each kind;
// without such a stream the snapshot keeps its default.
TQMT_AV_LoopMedia QMT_AV_LoopMediaFrom(TQMT_StreamingMediaDataObject& Media) {
  TQMT_AV_LoopMedia m;
  m.StartPos = Media.StartPos();
  m.EndPos = Media.EndPos();
  m.PlayFromPos = Media.PlayFromPos();
  m.PlayToPos = Media.PlayToPos();
  m.PlaybackRate = Media.PlaybackRate();
  if (TQMT_MediaInformator* info = Media.MediaInformator()) {
    if (TQMT_MediaStreamInfos* v = info->VideoStreamCount() > 0 ? info->VideoStreamInfos(0) : nullptr)
      m.VideoDuration = v->Duration();
    if (TQMT_MediaStreamInfos* a = info->AudioStreamCount() > 0 ? info->AudioStreamInfos(0) : nullptr)
      m.AudioDuration = a->Duration();
  }
  m.Loop_DurationOffset = Media.Loop_DurationOffset;
  m.Loop_CrossfadeTime = Media.Loop_CrossfadeTime;
  m.Loop_NumLoops = Media.Loop_NumLoops;
  m.Start_TriggeredByCommand = Media.Start_TriggeredByCommand;
  m.LiveStreamFadeInTime = Media.LiveStreamFadeInTime;
  m.LiveStreamFadeOutTime = Media.LiveStreamFadeOutTime;
  m.LiveStreamDelayTime = Media.LiveStreamDelayTime;
  m.LiveStreamShowInDUDEVO = Media.LiveStreamShowInDUDEVO;
  m.StreamAudio = Media.StreamAudio();
  m.AudioMasterVolumeFactor = Media.AudioMasterVolumeFactor();
  // The line breaks keep neighbouring parts apart, so that text moving from one part to the next
  // still gives another key. The last letter makes a change of the clock choice a change of source
  // too.
  m.SourceKey = Media.SourceName() + QChar(u'\n') + Media.SourceNameIdentStr() + QChar(u'\n') +
                Media.SourceName_Description(false) + QChar(u'\n') + QString::number(int(Media.SourceType())) +
                QChar(u'\n') + QString::number(Media.AudioSourceIndex()) + (Media.UseLiveClock ? QStringLiteral("L") : QStringLiteral("T"));
  return m;
}

// Lists the differences a running player cannot take over. Changes of start, end, play range,
// playback rate or volume are left out on purpose of this test: ResyncPlayer applies those through
// RefreshMedia while the player goes on.
bool QMT_AV_LoopMediaNeedsReload(const TQMT_AV_LoopMedia& A, const TQMT_AV_LoopMedia& B) {
  return A.SourceKey != B.SourceKey || A.Loop_NumLoops != B.Loop_NumLoops ||
         A.Loop_DurationOffset != B.Loop_DurationOffset || A.Loop_CrossfadeTime != B.Loop_CrossfadeTime ||
         A.Start_TriggeredByCommand != B.Start_TriggeredByCommand || A.LiveStreamFadeInTime != B.LiveStreamFadeInTime ||
         A.LiveStreamFadeOutTime != B.LiveStreamFadeOutTime || A.LiveStreamDelayTime != B.LiveStreamDelayTime ||
         A.LiveStreamShowInDUDEVO != B.LiveStreamShowInDUDEVO;
}

TQMT_AV_LoopAndPlaylist_Player::TQMT_AV_LoopAndPlaylist_Player(IQMT_AV_LoopPlayerEnvironment* Environment,
                                                               int32_t Address, int32_t ID)
    : FEnv(Environment), FUsedAddress(Address), FID(ID), FIDStr(QStringLiteral("Address: %1").arg(Address)) {
  // Started in the constructor body, when all members are initialized, because Execute uses them
  // at once.
  FThread = std::thread([this] { Execute(); });
}

TQMT_AV_LoopAndPlaylist_Player::~TQMT_AV_LoopAndPlaylist_Player() {
  // The owner frees players on other threads only: an unload leaves the player to its image object.
  if (!Terminate()) FThread.join();
}

// Returns true once the thread is joined, also on a repeated call. On false the thread still runs
// and uses this object, so the object must not be freed yet; the destructor then joins without a
// time limit.
bool TQMT_AV_LoopAndPlaylist_Player::Terminate(int32_t WaitMS) {
  if (!FThread.joinable()) return true;
  {
    std::unique_lock l(FActionLock);
    FTerminated = true;
    FActionSignalled = true;
    FDoPlayerControlActionEvent.notify_all();
    // The wait gives up FActionLock while it sleeps. The worker needs that lock both to see
    // FTerminated and to set FThreadEnded, so holding it here would block the end being waited
    // for.
    if (!FPlayerTerminatedEvent.wait_for(l, std::chrono::milliseconds(WaitMS), [this] { return FThreadEnded; })) {
      LogEntry(QStringLiteral("TQMT_AV_LoopAndPlaylist_Player.Destroy() (") + FIDStr +
               QStringLiteral("): the thread did not end within ") + QString::number(WaitMS) + QStringLiteral(" ms"));
      return false;
    }
  }
  FThread.join();
  return true;
}

// There is room for one pending action and a later one replaces it. UnlessUnloadPending keeps a
// reload from displacing an unload that the worker has not taken yet.
void TQMT_AV_LoopAndPlaylist_Player::SetAction(TQMT_AV_LoopAndPlaylist_Player_Action Action, bool UnlessUnloadPending) {
  std::scoped_lock l(FActionLock);
  if (UnlessUnloadPending && FPlayerAction == avpaUnloadAndFreePlayer) return;
  FPlayerAction = Action;
  FActionSignalled = true;
  FDoPlayerControlActionEvent.notify_all();
}

// Returns avpaIdle on a timeout and on termination, so Execute gets back to its FTerminated check
// at least every kActionWaitMS while nothing is requested.
TQMT_AV_LoopAndPlaylist_Player_Action TQMT_AV_LoopAndPlaylist_Player::WaitForAction() {
  std::unique_lock l(FActionLock);
  // A follow-up left by ResyncPlayer is taken without waiting. Otherwise the FActionSignalled
  // predicate catches a request made before the wait began and ignores spurious wakeups.
  if (FFollowUpAction == avpaIdle &&
      !FDoPlayerControlActionEvent.wait_for(l, std::chrono::milliseconds(kActionWaitMS),
                                            [this] { return FActionSignalled; }))
    return avpaIdle;
  if (FTerminated) return avpaIdle;
  TQMT_AV_LoopAndPlaylist_Player_Action a = FFollowUpAction;
  FFollowUpAction = avpaIdle;
  if (a == avpaIdle) {
    a = FPlayerAction;
    FPlayerAction = avpaIdle;
  }
  FActionSignalled = false;
  return a;
}

// Carries out one action per round, with no player lock held while the environment reloads or
// unloads. Exceptions are caught inside the loop, since one leaving a thread function would end
// the whole program.
void TQMT_AV_LoopAndPlaylist_Player::Execute() {
  RegisterThreadName(QStringLiteral("ORV AV_LoopAndPlaylist_Player[%1]").arg(FUsedAddress), GetCurrentThreadId(), true);
  for (;;) {
    {
      std::scoped_lock l(FActionLock);
      if (FTerminated) break;
    }
    const TQMT_AV_LoopAndPlaylist_Player_Action a = WaitForAction();
    try {
      switch (a) {
        case avpaIdle:
          break;
        case avpaReloadPlayer:
          FEnv->ReloadObjectAtAddress(FUsedAddress);
          break;
        case avpaResyncPlayer: {
          const TQMT_AV_LoopAndPlaylist_Player_Action next = ResyncPlayer();
          if (next != avpaIdle) {
            // The follow-up is stored rather than run here, so it passes through WaitForAction,
            // where a termination requested meanwhile still comes first.
            std::scoped_lock l(FActionLock);
            FFollowUpAction = next;
          }
          break;
        }
        case avpaUnloadAndFreePlayer: {
          {
            // The media flag is dropped before the owner unloads, so position computations from
            // other threads answer 0 from now on instead of working on slots that are being taken
            // down.
            std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
            FHasMedia = false;
            FIsPlaying = false;
          }
          FEnv->UnloadPlayer(*this);
          FUnloaded = true;
          std::scoped_lock l(FActionLock);
          FTerminated = true;
          break;
        }
      }
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TQMT_AV_LoopAndPlaylist_Player.Execute() (") + FIDStr + QStringLiteral(") Exception: ") +
               QString::fromUtf8(e.what()));
    }
  }
  std::scoped_lock l(FActionLock);
  // Set as the last step under the lock, because Terminate joins and the object may be freed as
  // soon as it sees this flag.
  FThreadEnded = true;
  FPlayerTerminatedEvent.notify_all();
}

// Compares the data in use with the data last followed and picks the smallest step that suffices:
// unload when the media object is gone, reload when the source or loop setup differs, otherwise an
// update in place. The first two are returned as actions for Execute.
TQMT_AV_LoopAndPlaylist_Player_Action TQMT_AV_LoopAndPlaylist_Player::ResyncPlayer() {
  TQMT_AV_LoopMedia followed;
  IQMT_AV_LoopSlotVideo* video[2];
  {
    std::scoped_lock l(FPlayer_CS);
    if (!FHasMedia) return avpaUnloadAndFreePlayer;
    if (QMT_AV_LoopMediaNeedsReload(FMedia, FFollowed)) return avpaReloadPlayer;
    followed = FFollowed;
    video[0] = FVideoPlayers[0];
    video[1] = FVideoPlayers[1];
    // Nothing differs any more, for instance after a change that was taken back before the worker
    // woke. The slots are then only told to resync.
    if (FMedia == followed) {
      for (IQMT_AV_LoopSlotVideo* v : video)
        if (v) v->ForceResync();
      return avpaIdle;
    }
  }
  // The lock is released by now; RefreshMedia takes both locks itself. It must run before
  // UpdateMediaData, so that the slots find the new data in the player.
  RefreshMedia(followed);
  for (IQMT_AV_LoopSlotVideo* v : video)
    if (v) v->UpdateMediaData();
  return avpaIdle;
}

// Stores the data in any case. With Follows false the player counts as having no media, and its
// loop length and crossfade become 0.
void TQMT_AV_LoopAndPlaylist_Player::SetMedia(const TQMT_AV_LoopMedia& Media, bool Follows) {
  std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
  FMedia = Media;
  FFollowed = Media;
  FHasMedia = Follows;
  CalcLoopDurationAndCrossfadeLocked();
}

void TQMT_AV_LoopAndPlaylist_Player::RefreshMedia(const TQMT_AV_LoopMedia& Media) {
  std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
  if (FHasMedia && Media == FMedia) return;
  // The calculation below sets both cached positions to 0. They are put back when the loop length
  // is unchanged, since a paused player has no other record of where it stands; a mere volume
  // change would otherwise send it to the start.
  const int64_t L = FLoop_Duration, P0 = FCachedPlayPosition[0], P1 = FCachedPlayPosition[1];
  FMedia = Media;
  FHasMedia = true;
  CalcLoopDurationAndCrossfadeLocked();
  if (FLoop_Duration == L) {
    FCachedPlayPosition[0] = P0;
    FCachedPlayPosition[1] = P1;
  }
}

void TQMT_AV_LoopAndPlaylist_Player::ForcePlayerDataUpdate(TQMT_StreamingMediaDataObject* Media) {
  if (!Media) {
    // The cast selects the overload for the snapshot pointer; a bare nullptr would fit both
    // overloads.
    ForcePlayerDataUpdate(static_cast<const TQMT_AV_LoopMedia*>(nullptr));
    return;
  }
  const TQMT_AV_LoopMedia m = QMT_AV_LoopMediaFrom(*Media);
  ForcePlayerDataUpdate(&m);
}

// Null means the media object is gone, which the worker's resync turns into an unload. Otherwise
// the data goes to FFollowed and FMedia keeps the old values until the worker has decided between
// reload and update. Equal data wakes nobody.
void TQMT_AV_LoopAndPlaylist_Player::ForcePlayerDataUpdate(const TQMT_AV_LoopMedia* Media) {
  {
    std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
    if (!Media) {
      if (!FHasMedia) return;
      FHasMedia = false;
    } else {
      FFollowed = *Media;
      FHasMedia = true;
      if (FMedia == *Media) return;
    }
  }
  std::scoped_lock l(FActionLock);
  // A pending reload or unload goes further than a resync, so it must not be replaced by one.
  if (FPlayerAction == avpaReloadPlayer || FPlayerAction == avpaUnloadAndFreePlayer) return;
  FPlayerAction = avpaResyncPlayer;
  FActionSignalled = true;
  FDoPlayerControlActionEvent.notify_all();
}

// Unlike ForcePlayerDataUpdate, this reloads even when the data is equal.
void TQMT_AV_LoopAndPlaylist_Player::ForceReloadPlayer(const TQMT_AV_LoopMedia& Media) {
  {
    std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
    FFollowed = Media;
    FHasMedia = true;
  }
  SetAction(avpaReloadPlayer, true);
}

// Replaces whatever action is pending, a reload included, because the player will not be needed
// after it.
void TQMT_AV_LoopAndPlaylist_Player::ForceUnloadAndFreePlayer() { SetAction(avpaUnloadAndFreePlayer, false); }

// False addresses slot 0 and true slot 1. Both locks are held because readers of the slot pointers
// hold only one of the two, either one.
void TQMT_AV_LoopAndPlaylist_Player::SetSlotVideo(bool Slot, IQMT_AV_LoopSlotVideo* Video) {
  std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
  FVideoPlayers[Slot] = Video;
}

void TQMT_AV_LoopAndPlaylist_Player::SetSlotAudio(bool Slot, IQMT_AV_LoopSlotAudio* Audio) {
  std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
  FAudioPlayers[Slot] = Audio;
}

// A second slot is wanted when the medium repeats or its fade-out time is negative. Without a
// length there is no pass end to switch at, so one slot is enough.
bool TQMT_AV_LoopAndPlaylist_Player::NeedsSecondSlot() const {
  return FHasMedia && FLoop_Duration > 0 && (FMedia.Loop_NumLoops != 0 || FMedia.LiveStreamFadeOutTime < 0);
}

// Gives the length of one pass. A video of 10000 ms played from 2000 to 8000 gives 6000; from 2000
// with no later end position it gives 8000. The audio length counts only when there is no video
// length and the sound is streamed. Both cached positions are reset, so a caller that needs them
// must save them first.
void TQMT_AV_LoopAndPlaylist_Player::CalcLoopDurationAndCrossfadeLocked() {
  FCachedPlayPosition[0] = FCachedPlayPosition[1] = 0;
  if (!FHasMedia) {
    FLoop_Duration = FLoop_CrossfadeTime = 0;
    return;
  }
  int64_t L = FMedia.VideoDuration;
  if (L < 1 && FMedia.StreamAudio) L = FMedia.AudioDuration;
  if (L > 0) {
    if (FMedia.PlayFromPos < FMedia.PlayToPos)
      L = std::min(L, FMedia.PlayToPos - FMedia.PlayFromPos);
    else
      L -= std::min(FMedia.PlayFromPos, L - 1);
  }
  if (FMedia.Loop_DurationOffset != 0) L = std::max<int64_t>(0, L + FMedia.Loop_DurationOffset);
  FLoop_Duration = L;
  // The crossfade is at most half the pass less 500 ms, so fade-in and fade-out of one pass stay
  // at least 1000 ms apart. A pass of 6000 ms allows 2500 ms; one of 1000 ms or less allows none.
  // Without repeats there is nothing to fade into.
  FLoop_CrossfadeTime = FMedia.Loop_NumLoops != 0
                            ? std::max<int64_t>(0, std::min(FMedia.Loop_CrossfadeTime, L / 2 - 500 * kUnitsPerMS))
                            : 0;
}

// Puts the player into its waiting state; it does not begin to play. The first step within the
// object's time range sees FNeedsFirstTimeCheckedForStartPlaying and either starts or waits for a
// trigger.
void TQMT_AV_LoopAndPlaylist_Player::Start() {
  std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
  FIsPlaying = false;
  FNeedsFirstTimeCheckedForStartPlaying = true;
  FStartHeldForCommand = false;
  if (!FHasMedia) return;
  FLoop_NumLoopsDone = 0;
  FActivePlayerIndex = false;
  FTriggerReadyToTrigger = true;
  // A remote state still waiting from an earlier run must not be applied to the new one.
  FClientMode_LiveClockPosition = 0;
  FClientModeFull = false;
  DUDEVO_Merker_GetTickCountSubtract = 0;
  DUDEVO_Merker_PlayPositionBaseTime[0] = DUDEVO_Merker_PlayPositionBaseTime[1] = -1;
  DUDEVO_Merker_Loop_NumLoopsDone = FLoop_NumLoopsDone;
  DUDEVO_Merker_ActivePlayerIndex = FActivePlayerIndex;
  CalcLoopDurationAndCrossfadeLocked();
}

// With a slot's player it returns that slot's last computed position without taking the lock or
// computing, and 0 for a player in neither slot. Without one it makes a full step and may
// broadcast the result.
int64_t TQMT_AV_LoopAndPlaylist_Player::CalcPlayPosition(IQMT_AV_LoopSlotVideo* VideoPlayer) {
  if (VideoPlayer) {
    // The slots' players ask from their own threads while the position is computed elsewhere.
    if (VideoPlayer == FVideoPlayers[0]) return FCachedPlayPosition[0];
    if (VideoPlayer == FVideoPlayers[1]) return FCachedPlayPosition[1];
    return 0;
  }
  int64_t now, result;
  {
    // The clock is read under the lock: a caller held at the lock with an earlier time would
    // set the slots back behind a pass another caller had begun meanwhile.
    std::scoped_lock l(FGetPlayPosition_CS);
    now = FEnv->LiveClockNow();
    result = CalcPlayPositionLocked(now);
  }
  BroadcastIfDue(now);
  return result;
}

// Takes over a state received from another computer when its stamp fits the own live clock. With a
// stamp of 1000 ms, a step at 700 leaves it waiting, one at 1150 applies it and one at 1200 drops
// it. A stamp of 0 means that nothing is waiting.
void TQMT_AV_LoopAndPlaylist_Player::ApplyClientStateLocked(int64_t Now) {
  if (FClientMode_LiveClockPosition == 0) return;
  const int64_t d = Now - FClientMode_LiveClockPosition;
  if (d < 0 && d >= -kClientStateWaitMS * kUnitsPerMS) return;  // stamped ahead: wait for it
  if (d >= 0 && d < kClientStateApplyMS * kUnitsPerMS) {
    const TQMT_LiveStreamBaseTime& c = FClientMode;
    // The clock base is applied for both kinds of state; the fields below are read only for a full
    // one. There, -1 marks a value the sender did not give, and the own value stays.
    if (c.StreamBaseTime != 0) FGetTickCountSubtract = c.StreamBaseTime;
    if (FClientModeFull) {
      if (c.PauseMode >= 0) FTriggeredPAUSEMode = c.PauseMode != 0;
      if (c.IsPlaying >= 0 && FIsPlaying != (c.IsPlaying != 0)) {
        FIsPlaying = c.IsPlaying != 0;
        if (!FIsPlaying) EndInteractivityTriggerLocked();
      }
      if (c.TriggerReadyToTrigger >= 0) FTriggerReadyToTrigger = c.TriggerReadyToTrigger != 0;
      for (int i = 0; i < 2; ++i) {
        if (c.PlayPositionBaseTime[i] != -1) FPlayPositionBaseTime[i] = c.PlayPositionBaseTime[i];
        if (c.PlayPositionCacheTime[i] != -1) FCachedPlayPosition[i] = c.PlayPositionCacheTime[i];
      }
      if (c.Loop_NumLoopsDone >= 0) FLoop_NumLoopsDone = c.Loop_NumLoopsDone;
      if (c.ActivePlayerIndex >= 0) FActivePlayerIndex = c.ActivePlayerIndex != 0;
      if (c.Time_Start != -1) FTriggerStartPosition = c.Time_Start;
      if (c.Time_Resume != -1) FTriggerResumePosition = c.Time_Resume;
      if (c.Time_Pause != -1) FTriggerPausePosition = c.Time_Pause;
      if (c.Time_Stop != -1) FTriggerStopPosition = c.Time_Stop;
    }
  }
  FClientMode_LiveClockPosition = 0;
  FClientModeFull = false;
}

// The active slot begins at base 0. The other gets kNone, which means not scheduled, and receives
// a base when the active slot reaches its switching point.
void TQMT_AV_LoopAndPlaylist_Player::ResetPlayPositionBaseTimesLocked() {
  FPlayPositionBaseTime[FActivePlayerIndex] = 0;
  FPlayPositionBaseTime[!FActivePlayerIndex] = kNone;
}

// The ID is cleared after the report, so that the several places which end a run report it only
// once.
void TQMT_AV_LoopAndPlaylist_Player::EndInteractivityTriggerLocked() {
  if (FInteractivity_ListID > 0) FEnv->EndInteractivityTrigger(FInteractivity_ListID, FInteractivity_ListIndex);
  FInteractivity_ListID = 0;
}

// Ends a run whose stop has faded out. Pause, loop count, all trigger times and the delay are
// cleared, so the next trigger finds a fresh player.
void TQMT_AV_LoopAndPlaylist_Player::EndRunLocked() {
  EndInteractivityTriggerLocked();
  FTriggerReadyToTrigger = true;
  FIsPlaying = false;
  FLoop_NumLoopsDone = 0;
  FTriggeredPAUSEMode = false;
  FTriggerStartPosition = FTriggerPausePosition = FTriggerResumePosition = FTriggerStopPosition = 0;
  FCachedDynamicBasePlayPosition = 0;
  Internal_LiveStreamDelayTime = 0;
}

// Ends a run whose last pass has played out. Unlike EndRunLocked it leaves the loop count and the
// pause and stop times alone; TriggerStart resets those.
void TQMT_AV_LoopAndPlaylist_Player::EndPassesLocked() {
  FTriggerReadyToTrigger = true;
  FIsPlaying = false;
  FTriggerStartPosition = 0;
  Internal_LiveStreamDelayTime = 0;
  EndInteractivityTriggerLocked();
}

// Steps a slot that does not run now. Pass 1 is the inactive slot and pass 2 the active one. What
// concerns the whole player is done in one of the two passes only, so that both slots are judged
// by the same state.
void TQMT_AV_LoopAndPlaylist_Player::IdleStepLocked(bool i, int Pass, int64_t Now, int64_t Vis, int64_t Pos[2],
                                                    float Fade[2]) {
  const bool inCommand = FMedia.StartPos <= Vis && Vis <= FMedia.EndPos;
  const int64_t delay = FMedia.Start_TriggeredByCommand ? 0 : FMedia.LiveStreamDelayTime;
  IQMT_AV_LoopSlotVideo* V = FVideoPlayers[i];
  // A command started the player before the visual position reached the object. The slot waits at
  // 0 and keeps FIsPlaying; the branch for being outside the range would clear the start and the
  // command would be lost.
  if (!inCommand && FStartHeldForCommand && FIsPlaying && Vis < FMedia.StartPos) {
    Pos[i] = 0;
    if (V && FCachedPlayPosition[i] > 0) {
      FCachedPlayPosition[i] = 0;
      V->SetResyncEvent();
    }
    return;
  }
  FStartHeldForCommand = false;
  if (inCommand) {
    // First step inside the object's time range: media that need no command begin to play here,
    // the others become ready for a trigger.
    if (FNeedsFirstTimeCheckedForStartPlaying) {
      FNeedsFirstTimeCheckedForStartPlaying = false;
      ResetPlayPositionBaseTimesLocked();
      FCachedTotalPlayPosition = 0;
      FIsPlaying = FIsPlaying || !FMedia.Start_TriggeredByCommand;
      FTriggerReadyToTrigger = !FIsPlaying;
      Internal_LiveStreamDelayTime = delay;
    }
    if (!FIsPlaying && !FTriggerReadyToTrigger) FTriggerReadyToTrigger = true;
  } else {
    // Leaving the range forgets the run and its triggers, and arms the first-time check again, so
    // that the next entry begins from the start.
    EndInteractivityTriggerLocked();
    FTriggerReadyToTrigger = true;
    FTriggeredPAUSEMode = false;
    FIsPlaying = false;
    FNeedsFirstTimeCheckedForStartPlaying = true;
    FLoop_NumLoopsDone = 0;
    FTriggerStartPosition = FTriggerPausePosition = FTriggerResumePosition = FTriggerStopPosition = 0;
    FCachedDynamicBasePlayPosition = 0;
    Internal_LiveStreamDelayTime = delay;
    Pos[i] = 0;
    if (V && FCachedPlayPosition[i] > 0) {
      FCachedPlayPosition[i] = 0;
      V->SetResyncEvent();
    }
  }
  if (FTriggerStopPosition > 0 && Now >= FTriggerStopPosition + FTriggerStopFadeOutTime) {
    // Clearing the stop time already in pass 1 would hide the stop from the active slot, which
    // would then not be set back to 0.
    if (Pass == 2) EndRunLocked();
    FCachedPlayPosition[i] = 0;
    Fade[i] = 0;
    Pos[i] = 0;
  }
  // With a negative fade-out time the last position is kept after the end instead of returning to
  // 0.
  if (!FIsPlaying && FCachedPlayPosition[i] > 0 && FMedia.LiveStreamFadeOutTime >= 0) FCachedPlayPosition[i] = 0;
  if (V && FCachedPlayPosition[i] != Pos[i] && FCachedPlayPosition[i] != kNone) V->SetResyncEvent();
  if (Pass != 1) return;
  const bool act = FActivePlayerIndex;
  // A negative fade-in time shows the active slot at full strength while it waits for its start.
  if (FVideoPlayers[act]) Fade[act] = (FMedia.LiveStreamFadeInTime < 0 && !FTriggeredPAUSEMode) ? 1.0f : 0.0f;
  if (IQMT_AV_LoopSlotVideo* other = FVideoPlayers[!act]) {
    Fade[!act] = 0;
    if (FCachedPlayPosition[!act] != 0) {
      FCachedPlayPosition[!act] = 0;
      other->SetResyncEvent();
    }
  }
  FTimeGetTimeDynamicBasePlayPosition = 0;
  const int32_t N = FMedia.Loop_NumLoops;
  // Playing time of the whole run, each pass after the first adding its length less the overlap.
  // With L = 10 s, C = 2 s and N = 2 this is 10 + 8 * 2 = 26 s. An endless loop gets a negative
  // value, which keeps the final fade-out from applying.
  FCachedTotalPlayingTime =
      N < 0 ? -FLoop_Duration : FLoop_Duration + (FLoop_Duration - FLoop_CrossfadeTime) * int64_t(N);
  // While nothing is scheduled the clock base moves along with Now, so playing counts from the
  // moment it begins. A base the environment finds in use takes precedence, which lets this player
  // join a running clock.
  if (FTriggerStartPosition == 0) {
    int64_t base = 0;
    FGetTickCountSubtract =
        FEnv->FindLiveStreamBaseTimeInUse(FUsedAddress, FMedia.StartPos, Vis, base) ? base : Now;
  }
  FUseLiveStreamFadeInTime = true;
}

// Makes one step for both slots; the caller holds FGetPlayPosition_CS. The run's own time is T - D
// + (Now - clock base) * R, with T carried over from rate changes, D the delay and R the player's
// rate. A slot stands at that time less its own base, multiplied by the media rate r.
int64_t TQMT_AV_LoopAndPlaylist_Player::CalcPlayPositionLocked(int64_t Now) {
  if (!FHasMedia) return 0;
  const int64_t vis = FEnv->VisualPlayPosition();
  ApplyClientStateLocked(Now);

  const int64_t L = FLoop_Duration, C = FLoop_CrossfadeTime;
  const int32_t N = FMedia.Loop_NumLoops;
  const double r = FMedia.PlaybackRate == 0 ? 1.0 : FMedia.PlaybackRate;
  const double R = FPlaybackRate;
  const int64_t D = Internal_LiveStreamDelayTime;

  int64_t pos[2], raw[2], wrapped[2];
  bool resync[2];
  // Slots that stand at their start this step: told so with the rest of their sound below, once.
  bool stand[2];
  float fade[2];
  double rate = r * R;
  // A switch of slots ends the inner loop and repeats the step, so the slot that has just become
  // active gets its position in this same step.
  for (int switches = 0;; ++switches) {
    bool switched = false;
    fade[0] = fade[1] = kFadeUnset;
    stand[0] = stand[1] = false;
    for (int pass = 1; pass <= 2 && !switched; ++pass) {
      const bool act = FActivePlayerIndex;
      // The inactive slot goes first because the active one may change the index, the bases and
      // the loop count that both are computed from.
      const bool i = pass == 1 ? !act : act;
      IQMT_AV_LoopSlotVideo* V = FVideoPlayers[i];
      IQMT_AV_LoopSlotAudio* A = FAudioPlayers[i];
      pos[i] = FCachedPlayPosition[i];
      resync[i] = false;
      // A slot is idle when the player does not play, its video is not loaded, the visual position
      // lies outside the object, a start is still ahead or a stop has finished fading. During the
      // fade-out of a stop it still runs.
      const bool idle =
          !FIsPlaying || FNeedsFirstTimeCheckedForStartPlaying || (V && !V->MediaLoaded()) || vis < FMedia.StartPos ||
          vis > FMedia.EndPos ||
          (!FTriggeredPAUSEMode && FTriggerReadyToTrigger && FTriggerStartPosition > 0 && Now < FTriggerStartPosition) ||
          (FTriggerStopPosition > 0 && Now >= FTriggerStopPosition + FTriggerStopFadeOutTime);
      if (idle) {
        IdleStepLocked(i, pass, Now, vis, pos, fade);
        raw[i] = wrapped[i] = FCachedPlayPosition[i];
        stand[i] = A != nullptr;
        continue;
      }
      const bool finalPass = pass == 2 || !FVideoPlayers[1];
      if (FTriggerPausePosition > 0 && Now >= FTriggerPausePosition + FTriggerPauseFadeOutTime) {
        if (FPlayPositionBaseTime[i] != kNone && !FTriggeredPAUSEMode) {
          // The position is taken at the end of the fade-out, not at Now. With a pause at 5000, a
          // fade of 300 and a step at 5316, the slot freezes where it stood at 5300.
          const int64_t dyn = (FTimeGetTimeDynamicBasePlayPosition - D) +
                              Rounded(double(FTriggerPausePosition + FTriggerPauseFadeOutTime - FGetTickCountSubtract) * R);
          FCachedPlayPosition[i] = Rounded(double(dyn - FPlayPositionBaseTime[i]) * r);
        }
        raw[i] = FCachedPlayPosition[i];
        if (finalPass) {
          FTriggerPausePosition = 0;
          FTriggeredPAUSEMode = true;
        }
      }
      if (FTriggerResumePosition > 0 && Now >= FTriggerResumePosition) {
        if (FTriggeredPAUSEMode && i == act) {
          // The clock runs on from the resume time: the base puts the frozen position there.
          if (FPlayPositionBaseTime[i] != kNone) {
            // Solves the position formula for the base, with the clock starting anew at the resume
            // time. Frozen at 3000 with r = 2, the base lies 1500 before the run's time, and 1500
            // * 2 gives 3000 again.
            FPlayPositionBaseTime[i] = (FTimeGetTimeDynamicBasePlayPosition - D) - Rounded(double(FCachedPlayPosition[i]) / r);
            if (FVideoPlayers[!i] && FPlayPositionBaseTime[!i] != kNone)
              FPlayPositionBaseTime[!i] = FPlayPositionBaseTime[i] + Rounded(double(C - L) / r);
          }
          FGetTickCountSubtract = FTriggerResumePosition;
        }
        if (i == act) {
          FTriggeredPAUSEMode = false;
          // The resume time is kept until its fade-in is over, because the fade further down is
          // measured from it.
          if (Now >= FTriggerResumePosition + FTriggerStartFadeInTime) FTriggerResumePosition = 0;
        }
      }
      if (FTriggerStartPosition > 0 && Now >= FTriggerStartPosition + FTriggerStartFadeInTime &&
          FTriggerResumePosition == 0) {
        FTriggeredPAUSEMode = false;
        if (finalPass) FTriggerStartPosition = 0;
      }
      // This slot has no pass scheduled. It keeps its cached position and takes no part in the
      // clock.
      if (FPlayPositionBaseTime[i] == kNone) {
        raw[i] = wrapped[i] = FCachedPlayPosition[i];
        stand[i] = A != nullptr;
        continue;
      }
      // The run counts from the trigger time, not from the step that first noticed it, so a late
      // step does not delay playback.
      if (FTriggerStartPosition > 0 && FGetTickCountSubtract != FTriggerStartPosition)
        FGetTickCountSubtract = FTriggerStartPosition;
      // A paused slot keeps position and picture strength. The part below that computes fades and
      // stores positions is skipped in pause mode.
      if (FTriggeredPAUSEMode) {
        pos[i] = raw[i] = wrapped[i] = FCachedPlayPosition[i];
        fade[i] = V ? V->RenderFramesBlendFactor() : 0.0f;
        continue;
      }
      FCachedDynamicBasePlayPosition =
          (FTimeGetTimeDynamicBasePlayPosition - D) + Rounded(double(Now - FGetTickCountSubtract) * R);
      // During the delay the run's time is still negative; the total used for the fades is held at
      // 0 meanwhile.
      FCachedTotalPlayPosition = std::max<int64_t>(0, FCachedDynamicBasePlayPosition);
      pos[i] = Rounded(double(FCachedDynamicBasePlayPosition - FPlayPositionBaseTime[i]) * r);
      rate = r * R;
      raw[i] = wrapped[i] = pos[i];
      if (V) V->SetDynamicPlaybackRate(rate);
      // Only the active slot decides about the end of a pass, and only while passes are left.
      if (i != act || L <= 0 || !(N < 0 || FLoop_NumLoopsDone <= N)) continue;
      // One step can jump over several passes. With a second slot each of them leaves through a
      // switch and a repeated step; without one they are counted here by wrapping the position.
      for (;;) {
        const bool canSwitch = FVideoPlayers[!act] && (N < 0 || FLoop_NumLoopsDone < N);
        if (rate >= 0 && wrapped[i] >= L - C) {
          if (canSwitch) {
            FActivePlayerIndex = !act;
            // The new pass begins where the old one reaches L - C. With L = 10000, C = 2000 and an
            // old position of 8300, the new slot stands at 300 while the old one plays its last
            // 1700.
            FPlayPositionBaseTime[!act] = FPlayPositionBaseTime[act] + Rounded(double(L - C) / r);
            switched = true;
          }
          wrapped[i] -= L - C;
        } else if (rate < 0 && wrapped[i] < C) {
          // Playing backwards mirrors this: the overlap lies at the start of the pass. At 1900
          // with C = 2000 the other slot takes over at 9900.
          if (canSwitch) {
            FActivePlayerIndex = !act;
            FPlayPositionBaseTime[!act] = FPlayPositionBaseTime[act] - Rounded(double(L - C) / r);
            switched = true;
          }
          wrapped[i] += L - C;
        } else {
          break;
        }
        ++FLoop_NumLoopsDone;
        if (switched || (N >= 0 && FLoop_NumLoopsDone > N)) break;
      }
    }
    if (!switched || switches >= kMaxSlotSwitches) break;
  }

  const bool act = FActivePlayerIndex;
  // The active slot's pass begins at this very step with no fade-in: silent at that instant only
  // (the picture waits there for its first frame), while every block the mixer fills lies past it.
  bool soundsFromStart[2] = {false, false};
  if (!FTriggeredPAUSEMode) {
    // The active slot comes last, since finishing its last pass clears FIsPlaying and the start
    // time, which the other slot's fade still depends on.
    for (const bool i : {!act, act}) {
      const int64_t u = wrapped[i];
      const bool allDone = N >= 0 && FLoop_NumLoopsDone > N;
      const bool more = FLoop_NumLoopsDone < N || N < 0;
      // A last pass that wrapped without a slot to switch to keeps running past L - C.
      if (u < 1 && raw[i] < 1) {
        pos[i] = rate < 0 ? L : 0;
        fade[i] = (i == act && FMedia.LiveStreamFadeInTime < 0) ? 1.0f : 0.0f;
        soundsFromStart[i] = i == act && raw[i] == 0 && rate > 0 && FIsPlaying && FVideoPlayers[i] &&
                             FMedia.LiveStreamFadeInTime == 0 && FTriggerStartFadeInTime <= 0 &&
                             FTriggerStopPosition == 0 && FTriggerPausePosition == 0 && FTriggerResumePosition == 0;
      } else if (u < C) {
        // In the first pass there is nothing to fade from, so the active slot is at full strength.
        // Later, at 500 with C = 2000, the new slot has 0.25 while the old one at 8500 of 10000
        // has 0.75.
        if (i == act && FLoop_NumLoopsDone == 0)
          fade[i] = 1;
        else
          fade[i] = (N < 0 || FLoop_NumLoopsDone <= N) ? float(double(u) / double(C)) : 1.0f;
      } else if (C < 1 || u <= L - C || u >= L || allDone) {
        fade[i] = i == act ? 1.0f : 0.0f;
        if (u >= L) {
          // Past its end the slot goes to where its next pass begins or, without one, stays on the
          // last picture. A resync is requested only if that moves it.
          pos[i] = more ? (rate < 0 ? L : 0) : (rate < 0 ? 0 : L);
          resync[i] = FCachedPlayPosition[i] != pos[i];
        }
      } else {
        fade[i] = float(double(L - u) / double(C));
      }
      if (i == act && allDone && FIsPlaying) {
        // The loop count exceeds N already at L - C, so the unwrapped position decides here. With
        // L = 10000 and C = 2000 the last pass thus still plays from 8000 to 10000.
        if (rate >= 0 && raw[i] >= L) {
          pos[i] = L;
          EndPassesLocked();
        } else if (rate < 0 && raw[i] < 1) {
          pos[i] = 0;
          EndPassesLocked();
        }
      }
      if (!FVideoPlayers[i]) {
        fade[i] = 0;
      } else if (FTriggerStopPosition > 0 && Now > FTriggerStopPosition) {
        // The trigger fades multiply the pass fade, so they also work during a crossfade. A stop
        // at 4000 with a fade of 1000 leaves a factor of 0.75 at 4250. Stop goes before pause,
        // pause before resume and resume before start.
        fade[i] *= FTriggerStopFadeOutTime < 1
                       ? 0.0f
                       : float(Clamp01(1.0 - double(Now - FTriggerStopPosition) / double(FTriggerStopFadeOutTime)));
      } else if (FTriggerPausePosition > 0 && Now > FTriggerPausePosition) {
        if (FTriggerPauseFadeOutTime >= 1)
          fade[i] *= float(Clamp01(1.0 - double(Now - FTriggerPausePosition) / double(FTriggerPauseFadeOutTime)));
      } else if (FTriggerResumePosition > 0 && Now >= FTriggerResumePosition) {
        if (FTriggerStartFadeInTime >= 1)
          fade[i] *= float(Clamp01(double(Now - FTriggerResumePosition) / double(FTriggerStartFadeInTime)));
      } else if (FTriggerStartPosition > 0 && Now >= FTriggerStartPosition) {
        if (FTriggerStartFadeInTime >= 1)
          fade[i] *= float(Clamp01(double(Now - FTriggerStartPosition) / double(FTriggerStartFadeInTime)));
      }
      FCachedPlayPosition[i] = pos[i];
    }
  }

  const int64_t Fi = FMedia.LiveStreamFadeInTime, Fo = FMedia.LiveStreamFadeOutTime;
  const float gain = FEnv->AudioGain(FUsedAddress);
  for (const bool i : {false, true}) {
    if (rate >= 0) {
      // The medium's own fade-in runs over the whole run, not over each pass, and gives way to a
      // trigger with its own fade time. Fi + 1 avoids a division by zero. Once the flag is cleared
      // it stays so until an idle step sets it again.
      if (FUseLiveStreamFadeInTime && Fi >= 0 && FTriggerStartFadeInTime <= 0 && FTriggerStartPosition == 0 &&
          FTriggerResumePosition == 0 && FCachedTotalPlayPosition <= Fi)
        fade[i] *= float(double(FCachedTotalPlayPosition) / double(Fi + 1));
      else
        FUseLiveStreamFadeInTime = false;
      // The medium's fade-out is measured from the end of the whole run: with 26 s in total and Fo
      // = 3 s it begins at 23 s and stands near 0.5 at 24.5 s. The smaller of this and the
      // crossfade wins.
      if (FCachedTotalPlayingTime > 0 && Fo >= 0 && FCachedTotalPlayingTime - Fo < FCachedTotalPlayPosition) {
        soundsFromStart[i] = false;
        fade[i] = Fo == 0 ? 0.0f
                          : std::min(fade[i], float(Clamp01(double(FCachedTotalPlayingTime - FCachedTotalPlayPosition) /
                                                            double(Fo + 1))));
      }
    }
    const float shown = float(Clamp01(fade[i]));
    // The sound has its level from that start on: waiting for the next step (a frame, late on a
    // busy renderer) would leave the blocks mixed meanwhile without it.
    const float heard = soundsFromStart[i] ? 1.0f : shown;
    if (IQMT_AV_LoopSlotAudio* A = FAudioPlayers[i]) {
      // True for a slot waiting at its start while the other one still runs towards L - C and
      // another pass is due. With the other at 7000, L - C = 8000 and a rate of 1, the sound is
      // scheduled 1000 ahead; at a rate of 2 it is 500.
      const bool nextPass = FIsPlaying && FMedia.StreamAudio && FVideoPlayers[i] && !FTriggeredPAUSEMode &&
                            rate > 0 && L > 0 && FCachedPlayPosition[i] < 1 && FCachedPlayPosition[!i] >= 1 &&
                            L - C >= FCachedPlayPosition[!i] && (N < 0 || FLoop_NumLoopsDone < N);
      // The mixer fills its blocks meanwhile: a waiting slot set back to its start just before
      // its start is scheduled again would leave a block of the next pass silent. Each slot is
      // told once per step where its sound stands.
      if (nextPass) {
        // The slot takes over when the other reaches L - C: the sound's blocks are filled ahead.
        A->ManualControl_StartIn(0, int64_t(double(L - C - FCachedPlayPosition[!i]) / rate),
                                 C > 0 ? 0.0f : gain * float(FMedia.AudioMasterVolumeFactor) * float(Clamp01(fade[!i])));
      } else if (!FIsPlaying || !FMedia.StreamAudio || !FVideoPlayers[i] || (stand[i] && !FTriggeredPAUSEMode) ||
                 (FCachedPlayPosition[i] < 1 && !(i == act && raw[i] == 0 && !FTriggeredPAUSEMode))) {
        // (A pass that begins at this very step plays from its start.)
        A->ManualControl_GotoStartPosition(0);
      } else if (!FTriggeredPAUSEMode) {
        // Another pass follows: the sound of this one ends with it, not with the source, and by
        // the clock too, since the next pass starts by the clock while this stream may trail it.
        const bool passEnds = rate > 0 && L > 0 && (N < 0 || FLoop_NumLoopsDone < N);
        A->ManualControl_EndAt(passEnds ? L : -1,
                               passEnds ? std::max<int64_t>(0, Rounded(double(L - pos[i]) / rate)) : -1);
        A->ManualControl_Volume(gain * float(FMedia.AudioMasterVolumeFactor) * heard);
        A->ManualControl_StartAndSyncToClockTime(pos[i]);
      } else {
        if (stand[i]) A->ManualControl_GotoStartPosition(0);
        A->ManualControl_Pause(FCachedPlayPosition[i]);
      }
    }
    if (IQMT_AV_LoopSlotVideo* V = FVideoPlayers[i]) {
      if (V->RenderFramesBlendFactor() != shown) V->SetRenderFramesBlendFactor(shown);
      if (resync[i]) V->ForceResync();
    }
    FFade[i] = shown;
  }
  return pos[FActivePlayerIndex];
}

// The running position is not compared: it moves with each step and would count as a constant
// change, while the compared bases are enough to derive it.
bool TQMT_AV_LoopAndPlaylist_Player::StateChangedSinceBroadcastLocked() const {
  return FGetTickCountSubtract != DUDEVO_Merker_GetTickCountSubtract ||
         FPlayPositionBaseTime[0] != DUDEVO_Merker_PlayPositionBaseTime[0] ||
         FPlayPositionBaseTime[1] != DUDEVO_Merker_PlayPositionBaseTime[1] ||
         FLoop_NumLoopsDone != DUDEVO_Merker_Loop_NumLoopsDone || FActivePlayerIndex != DUDEVO_Merker_ActivePlayerIndex ||
         FTriggerStartPosition != DUDEVO_Merker_Trigger[0] || FTriggerPausePosition != DUDEVO_Merker_Trigger[1] ||
         FTriggerResumePosition != DUDEVO_Merker_Trigger[2] || FTriggerStopPosition != DUDEVO_Merker_Trigger[3];
}

// The trigger methods call this before returning, so that the trigger times they have just set do
// not by themselves count as a change to broadcast.
void TQMT_AV_LoopAndPlaylist_Player::TakeTriggerCopiesLocked() {
  DUDEVO_Merker_Trigger[0] = FTriggerStartPosition;
  DUDEVO_Merker_Trigger[1] = FTriggerPausePosition;
  DUDEVO_Merker_Trigger[2] = FTriggerResumePosition;
  DUDEVO_Merker_Trigger[3] = FTriggerStopPosition;
}

void TQMT_AV_LoopAndPlaylist_Player::TakeBroadcastCopiesLocked() {
  DUDEVO_Merker_GetTickCountSubtract = FGetTickCountSubtract;
  DUDEVO_Merker_PlayPositionBaseTime[0] = FPlayPositionBaseTime[0];
  DUDEVO_Merker_PlayPositionBaseTime[1] = FPlayPositionBaseTime[1];
  DUDEVO_Merker_Loop_NumLoopsDone = FLoop_NumLoopsDone;
  DUDEVO_Merker_ActivePlayerIndex = FActivePlayerIndex;
  TakeTriggerCopiesLocked();
}

// Now becomes the stamp a receiver checks against its own live clock in ApplyClientStateLocked, so
// it has to be the time for which the positions were computed.
TQMT_LiveStreamBaseTime TQMT_AV_LoopAndPlaylist_Player::BaseTimeLocked(int64_t Now) const {
  TQMT_LiveStreamBaseTime s;
  s.Address = FUsedAddress;
  s.LiveClockPosition = Now;
  s.StreamBaseTime = FGetTickCountSubtract;
  for (int i = 0; i < 2; ++i) {
    s.PlayPositionBaseTime[i] = FPlayPositionBaseTime[i];
    s.PlayPositionCacheTime[i] = FCachedPlayPosition[i];
  }
  s.Loop_NumLoopsDone = FLoop_NumLoopsDone;
  s.ActivePlayerIndex = FActivePlayerIndex ? 1 : 0;
  s.PauseMode = FTriggeredPAUSEMode ? 1 : 0;
  s.IsPlaying = FIsPlaying ? 1 : 0;
  s.Time_Start = FTriggerStartPosition;
  s.Time_Resume = FTriggerResumePosition;
  s.Time_Pause = FTriggerPausePosition;
  s.Time_Stop = FTriggerStopPosition;
  s.TriggerReadyToTrigger = FTriggerReadyToTrigger ? 1 : 0;
  return s;
}

// A change seen at 20000 ms goes out after 21000, and the next repeat after about 26000. While a
// repeat is scheduled ahead, a further change does not bring it forward.
void TQMT_AV_LoopAndPlaylist_Player::BroadcastIfDue(int64_t Now) {
  TQMT_LiveStreamBaseTime state;
  {
    std::scoped_lock l(FGetPlayPosition_CS);
    const int64_t clock = FEnv->ClockMS();
    if (StateChangedSinceBroadcastLocked()) {
      if (DUDEVO_Merker_UpdateTime < clock) DUDEVO_Merker_UpdateTime = clock;
      TakeBroadcastCopiesLocked();
    }
    if (DUDEVO_Merker_UpdateTime <= 0 || clock - DUDEVO_Merker_UpdateTime <= kBroadcastAfterChangeMS) return;
    // The next time is set before asking for permission, so a computer that may not broadcast asks
    // again only after the full interval.
    DUDEVO_Merker_UpdateTime = clock + kBroadcastRepeatMS;
    if (!FEnv->MayBroadcastBaseTime()) return;
    state = BaseTimeLocked(Now);
  }
  // Outside the lock: the LAN side queues it to the main thread.
  FEnv->SendLiveStreamBaseTime(state);
}

bool TQMT_AV_LoopAndPlaylist_Player::SlotShows() const {
  for (IQMT_AV_LoopSlotVideo* v : FVideoPlayers)
    if (v && v->RenderFramesBlendFactor() > 0.01f) return true;
  return false;
}

// Resumes a paused run or starts a new one at the live clock time At; the result tells whether
// either was possible. With CheckOnly the run itself is left as it is. A negative FadeInTimeMS
// selects the medium's own fade-in, and a picture that already shows gets none.
bool TQMT_AV_LoopAndPlaylist_Player::TriggerStart(int64_t At, int32_t FadeInTimeMS, bool CheckOnly,
                                                  int32_t Interactivity_ListID, int32_t Interactivity_ListIndex) {
  std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
  if (!FHasMedia) return false;
  const int64_t fade = SlotShows() ? 0
                       : FadeInTimeMS < 0 ? std::max<int64_t>(0, FMedia.LiveStreamFadeInTime)
                                          : int64_t(FadeInTimeMS) * kUnitsPerMS;
  bool result = false;
  // A resume is accepted only for a time after the pause has faded out, and only once.
  if (FIsPlaying && FTriggeredPAUSEMode && FTriggerResumePosition == 0 &&
      At > FTriggerPausePosition + FTriggerPauseFadeOutTime) {
    result = true;
    if (!CheckOnly) {
      FTriggerReadyToTrigger = false;
      FTriggerResumePosition = At;
      FTriggerStartFadeInTime = fade;
      FTriggerPauseFadeOutTime = FTriggerStopFadeOutTime = 0;
      FEnv->LiveStreamBaseTime_Reset(FUsedAddress);
    }
  } else if (!FIsPlaying && FTriggerReadyToTrigger) {
    result = true;
    if (!CheckOnly) {
      FIsPlaying = true;
      FLoop_NumLoopsDone = 0;
      // The slot further back becomes the active one, as it stands nearer to its start.
      if (FVideoPlayers[!FActivePlayerIndex] &&
          FCachedPlayPosition[!FActivePlayerIndex] < FCachedPlayPosition[FActivePlayerIndex])
        FActivePlayerIndex = !FActivePlayerIndex;
      ResetPlayPositionBaseTimesLocked();
      FTriggerStartPosition = 0;
      // With At still ahead, the run's time is negative and the computation holds the slot at its
      // start until then.
      FGetTickCountSubtract = At;
      FStartHeldForCommand = FMedia.Start_TriggeredByCommand && FEnv->VisualPlayPosition() < FMedia.StartPos;
      // Its sound starts from here with this trigger's fade-in, not a frame later.
      FTriggerStartFadeInTime = fade;
      CalcPlayPositionLocked(FEnv->LiveClockNow());
      // The step above may have passed loop ends when At lies well in the past. Bases and loop
      // count are therefore set again before the run is handed to the regular steps.
      ResetPlayPositionBaseTimesLocked();
      for (IQMT_AV_LoopSlotVideo* v : FVideoPlayers)
        if (v) v->SetResyncEvent();
      FInteractivity_ListID = Interactivity_ListID;
      FInteractivity_ListIndex = Interactivity_ListIndex;
      FTriggerPausePosition = FTriggerStopPosition = 0;
      FLoop_NumLoopsDone = 0;
      FTriggerReadyToTrigger = false;
      // From here on idle steps leave the clock base alone, and running steps set it to At.
      FTriggerStartPosition = At;
      FTriggerPauseFadeOutTime = FTriggerStopFadeOutTime = 0;
      FEnv->LiveStreamBaseTime_Reset(FUsedAddress);
    }
  }
  TakeTriggerCopiesLocked();
  return result;
}

// Refused while another pause, a resume or a stop is pending. The start time is cleared, so its
// fade-in no longer applies and the clock base stays as it is. A negative fade time counts as 0.
bool TQMT_AV_LoopAndPlaylist_Player::TriggerPause(int64_t At, int32_t FadeOutTimeMS, bool /*IsDUDEVOClientMode*/) {
  std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
  bool result = false;
  if (FIsPlaying && !FTriggeredPAUSEMode && FTriggerPausePosition == 0 && FTriggerResumePosition == 0 &&
      FTriggerStopPosition == 0) {
    result = true;
    FTriggerStartPosition = 0;
    FTriggerPausePosition = At;
    FTriggerPauseFadeOutTime = int64_t(std::max(0, FadeOutTimeMS)) * kUnitsPerMS;
    FEnv->LiveStreamBaseTime_Reset(FUsedAddress);
  }
  TakeTriggerCopiesLocked();
  return result;
}

// A second stop is refused while one is pending. Without a run the positions merely go to 0 and
// the result is false.
bool TQMT_AV_LoopAndPlaylist_Player::TriggerStop(int64_t At, int32_t FadeOutTimeMS) {
  std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
  if (!FHasMedia) return false;
  bool result = false;
  if (FTriggerStopPosition == 0) {
    if (!FIsPlaying) {
      FCachedPlayPosition[0] = FCachedPlayPosition[1] = 0;
    } else {
      result = true;
      const bool fades = FTriggerStartPosition > 0 || FTriggerResumePosition > 0 || SlotShows();
      // The stop never comes before a pending start or resume: with At = 5000 and a start at 6000
      // it becomes 6000.
      FTriggerStopPosition = std::max({At, FTriggerResumePosition, FTriggerStartPosition});
      FTriggerStopFadeOutTime = !fades              ? 0
                                : FadeOutTimeMS < 0 ? std::max<int64_t>(0, FMedia.LiveStreamFadeOutTime)
                                                    : int64_t(FadeOutTimeMS) * kUnitsPerMS;
      FEnv->LiveStreamBaseTime_Reset(FUsedAddress);
    }
  }
  TakeTriggerCopiesLocked();
  return result;
}

int64_t TQMT_AV_LoopAndPlaylist_Player::PlayPositionTotal() {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FCachedPlayPosition[FActivePlayerIndex];
}

// Seeks by pausing first, because a running slot takes its position from the clock and would
// overwrite the new one. The player stays paused afterwards, and a later TriggerStart resumes from
// there. TriggerStart and TriggerPause take the same two locks again, so both must be recursive.
void TQMT_AV_LoopAndPlaylist_Player::SetPlayPositionTotal(int64_t Position) {
  std::scoped_lock l(FPlayer_CS, FGetPlayPosition_CS);
  const int64_t now = FEnv->LiveClockNow();
  if (!FIsPlaying) TriggerStart(now, -1, false);
  if (!FIsPlaying) return;
  if (!FTriggeredPAUSEMode) {
    TriggerPause(now, 0);
    // Makes the pause take effect now; without this step the next computation would still freeze
    // its own position over the one set below.
    CalcPlayPositionLocked(now);
  }
  const int64_t L = FLoop_Duration, C = FLoop_CrossfadeTime;
  const bool act = FActivePlayerIndex;
  FCachedPlayPosition[act] = std::clamp<int64_t>(Position, 0, std::max<int64_t>(0, L));
  if (FVideoPlayers[act]) FVideoPlayers[act]->ForceResync();
  IQMT_AV_LoopSlotVideo* other = FVideoPlayers[!act];
  if (C > 0 && other && FPlayPositionBaseTime[!act] != kNone) {
    const int64_t p = FCachedPlayPosition[act];
    int64_t o;
    // Puts the other slot where the crossfade would have it. With L = 10000 and C = 2000, an
    // active slot at 500 after the first pass has the old one at 8500; at 9000 the coming one is
    // at 1000; at 5000 it waits at 0.
    if (p < C && FLoop_NumLoopsDone > 0)
      o = std::clamp<int64_t>(L - C + p, 0, L);
    else if (FLoop_NumLoopsDone < FMedia.Loop_NumLoops || FMedia.Loop_NumLoops < 0)
      o = std::clamp<int64_t>(p - L + C, 0, L);
    else
      o = FMedia.PlaybackRate * FPlaybackRate >= 0 ? 0 : L;
    FCachedPlayPosition[!act] = o;
    other->ForceResync();
  }
}

double TQMT_AV_LoopAndPlaylist_Player::PlaybackRate() {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FPlaybackRate;
}

void TQMT_AV_LoopAndPlaylist_Player::SetPlaybackRate(double Value) {
  std::scoped_lock l(FGetPlayPosition_CS);
  if (Value == FPlaybackRate) return;
  const int64_t now = FEnv->LiveClockNow();
  // The running clock is taken at now, so the new rate continues from where it stands; the
  // delay is kept out of T because the clock subtracts it again.
  CalcPlayPositionLocked(now);
  // Changing the rate from 1 to 2 at 4000 sets T to 4000 and the clock base to now. One second
  // later the run stands at 4000 + 1000 * 2 = 6000, without a jump at the change.
  FTimeGetTimeDynamicBasePlayPosition = FCachedDynamicBasePlayPosition + Internal_LiveStreamDelayTime;
  FGetTickCountSubtract = now;
  FPlaybackRate = Value;
}

// Milliseconds until the nearer loop end of the two slots, or -1 without a length, without media,
// outside the object's time range or with the active slot at its start. StreamingMediaEndPos is
// left untouched on these early returns.
int64_t TQMT_AV_LoopAndPlaylist_Player::CalcTimeUntilNextLoopEndsMS(bool SubtractLocatorFromCommandEnd,
                                                                    int64_t* StreamingMediaEndPos) {
  std::scoped_lock l(FGetPlayPosition_CS);
  const int64_t vis = FEnv->VisualPlayPosition();
  const int64_t L = FLoop_Duration;
  if (L <= 0 || !FHasMedia || vis < FMedia.StartPos || vis >= FMedia.EndPos) return -1;
  if (FCachedPlayPosition[FActivePlayerIndex] < 1) return -1;
  // A slot standing at 0 has no loop end ahead of it.
  int64_t t[2];
  for (int i = 0; i < 2; ++i) {
    if (FCachedPlayPosition[i] < 1) {
      t[i] = -1;
      continue;
    }
    t[i] = (L - FCachedPlayPosition[i]) / kUnitsPerMS;
    // Asks instead how long after the command's end the next loop end comes. With 6000 left in the
    // pass, 25000 left in the command and a length of 10000, -19000 is raised twice to 1000.
    if (SubtractLocatorFromCommandEnd) t[i] -= (FMedia.EndPos - vis) / kUnitsPerMS;
    // At least 1, so that a pass shorter than a millisecond cannot keep the loop below from
    // ending.
    const int64_t LMS = std::max<int64_t>(1, L / kUnitsPerMS);
    while (t[i] < 0) t[i] += LMS;
  }
  if (StreamingMediaEndPos) *StreamingMediaEndPos = FMedia.EndPos;
  if (t[0] < 0) return t[1];
  if (t[1] < 0) return t[0];
  return std::min(t[0], t[1]);
}

// Only stores the state; the next computation applies it when its stamp fits. A newer state
// replaces one still waiting.
void TQMT_AV_LoopAndPlaylist_Player::SetClientModeState(const TQMT_LiveStreamBaseTime& State) {
  std::scoped_lock l(FGetPlayPosition_CS);
  FClientMode = State;
  FClientModeFull = true;
  FClientMode_LiveClockPosition = State.LiveClockPosition;
}

void TQMT_AV_LoopAndPlaylist_Player::SetClientModeBaseTime(int64_t LiveClockPosition, int64_t StreamBaseTime) {
  std::scoped_lock l(FGetPlayPosition_CS);
  if (FClientModeFull) return;  // a full state for this player is already waiting
  FClientMode = TQMT_LiveStreamBaseTime{};
  FClientMode.StreamBaseTime = StreamBaseTime;
  FClientMode_LiveClockPosition = LiveClockPosition;
}

// This and the getters below report what the last step or trigger left; none of them computes a
// new position.
bool TQMT_AV_LoopAndPlaylist_Player::IsPlaying() {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FIsPlaying;
}
bool TQMT_AV_LoopAndPlaylist_Player::IsPaused() {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FTriggeredPAUSEMode;
}
bool TQMT_AV_LoopAndPlaylist_Player::ReadyToTrigger() {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FTriggerReadyToTrigger;
}
bool TQMT_AV_LoopAndPlaylist_Player::ActivePlayerIndex() {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FActivePlayerIndex;
}
int32_t TQMT_AV_LoopAndPlaylist_Player::LoopsDone() {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FLoop_NumLoopsDone;
}
int64_t TQMT_AV_LoopAndPlaylist_Player::LoopDuration() {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FLoop_Duration;
}
int64_t TQMT_AV_LoopAndPlaylist_Player::CrossfadeTime() {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FLoop_CrossfadeTime;
}
int64_t TQMT_AV_LoopAndPlaylist_Player::CachedPlayPosition(bool Slot) {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FCachedPlayPosition[Slot];
}
float TQMT_AV_LoopAndPlaylist_Player::Fade(bool Slot) {
  std::scoped_lock l(FGetPlayPosition_CS);
  return FFade[Slot];
}
