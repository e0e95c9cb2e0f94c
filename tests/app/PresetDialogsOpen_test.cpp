// The multi-head preset dialogs as the operator reaches them: the real program under Xvfb in
// multi-head mode on a fresh presets folder (the two-head soft-edge preset). The Screen menu's
// "Heads to show: all ..." and "Manage presets..." each open their dialog, as the Screen window's
// " All " does; a head count typed
// into the preset editor reaches the output at its next idle step (the layout places a third
// head); four heads fit the head list's width. Faults guarded: the entries and the button opened
// nothing, the editor's edits stayed in the dialog, and the head list always scrolled sideways.

#include "PresetEditorSupport.h"
#include "ProgramTestSupport.h"
#include "XvfbSupport.h"

#include "render/core/QMT_FormLumaVISOOutput.h"

#include <gtest/gtest.h>

#include <QToolButton>

#include <string>

namespace {

using apptest::ReadUtf16;

class PresetDialogsOpen : public apptest::TXvfbProgram {
 protected:
  void StartMultihead() {
    apptest::WriteMultiheadProgramSettings(Home);
    // The Screen window's caption bar goes with the cursor, which would hide 2 s after the
    // pointer's last move: a loaded host could click after it went.
    apptest::WriteProgramSettings(Home, [] {
      GlobalSettings_WriteInteger(QStringLiteral("LumaVISO_Manager"), QStringLiteral("MouseHidingDelay"), 600000);
    });
    ASSERT_NO_FATAL_FAILURE(StartProgram({}));
    ASSERT_TRUE(
        apptest::WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
    ASSERT_TRUE(
        apptest::WaitForText(LogFile(), QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[1]")));
  }

  // The preset editor opened from the Screen menu (Dialog), Count typed into its head count on the
  // "Settings" page: all selected, the digit, then Tab; true once the output has placed head Count - 1.
  bool TypeHeadCount(apptest::TXvfbInput& Input, const std::function<QImage()>& Shot,
                     const apptest::TPresetEditorPlaces& Places, char Count, QRect& Dialog) {
    bool menuRead = false;
    Dialog = apptest::OpenPresetEditor(Input, Shot, menuRead);
    EXPECT_TRUE(menuRead) << "the Screen menu could not be read from the screen";
    EXPECT_FALSE(Dialog.isEmpty()) << "Manage presets... opened no settings dialog";
    EXPECT_EQ(Dialog.size(), apptest::kPresetDialogSize) << "the settings dialog did not take its stored size";
    if (!menuRead || Dialog.size() != apptest::kPresetDialogSize) return false;
    apptest::StillShot(Shot, Dialog);
    Input.Click(Dialog.left() + Places.SettingsTab.x(), Dialog.top() + Places.SettingsTab.y());
    apptest::StillShot(Shot, Dialog);
    // The click gives the field the focus inside the dialog; the keys go once the X server
    // reports the keyboard in the dialog's window.
    Input.Click(Dialog.left() + Places.HeadCount.x(), Dialog.top() + Places.HeadCount.y());
    const testing::AssertionResult focused = apptest::FocusGoesTo(Input, QStringLiteral("Global settings"));
    EXPECT_TRUE(focused);
    if (!focused) return false;
    Input.Key('a', true);
    Input.Press(Count);
    Input.Press(0xff09);
    const QString head = QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[%1]").arg(Count - '1');
    const bool reached = apptest::WaitForText(LogFile(), head, 30000);
    EXPECT_TRUE(reached) << "the typed head count did not reach the output";
    return reached;
  }
};

struct TEntryCase {
  const char* Name;
  const char* Entry;
  const char* Title;
  bool Modal;
};

class PresetDialogEntry : public PresetDialogsOpen, public testing::WithParamInterface<TEntryCase> {};

TEST_P(PresetDialogEntry, TheScreenMenuEntryOpensItsDialog) {
  ASSERT_NO_FATAL_FAILURE(StartMultihead());
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  bool menuRead = false;
  const QRect w = apptest::OpenScreenMenuEntry(
      input, [this] { return Shot(); }, QLatin1String(GetParam().Entry), QLatin1String(GetParam().Title), menuRead);
  ASSERT_TRUE(menuRead) << "the Screen menu could not be read from the screen";
  EXPECT_FALSE(w.isEmpty()) << GetParam().Entry << " opened no \"" << GetParam().Title << "\"";
  // A modal dialog is closed as the operator does before the program ends: its "OK" fills the
  // bottom row (the program closing under a modal dialog is not what this test looks at).
  if (GetParam().Modal && !w.isEmpty()) {
    input.Click(w.center().x(), w.bottom() - 22);
    for (QDeadlineTimer d(10000);
         !d.hasExpired() && !input.MappedWindowRect(QLatin1String(GetParam().Title)).isEmpty();)
      QThread::msleep(100);
    EXPECT_TRUE(input.MappedWindowRect(QLatin1String(GetParam().Title)).isEmpty()) << "OK did not close it";
  }
  input.Disconnect();
  Terminate();
}

const TEntryCase kEntries[] = {
    {"HeadsToShow", "Action_Multihead_HeadsToShow", "Select heads to show", true},
    {"ManagePresets", "Action_lumaVISO_Managepresets", "Global settings", false},
};
INSTANTIATE_TEST_SUITE_P(Entries, PresetDialogEntry, testing::ValuesIn(kEntries),
                         [](const testing::TestParamInfo<TEntryCase>& I) {
                           return std::string(I.param.Name);
                         });

// Where the Screen window's " All " button stands in its caption bar (which the window keeps at
// its top-right corner): its centre as (distance from the bar's right edge, y), learnt from a
// Screen window built here showing "All", as the program's does with no heads chosen.
QPoint AllButtonFromTopRight() {
  TFormLumaVISOOutput w(nullptr);
  w.QMTSpeedButton_HeadNrOfMultiheadToSim->setText(QStringLiteral("All"));
  w.CaptionButtons->adjustSize();
  const QPoint c = w.QMTSpeedButton_HeadNrOfMultiheadToSim->geometry().center();
  return {w.CaptionButtons->width() - c.x(), c.y()};
}

TEST_F(PresetDialogsOpen, TheScreenWindowsAllButtonOpensTheHeadsToShowDialog) {
  const QPoint all = AllButtonFromTopRight();
  ASSERT_NO_FATAL_FAILURE(StartMultihead());
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  apptest::MoveLANWindowsBelowMenuBar(input);
  const QString title = QStringLiteral("Select heads to show");
  const QRect out = apptest::MoveWindowAndWait(input, QStringLiteral("Screen"), 0, 380);
  ASSERT_EQ(out.topLeft(), QPoint(0, 380)) << "the Screen window did not move below the menu bar";
  const QPoint button(out.left() + out.width() - all.x(), out.top() + all.y());
  ASSERT_TRUE(apptest::CaptionBarShown(input, button)) << "the pointer at the top-right corner showed no caption bar";
  input.Click(button.x(), button.y());
  const QRect dialog = apptest::WaitForWindow(input, title, 30000);
  ASSERT_FALSE(dialog.isEmpty()) << "the Screen window's \" All \" opened no heads-to-show dialog";
  input.Click(dialog.center().x(), dialog.bottom() - 22);  // "OK", before the program ends
  for (QDeadlineTimer d(10000); !d.hasExpired() && !input.MappedWindowRect(title).isEmpty();)
    QThread::msleep(100);
  EXPECT_TRUE(input.MappedWindowRect(title).isEmpty()) << "OK did not close it";
  input.Disconnect();
  Terminate();
}

TEST_F(PresetDialogsOpen, AHeadCountTypedInThePresetEditorReachesTheOutput) {
  const apptest::TPresetEditorPlaces places = apptest::PresetEditorPlaces();
  ASSERT_FALSE(places.HeadCount.isNull());
  ASSERT_NO_FATAL_FAILURE(StartMultihead());
  ASSERT_FALSE(ReadUtf16(LogFile()).contains(QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[2]")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  const std::function<QImage()> shot = [this] { return Shot(); };
  QRect dialog;
  TypeHeadCount(input, shot, places, '3', dialog);
  input.Disconnect();
  Terminate();
}

// On the settings dialog's stored 1270 px four heads need no sideways scrolling: head 0's controls
// stand within the view's width, and its eye-type list at the right end opens at a click.
TEST_F(PresetDialogsOpen, FourHeadsFitTheHeadListWithoutScrollingSideways) {
  const apptest::TPresetEditorPlaces places = apptest::PresetEditorPlaces();
  ASSERT_FALSE(places.HeadCount.isNull());
  ASSERT_TRUE(places.HeadListFits) << "the head list scrolls sideways at the dialog's size";
  ASSERT_NO_FATAL_FAILURE(StartMultihead());
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  const std::function<QImage()> shot = [this] { return Shot(); };
  QRect dialog;
  ASSERT_TRUE(TypeHeadCount(input, shot, places, '4', dialog));
  input.Click(dialog.left() + places.HeadsTab.x(), dialog.top() + places.HeadsTab.y());
  apptest::StillShot(shot, dialog);
  const QRect mode = places.EyeType.translated(dialog.topLeft());
  input.Click(mode.center().x(), mode.center().y());
  // The list drops down over or under the box, taller than a tool tip.
  auto dropped = [&] {
    for (const QRect& r : input.MappedPopupRects())
      if (r.height() >= 2 * mode.height() && r.left() < mode.right() && r.right() > mode.left()) return true;
    return false;
  };
  bool open = false;
  for (QDeadlineTimer d(10000); !(open = dropped()) && !d.hasExpired();) QThread::msleep(50);
  EXPECT_TRUE(open) << "head 0's eye-type list is out of view";
  input.Press(0xff1b);
  input.Disconnect();
  Terminate();
}

}  // namespace
