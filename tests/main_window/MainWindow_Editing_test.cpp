// The operator's editing from the main window: the insert-mode key, the mode keys, zoom and fast
// forward, the fine steps, the clipboard, the edit lock and the track heights.

#include "MainWindowFixture.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Threads.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/MehrspurEditor_CommandMenus.h"
#include "main_window/MehrspurEditor_EditingRules.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "platform/Win32_Types.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "project/Undo_Manager.h"
#include "project/Undo_Step.h"
#include "timeline/CustomCommand_Editor.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_SpurControls.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_SceneDevice.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QFile>
#include <QTest>

#include <cmath>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Positions and durations in these tests are whole ticks of 100 ns, so 10'000 ticks make one
// millisecond and 10'000'000 one second. Literals without a unit use the same ticks: 10'004'000 is
// 1.0004 s.
constexpr int64_t Ms = 10'000;
constexpr int64_t Sec = 10'000'000;

// ---- the insert-mode key ----

struct TInsertRow {
  const char* Name;
  TSBMModus M;  // mode before the first press
  TSBMModus L;  // the window's last mode
  int32_t K;    // kind of the track under the mouse
  // The expected results, not an input: the test presses once for each entry. Written as plain
  // numbers so that a failed row prints readable lists.
  std::vector<int32_t> Presses;  // the modes asked for, press after press
};
class InsertModeKey : public testing::TestWithParam<TInsertRow> {};
TEST_P(InsertModeKey, StepsThroughTheModesOfTheTrackKind) {
  const TInsertRow& r = GetParam();
  TSBMModus m = r.M, l = r.L;
  std::vector<int32_t> got;
  // Each result is fed back as the current mode of the next press, as repeated key presses would
  // do. The last mode goes in as a variable because the call may change it: the row
  // LastModeOfAnotherKind starts with a transport mode in it and must end with SBM_Normal there.
  for (size_t i = 0; i < r.Presses.size(); ++i) got.push_back(int32_t(m = NextInsertMode(m, l, r.K)));
  EXPECT_EQ(got, r.Presses);
  // Holds only for rows that end in normal editing. PcomLastModeFirst and FromAreaMode stop in the
  // middle of a round, so nothing is asked of their last mode.
  if (got.back() == SBM_Normal) EXPECT_EQ(l, SBM_Normal) << "normal editing becomes the last mode";
}
// The rows show which modes belong to a kind: 1 has 6 to 8, 2 has 9 to 17, 4 has 18 to 20, 5 has
// only 21, 3 has none, and 0 runs through 6 to 21. A round ends in 1, normal editing. A last mode
// is taken first only if the kind has it: with kind 2 the first press gives 12, but with kind 1
// the same last mode is ignored and the round starts at 6. A mode added to a kind changes its own
// row and the one for the empty area.
INSTANTIATE_TEST_SUITE_P(
    Kinds, InsertModeKey,
    testing::Values(TInsertRow{"PcomTrack", SBM_Normal, SBM_Normal, 2, {9, 10, 11, 12, 13, 14, 15, 16, 17, 1}},
                    TInsertRow{"PcomLastModeFirst", SBM_Normal, SBM_InsertPCOMTransportCommands, 2, {12, 13}},
                    TInsertRow{"LastModeOfAnotherKind", SBM_Normal, SBM_InsertPCOMTransportCommands, 1, {6, 7, 8, 1}},
                    TInsertRow{"EmptyAreaVisitsAll", SBM_Normal, SBM_Normal, 0,
                               {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 1}},
                    TInsertRow{"VisualTrack", SBM_Normal, SBM_MarkArea, 4, {18, 19, 20, 1}},
                    TInsertRow{"DmxTrack", SBM_Normal, SBM_Normal, 5, {21, 1}},
                    TInsertRow{"FromAreaMode", SBM_MarkArea, SBM_MarkArea, 1, {6, 7}},
                    // A kind without modes only ever reaches normal editing.
                    TInsertRow{"KindWithoutModes", SBM_InsertWaveSample, SBM_Normal, 3, {1, 1}}),
    [](const auto& I) { return std::string(I.param.Name); });

// The first argument is the mode last asked for, the second the mode the editor is really in. When
// they differ, the request was refused, and the step must go on from the one asked for. Going on
// from the real mode would ask for the refused one again at each press, and the key would never
// get past it.
TEST(InsertModeKey, ARefusedModeIsSteppedOver) {
  // Automatic volume reduction refused on a wave track: the step after it is normal editing.
  EXPECT_EQ(StepInsertMode(SBM_AutoFadeDown, SBM_InsertWaveVolumePoints, 1), SBM_Normal);
  // Nothing was refused here, both arguments agree, so the step is simply the next mode of the
  // kind.
  EXPECT_EQ(StepInsertMode(SBM_InsertWaveSample, SBM_InsertWaveSample, 1), SBM_InsertWaveVolumePoints);
}

// ---- zoom, fine steps, fast forward ----

TEST(EditingRules, ZoomOutNearTheLimitStaysInRange) {
  // The upper end of a range. A product above it can't be converted back to int64_t with a defined
  // result, so the limit has to be applied while the value is still a double.
  constexpr int64_t max = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(ScaledZoomRange(max, 1.2), max);
  // Here the start value itself is well inside the range, but 1.2 / 1.15 is about 1.043, so the
  // product lands just past the limit. A check of the input alone would miss it.
  EXPECT_EQ(ScaledZoomRange(int64_t(double(max) / 1.15), 1.2), max) << "a product beyond 2^63";
  EXPECT_EQ(ScaledZoomRange(10 * Sec, 0.8), 8 * Sec);
  // 3 * 1.2 is 3.6 and becomes 4. Cutting would give 3, and zooming out from a tiny range would
  // then never get anywhere.
  EXPECT_EQ(ScaledZoomRange(3, 1.2), 4);
  // Half the limit times 1.2 is 0.6 of the limit, so it has to grow normally. The cap must not set
  // in early.
  EXPECT_GT(ScaledZoomRange(max / 2, 1.2), max / 2);
}

// The arguments are the old start, the old range, the new range and the anchor. The anchor keeps
// its share of the view: 250 lies at 0.25 of 1000, so the new start is 250 - 0.25 * 800 = 50.
// Without an anchor the centre takes its place: 500 - 400 = 100. In the last row the anchor 2000
// is the right edge of a view from 1000 to 2000, and 2000 - 1200 = 800 keeps it at the edge.
TEST(EditingRules, ZoomKeepsTheAnchorOrElseTheCentre) {
  EXPECT_EQ(ZoomViewStart(0, 1000, 800, 250), 50) << "250 stays a quarter into the view";
  EXPECT_EQ(ZoomViewStart(0, 1000, 800, std::nullopt), 100) << "the centre 500 stays";
  EXPECT_EQ(ZoomViewStart(1000, 1000, 1200, 2000), 800);
}

// The 50 ms are added or taken off first and the sum is then brought to a multiple of 50: 120 + 50
// = 170 becomes 150, and 120 - 50 = 70 becomes 50, not 100. From 40 ms a step down would fall
// below zero, so the result is held at 1.0, which is one tick of 100 ns and not one millisecond.
TEST(EditingRules, XFineStepsInWhole50msAndNeverBelowOne) {
  EXPECT_DOUBLE_EQ(XFineStepped(120 * Ms, true), 150 * Ms);
  EXPECT_DOUBLE_EQ(XFineStepped(120 * Ms, false), 50 * Ms);
  EXPECT_DOUBLE_EQ(XFineStepped(40 * Ms, false), 1.0);
}

TEST(EditingRules, YFineTakesOnlyFiniteNumbersFromZeroOn) {
  struct TRow {
    const char* Text;
    bool Taken;
    double Value;
  };
  for (const TRow& r : {TRow{"0.5", true, 0.5}, TRow{"0", true, 0}, TRow{" 10 ", true, 10}, TRow{"-3", false, 7},
                        TRow{"nan", false, 7}, TRow{"inf", false, 7}, TRow{"1e400", false, 7}, TRow{"0,5", false, 7},
                        TRow{"", false, 7}}) {
    // 7 stands for the factor in use before the text was typed. It appears in no accepted row, so
    // a refused text that still wrote to the variable would show. 1e400 is refused because it is
    // too large for a double, and 0,5 because only the point counts as the decimal sign.
    double v = 7;
    EXPECT_EQ(ParseYFineMultiplier(QString::fromLatin1(r.Text), v), r.Taken) << r.Text;
    EXPECT_EQ(v, r.Value) << r.Text;
  }
}

// The second flag is the Shift key, as the window test with Shift and the right arrow shows: alone
// it gives the 1 ms step. Both flags together give the largest step, a minute, and no flag gives
// one second.
TEST(EditingRules, FastStepsFollowTheKeysAndCutToWholeMilliseconds) {
  EXPECT_EQ(FastStepMS(true, true), 60000);
  EXPECT_EQ(FastStepMS(true, false), 100);
  EXPECT_EQ(FastStepMS(false, true), 1);
  EXPECT_EQ(FastStepMS(false, false), 1000);
  // 10'004'000 + 10'000 = 10'014'000 is cut to the whole millisecond 10'010'000. The cut comes
  // after the step, so an uneven position gets onto the millisecond grid with the first press. A
  // step back past the start, 5 ms - 1 s, ends at 0.
  EXPECT_EQ(FastSteppedPosition(10'004'000, 1, true), 10'010'000) << "1.0004 s + 1 ms = 1.001 s";
  EXPECT_EQ(FastSteppedPosition(5 * Ms, 1000, false), 0);
}

// ---- the window ----

class MainWindowEditing : public lvtest::TWiredMainWindowTest {
 protected:
  // A failed ASSERT here ends SetUp, and the test framework then leaves out the test body, so
  // tests may use T and Gmm without checking them. The project must be open before T is fetched,
  // as T is the track editor assigned to it.
  void SetUp() override {
    lvtest::TWiredMainWindowTest::SetUp();
    ASSERT_TRUE(lvtest::OpenNewProject(Window, QStringLiteral("editing")));
    T = Window->Projekte().AssignedMehrSpurControl();
    ASSERT_NE(T, nullptr);
    // The keys need the window back from the new-project dialog.
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    Gmm = GlobalMediaManager.load();
    ASSERT_NE(Gmm, nullptr);
  }
  // Triggers a menu action by its object name, without a key. The ASSERT only leaves this helper:
  // after a wrong name the test goes on and fails once more at its next expectation.
  void Run(const char* Name) {
    QAction* a = Window->Action(QString::fromLatin1(Name));
    ASSERT_NE(a, nullptr) << Name;
    a->trigger();
  }
  // The key goes to the main window itself, as shortcuts do, so the window has to be active. Tests
  // that may have lost the activation call activateWindow() first.
  void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(Window, Qt::Key(K), M); }
  // One control cue, selected by itself: select-all would take only the commands of the tracks
  // selected, and a track selection can outlive the test that made it.
  void SelectACue() {
    ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 1));
    // The second argument asks for exclusive access, which changes to the selection need. It is
    // held to the end of the helper, so the count below is taken before anyone else can change the
    // store.
    TStoreAccess access(T->Store(), true);
    for (int32_t i = 0; i < T->TrackCount(); ++i)
      if (dynamic_cast<TControlSpurControl*>(T->GetTrack(i)))
        if (TCommandList* l = T->Store()->GetCommandList(TControlCommand::StaticClass(), T->GetTrack(i)->FAddress, false);
            l && l->CommandCount() > 0)
          T->Store()->Select(l->GetCommand(0));
    ASSERT_EQ(T->Store()->SelectedCommandsCount(), 1);
  }
  TMehrSpurControl* T = nullptr;
  TGlobalMediaManager* Gmm = nullptr;
};

// The same action switches its mode on and, when that mode is already on, back to normal.
// Switching it off must not clear the window's last mode, otherwise the insert button would have
// nothing to repeat after a toggle.
TEST_F(MainWindowEditing, AModeActionTogglesAndTheInsertButtonRepeatsIt) {
  Run("Action_EditMode_Wave_InsertVolumePoints");
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_InsertWaveVolumePoints);
  Run("Action_EditMode_Wave_InsertVolumePoints");
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_Normal);
  Run("Action_Edit_Commands_Insert_DoLastInsert");
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_InsertWaveVolumePoints) << "the button still repeats the last insert";
  EXPECT_EQ(Window->Last_SpurBearbeitungsModus, SBM_InsertWaveVolumePoints);
}

TEST_F(MainWindowEditing, TheLastModeButtonLocksWithoutAPasswordWhenTheLastModeWasLocked) {
  // Set by hand so that the button has a lock to go back to without one being made through the
  // lock action first.
  Window->Last_SpurBearbeitungsModus = SBM_Locked;
  int asked = 0;
  // The hook counts each box shown and answers it, so an unexpected question shows up in the
  // count. It holds a reference to a local variable and must be taken off before the test ends.
  TORVDialogWithTimeOut::SetShownHook([&asked](TORVDialogWithTimeOut* Box) {
    ++asked;
    Box->Press(2);
  });
  Run("Action_Modes_ActualEditMode");
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_Locked);
  Run("Action_EditMode_UnLock");
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_Normal);
  EXPECT_EQ(asked, 0) << "a lock without password asks nothing";
}

// The V key goes round default, actual, previous command and back to default. The editor's mode
// can be set by code but is not part of the round; from there the key leads to the default.
// Shift+V steps the interpolation in the same way, and the matching menu action has to carry the
// check mark afterwards.
TEST_F(MainWindowEditing, TheValueAndInterpolationKeysCycle) {
  std::vector<int32_t> values;
  for (int i = 0; i < 4; ++i) {
    Key(Qt::Key_V);
    values.push_back(Window->InsertValuesMode());
  }
  EXPECT_EQ(values, (std::vector<int32_t>{ivActual, ivPrevCommand, ivDefault, ivActual})) << "never the editor's mode";
  Window->SetInsertValuesMode(ivEditor);
  Key(Qt::Key_V);
  EXPECT_EQ(Window->InsertValuesMode(), ivDefault);
  Window->SetInsertValuesInterpolationMode(iviHermiteManual);
  Key(Qt::Key_V, Qt::ShiftModifier);
  EXPECT_EQ(Window->InsertValuesInterpolationMode(), iviPrevCommand);
  EXPECT_TRUE(Window->Action(QStringLiteral("Action_Modes_InsertValuesInterpolationMode_PrevCommand"))->isChecked());
}

TEST_F(MainWindowEditing, TheEditParametersKeyCyclesThreeValuesWithoutAFadeCommand) {
  // The mode belongs to the global media manager, not to the window, so it is set to a known value
  // first rather than taken as some default.
  Gmm->SetEditParametersMode(epm5_XYZW_RGBA);
  std::vector<int32_t> modes;
  for (int i = 0; i < 4; ++i) {
    Key(Qt::Key_E);
    modes.push_back(Gmm->EditParametersMode());
  }
  EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 3, 0}));
}

TEST_F(MainWindowEditing, ReleasingAltEndsSingleMode) {
  QAction* single = Window->Action(QStringLiteral("Action_Modes_SingleMode"));
  QTest::keyPress(Window, Qt::Key_Alt, Qt::AltModifier);
  // The result of this first query is ignored on purpose: it is the one that notices the Alt key,
  // and the next one reports the mode as on. The release, in contrast, has to show at once, in the
  // answer and in the action's check mark.
  Window->Action_Modes_SingleMode_Active();
  EXPECT_TRUE(Window->Action_Modes_SingleMode_Active()) << "Alt held: on from the second query";
  QTest::keyRelease(Window, Qt::Key_Alt, Qt::NoModifier);
  EXPECT_FALSE(Window->Action_Modes_SingleMode_Active());
  EXPECT_FALSE(single->isChecked());
}

TEST_F(MainWindowEditing, TheLayoutKeyStepsInsertModesAndWithShiftRunsTheLastModeButton) {
  // The key takes the kind of the track under the mouse. With the pointer outside the window it
  // finds none, which is kind 0, and the round starts with the first insert mode of all.
  QCursor::setPos(Window->mapToGlobal(QPoint(-500, -500)));  // over no track: every insert mode
  Key(Qt::Key_QuoteLeft);
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_InsertWaveSample);
  Key(Qt::Key_Escape);
  // Escape alone is not relied on to end in normal editing. The unlock action follows, and the
  // ASSERT makes sure that the Shift press really starts from normal, as otherwise the last check
  // could pass without any change.
  Run("Action_EditMode_UnLock");
  ASSERT_EQ(T->SpurBearbeitungsModus(), SBM_Normal);
  Key(Qt::Key_AsciiTilde, Qt::ShiftModifier);
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_InsertWaveSample) << "back to the last mode";
}

// On X11 a shortcut press is offered as Shift + the unshifted symbol and as the shifted symbol
// alone; when two entries match, Qt runs neither. Each layout's Shift press matches one entry.
TEST(LayoutKeys, AShiftPressOnTheKeyLeftOfOneMatchesOneEntry) {
  const QList<QKeySequence> keys = LayoutKeySequences(true);
  const struct {
    const char* Layout;
    QList<QKeySequence> Offered;
  } presses[] = {
      {"us (X11)", {QKeySequence(Qt::SHIFT | Qt::Key_QuoteLeft), QKeySequence(Qt::Key_AsciiTilde)}},
      {"de (X11)", {QKeySequence(Qt::SHIFT | Qt::Key_Dead_Circumflex), QKeySequence(Qt::Key_degree)}},
      {"us (one symbol)", {QKeySequence(Qt::SHIFT | Qt::Key_AsciiTilde)}},
  };
  for (const auto& p : presses) {
    int matching = 0;
    // Counts equal entries too, so the same sequence listed twice would also be found.
    for (const QKeySequence& k : p.Offered) matching += int(keys.count(k));
    EXPECT_EQ(matching, 1) << p.Layout;
  }
}

TEST_F(MainWindowEditing, ShiftRightStepsOneMillisecondOncePer50ms) {
  // 1.0004 s, off the millisecond grid, so that the first press shows both the step and the cut:
  // 1.0014 s becomes 1.001 s.
  Gmm->SetPlayPosition(10'004'000);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  const int64_t first = GetGlobalMSecClock();
  EXPECT_EQ(Gmm->GetPlayPosition(), 10'010'000);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  // Only checked when the clock says that less than 50 ms have gone by. On a slow machine the
  // second press can come later and may then step.
  if (GetGlobalMSecClock() - first < 50) EXPECT_EQ(Gmm->GetPlayPosition(), 10'010'000) << "the second press came too soon";
}

// The last argument stands for the Shift key. The area is 3 s long and keeps that length whichever
// end is typed: a start of 10 s gives 10 to 13 s, and an end of 4 s gives 1 to 4 s.
TEST_F(MainWindowEditing, AreaFieldsWithShiftMoveTheWholeArea) {
  T->SetAreaStart(2 * Sec);
  T->SetAreaStop(5 * Sec);
  Window->AreaEditChanged(true, Gmm->PositionToTimeStr(10 * Sec, false), true);
  EXPECT_EQ(T->AreaStart(), 10 * Sec);
  EXPECT_EQ(T->AreaStop(), 13 * Sec);
  T->SetAreaStart(2 * Sec);
  T->SetAreaStop(5 * Sec);
  Window->AreaEditChanged(false, Gmm->PositionToTimeStr(4 * Sec, false), true);
  EXPECT_EQ(T->AreaStart(), 1 * Sec);
  EXPECT_EQ(T->AreaStop(), 4 * Sec);
}

TEST_F(MainWindowEditing, TheTimeFieldsMenuCopiesPastesAndTakesTheLocator) {
  T->SetAreaStart(2 * Sec);
  T->SetAreaStop(5 * Sec);
  T->SetLocator(3 * Sec);
  T->IdleAction(nullptr, 0);
  QMenu* menu = Window->PopupMenu_CopyAndPaste_Anzeigen;
  ASSERT_NE(menu, nullptr);
  // The three items are, in order, copy, paste and take the locator's position. The same actions
  // serve several time fields: opening the menu for a field decides which are enabled and what
  // they act on, so it is opened again before each use.
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 3);
  // An empty text leaves nothing to paste, whatever an earlier test put on the clipboard.
  QGuiApplication::clipboard()->setText(QString());
  Window->PopupMenu_CopyAndPaste_AnzeigenPopup(Window->MouseUpDownEdit_ZeitAnzeige);
  EXPECT_FALSE(items[1]->isEnabled()) << "nothing to paste";
  EXPECT_FALSE(items[2]->isEnabled()) << "the locator field does not take its own position";
  items[0]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Gmm->PositionToTimeStr(3 * Sec, false));

  // No Shift left over from earlier key presses: with it the whole area would move.
  QTest::keyRelease(Window, Qt::Key_Shift);
  // Asks for the real state of the keyboard. With Shift down, the 3 s long area would move as a
  // whole to 0 to 3 s and the start would not stay at 2 s.
  ASSERT_FALSE(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
  Window->PopupMenu_CopyAndPaste_AnzeigenPopup(Window->Edit_Anzeige_AreaEnd);
  EXPECT_TRUE(items[1]->isEnabled());
  ASSERT_TRUE(items[2]->isEnabled());
  items[2]->trigger();
  EXPECT_EQ(T->AreaStop(), 3 * Sec) << "\"Copy locatorposition\" sets the area's end";
  EXPECT_EQ(T->AreaStart(), 2 * Sec);

  // A time pasted into the locator field jumps there.
  QGuiApplication::clipboard()->setText(Gmm->PositionToTimeStr(4 * Sec, false));
  // The copy above already showed that this field gives its text away. Here a text comes in, and
  // both the play position and the field have to follow it.
  Window->PopupMenu_CopyAndPaste_AnzeigenPopup(Window->MouseUpDownEdit_ZeitAnzeige);
  ASSERT_TRUE(items[1]->isEnabled());
  items[1]->trigger();
  EXPECT_EQ(Gmm->GetPlayPosition(), 4 * Sec);
  EXPECT_EQ(Window->MouseUpDownEdit_ZeitAnzeige->text(), Gmm->PositionToTimeStr(4 * Sec, false));
}

// The grid, X-fine and Y-fine panels: hidden while their mode is off; on, their edit shows the
// transport's value, and a typed value goes back to the transport (a Y-fine text that is no
// finite number of at least 0 keeps the factor).
struct TPanelCase {
  const char* Name;
  const char* Mode;  // the mode's action; "grid": snap to the grid
  const char* Panel;
  const char* Edit;
  double Typed;      // positions, or the factor for Y-fine
  const char* Text;  // typed as it stands when set (Y-fine)
  double Want;
};

class MainWindowModePanels : public MainWindowEditing, public testing::WithParamInterface<TPanelCase> {
 protected:
  // Reads the value from the transport rather than from the field, so the test sees what really
  // arrived there. A name that matches none of the three is taken as the Y-fine field, so a new
  // field needs its own line here.
  double Value(const QString& Edit) const {
    if (Edit == QLatin1String("MouseUpDownEdit_Grid_Offset")) return Gmm->Grid_Offset();
    if (Edit == QLatin1String("MouseUpDownEdit_Grid_Length")) return Gmm->Grid_Length();
    if (Edit == QLatin1String("MouseUpDownEdit_XFine")) return Gmm->XFine_Length();
    return Gmm->YFine_Multiplikator();
  }
  // Snapping to the grid is set through Grid_Set with 2 for on and 0 for off; the other modes are
  // switched by the check mark of their action.
  void SetMode(const char* Mode, bool On) {
    if (QLatin1String(Mode) == QLatin1String("grid"))
      Window->Grid_Set(On ? 2 : 0);
    else
      Window->Action(QString::fromLatin1(Mode))->setChecked(On);
  }
};

TEST_P(MainWindowModePanels, ShowTheTransportsValueWhileTheModeIsOnAndTakeATypedOne) {
  // Known values are set first, each different from what its row types, so a field that does
  // nothing can't pass by chance. Only the row with the negative factor wants the old value, 0.1,
  // back.
  const TPanelCase& c = GetParam();
  T->SetSpurBearbeitungsModus(SBM_Normal);
  Gmm->SetGrid_Offset(0);
  Gmm->SetGrid_Length(10.0 * Sec);
  Gmm->SetXFine_Length(100.0 * Ms);
  Gmm->SetYFine_Multiplikator(0.1);
  auto* panel = Window->findChild<QWidget*>(QString::fromLatin1(c.Panel));
  auto* edit = Window->findChild<TMouseUpDownEdit*>(QString::fromLatin1(c.Edit));
  // findChild gives null when either the object name or the type does not match, so a renamed
  // widget stops the test here.
  ASSERT_TRUE(panel && edit);
  SetMode(c.Mode, false);
  // The panels are shown, hidden and filled in the idle step. The test calls it after each change
  // of mode instead of waiting for the event loop to get there.
  Window->ModePanels_IdleStep();
  // isHidden() tells whether the panel itself was hidden. isVisible() would also depend on the
  // widgets around it.
  EXPECT_TRUE(panel->isHidden());
  SetMode(c.Mode, true);
  Window->ModePanels_IdleStep();
  EXPECT_FALSE(panel->isHidden());
  const double before = Value(QString::fromLatin1(c.Edit));
  const QString shown = edit->text();
  const double read = c.Text ? shown.toDouble() : Gmm->TimeStrToPositionD(shown);
  EXPECT_NEAR(read, before, c.Text ? 1e-9 : double(Ms)) << shown.toStdString();

  edit->setText(c.Text ? QString::fromLatin1(c.Text) : Gmm->PositionToTimeStr(c.Typed));
  // Text set by code does not count as typed, so the flag is set by hand. Then the field's exit
  // handler is called, as when the operator leaves the field, and that passes the value on.
  edit->ContentsChanged = true;
  edit->OnExit(edit);
  EXPECT_NEAR(Value(QString::fromLatin1(c.Edit)), c.Want, c.Text ? 1e-9 : double(Ms));
  SetMode(c.Mode, false);
}

// Each typed value differs from the one set at the start of the test: the offset goes from 0 to 2
// s, the length from 10 to 5 s, X-fine from 100 to 150 ms and Y-fine from 0.1 to 2.5. A refused -3
// leaves 0.1.
INSTANTIATE_TEST_SUITE_P(
    Panels, MainWindowModePanels,
    testing::Values(TPanelCase{"GridOffset", "grid", "Panel_Grid", "MouseUpDownEdit_Grid_Offset", 2.0 * Sec, nullptr, 2.0 * Sec},
                    TPanelCase{"GridLength", "grid", "Panel_Grid", "MouseUpDownEdit_Grid_Length", 5.0 * Sec, nullptr, 5.0 * Sec},
                    TPanelCase{"XFine", "Action_Modes_SwapXFineMode", "Panel_XFine", "MouseUpDownEdit_XFine", 150.0 * Ms,
                               nullptr, 150.0 * Ms},
                    TPanelCase{"YFine", "Action_Modes_SwapYFineMode", "Panel_YFine", "MouseUpDownEdit_YFine", 0, "2.5", 2.5},
                    TPanelCase{"YFineNegativeKept", "Action_Modes_SwapYFineMode", "Panel_YFine", "MouseUpDownEdit_YFine", 0,
                               "-3", 0.1}),
    [](const testing::TestParamInfo<TPanelCase>& I) { return std::string(I.param.Name); });

TEST_F(MainWindowEditing, TheRasterOffsetKeysStepTheRenderersOffset) {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  ASSERT_TRUE(e && e->Renderer());
  // The offset lives in the renderer, which is reached through a global manager, so the test
  // compares with the value it found and puts it back at the end. The checks between are EXPECTs,
  // so the value is put back even when one of them fails.
  const int32_t before = e->Renderer()->FSyncToRasterStatusOffset;
  Run("Action_INC_RasterEventAtRelativePositionFactor");
  Run("Action_INC_RasterEventAtRelativePositionFactor");
  EXPECT_EQ(e->Renderer()->FSyncToRasterStatusOffset, before + 2);
  Run("Action_DEC_RasterEventAtRelativePositionFactor");
  EXPECT_EQ(e->Renderer()->FSyncToRasterStatusOffset, before + 1);
  e->Renderer()->FSyncToRasterStatusOffset = before;
}

// Shift steps X-fine up and Alt steps it down, with the same numbers as in the rule's own test
// above. This one adds the way from the keys to the transport. For Y-fine, two refused texts in a
// row leave 0.5 in place before 2.5 is taken.
TEST_F(MainWindowEditing, XFineAndYFineSteps) {
  Gmm->SetXFine_Length(120.0 * Ms);
  Key(Qt::Key_X, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(Gmm->XFine_Length(), 150.0 * Ms);
  Gmm->SetXFine_Length(120.0 * Ms);
  Key(Qt::Key_X, Qt::AltModifier);
  EXPECT_DOUBLE_EQ(Gmm->XFine_Length(), 50.0 * Ms);
  Gmm->SetXFine_Length(40.0 * Ms);
  Key(Qt::Key_X, Qt::AltModifier);
  EXPECT_DOUBLE_EQ(Gmm->XFine_Length(), 1.0);
  Gmm->SetYFine_Multiplikator(0.5);
  Window->YFineEditChanged(QStringLiteral("-3"));
  Window->YFineEditChanged(QStringLiteral("nan"));
  EXPECT_DOUBLE_EQ(Gmm->YFine_Multiplikator(), 0.5);
  Window->YFineEditChanged(QStringLiteral("2.5"));
  EXPECT_DOUBLE_EQ(Gmm->YFine_Multiplikator(), 2.5);
}

// The Y-fine label: the factor times the step of the current fade command's handle value
// (rotation 1, position 0.01), rebuilt when the current command changes; other commands give
// the factor alone.
TEST_F(MainWindowEditing, TheYFineLabelShowsTheFactorForTheCurrentCommand) {
  TCustomSpurControl* track = T->AddTrack(-1, TLumaVISOObjectSpurControl::StaticClass(), false, true);
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 1));
  // Makes a command from its class number and puts it on the visual track. An ASSERT can't be used
  // in a function that returns a value, so a missing class gives null and is caught by the ASSERT
  // behind the two calls.
  const auto make = [&](int32_t ID) {
    TStoreAccess access(T->Store(), true);
    TCustomCommandClass cls = ClassFromCommandClassID(ID, nullptr);
    EXPECT_NE(cls, nullptr) << ID;
    TCustomCommand* c = cls ? cls->Create(T->Store()) : nullptr;
    if (c) c->SetAddress(track->FAddress);
    return c;
  };
  TCustomCommand* rotation = make(21);
  TCustomCommand* position = make(18);
  ASSERT_TRUE(rotation && position);
  TCustomCommand* cue = nullptr;
  {
    TStoreAccess access(T->Store(), true);
    T->Store()->SelectAll(nullptr);
    // Looks for a command that is no fade command, for the label without a handle value.
    // Everything is selected only to walk through all commands of the store, and the first that
    // fits is taken.
    for (int32_t i = 0; i < T->Store()->SelectedCommandsCount() && !cue; ++i)
      if (!dynamic_cast<TCustomSubTrackFadeValuesCommand*>(T->Store()->GetSelectedCommands(i)))
        cue = T->Store()->GetSelectedCommands(i);
  }
  ASSERT_NE(cue, nullptr);
  Gmm->SetYFine_Multiplikator(0.5);
  Window->Action(QStringLiteral("Action_Modes_SwapYFineMode"))->setChecked(true);
  // The label is rebuilt in the idle step, so the current command is set first, the step is run
  // and only then the text is read.
  const auto label = [&](TCustomCommand* Current) {
    T->Store()->SetActualCommand(Current);
    Window->ModePanels_IdleStep();
    return Window->Label_YFineDefault->text();
  };
  EXPECT_EQ(label(rotation), QStringLiteral("= 0.5 "));
  EXPECT_EQ(label(position), QStringLiteral("= 0.005 ")) << "a new current command rebuilds the label";
  EXPECT_EQ(label(cue), QStringLiteral("= 0.5 ")) << "no fade command: the factor alone";
  T->Store()->SetActualCommand(position);
  // Now only the factor changes and the command stays: 2.0 * 0.01 = 0.02. A label that is rebuilt
  // only for a new command would still show 0.005.
  Gmm->SetYFine_Multiplikator(2.0);
  Window->ModePanels_IdleStep();
  EXPECT_EQ(Window->Label_YFineDefault->text(), QStringLiteral("= 0.02 "));
  // The value steps follow the same factor; X-fine is about time and leaves them alone.
  auto* fade = static_cast<TCustomSubTrackFadeValuesCommand*>(position);
  // Three steps of 0.01 times the factor 2.0 add 0.06 to 0.5. With Y-fine off, the factor no
  // longer counts and the same three steps add 0.03, even though X-fine is on.
  EXPECT_NEAR(fade->Add_Value(0.5f, 3, 0), 0.56f, 1e-6);
  Window->Action(QStringLiteral("Action_Modes_SwapYFineMode"))->setChecked(false);
  Window->Action(QStringLiteral("Action_Modes_SwapXFineMode"))->setChecked(true);
  EXPECT_NEAR(fade->Add_Value(0.5f, 3, 0), 0.53f, 1e-6);
  Window->Action(QStringLiteral("Action_Modes_SwapXFineMode"))->setChecked(false);
}

TEST_F(MainWindowEditing, ZoomByKeyKeepsThePositionUnderTheMouseAndFromTheMenuTheLocator) {
  ASSERT_GT(T->TrackCount(), 0);
  T->SetPositionBereich(0, 10 * Sec);
  T->SetLocator(8 * Sec);
  TCustomSpurControl* track = T->GetTrack(0);
  // A quarter of the way into the track, away from the centre, so that a zoom around the centre
  // would miss the position under the mouse.
  const QPoint at(track->width() / 4, track->height() / 2);
  QCursor::setPos(track->mapToGlobal(at));
  const int64_t under = track->PixelToPosition(at.x(), false);
  Key(Qt::Key_Less);
  EXPECT_EQ(T->Bereich(), 8 * Sec);
  // The position may move by the time one pixel covers, plus one tick for rounding, as the mouse
  // can only point at whole pixels.
  EXPECT_NEAR(double(track->PixelToPosition(at.x(), false)), double(under), double(T->Bereich()) / track->width() + 1);
  // From the menu the locator keeps its place: 8 s, four fifths into the view.
  T->SetPositionBereich(0, 10 * Sec);
  Window->Action(QStringLiteral("Action_View_Zoom_In"))->trigger();
  // 8 s - 0.8 * 8 s = 1.6 s is the new start. The expected value is rounded as a double because
  // the result is compared tick for tick.
  EXPECT_EQ(T->Position(), 8 * Sec - int64_t(std::nearbyint(8.0 * Sec * 0.8)));
  EXPECT_EQ(T->Bereich(), 8 * Sec);
  // Nothing inside: the centre stays.
  T->SetPositionBereich(0, 10 * Sec);
  T->SetLocator(50 * Sec);
  // The locator at 50 s is outside the view of 0 to 10 s and can't serve as the anchor, so the
  // centre at 5 s stays and the view becomes 1 to 9 s.
  Window->Zoom_To(8 * Sec, false);
  EXPECT_EQ(T->Position() + T->Bereich() / 2, 5 * Sec);
  // No area: "Show area" changes nothing.
  T->SetAreaStop(T->AreaStart());
  const int64_t start = T->Position(), range = T->Bereich();
  Window->Action(QStringLiteral("Action_View_Zoom_Area"))->trigger();
  EXPECT_EQ(T->Position(), start);
  EXPECT_EQ(T->Bereich(), range);
}

// "Show selected commands" fits the selection; asked by code it keeps a view that already shows
// the current command. Fault guarded: the current command was never looked at.
TEST_F(MainWindowEditing, ShowSelectedFitsTheSelectionAndFromCodeKeepsTheCurrentCommandsView) {
  ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 60));
  TCommandList* list = nullptr;
  // Selects cues 40 and 41 and makes another one the current command. The cues start half a second
  // apart and last a quarter, so cue 41 ends at 20.75 s. The ASSERT leaves only this lambda, so
  // each call is wrapped.
  const auto choose = [&](int32_t Current) {
    TStoreAccess access(T->Store(), true);
    list = T->Store()->GetCommandList(TControlCommand::StaticClass(), 0, false);
    ASSERT_TRUE(list != nullptr && list->CommandCount() == 60);
    T->Store()->UnSelectAll();
    T->Store()->Select(list->GetCommand(40));  // 20 s
    T->Store()->Select(list->GetCommand(41));  // to 20.75 s
    T->Store()->SetActualCommand(list->GetCommand(Current));
  };
  ASSERT_NO_FATAL_FAILURE(choose(2));  // at 1 s, in view
  T->SetPositionBereich(0, 10 * Sec);
  // The argument false marks a call from code. The current command at 1 s is in view, so nothing
  // moves although the selection lies outside. The menu action right after it has to fit the
  // selection all the same.
  Window->Zoom_Selected(false);
  EXPECT_EQ(T->Position(), 0);
  EXPECT_EQ(T->Bereich(), 10 * Sec);
  Window->Action(QStringLiteral("Action_View_Zoom_Selected"))->trigger();
  EXPECT_LE(T->Position(), 20 * Sec);
  EXPECT_GE(T->Position() + T->Bereich(), 20 * Sec + 3 * Sec / 4);
  ASSERT_NO_FATAL_FAILURE(choose(50));  // at 25 s, out of view
  T->SetPositionBereich(0, 10 * Sec);
  Window->Zoom_Selected(false);
  // With the current command at 25 s there is no view worth keeping, and the call from code fits
  // the selection too. The view only has to hold 20 to 20.75 s; its exact limits are left open.
  EXPECT_LE(T->Position(), 20 * Sec);
  EXPECT_GE(T->Position() + T->Bereich(), 20 * Sec + 3 * Sec / 4);
}

// Undo brings back a command moved out of view, and the view follows it there: the restored
// command's place lies in the view again. Redo with the moved command already in view keeps
// the view. Fault guarded: the restore never asked the window to show anything.
TEST_F(MainWindowEditing, UndoShowsTheRestoredCommandAndRedoKeepsAViewThatHoldsIt) {
  ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 60));
  TCommandListmanager* store = T->Store();
  TCustomCommand* cue = nullptr;
  {
    TStoreAccess access(store, true);
    TCommandList* list = store->GetCommandList(TControlCommand::StaticClass(), 0, false);
    ASSERT_TRUE(list != nullptr && list->CommandCount() == 60);
    cue = list->GetCommand(40);  // 20 s
    store->UnSelectAll();
    store->Select(cue);
    store->SetActualCommand(cue);
  }
  // Undo may put a new object in place of the old one, so the command is found again by its GUID.
  // The old pointer is not used after this block.
  const int32_t guid = cue->CommandGUID();
  {
    // The step is opened before the store is taken. Locals go in reverse order, so the store is
    // given back first and the step ends with the move already done.
    TUndoStep step(store, QStringLiteral("Move command(s)"));
    TStoreAccess access(store, true);
    cue->SetStartZeit(2 * Sec);
  }
  // 40 to 50 s holds neither the old place at 20 s nor the new one at 2 s, so the view has to move
  // to show the undone command.
  T->SetPositionBereich(40 * Sec, 10 * Sec);  // scrolled away from both places
  Run("Action_Edit_Undo");
  TCustomCommand* restored = nullptr;
  {
    TStoreAccess access(store, false);
    restored = store->FindCommandByGUID(guid);
  }
  ASSERT_NE(restored, nullptr);
  ASSERT_EQ(restored->StartZeit(), 20 * Sec);
  EXPECT_LE(T->Position(), 20 * Sec);
  EXPECT_GE(T->Position() + T->Bereich(), 20 * Sec + Sec / 4) << "the view " << T->Position() << "+" << T->Bereich();

  // This view already holds 2 s, the place that redo moves the command to. The command is made
  // current again because undo may have replaced it.
  T->SetPositionBereich(0, 10 * Sec);
  {
    TStoreAccess access(store, true);
    store->SetActualCommand(store->FindCommandByGUID(guid));
  }
  Run("Action_Edit_Redo");
  EXPECT_EQ(T->Position(), 0) << "the redone command at 2 s was in view, the view moved anyway";
  EXPECT_EQ(T->Bereich(), 10 * Sec);
}

// A LAN-group client's edit-mode button says it follows a server and with which rights; once
// the client role ends the button names the edit mode again.
TEST_F(MainWindowEditing, TheEditModeButtonOfALANClientNamesTheClientMode) {
  struct TClient : ILANGroupHook {
    bool ClientIsEnabled() override { return true; }
  } client;
  // The hook that was set up before is kept, so that it can go back after the client role.
  ILANGroupHook* wired = &LANGroupHook();
  QAction* button = Window->Action(QStringLiteral("Action_Modes_ActualEditMode"));
  ASSERT_NE(button, nullptr);
  SetLANGroupHook(&client);
  T->SetSpurBearbeitungsModus(SBM_Normal);  // a client stays locked
  // Put back before the first check, as the client object lives on this test's stack and must not
  // stay behind as the hook. The lock it caused remains until a mode is set again, so the locked
  // mode and the button's text can still be read.
  SetLANGroupHook(wired);
  QString privileges;
  GetProcessPrivilegeLevel(privileges);
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_Locked);
  EXPECT_EQ(button->text(), QStringLiteral("ORV-NET Client mode [") + privileges + QStringLiteral(" privileges]"));
  T->SetSpurBearbeitungsModus(SBM_Normal);
  EXPECT_EQ(button->text(), QString::fromLatin1(EditModeDescriptions(SBM_Normal).Descr));
}

// The area button remembers the action that was run, not its result. The locator moves to 6 s
// between the two runs, and the repeated action has to take the new position instead of 3 s.
TEST_F(MainWindowEditing, TheAreaButtonRepeatsEndToLocator) {
  T->SetLocator(3 * Sec);
  Run("Action_Area_EndToLocator");
  EXPECT_EQ(Window->LastFunction(QStringLiteral("Action_Tracks_Area_DoLastArea")),
            Window->Action(QStringLiteral("Action_Area_EndToLocator")));
  T->SetLocator(6 * Sec);
  Run("Action_Tracks_Area_DoLastArea");
  EXPECT_EQ(T->AreaStop(), 6 * Sec);
}

TEST_F(MainWindowEditing, PasteAndDeleteRefuseWithoutReason) {
  int asked = 0;
  TORVDialogWithTimeOut::SetShownHook([&asked](TORVDialogWithTimeOut* Box) {
    ++asked;
    Box->Press(2);
  });
  // A new project has nothing selected, so the delete must end before its question.
  Key(Qt::Key_Delete);
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(asked, 0) << "nothing selected: no question";
  Key(Qt::Key_C, Qt::ControlModifier);
  // An empty copy must not clear the clipboard, and it has to tell the operator so through the
  // log.
  EXPECT_TRUE(Log.Contains(QStringLiteral("Copy: no command selected, the clipboard is as it was")))
      << "a copy of nothing says why it did nothing";
  Run("Action_EditMode_Lock");
  ASSERT_EQ(T->SpurBearbeitungsModus(), SBM_Locked);
  // In an unlocked project a paste changes the mode to wait for a click. While locked, the mode
  // has to stay as it is.
  Run("Action_Edit_Paste");
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_Locked);
  bool opened = false;
  // Takes the place of the editor windows. It only notes that it was asked for, and it holds a
  // reference to a local variable, so it is taken off again at the end.
  Window->SetEditorDispatch([&opened](TCustomCommand*) -> TCustomCommandEditor* {
    opened = true;
    return nullptr;
  });
  Window->EditActualCommand();
  EXPECT_FALSE(opened) << "nothing is edited while locked";
  Window->SetEditorDispatch(nullptr);
}

TEST_F(MainWindowEditing, ALockWithAPasswordKeepsOnlyItsHash) {
  QString typed = QStringLiteral("Stage7");
  // The hook reads the text at the moment a box appears, so changing the variable later is enough
  // to type something else at the unlock. It is typed only into a box that has an input line.
  TORVDialogWithTimeOut::SetShownHook([&typed](TORVDialogWithTimeOut* Box) {
    if (auto* e = Box->findChild<QLineEdit*>()) e->setText(typed);
    Box->Press(1);
  });
  Run("Action_EditMode_LockChangingPassword");
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_Locked);
  typed = QStringLiteral("stage7");
  Run("Action_EditMode_UnLock");
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_Locked) << "the password is case-sensitive";
  // The project is saved while still locked, so that the lock's data is part of the file that is
  // read back.
  TMehrSpurProjekt* doc = Window->Projekte().ActiveProjekt();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->SaveProjekt(T));
  QFile f(doc->GetProjektDateiName());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains("Stage7"));
}

TEST_F(MainWindowEditing, AnEditorsExceptionIsLogged) {
  ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 1));
  {
    TStoreAccess access(T->Store(), true);
    T->Store()->SelectAll(nullptr);
    T->Store()->SetActualCommand(T->Store()->GetSelectedCommands(0));
  }
  // Throws from where an editor would be opened. EditActualCommand has to catch it and log its
  // text; an exception that got out would end this test at the call.
  Window->SetEditorDispatch([](TCustomCommand*) -> TCustomCommandEditor* { throw std::runtime_error("editor broke"); });
  Window->EditActualCommand();
  Window->SetEditorDispatch(nullptr);
  EXPECT_TRUE(Log.Contains(QStringLiteral("editor broke")));
}

// Size 2 is the big height and 0 the small one. Without a selected track the size action changes
// all of them, which is why the selection is cleared first. With tracks 0 and 1 selected, track 2
// has to keep its small height.
TEST_F(MainWindowEditing, TrackHeightsAndInformationModes) {
  ASSERT_GE(T->TrackCount(), 3);
  for (int32_t i = 0; i < T->TrackCount(); ++i) T->GetTrack(i)->SetTrackSelected(false);
  Run("Action_Tracks_Size_Big");
  for (int32_t i = 0; i < T->TrackCount(); ++i)
    EXPECT_EQ(T->GetTrackPanel(i)->height(), T->GetTrack(i)->PredefinedTrackHeight(2)) << i;
  Run("Action_Tracks_Size_Small");
  T->GetTrack(0)->SetTrackSelected(true);
  T->GetTrack(1)->SetTrackSelected(true);
  Run("Action_Tracks_Size_Big");
  EXPECT_EQ(T->GetTrackPanel(0)->height(), T->GetTrack(0)->PredefinedTrackHeight(2));
  EXPECT_EQ(T->GetTrackPanel(2)->height(), T->GetTrack(2)->PredefinedTrackHeight(0)) << "only the selected change";
  T->GetTrack(2)->SetTrackSelected(true);
  // Track 1 is one of three selected tracks, so the three share the visible height, a third each
  // in whole pixels. Called for a track that is not selected, as below, it gives the full height
  // to that track alone and scrolls to it.
  Window->TracksToFitPanelsWindow(T->GetTrack(1));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(T->GetTrackPanel(i)->height(), T->TrackAreaHeight() / 3) << i;
  T->GetTrack(2)->SetTrackSelected(false);
  Window->TracksToFitPanelsWindow(T->GetTrack(2));
  EXPECT_EQ(T->GetTrackPanel(2)->height(), T->TrackAreaHeight());
  EXPECT_EQ(T->GetTrackPanel(2)->y(), 0) << "scrolled to the top";
  std::vector<int32_t> header, track;
  for (int i = 0; i < 4; ++i) {
    Key(Qt::Key_I);
    header.push_back(Window->InformationsMode_Headerpanel());
    Key(Qt::Key_I, Qt::ShiftModifier);
    track.push_back(Window->InformationsMode_Track());
  }
  EXPECT_EQ(header, (std::vector<int32_t>{1, 2, 0, 1}));
  EXPECT_EQ(track, (std::vector<int32_t>{0, 1, 0, 1}));
}

}  // namespace

namespace {

// The load-object command's popup: play from or split at the locator.
class MainWindowLoadObjectPopup : public MainWindowEditing {
 protected:
  void SetUp() override {
    MainWindowEditing::SetUp();
    // A fatal failure in the base class only ends its own SetUp. Without this check the next line
    // would use a null T.
    if (HasFatalFailure()) return;
    Track = T->AddTrack(-1, TLumaVISOObjectSpurControl::StaticClass(), false, true);
    // A split puts its new command on another track. This second one gives it a place of the same
    // kind.
    Other = T->AddTrack(-1, TLumaVISOObjectSpurControl::StaticClass(), false, true);
    ASSERT_NE(Track, nullptr);
    ASSERT_NE(Other, nullptr);
    TStoreAccess access(T->Store(), true);
    // The command runs from 10 to 20 s, and its media plays from 1 s. The expected values of the
    // popup tests follow from these numbers.
    C = AddObject(Track, 10 * Sec, 10 * Sec);
    Media = C->StreamingMediaDataObject();
    Media->SetStreamVideo(true);
    Media->SetPlayFromPos(1 * Sec);
    ActOnC();
  }
  // A load-object command on the track's address; the caller holds the store exclusively.
  TLumaVISOObjectLoadObjectCommand* AddObject(TCustomSpurControl* On, int64_t Start, int64_t Dauer) {
    auto* c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(T->Store());
    c->SetAddress(On->FAddress);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    return c;
  }
  // C alone selected and the command the popup acts on; the caller holds the store exclusively.
  void ActOnC() {
    T->Store()->UnSelectAll();
    T->Store()->Select(C);
    T->Store()->SetActualCommand(C);
  }
  // The item of the command's popup, prepared as the click opens it.
  QAction* Item(const QString& Caption) {
    QMenu* menu = Window->CommandMenus()->MenuFor(Track, C);
    EXPECT_EQ(menu, Window->CommandMenus()->PopupMenu_LumaVISO_LoadImageCommand);
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
      if (a->text() == Caption) return a;
    ADD_FAILURE() << "no item " << Caption.toStdString();
    return nullptr;
  }
  TCustomSpurControl* Track = nullptr;
  TCustomSpurControl* Other = nullptr;
  TLumaVISOObjectLoadObjectCommand* C = nullptr;
  TQMT_StreamingMediaDataObject* Media = nullptr;
};

TEST_F(MainWindowLoadObjectPopup, PlayFromTheLocatorWithoutCutAdvancesByTheRate) {
  const QString noCut = QStringLiteral("Play from locator - no cut");
  for (const double rate : {1.0, 2.0}) {
    // Set back in each round, because the item itself moves this position on.
    Media->SetPlayFromPos(1 * Sec);
    Media->SetPlaybackRate(rate);
    T->SetLocator(12 * Sec);
    QAction* a = Item(noCut);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
    // The locator is 2 s into the command. At rate 1 the media plays from 1 + 2 = 3 s, at rate 2
    // from 1 + 4 = 5 s. The command keeps its place and length, as nothing is cut.
    EXPECT_EQ(Media->PlayFromPos(), 1 * Sec + int64_t(2 * Sec * rate)) << rate;
    EXPECT_EQ(C->StartZeit(), 10 * Sec);
    EXPECT_EQ(C->Dauer(), 10 * Sec);
  }
  Media->SetPlayFromPos(1 * Sec);
  Media->SetPlaybackRate(1);
  // Now the media ends at 2 s but the new start would be 3 s. The item has to leave the media as
  // it is and say so in the log.
  Media->SetPlayToPos(2 * Sec);
  Item(noCut)->trigger();
  EXPECT_EQ(Media->PlayFromPos(), 1 * Sec);
  EXPECT_TRUE(Log.Contains(QStringLiteral("streamingMEDIA: Play from locator - no cut: Parameters out of range -> nothing done...")));
  T->SetLocator(30 * Sec);
  for (const char* c : {"Play from locator - cut@front", "Play from locator - cut@end", "Play from locator - no cut",
                        "Split at locator - cut", "Split at locator - blend using fade-out time"})
    EXPECT_FALSE(Item(QString::fromLatin1(c))->isEnabled()) << c << " outside the command";
}

// The old command is cut to 10 to 15 s. The new one on the other track starts 2 s before the
// locator and ends where the old one used to, so it runs from 13 to 20 s and both play from 13 to
// 15 s.
TEST_F(MainWindowLoadObjectPopup, BlendWithoutAFadeOutOverlapsByTheImageFadeTime) {
  T->SetLocator(15 * Sec);
  T->ActualSpurControl = Track;
  Item(QStringLiteral("Split at locator - blend using fade-out time"))->trigger();
  EXPECT_EQ(C->StartZeit() + C->Dauer(), 15 * Sec) << "the old command ends at the locator";
  TCustomCommand* created = nullptr;
  {
    TStoreAccess access(T->Store(), false);
    if (TCommandList* list = T->Store()->GetCommandList(C->ClassType(), Other->FAddress, false))
      for (int32_t i = 0; i < list->CommandCount(); ++i)
        if (list->GetCommand(i) != C) created = list->GetCommand(i);
  }
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Address(), Other->FAddress);
  EXPECT_EQ(created->StartZeit(), 15 * Sec - 2 * Sec) << "the default image fade time of 2 s";
  EXPECT_EQ(created->StartZeit() + created->Dauer(), 20 * Sec);
}

// A split whose new command cannot be inserted returned with the before snapshot of its second
// step taken and never ended: the step stayed open for whatever edit came next.
TEST_F(MainWindowLoadObjectPopup, ASplitWhoseInsertFailsKeepsOnlyItsFirstStep) {
  TUndo_Manager* undo = T->Store()->MehrSpurProjekt() ? T->Store()->MehrSpurProjekt()->UndoManager() : nullptr;
  ASSERT_NE(undo, nullptr);
  {
    // The other track is taken at the locator: the new command has no place there.
    TStoreAccess access(T->Store(), true);
    // Occupies 14 to 17 s, which covers the locator at 15 s where the second half would have to
    // start.
    AddObject(Other, 14 * Sec, 3 * Sec);
    ActOnC();
  }
  // Counts the undo menu's entries by a part of their caption, which tells the steps of one split
  // apart.
  const auto steps = [&](const char* Part) {
    int n = 0;
    for (const auto& item : undo->UndoMenuItems()) n += item.Caption.contains(QLatin1String(Part)) ? 1 : 0;
    return n;
  };
  const int32_t before = undo->UndoCount();
  T->SetLocator(15 * Sec);
  T->ActualSpurControl = Track;
  Item(QStringLiteral("Split at locator - cut"))->trigger();
  EXPECT_TRUE(Log.Contains(QStringLiteral("streamingMEDIA: Split at locator - cut: Insert new command FAILED -> break...")));
  EXPECT_EQ(C->StartZeit() + C->Dauer(), 15 * Sec) << "the first step still shortened the command";
  // A finished step adds two to this count, so exactly one step was kept. The captions then show
  // that it was the first, and no snapshot may be waiting for its end.
  EXPECT_EQ(undo->UndoCount(), before + 2) << "one step";
  EXPECT_EQ(steps("[1/3 Adjusting existing command]"), 1);
  EXPECT_EQ(steps("[2/3"), 0);
  EXPECT_FALSE(undo->BeforePending());

  // The next edit's undo goes back to where that edit began, the shortened command.
  {
    TStoreAccess access(T->Store(), true);
    ActOnC();
  }
  T->SetLocator(12 * Sec);
  Item(QStringLiteral("Play from locator - no cut"))->trigger();
  // 1 s plus the 2 s from the command's start to the locator. The ASSERT makes sure there is a
  // change for the undo to take back.
  ASSERT_EQ(Media->PlayFromPos(), 3 * Sec);
  ASSERT_TRUE(undo->Undo(1));
  TStoreAccess access(T->Store(), false);
  // Looked up again in the store, as undo may have replaced the command object. One undo has to
  // bring back the play position of 1 s and still keep the end at 15 s; an end at 20 s would mean
  // it went back past the split.
  TCommandList* list = T->Store()->GetCommandList(TLumaVISOObjectLoadObjectCommand::StaticClass(), Track->FAddress, false);
  ASSERT_TRUE(list != nullptr && list->CommandCount() == 1);
  auto* restored = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(list->GetCommand(0));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->StartZeit() + restored->Dauer(), 15 * Sec);
  EXPECT_EQ(restored->StreamingMediaDataObject()->PlayFromPos(), 1 * Sec);
}

TEST_F(MainWindowEditing, TheControlCommandsCutOnlyCopies) {
  ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 1));
  TCustomSpurControl* track = nullptr;
  for (int32_t i = 0; i < T->TrackCount(); ++i)
    if (dynamic_cast<TControlSpurControl*>(T->GetTrack(i))) track = T->GetTrack(i);
  ASSERT_NE(track, nullptr);
  TCustomCommand* cue = nullptr;
  {
    TStoreAccess access(T->Store(), true);
    TCommandList* list = T->Store()->GetCommandList(TControlCommand::StaticClass(), track->FAddress, false);
    ASSERT_TRUE(list != nullptr && list->CommandCount() > 0);
    cue = list->GetCommand(0);
    T->Store()->Select(cue);
    T->Store()->SetActualCommand(cue);
  }
  // The menu depends on what was clicked: with a command it is the command's own, without one that
  // of the track, and the header has a third.
  QMenu* menu = Window->CommandMenus()->MenuFor(track, cue);
  ASSERT_EQ(menu, Window->CommandMenus()->PopupMenu_ControlCommand);
  EXPECT_TRUE(menu->actions().first()->text().startsWith(QStringLiteral("- ")));
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Cut")) a->trigger();
  TStoreAccess access(T->Store(), false);
  EXPECT_FALSE(cue->CommandDeleted()) << "the popup's Cut copies";
  EXPECT_EQ(Window->CommandMenus()->MenuFor(track, nullptr), Window->CommandMenus()->PopupMenu_ControlSpur);
  QMenu* header = Window->CommandMenus()->HeaderMenuFor(track);
  ASSERT_NE(header, nullptr);
  // The store is given back here and not at the end of the scope, so the lock action does not run
  // while this test still holds it.
  access.Release();
  Run("Action_EditMode_Lock");
  // Called only for its effect: it sets the items of the same menu again, now for the locked
  // state.
  Window->CommandMenus()->HeaderMenuFor(track);
  EXPECT_FALSE(header->actions().last()->isEnabled()) << "Add / Remove tracks... while locked";
}

}  // namespace

namespace {

TEST_F(MainWindowEditing, CopyPasteAtAClickAndUndo) {
  ASSERT_NO_FATAL_FAILURE(SelectACue());
  TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager();
  ASSERT_NE(list, nullptr);
  // The clipboard of a test before must not stand in for this copy.
  list->ClearClipboard();
  Key(Qt::Key_C, Qt::ControlModifier);
  // A key that meets another step's busy count runs when that step ends.
  EXPECT_TRUE(QTest::qWaitFor([&] { return list->CanPaste(Window->Projekte().ActiveProjekt()); }, 20000))
      << "the copy reached the clipboard";
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return T->SpurBearbeitungsModus() == SBM_PasteClipboard; }, 20000));
  TCustomSpurControl* track = nullptr;
  for (int32_t i = 0; i < T->TrackCount(); ++i)
    if (dynamic_cast<TControlSpurControl*>(T->GetTrack(i))) track = T->GetTrack(i);
  ASSERT_NE(track, nullptr);
  // Takes the store for each count and gives it back at once, as the click and the undo between
  // the counts need it themselves. No list counts as no commands.
  const auto count = [&] {
    TStoreAccess access(T->Store(), false);
    TCommandList* list = T->Store()->GetCommandList(TControlCommand::StaticClass(), track->FAddress, false);
    return list ? list->CommandCount() : 0;
  };
  T->SetPositionBereich(0, 10 * Sec);
  // The view is set to 0 to 10 s just before, so 5 s has a pixel on the track that the mouse can
  // hit. The click ends the paste mode.
  QTest::mouseClick(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->PositionToPixel(5 * Sec, false), 5));
  EXPECT_EQ(count(), 2) << "a copy at the click";
  EXPECT_EQ(T->SpurBearbeitungsModus(), SBM_Normal);
  Window->activateWindow();
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(count(), 1) << "undone";
}

// Guards against the operator's copy and paste dropped without a word when they come while
// another thread holds the program's busy count (its exclusive store access, say): both are
// kept, and run in the order pressed when that step ends.
TEST_F(MainWindowEditing, CopyAndPastePressedWhileAnotherStepIsBusyRunWhenItEnds) {
  ASSERT_NO_FATAL_FAILURE(SelectACue());
  TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager();
  ASSERT_NE(list, nullptr);
  list->ClearClipboard();
  ASSERT_FALSE(list->CanPaste(Window->Projekte().ActiveProjekt()));
  // The first promise tells this thread that the busy scope is taken, the second lets the other
  // thread end it. So the keys surely meet the busy program, without any waiting times.
  std::promise<void> held, release;
  std::thread busyStep([&] {
    TSystemBusyScope busy;
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  // Up to the join there must be no ASSERT: it would leave the test with a thread still running,
  // and the destructor of std::thread would then end the whole program.
  Key(Qt::Key_C, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  release.set_value();
  busyStep.join();
  EXPECT_TRUE(Log.Contains(QStringLiteral("Copy: the program is busy, done when the busy step ends")));
  // Checked before the clipboard on purpose. Once the paste mode is there, the copy has to be
  // there as well, as the clipboard was empty at the start.
  ASSERT_TRUE(QTest::qWaitFor([&] { return T->SpurBearbeitungsModus() == SBM_PasteClipboard; }, 20000))
      << "the paste never ran";
  EXPECT_TRUE(list->CanPaste(Window->Projekte().ActiveProjekt())) << "the copy ran before the paste";
}

}  // namespace

namespace {

// A load-object command takes the commands that move with it into the clipboard.
TEST_F(MainWindowLoadObjectPopup, CopyTakesTheAutoSelectedCommandsAndLeavesTheSelectionAsItWas) {
  TLumaVISOObjectLoadObjectCommand* follower = nullptr;
  {
    TStoreAccess access(T->Store(), true);
    follower = AddObject(Track, 30 * Sec, 1 * Sec);
    ActOnC();
    T->Store()->ClearCommandsInProgress(C);
    // Enters the follower as moving along with the popup's command, after older entries were
    // cleared. It lies at 30 s and is not selected, so only this entry can bring it into the copy.
    ASSERT_TRUE(T->Store()->AddCommandInProgress(follower, cipaMoveCommand, false));
  }
  const bool multi = T->Store()->MultiSelect;
  Run("Action_Edit_Copy");
  const QByteArray bytes = lvtest::ReadFile(ClipboardMacroFileName());
  // The macro file is UTF-16.
  const QString clipboard = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  EXPECT_TRUE(clipboard.contains(QStringLiteral("CommandCount=2"))) << "the load-object command and the one moving with it";
  EXPECT_TRUE(C->Selected());
  EXPECT_FALSE(follower->Selected()) << "the selection is as it was";
  EXPECT_EQ(T->Store()->MultiSelect, multi);
  EXPECT_FALSE(Window->Action(QStringLiteral("Action_Modes_SingleMode"))->isChecked());
  // Read before the cut, because the command may no longer exist afterwards and its class is still
  // needed for the lookup.
  const auto type = C->ClassType();
  Run("Action_Edit_Cut");  // the store may free both at once
  TStoreAccess access(T->Store(), false);
  TCommandList* left = T->Store()->GetCommandList(type, Track->FAddress, false);
  EXPECT_TRUE(left == nullptr || left->CommandCount() == 0) << "cut removes both";
}

// The digits and the point gather in the window until Enter, which looks for the ID, jumps to the
// cue and clears the text. The cues start half a second apart, so the seventh begins at 6 * 0.5 =
// 3 s. The play position is set to 0 first so that the jump can be seen.
TEST_F(MainWindowEditing, TypedDigitsAndEnterJumpToTheControlCommandWithThatID) {
  ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 8));
  {
    TStoreAccess access(T->Store(), true);
    TCommandList* list = T->Store()->GetCommandList(TControlCommand::StaticClass(), 0, false);
    ASSERT_TRUE(list != nullptr && list->CommandCount() > 6);
    static_cast<TControlCommand*>(list->GetCommand(6))->SetID(QStringLiteral("12.5"));
  }
  Gmm->SetPlayPosition(0);
  for (int k : {Qt::Key_1, Qt::Key_2, Qt::Key_Period, Qt::Key_5}) Key(k);
  EXPECT_EQ(Window->TypedID(), QStringLiteral("12.5"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Gmm->GetPlayPosition(), 3 * Sec) << "the seventh cue starts at 3 s";
  EXPECT_TRUE(Window->TypedID().isEmpty());
}

}  // namespace

namespace {

// A mono 16-bit WAV of Frames silent frames.
QByteArray SilentWav(int32_t Frames) {
  QByteArray b;
  // WAV numbers are stored with the low byte first, so the bytes are written one by one and don't
  // depend on the machine's own order.
  const auto u32 = [&b](uint32_t V) { for (int i = 0; i < 4; ++i) b.append(char((V >> (8 * i)) & 0xFF)); };
  const auto u16 = [&b](uint16_t V) { b.append(char(V & 0xFF)).append(char(V >> 8)); };
  b.append("RIFF");
  // The size counts all that follows this field: 4 bytes for WAVE, 24 for the format block and 8
  // for the head of the data block, 36 in all, plus 2 bytes a frame. For 4410 frames that is 36 +
  // 8820 = 8856.
  u32(36 + uint32_t(Frames) * 2);
  b.append("WAVEfmt ");
  // Block size 16, PCM, one channel, 44100 frames a second, 44100 * 2 = 88200 bytes a second, 2
  // bytes a frame, 16 bits. The derived numbers have to fit each other if channels or bits are
  // changed.
  u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
  b.append("data");
  u32(uint32_t(Frames) * 2);
  b.append(QByteArray(Frames * 2, '\0'));
  return b;
}

// Guards against the visual-track header's camera items working on the wrong camera: "Actual
// camera" makes the header's track the actual camera, the others leave the actual one as it was
// (and do nothing at all while the output is off).
TEST_F(MainWindowEditing, TheHeaderCameraItemsWorkOnTheHeadersTrack) {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  ASSERT_NE(e, nullptr);
  TCustomSpurControl* track = T->AddTrack(-1, TLumaVISOObjectSpurControl::StaticClass(), false, true);
  ASSERT_NE(track, nullptr);
  TLumaVISO_SceneDevice* own = e->SceneDevice(track->FAddress);
  // Any camera other than the track's own will do: 3, or 4 if the track itself is at 3. If both
  // were the same, the test could not tell which of them an item worked on.
  TLumaVISO_SceneDevice* other = e->SceneDevice(track->FAddress == 3 ? 4 : 3);
  ASSERT_TRUE(own && other);
  e->SetLumaVISO_ActiveSceneDevice(other);
  QMenu* header = Window->CommandMenus()->HeaderMenuFor(track);
  ASSERT_EQ(header, Window->CommandMenus()->PopupMenu_HeaderPanel_LumaVISOSpur);
  // Looks for the start of the caption, because the rest changes with the state of the camera.
  const auto item = [header](const QString& Prefix) -> QAction* {
    for (QAction* a : header->actions())
      if (a->text().startsWith(Prefix)) return a;
    return nullptr;
  };
  QAction* actual = item(QStringLiteral("Actual camera"));
  ASSERT_NE(actual, nullptr);
  EXPECT_EQ(actual->text(), QStringLiteral("Actual camera [%1] [synced to project]").arg(other->GetAddress()));
  EXPECT_TRUE(actual->isEnabled());
  EXPECT_TRUE(item(QStringLiteral("Camera synchronized to project"))->isChecked());

  const bool userControl = e->UserCameraControlActive();
  item(QStringLiteral("Camera free"))->trigger();
  EXPECT_EQ(e->LumaVISO_ActiveSceneDevice(), other) << "the actual camera comes back";
  // With the output off the item must do nothing, so the expected value is the output's own state
  // and the test holds either way.
  EXPECT_EQ(own->GetFreeCameraMode(), e->Enabled()) << "only with the output on";
  EXPECT_FALSE(other->GetFreeCameraMode());
  if (e->Enabled()) e->SetUserCameraControlActive(userControl);
  own->SetFreeCameraMode(false);

  actual->trigger();
  EXPECT_EQ(e->LumaVISO_ActiveSceneDevice(), own);
  // Opened again to refresh the item, as its caption, check mark and enabled state are set when
  // the menu is prepared.
  Window->CommandMenus()->HeaderMenuFor(track);
  EXPECT_EQ(actual->text(), QStringLiteral("Actual camera [synced to project]"));
  EXPECT_TRUE(actual->isChecked());
  EXPECT_FALSE(actual->isEnabled()) << "already the actual camera";
  e->SetLumaVISO_ActiveSceneDevice(e->SceneDevice(0));
}

// Guards against a codec scan that counts commands without a source as streams, visits the
// wrong commands, or reports changes of media data that is up to date.
TEST_F(MainWindowEditing, TheCodecScanChecksTheSelectedLoadObjectCommandsWithASource) {
  TCustomSpurControl* track = T->AddTrack(-1, TLumaVISOObjectSpurControl::StaticClass(), false, true);
  ASSERT_NE(track, nullptr);
  const QString wav = lvtest::NewTempDir(QStringLiteral("codecs")) + QStringLiteral("/tone.wav");
  ASSERT_TRUE(lvtest::WriteFile(wav, SilentWav(4410)));
  const bool multi = T->Store()->MultiSelect;
  {
    TStoreAccess access(T->Store(), true);
    T->Store()->UnSelectAll();
    // Lets the three Select calls add up. The old setting is put back after the loop, and the
    // count of 3 below proves that the selection is complete.
    T->Store()->MultiSelect = true;
    for (int i = 0; i < 3; ++i) {
      auto* c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(T->Store());
      c->SetAddress(track->FAddress);
      c->SetStartZeit(int64_t(i) * 20'000'000);
      c->SetDauer(10'000'000);
      c->StreamingMediaDataObject()->SetStreamAudio(true);
      // The middle one gets no source, so a scan that stops at it or counts it as a stream would
      // give other numbers.
      if (i != 1) c->StreamingMediaDataObject()->SetSourceName(wav);
      T->Store()->Select(c);
    }
    T->Store()->MultiSelect = multi;
  }
  ASSERT_EQ(T->Store()->SelectedCommandsCount(), 3);
  QStringList boxes;
  TORVDialogWithTimeOut::SetShownHook([&boxes](TORVDialogWithTimeOut* Box) {
    boxes << Box->windowTitle();
    Box->Press(IDOK);
  });
  // The first scan may bring the media data up to date; the second finds nothing to change.
  Window->Action_EditMode_Function_CheckFiltergraphsExecute();
  // Drops the messages of the first scan, so the lines counted below come from the second one
  // alone.
  Log.Clear();
  Window->Action_EditMode_Function_CheckFiltergraphsExecute();
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(boxes.size(), 2);
  // The selection is visited in its own order: the two commands with a source are counted, the
  // one without is passed over.
  const QStringList visited = Log.Texts().filter(QStringLiteral("Checking used codecs of command "));
  EXPECT_EQ(visited.size(), 2) << visited.join(QLatin1Char('|')).toStdString();
  // The number of streams goes up with each command that has a source, so one line says 1 and the
  // other 2, while the total of 3 still includes the command without one.
  EXPECT_EQ(visited.filter(QStringLiteral(" of 3 (1 streams, 0 changed)...")).size(), 1);
  EXPECT_EQ(visited.filter(QStringLiteral(" of 3 (2 streams, 0 changed)...")).size(), 1);
  EXPECT_TRUE(Log.Has(QStringLiteral("Checking used codecs finished (0 of 2 changed)")));
  EXPECT_TRUE(Log.All().contains(QStringLiteral("0 of 2 stream-configurations changed")));
}

}  // namespace
