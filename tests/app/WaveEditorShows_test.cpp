// The wave editor as the operator reaches it: the real program under Xvfb, a second start that
// names a WAV file (2 s of a 440 Hz tone in stereo), then F7 on the keyboard; the screen then
// shows the editor with the tone's strokes in both channel halves of its view. Fault guarded:
// a handed-over WAV only opened as a document nobody could see, and F7 did nothing.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "audio/AudioFixture.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;

constexpr unsigned long kXK_F7 = 0xFFC4;

// Yellow (the strokes' clYellow) columns of the screen with the rows they cover.
struct TYellow {
  int Columns = 0;
  int Top = 0, Bottom = 0;
  int UpperHalf = 0, LowerHalf = 0;  // yellow pixels above and below the middle between Top and Bottom
  int MiddleRow = 0;                 // yellow pixels on that middle row
  int GapRow = 0;                    // the fewest yellow pixels on a row between Top and Bottom
};
TYellow Yellow(const QImage& Screen) {
  std::vector<int> perColumn(size_t(Screen.width()), 0);
  std::vector<QPoint> points;
  for (int y = 0; y < Screen.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(Screen.constScanLine(y));
    for (int x = 0; x < Screen.width(); ++x)
      if (qRed(line[x]) > 230 && qGreen(line[x]) > 230 && qBlue(line[x]) < 30) {
        ++perColumn[size_t(x)];
        points.emplace_back(x, y);
      }
  }
  TYellow t;
  // Stroke columns: many yellow pixels each (a meter's scale line or a label has few).
  std::vector<QPoint> strokes;
  for (const QPoint& p : points)
    if (perColumn[size_t(p.x())] >= 20) strokes.push_back(p);
  for (int c : perColumn) t.Columns += c >= 20 ? 1 : 0;
  if (strokes.empty()) return t;
  t.Top = std::min_element(strokes.begin(), strokes.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); })->y();
  t.Bottom = std::max_element(strokes.begin(), strokes.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); })->y();
  const int middle = (t.Top + t.Bottom) / 2;
  std::vector<int> perRow(size_t(t.Bottom - t.Top + 1), 0);
  for (const QPoint& p : strokes) ++perRow[size_t(p.y() - t.Top)];
  t.GapRow = *std::min_element(perRow.begin(), perRow.end());
  for (const QPoint& p : strokes) {
    t.UpperHalf += p.y() < middle ? 1 : 0;
    t.LowerHalf += p.y() > middle ? 1 : 0;
    t.MiddleRow += p.y() == middle ? 1 : 0;
  }
  return t;
}

class WaveEditorShows : public apptest::TXvfbProgram {
 protected:
  // Polls the screen until the strokes stand in both halves (a busy host draws late).
  TYellow WaitForStrokes(int TimeoutMs) {
    QDeadlineTimer deadline(TimeoutMs);
    TYellow y;
    do {
      y = Yellow(Shot());
      if (y.Columns >= 200 && y.UpperHalf > 0 && y.LowerHalf > 0) break;
      QThread::msleep(200);
    } while (!deadline.hasExpired());
    return y;
  }
};

TEST_F(WaveEditorShows, ASecondStartNamingAWavOpensItAndF7ShowsItsStrokes) {
  const QString wav = lvtest::WriteWav(Home + QStringLiteral("/tone.wav"), lvtest::Sine(44100, 2, 2.0, 440, 0.8), lvtest::wk16);
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Creating Wave editor window OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
  const TYellow before = Yellow(Shot());
  EXPECT_LT(before.Columns, 200) << "strokes on the screen before any file was opened";

  // The second start hands the name over and ends.
  ASSERT_NO_FATAL_FAILURE(SecondStart(wav));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Opened wave-file [") + wav + QLatin1Char(']')));
  QThread::msleep(500);
  EXPECT_LT(Yellow(Shot()).Columns, 200) << "the editor came forward before F7";

  {
    // Closed again before the X server ends: Xlib ends a process whose server goes away.
    const apptest::TNoLeakCheck quiet;
    apptest::TXvfbInput keyboard(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(keyboard) << "no X connection for the key press (libX11, libXtst)";
    ASSERT_TRUE(apptest::FocusGoesTo(keyboard, QStringLiteral("lumaVISO")));
    keyboard.Press(kXK_F7);
  }
  const TYellow shown = WaitForStrokes(30000);
  EXPECT_GE(shown.Columns, 200) << "no strokes of the tone on the screen";
  EXPECT_GT(shown.UpperHalf, 0) << "no left channel";
  EXPECT_GT(shown.LowerHalf, 0) << "no right channel";
  // Between the two channels' strokes runs a gap (the view may reach past the screen's bottom
  // edge, so the gap need not lie on the middle of what is seen).
  EXPECT_LT(shown.GapRow, shown.Columns / 4);

  Terminate();
}

}  // namespace
