// The wave export: an offline mix over an area written into a 16-bit stereo file, block by
// block, equal to the mixer's own fill of the same area; appending and overwriting place the
// frames where the method says; other mixer formats become 16-bit stereo; a cancel keeps what
// was written; the operator's address routing survives the run.

#include "audio_tracks/TrackbounceToWave.h"
#include "audio_tracks/TrackbounceToWave_DLG.h"

#include "../audio/AudioFixture.h"
#include "audio/WaveDatei.h"
#include "audio/WaveMixer.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace lvtest;

// Units of a mixer position per second, 100 ns each. MSecToTimeStr takes milliseconds instead, so
// 75 * kSec appears there as 75000.
constexpr int64_t kSec = 10'000'000;

// Gives each test a folder and a source tone of its own. The files the tests open are locals
// registered with Manager, which as a member of the fixture outlives them.
class Trackbounce : public testing::Test {
 protected:
  void SetUp() override {
    Dir = NewTempDir(QStringLiteral("bounce"));
    // Twelve seconds, longer than the longest exported area of ten, so no export runs past the end
    // of the sound.
    Source = WriteWav(Dir + QStringLiteral("/tone.wav"), Sine(44100, 2, 12.0, 440.0, 0.4), wk16);
  }
  // A 16-bit stereo file at 44100 Hz, opened for writing.
  std::unique_ptr<TWaveDatei> Destination(const QString& Name = QStringLiteral("out.wav")) {
    auto d = std::make_unique<TWaveDatei>(&Manager);
    EXPECT_TRUE(d->CreateWaveDatei(Dir + QLatin1Char('/') + Name, 2, 44100, true));
    return d;
  }
  // From and Count are in frames, and a frame is two 16-bit samples, hence 4 bytes. A short read
  // fails the test and leaves the rest of the buffer at zero.
  std::vector<int16_t> Frames(TWaveDatei& D, int32_t From, int32_t Count) {
    std::vector<int16_t> v(size_t(Count) * 2);
    EXPECT_EQ(D.ReadSamples(From, Count, v.data(), Count * 4), Count);
    return v;
  }
  QString Dir, Source;
  TGlobalWaveDateiManager Manager;
};

TEST_F(Trackbounce, TenSecondsWriteEveryFrameInBlocksAndEqualTheMixersOwnFill) {
  std::vector<int64_t> blocks;
  int64_t last = 0;
  std::unique_ptr<TWaveDatei> out = Destination();
  {
    TOfflineMixer m(44100, 2, abps16bitInt);
    m.AddSource(Source, 0, 12 * kSec);
    m.WaitLoaded();
    m.Mixer().SetWavePlayerNrForAddress(0, 2);  // the operator's routing
    TTrackbounceJob job;
    job.From = 0;
    job.To = 10 * kSec;
    job.Progress = [&](int64_t Mix) {
      // Each report is turned into the number of frames the file has grown by since the last one,
      // which gives the size of the block just written.
      blocks.push_back(int64_t(out->WaveDateiSamples()) - last);
      last = out->WaveDateiSamples();
      EXPECT_GT(Mix, 0);
    };
    const TTrackbounceResult r = TrackbounceToWaveFile(m.Mixer(), *out, job);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Frames, 441000);
    // The export may reroute addresses for its own mix, but it has to hand the mixer back with
    // address 0 still on player 2.
    EXPECT_EQ(m.Mixer().WavePlayerNrForAddress(0), 2);
  }
  EXPECT_EQ(out->WaveDateiSamples(), 441000);
  ASSERT_FALSE(blocks.empty());
  EXPECT_LE(*std::max_element(blocks.begin(), blocks.end()), 25000);

  // The same area through the mixer alone, in one run of the same blocks.
  const int32_t perBlock = TrackbounceBlockFrames(4, 44100);
  TOfflineMixer alone(44100, 2, abps16bitInt);
  alone.AddSource(Source, 0, 12 * kSec);
  alone.WaitLoaded();
  // A separate mixer that no export has touched. It fills one block from position 0, and the bytes
  // have to match the start of the file exactly.
  const std::vector<uint8_t> want = alone.Fill(0, perBlock);
  const std::vector<int16_t> got = Frames(*out, 0, perBlock);
  EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size()), 0);
  // One source at unity gain: every frame is the source's, across the block ends too (a block
  // between two positions ended with a silent frame and shifted the rest by one).
  TWaveDatei source(&Manager);
  source.openFiles(Source);
  const std::vector<int16_t> all = Frames(*out, 0, 441000), original = Frames(source, 0, 441000);
  source.CloseFiles();
  EXPECT_TRUE(all == original);

  const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
  if (sox.isEmpty()) return;  // the file's header is read back through sox where install-deps put it
  // Closed before sox starts, so that the other process reads a finished file.
  out->CloseFiles();
  QProcess info;
  info.start(sox, {QStringLiteral("--i"), Dir + QStringLiteral("/out.wav")});
  ASSERT_TRUE(info.waitForFinished(30000));
  const QString text = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(text.contains(QStringLiteral("Channels       : 2"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Sample Rate    : 44100"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("16-bit"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("441000 samples"))) << text.toStdString();
}

// One way of placing a 2 s or 1.5 s mix into a file that already holds one second of silence.
struct TMethodCase {
  const char* Name;
  int32_t Method;
  int64_t From, To;
  int32_t WantFrames;     // in the file afterwards
  int32_t SilentUntil;    // the old silent frames before the new ones
};

class TrackbounceMethod : public Trackbounce, public testing::WithParamInterface<TMethodCase> {};

TEST_P(TrackbounceMethod, PutsTheFramesWhereTheMethodSays) {
  const TMethodCase& c = GetParam();
  std::unique_ptr<TWaveDatei> out = Destination();
  std::vector<int16_t> silence(size_t(44100) * 2, 0);
  ASSERT_EQ(out->WriteSamples(0, 44100, silence.data(), 44100 * 4), 44100);  // one silent second
  TOfflineMixer m(44100, 2, abps16bitInt);
  m.AddSource(Source, 0, 12 * kSec);
  m.WaitLoaded();
  TTrackbounceJob job;
  job.From = c.From;
  job.To = c.To;
  job.Method = c.Method;
  ASSERT_TRUE(TrackbounceToWaveFile(m.Mixer(), *out, job).Ok);
  // At 44100 frames per second, a new file holds 2 s = 88200 and an appended one 44100 + 88200 =
  // 132300. Overwriting starts at 0.5 s = 22050 and writes 1.5 s = 66150, so it ends at 88200,
  // beyond the old end of 44100.
  EXPECT_EQ(out->WaveDateiSamples(), c.WantFrames);
  if (c.SilentUntil > 0) {
    const std::vector<int16_t> before = Frames(*out, 0, c.SilentUntil);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](int16_t v) { return v == 0; }));
  }
  const std::vector<int16_t> after = Frames(*out, c.SilentUntil, 1000);
  // The tone peaks near 0.4 * 32767 = 13107, and 1000 frames hold about ten of its periods, so a
  // threshold of 1000 tells sound from silence without depending on the exact level.
  EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](int16_t v) { return std::abs(v) > 1000; }));
}

INSTANTIATE_TEST_SUITE_P(
    Methods, TrackbounceMethod,
    testing::Values(TMethodCase{"CreateNewDropsTheOldFrames", tbmCreateNew, 0, 2 * kSec, 88200, 0},
                    TMethodCase{"AppendGrowsByTheArea", tbmAppend, 0, 2 * kSec, 44100 + 88200, 44100},
                    TMethodCase{"OverwriteStartsAtTheAreaStart", tbmOverwriteFromAreaStart, kSec / 2, 2 * kSec,
                                22050 + 66150, 22050}),
    [](const testing::TestParamInfo<TMethodCase>& I) { return std::string(I.param.Name); });

TEST_F(Trackbounce, AFloatSurroundMixBecomesSixteenBitStereoAndACancelKeepsItsBlocks) {
  std::unique_ptr<TWaveDatei> out = Destination();
  TOfflineMixer m(44100, 6, abps32bitFloat);
  m.AddSource(Source, 0, 12 * kSec);
  m.WaitLoaded();
  TTrackbounceJob job;
  job.To = 10 * kSec;
  int blocks = 0;
  // Answers yes at the second question. The file then holds exactly two blocks, so the question
  // comes after a block is written, and a cancelled run still reports Ok.
  job.Cancel = [&] { return ++blocks == 2; };
  const TTrackbounceResult r = TrackbounceToWaveFile(m.Mixer(), *out, job);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_TRUE(r.Cancelled);
  // The block size depends on the mixer's frame, not on the file's 4-byte one. It is counted in
  // frames, so the same number applies to the 16-bit stereo output.
  const int32_t perBlock = TrackbounceBlockFrames(m.BytesPerFrame(), 44100);
  EXPECT_EQ(out->WaveDateiSamples(), 2 * perBlock);
  // The tone's 0.4 peak on the left channel, as 16-bit.
  const std::vector<int16_t> got = Frames(*out, 0, 4410);
  int16_t peak = 0;
  // Samples are interleaved, so steps of 2 stay on the left channel.
  for (size_t i = 0; i < got.size(); i += 2) peak = std::max<int16_t>(peak, int16_t(std::abs(got[i])));
  EXPECT_NEAR(peak, 0.4 * 32767, 400);
}

TEST_F(Trackbounce, AFailedWriteIsReportedAndKeepsTheRoutingAndTheFile) {
  // A stereo file opened for reading only, whose name is gone by the time the first block is
  // written: the switch to writing fails.
  const QString file = WriteWav(Dir + QStringLiteral("/gone.wav"), Sine(44100, 2, 1.0, 440.0), wk16);
  TWaveDatei out(&Manager);
  out.openFiles(file);
  ASSERT_TRUE(out.IsOpen());
  ASSERT_TRUE(QFile::remove(file));
  TOfflineMixer m(44100, 2, abps16bitInt);
  m.AddSource(Source, 0, 12 * kSec);
  m.WaitLoaded();
  // Gives the eight addresses the pattern 0, 1, 2, 0, 1, 2, 0, 1, so a routing that is reset to
  // one value or restored only in part is noticed.
  for (int32_t a = 0; a < 8; ++a) m.Mixer().SetWavePlayerNrForAddress(a, a % 3);
  TTrackbounceJob job;
  job.To = 2 * kSec;
  job.Method = tbmAppend;
  int progress = 0;
  job.Progress = [&](int64_t) { ++progress; };
  const TTrackbounceResult r = TrackbounceToWaveFile(m.Mixer(), out, job);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, QStringLiteral("Could not write samples to file"));
  EXPECT_EQ(r.Frames, 0);
  // Progress stands for blocks that reached the file, so a failed first write must not report any.
  EXPECT_EQ(progress, 0);
  for (int32_t a = 0; a < 8; ++a) EXPECT_EQ(m.Mixer().WavePlayerNrForAddress(a), a % 3) << a;
  EXPECT_EQ(out.WaveDateiSamples(), 44100);
  EXPECT_FALSE(QFile::exists(file));  // nothing made a new file under the old name
}

TEST(TrackbounceConvert, ClipsWideAndFloatSamplesAndCopiesAMonoMixToBothSides) {
  TWAVEFORMATEXTENSIBLE f{};
  // Tag 3 marks IEEE float samples and tag 1, further down, integer PCM. nBlockAlign is channels
  // times bytes per sample: 4 for mono float, 6 for 24-bit stereo.
  f.Format.wFormatTag = 3;
  f.Format.nChannels = 1;
  f.Format.wBitsPerSample = 32;
  f.Format.nBlockAlign = 4;
  // One value beyond full scale, one ordinary and one that is no number: 2.0 is held at 32767,
  // -0.5 becomes -16384, and NaN becomes silence.
  const float in[3] = {2.0f, -0.5f, std::nanf("")};
  int16_t out[6];
  TrackbounceToStereo16(f, reinterpret_cast<const uint8_t*>(in), 3, out);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 32767);
  EXPECT_EQ(out[2], -16384);
  EXPECT_EQ(out[3], -16384);
  EXPECT_EQ(out[4], 0);
  f.Format.wFormatTag = 1;
  f.Format.nChannels = 2;
  f.Format.wBitsPerSample = 24;
  f.Format.nBlockAlign = 6;
  // The bytes are little-endian, 0x7FFFFF and 0x800000. The smallest value comes out as -32767,
  // not -32768, so both directions reach the same magnitude.
  const uint8_t wide[6] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};  // the largest and smallest 24-bit values
  TrackbounceToStereo16(f, wide, 1, out);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32767);
}

// Without a marked area the export covers the whole project, and the dialog's labels say so.
TEST_F(Trackbounce, NoMarkedAreaCoversTheWholeProjectAndTheLabelsShowIt) {
  GlobalMediaManager = new TGlobalMediaManager(true, false);
  QStringList labels;
  // Queued before Execute, which blocks in its own event loop; the call runs inside that loop,
  // once the dialog is up.
  QTimer::singleShot(0, [&] {
    QWidget* shown = QApplication::activeModalWidget();
    auto* form = dynamic_cast<TForm_TrackbounceToWave_Dialog*>(shown);
    if (!form) {
      ADD_FAILURE() << "the export dialog is not the modal window";
      // Whatever else is modal gets closed, or Execute would not return and the test would hang.
      if (shown) shown->close();
      return;
    }
    labels << form->Label_FromPos->text() << form->Label_ToPos->text() << form->Label_Length->text();
    form->reject();
  });
  // Start and end are equal, which means nothing is marked. Execute widens them to 0 and 75 s, and
  // the caller's variables keep that even though the dialog is rejected.
  int64_t start = 3 * kSec, end = 3 * kSec;
  TTrackbounceToWaveDialog dialog;
  EXPECT_FALSE(dialog.Execute(start, end, 75 * kSec));
  FreeGlobalMediaManager();
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 75 * kSec);
  ASSERT_EQ(labels.size(), 3);
  EXPECT_EQ(labels[0], MSecToTimeStr(0, 0));
  EXPECT_EQ(labels[1], MSecToTimeStr(75000, 0));
  EXPECT_EQ(labels[2], labels[1]);
}

// What the dialog allows for a destination name, with the mixer at 44100 Hz and the area
// starting at 2 s (88200 frames).
struct TNameCase {
  // Channels, Rate and Seconds describe the file made beforehand; with Seconds at 0 no file is
  // written and the other two are not used.
  const char* Name;
  const char* File;
  int32_t Channels, Rate;
  double Seconds;  // of an existing file; 0 for none
  bool Ok, Append, Overwrite, WrongFormat;
};

class TrackbounceName : public Trackbounce, public testing::WithParamInterface<TNameCase> {
 protected:
  // The hook is static and its lambda refers to locals of the test, so it must not stay set once
  // the test is over.
  void TearDown() override { TORVDialogWithTimeOut::SetShownHook(nullptr); }
};

TEST_P(TrackbounceName, AllowsOnlyWhatTheFileCanTake) {
  const TNameCase& c = GetParam();
  const QString file = Dir + QLatin1Char('/') + QLatin1String(c.File);
  if (c.Seconds > 0) WriteWav(file, Sine(c.Rate, c.Channels, c.Seconds, 440.0), wk16);
  QStringList boxes;
  // Notes the title of each message box and answers it at once, so that the form does not wait for
  // a user.
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    boxes << Box->windowTitle();
    Box->Press(IDOK);
  });
  TForm_TrackbounceToWave_Dialog form(2 * kSec, 4 * kSec, 44100);
  // Append is chosen before the name is set, so that a file which cannot be appended to has to
  // push the choice back to creating a new one.
  form.SetMethod(form.RadioButton_AppendToWaveFile);
  form.SetWaveFileName(file);
  EXPECT_EQ(form.Button_OK->isEnabled(), c.Ok);
  EXPECT_EQ(form.RadioButton_AppendToWaveFile->isEnabled(), c.Append);
  EXPECT_EQ(form.RadioButton_OverwriteWaveData->isEnabled(), c.Overwrite);
  EXPECT_EQ(boxes.contains(QStringLiteral("Wrong fileformat")), c.WrongFormat) << boxes.join(',').toStdString();
  if (!c.Append) EXPECT_TRUE(form.RadioButton_CreateNewFile->isChecked());
  EXPECT_EQ(form.Edit_WaveFile->text(), file);
}

// The area starts at frame 88200. A file of 1 s has 44100 frames and does not reach it, so
// overwriting is not offered; one of 3 s has 132300 and does.
INSTANTIATE_TEST_SUITE_P(
    Names, TrackbounceName,
    testing::Values(TNameCase{"AnMp3IsRefused", "new.mp3", 2, 44100, 0, false, false, false, false},
                    TNameCase{"ANewWavIsCreatedOnly", "new.wav", 2, 44100, 0, true, false, false, false},
                    TNameCase{"AMonoFileIsTheWrongFormat", "mono.wav", 1, 44100, 1, true, false, false, true},
                    TNameCase{"AnotherRateIsTheWrongFormat", "fast.wav", 2, 48000, 1, true, false, false, true},
                    TNameCase{"AFileShorterThanTheAreaStartIsAppendedOnly", "short.wav", 2, 44100, 1, true, true,
                              false, false},
                    TNameCase{"ALongerFileIsOverwrittenFromTheAreaStart", "long.wav", 2, 44100, 3, true, true, true,
                              false}),
    [](const testing::TestParamInfo<TNameCase>& I) { return std::string(I.param.Name); });

TEST_F(TrackbounceName, NoOrTheCountDownToTheRewriteQuestionLeavesTheFileAndTheDialog) {
  const QString file = WriteWav(Dir + QStringLiteral("/keep.wav"), Sine(44100, 2, 1.0, 440.0), wk16);
  const QByteArray before = ReadFile(file);
  // -1 is no button but stands for the countdown running out. Advancing it by all the remaining
  // time ends it at once, without a real wait.
  for (const int32_t answer : {IDNO, -1}) {
    TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
      if (answer == IDNO)
        Box->Press(IDNO);
      else
        Box->AdvanceCountDown(Box->RemainingMS());
    });
    TForm_TrackbounceToWave_Dialog form(0, 2 * kSec, 44100);
    form.SetWaveFileName(file);
    form.Button_OKClick();
    EXPECT_NE(form.result(), int(QDialog::Accepted));
    // Compared byte by byte, so even a rewritten header would show.
    EXPECT_EQ(ReadFile(file), before);
  }
}

}  // namespace
