// The visual command base: kind answers, rotation step, set-parameters duration, the search
// for the load-object command a command refers to, drag bounds and older-file conversions.

#include "VisualTracksTestSupport.h"

#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt_Hooks.h"

#include <cmath>

using namespace vttest;

namespace {

struct TKindRow {
  const char* Name;
  std::function<TLumaVISOCustomFadeValuesCommand*(lvtest::StoreFixture&)> Make;
  const char* Names[4];
  float Default, Min, Max;
};

class KindBases : public VisualStore {};

TEST_F(KindBases, AnswerTheirValueDescriptions) {
  auto* color = Make<TObjectColor>(1, 0, Sec);
  auto* pos = Make<TObjectPosition>(1, 0, Sec);
  auto* scale = Make<TModifierScale>(1, 0, Sec);
  auto* rot = Make<TObjectRotation>(1, 0, Sec);
  // The three-axis kinds name just X, Y and Z, so index 3 answers the generic "Value_3". The loop
  // over 0 to 3 therefore also covers an index beyond the named axes, while colour uses all four
  // names.
  struct {
    TLumaVISOCustomFadeValuesCommand* C;
    QStringList Names;
    float Default, Min, Max;
  } rows[] = {
      {color, {"Red", "Green", "Blue", "Alpha"}, 0.0f, 0.0f, 1.0f},
      {pos, {"X", "Y", "Z", "Value_3"}, 0.0f, -3.4e38f, 3.4e38f},
      {scale, {"X", "Y", "Z", "Value_3"}, 1.0f, -3.4e38f, 3.4e38f},
      {rot, {"X", "Y", "Z", "Value_3"}, 0.0f, -36000.0f, 36000.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.C->ClassType()->ClassName().toStdString());
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(r.C->Value_Names(i), r.Names[i]);
    // Default and limits are compared at index 0 only; the names are the one answer checked for
    // all four indexes.
    EXPECT_EQ(r.C->DefaultValue(0), r.Default);
    EXPECT_EQ(r.C->GetValue(0), r.Default) << "a new command holds the defaults";
    EXPECT_EQ(r.C->MinValue(0), r.Min);
    EXPECT_EQ(r.C->MaxValue(0), r.Max);
    EXPECT_EQ(r.C->AnfasserMode(), amUpDown);
    EXPECT_EQ(r.C->ClassType()->CommandSpurTypInfo(), QStringLiteral("lumaVISO-track"));
    EXPECT_EQ(r.C->ClassType()->MAXAddress(), 299);
  }
  // The limits are the literal 3.4e38, slightly below the largest float of about 3.4028e38.
  // Replacing one by the other would break the position and scale rows above.
  EXPECT_NE(3.4e38f, std::numeric_limits<float>::max()) << "not the largest single";
  EXPECT_EQ(rot->Mul100Modulo(), 36000);
  EXPECT_EQ(rot->AddValue(0), 1.0f);
  EXPECT_TRUE(color->Simulated());
  // A value beyond the limit is stored as the limit itself, neither refused nor wrapped round:
  // 40000 becomes 36000.
  rot->SetValue(0, 40000.0f);
  EXPECT_EQ(rot->GetValue(0), 36000.0f);
}

TEST_F(KindBases, RotationStepLandsOnTheDefaultOnlyForASingleSelection) {
  auto* a = Make<TObjectRotation>(1, 0, Sec);
  auto* b = Make<TObjectRotation>(1, 2 * Sec, Sec);
  Edit([&] { a->SetSelected(true); });
  // A step of -1 from 0.6 would reach -0.4 and pass the default 0, so with one command selected
  // the result stops at exactly 0. From 5.0 the step ends at 4.0 without passing the default and
  // is applied in full.
  EXPECT_EQ(a->Add_Value(0.6f, -1, 0), 0.0f);
  EXPECT_EQ(a->Add_Value(5.0f, -1, 0), 4.0f);
  // The next expectations need a and b selected together. Then the step no longer stops at the
  // default and 0.6 - 1 gives the plain -0.4, compared with a tolerance because 0.6 has no exact
  // float form.
  Store->MultiSelect = true;
  Edit([&] { b->SetSelected(true); });
  EXPECT_NEAR(a->Add_Value(0.6f, -1, 0), -0.4f, 1e-6);
  EXPECT_EQ(a->Add_Value(0.6f, -1, 7), 0.6f) << "an invalid index changes nothing";
}

TEST_F(KindBases, SetParametersCommandsHaveNoDuration) {
  // A duration is offered twice, here on creation and again through SetDauer, and both times it
  // has to be dropped in favour of 0.
  auto* s = Make<TSetCommand>(1, Sec, 5 * Sec);
  EXPECT_EQ(s->Dauer(), 0);
  s->SetDauer(5 * Sec);
  EXPECT_EQ(s->Dauer(), 0);
  EXPECT_TRUE(s->ClassType()->Dauer_IsFixed());
  // The compatible class is the common base of the set-parameters commands, not TSetCommand
  // itself.
  EXPECT_EQ(s->ClassType()->CompatibleParamsCommandClass(), TLumaVISOCustomSetParametersCommand::StaticClass());
  EXPECT_TRUE(s->AllValuesAreDefault());
}

// ---- reference search -----------------------------------------------------------------------

class ReferenceSearch : public VisualStore {
 protected:
  // An Address of -1 stands for "no link" and searches at the command's own address. Search turns
  // on the outward search over other addresses, and HasData asks for an object with visible data.
  // Every call also checks that the returned flag agrees with the pointer, so the tests need to
  // look at the pointer only.
  TLumaVISOObjectLoadObjectCommand* Find(TLumaVISOCustomFadeValuesCommand* C, int32_t Address, bool Search = false,
                                         bool HasData = false) {
    TLumaVISOObjectLoadObjectCommand* found = nullptr;
    const bool ok = C->FindReferenceLoadObjectCommand(found, Address, Search, HasData, 0, 0);
    EXPECT_EQ(ok, found != nullptr);
    return found;
  }
};

TEST_F(ReferenceSearch, FindsTheObjectTheFadeBelongsTo) {
  auto* L = Object(5, 10 * Sec, 10 * Sec);
  // The object starts at 10 s and reaches back 3 s for its preload. The rows at 8 s and 5 s lie on
  // either side of this 7 s mark, so the test stops here if the preload differs.
  ASSERT_EQ(L->MinPosition(), 7 * Sec);
  // The object is responsible from 7 s to 10 ms past its end at 20 s. The fade at 8 s is over by 9
  // s, before the object itself starts, and still belongs to it: reaching the preload is enough.
  struct {
    int64_t Start, Dauer;
    bool Found;
  } rows[] = {
      {12 * Sec, Sec, true},
      {8 * Sec, Sec, true},                // within the preload
      {20 * Sec + 5 * MS, Sec, true},      // up to 10 ms after its end
      {20 * Sec + 20 * MS, Sec, false},
      {5 * Sec, Sec, false},               // before its earliest position
  };
  for (const auto& r : rows) {
    auto* f = Make<TObjectPosition>(5, r.Start, r.Dauer);
    EXPECT_EQ(Find(f, -1) == L, r.Found) << r.Start;
  }
}

TEST_F(ReferenceSearch, LinksAndTwoObjects) {
  // L1 covers 10 to 20 s and L2 25 to 35 s. With a preload of 3 s L2 reaches back to 22 s, so the
  // fade from 18 to 23 s touches both and gets no answer, although it ends before L2 starts.
  auto* L1 = Object(5, 10 * Sec, 10 * Sec);
  auto* L2 = Object(5, 25 * Sec, 10 * Sec);
  Object(7, 10 * Sec, 10 * Sec);
  auto* inside = Make<TObjectPosition>(5, 12 * Sec, Sec);
  auto* across = Make<TObjectPosition>(5, 18 * Sec, 5 * Sec);
  EXPECT_EQ(Find(inside, -1), L1);
  EXPECT_EQ(Find(inside, 5), nullptr) << "a link of 0 names the own address explicitly";
  // The object at address 7 is not kept in a variable, so this checks merely that something was
  // found there.
  EXPECT_NE(Find(inside, 7), nullptr) << "a link to another address";
  EXPECT_EQ(Find(across, -1), nullptr) << "a fade over two objects has no reference";
  EXPECT_EQ(Find(Make<TObjectPosition>(5, 30 * Sec, Sec), -1), L2);
}

TEST_F(ReferenceSearch, OutwardSearchTriesTheLowerNeighbourFirst) {
  // Seen from address 5 the objects lie one below, one above and four above. The distance decides
  // first, and at equal distance the lower address wins.
  auto* below = Object(4, 10 * Sec, 10 * Sec);
  auto* above = Object(6, 10 * Sec, 10 * Sec);
  auto* far = Object(9, 10 * Sec, 10 * Sec);
  auto* f = Make<TObjectPosition>(5, 12 * Sec, Sec);
  EXPECT_EQ(Find(f, -1), nullptr);
  // The plain search just before found nothing. That empty answer must not be reused for the
  // outward search, which is a different question.
  EXPECT_EQ(Find(f, -1, true), below);
  // Deleting the object has to outdate the answer remembered by the last search, otherwise the
  // next call would return a deleted command.
  Edit([&] { below->DeleteCommand(); });
  EXPECT_EQ(Find(f, -1, true), above);
  Edit([&] { above->DeleteCommand(); });
  EXPECT_EQ(Find(f, -1, true), far);
  // From address 0 each step downwards leaves the track, so the search has to go on upwards past
  // eight empty addresses until it reaches 9.
  auto* edge = Make<TObjectPosition>(0, 12 * Sec, Sec);
  EXPECT_EQ(Find(edge, -1, true), far) << "addresses below 0 are skipped";
}

TEST_F(ReferenceSearch, CachedAnswerHoldsUntilTheStoreChanges) {
  auto* L = Object(5, 10 * Sec, 10 * Sec);  // no picture: no visible data
  auto* f = Make<TObjectPosition>(5, 12 * Sec, Sec);
  // The first search runs without the data check and stores L together with the store's change
  // tag. As long as the two tags are equal no new search is made, which is why the later call with
  // the data check still gets L. After the tag moves on, the check rejects L, and that empty
  // answer is remembered in the same way.
  EXPECT_EQ(Find(f, -1, false, false), L);
  EXPECT_EQ(f->FReferenceLoadObjectCommand_ParentCommandListManager_LastChangeTag, Store->LastChangedTag());
  EXPECT_EQ(Find(f, -1, false, true), L) << "the cache answers whatever the data check";
  Store->IncLastChangedTag();
  EXPECT_EQ(Find(f, -1, false, true), nullptr) << "a new tag searches again";
  EXPECT_EQ(Find(f, -1, false, false), nullptr) << "and caches the new answer";
}

TEST_F(ReferenceSearch, FindsTheCommandBelowAnObject) {
  auto* L = Object(5, 10 * Sec, 10 * Sec);
  // This fade ends at 3 s, long before the object. The one from 9 to 14 s is running when the
  // object starts at 10 s and is the one expected, while f itself starts too late at 15 s.
  Make<TObjectPosition>(5, 2 * Sec, Sec);
  auto* inForce = Make<TObjectPosition>(5, 9 * Sec, 5 * Sec);
  auto* f = Make<TObjectPosition>(5, 15 * Sec, Sec);
  TCustomCommand* found = nullptr;
  EXPECT_TRUE(f->FindCommandBelowLoadObjectCommand(L, TObjectPosition::StaticClass(), found));
  EXPECT_EQ(found, inForce);
  // found still holds the previous hit here, so the null check afterwards proves that a failed
  // search clears the caller's pointer.
  EXPECT_FALSE(f->FindCommandBelowLoadObjectCommand(nullptr, TObjectPosition::StaticClass(), found));
  EXPECT_EQ(found, nullptr);
}

TEST_F(ReferenceSearch, VerticalDragOntoAnObjectOnlyWhenItMovesAlong) {
  auto* L = Object(6, 10 * Sec, 10 * Sec);
  auto* f = Make<TObjectPosition>(5, 12 * Sec, Sec);
  // The delta is corrected in place, so it is set again before each call. Moving from address 5 by
  // 1 would put the fade under the unselected object at 6, and the delta becomes 0. Once that
  // object is selected it moves too and the way is free.
  int32_t dy = 1;
  f->CheckMoveAddressDeltaY(dy, false);
  EXPECT_EQ(dy, 0);
  Edit([&] { L->SetSelected(true); });
  dy = 1;
  f->CheckMoveAddressDeltaY(dy, false);
  EXPECT_EQ(dy, 1);
  // 5 + 400 lies beyond the highest address 299, so the delta is cut to 299 - 5 = 294.
  dy = 400;
  f->CheckMoveAddressDeltaY(dy, false);
  EXPECT_EQ(dy, 294) << "kept within the track's addresses";
}

TEST_F(ReferenceSearch, DragsStopAtTheObjectsMarks) {
  Object(5, 10 * Sec, 10 * Sec);  // fade-in ends at 13 s, fade-out starts at 17 s, earliest 7 s
  // The marks at 7, 10, 13, 17 and 20 s divide the object's time into sections, and a fade is held
  // in the section it lies in. For the fade from 14 to 15 s that is 13 to 17 s.
  struct {
    int64_t Start, Dauer, Prev, Next;
  } rows[] = {
      {14 * Sec, Sec, 13 * Sec, 17 * Sec},
      {11 * Sec, Sec, 10 * Sec, 13 * Sec},
      {18 * Sec, Sec, 17 * Sec, 20 * Sec},
      {8 * Sec, Sec, 7 * Sec, 10 * Sec},
  };
  for (const auto& r : rows) {
    auto* f = Make<TObjectPosition>(5, r.Start, r.Dauer);
    TCommandCheckPositionData d;
    f->CalcCheckPositionData(d);
    EXPECT_EQ(d.PrevCommandMaxPos, r.Prev) << r.Start;
    EXPECT_EQ(d.NextCommandMinPos, r.Next) << r.Start;
    // Without this the fades of earlier rows would stay on address 5 as neighbours; each row is to
    // measure one fade against the object alone.
    Edit([&] { f->DeleteCommand(); });
  }
}

// ---- older files ----------------------------------------------------------------------------

class OlderFiles : public VisualStore {};

TEST_F(OlderFiles, ValuesAreConverted) {
  // This is about -2.0054. The old camera row adds it and 2 to the stored depth, so 1 is read back
  // as about 0.9946.
  const double defaultCameraZ = -0.5 / std::tan(14.0 * M_PI / 180.0);
  struct TRow {
    const char* What;
    // A factory and not a pointer, because each row needs two commands of the same class: one to
    // write the file and a fresh one to read it.
    std::function<TLumaVISOCustomFadeValuesCommand*()> New;
    double Version;
    std::vector<float> Stored, Expected;
  };
  // Scales are inverted up to version 4.00 and kept from 4.01 on: 4 becomes 0.25, and 0, which has
  // no inverse, becomes 1000000. The sign changes differ by class: modifier position turns X only,
  // light direction X and Y, object rotation all three axes.
  const TRow rows[] = {
      {"modifier scale", [&] { return Make<TModifierScale>(1, 0, Sec); }, 4.00, {0.0f, 4.0f}, {1000000.0f, 0.25f}},
      {"modifier scale new", [&] { return Make<TModifierScale>(1, 0, Sec); }, 4.01, {0.0f, 4.0f}, {0.0f, 4.0f}},
      {"modifier position", [&] { return Make<TModifierPosition>(1, 0, Sec); }, 3.9, {2.0f, 3.0f}, {-2.0f, 3.0f}},
      {"modifier rotation", [&] { return Make<TModifierRotation>(1, 0, Sec); }, 3.9, {30.0f}, {-30.0f}},
      {"mask rotation", [&] { return Make<TMaskRotation>(1, 0, Sec); }, 3.9, {30.0f}, {-30.0f}},
      {"light direction", [&] { return Make<TDuzevRotation>(1, 0, Sec); }, 3.9, {1, 2, 3}, {-1, -2, 3}},
      {"object rotation", [&] { return Make<TObjectRotation>(1, 0, Sec); }, 3.9, {1, 2, 3}, {-1, -2, -3}},
      {"camera old", [&] { return Make<TCameraPosition>(1, 0, Sec); }, 4.5, {0, 0, 1},
       {0, 0, static_cast<float>(1 + defaultCameraZ + 2)}},
      {"camera new", [&] { return Make<TCameraPosition>(1, 0, Sec); }, 4.97, {0, 0, 1}, {0, 0, 1}},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.What);
    TLumaVISOCustomFadeValuesCommand* a = r.New();
    // Writing FValue directly puts the stored numbers in place without the limits that SetValue
    // applies.
    for (size_t i = 0; i < r.Stored.size(); ++i) a->FValue[i] = r.Stored[i];
    const QString path = Write([&](TSectionItemDatei& d) { a->WriteData(d, QStringLiteral("C")); });
    TLumaVISOCustomFadeValuesCommand* b = r.New();
    // The file itself is always written by the present code; only the version handed to the reader
    // makes it count as an older one and selects the conversion.
    Read(path, r.Version, [&](TSectionItemDatei& d) { b->LoadData(d, QStringLiteral("C")); });
    for (size_t i = 0; i < r.Expected.size(); ++i) EXPECT_FLOAT_EQ(b->GetValue(int32_t(i)), r.Expected[i]) << i;
  }
}

}  // namespace

namespace {

// The project reader's conversions reach the commands through the installed project hook.
TEST_F(ReferenceSearch, ProjectHookAnswersForTheCommands) {
  IProjectVisualCommandsHook& hook = ProjectVisualCommandsHook();
  auto* L = Object(5, 10 * Sec, 10 * Sec);
  L->SetImageFile(0, QStringLiteral("a.png"));
  auto* M = Make<TLumaVISOModifierLoadObjectCommand>(5, 0, Sec);
  M->SetModifierImageFile(QStringLiteral("m.png"));
  auto* f = Make<TObjectPosition>(5, 12 * Sec, Sec);
  EXPECT_EQ(hook.LoadObjectImageFile(L), QStringLiteral("a.png"));
  // A command of another class gives an empty string, and a null command further down gives null,
  // so both are ordinary answers to the hook and not errors.
  EXPECT_EQ(hook.LoadObjectImageFile(f), QString());
  EXPECT_EQ(hook.ModifierImageFile(M), QStringLiteral("m.png"));
  hook.SetPreloadTime(L, 5 * Sec);
  EXPECT_EQ(L->WantedPreloadTime(), 5 * Sec);
  EXPECT_EQ(hook.FindReferenceLoadObjectCommand(f), L);
  EXPECT_EQ(hook.FindReferenceLoadObjectCommand(nullptr), nullptr);
}

}  // namespace

namespace {

// A colour class whose device shows a colour beyond the limits.
class TDeviceColor : public TLumaVISOCustomFadeColorValueCommand {
 public:
  // The class information is a function-local static, so each call returns the same address and
  // the class keeps one identity.
  static TCustomCommandClass StaticClass() {
    static const TLumaVISOClassInfoOf<TDeviceColor> info(QStringLiteral("TTestDeviceColor"),
                                                        TLumaVISOCustomFadeColorValueCommand::StaticClass(), -1);
    return &info;
  }
  // Returning true tells the caller that Values was filled. Only the first number lies within the
  // colour range of 0 to 1, so the others have to be limited on their way into the command.
  bool DeviceValuesNow(std::vector<float>& Values) override {
    Values = {0.25f, 2.0f, -1.0f, 9.0f};
    return true;
  }
};

TEST_F(KindBases, NewCommandTakesWhatTheDeviceShowsClamped) {
  auto* c = Make<TDeviceColor>(3, 0, Sec);
  c->LoadActualDataFromLocatorPos();
  EXPECT_EQ(c->GetValue(0), 0.25f);
  EXPECT_EQ(c->GetValue(1), 1.0f);
  EXPECT_EQ(c->GetValue(2), 0.0f);
  auto* p = Make<TObjectPosition>(3, 0, Sec);
  // A value other than the default is set first, so that a load which reset or overwrote it would
  // show.
  p->FValue[0] = 5.0f;
  p->LoadActualDataFromLocatorPos();
  EXPECT_EQ(p->GetValue(0), 5.0f) << "a class without device values keeps the inherited step";
}

}  // namespace
