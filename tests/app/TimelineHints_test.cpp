// Mouse edits on the timeline as the operator makes them, in the real program under Xvfb. The
// hint window says what a drag does while it is done (its text read from the window's name,
// which carries it): a wave reference's end dragged left shows a duration that shrinks as the
// pointer goes; a D-AVE fade's end dragged shows "Duration and Brightness:" with the new
// duration; a load-object command's fade-in area dragged tells "Fade-in area:". A reference
// moved by the mouse, the view zoomed away from it, then Ctrl+Z: the view shows the reference
// back at its place. Faults guarded: no drag ever asked its command for the text, and undo
// never showed what it restored.

#include "LoadObjectEditorSupport.h"
#include "ProgramTestSupport.h"
#include "RulerSupport.h"
#include "ScreenMenuSupport.h"
#include "WaveShowSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr int64_t Sec = 10'000'000;
const QString kMain = QStringLiteral("Active: [");
const QString kHintName = QStringLiteral("FormHintText: ");

// The hint window's text, as its name carries it; empty while it shows none.
QString HintText(apptest::TXvfbInput& X) {
  for (const QString& title : X.MappedTitles())
    if (title.startsWith(kHintName)) return title.mid(kHintName.size());
  return QString();
}

// The time after Label in a hint ("0:00:12.345"), in ms; -1 without one.
int64_t TimeAfter(const QString& Hint, const QString& Label) {
  const QRegularExpression re(QRegularExpression::escape(Label) + QStringLiteral("\\s*(\\d+):(\\d+):(\\d+)[.,](\\d{3})"));
  const QRegularExpressionMatch m = re.match(Hint);
  if (!m.hasMatch()) return -1;
  return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000 +
         m.captured(4).toLongLong();
}

class TimelineHints : public apptest::TXvfbProgram {
 protected:
  // The screen with the pointer away from the tracks, once it stands still.
  QImage QuietShot() {
    X->MoveTo(20, 300);
    return apptest::StillShot([this] { return Shot(); }, QRect(QPoint(0, 0), Display));
  }
  // Waits until the hint window's text passes Wanted; Seen: the last text read.
  bool WaitForHint(const std::function<bool(const QString&)>& Wanted, QString& Seen) {
    return apptest::WaitUntil([&] { return Wanted(Seen = HintText(*X)); }, 30000);
  }
  // The program on Show, its ruler found and editing unlocked.
  void StartUnlocked(const QString& Show) {
    const int modesX = apptest::ModesTitleX();
    ASSERT_GT(modesX, 0) << "the main window has no Modes menu";
    ASSERT_NO_FATAL_FAILURE(StartLocked(Show));
    ASSERT_TRUE(apptest::UnlockEditingThroughModes(*X, modesX));
  }
  // The program on Show, its ruler found, the main window given the keyboard; editing locked.
  void StartLocked(const QString& Show) {
    ASSERT_FALSE(Show.isEmpty());
    ASSERT_NO_FATAL_FAILURE(StartProgram({Show}));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK")));
    X = std::make_unique<apptest::TXvfbInput>(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(*X) << "no XTest connection to the program's X server";
    ASSERT_TRUE(apptest::WaitUntil([&] { return X->MappedWindowRect(kMain).isValid(); }, 30000));
    ASSERT_TRUE(apptest::WideMainWindow(*X, kMain, Display)) << "the main window kept its width";
    std::optional<apptest::TRuler> ruler;
    ASSERT_TRUE(apptest::WaitUntil([&] { return (ruler = apptest::FindRuler(QuietShot())).has_value(); }, 60000))
        << "no ruler on the screen";
    Ruler = *ruler;
    // Hints come for the active window; without a window manager the test gives it the keyboard.
    QString focus;
    ASSERT_TRUE(X->AwaitFocus(kMain, &focus)) << focus.toStdString();
  }
  // The wave show started and unlocked, the reference found and, with Select, selected by a click.
  void StartSelected(bool Select = true) {
    ASSERT_NO_FATAL_FAILURE(
        StartUnlocked(apptest::WriteWaveReferenceShow(Home, QStringLiteral("Hints"), 10 * Sec, 20 * Sec, 20)));
    const std::optional<apptest::TBlock> block = apptest::FindBlockBelowRuler(QuietShot(), Ruler);
    ASSERT_TRUE(block.has_value()) << "no reference on the wave track";
    Block = *block;
    // The reference answers the pointer anywhere on its drawn rectangle: a rest on its middle
    // brings the hint of a press there (moving it).
    const int x = Block.Left + Block.Length / 2;
    const QImage screen = QuietShot();
    const int empty = Ruler.LocatorX + 6;
    int line = -1;
    for (int y = Block.Top + 1; y < Block.Top + 100 && y + 1 < screen.height() && line < 0; ++y)
      if (screen.pixel(empty, y) != screen.pixel(empty, y - 1) && screen.pixel(empty, y - 1) == screen.pixel(empty, y + 1))
        line = y;
    ASSERT_GT(line, 0) << "no middle line on the wave track";
    Middle = line;
    QString seen;
    X->MoveTo(x, Block.MidY());
    if (apptest::WaitUntil([&] { return (seen = HintText(*X)).contains(QStringLiteral("\nMove")); }, 30000)) Row = Block.MidY();
    if (Row < 0 && qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
      Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/hover%1_%2.png").arg(x).arg(Block.MidY()));
    ASSERT_GE(Row, 0) << "no hint on the reference at row " << Block.MidY() << " (still locked?); it reads \""
                      << seen.toStdString() << "\", mapped: " << X->MappedTitles().join(QStringLiteral(" | ")).toStdString();
    // A click selects it: its handles answer from then on.
    if (Select) X->Click(x, Row);
  }
  // The picture's load-object command from 10 s to 30 s with a fade-in area of 3 s, started,
  // selected; End: its fade-in area's end handle (the one whose resting hint says so), Seen: that
  // hint.
  // The picture's load-object command from 10 s to 30 s with a fade-in area of 3 s, its show
  // written (its path).
  // GlobalKeys: further "Key=Value\r\n" lines of the project's global settings.
  QString WriteObjectShow(const QString& GlobalKeys = QString()) {
    const QString picture = apptest::WriteQuartersPicture(Home);
    apptest::TShowText text(1, 60 * Sec);
    text.Track(0, 1, QStringLiteral("object"));
    text.Command(13, 1, 10 * Sec, 20 * Sec,
                 QStringLiteral("ImageFile=%1\r\nASCTime_MoveStartZeit=%2\r\n").arg(picture).arg(3 * Sec));
    const QString file = Home + QStringLiteral("/Object.ORV_Project_lumaVISO_dedovodedada");
    const QString count = QStringLiteral("TrackCount=1\r\n");
    return lvtest::WriteFile(file, text.Text().replace(count, count + GlobalKeys).toUtf8()) ? file : QString();
  }
  // The handles a selected command shows on Screen: light squares along Block's top (6 x 6 with
  // a frame).
  std::vector<QPoint> Handles(const QImage& Screen) const {
    std::vector<QPoint> handles;
    const auto light = [&](int X0, int Y0) {
      for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
          if (qGray(Screen.pixel(X0 + dx, Y0 + dy)) < 225) return false;
      return true;
    };
    for (int y = std::max(0, Block.Top - 6); y < Block.Top + 16 && handles.empty(); ++y)
      for (int x = Block.Left - 2; x < Block.Right(); ++x)
        if (light(x, y)) {
          handles.push_back(QPoint(x + 2, y + 2));
          x += 6;
        }
    return handles;
  }
  void StartOnFadeInEnd(QPoint& end, QString& seen) {
    ASSERT_NO_FATAL_FAILURE(StartUnlocked(WriteObjectShow()));
    const std::optional<apptest::TBlock> block = apptest::FindBlockBelowRuler(QuietShot(), Ruler);
    ASSERT_TRUE(block.has_value()) << "no command on the object track";
    Block = *block;
    X->Click(block->Left + block->Length / 2, block->MidY());
    // Which handle is the fade-in area's end is told by the hint a rest on it brings.
    std::vector<QPoint> handles;
    const auto find = [&] { return (handles = Handles(QuietShot())).size() >= 4; };
    const bool shown = apptest::WaitUntil(find, 30000);
    if (!shown && qEnvironmentVariableIsSet("LV_TEST_SHOTS")) Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/handles.png"));
    ASSERT_TRUE(shown) << "the selected command shows " << handles.size() << " handles";
    // The drawn rectangle runs from the preload's start (4 s: its 3 s before the fade-in area's
    // 3 s) to the command's end (30 s): the area's end (10 s) is the handle nearest 6 s into it,
    // where a rest tells of it.
    const QString edit = QStringLiteral("Scale fade-in area right aligned");
    const QString area = QStringLiteral("\nFade-in area: ");
    const int fadeEnd = Block.Left + Block.Length * 6 / 26;
    end = *std::min_element(handles.begin(), handles.end(), [&](const QPoint& A, const QPoint& B) {
      return std::abs(A.x() - fadeEnd) < std::abs(B.x() - fadeEnd);
    });
    X->MoveTo(end.x(), end.y());
    ASSERT_TRUE(apptest::WaitUntil([&] { return (seen = HintText(*X)).contains(edit) && seen.contains(area); }, 30000))
        << "the handle at " << end.x() << " (the fade-in's end at " << fadeEnd << " of " << Block.Left << "+"
        << Block.Length << ", handles " << [&] {
             QStringList xs;
             for (const QPoint& h : handles) xs << QString::number(h.x());
             return xs.join(QLatin1Char(',')).toStdString();
           }() << ") does not tell of it; the hint reads \""
        << seen.toStdString() << "\"";
  }
  void TearDown() override {
    if (X) X->Disconnect();
    TXvfbProgram::TearDown();
  }

  const apptest::TNoLeakCheck Quiet;
  std::unique_ptr<apptest::TXvfbInput> X;
  apptest::TRuler Ruler;
  apptest::TBlock Block;
  int Row = -1;      // the screen row the reference answers on
  int Middle = -1;   // the track's middle row, where a selected reference's edges are handles
  int FadeEnd = -1;  // the column where a fade reaches full brightness
};

// The end dragged left in three equal steps: each reading of the duration in the hint window is
// shorter than the one before by the same amount, as the pointer's steps are equal.
TEST_F(TimelineHints, DraggingAReferencesEndShowsADurationThatFollowsThePointer) {
  ASSERT_NO_FATAL_FAILURE(StartSelected());
  const QPoint end(Block.Right() - 3, Middle);
  X->MoveTo(end.x(), end.y());
  QString seen;
  // Resting on the end, the hint names the edit a press there starts, after 2 s in full.
  const QString edit = QStringLiteral("Change duration (Right: Scale left aligned)");
  const QString full = QStringLiteral("\nWavefile: ");
  ASSERT_TRUE(WaitForHint([&](const QString& H) { return H.contains(edit) && H.contains(full); }, seen))
      << "no hint on the reference's end; it reads \"" << seen.toStdString() << "\"";
  // The press puts the pointer on the end itself; the hint window then drops the full text (a
  // moved pointer): only after that do the test's moves follow the press.
  X->LeftButton(true);
  ASSERT_TRUE(WaitForHint([&](const QString& H) { return !H.contains(full); }, seen))
      << "the press on the end told nothing new; the hint reads \"" << seen.toStdString() << "\"";
  std::vector<int64_t> durations;
  for (int step = 1; step <= 3; ++step) {
    X->MoveTo(end.x() - 25 - 40 * step, end.y());
    const int64_t last = durations.empty() ? 20000 : durations.back();
    const bool followed = WaitForHint(
        [&](const QString& H) {
          const int64_t d = TimeAfter(H, QStringLiteral(" Duration:"));
          return d > 0 && d < last;
        },
        seen);
    if (!followed && qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
      Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/drag%1.png").arg(step));
    ASSERT_TRUE(followed)
        << "step " << step << ": the hint's duration did not follow the pointer; it reads \"" << seen.toStdString() << "\"";
    durations.push_back(TimeAfter(seen, QStringLiteral(" Duration:")));
  }
  X->LeftButton(false);
  const int64_t first = durations[0] - durations[1], second = durations[1] - durations[2];
  EXPECT_GT(first, 1000) << "40 pixels of the view are some seconds";
  EXPECT_NEAR(double(second), double(first), 0.1 * double(first))
      << "readings " << durations[0] << ", " << durations[1] << ", " << durations[2] << " ms for equal steps";
  X->Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

// Moved right by the mouse, the view zoomed in at the project's start (neither the old nor the
// new place in view), Ctrl+Z: the reference is back at 10 s and the view shows all of it.
TEST_F(TimelineHints, UndoOfAMoveShowsTheRestoredCommand) {
  // The drag's own press selects it (a click just before would make the press a double click).
  ASSERT_NO_FATAL_FAILURE(StartSelected(false));
  const QPoint body(Block.Left + Block.Length / 2, Row);
  X->MoveTo(body.x(), body.y());
  X->LeftButton(true);
  QString seen;
  for (int dx : {150, 300}) {
    X->MoveTo(body.x() + dx, body.y());
    const int64_t past = dx == 150 ? 10000 : TimeAfter(seen, QStringLiteral(" Position:"));
    ASSERT_TRUE(WaitForHint([&](const QString& H) { return TimeAfter(H, QStringLiteral(" Position:")) > past; }, seen))
        << "the move did not reach the reference; the hint reads \"" << seen.toStdString() << "\"";
  }
  X->LeftButton(false);
  // Ctrl and the wheel at the locator's column (0 s) zoom in around the project's start.
  X->MoveTo(Ruler.LocatorX + 1, Row);
  X->Hold(0xffe3, true);  // Control_L
  for (int notch = 0; notch < 10; ++notch) X->Wheel(true);
  X->Hold(0xffe3, false);
  ASSERT_TRUE(apptest::WaitUntil([&] { return !apptest::FindBlockBelowRuler(QuietShot(), Ruler).has_value(); }, 30000))
      << "the zoom left the reference in view";
  X->Key('z', true);
  std::optional<apptest::TBlock> back;
  ASSERT_TRUE(apptest::WaitUntil([&] { return (back = apptest::FindBlockBelowRuler(QuietShot(), Ruler)).has_value(); }, 30000))
      << "after Ctrl+Z the reference is not in view";
  const int track = Ruler.Marks.back() - Ruler.LocatorX;
  EXPECT_GT(back->Left, Ruler.LocatorX + 3) << "its start is left of the view";
  EXPECT_LT(back->Right(), Ruler.Marks.back()) << "its end is right of the view";
  EXPECT_GT(back->Length, track / 4) << "the view is not fitted to it: " << back->Length << " of " << track << " px";
  X->Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

// A D-AVE fade from 10 s to 20 s up to full brightness, its end's handle (where its yellow ramp
// reaches the top of the track) dragged left: the hint window shows "Duration and Brightness:"
// with the duration the drag left.
TEST_F(TimelineHints, DraggingADAVEFadesEndShowsItsDurationAndBrightness) {
  apptest::TShowText text(1, 60 * Sec);
  text.Track(0, 0, QStringLiteral("slides"), QStringLiteral("TPCOMSpurControl"));
  text.Command(5, 0, 10 * Sec, 10 * Sec, QStringLiteral("DestBrightness=100\r\n"));
  const QString show = text.Write(Home + QStringLiteral("/Fade.ORV_Project_lumaVISO_dedovodedada"));
  ASSERT_NO_FATAL_FAILURE(StartUnlocked(show));
  // The fade's yellow: its top row starts where the ramp reaches full brightness (the end), its
  // bottom row where the fade starts.
  QRect yellow;
  const auto find = [&] {
    const QImage screen = QuietShot();
    yellow = QRect();
    for (int y = Ruler.Bottom + 1; y < std::min(screen.height(), Ruler.Bottom + 130); ++y)
      for (int x = Ruler.LocatorX; x < screen.width(); ++x)
        if (screen.pixel(x, y) == qRgb(255, 255, 0)) yellow |= QRect(x, y, 1, 1);
    if (yellow.isEmpty()) return false;
    int end = yellow.left();
    while (end <= yellow.right() && screen.pixel(end, yellow.top()) != qRgb(255, 255, 0)) ++end;
    FadeEnd = end;
    return true;
  };
  ASSERT_TRUE(apptest::WaitUntil(find, 30000)) << "no fade on the D-AVE track";
  // A click on its body selects it; resting on the end's handle, the hint names the drag there,
  // after 2 s in full.
  X->Click((yellow.left() + FadeEnd) / 2, yellow.bottom() - 3);
  const QPoint handle(FadeEnd + 2, yellow.top() + 1);
  X->MoveTo(handle.x(), handle.y());
  const QString edit = QStringLiteral("Duration and Brightness: ");
  const QString full = QStringLiteral("\nFade-curve: ");
  QString seen;
  ASSERT_TRUE(WaitForHint([&](const QString& H) { return H.contains(edit) && H.contains(full); }, seen))
      << "no hint on the fade's end; it reads \"" << seen.toStdString() << "\"";
  EXPECT_EQ(TimeAfter(seen, edit), 10000) << seen.toStdString();
  // The press puts the pointer on the end; the moves follow once the window dropped the full text.
  X->LeftButton(true);
  ASSERT_TRUE(WaitForHint([&](const QString& H) { return !H.contains(full); }, seen));
  X->MoveTo(handle.x() - 60, handle.y());
  ASSERT_TRUE(WaitForHint(
      [&](const QString& H) {
        const int64_t d = TimeAfter(H, edit);
        return d > 0 && d < 10000;
      },
      seen))
      << "the hint did not follow the drag of the fade's end; it reads \"" << seen.toStdString() << "\"";
  EXPECT_TRUE(seen.contains(QStringLiteral(", 100%"))) << seen.toStdString();
  X->LeftButton(false);
  X->Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

// A picture's load-object command from 10 s to 30 s with a fade-in area of 3 s: selected, its
// handles show; the fade-in area's end (the handle whose hint says so) dragged right in two equal
// steps, the pointer resting with the button held after each: the hint window's full text tells
// the drag and a "Fade-in area:" that grows by the same amount each step.
TEST_F(TimelineHints, DraggingALoadObjectsFadeInAreaShowsTheArea) {
  QPoint end;
  QString seen;
  ASSERT_NO_FATAL_FAILURE(StartOnFadeInEnd(end, seen));
  const QString edit = QStringLiteral("Scale fade-in area right aligned");
  const QString area = QStringLiteral("\nFade-in area: ");
  const int64_t before = TimeAfter(seen, area);
  EXPECT_EQ(before, 3000) << seen.toStdString();
  X->LeftButton(true);
  ASSERT_TRUE(WaitForHint([&](const QString& H) { return !H.contains(area); }, seen));
  // Moved with the button held and then at rest, the drag's own text comes in full with the
  // area's length: the area grows with each of two equal steps right by the same amount.
  std::vector<int64_t> areas{before};
  for (int step = 1; step <= 2; ++step) {
    X->MoveTo(end.x() + 40 * step, end.y());
    const int64_t last = areas.back();
    ASSERT_TRUE(WaitForHint([&](const QString& H) { return H.contains(edit) && TimeAfter(H, area) > last; }, seen))
        << "step " << step << ": the fade-in area did not follow the pointer; the hint reads \"" << seen.toStdString()
        << "\"";
    areas.push_back(TimeAfter(seen, area));
  }
  X->LeftButton(false);
  const int64_t first = areas[1] - areas[0], second = areas[2] - areas[1];
  EXPECT_GT(first, 500) << "40 pixels of the view are some seconds";
  EXPECT_NEAR(double(second), double(first), 0.15 * double(first))
      << "areas " << areas[0] << ", " << areas[1] << ", " << areas[2] << " ms for equal steps";
  X->Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}


// The same fade-in area's end dragged with the right button (adjusting the area, the command's
// start and end staying) in three equal steps of small moves, the pointer resting with the
// button held after each: the hint's "Fade-in area:" grows with every step by the same amount, and F2 saves the
// area the last step left. Fault guarded: the program followed only the first step of a
// right-button drag.
TEST_F(TimelineHints, RightDraggingALoadObjectsFadeInAreaAdjustsItWithEveryStep) {
  QPoint end;
  QString seen;
  ASSERT_NO_FATAL_FAILURE(StartOnFadeInEnd(end, seen));
  // Resting, the handle tells what a left press does and what the right one does instead; the
  // right press's own text (the command, then its fade-in area) takes that one's place.
  const QString hover = QStringLiteral("(RMB = Adjust fade-in area)");
  const QString area = QStringLiteral("\nFade-in area: ");
  ASSERT_TRUE(seen.contains(hover)) << seen.toStdString();
  std::vector<int64_t> areas{TimeAfter(seen, area)};
  ASSERT_EQ(areas[0], 3000) << seen.toStdString();
  X->RightButton(true);
  const auto adjusting = [&](const QString& H) {
    return H.startsWith(QStringLiteral("[Object: ")) && !H.contains(hover) && TimeAfter(H, area) > 0;
  };
  ASSERT_TRUE(WaitForHint(adjusting, seen))
      << "the right press on the handle started no adjusting; the hint reads \"" << seen.toStdString() << "\"";
  for (int step = 1; step <= 3; ++step) {
    // The pointer glides as a hand moves it: 2 pixels at a time, each move its own event.
    for (int i = 1; i <= 20; ++i) {
      X->MoveTo(end.x() + 40 * (step - 1) + 2 * i, end.y());
      QThread::msleep(10);
    }
    const int64_t last = areas.back();
    // Each move's text comes at once with its first paragraph only; the whole text follows once
    // the pointer rested, with the last move's area: only that one is read.
    const bool followed = WaitForHint(
        [&](const QString& H) { return adjusting(H) && H.contains(QStringLiteral("\n Position: ")) && TimeAfter(H, area) > last; },
        seen);
    if (!followed && qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
      Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/rightdrag%1.png").arg(step));
    ASSERT_TRUE(followed) << "step " << step << ": the fade-in area did not follow the pointer; the hint reads \""
                          << seen.toStdString() << "\"";
    areas.push_back(TimeAfter(seen, area));
  }
  X->RightButton(false);
  const int64_t first = areas[1] - areas[0], second = areas[2] - areas[1], third = areas[3] - areas[2];
  EXPECT_GT(first, 500) << "40 pixels of the view are some seconds";
  for (const int64_t step : {second, third})
    EXPECT_NEAR(double(step), double(first), 0.15 * double(first))
        << "areas " << areas[0] << ", " << areas[1] << ", " << areas[2] << ", " << areas[3] << " ms for equal steps";
  // F2 saves the project: the command keeps its start and length and holds the last area.
  const QString show = Home + QStringLiteral("/Object.ORV_Project_lumaVISO_dedovodedada");
  const auto stored = [&](const QString& Key) {
    const QByteArray bytes = lvtest::ReadFile(show);
    const QString text = bytes.contains('\0') ? apptest::ReadUtf16(show) : QString::fromUtf8(bytes);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\n") + Key + QStringLiteral("=(-?\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
  };
  const int64_t written = stored(QStringLiteral("ASCTime_MoveStartZeit"));
  X->Press(0xffbf);  // F2
  ASSERT_TRUE(apptest::WaitUntil([&] { return stored(QStringLiteral("ASCTime_MoveStartZeit")) != written; }, 30000))
      << "F2 did not save the adjusted area; the file holds " << written;
  EXPECT_NEAR(double(stored(QStringLiteral("ASCTime_MoveStartZeit"))) / 10000.0, double(areas.back()), 1.0);
  EXPECT_EQ(stored(QStringLiteral("StartTime")), 10 * Sec);
  EXPECT_EQ(stored(QStringLiteral("Duration")), 20 * Sec);
  X->Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}


// Shift and the key left of "1" (grave on the X server's US layout) switch between playback only
// and normal editing. On a project opened locked, the first press lets the pointer resting on the
// command tell what a press there would start, and a click select it (its handles show); the
// second press locks again, which ends the selection (the handles go).
TEST_F(TimelineHints, ShiftAndTheKeyLeftOfOneSwitchBetweenLockedAndNormalEditing) {
  constexpr unsigned long kXK_grave = 0x60;
  ASSERT_NO_FATAL_FAILURE(StartLocked(WriteObjectShow()));
  const std::optional<apptest::TBlock> block = apptest::FindBlockBelowRuler(QuietShot(), Ruler);
  ASSERT_TRUE(block.has_value()) << "no command on the object track";
  Block = *block;
  const QPoint body(Block.Left + Block.Length / 2, Block.MidY());
  X->Key(kXK_grave, false, true);
  // The moves come after the key in the X server's order: the rest that follows them is the
  // first one the unlocked timeline answers.
  X->MoveTo(body.x() - 1, body.y());
  X->MoveTo(body.x(), body.y());
  QString seen;
  ASSERT_TRUE(WaitForHint([](const QString& H) { return H.startsWith(QStringLiteral("[Object: ")); }, seen))
      << "Shift + the layout key did not unlock editing: resting on the command, the hint reads \"" << seen.toStdString()
      << "\"";
  X->Click(body.x(), body.y());
  ASSERT_TRUE(apptest::WaitUntil([&] { return Handles(QuietShot()).size() >= 4; }, 30000))
      << "the click did not select the command";
  X->Key(kXK_grave, false, true);
  EXPECT_TRUE(apptest::WaitUntil([&] { return Handles(QuietShot()).empty(); }, 30000))
      << "the second Shift + the layout key left the command selected (editing not locked again)";
  X->Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}


// The area fields' times (drawn in fuchsia) in the bar of Window: one rectangle per field, left
// to right.
std::vector<QRect> AreaFields(const QImage& S, const QRect& Window) {
  const auto fuchsia = [](QRgb P) { return qRed(P) > 180 && qGreen(P) < 90 && qBlue(P) > 180; };
  const QRect r = Window & S.rect();
  std::vector<QRect> fields;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!fuchsia(S.pixel(x, y))) continue;
      // A field's digits stand a few pixels apart; the two fields much further.
      const auto same = [&](const QRect& F) { return x >= F.left() - 12 && x <= F.right() + 12 && y <= F.bottom() + 2; };
      if (auto it = std::find_if(fields.begin(), fields.end(), same); it != fields.end())
        *it |= QRect(x, y, 1, 1);
      else
        fields.push_back(QRect(x, y, 1, 1));
    }
  std::sort(fields.begin(), fields.end(), [](const QRect& A, const QRect& B) { return A.left() < B.left(); });
  return fields;
}

// A project opened with its area marked from 10 s to 14 s: the pointer resting on the area's
// start field, and then on its end field, brings a hint that ends with "Area-Length:" and the 4 s
// between them. The operator then marks another area with Shift and the mouse on the track, 150
// pixels of it: the same rest reads the new length, which the view's scale (the first area's 4 s
// on the ruler's green bar) gives for 150 pixels.
TEST_F(TimelineHints, TheAreaFieldsHintReadsTheMarkedAreasLength) {
  ASSERT_NO_FATAL_FAILURE(
      StartUnlocked(WriteObjectShow(QStringLiteral("Area_Start=%1\r\nArea_Stop=%2\r\n").arg(10 * Sec).arg(14 * Sec))));
  const QRect main = X->MappedWindowRect(kMain);
  std::vector<QRect> fields;
  ASSERT_TRUE(apptest::WaitUntil([&] { return (fields = AreaFields(QuietShot(), main)).size() == 2; }, 30000))
      << "the area fields show " << fields.size() << " times";
  const QString label = QStringLiteral("\nArea-Length: ");
  // Each rest follows a move from beside the field: a hint comes for a resting pointer.
  const auto restOn = [&](const QRect& Field, int64_t Wanted, QString& Seen) {
    X->MoveTo(Field.center().x() - 3, Field.center().y());
    X->MoveTo(Field.center().x(), Field.center().y());
    return WaitForHint([&](const QString& H) { return TimeAfter(H, label) == Wanted; }, Seen);
  };
  QString seen;
  for (const char* field : {"start", "end"})
    EXPECT_TRUE(restOn(fields[field[0] == 's' ? 0 : 1], 4000, seen))
        << "resting on the area's " << field << " field, the hint reads \"" << seen.toStdString() << "\"";
  // The ruler's green bar holds the marked area: its width is 4 s.
  int barLeft = -1, barRight = -1;
  const QImage screen = QuietShot();
  for (int y = std::max(0, Ruler.Bottom - 40); y <= Ruler.Bottom && barLeft < 0; ++y)
    for (int x = Ruler.LocatorX; x < screen.width(); ++x) {
      const QRgb p = screen.pixel(x, y);
      if (qGreen(p) > 150 && qRed(p) < 130 && qBlue(p) < 70) {
        if (barLeft < 0) barLeft = x;
        barRight = x;
      }
    }
  ASSERT_GT(barRight - barLeft, 20) << "no green area bar on the ruler";
  const double msPerPixel = 4000.0 / (barRight - barLeft + 1);
  // Shift and the left button drag a new area right of the command, on its track.
  const std::optional<apptest::TBlock> block = apptest::FindBlockBelowRuler(screen, Ruler);
  ASSERT_TRUE(block.has_value()) << "no command on the object track";
  const QPoint from(block->Right() + 40, block->MidY());
  ASSERT_LT(from.x() + 150, Ruler.Marks.back()) << "no room right of the command";
  X->MoveTo(from.x(), from.y());
  X->Hold(0xffe1, true);  // Shift_L
  X->LeftButton(true);
  for (int dx = 10; dx <= 150; dx += 10) X->MoveTo(from.x() + dx, from.y());
  X->LeftButton(false);
  X->Hold(0xffe1, false);
  const auto near = [&](const QString& H) {
    const int64_t l = TimeAfter(H, label);
    return l > 0 && std::abs(double(l) - 150 * msPerPixel) <= 3 * msPerPixel;
  };
  const QRect start = fields[0];
  X->MoveTo(start.center().x() - 3, start.center().y());
  X->MoveTo(start.center().x(), start.center().y());
  EXPECT_TRUE(WaitForHint(near, seen)) << "after marking 150 pixels (" << 150 * msPerPixel
                                       << " ms) the start field's hint reads \"" << seen.toStdString() << "\"";
  X->Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

}  // namespace
