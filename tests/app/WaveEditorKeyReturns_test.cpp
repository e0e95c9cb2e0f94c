// F7 under a window manager (twm), as the operator uses it: the wave editor floats as its own
// window and has the keyboard, F7 minimises it; F7 again, pressed in the main window, shows it
// and gives it the keyboard (the X server's focus window is the editor's). Fault guarded: the
// editor came back but the keyboard stayed on the main window.

#include "ProgramTestSupport.h"
#include "WindowStackSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "core/Globale_Definitionen_Settings.h"
#include "playback/Global_StartupManager.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned long kXK_F7 = 0xFFC4;
const QString kEditor = QStringLiteral("WAVE-Editor");
const QString kMain = QStringLiteral("Active: [");

class WaveEditorKeyReturns : public apptest::TStackedProgram {};

TEST_F(WaveEditorKeyReturns, SecondF7ShowsTheMinimisedEditorWithTheKeyboard) {
  if (apptest::TTwm::Program().isEmpty()) GTEST_SKIP() << "twm is not installed (Debian package twm)";
  // The arrangement of an earlier session: the editor floats in the lower left corner, below
  // the main window and left of the Screen window.
  apptest::WriteProgramSettings(Home, [&] {
    GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("Windowmanager-Version"),
                                WindowManagerVersion);
    const QString w = QStringLiteral("WindowSettingsNr-1"), n = QStringLiteral("FormWaveEditor");
    GlobalSettings_WriteBool(w, n + QStringLiteral("Stored"), true);
    GlobalSettings_WriteBool(w, n + QStringLiteral("IsVisible"), true);
    GlobalSettings_WriteInteger(w, n + QStringLiteral("State"), 0);
    GlobalSettings_WriteString(w, n + QStringLiteral("DockedTo"), QString());
    GlobalSettings_WriteFloat(w, n + QStringLiteral("Left"), 0.0);
    GlobalSettings_WriteFloat(w, n + QStringLiteral("Top"), 0.66);
    GlobalSettings_WriteFloat(w, n + QStringLiteral("Width"), 0.33);
    GlobalSettings_WriteFloat(w, n + QStringLiteral("Height"), 0.3);
  });
  ASSERT_NO_FATAL_FAILURE(StartMinuteShow());
  apptest::TXvfbInput& input = *Input;
  apptest::TXWindowStack& stack = *Stack;
  // The pointer on the bare screen, over no window, while twm takes the windows over.
  input.MoveTo(Display.width() - 2, 2);
  apptest::TTwm twm;
  ASSERT_TRUE(twm.Start(Home, XDisplay, XAuthority));
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.Framed(kMain, true) && stack.Framed(kEditor); }, 60000))
      << "twm framed not both windows: " << stack.Describe().toStdString();

  // The editor active: twm gives the keyboard to the window under the pointer.
  const QRect editor = stack.Area(kEditor);
  input.MoveTo(editor.center().x(), editor.center().y());
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.FocusedTitle() == kEditor; }, 30000)) << stack.Describe().toStdString();
  input.Press(kXK_F7);
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.StackIndex(kEditor) < 0; }, 30000))
      << "F7 did not minimise the active editor; " << stack.Describe().toStdString();

  // The main window takes the keyboard where the editor does not cover it (so twm does not hand
  // the keyboard to the editor when it comes back under the pointer).
  const QRect main = stack.Area(kMain, true);
  const QPoint inMain(main.left() + 40, main.top() + main.height() / 3);
  ASSERT_FALSE(editor.contains(inMain));
  input.MoveTo(inMain.x(), inMain.y());
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.FocusedTitle().startsWith(kMain); }, 30000))
      << stack.Describe().toStdString();
  input.Press(kXK_F7);
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.StackIndex(kEditor) >= 0; }, 30000))
      << "the second F7 did not show the editor; " << stack.Describe().toStdString();
  EXPECT_TRUE(apptest::WaitUntil([&] { return stack.FocusedTitle() == kEditor; }, 30000))
      << "the editor came back without the keyboard; " << stack.Describe().toStdString();
  input.Disconnect();
  stack.Disconnect();
  Terminate();
}

}  // namespace
