// Command timing rules: raster snapping, clamps, neighbour fitting, stretch-to-next, fixed
// lengths, tie-breaks of equal starts, the move checks and the neighbour-limit record.

#include "CommandTestSupport.h"
#include "project/CommandList_Manager_StoreAccess.h"

using namespace cmdtest;

// ---- raster ----------------------------------------------------------------------------------

namespace {
struct RasterCase {
  int64_t raster;
  int64_t position;
  int64_t want;
};

class CommandRaster : public testing::TestWithParam<RasterCase> {};
}  // namespace

// Guards against snapping that rounds the wrong way at exact halves or overflows near the limit.
TEST_P(CommandRaster, SnapsToNearestMultiple) {
  TTestCommand* c = TCustomCommand::CreateCommand<TTestCommand>(nullptr);
  c->Raster = GetParam().raster;
  EXPECT_EQ(c->RasterPosition(GetParam().position), GetParam().want);
  delete c;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandRaster,
                         testing::Values(RasterCase{10000, 14999, 10000}, RasterCase{10000, 15000, 20000},
                                         RasterCase{10000, 0, 0}, RasterCase{10000, 4999, 0},
                                         RasterCase{3, 4, 3}, RasterCase{3, 5, 6},  // odd raster: 1.5 rounds up
                                         RasterCase{1, 123456789, 123456789}, RasterCase{0, 77, 77},
                                         RasterCase{10000, Int64MAX, Int64MAX / 10000 * 10000},
                                         RasterCase{10000, -14999, 0}));

// ---- clamps ------------------------------------------------------------------------------------

namespace {
struct ClampCase {
  int64_t start;
  int64_t dauer;
  int64_t wantStart;
  int64_t wantDauer;
};

class CommandClamp : public StoreTest, public testing::WithParamInterface<ClampCase> {};
}  // namespace

// Guards against starts and durations outside 0 .. 9223372036854775 reaching the lists.
TEST_P(CommandClamp, StartAndDurationStayInRange) {
  TTestCommand* c = Make<TTestCommand>(0, GetParam().start, GetParam().dauer);
  EXPECT_EQ(c->StartZeit(), GetParam().wantStart);
  EXPECT_EQ(c->Dauer(), GetParam().wantDauer);
  EXPECT_EQ(c->MaxPosition(), GetParam().wantStart + GetParam().wantDauer);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandClamp,
                         testing::Values(ClampCase{-5, -1, 0, 0},
                                         ClampCase{Int64MAX, Int64MAX, CommandPositionMAX, CommandPositionMAX},
                                         ClampCase{CommandPositionMAX, 1, CommandPositionMAX, 1},
                                         ClampCase{std::numeric_limits<int64_t>::min(), 5, 0, 5}));

// ---- neighbour fitting ----------------------------------------------------------------------

using CommandFitting = StoreTest;

// Guards against a command overlapping the next one, and against losing the requested duration
// that should come back when the neighbour moves away or is deleted.
TEST_F(CommandFitting, DurationEndsOneTickBeforeNextAndComesBack) {
  TTestCommand* a = Make<TTestCommand>(0, 10 * Sec, 10 * Sec);
  TTestCommand* b = Make<TTestCommand>(0, 14 * Sec, 1 * Sec);
  EXPECT_EQ(a->Dauer(), 4 * Sec - 1);
  EXPECT_EQ(a->RequestedDauer(), 10 * Sec);
  EXPECT_EQ(a->MaxPosition(), 14 * Sec - 1);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    b->Setze_StartZeit(50 * Sec);
  }
  EXPECT_EQ(a->Dauer(), 10 * Sec);

  TTestCommand* c = Make<TTestCommand>(0, 12 * Sec, 1 * Sec);
  EXPECT_EQ(a->Dauer(), 2 * Sec - 1);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    c->DeleteCommand();
  }
  EXPECT_EQ(a->Dauer(), 10 * Sec);
}

// Guards against stretch-to-next stopping short of the next command or of the limit.
TEST_F(CommandFitting, StretchToNextReachesTheNextCommandOrTheLimit) {
  TTestCommand* a = Make<TTestCommand>(0, 10 * Sec, 1 * Sec);
  a->SetStretchToNext(true);
  EXPECT_TRUE(a->CheckDauer(true));
  EXPECT_EQ(a->Dauer(), CommandPositionMAX);
  Make<TTestCommand>(0, 30 * Sec, 1 * Sec);
  EXPECT_EQ(a->Dauer(), 20 * Sec - 1);
  EXPECT_EQ(a->RequestedDauer(), 1 * Sec);
}

// Guards against a fixed-length class getting a length from a setter or from a file.
TEST_F(CommandFitting, FixedLengthClassAlwaysHasZeroDuration) {
  TTestFixedCommand* c = Make<TTestFixedCommand>(0, 5 * Sec, 3 * Sec);
  EXPECT_EQ(c->Dauer(), 0);
  EXPECT_FALSE(c->Setze_Dauer(2 * Sec));
  EXPECT_FALSE(c->CheckDauer(true));
  EXPECT_EQ(c->MaxPosition(), 5 * Sec);
}

// Guards against two commands of one list sharing a start after a plain setter, which makes
// the order between them depend on chance.
TEST_F(CommandFitting, EqualStartsAreKeptOneTickApart) {
  TTestCommand* a = Make<TTestCommand>(0, 10 * Sec, 1 * Sec);
  TTestCommand* b = Make<TTestCommand>(0, 20 * Sec, 1 * Sec);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    b->SetStartZeit(10 * Sec);  // the equal one precedes: nudged up
  }
  EXPECT_EQ(b->StartZeit(), 10 * Sec + 1);
  EXPECT_EQ(b->RequestedStart(), 10 * Sec);

  TTestCommand* c = Make<TTestCommand>(0, 5 * Sec, 1 * Sec);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    c->SetStartZeit(10 * Sec);  // the equal one follows: nudged down
  }
  EXPECT_EQ(c->StartZeit(), 10 * Sec - 1);
  EXPECT_EQ(a->StartZeit(), 10 * Sec);
  TCommandList* l = ListOf(TTestCommand::StaticClass(), 0);
  EXPECT_EQ(l->GetCommand(0), c);
  EXPECT_EQ(l->GetCommand(1), a);
  EXPECT_EQ(l->GetCommand(2), b);
}

// Guards against a moved command keeping its old place in the list.
TEST_F(CommandFitting, MovingPastNeighboursResorts) {
  TTestCommand* a = Make<TTestCommand>(0, 10 * Sec, 1 * Sec);
  TTestCommand* b = Make<TTestCommand>(0, 20 * Sec, 1 * Sec);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    EXPECT_TRUE(a->MoveStartZeit(15 * Sec, true));
  }
  TCommandList* l = ListOf(TTestCommand::StaticClass(), 0);
  EXPECT_EQ(l->GetCommand(0), b);
  EXPECT_EQ(l->GetCommand(1), a);
  EXPECT_EQ(a->CommandList_Index(), 1);
  EXPECT_EQ(b->Dauer(), 1 * Sec);
  EXPECT_FALSE(a->PositionInCommandArea(24 * Sec));
  EXPECT_TRUE(b->PositionInCommandArea(24 * Sec));
  EXPECT_TRUE(a->PositionInCommandArea(100 * Sec));  // the last command reaches on
}

namespace {
class CommandMovedFit : public StoreTest, public testing::WithParamInterface<bool> {};
}  // namespace

// Guards against the command before a moved command's new place still ending after its start,
// in the whole list and per channel, whether the list is sorted at once or by the next update.
TEST_P(CommandMovedFit, FitsTheNeighboursAtTheNewPlace) {
  const bool suspended = GetParam();
  TTestCommand* a = Make<TTestCommand>(0, 10 * Sec, 10 * Sec);
  Make<TTestCommand>(0, 30 * Sec, 1 * Sec);
  TTestCommand* c = Make<TTestCommand>(0, 50 * Sec, 1 * Sec);
  TTestChannelCommand* ca = Make<TTestChannelCommand>(0, 10 * Sec, 10 * Sec, 1);
  Make<TTestChannelCommand>(0, 12 * Sec, 1 * Sec, 2);
  Make<TTestChannelCommand>(0, 30 * Sec, 1 * Sec, 1);
  TTestChannelCommand* cc = Make<TTestChannelCommand>(0, 50 * Sec, 1 * Sec, 1);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    if (suspended) Store->SetUpdateCommands_Mode(false);
    c->SetStartZeit(15 * Sec);
    cc->SetStartZeit(15 * Sec);
    if (suspended) Store->SetUpdateCommands_Mode(true);
  }
  EXPECT_EQ(a->MaxPosition(), 15 * Sec - 1);
  EXPECT_EQ(ca->MaxPosition(), 15 * Sec - 1);
  EXPECT_EQ(a->RequestedDauer(), 10 * Sec);
}

INSTANTIATE_TEST_SUITE_P(Modes, CommandMovedFit, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Suspended" : "Direct"; });

// Guards against a command without a store taking positions that no list would ever check.
TEST_F(CommandFitting, FreeStandingCommandIgnoresSetters) {
  TTestCommand* c = TCustomCommand::CreateCommand<TTestCommand>(nullptr);
  c->SetStartZeit(5 * Sec);
  c->SetDauer(5 * Sec);
  EXPECT_EQ(c->StartZeit(), 0);
  EXPECT_EQ(c->Dauer(), 0);
  EXPECT_EQ(c->CalcDauerToNextCommand(), CommandPositionMAX);
  delete c;
}

// ---- move checks and the neighbour record ----------------------------------------------------

namespace {
struct MoveCase {
  const char* name;
  int64_t delta;
  int64_t want;
};

class CommandMoveCheck : public StoreTest, public testing::WithParamInterface<MoveCase> {};
}  // namespace

// Guards against moves of a start that pass the previous command or the timeline's zero.
TEST_P(CommandMoveCheck, LimitsTheStartDelta) {
  Make<TTestCommand>(0, 2 * Sec, 1 * Sec);                 // previous neighbour
  TTestCommand* c = Make<TTestCommand>(0, 5 * Sec, 2 * Sec);  // the command checked
  EXPECT_EQ(c->CheckMoveStartZeitAndFitDauer(GetParam().delta), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandMoveCheck,
                         testing::Values(MoveCase{"Zero", 0, 0}, MoveCase{"EarlierFree", -1 * Sec, -1 * Sec},
                                         MoveCase{"EarlierPastPrevious", -20 * Sec, -3 * Sec},
                                         MoveCase{"LaterWithinDuration", 1 * Sec, 1 * Sec},
                                         MoveCase{"LaterPastEnd", 3 * Sec, 2 * Sec}),
                         [](const testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

using CommandMoves = StoreTest;

// Guards against a move check that lets a start go below zero without a previous neighbour, a
// fixed-length command pass the next one, or a delta check that drives values negative.
TEST_F(CommandMoves, ChecksWithoutNeighboursAndForFixedLength) {
  TTestCommand* c = Make<TTestCommand>(0, 5 * Sec, 2 * Sec);
  EXPECT_EQ(c->CheckMoveStartZeitAndFitDauer(-20 * Sec), -5 * Sec);
  TTestFixedCommand* f = Make<TTestFixedCommand>(0, 5 * Sec, 0);
  Make<TTestFixedCommand>(0, 8 * Sec, 0);
  EXPECT_EQ(f->CheckMoveStartZeitAndFitDauer(10 * Sec), 3 * Sec);
  int64_t d = -9 * Sec;
  c->CheckStartZeitDelta(d);
  EXPECT_EQ(d, -5 * Sec);
  d = -9 * Sec;
  c->CheckDauerDelta(d);
  EXPECT_EQ(d, -2 * Sec);
}

// Guards against the start drag changing the end of the command.
TEST_F(CommandMoves, MoveStartKeepsTheEnd) {
  TTestCommand* c = Make<TTestCommand>(0, 5 * Sec, 4 * Sec);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    c->MoveStartZeitAndFitDauer(1 * Sec);
  }
  EXPECT_EQ(c->StartZeit(), 6 * Sec);
  EXPECT_EQ(c->Dauer(), 3 * Sec);
  EXPECT_EQ(c->MaxPosition(), 9 * Sec);
}

// Guards against wrong neighbour limits handed to drag editing and time scaling.
TEST_F(CommandMoves, CheckPositionDataNamesTheNeighbours) {
  TTestCommand* lone = Make<TTestCommand>(5, 5 * Sec, 1 * Sec);
  TCommandCheckPositionData d;
  lone->CalcCheckPositionData(d);
  EXPECT_EQ(d.PrevCommandMaxPos, 0);
  EXPECT_EQ(d.NextCommandMinPos, Int64MAX);
  EXPECT_EQ(d.PrevCommand, nullptr);
  EXPECT_EQ(d.NextCommand, nullptr);
  TTestCommand* p = Make<TTestCommand>(5, 1 * Sec, 1 * Sec);
  TTestCommand* n = Make<TTestCommand>(5, 9 * Sec, 1 * Sec);
  lone->CalcCheckPositionData(d);
  EXPECT_EQ(d.PrevCommand, p);
  EXPECT_EQ(d.NextCommand, n);
  EXPECT_EQ(d.PrevCommandMaxPos, 2 * Sec);
  EXPECT_EQ(d.NextCommandMinPos, 9 * Sec);
}

// Guards against a scaler record that stays in the store's chain after its command let it go,
// so that the chain later frees it a second time.
TEST_F(CommandMoves, ReleasedScalerRecordLeavesTheChain) {
  TTestCommand* a = Make<TTestCommand>(0, 5 * Sec, 1 * Sec);
  TTestCommand* b = Make<TTestCommand>(0, 9 * Sec, 1 * Sec);
  a->CommandScalerData_CheckInit(false);
  b->CommandScalerData_CheckInit(false);
  ASSERT_NE(a->CommandScalerData(), nullptr);
  EXPECT_EQ(a->CommandScalerData()->Init_StartPos, 5 * Sec);
  EXPECT_EQ(a->CommandScalerData()->Init_EndPos, 6 * Sec);
  EXPECT_EQ(a->CommandScalerData()->CheckPositionData.NextCommand, b);
  a->CommandScalerData_Release();
  EXPECT_EQ(a->CommandScalerData(), nullptr);
  int32_t inChain = 0;
  for (TCommandScalerData* r = Store->FirstCommandScalerDataObject; r; r = r->Next) {
    EXPECT_NE(r->Owner, a);
    ++inChain;
  }
  EXPECT_EQ(inChain, 1);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    b->DeleteCommand();  // a deleted command takes its record out of the chain too
  }
  EXPECT_EQ(Store->FirstCommandScalerDataObject, nullptr);
}
