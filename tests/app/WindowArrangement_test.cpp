// The window arrangements as the operator uses them: the real program under Xvfb, F8 bringing
// "Tools" forward (its "Log" sits in it as a tab, no window of its own) and putting it away again,
// Ctrl+Shift+1 saving slot 1 as "Stage", and on the next start Ctrl+1 putting the moved main
// window back. Faults guarded: the Tools window, its tabs and the user slots existed only in
// the window manager's unit tests, and F8 pressed in Tools reached no action.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRect>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using apptest::WaitForText;

constexpr unsigned long kXK_F5 = 0xFFC2, kXK_F6 = 0xFFC3, kXK_F8 = 0xFFC5, kXK_Return = 0xFF0D;
const QString kMain = QStringLiteral("lumaVISO");

// Polls until Done holds (a busy host maps windows late).
bool WaitFor(const std::function<bool()>& Done, int TimeoutMs = 20000) {
  QDeadlineTimer deadline(TimeoutMs);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(100);
  }
  return true;
}

class WindowArrangement : public apptest::TXvfbProgram {
 protected:
  void Start() {
    ASSERT_NO_FATAL_FAILURE(StartProgram({}));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
  }
  void Type(apptest::TXvfbInput& X, const char* Text) {
    for (const char* c = Text; *c; ++c) {
      const bool upper = *c >= 'A' && *c <= 'Z';
      X.Key(static_cast<unsigned long>(upper ? *c - 'A' + 'a' : *c), false, upper);
    }
  }
};

TEST_F(WindowArrangement, F8BringsToolsForwardAndSlotOneComesBackOnTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QRect saved;
  {
    // Closed again before the X server ends: Xlib ends a process whose server goes away.
    const apptest::TNoLeakCheck quiet;
    apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(x) << "no X connection (libX11, libXtst)";
    ASSERT_TRUE(WaitFor([&] { return x.MappedWindowRect(kMain).isValid(); })) << "no main window";
    ASSERT_TRUE(apptest::FocusGoesTo(x, kMain));
    x.Press(kXK_F8);
    EXPECT_TRUE(WaitFor([&] { return x.FocusedTitle() == QStringLiteral("Tools"); }))
        << "F8 did not bring Tools forward; focus on [" << x.FocusedTitle().toStdString() << "]";
    EXPECT_TRUE(x.MappedWindowRect(QStringLiteral("Tools")).isValid());
    EXPECT_FALSE(x.MappedWindowRect(QStringLiteral("Log")).isValid()) << "the log floats instead of sitting in Tools";
    // In front, F8 puts it away (without a window manager it stays mapped) and the focus goes on.
    x.Press(kXK_F8);
    EXPECT_TRUE(WaitFor([&] { return x.FocusedTitle() != QStringLiteral("Tools"); }))
        << "F8 on Tools in front kept the focus there";

    ASSERT_TRUE(x.FocusWindow(kMain));
    // The slot keeps the place the window has settled at (a busy host places it late).
    ASSERT_TRUE(WaitFor([&] {
      const QRect before = x.MappedWindowRect(kMain);
      QThread::msleep(500);
      return before.isValid() && before == x.MappedWindowRect(kMain);
    }));
    saved = x.MappedWindowRect(kMain);
    x.Key('1', true, true);
    ASSERT_TRUE(WaitFor([&] { return x.MappedWindowRect(QStringLiteral("Saving window-arrangement")).isValid(); }))
        << "no name prompt for slot 1";
    ASSERT_TRUE(apptest::FocusGoesTo(x, QStringLiteral("Saving window-arrangement")));
    x.Key('a', true);
    Type(x, "Stage");
    x.Press(kXK_Return);
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("ORV windowmanager: Saving window positions(1) OK")));
    x.Disconnect();
  }
  ASSERT_NO_FATAL_FAILURE(Terminate());
  // The next start's lines alone.
  QFile::remove(LogFile());

  ASSERT_NO_FATAL_FAILURE(Start());
  {
    const apptest::TNoLeakCheck quiet;
    apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(x);
    ASSERT_TRUE(WaitFor([&] { return x.MappedWindowRect(kMain).isValid(); }));
    const QPoint away = saved.topLeft() + QPoint(150, 120);
    ASSERT_TRUE(x.MoveWindow(kMain, away.x(), away.y()));
    ASSERT_TRUE(WaitFor([&] { return x.MappedWindowRect(kMain).topLeft() == away; })) << "the main window did not move";
    // Still there a moment later: nothing but Ctrl+1 puts it back.
    QThread::msleep(1000);
    ASSERT_EQ(x.MappedWindowRect(kMain).topLeft(), away);
    ASSERT_TRUE(apptest::FocusGoesTo(x, kMain));
    x.Key('1', true);
    const auto near = [&] {
      const QRect r = x.MappedWindowRect(kMain);
      // The place only: the window's minimum width follows its toolbar and may outgrow the slot's.
      return r.isValid() && std::abs(r.left() - saved.left()) <= 2 && std::abs(r.top() - saved.top()) <= 2;
    };
    const auto text = [](const QRect& R) {
      return QStringLiteral("%1,%2 %3x%4").arg(R.left()).arg(R.top()).arg(R.width()).arg(R.height()).toStdString();
    };
    EXPECT_TRUE(WaitFor(near)) << "Ctrl+1 left the main window at " << text(x.MappedWindowRect(kMain)) << ", saved at "
                               << text(saved);
    x.Disconnect();
  }
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

// Ctrl+F6 brings up the control-track commander, F6 the explorer (a page of Tools): both are
// windows of the arrangements; F5 brings the main window back. Faults guarded: neither was a
// managed window, so the keys did nothing; F5 had no key.
TEST_F(WindowArrangement, CtrlF6BringsTheCommanderAndF6TheExplorerInTools) {
  ASSERT_NO_FATAL_FAILURE(Start());
  {
    const apptest::TNoLeakCheck quiet;
    apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(x);
    ASSERT_TRUE(WaitFor([&] { return x.MappedWindowRect(kMain).isValid(); })) << "no main window";
    const QString commander = QStringLiteral("Control-track commander");
    EXPECT_FALSE(x.MappedWindowRect(commander).isValid()) << "the commander shows before its key";
    ASSERT_TRUE(apptest::FocusGoesTo(x, kMain));
    x.Key(kXK_F6, true);
    EXPECT_TRUE(WaitFor([&] { return x.MappedWindowRect(commander).isValid(); })) << "Ctrl+F6 brought no commander";
    ASSERT_TRUE(apptest::FocusGoesTo(x, kMain));
    x.Press(kXK_F6);
    EXPECT_TRUE(WaitFor([&] { return x.FocusedTitle() == QStringLiteral("Tools"); }))
        << "F6 did not bring the explorer's Tools forward; focus on [" << x.FocusedTitle().toStdString() << "]";
    // F5 there brings the main window back (outside presenter mode).
    x.Press(kXK_F5);
    EXPECT_TRUE(WaitFor([&] { return x.FocusedTitle().startsWith(kMain); }))
        << "F5 did not bring the main window forward; focus on [" << x.FocusedTitle().toStdString() << "]";
    x.Disconnect();
  }
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

// The mapped program windows (the hint window aside) and their rectangles, once none has moved
// for half a second.
std::vector<std::pair<QString, QRect>> SettledWindows(apptest::TXvfbInput& X) {
  const auto windows = [&X] {
    std::vector<std::pair<QString, QRect>> out;
    for (const QString& title : X.MappedTitles())
      if (!title.isEmpty() && !title.startsWith(QStringLiteral("FormHintText"))) out.push_back({title, X.MappedWindowRect(title)});
    return out;
  };
  std::vector<std::pair<QString, QRect>> last = windows();
  QDeadlineTimer deadline(30000);
  for (int still = 0; still < 5 && !deadline.hasExpired();) {
    QThread::msleep(100);
    const std::vector<std::pair<QString, QRect>> now = windows();
    still = now == last ? still + 1 : 0;
    last = now;
  }
  return last;
}

std::string Describe(const std::vector<std::pair<QString, QRect>>& Windows) {
  QString out;
  for (const auto& [title, r] : Windows)
    out += QStringLiteral("[%1] %2,%3 %4x%5; ").arg(title).arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
  return out.toStdString();
}

// Each window lies on the screen.
void ExpectInside(const std::vector<std::pair<QString, QRect>>& Windows, QSize Screen) {
  const QRect screen(QPoint(0, 0), Screen);
  for (const auto& [title, rect] : Windows)
    EXPECT_TRUE(screen.contains(rect)) << title.toStdString() << " leaves the screen: " << Describe(Windows);
}

// A first start arranges the main window, Screen and Tools side by side on the screen. Faults
// guarded: the status line's text made the main window wider than a 1280 px screen, so it lay
// under Tools; the Screen window was made after the arrangement and lay over both.
TEST_F(WindowArrangement, TheFirstStartPutsEveryWindowOnTheScreenAndTheMainWindowBesideTools) {
  for (const QSize screen : {QSize(1280, 800), QSize(1400, 1050)}) {
    SCOPED_TRACE(screen.width());
    Display = screen;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("ORV windowmanager: Saving window positions(-1) OK")));
    {
      const apptest::TNoLeakCheck quiet;
      apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
      ASSERT_TRUE(x);
      ASSERT_TRUE(WaitFor([&] { return x.MappedWindowRect(kMain).isValid(); })) << "no main window";
      const std::vector<std::pair<QString, QRect>> windows = SettledWindows(x);
      EXPECT_GE(windows.size(), 3u) << Describe(windows);
      ExpectInside(windows, Display);
      // The Screen window among them: it exists before the arrangement runs.
      EXPECT_TRUE(std::any_of(windows.begin(), windows.end(),
                              [](const auto& W) { return W.first.startsWith(QStringLiteral("Screen")); }))
          << Describe(windows);
      for (size_t i = 0; i < windows.size(); ++i)
        for (size_t j = i + 1; j < windows.size(); ++j)
          EXPECT_FALSE(windows[i].second.intersects(windows[j].second))
              << windows[i].first.toStdString() << " overlaps " << windows[j].first.toStdString() << ": "
              << Describe(windows);
      x.Disconnect();
    }
    ASSERT_NO_FATAL_FAILURE(Terminate());
    // The next screen's start is a first start again: a new home.
    SetUp();
  }
}

TEST_F(WindowArrangement, AnArrangementSavedOnALargerScreenComesBackInsideASmallerOne) {
  Display = QSize(1920, 1080);
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("ORV windowmanager: Saving window positions(-1) OK")));
  ASSERT_NO_FATAL_FAILURE(Terminate());
  QFile::remove(LogFile());

  Display = QSize(1280, 800);
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("ORV windowmanager: Restoring window positions(-1) OK")));
  {
    const apptest::TNoLeakCheck quiet;
    apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(x);
    ASSERT_TRUE(WaitFor([&] { return x.MappedWindowRect(kMain).isValid(); })) << "no main window";
    ExpectInside(SettledWindows(x), Display);
    x.Disconnect();
  }
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

}  // namespace
