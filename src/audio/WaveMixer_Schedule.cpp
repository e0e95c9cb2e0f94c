// The time side of the mixer: its own thread gives every audible command near the play
// position a stream reader, the main thread's idle step follows the transport and holds the
// players stopped while jumps come during a pause, and the audio clock keeps players B to D in
// step with the first one.
#include "audio/AudibleCommand.h"
#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio/WaveMixer.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <functional>

namespace {
// 30,000 ms times 10,000 units per ms gives 300,000,000 units, applied on each side of the play
// position.
constexpr int64_t kWindow = 30000LL * 10000;  // +-30 s in 100 ns units
// The maximum addresses are inclusive: ScheduleTracks visits wave addresses 0 to 7 and object
// addresses 0 to 299.
constexpr int32_t kWaveReferenceClassID = 2, kWaveVolumeClassID = 3, kWaveMaxAddress = 7;
constexpr int32_t kLoadObjectClassID = 13, kObjectVolumeClassID = 200, kObjectMaxAddress = 299;

void SleepMs(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }
}  // namespace

// ---- the scheduler ----

void TWaveMixer::Execute() {
  RegisterThreadName(QStringLiteral("ORV WaveMixer"), uint32_t(std::hash<std::thread::id>{}(std::this_thread::get_id())),
                     true);
  // The wait ends after 10 s at the latest, so FTerminated is looked at again even when nobody
  // requests a pass; a timed-out wait runs none. The catch sits inside the loop, so one failed
  // pass does not end the thread.
  while (!FTerminated.load()) {
    try {
      if (!FRequestUpdateStreamsDataEvent.WaitFor(10000) || FTerminated.load()) continue;
      StreamsPass();
    } catch (const std::exception& e) {
      Log(QStringLiteral("TWaveMixer.Execute exception: ") + QString::fromUtf8(e.what()));
    }
  }
  Log(QStringLiteral("TWaveMixer.Execute finished"));
  // No further pass will set this event, so a fill still waiting for one is let go here.
  FStreamsUptodateEvent.SetEvent();
}

void TWaveMixer::StreamsPass() {
  // Reset before the work, not after it: a request that comes in during the pass stays set and
  // starts another pass, where a later reset would swallow it.
  FRequestUpdateStreamsDataEvent.ResetEvent();
  // Without a command store there is nothing to schedule: a fill waiting for the pass goes on.
  if (!TransportHook().CommandListManager()) {
    // This exit does not raise FPassCount, so WaitForStreamsPass does not take it for a finished
    // pass.
    FStreamsUptodateEvent.SetEvent();
    return;
  }
  // The transport lets go of a closing project only under the exclusive playback lock, so the
  // store stays alive for the whole pass while the pass holds it shared.
  struct TPlaybackShared {
    bool Held = TGlobalMediaManager::EnterCriticalSection_Playback(false, 100);
    ~TPlaybackShared() {
      if (Held) TGlobalMediaManager::LeaveCriticalSection_Playback(false);
    }
  } playback;
  if (!playback.Held ||
      !UpdateStreams(TransportHook().CommandListManager(), PlayPosition(), GetGlobalMSecClock(), 1000)) {
    // The request was reset at the top, so it has to be set again or the failed pass would wait
    // for the next caller. The pause keeps Execute from spinning while the lock or the store is
    // busy.
    FRequestUpdateStreamsDataEvent.SetEvent();  // try again shortly
    SleepMs(100);
    return;
  }
  {
    // The count changes under the lock the waiter holds while testing it; otherwise the notify
    // could fall between that test and its sleep and be lost.
    std::scoped_lock l(FPassLock);
    FPassCount.fetch_add(1);
  }
  FPassCV.notify_all();
}

// Returns false only before any scheduling, when the program is not running, or the store is
// missing or gives no access. An exception while scheduling is logged and the pass still counts as
// done.
bool TWaveMixer::UpdateStreams(TCommandListmanager* Store, int64_t Position, int64_t Stamp, uint32_t StoreTimeOutMS) {
  if (ProgramNotRunning.load() || ProgramClosing.load() || !Store) return false;
  TStoreAccess access(Store, false, StoreTimeOutMS);
  if (!access || !Store->AllowCommandsAccess_Mode()) return false;
  const int64_t from = Position - kWindow, to = Position + kWindow;
  try {
    ScheduleTracks(Store, kWaveReferenceClassID, kWaveVolumeClassID, kWaveMaxAddress, attWave, from, to, Stamp);
    ScheduleTracks(Store, kLoadObjectClassID, kObjectVolumeClassID, kObjectMaxAddress, attObject, from, to, Stamp);
  } catch (const std::exception& e) {
    Log(QStringLiteral("TWaveMixer.Execute exception: ") + QString::fromUtf8(e.what()));
  }
  // Set before the clean-up, so that a waiting fill goes on as soon as the needed readers are
  // requested. The store is released next because the clean-up works from Stamp alone and need not
  // keep others from the commands.
  FStreamsUptodateEvent.SetEvent();
  access.Release();
  if (!FTerminated.load()) FAudioStreamReaderManager->CheckUpdateStreamTimeAndRemoveNonNeededStreams(Stamp, 0, 0);
  return true;
}

void TWaveMixer::ScheduleTracks(TCommandListmanager* Store, int32_t ClassID, int32_t VolumeClassID, int32_t MaxAddress,
                                TQMT_AudioTrackType TrackType, int64_t From, int64_t To, int64_t Stamp) {
  // Without a command class there is nothing to schedule; without a volume class the tracks are
  // still scheduled, with a null volume list.
  TCustomCommandClass cls = ClassFromCommandClassID(ClassID, nullptr);
  TCustomCommandClass volumeCls = ClassFromCommandClassID(VolumeClassID, nullptr);
  if (!cls) return;
  for (int32_t a = 0; a <= MaxAddress; ++a) {
    if (FTerminated.load() || ProgramClosing.load()) return;
    TCommandList* list = Store->GetCommandList(cls, a, false);
    if (!list || list->CommandCount() == 0) continue;
    TCommandList* volumes = volumeCls ? Store->GetCommandList(volumeCls, a, false) : nullptr;
    // A halving search on both window ends, one neighbour further on each side.
    const int32_t first = list->IndexOfFirstCommandBehindPosition(From) - 1;
    // The index range is only a coarse choice and is never empty, as last is at least first. The
    // position test in loadIt decides.
    const int32_t last = std::max(first, list->IndexOfFirstCommandBehindPosition(To) + 1);
    for (int32_t i = first; i <= last; ++i) {
      TCustomCommand* c = list->GetCommand(i);
      // The cast gives null for a null command as well as for one without sound, so c is used only
      // after this check.
      auto* audible = dynamic_cast<IAudibleCommand*>(c);
      if (!audible) continue;
      TQMT_StreamingMediaDataObject* d = audible->AudibleMediaDataObject();
      // The window test is strict at both ends: at position 60 s the window is 30 to 90 s, so a
      // command from 85 to 100 s is loaded and one starting at exactly 90 s is not. Commands on a
      // live clock or started by another command get no reader here.
      const bool loadIt = !c->CommandDeleted() && d && !d->SourceName().isEmpty() && d->StreamAudio() &&
                          !d->UseLiveClock && !d->Start_TriggeredByCommand && audible->AudibleNow() &&
                          c->GetMinPosition() < To && From < c->GetMaxPosition();
      // Called for unwanted commands too, with loadIt false, so the manager learns of both cases.
      FAudioStreamReaderManager->AddOrForceUpdateStream(loadIt, TrackType, a, c->CommandGUID(), d, volumes,
                                                        audible->AudibleFadeInTime(), audible->AudibleFadeOutTime(),
                                                        Stamp);
    }
  }
}

// Seen must be read from StreamsPassCount before the request is made; a pass that finishes in
// between then still counts, and the call returns at once.
bool TWaveMixer::WaitForStreamsPass(int64_t Seen, int32_t TimeOutMS) {
  std::unique_lock l(FPassLock);
  return FPassCV.wait_for(l, std::chrono::milliseconds(TimeOutMS), [&] { return FPassCount.load() > Seen; });
}

// ---- requests ----

void TWaveMixer::ForceStreamsUpdate() {
  if (ProgramClosing.load()) return;
  // The reset has to come before the request. The other way round, a quick pass could set the
  // event first and this reset would wipe it out, leaving fills waiting.
  FStreamsUptodateEvent.ResetEvent();
  FRequestUpdateStreamsDataEvent.SetEvent();
  RequestBufferUpdate();
}

void TWaveMixer::RequestBufferUpdate() {
  if (ProgramClosing.load()) return;
  // Stopping drops the paused state at once; IdleAction brings the pause back when the timer has
  // run out.
  if (TransportStatus() == msPaused) SetStatus(msStopped);
  UpdateSwitchToOldStatusTimer();
}

// Each call moves the end on: jumps at 0, 400 and 900 ms let the timer end at 1900 ms. Zero means
// that no timer runs.
void TWaveMixer::UpdateSwitchToOldStatusTimer() { FSwitchToOldStatusTime.store(GetGlobalMSecClock() + 1000); }

void TWaveMixer::SetTransportView(TTransportView View) { FTransportView = std::move(View); }

TMediaStatus TWaveMixer::TransportStatus() const {
  // An empty function in the view falls back to the global transport, so a test can replace just
  // one of the two.
  if (FTransportView.Status) return FTransportView.Status();
  const TGlobalMediaManager* t = GlobalMediaManager.load();
  return t ? t->Status() : msClosed;
}

bool TWaveMixer::TransportSyncsToPCClock() const {
  if (FTransportView.SyncToPCClockNoAudio) return FTransportView.SyncToPCClockNoAudio();
  const TGlobalMediaManager* t = GlobalMediaManager.load();
  return t && t->SyncToPCClockNoAudio();
}

// ---- idle step ----

void TWaveMixer::IdleAction(int64_t) {
  try {
    // The exchange reads and clears the request in one step, so one set by another thread in the
    // meantime is kept for the next idle step.
    if (FForceStatus_msStopped.exchange(false)) {
      SetStatus(msStopped);
      return;
    }
    const TMediaStatus transport = TransportStatus();
    const bool pcClock = TransportSyncsToPCClock();
    if (pcClock) {
      if (FLiveOnly.load()) LeaveLiveOnly();
      if (FStatusWanted.load() != msStopped) SetStatus(msStopped);
      return;
    }
    // While the transport stands (stopped or paused), a live player that plays keeps the output
    // running for it; a pause's prepared blocks are made again once it stops.
    const bool standing = transport == msStopped || transport == msPaused || transport == msClosed;
    // While the output plays for live players, the rest of the step is skipped: the transport's
    // status is not followed until LeaveLiveOnly.
    if (FLiveOnly.load()) {
      if (!standing || !LivePlayerSounding()) LeaveLiveOnly();
      return;
    }
    const TMediaStatus set = FStatusSet.load();
    // Entered only from a settled state with no jump timer running, so it cannot cut into a status
    // change or a series of jumps.
    if (standing && (set == msStopped || set == msPaused) && FStatusWanted.load() == set &&
        FSwitchToOldStatusTime.load() == 0 && LivePlayerSounding()) {
      EnterLiveOnly();
      return;
    }
    if (FStatusWanted.load() != FStatusSet.load()) return;
    const int64_t now = GetGlobalMSecClock();
    // A running timer holds the players stopped during a pause. When it ends, this step only
    // clears it; the next one finds the transport paused but msStopped wanted, and sets the pause
    // again. If the transport is no longer paused, the timer is dropped early.
    if (const int64_t timer = FSwitchToOldStatusTime.load(); timer != 0) {
      if (transport != msPaused || now >= timer) FSwitchToOldStatusTime.store(0);
      else if (FStatusWanted.load() != msStopped) SetStatus(msStopped);
      return;
    }
    // Without a transport there is nothing to follow; a closed one means stopped.
    const TMediaStatus wanted = transport == msClosed ? msStopped : transport;
    if ((wanted == msStopped || wanted == msPaused || wanted == msPlaying) && wanted != FStatusWanted.load())
      SetStatus(wanted);
    // The regular pass every 3 s moves the window along with playback, well inside its 30 s reach.
    if (now >= FNextTime_FRequestUpdateStreamsDataEvent) {
      FNextTime_FRequestUpdateStreamsDataEvent = now + 3000;
      FRequestUpdateStreamsDataEvent.SetEvent();
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("TWaveMixer.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

void TWaveMixer::CheckInitialize() {
  for (int32_t i = 0; i < 4; ++i) {
    TXAudio2WavePlayer* p = FWavePlayer[size_t(i)].get();
    if (IsUsedWavePlayer(i, false, true))
      p->Initialize(i, p->DevNAME(), p->DevID(), FSettings.Channels, FSettings.SampleRate);
    else
      p->DeInitialize(-1);
  }
}

void TWaveMixer::CalcGetPlayPositionFrequency() {
  const TGlobalMediaManager* t = GlobalMediaManager.load();
  const int32_t transport = t ? t->QueueIdleAction_FreqeqncyMS() : 0;
  for (auto& p : FWavePlayer) p->CalcGetPlayPositionFrequency(transport);
}

void TWaveMixer::SetVolume(int32_t V) {
  // The clamped value is kept and handed on: 130 becomes 100 for the players too.
  FVolume = std::clamp(V, 0, 100);
  for (auto& p : FWavePlayer) p->SetVolume(FVolume);
}

// ---- player synchronisation ----

int64_t TWaveMixer::PlaybackDeltaToMainPlayer(int32_t i) const {
  return i >= 0 && i < 4 ? FWavePlayerPlaybackDeltaToMainPlayer[size_t(i)].load() : 0;
}

// Corrects only when this drift and the previous one lie on the same side and this one exceeds 10
// samples. With W = 1, D = 600 and E = 590 the result is 1 / 1.05, about 0.952; with E = -3 it is
// R. The limits are strict, so D = 500 falls to the 1.001 step. From 11 to 20 samples the current
// rate C is nudged instead of W, so these small changes add up over checks.
double TWaveMixer::SyncRateFor(int64_t D, int64_t E, double W, double C, double R, bool& Logged) {
  struct TStep {
    int64_t Above;
    double Factor;
  };
  // Small steps near the reference, so that corrections are not heard.
  static constexpr TStep kSteps[] = {{5000, 1.1},      {500, 1.05},     {100, 1.001},    {50, 1.0001},
                                     {40, 1.00004},    {30, 1.00003},   {20, 1.00002}};
  Logged = true;
  if (E > 0 && D > 10) {
    for (const TStep& s : kSteps)
      if (D > s.Above) return W / s.Factor;
    return C / 1.000001;
  }
  if (E < 0 && D < -10) {
    for (const TStep& s : kSteps)
      if (D < -s.Above) return W * s.Factor;
    return C * 1.000001;
  }
  Logged = false;
  return R;
}

void TWaveMixer::SyncPlayers() {
  if (FSetStatusInProgress.load()) return;
  const int64_t now = GetGlobalMSecClock();
  // Zero keeps the check switched off; otherwise it runs at most every 10 ms.
  if (FNextSyncPlayersTime == 0 || now < FNextSyncPlayersTime) return;
  FNextSyncPlayersTime = now + 10;
  if (FStatusWanted.load() != msPlaying || FStatusSet.load() != msPlaying || FNumDevicesUsed <= 1) return;
  int32_t r = -1;
  for (int32_t i = 0; i < 4 && r < 0; ++i)
    if (ActivePlayer(i)) r = i;
  // The first active player is the reference. If that is the last one, no player is left to
  // compare.
  if (r < 0 || r > 2) return;
  TXAudio2WavePlayer* ref = FWavePlayer[size_t(r)].get();
  // Read once before the loop, so that all players are measured against the same reference count.
  const int64_t R = ref->PlayedSamplesInterpolated(ref->PlaybackRate());
  const double refRate = ref->PlaybackRate();
  for (int32_t k = r + 1; k < 4; ++k) {
    TXAudio2WavePlayer* p = ActivePlayer(k);
    if (!p || p->Status() != msPlaying) continue;
    const double C = p->PlaybackRate();
    const double rate = SyncPlayerToReference(k, p->PlayedSamplesInterpolated(C), C, R, refRate);
    if (rate != C) p->SetPlaybackRate(rate);
  }
}

double TWaveMixer::SyncPlayerToReference(int32_t K, int64_t KSamples, double KRate, int64_t RefSamples,
                                         double RefRate) {
  if (K < 0 || K > 3) return KRate;
  const double W = FPlaybackRate_Wanted.load();
  // The difference is scaled by the player's speed: 1000 samples ahead at rate 0.5 count as 500.
  const int64_t d = int64_t(double(KSamples - RefSamples) * std::abs(KRate));
  const int64_t e = FWavePlayerPlaybackDeltaToMainPlayer[size_t(K)].load();
  bool logged = false;
  const double rate = SyncRateFor(d, e, W, KRate, RefRate, logged);
  if (logged)
    LogMixer(QStringLiteral("Syncing Player[") + QChar(char16_t(u'A' + K)) + QStringLiteral("] (to Player[A]) by ") +
             FloatToStrFixed(float(rate / W), false, 7, false) + QStringLiteral("  (Samplepos delta: ") +
             IntToStrDotThousands(d) + QStringLiteral(")"));
  // Stored after SyncRateFor, which needs the drift of the check before; from here on this value
  // is that earlier drift.
  FWavePlayerPlaybackDeltaToMainPlayer[size_t(K)].store(d);
  return rate;
}
