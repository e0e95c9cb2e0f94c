// The wave editor's transport over SDL's disk driver: what each play mode sends to the device
// (read back from the driver's output file), recording a ramp into the file at the locator, the
// record-mode question, and winding.

#include "audio/WaveDatei.h"
#include "audio/Waveplayer.h"
#include "audio_tracks/AudioTracks_Hooks.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/WaveEdit_Dialogs.h"
#include "audio_tracks/WaveEditor_PropertiesDialog.h"
#include "audio_tracks/WaveEditControl.h"
#include "audio_tracks/WaveAussteuerungControl.h"
#include "audio_tracks/WaveRecorder.h"
#include "common/TestEnv.h"
#include "DiskAudioTestSupport.h"
#include "core/Globale_Definitionen_Settings.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"
#include "ui/UI_TextRoutines.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Brings the wave file manager up before the first test runs and down after the last one, so the
// forms and the TWaveDatei objects in the tests share one manager.
class TWaveDocumentsEnvironment : public testing::Environment {
 public:
  void SetUp() override { WaveDateiManager_StartUp(); }
  void TearDown() override { WaveDateiManager_ShutDown(); }
};
// Registration happens while statics are initialised, before the tests are run. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
testing::Environment* const g_WaveDocuments = testing::AddGlobalTestEnvironment(new TWaveDocumentsEnvironment);

// A 16-bit WAV of these interleaved samples.
QString Wav(const QString& Path, const std::vector<int16_t>& S, int32_t Channels = 1, int32_t Rate = 44100) {
  const uint32_t data = uint32_t(S.size() * 2);
  QByteArray h;
  // Both helpers append the integer's bytes as they lie in memory, which gives the little-endian
  // fields WAV wants on a little-endian machine.
  const auto u32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
  h.append("RIFF");
  // The RIFF size counts everything behind itself: 4 bytes "WAVE", 24 for the fmt chunk, 8 for the
  // data chunk's head, then the samples. 100 mono frames give data = 200 and a size of 236.
  u32(36 + data);
  h.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(uint16_t(Channels));
  u32(uint32_t(Rate));
  // Bytes per second, then bytes per frame: mono at 44100 gives 88200 and 2, stereo 176400 and 4.
  u32(uint32_t(Rate * Channels * 2));
  u16(uint16_t(Channels * 2));
  u16(16);
  h.append("data");
  u32(data);
  // The local QFile flushes and closes when the function returns, so the caller can open the
  // returned path at once.
  QFile f(Path);
  f.open(QIODevice::WriteOnly);
  f.write(h);
  f.write(reinterpret_cast<const char*>(S.data()), qint64(data));
  return Path;
}

// A mono WAV whose frame i holds i (wrapping at 30000).
QString RampWav(const QString& Path, int32_t Frames, int32_t Rate = 44100) {
  // A negative frame count is raised to 0 and yields a file with a header and no samples.
  return Wav(Path, disktest::Ramp(std::max(Frames, 0), 1, 30000), 1, Rate);
}

// A file that cannot be opened comes back as an empty array, the same as an empty file.
QByteArray FileBytes(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using disktest::ReadRaw;
using disktest::WaitFor;

// Where the value First starts a rising run in the output (the device sends silence while it
// opens), or the size when it does not.
size_t RunStart(const std::vector<int16_t>& Got, int16_t First) {
  // Two neighbouring values are compared because a single 0 cannot be told from silence: in {0, 0,
  // 0, 1, 2} a search for 0 returns index 2. Writing the bound as i + 1 < size keeps an empty
  // vector from underflowing.
  for (size_t i = 0; i + 1 < Got.size(); ++i)
    if (Got[i] == First && Got[i + 1] == First + 1) return i;
  // With this value a caller's check for size >= at + n fails for a positive n, so a missing run
  // stops the test before any sample is indexed.
  return Got.size();
}

// Builds a fresh editor form with its own temporary folder for each test. The helpers open ramp
// files, redirect the device's output and drive the form's timer by hand, so a sample's value
// tells which frame it came from.
class WaveTransport : public testing::Test {
 protected:
  // Derived fixtures inherit this, so their suites also start with output thrown away and silent
  // input. A test that wants real data points the SDL variables at its own files.
  static void SetUpTestSuite() {
    disktest::UseDiskAudio(QStringLiteral("/dev/null"), QStringLiteral("/dev/zero"));
  }
  // The old settings are closed and the folder is switched before the form is created, so the form
  // starts with the settings of this test's folder.
  void SetUp() override {
    CloseGlobalSettings();
    SetGlobalSettingsFolder(Dir + QLatin1Char('/'), QStringLiteral("wave_transport_test"));
    Form = std::make_unique<TFormWaveEditor>();
    Form->FormCreate(Form.get());
    Form->resize(800, 300);
    Form->show();
    // Small blocks, so short areas and ends are reached quickly.
    Form->WavePlayer->SetBlockAnzahl(3);
    // At 44100 Hz a block of 50 ms is 2205 frames, so an area of 300 frames fits into one block
    // several times.
    Form->WavePlayer->SetBlockSizeMS(50);
  }
  // The dialog hook goes first because hooks may refer to locals of a test body that has already
  // ended. The form is destroyed while its settings folder is still in place.
  void TearDown() override {
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    Form.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  // Every call writes a new file, so one test can have several sheets open. The result belongs to
  // the form and dies with it; callers check it for null.
  TWaveEditControl* Open(int32_t Frames, int32_t Rate = 44100) {
    Form->Sheet_Open(RampWav(Dir + QStringLiteral("/ramp%1.wav").arg(++Files), Frames, Rate));
    return Form->AssignedWaveEditControl();
  }
  // The next device the player opens writes here.
  QString NewOutput() {
    const QString out = Dir + QStringLiteral("/out%1.raw").arg(++Files);
    // The disk driver looks at this variable when a device is opened, so the call has to come
    // before playback starts. Tests close the player before they read the file back.
    setenv("SDL_DISKAUDIOFILE", out.toUtf8().constData(), 1);
    return out;
  }
  // Runs the idle pass (position, level, scrolling) until Done.
  bool Idle(const std::function<bool()>& Done, int32_t TimeOutMs = 20000) {
    return WaitFor(
        [&] {
          // The timer event is called directly before each check, so Done sees the locator, level
          // and status as this pass left them.
          Form->PlayingTimer_Event();
          return Done();
        },
        TimeOutMs);
  }
  // Marks frames S up to but not including E, then tells the form, as it would be told after the
  // user drags the area. Setting the marks alone would leave the form uninformed.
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
  // Asks the form for one block directly, without a device, so the result does not depend on
  // timing. The byte count is twice the frame count, as the files are 16-bit mono.
  TFill Fill(int32_t Bytes) {
    TFill f;
    // No ramp contains -1, so a frame that is counted as delivered but was not written shows up in
    // the comparison.
    f.Data.assign(size_t(Bytes) / 2, -1);
    int32_t bytes = 0;
    Form->FillWaveDataBlock_Event(f.Data.data(), Bytes, f.Frames, bytes, f.Loop);
    EXPECT_EQ(bytes, f.Frames * 2);
    // Cut to the delivered frames, so Data never shows the unused rest of the block.
    f.Data.resize(size_t(f.Frames));
    return f;
  }
  QString Dir = lvtest::NewTempDir(QStringLiteral("wavetransport"));
  std::unique_ptr<TFormWaveEditor> Form;
  // Counts files for both Open and NewOutput, so no name is used twice within a test.
  int Files = 0;
};

// One call of the fill event: the mode, area and position before it, and the frames, loop flag and
// position expected after it.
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
  // Equal bounds mean the case has no area, and the form keeps the state it has after opening.
  if (k.S != k.E) Area(c, k.S, k.E);
  Form->SetPlayMode(k.Mode);
  Form->FileSamplePosition = k.P;
  Form->SampleOffset = k.Offset;
  const TFill f = Fill(k.Block * 2);
  EXPECT_EQ(f.Frames, k.WantFrames);
  EXPECT_EQ(f.Loop, k.WantLoop);
  EXPECT_EQ(Form->FileSamplePosition.load(), k.WantNextPos);
  if (f.Frames > 0) EXPECT_EQ(f.Data[0], k.WantFirst);
  // Looks at both sides of the jump: with area 3000 to 3500 and a start at 2500, index 499 holds
  // 2999 and index 500 holds 3501. In this mode playback resumes one frame after E.
  if (k.SecondPartAt >= 0) {
    EXPECT_EQ(f.Data[size_t(k.SecondPartAt) - 1], k.S - 1);
    EXPECT_EQ(f.Data[size_t(k.SecondPartAt)], k.E + 1);
  } else {
    // Without a jump the block must be one unbroken run. The cases stay below frame 10000, so the
    // ramp does not wrap here.
    for (int32_t i = 1; i < f.Frames; ++i) ASSERT_EQ(f.Data[size_t(i)], f.Data[0] + i) << i;
  }
}

// A block may come back short. At 9500 of 10000 frames only 500 are left. In loop mode a run from
// 2500 stops at the area's start, 3000. An area of 500 fits into the block of 1000, so it is
// delivered once with Loop set, while one of 2000 is played in pieces without it. A start behind
// the area plays on normally. In exclude mode a start exactly on the area's first frame plays the
// area instead of skipping it.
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
  // 4410 frames are 100 ms, exactly two of the fixture's blocks.
  TWaveEditControl* c = Open(4410);
  ASSERT_NE(c, nullptr);
  const QString out = NewOutput();
  Form->SpeedButton_StartClick();
  ASSERT_EQ(Form->WavePlayer->Status(), msPlaying);
  ASSERT_TRUE(Idle([&] { return Form->WavePlayer->Status() == msStopped; }));
  // Closing the device ends the output file; only then is it read.
  Form->WavePlayer->SetStatus(msClosed);
  const std::vector<int16_t> got = ReadRaw(out);
  const size_t at = RunStart(got, 0);
  ASSERT_GE(got.size(), at + 4410);
  for (int32_t i = 0; i < 4410; ++i) ASSERT_EQ(got[at + size_t(i)], i) << i;
  // A locator left at the end returns to 0 when the run ends.
  c->SetLocator(4410);
  // The locator stands at 4410 of 4410 frames, so this run has nothing left to play and goes
  // straight to its end handling.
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
  // The part behind the area runs from 5001 to 8819, which is 8820 - 5001 = 3819 frames.
  ASSERT_GE(got.size(), at + 1000 + 3819);
  EXPECT_EQ(got[at + 999], 999);
  EXPECT_EQ(got[at + 1000], 5001);
  EXPECT_EQ(got[at + 1000 + 3819 - 1], 8819);
}

TEST_F(WaveTransport, AShortLoopAreaRepeatsAndTheShownPositionStaysInside) {
  TWaveEditControl* c = Open(44100);
  ASSERT_NE(c, nullptr);
  // 300 frames are far less than a block, so the player repeats the block itself, which
  // BlockLooping reports.
  Area(c, 2000, 2300);
  c->SetLocator(2000);
  Form->SetPlayMode(pmLoopBereich);
  const QString out = NewOutput();
  Form->SpeedButton_StartClick();
  ASSERT_TRUE(Idle([&] { return Form->WavePlayer->BlockLooping() && Form->WavePlayer->PlayPosition() > 2000; }));
  Form->PlayingTimer_Event();
  // The player's position keeps growing while the block repeats, so the form has to fold it back
  // into the area before it shows it as the locator.
  EXPECT_GE(c->Locator(), 2000);
  EXPECT_LT(c->Locator(), 2300);
  // A moved end restarts the loop with the new area.
  Area(c, 2000, 2100);
  // The area changed during playback, so this waits until the player is looping again and has run
  // through the 100 new frames several times.
  ASSERT_TRUE(Idle([&] { return Form->WavePlayer->BlockLooping() && Form->WavePlayer->PlayPosition() > 1000; }));
  Form->SpeedButton_StopClick(nullptr);
  Form->WavePlayer->SetStatus(msClosed);
  const std::vector<int16_t> got = ReadRaw(out);
  const size_t at = RunStart(got, 2000);
  ASSERT_GE(got.size(), at + 1200);
  // 900 frames are three passes: index 299 holds 2299 and index 300 is back at 2000.
  for (size_t i = 0; i < 900; ++i) ASSERT_EQ(got[at + i], 2000 + int16_t(i % 300)) << i;
  // The output ends with the new, shorter loop.
  bool shortLoop = false;
  // The step from 2099 to 2000 exists only in the new loop, since the old one ran on to 2299.
  // Finding 2099 again 100 frames later proves a full second pass.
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
  // The first run goes from the locator to the file's last frame, 5000 to 5999, and ignores the
  // area that lies before it.
  const size_t at = RunStart(got, 5000);
  ASSERT_GE(got.size(), at + 1000);
  EXPECT_EQ(got[at + 999], 5999);
  // Silence may sit between the run's end and the restart; then the area follows.
  const size_t i = RunStart(got, 1000);
  ASSERT_GT(i, at + 999);
  // Leaves room for index i + 200, the first frame of the second pass.
  ASSERT_LT(i + 200, got.size());
  EXPECT_EQ(got[i], 1000);
  EXPECT_EQ(got[i + 199], 1199);
  EXPECT_EQ(got[i + 200], 1000);
}

// A wind by Ms milliseconds, negative for backwards, from locator 1000 in a 48 kHz file.
struct TWindCase {
  const char* Name;
  int32_t Ms;
  TMediaStatus Before;
  int32_t WantLocator;
};

class WaveTransportWind : public WaveTransport, public testing::WithParamInterface<TWindCase> {};

TEST_P(WaveTransportWind, MovesTheLocatorBySamples) {
  const TWindCase k = GetParam();
  // 61 seconds, so that a minute's wind from frame 1000 still ends inside the file.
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

// One millisecond is 48 frames, so 1 ms leads from 1000 to 1048. For a minute, 60000 * 48000 =
// 2880000000 is more than a signed 32-bit integer holds, so these cases fail if the product is
// formed in 32 bits. Winding back 48000 frames from 1000 stops at 0.
INSTANTIATE_TEST_SUITE_P(Steps, WaveTransportWind,
                         testing::Values(TWindCase{"minute", 60000, msStopped, 1000 + 2880000},
                                         TWindCase{"minute_paused", 60000, msPaused, 1000 + 2880000},
                                         TWindCase{"back_past_zero", -1000, msStopped, 0},
                                         TWindCase{"one_ms", 1, msStopped, 1048}),
                         [](const testing::TestParamInfo<TWindCase>& I) { return std::string(I.param.Name); });

TEST_F(WaveTransport, RecordQuestionCancelLeavesTheModeOff) {
  ASSERT_NE(Open(4410), nullptr);
  // The hook has to be in place before the click, as it is what answers the question while the
  // click is still being handled.
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->Press(IDCANCEL); });
  Form->SpeedButton_Record->click();
  EXPECT_FALSE(Form->AufnahmeModus());
  // A click on a checkable button toggles it by itself, so after a cancel the form has to take the
  // check back.
  EXPECT_FALSE(Form->SpeedButton_Record->isChecked());
}

TEST_F(WaveTransport, RecordingWritesTheRampAtTheLocatorAndStopLeavesRecordMode) {
  TWaveEditControl* c = Open(100);
  ASSERT_NE(c, nullptr);
  // Three seconds are 132300 frames, so the ramp passes its wrap at 30000 several times.
  const QString ramp = disktest::WriteRaw(Dir + QStringLiteral("/in.raw"), disktest::Ramp(44100 * 3, 1, 30000));
  // Set before the record button is clicked, because entering record mode already starts listening
  // to the input.
  setenv("SDL_DISKAUDIOFILEIN", ramp.toUtf8().constData(), 1);
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->Press(IDNO); });
  c->SetLocator(0);
  Form->SpeedButton_Record->click();
  ASSERT_TRUE(Form->AufnahmeModus());
  EXPECT_TRUE(Form->SpeedButton_Record->isChecked());
  EXPECT_EQ(Form->WaveRecorder->Status(), msPaused);
  EXPECT_EQ(c->ColorLocator(), QColor(255, 0, 0));
  // Paused, the meter shows the input (the ramp), and nothing is written.
  ASSERT_TRUE(Idle([&] { return Form->WaveAussteuerungControl->Levels().AbsMaxL > 0; }));
  // Still the 100 frames the file was opened with.
  EXPECT_EQ(c->FileLength(), 100);
  Form->SpeedButton_StartClick();
  ASSERT_EQ(Form->WaveRecorder->Status(), msRecording);
  // Half a second, far more than the 100 old frames, so the file must have grown through
  // recording.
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
  // The modulo follows the ramp's wrap: with first = 29990, frame 15 must hold 30005 % 30000 = 5.
  for (int32_t i = 1; i < n; ++i) ASSERT_EQ(got[size_t(i)], int16_t((first + i) % 30000)) << i;
  // The variable belongs to the whole process, so later tests would otherwise record this ramp.
  setenv("SDL_DISKAUDIOFILEIN", "/dev/zero", 1);
}

TEST_F(WaveTransport, ARecordingTheRecorderEndsKeepsRecordMode) {
  TWaveEditControl* c = Open(100);
  ASSERT_NE(c, nullptr);
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->Press(IDNO); });
  Form->SpeedButton_Record->click();
  ASSERT_TRUE(Form->AufnahmeModus());
  Form->SpeedButton_StartClick();
  ASSERT_EQ(Form->WaveRecorder->Status(), msRecording);
  // Stands for the recorder ending by itself. Unlike the Stop button in the test above, this stops
  // the recording but leaves the editor ready for another one.
  Form->Recorder_Stop_Event();
  EXPECT_EQ(Form->WaveRecorder->Status(), msStopped);
  EXPECT_TRUE(Form->AufnahmeModus());
  Form->Stop_All();
}

// The media player's "Sync.": a fake player that counts what the recording asks of it.
class TFakeSyncedPlayer : public IMediaPlayerSyncHook {
 public:
  bool On = true;
  TMediaStatus Status = msStopped;
  int Starts = 0, Stops = 0;
  bool SyncOn() const override { return On; }
  TMediaStatus PlayerStatus() const override { return Status; }
  void StartPlayer() override {
    // Besides counting, the fake changes its status, so a later PlayerStatus call answers as a
    // player that really started.
    ++Starts;
    Status = msPlaying;
  }
  void StopPlayer() override {
    ++Stops;
    Status = msStopped;
  }
};

// Whether sync is on and what the player was doing before, against the number of starts and stops
// it must receive.
struct TSyncCase {
  const char* Name;
  bool On;
  TMediaStatus PlayerBefore;
  int WantStarts;
  int WantStops;
};

class WaveTransportSync : public WaveTransport, public testing::WithParamInterface<TSyncCase> {};

TEST_P(WaveTransportSync, RecordingStartsAndStopsTheSyncedPlayer) {
  const TSyncCase k = GetParam();
  TFakeSyncedPlayer player;
  player.On = k.On;
  player.Status = k.PlayerBefore;
  // The hook is a plain pointer to a local object, so it is taken back at the end of the test,
  // before the player goes out of scope.
  SetMediaPlayerSyncHook(&player);
  TWaveEditControl* c = Open(100);
  ASSERT_NE(c, nullptr);
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->Press(IDNO); });
  Form->SpeedButton_Record->click();
  ASSERT_TRUE(Form->AufnahmeModus());
  EXPECT_EQ(player.Starts, 0) << "entering record mode only pauses the recorder";
  Form->SpeedButton_StartClick();
  ASSERT_EQ(Form->WaveRecorder->Status(), msRecording);
  EXPECT_EQ(player.Starts, k.WantStarts);
  Form->SpeedButton_Stop->click();
  EXPECT_EQ(player.Stops, k.WantStops);
  SetMediaPlayerSyncHook(nullptr);
}

// A player that already runs is not started a second time, yet it is stopped along with the
// recording. With sync off it is left alone at both ends.
INSTANTIATE_TEST_SUITE_P(
    Sync, WaveTransportSync,
    testing::Values(TSyncCase{"on_stopped", true, msStopped, 1, 1}, TSyncCase{"on_paused", true, msPaused, 1, 1},
                    TSyncCase{"on_already_playing", true, msPlaying, 0, 1},
                    TSyncCase{"off", false, msStopped, 0, 0}),
    [](const testing::TestParamInfo<TSyncCase>& I) { return std::string(I.param.Name); });

// ---- the edit commands ----

class WaveEditCommands : public WaveTransport {
 protected:
  // The wave clipboard is a WAV file on disk, here in the test's own folder. It does not exist
  // yet: a test writes it, or a cut or copy creates it.
  void SetUp() override {
    WaveTransport::SetUp();
    Clip = Dir + QStringLiteral("/clip.wav");
    SetWaveClipboardFileName(Clip);
  }
  // Reads the whole file as interleaved samples. ReadSamples counts in frames but takes the buffer
  // size in bytes, so a stereo file of 100 frames gives 200 samples and 400 bytes.
  std::vector<int16_t> Samples(TWaveEditControl* C) {
    TWaveDatei* d = C->WaveDatei();
    const int32_t n = C->FileLength();
    std::vector<int16_t> s(static_cast<size_t>(n) * size_t(d->Channels()));
    EXPECT_EQ(d->ReadSamples(0, n, s.data(), int32_t(s.size() * 2)), n);
    return s;
  }
  // Answers every following question box with this button, or for 0 lets its count-down run out.
  // Result is captured by value because the hook outlives this call.
  void Answer(int32_t Result) {
    TORVDialogWithTimeOut::SetShownHook([Result](TORVDialogWithTimeOut* Box) {
      if (Result == 0) Box->AdvanceCountDown(20000);
      else Box->Press(Result);
    });
  }
  QString Clip;
};

TEST_F(WaveEditCommands, CutShortensTheFileAndTheClipboardHoldsTheArea) {
  TWaveEditControl* c = Open(5000);
  ASSERT_NE(c, nullptr);
  Area(c, 1000, 1500);
  Form->Menu_CutClick();
  EXPECT_EQ(c->FileLength(), 4500);
  const std::vector<int16_t> s = Samples(c);
  EXPECT_EQ(s[999], 999);
  // The stop mark is exclusive, so frame 1500 survives and moves up to 1000.
  EXPECT_EQ(s[1000], 1500);
  // A second reader on the clipboard file, which shows that the cut frames really reached the
  // disk.
  TWaveDatei clip(GlobalWaveDateiManager());
  clip.SetWaveDateiName(Clip);
  ASSERT_EQ(clip.WaveDateiSamples(), 500);
  std::vector<int16_t> got(500);
  ASSERT_EQ(clip.ReadSamples(0, 500, got.data(), 1000), 500);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(got[size_t(i)], 1000 + i) << i;
}

TEST_F(WaveEditCommands, PasteInsertGrowsTheFileAndMarksThePastedFrames) {
  RampWav(Clip, 300);
  TWaveEditControl* c = Open(5000);
  ASSERT_NE(c, nullptr);
  c->SetLocator(2000);
  Answer(IDYES);
  Form->Menu_InsertClick();
  EXPECT_EQ(c->FileLength(), 5300);
  EXPECT_EQ(c->MarkedSampleStart(), 2000);
  EXPECT_EQ(c->MarkedSampleStop(), 2300);
  const std::vector<int16_t> s = Samples(c);
  EXPECT_EQ(s[1999], 1999);
  // The clip is a ramp from 0 to 299 and lands on 2000 to 2299; the file's old frame 2000 moves to
  // 2300.
  EXPECT_EQ(s[2000], 0);
  EXPECT_EQ(s[2299], 299);
  EXPECT_EQ(s[2300], 2000);
}

TEST_F(WaveEditCommands, MixInClipsEachChannelAlone) {
  std::vector<int16_t> file;
  // The channels carry opposite signs, so a leak from one into the other would pull the sums away
  // from their limits.
  for (int i = 0; i < 100; ++i) file.insert(file.end(), {30000, -32768});
  Form->Sheet_Open(Wav(Dir + QStringLiteral("/mix.wav"), file, 2));
  TWaveEditControl* c = Form->AssignedWaveEditControl();
  ASSERT_NE(c, nullptr);
  Wav(Clip, [] {
    std::vector<int16_t> v;
    for (int i = 0; i < 100; ++i) v.insert(v.end(), {30000, -30000});
    return v;
  }(), 2);
  Answer(IDYES);
  Form->Menu_PasteMixInClick();
  const std::vector<int16_t> s = Samples(c);
  ASSERT_EQ(s.size(), 200u);
  for (size_t i = 0; i < 100; ++i) {
    // Left is 30000 + 30000 = 60000, held at 32767. Right is -32768 - 30000 = -62768, held at
    // -32767, so the lower limit mirrors the upper one and is not -32768.
    ASSERT_EQ(s[2 * i], 32767) << i;
    ASSERT_EQ(s[2 * i + 1], -32767) << i;
  }
}

TEST_F(WaveEditCommands, APasteOfAnotherFormatDoesNothing) {
  // 200 samples in two channels are 100 stereo frames, while the open file is mono.
  Wav(Clip, std::vector<int16_t>(200, 1000), 2);
  TWaveEditControl* c = Open(1000);
  ASSERT_NE(c, nullptr);
  const QString name = c->DateiName();
  const QByteArray before = FileBytes(name);
  bool asked = false;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    asked = true;
    Box->Press(IDYES);
  });
  Form->Menu_InsertClick();
  // The format is compared before the user is asked, so the question must not appear at all.
  EXPECT_FALSE(asked);
  EXPECT_EQ(FileBytes(name), before);
}

TEST_F(WaveEditCommands, CopyRewritesAnOpenClipboardSheetAndReturnsToTheEditedTab) {
  RampWav(Clip, 50);
  // The clipboard file is already open in a sheet of its own, so the copy has to replace a file
  // that the editor itself is showing.
  ASSERT_NE(Form->Sheet_Open(Clip), nullptr);
  TWaveEditControl* c = Open(5000);
  ASSERT_NE(c, nullptr);
  const QString edited = c->DateiName();
  Area(c, 100, 400);
  Form->Menu_CopyClick();
  // The clipboard's sheet is kept or reopened, but not added a second time.
  EXPECT_EQ(Form->SheetCount(), 2);
  ASSERT_NE(Form->AssignedWaveEditControl(), nullptr);
  EXPECT_EQ(Form->AssignedWaveEditControl()->DateiName(), edited);
  ASSERT_TRUE(Form->SelectDatei(Clip));
  // 400 - 100 = 300 frames replace the 50 the clip held before.
  EXPECT_EQ(Form->AssignedWaveEditControl()->FileLength(), 300);
}

struct TRefuseCase {
  const char* Name;
  // A pointer to the menu handler, so one test body serves every command.
  void (TFormWaveEditor::*Command)();
  int32_t Answer;  // 0: the count-down runs out
};

class WaveEditRefused : public WaveEditCommands, public testing::WithParamInterface<TRefuseCase> {};

TEST_P(WaveEditRefused, LeavesTheFileByteEqual) {
  const TRefuseCase k = GetParam();
  // The paste commands need a clip of matching format, or they would give up before asking.
  RampWav(Clip, 300);
  TWaveEditControl* c = Open(3000);
  ASSERT_NE(c, nullptr);
  Area(c, 500, 1000);
  const QString name = c->DateiName();
  const QByteArray before = FileBytes(name);
  bool asked = false;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    asked = true;
    if (k.Answer == 0) Box->AdvanceCountDown(20000);
    else Box->Press(k.Answer);
  });
  (Form.get()->*k.Command)();
  // Without this check, a command that gave up early would also leave the file unchanged and pass.
  EXPECT_TRUE(asked);
  EXPECT_EQ(c->FileLength(), 3000);
  EXPECT_EQ(FileBytes(name), before);
}

// A count-down that runs out counts as a refusal for each command here, so an unattended box never
// alters the file. Insert is also refused by No.
INSTANTIATE_TEST_SUITE_P(
    Answers, WaveEditRefused,
    testing::Values(TRefuseCase{"silence_cancel", &TFormWaveEditor::Menu_AreaSilentClick, IDCANCEL},
                    TRefuseCase{"silence_countdown", &TFormWaveEditor::Menu_AreaSilentClick, 0},
                    TRefuseCase{"delete_cancel", &TFormWaveEditor::Menu_AreaDeleteClick, IDCANCEL},
                    TRefuseCase{"delete_countdown", &TFormWaveEditor::Menu_AreaDeleteClick, 0},
                    TRefuseCase{"insert_no", &TFormWaveEditor::Menu_InsertClick, IDNO},
                    TRefuseCase{"insert_countdown", &TFormWaveEditor::Menu_InsertClick, 0},
                    TRefuseCase{"overwrite_countdown", &TFormWaveEditor::Menu_PasteMergeIn_OverwriteOldSamplesClick, 0},
                    TRefuseCase{"mixin_countdown", &TFormWaveEditor::Menu_PasteMixInClick, 0}),
    [](const testing::TestParamInfo<TRefuseCase>& I) { return std::string(I.param.Name); });

TEST_F(WaveEditCommands, SilenceAndDeleteWorkOnTheAreaWhenConfirmed) {
  TWaveEditControl* c = Open(3000);
  ASSERT_NE(c, nullptr);
  Answer(IDOK);
  Area(c, 500, 1000);
  Form->Menu_AreaSilentClick();
  std::vector<int16_t> s = Samples(c);
  // Silencing keeps the length and touches 500 to 999 only; the frames on either side keep their
  // ramp values.
  EXPECT_EQ(s[499], 499);
  EXPECT_EQ(s[500], 0);
  EXPECT_EQ(s[999], 0);
  EXPECT_EQ(s[1000], 1000);
  Area(c, 1000, 2000);
  Form->Menu_AreaDeleteClick();
  EXPECT_EQ(c->FileLength(), 2000);
  // After a delete the locator stands where the area began and the marks are gone, as they would
  // now point at other frames.
  EXPECT_EQ(c->Locator(), 1000);
  EXPECT_FALSE(c->HasArea());
  s = Samples(c);
  EXPECT_EQ(s[1000], 2000);
}

struct TScaleCase {
  const char* Name;
  bool Normalize;         // else fade
  bool MaxValueSelected;  // normalize: to an absolute maximum
  int32_t Value, To;      // normalize value / fade from, to
  int32_t Base;           // every sample, but frames 300 and 400 hold Peak
  int32_t Peak;
  std::vector<std::pair<int32_t, int16_t>> Want;  // frame, sample
  // The locator starts at 50. Normalizing moves it to the peak it found; when nothing is scaled,
  // it stays.
  int32_t WantLocator;
};

class WaveEditScale : public WaveEditCommands, public testing::WithParamInterface<TScaleCase> {
 protected:
  // The dialog hooks are static and capture locals of the test by reference, so they must not
  // survive it.
  void TearDown() override {
    TNormalizeSettingsDialog::ShownHook = nullptr;
    TFadeSettingsDialog::ShownHook = nullptr;
    WaveEditCommands::TearDown();
  }
};

TEST_P(WaveEditScale, ScalesTheArea) {
  const TScaleCase k = GetParam();
  std::vector<int16_t> samples(2000, int16_t(k.Base));
  samples[300] = samples[400] = int16_t(k.Peak);
  Form->Sheet_Open(Wav(Dir + QStringLiteral("/scale.wav"), samples));
  TWaveEditControl* c = Form->AssignedWaveEditControl();
  ASSERT_NE(c, nullptr);
  Area(c, 0, 1000);
  c->SetLocator(50);
  if (k.Normalize) {
    // Runs when the dialog is shown: it enters the value, picks the matching radio button and
    // closes with OK, so the menu call returns without a user.
    TNormalizeSettingsDialog::ShownHook = [&](TForm_NormalizeSettingsDialog* F) {
      (k.MaxValueSelected ? F->SpinEdit_MaxValue : F->SpinEdit_Permille)->setValue(k.Value);
      (k.MaxValueSelected ? F->RadioButton_MaxValue : F->RadioButton_Permille)->click();
      F->SetModalResult(mrOk);
    };
    Form->Menu_AreaNormalizeClick();
  } else {
    TFadeSettingsDialog::ShownHook = [&](TForm_FadeSettingsDialog* F) {
      F->SetValues(k.Value, k.To);
      F->SetModalResult(mrOk);
    };
    Form->Menu_AreaFadeClick();
  }
  const std::vector<int16_t> s = Samples(c);
  for (const auto& [frame, want] : k.Want) EXPECT_EQ(s[size_t(frame)], want) << frame;
  // Frame 1000 is the first one behind the area and must keep its old value.
  EXPECT_EQ(s[1000], k.Base);
  EXPECT_EQ(c->Locator(), k.WantLocator);
}

// The first case scales by 32767 / 16384, just under 2, so 1000 becomes 1999.94 and is rounded to
// 2000; of the two equal peaks the locator takes the first, 300. Silence has a peak of 0, which
// gives no factor, and stays silent. 1000 permille is a factor of 1. The fade loses one permille
// per frame: 500 permille at frame 500 gives 5000 and 1 permille at frame 999 gives 10, so 0 is
// not reached inside the area.
INSTANTIATE_TEST_SUITE_P(
    Operations, WaveEditScale,
    testing::Values(
        TScaleCase{"normalize_to_max_doubles", true, true, 32767, 0, 1000, 16384, {{0, 2000}, {300, 32767}, {999, 2000}}, 300},
        TScaleCase{"normalize_silence_stays_silent", true, true, 32767, 0, 0, 0, {{0, 0}, {300, 0}}, 50},
        TScaleCase{"normalize_1000_permille_unchanged", true, false, 1000, 0, 1234, -5000, {{0, 1234}, {300, -5000}}, 50},
        TScaleCase{"fade_down", false, false, 1000, 0, 10000, 10000, {{0, 10000}, {500, 5000}, {999, 10}}, 50}),
    [](const testing::TestParamInfo<TScaleCase>& I) { return std::string(I.param.Name); });

TEST_F(WaveEditCommands, ACancelledSettingsDialogLeavesTheFile) {
  TWaveEditControl* c = Open(2000);
  ASSERT_NE(c, nullptr);
  Area(c, 0, 1000);
  const QByteArray before = FileBytes(c->DateiName());
  TFadeSettingsDialog::ShownHook = [](TForm_FadeSettingsDialog* F) {
    // Accepted, these values would silence the area, so a cancel that was ignored would show in
    // the file.
    F->SetValues(0, 0);
    F->SetModalResult(mrCancel);
  };
  Form->Menu_AreaFadeClick();
  // This fixture's TearDown clears only the question box hook, so the static fade hook is removed
  // by hand.
  TFadeSettingsDialog::ShownHook = nullptr;
  EXPECT_EQ(FileBytes(c->DateiName()), before);
  // The cancelled 0 must not reach the stored settings either.
  EXPECT_EQ(FadeSettingsDialog().FromPromille, 1000);
}

// ---- the properties dialog ----

TEST_F(WaveEditCommands, PropertiesHideTheFileTabWithoutAFileAndTheLengthRulesTheByteSize) {
  TForm_WaveEditor_PropertiesDialog form(Form.get());
  EXPECT_FALSE(form.PageControl->isTabVisible(form.PageControl->indexOf(form.TabSheet_ActualWavefile)));
  form.SpinEdit_InputBufferSizeMS->setValue(200);
  // A length in milliseconds determines the buffer's byte size, so that field is locked; a length
  // of 0 hands it back to the user.
  EXPECT_FALSE(form.SpinEdit_InputBufferSize->isEnabled());
  form.SpinEdit_InputBufferSizeMS->setValue(0);
  EXPECT_TRUE(form.SpinEdit_InputBufferSize->isEnabled());
  ASSERT_NE(Open(1000), nullptr);
  // A new dialog is built because the first one was set up while no file was open.
  TForm_WaveEditor_PropertiesDialog withFile(Form.get());
  EXPECT_TRUE(withFile.PageControl->isTabVisible(withFile.PageControl->indexOf(withFile.TabSheet_ActualWavefile)));
  EXPECT_EQ(withFile.Edit_Samples->text(), IntToStrDotted(1000));
  EXPECT_EQ(withFile.Edit_Channels->text(), QStringLiteral("MONO"));
}

TEST_F(WaveEditCommands, PropertiesOkKeepsAByteSizeEnteredWithoutALength) {
  ASSERT_NE(Open(1000), nullptr);
  TWaveEditor_PropertiesDialog::ShownHook = [this](TForm_WaveEditor_PropertiesDialog* F) {
    F->SpinEdit_NumInputBuffers->setValue(10);
    // The length goes to 0 first, since only then is the byte size a field of its own.
    F->SpinEdit_InputBufferSizeMS->setValue(0);
    F->SpinEdit_InputBufferSize->setValue(20000);
    F->Edit_ClipboardFile->setText(Dir + QStringLiteral("/other_clip.wav"));
    F->SetModalResult(mrOk);
  };
  TWaveEditor_PropertiesDialog d;
  d.Form_WaveEditor = Form.get();
  EXPECT_TRUE(d.Execute());
  TWaveEditor_PropertiesDialog::ShownHook = nullptr;
  // Execute drops the form pointer when it is done, so it has to be set again before another call.
  EXPECT_EQ(d.Form_WaveEditor, nullptr);
  EXPECT_EQ(Form->WaveRecorder->BlockAnzahl(), 10);
  // The length stays 0 instead of being worked out from the 20000 bytes.
  EXPECT_EQ(Form->WaveRecorder->BlockSizeMS(), 0);
  EXPECT_EQ(Form->WaveRecorder->BlockSize(), 20000);
  EXPECT_EQ(GetWaveClipboardFileName(), Dir + QStringLiteral("/other_clip.wav"));
}

TEST_F(WaveEditCommands, TheWaveInDialogListsSDLsDevicesWithoutMakerFacts) {
  // Replaces the device list with fixed names, so the test does not depend on the machine's
  // hardware.
  SetWaveInDeviceNamesQuery([] { return QStringList{"default", "mic A", "mic B"}; });
  int32_t id = 1;
  {
    TForm_WaveInTreiberDialog f(&id);
    ASSERT_EQ(f.ComboBox_WaveTreiber->count(), 3);
    EXPECT_EQ(f.ComboBox_WaveTreiber->itemText(0), QStringLiteral("-1  default"));
    // Ids run one behind the list index: "default" at index 0 is -1, and "mic B" at index 2 is 1,
    // which is also why id 1 selects index 2.
    EXPECT_EQ(f.ComboBox_WaveTreiber->itemText(2), QStringLiteral("1  mic B"));
    EXPECT_EQ(f.ComboBox_WaveTreiber->currentIndex(), 2);
    EXPECT_EQ(f.Label_Product->text(), QStringLiteral("(properties unknown)"));
    f.ComboBox_WaveTreiber->setCurrentIndex(0);
  }
  // The dialog works on the caller's variable through the pointer, so the choice of index 0 is
  // still there as -1 after the dialog is gone.
  EXPECT_EQ(id, -1);
  SetWaveInDeviceNamesQuery(nullptr);
}

}  // namespace
