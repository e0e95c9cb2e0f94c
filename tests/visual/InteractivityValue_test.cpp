// Value sets: requests blended into base values at chosen positions, the queue of an active
// set, resets, live corrections and the fade calculator's use of a set.

#include "InteractivityTestSupport.h"

#include "common/StoreFixture.h"
#include "project/CommandList_Manager_List.h"
#include "timeline/CustomSubTrack_Commands.h"

#include <cmath>

using namespace vistest;

namespace {

constexpr int64_t S = 1'000'000;  // the start of the first request

struct BlendCase {
  const char* name;
  TQMT_InteractivityValueCalcType calc;
  float base, target, multiplicator;
  float lower, upper;  // limits of value 0
  int64_t at;          // relative to the start
  float want;
};

class Blend : public InteractivityFixture, public testing::WithParamInterface<BlendCase> {};

TEST_P(Blend, GivesTheValueAtThePosition) {
  // Fault: a waiting request moved the base value, a zero fade-in missed its target at T0, or
  // limits clamped a target away from the base value's side.
  const BlendCase& k = GetParam();
  auto set = NewSet(1);
  set->AValue0()[4] = k.lower;
  set->AValue0()[5] = k.upper;
  set->UpdateInput(Request(S, k.target, k.calc, k.multiplicator));
  float v = k.base;
  const int64_t at = S + k.at;
  EXPECT_TRUE(set->Calculate(&v, 1, &at, true));
  EXPECT_FLOAT_EQ(v, k.want);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Blend,
    testing::Values(BlendCase{"AbsBeforeStartKeepsBase", ivctAbs, 5, 7, 0, 1, 0, -10, 5},
                    BlendCase{"AddBeforeStartKeepsBase", ivctAdd, 5, 7, 0, 1, 0, -10, 5},
                    BlendCase{"MulBeforeStartKeepsBase", ivctMul, 5, 7, 0, 1, 0, -10, 5},
                    BlendCase{"AbsAtStart", ivctAbs, 5, 7, 0, 1, 0, 0, 7},
                    BlendCase{"AddAtStart", ivctAdd, 5, 7, 0, 1, 0, 0, 12},
                    BlendCase{"MulAtStart", ivctMul, 5, 7, 0, 1, 0, 0, 35},
                    BlendCase{"EqualLimitsPinToBase", ivctAbs, 5, 7, 0, 0, 0, 0, 5},
                    BlendCase{"OpenLimitsPass", ivctAbs, 5, 7, 0, 0, 10, 0, 7},
                    BlendCase{"LimitsOff", ivctAbs, 5, 7, 0, 1, 0, 0, 7},
                    BlendCase{"RelativeFreshStartAddsBase", ivctAbs, 5, 2, 1, 1, 0, 0, 7}),
    [](const testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

struct EaseCase {
  const char* name;
  TQMT_InteractivityValueCalculationType easing;
  double s;
  float want;
};

class Easing : public InteractivityFixture, public testing::WithParamInterface<EaseCase> {};

TEST_P(Easing, FadesInAlongItsCurve) {
  // Fault: the fade-in did not follow the set's easing from the begin value to the target.
  const EaseCase& k = GetParam();
  auto set = NewSet(1);
  set->SetCalculationType(k.easing);
  constexpr int64_t fadeIn = 1000;
  set->UpdateInput(Request(S, 1, ivctAbs, 0, fadeIn));
  float v = 0;
  const int64_t at = S + int64_t(k.s * fadeIn);
  ASSERT_TRUE(set->Calculate(&v, 1, &at, true));
  EXPECT_NEAR(v, k.want, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Curves, Easing,
                         testing::Values(EaseCase{"Hermite25", ivcalcType_Hermite, 0.25, 0.15625f},
                                         EaseCase{"Hermite50", ivcalcType_Hermite, 0.5, 0.5f},
                                         EaseCase{"Hermite75", ivcalcType_Hermite, 0.75, 0.84375f},
                                         EaseCase{"Linear25", ivcalcType_Linear, 0.25, 0.25f},
                                         EaseCase{"Linear50", ivcalcType_Linear, 0.5, 0.5f},
                                         EaseCase{"Linear75", ivcalcType_Linear, 0.75, 0.75f}),
                         [](const testing::TestParamInfo<EaseCase>& info) { return std::string(info.param.name); });

TEST_F(InteractivityFixture, StayOnUntilResetNeverFadesOutAndAResetEndsItAtOnce) {
  // Fault: a value without stay-on limit faded out, or a reset left it running.
  auto set = NewSet(1);
  set->UpdateInput(Request(S, 7, ivctAbs, 0, 0, -1, 1000));
  float v = 5;
  int64_t at = S + 3'600 * 10'000'000LL;
  ASSERT_TRUE(set->Calculate(&v, 1, &at, true));
  EXPECT_FLOAT_EQ(v, 7);
  Now() = at;
  set->ResetInput(0);
  EXPECT_FALSE(set->Active());
  v = 5;
  at += 10;
  EXPECT_FALSE(set->Calculate(&v, 1, &at, true));
  EXPECT_FLOAT_EQ(v, 5);
}

TEST_F(InteractivityFixture, AFadeOutReturnsToTheBaseAndEndsTheSet) {
  auto set = NewSet(1);
  set->UpdateInput(Request(S, 7, ivctAbs, 0, 0, 1000, 1000));
  float v = 5;
  int64_t at = S + 1500;  // halfway through the fade-out
  ASSERT_TRUE(set->Calculate(&v, 1, &at, true));
  EXPECT_FLOAT_EQ(v, 6);
  v = 5;
  at = S + 2001;
  set->Calculate(&v, 1, &at, true);
  EXPECT_FLOAT_EQ(v, 5);
  EXPECT_FALSE(set->Active());
}

TEST_F(InteractivityFixture, AnActiveSetQueuesRequestsUntilStartPlusOffset) {
  // Fault: a request reached an active set before its due time, or never.
  auto set = NewSet(1);
  set->UpdateInput(Request(S, 7));
  float v = 5;
  int64_t at = S;
  set->Calculate(&v, 1, &at, true);
  TQMT_InteractivityInput later = Request(S + 1000, 9);
  later.OffsetTime = 500;
  set->UpdateInput(later);
  EXPECT_EQ(set->InputQueueCount(), 1);
  v = 5;
  at = S + 1499;
  set->Calculate(&v, 1, &at, true);
  EXPECT_FLOAT_EQ(v, 7);
  EXPECT_EQ(set->InputQueueCount(), 1);
  v = 5;
  at = S + 1500;
  set->Calculate(&v, 1, &at, true);
  EXPECT_FLOAT_EQ(v, 9);
  EXPECT_EQ(set->InputQueueCount(), 0);
}

TEST_F(InteractivityFixture, ASecondRequestAtTheSameStartLies49UnitsLater) {
  auto set = NewSet(1);
  set->UpdateInput(Request(S, 7));
  EXPECT_EQ(set->ValueData(0).FUpdateTime, S);
  set->UpdateInput(Request(S, 8));
  float v = 0;
  const int64_t at = S + 100;
  set->Calculate(&v, 1, &at, true);
  EXPECT_EQ(set->ValueData(0).FUpdateTime, S + 49);
}

struct MultiplicatorCase {
  const char* name;
  float m;
  float want;
};
class Multiplicator : public InteractivityFixture, public testing::WithParamInterface<MultiplicatorCase> {};

TEST_P(Multiplicator, AFollowingRequestAddsReplacesOrSubtracts) {
  auto set = NewSet(1);
  set->UpdateInput(Request(S, 2));
  float v = 0;
  int64_t at = S;
  set->Calculate(&v, 1, &at, true);
  set->UpdateInput(Request(S + 100, 3, ivctAbs, GetParam().m));
  v = 0;
  at = S + 100;
  set->Calculate(&v, 1, &at, true);
  EXPECT_FLOAT_EQ(v, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Factors, Multiplicator,
                         testing::Values(MultiplicatorCase{"Replaces", 0, 3}, MultiplicatorCase{"Adds", 1, 5},
                                         MultiplicatorCase{"Subtracts", -1, -1}),
                         [](const testing::TestParamInfo<MultiplicatorCase>& info) { return std::string(info.param.name); });

TEST_F(InteractivityFixture, ARequestWithoutValuesInUseLeavesTheSetIdle) {
  // Fault (mended): a request whose flags were all off activated the set with nothing to end
  // it, so every later request waited in the queue for ever.
  auto set = NewSet(2);
  TQMT_InteractivityInput none = Request(S, 1, ivctAbs, 0, 0, -1, 0, 2);
  none.ValuesInUse.assign(2, false);
  set->UpdateInput(none);
  EXPECT_FALSE(set->Active());
  set->UpdateInput(Request(S + 10, 7, ivctAbs, 0, 0, -1, 0, 2));
  float v[2] = {5, 5};
  const int64_t at = S + 10;
  set->Calculate(v, 2, &at, true);
  EXPECT_FLOAT_EQ(v[0], 7);
}

TEST_F(InteractivityFixture, RequestsStartingAtOrBeforeZeroAreIgnored) {
  auto set = NewSet(1);
  set->UpdateInput(Request(0, 7));
  EXPECT_FALSE(set->Active());
}

TEST_F(InteractivityFixture, TheUpdateLogNamesTheLastProcessedValue) {
  // Fault (mended): the log line read the value record just past the processed range.
  auto set = NewSet(3);
  TQMT_InteractivityInput r = Request(S, 7, ivctAbs, 0, 0, -1, 0, 3);
  r.ValuesInUse = {true, true, false};
  r.OffsetTime = 20'000;
  set->UpdateInput(r);
  const QStringList lines = Log.Texts(InteractivityLogTag());
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Update input[0] LQeue: 0 @Time: "))) << lines.last().toStdString();
  EXPECT_TRUE(lines.last().contains(QStringLiteral("Offset: 0:00:00.002 Values=[0, 1]  7.0000000  0.0000000")))
      << lines.last().toStdString();
}

TEST_F(InteractivityFixture, TheServerForwardsRequestsAndSendsTheResultingValues) {
  // Fault: a client missed a request the server applied, or got it without the start-sync offset.
  Lan.ServerEnabled = true;
  Lan.SyncOffsetMS = 40;
  auto set = NewSet(2, ivct_Object_Position, 12);
  TQMT_InteractivityInput r = Request(S, 7, ivctAdd, 0, -1, -2, -1, 2);
  set->AValue0()[0] = 0.5f;  // fade-in seconds from the settings
  EXPECT_TRUE(set->UpdateInput(r));
  ASSERT_EQ(Lan.Requests.size(), 1u);
  EXPECT_EQ(Lan.Requests[0].Destination, ivct_Object_Position);
  EXPECT_EQ(Lan.Requests[0].Address, 12);
  EXPECT_EQ(Lan.Requests[0].Request.OffsetTime, 400'000);
  EXPECT_EQ(Lan.Requests[0].Request.FadeInTime, 5'000'000) << "times go out resolved";
  EXPECT_EQ(Lan.Requests[0].Request.ExistsTime, 10'000);
  ASSERT_EQ(Lan.Corrections.size(), 1u);
  EXPECT_TRUE(Lan.Corrections[0].startsWith(QStringLiteral("^IA_InputLiveCorrectionData=2;12;1000000;400000;2;7;")));
  // A server whose own client is connected to it does not send.
  Lan.ConnectedToLocalServer = true;
  auto other = NewSet(1, ivct_Object_A, 1);
  EXPECT_FALSE(other->UpdateInput(Request(S, 1)));
  EXPECT_EQ(Lan.Requests.size(), 1u);
}

TEST_F(InteractivityFixture, ASlaveClientDelaysItsRequestsByTheClientDelay) {
  Lan.SlaveMode = true;
  Lan.ClientDelay = 300;
  auto set = NewSet(1);
  set->UpdateInput(Request(S, 7));
  float v = 5;
  int64_t at = S + 299;
  set->Calculate(&v, 1, &at, true);
  EXPECT_FLOAT_EQ(v, 5);
  at = S + 300;
  set->Calculate(&v, 1, &at, true);
  EXPECT_FLOAT_EQ(v, 7);
}

struct CorrectionCase {
  const char* name;
  int64_t start;  // relative to the update time of the value
  bool applied;
  int32_t left;  // corrections still queued
  const char* logged;
};
class LiveCorrection : public InteractivityFixture, public testing::WithParamInterface<CorrectionCase> {};

TEST_P(LiveCorrection, AppliesOnlyAtTheExactStartTime) {
  // Fault: a correction of another request changed the values, or a stale one stayed queued.
  const CorrectionCase& k = GetParam();
  auto set = NewSet(1);
  set->UpdateInput(Request(S, 7));
  float v = 5;
  int64_t at = S;
  set->Calculate(&v, 1, &at, true);  // the fresh start takes its begin value here
  set->UpdateInputLiveCorrection(S + k.start, 0, {9}, {8}, {2}, {1});
  v = 5;
  at = S + 10;
  set->Calculate(&v, 1, &at, true);
  const TQMT_InteractivityValueData d = set->ValueData(0);
  EXPECT_FLOAT_EQ(d.FValue_Soll, k.applied ? 9 : 7);
  EXPECT_FLOAT_EQ(d.FValue_Begin, k.applied ? 1 : 5);
  EXPECT_FLOAT_EQ(d.FSpeed_Begin, k.applied ? 2 : 0);
  EXPECT_FLOAT_EQ(v, k.applied ? 9 : 7);
  EXPECT_EQ(set->LiveCorrectionQueueCount(), k.left);
  if (*k.logged != 0) {
    EXPECT_TRUE(Log.Contains(QString::fromLatin1(k.logged)));
  }
}

INSTANTIATE_TEST_SUITE_P(Corrections, LiveCorrection,
                         testing::Values(CorrectionCase{"Exact", 0, true, 0, "Found CORRECT: 1000000"},
                                         CorrectionCase{"Older", -5, false, 0, "Found !WRONG!: 999995"},
                                         CorrectionCase{"Future", 1000, false, 1, ""}),
                         [](const testing::TestParamInfo<CorrectionCase>& info) { return std::string(info.param.name); });

// ---- through the fade calculator ----

class TOneValueCommand : public TCustomSubTrackFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  int32_t Num_Values() const override { return 1; }
  float MinValue(int32_t) const override { return -100.0f; }
  float MaxValue(int32_t) const override { return 100.0f; }
};
class TOneValueClassInfo
    : public TFadeValuesCommandClassInfoOf<TOneValueCommand, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf::TFadeValuesCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 951; }
  TCustomCommandClass CommandClass() const override { return this; }
};
TCustomCommandClass TOneValueCommand::StaticClass() {
  static const TOneValueClassInfo info(QStringLiteral("TOneValueCommand"),
                                       TCustomSubTrackFadeValuesCommand::StaticClass());
  return &info;
}

class FadeWithInteractivity : public lvtest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    Now() = 0;
    SetInteractivityClock(&FakeClock);
  }
  void TearDown() override {
    SetInteractivityClock(nullptr);
    StoreFixture::TearDown();
  }
};

TEST_F(FadeWithInteractivity, AnActiveSetAddsToTheFadedValueAndMarksItChanged) {
  // Fault: the interactive values were lost behind the command values or the group was not
  // marked as changed, so the device kept its old picture.
  Make<TOneValueCommand>(0, 0, 0)->SetValue(0, 3.0f);
  TCommandList* list = ListOf(TOneValueCommand::StaticClass(), 0);
  TQMT_InteractivityValueClass set(1, 0, ivct_Object_A);
  set.AValue0()[4] = 1;  // limits off
  set.UpdateInput(Request(S, 2, ivctAdd));
  Now() = S;
  float v = 0;
  const float d = 0;
  bool changed = false;
  CalcSubTrackFadeValueAt(list, 10'000'000, &v, &d, 1, 0, &changed, nullptr, &set);
  EXPECT_FLOAT_EQ(v, 5.0f);
  EXPECT_TRUE(changed);
  // Without a request the command's value stands alone.
  TQMT_InteractivityValueClass idle(1, 0, ivct_Object_A);
  changed = false;
  CalcSubTrackFadeValueAt(list, 10'000'000, &v, &d, 1, 0, &changed, nullptr, &idle);
  EXPECT_FLOAT_EQ(v, 3.0f);
}

}  // namespace
