// The operator's wave export in the real program under Xvfb: a project with one wave command and
// two seconds marked, the Project menu's "WAVE export...", Return in its dialog, and the written
// file holds the two seconds as the mix of that one command makes them.

#include "../audio/AudioFixture.h"
#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kRate = 44100;
constexpr int32_t kAreaFrames = 2 * kRate;
// X keysyms.
constexpr unsigned long kReturn = 0xff0d;

// The 16-bit stereo frames of a RIFF file's data chunk (empty when it has none).
std::vector<int16_t> DataFrames(const QByteArray& File) {
  const qsizetype data = File.indexOf("data", 12);
  if (data < 0 || data + 8 > File.size()) return {};
  uint32_t bytes = 0;
  std::memcpy(&bytes, File.constData() + data + 4, 4);
  bytes = uint32_t(std::min<qsizetype>(bytes, File.size() - data - 8));
  std::vector<int16_t> frames(bytes / 2);
  std::memcpy(frames.data(), File.constData() + data + 8, frames.size() * 2);
  return frames;
}

class WaveExportRuns : public apptest::TXvfbProgram {
 protected:
  // A 3 s project at a 16-bit stereo mixer of 44100 Hz: one wave command of Wave from 0 s, the
  // first two seconds marked.
  QString WriteShow(const QString& Wave) {
    const QString text =
        QStringLiteral("[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.13\r\n\r\n"
                       "[Global_Settings]\r\nLength=%1\r\nArea_Start=0\r\nArea_Stop=%2\r\nTrackCount=1\r\n\r\n"
                       "[TrackInfos_0]\r\nType=TWaveSpurControl\r\nAddress=0\r\nEnabled=1\r\nName=music\r\n\r\n"
                       "[WaveMixer]\r\nChannels=2\r\nSampleRate=%3\r\nBlockSizeMS=500\r\nBlockNumber=3\r\n"
                       "BitsPerSampleFormat=3\r\nMainVolume=1024\r\nAddress0_Muted=0\r\nVolumeFactorForWavePlayerNr0=1\r\n\r\n"
                       "[Project_Globals]\r\nCommandCount=1\r\n\r\n"
                       "[Command_0]\r\nCommandGUID=1\r\nType=2\r\nAddress=0\r\nStartTime=0\r\nDuration=%1\r\nWaveFile=%4\r\n\r\n")
            .arg(3 * Sec)
            .arg(2 * Sec)
            .arg(kRate)
            .arg(Wave);
    const QString show = Home + QStringLiteral("/Bounce.ORV_Project_lumaVISO_dedovodedada");
    EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
    return show;
  }
};

TEST_F(WaveExportRuns, TheMenuEntryAndReturnWriteTheMarkedSecondsAsTheOfflineMix) {
  const QString wave = lvtest::WriteWav(Home + QStringLiteral("/tone.wav"), lvtest::Sine(kRate, 2, 3.0, 440.0, 0.4), lvtest::wk16);
  const QString out = Home + QStringLiteral("/bounced.wav");
  apptest::WriteProgramSettings(Home, [&] {
    GlobalSettings_WriteString(QStringLiteral("Wave_Trackbouncing"), QStringLiteral("FileName"), out);
    GlobalSettings_WriteInteger(QStringLiteral("Wave_Trackbouncing"), QStringLiteral("MergeDataMethod"), 0);
  });
  const QString show = WriteShow(wave);
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  // "WAVE export..." is the Project menu's last entry but one.
  const QString dialog = QStringLiteral("WAVE-export...");
  ASSERT_TRUE(apptest::OpenProjectMenuEntryFromEnd(input, 2, dialog)) << "the wave export dialog did not open";
  ASSERT_TRUE(apptest::FocusGoesTo(input, dialog));
  input.Press(kReturn);
  // The run lets the sound system settle for a second, then mixes; the dialog closes when done.
  QDeadlineTimer done(120000);
  while (!input.MappedWindowRect(dialog).isEmpty() && !done.hasExpired()) QThread::msleep(100);
  ASSERT_TRUE(input.MappedWindowRect(dialog).isEmpty()) << "the wave export did not end";
  input.Disconnect();
  Terminate();

  const std::vector<int16_t> got = DataFrames(lvtest::ReadFile(out));
  ASSERT_EQ(got.size(), size_t(kAreaFrames) * 2) << "the file does not hold the marked two seconds";
  // One command at unity gain on a mixer of the file's own format: the offline mix is the
  // file's frames themselves (a mixer in this process may carry other tests' settings).
  const std::vector<int16_t> source = DataFrames(lvtest::ReadFile(wave));
  ASSERT_GE(source.size(), got.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), source.begin())) << "the written frames differ from the mix";
}

}  // namespace
