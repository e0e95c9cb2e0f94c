// A fade command paints its fade where the values are: from the previous command's value at
// its start to its own value at its end, over the value range of the track's height.

#include "MehrSpurTestSupport.h"
#include "common/TrackRender.h"

#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/CustomSubTrack_Commands.h"

#include <QImage>
#include <QPainter>

namespace {

using namespace mstest;

// Fade command with a single value. It overrides no limits, so the base class's range applies; the
// tests below see 0 at the bottom of the track and 1 at the top.
class TLevelCommand : public TCustomSubTrackFadeValuesCommand {
 public:
  // Only declared here: the body needs the complete TLevelClassInfo, which is itself built on this
  // class.
  static TCustomCommandClass StaticClass();
  TLevelCommand() = default;
  int32_t Num_Values() const override { return 1; }
  TAnfasserMode AnfasserMode() const override { return amUpDown; }
};
class TLevelClassInfo
    : public TFadeValuesCommandClassInfoOf<TLevelCommand, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf::TFadeValuesCommandClassInfoOf;
  // The registered slot of a one-value fade class, so undo snapshots can read it back.
  int32_t CommandClass_GUID() const override { return 91; }
  TCustomCommandClass CommandClass() const override { return this; }
  // Links the command class to its track type by name alone, so this string must stay equal to the
  // one in TLevelSpurControl::StaticClass.
  TSpurControlClass SpurControlClass() const override {
    return NamedClassIdentity(QStringLiteral("TLevelSpurControl"));
  }
  // Storage for the row number, owned by this class and alive as long as the process. It starts at
  // -1, the answer the base fade class still gives after this class has been given row 3.
  int32_t* pSubTrackNr() const override {
    static int32_t nr = -1;
    return &nr;
  }
};
TCustomCommandClass TLevelCommand::StaticClass() {
  static const TLevelClassInfo info(QStringLiteral("TLumaVISOGlobalFadeBackgroundAlphaCommand"),
                                    TCustomSubTrackFadeValuesCommand::StaticClass());
  return &info;
}

class TLevelSpurControl;
class TLevelSpurControlClassInfo : public TSpurControlClassInfoOf<TLevelSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  int32_t MaxAddress() const override { return 7; }
};
class TLevelSpurControl : public TCustomSpurControl {
 public:
  static const TSpurControlClassInfo* StaticClass() {
    static const TLevelSpurControlClassInfo info(QStringLiteral("TLevelSpurControl"),
                                                 TCustomSpurControl::StaticClass());
    return &info;
  }
  TLevelSpurControl(TMehrSpurControl* Owner, const TSpurControlClassInfo* Class)
      : TCustomSpurControl(Owner, Class) {}
  // The other half of the link: the track type lists the command class, while the command class
  // names the track type.
  std::vector<TCustomCommandClass> UsedCommandClasses() const override {
    return {TLevelCommand::StaticClass()};
  }
};

class FadePainting : public TimelineTest {
 protected:
  // The track type and the command class are registered before AddTrack, so both are known by the
  // time the track exists.
  void SetUp() override {
    TimelineTest::SetUp();
    RegisterSpurControlClass(TLevelSpurControl::StaticClass());
    ASSERT_TRUE(CommandClassRegistry_InstallClass(TLevelCommand::StaticClass()));
    Track = Timeline->AddTrack(-1, TLevelSpurControl::StaticClass(), false, true);
    ASSERT_NE(Track, nullptr);
  }
  // Puts a command at address 0 while holding write access to the store until the return. The
  // check is an EXPECT because ASSERT needs a function returning void.
  TLevelCommand* Level(int64_t Start, int64_t Dauer, float Value) {
    TCommandListmanager* s = &Project->Store;
    TStoreAccess edit(s, true);
    EXPECT_TRUE(edit.Held());
    auto* c = TCustomCommand::CreateCommand<TLevelCommand>(s);
    c->SetAddress(0);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    c->SetValue(0, Value);
    return c;
  }
  QImage Render() { return lvtest::RenderTrack(Track); }
  // The row of the value line in column X; -1 when the column has none.
  static int LineRow(const QImage& Img, int X) {
    // Scans downwards, so a line thicker than one pixel answers its uppermost row. Only the exact
    // line colour counts, not a blend with the background.
    for (int y = 0; y < Img.height(); ++y)
      if (QColor(Img.pixel(X, y)) == QColor(0xFF, 0x60, 0x60)) return y;
    return -1;
  }
  TCustomSpurControl* Track = nullptr;
};

// The first command holds 0, the second runs from 2 s to 6 s towards 1. At 4 s the fade is half
// done, so the value is 0.5 and the line must cross the middle of the command's rectangle.
TEST_F(FadePainting, TheLineRisesFromThePreviousValueToTheOwnValue) {
  Level(0, Sec, 0.0f);
  TLevelCommand* c = Level(2 * Sec, 4 * Sec, 1.0f);
  const QImage img = Render();
  const QRect r = Track->CommandRect(c);
  // One pixel inside the left edge, and below two inside the right one, so that the columns belong
  // to the command and not to its border.
  const int atStart = LineRow(img, X(2 * Sec) + 1);
  const int half = LineRow(img, X(4 * Sec));
  const int atEnd = LineRow(img, X(6 * Sec) - 2);
  // A column without a line gives -1, which must not go on into the comparisons as if it were a
  // row.
  ASSERT_GE(atStart, 0);
  ASSERT_GE(half, 0);
  ASSERT_GE(atEnd, 0);
  EXPECT_NEAR(atStart, r.bottom(), 2) << "value 0 at the bottom";
  EXPECT_NEAR(atEnd, r.top(), 2) << "value 1 at the top";
  EXPECT_NEAR(half, (r.top() + r.bottom()) / 2, 2) << "linear half way";
  // Near the top left corner the line is still at the bottom, so this pixel shows the command's
  // background.
  EXPECT_EQ(QColor(img.pixel(r.left() + 2, r.top() + 2)), QColor(0xFF, 0xFF, 0x80)) << "not at its defaults";
}

TEST_F(FadePainting, HandlesOnlyForASelectedCommand) {
  TLevelCommand* c = Level(2 * Sec, 4 * Sec, 0.5f);
  EXPECT_TRUE(c->Rect_Anfasser_FadeValues(Track).isEmpty());
  c->SetSelected(true);
  const QRect h = c->Rect_Anfasser_FadeValues(Track);
  EXPECT_FALSE(h.isEmpty());
  // With the value 0.5 the line ends at half height, so the handle must cover the middle of the
  // right edge.
  EXPECT_TRUE(h.contains(Track->CommandRect(c).right(), Track->CommandRect(c).center().y()));
}

TEST_F(FadePainting, DraggingTheValueHandleUpRaisesTheValueInOneUndoStep) {
  TLevelCommand* c = Level(2 * Sec, 4 * Sec, 0.5f);
  c->SetSelected(true);
  const QRect r = Track->CommandRect(c);
  const QPoint handle(r.right(), r.center().y());
  Press(Track, handle);
  EXPECT_EQ(Track->GetMehrSpurModus(), msmLumaVISOChangeValue);
  // The second offset counts from the press, not from the first move: 10 pixels give 0.1, so 0.5
  // becomes 0.6. Adding both offsets, 5 and 10, would end at 0.65.
  Move(Track, handle - QPoint(0, 5));
  Move(Track, handle - QPoint(0, 10));
  Release(Track, handle - QPoint(0, 10));
  EXPECT_NEAR(c->GetValue(0), 0.6f, 1e-5);
  EXPECT_EQ(c->StartZeit(), 2 * Sec) << "the command itself stays";
  EXPECT_EQ(Project->Steps.filter(QStringLiteral("before:")).size(), 1)
      << Project->Steps.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Track->GetMehrSpurModus(), msmIdle);

  Project->Undo.Undo(2);
  // Fetched anew from the store, since after an undo the pointer c need not be the command in the
  // list any more.
  TCommandList* list = Project->Store.GetCommandList(TLevelCommand::StaticClass(), 0, false);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->CommandCount(), 1);
  EXPECT_NEAR(static_cast<TLevelCommand*>(list->GetCommand(0))->GetValue(0), 0.5f, 1e-5)
      << "undo restores it";
}

TEST_F(FadePainting, TheClassTakesItsAddressRangeAndRowsFromItsTrackType) {
  auto* cls = static_cast<const TCustomSubTrackCommandClassInfo*>(TLevelCommand::StaticClass());
  // The 7 comes from MaxAddress of TLevelSpurControlClassInfo, reached through the track type's
  // name.
  EXPECT_EQ(cls->MAXAddress(), 7);
  EXPECT_EQ(cls->MINAddress(), 0);
  // The row number is kept per class: setting it here must not show in the base fade class checked
  // below.
  cls->CalcSubTrackNr(3);
  EXPECT_EQ(cls->SubTrackNr(), 3);
  EXPECT_EQ(TCustomSubTrackFadeValuesCommand::StaticClass()->SubTrackNr(), -1);
  // Without rows the command gets the full track, from 0 down to the track's height.
  EXPECT_EQ(cls->CommandSubtrack_Top(Track), 0) << "a track without rows";
  EXPECT_EQ(cls->CommandSubtrack_BottomEnhaced(Track), Track->height());
}

}  // namespace
