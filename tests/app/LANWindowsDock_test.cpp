// The LAN-group windows are tool windows like the others: the real program under Xvfb arranges
// "ORV-NET Server" and "ORV-NET Client" as pages of "Tools" (no window of their own standing over
// the main window), and F8 brings Tools forward with them, within the screen. Faults guarded: both
// windows floated as plain windows that kept every main-window key (F8, F2, Ins, ...) to
// themselves; the server's preset editor as a page pushed Tools past the screen's edges.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QThread>

namespace {

constexpr unsigned long kXK_F8 = 0xFFC5;
const QString kMain = QStringLiteral("lumaVISO");

class LANWindowsDock : public apptest::TXvfbProgram {};

TEST_F(LANWindowsDock, TheyArePagesOfToolsAndF8BringsThemForward) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
  {
    // Closed again before the X server ends: Xlib ends a process whose server goes away.
    const apptest::TNoLeakCheck quiet;
    apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(x) << "no X connection (libX11, libXtst)";
    ASSERT_TRUE(apptest::WaitUntil([&] { return x.MappedWindowRect(kMain).isValid(); }, 20000)) << "no main window";
    QThread::msleep(2000);  // they used to appear a moment after the main window
    for (const QString& w : {QStringLiteral("ORV-NET Server"), QStringLiteral("ORV-NET Client")})
      EXPECT_FALSE(x.MappedWindowRect(w).isValid()) << w.toStdString() << " floats instead of sitting in Tools";
    ASSERT_TRUE(apptest::FocusGoesTo(x, kMain));
    x.Press(kXK_F8);
    EXPECT_TRUE(apptest::WaitUntil([&] { return x.FocusedTitle() == QStringLiteral("Tools"); }, 20000))
        << "F8 did not bring Tools forward; focus on [" << x.FocusedTitle().toStdString() << "]";
    // With the server's preset editor among its pages Tools still fits the screen (the large
    // pages scroll inside it).
    const QRect screen(0, 0, 1280, 1024);
    const QRect tools = x.MappedWindowRect(QStringLiteral("Tools"));
    EXPECT_TRUE(screen.contains(tools)) << "Tools at " << tools.x() << "," << tools.y() << " " << tools.width() << "x"
                                        << tools.height() << " reaches past the 1280x1024 screen";
    x.Disconnect();
  }
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

}  // namespace
