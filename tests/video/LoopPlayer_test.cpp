// The loop and playlist player on a live clock driven by hand. A wrong base at a pass end shows a
// jump at every loop; a wrong fade shows a flash in the crossfade; a rate change that takes the
// delay twice moves the picture back by the delay.

#include "video/QMT_AV_LoopAndPlaylist_Player.h"

#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kMS = 10'000;
constexpr int64_t kSec = 1000 * kMS;
constexpr int64_t kStep = 40 * kMS;  // one render frame
constexpr int64_t kT0 = 100 * kSec;  // the live clock when the command is reached

struct FakeEnv : IQMT_AV_LoopPlayerEnvironment {
  int64_t Now = kT0, Vis = 5 * kSec, Clock = 1'000'000;
  bool Broadcasts = false;
  std::vector<TQMT_LiveStreamBaseTime> Sent;
  int64_t LiveClockNow() override { return Now; }
  int64_t VisualPlayPosition() override { return Vis; }
  int64_t ClockMS() override { return Clock; }
  bool MayBroadcastBaseTime() override { return Broadcasts; }
  void SendLiveStreamBaseTime(const TQMT_LiveStreamBaseTime& s) override { Sent.push_back(s); }
  // What the player's own thread asked for, and the name that thread carries.
  std::mutex Lock;
  std::condition_variable Changed;
  int Reloads = 0, Unloads = 0;
  QString ActionThread;
  void ReloadObjectAtAddress(int32_t) override { Note(Reloads); }
  void UnloadPlayer(TQMT_AV_LoopAndPlaylist_Player&) override { Note(Unloads); }
  void Note(int& Count) {
    std::scoped_lock l(Lock);
    ++Count;
    ActionThread = GetRegisteredThreadName(GetCurrentThreadId());
    Changed.notify_all();
  }
  template <class TF>
  bool WaitFor(TF&& Done) {
    std::unique_lock l(Lock);
    return Changed.wait_for(l, std::chrono::seconds(20), Done);
  }
};

struct FakeVideo : IQMT_AV_LoopSlotVideo {
  float Blend = 0;
  std::atomic<int> Resyncs = 0, MediaUpdates = 0;
  void UpdateMediaData() override { ++MediaUpdates; }
  bool MediaLoaded() override { return true; }
  float RenderFramesBlendFactor() override { return Blend; }
  void SetRenderFramesBlendFactor(float v) override { Blend = v; }
  void SetDynamicPlaybackRate(double) override {}
  void SetResyncEvent() override { ++Resyncs; }
  void ForceResync() override { ++Resyncs; }
};

struct FakeAudio : IQMT_AV_LoopSlotAudio {
  float Volume = -1;
  int64_t Played = -1, PausedAt = -1;
  int64_t StartsIn = -1, EndsAt = -2, EndsIn = -2;
  float StartVolume = -1;
  void ManualControl_StartIn(int64_t, int64_t Delay, float v) override {
    StartsIn = Delay;
    StartVolume = v;
  }
  void ManualControl_EndAt(int64_t p, int64_t Delay) override {
    EndsAt = p;
    EndsIn = Delay;
  }
  void ManualControl_GotoStartPosition(int64_t) override { Played = -1; }
  void ManualControl_Volume(float v) override { Volume = v; }
  void ManualControl_StartAndSyncToClockTime(int64_t p) override { Played = p; }
  void ManualControl_Pause(int64_t p) override { PausedAt = p; }
};

TQMT_AV_LoopMedia Media(int64_t L, int32_t N, int64_t C) {
  TQMT_AV_LoopMedia m;
  m.StartPos = 0;
  m.EndPos = 3600 * kSec;
  m.VideoDuration = L;
  m.Loop_NumLoops = N;
  m.Loop_CrossfadeTime = C;
  m.LiveStreamFadeOutTime = 0;  // no second slot unless it loops
  return m;
}

class LoopFixture {
 public:
  explicit LoopFixture(const TQMT_AV_LoopMedia& m) : Player(&Env, 5, 1) {
    Player.SetMedia(m);
    Player.SetSlotVideo(false, &Video[0]);
    if (Player.NeedsSecondSlot()) Player.SetSlotVideo(true, &Video[1]);
    Player.Start();
  }
  // Runs the clock in render frames up to Until (relative to kT0), computing every frame.
  int64_t RunTo(int64_t Until) {
    int64_t p = 0;
    while (Env.Now < kT0 + Until) {
      p = Player.CalcPlayPosition();
      Env.Now += kStep;
    }
    Env.Now = kT0 + Until;
    return Player.CalcPlayPosition();
  }
  FakeEnv Env;
  FakeVideo Video[2];
  TQMT_AV_LoopAndPlaylist_Player Player;
};

struct LoopCase {
  const char* Name;
  int32_t N;
  int64_t C;
  double Rate;
  bool WantSecondSlot;
  int64_t RunEnd;  // relative clock at which the run ends; 0: it does not
};
class LoopPasses : public testing::TestWithParam<LoopCase> {};

TEST_P(LoopPasses, RunThePassesWithTheirCrossfades) {
  const LoopCase& c = GetParam();
  const int64_t L = 10 * kSec;
  TQMT_AV_LoopMedia m = Media(L, c.N, c.C);
  m.PlaybackRate = c.Rate;
  LoopFixture f(m);
  ASSERT_EQ(f.Player.NeedsSecondSlot(), c.WantSecondSlot);
  EXPECT_EQ(f.Player.CrossfadeTime(), c.N == 0 ? 0 : c.C);
  const int64_t C = f.Player.CrossfadeTime();

  if (c.Rate > 0) {
    EXPECT_EQ(f.RunTo(5 * kSec), 5 * kSec);
    EXPECT_TRUE(f.Player.IsPlaying());
  }
  if (c.N == 2 && c.Rate > 0) {
    // Inside the first crossfade: the ending pass at L - u fades as (L - u) / C, the new one at u.
    const int64_t u = C / 2;
    f.RunTo(L - C + u);
    EXPECT_TRUE(f.Player.ActivePlayerIndex());
    EXPECT_EQ(f.Player.LoopsDone(), 1);
    EXPECT_EQ(f.Player.CachedPlayPosition(true), u);
    EXPECT_EQ(f.Player.CachedPlayPosition(false), L - C + u);
    EXPECT_NEAR(f.Video[1].Blend, double(u) / double(C), 1e-4);
    EXPECT_NEAR(f.Video[0].Blend, double(C - u) / double(C), 1e-4);
    // The second pass end switches back to slot false.
    f.RunTo(2 * (L - C) + u);
    EXPECT_FALSE(f.Player.ActivePlayerIndex());
    EXPECT_EQ(f.Player.LoopsDone(), 2);
    EXPECT_EQ(f.Player.CachedPlayPosition(false), u);
    // The last pass has nothing to fade into.
    f.RunTo(3 * (L - C) + u);
    EXPECT_FALSE(f.Player.ActivePlayerIndex());
    EXPECT_EQ(f.Player.CachedPlayPosition(false), L - C + u);
    EXPECT_NEAR(f.Video[0].Blend, 1.0, 1e-4);
  }
  if (c.Rate < 0) {
    // Backwards the pass ends below C and the other slot takes over.
    f.RunTo(L);
    EXPECT_GE(f.Player.LoopsDone(), 1);
  }
  if (c.RunEnd > 0) {
    f.RunTo(c.RunEnd - kStep);
    EXPECT_TRUE(f.Player.IsPlaying());
    EXPECT_EQ(f.RunTo(c.RunEnd), L);
    EXPECT_FALSE(f.Player.IsPlaying());
    EXPECT_TRUE(f.Player.ReadyToTrigger());
  }
  if (c.N == 0) EXPECT_EQ(f.Video[1].Resyncs, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopPasses,
    testing::Values(LoopCase{"NoLoopEndsAtL", 0, 2 * kSec, 1.0, false, 10 * kSec},
                    LoopCase{"TwoLoopsThreePasses", 2, 2 * kSec, 1.0, true, 10 * kSec + 2 * 8 * kSec},
                    LoopCase{"EndlessBackwards", -1, 2 * kSec, -1.0, true, 0}),
    [](const testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.Name); });

// A command that waits for its trigger: nothing plays before it, the fade runs from the trigger.
class TriggeredFixture : public LoopFixture {
 public:
  explicit TriggeredFixture(int64_t FadeIn) : LoopFixture(Triggered(FadeIn)) {}
  static TQMT_AV_LoopMedia Triggered(int64_t FadeIn) {
    TQMT_AV_LoopMedia m = Media(10 * kSec, -1, 2 * kSec);
    m.Start_TriggeredByCommand = true;
    m.LiveStreamFadeInTime = FadeIn;
    return m;
  }
};

TEST(LoopTriggers, StartFadesInFromTheTriggerUnlessAPlayerAlreadyShows) {
  TriggeredFixture f(0);
  f.RunTo(1 * kSec);
  EXPECT_FALSE(f.Player.IsPlaying());
  EXPECT_TRUE(f.Player.ReadyToTrigger());
  EXPECT_EQ(f.Video[0].Blend, 0.0f);
  ASSERT_TRUE(f.Player.TriggerStart(f.Env.Now, 500, false));
  EXPECT_FALSE(f.Player.TriggerStart(f.Env.Now, 500, false)) << "a running player takes no second start";
  EXPECT_EQ(f.RunTo(1 * kSec + 250 * kMS), 250 * kMS);
  EXPECT_NEAR(f.Video[0].Blend, 0.5, 1e-3);
  f.RunTo(2 * kSec);
  EXPECT_NEAR(f.Video[0].Blend, 1.0, 1e-4);

  // A waiting player that shows its first frame (no own fade-in) starts at full blend.
  TriggeredFixture shown(-1);
  shown.RunTo(1 * kSec);
  EXPECT_GT(shown.Video[0].Blend, 0.01f);
  ASSERT_TRUE(shown.Player.TriggerStart(shown.Env.Now, 500, false));
  shown.RunTo(1 * kSec + 100 * kMS);
  EXPECT_NEAR(shown.Video[0].Blend, 1.0, 1e-4);
}

// A LAN client's timeline trails the server's: a start that arrives just before the command's
// range waits for it and runs from its trigger time; leaving the range later still ends the run.
TEST(LoopTriggers, AStartBeforeTheCommandWaitsForIt) {
  TQMT_AV_LoopMedia m = TriggeredFixture::Triggered(0);
  m.StartPos = 10 * kSec;
  LoopFixture f(m);
  f.Env.Vis = 9 * kSec;
  f.RunTo(1 * kSec);
  ASSERT_TRUE(f.Player.TriggerStart(f.Env.Now, 0, false));
  EXPECT_EQ(f.RunTo(1 * kSec + 500 * kMS), 0);
  EXPECT_TRUE(f.Player.IsPlaying()) << "the timeline short of the command dropped the start";
  f.Env.Vis = 10 * kSec + 200 * kMS;
  EXPECT_EQ(f.RunTo(2 * kSec), 1 * kSec);
  EXPECT_EQ(f.Video[0].Blend, 1.0f);
  f.Env.Vis = 9 * kSec;
  f.RunTo(3 * kSec);
  EXPECT_FALSE(f.Player.IsPlaying());
  EXPECT_TRUE(f.Player.ReadyToTrigger());
}

TEST(LoopTriggers, PauseWithoutFadeFreezesAndStartResumesThere) {
  TriggeredFixture f(0);
  f.RunTo(1 * kSec);
  ASSERT_TRUE(f.Player.TriggerStart(f.Env.Now, 0, false));
  EXPECT_EQ(f.RunTo(4 * kSec), 3 * kSec);
  ASSERT_TRUE(f.Player.TriggerPause(f.Env.Now, 0));
  EXPECT_EQ(f.RunTo(6 * kSec), 3 * kSec);
  EXPECT_TRUE(f.Player.IsPaused());
  ASSERT_TRUE(f.Player.TriggerStart(f.Env.Now, 0, false));
  EXPECT_EQ(f.RunTo(6 * kSec + 1 * kSec), 4 * kSec);
  EXPECT_FALSE(f.Player.IsPaused());
}

TEST(LoopTriggers, StopFadesOutAndEndsTheRun) {
  TriggeredFixture f(0);
  f.RunTo(1 * kSec);
  ASSERT_TRUE(f.Player.TriggerStart(f.Env.Now, 0, false));
  f.RunTo(3 * kSec);
  ASSERT_TRUE(f.Player.TriggerStop(f.Env.Now, 1000));
  f.RunTo(3 * kSec + 500 * kMS);
  EXPECT_NEAR(f.Video[0].Blend, 0.5, 1e-3);
  f.RunTo(4 * kSec + kStep);
  EXPECT_FALSE(f.Player.IsPlaying());
  EXPECT_TRUE(f.Player.ReadyToTrigger());
  EXPECT_EQ(f.Video[0].Blend, 0.0f);
}

TEST(LoopRate, ARateChangeWithADelayKeepsThePosition) {
  TQMT_AV_LoopMedia m = Media(100 * kSec, -1, 0);
  m.LiveStreamDelayTime = 2 * kSec;
  LoopFixture f(m);
  const int64_t before = f.RunTo(10 * kSec);
  EXPECT_EQ(before, 8 * kSec);
  f.Player.SetPlaybackRate(2.0);
  EXPECT_EQ(f.Player.CalcPlayPosition(), before);
  EXPECT_EQ(f.RunTo(11 * kSec), before + 2 * kSec);
}

TEST(LoopEnds, TimeUntilTheNextLoopEnd) {
  LoopFixture f(Media(10 * kSec, -1, 0));
  // Before the first computation the slots stand at 0.
  EXPECT_EQ(f.Player.CalcTimeUntilNextLoopEndsMS(false, nullptr), -1);
  f.RunTo(3 * kSec);
  int64_t end = 0;
  EXPECT_EQ(f.Player.CalcTimeUntilNextLoopEndsMS(false, &end), 7000);
  EXPECT_EQ(end, 3600 * kSec);
  f.Env.Vis = 3600 * kSec + 1;
  EXPECT_EQ(f.Player.CalcTimeUntilNextLoopEndsMS(false, nullptr), -1);
}

// The slots' readers at half the master volume.
class SoundFixture : public LoopFixture {
 public:
  explicit SoundFixture(TQMT_AV_LoopMedia m) : LoopFixture(Sounding(m)) {
    Player.SetSlotAudio(false, &Audio[0]);
    Player.SetSlotAudio(true, &Audio[1]);
  }
  static TQMT_AV_LoopMedia Sounding(TQMT_AV_LoopMedia m) {
    m.StreamAudio = true;
    m.AudioMasterVolumeFactor = 0.5;
    return m;
  }
  FakeAudio Audio[2];
};

TEST(LoopSound, TheReaderPlaysAtThePositionAndGainOfItsSlot) {
  SoundFixture f(Media(10 * kSec, 2, 2 * kSec));
  FakeAudio* a = f.Audio;
  f.RunTo(9 * kSec);
  EXPECT_EQ(a[0].Played, 9 * kSec);
  EXPECT_EQ(a[1].Played, 1 * kSec);
  EXPECT_NEAR(a[0].Volume, 0.5 * 0.5, 1e-4);
  EXPECT_NEAR(a[1].Volume, 0.5 * 0.5, 1e-4);
}

// A start sounds from the trigger itself, at the level it has just past its start: the next
// frame may be far off on a busy renderer, and the blocks mixed meanwhile would lack the sound.
TEST(LoopSound, ATriggeredStartSoundsWithoutWaitingForAFrame) {
  struct Case {
    int64_t OwnFadeIn;
    int32_t TriggerFadeInMS;
    float Volume;
  } cases[] = {{0, 0, 0.5f}, {-1, 0, 0.5f}, {0, 500, 0.0f}, {500 * kMS, 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "own fade-in " << c.OwnFadeIn << ", trigger's " << c.TriggerFadeInMS);
    SoundFixture f(TriggeredFixture::Triggered(c.OwnFadeIn));
    FakeAudio* a = f.Audio;
    f.RunTo(1 * kSec);
    ASSERT_TRUE(f.Player.TriggerStart(f.Env.Now, c.TriggerFadeInMS, false));
    EXPECT_EQ(a[0].Played, 0);
    EXPECT_FLOAT_EQ(a[0].Volume, c.Volume);
    EXPECT_EQ(a[1].Played, -1) << "the waiting slot sounds";
  }
}

// The waiting slot learns ahead when the next pass begins (L - C after the pass began), and the
// playing slot's sound ends with its pass, by its position and by the clock; the last pass has
// neither.
TEST(LoopSound, TheNextPassIsScheduledAheadAndThePassEndBoundsTheSound) {
  struct Case {
    int32_t N;
    int64_t C;
    int64_t StartsIn, EndsAt, EndsIn;
    float StartVolume;
  };
  for (const Case c : {Case{-1, 0, 7 * kSec, 10 * kSec, 7 * kSec, 0.5f},
                       Case{-1, 2 * kSec, 5 * kSec, 10 * kSec, 7 * kSec, 0.0f}, Case{0, 0, -1, -1, -1, -1.0f}}) {
    TQMT_AV_LoopMedia m = Media(10 * kSec, c.N, c.C);
    m.LiveStreamFadeOutTime = -1;  // a second slot even without loops
    SoundFixture f(m);
    FakeAudio* a = f.Audio;
    f.RunTo(3 * kSec);
    SCOPED_TRACE(c.N);
    EXPECT_EQ(a[0].Played, 3 * kSec);
    EXPECT_EQ(a[0].EndsAt, c.EndsAt);
    EXPECT_EQ(a[0].EndsIn, c.EndsIn);
    EXPECT_EQ(a[1].StartsIn, c.StartsIn);
    EXPECT_FLOAT_EQ(a[1].StartVolume, c.StartVolume);
  }
}

// The mixer fills its blocks on a thread of its own, between any two calls of a step: a waiting
// slot's scheduled start is never taken back before its pass begins, or the block that reads it
// then leaves the pass's first half second silent.
TEST(LoopSound, AScheduledStartStaysUntilItsPassPlays) {
  struct TWatch : FakeAudio {
    bool Scheduled = false;
    int Withdrawn = 0, Plays = 0;
    void ManualControl_StartIn(int64_t p, int64_t Delay, float v) override {
      FakeAudio::ManualControl_StartIn(p, Delay, v);
      Scheduled = true;
    }
    void ManualControl_GotoStartPosition(int64_t p) override {
      Withdrawn += Scheduled;
      Scheduled = false;
      FakeAudio::ManualControl_GotoStartPosition(p);
    }
    void ManualControl_Pause(int64_t p) override {
      Withdrawn += Scheduled;
      Scheduled = false;
      FakeAudio::ManualControl_Pause(p);
    }
    void ManualControl_StartAndSyncToClockTime(int64_t p) override {
      Plays += Scheduled;
      Scheduled = false;
      FakeAudio::ManualControl_StartAndSyncToClockTime(p);
    }
  };
  for (const int64_t C : {int64_t(0), 2 * kSec}) {
    TQMT_AV_LoopMedia m = Media(4 * kSec, -1, C);
    m.StreamAudio = true;
    LoopFixture f(m);
    TWatch a[2];
    f.Player.SetSlotAudio(false, &a[0]);
    f.Player.SetSlotAudio(true, &a[1]);
    f.RunTo(15 * kSec);
    SCOPED_TRACE(C);
    EXPECT_EQ(a[0].Withdrawn + a[1].Withdrawn, 0);
    // Passes 2, 3 and 4 began as scheduled.
    EXPECT_GE(a[0].Plays + a[1].Plays, 3);
  }
}

// Two threads ask for the position at once and the one that read the clock first comes last:
// the later time must stand, or the slots see the clock go back (a pass just begun counts as not
// begun, its sound scheduled again at no volume).
TEST(LoopClock, TheLaterOfTwoCallersStands) {
  struct TEnv : FakeEnv {
    std::atomic<int64_t> At{kT0};
    std::atomic<bool> HoldNext{false};
    std::mutex M;
    std::condition_variable CV;
    bool Read = false, Done = false;
    int64_t LiveClockNow() override {
      const int64_t t = At.load();
      if (HoldNext.exchange(false)) {
        std::unique_lock l(M);
        Read = true;
        CV.notify_all();
        // Until the other caller is through; a bound for when it waits for this one.
        CV.wait_for(l, std::chrono::milliseconds(300), [&] { return Done; });
      }
      return t;
    }
  };
  TEnv env;
  FakeVideo video;
  TQMT_AV_LoopAndPlaylist_Player player(&env, 5, 1);
  player.SetMedia(Media(10 * kSec, 0, 0));
  player.SetSlotVideo(false, &video);
  player.Start();
  for (; env.At < kT0 + 2 * kSec; env.At += kStep) player.CalcPlayPosition();
  env.HoldNext = true;
  std::thread first([&] { player.CalcPlayPosition(); });
  {
    std::unique_lock l(env.M);
    env.CV.wait(l, [&] { return env.Read; });
  }
  env.At = kT0 + 2500 * kMS;
  player.CalcPlayPosition();
  {
    std::scoped_lock l(env.M);
    env.Done = true;
  }
  env.CV.notify_all();
  first.join();
  EXPECT_EQ(player.CalcPlayPosition(&video), 2500 * kMS);
}

TEST(LoopLAN, ReceivedStateAppliesOnlyWhenItsStampFits) {
  struct Case {
    int64_t StampFromNow;
    bool Applies;
    bool AppliesLater;
  };
  for (const Case c : {Case{-300 * kMS, false, false}, Case{-100 * kMS, true, true}, Case{400 * kMS, false, true}}) {
    LoopFixture f(Media(100 * kSec, -1, 0));
    f.RunTo(1 * kSec);
    TQMT_LiveStreamBaseTime s;
    s.Address = 5;
    s.LiveClockPosition = f.Env.Now + c.StampFromNow;
    s.StreamBaseTime = kT0 - 20 * kSec;  // the server started 20 s earlier
    s.PlayPositionBaseTime[0] = 0;
    s.PlayPositionBaseTime[1] = TQMT_AV_LoopAndPlaylist_Player::kNone;
    s.IsPlaying = 1;
    s.TriggerReadyToTrigger = 0;
    f.Player.SetClientModeState(s);
    const bool applied = f.Player.CalcPlayPosition() > 15 * kSec;
    EXPECT_EQ(applied, c.Applies) << c.StampFromNow;
    f.Env.Now += c.StampFromNow > 0 ? c.StampFromNow + kStep : 0;
    EXPECT_EQ(f.Player.CalcPlayPosition() > 15 * kSec, c.AppliesLater) << c.StampFromNow;
  }
}

TEST(LoopLAN, AChangeIsBroadcastAfterASecondThenEveryFiveSeconds) {
  LoopFixture f(Media(100 * kSec, -1, 0));
  f.Env.Broadcasts = true;
  f.Player.CalcPlayPosition();
  for (int ms = 0; ms <= 1000; ms += 40) {
    f.Env.Clock += 40;
    f.Player.CalcPlayPosition();
  }
  ASSERT_EQ(f.Env.Sent.size(), 1u);
  EXPECT_EQ(f.Env.Sent[0].Address, 5);
  EXPECT_EQ(f.Env.Sent[0].IsPlaying, 1);
  for (int ms = 0; ms < 4900; ms += 100) {
    f.Env.Clock += 100;
    f.Player.CalcPlayPosition();
  }
  EXPECT_EQ(f.Env.Sent.size(), 1u);
  f.Env.Clock += 200;
  f.Player.CalcPlayPosition();
  EXPECT_EQ(f.Env.Sent.size(), 2u);
}

}  // namespace

// The player's own thread: what a changed description makes of the running player.
TEST(LoopActions, AChangedDescriptionResyncsRefreshesReloadsOrUnloads) {
  const int64_t L = 10 * kSec;
  LoopFixture f(Media(L, 2, 2 * kSec));
  f.RunTo(3 * kSec);
  const auto waitUntil = [](auto&& Done) {
    for (int i = 0; i < 2000 && !Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Done();
  };

  // Told its own description again: nothing to do.
  TQMT_AV_LoopMedia same = f.Player.Media();
  f.Player.ForcePlayerDataUpdate(&same);
  // A longer source (its length became known): the run goes on, the loop length follows.
  TQMT_AV_LoopMedia longer = same;
  longer.VideoDuration = 2 * L;
  f.Player.ForcePlayerDataUpdate(&longer);
  ASSERT_TRUE(waitUntil([&] { return f.Player.LoopDuration() == 2 * L; }));
  EXPECT_TRUE(waitUntil([&] { return f.Video[0].MediaUpdates == 1 && f.Video[1].MediaUpdates == 1; }));
  EXPECT_TRUE(f.Player.IsPlaying());
  EXPECT_EQ(f.Env.Reloads, 0);

  // Other loop settings: the object loads again, on the player's named thread.
  TQMT_AV_LoopMedia fewer = longer;
  fewer.Loop_NumLoops = 1;
  f.Player.ForcePlayerDataUpdate(&fewer);
  ASSERT_TRUE(f.Env.WaitFor([&] { return f.Env.Reloads == 1; }));
  EXPECT_EQ(f.Env.ActionThread, QStringLiteral("ORV AV_LoopAndPlaylist_Player[5]"));
  EXPECT_EQ(f.Player.LoopDuration(), 2 * L);  // the reload replaces the player; this one runs on

  // The command is gone: the player unloads and its thread ends.
  f.Player.ForcePlayerDataUpdate(static_cast<const TQMT_AV_LoopMedia*>(nullptr));
  ASSERT_TRUE(f.Env.WaitFor([&] { return f.Env.Unloads == 1; }));
  EXPECT_TRUE(waitUntil([&] { return f.Player.Unloaded(); }));
  EXPECT_FALSE(f.Player.TriggerStart(f.Env.Now, 0, true));
  EXPECT_EQ(f.Player.CalcPlayPosition(), 0);
  // No action reaches an ended thread.
  f.Player.ForceReloadPlayer(same);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(f.Env.Reloads, 1);
}

TEST(LoopActions, ExplicitReloadAndUnloadRequests) {
  LoopFixture f(Media(10 * kSec, -1, 2 * kSec));
  // An unload asked first wins over a reload asked after it.
  f.Player.ForceUnloadAndFreePlayer();
  f.Player.ForceReloadPlayer(f.Player.Media());
  ASSERT_TRUE(f.Env.WaitFor([&] { return f.Env.Unloads == 1; }));
  EXPECT_EQ(f.Env.Reloads, 0);

  LoopFixture g(Media(10 * kSec, -1, 2 * kSec));
  g.Player.ForceReloadPlayer(g.Player.Media());
  ASSERT_TRUE(g.Env.WaitFor([&] { return g.Env.Reloads == 1; }));
  EXPECT_EQ(g.Env.Unloads, 0);
}

namespace {

// A thread held in an action (its object's reload hangs) is given up, not waited for without
// bound; it ends once the action returns.
TEST(LoopActions, AThreadHeldInAnActionIsGivenUpAndEndsLater) {
  struct THangingEnv : FakeEnv {
    bool Release = false, Entered = false;
    void ReloadObjectAtAddress(int32_t) override {
      std::unique_lock l(Lock);
      Entered = true;
      Changed.notify_all();
      Changed.wait(l, [&] { return Release; });
    }
  } env;
  auto p = std::make_unique<TQMT_AV_LoopAndPlaylist_Player>(&env, 5, 1);
  p->ForceReloadPlayer(p->Media());
  ASSERT_TRUE(env.WaitFor([&] { return env.Entered; }));
  EXPECT_FALSE(p->Terminate(50));
  {
    std::scoped_lock l(env.Lock);
    env.Release = true;
  }
  env.Changed.notify_all();
  EXPECT_TRUE(p->Terminate(60'000));
  p.reset();
}

}  // namespace
