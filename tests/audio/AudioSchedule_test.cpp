// The mixer's time side: the scheduler gives readers to the audible commands near the play
// position, the idle step follows the transport and holds the players stopped while jumps come
// during a pause, and players B to D are kept in step with A.
#include "AudioFixture.h"

#include "audio/AudibleCommand.h"
#include "audio/WaveMixer.h"
#include "audio/XAudio2_Manager.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Clock.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

using namespace lvtest;

namespace {

constexpr int64_t kSec = 10000000;

void Sleep(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// A wave-reference command as the wave track will bring it: a media description and fades.
class TTestWaveReference;
class TTestWaveReferenceClassInfo : public TCommandClassInfoOf<TTestWaveReference, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 2; }
  int32_t MAXAddress() const override { return 7; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TTestWaveReference : public TCustomCommand, public IAudibleCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TTestWaveReferenceClassInfo info(QStringLiteral("TWaveReferenceCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  TQMT_StreamingMediaDataObject* AudibleMediaDataObject() override { return &Media; }
  TQMT_StreamingMediaDataObject Media;
};

class TStoreTransport final : public ITransportHook {
 public:
  explicit TStoreTransport(TCommandListmanager* S) : FStore(S) {}
  TCommandListmanager* CommandListManager() override { return FStore; }

 private:
  TCommandListmanager* FStore;
};

class Scheduler : public testing::Test {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override {
    CommandClassRegistry_Init();
    ASSERT_TRUE(CommandClassRegistry_InstallClass(TTestWaveReference::StaticClass()));
    Wav = WriteWav(Dir.filePath("src.wav"), Sine(48000, 2, 1.0, 440), wk16);
    Store = std::make_unique<TCommandListmanager>(nullptr, nullptr);
    Hook = std::make_unique<TStoreTransport>(Store.get());
    SetTransportHook(Hook.get());
    Mixer = std::make_unique<TOfflineMixer>(48000, 2, abps16bitInt);
    Mixer->Mixer().SetTransportView({[] { return msStopped; }, [] { return false; }});
  }
  void TearDown() override {
    Mixer.reset();
    SetTransportHook(nullptr);
    Hook.reset();
    Store.reset();
    CommandClassRegistry_Init();
  }
  TTestWaveReference* Add(int32_t Address, int64_t Start, int64_t Length) {
    TStoreAccess edit(Store.get(), true);
    EXPECT_TRUE(edit.Held());
    auto* c = TCustomCommand::CreateCommand<TTestWaveReference>(Store.get());
    c->SetAddress(Address);
    c->SetStartZeit(Start);
    c->SetDauer(Length);
    c->Media.SetSourceName(Wav);
    c->Media.SetAudioSourceIndex(0);
    c->Media.SetStreamVideo(false);
    c->Media.SetStartPos(Start);
    c->Media.SetEndPos(Start + Length);
    return c;
  }
  // Jumps there and waits for the pass the jump asks for.
  void PassAt(int64_t Position) {
    const int64_t seen = Mixer->Mixer().StreamsPassCount();
    Mixer->Mixer().SetPlayPosition(Position);
    ASSERT_TRUE(Mixer->Mixer().WaitForStreamsPass(seen, 5000));
  }
  std::set<int32_t> ReaderGUIDs() {
    std::set<int32_t> s;
    TQMT_AudioStreamReaderManager* m = Mixer->Mixer().AudioStreamReaderManager();
    for (int32_t i = 0; i < m->StreamCount(); ++i) s.insert(m->GetStream(i)->AssignedGUID());
    return s;
  }

  QTemporaryDir Dir;
  QString Wav;
  std::unique_ptr<TCommandListmanager> Store;
  std::unique_ptr<TStoreTransport> Hook;
  std::unique_ptr<TOfflineMixer> Mixer;
};

}  // namespace

// Two minutes of 10 s commands on two addresses: readers follow the +-30 s window.
TEST_F(Scheduler, ReadersExistForExactlyTheCommandsWithinThirtySeconds) {
  std::vector<TTestWaveReference*> cmds;
  for (int32_t a = 0; a < 2; ++a)
    for (int64_t s = 0; s < 120; s += 10) cmds.push_back(Add(a, s * kSec, 10 * kSec));
  // Sources on a live clock or started by a command never get a reader here.
  cmds[4]->Media.UseLiveClock = true;            // address 0, 40..50 s
  cmds[12 + 5]->Media.Start_TriggeredByCommand = true;  // address 1, 50..60 s
  auto expected = [&](int64_t Position) {
    std::set<int32_t> s;
    for (size_t i = 0; i < cmds.size(); ++i) {
      if (i == 4 || i == 17) continue;
      const int64_t from = Position - 30 * kSec, to = Position + 30 * kSec;
      if (cmds[i]->GetMinPosition() < to && from < cmds[i]->GetMaxPosition()) s.insert(cmds[i]->CommandGUID());
    }
    return s;
  };
  for (int64_t at : {60 * kSec, 100 * kSec, 5 * kSec, 61 * kSec}) {
    PassAt(at);
    EXPECT_EQ(ReaderGUIDs(), expected(at)) << "at " << at / kSec << " s";
  }
  // A deleted command loses its reader with the next pass.
  const int32_t gone = cmds[6]->CommandGUID();
  ASSERT_TRUE(ReaderGUIDs().count(gone));
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    cmds[6]->DeleteCommand();
  }
  const int64_t seen = Mixer->Mixer().StreamsPassCount();
  Mixer->Mixer().ForceStreamsUpdate();
  ASSERT_TRUE(Mixer->Mixer().WaitForStreamsPass(seen, 5000));
  EXPECT_FALSE(ReaderGUIDs().count(gone));
}

// The idle step wakes the scheduler at most every 3000 ms; a jump wakes it at once.
TEST_F(Scheduler, IdlePassesComeEveryThreeSecondsAndAJumpPassesAtOnce) {
  Add(0, 0, 10 * kSec);
  TWaveMixer& m = Mixer->Mixer();
  const int64_t before = m.StreamsPassCount();
  const int64_t t0 = GetGlobalMSecClock();
  while (GetGlobalMSecClock() - t0 < 3500) {
    m.IdleAction(GetGlobalMSecClock());
    Sleep(20);
  }
  EXPECT_EQ(m.StreamsPassCount() - before, 2);
  const int64_t t1 = GetGlobalMSecClock();
  PassAt(2 * kSec);
  EXPECT_LT(GetGlobalMSecClock() - t1, 1000);
  EXPECT_EQ(ReaderGUIDs().size(), 1u);
}

namespace {
std::vector<float> ReadFloats(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  std::vector<float> v(size_t(b.size()) / sizeof(float));
  std::memcpy(v.data(), b.constData(), v.size() * sizeof(float));
  return v;
}
}  // namespace

// A jump beyond the readers' window followed at once by a start: the first blocks were mixed
// before the scheduler had made the reader (and then while it loaded), so 1.5 s were silent.
// The disk driver's file must hold the impulse at 0.1 s and the one 0.9 s later.
TEST_F(Scheduler, AFarJumpThenAnImmediateStartSoundsFromTheFirstBlock) {
  const QString out = Dir.filePath("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.toLocal8Bit().constData(), 1);
  TSignal s{48000, 2, std::vector<double>(size_t(48000 * 2 * 2), 0.0)};
  for (int64_t f : {4800, 48000}) s.Samples[size_t(f * 2)] = s.Samples[size_t(f * 2 + 1)] = 0.9;
  Wav = WriteWav(Dir.filePath("impulses.wav"), s, wk16);
  TTestWaveReference* c = Add(0, 60 * kSec, 2 * kSec);
  c->Media.CheckForUpdate();  // as the command's own description is, so the reader keeps its copy
  TWaveMixer& m = Mixer->Mixer();
  PassAt(0);
  ASSERT_TRUE(ReaderGUIDs().empty());
  m.SetPlayPosition(60 * kSec);
  m.SetStatus(msPlaying);
  ASSERT_EQ(m.Status_Set(), msPlaying);
  const int64_t t0 = GetGlobalMSecClock();
  while (m.PlayPosition() < 61 * kSec + kSec / 5 && GetGlobalMSecClock() - t0 < 20000) Sleep(20);
  m.SetStatus(msStopped);
  const std::vector<float> got = ReadFloats(out);
  std::vector<int64_t> at;
  for (size_t i = 0; i + 1 < got.size(); i += 2)
    if (std::abs(got[i]) > 0.5f) at.push_back(int64_t(i / 2));
  ASSERT_EQ(at.size(), 2u) << "impulses in " << got.size() / 2 << " frames";
  EXPECT_EQ(at[1] - at[0], 48000 - 4800);
  EXPECT_TRUE(Logged(QStringLiteral("Prepared ALL sound buffer(s) (3 * 96.000 bytes)")));
}

// Dropouts left no trace: every refill reported success. With the command store held past the
// fills' deadline and the voice eating blocks eight times as fast, blocks come out incomplete and
// the voice's queue runs dry; both are logged and counted in the mixer's information text.
TEST_F(Scheduler, AStarvedOutputLogsAndCountsItsIncompleteBlocks) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TTestWaveReference* c = Add(0, 0, 20 * kSec);
  c->Media.CheckForUpdate();
  TWaveMixer& m = Mixer->Mixer();
  PassAt(0);
  m.SetPlaybackRate(8.0);
  m.SetStatus(msPlaying);
  ASSERT_EQ(m.Status_Set(), msPlaying);
  EXPECT_TRUE(m.GetInformations().startsWith(QStringLiteral("Errors: 0, Bytes: 0/0, Mix-time: ")));
  // The voice plays (its clock moves) before the store is taken from its fills.
  const int64_t t0 = GetGlobalMSecClock();
  while (m.PlayPosition() <= 0 && GetGlobalMSecClock() - t0 < 20000) Sleep(5);
  ASSERT_GT(m.PlayPosition(), 0) << "the voice never played";
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    Sleep(1500);  // the span measured: the store held past the fills' deadline, while the voice eats on
  }
  const QRegularExpression counted(QStringLiteral("^Errors: (\\d+), Bytes: 0/0, Mix-time: \\d+/\\d+/500 ms$"));
  const QStringList lines{QStringLiteral("Playing]: WaveDataBlock incomplete error"),
                          QStringLiteral("WavePlayer[A].FillWaveData FAILED/incomplete while playing..."),
                          QStringLiteral("Playback error: Audiobuffer empty"),
                          QStringLiteral("WavePlayer[A].FillSoundBuffer[Playing]: Buffer underrun error")};
  // The refills after the hold write and count what went short.
  QString info;
  const auto told = [&] {
    info = m.GetInformations();
    const QRegularExpressionMatch f = counted.match(info);
    return f.hasMatch() && f.captured(1).toInt() >= 2 &&
           std::all_of(lines.begin(), lines.end(), [](const QString& L) { return Logged(L); });
  };
  const int64_t t1 = GetGlobalMSecClock();
  while (!told() && GetGlobalMSecClock() - t1 < 20000) Sleep(20);
  m.SetStatus(msStopped);
  const QRegularExpressionMatch f = counted.match(info);
  ASSERT_TRUE(f.hasMatch()) << info.toStdString();
  EXPECT_GE(f.captured(1).toInt(), 2);
  for (const QString& line : lines) EXPECT_TRUE(Logged(line)) << line.toStdString();
}

namespace {

struct SyncCase {
  const char* Name;
  int64_t D, E;
  double Expected;  // as a factor of W (or of C for the finest step)
  bool OfCurrent;
  bool Logged;
};
class PlayerSyncSteps : public testing::TestWithParam<SyncCase> {};

}  // namespace

TEST_P(PlayerSyncSteps, CorrectOnlyADriftSeenTwiceWithTheSameSign) {
  const SyncCase& c = GetParam();
  const double W = 1.0, C = 0.99, R = 1.0;
  bool logged = false;
  const double r = TWaveMixer::SyncRateFor(c.D, c.E, W, C, R, logged);
  EXPECT_DOUBLE_EQ(r, c.OfCurrent ? C * c.Expected : (c.Logged ? W * c.Expected : R));
  EXPECT_EQ(logged, c.Logged);
}
INSTANTIATE_TEST_SUITE_P(
    Drifts, PlayerSyncSteps,
    testing::Values(SyncCase{"FarAhead", 6000, 1, 1 / 1.1, false, true},
                    SyncCase{"AheadThreeThousand", 3000, 3000, 1 / 1.05, false, true},
                    SyncCase{"AheadTwoHundred", 200, 5, 1 / 1.001, false, true},
                    SyncCase{"AheadSixty", 60, 5, 1 / 1.0001, false, true},
                    SyncCase{"AheadFifteen", 15, 5, 1 / 1.000001, true, true},
                    SyncCase{"BehindThreeThousand", -3000, -3000, 1.05, false, true},
                    SyncCase{"BehindTwentyFive", -25, -1, 1.00002, false, true},
                    SyncCase{"FirstSeen", 3000, 0, 1, false, false},
                    SyncCase{"SignChanged", -3000, 3000, 1, false, false},
                    SyncCase{"WithinTen", 10, 10, 1, false, false}),
    [](const testing::TestParamInfo<SyncCase>& i) { return std::string(i.param.Name); });

namespace {
// Each test picks its driver before the first engine opens.
void UseDriver(const char* Driver) { setenv("SDL_AUDIODRIVER", Driver, 1); }
}  // namespace

// SDL 2's dummy driver opens one device only, so player B's clock is handed in as its thread
// would read it: 3000 samples ahead of A, seen twice, slows B by 1.05 with the log line.
TEST(PlayersInStep, ADriftSeenTwiceSlowsTheLaterPlayer) {
  StartLogRecorder();
  TWaveMixer m(nullptr);
  m.SetPlaybackRate(1.0);
  EXPECT_DOUBLE_EQ(m.SyncPlayerToReference(1, 103000, 1.0, 100000, 1.0), 1.0);
  EXPECT_FALSE(Logged(QStringLiteral("Syncing Player[")));
  EXPECT_DOUBLE_EQ(m.SyncPlayerToReference(1, 203000, 1.0, 200000, 1.0), 1.0 / 1.05);
  EXPECT_EQ(m.PlaybackDeltaToMainPlayer(1), 3000);
  EXPECT_TRUE(Logged(QStringLiteral("Syncing Player[B] (to Player[A]) by 000.9523810  (Samplepos delta: 3.000)")));
  // The sign changed: B takes A's rate again.
  EXPECT_DOUBLE_EQ(m.SyncPlayerToReference(1, 299000, 1.0 / 1.05, 300000, 1.0), 1.0);
}

// Player A alone is never synced, however long it plays.
TEST(PlayersInStep, PlayerAAloneIsNeverSynced) {
  UseDriver("dummy");
  TOfflineMixer om(48000, 2, abps16bitInt);
  TWaveMixer& m = om.Mixer();
  for (int32_t i = 1; i < 4; ++i) m.SetDevNAMEForWavePlayerNr(i, QString());
  m.SetTransportView({[] { return msPlaying; }, [] { return false; }});
  m.SetStatus(msPlaying);
  ASSERT_EQ(m.Status_Set(), msPlaying);
  Sleep(2100);  // the first check comes 2 s after the start
  for (int i = 0; i < 3; ++i) {
    m.UpdatePlayposition();
    Sleep(20);
  }
  EXPECT_FALSE(Logged(QStringLiteral("Syncing Player[")));
  m.SetStatus(msStopped);
}

// In a pause, jumps keep the players stopped until none came for 1000 ms; then they are
// prepared at the last position. While playing, a jump restarts at once with a full preparation.
TEST(Jumps, InPauseTheyWaitASecondWhilePlayingTheyRestartAtOnce) {
  UseDriver("dummy");
  TOfflineMixer om(48000, 2, abps16bitInt);
  TWaveMixer& m = om.Mixer();
  TMediaStatus transport = msPaused;
  m.SetTransportView({[&] { return transport; }, [] { return false; }});
  m.SetStatus(msPaused);
  ASSERT_EQ(m.Status_Set(), msPaused);
  EXPECT_TRUE(Logged(QStringLiteral("Waited for audiobuffers to be prepared: True (")));
  auto idleFor = [&](int Ms) {
    const int64_t t0 = GetGlobalMSecClock();
    while (GetGlobalMSecClock() - t0 < Ms) {
      m.IdleAction(GetGlobalMSecClock());
      Sleep(10);
    }
  };
  m.SetPlayPosition(1 * kSec);
  EXPECT_EQ(m.Status_Set(), msStopped);
  idleFor(400);
  m.SetPlayPosition(2 * kSec);
  const int64_t last = GetGlobalMSecClock();
  idleFor(600);
  EXPECT_EQ(m.Status_Set(), msStopped);
  EXPECT_FALSE(m.StatusStoppedAndStable());  // the timer runs
  while (m.Status_Set() != msPaused && GetGlobalMSecClock() - last < 3000) idleFor(20);
  EXPECT_EQ(m.Status_Set(), msPaused);
  EXPECT_GE(GetGlobalMSecClock() - last, 1000);
  EXPECT_EQ(m.PlayPosition(), 2 * kSec);

  transport = msPlaying;
  idleFor(100);
  ASSERT_EQ(m.Status_Set(), msPlaying);
  TXAudio2WavePlayer* a = m.GetWavePlayer(0);
  const int32_t trys = a->NumBufferUpdateTrys();
  m.SetPlayPosition(5 * kSec);
  EXPECT_EQ(m.Status_Set(), msPlaying);
  EXPECT_EQ(a->NumBufferUpdateTrys(), trys + 1);
  const int64_t p = m.PlayPosition();
  EXPECT_GE(p, 5 * kSec);
  EXPECT_LT(p, 5 * kSec + kSec / 2);
  transport = msStopped;
  idleFor(50);
  EXPECT_EQ(m.Status_Set(), msStopped);
}

struct IntervalCase {
  int32_t BlockMs, TransportMs, Expected;
};
class PositionInterval : public testing::TestWithParam<IntervalCase> {};
TEST_P(PositionInterval, IsHalfABlockAtMostTheTransportsInterval) {
  TXAudio2WavePlayer p(nullptr, 0);
  p.SetSampleRate(48000);
  p.SetBlockSizeMS(GetParam().BlockMs);
  p.CalcGetPlayPositionFrequency(GetParam().TransportMs);
  EXPECT_EQ(p.GetPlayPositionFrequency(), GetParam().Expected);
}
INSTANTIATE_TEST_SUITE_P(Intervals, PositionInterval,
                         testing::Values(IntervalCase{500, 0, 250}, IntervalCase{500, 100, 100},
                                         IntervalCase{50, 100, 25}, IntervalCase{5000, 500, 500}));

