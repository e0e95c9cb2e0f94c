// A control's hint as the operator meets it: the real program under Xvfb, the pointer resting on
// the Start button, brings up the program's own hint window beside the cursor (Qt's tooltips are
// swallowed), and it goes again after the pointer has moved away.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The Start button's centre in the main window, as the program lays its tool bar out.
QPoint StartButtonPlace() {
  QPoint at(-1, -1);
  apptest::WithBuiltMainWindow([&](TFormMehrspurEditor& Window) {
    for (QToolButton* b : Window.findChildren<QToolButton*>())
      if (b->defaultAction() == Window.Action_Playback_Start) at = b->mapTo(&Window, b->rect().center());
  });
  return at;
}

// A mapped window that was not there before, near Cursor.
std::optional<QRect> NewWindowNear(const std::vector<QRect>& Before, const std::vector<QRect>& Now, QPoint Cursor) {
  for (const QRect& r : Now) {
    if (std::find(Before.begin(), Before.end(), r) != Before.end()) continue;
    if (r.width() > 4 && r.height() > 4 && r.adjusted(-120, -120, 120, 120).contains(Cursor)) return r;
  }
  return std::nullopt;
}

class HintShows : public apptest::TXvfbProgram {};

TEST_F(HintShows, TheMouseRestingOnStartBringsTheHintWindowAndMovingAwayTakesItAway) {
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
  // The pointer away from every control first, then the windows as they stand.
  input.MoveTo(main.right() - 5, main.bottom() - 5);
  QThread::msleep(1500);
  const std::vector<QRect> before = input.MappedWindowRects();
  const QPoint cursor = main.topLeft() + start;
  input.MoveTo(cursor.x() - 2, cursor.y());
  QThread::msleep(100);
  input.MoveTo(cursor.x(), cursor.y());
  std::optional<QRect> hint;
  QDeadlineTimer shown(15000);
  while (!(hint = NewWindowNear(before, input.MappedWindowRects(), cursor)) && !shown.hasExpired()) QThread::msleep(100);
  ASSERT_TRUE(hint.has_value()) << "no hint window came up beside the cursor";
  EXPECT_FALSE(hint->contains(cursor)) << "the hint covers the pointer";
  // The full text has its 2 s at rest (more on a loaded host: the idle steps lay it out); then a
  // move away takes the window away.
  QThread::msleep(8000);
  input.MoveTo(main.right() - 5, main.bottom() - 5);
  QDeadlineTimer gone(20000);
  bool hidden = false;
  while (!(hidden = !NewWindowNear(before, input.MappedWindowRects(), cursor).has_value()) && !gone.hasExpired())
    QThread::msleep(100);
  EXPECT_TRUE(hidden) << "the hint window stayed after the pointer left";
}

}  // namespace
