// Undo on numbered step files: undo and redo must restore exactly the earlier states, and
// one project's history must never be read, overwritten or deleted by another's.

#include "common/TestEnv.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Setup.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/Undo_Manager.h"
#include "project/Undo_Step.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using TState = std::vector<int32_t>;

// A stand-in project: its whole state is the snapshot.
struct TFakeProject {
  // The callbacks capture this, so the project must stay at its address, and the manager must not
  // save or restore once the project is gone.
  explicit TFakeProject(TUndo_Manager& U) : Undo(U) {
    U.OnSaveIt = [this](TUndo_Manager*, TQMTFileStream* D, bool, bool, const QString&) {
      // The count goes first because the restore callback sizes State from it before reading
      // values. Both callbacks must keep the same field order: {1, 2} is written as 2, 1, 2.
      D->WriteInteger(static_cast<int32_t>(State.size()));
      for (int32_t v : State) D->WriteInteger(v);
    };
    U.OnRestoreIt = [this](TUndo_Manager*, TQMTFileStream* D, const QString& Info) {
      State.assign(static_cast<size_t>(D->ReadInteger()), 0);
      for (int32_t& v : State) v = D->ReadInteger();
      // Logs one entry per OnRestoreIt call, which lets a test see how many snapshots a single
      // undo has read.
      Restored.push_back(Info);
    };
  }
  // One complete edit: Merken with Before set saves the old state, the push changes it, and Merken
  // with Before cleared saves the result. Both calls use the same text, and the change must sit
  // between them or the two snapshots would be equal.
  void Edit(int32_t Value) {
    Undo.Merken(QStringLiteral("edit %1").arg(Value), true, true, false);
    State.push_back(Value);
    Undo.Merken(QStringLiteral("edit %1").arg(Value), false, true, false);
  }
  TUndo_Manager& Undo;
  TState State;
  QStringList Restored;
};

// Gives each test its own empty temp directory, so that whole directory listings can be compared
// with exact file lists.
class Undo : public ::testing::Test {
 protected:
  void SetUp() override {
    OldTemp = TempPath;
    // TempPath is joined to file names without a separator, hence the trailing slash.
    TempPath = lvtest::NewTempDir("undo") + "/";
  }
  void TearDown() override { TempPath = OldTemp; }
  // Builds a manager whose step files lie in TempPath under a base name derived from the project
  // name. No callbacks are set yet; a TFakeProject has to be attached before anything is recorded.
  std::unique_ptr<TUndo_Manager> Manager(const QString& ProjectFile) {
    auto m = std::make_unique<TUndo_Manager>();
    m->SetFileNameFirst(TUndo_Manager::ChangeToUndoPath(ProjectFile));
    return m;
  }
  QStringList TempFiles() const { return QDir(TempPath).entryList(QDir::Files, QDir::Name); }
  QString OldTemp;
};

TEST_F(Undo, OneEditFillsTwoSlotsAndUndoRedoWalkBothOfThem) {
  auto u = Manager("/p/Show.abc");
  TFakeProject p(*u);
  EXPECT_FALSE(u->CanUndo(false));
  p.Edit(1);
  EXPECT_EQ(u->UndoCount(), 2);
  EXPECT_TRUE(u->CanUndo(false));
  // The index names the next slot to write: the before snapshot went to slot 0 and the after
  // snapshot to slot 1.
  EXPECT_EQ(u->EndungsIndex(), 2);
  EXPECT_EQ(TempFiles(), QStringList({"Show_abc.U00", "Show_abc.U01"}));

  EXPECT_TRUE(u->Undo(1));
  EXPECT_EQ(p.State, TState());
  EXPECT_EQ(u->UndoCount(), 0);
  EXPECT_EQ(u->RedoCount(), 2);
  EXPECT_EQ(u->EndungsIndex(), 0);
  // A single undo restores slot 1 and then slot 0. The before snapshot comes last, so it decides
  // the final state.
  EXPECT_EQ(p.Restored.size(), 2);
  EXPECT_TRUE(p.Restored.value(0).startsWith("Undo (step 1):  [(")) << p.Restored.value(0).toStdString();
  EXPECT_TRUE(p.Restored.value(0).contains(")  Redo[1]: edit 1 ] ")) << p.Restored.value(0).toStdString();

  EXPECT_TRUE(u->Redo(1));
  EXPECT_EQ(p.State, TState({1}));
  EXPECT_EQ(u->EndungsIndex(), 2);
  EXPECT_EQ(u->UndoCount(), 2);
  EXPECT_FALSE(u->Redo(1));
}

TEST_F(Undo, SequenceOfEditsIsRestoredExactlyBackAndForth) {
  auto u = Manager("/p/Show.abc");
  TFakeProject p(*u);
  std::vector<TState> states{p.State};
  for (int32_t v = 1; v <= 6; ++v) {
    p.Edit(v);
    states.push_back(p.State);
  }
  // After six edits states has seven entries, and states[k] is the state after k edits. The walk
  // back therefore starts at 5, and the sixth undo reaches the empty state.
  for (int k = 5; k >= 0; --k) {
    ASSERT_TRUE(u->Undo(1));
    EXPECT_EQ(p.State, states[k]) << k;
  }
  EXPECT_FALSE(u->Undo(1));
  for (int k = 1; k <= 6; ++k) {
    ASSERT_TRUE(u->Redo(1));
    EXPECT_EQ(p.State, states[k]) << k;
  }
  // A new edit after an undo drops the redo steps.
  ASSERT_TRUE(u->Undo(4));
  // The argument counts snapshots, not edits: 4 takes back two edits, from 12 snapshots to 8,
  // which is states[4]. An argument of 1 still takes back a whole edit, because the walk goes on
  // to the before snapshot.
  EXPECT_EQ(p.State, states[4]);
  p.Edit(99);
  EXPECT_EQ(u->RedoCount(), 0);
  EXPECT_FALSE(u->CanRedo(false));
  ASSERT_TRUE(u->Undo(1));
  EXPECT_EQ(p.State, states[4]);
}

// The undo count used to grow past the ring, so undo read step files newer edits had overwritten.
TEST_F(Undo, HistoryLongerThanTheRingKeepsOnlyWhatTheRingHolds) {
  auto u = Manager("/p/Ring.abc");
  // Two edits with two snapshots each make four slots. Seven edits write 14 snapshots, so edit 7
  // ends up in slots 0 and 1 and edit 6 in slots 2 and 3.
  u->SetMaxUndo(2);
  TFakeProject p(*u);
  std::vector<TState> states{p.State};
  for (int32_t v = 1; v <= 7; ++v) {
    p.Edit(v);
    states.push_back(p.State);
  }
  EXPECT_EQ(u->UndoCount(), 4);
  EXPECT_TRUE(u->MaxUndoReached());
  ASSERT_TRUE(u->Undo(1));
  EXPECT_EQ(p.State, states[6]);
  ASSERT_TRUE(u->Undo(1));
  EXPECT_EQ(p.State, states[5]);
  EXPECT_FALSE(u->Undo(1));  // older edits are gone, not read back from overwritten slots
  EXPECT_EQ(p.State, states[5]);
  for (int32_t slot = 0; slot < 4; ++slot) {
    TQMTFileStream f(u->StepFileName(slot), fmOpenRead);
    // The first field of a step file is its before flag. Even slots hold before snapshots even
    // after the ring has wrapped, since edits are written in pairs.
    EXPECT_EQ(f.ReadBoolean(), slot % 2 == 0) << "before snapshots stay in even slots";
  }
}

// A new ring size puts the slots elsewhere: the old history must not be read back from it.
TEST_F(Undo, ChangingMaxUndoWithAHistoryResetsIt) {
  auto u = Manager("/p/Size.abc");
  TFakeProject p(*u);
  p.Edit(1);
  u->SetMaxUndo(u->MaxUndo());  // unchanged: kept
  EXPECT_EQ(u->UndoCount(), 2);
  u->SetMaxUndo(5);
  EXPECT_EQ(u->UndoCount(), 0);
  EXPECT_EQ(u->EndungsIndex(), 0);
  EXPECT_TRUE(TempFiles().isEmpty());
  EXPECT_FALSE(u->Undo(1));
}

// Step files used to keep only the name before the first dot: My.Show.abc and My.Other.abc
// shared step files and one project's reset deleted the other's history.
TEST_F(Undo, ProjectsThatDifferAfterADotKeepSeparateHistories) {
  auto a = Manager("/p/My.Show.abc");
  auto b = Manager("/p/My.Other.abc");
  TFakeProject pa(*a);
  TFakeProject pb(*b);
  // Just the last dot turns into an underscore; earlier dots stay part of the base name.
  EXPECT_EQ(a->FileNameFirst(), TempPath + "My.Show_abc");
  pa.Edit(1);
  pb.Edit(2);
  pb.Edit(3);
  EXPECT_EQ(a->StepFileName(0), TempPath + "My.Show_abc.U00");
  b->Reset();
  EXPECT_TRUE(QFile::exists(a->StepFileName(1)));
  ASSERT_TRUE(a->Undo(1));
  EXPECT_EQ(pa.State, TState());
  EXPECT_EQ(TempFiles(), QStringList({"My.Show_abc.U00", "My.Show_abc.U01"}));
}

TEST_F(Undo, ResetDeletesTheHistoryAndTheCurrentFile) {
  auto u = Manager("/p/R.abc");
  TFakeProject p(*u);
  p.Edit(1);
  // A before snapshot without its after half waits in the current file, outside the numbered
  // slots. With U00, U01 and the .keep file that makes four files.
  u->Merken("pending", true, false, false);
  ASSERT_TRUE(lvtest::WriteFile(TempPath + "R_abc.keep", "x"));
  EXPECT_EQ(TempFiles().size(), 4);
  u->Reset();
  // The .keep file shares the base name but is no step file, so a reset must not delete everything
  // that starts with that prefix.
  EXPECT_EQ(TempFiles(), QStringList({"R_abc.keep"}));
  EXPECT_EQ(u->UndoCount(), 0);
  EXPECT_EQ(u->EndungsIndex(), 0);
}

TEST_F(Undo, RenamingMovesTheHistory) {
  auto u = Manager("/p/Old.abc");
  TFakeProject p(*u);
  p.Edit(1);
  u->SetFileNameFirst(TUndo_Manager::ChangeToUndoPath("/p/New.Name.abc"));
  EXPECT_EQ(TempFiles(), QStringList({"New.Name_abc.U00", "New.Name_abc.U01"}));
  ASSERT_TRUE(u->Undo(1));
  EXPECT_EQ(p.State, TState());
}

TEST_F(Undo, RepeatedBeforeStepWithoutChangeIsWrittenOnce) {
  auto u = Manager("/p/Rep.abc");
  TFakeProject p(*u);
  int saves = 0;
  // Copy the callback before replacing it; the new one forwards to this copy and would otherwise
  // call itself without end.
  auto save = u->OnSaveIt;
  u->OnSaveIt = [&](TUndo_Manager* S, TQMTFileStream* D, bool A, bool B, const QString& I) {
    ++saves;
    save(S, D, A, B, I);
  };
  u->Merken("move", true, false, false);
  // Step names are compared without regard to case, so this counts as a repeat of the pending
  // step. A different name, as below, saves a fresh snapshot.
  u->Merken("MOVE", true, false, false);
  EXPECT_EQ(saves, 1);
  u->Merken("other", true, false, false);
  EXPECT_EQ(saves, 2);
}

TEST_F(Undo, MaxUndoBoundsAndZeroRecordsNothing) {
  auto u = Manager("/p/M.abc");
  TFakeProject p(*u);
  // An edit takes two slots: twice 1073741821 is 2147483642, which still fits int32_t, while twice
  // 2000000000 would not.
  const std::pair<int32_t, int32_t> cases[] = {{-5, 0}, {2000000000, 1073741821}, {7, 7}};
  for (auto [in, out] : cases) {
    u->SetMaxUndo(in);
    EXPECT_EQ(u->MaxUndo(), out) << in;
  }
  u->SetMaxUndo(0);
  p.Edit(1);
  EXPECT_EQ(u->UndoCount(), 0);
  EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(Undo, MissingCurrentFileDropsTheAfterStep) {
  auto u = Manager("/p/Gone.abc");
  TFakeProject p(*u);
  u->Merken("x", true, false, false);
  // The pending before snapshot exists in this file alone. Without it an after snapshot would have
  // no partner, so neither half is recorded.
  ASSERT_TRUE(QFile::remove(u->CurrentFileName()));
  u->Merken("x", false, false, false);
  EXPECT_EQ(u->UndoCount(), 0);
  EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(Undo, MissingStepFileIsPassedOver) {
  auto u = Manager("/p/Miss.abc");
  TFakeProject p(*u);
  p.Edit(1);
  p.Edit(2);
  ASSERT_TRUE(QFile::remove(u->StepFileName(3)));
  ASSERT_TRUE(u->Undo(1));  // slot 3 missing counts as an after snapshot, slot 2 is restored
  EXPECT_EQ(p.State, TState({1}));
  EXPECT_EQ(u->UndoCount(), 2);
}

TEST_F(Undo, BaseStepRestrictorLimitsUndoForTheEditDialog) {
  auto u = Manager("/p/Dlg.abc");
  TFakeProject p(*u);
  p.Edit(1);
  p.Edit(2);
  int dialogEvents = 0;
  u->PopupMenus_BaseStepRestrictor_Restrict([&](TUndo_Manager*) { ++dialogEvents; });
  // Two edits fill four slots, and that count becomes the floor: nothing recorded before the
  // restriction can be undone while it is set.
  EXPECT_EQ(u->PopupMenu_BaseStepRestrictor_Undo(), 4);
  EXPECT_FALSE(u->CanUndo(true));
  EXPECT_FALSE(u->Undo(1));
  p.Edit(3);
  p.Edit(4);
  EXPECT_TRUE(u->CanUndo(true));
  EXPECT_TRUE(u->Undo_ToBaseStepRestrictor());
  // Edits 3 and 4 raised the count to 8; the jump takes back both at once and stops at the floor
  // of 4.
  EXPECT_EQ(u->UndoCount(), 4);
  EXPECT_EQ(p.State, TState({1, 2}));
  // One event in total, although two edits were taken back.
  EXPECT_EQ(dialogEvents, 1);
  EXPECT_FALSE(u->Undo(1));
  u->PopupMenus_BaseStepRestrictor_Reset();
  EXPECT_TRUE(u->Undo(1));
  EXPECT_EQ(p.State, TState({1}));
}

TEST_F(Undo, MerkenDuringARestoreRecordsNothing) {
  auto u = Manager("/p/Re.abc");
  TFakeProject p(*u);
  p.Edit(1);
  auto restore = u->OnRestoreIt;
  u->OnRestoreIt = [&](TUndo_Manager* S, TQMTFileStream* D, const QString& I) {
    restore(S, D, I);
    // Restoring a project can run code that records steps. If such a call were accepted, it would
    // count as a new edit and drop the redo steps that this undo is creating.
    u->Merken("inner", true, false, false);
  };
  ASSERT_TRUE(u->Undo(1));
  EXPECT_EQ(u->RedoCount(), 2);
  EXPECT_FALSE(QFile::exists(u->CurrentFileName()));
}

TEST_F(Undo, StepMenusListEditsAwayFromTheCurrentState) {
  auto u = Manager("/p/Menu.abc");
  TFakeProject p(*u);
  p.Edit(1);
  p.Edit(2);
  auto undo = u->UndoMenuItems();
  ASSERT_EQ(undo.size(), 2u);
  EXPECT_TRUE(undo[0].Caption.startsWith("1 Undo: ("));
  EXPECT_TRUE(undo[0].Caption.endsWith(")  Undo[2]: edit 2 "));
  // Tag is the snapshot count to pass to Undo or Redo, while the caption shows the edit number.
  // The newest edit has tag 2, and the one before it has tag 4 because reaching it takes back
  // both.
  EXPECT_EQ(undo[0].Tag, 2);
  EXPECT_EQ(undo[1].Tag, 4);
  EXPECT_TRUE(u->RedoMenuItems().empty());
  ASSERT_TRUE(u->Undo(undo[1].Tag));
  EXPECT_EQ(p.State, TState());
  auto redo = u->RedoMenuItems();
  ASSERT_EQ(redo.size(), 2u);
  EXPECT_TRUE(redo[0].Caption.startsWith("1 Redo: ("));
  EXPECT_TRUE(redo[0].Caption.endsWith(")  Redo[1]: edit 1 "));
  ASSERT_TRUE(u->Redo(redo[1].Tag));
  EXPECT_EQ(p.State, TState({1, 2}));
}

// The LAN-group client replays the server's step files: it must end on the server's state.
struct TNetHooks : IUndoManagerHooks {
  QString From, To;  // the client's base name and the server's
  QStringList Downloads;
  // Maps a client file name to the server's by swapping the base name; an empty result means that
  // the server has no such file.
  QString SearchFile(const QString& F) override {
    QString s = F;
    s.replace(From, To);
    return QFile::exists(s) ? s : QString();
  }
  bool ReceiveFileFromServer(QString& F, int32_t TimeOut) override {
    Downloads << QFileInfo(F).fileName() + "/" + QString::number(TimeOut);
    QString s = F;
    s.replace(From, To);
    // QFile::copy does not overwrite, so an existing client copy has to go first.
    QFile::remove(F);
    return QFile::copy(s, F);
  }
};

TEST_F(Undo, ClientReplayFollowsTheServerForwardAndBack) {
  auto server = Manager("/p/Server.abc");
  auto client = Manager("/p/Client.abc");
  TNetHooks hooks;
  hooks.From = client->FileNameFirst();
  hooks.To = server->FileNameFirst();
  SetUndoManagerHooks(&hooks);
  TFakeProject ps(*server);
  TFakeProject pc(*client);
  // Tells the client the server's step count and the slot whose snapshot shows the server's
  // present state. The client makes no edits of its own; its state comes from these replays.
  auto follow = [&](bool Download, int32_t Slot) {
    client->SetNETEditDownloadLastFile(Download);
    client->NETEdit_Execute(server->UndoCount(), Slot, false);
  };
  for (int32_t v = 1; v <= 3; ++v) {
    ps.Edit(v);
    // The newest after snapshot lies one slot before the write index. Adding SlotCount first keeps
    // the value from going negative at index 0; after the first edit the index is 2, which gives
    // slot 1.
    follow(true, (server->EndungsIndex() + server->SlotCount() - 1) % server->SlotCount());
    EXPECT_EQ(pc.State, ps.State) << v;
  }
  EXPECT_EQ(hooks.Downloads, QStringList({"Client_abc.U01/10000", "Client_abc.U03/10000", "Client_abc.U05/10000"}));
  ASSERT_TRUE(server->Undo(1));
  // After an undo the write index itself is the right slot: it holds the before snapshot of the
  // edit just taken back. Undoing edit 3 leaves index 4, whose snapshot is {1, 2}.
  follow(false, server->EndungsIndex());
  EXPECT_EQ(pc.State, TState({1, 2}));
  ASSERT_TRUE(server->Undo(1));
  follow(false, server->EndungsIndex());
  EXPECT_EQ(pc.State, TState({1}));
  ASSERT_TRUE(server->Redo(1));
  // A redo ends on an after snapshot, so the slot is again one before the index: 4 gives slot 3,
  // with {1, 2}.
  follow(false, (server->EndungsIndex() + server->SlotCount() - 1) % server->SlotCount());
  EXPECT_EQ(pc.State, TState({1, 2}));
  EXPECT_EQ(client->NETEdit_CurrentStepNr(), server->UndoCount());
  SetUndoManagerHooks(nullptr);
}

// The project's owner services as a store sees them, on the test's undo manager.
struct TStepOwner final : ICommandListManagerOwner {
  explicit TStepOwner(TUndo_Manager& U) : Undo(U) {}
  void Undo_Merken(const QString& D, bool Before, bool SetDirty, bool Deleted) override {
    Undo.Merken(D, Before, SetDirty, Deleted);
  }
  void Undo_DropPending() override { Undo.DropPendingBefore(); }
  TUndo_Manager& Undo;
};

// A throw inside an edit left its step open: no after snapshot, the step missing from the list.
TEST_F(Undo, AStepScopeRecordsItsAfterSnapshotWhenTheEditThrows) {
  auto u = Manager("/p/Throw.abc");
  TFakeProject p(*u);
  TStepOwner owner(*u);
  p.State = {1};
  try {
    // The constructor takes the before snapshot and the destructor the after snapshot. Unwinding
    // destroys step before the handler is entered, so the pair is complete by the checks below.
    TUndoStep step(&owner, QStringLiteral("throwing edit"));
    p.State.push_back(2);
    throw std::runtime_error("edit failed half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(u->BeforePending());
  EXPECT_EQ(u->UndoCount(), 2);
  ASSERT_TRUE(u->Undo(1));
  EXPECT_EQ(p.State, TState({1}));
  // The half-finished change is kept as the after state, so redo brings back {1, 2}.
  ASSERT_TRUE(u->Redo(1));
  EXPECT_EQ(p.State, TState({1, 2}));
}

// An edit that did nothing after its before snapshot left that snapshot pending: the next edit
// of the same name skipped its own before snapshot, and its undo went back past later changes.
TEST_F(Undo, ADroppedStepLeavesNothingPendingAndTheNextEditUndoesToItsOwnStart) {
  auto u = Manager("/p/Drop.abc");
  TFakeProject p(*u);
  TStepOwner owner(*u);
  p.Edit(1);
  {
    TUndoStep step(&owner, QStringLiteral("insert"));
    step.Drop();  // nothing could be inserted
  }
  EXPECT_FALSE(u->BeforePending());
  EXPECT_EQ(u->UndoCount(), 2) << "only the first edit";
  // Dropping also removes the current file, leaving just the two slots of the first edit.
  EXPECT_EQ(TempFiles(), QStringList({"Drop_abc.U00", "Drop_abc.U01"}));

  p.State = {1, 5};  // a change recorded by no step (a replaced state)
  {
    TUndoStep step(&owner, QStringLiteral("insert"));
    p.State.push_back(6);
  }
  ASSERT_TRUE(u->Undo(1));
  // The second insert took its own before snapshot, {1, 5}. Reusing one from the dropped step
  // would have given {1} and lost the 5.
  EXPECT_EQ(p.State, TState({1, 5}));
}

}  // namespace
