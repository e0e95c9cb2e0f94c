// The Screen window's multi-head and colour buttons as the operator uses them: the real program
// under Xvfb in windowed multi-head mode on a fresh presets folder (the two-head soft-edge
// preset). From the caption bar at the window's top-right corner, "C" opens the settings dialog,
// the "ò" next to the heads button pops up the presets, "S" ends the windowed simulation and
// "  Multi  " switches multi-head off: both settings read off after the program ended (both were
// on before: the check's floor).

#include "PresetEditorSupport.h"
#include "ProgramTestSupport.h"
#include "XvfbSupport.h"

#include "core/Globale_Definitionen_Settings.h"
#include "render/core/QMT_FormLumaVISOOutput.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QThread>
#include <QToolButton>

namespace {

const QString kSection = QStringLiteral("LumaVISO_Manager");

// Where a caption button stands (the bar keeps to the window's top-right corner): its centre as
// (distance from the bar's right edge, y), learnt from a Screen window built here showing "All",
// as the program's does with no heads chosen.
QPoint FromTopRight(QToolButton* TFormLumaVISOOutput::*Button) {
  TFormLumaVISOOutput w(nullptr);
  w.QMTSpeedButton_HeadNrOfMultiheadToSim->setText(QStringLiteral("All"));
  w.CaptionButtons->adjustSize();
  const QPoint c = (w.*Button)->geometry().center();
  return {w.CaptionButtons->width() - c.x(), c.y()};
}

class ScreenButtons : public apptest::TXvfbProgram {
 protected:
  // Clicks the button at Place in the caption bar once the bar shows over it, then waits for Done.
  template <class TDone>
  bool ClickWhenShown(apptest::TXvfbInput& Input, QPoint Place, TDone&& Done) {
    const QRect out = apptest::MoveWindowAndWait(Input, QStringLiteral("Screen"), 0, 380);
    if (out.topLeft() != QPoint(0, 380)) {
      ADD_FAILURE() << "the Screen window did not move below the menu bar";
      return false;
    }
    Clicked = QPoint(out.left() + out.width() - Place.x(), out.top() + Place.y());
    if (!apptest::CaptionBarShown(Input, Clicked)) {
      ADD_FAILURE() << "the pointer at the top-right corner showed no caption bar";
      return false;
    }
    LogAtClick = apptest::ReadUtf16(LogFile()).size();
    Input.Click(Clicked.x(), Clicked.y());
    return apptest::WaitUntil(Done, 30000);
  }
  // The log since the last click.
  QString LogSinceClick() { return apptest::ReadUtf16(LogFile()).mid(LogAtClick); }
  // A menu popped up at the last click (a tool tip comes below the pointer, not at it).
  bool MenuAtClick(apptest::TXvfbInput& Input) {
    for (const QRect& r : Input.MappedPopupRects())
      if (r.height() > 40 && (r.topLeft() - Clicked).manhattanLength() <= 4) return true;
    return false;
  }
  QPoint Clicked;
  qsizetype LogAtClick = 0;
};

TEST_F(ScreenButtons, ColourPresetsSimulationAndMultiButtonsAct) {
  const QPoint colour = FromTopRight(&TFormLumaVISOOutput::QMTSpeedButton_ScreenSettingsDialog);
  const QPoint presets = FromTopRight(&TFormLumaVISOOutput::QMTSpeedButton_Select_MultiheadMode);
  const QPoint simulate = FromTopRight(&TFormLumaVISOOutput::QMTSpeedButton_SimulateMultiheadInWindowedMode);
  const QPoint multi = FromTopRight(&TFormLumaVISOOutput::QMTSpeedButton_EnableMultiheadMode);
  apptest::WriteMultiheadProgramSettings(Home);
  // The bar goes with the cursor, which hides 2 s after the last move: a loaded host that takes
  // longer to see the bar drawn would click after it went.
  apptest::WriteProgramSettings(Home, [] {
    GlobalSettings_WriteInteger(QStringLiteral("LumaVISO_Manager"), QStringLiteral("MouseHidingDelay"), 600000);
  });
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[1]")));
  const QString settings = Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Configuration/");
  {
    apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(input) << "no XTest connection to the program's X server";
    apptest::MoveLANWindowsBelowMenuBar(input);

    const QString dialog = QStringLiteral("Global settings");
    EXPECT_TRUE(ClickWhenShown(input, colour, [&] { return !input.MappedWindowRect(dialog).isEmpty(); }))
        << "\"C\" opened no settings dialog";
    // "OK" stands at the dialog's bottom right.
    const QRect settingsDialog = input.MappedWindowRect(dialog);
    input.Click(settingsDialog.right() - 42, settingsDialog.bottom() - 32);
    for (QDeadlineTimer d(30000); !d.hasExpired() && !input.MappedWindowRect(dialog).isEmpty();) QThread::msleep(100);
    ASSERT_TRUE(input.MappedWindowRect(dialog).isEmpty()) << "the settings dialog stayed open";

    // The presets' popup: the preset items, then the simulation and the preset manager. A click
    // beside it (on the picture) closes it.
    EXPECT_TRUE(ClickWhenShown(input, presets, [&] { return MenuAtClick(input); }))
        << "the presets button popped up no menu";
    const QRect out = input.MappedWindowRect(QStringLiteral("Screen"));
    input.Click(out.left() + 20, out.bottom() - 20);
    EXPECT_TRUE(apptest::WaitUntil([&] { return !MenuAtClick(input); }, 30000)) << "the presets' menu stayed open";
    ASSERT_FALSE(MenuAtClick(input));

    // Each click is seen in the log's next layout: without the simulation one head in the window,
    // then multi-head off.
    const QString head0 = QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[0]");
    const QString head1 = QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[1]");
    EXPECT_TRUE(ClickWhenShown(input, simulate, [&] {
      const QString log = LogSinceClick();
      return log.contains(head0) && !log.contains(head1);
    })) << "\"S\" left the simulated heads";
    EXPECT_TRUE(ClickWhenShown(input, multi, [&] { return LogSinceClick().contains(head0); }))
        << "\"  Multi  \" changed no layout";
    input.Disconnect();
  }
  Terminate();

  SetGlobalSettingsFolder(settings, QStringLiteral("lumaVISO_server"));
  EXPECT_FALSE(GlobalSettings_ReadBool(kSection, QStringLiteral("WindowedMultihead"), true));
  EXPECT_FALSE(GlobalSettings_ReadBool(kSection, QStringLiteral("UseMultihead"), true));
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
}

}  // namespace
