// The global settings dialog writes every value back to its owner; these cases guard when it
// opens, which page it shows, that an apply happens once per pending change, and that a value
// left as shown changes nothing.

#include "MainWindowFixture.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/CachedFile_Manager.h"
#include "core/SearchPath_Manager.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "explorer/FileNotFound_DLG.h"
#include "main_window/GlobalSettingsDLG.h"
#include "media/QMT_ElementSettings_Dialog.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/LumaVISO_Manager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Gives the cases a wired main window in which the dialog may open. SetUp lowers
// ProgramNotRunning, because Execute refuses while it is raised, and remembers the clock rate. The
// cases go through Open, which works on the one shared dialog object, so a second Open acts on the
// form that already exists. TearDown frees that form, so the next case builds its own and reads
// the stored settings afresh. The parameterised suites below derive from this class and keep the
// same order.
class GlobalSettingsDialogTest : public lvtest::TWiredMainWindowTest {
 protected:
  void SetUp() override {
    lvtest::TWiredMainWindowTest::SetUp();
    // exchange lowers the flag and hands back its former value in one step; TearDown needs that
    // value to leave the flag as it was found.
    FWasNotRunning = ProgramNotRunning.exchange(false);
    FRate = GetRealtimeClockSpeedRate();
  }
  void TearDown() override {
    // The form goes first, while the window passed to Execute still exists. The clock rate and the
    // running flag are global, so they are put back before the base fixture takes the window down.
    FreeGlobalSettingsDLG();
    SetRealtimeClockSpeedRate(FRate);
    ProgramNotRunning = FWasNotRunning;
    lvtest::TWiredMainWindowTest::TearDown();
  }
  // Drops Execute's result and returns the form pointer, which stays null when Execute refuses. An
  // empty Page requests no page, so the stored or current one decides. Calling it again while a
  // form exists does not replace the form, which is why cases go on using their first pointer.
  TForm_GlobalSettingsDLG* Open(const QString& Page = {}) {
    GlobalSettingsDLG()->Execute(Page, false, Window);
    return GlobalSettingsDLG()->Form_GlobalSettingsDLG;
  }
  // Compares pages by object name, since an index would depend on the order of the tabs, and that
  // differs from the stored order.
  static QString Current(TForm_GlobalSettingsDLG* F) { return F->PageControl->currentWidget()->objectName(); }
  double FRate = 1;
  bool FWasNotRunning = false;
};

TEST_F(GlobalSettingsDialogTest, OpeningDuringStartUpOrShutdownDoesNothing) {
  // Raises one flag at a time and lowers it again before the next round, so each has to block the
  // opening by itself. The null form shows that the refusal comes before a form is built.
  for (auto* flag : {&ProgramNotRunning, &ProgramClosing}) {
    flag->store(true);
    EXPECT_FALSE(GlobalSettingsDLG()->Execute({}, false, Window));
    EXPECT_EQ(GlobalSettingsDLG()->Form_GlobalSettingsDLG, nullptr);
    flag->store(false);
  }
  // With both flags down the same call succeeds. Opened with false as Execute's second argument,
  // the dialog shows no Cancel panel.
  TForm_GlobalSettingsDLG* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(f->Panel_CANCEL->isVisible());
}

TEST_F(GlobalSettingsDialogTest, HiddenOrUnknownPageNamesAndAnOutOfRangeActivePageLeaveThePages) {
  // The caption "System" leads to TabSheet_System. Starting from a named page gives the loop below
  // a known page that must not move.
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("System"));
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_System"));
  for (const char* name : {"TabSheet_PCOMSettings", "D-AVE", "NoSuchPage"}) {
    Open(QString::fromLatin1(name));
    EXPECT_EQ(Current(f), QStringLiteral("TabSheet_System")) << name;
  }
  // A page can also be asked for by its object name, and the case of the letters does not matter.
  Open(QStringLiteral("tabsheet_searchpath"));
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_SearchPath"));
  // Closing hides the form but does not destroy it, so f remains valid and the next Open shows the
  // same form. The stored 99 lies beyond the last page and must leave the search path page in
  // front.
  f->close();
  GlobalSettings_WriteInteger(QStringLiteral("GlobalSettingsDialog"), QStringLiteral("ActivePage"), 99);
  Open();
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_SearchPath"));
}

TEST_F(GlobalSettingsDialogTest, TheFirstIdleStepAppliesOnceAndOKWithNothingPendingOnlyCloses) {
  TForm_GlobalSettingsDLG* f = Open();
  TGlobalSettingsDLG* h = GlobalSettingsDLG();
  // Opening alone leaves a change pending. The first idle step applies it and clears the mark, so
  // the second step finds nothing to do and the count stays at 1.
  EXPECT_TRUE(h->NeedsSetData());
  f->IdleAction(f, 1000);
  f->IdleAction(f, 2000);
  EXPECT_EQ(h->AppliedCount(), 1);
  EXPECT_FALSE(h->NeedsSetData());
  // OK applies pending changes only. Nothing is pending here, so the form closes and the count is
  // still 1.
  f->Button_OK->click();
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(h->AppliedCount(), 1);
  // Shows the form again without Execute. Set, unlike OK, applies even though nothing was edited,
  // so the count goes from 1 to 2.
  f->show();
  f->Button_Set->click();
  EXPECT_EQ(h->AppliedCount(), 2);
}

TEST_F(GlobalSettingsDialogTest, TheMainWindowsIdleChainRunsTheOpenDialogsIdleStep) {
  Open();
  ASSERT_TRUE(GlobalSettingsDLG()->NeedsSetData());
  // Goes through the main window instead of calling the form's IdleAction, so the case fails if
  // the window's idle chain no longer reaches the open dialog.
  Window->FormsIdleAction_AfterMainWindow(5000);
  EXPECT_FALSE(GlobalSettingsDLG()->NeedsSetData());
  EXPECT_EQ(GlobalSettingsDLG()->AppliedCount(), 1);
}

TEST_F(GlobalSettingsDialogTest, ASearchPathEditIsReplacedWhenTheDialogIsActivatedAgain) {
  ASSERT_NE(SearchPathManager, nullptr);
  const QString stored = SearchPathManager->SearchPath();
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Search-path"));
  // Uses up the apply left pending by the opening, so that the edit below is the one thing that
  // could still be carried to the search path manager.
  f->IdleAction(f, 1000);
  f->Memo_SearchPath->setPlainText(QStringLiteral("/nowhere/else"));
  ASSERT_TRUE(f->OnRefocus);
  // Calls the handler directly in place of a real window activation. It refills the memo from the
  // manager, which discards the text typed before.
  f->OnRefocus(f);
  EXPECT_EQ(f->Memo_SearchPath->toPlainText(), stored);
  // A further idle step must not bring the discarded text back: the manager still holds the path
  // read at the start.
  f->IdleAction(f, 2000);
  EXPECT_EQ(SearchPathManager->SearchPath(), stored);
}

TEST_F(GlobalSettingsDialogTest, TheUndoStepsFieldCannotBeEdited) {
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Editor / Tools"));
  EXPECT_FALSE(f->SpinEdit_MaxUndo->isEnabled());
  // The field is disabled but not empty; it shows the value held by the media manager.
  EXPECT_EQ(f->SpinEdit_MaxUndo->value(), GlobalMediaManager.load()->GlobalSettings.MaxUndo);
}

// One text typed into the clock rate field, and whether it has to alter the rate.
struct RateCase {
  const char* Text;
  // Decides three checks at once: the rate itself, the log line and the stored setting must all
  // change, or all stay as they were.
  bool Changes;
};
class GlobalSettingsClockRate : public GlobalSettingsDialogTest, public testing::WithParamInterface<RateCase> {};
// The start rate is 1.0. "1.0000001" differs by 0.0000001 and counts as the same rate, "1.0001"
// differs by 0.0001 and is taken over, and "fast" is no number and is ignored.
TEST_P(GlobalSettingsClockRate, OnlyADifferenceBeyondTheClocksPrecisionIsStored) {
  // Set before Open, so the text shown in the field is made from a known rate.
  SetRealtimeClockSpeedRate(1.0);
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("System"));
  f->IdleAction(f, 1000);
  EXPECT_EQ(GetRealtimeClockSpeedRate(), 1.0);  // the text as shown changes nothing
  // Clears the entry after the first apply, so that a text found in it later can only have been
  // written by the click on Set.
  GlobalSettings_WriteString(QStringLiteral("Global Settings"), QStringLiteral("RealtimeClockSpeedRate"), QString());
  f->Edit_ClockSpeedRate->setText(QString::fromLatin1(GetParam().Text));
  f->Button_Set->click();
  // The comparison is exact on purpose: a rejected text must leave precisely 1.0, not a value
  // close to it.
  EXPECT_EQ(GetRealtimeClockSpeedRate() != 1.0, GetParam().Changes);
  EXPECT_EQ(Log.All().contains(QStringLiteral("speedrate changed")), GetParam().Changes);
  const QString stored = GlobalSettings_ReadString(QStringLiteral("Global Settings"), QStringLiteral("RealtimeClockSpeedRate"), {});
  EXPECT_EQ(!stored.isEmpty(), GetParam().Changes);
}
INSTANTIATE_TEST_SUITE_P(Texts, GlobalSettingsClockRate,
                         testing::Values(RateCase{"1.0000001", false}, RateCase{"1.0001", true}, RateCase{"fast", false}));

TEST_F(GlobalSettingsDialogTest, SizeAndPagesAreWrittenToTheDialogsSection) {
  const QString section = QStringLiteral("GlobalSettingsDialog");
  // -5 is neither a size nor a page index. Opening has to cope with such entries, and a size that
  // Set failed to write would show up as -5 below.
  for (const char* key : {"Width", "Height", "ActivePage", "lumaVISO_Settings_ActivePage", "Caching_ActivePage"})
    GlobalSettings_WriteInteger(section, QString::fromLatin1(key), -5);
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Presenter"));
  // The checks compare with the form's own width and height instead of 500 and 600, because Qt
  // keeps a resize within the widget's minimum and maximum size.
  f->resize(500, 600);
  f->Button_Set->click();
  EXPECT_EQ(GlobalSettings_ReadInteger(section, QStringLiteral("Width"), 0), f->width());
  EXPECT_EQ(GlobalSettings_ReadInteger(section, QStringLiteral("Height"), 0), f->height());
}

// "ActivePage" counts the pages in their stored order, not in the order the tabs show (which
// puts "Filters and codecs" third): other installations' files read the same page.
struct StoredPageCase {
  // The caption given to Open.
  const char* Page;
  // The index expected in the "ActivePage" entry, which need not be the index of the tab.
  int Stored;
};
class GlobalSettingsStoredPage : public GlobalSettingsDialogTest, public testing::WithParamInterface<StoredPageCase> {};

// Checks both directions of the mapping. "Filters and codecs" sits at tab index 2 but has to be
// stored as 7; a plain currentIndex would write 2 and fail. Reading 7 back must then lead to the
// same page.
TEST_P(GlobalSettingsStoredPage, TheActivePageIsStoredAndRestoredByItsPlaceInTheStoredOrder) {
  const QString section = QStringLiteral("GlobalSettingsDialog");
  TForm_GlobalSettingsDLG* f = Open(QString::fromLatin1(GetParam().Page));
  f->Button_Set->click();
  EXPECT_EQ(GlobalSettings_ReadInteger(section, QStringLiteral("ActivePage"), -1), GetParam().Stored);
  const QString shown = Current(f);
  // A new form opens on the page stored.
  FreeGlobalSettingsDLG();
  // Written again once the old form is gone, so the reopening depends on this number whatever
  // freeing the form did to the entry.
  GlobalSettings_WriteInteger(section, QStringLiteral("ActivePage"), GetParam().Stored);
  // Open gets no page name here, since a name would choose the page and the stored index would go
  // untested.
  EXPECT_EQ(Current(Open()), shown);
}
INSTANTIATE_TEST_SUITE_P(Pages, GlobalSettingsStoredPage,
                         testing::Values(StoredPageCase{"Associations", 0}, StoredPageCase{"Screen", 4},
                                         StoredPageCase{"Filters and codecs", 7}, StoredPageCase{"System", 8},
                                         StoredPageCase{"Presenter", 10}));

// The sub-pages of "Caching" and "Screen" shown last come back with the next new form, a stored
// index outside their range keeps the first.
TEST_F(GlobalSettingsDialogTest, TheInnerPagesShownLastComeBack) {
  const QString section = QStringLiteral("GlobalSettingsDialog");
  // "Screen textures" is the caption of an inner page: asking for it also selects index 1 within
  // the caching pages.
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Screen textures"));
  ASSERT_EQ(f->PageControl_Caching->currentIndex(), 1);
  // Takes the last inner page, so the index follows the number of pages instead of being a fixed
  // number.
  const int screen = f->PageControl_LumaVISO->count() - 1;
  f->PageControl_LumaVISO->setCurrentIndex(screen);
  f->Button_Set->click();
  // The first round expects what Set stored, index 1 and the last screen page. The second
  // overwrites both entries with 99 and expects index 0 in both places.
  for (const auto& [stored, caching, lumaVISO] : {std::tuple{true, 1, screen}, std::tuple{false, 0, 0}}) {
    // Frees the form before 99 is written, so nothing the old form does on its way out can replace
    // that value, and so that Open builds a form which reads the entries.
    FreeGlobalSettingsDLG();
    if (!stored)
      for (const char* key : {"Caching_ActivePage", "lumaVISO_Settings_ActivePage"})
        GlobalSettings_WriteInteger(section, QString::fromLatin1(key), 99);
    f = Open();
    EXPECT_EQ(f->PageControl_Caching->currentIndex(), caching) << "stored: " << stored;
    EXPECT_EQ(f->PageControl_LumaVISO->currentIndex(), lumaVISO) << "stored: " << stored;
  }
}

TEST_F(GlobalSettingsDialogTest, EditSearchPathInTheMissingFileDialogOpensTheSearchPathPage) {
  ASSERT_NE(FileNotFoundDLG(), nullptr);
  TForm_FileNotFoundDLG missing(*FileNotFoundDLG());
  ASSERT_TRUE(missing.Button_EditSearchPath->isEnabled());
  // Opens on another page first, so the search path page at the end can only come from the click
  // in the missing file dialog.
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("System"));
  missing.Button_EditSearchPath->click();
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_SearchPath"));
}

TEST_F(GlobalSettingsDialogTest, TheScreenMenusEntriesOpenTheScreenPages) {
  QMenu* screen = Window->findChild<QMenu*>(QStringLiteral("MI_Screen"));
  ASSERT_NE(screen, nullptr);
  // Searches the actions placed directly in the menu, not those of its submenus, and returns null
  // when no object name matches; both results are therefore asserted before use.
  const auto entry = [screen](const QString& Name) -> QAction* {
    for (QAction* a : screen->actions())
      if (a->objectName() == Name) return a;
    return nullptr;
  };
  QAction* colour = entry(QStringLiteral("Action_Screen_Colormanagement_Global"));
  QAction* settings = entry(QStringLiteral("Action_lumaVISO_Settings"));
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(colour->text(), QStringLiteral("Colormanagement..."));
  // No Open comes before this, so the menu entry itself has to create the form. That is why the
  // pointer is read after the trigger.
  colour->trigger();
  TForm_GlobalSettingsDLG* f = GlobalSettingsDLG()->Form_GlobalSettingsDLG;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_LumaVISOSettings"));
  EXPECT_EQ(f->PageControl_LumaVISO->currentWidget(), f->TabSheet_lumaVISO_GlobalColorManagement);
  // Leaves the screen page before the second entry is triggered; otherwise the last check would
  // pass on what the first entry had left in front.
  f->PageControl->setCurrentWidget(f->TabSheet_System);
  settings->trigger();
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_LumaVISOSettings"));
}

TEST_F(GlobalSettingsDialogTest, ColourManagementModeAndDoubleClickDefaults) {
  TLumaVISOManager* visual = GlobalLumaVISOManager.load();
  ASSERT_NE(visual, nullptr);
  // A reference to the manager's live record, so the dialog's changes are seen here at once. The
  // copy below puts it back at the end.
  TQMT_ColormanagementShaderStatus& record = visual->FColormanagementShaderStatus;
  const TQMT_ColormanagementShaderStatus before = record;
  // Prepared before Open, because the form takes its display from the record: the mixed mode must
  // appear as "ON". The two knee values differ from their defaults so that a reset can be noticed.
  record.CalculationMode = cmssMixed;
  record.ContrastKnee_R = 0.7f;
  record.ContrastKnee_Master = 0.9f;
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Color-management"));
  EXPECT_EQ(f->PageControl->currentWidget(), f->TabSheet_LumaVISOSettings);
  EXPECT_EQ(f->ComboBox_ColorManagementMode->currentText(), QStringLiteral("ON"));
  // Emitted by hand because Qt sends activated for a choice made by the user, not for
  // setCurrentIndex. Entry 1 stands for the global-only mode.
  Q_EMIT f->ComboBox_ColorManagementMode->activated(1);
  EXPECT_EQ(record.CalculationMode, cmssGlobalOnly);
  for (int index : {9, 8}) {  // Contrast Knee R, then Global
    // A double click on a colour field resets that one value. sendEvent delivers the event before
    // it returns, so the record is already reset when the loop ends.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f->Edit_Colour[index], &click);
  }
  // The renderer's start fills the defaults (knee 0.5 Global, 0 for R, G, B).
  const TQMT_ColormanagementShaderStatus& defaults = Default_ColormanagementShaderStatus;
  EXPECT_FLOAT_EQ(record.ContrastKnee_R, defaults.ContrastKnee_R);
  EXPECT_FLOAT_EQ(record.ContrastKnee_Master, defaults.ContrastKnee_Master);
  // Makes sure the reset did something: if the default were 0.9 as well, the comparison above
  // would pass without any handler.
  EXPECT_NE(record.ContrastKnee_Master, 0.9f);
  // The field shows three decimals, so a default of 0.5 reads "0.500".
  EXPECT_EQ(f->Edit_Colour[8]->text(), QString::number(double(defaults.ContrastKnee_Master), 'f', 3));
  record = before;
}

// The apply used to switch the renderer's frame-rate limit off and set it to 30 every time, so a
// user's limit was lost by merely opening the dialog.
TEST_F(GlobalSettingsDialogTest, TheFirstApplyLeavesTheScreenValuesAndTheFrameRateLimitAsTheyWere) {
  TQMT_D3D_Renderer* r = GlobalLumaVISOManager.load()->Renderer();
  ASSERT_NE(r, nullptr);
  // Enables the limit with 48, a value other than the 30 mentioned above, so that an apply which
  // forced either setting would be noticed.
  r->SetRenderFPS_LimitEnabled(true);
  r->SetRenderFPS_Limit(48);
  // Reads the limit back from the renderer, so the later comparison does not depend on the setter
  // having kept exactly 48.
  const int limit = r->FRenderFPS_Limit;
  const bool vsync = r->FVSync, triple = r->FTriplebuffering, wfg = r->WFG_WaitForGPU();
  const int stopped = r->FStoppedModeFPS, block = r->FTransferTexture_BlockSize, aa = r->FAntialiasingMode_Wanted;
  const TThreadPriority prio = r->GetRenderPriority();
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Performance"));
  EXPECT_EQ(f->PageControl_LumaVISO->currentWidget()->objectName(), QStringLiteral("TabSheet_lumaVISO_Performance"));
  // Applies with nothing edited. Each value below passes from the renderer into a control and
  // back, and has to survive that trip unchanged.
  f->IdleAction(f, 1000);
  EXPECT_EQ(GlobalSettingsDLG()->AppliedCount(), 1);
  EXPECT_TRUE(r->FRenderFPSLimitEnabled);
  EXPECT_EQ(r->FRenderFPS_Limit, limit);
  EXPECT_EQ(r->FVSync, vsync);
  EXPECT_EQ(r->FTriplebuffering, triple);
  EXPECT_EQ(r->WFG_WaitForGPU(), wfg);
  EXPECT_EQ(r->FStoppedModeFPS, stopped);
  EXPECT_EQ(r->FTransferTexture_BlockSize, block);
  EXPECT_EQ(r->FAntialiasingMode_Wanted, aa);
  EXPECT_EQ(r->GetRenderPriority(), prio);
  // An edited value does reach its owner with the next apply.
  f->SpinEdit_StoppedModeFPS->setValue(stopped == 7 ? 8 : 7);
  f->Button_Set->click();
  EXPECT_EQ(r->FStoppedModeFPS, stopped == 7 ? 8 : 7);
  r->SetStoppedModeFPS(stopped);
  r->SetRenderFPS_LimitEnabled(false);
}

// Each edited screen value reaches its own owner with Set (a value written into another owner's
// field, or not at all, would pass unnoticed by the first-apply check).
TEST_F(GlobalSettingsDialogTest, EditedScreenValuesReachTheirOwnersWithSet) {
  TLumaVISOManager* m = GlobalLumaVISOManager.load();
  TQMT_D3D_Renderer* r = m->Renderer();
  // The values belong to two owners, the manager and its renderer. All are saved first because
  // both objects are global and are changed for real below.
  const bool hide = m->FHideMouseInFullscreen, stretch = m->FStretchOutputToScreen, freeze = m->FGlobalFreezeScreenEnabled;
  const int block = r->FTransferTexture_BlockSize, blend = r->FBlendOutDurationDefault, standTime = m->FGlobalFreezeScreenTimeOutMS;
  const TQMT_RendererFreezeScreenMode mode = m->FGlobalFreezeScreenMode;
  const TThreadPriority loader = r->GetObjectLoaderPriority();
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("View"));
  f->CheckBox_HideMouseInFullscreen->setChecked(!hide);
  f->CheckBox_StretchOutputToScreen->setChecked(!stretch);
  f->CheckBox_FreezeEnabled->setChecked(!freeze);
  // Here and below one of two numbers is chosen depending on the present value, so the new one
  // always differs; a blend-out of 2500 becomes 3000, any other becomes 2500.
  f->SpinEdit_BlendOutDuration->setValue(blend == 2500 ? 3000 : 2500);
  f->SpinEdit_FreezeTimeOut->setValue(standTime == 1500 ? 2000 : 1500);
  f->ComboBox_FreezeMode->setCurrentIndex(2);
  f->SpinEdit_TransferTexture_BlockSize->setValue(block == 4096 ? 2048 : 4096);
  // The priority's enumerator serves directly as the index of the entry, so the order of the
  // entries has to follow the enumeration.
  f->ComboBox_ObjectLoaderPriority->setCurrentIndex(loader == tpLowest ? tpLower : tpLowest);
  f->SpinEdit_VideoLoaderSerializerSleep->setValue(250);
  f->Button_Set->click();
  EXPECT_EQ(m->FHideMouseInFullscreen, !hide);
  EXPECT_EQ(m->FStretchOutputToScreen, !stretch);
  // Stretching is held twice, by the manager and by the renderer, and one apply has to reach both.
  EXPECT_EQ(r->FStretchOutput, !stretch);
  EXPECT_EQ(m->FGlobalFreezeScreenEnabled, !freeze);
  EXPECT_EQ(r->FBlendOutDurationDefault, blend == 2500 ? 3000 : 2500);
  EXPECT_EQ(m->FGlobalFreezeScreenTimeOutMS, standTime == 1500 ? 2000 : 1500);
  EXPECT_EQ(m->FGlobalFreezeScreenMode, TQMT_RendererFreezeScreenMode(2));
  EXPECT_EQ(r->FTransferTexture_BlockSize, block == 4096 ? 2048 : 4096);
  EXPECT_EQ(r->GetObjectLoaderPriority(), loader == tpLowest ? tpLower : tpLowest);
  // The sleep time is checked in the stored settings, where Set has to write it.
  EXPECT_EQ(GlobalSettings_ReadInteger(QStringLiteral("Global Settings"), QStringLiteral("SleepTime_VideoLoaderSerializer"), 0), 250);
  // The manager's fields are assigned directly, while the renderer's values go back through its
  // setters.
  m->FHideMouseInFullscreen = hide;
  m->FStretchOutputToScreen = stretch;
  r->SetStretchOutput(stretch);
  m->FGlobalFreezeScreenEnabled = freeze;
  r->SetBlendOutDurationDefault(blend);
  m->FGlobalFreezeScreenTimeOutMS = standTime;
  m->FGlobalFreezeScreenMode = mode;
  r->SetTransferTexture_BlockSize(block);
  r->SetObjectLoaderPriority(loader);
}

TEST_F(GlobalSettingsDialogTest, PendingScreenChangesWaitWhileTheRendererReinitialises) {
  TQMT_D3D_Renderer* r = GlobalLumaVISOManager.load()->Renderer();
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Device"));
  // Raising this counter makes the renderer count as initialising. The idle step must then apply
  // nothing and, just as important, keep the change pending instead of dropping it.
  r->FRenderer_Initializing.fetch_add(1);
  f->IdleAction(f, 1000);
  EXPECT_TRUE(GlobalSettingsDLG()->NeedsSetData());
  EXPECT_EQ(GlobalSettingsDLG()->AppliedCount(), 0);
  // Takes back exactly the one added above. The next idle step then applies the change that
  // waited, once.
  r->FRenderer_Initializing.fetch_sub(1);
  f->IdleAction(f, 2000);
  EXPECT_FALSE(GlobalSettingsDLG()->NeedsSetData());
  EXPECT_EQ(GlobalSettingsDLG()->AppliedCount(), 1);
}

TEST_F(GlobalSettingsDialogTest, TheMultiheadPageIsDisabledWhileALANGroupServerDrivesTheRenderedPreset) {
  TQMT_D3D_Renderer* r = GlobalLumaVISOManager.load()->Renderer();
  TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* presets = r->AdapterConfigurator();
  ASSERT_NE(presets, nullptr);
  TQMT_MultiAdapterPresentationConfiguration_PresetView* rendered = presets->CurrentPreset_Rendered();
  ASSERT_NE(rendered, nullptr);
  // The flag is set before Open, since the page's state and caption are worked out when the dialog
  // is opened.
  rendered->FORVLANServerMode = true;
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Multihead"));
  const int tab = f->PageControl_LumaVISO->indexOf(f->TabSheet_lumaVISO_Multihead);
  EXPECT_FALSE(f->TabSheet_lumaVISO_Multihead->isEnabled());
  EXPECT_EQ(f->PageControl_LumaVISO->tabText(tab), QStringLiteral("Multihead (disabled by ORV-NET Server!)"));
  // The apply takes the edited preset out of the LAN group's modes.
  f->Button_Set->click();
  // This is the preset being edited, which is asked for separately from the rendered one. The flag
  // on the rendered preset is therefore lowered by hand below, whatever the apply did.
  TQMT_MultiAdapterPresentationConfiguration_PresetView* edited = presets->CurrentPreset();
  EXPECT_FALSE(edited->FORVLANServerMode);
  EXPECT_FALSE(edited->FORVLANClientMode);
  rendered->FORVLANServerMode = false;
  // Opening again refreshes the existing form: the page is enabled and its caption loses the
  // addition, at the same tab index as before.
  Open();
  EXPECT_TRUE(f->TabSheet_lumaVISO_Multihead->isEnabled());
  EXPECT_EQ(f->PageControl_LumaVISO->tabText(tab), QStringLiteral("Multihead"));
}

TEST_F(GlobalSettingsDialogTest, ADLSSTextThatIsNoNumberKeepsTheValueAndLogsOnce) {
  TQMT_D3D_Renderer* r = GlobalLumaVISOManager.load()->Renderer();
  // A reference into the renderer's wanted settings, so the handler's effect shows here directly;
  // the copy serves both for comparing and for restoring.
  TQMT_Renderer_DLSS_Settings& d = r->FAntialiasingModeSettings_Wanted.DLSS_Settings;
  const TQMT_Renderer_DLSS_Settings before = d;
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Device"));
  const qsizetype lines = Log.Texts().size();
  f->Edit_DLSS_JitterX->setText(QStringLiteral("abc"));
  // Called directly, because setting a line edit's text from code does not count as finished
  // editing in Qt. The refused text is replaced by the old value, and one log line is added.
  f->DLSSFieldChanged(f->Edit_DLSS_JitterX);
  EXPECT_FLOAT_EQ(d.JitterFactorX, before.JitterFactorX);
  EXPECT_EQ(f->Edit_DLSS_JitterX->text().toFloat(), before.JitterFactorX);
  EXPECT_EQ(Log.Texts().size(), lines + 1);
  // A number is taken over. 0.25 has an exact binary form, so the field can show the same text
  // again.
  f->Edit_DLSS_JitterX->setText(QStringLiteral("0.25"));
  f->DLSSFieldChanged(f->Edit_DLSS_JitterX);
  EXPECT_FLOAT_EQ(d.JitterFactorX, 0.25f);
  EXPECT_EQ(f->Edit_DLSS_JitterX->text(), QStringLiteral("0.25"));
  d = before;
}

TEST_F(GlobalSettingsDialogTest, AnUnavailableAntialiasingModeSelectsTheFirstEntry) {
  TQMT_D3D_Renderer* r = GlobalLumaVISOManager.load()->Renderer();
  // The wanted mode and the mode list are both replaced below, so both are kept for the end.
  const int wanted = r->FAntialiasingMode_Wanted;
  const TQMT_Renderer_AntialiasingModeArray modes = r->FAntialiasingModes;
  r->FAntialiasingModes.assign(3, {});  // what a device offers; the second is not shown
  for (int i = 0; i < 3; ++i) {
    r->FAntialiasingModes[size_t(i)].Name = QStringLiteral("mode %1").arg(i);
    // Modes 0 and 2 are offered, mode 1 is not. The list therefore has "mode 0" at entry 0 and
    // "mode 2" at entry 1, and an entry's index is no longer the mode's index.
    r->FAntialiasingModes[size_t(i)].Visible = r->FAntialiasingModes[size_t(i)].Available = i != 1;
  }
  // Lies outside the three modes, so no entry matches and the first one is selected.
  r->FAntialiasingMode_Wanted = 9999;
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Device"));
  ASSERT_GT(f->ComboBox_AntialiasingMode->count(), 1);
  EXPECT_EQ(f->ComboBox_AntialiasingMode->currentIndex(), 0);
  EXPECT_EQ(f->ComboBox_AntialiasingMode->itemText(1), QStringLiteral("mode 2"));
  // Mode 2 has to select entry 1. Using the mode number as the entry index would give 2, which the
  // list does not have.
  r->FAntialiasingMode_Wanted = 2;
  f->DisplayAntialiasingSettings();
  EXPECT_EQ(f->ComboBox_AntialiasingMode->currentIndex(), 1);
  r->FAntialiasingMode_Wanted = 1;  // hidden: the first entry
  f->DisplayAntialiasingSettings();
  EXPECT_EQ(f->ComboBox_AntialiasingMode->currentIndex(), 0);
  r->FAntialiasingMode_Wanted = wanted;
  r->FAntialiasingModes = modes;
}

TEST_F(GlobalSettingsDialogTest, TheViewPagesDefaultAlsoChecksVSync) {
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("View"));
  // Both boxes are set against their defaults, so the click on the default button has to move each
  // of them.
  f->CheckBox_VSync->setChecked(false);
  f->CheckBox_ShowIDString->setChecked(true);
  // findChild without a name returns the first push button below that parent. Another button
  // placed ahead of the default button would be clicked instead.
  QPushButton* def = f->CheckBox_HideMouseInFullscreen->parentWidget()->findChild<QPushButton*>();
  ASSERT_NE(def, nullptr);
  def->click();
  EXPECT_TRUE(f->CheckBox_VSync->isChecked());
  EXPECT_TRUE(f->CheckBox_HideMouseInFullscreen->isChecked());
  EXPECT_FALSE(f->CheckBox_ShowIDString->isChecked());
}

TEST_F(GlobalSettingsDialogTest, TheDeviceListsShowTheRenderersAdapterAndFormats) {
  TQMT_D3D_Renderer* r = GlobalLumaVISOManager.load()->Renderer();
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Device"));
  ASSERT_GT(r->GetDXGI_AdapterCount(), 0);  // lavapipe at least
  EXPECT_EQ(f->ComboBox_RenderDevice->count(), r->GetDXGI_AdapterCount());
  // Checks just the beginning, so the entry may carry further details after the adapter's
  // description.
  EXPECT_TRUE(f->ComboBox_RenderDevice->itemText(0).startsWith(r->GetDXGI_AdapterInfos(0)->GetDescription()));
  // The expected counts come from the renderer, since they depend on the device the test runs on.
  EXPECT_EQ(f->ComboBox_Backbuffer->count(), r->GetDXGI_SwapchainFormatCount());
  EXPECT_EQ(f->ComboBox_DepthStencil->count(), int(r->FD3D12_DXGI_Formats_Supported_DepthBuffers.size()));
}

TEST_F(GlobalSettingsDialogTest, AddingThreeSelectedFilterLinesAppendsThemToTheUnusedList) {
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Filters and codecs"));
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_DirectShow_Settings"));
  f->Memo_AvailableFilters->setPlainText(QStringLiteral("alpha\nbeta\ngamma\ndelta\nepsilon"));
  f->Memo_UnusedFilters->setPlainText(QStringLiteral("kept"));
  // Filling the unused list counts as an edit and may have raised this already; lowered here, it
  // shows whether the button raises it.
  GlobalSettingsDLG()->UnusedFiltersChanged = false;
  QTextCursor c = f->Memo_AvailableFilters->textCursor();
  // "alpha" and its line break take positions 0 to 5, "beta" starts at 6, "gamma" at 11 and
  // "delta" at 17. The selection from 8 to 19 cuts into beta and delta, yet whole lines are to be
  // added.
  c.setPosition(8);                              // inside "beta"
  c.setPosition(19, QTextCursor::KeepAnchor);  // inside "delta"
  f->Memo_AvailableFilters->setTextCursor(c);
  f->Button_AddSelectedFiltersToUnusedFilters->click();
  EXPECT_EQ(f->Memo_UnusedFilters->toPlainText(), QStringLiteral("kept\nbeta\ngamma\ndelta"));
  EXPECT_TRUE(GlobalSettingsDLG()->UnusedFiltersChanged);
  // Without a selection the caret's line counts, but not with the caret at its first character.
  c.setPosition(6);  // start of "beta"
  f->Memo_AvailableFilters->setTextCursor(c);
  f->Button_AddSelectedFiltersToUnusedFilters->click();
  // Position 2 lies inside "alpha", so this click adds it. The click before, with the caret at 6,
  // must have added nothing; the single comparison below covers both.
  c.setPosition(2);
  f->Memo_AvailableFilters->setTextCursor(c);
  f->Button_AddSelectedFiltersToUnusedFilters->click();
  EXPECT_EQ(f->Memo_UnusedFilters->toPlainText(), QStringLiteral("kept\nbeta\ngamma\ndelta\nalpha"));
  // A line naming no filter opens nothing.
  f->Memo_UnusedFilters->setPlainText(QStringLiteral("no such filter at all"));
  EXPECT_FALSE(f->TryOpenFilterConfigDLG(f->Memo_UnusedFilters));
}

TEST_F(GlobalSettingsDialogTest, OKAfterEditingTheUnusedFiltersHandsThemOnWithoutRefillingTheMemos) {
  // The program starts the catalogue before the main window.
  StreamingMediaObjectsManager_StartUp();
  TGlobal_streamingMEDIAObjectsManager* media = GlobalStreamingMediaObjectsManager();
  ASSERT_NE(media, nullptr);
  // The list outlives the dialog in the catalogue, so it is kept to be put back before the
  // shutdown.
  const QStringList before = media->UnusedFilters();
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Filters and codecs"));
  // Clears the apply pending from the opening, so that OK has just the filter edit to hand on.
  f->IdleAction(f, 1000);
  // The names are entered in reverse alphabetical order on purpose: a memo refilled from the
  // sorted list would show them the other way round.
  f->Memo_UnusedFilters->setPlainText(QStringLiteral("zz-settings-test-filter\naa-settings-test-filter"));
  EXPECT_TRUE(GlobalSettingsDLG()->UnusedFiltersChanged);
  // OK has to pass the list to the catalogue and lower the change mark before the form is gone
  // from view.
  f->Button_OK->click();
  EXPECT_FALSE(GlobalSettingsDLG()->UnusedFiltersChanged);
  EXPECT_TRUE(media->UnusedFilters().contains(QStringLiteral("zz-settings-test-filter")));
  EXPECT_TRUE(media->UnusedFilters().contains(QStringLiteral("aa-settings-test-filter")));
  // The catalogue keeps its list sorted; the closing dialog's memo was not refilled from it.
  EXPECT_EQ(f->Memo_UnusedFilters->toPlainText(), QStringLiteral("zz-settings-test-filter\naa-settings-test-filter"));
  media->SetUnusedFilters(before);
  StreamingMediaObjectsManager_ShutDown();
}

// A double click on a filter's line opens that filter's settings page.
TEST_F(GlobalSettingsDialogTest, AFilterLineOpensTheFiltersSettingsPage) {
  StreamingMediaObjectsManager_StartUp();
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Filters and codecs"));
  // The line holds the filter's display name, which is enough to find the filter.
  f->Memo_UnusedFilters->setPlainText(QStringLiteral("Video balance"));
  QString title;
  // Queued before the call below, because that call does not return until the settings page is
  // closed. The timer fires while the page is open, notes its title and closes it with Cancel.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TForm_ElementSettingsPage*>(w); p && p->isVisible()) {
        title = p->windowTitle();
        EXPECT_NE(p->Row(QStringLiteral("saturation")), nullptr);
        p->Button_CANCEL->click();
      }
  });
  EXPECT_TRUE(f->TryOpenFilterConfigDLG(f->Memo_UnusedFilters));
  // The title is filled in by the timer alone, so it would still be empty if no page had appeared.
  EXPECT_EQ(title, QStringLiteral("Video balance"));
  StreamingMediaObjectsManager_ShutDown();
}

TEST_F(GlobalSettingsDialogTest, TheDriveChecksOfAudioGraphicDataSourcesReachTheTransport) {
  TGlobalMediaManager* m = GlobalMediaManager.load();
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Audio graphicdata Sources"));
  EXPECT_EQ(f->PageControl_Caching->currentWidget(), f->TabSheet_AudioGraphicDataSources);
  QListWidget* list = f->CheckListBox_AudioGraphicDataSources;
  ASSERT_GT(list->count(), 0);  // the root file system at least
  // Row i of the list stands for drive i of the transport's list; the checks below rely on that
  // when they use index 0 for both.
  ASSERT_EQ(list->count(), int(m->DrivesList().size()));
  const bool was = m->AudioGraphicData_AllowedDrive(m->DrivesList().at(0));
  // The change takes effect at once, without Set or an idle step.
  list->item(0)->setCheckState(was ? Qt::Unchecked : Qt::Checked);
  EXPECT_EQ(m->AudioGraphicData_AllowedDrive(m->DrivesList().at(0)), !was);
  // Default may allow the drive or not. The case asks only that the list still has a row for each
  // drive and that its check agrees with the transport.
  f->Button_AudioGraphicDataSources_Default->click();
  EXPECT_EQ(list->count(), int(m->DrivesList().size()));
  EXPECT_EQ(list->item(0)->checkState() == Qt::Checked, m->AudioGraphicData_AllowedDrive(m->DrivesList().at(0)));
  m->AudioGraphicData_AllowedDriveSet(0, was);
}

}  // namespace

namespace {

// The transport's drive queries: a mount root reads as a drive with its file system, anything
// else as not existing.
TEST(MountDriveInfo, MountRootsAreDrivesAndOtherFoldersAreNot) {
  // The drive queries are fetched after the hooks are installed, and the hooks are removed at the
  // end so that they do not stay for later tests.
  InstallSettingsDialogsHooks();
  IGMM_DriveInfo* info = GMMDriveInfo();
  EXPECT_NE(info->GetDriveType(QStringLiteral("/")), DRIVE_NO_ROOT_DIR);
  EXPECT_TRUE(info->GetDriveDescription(QStringLiteral("/"), true).startsWith(QStringLiteral("/ [")));
  // The inner folder is really created, yet it is reported as not existing: the answer depends on
  // being a mount root, not on whether the folder is there.
  const QString folder = lvtest::NewTempDir(QStringLiteral("notamount")) + QStringLiteral("/inner");
  QDir().mkpath(folder);
  EXPECT_EQ(info->GetDriveType(folder), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(info->GetDriveDescription(folder, true), folder + QStringLiteral(" [not existing]"));
  RemoveSettingsDialogsHooks();
}

}  // namespace
