// The command store: access lock, UpdateLists, two-step deletion, GUIDs, lookups.

#include "StoreTestSupport.h"

#include "core/Globale_Definitionen_Threads.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <atomic>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace storetest;

namespace {

// The list a command sits in, found by its class and address.
TCommandList* Store_ListOf(TCommandListmanager& S, TCustomCommand* c) {
  TCommandList* l = S.GetCommandListForCommand(c, false);
  return l && c->CommandList_Index() >= 0 && l->GetCommand(c->CommandList_Index()) == c ? l : nullptr;
}

// Every invariant a completed exclusive edit must leave: each list sorted by effective start
// with matching indexes and no deleted command; GUIDs unique and set; the selected list equal
// to the commands' flags.
::testing::AssertionResult StoreConsistent(TCommandListmanager& S) {
  std::set<int32_t> guids;
  int32_t ringCount = 0, selected = 0;
  for (TCustomCommand* c = S.BaseUniqueCommand(); c; c = c->NextUniqueCommandPtr()) {
    ++ringCount;
    if (c->CommandDeleted()) return ::testing::AssertionFailure() << "deleted command still in the ring";
    if (c->CommandGUID() < 1) return ::testing::AssertionFailure() << "command without GUID";
    if (!guids.insert(c->CommandGUID()).second)
      return ::testing::AssertionFailure() << "GUID " << c->CommandGUID() << " twice";
    if (S.FindCommandByGUID(c->CommandGUID()) != c) return ::testing::AssertionFailure() << "GUID index misses";
    if (Store_ListOf(S, c) == nullptr) return ::testing::AssertionFailure() << "command in no list";
    if (c->Selected()) ++selected;
  }
  TCommandListSearchStruct s;
  int32_t listed = 0;
  for (TCommandList* l = S.FindFirstCommandList(s); l; l = S.FindNextCommandList(s)) {
    for (int32_t i = 0; i < l->CommandCount(); ++i) {
      TCustomCommand* c = l->GetCommand(i);
      if (!c || c->CommandDeleted() || c->CommandList_Index() != i)
        return ::testing::AssertionFailure() << "list entry " << i << " broken";
      if (i > 0 && l->GetCommand(i - 1)->StartZeit() > c->StartZeit())
        return ::testing::AssertionFailure() << "list not sorted at " << i;
    }
    listed += l->CommandCount();
  }
  if (listed != ringCount) return ::testing::AssertionFailure() << listed << " listed, " << ringCount << " in ring";
  if (S.CommandsCount() != ringCount) return ::testing::AssertionFailure() << "CommandsCount stale";
  if (S.SelectedCommandsCount() != selected) return ::testing::AssertionFailure() << "selected list stale";
  // Every grouped command is found with its outermost group, and no group has one member.
  for (TCustomCommand* c = S.BaseUniqueCommand(); c; c = c->NextUniqueCommandPtr()) {
    if (c->TopGroupID() < 0) continue;
    TSortedCommandListSearchStruct g;
    int members = 0;
    bool self = false;
    for (TCustomCommand* m = S.FindFirstGroupedCommand(c, g, false); m; m = S.FindNextGroupedCommand(g)) {
      ++members;
      self = self || m == c;
      if (m->TopGroupID() != c->TopGroupID()) return ::testing::AssertionFailure() << "foreign group member";
    }
    if (!self || members < 2) return ::testing::AssertionFailure() << "group " << c->TopGroupID() << " broken";
  }
  return ::testing::AssertionSuccess();
}

class StoreLock : public StoreFixture {};

TEST_F(StoreLock, ReaderThreadNeverSeesHalfUpdatedList) {
  // Guards against a reader on another thread (a device, the mixer) seeing a list in the
  // middle of an edit: moved commands out of order, deleted commands, stale indexes.
  std::vector<TTestCommand*> cmds;
  for (int i = 0; i < 200; ++i) cmds.push_back(Cmd(0, i * 2.0, 1.0));
  // Pairs grouped: deleting one member leaves a group to dissolve.
  Store->MultiSelect = true;
  for (int i = 0; i + 1 < 60; i += 2) {
    Store->UnSelectAll();
    cmds[i]->SetSelected(true);
    cmds[i + 1]->SetSelected(true);
    Store->BuildGroup(false);
  }
  Store->UnSelectAll();
  TCommandList* list = List(0);
  ASSERT_NE(list, nullptr);

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, broken{0};
  std::thread reader([&] {
    int32_t slot = -1;
    while (!stop) {
      if (!Store->Enter_CS_CommandListManager(false, &slot, 1000)) continue;
      const int32_t n = list->CommandCount();
      for (int32_t i = 0; i < n; ++i) {
        TCustomCommand* c = list->GetCommand(i);
        if (!c || c->CommandDeleted() || c->CommandList_Index() != i ||
            (i > 0 && list->GetCommand(i - 1)->StartZeit() > c->StartZeit()))
          ++broken;
      }
      const int32_t at = list->IndexOfLastCommandInPosition(100 * Sec);
      if (at >= 0 && list->GetCommand(at)->StartZeit() > 100 * Sec) ++broken;
      ++reads;
      Store->Leave_CS_CommandListManager(false, &slot);
    }
  });

  std::mt19937 rng(7);
  for (int round = 0; round < 150; ++round) {
    Edit([&] {
      // Moves, a deletion and a creation in one exclusive edit.
      for (int k = 0; k < 5; ++k) {
        TTestCommand* c = cmds[rng() % cmds.size()];
        c->Setze_StartZeit(static_cast<int64_t>(rng() % 400) * Sec / 2);
      }
      // The deleted command leaves our list at once: the store frees it when the edit ends.
      const size_t v = rng() % cmds.size();
      cmds[v]->DeleteCommand();
      cmds.erase(cmds.begin() + static_cast<std::ptrdiff_t>(v));
      cmds.push_back(TCustomCommand::CreateCommand<TTestCommand>(Store.get()));
      cmds.back()->SetAddress(0);
      cmds.back()->SetStartZeit(static_cast<int64_t>(rng() % 400) * Sec);
    });
  }
  stop = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(broken.load(), 0);
  EXPECT_TRUE(StoreConsistent(*Store));
}

TEST_F(StoreLock, TimeOutGivesFalseWhileMainThreadHoldsExclusive) {
  // Guards against a reader (the mixer, the LAN client's 1 ms wait) blocking behind an edit
  // instead of giving up after its time-out.
  ASSERT_TRUE(Store->Enter_CS_CommandListManager(true));
  bool shared = true, exclusive = true;
  std::thread t([&] {
    int32_t slot = -1;
    shared = Store->Enter_CS_CommandListManager(false, &slot, 30);
    if (shared) Store->Leave_CS_CommandListManager(false, &slot);
    exclusive = Store->Enter_CS_CommandListManager(true, &slot, 1);
    if (exclusive) Store->Leave_CS_CommandListManager(true, &slot);
  });
  t.join();
  Store->Leave_CS_CommandListManager(true);
  EXPECT_FALSE(shared);
  EXPECT_FALSE(exclusive);
  EXPECT_FALSE(IsSystemBusy());

  bool later = false;
  std::thread t2([&] {
    int32_t slot = -1;
    later = Store->Enter_CS_CommandListManager(false, &slot, 5000);
    if (later) Store->Leave_CS_CommandListManager(false, &slot);
  });
  t2.join();
  EXPECT_TRUE(later);
}

TEST_F(StoreLock, OutermostExclusiveLeaveRunsUpdateListsOnce) {
  // Guards against derived lists rebuilt inside a nested edit (half done) or not at all.
  TTestCommand* c = nullptr;
  ASSERT_TRUE(Store->Enter_CS_CommandListManager(true));
  EXPECT_TRUE(IsSystemBusy());
  Edit([&] {
    c = TCustomCommand::CreateCommand<TTestCommand>(Store.get());
    c->SetAddress(3);
  });
  EXPECT_EQ(c->CommandGUID(), -1);  // the inner leave runs no list update
  cmdtest::TLogCapture log;
  Store->Leave_CS_CommandListManager(true);
  EXPECT_FALSE(IsSystemBusy());
  EXPECT_EQ(c->CommandGUID(), 1);
  EXPECT_EQ(List(3)->GetCommand(0), c);
  EXPECT_EQ(log.All().count(QStringLiteral("Updatelists...OK")), 1);
  EXPECT_TRUE(StoreConsistent(*Store));
}

TEST_F(StoreLock, AccessGuardLeavesOnEveryWayOutAndOnlyOnce) {
  // Guards against a lock kept past an exception, and against a refused or released guard
  // leaving a second time (which would end another holder's access).
  TTestCommand* c = nullptr;
  try {
    TStoreAccess access(Store.get(), true);
    ASSERT_TRUE(access.Held());
    Edit([&] {
      c = TCustomCommand::CreateCommand<TTestCommand>(Store.get());
      c->SetAddress(3);
    });
    throw std::runtime_error("edit failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(IsSystemBusy());
  EXPECT_EQ(c->CommandGUID(), 1);  // the guard's leave ran the list update
  EXPECT_EQ(List(3)->GetCommand(0), c);

  bool refused = false;
  {
    TStoreAccess held(Store.get(), true);
    std::thread t([&] {
      int32_t slot = -1;
      TStoreAccess reader(Store.get(), false, 30, &slot);
      refused = !reader;
    });
    t.join();
    EXPECT_TRUE(IsSystemBusy());  // the refused guard left nothing
    held.Release();
    held.Release();
    EXPECT_FALSE(IsSystemBusy());
  }
  bool later = false;
  std::thread t2([&] {
    int32_t slot = -1;
    TStoreAccess writer(Store.get(), true, 5000, &slot);
    later = writer.Held();
  });
  t2.join();
  EXPECT_TRUE(refused);
  EXPECT_TRUE(later);
  EXPECT_FALSE(TStoreAccess(nullptr, true).Held());
}

TEST_F(StoreLock, AThrowInsideACommandsWalkOrAGlobalScopeLeavesTheStoreFree) {
  // A project written while a command's write threw kept its store's access, and a sort whose
  // leave was skipped kept every later exclusive access of any store waiting.
  EXPECT_THROW(
      {
        TCommandsAccess walk(Store.get(), false);
        EXPECT_TRUE(walk.Held());
        int32_t slot = -1;
        const TSyncAccessScope sort = TSyncAccessScope::Global(slot, true);
        EXPECT_TRUE(sort.Held());
        throw std::runtime_error("a command's write failed");
      },
      std::runtime_error);
  bool later = false;
  std::thread([&] {
    int32_t slot = -1;
    TStoreAccess writer(Store.get(), true, 5000, &slot);
    later = writer.Held();
  }).join();
  EXPECT_TRUE(later);
  EXPECT_FALSE(TCommandsAccess(nullptr, false).Held());
}

TEST_F(StoreLock, UpdateListsOfAnotherStoreDoesNotNest) {
  // Guards against UpdateLists running inside itself across stores (a rebuild started from
  // inside another rebuild).
  TCommandListmanager other(nullptr, &Owner);
  EXPECT_TRUE(Store->AllowCommandsAccess_Mode());
  struct TProbe : IVisualEngineHook {
    TCommandListmanager* A = nullptr;
    TCommandListmanager* B = nullptr;
    bool Nested = true, AllowA = true, AllowB = true;
    void FreeReleasedStreamingMediaObjects(bool) override {
      Nested = B->UpdateLists(true, true);
      AllowA = A->AllowCommandsAccess_Mode();
      AllowB = B->AllowCommandsAccess_Mode();
    }
  } probe;
  probe.A = Store.get();
  probe.B = &other;
  SetVisualEngineHook(&probe);
  EXPECT_TRUE(Store->UpdateLists(true, false));
  SetVisualEngineHook(nullptr);
  EXPECT_FALSE(probe.Nested);
  EXPECT_FALSE(probe.AllowA);
  EXPECT_FALSE(probe.AllowB);
  EXPECT_TRUE(Store->AllowCommandsAccess_Mode());
}

TEST_F(StoreLock, StoreFreedAfterItsThreadsBookkeepingEndsCleanly) {
  // Guards against a use after free (heap corruption at exit): a static project frees its
  // store after the thread's own thread-locals are gone, and the store's destructor still
  // enters and leaves itself. A thread-local destroyed last stands in for the static here.
  std::atomic<int32_t> filed{0};
  std::thread([&] {
    thread_local std::unique_ptr<TCommandListmanager> late;  // registered first: freed last
    late = std::make_unique<TCommandListmanager>(nullptr, &Owner);
    TStoreAccess access(late.get(), true);
    TTestCommand* c = TCustomCommand::CreateCommand<TTestCommand>(late.get());
    c->SetStartZeit(Sec);
    c->SetDauer(Sec);
    access.Release();
    filed = late->CommandsCount();
  }).join();
  EXPECT_EQ(filed.load(), 1);
}

// What the store's lists hold: each list's commands in order with their places and
// positions, the ring with each command's GUID, list and groups, the counts and the selection.
std::vector<std::string> StoreSnapshot(TCommandListmanager& S) {
  std::vector<std::string> out;
  TCommandListSearchStruct s;
  for (TCommandList* l = S.FindFirstCommandList(s); l; l = S.FindNextCommandList(s)) {
    std::string line = std::to_string(l->CommandAddress()) + ":";
    for (int32_t i = 0; i < l->CommandCount(); ++i) {
      TCustomCommand* c = l->GetCommand(i);
      line += " " + std::to_string(c->CommandGUID()) + "#" + std::to_string(c->CommandList_Index()) + "@" +
              std::to_string(c->MinPosition()) + "-" + std::to_string(c->MaxPosition());
    }
    out.push_back(line);
  }
  for (TCustomCommand* c = S.BaseUniqueCommand(); c; c = c->NextUniqueCommandPtr())
    out.push_back(std::to_string(c->CommandGUID()) + " a" + std::to_string(c->Address()) + " g" +
                  std::to_string(c->TopGroupID()) + (c->Selected() ? " s" : "") + (c->CommandDeleted() ? " d" : ""));
  out.push_back("count " + std::to_string(S.CommandsCount()) + " next " + std::to_string(S.NextFreeCommandGUID()) +
                " selected " + std::to_string(S.SelectedCommandsCount()));
  return out;
}

class StoreListUpdate : public StoreFixture {};

TEST_F(StoreListUpdate, EditsInSeparateAccessesLeaveWhatAFullPassGives) {
  // Guards against the list update at the end of an access, which looks only at the commands
  // that access created, moved or deleted, missing one: after each edit (each in its own
  // access, as the timeline makes them) a full pass over every command changes nothing.
  std::mt19937_64 rng(5401);
  std::vector<TCustomCommand*> live;
  Store->MultiSelect = true;
  int32_t nextGroup = 100;
  const auto pick = [&] { return live[rng() % live.size()]; };
  for (int step = 0; step < 500; ++step) {
    const int kind = live.size() < 6 ? 0 : static_cast<int>(rng() % 8);
    // Some edits with updates suspended inside the access, as an undo step or a read makes them.
    const bool suspended = rng() % 4 == 0;
    Edit([&] {
      if (suspended) Store->SetUpdateCommands_Mode(false);
      TCustomCommand* c = live.empty() ? nullptr : pick();
      switch (kind) {
        case 0:
          live.push_back(Cmd(static_cast<int32_t>(rng() % 4), double(rng() % 600), 1.0 + double(rng() % 20)));
          break;
        case 1:
          c->SetStartZeit(static_cast<int64_t>(rng() % 600) * Sec);
          break;
        case 2:
          c->SetAddress(static_cast<int32_t>(rng() % 4));
          break;
        case 3:
          c->Setze_Address(static_cast<int32_t>(rng() % 4));
          break;
        case 4:
          live.erase(std::find(live.begin(), live.end(), c));
          c->DeleteCommand();
          break;
        case 5: {
          TCustomCommand* other = pick();
          if (other == c) break;
          c->AddGroupID(nextGroup);
          other->AddGroupID(nextGroup++);
          break;
        }
        case 6:
          if (c->Selected())
            Store->UnSelect(c);
          else
            Store->Select(c);
          break;
        case 7: {
          // A command read from a file with a GUID another command holds already.
          TCustomCommand* read = Cmd(static_cast<int32_t>(rng() % 4), double(rng() % 600), 2.0);
          read->SetCommandGUID(c->CommandGUID(), false);
          live.push_back(read);
          break;
        }
      }
      if (suspended) Store->SetUpdateCommands_Mode(true);
    });
    const std::string where =
        "step " + std::to_string(step) + " kind " + std::to_string(kind) + (suspended ? " suspended" : "");
    ASSERT_TRUE(StoreConsistent(*Store)) << where;
    const std::vector<std::string> before = StoreSnapshot(*Store);
    ASSERT_TRUE(Store->UpdateLists(true, true)) << where;
    ASSERT_EQ(StoreSnapshot(*Store), before) << where;
  }
  EXPECT_GE(Store->CommandsCount(), 6);
}

class StoreDeletion : public StoreFixture {};

TEST_F(StoreDeletion, MarkedFirstThenFreedByUpdateLists) {
  // Guards against a deleted command freed while readers may still hold it, and against the
  // current or selected command pointing at a deleted one.
  TTestCommand* keep = Cmd(0, 0, 1);
  TTestCommand* gone = Cmd(0, 5, 1);
  const int32_t guid = gone->CommandGUID();
  Store->SetActualCommand(gone);
  gone->SetSelected(true);
  Store->SetUpdateCommands_Mode(false);  // the exclusive leave then frees nothing
  Edit([&] { gone->DeleteCommand(); });
  EXPECT_TRUE(gone->CommandDeleted());
  EXPECT_EQ(Store->CommandsCount(), 2);
  EXPECT_EQ(Store->CommandByGUID(guid), gone);
  EXPECT_EQ(Store->FindCommandByGUID(guid), gone);
  EXPECT_EQ(Store->ActualCommand(), nullptr);
  EXPECT_EQ(Store->SelectedCommand(), nullptr);
  // Resumed outside any access, the store runs the list update that waited at once.
  Store->SetUpdateCommands_Mode(true);
  EXPECT_FALSE(Store->UpdateLists(false, false));
  EXPECT_EQ(Store->CommandByGUID(guid), nullptr);
  EXPECT_EQ(Store->FindCommandByGUID(guid), nullptr);
  EXPECT_EQ(Store->CommandsCount(), 1);
  EXPECT_EQ(List(0)->CommandCount(), 1);
  EXPECT_EQ(List(0)->GetCommand(0), keep);
  EXPECT_TRUE(StoreConsistent(*Store));

  // With direct access allowed the command leaves its list at once, and the ring and the
  // GUID index when the edit ends.
  TTestCommand* next = Cmd(0, 7, 1);
  const int32_t nextGuid = next->CommandGUID();
  Edit([&] {
    next->DeleteCommand();
    EXPECT_EQ(List(0)->CommandCount(), 1);
    EXPECT_EQ(Store->CommandByGUID(nextGuid), next);
    EXPECT_EQ(Store->CommandsCount(), 2);
  });
  EXPECT_EQ(Store->CommandByGUID(nextGuid), nullptr);
  EXPECT_EQ(Store->CommandsCount(), 1);
}

TEST_F(StoreDeletion, DeleteAllCommandsLeavesAnEmptyConsistentStore) {
  // Guards against lists, selection, groups or commands in progress keeping freed commands.
  Store->MultiSelect = true;
  for (int i = 0; i < 6; ++i) Cmd(i % 2, i, 0.5)->SetSelected(true);
  Store->BuildGroup(false);
  Store->ClearCommandsInProgress(Store->BaseUniqueCommand());
  Store->AddCommandInProgress(Store->BaseUniqueCommand(), cipaMoveCommand, true);
  Store->DeleteAllCommands(true);
  EXPECT_EQ(Store->BaseUniqueCommand(), nullptr);
  EXPECT_EQ(Store->CommandsCount(), 0);
  EXPECT_EQ(Store->SelectedCommandsCount(), 0);
  EXPECT_EQ(Store->CommandsInProgressCount(), 0);
  EXPECT_EQ(List(0)->CommandCount(), 0);
  EXPECT_EQ(Store->NextFreeCommandGUID(), 7);  // never one of the freed GUIDs
}

class StoreGUID : public StoreFixture {};

TEST_F(StoreGUID, DuplicateGUIDsFromAFileAreRepaired) {
  // Guards against two commands sharing a GUID after loading a damaged project file: undo,
  // the mixer and the LAN group find commands by GUID.
  std::vector<TTestCommand*> loaded;
  Edit([&] {
    for (int32_t g : {5, 9, 5, 2, 9}) {
      auto* c = TCustomCommand::CreateCommand<TTestCommand>(Store.get());
      c->SetAddress(1);
      c->SetStartZeit(static_cast<int64_t>(loaded.size()) * Sec);
      c->SetCommandGUID(g, false);  // as the project reader stores it
      loaded.push_back(c);
    }
  });
  // The first command of the file keeps its GUID, the repeated ones get new ones.
  EXPECT_EQ(loaded[0]->CommandGUID(), 5);
  EXPECT_EQ(loaded[1]->CommandGUID(), 9);
  EXPECT_EQ(loaded[3]->CommandGUID(), 2);
  EXPECT_GT(loaded[2]->CommandGUID(), 9);
  EXPECT_GT(loaded[4]->CommandGUID(), 9);
  EXPECT_NE(loaded[2]->CommandGUID(), loaded[4]->CommandGUID());
  EXPECT_EQ(Store->FindCommandByGUID(5), loaded[0]);
  EXPECT_EQ(Store->FindCommandByGUID(9), loaded[1]);
  EXPECT_TRUE(StoreConsistent(*Store));
}

TEST_F(StoreGUID, FreedHighestGUIDsAreNotHandedOutAgain) {
  // Guards against a new command taking the GUID of a freed one: an undo step or a LAN-group
  // client still naming the old GUID would act on the wrong command.
  EXPECT_EQ(Store->NextFreeCommandGUID(), 1);
  TTestCommand* a = Cmd(0, 0, 1);
  TTestCommand* b = Cmd(0, 2, 1);
  TTestCommand* c = Cmd(0, 4, 1);
  EXPECT_EQ(a->CommandGUID(), 1);
  EXPECT_EQ(c->CommandGUID(), 3);
  Edit([&] {
    b->DeleteCommand();
    c->DeleteCommand();
  });
  EXPECT_EQ(Store->CommandByGUID(3), nullptr);
  TTestCommand* d = Cmd(0, 6, 1);
  EXPECT_GT(d->CommandGUID(), 3);
  EXPECT_TRUE(StoreConsistent(*Store));
}

class StoreLookup : public StoreFixture {};

TEST_F(StoreLookup, MaxPositionTakesTheLargestEnd) {
  // Guards against the project end ignoring an earlier but longer command (the show would be
  // cut short by the project length).
  EXPECT_EQ(Store->MaxPositionInProjekt(false), 0);
  // Two channels of one list: the latest-starting command is not the one that ends last.
  Make<TTestChannelCommand>(0, 0, 100 * Sec, 0);  // ends at 100 s
  Make<TTestChannelCommand>(0, 10 * Sec, Sec, 1);  // starts last, ends at 11 s
  Cmd(4, 20, 5);
  EXPECT_EQ(Store->MaxPositionInProjekt(true), 100 * Sec);
}

struct AreaCase {
  const char* name;
  double minPos, maxPos;
  bool includingDauer;
  bool want;
};

class StoreNoCommandsInArea : public StoreFixture, public testing::WithParamInterface<AreaCase> {};

TEST_P(StoreNoCommandsInArea, OnlyEdgesStrictlyInsideBlock) {
  // Guards against a free range reported busy by a command that only touches it (or the
  // other way round), which decides where dropped commands may go.
  Cmd(0, 10, 5);  // 10..15
  Cmd(0, 30, 5);  // 30..35
  const AreaCase& p = GetParam();
  EXPECT_EQ(Store->NoCommandsInAreaFor(TTestCommand::StaticClass(), 0, static_cast<int64_t>(p.minPos * Sec),
                                       static_cast<int64_t>(p.maxPos * Sec), p.includingDauer, nullptr),
            p.want)
      << p.name;
}

INSTANTIATE_TEST_SUITE_P(
    StoreEdges, StoreNoCommandsInArea,
    testing::Values(AreaCase{"free gap", 16, 29, true, true}, AreaCase{"starts at MaxPos", 20, 30, true, true},
                    AreaCase{"ends at MinPos", 15, 25, true, true}, AreaCase{"start inside", 25, 31, true, false},
                    AreaCase{"end inside", 12, 20, true, false}, AreaCase{"end ignored without duration", 12, 20, false, true}));

TEST_F(StoreLookup, BadInputLeavesTheStoreConsistent) {
  // Guards against crashes and corrupt lists on nonsense arguments and repeated operations.
  TTestCommand* c = Cmd(2, 1, 1);
  EXPECT_EQ(Store->GetCommandListForCommand(nullptr, true), nullptr);
  EXPECT_EQ(Store->GetCommandList(nullptr, 0, true), nullptr);
  EXPECT_EQ(Store->FindCommandByGUID(-1), nullptr);
  EXPECT_EQ(Store->CommandByGUID(12345), nullptr);
  TCustomCommand* found = c;
  EXPECT_FALSE(Store->GetLastCommandBeforeAreaFor(TTestCommand::StaticClass(), 77, Sec, found));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(Store->LastCommandOfClassAndAddressAtPosition(TTestCommand::StaticClass(), 2, 0), nullptr);
  EXPECT_EQ(Store->LastCommandOfClassAndAddressAtPosition(TTestCommand::StaticClass(), 2, 5 * Sec), c);
  Store->Select(nullptr);
  Store->UnSelect(nullptr);
  Store->SetUpdateCommands_Mode(true);  // unpaired resume must not undo a later suspension
  Store->SetUpdateCommands_Mode(false);
  EXPECT_FALSE(Store->UpdateCommands_Mode());
  Store->SetUpdateCommands_Mode(true);
  EXPECT_TRUE(Store->UpdateCommands_Mode());
  Edit([&] {
    c->DeleteCommand();
    c->DeleteCommand();
  });
  EXPECT_FALSE(Store->UpdateLists(false, false));  // nothing left to do
  EXPECT_TRUE(StoreConsistent(*Store));
  TCustomCommand* last = nullptr;
  EXPECT_EQ(Store->Commands(0, last), nullptr);
}

TEST_F(StoreLookup, CursorsSkipDeletedCommandsAndWalkEveryList) {
  // Guards against the ring cursor handing out a deleted command and the list cursor missing
  // lists.
  TTestCommand* a = Cmd(0, 0, 1);
  TTestCommand* b = Cmd(5, 0, 1);
  TTestCommand* c = Cmd(5, 3, 1);
  Store->SetUpdateCommands_Mode(false);
  Edit([&] { b->DeleteCommand(); });
  std::vector<TCustomCommand*> ring;
  TCustomCommand* cursor = nullptr;
  for (TCustomCommand* x = Store->Commands(0, cursor); x; x = Store->Commands(1, cursor)) ring.push_back(x);
  EXPECT_EQ(ring, (std::vector<TCustomCommand*>{c, a}));
  Store->SetUpdateCommands_Mode(true);
  Store->UpdateLists(false, false);
  TCommandsSearchStruct s;
  ASSERT_TRUE(Store->InitCommandsAccess(s, false));
  std::vector<TCustomCommand*> listed;
  for (int32_t i = 0;; ++i) {
    TCustomCommand* x = Store->Commands(i, s);
    if (!x) break;
    listed.push_back(x);
  }
  Store->ReleaseCommandsAccess(s, false);
  EXPECT_EQ(listed, (std::vector<TCustomCommand*>{a, c}));
}

}  // namespace
