// Fade values at a play position: interpolation kinds, tangents, curves, limits, the list
// calculation devices call, and the command's two stored forms.

#include "TimelineCommands_TestSupport.h"

#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "project/Curve_Manager.h"
#include "timeline/CustomSubTrack_Commands.h"

#include <cmath>

using namespace tltest;

namespace {

// Value 0 in -10..10 (default 0), value 1 in 0..1 (default 0.5).
class TTwoValuesCommand : public TCustomSubTrackFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  TTwoValuesCommand() = default;
  int32_t Num_Values() const override { return 2; }
  // The names also serve as keys in the section form: value 0 is stored as "A", its tangents as
  // "TP.A" and "TN.A".
  QString Value_Names(int32_t Index) const override {
    return Index == 0 ? QStringLiteral("A") : QStringLiteral("B");
  }
  // The two defaults differ, so a mix-up of the indexes shows up in the tests.
  float DefaultValue(int32_t Index) const override { return Index == 0 ? 0.0f : 0.5f; }
  float MinValue(int32_t Index) const override { return Index == 0 ? -10.0f : 0.0f; }
  float MaxValue(int32_t Index) const override { return Index == 0 ? 10.0f : 1.0f; }
};
class TTwoValuesClassInfo
    : public TFadeValuesCommandClassInfoOf<TTwoValuesCommand, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf::TFadeValuesCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 910; }
  TCustomCommandClass CommandClass() const override { return this; }
  // Lets commands at one address lie on separate channels, which the channel test needs.
  bool UsesChannels() const override { return true; }
  int32_t Num_Channels_MAX() const override { return 4; }
};
TCustomCommandClass TTwoValuesCommand::StaticClass() {
  static const TTwoValuesClassInfo info(QStringLiteral("TTwoValuesCommand"),
                                        TCustomSubTrackFadeValuesCommand::StaticClass());
  return &info;
}

// A rotation: whole turns start from 0.
class TTurnCommand : public TCustomSubTrackFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  TTurnCommand() = default;
  int32_t Num_Values() const override { return 1; }
  // The limits are wide enough that SetValue does not clamp the 36000 used in the whole-turn test.
  float MinValue(int32_t) const override { return -36000.0f; }
  float MaxValue(int32_t) const override { return 36000.0f; }
  // Makes a previous value of whole turns count as 0 when a fade starts from it; 36000 is such a
  // value.
  int32_t Mul100Modulo() const override { return 36000; }
};
class TTurnClassInfo
    : public TFadeValuesCommandClassInfoOf<TTurnCommand, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf::TFadeValuesCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 911; }
  TCustomCommandClass CommandClass() const override { return this; }
};
TCustomCommandClass TTurnCommand::StaticClass() {
  static const TTurnClassInfo info(QStringLiteral("TTurnCommand"),
                                   TCustomSubTrackFadeValuesCommand::StaticClass());
  return &info;
}

// A plain command: its list is no fade list.
class TPlainCommand;
class TPlainClassInfo : public TCommandClassInfoOf<TPlainCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 912; }
  TCustomCommandClass CommandClass() const override { return this; }
};
// Derives straight from TCustomCommand, so it has no fade values. The tests use it where a list or
// a previous command of the wrong kind must be coped with.
class TPlainCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TPlainClassInfo info(QStringLiteral("TPlainCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  TPlainCommand() = default;
};

// Adds a temporary folder and a curve manager to the store fixture. The manager is installed
// globally, because commands are given only a curve's name and find the curve through it.
class FadeFixture : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    Dir = lvtest::NewTempDir(QStringLiteral("fade"));
    Curves = std::make_unique<TGlobalCurveManager>();
    SetSubTrackCurveManager(Curves.get());
  }
  // The order matters: the store fixture is torn down while the curve manager still exists, as
  // commands may hold curves. Then the global pointer is cleared, and only after that is the
  // manager destroyed.
  void TearDown() override {
    StoreFixture::TearDown();
    SetSubTrackCurveManager(nullptr);
    Curves.reset();
  }
  // A value-0 command; tangents TP (incoming) and TN (outgoing).
  template <class T = TTwoValuesCommand>
  T* Point(int64_t Start, int64_t Dauer, float Value, int32_t Interpolation = 0, float TP = 0, float TN = 0) {
    // The leading 0 is the address. Value 1 is not touched and stays at its default of 0.5.
    T* c = Make<T>(0, Start, Dauer);
    c->SetValue(0, Value);
    c->SetInterpolation(Interpolation);
    c->SetValue_Tangent_Prev(0, TP);
    c->SetValue_Tangent_Next(0, TN);
    return c;
  }
  // A curve file running down from 1 to 0.
  QString FallingCurve() {
    const QString name = Dir + QStringLiteral("/fall.CRV");
    // No file is written: the curve is entered in the manager under this path, and SetCurveName
    // finds it there by name.
    auto* c = new TCurve(Curves.get(), name);
    c->BuildLinear(0, 100, CurveValueOne, 0);
    return name;
  }
  QString Dir;
  std::unique_ptr<TGlobalCurveManager> Curves;
};

// ---- values at a position ----------------------------------------------------------------
// Prev at 0 s holds P0 (outgoing tangent TN0), the command at 10 s fades to P1 over 10 s;
// an optional next command at 30 s holds Next. Evaluated at 10 s + T x 10 s.
struct FadeCase {
  // Only printed with a failure, so it may hold spaces and commas.
  const char* name;
  int32_t interpolation;
  float p0, tn0, p1, tp1;
  // Exponent on the elapsed part of the fade: with 2, half the time gives 0.5 * 0.5 = 0.25 of the
  // way.
  float factor;
  bool curve;
  bool withNext;
  // Read only when withNext is set.
  float next;
  // Part of the fade's duration, not seconds: 0 is its start, 1 its end, and 1.5 lies 5 s behind
  // the end.
  double t;
  float want;
};

class FadeValueAt : public FadeFixture, public testing::WithParamInterface<FadeCase> {};

TEST_P(FadeValueAt, FollowsInterpolationTangentsCurveAndLimits) {
  const FadeCase& k = GetParam();
  Point(0, 0, k.p0, 0, 0, k.tn0);
  TTwoValuesCommand* c = Point(10 * Sec, 10 * Sec, k.p1, k.interpolation, k.tp1, 0);
  c->SetInterpolationfactor(k.factor);
  if (k.curve) c->SetCurveName(FallingCurve());
  if (k.withNext) Point(30 * Sec, 0, k.next);
  // -99 lies outside the limits of both values, so an entry still holding it was certainly not
  // written.
  float values[2] = {-99, -99};
  const float defaults[2] = {0, 0.5f};
  // Rounded rather than cut off, so that a product just below a whole number does not land one
  // unit early.
  const int64_t at = 10 * Sec + static_cast<int64_t>(std::llround(k.t * 10 * Sec));
  // Also past the end of the fade the command remains the one in effect, as long as no later one
  // has started.
  EXPECT_EQ(CalcSubTrackFadeValueAt(ListOf(TTwoValuesCommand::StaticClass(), 0), at, values, defaults, 1, 0),
            c);
  EXPECT_NEAR(values[0], k.want, 0.02) << k.name;
  EXPECT_EQ(values[1], -99) << "only the asked range is written";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FadeValueAt,
    testing::Values(
        FadeCase{"linear, half way", 0, 0, 0, 4, 0, 1, false, false, 0, 0.5, 2.0f},
        FadeCase{"linear at the start is the previous value", 0, 1, 0, 4, 0, 1, false, false, 0, 0.0, 1.0f},
        FadeCase{"past the end is the own value", 0, 1, 0, 4, 0, 1, false, false, 0, 1.5, 4.0f},
        FadeCase{"factor 2 bends time", 0, 0, 0, 4, 0, 2, false, false, 0, 0.5, 1.0f},
        FadeCase{"factor 0 reads as 1", 0, 0, 0, 4, 0, 0, false, false, 0, 0.5, 2.0f},
        FadeCase{"hermite manual, flat tangents", 4, 0, 0, 4, 0, 1, false, false, 0, 0.25, 0.625f},
        FadeCase{"hermite manual, tangents of the line", 4, 0, 4, 4, 4, 1, false, false, 0, 0.25, 1.0f},
        FadeCase{"hermite auto prev next, next held", 1, 0, 0, 4, 0, 1, false, true, 4, 0.5, 2.25f},
        FadeCase{"hermite auto prev, manual flat next", 2, 0, 0, 4, 0, 1, false, false, 0, 0.5, 2.5f},
        FadeCase{"hermite auto next, manual flat prev", 3, 0, 0, 4, 0, 1, false, false, 0, 0.5, 1.5f},
        FadeCase{"overshoot is clamped to the maximum", 4, 0, 0, 10, -40, 1, false, false, 0, 0.75, 10.0f},
        FadeCase{"undershoot is clamped to the minimum", 4, 0, 0, -10, 40, 1, false, false, 0, 0.75, -10.0f},
        FadeCase{"a falling curve runs the fade backwards", 0, 0, 0, 4, 0, 1, true, false, 0, 0.25, 3.0f}));

// The list calculation works the fade out once for the whole group of values: each value must
// still be exactly what the command gives for it alone, with its own limits and neighbours.
TEST_F(FadeFixture, AGroupGivesEachValueAsTheCommandAlone) {
  struct Key {
    int64_t start, dauer;
    float a, b;
  };
  // The third key is the one examined. Two keys before it and one behind give it all the
  // neighbours the automatic tangents can ask for.
  const Key keys[] = {{0, 0, -3, 0.2f}, {10 * Sec, 10 * Sec, 6, 0.9f}, {20 * Sec, 10 * Sec, 9, 0.1f},
                      {40 * Sec, 0, -8, 0.7f}};
  const QString curve = FallingCurve();
  for (int32_t interpolation = 0; interpolation < FadeInterpolation_Count; ++interpolation)
    for (const bool withCurve : {false, true}) {
      // A fresh store for each round, otherwise the commands of the earlier rounds would stay in
      // the list as neighbours.
      Store = std::make_unique<TCommandListmanager>(nullptr, Owner());
      TTwoValuesCommand* faded = nullptr;
      for (const Key& k : keys) {
        auto* c = Make<TTwoValuesCommand>(0, k.start, k.dauer);
        c->SetValue(0, k.a);
        c->SetValue(1, k.b);
        // Only value 1 gets tangents, so a group calculation that used one value's tangents for
        // the other would differ.
        c->SetValue_Tangent_Prev(1, 3.0f);
        c->SetValue_Tangent_Next(1, -2.0f);
        c->SetInterpolation(interpolation);
        c->SetInterpolationfactor(1.5f);
        if (k.start == 20 * Sec) faded = c;
      }
      if (withCurve) faded->SetCurveName(curve);
      const TCustomSubTrackFadeValuesCommand* prev = nullptr;
      const TCustomSubTrackFadeValuesCommand* prevPrev = nullptr;
      const TCustomSubTrackFadeValuesCommand* next = nullptr;
      // Fills in the command before, the one before that and the one behind; CalcValueAt needs
      // them passed in, while the list calculation finds them itself.
      faded->Neighbours(prev, prevPrev, next);
      ASSERT_NE(prevPrev, nullptr);
      ASSERT_NE(next, nullptr);
      // The start, two positions inside the fade (0.3 and 0.7) and one 5 s past its end at 30 s.
      for (const int64_t at : {20 * Sec, 23 * Sec, 27 * Sec, 35 * Sec}) {
        SCOPED_TRACE(testing::Message() << "interpolation " << interpolation << (withCurve ? " with curve" : "")
                                        << " at " << at);
        float values[2] = {-99, -99};
        const float defaults[2] = {0, 0.5f};
        ASSERT_EQ(CalcSubTrackFadeValueAt(ListOf(TTwoValuesCommand::StaticClass(), 0), at, values,
                                          defaults, 2, 0),
                  faded);
        // Compared exactly, without a tolerance: both ways must give the very same float.
        for (int32_t i = 0; i < 2; ++i)
          EXPECT_EQ(values[i], faded->CalcValueAt(i, at, prev, prevPrev, next)) << "value " << i;
      }
    }
}

// Devices read a command's curve on their own threads: a swapped-out curve must not be freed
// under them while the command lives.
TEST_F(FadeFixture, ASwappedCurveStaysReferencedWhileTheCommandLives) {
  auto* c = Point(0, Sec, 1.0f);
  c->SetCurveName(FallingCurve());
  // Kept to be looked at after the swap; this is valid only because the command goes on holding
  // its reference.
  TCurve* first = c->Curve();
  ASSERT_NE(first, nullptr);
  const QString other = Dir + QStringLiteral("/other.CRV");
  new TCurve(Curves.get(), other);
  c->SetCurveName(other);
  EXPECT_NE(c->Curve(), first);
  // The remaining reference is the one the command keeps for the curve it no longer uses.
  EXPECT_EQ(first->ReferenceCount(), 1);
  // Going back to the first curve must reuse the kept reference; taking another on each swap would
  // let the count grow without end.
  c->SetCurveName(first->CurveName());
  EXPECT_EQ(c->Curve(), first);
  EXPECT_EQ(first->ReferenceCount(), 1) << "taken back, not referenced twice";
}

TEST_F(FadeFixture, WholeTurnsOfThePreviousValueStartFromZero) {
  Point<TTurnCommand>(0, 0, 36000.0f);
  Point<TTurnCommand>(10 * Sec, 10 * Sec, 90.0f);
  float v = 0;
  const float d = 0;
  // Half way through the fade: (0 + 90) / 2 = 45. Starting from the unreduced 36000 would give
  // 18045.
  ASSERT_NE(CalcSubTrackFadeValueAt(ListOf(TTurnCommand::StaticClass(), 0), 15 * Sec, &v, &d, 1, 0), nullptr);
  EXPECT_NEAR(v, 45.0f, 1e-3) << "from 0, not from 36000";
}

TEST_F(FadeFixture, ACommandWithoutAPreviousOneHoldsItsValue) {
  Point(10 * Sec, 10 * Sec, 4.0f);
  float v = 0;
  const float d = 0;
  // One tenth into the fade. A fade from the default 0 would give 0.4 here, but without a previous
  // command there is nothing to fade from.
  CalcSubTrackFadeValueAt(ListOf(TTwoValuesCommand::StaticClass(), 0), 11 * Sec, &v, &d, 1, 0);
  EXPECT_EQ(v, 4.0f);
}

// Guards against point lists (volume points) whose level steps at each point instead of moving
// from one point's level to the next between them.
TEST_F(FadeFixture, BetweenTwoPointsTheLevelMovesFromOneToTheNext) {
  // Duration 0 makes this a point. The point calculation moves towards the next point, the plain
  // one keeps 2 until 12 s.
  Point(2 * Sec, 0, 2.0f);
  Point(12 * Sec, 0, 6.0f);
  Point(20 * Sec, 5 * Sec, 0.0f);  // a command with a duration fades over its own
  TCommandList* list = ListOf(TTwoValuesCommand::StaticClass(), 0);
  const float d = -1;
  const struct {
    int64_t at;
    float points, plain;
  } cases[] = {
      {1 * Sec, -1, -1},  // before the first point: the default
      {2 * Sec, 2, 2},    {7 * Sec, 4, 2},    {12 * Sec, 6, 6},
      {16 * Sec, 6, 6},   // a point followed by a command with a duration holds
      {22 * Sec, 3.6f, 3.6f},
  };
  for (const auto& k : cases) {
    float v = 99, w = 99;
    // At 7 s, half way between the points, this gives 2 + 0.5 * (6 - 2) = 4, and the plain
    // calculation 2. At 22 s both follow the last command's own fade: 2 s of 5 s, so 6 - 0.4 * 6 =
    // 3.6.
    CalcSubTrackPointValueAt(list, k.at, &v, &d, 1, 0);
    CalcSubTrackFadeValueAt(list, k.at, &w, &d, 1, 0);
    EXPECT_NEAR(v, k.points, 1e-4) << k.at / Sec << " s";
    EXPECT_NEAR(w, k.plain, 1e-4) << k.at / Sec << " s";
  }
}

// ---- the list calculation -------------------------------------------------------------------

TEST_F(FadeFixture, DefaultsBeforeTheFirstCommandAndChangedOnlyWhenAValueMoves) {
  TTwoValuesCommand* c = Point(10 * Sec, 0, 3.0f);
  c->SetValue(1, 0.25f);
  TCommandList* list = ListOf(TTwoValuesCommand::StaticClass(), 0);
  // 7 is neither a default nor a command's value, so each write below can be seen.
  float values[2] = {7, 7};
  double values2[2] = {7, 7};
  const float defaults[2] = {1, 0.5f};
  bool changed = false;

  // Before the first command there is none to return, yet both arrays, float and double, are
  // filled with the defaults.
  EXPECT_EQ(CalcSubTrackFadeValueAt(list, 5 * Sec, values, defaults, 2, 0, &changed, values2), nullptr);
  EXPECT_EQ(values[0], 1.0f);
  EXPECT_EQ(values2[1], 0.5);
  // The flag stays false although the entry went from 7 to 1.
  EXPECT_FALSE(changed) << "defaults never report a change";

  EXPECT_EQ(CalcSubTrackFadeValueAt(list, 12 * Sec, values, defaults, 2, 0, &changed, values2), c);
  EXPECT_EQ(values[0], 3.0f);
  EXPECT_EQ(values2[1], 0.25);
  EXPECT_TRUE(changed);

  // Cleared by hand, so a true afterwards could only come from this call.
  changed = false;
  CalcSubTrackFadeValueAt(list, 13 * Sec, values, defaults, 2, 0, &changed, values2);
  EXPECT_FALSE(changed) << "same values again";
}

TEST_F(FadeFixture, OnlyTheIndexRangeFromTheFirstIndexIsWritten) {
  TTwoValuesCommand* c = Point(0, 0, 3.0f);
  c->SetValue(1, 0.75f);
  float values[2] = {-1, -1};
  const float defaults[2] = {0, 0};
  // One value from index 1 on. The index also counts in the output array: the result goes to
  // values[1], not to the front.
  CalcSubTrackFadeValueAt(ListOf(TTwoValuesCommand::StaticClass(), 0), Sec, values, defaults, 1, 1);
  EXPECT_EQ(values[0], -1);
  EXPECT_EQ(values[1], 0.75f);
}

TEST_F(FadeFixture, AChannelSeesOnlyItsOwnCommands) {
  TTwoValuesCommand* a = Make<TTwoValuesCommand>(0, 0, 0, 0);
  a->SetValue(0, 1);
  TTwoValuesCommand* b = Make<TTwoValuesCommand>(0, 5 * Sec, 0, 1);
  b->SetValue(0, 2);
  TCommandList* list = ListOf(TTwoValuesCommand::StaticClass(), 0);
  float v = 0;
  const float d = 0;
  // The last argument is the channel. On channel 0 the command a still holds at 9 s, although b on
  // channel 1 started later; -1 below takes all channels together, so there b wins.
  EXPECT_EQ(CalcSubTrackFadeValueAt(list, 9 * Sec, &v, &d, 1, 0, nullptr, nullptr, nullptr, 0), a);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(CalcSubTrackFadeValueAt(list, 9 * Sec, &v, &d, 1, 0, nullptr, nullptr, nullptr, -1), b);
  EXPECT_EQ(v, 2.0f);
}

struct ChangingInteractivity : ISubTrackInteractivityValue {
  bool Calculate(float* Values, int32_t N, int64_t, bool) override {
    for (int32_t i = 0; i < N; ++i) Values[i] += 1;
    return true;
  }
};

TEST_F(FadeFixture, InteractivityWorksOnTheWrittenValuesAndReportsAChange) {
  Point(0, 0, 3.0f);
  TCommandList* list = ListOf(TTwoValuesCommand::StaticClass(), 0);
  // Already the command's value, so the calculation itself changes nothing and the reported change
  // must come from the interactivity.
  float v = 3.0f;
  const float d = 0;
  bool changed = false;
  ChangingInteractivity inter;
  CalcSubTrackFadeValueAt(list, Sec, &v, &d, 1, 0, &changed, nullptr, &inter);
  EXPECT_EQ(v, 4.0f);
  EXPECT_TRUE(changed);
}

// A list of a class without fade values and a null list are treated alike: no command is returned,
// but the caller still gets the defaults instead of stale values.
TEST_F(FadeFixture, ListsThatCannotAnswerGiveNoneAndTheDefaults) {
  Make<TPlainCommand>(0, 0, 0);
  float v = 5;
  const float d = 2;
  EXPECT_EQ(CalcSubTrackFadeValueAt(ListOf(TPlainCommand::StaticClass(), 0), Sec, &v, &d, 1, 0), nullptr);
  EXPECT_EQ(v, 2.0f);
  v = 5;
  EXPECT_EQ(CalcSubTrackFadeValueAt(nullptr, Sec, &v, &d, 1, 0), nullptr);
  EXPECT_EQ(v, 2.0f);
}

// Asking for values beyond 500 used to end the program; a device must not take the show down.
TEST_F(FadeFixture, AnIndexRangeBeyondTheLimitIsRefusedAndLogged) {
  Point(0, 0, 3.0f);
  TLogCapture log;
  // Larger than the range asked for, so the test itself stays within its memory whatever the call
  // writes.
  std::vector<float> values(600, -1.0f);
  std::vector<float> defaults(600, 0.0f);
  TCommandList* list = ListOf(TTwoValuesCommand::StaticClass(), 0);
  // The limit applies to first index plus count: 499 + 3 = 502 is refused as a whole, including
  // index 499, which alone would be allowed.
  EXPECT_EQ(CalcSubTrackFadeValueAt(list, Sec, values.data(), defaults.data(), 3, 499), nullptr);
  EXPECT_EQ(values[499], -1.0f) << "nothing written";
  EXPECT_TRUE(log.Contains(QStringLiteral("Number of values greater than allowed (502)")));
  // Index 500 is the last one allowed.
  EXPECT_NE(CalcSubTrackFadeValueAt(list, Sec, values.data(), defaults.data(), 2, 499), nullptr);
  // The class has just two values, so index 500 reads as 0; the change from -1 shows that it was
  // written.
  EXPECT_EQ(values[500], 0.0f);
}

// ---- values, limits, reference data ---------------------------------------------------------

TEST_F(FadeFixture, NewCommandsHoldTheDefaultsAndSetValueClamps) {
  auto* c = Make<TTwoValuesCommand>(0, 0, 0);
  EXPECT_EQ(c->GetValue(1), 0.5f);
  EXPECT_TRUE(c->AllValuesAreDefault());
  EXPECT_EQ(c->Interpolationfactor(), 1.0f);
  c->SetValue(0, 50);
  EXPECT_EQ(c->GetValue(0), 10.0f);
  // Comparisons with NaN are false, so limits alone need not stop it; the value falls back to its
  // default instead.
  c->SetValue(1, NAN);
  EXPECT_EQ(c->GetValue(1), 0.5f) << "a NaN must not enter the fades";
  // Index 7 is beyond the two values: setting it has no effect, and reading it gives 0.
  c->SetValue(7, 1);
  EXPECT_EQ(c->GetValue(7), 0.0f);
  // A number that names no interpolation becomes linear.
  c->SetInterpolation(9);
  EXPECT_EQ(c->Interpolation(), FadeInterpolation_Linear);
  EXPECT_FALSE(c->AllValuesAreDefault());
}

TEST_F(FadeFixture, AddValueStopsAtTheDefaultForOneSelectedCommand) {
  auto* c = Make<TTwoValuesCommand>(0, 0, 0);
  // One step is 0.01: 0.1 + 3 * 0.01 = 0.13. The result is returned.
  EXPECT_NEAR(c->Add_Value(0.1f, 3, 0), 0.13f, 1e-6);
  c->SetSelected(true);
  // 0.02 - 0.05 would be -0.03, on the other side of the default, so the selected command stops at
  // 0. The next call would reach 10.04 and stops at the maximum.
  EXPECT_EQ(c->Add_Value(0.02f, -5, 0), 0.0f) << "crosses the default 0";
  EXPECT_EQ(c->Add_Value(9.99f, 5, 0), 10.0f);
}

TEST_F(FadeFixture, ReferenceDataTakesValuesOnlyFromTheSameClass) {
  auto* a = Point(0, 0, 3.0f, 4);
  a->SetInterpolationfactor(2);
  auto* b = Make<TTwoValuesCommand>(0, 10 * Sec, 0);
  auto* t = Make<TTurnCommand>(0, 0, 0);
  b->LoadReferenceDataFromCommand(a, false);
  EXPECT_EQ(b->GetValue(0), 3.0f);
  EXPECT_EQ(b->Interpolation(), 4);
  // Between different classes only the shape of the fade is taken over. Values are left alone, as
  // the same index may mean something else there.
  t->LoadReferenceDataFromCommand(a, false);
  EXPECT_EQ(t->Interpolation(), 4);
  EXPECT_EQ(t->GetValue(0), 0.0f);
}

// Index 5 is one past the last interpolation and must give an empty name rather than that of
// another kind.
TEST(FadeInterpolationNames, ShortAndLongForms) {
  EXPECT_EQ(FadeInterpolationName(0, false), QStringLiteral("Linear"));
  EXPECT_EQ(FadeInterpolationName(1, true), QStringLiteral("Hermite, Autosync tangents[prev next]"));
  EXPECT_EQ(FadeInterpolationName(4, false), QStringLiteral("Hermite [manual]"));
  EXPECT_EQ(FadeInterpolationName(5, false), QString());
}

TEST(InitNewSubTrackFadeValues, InterpolationFromTheModeOrThePreviousCommand) {
  // Created without a store, so no list owns the two commands and the test deletes them itself.
  auto* a = static_cast<TTwoValuesCommand*>(TTwoValuesCommand::StaticClass()->Create(nullptr));
  auto* b = static_cast<TTwoValuesCommand*>(TTwoValuesCommand::StaticClass()->Create(nullptr));
  a->FInterpolation = 3;
  InitNewSubTrackFadeValuesCommand(b, a, iviPrevCommand);
  EXPECT_EQ(b->Interpolation(), 3);
  InitNewSubTrackFadeValuesCommand(b, a, iviHermitePrevNext);
  EXPECT_EQ(b->Interpolation(), 1);
  // Without a previous command the mode has nothing to copy: the 1 set just before must go back to
  // linear, not stay.
  InitNewSubTrackFadeValuesCommand(b, nullptr, iviPrevCommand);
  EXPECT_EQ(b->Interpolation(), 0);
  delete a;
  delete b;
}

// ---- stored forms ---------------------------------------------------------------------------

TEST_F(FadeFixture, SectionFormKeepsEveryFieldAndNamesTheKeys) {
  // All numbers here are sums of powers of two, so they survive the way through text exactly and
  // can be compared without a tolerance.
  auto* a = Point(2 * Sec, Sec, -3.5f, 4, 0.25f, -0.75f);
  a->SetValue(1, 0.125f);
  a->SetInterpolationfactor(1.5f);
  const QString curve = FallingCurve();
  a->SetCurveName(curve);
  const QString path = Dir + QStringLiteral("/p.txt");
  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    a->WriteData(d, QStringLiteral("C"));
    // Ends writing before the file is read back below.
    d.ResetMode();
  }
  const QByteArray bytes = lvtest::ReadFile(path);
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  for (const char* key : {"Curve=", "Interpolation=4", "Interpolationfactor=1.5", "A=-3.5", "B=0.125",
                          "TP.A=0.25", "TN.A=-0.75"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(key))) << key;

  // Starts with the defaults, so each match below must come from the loaded section.
  auto* b = Make<TTwoValuesCommand>(0, 0, 0);
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  d.Version_Merker = 5.80;
  b->LoadData(d, QStringLiteral("C"));
  d.ResetMode();
  EXPECT_EQ(b->GetValue(0), -3.5f);
  EXPECT_EQ(b->GetValue(1), 0.125f);
  EXPECT_EQ(b->GetValue_Tangent_Prev(0), 0.25f);
  EXPECT_EQ(b->GetValue_Tangent_Next(0), -0.75f);
  EXPECT_EQ(b->Interpolation(), 4);
  EXPECT_EQ(b->Interpolationfactor(), 1.5f);
  EXPECT_EQ(b->CurveName(), curve);
  EXPECT_NE(b->Curve(), nullptr);
  QStringList used;
  // A command with a curve must name its file, so that whoever collects a project's files finds
  // it.
  EXPECT_TRUE(b->UsedFileNamesToStringList(used));
  EXPECT_EQ(used, QStringList{curve});
}

TEST_F(FadeFixture, DamagedSectionValuesReadAsDefaultsAndLinear) {
  const QString path = Dir + QStringLiteral("/bad.txt");
  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    // Written by hand instead of through WriteData, since a command would not accept 77 in the
    // first place. "B" is left out on purpose.
    d.WriteString(QStringLiteral("C"), QStringLiteral("Interpolation"), QStringLiteral("77"));
    d.WriteString(QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("1e9"));
    d.ResetMode();
  }
  // Must exist before LoadData, whose message it is to catch.
  TLogCapture log;
  auto* b = Make<TTwoValuesCommand>(0, 0, 0);
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  d.Version_Merker = 5.80;
  b->LoadData(d, QStringLiteral("C"));
  d.ResetMode();
  EXPECT_EQ(b->Interpolation(), 0);
  EXPECT_TRUE(log.Contains(QStringLiteral("unknown interpolation 77")));
  // The stored 1e9 is readable but out of range, so it is limited to 10 and not replaced by the
  // default.
  EXPECT_EQ(b->GetValue(0), 10.0f) << "clamped";
  EXPECT_EQ(b->GetValue(1), 0.5f) << "missing key reads as the default";
}

TEST_F(FadeFixture, BinaryRecordRoundTripsAndACutOffRecordKeepsTheDefaults) {
  auto* a = Point(2 * Sec, Sec, 6.0f, 2, 1.0f, 2.0f);
  a->SetInterpolationfactor(0.5f);
  const QString path = Dir + QStringLiteral("/b.bin");
  {
    TQMTFileStream f(path, fmCreate);
    a->BinaryWriteData(f);
  }
  auto* b = Make<TTwoValuesCommand>(0, 0, 0);
  {
    TQMTFileStream f(path, fmOpenRead);
    b->BinaryReadData(f);
  }
  EXPECT_EQ(b->GetValue(0), 6.0f);
  EXPECT_EQ(b->GetValue_Tangent_Next(0), 2.0f);
  EXPECT_EQ(b->Interpolation(), 2);
  EXPECT_EQ(b->Interpolationfactor(), 0.5f);

  QByteArray bytes = lvtest::ReadFile(path);
  // Takes off the end of the record, so its values can no longer be read in full.
  bytes.chop(20);
  const QString cut = Dir + QStringLiteral("/cut.bin");
  ASSERT_TRUE(lvtest::WriteFile(cut, bytes));
  // A new command, so that its defaults cannot be confused with values loaded earlier.
  auto* c = Make<TTwoValuesCommand>(0, 5 * Sec, 0);
  TQMTFileStream f(cut, fmOpenRead);
  c->BinaryReadData(f);
  EXPECT_EQ(c->GetValue(0), 0.0f) << "values of a cut-off record are not half read";
  EXPECT_EQ(c->GetValue(1), 0.5f);
}

// A command the operator inserts: the interpolation mode of the main window shapes it.
struct TNewInterpolationCase {
  // Becomes the end of the test's name through the function given to the instantiation, so it must
  // be unique and free of spaces and punctuation.
  const char* Name;
  TInsertValuesInterpolationMode Mode;
  // Chooses which previous command is handed over: the fade command or the plain one.
  bool PrevIsFade;
  int32_t Want;
};
class NewFadeInterpolation : public FadeFixture, public testing::WithParamInterface<TNewInterpolationCase> {};

TEST_P(NewFadeInterpolation, TakesThePreviousCommandsOrTheModesInterpolation) {
  TTwoValuesCommand* prev = Point(0, 10'000'000, 0.5f, FadeInterpolation_HermiteNext);
  TPlainCommand* plain = Make<TPlainCommand>(0, 0, 10'000'000);
  // Starts as HermitePrev, which neither the previous command nor any tested mode would set, so
  // keeping it proves that nothing was changed.
  TTwoValuesCommand* made = Point(20'000'000, 10'000'000, 1.0f, FadeInterpolation_HermitePrev);
  // The cast gives both branches of the choice the common type TCustomCommand*.
  InitNewFadeValuesCommand(made, GetParam().PrevIsFade ? static_cast<TCustomCommand*>(prev) : plain, GetParam().Mode);
  EXPECT_EQ(made->Interpolation(), GetParam().Want);
  InitNewFadeValuesCommand(plain, prev, GetParam().Mode);  // not a fade command: left alone
}

// Two cases expect the command's own interpolation to stay: a previous command that is no fade has
// nothing to copy, and iviMAXVAL is not a mode to choose.
INSTANTIATE_TEST_SUITE_P(
    Modes, NewFadeInterpolation,
    testing::Values(TNewInterpolationCase{"PrevCommand", iviPrevCommand, true, FadeInterpolation_HermiteNext},
                    TNewInterpolationCase{"PrevCommandNotAFade", iviPrevCommand, false, FadeInterpolation_HermitePrev},
                    TNewInterpolationCase{"Linear", iviLinear, true, FadeInterpolation_Linear},
                    TNewInterpolationCase{"HermitePrevNext", iviHermitePrevNext, true, FadeInterpolation_HermitePrevNext},
                    TNewInterpolationCase{"HermiteManual", iviHermiteManual, true, FadeInterpolation_HermiteManual},
                    TNewInterpolationCase{"OutOfRange", iviMAXVAL, true, FadeInterpolation_HermitePrev}),
    [](const testing::TestParamInfo<TNewInterpolationCase>& I) { return std::string(I.param.Name); });

}  // namespace
