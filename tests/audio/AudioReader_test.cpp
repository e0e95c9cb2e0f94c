// The stream reader under the block fill: when it seeks and when it reads on, what its
// buffer keeps, how it treats broken or vanished files, and a file replaced while loaded.

#include "audio/AudioFixture.h"
#include "audio/Audio_Hooks.h"
#include "audio/QMT_AudioMixingRenderer.h"
#include "audio/QMT_AudioStreamReaderManager.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Clock.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace lvtest {
namespace {

constexpr int64_t kSec = 10'000'000;
constexpr int32_t kBlock = 24000;

// Frames of the block that differ from the source (16-bit out of a 16-bit source is exact).
int64_t Mismatches(TOfflineMixer& M, const std::vector<uint8_t>& B, const TSignal& Q, int64_t FirstFrame) {
  int64_t bad = 0;
  for (int64_t i = 0; i < kBlock; ++i)
    for (int32_t c = 0; c < 2; ++c) {
      const int64_t f = FirstFrame + i;
      const double want = f < Q.Frames() ? std::trunc(Q.At(f, c) * 32768.0) : 0.0;
      bad += M.Sample(B, i, c) != want;
    }
  return bad;
}

class ReaderSeeking : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Src = new TSignal(Quantised(Noise(48000, 2, 60.0, 42), wk16));
    File = new QString(WriteWav(NewTempDir() + QStringLiteral("/noise.wav"), *Src, wk16));
  }
  static void TearDownTestSuite() {
    delete Src;
    delete File;
  }
  static TSignal* Src;
  static QString* File;
};
TSignal* ReaderSeeking::Src = nullptr;
QString* ReaderSeeking::File = nullptr;

TEST_F(ReaderSeeking, ReadsOnForShortJumpsSeeksFiveSecondsEarlyForLongOnesAndKeepsItsHistory) {
  TOfflineMixer m(48000, 2, abps16bitInt);
  m.AddSource(*File, 0, 60 * kSec);
  m.WaitLoaded();
  TQMT_AudioStreamReader* r = m.Reader();
  int64_t frame = 0;
  auto block = [&](bool Reset) {
    const std::vector<uint8_t> b = m.Fill(frame * kSec / 48000, kBlock, Reset);
    EXPECT_EQ(Mismatches(m, b, *Src, frame), 0) << "block at frame " << frame;
    frame += kBlock;
  };
  block(true);
  const int32_t seeks = r->SeekCount();
  for (int i = 0; i < 40; ++i) block(false);  // to 20.5 s
  EXPECT_EQ(r->SeekCount(), seeks) << "plain blocks read on";
  int64_t ps = 0, pe = 0;
  r->PreparedRange(ps, pe);
  const int64_t at = frame * kSec / 48000;
  EXPECT_GE(at - ps, 10 * kSec) << "at least 10 s of history";
  EXPECT_LE(pe - ps, 23 * kSec) << "trimmed once it spans more than 20 s";

  frame += 8 * 48000;  // +8 s
  block(true);
  EXPECT_EQ(r->SeekCount(), seeks) << "a jump of 8 s reads on";

  const int64_t furthest = frame;
  frame -= 4 * 48000;  // back 4 s, still in the buffer
  block(true);
  EXPECT_EQ(r->SeekCount(), seeks) << "a jump back inside the buffer";

  frame = furthest + 12 * 48000;  // 12 s beyond what was read
  const int64_t target = frame * kSec / 48000;
  block(true);
  EXPECT_EQ(r->SeekCount(), seeks + 1);
  EXPECT_EQ(r->LastSeekStartTime(), target - 5 * kSec) << "a seek lands 5 s early";
  for (int i = 0; i < 4; ++i) block(false);
  EXPECT_EQ(r->SeekCount(), seeks + 1);
}

// A reader that met its stream's end seeks back for a block before it: that block waits for the
// seek instead of taking the old end as "nothing more comes" and mixing silence.
TEST_F(ReaderSeeking, ABlockBeforeTheEndAfterTheEndWasReachedWaitsForItsSeek) {
  TOfflineMixer m(48000, 2, abps16bitInt);
  m.AddSource(*File, 0, 60 * kSec);
  m.WaitLoaded();
  TQMT_AudioStreamReader* r = m.Reader();
  const int64_t tail = 60 * 48000 - kBlock;
  m.Fill(tail * kSec / 48000, kBlock, true);
  for (int i = 0; i < 3 && !r->IsEOS(); ++i) m.Fill((tail + (i + 1) * kBlock) * kSec / 48000, kBlock, false);
  ASSERT_TRUE(r->IsEOS());
  for (const int64_t frame : {int64_t(0), int64_t(10 * 48000)}) {
    bool ok = false;
    const std::vector<uint8_t> b = m.Fill(frame * kSec / 48000, kBlock, true, &ok);
    EXPECT_TRUE(ok) << "block at frame " << frame;
    EXPECT_EQ(Mismatches(m, b, *Src, frame), 0) << "block at frame " << frame;
    m.Fill((60 * 48000 - kBlock) * kSec / 48000, kBlock, true);  // the end again
    for (int i = 0; i < 3 && !r->IsEOS(); ++i) m.Fill((tail + (i + 1) * kBlock) * kSec / 48000, kBlock, false);
  }
}

struct BadCase {
  const char* Name;
  std::function<QByteArray()> Bytes;  // nullptr: no file at all
  const char* Log;                    // a line the reader must log; empty: any outcome but a hang
  int64_t GoodFrames;                 // frames that still play (16-bit stereo noise of seed 5)
};
void PrintTo(const BadCase& C, std::ostream* Os) { *Os << C.Name; }

TSignal Short() { return Quantised(Noise(48000, 2, 0.1, 5), wk16); }

QByteArray Patched(QByteArray W, int At, uint32_t V) {
  std::memcpy(W.data() + At, &V, 4);
  return W;
}

class BadSource : public testing::TestWithParam<BadCase> {};

TEST_P(BadSource, GivesALogLineAndSilenceAndTheFillReturns) {
  const BadCase& c = GetParam();
  const QString path = NewTempDir() + QStringLiteral("/bad.wav");
  if (c.Bytes) {
    ASSERT_TRUE(WriteFile(path, c.Bytes()));
  }
  TOfflineMixer m(48000, 2, abps16bitInt);
  m.AddSource(path, 0, 10 * kSec);
  m.WaitLoaded();
  const TSignal q = Short();
  for (int64_t b = 0; b < 3; ++b) {
    bool ok = false;
    const std::vector<uint8_t> out = m.Fill(b * kBlock * kSec / 48000, kBlock, b == 0, &ok);
    EXPECT_TRUE(ok) << "block " << b << " is complete";
    for (int64_t i = 0; i < kBlock; ++i) {
      const int64_t f = b * kBlock + i;
      for (int32_t ch = 0; ch < 2; ++ch) {
        const double want = f < c.GoodFrames ? std::trunc(q.At(f, ch) * 32768.0) : 0.0;
        ASSERT_EQ(m.Sample(out, i, ch), want) << "block " << b << " frame " << i;
      }
    }
  }
  if (*c.Log) {
    EXPECT_TRUE(Logged(QString::fromLatin1(c.Log))) << LoggedLines().join('\n').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSource,
    testing::Values(
        BadCase{"DataClaims10sHolds100ms", [] { return Patched(WavBytes(Short(), wk16), 40, 48000 * 4 * 10); }, "", 4800},
        BadCase{"SizesOfAllOnes",
                [] { return Patched(Patched(WavBytes(Short(), wk16), 4, 0xFFFFFFFFu), 40, 0xFFFFFFFFu); }, "", 4800},
        BadCase{"WrongFmtSize", [] { return Patched(WavBytes(Short(), wk16), 16, 6); }, "failed", 0},
        BadCase{"Tag55WithGarbage",
                [] {
                  QByteArray w = WavBytes(Short(), wk16);
                  w[20] = 0x55;
                  w[21] = 0;
                  return w;
                },
                "failed", 0},
        BadCase{"EmptyFile", [] { return QByteArray(); }, "failed", 0},
        BadCase{"TextNamedWav", [] { return QByteArray("This is not a sound file, only text.\n"); }, "failed", 0},
        BadCase{"MissingFile", nullptr, "failed", 0}),
    [](const testing::TestParamInfo<BadCase>& I) { return std::string(I.param.Name); });

TEST(ReaderReload, AFileReplacedWhileLoadedPlaysItsNewContentWithinFiveSeconds) {
  StartLogRecorder();
  const QString path = NewTempDir() + QStringLiteral("/swap.wav");
  const TSignal a = Quantised(Noise(48000, 2, 2.0, 1), wk16);
  const TSignal b = Quantised(Noise(48000, 2, 3.0, 2), wk16);
  WriteWav(path, a, wk16);
  TOfflineMixer m(48000, 2, abps16bitInt);
  m.AddSource(path, 0, 10 * kSec);
  m.WaitLoaded();
  ASSERT_EQ(Mismatches(m, m.Fill(0, kBlock), a, 0), 0);
  WriteWav(path, b, wk16);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(6500);
  bool swapped = false;
  while (!swapped && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    swapped = Mismatches(m, m.Fill(0, kBlock), b, 0) == 0;
  }
  EXPECT_TRUE(swapped);
}

}  // namespace
}  // namespace lvtest

namespace lvtest {
namespace {

// One source feeding two players kept one request: the second player's block replaced the first's.
TEST(ReaderPlayers, EachPlayerMixesTheRangeItAskedFor) {
  StartLogRecorder();
  const TSignal q = Quantised(Noise(48000, 2, 3.0, 9), wk16);
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/two.wav"), q, wk16);
  TOfflineMixer m(48000, 2, abps16bitInt);
  m.AddSource(file, 0, 3 * kSec, [](TQMT_StreamingMediaDataObject& D) { D.SetAudioMasterVolumeForWavePlayerNr(1, 1.0f); });
  m.WaitLoaded();
  TQMT_AudioStreamReader* r = m.Reader();
  const TWAVEFORMATEXTENSIBLE fmt = m.Mixer().WaveFormatExMixBuff();
  ASSERT_TRUE(r->Request_ReadSamplesAndMixIntoBuffer(0, 0, kSec / 2, fmt, 0, nullptr));
  ASSERT_TRUE(r->Request_ReadSamplesAndMixIntoBuffer(1, kSec, kSec + kSec / 2, fmt, 0, nullptr));
  TMixBuffer a(kBlock, 2), b(kBlock, 2);
  const int64_t deadline = GetGlobalMSecClock() + 20000;
  EXPECT_EQ(r->WaitFor_ReadSamplesAndMixIntoBuffer(1, b.Frames(), 0, 1, fmt, kBlock, 1.0, deadline, nullptr, nullptr, 40), kBlock);
  EXPECT_EQ(r->WaitFor_ReadSamplesAndMixIntoBuffer(0, a.Frames(), 0, 1, fmt, kBlock, 1.0, deadline, nullptr, nullptr, 40), kBlock);
  for (int64_t i = 0; i < kBlock; i += 997) {
    EXPECT_EQ(a.At(i, 0), q.At(i, 0)) << i;
    EXPECT_EQ(b.At(i, 1), q.At(48000 + i, 1)) << i;
  }
}

TEST(ReaderManager, ReadersAreConfirmedAndReleasedByThePassStamp) {
  StartLogRecorder();
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/s.wav"), Noise(48000, 1, 0.2, 1), wk16);
  TQMT_AudioStreamReaderManager m;
  std::vector<std::unique_ptr<TQMT_StreamingMediaDataObject>> d;
  for (int i = 0; i < 3; ++i) {
    d.push_back(std::make_unique<TQMT_StreamingMediaDataObject>());
    d.back()->SetSourceName(file);
    d.back()->SetAudioSourceIndex(0);
    d.back()->SetStartPos(i * 100 * kSec);
    d.back()->SetEndPos(i * 100 * kSec + kSec);
    ASSERT_NE(m.AddOrForceUpdateStream(true, attWave, 0, 10 + i, d.back().get(), nullptr, 0, 0, 1), nullptr);
  }
  EXPECT_EQ(m.StreamCount(), 3);
  // Pass 2 confirms the first; the second lies in the window; the third is outside it.
  EXPECT_NE(m.AddOrForceUpdateStream(true, attWave, 0, 10, d[0].get(), nullptr, 0, 0, 2), nullptr);
  m.CheckUpdateStreamTimeAndRemoveNonNeededStreams(2, 50 * kSec, 150 * kSec);
  EXPECT_EQ(m.StreamCount(), 2);
  // A command that stops wanting audio is marked, then freed by the next clean-up.
  EXPECT_EQ(m.AddOrForceUpdateStream(false, attWave, 0, 10, d[0].get(), nullptr, 0, 0, 3), nullptr);
  EXPECT_EQ(m.StreamCount(), 2);
  m.CheckUpdateStreamTimeAndRemoveNonNeededStreams(3, 50 * kSec, 150 * kSec);
  EXPECT_EQ(m.StreamCount(), 1);
  m.DeleteStream(999);
  m.DeleteStream(11);
  EXPECT_EQ(m.StreamCount(), 0);
}

// A project closing frees its commands' descriptions while their readers still run: a reader
// left pointing at a freed description crashed the mixer's threads.
TEST(ReaderManager, ADescriptionThatGoesIsForgottenByItsReader) {
  StartLogRecorder();
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/g.wav"), Noise(48000, 1, 0.2, 1), wk16);
  TQMT_AudioStreamReaderManager m;
  SetGlobalAudioStreamReaderManager(&m);
  InstallAudioHooks();
  auto d = std::make_unique<TQMT_StreamingMediaDataObject>();
  d->SetSourceName(file);
  d->SetAudioSourceIndex(0);
  d->SetEndPos(kSec);
  TQMT_AudioStreamReader* r = m.AddOrForceUpdateStream(true, attWave, 0, 20, d.get(), nullptr, 0, 0, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Assigned_StreamingMediaDataObject(), d.get());
  d.reset();
  EXPECT_EQ(r->Assigned_StreamingMediaDataObject(), nullptr);
  // It goes on from its own copy.
  r->TriggerUpdateStreamingMediaDataObject();
  EXPECT_TRUE(r->WaitForGraphReady(10000));
  RemoveAudioHooks();
  SetGlobalAudioStreamReaderManager(nullptr);
}

TEST(ReaderFormats, AnOggFileDecodesThroughGStreamer) {
  StartLogRecorder();
  const QString file = NewTempDir() + QStringLiteral("/tone.ogg");
  ASSERT_TRUE(RunPipeline(QStringLiteral("audiotestsrc wave=sine freq=440 volume=0.5 num-buffers=100 ! "
                                         "audio/x-raw,rate=48000,channels=2 ! vorbisenc ! oggmux ! filesink location=\"") +
                          file + QStringLiteral("\"")));
  TOfflineMixer m(48000, 2, abps32bitFloat);
  m.AddSource(file, 0, 2 * kSec);
  m.WaitLoaded();
  bool ok = false;
  const std::vector<uint8_t> b = m.Fill(0, kBlock, true, &ok);
  EXPECT_TRUE(ok);
  double peak = 0;
  for (int64_t i = 0; i < kBlock; ++i) peak = std::max(peak, std::fabs(m.Sample(b, i, 0)));
  EXPECT_NEAR(peak, 0.5, 0.05);
  EXPECT_EQ(m.Reader()->InputSampleFormat().Format.wFormatTag, 3) << "a compressed source arrives as float";
}

}  // namespace
}  // namespace lvtest

namespace lvtest {
namespace {

// Loop and playlist players: the block fill mixes a manual reader where its owner set it last,
// at the gain it set, block after block without a seam, and nothing while it is paused.
template <class Pred>
bool WaitFor(Pred P, int MS = 20'000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(MS);
  while (!P()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool IsSilent(const std::vector<uint8_t>& B) {
  return std::all_of(B.begin(), B.end(), [](uint8_t b) { return b == 0; });
}

class ReaderManualControl : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Noise on the left names each frame; a slow sine on the right shows where a block lies
    // between frames, as a steered block does.
    TSignal s = Noise(48000, 2, 12.0, 9);
    const TSignal slow = Sine(48000, 1, 12.0, 5.0);
    for (int64_t f = 0; f < s.Frames(); ++f) s.Samples[size_t(f * 2 + 1)] = slow.Samples[size_t(f)];
    Src = new TSignal(Quantised(s, wk16));
    File = new QString(WriteWav(NewTempDir() + QStringLiteral("/loop.wav"), *Src, wk16));
  }
  static void TearDownTestSuite() {
    delete Src;
    delete File;
  }
  void SetUp() override {
    D.SetSourceName(*File);
    D.SetAudioSourceIndex(0);
    D.SetPlayFromPos(2 * kSec);
    Reader = std::make_unique<TQMT_AudioStreamReader>(GlobalAudioStreamReaderManager(), attObject, 5, -1, &D, true);
    ASSERT_TRUE(Reader->WaitForGraphReady(20000));
    ASSERT_TRUE(Reader->Loaded());
    GlobalAudioStreamReaderManager()->AddManualStream(Reader.get());
  }
  void TearDown() override {
    if (Reader) GlobalAudioStreamReaderManager()->RemoveManualStream(Reader.get());
  }
  // The source frame the block's first frame came from at that gain (-1: none matches).
  int64_t SourceFrameOf(const std::vector<uint8_t>& B, double Gain, int64_t From = 0) const {
    for (int64_t f = From; f + 64 < Src->Frames(); ++f) {
      bool same = true;
      for (int64_t i = 0; i < 64 && same; ++i)
        same = std::fabs(M.Sample(B, i, 0) - std::trunc(Gain * Src->At(f + i, 0) * 32768.0)) <= 1.0;
      if (same) return f;
    }
    return -1;
  }
  static TSignal* Src;
  static QString* File;
  TOfflineMixer M{48000, 2, abps16bitInt};
  TQMT_StreamingMediaDataObject D;
  std::unique_ptr<TQMT_AudioStreamReader> Reader;
};
TSignal* ReaderManualControl::Src = nullptr;
QString* ReaderManualControl::File = nullptr;

TEST_F(ReaderManualControl, MixesWhereItsOwnerSetItBlockAfterBlockAtItsGain) {
  EXPECT_TRUE(IsSilent(M.Fill(0, kBlock))) << "a reader never started is not heard";
  Reader->SetManualControl_Volume(1.0f);
  EXPECT_EQ(Reader->ManualControl_StartAndSyncToClockTime(kSec), 0);
  const std::vector<uint8_t> first = M.Fill(0, kBlock);
  const int64_t at = SourceFrameOf(first, 1.0);
  // From the play-from position plus the owner's position, run on by the time the fill took.
  EXPECT_GE(at, 3 * 48000);
  EXPECT_LT(at, 3 * 48000 + 48000 / 2);
  // The owner's word before the next fill: there when that block is heard (half a block ahead).
  // The word is read against the clock: when over 2 ms pass before the fill takes it (a busy
  // machine), the block still follows on but steered by a rate up to 0.5 % off, between the
  // source's frames; its first 10 ms lie within a few frames of the source either way, where a
  // block that jumped would lie 40 ms or more away.
  Reader->ManualControl_StartAndSyncToClockTime((at + kBlock) * kSec / 48000 - 2 * kSec - kSec / 2);
  const std::vector<uint8_t> second = M.Fill(kBlock * kSec / 48000, kBlock, false);
  for (int64_t i = 0; i < 480; i += 7)
    ASSERT_NEAR(M.Sample(second, i, 1), std::trunc(Src->At(at + kBlock + i, 1) * 32768.0), 64.0)
        << "the next block continues without a seam (frame " << i << ")";
  // On the source's frames (not steered), exactly where the first block ended.
  if (const int64_t on = SourceFrameOf(second, 1.0, at); on >= 0) EXPECT_EQ(on, at + kBlock);

  // A jump (a new pass of the loop) moves the sound with it, at the gain set last.
  Reader->SetManualControl_Volume(0.25f);
  Reader->ManualControl_StartAndSyncToClockTime(6 * kSec);
  const int64_t jumped = SourceFrameOf(M.Fill(0, kBlock), 0.25);
  EXPECT_GE(jumped, 8 * 48000);
  EXPECT_LT(jumped, 8 * 48000 + 48000 / 2);

  Reader->ManualControl_Pause(-1);
  EXPECT_TRUE(IsSilent(M.Fill(0, kBlock))) << "paused";
  EXPECT_EQ(Reader->ManualControl_Pause(kSec / 2), 0);
  EXPECT_EQ(Reader->ManualControl_PlayedPosition(), 2 * kSec + kSec / 2) << "stands at the position it was paused at";
  EXPECT_FLOAT_EQ(Reader->ManualControl_Volume(), 0.25f);
  // Standing, it makes ready what a start plays first.
  EXPECT_TRUE(IsSilent(M.Fill(0, kBlock)));
  int64_t ps = 0, pe = 0;
  EXPECT_TRUE(WaitFor([&] {
    Reader->PreparedRange(ps, pe);
    return ps <= 2 * kSec + kSec / 2 && pe >= 3 * kSec;
  })) << "prepared " << ps << ".." << pe;

  // A start scheduled a quarter second ahead (the loop's next pass) begins inside the block.
  Reader->ManualControl_StartIn(0, kSec / 4, 1.0f);
  const std::vector<uint8_t> b = M.Fill(0, kBlock);
  int64_t head = 0;
  while (head < kBlock && M.Sample(b, head, 0) == 0 && M.Sample(b, head, 1) == 0) ++head;
  EXPECT_GT(head, kBlock / 2 - 48000 / 10);
  EXPECT_LE(head, kBlock / 2);
  for (int64_t i = 0; i < 64 && head + i < kBlock; ++i)
    ASSERT_NEAR(M.Sample(b, head + i, 0), std::trunc(Src->At(2 * 48000 + i, 0) * 32768.0), 1.0) << "frame " << i;

  // A pass that ends by the clock a quarter second ahead leaves the block's tail silent, though
  // its stream end lies further on; the next block is silent.
  Reader->ManualControl_StartAndSyncToClockTime(kSec);
  Reader->ManualControl_EndAt(5 * kSec, kSec / 4);
  const std::vector<uint8_t> e = M.Fill(0, kBlock);
  int64_t tail = kBlock;
  while (tail > 0 && M.Sample(e, tail - 1, 0) == 0 && M.Sample(e, tail - 1, 1) == 0) --tail;
  EXPECT_GT(tail, kBlock / 2 - 48000 / 10);
  EXPECT_LE(tail, kBlock / 2);
  EXPECT_TRUE(IsSilent(M.Fill(kBlock * kSec / 48000, kBlock, false))) << "after its end by the clock";
  // A start of the slot's next pass is not held back by the end of its last one.
  Reader->ManualControl_StartIn(0, 0, 1.0f);
  EXPECT_FALSE(IsSilent(M.Fill(0, kBlock)));

  GlobalAudioStreamReaderManager()->RemoveManualStream(Reader.get());
  Reader->ManualControl_Start();
  EXPECT_TRUE(IsSilent(M.Fill(0, kBlock))) << "out of the manager, out of the mix";
}

}  // namespace
}  // namespace lvtest
