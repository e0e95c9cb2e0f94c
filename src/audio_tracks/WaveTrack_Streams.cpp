/*
 * A background thread keeps the mixer supplied with readers for the wave references around the
 * current mix position. Run looks at that position at short intervals and decides whether a pass
 * is due; a due pass fetches store and readers afresh through the FSource callbacks and gives them
 * to WaveTracks_UpdateStreams. Wake and the destructor reach the thread through flags guarded by
 * FLock and the FWake condition.
 */
#include "audio_tracks/WaveTrack_Streams.h"

#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "core/Globale_Definitionen_Log.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>

bool WaveTracks_UpdateStreams(TCommandListmanager* Store, TQMT_AudioStreamReaderManager* Readers,
                              int64_t MixPosition, int64_t Stamp) {
  if (Store == nullptr || Readers == nullptr) return false;
  const int64_t from = MixPosition - WaveStreamsWindow, to = MixPosition + WaveStreamsWindow;
  {
    TStoreAccess access(Store, false);
    // Leaving here also skips the sweep at the end, so readers already running are not dropped for
    // want of confirmation.
    if (!access.Held()) return false;
    for (int32_t address = 0; address <= 7; ++address) {
      TCommandList* list = Store->GetCommandList(TWaveReferenceCommand::StaticClass(), address, false);
      if (list == nullptr) continue;
      TCommandList* points = Store->GetCommandList(TWaveVolumeCommand::StaticClass(), address, false);
      for (int32_t i = 0; i < list->CommandCount(); ++i) {
        auto* c = dynamic_cast<TWaveReferenceCommand*>(list->GetCommand(i));
        if (c == nullptr) continue;
        TQMT_StreamingMediaDataObject* d = c->StreamingMediaDataObject();
        // Touching an edge counts: with the mix at 100 s the window runs from 70 s to 130 s, and a
        // command from 60 s to 70 s still overlaps.
        const bool overlaps = c->MaxPosition() >= from && c->StartZeit() <= to;
        const bool load = !c->CommandDeleted() && !d->SourceName().isEmpty() && d->StreamAudio() &&
                          !d->UseLiveClock && !d->Start_TriggeredByCommand && overlaps;
        // A command that stays out of reach needs no reader at all.
        if (!load && !overlaps) continue;
        Readers->AddOrForceUpdateStream(load, attWave, address, c->CommandGUID(), d, points, c->FadeIn(),
                                        c->FadeOut(), Stamp);
      }
    }
  }
  Readers->CheckUpdateStreamTimeAndRemoveNonNeededStreams(Stamp, from, to);
  return true;
}

// FThread is declared last, so the lock, the flags and the counter exist before Run uses them.
TWaveTrackStreamScheduler::TWaveTrackStreamScheduler(TSource Source, int32_t PeriodMS)
    : FSource(std::move(Source)), FPeriodMS(PeriodMS), FThread([this] { Run(); }) {}

TWaveTrackStreamScheduler::~TWaveTrackStreamScheduler() {
  {
    std::lock_guard<std::mutex> l(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TWaveTrackStreamScheduler::Wake() {
  {
    std::lock_guard<std::mutex> l(FLock);
    // The flag outlasts the notification: a Wake during a pass makes the next wait return at once.
    FWoken = true;
  }
  FWake.notify_all();
}

void TWaveTrackStreamScheduler::Run() {
  pthread_setname_np(pthread_self(), "Wave streams");
  using TClock = std::chrono::steady_clock;
  int64_t stamp = 0;
  int64_t lastMix = 0;
  TClock::time_point lastPass = TClock::now() - std::chrono::hours(1);
  TClock::time_point lastLook = TClock::now();
  for (;;) {
    bool woken = false;
    {
      std::unique_lock<std::mutex> l(FLock);
      // Short waits: a jump of the mix position is noticed within 100 ms.
      FWake.wait_for(l, std::chrono::milliseconds(std::min(FPeriodMS, 100)), [this] { return FWoken || FStop; });
      if (FStop) return;
      woken = FWoken;
      FWoken = false;
    }
    try {
      const TClock::time_point now = TClock::now();
      const int64_t mix = FSource.MixPosition ? FSource.MixPosition() : 0;
      const int64_t expected = lastMix + std::chrono::duration_cast<std::chrono::microseconds>(now - lastLook).count() * 10;
      // Both tests are needed after a slow pass of, say, 3 s. A playing mix has moved 3 s from
      // lastMix but matches the clock; a stopped one lags the clock by 3 s but has not moved.
      // Neither is a jump.
      const bool jumped = std::llabs(mix - expected) > JumpMS * 10000 && std::llabs(mix - lastMix) > JumpMS * 10000;
      lastLook = now;
      if (!woken && !jumped && now - lastPass < std::chrono::milliseconds(FPeriodMS)) {
        lastMix = mix;
        continue;
      }
      lastMix = mix;
      // Noted before Enter is asked, so a refused pass waits for the next period, wake or jump.
      lastPass = now;
      if (FSource.Enter && !FSource.Enter()) continue;
      TCommandListmanager* store = FSource.Store ? FSource.Store() : nullptr;
      TQMT_AudioStreamReaderManager* readers = FSource.Readers ? FSource.Readers() : nullptr;
      if (store != nullptr && readers != nullptr) WaveTracks_UpdateStreams(store, readers, mix, ++stamp);
      if (FSource.Leave) FSource.Leave();
    } catch (const std::exception& e) {
      if (FSource.Leave) FSource.Leave();
      LogEntry(QStringLiteral("Wave streams pass exception: ") + QString::fromUtf8(e.what()), true, false,
               QStringLiteral("ORV Audio mixer"));
    }
    FPasses.fetch_add(1);
  }
}
