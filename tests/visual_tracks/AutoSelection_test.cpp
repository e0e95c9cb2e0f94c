// Auto selection of the commands a load-object drag takes along.

#include "VisualTracksTestSupport.h"

#include "common/LogCapture.h"
#include "core/Globale_Definitionen_System.h"
#include "platform/Win32_Types.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_Store.h"
#include "ui/ORVDialogMessage.h"

#include <map>

using namespace vttest;

namespace {

// Runs the auto selection on a command store while fakes stand in for the keyboard, the clock and
// the lookup of further tracks. The key and clock fakes are free functions, so a test steers them
// through these globals, and SetUp puts the globals back before each test. A test places and
// selects commands, starts a build or update for one of them, then reads the store's list of
// commands in progress as a map and checks the log for how the pass ended.
bool gShift = false, gEscape = false;
int64_t gNow = 0, gStep = 0;
// A held key is reported as Windows does it, with the high bit set, which makes the int16_t
// negative. Any other key reads as up.
int16_t FakeKeys(int Key) {
  if (Key == VK_SHIFT) return gShift ? int16_t(0x8000) : int16_t(0);
  if (Key == VK_ESCAPE) return gEscape ? int16_t(0x8000) : int16_t(0);
  return 0;
}
// The step is added before the value is returned, so with gStep 6000 the first reading is already
// 6000 and the next 12000. With gStep 0 time stands still and no deadline can pass.
int64_t FakeClock() { return gNow += gStep; }

class TTracks final : public IVisualTracksASCEnvironment {
 public:
  void AddTracksLikeTheOneUnderTheMouse(TCommandListmanager* /*Store*/,
                                        std::vector<std::pair<TSpurControlClass, int32_t>>& Tracks) override {
    // Adds to the caller's list and ignores the store. With Addresses empty, as in tests that
    // don't fill it, no further track is offered.
    for (int32_t a : Addresses) Tracks.push_back({NamedClassIdentity(QStringLiteral("TLumaVISOObjectSpurControl")), a});
  }
  std::vector<int32_t> Addresses;
};

class AutoSelection : public VisualStore {
 protected:
  void SetUp() override {
    VisualStore::SetUp();
    gShift = gEscape = false;
    gNow = 0;
    gStep = 0;
    SetASCKeyState(&FakeKeys);
    SetASCClock(&FakeClock);
    SetVisualTracksASCEnvironment(&Tracks);
    Store->MultiSelect = true;
  }
  void TearDown() override {
    // The hooks point into this fixture and, for the dialog, to a lambda over a test's local
    // variable, so they must be gone before either could be called again.
    SetASCKeyState(nullptr);
    SetASCClock(nullptr);
    SetVisualTracksASCEnvironment(nullptr);
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    VisualStore::TearDown();
  }
  // Indexing the returned map with a missing command inserts it, so tests check absence with
  // count() and never after indexing the same command.
  std::map<TCustomCommand*, TCommandsInProgressAction> InProgress() {
    std::map<TCustomCommand*, TCommandsInProgressAction> m;
    for (int32_t i = 0; i < Store->CommandsInProgressCount(); ++i)
      m[Store->GetCommandsInProgress(i)] = Store->GetCommandsInProgressAction(i);
    return m;
  }
  void Group(std::initializer_list<TCustomCommand*> Commands) {
    Edit([&] {
      // Clears the selection first so that nothing selected earlier joins the group, and again at
      // the end so that the group doesn't stay selected.
      Store->UnSelectAll();
      for (TCustomCommand* c : Commands) c->SetSelected(true);
      Store->BuildGroup(false);
      Store->UnSelectAll();
    });
  }
  void SelectOnly(TCustomCommand* C) {
    Edit([&] {
      Store->UnSelectAll();
      C->SetSelected(true);
    });
  }
  TTracks Tracks;
};

TEST_F(AutoSelection, MoveTakesTheObjectsCommandsAndGroupedOnesOfOtherTracks) {
  auto* A = Object(5, 10 * Sec, 10 * Sec);
  auto* F = Make<TObjectPosition>(5, 12 * Sec, Sec);
  auto* outside = Make<TObjectPosition>(5, 30 * Sec, Sec);
  auto* G = Make<TObjectPosition>(6, 12 * Sec, Sec);
  auto* B = Object(6, 10 * Sec, 10 * Sec);
  // F and G both run from 12 to 13 s, inside the 10 to 20 s of A and B, while outside starts at 30
  // s on A's own track and must stay behind.
  Tracks.Addresses = {6};
  Group({F, G});
  SelectOnly(A);
  lvtest::TLogCapture log;
  A->BuildCommandsInProgressList(A, msmMoveCommand);
  auto m = InProgress();
  EXPECT_EQ(m[A], cipaMoveCommand);
  EXPECT_EQ(m[F], cipaMoveCommand);
  EXPECT_EQ(m[G], cipaMoveCommand) << "grouped with a command of the object";
  EXPECT_TRUE(m.count(B)) << "the object below the grouped command";
  EXPECT_FALSE(m.count(outside));
  EXPECT_TRUE(log.Contains(QStringLiteral("Auto selecting commands (ESC to cancel)...")));
  EXPECT_TRUE(log.Contains(QStringLiteral("ASC finished OK...  (")));
  EXPECT_TRUE(Store->IsCommandsInProgressOwner(A));

  gShift = true;
  // The second build has to replace the first list: B was in it and would still be found if old
  // entries survived.
  A->BuildCommandsInProgressList(A, msmMoveCommand);
  m = InProgress();
  EXPECT_TRUE(m.count(G));
  EXPECT_FALSE(m.count(B)) << "SHIFT leaves the objects of grouped commands out";
}

TEST_F(AutoSelection, FadeOfTheObjectPicksTheDragSideByTheMiddle) {
  auto* A = Object(5, 10 * Sec, 10 * Sec);  // middle 15 s
  auto* early = Make<TObjectPosition>(5, 11 * Sec, Sec);
  auto* late = Make<TObjectPosition>(5, 17 * Sec, Sec);
  SelectOnly(early);
  // The mode asked for is the duration, yet A gets the start side: early runs from 11 to 12 s,
  // before the middle at 15 s. The second half swaps both, with late from 17 to 18 s.
  A->BuildCommandsInProgressList(early, msmMoveDauer);
  EXPECT_EQ(InProgress()[A], cipaMoveStartZeit) << "a fade before the middle moves the start side";
  SelectOnly(late);
  A->BuildCommandsInProgressList(late, msmMoveStartZeit);
  EXPECT_EQ(InProgress()[A], cipaMoveDauer) << "one after the middle the end side";
}

TEST_F(AutoSelection, DeadlineShowsItsMessageOnceAndKeepsThePartialSet) {
  auto* A = Object(5, 10 * Sec, 10 * Sec);
  auto* C = Object(7, 10 * Sec, 10 * Sec);
  auto* D = Object(8, 10 * Sec, 10 * Sec);
  Tracks.Addresses = {7, 8};
  Edit([&] {
    A->SetSelected(true);
    C->SetSelected(true);
    D->SetSelected(true);
  });
  int shown = 0;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    ++shown;
    // Answers the box at once, so the test doesn't wait for a user.
    Box->Press(IDOK);
  });
  gStep = 6000;  // every look at the clock takes 6 s
  lvtest::TLogCapture log;
  A->BuildCommandsInProgressList(A, msmMoveCommand);
  EXPECT_EQ(shown, 1);
  auto m = InProgress();
  EXPECT_TRUE(m.count(A)) << "what was collected stays";
  // Only A and D are checked; how far the pass gets with C is left open.
  EXPECT_FALSE(m.count(D));
  EXPECT_TRUE(log.Contains(QStringLiteral("ASC timed out...  (")));
  EXPECT_FALSE(log.Contains(QStringLiteral("ASC finished OK...")));
}

TEST_F(AutoSelection, EscapeCancelsAndLeavesTheClosingPassOut) {
  auto* A = Object(5, 10 * Sec, 10 * Sec);
  auto* F = Make<TObjectPosition>(5, 12 * Sec, Sec);
  SelectOnly(A);
  // The key is down before the build starts, so the pass is canceled with the dragged command
  // already in the list, but not F, which lies within A's time on the same track.
  gEscape = true;
  lvtest::TLogCapture log;
  A->BuildCommandsInProgressList(A, msmMoveCommand);
  auto m = InProgress();
  EXPECT_TRUE(m.count(A));
  EXPECT_FALSE(m.count(F));
  EXPECT_TRUE(log.Contains(QStringLiteral("ASC canceled...  (")));
}

TEST_F(AutoSelection, UpdateRebuildsOnlyWhenTheStateChanges) {
  auto* A = Object(5, 10 * Sec, 10 * Sec);
  Make<TObjectPosition>(5, 12 * Sec, Sec);
  SelectOnly(A);
  Store->SetActualCommand(A);
  EXPECT_TRUE(A->UpdateCommandsInProgressList(A, msmMoveCommand));
  EXPECT_FALSE(A->UpdateCommandsInProgressList(A, msmMoveCommand)) << "nothing changed";
  // Command and mode are the same as in the call before, so the key alone must cause the rebuild.
  gShift = true;
  EXPECT_TRUE(A->UpdateCommandsInProgressList(A, msmMoveCommand)) << "SHIFT pressed while hovering";
  auto* other = Object(9, 10 * Sec, 10 * Sec);
  EXPECT_FALSE(other->UpdateCommandsInProgressList(other, msmMoveCommand));
  // False is also the answer when nothing changed, so the empty list is what tells the clearing
  // apart.
  EXPECT_EQ(Store->CommandsInProgressCount(), 0) << "neither owner nor current command: cleared";
}

}  // namespace
