// Docking by dragging in the real program under Xvfb: the first tab of "Tools" dragged off the
// container floats its window where it was dropped, the translucent drag window following the
// pointer on the way; that window dragged by its own surface back onto the pages docks again.
// Faults guarded: tool windows docked and floated only through the Windows menu, and nothing
// showed where a dragged window would go.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QSet>
#include <QThread>

#include <functional>

namespace {

using apptest::WaitForText;

constexpr unsigned long kXK_F8 = 0xFFC5;
const QString kMain = QStringLiteral("lumaVISO");
const QString kDragSuffix = QStringLiteral(" (@Tools drag)");

// Polls until Done holds (a busy host maps windows late).
bool WaitFor(const std::function<bool()>& Done, int TimeoutMs = 20000) {
  return apptest::WaitUntil(Done, TimeoutMs);
}

// The pointer moved in small steps with the button held, as a hand drags.
void DragTo(apptest::TXvfbInput& X, QPoint From, QPoint To) {
  constexpr int kSteps = 12;
  for (int i = 1; i <= kSteps; ++i) {
    X.MoveTo(From.x() + (To.x() - From.x()) * i / kSteps, From.y() + (To.y() - From.y()) * i / kSteps);
    QThread::msleep(40);
  }
}

class ToolWindowDocks : public apptest::TXvfbProgram {};

TEST_F(ToolWindowDocks, ATabDraggedOffToolsFloatsAndDraggedBackDocks) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
  {
    // Closed again before the X server ends: Xlib ends a process whose server goes away.
    const apptest::TNoLeakCheck quiet;
    apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(x) << "no X connection (libX11, libXtst)";
    ASSERT_TRUE(WaitFor([&] { return x.MappedWindowRect(kMain).isValid(); })) << "no main window";
    ASSERT_TRUE(apptest::FocusGoesTo(x, kMain));
    x.Press(kXK_F8);
    ASSERT_TRUE(WaitFor([&] { return x.MappedWindowRect(QStringLiteral("Tools")).isValid(); }))
        << "no Tools window";
    // Settled (a busy host places windows late).
    ASSERT_TRUE(WaitFor([&] {
      const QRect before = x.MappedWindowRect(QStringLiteral("Tools"));
      QThread::msleep(500);
      return before == x.MappedWindowRect(QStringLiteral("Tools"));
    }));
    const QRect tools = x.MappedWindowRect(QStringLiteral("Tools"));
    const QPoint firstTab = tools.topLeft() + QPoint(24, 10);
    // The click makes the first tab the active page: taken once the Tools window shows it and
    // holds still. The program lets a page's undocking drag start a second after a page change
    // only: the pause outlasts that rule.
    x.Click(firstTab.x(), firstTab.y());
    apptest::StillShot([this] { return Shot(); }, tools);
    QThread::msleep(1100);
    const QStringList before = x.MappedTitles();

    x.MoveTo(firstTab.x(), firstTab.y());
    x.LeftButton(true);
    const QPoint away(tools.left() - 420, tools.top() - 200);
    DragTo(x, firstTab, away);
    QString dragTitle;
    ASSERT_TRUE(WaitFor(
        [&] {
          for (const QString& t : x.MappedTitles())
            if (t.endsWith(kDragSuffix)) dragTitle = t;
          return !dragTitle.isEmpty();
        },
        5000))
        << "no drag window while dragging the tab; mapped: " << x.MappedTitles().join(", ").toStdString();
    const QRect image = x.MappedWindowRect(dragTitle);
    DragTo(x, away, away + QPoint(-60, 40));
    ASSERT_TRUE(WaitFor(
        [&] { return x.MappedWindowRect(dragTitle).topLeft() == image.topLeft() + QPoint(-60, 40); }, 5000))
        << "the drag window did not follow the pointer";
    const QPoint drop = away + QPoint(-60, 40);
    // The window floats where the drag window stands at the drop.
    const QRect last = x.MappedWindowRect(dragTitle);
    x.LeftButton(false);

    const QString caption = dragTitle.chopped(kDragSuffix.size());
    ASSERT_FALSE(before.contains(caption)) << caption.toStdString() << " floated before the drag";
    ASSERT_TRUE(WaitFor([&] { return x.MappedWindowRect(caption).isValid(); }))
        << "[" << caption.toStdString()
        << "] did not float; mapped: " << x.MappedTitles().join(", ").toStdString();
    EXPECT_TRUE(WaitFor([&] { return !x.MappedWindowRect(dragTitle).isValid(); }, 5000))
        << "the drag window stayed";
    // Mapped first at the origin, then placed: the place is read once it holds.
    WaitFor([&] {
      const QRect r = x.MappedWindowRect(caption);
      QThread::msleep(300);
      return r.topLeft() != QPoint(0, 0) && r == x.MappedWindowRect(caption);
    });
    const QRect floating = x.MappedWindowRect(caption);
    EXPECT_LE((floating.topLeft() - last.topLeft()).manhattanLength(), 40)
        << "floated at " << floating.x() << "," << floating.y() << " for a drag window at " << last.x() << ","
        << last.y() << " (pointer at " << drop.x() << "," << drop.y() << ")";

    // Back by its own surface (the layout's margin, which no control takes) onto the pages, once
    // the program's second between two dock drags has passed (the pause outlasts that rule).
    QThread::msleep(1200);
    const QPoint grip = floating.topLeft() + QPoint(3, 3);
    x.MoveTo(grip.x(), grip.y());
    x.LeftButton(true);
    const QPoint pages = tools.center();
    DragTo(x, grip, pages);
    QThread::msleep(200);
    x.LeftButton(false);
    EXPECT_TRUE(WaitFor([&] { return !x.MappedWindowRect(caption).isValid(); }))
        << "[" << caption.toStdString() << "] still floats after the drop onto Tools";
    EXPECT_TRUE(x.MappedWindowRect(QStringLiteral("Tools")).isValid());
    x.Disconnect();
  }
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

}  // namespace
