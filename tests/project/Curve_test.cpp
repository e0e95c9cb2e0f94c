// Curve files: a wrong file layout or lookup gives wrong fades; a bad file must give a
// logged error and a neutral curve, never a crash.

#include "common/TestEnv.h"
#include "core/Datei_Stream.h"
#include "project/Curve_Manager.h"

#include <QDataStream>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Builds the file image by hand: a 32-bit character count, the header as 16-bit units, a 32-bit
// zero, then the values, all little-endian. A 23-character header takes 4 + 46 + 4 = 54 bytes,
// which is why the tests expect the first value at byte 54. With no values the result is just that
// prefix.
QByteArray CurveBytes(const QString& Header, const std::vector<int32_t>& Values) {
  QByteArray b;
  QDataStream s(&b, QIODevice::WriteOnly);
  s.setByteOrder(QDataStream::LittleEndian);
  s << int32_t(Header.size());
  for (QChar c : Header) s << uint16_t(c.unicode());
  s << int32_t(0);
  for (int32_t v : Values) s << v;
  return b;
}

class RecordingHooks : public ICurveManagerHooks {
 public:
  void ShowMessage(const QString& Text, const QString& Caption, int32_t TimeOut) override {
    // Joins the three arguments so that one string comparison checks text, caption and timeout
    // together.
    Messages.push_back(Text + "|" + Caption + "|" + QString::number(TimeOut));
  }
  void EditorOpenSheet(TCurve* C) override { Opened.push_back(C); }
  // Records each question before choosing a reply, so tests can count questions whatever the
  // outcome. Found is used only when the caller permits searching; otherwise Answer is returned,
  // and leaving it unset plays the user cancelling.
  QString AskMissingFile(const QString& F, bool SearchTheFile) override {
    Asked.push_back(F);
    // The search paths' answer: a namesake that exists somewhere else.
    if (SearchTheFile && !Found.isEmpty()) return Found;
    return Answer;
  }
  QStringList Messages;
  std::vector<TCurve*> Opened;
  QStringList Asked;
  QString Answer, Found;
};

class Curve : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = lvtest::NewTempDir("curve");
    SetCurveManagerHooks(&Hooks);
  }
  void TearDown() override {
    // The manager goes first, while the hooks it may call are still registered. The registration
    // must then be cleared, because it points at a member that dies with the fixture.
    Manager.reset();
    SetCurveManagerHooks(nullptr);
  }
  // The raw pointer is never deleted by a test; the curve is tied to the manager passed in. Tests
  // that reset the manager early do not touch the pointer afterwards.
  TCurve* NewCurve(const QString& Name) { return new TCurve(Manager.get(), Dir + "/" + Name); }
  TCurve* CurveFromBytes(const QString& Name, const QByteArray& Bytes) {
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns a pointer.
    EXPECT_TRUE(lvtest::WriteFile(Dir + "/" + Name, Bytes));
    return NewCurve(Name);
  }

  QString Dir;
  RecordingHooks Hooks;
  std::unique_ptr<TGlobalCurveManager> Manager = std::make_unique<TGlobalCurveManager>();
};

TEST_F(Curve, NewCurveHasTheStandardRampAndTheExactFileLayout) {
  TCurve* c = NewCurve("ramp.CRV");
  ASSERT_FALSE(c->IsReadOnly());
  EXPECT_EQ(c->NumValues(), 101);
  EXPECT_EQ(c->DataOffset, 54);
  EXPECT_EQ(c->GetValueAtPosition(0), 0);
  // Halfway up the ramp is 2147483647 / 2 = 1073741823.5, stored rounded to 1073741824.
  EXPECT_EQ(c->GetValueAtPosition(50), 1073741824);
  EXPECT_EQ(c->GetValueAtPosition(100), 2147483647);
  Manager.reset();  // closes the file
  const QByteArray b = lvtest::ReadFile(Dir + "/ramp.CRV");
  // 54 bytes before the data plus 101 values of 4 bytes: 54 + 404 = 458.
  ASSERT_EQ(b.size(), 458);
  std::vector<int32_t> values(101);
  // Copies bytes instead of casting the pointer, because offset 54 is not a multiple of 4. The
  // values are taken in the host's byte order, so the check presumes a little-endian host.
  for (int i = 0; i < 101; ++i) memcpy(&values[i], b.constData() + 54 + 4 * i, 4);
  EXPECT_EQ(b.left(54), CurveBytes("ORV-Caldrix2-Curve-file", {}));
  EXPECT_EQ(values[50], 1073741824);
}

TEST_F(Curve, ExistingFileIsReadFromByte54) {
  // The header differs from the usual one in letter case only, so this also pins down that the
  // header comparison ignores case.
  TCurve* c = CurveFromBytes("v.crv", CurveBytes("orv-caldrix2-CURVE-file", {7, -1073741824, 2147483647}));
  EXPECT_EQ(c->NumValues(), 3);
  EXPECT_EQ(c->Version, 0);
  EXPECT_EQ(c->GetValueAtPosition(0), 7);
  EXPECT_EQ(c->GetValueAtPosition(1), -1073741824);
  // Out-of-range positions clamp to the first and the last value.
  EXPECT_EQ(c->GetValueAtPosition(-5), 7);
  EXPECT_EQ(c->GetValueAtPosition(99), 2147483647);
  // Negative values give negative factors, the interpolated lookup clamps them to 0.
  EXPECT_DOUBLE_EQ(c->GetFaktorAtFaktorPos(1.0 / 3.0), -0.5000000002328306);
  EXPECT_DOUBLE_EQ(c->GetSplineFaktorAtFaktorPos(1.0 / 3.0), 0.0);
  EXPECT_TRUE(Hooks.Messages.isEmpty());
}

TEST_F(Curve, LookupsByNearestValueAndInterpolation) {
  TCurve* c = NewCurve("l.CRV");
  const double one = 2147483647.0;
  EXPECT_DOUBLE_EQ(c->GetFaktorAtFaktorPos(0.004), 0.0);
  EXPECT_DOUBLE_EQ(c->GetSplineFaktorAtFaktorPos(1.0), 1.0);
  EXPECT_DOUBLE_EQ(c->GetSplineFaktorAtFaktorPos(7.0), 1.0);
  EXPECT_DOUBLE_EQ(c->GetSplineFaktorAtFaktorPos(-3.0), 0.0);
  // The interpolated lookup scales by the number of values, not by the last index: 0.5 x 101 =
  // 50.5, midway between values 50 and 51.
  const double mean = (c->GetValueAtPosition(50) / one + c->GetValueAtPosition(51) / one) / 2.0;
  EXPECT_NEAR(c->GetSplineFaktorAtFaktorPos(0.5), mean, 1e-12);
}

TEST_F(Curve, PastTheLastIndexTheLastValueHolds) {
  // A falling curve must not climb back toward full level over its last step.
  TCurve* c = CurveFromBytes("fall.CRV", CurveBytes("ORV-Caldrix2-Curve-file", {2147483647, 0}));
  // 0.25 x 2 values = index 0.5, halfway between full level and 0. At 0.75 the index is 1.5,
  // beyond the last index 1, so the last value is held.
  EXPECT_DOUBLE_EQ(c->GetSplineFaktorAtFaktorPos(0.25), 0.5);
  EXPECT_DOUBLE_EQ(c->GetSplineFaktorAtFaktorPos(0.75), 0.0);
  EXPECT_DOUBLE_EQ(c->GetSplineFaktorAtFaktorPos(1.0), 0.0);
  TCurve* one = CurveFromBytes("one.CRV", CurveBytes("ORV-Caldrix2-Curve-file", {1073741824}));
  // A single value has no neighbour to interpolate with. The tolerance is needed because
  // 1073741824 / 2147483647 is about 2.3e-10 above 0.5.
  EXPECT_NEAR(one->GetSplineFaktorAtFaktorPos(0.5), 0.5, 1e-9);
  EXPECT_NEAR(one->GetSplineFaktorAtFaktorPos(1.0), 0.5, 1e-9);
}

TEST_F(Curve, WritesAppendOnlyAtTheEndAndNotifyTheCountChange) {
  TCurve* c = NewCurve("w.CRV");
  int changes = 0;
  c->SetOnNumValuesChanged([&](TCurve*) { ++changes; });
  c->SetValueAtPosititon(102, 5);  // n + 1: refused
  EXPECT_EQ(c->NumValues(), 101);
  // With 101 values the indexes run from 0 to 100, so 101 is the one position that extends the
  // curve; 102 would leave a gap. The single notification counted below also shows that the
  // refused write sent none.
  c->SetValueAtPosititon(101, 5);
  EXPECT_EQ(c->NumValues(), 102);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(c->GetValueAtPosition(101), 5);
  c->SetFaktorAtPosititon(3, 7.0);  // clamped to 1
  EXPECT_EQ(c->GetValueAtPosition(3), 2147483647);
  c->SetFaktorAtPosititon(3, -7.0);
  // Factors scale by 2147483647 in both directions, so the lower limit is -2147483647 and not the
  // smallest 32-bit value.
  EXPECT_EQ(c->GetValueAtPosition(3), -2147483647);
}

TEST_F(Curve, RampsWithEqualEnds) {
  TCurve* c = NewCurve("r.CRV");
  // With both ends at position 10 there is no span to divide by. The cosine ramp must not store
  // the start value 5 there, whereas the linear ramp does store it, and not the end value 9.
  c->BuildCosinus(10, 10, 5, 9);
  EXPECT_NE(c->GetValueAtPosition(10), 5);
  c->BuildLinear(10, 10, 5, 9);
  EXPECT_EQ(c->GetValueAtPosition(10), 5);
  c->BuildLinear(0, 4, 0, 9);  // 0, 2.25, 4.5, 6.75, 9 rounded half to even
  const int32_t expected[] = {0, 2, 4, 7, 9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c->GetValueAtPosition(i), expected[i]) << i;
}

// BuildMirror used to overflow 32-bit sums near the end of a curve with small values.
TEST_F(Curve, MirrorComputesIn64BitsAndClampsToTheValueRange) {
  TCurve* c = CurveFromBytes("m.CRV", CurveBytes(CurveFileKennung, {0, 0, 0, 0}));
  c->BuildMirror(2, 3);
  // a + b for positions 2 and 3 of 4 is 1.25 x 2147483647: beyond the signed range.
  EXPECT_EQ(c->GetValueAtPosition(2), 2147483647);
  // The clamp matters here: 1.25 x 2147483647 is about 2684354559, which would turn negative if
  // cut to 32 bits.
  EXPECT_EQ(c->GetValueAtPosition(3), 2147483647);
  TCurve* d = CurveFromBytes("m2.CRV", CurveBytes(CurveFileKennung, {0, 100, 200, 300}));
  d->BuildMirror(0, 1);  // a = 0, b = 536870912: value(0) = b - 100, value(1) = b - 0
  EXPECT_EQ(d->GetValueAtPosition(0), 536870812);
  // Both old values have to be read before either is written. Taking the already mirrored value(0)
  // would give 536870912 - 536870812 = 100 here.
  EXPECT_EQ(d->GetValueAtPosition(1), 536870912);
}

TEST_F(Curve, SmoothWithoutARangeChangesNothing) {
  TCurve* c = CurveFromBytes("s.CRV", CurveBytes(CurveFileKennung, {0, 100, 200, 300}));
  // An empty range (2 to 2) and a reversed one (3 to 1) must both leave every value alone.
  c->BuildSmooth(2, 2, 0, 0);
  c->BuildSmooth(3, 1, 0, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c->GetValueAtPosition(i), i * 100);
  c->BuildSmooth(0, 3, 0, 0);
  EXPECT_EQ(c->GetValueAtPosition(0), 0);
  EXPECT_NEAR(c->GetFaktorAtPosition(3), 300.0 / 2147483647.0, 1e-6);
}

struct BadCurveCase {
  const char* Name;
  QByteArray Bytes;
};

// The parameter is an index rather than the case itself, so the byte arrays are built on first use
// in BadCase and not while the tests are being registered at program start.
class BadCurve : public Curve, public ::testing::WithParamInterface<int> {};

const BadCurveCase& BadCase(int I) {
  // The truncated case announces 23 characters but holds only 8 of them. In the last case the
  // literal is split because the hex escape would otherwise swallow the letters after it as
  // further digits. The empty file shows that an existing file without content counts as bad,
  // unlike a missing one, which gets the ramp.
  static const BadCurveCase Cases[] = {
      {"other header", CurveBytes("Some-other-file-type-xx", {1, 2, 3})},
      {"empty file", QByteArray()},
      {"truncated header", CurveBytes(CurveFileKennung, {}).left(20)},
      {"huge count", QByteArray("\xff\xff\xff\x7f" "abcd", 8)},
  };
  return Cases[I];
}

TEST_P(BadCurve, GivesTheMessageOnceAndANeutralCurve) {
  TCurve* c = CurveFromBytes("bad.CRV", BadCase(GetParam()).Bytes);
  EXPECT_EQ(Hooks.Messages.size(), 1) << BadCase(GetParam()).Name;
  EXPECT_EQ(Hooks.Messages.value(0), "This file is not a curve-file|TCurve-error|20000");
  EXPECT_TRUE(c->IsReadOnly());
  EXPECT_EQ(c->DataStream, nullptr);
  EXPECT_EQ(c->GetValueAtPosition(0), 0);
  EXPECT_DOUBLE_EQ(c->GetSplineFaktorAtFaktorPos(0.5), 0.0);
  c->SetValueAtPosititon(0, 5);
  c->BuildLinear(0, 10, 0, 100);
  c->BuildMirror(0, 10);
  EXPECT_FALSE(c->CopyToFile(Dir + "/copy.CRV"));
  EXPECT_FALSE(QFile::exists(Dir + "/copy.CRV"));
  // Releases the file before the comparison, so that anything the refused writes had left pending
  // would show up in the bytes.
  Manager.reset();
  EXPECT_EQ(lvtest::ReadFile(Dir + "/bad.CRV"), BadCase(GetParam()).Bytes);  // left untouched
}
// The upper bound is exclusive and must follow the number of entries in BadCase, which indexes its
// array without a check.
INSTANTIATE_TEST_SUITE_P(Curve, BadCurve, ::testing::Range(0, 4));

TEST_F(Curve, ReadOnlyFileRefusesWrites) {
  ASSERT_TRUE(lvtest::WriteFile(Dir + "/ro.CRV", CurveBytes(CurveFileKennung, {1, 2})));
  QFile::setPermissions(Dir + "/ro.CRV", QFile::ReadOwner);
  TCurve* c = NewCurve("ro.CRV");
  // A read-only curve still has its stream, unlike a bad file, where IsReadOnly is also true but
  // DataStream is null.
  ASSERT_NE(c->DataStream, nullptr);
  if (!c->IsReadOnly()) GTEST_SKIP() << "running with rights that ignore file permissions";
  c->SetValueAtPosititon(0, 99);
  c->BuildLinear(0, 1, 50, 60);
  EXPECT_EQ(c->GetValueAtPosition(0), 1);
  EXPECT_EQ(c->NumValues(), 2);
}

TEST_F(Curve, CopyToFileCopiesAndKeepsTheCurveUsable) {
  TCurve* c = NewCurve("c.CRV");
  ASSERT_TRUE(lvtest::WriteFile(Dir + "/dest.CRV", "old"));
  EXPECT_FALSE(c->CopyToFile(Dir + "/dest.CRV"));
  // The old 3-byte content is replaced by the full 458 bytes even though the call returned false,
  // so false alone does not tell a caller that nothing was written.
  EXPECT_EQ(lvtest::ReadFile(Dir + "/dest.CRV").size(), 458);
  EXPECT_EQ(c->GetValueAtPosition(100), 2147483647);
}

TEST_F(Curve, ManagerFindsLoadsCreatesAndRefusesByName) {
  EXPECT_TRUE(Manager->IsMyFileType("x/A.cRv"));
  EXPECT_FALSE(Manager->IsMyFileType("A.crv.txt"));
  EXPECT_EQ(Manager->Get_Curve(""), nullptr);
  EXPECT_TRUE(Hooks.Asked.isEmpty());

  // A missing file asks the dialog with the .CRV name; cancelling gives none.
  EXPECT_EQ(Manager->Get_Curve(Dir + "/a.txt"), nullptr);
  // The given extension is replaced, not appended to, before the user is asked.
  EXPECT_EQ(Hooks.Asked.value(0), Dir + "/a.CRV");
  EXPECT_EQ(Manager->CurveCount(), 0);

  // Answering with a name of no file creates the curve there.
  Hooks.Answer = Dir + "/made.CRV";
  TCurve* made = Manager->Get_Curve(Dir + "/b");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->NumValues(), 101);
  EXPECT_EQ(Manager->Get_Curve(Dir + "/MADE.crv"), made);  // found again, ignoring case
  EXPECT_EQ(Manager->CurveCount(), 1);

  ASSERT_TRUE(lvtest::WriteFile(Dir + "/e.CRV", CurveBytes(CurveFileKennung, {4})));
  TCurve* e = Manager->Get_Curve(Dir + "/e.wav");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->NumValues(), 1);
  EXPECT_EQ(Manager->Curve(1), e);
  // One sheet per successful call: made, made again when it was already loaded, and e. The
  // cancelled request opened none.
  EXPECT_EQ(Hooks.Opened.size(), 3u);

  // A file spelt "low.crv" on disk is read, under its own spelling, without asking.
  ASSERT_TRUE(lvtest::WriteFile(Dir + "/low.crv", CurveBytes(CurveFileKennung, {7, 8})));
  // Earlier calls have asked already, so only a change in the count is meaningful.
  const qsizetype asked = Hooks.Asked.size();
  TCurve* low = Manager->Get_Curve(Dir + "/low");
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(Hooks.Asked.size(), asked);
  EXPECT_EQ(low->NumValues(), 2);
  EXPECT_EQ(low->CurveName(), Dir + "/low.crv");
}

// A lamp command naming a curve that moved still finds it in the search paths; a curve to be
// made at a chosen place is created there even when a namesake exists elsewhere.
TEST_F(Curve, AMissingCurveIsSearchedUnlessItIsToBeMadeWhereNamed) {
  const QString other = lvtest::NewTempDir("curve-moved");
  ASSERT_TRUE(lvtest::WriteFile(other + "/Fade1.CRV", CurveBytes(CurveFileKennung, {1, 2, 3})));
  Hooks.Found = other + "/Fade1.CRV";
  Hooks.Answer = Dir + "/Fade1.CRV";
  // Without the ramp a newly created curve has 0 values, which tells it apart from the namesake
  // with 3.
  Manager->InitializeNewCurves = false;
  TCurve* here = Manager->Get_Curve(Dir + "/Fade1.CRV", false);
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(here->CurveName(), Dir + "/Fade1.CRV");
  EXPECT_EQ(here->NumValues(), 0);

  // Uses a subfolder because Fade1.CRV in Dir exists by now and would be found without any search.
  TCurve* moved = Manager->Get_Curve(Dir + "/sub/Fade1.CRV");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->CurveName(), other + "/Fade1.CRV");
  EXPECT_EQ(moved->NumValues(), 3);
}

TEST_F(Curve, ImporterCanSwitchOffTheInitialRamp) {
  Manager->InitializeNewCurves = false;
  TCurve* c = NewCurve("empty.CRV");
  EXPECT_EQ(c->NumValues(), 0);
  // With no values there is no first or last one to clamp to, so both lookups must fall back to 0.
  EXPECT_EQ(c->GetValueAtPosition(0), 0);
  EXPECT_DOUBLE_EQ(c->GetSplineFaktorAtFaktorPos(0.5), 0.0);
}

}  // namespace
