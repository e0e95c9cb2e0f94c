// The operator's tools of the visual engine: screenshot names, the draw order of selected
// commands, picking near the mouse, and the full-screen and antialiasing menus.
#include "visual/LumaVISO_Manager.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D12_VkDevice.h"
#include "render/core/QMT_D3D_Renderer_Adapters.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/objects/QMT_D3D_Image.h"

#include "ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QRegularExpression>

namespace {

// Both members point at string literals that the test reads as UTF-8. Dest is the name the
// operator gave, Expected the full path that has to come back.
struct TNameCase {
  const char* Dest;
  const char* Expected;
};
class ScreenShotName : public testing::TestWithParam<TNameCase> {};

// The folder is passed but the project is empty and the time is the current one. The expected
// paths hold neither folder nor stamp, so a given name has to decide the result alone.
TEST_P(ScreenShotName, AGivenNameBecomesAPngUnlessItIsALowerCaseJpg) {
  const TNameCase& c = GetParam();
  EXPECT_EQ(ScreenShotFileName(QString::fromUtf8(c.Dest), QStringLiteral("/shots"), QString(), QDateTime::currentDateTime()),
            QString::fromUtf8(c.Expected));
}

// The comparison with .jpg is case-sensitive, so /p/a.JPG turns into /p/a.png. The last case has a
// dot in its folder: x.y must survive while .jpeg, being something other than .jpg, is replaced. A
// name with no extension at all gets .png appended.
INSTANTIATE_TEST_SUITE_P(Names, ScreenShotName,
                         testing::Values(TNameCase{"/p/a.jpg", "/p/a.jpg"}, TNameCase{"/p/a.JPG", "/p/a.png"},
                                         TNameCase{"/p/a.bmp", "/p/a.png"}, TNameCase{"/p/a.png", "/p/a.png"},
                                         TNameCase{"/p/a", "/p/a.png"}, TNameCase{"/p/x.y/a.jpeg", "/p/x.y/a.png"}));

// The time is passed in rather than read inside, so a fixed moment gives a repeatable name. The
// project contributes its base name: /work/Show1.lvp appears as Show1, without folder or
// extension.
TEST(ScreenShotNameOfTheShow, TakesTheProjectsNameAndAStampWithoutSeparators) {
  const QDateTime at(QDate(2026, 12, 19), QTime(21, 7, 5));
  const QString name = ScreenShotFileName(QString(), QStringLiteral("/shots"), QStringLiteral("/work/Show1.lvp"), at);
  ASSERT_TRUE(name.startsWith(QStringLiteral("/shots/Screenshot Show1 "))) << name.toStdString();
  ASSERT_TRUE(name.endsWith(QStringLiteral(".png")));
  // The prefix "/shots/Screenshot Show1 " is 24 characters long and ".png" is 4, so this cuts out
  // exactly the stamp. Changing the folder or the project name above means changing the 24 as
  // well.
  const QString stamp = name.mid(24, name.size() - 24 - 4);
  EXPECT_FALSE(stamp.isEmpty());
  // A slash or backslash would be taken as a folder boundary, and Windows file names cannot hold a
  // colon. A dot inside the stamp could be mistaken for the start of the extension.
  EXPECT_FALSE(stamp.contains(QRegularExpression(QStringLiteral("[.:/\\\\]")))) << stamp.toStdString();
  EXPECT_TRUE(stamp.contains(QLatin1Char('_')));
  // Without a project only the stamp follows.
  EXPECT_TRUE(ScreenShotFileName(QString(), QStringLiteral("/shots"), QString(), at).startsWith(QStringLiteral("/shots/Screenshot ")));
}

TEST(SelectedDrawOrder, SelectedCommandsEndTenAboveTheUnselectedKeepingTheirOrder) {
  // A draw order of 0 means "not set", and both kinds occur here with it. If the selected 0
  // counted, the lowest selected order would be 0 instead of the 5 expected below.
  std::vector<TDrawOrderEntry> e = {{5, true}, {7, true}, {20, false}, {3, false}, {0, true}, {0, false}};
  int32_t minSel = 0, maxUnsel = 0, maxTotal = 0;
  ASSERT_TRUE(MaxDrawOrderOf(e, minSel, maxUnsel, maxTotal));
  EXPECT_EQ(minSel, 5);
  EXPECT_EQ(maxUnsel, 20);
  EXPECT_EQ(maxTotal, 20);
  // The return value is the shift applied to the selected entries: highest unselected 20, plus 10,
  // minus lowest selected 5, gives 25. So 5 becomes 30 and 7 becomes 32, and their distance of 2
  // is kept.
  EXPECT_EQ(AdjustSelectedDrawOrders(e), 25);
  EXPECT_EQ(e[0].DrawOrder, 30);
  EXPECT_EQ(e[1].DrawOrder, 32);
  EXPECT_EQ(e[2].DrawOrder, 20);
  EXPECT_EQ(e[4].DrawOrder, 0);  // "not set" stays
}

TEST(SelectedDrawOrder, NothingChangesWithoutBothKindsOrWhenAlreadyAbove) {
  std::vector<TDrawOrderEntry> onlySelected = {{5, true}, {7, true}, {0, false}};
  // Starting at 1 makes the zeros below meaningful: the outputs are written even when the function
  // answers false.
  int32_t a = 1, b = 1, c = 1;
  EXPECT_FALSE(MaxDrawOrderOf(onlySelected, a, b, c));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  // The overall maximum is still found when one kind is missing, here 7 from the selected entries.
  // The unset unselected entry does not count as an unselected one, hence the false.
  EXPECT_EQ(c, 7);
  EXPECT_EQ(AdjustSelectedDrawOrders(onlySelected), 0);
  EXPECT_EQ(onlySelected[0].DrawOrder, 5);
  // The lowest selected order, 40, already lies above the unselected 20. The answer is a shift of
  // 0 and the entries keep their values.
  std::vector<TDrawOrderEntry> above = {{40, true}, {20, false}};
  EXPECT_EQ(AdjustSelectedDrawOrders(above), 0);
  EXPECT_EQ(above[0].DrawOrder, 40);
}

// The entries are not in order of distance, so 7 cannot be the answer just because it comes first.
// Entry 10 shares its centre with 7 and would compete for nearest if its invisible flag were
// ignored.
std::vector<TPickEntry> ThreeObjects() {
  // Centres in the normalised window: 7 at the middle, 8 right of it, 9 far left; 10 invisible.
  return {{8, false, 0.5f, 0}, {9, false, -0.9f, 0}, {7, false, 0, 0}, {10, true, 0, 0}};
}

// PickSearchIn changes the list it is given, so the test builds a fresh one before the next call.
// The last argument is the address picked so far, with -1 for none.
TEST(PickSearch, NearestFirstThenCyclingThroughTheOthers) {
  const QSize client(200, 100);
  const QPoint middle(100, 50);
  std::vector<TPickEntry> l = ThreeObjects();
  EXPECT_EQ(PickSearchIn(l, middle, client, -1), 7);
  ASSERT_EQ(l.size(), 3u);  // the invisible one left the list
  l = ThreeObjects();
  // Seen from the middle the distances grow from 7 (0) over 8 (0.5) to 9 (0.9). With 7 already
  // picked, the next one outward is 8.
  EXPECT_EQ(PickSearchIn(l, middle, client, 7), 8);
  l = ThreeObjects();
  EXPECT_EQ(PickSearchIn(l, middle, client, 8), 9);
  l = ThreeObjects();
  EXPECT_EQ(PickSearchIn(l, middle, client, 9), 7);   // past the end: the nearest again
  l = ThreeObjects();
  EXPECT_EQ(PickSearchIn(l, middle, client, 42), 7);  // not in the list: the nearest
  l = ThreeObjects();
  // Window x runs from -1 to 1 across 200 pixels, so the centre of 9 at -0.9 lies at pixel 10,
  // right under this point.
  EXPECT_EQ(PickSearchIn(l, QPoint(10, 50), client, -1), 9);  // at the left edge
}

TEST(PickSearch, EmptyListsAndTinyWindowsAnswerMinusOne) {
  std::vector<TPickEntry> none;
  EXPECT_EQ(PickSearchIn(none, QPoint(1, 1), QSize(200, 100), -1), -1);
  for (QSize tiny : {QSize(1, 100), QSize(200, 1), QSize(0, 0)}) {
    // The list does hold visible objects here, so the -1 can come from nothing but the window
    // size. One side of a single pixel is enough to refuse the search.
    std::vector<TPickEntry> l = ThreeObjects();
    EXPECT_EQ(PickSearchIn(l, QPoint(0, 0), tiny, -1), -1) << tiny.width() << "x" << tiny.height();
  }
}

// The menus are built from the renderer's mode lists and indices alone, so these tests fill the
// lists by hand and never initialise the renderer.
class OperatorMenus : public testing::Test {
 protected:
  void SetUp() override { R = std::make_unique<TQMT_D3D_Renderer>(nullptr); }
  // FIndex runs on across calls, so a mode's number equals its position in the list and "Mode 12"
  // is entry 12. That holds as long as the list is filled through here alone. The borderless
  // groups pass -1 as their output.
  void AddModes(int32_t Count, TQMT_D3D_Renderer_FullscreenTec Tec, int32_t Output) {
    for (int32_t k = 0; k < Count; ++k) {
      auto item = std::make_unique<TQMT_D3D_Renderer_FullscreenModeListItem>(
          FIndex, Tec, QStringLiteral("Mode %1").arg(FIndex), QString(), QString());
      item->FDXGIFullscreen_Index_AdapterOutput = Output;
      R->FFullscreenModeList.push_back(std::move(item));
    }
  }
  std::unique_ptr<TQMT_D3D_Renderer> R;
  int32_t FIndex = 0;
};

TEST_F(OperatorMenus, FullscreenModesGroupByOutputWithSeparatorsColumnBreaksAndChecks) {
  AddModes(10, ftBorderlessCurrentDisplay, -1);
  AddModes(36, ftExclusiveDXGI, 0);
  AddModes(4, ftBorderlessCurrentDisplay, -1);
  // This asks the vector to give up its spare capacity, so that a look past the last mode while
  // grouping would leave the allocation instead of landing unnoticed in reserved room.
  R->FFullscreenModeList.shrink_to_fit();
  R->FFullscreenMode_Index = 12;
  QMenu menu;
  // The menu is rebuilt, not extended: if this entry survived, the count of 12 below would be 13
  // and all positions would shift by one.
  menu.addAction(QStringLiteral("stale"));
  QAction info(QStringLiteral("info")), action(QStringLiteral("action"));
  BuildFullscreenResolutionMenu(*R, &menu, &info, &action, 35);
  EXPECT_EQ(info.text(), QStringLiteral("Fullscreen resolution: 12: Mode 12 ..."));
  EXPECT_EQ(info.statusTip(), QStringLiteral("Selected Fullscreen resolution: 12: Mode 12"));
  EXPECT_EQ(action.statusTip(), QStringLiteral("Toggle Fullscreen / Select Fullscreen resolution\r\n12: Mode 12"));
  const QList<QAction*> top = menu.actions();
  // Ten modes, the separator before the exclusive group, the output's sub menu.
  ASSERT_EQ(top.size(), 12);
  EXPECT_EQ(top[0]->objectName(), QStringLiteral("MI_FSM0"));
  EXPECT_TRUE(top[10]->isSeparator());
  EXPECT_EQ(top[10]->objectName(), QStringLiteral("MI_FSM_Line11"));  // the count runs over items too
  QMenu* output = top[11]->menu();
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->objectName(), QStringLiteral("MI_FSM_Exclusive_ForOutput0"));
  EXPECT_TRUE(top[11]->isChecked());  // it holds the selected mode
  const QList<QAction*> sub = output->actions();
  ASSERT_EQ(sub.size(), 40);  // 36 exclusive modes and the 4 after them (no separator past 35 lines)
  // The exclusive group starts at list entry 10, so sub-item 2 is mode 12, the selected one. The
  // item's data carries the list index, not its position in the sub menu.
  EXPECT_EQ(sub[2]->objectName(), QStringLiteral("MI_FSM12"));
  EXPECT_TRUE(sub[2]->isChecked());
  EXPECT_EQ(sub[2]->data().toInt(), 12);
  EXPECT_FALSE(sub[3]->isChecked());
  // Sub-item 36 is mode 46, the first of the four borderless modes that follow the exclusive ones.
  // They stay in the output's sub menu rather than returning to the top level.
  EXPECT_TRUE(sub[36]->property("BarBreak").toBool());  // the group after 36 lines opens a column
  EXPECT_FALSE(sub[35]->property("BarBreak").toBool());
  // Triggering an item writes its list index to the renderer: position 5 in a group starting at 10
  // gives 15.
  sub[5]->trigger();
  EXPECT_EQ(R->FFullscreenMode_Index, 15);
}

// Forty borderless modes of one size, then ten exclusive modes of output 0: the top column is
// past 35 lines when the exclusive group begins, so no separator comes before the output's item,
// and the output's sub-items start a fresh column without a break.
TEST_F(OperatorMenus, FortyBorderlessThenTenExclusiveModesNestUnderTheirOutput) {
  AddModes(40, ftBorderlessCurrentDisplay, -1);
  AddModes(10, ftExclusiveDXGI, 0);
  // Mode 45 lies inside the output's sub menu and mode 3 in the top column, so the output's own
  // check mark is tested both set and clear.
  for (int32_t selected : {45, 3}) {
    SCOPED_TRACE(selected);
    R->FFullscreenMode_Index = selected;
    QMenu menu;
    // The info and action items are optional; with null for both the menu must still be built in
    // full.
    BuildFullscreenResolutionMenu(*R, &menu, nullptr, nullptr, 35);
    const QList<QAction*> top = menu.actions();
    ASSERT_EQ(top.size(), 41);
    for (int32_t i = 0; i < 40; ++i) {
      EXPECT_EQ(top[i]->objectName(), QStringLiteral("MI_FSM%1").arg(i));
      EXPECT_FALSE(top[i]->isSeparator());
      EXPECT_FALSE(top[i]->property("BarBreak").toBool());
      EXPECT_EQ(top[i]->isChecked(), i == selected) << i;
    }
    QMenu* output = top[40]->menu();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->objectName(), QStringLiteral("MI_FSM_Exclusive_ForOutput0"));
    // The sub menu takes its title from the group's first mode, list entry 40.
    EXPECT_EQ(output->title(), R->FFullscreenModeList[40]->OuputDescription(*R));
    EXPECT_EQ(top[40]->isChecked(), selected >= 40);  // the output holding the selected mode
    const QList<QAction*> sub = output->actions();
    ASSERT_EQ(sub.size(), 10);  // one size: no separators inside the group
    for (int32_t k = 0; k < 10; ++k) {
      EXPECT_EQ(sub[k]->objectName(), QStringLiteral("MI_FSM%1").arg(40 + k));
      EXPECT_EQ(sub[k]->data().toInt(), 40 + k);
      EXPECT_FALSE(sub[k]->property("BarBreak").toBool());
      EXPECT_EQ(sub[k]->isChecked(), 40 + k == selected) << k;
    }
  }
}

TEST_F(OperatorMenus, AntialiasingModesShowAvailabilityVisibilityChecksAndSeparators) {
  // Mode 0 is available and visible, mode 1 is visible but unavailable, mode 2 is available but
  // hidden. Each flag thus shows its effect on a separate item.
  R->FAntialiasingModes.resize(3);
  for (int32_t k = 0; k < 3; ++k) {
    R->FAntialiasingModes[size_t(k)].Name = QStringLiteral("AA%1").arg(k);
    R->FAntialiasingModes[size_t(k)].Description = QStringLiteral("Mode %1").arg(k);
    R->FAntialiasingModes[size_t(k)].Available = k != 1;
    R->FAntialiasingModes[size_t(k)].Visible = k != 2;
  }
  // The line below mode 0 takes a place of its own in the menu, so mode 1 moves to position 2 and
  // mode 2 to position 3.
  R->FAntialiasingModes[0].PopuMenuPlaceLineBelow = true;
  // The wanted mode is the hidden one: it keeps its check mark and still supplies the info text,
  // although its item cannot be seen.
  R->FAntialiasingMode_Wanted = 2;
  QMenu menu;
  QAction info(QStringLiteral("info"));
  BuildAntiAliasingModesMenu(*R, &menu, &info);
  EXPECT_EQ(info.text(), QStringLiteral("AA2"));
  EXPECT_EQ(info.statusTip(), QStringLiteral("AntiAliasing: AA2\r\nMode 2"));
  const QList<QAction*> items = menu.actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Mode 0"));
  EXPECT_EQ(items[0]->statusTip(), QStringLiteral("AA0\r\nMode 0"));
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_FALSE(items[2]->isEnabled());  // not available
  EXPECT_FALSE(items[3]->isVisible());  // hidden
  EXPECT_TRUE(items[3]->isChecked());
  EXPECT_FALSE(items[0]->isChecked());
}

// The fixture builds a manager on top of the command store from ObjectFixture. The manager is made
// after the base set-up and destroyed before the base tear-down, so it lives entirely within the
// base fixture's lifetime.
class ManagerTools : public devtest::ObjectFixture {
 protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    // The flag outlives the test, so exchange keeps the old value while clearing it and TearDown
    // writes it back for whatever runs next.
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    // The mode table is shared too and may already have been filled by an earlier test; it is
    // built once.
    if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
    M = std::make_unique<TLumaVISOManager>();
    Store->MultiSelect = true;  // the editors' shift-selection
  }
  void TearDown() override {
    M.reset();
    ProgramNotRunning = FNotRunningBefore;
    ObjectFixture::TearDown();
  }
  devtest::TObjectSetDouble* SetCommand(int32_t Address, int64_t Start, int32_t DrawOrder, bool Selected) {
    auto* c = Make<devtest::TObjectSetDouble>(Address, Start, 1000);
    c->SP.DrawOrder = DrawOrder;
    c->SetSelected(Selected);
    return c;
  }
  std::unique_ptr<TLumaVISOManager> M;
  bool FNotRunningBefore = true;
};

TEST_F(ManagerTools, SelectedSetParametersCommandsAreLiftedAboveTheOthers) {
  devtest::TObjectSetDouble* a = SetCommand(3, 0, 5, true);
  devtest::TObjectSetDouble* b = SetCommand(4, 0, 7, true);
  devtest::TObjectSetDouble* c = SetCommand(5, 0, 20, false);
  // This command is selected but has no draw order. Were its 0 taken as the lowest, the shift
  // would be 20 + 10 - 0 = 30 and command a would end at 35 instead of 30.
  devtest::TObjectSetDouble* unset = SetCommand(6, 0, 0, true);
  ASSERT_TRUE(a->Selected() && b->Selected() && !c->Selected());
  int32_t minSel = 0, maxUnsel = 0, maxTotal = 0;
  ASSERT_TRUE(M->MaxDrawOrderInProject(minSel, maxUnsel, maxTotal));
  EXPECT_EQ(minSel, 5);
  EXPECT_EQ(maxUnsel, 20);
  EXPECT_EQ(maxTotal, 20);
  M->AutoAdjustDrawOrderOfSelectedCommands();
  EXPECT_EQ(a->SP.DrawOrder, 30);
  EXPECT_EQ(b->SP.DrawOrder, 32);
  EXPECT_EQ(c->SP.DrawOrder, 20);
  EXPECT_EQ(unset->SP.DrawOrder, 0);
}

// Reload: brute force unless only an update is asked for or Shift is held; the modifier devices
// re-apply their objects in any case, and nothing happens while the output is off.
TEST_F(ManagerTools, ReloadIsBruteForceUnlessUpdateOnlyOrShiftIsHeld) {
  // One row is one call: the argument, the keys held, and whether all objects must reload. Shift
  // is looked for among the held keys, so Shift with Control still prevents brute force, while
  // Control alone does not.
  struct TCase {
    bool ForceUpdateOnly;
    Qt::KeyboardModifiers Held;
    bool BruteForce;
  };
  // The brute-force ones last: until the loader has taken them, every object counts as changed.
  const TCase cases[] = {{false, Qt::ShiftModifier, false},
                         {false, Qt::ShiftModifier | Qt::ControlModifier, false},
                         {true, Qt::NoModifier, false},
                         {true, Qt::ShiftModifier, false},
                         {false, Qt::NoModifier, true},
                         {false, Qt::ControlModifier, true}};
  const int32_t messages = TQMT_D3D12_VkDevice::ValidationMessagesOfProcess();
  TQMT_D3D_Renderer* r = M->Renderer();
  r->FD3D12_EnableDebugLayer = true;
  r->Renderer_Initialize();
  ASSERT_TRUE(r->FRenderer_Initialized.load());
  // The test compares ids taken before and after a call. A frame running in between could change
  // them and be mistaken for a reload, so the timer stops before the first snapshot.
  r->SetRenderer_TimerEnabled(false);  // no frame touches the objects meanwhile
  Qt::KeyboardModifiers held = Qt::NoModifier;
  // The manager asks this function instead of the real keyboard. It reads held by reference, so
  // assigning held in the loop below changes what the next reload sees.
  M->FKeyboardModifiers = [&held] { return held; };
  // A forced reload shows as a changed forced object id, so two of these snapshots tell which
  // addresses were reloaded.
  const auto ids = [&] {
    std::vector<int32_t> out;
    for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) out.push_back(M->ObjectDevice(a)->ScreenImage()->FForcedObjectID.load());
    return out;
  };
  const auto clearModifiers = [&] {
    for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) M->ModifierDevice(a)->NeedsUpdate_Object = false;
  };
  // Counts the addresses whose modifier has been asked to re-apply. It means something only after
  // clearModifiers, since flags left from an earlier call would be counted too.
  const auto modifiersAsked = [&] {
    int32_t n = 0;
    for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) n += bool(M->ModifierDevice(a)->NeedsUpdate_Object);
    return n;
  };

  clearModifiers();
  std::vector<int32_t> before = ids();
  M->ForceReloadObjects(false);  // output off
  EXPECT_EQ(ids(), before);
  EXPECT_EQ(modifiersAsked(), 0);

  // The flag is set directly in the settings, without going through SetEnabled, so the reloads
  // seen in the loop come from the ForceReloadObjects calls.
  M->SettingsPTR()->Enabled = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "update only " << c.ForceUpdateOnly << ", modifiers " << int(c.Held));
    held = c.Held;
    clearModifiers();
    // The snapshot is taken anew for each row, because a brute-force row leaves changed ids behind
    // for the next one.
    before = ids();
    M->ForceReloadObjects(c.ForceUpdateOnly);
    const std::vector<int32_t> after = ids();
    int32_t reloaded = 0;
    for (size_t a = 0; a < after.size(); ++a) reloaded += after[a] != before[a];
    // Brute force reloads every object; otherwise only a changed one would, and none has changed.
    EXPECT_EQ(reloaded, c.BruteForce ? LumaVISO_NumAddresses : 0);
    EXPECT_EQ(modifiersAsked(), LumaVISO_NumAddresses);
  }
  M->SettingsPTR()->Enabled = false;
  EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), messages);
}

TEST_F(ManagerTools, CamerasGoBackToTheShowTogetherAndOnlyWhileTheOutputIsOn) {
  // Camera 2 is the active one, while camera 7 is put in free mode without being active.
  // Cameras_EnableAll must therefore reach cameras beyond the active one.
  M->SetLumaVISO_ActiveSceneDevice(M->SceneDevice(2));
  M->SceneDevice(7)->SetFreeCameraMode(true);
  M->Cameras_EnableAll();  // output off: nothing changes
  EXPECT_TRUE(M->SceneDevice(7)->GetFreeCameraMode());
  M->SettingsPTR()->Enabled = true;
  const int32_t tag = M->CameraModeChangedTag();
  M->SetUserCameraControlActive(true);
  EXPECT_TRUE(M->UserCameraControlActive());
  EXPECT_TRUE(M->SceneDevice(2)->GetFreeCameraMode());  // the active camera follows the user
  EXPECT_GT(M->CameraModeChangedTag(), tag);
  // One call ends the user's control and returns both cameras to the show. Which camera is active
  // does not change, as the check on device 2 confirms.
  M->Cameras_EnableAll();
  EXPECT_FALSE(M->UserCameraControlActive());
  for (int32_t a : {2, 7}) EXPECT_FALSE(M->SceneDevice(a)->GetFreeCameraMode()) << a;
  EXPECT_EQ(M->LumaVISO_ActiveSceneDevice(), M->SceneDevice(2));
  // This and ActiveCameraToShowPosition act on the active camera, so device 2 switches to free
  // mode and back without any address being named.
  M->ActiveCameraToFreeCameraMode();
  EXPECT_TRUE(M->SceneDevice(2)->GetFreeCameraMode());
  M->ActiveCameraToShowPosition();
  EXPECT_FALSE(M->SceneDevice(2)->GetFreeCameraMode());
  EXPECT_TRUE(M->SceneDevice(2)->Status.StatusChanged_SceneDevice);
  // Only the cameras count their mode changes: two back to the show, two counts.
  for (int32_t a : {7, 9}) M->SceneDevice(a)->SetFreeCameraMode(true);
  // Camera 2 is already back at the show position, so exactly 7 and 9 are free. The difference of
  // 2 below depends on this starting point.
  ASSERT_EQ(M->CamerasInFreeMode(), 2);
  const int32_t before = M->CameraModeChangedTag();
  M->Cameras_EnableAll();
  // The exact difference matters: counting once per call would give 1, and counting the cameras
  // already at the show would give more than 2.
  EXPECT_EQ(M->CameraModeChangedTag(), before + 2);
  EXPECT_EQ(M->CamerasInFreeMode(), 0);
  M->SettingsPTR()->Enabled = false;
}

}  // namespace
