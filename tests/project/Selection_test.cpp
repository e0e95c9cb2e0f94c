// Selection, groups, selected areas, deleting the selection and the group action.

#include "StoreTestSupport.h"

using namespace storetest;

namespace {

class Selection : public StoreFixture {
 protected:
  // Three commands grouped (outermost group of all three) and one loose command.
  void MakeGroupOfThree() {
    a = Cmd(0, 0, 1);
    b = Cmd(0, 2, 1);
    c = Cmd(1, 4, 1);
    loose = Cmd(1, 8, 1);
    Store->MultiSelect = true;
    a->SetSelected(true);
    b->SetSelected(true);
    c->SetSelected(true);
    Store->BuildGroup(false);
    Store->UnSelectAll();
    Store->SetActualCommand(nullptr);
    Store->MultiSelect = false;
  }
  TTestCommand *a = nullptr, *b = nullptr, *c = nullptr, *loose = nullptr;
};

TEST_F(Selection, ClickingAGroupMemberSelectsTheWholeGroup) {
  // Guards against a click on one member moving only that command out of its group.
  MakeGroupOfThree();
  b->SetSelected(true);
  EXPECT_TRUE(a->Selected());
  EXPECT_TRUE(c->Selected());
  EXPECT_FALSE(loose->Selected());
  EXPECT_EQ(Store->SelectedCommandsCount(), 3);
  EXPECT_EQ(Store->SelectedCommand(), b);
  EXPECT_EQ(Store->ActualCommand(), b);  // no current command before: the clicked one
  // A lone click elsewhere replaces the selection (MultiSelect off).
  loose->SetSelected(true);
  EXPECT_EQ(Store->SelectedCommandsCount(), 1);
  EXPECT_FALSE(a->Selected());
  // Unselecting one member unselects the group.
  Store->MultiSelect = true;
  c->SetSelected(true);
  a->SetSelected(false);
  EXPECT_FALSE(b->Selected());
  EXPECT_FALSE(c->Selected());
  EXPECT_TRUE(loose->Selected());
}

TEST_F(Selection, SingleModeSelectsOnlyTheClickedMember) {
  // Guards against single mode (or Alt) still pulling in the group.
  MakeGroupOfThree();
  Window.SingleMode = true;
  b->SetSelected(true);
  EXPECT_EQ(Store->SelectedCommandsCount(), 1);
  EXPECT_FALSE(a->Selected());
}

TEST_F(Selection, SelectedListsAndListFlagsFollowTheSelection) {
  // Guards against the selected list, the selected areas or a list's "contains selected"
  // flag going stale after selecting, unselecting and deleting.
  TTestCommand* x = Cmd(0, 0, 1);
  TTestCommand* y = Cmd(0, 5, 1);
  TTestCommand* z = Cmd(2, 0.5, 1);
  Store->MultiSelect = true;
  x->SetSelected(true);
  z->SetSelected(true);
  EXPECT_EQ(Store->SelectedCommandsCount(), 2);
  EXPECT_TRUE(List(0)->ContainsSelectedCommands());
  EXPECT_TRUE(List(2)->ContainsSelectedCommands());
  TInt64AreasSortedList* areas = Store->SelectedAreasList();
  ASSERT_EQ(areas->AreaCount(), 1);  // 0..1 s and 0.5..1.5 s merge
  EXPECT_EQ(areas->GetArea(0).MinPos, 0);
  EXPECT_EQ(areas->GetArea(0).MaxPos, 15 * Sec / 10);
  Edit([&] { z->DeleteCommand(); });
  EXPECT_EQ(Store->SelectedCommandsCount(), 1);
  EXPECT_EQ(Store->GetSelectedCommands(0), x);
  EXPECT_FALSE(List(2)->ContainsSelectedCommands());
  Store->UnSelectAll();
  EXPECT_EQ(Store->SelectedCommandsCount(), 0);
  EXPECT_FALSE(List(0)->ContainsSelectedCommands());
  EXPECT_FALSE(y->Selected());
  EXPECT_EQ(Store->SelectedCommand(), nullptr);
}

TEST_F(Selection, SelectAllAndSelectAllInArea) {
  // Guards against SelectAll honouring the class filter when no track is selected, and the
  // area selection taking a command that begins exactly at its left edge.
  TTestCommand* p = Cmd(0, 0, 1);
  TTestCommand* q = Cmd(0, 10, 1);
  auto* r = Make<TTestChannelCommand>(1, 20 * Sec, Sec, 0);
  Store->SelectAll(TTestChannelCommand::StaticClass());
  EXPECT_EQ(Store->SelectedCommandsCount(), 3);

  Timeline.AddFakeTrack(TTestCommand::StaticClass()->SpurControlClass(), 0)->Selected = true;
  Store->UnSelectAll();
  Store->SelectAll(nullptr);
  EXPECT_TRUE(p->Selected());
  EXPECT_TRUE(q->Selected());
  EXPECT_FALSE(r->Selected());  // its track is not selected

  Timeline.Tracks.clear();
  Store->SelectAllInArea(0, 10 * Sec);
  EXPECT_FALSE(p->Selected());  // starts at the left edge
  EXPECT_TRUE(q->Selected());   // starts at the right edge
  EXPECT_FALSE(r->Selected());
}

TEST_F(Selection, NestedGroupsAndDissolvingSingleMemberGroups) {
  // Guards against grouping losing inner groups, and a group left with one member staying
  // alive (clicking it would then behave like a group).
  TTestCommand* p = Cmd(0, 0, 1);
  TTestCommand* q = Cmd(0, 2, 1);
  TTestCommand* r = Cmd(0, 4, 1);
  Store->MultiSelect = true;
  p->SetSelected(true);
  q->SetSelected(true);
  EXPECT_TRUE(Store->CanGroup());
  Store->BuildGroup(true);
  const int32_t inner = p->TopGroupID();
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(q->TopGroupID(), 0);
  EXPECT_TRUE(Store->IsSelectedAGroup());
  EXPECT_FALSE(Store->CanGroup());
  r->SetSelected(true);
  EXPECT_TRUE(Store->CanGroup());
  Store->BuildGroup(true, QStringLiteral("My group"));
  EXPECT_EQ(p->GroupIDCount(), 2);
  EXPECT_EQ(r->GroupIDCount(), 1);
  EXPECT_EQ(p->TopGroupID(), 1);
  EXPECT_EQ(r->TopGroupID(), 1);
  EXPECT_EQ(Owner.UndoSteps.filter(QStringLiteral("My group")).size(), 2);

  int32_t mn = -5, mx = -5;
  EXPECT_TRUE(Store->GetMinMaxGroupIDs(mn, mx, false));
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 1);

  // Ungrouping the outer group leaves the inner one.
  Store->UnGroup();
  EXPECT_EQ(p->TopGroupID(), 0);
  EXPECT_EQ(r->TopGroupID(), -1);
  EXPECT_TRUE(Owner.UndoSteps.contains(QStringLiteral("after:Ungrouped selected commands")));

  // q leaves the inner group: p is alone in it, and then in nothing.
  Edit([&] { q->DeleteCommand(); });
  Store->RecalcGroupList();
  EXPECT_EQ(p->GroupIDCount(), 0);
}

TEST_F(Selection, RebuildRepeatsUntilNoSingleMemberGroupIsLeft) {
  // Guards against a lone member keeping an outer group whose dissolving reveals another
  // single-member group (the rebuild must run again).
  TTestCommand* p = Cmd(0, 0, 1);
  cmdtest::TLogCapture log;
  Edit([&] {
    p->AddGroupID(4);
    p->AddGroupID(7);
  });
  Store->RecalcGroupList();
  EXPECT_EQ(p->GroupIDCount(), 0);
  EXPECT_TRUE(log.Contains(QStringLiteral("forcing another run")));
}

TEST_F(Selection, DeleteAllSelectedAsksAndFreesTheCommands) {
  // Guards against deleting without the confirmation, against Cancel deleting anyway, against
  // a locked timeline being edited, and against deleted commands left in the lists.
  TTestCommand* p = Cmd(0, 0, 1);
  TTestCommand* q = Cmd(0, 5, 1);
  Store->MultiSelect = true;
  p->SetSelected(true);
  q->SetSelected(true);

  Services.Answer = 2;  // Cancel
  Store->DeleteAllSelected(true, true);
  EXPECT_EQ(Store->CommandsCount(), 2);
  EXPECT_EQ(Services.LastText, QStringLiteral("All selected commands will be removed!"));
  EXPECT_EQ(Services.LastFlags, 1 | 0x30);
  EXPECT_EQ(Services.LastTimeOut, 20000);

  Timeline.EditMode = SBM_Locked;
  Services.Answer = 1;
  Store->DeleteAllSelected(true, true);
  EXPECT_EQ(Store->CommandsCount(), 2);

  Timeline.EditMode = SBM_Normal;
  Store->DeleteAllSelected(true, true);
  EXPECT_EQ(Store->CommandsCount(), 0);
  EXPECT_EQ(List(0)->CommandCount(), 0);
  EXPECT_EQ(Store->SelectedCommandsCount(), 0);
  EXPECT_EQ(Owner.UndoSteps, (QStringList{QStringLiteral("before:Delete all selected commands"),
                                           QStringLiteral("after-deleted:Delete all selected commands")}));
}

struct HintCase {
  const char* name;
  int selected;
  bool grouped;
  int32_t image;
  const char* text;
};

class SelectionHint : public StoreFixture, public testing::WithParamInterface<HintCase> {};

TEST_P(SelectionHint, GroupActionShowsTheSelection) {
  // Guards against the group action offering the wrong step (group vs. ungroup) or image.
  const HintCase& p = GetParam();
  Store->MultiSelect = true;
  for (int i = 0; i < p.selected; ++i) Cmd(0, i * 2, 1)->SetSelected(true);
  if (p.grouped) Store->BuildGroup(false);
  Store->NeedsUpdate_HinweisText = true;
  Store->Ausgabe_Hinweistext();
  EXPECT_EQ(Window.GroupImage, p.image) << p.name;
  EXPECT_TRUE(Window.GroupCaption.startsWith(QString::fromUtf8(p.text))) << p.name << ": " << Window.GroupCaption.toStdString();
  EXPECT_FALSE(Window.GroupCaption.contains(QLatin1Char('\n')));
  EXPECT_FALSE(Store->NeedsUpdate_HinweisText);
}

INSTANTIATE_TEST_SUITE_P(
    SelectionImages, SelectionHint,
    testing::Values(HintCase{"none", 0, false, 261, " nothing selected..."}, HintCase{"one", 1, false, 262, "1 commands selected"},
                    HintCase{"three loose", 3, false, 264, "3 commands selected"},
                    HintCase{"six loose", 6, false, 266, "6 commands selected"},
                    HintCase{"group of two", 2, true, 295, "Group of 2 commands selected"},
                    HintCase{"group of five", 5, true, 298, "Group of 5 commands selected"}));

TEST_F(Selection, MinStartAndAddressPrefersLoadObjectCommands) {
  // Guards against the macro reader anchoring pasted commands on the wrong command.
  TTestCommand* early = Cmd(3, 1, 1);
  TTestCommand* loadObject = Cmd(5, 9, 1);
  Store->MultiSelect = true;
  early->SetSelected(true);
  loadObject->SetSelected(true);
  Services.LoadObjects.push_back(loadObject);
  TFakeTrack* track = Timeline.AddFakeTrack(TTestCommand::StaticClass()->SpurControlClass(), 0);
  int64_t minStart = 0;
  int32_t minAddress = 0;
  EXPECT_TRUE(Store->GetMinStartZeitAndAddressForTrackType(minStart, minAddress, Timeline.Handle(track), true));
  EXPECT_EQ(Store->ActualCommand(), loadObject);
  EXPECT_EQ(minAddress, 5);
  EXPECT_EQ(minStart, 9 * Sec);
  EXPECT_TRUE(Store->GetMinStartZeitAndAddressForTrackType(minStart, minAddress, Timeline.Handle(track), false));
  EXPECT_EQ(minStart, 1 * Sec);
  EXPECT_EQ(minAddress, 3);
  Store->UnSelectAll();
  EXPECT_FALSE(Store->GetMinStartZeitAndAddressForTrackType(minStart, minAddress, Timeline.Handle(track), true));
}

}  // namespace
