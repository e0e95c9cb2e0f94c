// The wave editor's transport over SDL's disk driver: what each play mode sends to the device
// (read back from the driver's output file), recording a ramp into the file at the locator, the
// record-mode question, and winding.

#include "audio/WaveDatei.h"
#include "audio/Waveplayer.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/WaveEditControl.h"
#include "audio_tracks/WaveRecorder.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QToolButton>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class TWaveDocumentsEnvironment : public testing::Environment {
 public:
  void SetUp() override { WaveDateiManager_StartUp(); }
  void TearDown() override { WaveDateiManager_ShutDown(); }
};
testing::Environment* const g_WaveDocuments = testing::AddGlobalTestEnvironment(new TWaveDocumentsEnvironment);

// A mono 16-bit WAV whose frame i holds i (wrapping), or Value when given.
QString RampWav(const QString& Path, int32_t Frames, int32_t Rate = 44100) {
  std::vector<int16_t> s(size_t(std::max(Frames, 0)));
  for (int32_t i = 0; i < Frames; ++i) s[size_t(i)] = static_cast<int16_t>(i % 30000);
  const uint32_t data = uint32_t(s.size() * 2);
  QByteArray h;
  const auto u32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
  h.append("RIFF");
  u32(36 + data);
  h.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(uint32_t(Rate));
  u32(uint32_t(Rate) * 2);
  u16(2);
  u16(16);
  h.append("data");
  u32(data);
  QFile f(Path);
  f.open(QIODevice::WriteOnly);
  f.write(h);
  f.write(reinterpret_cast<const char*>(s.data()), qint64(data));
  return Path;
}

std::vector<int16_t> ReadRaw(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  std::vector<int16_t> s(size_t(b.size()) / 2);
  std::memcpy(s.data(), b.constData(), s.size() * 2);
  return s;
}

// Where the value First starts a rising run in the output (the device sends silence while it
// opens), or the size when it does not.
size_t RunStart(const std::vector<int16_t>& Got, int16_t First) {
  for (size_t i = 0; i + 1 < Got.size(); ++i)
    if (Got[i] == First && Got[i + 1] == First + 1) return i;
  return Got.size();
}

bool WaitFor(const std::function<bool()>& Done, int32_t TimeOutMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < TimeOutMs) {
    QApplication::processEvents();
    if (Done()) return true;
    QThread::msleep(5);
  }
  return Done();
}

class WaveTransport : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIOFILEIN", "/dev/zero", 1);
  }
  void SetUp() override {
    CloseGlobalSettings();
    SetGlobalSettingsFolder(Dir + QLatin1Char('/'), QStringLiteral("wave_transport_test"));
    Form = std::make_unique<TFormWaveEditor>();
    Form->FormCreate(Form.get());
    Form->resize(800, 300);
    Form->show();
    // Small blocks, so short areas and ends are reached quickly.
    Form->WavePlayer->SetBlockAnzahl(3);
    Form->WavePlayer->SetBlockSizeMS(50);
  }
  void TearDown() override {
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    Form.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  TWaveEditControl* Open(int32_t Frames, int32_t Rate = 44100) {
    Form->Sheet_Open(RampWav(Dir + QStringLiteral("/ramp%1.wav").arg(++Files), Frames, Rate));
    return Form->AssignedWaveEditControl();
  }
  // The next device the player opens writes here.
  QString NewOutput() {
    const QString out = Dir + QStringLiteral("/out%1.raw").arg(++Files);
    setenv("SDL_DISKAUDIOFILE", out.toUtf8().constData(), 1);
    return out;
  }
  // Runs the idle pass (position, level, scrolling) until Done.
  bool Idle(const std::function<bool()>& Done, int32_t TimeOutMs = 20000) {
    return WaitFor(
        [&] {
          Form->PlayingTimer_Event();
          return Done();
        },
        TimeOutMs);
  }
  void Area(TWaveEditControl* C, int32_t S, int32_t E) {
    C->SetMarkedSampleStop(E);
    C->SetMarkedSampleStart(S);
    Form->AreaMoved_Event();
  }
  struct TFill {
    int32_t Frames = 0;
    bool Loop = false;
    std::vector<int16_t> Data;
  };
  TFill Fill(int32_t Bytes) {
    TFill f;
    f.Data.assign(size_t(Bytes) / 2, -1);
    int32_t bytes = 0;
    Form->FillWaveDataBlock_Event(f.Data.data(), Bytes, f.Frames, bytes, f.Loop);
    EXPECT_EQ(bytes, f.Frames * 2);
    f.Data.resize(size_t(f.Frames));
    return f;
  }
  QString Dir = lvtest::NewTempDir(QStringLiteral("wavetransport"));
  std::unique_ptr<TFormWaveEditor> Form;
  int Files = 0;
};

struct TFillCase {
  const char* Name;
  TPlayMode Mode;
  int32_t S, E;        // area
  int32_t P, Offset;   // FileSamplePosition, SampleOffset
  int32_t Block;       // frames asked for
  int32_t WantFrames;  // frames delivered
  int32_t WantFirst, WantNextPos;
  bool WantLoop;
  int32_t SecondPartAt = -1;  // exclude: index where the frames after the area begin
};

class WaveTransportFill : public WaveTransport, public testing::WithParamInterface<TFillCase> {};

TEST_P(WaveTransportFill, DeliversTheModesFrames) {
  const TFillCase k = GetParam();
  TWaveEditControl* c = Open(10000);
  ASSERT_NE(c, nullptr);
  if (k.S != k.E) Area(c, k.S, k.E);
  Form->SetPlayMode(k.Mode);
  Form->FileSamplePosition = k.P;
  Form->SampleOffset = k.Offset;
  const TFill f = Fill(k.Block * 2);
  EXPECT_EQ(f.Frames, k.WantFrames);
  EXPECT_EQ(f.Loop, k.WantLoop);
  EXPECT_EQ(Form->FileSamplePosition.load(), k.WantNextPos);
  if (f.Frames > 0) EXPECT_EQ(f.Data[0], k.WantFirst);
  if (k.SecondPartAt >= 0) {
    EXPECT_EQ(f.Data[size_t(k.SecondPartAt) - 1], k.S - 1);
    EXPECT_EQ(f.Data[size_t(k.SecondPartAt)], k.E + 1);
  } else {
    for (int32_t i = 1; i < f.Frames; ++i) ASSERT_EQ(f.Data[size_t(i)], f.Data[0] + i) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WaveTransportFill,
    testing::Values(
        TFillCase{"normal", pmNormal, 0, 0, 100, 100, 1000, 1000, 100, 1100, false},
        TFillCase{"normal_at_end", pmNormal, 0, 0, 9500, 0, 1000, 500, 9500, 10000, false},
        TFillCase{"loop_ends_at_area_start", pmLoopBereich, 3000, 3500, 2500, 0, 1000, 500, 2500, 3000, false},
        TFillCase{"loop_short_area_repeats", pmLoopBereich, 3000, 3500, 3000, 0, 1000, 500, 3000, 3500, true},
        TFillCase{"loop_long_area_stops_at_end", pmLoopBereich, 3000, 5000, 4500, 0, 1000, 500, 4500, 5000, false},
        TFillCase{"loop_behind_area_plays_on", pmLoopBereich, 3000, 3500, 6000, 6000, 1000, 1000, 6000, 7000, false},
        TFillCase{"exclude_skips_area", pmExcludeBereich, 3000, 3500, 2500, 2500, 1000, 1000, 2500, 4001, false, 500},
        TFillCase{"exclude_at_area_start_plays", pmExcludeBereich, 3000, 3500, 3000, 3000, 1000, 1000, 3000, 4000, false}),
    [](const testing::TestParamInfo<TFillCase>& I) { return std::string(I.param.Name); });

TEST_F(WaveTransport, NormalPlaybackSendsTheFileAndALocatorAtTheEndReturnsToZero) {
  TWaveEditControl* c = Open(4410);
  ASSERT_NE(c, nullptr);
  const QString out = NewOutput();
  Form->SpeedButton_StartClick();
  ASSERT_EQ(Form->WavePlayer->Status(), msPlaying);
  ASSERT_TRUE(Idle([&] { return Form->WavePlayer->Status() == msStopped; }));
  Form->WavePlayer->SetStatus(msClosed);
  const std::vector<int16_t> got = ReadRaw(out);
  const size_t at = RunStart(got, 0);
  ASSERT_GE(got.size(), at + 4410);
  for (int32_t i = 0; i < 4410; ++i) ASSERT_EQ(got[at + size_t(i)], i) << i;
  // A locator left at the end returns to 0 when the run ends.
  c->SetLocator(4410);
  Form->SpeedButton_StartClick();
  ASSERT_TRUE(Idle([&] { return Form->WavePlayer->Status() == msStopped; }));
  EXPECT_EQ(c->Locator(), 0);
}

TEST_F(WaveTransport, ExcludePlaybackSkipsTheArea) {
  TWaveEditControl* c = Open(8820);
  ASSERT_NE(c, nullptr);
  Area(c, 1000, 5000);
  Form->SetPlayMode(pmExcludeBereich);
  const QString out = NewOutput();
  Form->SpeedButton_StartClick();
  ASSERT_TRUE(Idle([&] { return Form->WavePlayer->Status() == msStopped; }));
  Form->WavePlayer->SetStatus(msClosed);
  const std::vector<int16_t> got = ReadRaw(out);
  const size_t at = RunStart(got, 0);
  ASSERT_GE(got.size(), at + 1000 + 3819);
  EXPECT_EQ(got[at + 999], 999);
  EXPECT_EQ(got[at + 1000], 5001);
  EXPECT_EQ(got[at + 1000 + 3819 - 1], 8819);
}

TEST_F(WaveTransport, AShortLoopAreaRepeatsAndTheShownPositionStaysInside) {
  TWaveEditControl* c = Open(44100);
  ASSERT_NE(c, nullptr);
  Area(c, 2000, 2300);
  c->SetLocator(2000);
  Form->SetPlayMode(pmLoopBereich);
  const QString out = NewOutput();
  Form->SpeedButton_StartClick();
  ASSERT_TRUE(Idle([&] { return Form->WavePlayer->BlockLooping() && Form->WavePlayer->PlayPosition() > 2000; }));
  Form->PlayingTimer_Event();
  EXPECT_GE(c->Locator(), 2000);
  EXPECT_LT(c->Locator(), 2300);
  // A moved end restarts the loop with the new area.
  Area(c, 2000, 2100);
  ASSERT_TRUE(Idle([&] { return Form->WavePlayer->BlockLooping() && Form->WavePlayer->PlayPosition() > 1000; }));
  Form->SpeedButton_StopClick(nullptr);
  Form->WavePlayer->SetStatus(msClosed);
  const std::vector<int16_t> got = ReadRaw(out);
  const size_t at = RunStart(got, 2000);
  ASSERT_GE(got.size(), at + 1200);
  for (size_t i = 0; i < 900; ++i) ASSERT_EQ(got[at + i], 2000 + int16_t(i % 300)) << i;
  // The output ends with the new, shorter loop.
  bool shortLoop = false;
  for (size_t i = 0; i + 100 < got.size() && !shortLoop; ++i)
    shortLoop = got[i] == 2099 && got[i + 1] == 2000 && got[i + 100] == 2099;
  EXPECT_TRUE(shortLoop);
}

TEST_F(WaveTransport, LoopWithTheLocatorBehindTheAreaPlaysToTheEndThenLoops) {
  TWaveEditControl* c = Open(6000);
  ASSERT_NE(c, nullptr);
  Area(c, 1000, 1200);
  c->SetLocator(5000);
  Form->SetPlayMode(pmLoopBereich);
  const QString out = NewOutput();
  Form->SpeedButton_StartClick();
  ASSERT_TRUE(Idle([&] { return Form->WavePlayer->BlockLooping() && Form->WavePlayer->PlayPosition() > 600; }));
  Form->SpeedButton_StopClick(nullptr);
  Form->WavePlayer->SetStatus(msClosed);
  const std::vector<int16_t> got = ReadRaw(out);
  const size_t at = RunStart(got, 5000);
  ASSERT_GE(got.size(), at + 1000);
  EXPECT_EQ(got[at + 999], 5999);
  // Silence may sit between the run's end and the restart; then the area follows.
  const size_t i = RunStart(got, 1000);
  ASSERT_GT(i, at + 999);
  ASSERT_LT(i + 200, got.size());
  EXPECT_EQ(got[i], 1000);
  EXPECT_EQ(got[i + 199], 1199);
  EXPECT_EQ(got[i + 200], 1000);
}

struct TWindCase {
  const char* Name;
  int32_t Ms;
  TMediaStatus Before;
  int32_t WantLocator;
};

class WaveTransportWind : public WaveTransport, public testing::WithParamInterface<TWindCase> {};

TEST_P(WaveTransportWind, MovesTheLocatorBySamples) {
  const TWindCase k = GetParam();
  TWaveEditControl* c = Open(48000 * 61, 48000);
  ASSERT_NE(c, nullptr);
  c->SetLocator(1000);
  if (k.Before == msPaused) Form->SpeedButton_PauseClick();
  Form->Spulen(k.Ms);
  EXPECT_EQ(c->Locator(), k.WantLocator);
  EXPECT_EQ(Form->WavePlayer->Status(), k.Before == msPaused ? msPaused : Form->WavePlayer->Status());
  // Paused, the player has already filled its blocks from the new locator on.
  if (k.Before == msPaused) EXPECT_EQ(Form->SampleOffset.load(), k.WantLocator);
  Form->Stop_All();
}

INSTANTIATE_TEST_SUITE_P(Steps, WaveTransportWind,
                         testing::Values(TWindCase{"minute", 60000, msStopped, 1000 + 2880000},
                                         TWindCase{"minute_paused", 60000, msPaused, 1000 + 2880000},
                                         TWindCase{"back_past_zero", -1000, msStopped, 0},
                                         TWindCase{"one_ms", 1, msStopped, 1048}),
                         [](const testing::TestParamInfo<TWindCase>& I) { return std::string(I.param.Name); });

TEST_F(WaveTransport, RecordQuestionCancelLeavesTheModeOff) {
  ASSERT_NE(Open(4410), nullptr);
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->Press(IDCANCEL); });
  Form->SpeedButton_Record->click();
  EXPECT_FALSE(Form->AufnahmeModus());
  EXPECT_FALSE(Form->SpeedButton_Record->isChecked());
}

TEST_F(WaveTransport, RecordingWritesTheRampAtTheLocatorAndStopLeavesRecordMode) {
  TWaveEditControl* c = Open(100);
  ASSERT_NE(c, nullptr);
  QString ramp = Dir + QStringLiteral("/in.raw");
  {
    std::vector<int16_t> s(44100 * 3);
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(i % 30000);
    QFile f(ramp);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(s.data()), qint64(s.size() * 2));
  }
  setenv("SDL_DISKAUDIOFILEIN", ramp.toUtf8().constData(), 1);
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->Press(IDNO); });
  c->SetLocator(0);
  Form->SpeedButton_Record->click();
  ASSERT_TRUE(Form->AufnahmeModus());
  EXPECT_TRUE(Form->SpeedButton_Record->isChecked());
  EXPECT_EQ(Form->WaveRecorder->Status(), msPaused);
  EXPECT_EQ(c->ColorLocator(), QColor(255, 0, 0));
  Form->SpeedButton_StartClick();
  ASSERT_EQ(Form->WaveRecorder->Status(), msRecording);
  ASSERT_TRUE(Idle([&] { return c->FileLength() >= 22050; }));
  Form->SpeedButton_Stop->click();
  EXPECT_FALSE(Form->AufnahmeModus());
  EXPECT_FALSE(Form->SpeedButton_Record->isChecked());
  TWaveDatei* d = c->WaveDatei();
  const int32_t n = c->FileLength();
  std::vector<int16_t> got(static_cast<size_t>(n));
  ASSERT_EQ(d->ReadSamples(0, n, got.data(), n * 2), n);
  // The recording starts at the locator with the ramp's frames in order.
  const int16_t first = got[0];
  for (int32_t i = 1; i < n; ++i) ASSERT_EQ(got[size_t(i)], int16_t((first + i) % 30000)) << i;
  setenv("SDL_DISKAUDIOFILEIN", "/dev/zero", 1);
}

}  // namespace
