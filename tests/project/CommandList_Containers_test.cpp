// The command model's containers: identity, GUID and integer lists, keyed lists, position
// areas, start-sorted lists, the command-list index and its growth while other threads read.

#include "CommandTestSupport.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <atomic>
#include <set>
#include <thread>

using namespace cmdtest;

namespace {

// Commands made without a store: identity, start and GUID are all these lists look at.
class Loose {
 public:
  TTestCommand* Make(int64_t Start, int32_t Guid = -1) {
    TTestCommand* c = TCustomCommand::CreateCommand<TTestCommand>(nullptr);
    c->SetRaw(Start, Guid);
    FAll.emplace_back(c);
    return c;
  }

 private:
  std::vector<std::unique_ptr<TCustomCommand>> FAll;
};

}  // namespace

// Guards against a set of commands holding one twice or losing the position it reported.
TEST(CommandContainers, SingleCommandListKeepsEachCommandOnce) {
  Loose l;
  TTestCommand* a = l.Make(0);
  TTestCommand* b = l.Make(0);
  TSingleCommandList s(QStringLiteral("Test: "));
  const int32_t p1 = s.Add(a, true);
  EXPECT_EQ(s.Add(a, true), p1);
  s.Add(b, false);
  s.Add(b, false);
  EXPECT_EQ(s.Count(), 2);  // the lazy sort drops the repeat
  EXPECT_GE(s.IndexOf(b), 0);
  EXPECT_EQ(s.GetCommand(-1), nullptr);
  EXPECT_EQ(s.GetCommand(2), nullptr);
  s.Remove(a);
  EXPECT_EQ(s.IndexOf(a), -1);
  EXPECT_EQ(s.Count(), 1);
}

// Guards against GUID lookups that miss commands, log on an empty list, or keep repeats.
TEST(CommandContainers, GuidListFindsByGuid) {
  Loose l;
  TGUIDbasedCommandList g;
  int32_t index = 5;
  TLogCapture log;
  EXPECT_FALSE(g.Find(3, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(log.Contains(QStringLiteral("TGUIDbasedCommandList.Find")));
  TTestCommand* c5 = l.Make(0, 5);
  TTestCommand* c2 = l.Make(0, 2);
  TTestCommand* c9 = l.Make(0, 9);
  g.Add(c5, false);
  g.Add(c2, false);
  g.Add(c9, false);
  g.Add(c9, false);
  EXPECT_TRUE(g.Find(9, index));  // the last entry, at once
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(log.Contains(QStringLiteral("Found duplicate commands in list!")));
  EXPECT_TRUE(g.Find(2, index));
  EXPECT_EQ(g.GetCommand(index), c2);
  EXPECT_FALSE(g.Find(4, index));
  EXPECT_EQ(index, 1);  // the insertion point
  EXPECT_FALSE(g.Find(10, index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(g.IndexOf(c5), 1);
  g.Remove(c5);
  EXPECT_EQ(g.Count(), 2);
}

// Guards against integer lists keeping repeats or reading outside their range.
TEST(CommandContainers, SortedIntegerList) {
  TSortedIntegerList i;
  i.Add(5, false);
  i.Add(1, false);
  i.Add(5, false);
  EXPECT_EQ(i.Count(), 2);
  EXPECT_EQ(i.GetIntegers(0), 1);
  EXPECT_EQ(i.GetIntegers(2), -1);
  EXPECT_EQ(i.Add(3, true), 1);
  EXPECT_EQ(i.IndexOf(5), 2);
  i.Remove(1);
  EXPECT_EQ(i.IndexOf(1), -1);
}

// Guards against grouped commands landing under the wrong key and a search that runs on into
// another key.
TEST(CommandContainers, GroupedListBucketsByOutermostGroup) {
  Loose l;
  TTestCommand* a = l.Make(0);
  TTestCommand* b = l.Make(0);
  TTestCommand* c = l.Make(0);
  TTestCommand* lone = l.Make(0);
  a->AddGroupID(1);
  a->AddGroupID(4);
  b->AddGroupID(4);
  c->AddGroupID(5);
  TGroupedCommandList g(QStringLiteral("Groups: "));
  for (TTestCommand* x : {a, b, c, lone}) EXPECT_TRUE(g.Add(x));
  EXPECT_FALSE(g.Add(nullptr));
  EXPECT_EQ(g.Count(), 3);
  EXPECT_EQ(g.CommandSortKey(lone), QStringLiteral("-1"));
  TSortedCommandListSearchStruct s;
  std::set<TCustomCommand*> seen;
  for (bool ok = g.FindFirst(a, s); ok; ok = g.FindNext(s)) seen.insert(s.FoundCommand);
  EXPECT_EQ(seen, (std::set<TCustomCommand*>{a, b}));
  EXPECT_FALSE(g.FindNext(s));  // stays ended
  EXPECT_TRUE(g.AddCriteria(QStringLiteral("77")));
  EXPECT_FALSE(g.AddCriteria(QStringLiteral("77")));
  TTestCommand* d = l.Make(0);
  d->AddGroupID(77);
  EXPECT_TRUE(g.InCriteria(d));
  EXPECT_FALSE(g.InList(d));
  TSortedCommandListSearchStruct empty;
  EXPECT_FALSE(g.FindFirst(d, empty));
  EXPECT_FALSE(g.FindNext(empty));
  EXPECT_TRUE(g.Delete(0));
  EXPECT_FALSE(g.Delete(100));
}

// Guards against the command key and the track criterion built differently, which would make
// the automatic selection's filter miss every track.
TEST(CommandContainers, SpurClassAddressKeyMatchesTheTrackCriterion) {
  Loose l;
  TTestCommand* c = l.Make(0);
  TSpurClassAddressCommandList k(QStringLiteral("Tracks: "));
  EXPECT_TRUE(k.AddCriteria(TSpurClassAddressCommandList::SpurClassAddressKey(
      TTestCommand::StaticClass()->SpurControlClass(), c->Address())));
  EXPECT_TRUE(k.InCriteria(c));
  EXPECT_TRUE(k.CommandSortKey(c).endsWith(QStringLiteral("FFFFFFFF")));  // address -1
}

namespace {
struct AreaCase {
  const char* name;
  std::vector<std::pair<int64_t, int64_t>> add;
  std::vector<std::pair<int64_t, int64_t>> want;
};
class CommandAreas : public testing::TestWithParam<AreaCase> {};
}  // namespace

// Guards against selected areas that overlap or touch after merging: drawing and snapping need one range.
TEST_P(CommandAreas, MergesAsDescribed) {
  TInt64AreasSortedList a;
  for (auto [lo, hi] : GetParam().add) a.AddArea(lo, hi);
  ASSERT_EQ(a.AreaCount(), static_cast<int32_t>(GetParam().want.size()));
  for (int32_t i = 0; i < a.AreaCount(); ++i) {
    EXPECT_EQ(a.GetArea(i).MinPos, GetParam().want[i].first);
    EXPECT_EQ(a.GetArea(i).MaxPos, GetParam().want[i].second);
  }
  EXPECT_EQ(a.GetAreaPTR(a.AreaCount()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandAreas,
    testing::Values(AreaCase{"Disjoint", {{20, 30}, {0, 10}}, {{0, 10}, {20, 30}}},
                    AreaCase{"TouchingWidens", {{0, 10}, {10, 20}}, {{0, 20}}},
                    AreaCase{"BridgesTwoAreas", {{0, 10}, {20, 30}, {5, 25}}, {{0, 30}}},
                    AreaCase{"ReachesIntoTheNext", {{0, 10}, {20, 30}, {40, 50}, {12, 20}}, {{0, 10}, {12, 30}, {40, 50}}},
                    AreaCase{"TouchesFromTheLeft", {{10, 20}, {0, 10}}, {{0, 20}}},
                    AreaCase{"SpansSeveral", {{0, 10}, {20, 30}, {40, 50}, {60, 70}, {5, 45}}, {{0, 50}, {60, 70}}},
                    AreaCase{"SwallowsContained", {{5, 6}, {8, 9}, {12, 13}, {0, 20}}, {{0, 20}}},
                    AreaCase{"Inside", {{0, 100}, {10, 20}}, {{0, 100}}}),
    [](const testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

// Guards against start-sorted lists dropping one of two commands with equal starts.
TEST(CommandContainers, StartSortedListKeepsEqualStarts) {
  Loose l;
  TTestCommand* a = l.Make(10);
  TTestCommand* b = l.Make(10);
  TTestCommand* c = l.Make(5);
  TSingleStartTimeSortedCommandList s(QStringLiteral("S: "));
  s.Add(a);
  s.Add(b);
  s.Add(c);
  s.Add(a);
  s.Add(b);
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.GetCommand(0), c);
  EXPECT_EQ(s.Remove(a), 2);  // c, b, a: a later equal start goes in front
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(s.Remove(a), -1);
  EXPECT_EQ(s.IndexOf(b, true), 1);
  EXPECT_EQ(s.IndexOf(l.Make(7), true), -1);
  EXPECT_EQ(s.IndexOf(l.Make(7), false), 1);
}

// ---- the command-list index -------------------------------------------------------------------

using CommandListIndex = StoreTest;

// Guards against the walk over all lists skipping or repeating lists, and against lists for a
// class without a persistent ID.
TEST_F(CommandListIndex, WalksByClassThenAddress) {
  TKeeperOfCommandListKeeper* k = Store->KeeperOfCommandListKeeper();
  TCommandListSearchStruct s;
  EXPECT_EQ(k->FindFirst(s), nullptr);
  EXPECT_EQ(k->CommandList(TCustomCommand::StaticClass(), 0, true), nullptr);
  TStoreAccess edit(Store.get(), true);
  ASSERT_TRUE(edit.Held());
  TCommandList* c5 = k->CommandList(TTestChannelCommand::StaticClass(), 5, true);
  TCommandList* a0 = k->CommandList(TTestCommand::StaticClass(), 0, true);
  TCommandList* c0 = k->CommandList(TTestChannelCommand::StaticClass(), 0, true);
  TCommandList* a5 = k->CommandList(TTestCommand::StaticClass(), 5, true);
  EXPECT_EQ(k->CommandList(TTestCommand::StaticClass(), 5, true), a5);
  EXPECT_EQ(k->CommandList(TTestCommand::StaticClass(), 300, true), nullptr);  // beyond the class range
  edit.Release();
  std::vector<TCommandList*> walk;
  for (TCommandList* l = k->FindFirst(s); l; l = k->FindNext(s)) walk.push_back(l);
  EXPECT_EQ(walk, (std::vector<TCommandList*>{a0, a5, c0, c5}));
  EXPECT_EQ(a5->NameDescription(), QStringLiteral("CommandList[TestCommand[5]]: "));
}

// Guards against readers on other threads seeing the class or address arrays while they are
// replaced: the arrays grow only under exclusive access, and a reader without a lock always
// sees a whole array.
TEST_F(CommandListIndex, ArraysGrowWhileOtherThreadsRead) {
  TKeeperOfCommandListKeeper* k = Store->KeeperOfCommandListKeeper();
  TStoreAccess edit(Store.get(), true);
  ASSERT_TRUE(edit.Held());
  TCommandList* first = k->CommandList(TTestCommand::StaticClass(), 0, true);
  edit.Release();
  ASSERT_NE(first, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> reads{0};
  std::atomic<int32_t> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!stop.load()) {
        // The play-time path: list by class and address, no store lock.
        if (k->CommandList(TTestCommand::StaticClass(), 0, false) != first) wrong.fetch_add(1);
        for (int32_t a = 0; a < 300; a += 37) k->CommandList(TTestCommand::StaticClass(), a, false);
        reads.fetch_add(1);
      }
    });
  // Every reader is searching before the arrays start to grow (a loaded machine may start them late).
  while (reads.load() < 3) std::this_thread::yield();
  for (int32_t a = 1; a < 300; ++a) {
    TStoreAccess read(Store.get(), false);  // editing code holds shared access
    ASSERT_TRUE(read.Held());
    ASSERT_NE(k->CommandList(TTestCommand::StaticClass(), a, true), nullptr);
  }
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(k->CommandList(TTestCommand::StaticClass(), 299, false)->CommandAddress(), 299);
}

// Guards against a nested rebuild of all lists, and against a rebuild that loses commands.
TEST_F(CommandListIndex, RecalcAllRefilesEveryCommand) {
  TTestCommand* a = Make<TTestCommand>(3, 10 * Sec, 1 * Sec);
  TTestCommand* b = Make<TTestCommand>(3, 5 * Sec, 1 * Sec);
  TKeeperOfCommandListKeeper* k = Store->KeeperOfCommandListKeeper();
  k->RecalcAll();
  Store->UpdateLists(true, true);
  TCommandList* l = ListOf(TTestCommand::StaticClass(), 3);
  ASSERT_EQ(l->CommandCount(), 2);
  EXPECT_EQ(l->GetCommand(0), b);
  EXPECT_EQ(l->GetCommand(1), a);
  EXPECT_FALSE(k->NeedsRecalcAll());
}

// Guards against scaler records that keep a dangling command, and drag records that leak their
// search areas.
TEST(CommandContainers, EditingRecords) {
  TCommandsInProgressObject o;
  EXPECT_FALSE(o.MoveAddressAllowed);
  EXPECT_EQ(o.SearchArea, nullptr);
  o.SearchArea = new TCommandsInProgressSearchArea{nullptr, cipaMoveCommand};
  o.SearchArea->NextSearchArea = new TCommandsInProgressSearchArea{nullptr, cipaMoveDauer};
  TTestCommand* c = TCustomCommand::CreateCommand<TTestCommand>(nullptr);
  auto* r = new TCommandScalerData(c);
  EXPECT_EQ(c->CommandScalerData(), r);
  delete r;
  EXPECT_EQ(c->CommandScalerData(), nullptr);
  delete c;
}
