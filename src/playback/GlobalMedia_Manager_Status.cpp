// TGlobalMediaManager: play status and its transitions, delayed changes, the playback rate and
// its fades, the PC clock without audio, process priority and the audio re-creation.

#include "playback/GlobalMedia_Manager.h"

#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "playback/Global_StartupManager.h"

#include <algorithm>
#include <cmath>

namespace {

// While set, a nested status change (from a listener or a callee) has no effect.
std::atomic<bool> g_StatusChangeInProgress{false};
// Threads currently asking for the audio re-creation.
std::atomic<int32_t> g_AudioRecreateRequests{0};
// A thread waits for the main thread to take up its request.
std::atomic<bool> g_AudioRecreateWaiter{false};

// Rate changes up to this size count as none in SetPlaybackRate. It is about the step of a float
// at 1.0, the type in which the rate goes to the LAN group.
constexpr double kSingleEpsilon = 1.192093e-7;

QString ExceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// ---- status ----

void TGlobalMediaManager::SetStatus(TMediaStatus Value) {
  std::scoped_lock lock(CS_GlobalMediaManager);
  // UseStartSyncOffsetTime counts for one call only: each way out, early returns and exceptions
  // included, sets it back to true, so a caller that wants false has to clear it before each call.
  struct TOnReturn {
    TGlobalMediaManager& Self;
    ~TOnReturn() { Self.UseStartSyncOffsetTime = true; }
  } onReturn{*this};
  // While the program closes, any wanted status turns into a stop, so nothing can start the show
  // again.
  if (ProgramClosing.load()) Value = msStopped;
  // The guard object is declared after this test on purpose: a refused nested call must return
  // without clearing the flag that belongs to the outer change.
  if (g_StatusChangeInProgress.exchange(true)) return;
  struct TEndChange {
    ~TEndChange() { g_StatusChangeInProgress = false; }
  } endChange;

  // Without a project, or with the status already reached, nothing is sent, logged or stamped.
  if (!FMehrSpurProjekt || Value == FStatus.load()) return;
  FLastStatusChangedTime = GMM_Clock();

  // A start waits while the renderer still has objects loading or busy. OnContinue_WaitForReady
  // stays set, so the next attempt tests again, and the TryStart flag records that a start is
  // outstanding.
  if (OnContinue_WaitForReady && Value == msPlaying && FStatus.load() != msPlaying) {
    int32_t numBusy = 0, numUnready = 0;
    IGMM_Renderer* renderer = GMMRenderer();
    if (renderer && renderer->AnyObjectLoadingOrBusy(0, true, numBusy, numUnready)) {
      FOnContinue_WaitForReady_TryStart = true;
      return;
    }
  }
  // Getting here ends the waiting: either the objects are ready, or another status, such as a
  // stop, was asked for and cancels the held-back start.
  OnContinue_WaitForReady = false;
  FOnContinue_WaitForReady_TryStart = false;

  // The start may be held until a looping video ends. FNextStartPlaybackTime is then a point on
  // GMM_Clock(), with 0 for nothing pending, which is why it has to be 0 before a new one is
  // worked out.
  if (OnContinue_SyncToVideoEnd && Value == msPlaying && FStatus.load() != msPlaying && FNextStartPlaybackTime.load() == 0) {
    IGMM_VideoObjectsManager* video = GMMVideoObjectsManager();
    FNextStartPlaybackTime =
        video ? video->CalcTimeUntilNextLoopVideoEndsMS(OnContinue_SyncToVideoEnd_OfPlayerAtAddress, true, nullptr) : 0;
    // The request is used up even when no end time was found; the start then simply goes on below.
    OnContinue_SyncToVideoEnd_OfPlayerAtAddress = -1;
    OnContinue_SyncToVideoEnd = false;
    if (FNextStartPlaybackTime.load() != 0) {
      // StatusStep is called directly because SetStatus would be refused while this change is in
      // progress. The show waits in pause for its start time.
      StatusStep(msPaused);
      // The held-back start plays once the video ends.
      FNextStartPlaybackTime_Mode = msPlaying;
      return;
    }
  }

  // Without an enabled LAN client the flag set over the network no longer applies. The SetStatus
  // calls inside that setter have no effect here, as this change is in progress, so only the flag
  // changes.
  IGMM_LANGroup* lan = GMMLANGroup();
  if (!lan || !lan->Client_GetIsEnabled()) SetSyncToPCClockNoAudio_NETClient(false);
  // An identified LAN client drops a pending start with any status change; elsewhere only an
  // actual play replaces it, while a pause or stop leaves the time standing.
  if (lan && lan->Client_GetIsIdentified())
    FNextStartPlaybackTime = 0;
  else if (Value == msPlaying && FNextStartPlaybackTime.load() != 0)
    FNextStartPlaybackTime = 0;

  Log(QStringLiteral("Set playback status[") + MediaStatusName(Value) + QStringLiteral("]..."));
  if (FWaveMixer) {
    // StatusStep ends by settling FStatus on what was really reached, so comparing it with S tells
    // whether the step worked.
    const auto stepTo = [this](TMediaStatus S) {
      StatusStep(S);
      return FStatus.load() == S;
    };
    // Play is reached from stop only through pause. If either step fails, the transport falls back
    // to stopped: with stopped to playing, a mixer that refuses the pause never gets the play.
    // Leaving play is a single step without fallback.
    switch (FStatus.load()) {
      case msStopped:
        if (Value == msPaused) {
          if (!stepTo(msPaused)) stepTo(msStopped);
        } else if (Value == msPlaying) {
          if (!stepTo(msPaused) || !stepTo(msPlaying)) stepTo(msStopped);
        }
        break;
      case msPaused:
        if (!stepTo(Value)) stepTo(msStopped);
        break;
      case msPlaying: stepTo(Value); break;
      default: break;
    }
  } else {
    FStatus = msClosed;
  }
  // The listener runs while the change still counts as in progress, so a SetStatus from inside it
  // is ignored. It should read the status reached from the transport, as Value is only the one
  // asked for.
  if (EvStatusChanged) EvStatusChanged(this);
  Log(QStringLiteral("Set playback status[") + MediaStatusName(Value) + QStringLiteral("]...done"));
}

// Carries out one transition: tells the LAN group, fixes the position, then sets mixer and picture
// in an order that depends on the direction, and last settles FStatus. SetStatus chains these
// steps.
void TGlobalMediaManager::StatusStep(TMediaStatus S) {
  if (S == FStatus.load()) return;
  const bool wasPlaying = FStatus.load() == msPlaying;
  IGMM_LANGroup* lan = GMMLANGroup();
  const bool toLAN = lan && GMM_IsServerEdition();
  // Decides which status counts as reached. Where the PC clock drives the show, or the mixer is
  // absent or cannot carry the rate, S itself counts; otherwise the mixer's own status does, which
  // may differ from S.
  const auto resolve = [this, S] {
    if (FLiveSyncMode.load() == SyncTo_PCClock || SyncToPCClockNoAudio() || !FWaveMixer ||
        !FWaveMixer->PlaybackRate_Set_OK())
      FStatus = S;
    else
      FStatus = FWaveMixer->Status_Set();
  };
  try {
    if (!ProgramNotRunning.load() && toLAN) lan->Send_NewPlaybackStatus(S, UseStartSyncOffsetTime);
    // Leaving play: keep the position reached now, not the one last read.
    if (wasPlaying) GetPlayPosition();
    // Provisional, so that the position and picture calls below already work with the new status;
    // resolve() replaces it at the end.
    FStatus = S;
    // Play counts time from the moment of the start; without the rebase the time spent in pause
    // would be added to the position.
    if (S == msPlaying) {
      std::scoped_lock lock(CS_GetPlayPosition);
      RebaseClockLocked();
    }
    UpdatePlayPosition(true);
    // A mixer that cannot carry the rate does not follow the position by itself, so it is given
    // the transport's.
    if (FWaveMixer && !FWaveMixer->PlaybackRate_Set_OK()) FWaveMixer->SetPlayPosition(GetPlayPosition());
    if (FWaveMixer) {
      // Without audio the mixer stays stopped whatever S is, and the PC clock alone moves the
      // show.
      if (SyncToPCClockNoAudio())
        FWaveMixer->SetStatus(msStopped);
      else if (S != msPlaying)
        FWaveMixer->SetStatus(S);
    }
    if (FLumaVISOManager) FLumaVISOManager->SetStatus(S);
    // A stop or pause reaches the audio before the picture; a start reaches it last.
    if (FWaveMixer && S == msPlaying && !SyncToPCClockNoAudio()) FWaveMixer->SetStatus(S);
  } catch (...) {
    // After an exception FStatus must not keep the provisional S where the mixer decides, so it is
    // settled before the exception goes on to the caller.
    resolve();
    throw;
  }
  resolve();
  // The mixer did not reach S (no sound device): the picture and the LAN group were told S,
  // so they learn the status the transport stays in.
  if (const TMediaStatus reached = FStatus.load(); reached != S) {
    if (!ProgramNotRunning.load() && toLAN) lan->Send_NewPlaybackStatus(reached, UseStartSyncOffsetTime);
    if (FLumaVISOManager) FLumaVISOManager->SetStatus(reached);
  }
  // Devices are given back only once the mixer is wanted stopped and the show runs without audio;
  // an ordinary stop keeps them open.
  if (FWaveMixer && FWaveMixer->Status_Wanted() == msStopped && SyncToPCClockNoAudio()) FWaveMixer->ReleaseSoundDevices();
  // After leaving play the group also gets the final position, sent behind the status message.
  if (wasPlaying && !ProgramNotRunning.load() && toLAN) lan->Send_PlayPosition(GetPlayPosition());
}

// Carries out the change that has fallen due. For a jump held by
// CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd the stored mode normally equals the current status,
// so only the time is cleared and the jump stays pending.
void TGlobalMediaManager::ApplyDelayedChange() {
  FNextStartPlaybackTime = 0;
  if (FNextStartPlaybackTime_Mode != FStatus.load()) SetStatus(FNextStartPlaybackTime_Mode);
  FNextStartPlaybackTime_Mode = msStopped;
}

// Drops the pending time and the held jump. -1 marks "no jump" because 0 is a valid position.
// FNextStartPlaybackTime_Mode is left as it is.
void TGlobalMediaManager::NextStartPlaybackTime_Reset() {
  FNextStartPlaybackTime = 0;
  FNextGotoPosition_PlaybackPosition_From = -1;
  FNextGotoPosition_PlaybackPosition_To = -1;
}

// Returns 0 both when nothing is pending and when the time has passed: with 5000 stored, a clock
// of 4200 gives 800 and one of 5300 gives 0.
int64_t TGlobalMediaManager::NextStartPlaybackTime_TimeUntil() const {
  const int64_t next = FNextStartPlaybackTime.load();
  if (next == 0) return 0;
  return std::max<int64_t>(0, next - GMM_Clock());
}

QString TGlobalMediaManager::NextStartPlaybackTime_TimeUntilInfoStr() const {
  return MSToTimeStr(NextStartPlaybackTime_TimeUntil(), true, false);
}

// Returns true when the jump has been held back, so the caller must not jump itself. The request
// lasts for one jump and is cleared whether it was held or not.
bool TGlobalMediaManager::CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(int64_t Dest_PlaybackPosition) {
  bool held = false;
  if (OnGotoFrom_SyncToVideoEnd && FStatus.load() != msStopped && FNextStartPlaybackTime.load() == 0) {
    IGMM_VideoObjectsManager* video = GMMVideoObjectsManager();
    int64_t endPosition = -1;
    FNextStartPlaybackTime =
        video ? video->CalcTimeUntilNextLoopVideoEndsMS(OnGotoFrom_SyncToVideoEnd_OfPlayerAtAddress, true, &endPosition) : 0;
    // Stays -1 when there is no video manager, which keeps CheckExec_OnGotoFrom_SyncToVideoEnd
    // from firing.
    FNextGotoPosition_PlaybackPosition_From = endPosition;
    if (FNextStartPlaybackTime.load() != 0) {
      // The show keeps its status until the video's end position, where the jump fires; the
      // delayed change that falls due meanwhile keeps that status too.
      FNextStartPlaybackTime_Mode = FStatus.load();
      FNextGotoPosition_PlaybackPosition_To = Dest_PlaybackPosition;
      held = true;
    }
  }
  OnGotoFrom_SyncToVideoEnd = false;
  return held;
}

// Fires the held jump when a position update crosses the video's end: with 5000 stored, a move
// from 4990 to 5010 fires, one from 5000 to 5010 does not. It needs running play and both
// positions set.
bool TGlobalMediaManager::CheckExec_OnGotoFrom_SyncToVideoEnd(int64_t OldLocator, int64_t NewLocator) {
  const int64_t from = FNextGotoPosition_PlaybackPosition_From;
  const int64_t to = FNextGotoPosition_PlaybackPosition_To;
  if (from < 0 || to < 0 || FStatus.load() != msPlaying || !(OldLocator < from && NewLocator >= from)) return false;
  if (FLumaVISOManager) FLumaVISOManager->BeginGlobalFreezeScreenIfEnabled();
  SetPlayPosition(to);
  NextStartPlaybackTime_Reset();
  // The jump stopped the transport; the held-back jump goes on playing at once.
  if (FStatus.load() != msPlaying) {
    SetStatus(msPlaying);
    FNextStartPlaybackTime_Mode = msStopped;
  }
  // Runs last, once the position and the status at the target are set.
  if (FControlManager) FControlManager->LastCommandFound_Execute_OnJumpHereExecuteCommand();
  return true;
}

void TGlobalMediaManager::EmergencyStop() { SetStatus(msStopped); }

// ---- priority ----

void TGlobalMediaManager::CheckPriorityClass() {
  // mStatus takes the status seen by this check on each way out.
  struct TRemember {
    TGlobalMediaManager& Self;
    ~TRemember() { Self.mStatus = Self.FStatus.load(); }
  } remember{*this};
  IGMM_ProcessPriority* priority = GMMProcessPriority();
  TGMMPriorityClass current = priority->GetPriorityClass();
  // A process already in the high class at the first check keeps it: the permission stays false,
  // so later checks neither raise nor lower the class.
  if (FirstCheckForPriorityClass) {
    FirstCheckForPriorityClass = false;
    AllowChangePriorityClass = current != gpcHigh;
  }
  if (AllowChangePriorityClass) {
    if (FStatus.load() == msStopped) {
      // Stopped: back to the normal class.
      if (current != gpcNormal) priority->SetPriorityClass(gpcNormal);
    } else if (current != gpcHigh) {
      // A refusal is tried again at each later check while the show is not stopped, but logged
      // only once.
      if (!priority->SetPriorityClass(gpcHigh)) {
        if (!FPriorityRefusedLogged) Log(QStringLiteral("PLAYBACK: Switching to REALTIME priority FAILED..."));
        FPriorityRefusedLogged = true;
      } else {
        // A call that reports success can still leave a lower class, so the class is read back.
        current = priority->GetPriorityClass();
        if (current == gpcNormal)
          Log(QStringLiteral("PLAYBACK: Switching priority-class to [HIGH] resulted in [NORMAL] (missing admin-rights)..."));
        else if (current == gpcIdle)
          Log(QStringLiteral("PLAYBACK: Switching priority-class to [HIGH] resulted in [IDLE] (missing admin-rights)..."));
      }
    }
  }
  priority->SetMainThreadPriority(!FPresentationMode);
}

// ---- rate ----

double TGlobalMediaManager::GetPlaybackRate() const {
  // Where the mixer sets the pace its rate is the real one and may differ from FPlaybackRate.
  if (FLiveSyncMode.load() == SyncTo_PCClock || SyncToPCClockNoAudio() || !FWaveMixer) return FPlaybackRate;
  return FWaveMixer->PlaybackRate();
}

void TGlobalMediaManager::SetPlaybackRate(double Value) {
  // NaN would slip through the tests below, since each comparison with it is false, and end up in
  // FPlaybackRate. Infinity is refused too instead of being clamped.
  if (!std::isfinite(Value)) {
    Log(QStringLiteral("SetPlaybackRate(") + QString::number(Value) + QStringLiteral(") ignored: not a number"));
    return;
  }
  double x = Value;
  if (x > Playbackrate_Max())
    x = Playbackrate_Max();
  else if (x < Playbackrate_Min())
    x = Playbackrate_Min();
  // Compared after clamping, so repeated requests beyond a limit reach neither the mixer nor the
  // LAN group.
  if (std::fabs(FPlaybackRate - x) <= kSingleEpsilon) return;
  {
    std::scoped_lock lock(CS_GetPlayPosition);
    // Rebase on the position reached now, so no time passed since the last read is lost.
    if (FStatus.load() == msPlaying) {
      GetPlayPosition();
      RebaseClockLocked();
    }
    FPlaybackRate = x;
  }
  if (FWaveMixer) {
    if (!FWaveMixer->PlaybackRate_Set_OK()) FWaveMixer->SetPlayPosition(GetPlayPosition());
    FWaveMixer->SetPlaybackRate(x);
  }
  IGMM_LANGroup* lan = GMMLANGroup();
  if (!ProgramNotRunning.load() && lan && GMM_IsServerEdition()) lan->Send_PlaybackRate(float(x));
}

// Starts a fade or redirects a running one, which then goes on from the current rate. If the
// running fade already sits on its target, the call only ends it and returns false.
bool TGlobalMediaManager::PlaybackRate_FadeStart(double PlaybackRate_FadeDest, int32_t PlaybackRate_FadeDurationMS,
                                                 int32_t OffsetMS) {
  if (FPlaybackRate_FadeInProgress && FPlaybackRate == FPlaybackRate_FadeDest) {
    PlaybackRate_FadeRESET();
    return false;
  }
  FPlaybackRate_FadeInProgress = true;
  FPlaybackRate_FadeBegin = GetPlaybackRate();
  FPlaybackRate_FadeDest = PlaybackRate_FadeDest;
  // At least 1 ms, as FadeStep divides by it.
  FPlaybackRate_FadeDurationMS = std::max(PlaybackRate_FadeDurationMS, 1);
  // The offset moves the whole fade: at clock 10000, an offset of 500 and a duration of 2000 give
  // a fade from 10500 to 12500.
  FPlaybackRate_FadeStartTimeMS = GMM_Clock() + OffsetMS;
  FPlaybackRate_FadeEndTimeMS = FPlaybackRate_FadeStartTimeMS + FPlaybackRate_FadeDurationMS;
  return true;
}

// Ends the fade but leaves the rate where it is; the result tells whether one was running.
bool TGlobalMediaManager::PlaybackRate_FadeRESET() {
  if (!FPlaybackRate_FadeInProgress) return false;
  FPlaybackRate_FadeInProgress = false;
  FPlaybackRate_FadeBegin = 0;
  FPlaybackRate_FadeDest = 0;
  FPlaybackRate_FadeDurationMS = 0;
  FPlaybackRate_FadeStartTimeMS = 0;
  FPlaybackRate_FadeEndTimeMS = 0;
  return true;
}

// Sets the rate on a straight line between begin and target: from 1.0 to 0.5 over 2000 ms, 500 ms
// after the start f is 0.25 and the rate 0.875. Before the start time nothing happens.
void TGlobalMediaManager::FadeStep(int64_t IdleTime) {
  if (!FPlaybackRate_FadeInProgress || IdleTime - FPlaybackRate_FadeStartTimeMS <= 0) return;
  try {
    double f = double(IdleTime - FPlaybackRate_FadeStartTimeMS) / std::max(FPlaybackRate_FadeDurationMS, 1);
    f = std::max(std::min(f, 1.0), 0.0);
    SetPlaybackRate(FPlaybackRate_FadeBegin + (FPlaybackRate_FadeDest - FPlaybackRate_FadeBegin) * f);
    // The time test is needed besides the comparison: a target beyond the rate limits is clamped
    // and would never be met exactly.
    if (GetPlaybackRate() == FPlaybackRate_FadeDest || IdleTime - FPlaybackRate_FadeEndTimeMS > 0) PlaybackRate_FadeRESET();
  } catch (const std::exception& e) {
    Log(QStringLiteral("TGlobalMediaManager.IdleAction().Fade Playbackrate exception: ") + ExceptionText(e));
    // Ending the fade keeps later idle passes from running into the same exception.
    PlaybackRate_FadeRESET();
  }
}

// ---- sync modes ----

TSyncMode TGlobalMediaManager::SyncMode() const { return LiveSettings().SyncMode; }

void TGlobalMediaManager::SetSyncMode(TSyncMode Value) {
  LiveSettingsForWriting().SyncMode = Value;
  LiveProjectSettingsChanged();
}

void TGlobalMediaManager::SetSyncMode_NETClient(int32_t Value) {
  if (Value != FSyncMode_NETClient) FSyncMode_NETClient = Value;
}

QString TGlobalMediaManager::SyncMode_NETClient_ToStr(int32_t Value) {
  switch (Value) {
    case 0: return QStringLiteral("FullSync(def)");
    case 1: return QStringLiteral("No Sync");
    case 2: return QStringLiteral("State only");
    case 3: return QStringLiteral("State changes only");
    default: break;
  }
  return QStringLiteral("Error: SyncMode_NETClient value out of bounds(") + QString::number(Value) + QStringLiteral(")!!!");
}

// The flag decides whether StatusStep drives the mixer, so a running show is stopped under the old
// value before it changes. An identified LAN client then stays stopped; otherwise the earlier
// status returns.
void TGlobalMediaManager::SetSyncToPCClockNoAudio_NETClient(bool Value) {
  if (Value == FSyncToPCClockNoAudio_NET.load()) return;
  if (FStatus.load() == msStopped) {
    FSyncToPCClockNoAudio_NET = Value;
    return;
  }
  const TMediaStatus remembered = FStatus.load();
  SetStatus(msStopped);
  FSyncToPCClockNoAudio_NET = Value;
  IGMM_LANGroup* lan = GMMLANGroup();
  if (!lan || !lan->Client_GetIsIdentified()) SetStatus(remembered);
}

void TGlobalMediaManager::SetSyncToPCClockNoAudio_SELF(bool Value) {
  if (Value == FSyncToPCClockNoAudio_SELF.load()) return;
  // Stored without a restart when stopped, or when the network flag already keeps the audio off.
  if (FStatus.load() == msStopped || FSyncToPCClockNoAudio_NET.load()) {
    FSyncToPCClockNoAudio_SELF = Value;
    return;
  }
  // Read before the stop and set again before the restart, so the show goes on from the same place
  // in the new mode.
  const int64_t position = GetPlayPosition();
  const TMediaStatus remembered = FStatus.load();
  SetStatus(msStopped);
  FSyncToPCClockNoAudio_SELF = Value;
  SetPlayPosition(position);
  SetStatus(remembered);
}

double TGlobalMediaManager::Playbackrate_Min() const { return LiveSettings().Playbackrate_Min; }
// A new limit takes effect at the next SetPlaybackRate; the current rate is not clamped here.
void TGlobalMediaManager::SetPlaybackrate_Min(double Value) { LiveSettingsForWriting().Playbackrate_Min = Value; }
double TGlobalMediaManager::Playbackrate_Max() const { return LiveSettings().Playbackrate_Max; }
void TGlobalMediaManager::SetPlaybackrate_Max(double Value) { LiveSettingsForWriting().Playbackrate_Max = Value; }
double TGlobalMediaManager::Playbackrate_Backwards_Default() const { return LiveSettings().Playbackrate_Backwards_Default; }
void TGlobalMediaManager::SetPlaybackrate_Backwards_Default(double Value) {
  LiveSettingsForWriting().Playbackrate_Backwards_Default = Value;
}
double TGlobalMediaManager::Playbackrate_Vorwards_Slowmotion_Default() const {
  return LiveSettings().Playbackrate_Vorwards_Slowmotion_Default;
}
void TGlobalMediaManager::SetPlaybackrate_Vorwards_Slowmotion_Default(double Value) {
  LiveSettingsForWriting().Playbackrate_Vorwards_Slowmotion_Default = Value;
}

int32_t TGlobalMediaManager::Volume() const { return FVolume.load(); }
void TGlobalMediaManager::SetVolume(int32_t Value) {
  FVolume = std::clamp(Value, 0, 100);
  if (FWaveMixer) FWaveMixer->SetVolume(FVolume.load());
}

// ---- audio re-creation ----

void TGlobalMediaManager::StopAndReleaseAudioFromAnyThread(const QString&) {
  const int32_t before = g_AudioRecreateRequests.fetch_add(1);
  struct TDecrement {
    ~TDecrement() { g_AudioRecreateRequests.fetch_sub(1); }
  } decrement;
  // Another thread is already asking, so one request serves both; this caller returns at once
  // without waiting for it to finish.
  if (before != 0) return;
  // The main thread cannot wait for itself: its next idle pass carries the request out.
  if (IsMainThread()) {
    FStopAndReleaseAudioFromAnyThread_Activeted = true;
    return;
  }
  // Must be set before the request flag: the main thread may take up the request at once, and
  // without seeing a waiter it would not signal the event, leaving this thread waiting.
  g_AudioRecreateWaiter = true;
  FStopAndReleaseAudioFromAnyThread_Activeted = true;
  FStopAndReleaseAudioFromAnyThread_DoneEvent.WaitFor(TSyncThreadAccessManager::INFINITE);
  g_AudioRecreateWaiter = false;
  FStopAndReleaseAudioFromAnyThread_Activeted = false;
}

void TGlobalMediaManager::RecreateAudioOutput() {
  FStopAndReleaseAudioFromAnyThread_Activeted = false;
  // The waiting thread returns before the engine it may belong to is released.
  if (g_AudioRecreateWaiter.load()) FStopAndReleaseAudioFromAnyThread_DoneEvent.SetEvent();
  Log(QStringLiteral("Update of available audio-devices (forced by Audio-engine)..."));
  const TMediaStatus remembered = FStatus.load();
  // The order matters: playback stops, the mixer lets go of its devices, and only then does the
  // engine beneath them close. The mixer is set up again before it gets the position and the
  // earlier status.
  SetStatus(msStopped);
  if (FWaveMixer) FWaveMixer->ReleaseSoundDevices();
  if (FAudioEngineManager) FAudioEngineManager->DeInitializeXAudio2();
  if (FWaveMixer) FWaveMixer->CheckInitialize();
  SetPlayPosition(GetPlayPosition());
  SetStatus(remembered);
  Log(QStringLiteral("Update of available audio-devices (forced by Audio-engine)...DONE"));
}

// Acts only in pause. -1 stops for any device; otherwise the transport stops only if one of the
// wave players really uses aDevID.
void TGlobalMediaManager::Check_SoundWaveOutDriverBlockedByDirectSoundOutput_andStopIfSo(int32_t aDevID) {
  if (FStatus.load() != msPaused) return;
  bool stop = aDevID == -1;
  if (!stop && FAudioEngineManager) {
    const int32_t count = FAudioEngineManager->AudioDevicesCount();
    for (int32_t i = 0; i < count && !stop; ++i) stop = FAudioEngineManager->WavePlayer_ActualDevID(i) == aDevID;
  }
  if (stop) SetStatus(msStopped);
  if (FAudioEngineManager) FAudioEngineManager->DeInitializeXAudio2();
}
