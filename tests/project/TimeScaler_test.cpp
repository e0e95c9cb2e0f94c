// The time scaler: area and factor rules, position mapping, and scaling a selection by a
// right-button drag on a command's edge.

#include "StoreTestSupport.h"

using namespace storetest;

namespace {

class TimeScaler : public StoreFixture {};

struct FactorCase {
  const char* name;
  int64_t srcStart, srcEnd, destStart, destEnd;
  double factor;
  int64_t wantDestStart, wantDestEnd;
};

class TimeScalerFactor : public StoreFixture, public testing::WithParamInterface<FactorCase> {};

TEST_P(TimeScalerFactor, AreaAndFactorStayInRange) {
  // Guards against a zero, huge or tiny factor and a zero-length area reaching the commands.
  const FactorCase& p = GetParam();
  Store->Scaler_SetData(p.srcStart, p.srcEnd, false, p.destStart, p.destEnd);
  const TScalerData* d = Store->Scaler_Data();
  EXPECT_TRUE(Store->Scaler_Active());
  EXPECT_DOUBLE_EQ(d->Scaler_Factor, p.factor) << p.name;
  EXPECT_EQ(d->Scaler_AreaStart, p.wantDestStart) << p.name;
  EXPECT_EQ(d->Scaler_AreaEnd, p.wantDestEnd) << p.name;
  EXPECT_GE(d->Scaler_LengthArea_Init, 1);
  EXPECT_TRUE(d->Scaler_FactorOK);
}

INSTANTIATE_TEST_SUITE_P(
    TimeScalerFactors, TimeScalerFactor,
    testing::Values(FactorCase{"double", 100, 200, -1, 300, 2.0, 100, 300},
                    FactorCase{"zero length destination keeps 1", 100, 200, 100, 100, 0.01, 100, 101},
                    FactorCase{"5000 becomes 1000", 0, 1, 0, 5000, 1000.0, 0, 5000},
                    FactorCase{"0.0001 becomes 0.001", 0, 100000, 0, 10, 0.001, 0, 10},
                    FactorCase{"source of length 0 becomes 1", 50, 50, -1, 52, 2.0, 50, 52},
                    FactorCase{"factor 0 becomes 1", 100, 200, 150, 150, 1.0, 150, 150}));

TEST_F(TimeScaler, PositionsOutsideTheSourceMoveOrStay) {
  // Guards against positions on the source edges being moved instead of scaled, and positions
  // outside being scaled in the partial modes.
  Store->Scaler_Init(smMoveOutside, true);
  Store->Scaler_SetData(100, 200, false, -1, 300);
  bool moved = true;
  EXPECT_EQ(Store->Scaler_Scale(200, true, &moved), 300);
  EXPECT_FALSE(moved);
  EXPECT_EQ(Store->Scaler_Scale(201, true, &moved), 301);
  EXPECT_TRUE(moved);
  EXPECT_EQ(Store->Scaler_Scale(99, true, &moved), 99);
  EXPECT_EQ(Store->Scaler_Scale(150, true), 200);
  Store->SetScaler_Mode(smIgnoreOutside);
  EXPECT_EQ(Store->Scaler_Scale(400, true), 400);
  Store->SetScaler_Mode(smScaleAll);
  EXPECT_EQ(Store->Scaler_Scale(400, true), 700);
  // Halves round to even.
  Store->Scaler_SetData(0, 4, false, -1, 6);
  EXPECT_EQ(Store->Scaler_Scale(1, false), 2);  // 1.5
  EXPECT_EQ(Store->Scaler_Scale(3, false), 4);  // 4.5
  Store->Scaler_Reset();
  EXPECT_FALSE(Store->Scaler_Active());
}

TEST_F(TimeScaler, RightDragOnAStartEdgeScalesTheSelectionInOrderAndNotBelowZero) {
  // Guards against scaling a selection past position 0: the start setter clamps at 0, so the
  // commands would pile up there and lose their order.
  TTestCommand* a = Cmd(0, 2, 1);  // 2..3 s
  TTestCommand* b = Cmd(0, 4, 1);  // 4..5 s
  TTestCommand* c = Cmd(0, 8, 2);  // 8..10 s
  Store->MultiSelect = true;
  for (auto* x : {a, b, c}) x->SetSelected(true);
  TFakeTrack* t = Timeline.AddFakeTrack(TTestCommand::StaticClass()->SpurControlClass(), 0);
  t->Mouse.MausPos = QPoint(2000, 5);  // a's start edge
  t->Mouse.MausKeys = 2;
  ASSERT_EQ(a->CalcCommandMehrSpurModus(Timeline.Handle(t), ScanAllModi), msmMoveStartZeit);
  ASSERT_EQ(t->Mode, msmScaleCommand);
  EXPECT_TRUE(Store->Scaler_MoveAreaStart());
  EXPECT_EQ(Store->Scaler_Data()->Scaler_AreaStart_Init, 2 * Sec);
  EXPECT_EQ(Store->Scaler_Data()->Scaler_AreaEnd_Init, 10 * Sec);

  // Dragging the start 6 s to the left would map a to -4 s.
  t->Mouse.MausMoved = true;
  Timeline.NextDeltaX = -6 * Sec;
  EXPECT_TRUE(a->CommandMehrSpurModusVerarbeitung(Timeline.Handle(t)));
  EXPECT_EQ(a->StartZeit(), 0);
  EXPECT_GT(b->StartZeit(), a->StartZeit() + a->Dauer() - 1);
  EXPECT_GT(c->StartZeit(), b->StartZeit());
  EXPECT_EQ(c->StartZeit() + c->Dauer(), 10 * Sec);  // the anchored end stays
  EXPECT_EQ(List(0)->GetCommand(0), a);
  EXPECT_EQ(List(0)->GetCommand(1), b);
  EXPECT_EQ(List(0)->GetCommand(2), c);
  EXPECT_NEAR(Store->Scaler_Data()->Scaler_Factor, 1.25, 1e-6);  // 0..10 s from 2..10 s

  // The hint shows the scaling.
  const QString hint = a->GetModeDescription(msmScaleCommand, GmdlSet(gmdlFirst));
  EXPECT_TRUE(hint.contains(QStringLiteral(" - Factor: 1.25000"))) << hint.toStdString();
  Store->Scaler_Reset();
  EXPECT_FALSE(Store->Scaler_Active());
  EXPECT_EQ(a->CommandScalerData(), nullptr);
}

TEST_F(TimeScaler, CommandsInProgressScaleThroughTheDragStep) {
  // Guards against the drag's own set of commands ignoring neighbours that stay put.
  TTestCommand* stay = Cmd(0, 0, 1);   // 0..1 s, not dragged
  TTestCommand* x = Cmd(0, 4, 1);      // 4..5 s
  TTestCommand* y = Cmd(0, 6, 1);      // 6..7 s
  Store->ClearCommandsInProgress(y);
  Store->AddCommandInProgress(x, cipaMoveCommand, false);
  Store->AddCommandInProgress(y, cipaMoveCommand, false);
  Store->Scaler_Init(smMoveOutside, true);
  Store->Scaler_SetData(4 * Sec, 7 * Sec, true, -1, -1);
  for (auto* c : {x, y}) c->CommandScalerData_CheckInit(false);
  Store->Scaler_SetDeltaX(-6 * Sec);  // would put x at -2 s, past stay
  int64_t dx = -6 * Sec;
  int32_t dy = 0;
  EXPECT_TRUE(Store->ProcessCommandsInProgress(y, msmScaleCommand, dx, dy));
  EXPECT_GE(x->StartZeit(), stay->StartZeit() + stay->Dauer());
  EXPECT_GT(y->StartZeit(), x->StartZeit());
  EXPECT_EQ(stay->StartZeit(), 0);
}

}  // namespace
