// Searches and neighbour fitting right after an edit. The fault: the searches answered from
// the list's key arrays and from durations that waited for a later list update, so right
// after an edit made outside an exclusive access (a command created and placed, a start or
// duration set, a drag step) a command could still end inside its successor and a search at
// that place found the wrong command. Once the outermost store access of an edit is left,
// every answer must be the one a plain scan of the fitted commands gives.

#include "ProjectTestSupport.h"

#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Manager.h"

#include <cmath>
#include <functional>
#include <random>
#include <set>

using cmdtest::Sec;

namespace {

// Command classes with every combination of channels and crossfading; the requested
// duration is readable so the fitting can be checked against it. IDs 2 and 9 stand in for the
// registered wave reference and control classes (the undo snapshot needs registered ones).
class TFitBase : public TCustomCommand {
 public:
  int64_t RequestedDauer() const { return FDauer; }
};
template <int32_t ID, bool Channels, bool Crossfade>
class TFitCommand;
template <int32_t ID, bool Channels, bool Crossfade>
class TFitCommandInfo : public TCommandClassInfoOf<TFitCommand<ID, Channels, Crossfade>, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf<TFitCommand<ID, Channels, Crossfade>, TCommandClassInfo>::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return ID; }
  int32_t MAXAddress() const override { return 7; }
  bool UsesChannels() const override { return Channels; }
  int32_t Num_Channels_MAX() const override { return Channels ? 4 : 0; }
  bool CanCrossfade() const override { return Crossfade; }
  TCustomCommandClass CommandClass() const override { return this; }
};
template <int32_t ID, bool Channels, bool Crossfade>
class TFitCommand : public TFitBase {
 public:
  static TCustomCommandClass StaticClass() {
    static const TFitCommandInfo<ID, Channels, Crossfade> info(
        ID == 2 ? QStringLiteral("TWaveReferenceCommand")
                : ID == 9 ? QStringLiteral("TControlCommand") : QStringLiteral("TFitCommand%1").arg(ID),
        TCustomCommand::StaticClass());
    return &info;
  }
};
using TFitWaveRef = TFitCommand<2, false, true>;
using TFitControl = TFitCommand<9, true, false>;

int64_t RequestedDauer(const TCustomCommand* C) {
  const auto* f = dynamic_cast<const TFitBase*>(C);
  return f != nullptr ? f->RequestedDauer() : -1;
}

// The commands of one channel view (or of the whole list for classes without channels).
std::vector<TCustomCommand*> Lane(TCommandList* L, int32_t Channel) {
  std::vector<TCustomCommand*> r;
  if (L == nullptr) return r;
  if (!L->CommandsByChannelInUse()) {
    for (int32_t i = 0; i < L->CommandCount(); ++i) r.push_back(L->GetCommand(i));
  } else {
    for (int32_t i = 0; i < L->GetCommandsByChannelCountForChannel(Channel); ++i)
      r.push_back(L->GetCommandsByChannel(Channel, i));
  }
  return r;
}

int32_t ScanLast(const std::vector<TCustomCommand*>& L, int64_t P) {
  int32_t r = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(L.size()); ++i)
    if (L[i]->MinPosition() <= P) r = i;
  return r;
}

int32_t ScanFirstBehind(const std::vector<TCustomCommand*>& L, int64_t P, int32_t Default) {
  for (int32_t i = 0; i < static_cast<int32_t>(L.size()); ++i)
    if (L[i]->MaxPosition() >= P) return i;
  return L.empty() ? Default : static_cast<int32_t>(L.size()) - 1;
}

// Every command of a lane ends before its successor starts (crossfading classes: before its
// successor ends), with its requested duration cut to exactly that room.
void ExpectFitted(const std::vector<TCustomCommand*>& L, const std::string& Where) {
  for (size_t i = 0; i < L.size(); ++i) {
    TCustomCommand* c = L[i];
    const bool crossfade = c->ClassType()->CanCrossfade();
    int64_t room = CommandPositionMAX;
    if (i + 1 < L.size()) {
      TCustomCommand* n = L[i + 1];
      const int64_t limit = crossfade ? n->MaxPosition() : n->MinPosition();
      room = std::max<int64_t>(limit - c->StartZeit() - 1, 0);
      EXPECT_LT(c->MaxPosition(), crossfade ? n->MaxPosition() : n->MinPosition()) << Where << " #" << i;
    }
    const int64_t want = c->StretchToNext() ? room : std::min(RequestedDauer(c), room);
    EXPECT_EQ(c->Dauer(), want) << Where << " #" << i;
    EXPECT_EQ(c->MaxPosition(), c->StartZeit() + c->Dauer()) << Where << " #" << i;
  }
}

// One search of each kind at Position, against the scans.
void ExpectSearch(TCommandList* L, int64_t P, const std::string& Where) {
  const bool channels = L->CommandsByChannelInUse();
  std::vector<TCustomCommand*> all = Lane(L, -1);
  if (channels) {
    all.clear();
    for (int32_t i = 0; i < L->CommandCount(); ++i) all.push_back(L->GetCommand(i));
  }
  const int32_t last = ScanLast(all, P);
  ASSERT_EQ(L->IndexOfLastCommandInPosition(P), last) << Where << " @" << P;
  EXPECT_EQ(L->LastCommandInPosition(P), last >= 0 ? all[last] : nullptr) << Where << " @" << P;
  if (!channels) {
    // Ends rise along the list only where no channels interleave.
    const int32_t first = ScanFirstBehind(all, P, -7);
    ASSERT_EQ(L->IndexOfFirstCommandBehindPosition(P, -7), first) << Where << " @" << P;
    TCustomCommand* f = first >= 0 && all[first]->MaxPosition() >= P ? all[first] : nullptr;
    EXPECT_EQ(L->FirstCommandInPosition(P), f) << Where << " @" << P;
    return;
  }
  for (int32_t ch = 0; ch < L->CommandsByChannelChannelCount(); ++ch) {
    const std::vector<TCustomCommand*> lane = Lane(L, ch);
    ASSERT_EQ(L->IndexOfLastCommandInPosition(P, ch), ScanLast(lane, P)) << Where << " ch" << ch << " @" << P;
    ASSERT_EQ(L->IndexOfFirstCommandBehindPosition(P, -7, ch), ScanFirstBehind(lane, P, -7))
        << Where << " ch" << ch << " @" << P;
  }
}

void ExpectListAnswersFitted(TCommandList* L, const std::string& Where) {
  ASSERT_NE(L, nullptr) << Where;
  ASSERT_FALSE(L->ListNeedsSorting()) << Where;
  const int32_t lanes = L->CommandsByChannelInUse() ? L->CommandsByChannelChannelCount() : 1;
  for (int32_t ch = 0; ch < lanes; ++ch) ExpectFitted(Lane(L, L->CommandsByChannelInUse() ? ch : -1), Where);
  std::set<int64_t> probes{0, CommandPositionMAX};
  for (int32_t i = 0; i < L->CommandCount(); ++i) {
    TCustomCommand* c = L->GetCommand(i);
    for (int64_t p : {c->MinPosition(), c->MaxPosition()})
      for (int64_t d : {-1, 0, 1}) probes.insert(std::max<int64_t>(p + d, 0));
  }
  for (int64_t p : probes) ExpectSearch(L, p, Where);
}

struct TClassCase {
  const char* Name;
  TCustomCommandClass Class;
};

// Lane 0 holds A 10..20 s, B 15..18 s and C 30..35 s, so A starts cut at B. Classes with
// channels also get D on channel 1 (11..41 s), which no edit on channel 0 may cut.
class Fitting : public storetest::StoreFixture {
 public:
  // The edits of the table below reach these.
  using storetest::StoreFixture::Edit;
  using storetest::StoreFixture::Services;
  using storetest::StoreFixture::Store;
  using storetest::StoreFixture::Window;
  void Place(TCustomCommandClass Class) {
    Cls = Class;
    A = Put(10, 10);
    B = Put(15, 3);
    C = Put(30, 5);
    if (Class->UsesChannels()) D = Put(11, 30, 1);
  }
  TCustomCommand* Put(double StartSec, double DauerSec, int32_t Channel = 0) {
    TStoreAccess edit(Store.get(), true);
    EXPECT_TRUE(edit.Held());
    TCustomCommand* c = Cls->Create(Store.get());
    c->SetAddress(0);
    if (Cls->UsesChannels()) c->SetChannelNr(Channel);
    c->SetStartZeit(static_cast<int64_t>(StartSec * Sec));
    c->SetDauer(static_cast<int64_t>(DauerSec * Sec));
    return c;
  }
  TCommandList* L() { return ListOf(Cls, 0); }
  // A track showing the list, for the mouse edits.
  storetest::TFakeTrack* Track() {
    storetest::TFakeTrack* t = Timeline.Find(Cls->SpurControlClass(), 0);
    return t != nullptr ? t : Timeline.AddFakeTrack(Cls->SpurControlClass(), 0);
  }
  void MouseStep(TCustomCommand* X, TMehrSpurmodus Mode, double DeltaSec) {
    storetest::TFakeTrack* t = Track();
    t->Mode = Mode;
    t->Mouse.MausMoved = true;
    Timeline.NextDeltaX = static_cast<int64_t>(DeltaSec * Sec);
    X->CommandMehrSpurModusVerarbeitung(Timeline.Handle(t));
  }

  TCustomCommandClass Cls = nullptr;
  TCustomCommand *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
};

struct TEditCase {
  const char* Name;
  std::function<void(Fitting&)> Edit;
  // Where A must end after the edit, for classes without crossfading (0: not checked).
  double AEndsAtSec;
};

void PrintTo(const TClassCase& C, std::ostream* Os) { *Os << C.Name; }
void PrintTo(const TEditCase& E, std::ostream* Os) { *Os << E.Name; }

using TFitParam = std::tuple<TClassCase, TEditCase>;
class FittingAfterEdit : public Fitting, public testing::WithParamInterface<TFitParam> {};

TEST_P(FittingAfterEdit, SearchesAndNeighboursAnswerFittedOnceTheEditIsLeft) {
  const auto& [cls, edit] = GetParam();
  Place(cls.Class);
  ExpectListAnswersFitted(L(), "placed");
  edit.Edit(*this);
  const std::string where = std::string(cls.Name) + "/" + edit.Name;
  ExpectListAnswersFitted(L(), where);
  if (edit.AEndsAtSec > 0 && !cls.Class->CanCrossfade() && !A->CommandDeleted()) {
    EXPECT_EQ(A->MaxPosition(), std::llround(edit.AEndsAtSec * Sec)) << where;
  }
  if (D != nullptr) {
    EXPECT_EQ(D->MaxPosition(), 41 * Sec) << where;
  }
}

constexpr double kTick = 1.0 / Sec;

const TEditCase kEdits[] = {
    {"CreateAndPlaceOutsideAnAccess",
     [](Fitting& f) {
       TCustomCommand* n = f.Cls->Create(f.Store.get());
       n->SetAddress(0);
       n->SetStartZeit(12 * Sec);
       n->SetDauer(2 * Sec);
     },
     12 - kTick},
    {"CreateInOneExclusiveEdit", [](Fitting& f) { f.Put(12, 2); }, 12 - kTick},
    {"CreateInsideASharedAccess",
     [](Fitting& f) {
       TStoreAccess access(f.Store.get(), false);
       f.Put(12, 2);
       f.B->SetStartZeit(25 * Sec);
     },
     12 - kTick},
    {"SetStartZeitAway", [](Fitting& f) { f.B->SetStartZeit(40 * Sec); }, 20},
    {"SetStartZeitBetween", [](Fitting& f) { f.C->SetStartZeit(12 * Sec); }, 12 - kTick},
    {"SetStartZeitInsideAnExclusiveEdit",
     [](Fitting& f) { f.Edit([&] { f.C->SetStartZeit(12 * Sec); }); }, 12 - kTick},
    {"Setze_StartZeitAway", [](Fitting& f) { f.B->Setze_StartZeit(40 * Sec); }, 20},
    {"Setze_StartZeitBefore", [](Fitting& f) { f.C->Setze_StartZeit(12 * Sec); }, 12 - kTick},
    {"SetDauerLonger", [](Fitting& f) { f.B->SetDauer(20 * Sec); }, 15 - kTick},
    {"SetDauerShorter", [](Fitting& f) { f.A->SetDauer(3 * Sec); }, 13},
    {"Setze_Dauer", [](Fitting& f) { f.B->Setze_Dauer(30 * Sec); }, 15 - kTick},
    {"MoveStartZeit", [](Fitting& f) { f.B->MoveStartZeit(30 * Sec, true); }, 20},
    {"MoveStartZeitAndFitDauer", [](Fitting& f) { f.C->MoveStartZeitAndFitDauer(-18 * Sec); }, 12 - kTick},
    {"MoveDauer", [](Fitting& f) { f.B->MoveDauer(20 * Sec); }, 15 - kTick},
    {"DeleteCommand", [](Fitting& f) { f.B->DeleteCommand(); }, 20},
    {"DeleteInsideAnExclusiveEdit", [](Fitting& f) { f.Edit([&] { f.B->DeleteCommand(); }); }, 20},
    {"FreeCommand", [](Fitting& f) { delete f.B; }, 20},
    {"DeleteAllSelected",
     [](Fitting& f) {
       f.Services.Answer = 6;  // "Yes"
       f.Store->Select(f.B);
       f.Store->DeleteAllSelected(false, false);
     },
     20},
    {"DragInProgress",
     [](Fitting& f) {
       f.Store->ClearCommandsInProgress(f.B);
       f.Store->AddCommandInProgress(f.B, cipaMoveCommand, false);
       int64_t dx = 30 * Sec;
       int32_t dy = 0;
       f.Store->ProcessCommandsInProgress(f.B, msmMoveCommand, dx, dy);
       f.Store->ClearCommandsInProgress(nullptr);
     },
     20},
    {"DragStepSingleMode",
     [](Fitting& f) {
       f.Window.SingleMode = true;
       f.Track()->Mouse.MausPos = QPoint(1500, 5);
       f.MouseStep(f.C, msmMoveCommand, -18);
     },
     12 - kTick},
    {"DragStepOfTheSelection",
     [](Fitting& f) {
       f.Store->MultiSelect = true;
       f.B->SetSelected(true);
       f.C->SetSelected(true);
       f.MouseStep(f.B, msmMoveCommand, 20);
     },
     20},
    {"DragStartEdge",
     [](Fitting& f) {
       f.Window.SingleMode = true;
       f.MouseStep(f.C, msmMoveStartZeit, -18);  // stops at B's start
     },
     15 - kTick},
    {"DragEndEdge",
     [](Fitting& f) {
       f.Window.SingleMode = true;
       f.MouseStep(f.A, msmMoveDauer, -3);  // still cut by B
     },
     15 - kTick},
    {"DragEndEdgeOfTheSelection",
     [](Fitting& f) {
       f.Store->MultiSelect = true;
       f.A->SetSelected(true);
       f.C->SetSelected(true);
       f.MouseStep(f.A, msmMoveDauer, -8);  // A keeps 2 s: ends before B
     },
     0},
    {"ScaleTheSelection",
     [](Fitting& f) {
       f.Store->MultiSelect = true;
       f.B->SetSelected(true);
       f.C->SetSelected(true);
       f.Store->Scaler_Init(smMoveOutside, true);
       f.Store->Scaler_SetData(15 * Sec, 35 * Sec, true, -1, -1);
       f.MouseStep(f.B, msmScaleCommand, -3);
     },
     0},
    {"ScaleInSingleMode",
     [](Fitting& f) {
       f.Window.SingleMode = true;
       f.Store->Scaler_Init(smMoveOutside, true);
       f.Store->Scaler_SetData(30 * Sec, 35 * Sec, true, -1, -1);
       f.Store->SetSelectedCommand(f.C);
       f.MouseStep(f.C, msmScaleCommand, -18);
     },
     0},
    {"UpdatesSuspendedThenResumed",
     [](Fitting& f) {
       f.Store->SetUpdateCommands_Mode(false);
       f.B->SetStartZeit(40 * Sec);
       f.Store->SetUpdateCommands_Mode(true);
     },
     20},
};

const TClassCase kClasses[] = {
    {"Plain", TFitCommand<930, false, false>::StaticClass()},
    {"Channels", TFitCommand<931, true, false>::StaticClass()},
    {"Crossfade", TFitCommand<932, false, true>::StaticClass()},
    {"CrossfadeChannels", TFitCommand<933, true, true>::StaticClass()},
};

INSTANTIATE_TEST_SUITE_P(Store, FittingAfterEdit, testing::Combine(testing::ValuesIn(kClasses), testing::ValuesIn(kEdits)),
                         [](const testing::TestParamInfo<TFitParam>& I) {
                           return std::string(std::get<0>(I.param).Name) + "_" + std::get<1>(I.param).Name;
                         });

TEST_F(Fitting, TheCaseOfTheReport) {
  // Commands at 10 s lasting 10 s and at 30 s; a third made at 15 s must cut the first.
  Cls = TFitCommand<930, false, false>::StaticClass();
  A = Put(10, 10);
  C = Put(30, 5);
  TCustomCommand* n = Cls->Create(Store.get());
  n->SetAddress(0);
  n->SetStartZeit(15 * Sec);
  n->SetDauer(Sec);
  EXPECT_EQ(A->MaxPosition(), 15 * Sec - 1);
  EXPECT_EQ(L()->IndexOfFirstCommandBehindPosition(15 * Sec + Sec / 2), 1);
  EXPECT_EQ(L()->FirstCommandInPosition(15 * Sec), n);
  n->SetStartZeit(40 * Sec);
  EXPECT_EQ(A->MaxPosition(), 20 * Sec);
  EXPECT_EQ(L()->FirstCommandInPosition(15 * Sec), A);
}

// The thread's access depth is kept per store: an edit made in nested accesses is fitted on
// the outermost leave of its own store, whether the thread entered another store before it
// (left first, so the entries move) or after it (still held at that leave).
TEST_F(Fitting, OutermostLeaveFitsWhileAnotherStoreIsHeld) {
  Place(TFitCommand<930, false, false>::StaticClass());
  TCommandListmanager other(nullptr);
  TCustomCommand* n = nullptr;
  for (const bool otherFirst : {true, false}) {
    const std::string where = otherFirst ? "other store entered first" : "other store entered last";
    if (otherFirst) ASSERT_TRUE(other.Enter_CS_CommandListManager(false));
    {
      TStoreAccess outer(Store.get(), false);
      if (!otherFirst) ASSERT_TRUE(other.Enter_CS_CommandListManager(false));
      {
        TStoreAccess inner(Store.get(), false);
        if (otherFirst) {
          n = Put(12, 2);
        } else {
          n->SetStartZeit(40 * Sec);
        }
      }
      if (otherFirst) other.Leave_CS_CommandListManager(false);
    }
    ExpectListAnswersFitted(L(), where);
    EXPECT_EQ(A->MaxPosition(), (otherFirst ? 12 * Sec : 15 * Sec) - 1) << where;
    if (!otherFirst) other.Leave_CS_CommandListManager(false);
  }
}

TEST_F(Fitting, RandomEditsThenRandomQueriesEqualTheScan) {
  // Many small edits of every kind, each followed by searches anywhere; seeded, so a failure
  // repeats.
  std::mt19937_64 rng(54);
  const TCustomCommandClass classes[] = {kClasses[0].Class, kClasses[1].Class, kClasses[3].Class};
  std::vector<TCustomCommand*> live;
  const auto pos = [&] { return static_cast<int64_t>(rng() % (600 * Sec)); };
  const auto pick = [&]() -> TCustomCommand* { return live.empty() ? nullptr : live[rng() % live.size()]; };
  for (TCustomCommandClass k : classes)
    for (int i = 0; i < 12; ++i) {
      Cls = k;
      live.push_back(Put(static_cast<double>(pos()) / Sec, static_cast<double>(rng() % (40 * Sec)) / Sec,
                         static_cast<int32_t>(rng() % 3)));
    }
  int64_t queries = 0;
  for (int round = 0; round < 40; ++round) {
    for (int e = 0; e < 4; ++e) {
      TCustomCommand* c = pick();
      switch (rng() % 7) {
        case 0: {
          TCustomCommand* n = classes[rng() % 3]->Create(Store.get());
          n->SetAddress(0);
          if (n->ClassType()->UsesChannels()) n->SetChannelNr(static_cast<int32_t>(rng() % 3));
          n->SetStartZeit(pos());
          n->SetDauer(static_cast<int64_t>(rng() % (40 * Sec)));
          live.push_back(n);
          break;
        }
        case 1:
          if (c != nullptr) {
            live.erase(std::find(live.begin(), live.end(), c));
            c->DeleteCommand();
          }
          break;
        case 2:
          if (c) c->SetStartZeit(pos());
          break;
        case 3:
          if (c) c->Setze_StartZeit(pos());
          break;
        case 4:
          if (c) c->SetDauer(static_cast<int64_t>(rng() % (60 * Sec)));
          break;
        case 5:
          if (c) c->MoveStartZeitAndFitDauer(static_cast<int64_t>(rng() % (20 * Sec)) - 10 * Sec);
          break;
        case 6:
          if (c && c->ClassType()->UsesChannels()) c->SetChannelNr(static_cast<int32_t>(rng() % 3));
          break;
      }
    }
    for (TCustomCommandClass k : classes) {
      TCommandList* l = ListOf(k, 0);
      if (l == nullptr) continue;
      const std::string where = "round " + std::to_string(round);
      ASSERT_FALSE(l->ListNeedsSorting()) << where;
      const int32_t lanes = l->CommandsByChannelInUse() ? l->CommandsByChannelChannelCount() : 1;
      for (int32_t ch = 0; ch < lanes; ++ch) ExpectFitted(Lane(l, l->CommandsByChannelInUse() ? ch : -1), where);
      for (int q = 0; q < 850; ++q, ++queries) {
        ExpectSearch(l, pos(), where);
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GE(queries, 100'000);
}

// Many commands created in one exclusive access (as a paste or an import makes them): once the
// access is left every one ends before its successor starts, whether the store looked at the
// noted commands alone or, past its note limit, walked all of them.
struct TBulkCase {
  const char* Name;
  int Count;
  uint64_t Seed;
};

void PrintTo(const TBulkCase& B, std::ostream* Os) { *Os << B.Name; }

class FittingAfterBulkCreation : public Fitting, public testing::WithParamInterface<TBulkCase> {};

TEST_P(FittingAfterBulkCreation, NoCommandEndsAtOrAfterItsSuccessorsStart) {
  const TBulkCase& bulk = GetParam();
  Cls = kClasses[0].Class;  // no channels, no crossfading, a length of its own
  ASSERT_FALSE(Cls->CanCrossfade());
  ASSERT_FALSE(Cls->Dauer_IsFixed());
  std::mt19937_64 rng(bulk.Seed);
  std::vector<TCustomCommand*> made;
  {
    TStoreAccess access(Store.get(), true);
    ASSERT_TRUE(access.Held());
    for (int i = 0; i < bulk.Count; ++i)
      made.push_back(Put(static_cast<double>(rng() % (200 * Sec)) / Sec, static_cast<double>(rng() % (Sec / 2)) / Sec));
  }
  TCommandList* l = L();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->CommandCount(), bulk.Count);
  ASSERT_FALSE(l->ListNeedsSorting());
  int overlapping = 0;
  for (int32_t i = 0; i + 1 < l->CommandCount(); ++i) {
    const TCustomCommand* c = l->GetCommand(i);
    const TCustomCommand* n = l->GetCommand(i + 1);
    if (c->MaxPosition() < n->MinPosition()) continue;
    if (++overlapping <= 5)
      ADD_FAILURE() << bulk.Name << ": command number " << (std::find(made.begin(), made.end(), c) - made.begin())
                    << " (entry " << i << " of the list) ends at " << c->MaxPosition()
                    << ", its successor (number " << (std::find(made.begin(), made.end(), n) - made.begin())
                    << ") starts at " << n->MinPosition();
  }
  EXPECT_EQ(overlapping, 0) << bulk.Name;
  ExpectFitted(Lane(l, -1), bulk.Name);
}

INSTANTIATE_TEST_SUITE_P(Store, FittingAfterBulkCreation,
                         testing::Values(TBulkCase{"ThreeThousand", 3000, 1}, TBulkCase{"ThreeThousandSeed7", 3000, 7},
                                         TBulkCase{"ThreeThousandSeed2026", 3000, 2026},
                                         TBulkCase{"PastTheNoteLimit", 5000, 1}),
                         [](const testing::TestParamInfo<TBulkCase>& I) { return std::string(I.param.Name); });

// Undo puts back the state before an edit; the restored lists answer fitted at once.
class FittingAfterUndo : public projtest::ProjectFixture {
 protected:
  void SetUp() override {
    projtest::ProjectFixture::SetUp();
    for (TCustomCommandClass c : {TFitWaveRef::StaticClass(), TFitControl::StaticClass()})
      ASSERT_TRUE(CommandClassRegistry_InstallClass(c));
  }
  void ExpectBoth(TCommandListmanager* S, const std::string& Where) {
    for (TCustomCommandClass k : {TFitWaveRef::StaticClass(), TFitControl::StaticClass()})
      ExpectListAnswersFitted(S->GetCommandList(k, 0, false), Where);
  }
  TCustomCommand* FirstWaveRef(TCommandListmanager* S) {
    return S->GetCommandList(TFitWaveRef::StaticClass(), 0, false)->GetCommand(0);
  }
};

TEST_F(FittingAfterUndo, RestoredCommandsAnswerFitted) {
  TMehrSpurProjekt* p = NewDoc(Path("F.ORV_Project_lumaVISO_dedovodedada"));
  TCommandListmanager* s = p->CommandListManager();
  Add<TFitWaveRef>(p, 0, 10 * Sec, 10 * Sec);
  Add<TFitWaveRef>(p, 0, 30 * Sec, 5 * Sec);
  Add<TFitControl>(p, 0, 10 * Sec, 10 * Sec, 0);
  Add<TFitControl>(p, 0, 30 * Sec, 5 * Sec, 0);
  Add<TFitControl>(p, 0, 11 * Sec, 30 * Sec, 1);
  p->Undo_Merken("make", true, true, false);
  for (TCustomCommandClass k : {TFitWaveRef::StaticClass(), TFitControl::StaticClass()}) {
    TCustomCommand* n = k->Create(s);
    n->SetAddress(0);
    n->SetStartZeit(15 * Sec);
    n->SetDauer(Sec);
  }
  p->Undo_Merken("make", false, true, false);
  ExpectBoth(s, "after the edit");
  EXPECT_EQ(FirstWaveRef(s)->MaxPosition(), 16 * Sec - 1);  // crossfades up to the next one's end

  ASSERT_TRUE(p->UndoManager()->Undo(1));
  ExpectBoth(s, "after undo");
  EXPECT_EQ(s->GetCommandList(TFitWaveRef::StaticClass(), 0, false)->CommandCount(), 2);
  EXPECT_EQ(FirstWaveRef(s)->MaxPosition(), 20 * Sec);

  ASSERT_TRUE(p->UndoManager()->Redo(1));
  ExpectBoth(s, "after redo");
  EXPECT_EQ(FirstWaveRef(s)->MaxPosition(), 16 * Sec - 1);
}

}  // namespace
