// The global and object tracks on a shown timeline: rows, groups, creating commands, curves.

#include "VisualTrackFixture.h"

#include "visual/LumaVISO_GlobalDevice.h"

#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

namespace {

using vttest::MS;
using vttest::Sec;

using vttest::gShift;
using vttest::KeyDown;

class VisualTrackControls : public vttest::VisualTimeline {
 protected:
  TLumaVISOObjectSpurControl* AddObjectTrack(int32_t Address) { return VisualTimeline::AddObjectTrack(Address, 300); }
  static TCustomCommandClass Cls(const char* Name) { return VisualCommandClassByName(QLatin1String(Name)); }
  // The last argument asks for an existing list without creating one, so a class not yet used at
  // this address can give null.
  TCommandList* List(const char* Class, int32_t Address) {
    return Project->Store.GetCommandList(Cls(Class), Address, false);
  }
  // A missing list counts as zero commands, which lets tests ask for a class before anything was
  // created.
  int32_t Count(const char* Class, int32_t Address) {
    TCommandList* l = List(Class, Address);
    return l ? l->CommandCount() : 0;
  }
  // ChangeValues decides whether creation may choose the new command's values. It is off by
  // default, and the test of successive colour fades turns it on.
  TCustomCommand* Create(TLumaVISOCustomSpurControl* T, const char* Class, int64_t Start, bool ChangeValues = false) {
    return T->CreateSubtrackCommand(Cls(Class), T->FAddress, Start, true, true, true, 0, ChangeValues);
  }
};

TEST_F(VisualTrackControls, TrackKindsAreRegisteredWithTheirRows) {
  const TSpurControlClassInfo* obj = FindSpurControlClass(QStringLiteral("TLumaVISOObjectSpurControl"));
  const TSpurControlClassInfo* glob = FindSpurControlClass(QStringLiteral("TLumaVISOGlobalSpurControl"));
  ASSERT_NE(obj, nullptr);
  ASSERT_NE(glob, nullptr);
  // Addresses start at 0, so 299 allows 300 objects, while the global track has the single address
  // 0.
  EXPECT_EQ(obj->MaxAddress(), 299);
  EXPECT_EQ(glob->MaxAddress(), 0);
  EXPECT_EQ(obj->SpurTypeDescription(), QStringLiteral("lumaVISO Object"));
  EXPECT_EQ(glob->SpurTypeDescription(), QStringLiteral("lumaVISO Global"));

  TLumaVISOObjectSpurControl* t = AddObjectTrack(4);
  // Row 0 carries no command class, and the 37 classes of the object track follow it: 1 + 37 = 38.
  ASSERT_EQ(t->FSubTrackSettings.Count(), 38);
  EXPECT_EQ(t->FSubTrackSettings.GetSubtrackData(0)->CommandClass, nullptr);
  EXPECT_EQ(ObjectTrackCommandClassList().size(), 37u);
  EXPECT_EQ(t->FSubTrackSettings.GetSubtrackData(1)->Caption, QStringLiteral("Object: Load-object"));
  EXPECT_EQ(t->FSubTrackSettings.GetSubtrackData(37)->Caption, QStringLiteral("Interactivity: settings"));
  EXPECT_EQ(t->FSubTrackSettings.GetSubTrackHeight(0), 16);
  // The load-object class knows its row, so its commands land there.
  EXPECT_EQ(TLumaVISOObjectLoadObjectCommand::StaticClass()->SubTrackNr(), 1);

  const QStringList groups = {QStringLiteral("Audio"),  QStringLiteral("Object"),       QStringLiteral("Mask"),
                              QStringLiteral("Duzev"),  QStringLiteral("Fog"),          QStringLiteral("Scene"),
                              QStringLiteral("streamingMEDIA"), QStringLiteral("Rendertarget"),
                              QStringLiteral("Shader"), QStringLiteral("Modifier"),     QStringLiteral("Interactivity")};
  // Stops the test on a different count, because the loop below indexes both lists by the same
  // number.
  ASSERT_EQ(t->FSubTrackSettings.GetSubTrackGroupCount(), groups.size());
  for (int i = 0; i < groups.size(); ++i) EXPECT_EQ(t->FSubTrackSettings.GetSubtrackGroup(i), groups[i]);
  ASSERT_EQ(t->GroupButtons().size(), size_t(groups.size()));
  // Buttons stand in the order of the groups, so button 1 belongs to the second group in the list
  // above.
  EXPECT_TRUE(t->GroupButtons()[1]->toolTip().startsWith(QStringLiteral("Show/hide [Object] subtracks\r\n")));
  // Only the object group shows at first, with the pinned rows.
  EXPECT_TRUE(t->FSubTrackSettings.GetSubTrackVisible(3));
  EXPECT_TRUE(t->FSubTrackSettings.GetSubTrackVisible(1));
  // Row 2 belongs to the audio group, whose button shows and hides it in the group click test.
  EXPECT_FALSE(t->FSubTrackSettings.GetSubTrackVisible(2));
  EXPECT_FALSE(t->FSubTrackSettings.GetSubTrackVisible(29));

  auto* g = static_cast<TLumaVISOGlobalSpurControl*>(Timeline->AddTrack(-1, glob, false, true));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->FSubTrackSettings.Count(), 4);
  EXPECT_EQ(g->FSubTrackSettings.GetSubtrackData(2)->Caption, QStringLiteral("BT: Motion-blur factor"));
  // With 0 as the one possible address there is nothing to enter, so the field is locked and its
  // hint gives the reason.
  EXPECT_FALSE(g->AddressField->isEnabled());
  EXPECT_TRUE(g->AddressField->toolTip().contains(QStringLiteral("address is zero")));
  EXPECT_EQ(g->DrawToBackbufferTexture_Button->text(), QStringLiteral("BT"));
}

TEST_F(VisualTrackControls, AGroupClickOnOneOfThreeSelectedTracksActsOnAll) {
  TLumaVISOObjectSpurControl* t[3] = {AddObjectTrack(0), AddObjectTrack(1), AddObjectTrack(2)};
  for (auto* x : t) x->SetTrackSelected(true);
  QToolButton* audio = t[1]->GroupButtons()[0];
  // Its caption is shortened to the button.
  ASSERT_TRUE(audio->toolTip().startsWith(QStringLiteral("Show/hide [Audio]")));
  // Audio rows start hidden, so the first click shows row 2 and the second hides it. The click
  // goes to the middle track, and the other two must follow because they are selected.
  audio->click();
  for (auto* x : t) EXPECT_TRUE(x->FSubTrackSettings.GetSubTrackVisible(2));
  audio->click();
  for (auto* x : t) EXPECT_FALSE(x->FSubTrackSettings.GetSubTrackVisible(2));
}

TEST_F(VisualTrackControls, ANewObjectGetsThePictureLengthAndItsColourFades) {
  TLumaVISOObjectSpurControl* t = AddObjectTrack(5);
  TCustomCommand* c = Create(t, "TLumaVISOObjectLoadObjectCommand", 0);
  ASSERT_NE(c, nullptr);
  auto* obj = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(c);
  ASSERT_NE(obj, nullptr);
  // The length comes from the project times set in the fixture: 1000 ms fade in, 3000 ms show and
  // 1000 ms fade out give 5 s.
  EXPECT_EQ(obj->Dauer(), 5 * Sec);
  // Both fades must exist before they are fetched by index. The list is ordered by time, so index
  // 0 is the fade in and index 1 the fade out.
  ASSERT_EQ(Count("TLumaVISOObjectFadeColorRGBCommand", 5), 2);
  auto* in = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(List("TLumaVISOObjectFadeColorRGBCommand", 5)->GetCommand(0));
  auto* out = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(List("TLumaVISOObjectFadeColorRGBCommand", 5)->GetCommand(1));
  ASSERT_TRUE(in && out);
  EXPECT_EQ(in->StartZeit(), 0);
  EXPECT_EQ(in->Dauer(), 1 * Sec);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(in->GetValue(i), 1.0f);
  // The fade out ends together with the object: 5 s - 1 s = 4 s.
  EXPECT_EQ(out->StartZeit(), 4 * Sec);
  EXPECT_EQ(out->Dauer(), 1 * Sec);
  EXPECT_TRUE(out->AllValuesAreDefault());
  EXPECT_EQ(obj->WantedASCTime_MoveStartZeit(), 1 * Sec);
  EXPECT_EQ(obj->WantedASCTime_MoveDauer(), 1 * Sec);
}

TEST_F(VisualTrackControls, ShiftLeavesTheColourFadesOutAndGroupModeMakesNoObject) {
  TLumaVISOObjectSpurControl* t = AddObjectTrack(6);
  // The tracks read the scripted key state, where a negative value means that the key is down.
  gShift = KeyDown;
  ASSERT_NE(Create(t, "TLumaVISOObjectLoadObjectCommand", 0), nullptr);
  EXPECT_EQ(Count("TLumaVISOObjectFadeColorRGBCommand", 6), 0);
  // Shift is released so that the refusal below can come from the group mode alone.
  gShift = 0;

  Timeline->SetSpurBearbeitungsModus(SBM_InsertSubtrackCommands_Group);
  // Remembers the current command, because a refused creation must leave the store's current
  // command as it was.
  TCustomCommand* before = Project->Store.ActualCommand();
  // 20 s is far behind the object at 0, so a lack of room cannot be the reason for the null
  // result.
  EXPECT_EQ(t->CreateCommandAtPosition(Cls("TLumaVISOObjectLoadObjectCommand"), 6, 20 * Sec, false, false, true, 0,
                                       false),
            nullptr);
  // Still the one object created before the mode was changed.
  EXPECT_EQ(Count("TLumaVISOObjectLoadObjectCommand", 6), 1);
  EXPECT_EQ(Project->Store.ActualCommand(), before);
}

TEST_F(VisualTrackControls, AColourFadeAfterABrightOneFadesDown) {
  TLumaVISOObjectSpurControl* t = AddObjectTrack(7);
  gShift = KeyDown;  // no additional commands in the way
  // With ChangeValues on, each new fade takes its target from the one before it in the list.
  // Without a predecessor it gets 1, after 1 it gets 0 and after 0 it gets 1 again, so the three
  // starts at 0, 3 and 6 s must be created in this order.
  auto* first = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(Create(t, "TLumaVISOObjectFadeColorRGBCommand", 0, true));
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(first->GetValue(i), 1.0f) << "first of its list goes up";
  auto* second =
      dynamic_cast<TCustomSubTrackFadeValuesCommand*>(Create(t, "TLumaVISOObjectFadeColorRGBCommand", 3 * Sec, true));
  ASSERT_NE(second, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(second->GetValue(i), 0.0f) << "after a bright one it goes down";
  auto* third =
      dynamic_cast<TCustomSubTrackFadeValuesCommand*>(Create(t, "TLumaVISOObjectFadeColorRGBCommand", 6 * Sec, true));
  ASSERT_NE(third, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(third->GetValue(i), 1.0f) << "after a dark one it goes up";
}

struct TEarlyFade {
  int64_t Before;     // how long before the object the fade starts
  int64_t WantStart;  // where it ends up, relative to the object's start
  // A negative length means that the length is not checked.
  int64_t WantDauer;
};
class EarlyFade : public VisualTrackControls, public testing::WithParamInterface<TEarlyFade> {};

TEST_P(EarlyFade, MovesToItsObject) {
  TLumaVISOObjectSpurControl* t = AddObjectTrack(8);
  // Shift stays down while the object and the fade are created, so no additional commands get in
  // and the fade can be examined alone.
  gShift = KeyDown;
  ASSERT_NE(Create(t, "TLumaVISOObjectLoadObjectCommand", 10 * Sec), nullptr);
  TCustomCommand* f = Create(t, "TLumaVISOObjectFadePositionCommand", 10 * Sec - GetParam().Before);
  ASSERT_NE(f, nullptr);
  {
    // Sets start and length explicitly, so the case does not depend on what creation chose. The
    // block ends the edit before the adjustment is called, which lets the store update first.
    TStoreAccess edit(&Project->Store, true);
    f->Setze_StartZeit(10 * Sec - GetParam().Before);
    f->Setze_Dauer(100 * MS);
  }
  gShift = 0;
  // Called directly, now with Shift released, as this is the step that draws a fade lying too
  // early towards its object.
  EXPECT_TRUE(t->AutoCreateAdditionalCommands(f, false, false, nullptr));
  EXPECT_EQ(f->StartZeit(), 10 * Sec + GetParam().WantStart);
  if (GetParam().WantDauer >= 0) EXPECT_EQ(f->Dauer(), GetParam().WantDauer);
}

// The object starts at 10 s. A fade 300 ms early moves from 9.7 s to exactly 10 s. One 2 s early
// moves from 8 s to 9.5 s, half a second before the object, and its length becomes 0.
INSTANTIATE_TEST_SUITE_P(Table, EarlyFade,
                         testing::Values(TEarlyFade{300 * MS, 0, -1}, TEarlyFade{2 * Sec, -500 * MS, 0}));

TEST_F(VisualTrackControls, ALowerCaseCurveFileDroppedOnAColourCommandIsAssigned) {
  TLumaVISOObjectSpurControl* t = AddObjectTrack(9);
  gShift = KeyDown;
  auto* c = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(Create(t, "TLumaVISOObjectFadeColorRGBCommand", 1 * Sec));
  ASSERT_NE(c, nullptr);
  {
    // The command now runs from 1 s to 3 s, which puts the drop position at 2 s in its middle.
    TStoreAccess edit(&Project->Store, true);
    c->Setze_Dauer(2 * Sec);
  }
  const int row = t->FSubTrackSettings.RowOfClass(c->ClassType());
  // The height is the middle of the row that holds this command class, since the command under the
  // pointer is found by row as well as by time.
  const QPoint p(X(2 * Sec), (t->FSubTrackSettings.GetSubTrackY(row) + t->FSubTrackSettings.GetSubTrackBottom(row)) / 2);
  QMimeData curve;
  curve.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/soft.crv"))});
  // The drag has to be accepted over the command before the drop is tried, in the order a real
  // drag delivers the two events.
  EXPECT_TRUE(t->DragOverEvent(nullptr, &curve, p.x(), p.y()));
  EXPECT_TRUE(t->DragDropEvent(nullptr, &curve, p.x(), p.y()));
  EXPECT_EQ(c->CurveName(), QStringLiteral("/tmp/soft.crv"));
  // Ten pixels beside the command still find it.
  EXPECT_EQ(t->FindAnyCommandAtPos(QPoint(X(3 * Sec) + 9, p.y()), 10), c);
}

TEST(VisualTrackHeader, FiveThumbnailsShareAHundredPixels) {
  // Five pictures share the width: 100 / 5 = 20, which is less than the wanted 96.
  EXPECT_EQ(TLumaVISOObjectSpurControl::ThumbnailSide(96, 5, 100), 20);
  // One picture could have all 100 px but does not grow beyond the wanted 96.
  EXPECT_EQ(TLumaVISOObjectSpurControl::ThumbnailSide(96, 1, 100), 96);
  // With no pictures there is nothing to divide by, and the wanted size is returned.
  EXPECT_EQ(TLumaVISOObjectSpurControl::ThumbnailSide(96, 0, 100), 96);
}

}  // namespace

namespace {

// The engine's global device, reached as the program reaches it.
struct TOneGlobalDevice : IVisualTracksObjectDevices {
  TCustom_Device* Global = nullptr;
  TCustom_Device* GlobalDevice() override { return Global; }
};

TEST_F(VisualTrackControls, TheGlobalTrackFollowsItsDevice) {
  TDevice_CustomSettings settings;
  TLumaVISO_GlobalDevice device(&settings, nullptr);
  TOneGlobalDevice devices;
  devices.Global = &device;
  // Installed before the track is created, so the track can reach the device from the beginning.
  // The pointer refers to a local object and is taken back at the end of the test.
  SetVisualTracksObjectDevices(&devices);
  auto* g = static_cast<TLumaVISOGlobalSpurControl*>(
      Timeline->AddTrack(-1, TLumaVISOGlobalSpurControl::StaticClass(), false, true));
  ASSERT_NE(g, nullptr);
  // Switching the track has to reach the device, and the track's own state is then read back to
  // agree with it.
  g->Enable_Track(false);
  EXPECT_FALSE(device.GetEnabled());
  EXPECT_FALSE(g->GetTrackEnabled());
  QString hint;
  // While the device is disabled, the hint says so in place of the values.
  g->HeaderPanel_SubtrackArea_GetHint(hint, Cls("TLumaVISOGlobalFadeBackgroundColorCommand"), 0);
  EXPECT_EQ(hint, QStringLiteral("\r\nGlobal-device is disabled"));
  g->Enable_Track(true);
  // Four different numbers, so a mixed-up component would show. Alpha must be missing from the
  // colour command's hint and appear in that of the alpha command.
  device.Status.S.Background_Color = {0.25f, 0.5f, 1.0f, 0.75f};
  hint.clear();
  g->HeaderPanel_SubtrackArea_GetHint(hint, Cls("TLumaVISOGlobalFadeBackgroundColorCommand"), 0);
  EXPECT_EQ(hint, QStringLiteral("\r\n - R: 0.2500000\r\n - G: 0.5000000\r\n - B: 1.0000000"));
  hint.clear();
  g->HeaderPanel_SubtrackArea_GetHint(hint, Cls("TLumaVISOGlobalFadeBackgroundAlphaCommand"), 0);
  EXPECT_EQ(hint, QStringLiteral("\r\n - A: 0.7500000"));
  // A selection made on the device reaches the track at the next status display, and back.
  device.SetSelected(true);
  // The track takes over the device's selection when it displays its status. In the other
  // direction no such step is needed: the change made on the track below is on the device at once.
  g->DisplayStatus();
  EXPECT_TRUE(g->GetTrackSelected());
  g->SetTrackSelected(false);
  EXPECT_FALSE(device.GetSelected());
  // The global pointer must be cleared before the local devices object it refers to goes out of
  // scope.
  SetVisualTracksObjectDevices(nullptr);
}

}  // namespace
