// The main window's idle step: which action groups are enabled in which program state, the
// edit lock a LAN-group client keeps, the 200 ms throttle and the undo state cache.

#include "MainLoop_Fakes.h"
#include "ui/Form_ORVBaseClass.h"

namespace gmmtest {
namespace {

// Fields from name to modal are inputs, and those after the marker are the expected results. The
// rows fill this struct by position and nearly every field is a bool, so a field inserted or moved
// here shifts the meaning of every row without a compile error.
struct EnableCase {
  const char* name;
  bool projectOpen;
  bool client;
  bool busyLoading;
  int32_t editMode;
  bool area;
  bool selection;
  bool started;
  bool modal;
  // wanted
  bool editable;
  bool playback;
  bool openNew;
  bool saveAs;
  bool viewArea;
};

// Builds on the main-loop fixture, so each row gets its own fakes, a new loop and reset program
// flags; no row can inherit a throttle time or a cached undo state from the one before.
class IdleActionEnable : public MainLoopTest, public testing::WithParamInterface<EnableCase> {};

TEST_P(IdleActionEnable, GroupsFollowTheProgramState) {
  const EnableCase& c = GetParam();
  Host.Timeline = c.projectOpen;
  LAN.ClientEnabled = c.client;
  Transport.BusyLoading = c.busyLoading;
  Host.EditMode = c.editMode;
  // FAreaStart stays 0, so 10 gives the area 0 to 10, while 0 gives the empty area 0 to 0.
  Host.FAreaEnd = c.area ? 10 : 0;
  Host.Selection = c.selection;
  ProgramStarted = c.started;
  // The modal flag is global and the fixture does not reset it. It is switched back right after
  // the pass, before the first ASSERT, because a failing ASSERT leaves the body and would carry
  // the flag into later tests.
  if (c.modal) SetModalLoopActive(true);
  Loop->IdleAction(nullptr, g_Now.load());
  if (c.modal) SetModalLoopActive(false);
  // Proves that Host.Applied was filled by this pass; without it the checks below could compare
  // mere default values.
  ASSERT_EQ(Host.ApplyCalls, 1);
  const TMehrspurEditorActionStates& a = Host.Applied;
  EXPECT_EQ(a.Editable, c.editable);
  EXPECT_EQ(a.InsertAndSelect, c.editable);
  EXPECT_EQ(a.TracksAndArea, c.editable);
  EXPECT_EQ(a.Modes_Grid, c.editable);
  EXPECT_EQ(a.Playback, c.playback);
  // Saving depends on the open project alone: the BusyLoading and ModalLoopRuns rows still expect
  // it enabled.
  EXPECT_EQ(a.Project_Save, c.projectOpen);
  EXPECT_EQ(a.Project_OpenNew, c.openNew);
  EXPECT_EQ(a.Project_SaveAs, c.saveAs);
  EXPECT_EQ(a.View_Area, c.viewArea);
  EXPECT_EQ(a.View_ShowSelected, c.projectOpen && c.selection);
  EXPECT_TRUE(a.GlobalSettings);
}

// NoProject keeps area and selection true, so its disabled view actions can only come from the
// missing project. TimelineLocked differs from NotStartedYet in that the lock stops editing but
// not opening, while a program not yet started stops opening but not editing. The client column is
// false in every row; the client has its own test below.
INSTANTIATE_TEST_SUITE_P(States, IdleActionEnable,
                         testing::Values(
                             //        name                   open   client busy   mode        area   sel
                             //        start  modal  edit   play   open   saveAs vArea
                             EnableCase{"NoProject", false, false, false, SBM_Normal, true, true, true, false,
                                        false, false, true, false, false},
                             EnableCase{"OpenAndEditable", true, false, false, SBM_Normal, true, true, true,
                                        false, true, true, true, true, true},
                             EnableCase{"BusyLoading", true, false, true, SBM_Normal, false, false, true,
                                        false, false, true, true, true, false},
                             EnableCase{"TimelineLocked", true, false, false, SBM_Locked, false, false, true,
                                        false, false, true, true, true, false},
                             EnableCase{"NotStartedYet", true, false, false, SBM_Normal, false, false, false,
                                        false, true, true, false, true, false},
                             EnableCase{"ModalLoopRuns", true, false, false, SBM_Normal, false, false, true,
                                        true, true, true, false, false, false}),
                         [](const testing::TestParamInfo<EnableCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs each name to be unique within the suite.
                           return std::string(info.param.name);
                         });

TEST_F(MainLoopTest, LANClientLocksItsTimelineAndEditsNothing) {
  // Fault: a client whose timeline stays unlocked lets its operator edit a show the server owns.
  LAN.ClientEnabled = true;
  // Starts unlocked and with an undo step available, so the lock and the disabled Undo below must
  // come from the client state and not from the fake's defaults.
  Host.EditMode = SBM_Normal;
  Host.Copy = true;
  Host.CanUndo = true;
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_EQ(CountCalls(QStringLiteral("Timeline.Locked")), 1);
  EXPECT_EQ(Host.EditMode, SBM_Locked);
  const TMehrspurEditorActionStates& a = Host.Applied;
  EXPECT_FALSE(a.Editable);
  EXPECT_FALSE(a.InsertAndSelect);
  EXPECT_FALSE(a.Modes_EditParameters);
  EXPECT_FALSE(a.Modes_SingleSnapFine);
  EXPECT_FALSE(a.Undo);
  EXPECT_TRUE(a.Playback);  // playing stays possible

  // Locked once: the next pass leaves it alone.
  Advance(200);
  // The clock has moved 200 ms, so this is a full pass again and not one cut short by the
  // throttle.
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_EQ(CountCalls(QStringLiteral("Timeline.Locked")), 1);
}

// At 150 ms the second call is too early for a full pass, yet the inherited idle step still runs,
// hence one apply against two inherited calls. Another 60 ms makes 210 ms since the first pass,
// and the states are applied again.
TEST_F(MainLoopTest, FullPassAtMostEvery200ms) {
  Loop->IdleAction(nullptr, g_Now.load());
  Advance(150);
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_EQ(Host.ApplyCalls, 1);
  EXPECT_EQ(CountCalls(QStringLiteral("Main.InheritedIdle")), 2);
  Advance(60);
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_EQ(Host.ApplyCalls, 2);
}

// Each blocking condition is lifted before the next one is set, so a pass that is wrongly let
// through can't hide behind another condition. The transport hook may stay null at the end because
// SetUp installs it anew for each test.
TEST_F(MainLoopTest, IdleStepDoesNothingWhileClosingOrNested) {
  ProgramClosing = true;
  Loop->IdleAction(nullptr, g_Now.load());
  ProgramClosing = false;
  InMainWindowIdleAction = true;
  Loop->IdleAction(nullptr, g_Now.load());
  InMainWindowIdleAction = false;
  SetMainLoopTransportHook(nullptr);  // no transport
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_EQ(CountCalls(QStringLiteral("Main.InheritedIdle")), 0);
  EXPECT_EQ(Host.ApplyCalls, 0);
}

// Undo availability is read again only when the undo manager's tag or the editable flag changes.
// The loop's own tag counts refreshes and does not copy the manager's value: going from 0 to 7
// raises it by one. The test therefore compares with a remembered tag instead of a fixed number.
TEST_F(MainLoopTest, UndoStateFollowsTheUndoManagerAndTheEditableFlag) {
  Host.CanUndo = true;
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_TRUE(Host.Applied.Undo);
  const int32_t tag = Loop->FCanUndoRedoTag;
  // Unchanged tag and editable flag: the cached state stands.
  Host.CanUndo = false;
  Advance(200);
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_TRUE(Host.Applied.Undo);
  EXPECT_EQ(Loop->FCanUndoRedoTag, tag);
  // A new undo step changes the tag.
  Host.UndoTag = 7;
  Advance(200);
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_FALSE(Host.Applied.Undo);
  EXPECT_EQ(Loop->FCanUndoRedoTag, tag + 1);
}

// The pass writes the default back into the fields themselves, so 3 and 6 are gone afterwards and
// not just treated as 0 while reading.
TEST_F(MainLoopTest, StoredModesOutOfRangeReadAsDefault) {
  Loop->FInsertValuesMode = 3;
  Loop->FInsertValuesInterpolationMode = 6;
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_EQ(Loop->FInsertValuesMode, 0);
  EXPECT_EQ(Loop->FInsertValuesInterpolationMode, 0);
}

// The caption travels with the action states, so a change of the output flag shows only after the
// next full pass; that is why the clock moves 200 ms in between.
TEST_F(MainLoopTest, MultiheadCaptionSaysWhenTheServerTakesIt) {
  Host.OutputEnabled = false;
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_FALSE(Host.Applied.Multihead);
  EXPECT_EQ(Host.Applied.MultiheadCaption, QStringLiteral("Multihead (disabled by ORV-NET Server!)"));
  Host.OutputEnabled = true;
  Advance(200);
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_TRUE(Host.Applied.Multihead);
  EXPECT_EQ(Host.Applied.MultiheadCaption, QStringLiteral("Multihead"));
}

}  // namespace
}  // namespace gmmtest
