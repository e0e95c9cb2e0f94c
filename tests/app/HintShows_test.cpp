// A control's hint as the operator meets it: the real program under Xvfb, the pointer resting on
// the Start button, brings up the program's own hint window (found by its window name) beside the
// cursor with the text drawn in it, and it goes once the pointer moves after the full text's 2 s.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>
#include <QToolButton>

namespace {

const QString kHintWindow = QStringLiteral("FormHintText");

// The Start button's centre in the main window, as the program lays its tool bar out.
QPoint StartButtonPlace() {
  QPoint at(-1, -1);
  apptest::WithBuiltMainWindow([&](TFormMehrspurEditor& Window) {
    for (QToolButton* b : Window.findChildren<QToolButton*>())
      if (b->defaultAction() == Window.Action_Playback_Start) at = b->mapTo(&Window, b->rect().center());
  });
  return at;
}

// Text on the hint's base: the window holds both dark (the letters) and light pixels.
bool HoldsText(const QImage& Screen, QRect Window) {
  bool dark = false, light = false;
  Window = Window.intersected(Screen.rect());
  for (int y = Window.top(); y <= Window.bottom(); ++y)
    for (int x = Window.left(); x <= Window.right(); ++x) {
      const int g = qGray(Screen.pixel(x, y));
      dark = dark || g < 100;
      light = light || g > 160;
    }
  return dark && light;
}

class HintShows : public apptest::TXvfbProgram {};

TEST_F(HintShows, TheMouseRestingOnStartBringsTheHintWindowAndAMoveAfterTheFullTextTakesItAway) {
  const QPoint start = StartButtonPlace();
  ASSERT_GE(start.x(), 0) << "the main window has no Start button";
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  apptest::MoveLANWindowsBelowMenuBar(input);
  QRect main;
  QDeadlineTimer mapped(30000);
  while ((main = input.MappedWindowRect(QStringLiteral("lumaVISO"))).isEmpty() && !mapped.hasExpired())
    QThread::msleep(100);
  ASSERT_FALSE(main.isEmpty()) << "no main window";
  // Hints come for the active window, as the operator's click makes it (no window manager here).
  ASSERT_TRUE(input.FocusWindow(QStringLiteral("lumaVISO")));
  // An empty spot of the project area (no control there has a hint). A move before the full
  // text's 2 s at rest only postpones the hint; the pointer rests that long (with the idle
  // steps' margin: the span is the behaviour checked), then one move takes the window away.
  const QPoint away(main.left() + 100, main.top() + 200);
  int moves = 0;
  const auto restThenMoveAway = [&] {
    QThread::msleep(4000);
    input.MoveTo(away.x() + ++moves % 2, away.y());
    return apptest::WaitUntil([&] { return input.MappedWindowRect(kHintWindow).isEmpty(); }, 20000);
  };
  // Once the program runs it greets with a first hint beside the pointer; it goes first.
  input.MoveTo(away.x(), away.y());
  QRect greeting;
  QDeadlineTimer greeted(20000);
  while ((greeting = input.MappedWindowRect(kHintWindow)).isEmpty() && !greeted.hasExpired()) QThread::msleep(100);
  if (!greeting.isEmpty()) ASSERT_TRUE(restThenMoveAway()) << "the first hint stayed after the pointer moved";

  const QPoint cursor = main.topLeft() + start;
  input.MoveTo(cursor.x() - 2, cursor.y());
  QThread::msleep(100);
  input.MoveTo(cursor.x(), cursor.y());
  QRect hint;
  bool text = false;
  QDeadlineTimer shown(20000);
  while (!shown.hasExpired()) {
    hint = input.MappedWindowRect(kHintWindow);
    if (!hint.isEmpty() && hint.adjusted(-60, -60, 60, 60).contains(cursor) && (text = HoldsText(Shot(), hint))) break;
    QThread::msleep(100);
  }
  ASSERT_FALSE(hint.isEmpty()) << "no hint window came up";
  EXPECT_TRUE(hint.adjusted(-60, -60, 60, 60).contains(cursor)) << "the hint window is not beside the cursor";
  EXPECT_FALSE(hint.contains(cursor)) << "the hint covers the pointer";
  EXPECT_TRUE(text) << "the hint window shows no readable text";
  // Start's hint is a sentence, longer than the greeting.
  if (!greeting.isEmpty()) EXPECT_GT(hint.width(), greeting.width()) << "the window does not hold Start's hint";

  EXPECT_TRUE(restThenMoveAway()) << "the hint window stayed after the pointer moved away";
}

}  // namespace
