// The wave editor plays what it shows: the real program under Xvfb with SDL's disk driver, a
// second start that names a WAV (1 s of a mono ramp, frame i holding i mod 30000), F7 to bring
// the editor forward and Space to play; the driver's output file then holds the ramp, every frame
// in order. Fault guarded: Space sat on a hidden menu entry, which takes no shortcut.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "audio/AudioFixture.h"
#include "audio_tracks/DiskAudioTestSupport.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <vector>

namespace {

using apptest::WaitForText;
using disktest::ReadRaw;

constexpr unsigned long kXK_F7 = 0xFFC4;
constexpr unsigned long kXK_space = 0x20;
constexpr int32_t kFrames = 44100;

// How many frames of the ramp stand in order from its first frame on (the device sends silence
// before the first block, so the run starts where 0 is followed by 1).
int32_t RampFramesPlayed(const std::vector<int16_t>& Got) {
  for (size_t i = 0; i + 1 < Got.size(); ++i) {
    if (Got[i] != 0 || Got[i + 1] != 1) continue;
    int32_t n = 0;
    while (i + size_t(n) < Got.size() && n < kFrames && Got[i + size_t(n)] == n % 30000) ++n;
    return n;
  }
  return 0;
}

class WaveEditorPlays : public apptest::TXvfbProgram {};

TEST_F(WaveEditorPlays, SpaceInTheEditorPlaysTheOpenedWavOnTheDevice) {
  lvtest::TSignal ramp;
  ramp.Rate = 44100;
  ramp.Channels = 1;
  for (int32_t i = 0; i < kFrames; ++i) ramp.Samples.push_back((i % 30000) / 32768.0);
  const QString wav = lvtest::WriteWav(Home + QStringLiteral("/ramp.wav"), ramp, lvtest::wk16);
  const QString out = Home + QStringLiteral("/disk.raw");
  Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
  Env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), out);
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Creating Wave editor window OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));

  // The second start's own sound goes elsewhere.
  QProcessEnvironment secondSound;
  secondSound.insert(QStringLiteral("SDL_DISKAUDIOFILE"), Home + QStringLiteral("/second.raw"));
  ASSERT_NO_FATAL_FAILURE(SecondStart(wav, secondSound));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Opened wave-file [") + wav + QLatin1Char(']')));
  EXPECT_EQ(RampFramesPlayed(ReadRaw(out)), 0) << "the ramp sounded before Space";

  int32_t played = 0;
  {
    // Closed again before the X server ends: Xlib ends a process whose server goes away.
    const apptest::TNoLeakCheck quiet;
    apptest::TXvfbInput keyboard(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(keyboard) << "no X connection for the key press (libX11, libXtst)";
    ASSERT_TRUE(apptest::FocusGoesTo(keyboard, QStringLiteral("lumaVISO")));
    keyboard.Press(kXK_F7);
    // The program hands the keyboard to the editor: to the tools window it is docked in, or to
    // its own window when it stands alone. The key goes there.
    QDeadlineTimer shown(30000);
    QString focused;
    const auto editorHasKeys = [&] {
      focused = keyboard.FocusedTitle();
      return focused == QLatin1String("Tools") || focused.startsWith(QLatin1String("WAVE-Editor"));
    };
    while (!editorHasKeys() && !shown.hasExpired()) QThread::msleep(50);
    ASSERT_TRUE(editorHasKeys()) << "F7 left the keyboard on [" << focused.toStdString() << "]";
    keyboard.Press(kXK_space);
    // The driver writes in real time: the whole second is on the file a little after it.
    QDeadlineTimer deadline(30000);
    while ((played = RampFramesPlayed(ReadRaw(out))) < kFrames && !deadline.hasExpired()) QThread::msleep(200);
  }
  EXPECT_EQ(played, kFrames) << "frames of the ramp in order on the device";
  Terminate();
}

}  // namespace
