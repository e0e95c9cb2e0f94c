// Tracks of the timeline: addresses handed out by AddTrack, lookups by class and address,
// track settings in "TrackInfos_" sections, repaints asked from other threads, and the
// sub-track layout with command creation on a row.

#include "MehrSpurTestSupport.h"

#include "core/Datei_SectionItem.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "ui/ORVDialogMessage.h"

#include <QLineEdit>
#include <QPaintEvent>

#include <atomic>
#include <thread>

namespace {

using namespace mstest;

TEST_F(TimelineTest, AddTrackTakesTheNextAddressAndRefusesWhenFull) {
  EXPECT_EQ(Track0->FAddress, 0);
  EXPECT_EQ(Track1->FAddress, 1);
  Timeline->RemoveTrack(0);  // address 0 is free again; the next goes above the highest
  TCustomSpurControl* t = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->FAddress, 2);
  EXPECT_TRUE(Project->Dirty);
  for (int32_t a = 3; a <= 7; ++a)
    ASSERT_NE(Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true), nullptr);
  TCustomSpurControl* wrap = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  ASSERT_NE(wrap, nullptr);
  EXPECT_EQ(wrap->FAddress, 0);  // the only free one left
  EXPECT_EQ(Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true), nullptr);
  EXPECT_EQ(Timeline->GetTrackCount(), 8);
  for (int32_t i = 0; i < Timeline->GetTrackCount(); ++i) EXPECT_EQ(Timeline->GetTrack(i)->FTrackIndex, i);
}

TEST_F(TimelineTest, TrackOfClassAndAddressFindsOrCreatesWithinTheRange) {
  EXPECT_EQ(Timeline->TrackOfClassAndAddress(TestTrackId(), 1, false), Track1);
  EXPECT_EQ(Timeline->TrackOfClassAndAddress(TestTrackId(), 5, false), nullptr);
  EXPECT_EQ(Timeline->TrackOfClassAndAddress(TestTrackId(), 8, true), nullptr);  // above MaxAddress 7
  TCustomSpurControl* t = Timeline->TrackOfClassAndAddress(TestTrackId(), 5, true);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->FAddress, 5);
  EXPECT_TRUE(t->GetTrackEnabled());
  EXPECT_EQ(Timeline->TrackOfClassAndAddress(TestTrackId(), 5, true), t);
  EXPECT_EQ(Timeline->TrackOfClassAndAddress(NamedClassIdentity("TCustomSpurControl"), 5, false), nullptr);
  EXPECT_EQ(Timeline->CreateAndAddTrack(-1, "TNoSuchSpurControl", "TrackInfos_9", nullptr, false, false),
            nullptr);
}

// Tracks survive a write and a read of their "TrackInfos_" sections, in their order, with
// their own settings; a section naming an unknown class gives no track.
TEST_F(TimelineTest, TrackSettingsRoundTripThroughTheirSections) {
  Track1->SetTrackName("Front screens");
  Track1->Enable_Track(false);
  Track1->SetTrackSelected(true);
  Track1->FSpurPanel->Setze_Height(77);
  Timeline->AddTrack(-1, TCustomSpurControl::StaticClass(), false, false);
  Timeline->AddTrack(1, TTestSpurControl::StaticClass(), false, false);  // between 0 and 1
  ASSERT_EQ(Timeline->GetTrackCount(), 4);
  const QString path = lvtest::NewTempDir("tracks") + "/p.txt";
  int32_t count = 0;
  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    count = Timeline->WriteTrackInfos(d);
    d.WriteString("TrackInfos_4", "Type", "TRetiredSpurControl");
    d.ResetMode();
  }
  ASSERT_EQ(count, 4);
  std::vector<std::pair<QString, int32_t>> before;
  for (int32_t i = 0; i < Timeline->GetTrackCount(); ++i)
    before.emplace_back(Timeline->GetTrack(i)->ClassInfo()->ClassName(), Timeline->GetTrack(i)->FAddress);
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  Timeline->LoadTrackInfos(d, count + 1);
  d.ResetMode();
  Track0 = Track1 = nullptr;  // replaced
  ASSERT_EQ(Timeline->GetTrackCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Timeline->GetTrack(i)->ClassInfo()->ClassName(), before[size_t(i)].first) << i;
    EXPECT_EQ(Timeline->GetTrack(i)->FAddress, before[size_t(i)].second) << i;
  }
  TCustomSpurControl* t = Timeline->GetTrack(2);
  EXPECT_EQ(t->TrackName(), "Front screens");
  EXPECT_FALSE(t->GetTrackEnabled());
  EXPECT_TRUE(t->GetTrackSelected());
  EXPECT_EQ(t->FSpurPanel->height(), 77);
  EXPECT_TRUE(Timeline->GetTrack(0)->GetTrackEnabled());
}

// Counts paint events of one widget.
struct TPaintCounter : QObject {
  std::atomic<int> Paints{0};
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// A repaint asked from another thread must arrive on the GUI thread (posted), and one asked
// for the idle step must wait for it.
TEST_F(TimelineTest, RepaintsFromOtherThreadsArriveOnTheGuiThread) {
  TPaintCounter counter;
  Track0->installEventFilter(&counter);
  QApplication::processEvents();
  counter.Paints = 0;
  std::thread worker([&] { Timeline->Invalidate_TracksOfClassAndAddress(TestTrackId(), 0); });
  worker.join();
  EXPECT_EQ(counter.Paints, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.Paints > 0; }, 10000));

  counter.Paints = 0;
  std::thread idle(
      [&] { TimelineHook().ForceInvalidateInIdleAction_TracksOfClassAndAddress(TestTrackId(), 0); });
  idle.join();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(counter.Paints, 0);
  Timeline->IdleAction(nullptr, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.Paints > 0; }, 10000));
  Track0->removeEventFilter(&counter);
}

// Locator and area: negative values become 0, the locator event waits for the idle step.
TEST_F(TimelineTest, LocatorAndAreaClampAndNotify) {
  int locatorEvents = 0, areaEvents = 0;
  Timeline->EvLocatorChanged = [&](TMehrSpurControl*) { ++locatorEvents; };
  Timeline->EvAreaStartChanged = [&](TMehrSpurControl*) { ++areaEvents; };
  Timeline->SetLocator(-5);
  EXPECT_EQ(Timeline->Locator(), 0);
  Timeline->SetLocator(3 * Sec);
  EXPECT_EQ(locatorEvents, 0);
  Timeline->IdleAction(nullptr, 0);
  EXPECT_EQ(locatorEvents, 1);
  Timeline->SetLocator(Timeline->ScrollMax() + Sec);
  EXPECT_EQ(Timeline->Locator(), Timeline->ScrollMax());
  Timeline->SetAreaStart(-1);
  EXPECT_EQ(Timeline->AreaStart(), 0);
  EXPECT_EQ(areaEvents, 0);
  Timeline->SetAreaStart(2 * Sec);
  EXPECT_EQ(areaEvents, 1);
  // The store's snapping sees the locator through the hooks.
  EXPECT_EQ(TimelineHook().Locator(&Project->Store), Timeline->Locator());
  Timeline->EvLocatorChanged = nullptr;
  Timeline->EvAreaStartChanged = nullptr;
}

// The default text input is the timed box with an edit field; the typed text is returned.
TEST_F(TimelineTest, DefaultPasswordInputUsesTheTimedBox) {
  SetTimelineServicesHook(nullptr);
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* box) {
    auto* edit = box->findChild<QLineEdit*>("InputTextEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    edit->setText("s3cret");
    box->Press(IDOK);
  });
  QString text;
  EXPECT_TRUE(TimelineServicesHook().InputText("Password check", "Enter", true, text));
  EXPECT_EQ(text, "s3cret");
  TORVDialogWithTimeOut::SetShownHook(nullptr);
}

// ---- sub-tracks -------------------------------------------------------------------------------

TSpurControlClass SubTrackId() { return NamedClassIdentity(QStringLiteral("TTestSubTracksSpurControl")); }

// Captions group Position with Rotation; the themes group Rotation with Colour instead.
template <int32_t ID, const char* Name, int32_t Theme>
class TRowCommand;
template <int32_t ID, const char* Name, int32_t Theme>
class TRowCommandClassInfo
    : public TCommandClassInfoOf<TRowCommand<ID, Name, Theme>, TCustomSubTrackCommandClassInfo> {
 public:
  using TCommandClassInfoOf<TRowCommand<ID, Name, Theme>,
                            TCustomSubTrackCommandClassInfo>::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 5000 + ID; }
  TSpurControlClass SpurControlClass() const override { return SubTrackId(); }
  QString CommandName() const override { return QString::fromLatin1(Name); }
  TCustomCommandClass CommandClass() const override { return this; }
  int32_t BelongsToSubtrackTheme_ID(int32_t GroupMode) const override { return GroupMode == 1 ? Theme : 0; }
};
template <int32_t ID, const char* Name, int32_t Theme>
class TRowCommand : public TCustomSubTrackCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TRowCommandClassInfo<ID, Name, Theme> info(QStringLiteral("TRowCommand%1").arg(ID),
                                                            TCustomSubTrackCommand::StaticClass());
    return &info;
  }
};
constexpr char kPosName[] = "Object: Position";
constexpr char kRotName[] = "Object: Rotation";
constexpr char kColName[] = "Color: RGB";
using TPosCommand = TRowCommand<1, kPosName, 1>;
using TRotCommand = TRowCommand<2, kRotName, 3>;
using TColCommand = TRowCommand<3, kColName, 3>;

class TTestSubTracksSpurControl;
class TTestSubTracksClassInfo
    : public TSpurControlClassInfoOf<TTestSubTracksSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  int32_t MaxAddress() const override { return 299; }
};
class TTestSubTracksSpurControl : public TCustomSubTracksSpurControl {
 public:
  static const TSpurControlClassInfo* StaticClass() {
    static const TTestSubTracksClassInfo info("TTestSubTracksSpurControl",
                                              TCustomSubTracksSpurControl::StaticClass());
    return &info;
  }
  TTestSubTracksSpurControl(TMehrSpurControl* O, const TSpurControlClassInfo* C)
      : TCustomSubTracksSpurControl(O, C) {}
  std::vector<TCustomCommandClass> UsedCommandClasses() const override {
    return {TPosCommand::StaticClass(), TRotCommand::StaticClass(), TColCommand::StaticClass()};
  }
  // A track type's own answer, as the object track gives for its selected device.
  TBackgroundType HeaderType = bktNormal;
  TBackgroundType CalcHeaderPanelBackgroundType() const override { return HeaderType; }
  // Areas the track was asked to repaint.
  QRegion Painted;

 protected:
  void paintEvent(QPaintEvent* Event) override {
    Painted += Event->region();
    TCustomSubTracksSpurControl::paintEvent(Event);
  }
};

class SubTracks : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    Sub = static_cast<TCustomSubTracksSpurControl*>(
        Timeline->AddTrack(-1, TTestSubTracksSpurControl::StaticClass(), false, true));
    ASSERT_NE(Sub, nullptr);
    Sub->Calculate_SubTrackSettings(true, true);
    Sub->FSpurPanel->Setze_Height(90);
  }
  TCustomSubTracksSpurControl* Sub = nullptr;
};

// The visible rows fill the track without gaps; hiding a group gives its height to the rest.
TEST_F(SubTracks, RowsFillTheTrackAndGroupsHideTogether) {
  const TSubTrackSettings& s = Sub->FSubTrackSettings;
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.GetSubTrackGroupCount(), 2);  // "Object" (two rows) and "Color"
  EXPECT_EQ(s.GetSubTrackY(0), 0);
  EXPECT_EQ(s.GetSubTrackBottom(0), s.GetSubTrackY(1));
  EXPECT_EQ(s.GetSubTrackBottom(1), s.GetSubTrackY(2));
  EXPECT_EQ(s.GetSubTrackBottom(2), 90);
  Sub->SetSubTrackGroupVisible("Object", false, false);
  EXPECT_FALSE(s.GetSubTrackVisible(0));
  EXPECT_FALSE(s.GetSubTrackVisible(1));
  EXPECT_EQ(s.GetSubTrackY(2), 0);
  EXPECT_EQ(s.GetSubTrackBottom(2), 90);
  EXPECT_EQ(s.SubTrackAtY(10), 2);
  EXPECT_EQ(Sub->PredefinedTrackHeight(1), 32);  // one visible row
}

// Hovering a row caption highlights it and asks the hint handler with the row's class.
TEST_F(SubTracks, HoveredCaptionAsksForItsHint) {
  TCustomCommandClass asked = nullptr;
  Sub->EvHeaderPanel_SubtrackArea_GetHint = [&](TCustomSubTracksSpurControl*, QString& Hint,
                                                TCustomCommandClass C, int32_t) {
    asked = C;
    Hint += " (hint)";
  };
  const TSubTrackSettings& s = Sub->FSubTrackSettings;
  const QPoint p(Sub->SubTrackInfoSectionXPos() + 5, (s.GetSubTrackY(1) + s.GetSubTrackBottom(1)) / 2);
  QMouseEvent move(QEvent::MouseMove, p, Sub->HeaderPanel->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(Sub->HeaderPanel, &move);
  EXPECT_EQ(Sub->HoveredSubTrack(), 1);
  EXPECT_EQ(asked, TRotCommand::StaticClass());
  EXPECT_EQ(Sub->HeaderPanel->toolTip(), "Object: Rotation (hint)");
}

// The header panel paints the background type the track type answers, not only the base's.
TEST_F(SubTracks, HeaderPanelShowsTheTrackTypesBackgroundType) {
  auto* t = static_cast<TTestSubTracksSpurControl*>(Sub);
  const QColor stripe(235, 160, 40);
  const auto stripeShown = [&] {
    const QImage img = t->HeaderPanel->grab().toImage();
    return img.pixelColor(1, img.height() / 2) == stripe;
  };
  EXPECT_FALSE(stripeShown());
  t->HeaderType = bktActualTrack;  // not the timeline's current track
  EXPECT_TRUE(stripeShown());
}

// Repainting the commands of one class repaints its row only; without a class the whole height.
TEST_F(SubTracks, AreaRepaintOfAClassStaysInItsRow) {
  auto* t = static_cast<TTestSubTracksSpurControl*>(Sub);
  const TSubTrackSettings& s = Sub->FSubTrackSettings;
  QApplication::processEvents();
  t->Painted = QRegion();
  Timeline->InvalidateArea_TracksOfClassAndAddress(2 * Sec, 3 * Sec, nullptr, Sub->FAddress,
                                                   TColCommand::StaticClass());
  QApplication::processEvents();
  const QRect row(0, s.GetSubTrackY(2), Sub->width(), s.GetSubTrackHeight(2));
  EXPECT_FALSE(t->Painted.isEmpty());
  EXPECT_TRUE(row.contains(t->Painted.boundingRect())) << t->Painted.boundingRect().y();
  t->Painted = QRegion();
  Timeline->InvalidateArea_TracksOfClassAndAddress(2 * Sec, 3 * Sec, nullptr, Sub->FAddress, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(t->Painted.boundingRect().height(), Sub->height());
}

// In the insert modes a click on a row creates that row's command at the position, as one undo
// step; the group mode creates one per row of the group, grouped; a covered position makes none.
TEST_F(SubTracks, InsertModesCreateCommandsOnTheClickedRow) {
  Timeline->SetSpurBearbeitungsModus(SBM_InsertSubTrackCommands_Single);
  const TSubTrackSettings& s = Sub->FSubTrackSettings;
  const int yRot = (s.GetSubTrackY(1) + s.GetSubTrackBottom(1)) / 2;
  QTest::mouseClick(Sub, Qt::LeftButton, {}, QPoint(X(3 * Sec), yRot));
  TCommandList* rot = Project->Store.GetCommandList(TRotCommand::StaticClass(), Sub->FAddress, false);
  ASSERT_NE(rot, nullptr);
  ASSERT_EQ(rot->CommandCount(), 1);
  EXPECT_EQ(rot->GetCommand(0)->StartZeit(), Timeline->PixelToPosition(X(3 * Sec)));
  EXPECT_EQ(Project->Store.GetCommandList(TPosCommand::StaticClass(), Sub->FAddress, false), nullptr);
  EXPECT_EQ(Project->Steps, QStringList({"before:lumaVISO-track: Create command(s)",
                                         "after:lumaVISO-track: Create command(s) [behind]"}));
  ASSERT_TRUE(Project->Undo.Undo(1));
  rot = Project->Store.GetCommandList(TRotCommand::StaticClass(), Sub->FAddress, false);
  EXPECT_TRUE(!rot || rot->CommandCount() == 0);

  // The group takes the rows of the clicked class's theme, the complete status every row.
  struct TModeCase {
    TSBMModus Mode;
    int64_t Start;
    std::vector<TCustomCommandClass> Want;
  };
  const TModeCase cases[] = {
      {SBM_InsertSubtrackCommands_Group, 5 * Sec, {TRotCommand::StaticClass(), TColCommand::StaticClass()}},
      {SBM_InsertSubtrackCommands_Complete,
       7 * Sec,
       {TPosCommand::StaticClass(), TRotCommand::StaticClass(), TColCommand::StaticClass()}},
  };
  for (const TModeCase& c : cases) {
    Timeline->SetSpurBearbeitungsModus(c.Mode);
    std::vector<TCustomCommand*> made;
    Sub->CreateSubtrackCommand(TRotCommand::StaticClass(), Sub->FAddress, c.Start, true, true, true,
                               ivDefault, true, &made);
    std::vector<TCustomCommandClass> classes;
    for (TCustomCommand* m : made) classes.push_back(m->ClassType());
    EXPECT_EQ(classes, c.Want) << c.Mode;
    ASSERT_GE(made.size(), 2u);
    EXPECT_GE(made[0]->TopGroupID(), 0);
    EXPECT_EQ(made[0]->TopGroupID(), made.back()->TopGroupID());
  }
  EXPECT_EQ(Sub->CreateCommandAtPosition(TPosCommand::StaticClass(), Sub->FAddress, 7 * Sec, false, false,
                                         false, ivDefault, false),
            nullptr);
}

}  // namespace

namespace {

using namespace mstest;

// The track search of the track actions: from a base track, selected tracks of the class
// anywhere, unselected ones only while the tracks in between are of the base's class.
TEST_F(TimelineTest, FindFirstTrackWalksTheTracksAroundTheBase) {
  TCustomSpurControl* t2 = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  TCustomSpurControl* other = Timeline->AddTrack(-1, TCustomSpurControl::StaticClass(), false, true);
  // -1 would put it right behind the last test track; 4 puts it behind the other class.
  TCustomSpurControl* t3 = Timeline->AddTrack(4, TTestSpurControl::StaticClass(), false, true);
  ASSERT_EQ(Timeline->IndexOfTrack(t3), 4);
  EXPECT_EQ(Timeline->IndexOfTrack(t2), 2);
  (void)other;
  TFindTrackData d;
  std::vector<TCustomSpurControl*> found;
  for (TCustomSpurControl* t = Timeline->FindFirstTrack(Track0, TestTrackId(), d, false, false, false, false);
       t; t = Timeline->FindNextTrack(d, false))
    found.push_back(t);
  // t3 lies behind a track of another class and is not selected.
  EXPECT_EQ(found, (std::vector<TCustomSpurControl*>{Track1, t2}));
  t3->SetTrackSelected(true);
  found.clear();
  for (TCustomSpurControl* t = Timeline->FindFirstTrack(Track0, TestTrackId(), d, true, true, false, false);
       t; t = Timeline->FindNextTrack(d, false))
    found.push_back(t);
  EXPECT_EQ(found, (std::vector<TCustomSpurControl*>{Track0, t3}));
  Timeline->FindTrackClose(d);
  EXPECT_TRUE(d.Found.empty());
}

// Ctrl and the wheel zoom around the pointer; a click on a header selects that track only.
TEST_F(TimelineTest, WheelZoomsAndHeaderClickSelectsTheTrack) {
  Timeline->SetPositionBereich(10 * Sec, 10 * Sec);
  const int64_t under = Timeline->PixelToPosition(200);
  Timeline->MouseWheel(200, 120, Qt::ControlModifier);
  EXPECT_LT(Timeline->Bereich(), 10 * Sec);
  EXPECT_NEAR(double(Timeline->PixelToPosition(200)), double(under), Timeline->SamplesPerPixel() * 2);
  QTest::mouseClick(Track1->HeaderPanel, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(Track1->GetTrackSelected());
  QTest::mouseClick(Track0->HeaderPanel, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
  EXPECT_TRUE(Track0->GetTrackSelected());
  EXPECT_TRUE(Track1->GetTrackSelected());
  QTest::mouseClick(Track0->HeaderPanel, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(Track1->GetTrackSelected());
  EXPECT_EQ(Timeline->SelectedTrackCount(), 1);
  EXPECT_TRUE(Timeline->ExistsSelectedTrackOfClassAndAddress(TestTrackId(), 0));
}

}  // namespace

namespace {

// The group buttons of the header: a click hides or shows its group, a right click shows only
// that group, a double click every group; the other selected sub-track tracks of the class follow.
TEST_F(SubTracks, GroupButtonsShowAndHideGroupsOnSelectedTracks) {
  auto* other = static_cast<TCustomSubTracksSpurControl*>(
      Timeline->AddTrack(-1, TTestSubTracksSpurControl::StaticClass(), false, true));
  other->Calculate_SubTrackSettings(true, true);
  Sub->SetTrackSelected(true);
  other->SetTrackSelected(true);
  ASSERT_EQ(Sub->GroupButtons().size(), 2u);
  QToolButton* object = Sub->GroupButtons()[0];
  QToolButton* colour = Sub->GroupButtons()[1];
  ASSERT_TRUE(object->isVisible());
  QTest::mouseClick(object, Qt::LeftButton);
  EXPECT_FALSE(Sub->FSubTrackSettings.GetSubTrackVisible(0));
  EXPECT_FALSE(other->FSubTrackSettings.GetSubTrackVisible(1));
  EXPECT_TRUE(Sub->FSubTrackSettings.GetSubTrackVisible(2));
  EXPECT_FALSE(object->isChecked());
  QTest::mouseDClick(object, Qt::LeftButton);
  for (int32_t r = 0; r < 3; ++r) EXPECT_TRUE(other->FSubTrackSettings.GetSubTrackVisible(r)) << r;
  QTest::mousePress(colour, Qt::RightButton);
  EXPECT_FALSE(Sub->FSubTrackSettings.GetSubTrackVisible(0));
  EXPECT_TRUE(Sub->FSubTrackSettings.GetSubTrackVisible(2));
  EXPECT_FALSE(other->FSubTrackSettings.GetSubTrackVisible(1));
  EXPECT_TRUE(colour->isChecked());
  EXPECT_FALSE(object->isChecked());
}

}  // namespace
