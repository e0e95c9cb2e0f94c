// The command list: order by effective start through every kind of edit, the two position
// searches (table of cases and a brute-force comparison on random lists), channel views and the
// behaviour of a list that waits to be sorted.

#include "CommandTestSupport.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <algorithm>
#include <random>
#include <set>

using namespace cmdtest;

namespace {

// Every list of the store is ordered by effective start, numbered, and holds exactly the
// commands of its class and address; channel views mirror the channels.
void ExpectListsConsistent(TCommandListmanager& Store) {
  std::set<TCustomCommand*> inLists;
  TCommandListSearchStruct s;
  for (TCommandList* l = Store.FindFirstCommandList(s); l; l = Store.FindNextCommandList(s)) {
    for (int32_t i = 0; i < l->CommandCount(); ++i) {
      TCustomCommand* c = l->GetCommand(i);
      ASSERT_NE(c, nullptr);
      EXPECT_TRUE(inLists.insert(c).second) << "held twice: " << c->CommandDescription(false).toStdString();
      EXPECT_EQ(c->CommandList_Index(), i);
      EXPECT_EQ(c->Address(), l->CommandAddress());
      EXPECT_EQ(c->ParentCommandList(), l);
      if (i > 0) {
        EXPECT_LE(l->GetCommand(i - 1)->StartZeit(), c->StartZeit());
      }
    }
    if (!l->CommandsByChannelInUse()) continue;
    int32_t viewed = 0;
    for (int32_t ch = 0; ch < l->CommandsByChannelChannelCount(); ++ch) {
      const int32_t n = l->GetCommandsByChannelCountForChannel(ch);
      viewed += n;
      for (int32_t i = 0; i < n; ++i) {
        TCustomCommand* c = l->GetCommandsByChannel(ch, i);
        EXPECT_EQ(c->ChannelNr(), ch);
        EXPECT_EQ(c->ChannelbasedCommandList_Index(), i);
        if (i > 0) {
          EXPECT_LE(l->GetCommandsByChannel(ch, i - 1)->StartZeit(), c->StartZeit());
        }
      }
    }
    EXPECT_EQ(viewed, l->CommandCount());
  }
  int32_t alive = 0;
  for (TCustomCommand* c = Store.BaseUniqueCommand(); c; c = c->NextUniqueCommandPtr())
    if (!c->CommandDeleted()) {
      ++alive;
      EXPECT_TRUE(inLists.count(c)) << "not in its list: " << c->CommandDescription(false).toStdString();
    }
  EXPECT_EQ(alive, static_cast<int32_t>(inLists.size()));
}

// The brute-force answers, from the commands alone.
int32_t BruteLast(const std::vector<TCustomCommand*>& L, int64_t Pos) {
  int32_t r = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(L.size()); ++i)
    if (L[i]->MinPosition() <= Pos) r = i;
  return r;
}
int32_t BruteFirstBehind(const std::vector<TCustomCommand*>& L, int64_t Pos, int32_t Default) {
  if (L.empty()) return Default;
  for (int32_t i = 0; i < static_cast<int32_t>(L.size()); ++i)
    if (L[i]->MaxPosition() >= Pos) return i;
  return static_cast<int32_t>(L.size()) - 1;
}
std::vector<TCustomCommand*> Items(TCommandList* l) {
  std::vector<TCustomCommand*> v;
  for (int32_t i = 0; l && i < l->CommandCount(); ++i) v.push_back(l->GetCommand(i));
  return v;
}

}  // namespace

// ---- the searches on fixed lists -----------------------------------------------------------

namespace {
struct SearchCase {
  const char* name;
  int64_t position;
  int32_t last;         // IndexOfLastCommandInPosition
  int32_t firstBehind;  // IndexOfFirstCommandBehindPosition (default -7)
};

class CommandListSearch : public StoreTest, public testing::WithParamInterface<SearchCase> {};
}  // namespace

// Guards against off-by-one answers at, before, between and after commands (0-5 s, 10-15 s and
// two at 20 s): equal starts resolve to the last of them; the first of the two is cut to 0 s.
TEST_P(CommandListSearch, AnswersAtBeforeBetweenAndAfterCommands) {
  Make<TTestCommand>(3, 0, 5 * Sec);
  Make<TTestCommand>(3, 10 * Sec, 5 * Sec);
  Make<TTestCommand>(3, 20 * Sec, 5 * Sec);
  TTestCommand* twin = Make<TTestCommand>(3, 30 * Sec, 1 * Sec);
  // Equal starts: moved onto 20 s while updates are suspended, so no one-tick nudge happens.
  Store->SetUpdateCommands_Mode(false);
  twin->SetStartZeit(20 * Sec);
  Store->SetUpdateCommands_Mode(true);
  Store->UpdateLists(true, true);
  TCommandList* l = ListOf(TTestCommand::StaticClass(), 3);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->CommandCount(), 4);
  ASSERT_EQ(l->GetCommand(2)->StartZeit(), 20 * Sec);
  ASSERT_EQ(l->GetCommand(3)->StartZeit(), 20 * Sec);
  const SearchCase& c = GetParam();
  EXPECT_EQ(l->IndexOfLastCommandInPosition(c.position), c.last);
  EXPECT_EQ(l->IndexOfFirstCommandBehindPosition(c.position, -7), c.firstBehind);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CommandListSearch,
    testing::Values(SearchCase{"BeforeFirstIsNotPossible", -1, -1, 0}, SearchCase{"AtFirstStart", 0, 0, 0},
                    SearchCase{"InsideFirst", 3 * Sec, 0, 0}, SearchCase{"AtFirstEnd", 5 * Sec, 0, 0},
                    SearchCase{"BetweenFirstAndSecond", 7 * Sec, 0, 1}, SearchCase{"AtSecondStart", 10 * Sec, 1, 1},
                    SearchCase{"JustBeforeThird", 20 * Sec - 1, 1, 2}, SearchCase{"AtEqualStarts", 20 * Sec, 3, 2},
                    SearchCase{"AfterTheShortTwinsEnd", 23 * Sec, 3, 3}, SearchCase{"AfterAll", 100 * Sec, 3, 3}),
    [](const testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.name); });

// Guards the bisection on lists of every shape (odd and even lengths, a power of two and one
// past it): each answer agrees with std::upper_bound over the starts. Positions are asked from
// after one at the very end, so the remembered last answer cannot give them.
TEST_F(StoreTest, SearchAgreesWithUpperBoundOnEveryLength) {
  int64_t next = 0;
  std::vector<int64_t> starts;
  for (const int32_t length : {1, 2, 3, 7, 64, 65}) {
    while (int32_t(starts.size()) < length) {
      next += int64_t(1 + starts.size() % 3) * Sec;
      starts.push_back(next);
      Make<TTestCommand>(4, next, Sec / 2);
    }
    TCommandList* l = ListOf(TTestCommand::StaticClass(), 4);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->CommandCount(), length);
    for (int32_t i = 0; i < length; ++i)
      for (const int64_t p : {starts[size_t(i)] + 1, starts[size_t(i)], starts[size_t(i)] - 1}) {
        ASSERT_EQ(l->IndexOfLastCommandInPosition(starts.back() + 1), length - 1);
        const auto want = int32_t(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
        ASSERT_EQ(l->IndexOfLastCommandInPosition(p), want) << "length " << length << " at " << p;
      }
  }
}

using CommandListEdges = StoreTest;

// Guards against searches that answer from an empty list, from a stale cache or while the list
// waits to be sorted.
TEST_F(CommandListEdges, EmptyUnsortedAndCachedAnswers) {
  TTestCommand* a = Make<TTestCommand>(0, 10 * Sec, 1 * Sec);
  TCommandList* l = ListOf(TTestCommand::StaticClass(), 0);
  ASSERT_NE(l, nullptr);
  // Before the first command: -1, and nothing from the convenience searches.
  EXPECT_EQ(l->IndexOfLastCommandInPosition(5 * Sec), -1);
  EXPECT_EQ(l->LastCommandInPosition(5 * Sec), nullptr);
  Make<TTestCommand>(0, 20 * Sec, 1 * Sec);
  Make<TTestCommand>(0, 30 * Sec, 1 * Sec);
  EXPECT_EQ(l->IndexOfLastCommandInPosition(10 * Sec), 0);
  EXPECT_EQ(l->IndexOfLastCommandInPosition(12 * Sec), 0);   // from the cache
  EXPECT_EQ(l->IndexOfLastCommandInPosition(25 * Sec), 1);   // the cache's second step
  EXPECT_EQ(l->IndexOfLastCommandInPosition(35 * Sec), 2);
  EXPECT_EQ(l->IndexOfLastCommandInPosition(5 * Sec), -1);   // the cache never answers backwards
  EXPECT_EQ(l->LastCommandInPosition(10 * Sec), a);
  EXPECT_EQ(l->FirstCommandInPosition(40 * Sec), nullptr);  // all ended before
  EXPECT_EQ(l->FirstCommandInPosition(15 * Sec), l->GetCommand(1));
  EXPECT_EQ(l->GetCommand(-1), nullptr);
  EXPECT_EQ(l->GetCommand(l->CommandCount()), nullptr);

  l->NeedsSorting();
  EXPECT_EQ(l->IndexOfLastCommandInPosition(25 * Sec), -1);
  EXPECT_EQ(l->IndexOfFirstCommandBehindPosition(25 * Sec, -7), -7);
  l->Sort();
  EXPECT_EQ(l->IndexOfLastCommandInPosition(25 * Sec), 1);

  // A list emptied by deletions answers like an empty one.
  for (int32_t i = l->CommandCount() - 1; i >= 0; --i) l->GetCommand(i)->DeleteCommand();
  Store->UpdateLists(true, true);
  EXPECT_EQ(l->CommandCount(), 0);
  EXPECT_EQ(l->IndexOfLastCommandInPosition(25 * Sec), -1);
  EXPECT_EQ(l->IndexOfFirstCommandBehindPosition(25 * Sec, -7), -7);
  EXPECT_EQ(l->LastCommandInPosition(25 * Sec), nullptr);
  EXPECT_EQ(l->FirstCommandInPosition(25 * Sec), nullptr);
}

// Guards against a sort that keeps a command twice after it was added twice in bulk mode.
TEST_F(CommandListEdges, SortDropsSecondEntryOfBulkAdd) {
  TTestCommand* a = Make<TTestCommand>(1, 10 * Sec, 1 * Sec);
  TCommandList* l = ListOf(TTestCommand::StaticClass(), 1);
  Store->SetUpdateCommands_Mode(false);  // bulk mode: Add inserts without searching
  l->Add(a);
  EXPECT_EQ(l->CommandCount(), 2);
  Store->SetUpdateCommands_Mode(true);
  l->Sort();
  EXPECT_EQ(l->CommandCount(), 1);
  EXPECT_EQ(a->CommandList_Index(), 0);
}

// Guards against a reader that looked at the change tags during a bulk fill and, the fill
// raising them only at its first command, takes the sorted list for the one it saw.
TEST_F(CommandListEdges, BulkFillRaisesTheTagsAgainWhenSorted) {
  TTestCommand* a = Make<TTestCommand>(2, 10 * Sec, 1 * Sec);
  TTestCommand* b = Make<TTestCommand>(2, 20 * Sec, 1 * Sec);
  TCommandList* l = ListOf(TTestCommand::StaticClass(), 2);
  ASSERT_NE(l, nullptr);
  const int32_t before = l->LastChangedTag();
  Store->SetUpdateCommands_Mode(false);  // bulk mode: Add appends and leaves the order to the sort
  l->Add(b);
  EXPECT_NE(l->LastChangedTag(), before);  // the fill shows at once
  const int32_t seen = l->LastChangedTag();
  const int32_t storeSeen = Store->LastChangedTag();
  l->Add(a);
  Store->SetUpdateCommands_Mode(true);
  l->Sort();
  EXPECT_NE(l->LastChangedTag(), seen);
  EXPECT_NE(Store->LastChangedTag(), storeSeen);
  ASSERT_EQ(l->CommandCount(), 2);
  EXPECT_EQ(l->GetCommand(0), a);
  ExpectListsConsistent(*Store);
}

// ---- random lists against brute force --------------------------------------------------------

// Devices keep list pointers while the generation stays: it must move on whenever a list is
// made or freed or a store is made, and stay while commands only join a list.
TEST_F(CommandListEdges, TheListGenerationMovesOnWhenAListIsMadeOrFreed) {
  uint64_t seen = TCommandListmanager::CommandListsGeneration();
  auto movedOn = [&] {
    const uint64_t now = TCommandListmanager::CommandListsGeneration();
    const bool moved = now != seen;
    seen = now;
    return moved;
  };
  Make<TTestCommand>(0, 10 * Sec, Sec);
  EXPECT_TRUE(movedOn()) << "first command of an address makes its list";
  Make<TTestCommand>(0, 20 * Sec, Sec);
  EXPECT_FALSE(movedOn()) << "a second command joins it";
  Make<TTestCommand>(1, 20 * Sec, Sec);
  EXPECT_TRUE(movedOn()) << "another address, another list";
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    delete ListOf(TTestCommand::StaticClass(), 1);
  }
  EXPECT_TRUE(movedOn()) << "a list freed";
  Store.reset();
  EXPECT_TRUE(movedOn()) << "a store freed with its lists";
  Store = std::make_unique<TCommandListmanager>(nullptr, nullptr);
  EXPECT_TRUE(movedOn()) << "a store made";
}

using CommandListRandom = StoreTest;

// Guards against lists that lose their order or their channel views through inserts, moves,
// deletions, address and channel changes, and against searches that disagree with a plain scan.
TEST_F(CommandListRandom, StaySortedAndAgreeWithBruteForce) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int64_t> pos(0, 200 * Sec);
  std::uniform_int_distribution<int64_t> len(0, 8 * Sec);
  std::uniform_int_distribution<int32_t> addr(0, 3);
  std::uniform_int_distribution<int32_t> chan(0, 20);
  std::uniform_int_distribution<int32_t> op(0, 9);
  std::vector<TCustomCommand*> all;
  for (int round = 0; round < 12; ++round) {
    {
      TStoreAccess edit(Store.get(), true);
      ASSERT_TRUE(edit.Held());
      for (int k = 0; k < 40; ++k) {
        const int o = op(rng);
        if (all.empty() || o < 4) {
          TCustomCommand* c = (o % 2) ? static_cast<TCustomCommand*>(TCustomCommand::CreateCommand<TTestCommand>(Store.get()))
                                      : TCustomCommand::CreateCommand<TTestChannelCommand>(Store.get());
          c->SetAddress(addr(rng));
          c->SetChannelNr(chan(rng));
          c->SetStartZeit(pos(rng));
          c->SetDauer(len(rng));
          all.push_back(c);
          continue;
        }
        const size_t i = std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng);
        TCustomCommand* c = all[i];
        switch (o) {
          case 4:
          case 5: c->Setze_StartZeit(pos(rng)); break;
          case 6: c->Setze_Address(addr(rng)); break;
          case 7: c->SetChannelNr(chan(rng)); break;
          case 8: c->Setze_Dauer(len(rng)); break;
          default:
            c->DeleteCommand();
            all.erase(all.begin() + static_cast<long>(i));
        }
      }
    }
    ExpectListsConsistent(*Store);
    if (HasFatalFailure() || HasNonfatalFailure()) return;

    TCommandListSearchStruct s;
    for (TCommandList* l = Store->FindFirstCommandList(s); l; l = Store->FindNextCommandList(s)) {
      const std::vector<TCustomCommand*> items = Items(l);
      std::vector<int64_t> probes = {-1, 0, 201 * Sec};
      for (TCustomCommand* c : items)
        for (int64_t p : {c->StartZeit() - 1, c->StartZeit(), c->MaxPosition(), c->MaxPosition() + 1}) probes.push_back(p);
      for (int i = 0; i < 50; ++i) probes.push_back(pos(rng));
      for (int64_t p : probes) {
        ASSERT_EQ(l->IndexOfLastCommandInPosition(p), BruteLast(items, p)) << "at " << p;
        // Ends rise along a list only where neighbours limit each other: in lists without
        // channels; with channels, in each channel's view (below).
        if (!l->CommandsByChannelInUse()) {
          ASSERT_EQ(l->IndexOfFirstCommandBehindPosition(p, -3), BruteFirstBehind(items, p, -3)) << "at " << p;
        }
      }
      if (!l->CommandsByChannelInUse()) continue;
      for (int32_t ch = 0; ch <= 20; ++ch) {
        std::vector<TCustomCommand*> view;
        for (int32_t i = 0; i < l->GetCommandsByChannelCountForChannel(ch); ++i)
          view.push_back(l->GetCommandsByChannel(ch, i));
        for (int64_t p : probes) {
          ASSERT_EQ(l->IndexOfLastCommandInPosition(p, ch), BruteLast(view, p)) << "channel " << ch << " at " << p;
          ASSERT_EQ(l->IndexOfFirstCommandBehindPosition(p, -3, ch), BruteFirstBehind(view, p, -3))
              << "channel " << ch << " at " << p;
        }
      }
    }
  }
}

// ---- channel views -----------------------------------------------------------------------------

using CommandListChannels = StoreTest;

// Guards against the command on the highest channel (Num_Channels_MAX itself) having no channel
// view, so the channel searches never found it and its neighbours ignored it.
TEST_F(CommandListChannels, HighestChannelHasItsView) {
  TTestChannelCommand* top = Make<TTestChannelCommand>(2, 10 * Sec, 20 * Sec, 25);  // limited to 20
  TTestChannelCommand* next = Make<TTestChannelCommand>(2, 15 * Sec, 1 * Sec, 20);
  ASSERT_EQ(top->ChannelNr(), 20);
  TCommandList* l = ListOf(TTestChannelCommand::StaticClass(), 2);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->GetCommandsByChannelCountForChannel(20), 2);
  EXPECT_EQ(l->IndexOfLastCommandInPosition(12 * Sec, 20), 0);
  EXPECT_EQ(top->CommandAtRelativePos(+1), next);
  // The neighbour on the same channel limits the duration.
  EXPECT_EQ(top->Dauer(), 5 * Sec - 1);
  // Other channels do not.
  TTestChannelCommand* other = Make<TTestChannelCommand>(2, 11 * Sec, 1 * Sec, 3);
  EXPECT_EQ(top->Dauer(), 5 * Sec - 1);
  EXPECT_EQ(other->CommandAtRelativePos(-1), nullptr);
  EXPECT_EQ(l->GetCommandsByChannel(-1, 0), nullptr);
  EXPECT_EQ(l->GetCommandsByChannelCountForChannel(21), 0);
}

// Guards against a class without channels answering channel queries from the whole list.
TEST_F(CommandListChannels, ClassWithoutChannelsIgnoresChannelArgument) {
  TTestCommand* c = Make<TTestCommand>(0, 1 * Sec, 1 * Sec);
  TCommandList* l = ListOf(TTestCommand::StaticClass(), 0);
  EXPECT_EQ(c->ChannelNr(), -1);
  EXPECT_EQ(c->ChannelbasedCommandList_Index(), -1);
  EXPECT_EQ(l->IndexOfLastCommandInPosition(2 * Sec, 5), 0);  // whole list
  EXPECT_EQ(l->GetCommandsByChannel(0, 0), nullptr);
  EXPECT_EQ(l->GetCommandsByChannelCountForChannel(0), 0);
}

namespace {

// Its MinPosition lies a preload time before its start, and the preload changes without the
// list being told (as a subclass may do).
class TPreloadCommand;
class TPreloadCommandClassInfo : public TCommandClassInfoOf<TPreloadCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 940; }
  int32_t MAXAddress() const override { return 9; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TPreloadCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TPreloadCommandClassInfo info(QStringLiteral("TPreloadCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  int64_t Preload = 0;
  int64_t GetMinPosition() const override { return FPossibleStartZeit - Preload; }
};

}  // namespace

using CommandListStaleKeys = StoreTest;

// Guards against a search answering from positions the list kept beside the commands after a
// command moved its MinPosition on its own: every answer is checked on the commands.
TEST_F(CommandListStaleKeys, SearchesFollowTheCommandsNotTheirCopies) {
  std::vector<TPreloadCommand*> c;
  for (int i = 0; i < 20; ++i) c.push_back(Make<TPreloadCommand>(0, i * 10 * Sec, 1 * Sec));
  TCommandList* l = ListOf(TPreloadCommand::StaticClass(), 0);
  EXPECT_EQ(l->IndexOfLastCommandInPosition(95 * Sec), 9);
  for (TPreloadCommand* x : c) x->Preload = 6 * Sec;  // nobody is told
  const std::vector<TCustomCommand*> items = Items(l);
  for (int64_t p = -10 * Sec; p < 210 * Sec; p += Sec / 2) {
    ASSERT_EQ(l->IndexOfLastCommandInPosition(p), BruteLast(items, p)) << p;
  }
  EXPECT_EQ(l->IndexOfLastCommandInPosition(95 * Sec), 10);
}
