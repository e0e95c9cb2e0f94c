// Ctrl and the key left of "1" (grave on the X server's US layout) make the standard arrangement
// in the running program: the main window and "Tools", moved and sized by hand, go back to their
// places (the main window over the left 60 % of the screen, "Tools" in the lower right).

#include "WindowStackSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned long kXK_grave = 0x60;
const QString kMain = QStringLiteral("Active: [");
const QString kTools = QStringLiteral("Tools");

class LayoutKeyArranges : public apptest::TStackedProgram {};

TEST_F(LayoutKeyArranges, CtrlAndTheKeyLeftOfOneMakeTheStandardArrangement) {
  ASSERT_NO_FATAL_FAILURE(StartMinuteShow());
  apptest::TXvfbInput& input = *Input;
  apptest::TXWindowStack& stack = *Stack;
  const int toolsTop = qRound(Display.height() * 0.4);
  const QRect mainPlace(0, 0, qRound(Display.width() * 0.6), Display.height());
  const QRect toolsPlace(mainPlace.right() + 1, toolsTop, Display.width() - mainPlace.width(), Display.height() - toolsTop);
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.Area(kMain, true) == mainPlace && stack.Area(kTools) == toolsPlace; }, 60000))
      << "the program did not start in the standard arrangement: " << stack.Describe().toStdString();

  // Moved and sized by hand (without a window manager the client's request is final).
  input.MoveWindow(kMain, 200, 150);
  input.ResizeWindow(kMain, 600, 500);
  input.MoveWindow(kTools, 20, 600);
  ASSERT_TRUE(apptest::WaitUntil(
      [&] { return stack.Area(kMain, true) == QRect(200, 150, 600, 500) && stack.Area(kTools).topLeft() == QPoint(20, 600); },
      30000))
      << stack.Describe().toStdString();
  stack.Focus(kMain, true);
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.FocusedTitle().startsWith(kMain); }, 30000)) << stack.Describe().toStdString();
  input.Key(kXK_grave, true);
  EXPECT_TRUE(apptest::WaitUntil([&] { return stack.Area(kMain, true) == mainPlace && stack.Area(kTools) == toolsPlace; }, 30000))
      << "Ctrl + the layout key left the windows at " << stack.Describe().toStdString();
  input.Disconnect();
  stack.Disconnect();
  Terminate();
}

}  // namespace
