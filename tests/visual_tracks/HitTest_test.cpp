// Where load-object and set-parameters commands are hit on an object track.

#include "VisualTracksTestSupport.h"

#include "timeline/MehrSpurTestSupport.h"
#include "ui/Form_ORVBaseClass.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QImage>
#include <QPainter>

namespace {

// Declared ahead because the class information below takes the track class as a template argument,
// while the track class in turn uses that information.
class TObjectTrack;
class TObjectTrackClassInfo : public TSpurControlClassInfoOf<TObjectTrack, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  int32_t MaxAddress() const override { return 299; }
};
// Stands in for the object track type: its sub-tracks are the load-object, modifier and
// set-parameters rows.
class TObjectTrack : public TCustomSubTracksSpurControl {
 public:
  static const TSpurControlClassInfo* StaticClass() {
    // The information carries the name of the object track type, not the name of this class.
    static const TObjectTrackClassInfo info(QStringLiteral("TLumaVISOObjectSpurControl"),
                                            TCustomSubTracksSpurControl::StaticClass());
    return &info;
  }
  TObjectTrack(TMehrSpurControl* O, const TSpurControlClassInfo* C) : TCustomSubTracksSpurControl(O, C) {}
  // The tests count on the modifier row lying below the load-object row, since its top marks the
  // lower end of the load-object lane.
  std::vector<TCustomCommandClass> UsedCommandClasses() const override {
    return {TLumaVISOObjectLoadObjectCommand::StaticClass(), TLumaVISOModifierLoadObjectCommand::StaticClass(),
            vttest::TSetCommand::StaticClass()};
  }
};

class HitTest : public mstest::TimelineTest {
 protected:
  // The hooks and the track class are in place before the track is added. The rows are calculated
  // and the height set afterwards, and the pending events are run so that the tests measure the
  // finished layout.
  void SetUp() override {
    TimelineTest::SetUp();
    InstallVisualTracksHooks();
    RegisterSpurControlClass(TObjectTrack::StaticClass());
    Track = static_cast<TCustomSubTracksSpurControl*>(Timeline->AddTrack(-1, TObjectTrack::StaticClass(), false, true));
    ASSERT_NE(Track, nullptr);
    Track->Calculate_SubTrackSettings(true, true);
    Track->FSpurPanel->Setze_Height(90);
    QApplication::processEvents();
  }
  template <class T>
  T* Put(int64_t Start, int64_t Dauer) {
    TCommandListmanager* s = &Project->Store;
    // The write access lasts until the function returns, so creating the command and setting its
    // address and times happen under one access.
    TStoreAccess edit(s, true);
    // EXPECT and not ASSERT, because ASSERT can be used only in functions that return nothing.
    EXPECT_TRUE(edit.Held());
    T* c = TCustomCommand::CreateCommand<T>(s);
    c->SetAddress(Track->FAddress);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    return c;
  }
  // For the top, C has to be a sub-track command class, since the row position is asked from its
  // class information; the bottom comes from the track.
  int Row(TCustomCommandClass C, bool Top) {
    const auto* cls = dynamic_cast<const TCustomSubTrackCommandClassInfo*>(C);
    return Top ? cls->CommandSubtrack_Top(Track) : Track->SubTrackBottomOfClass(C);
  }
  TCustomSubTracksSpurControl* Track = nullptr;
};

TEST_F(HitTest, LoadObjectIsHitInItsLaneOnItsOwnTrackType) {
  auto* lo = Put<TLumaVISOObjectLoadObjectCommand>(2 * mstest::Sec, 2 * mstest::Sec);
  const int top = Row(TLumaVISOObjectLoadObjectCommand::StaticClass(), true);
  const int modTop = Row(TLumaVISOModifierLoadObjectCommand::StaticClass(), true);
  // The lane has to be more than two pixels high, otherwise the point at top + 1 would not lie
  // clearly inside it.
  ASSERT_GT(modTop, top + 2);
  // The middle of the object, which runs from 2 to 4 s, so that the first two misses below depend
  // on the height alone.
  const int x = X(3 * mstest::Sec);
  TRect ext;
  EXPECT_TRUE(lo->IsPosInCommand(Track, QPoint(x, top + 1), &ext, true));
  EXPECT_EQ(ext.Left, X(2 * mstest::Sec));
  EXPECT_EQ(ext.Right, X(4 * mstest::Sec));
  EXPECT_EQ(ext.Top, top);
  EXPECT_EQ(ext.Bottom, modTop - 1) << "the lane reaches down to the modifier row";
  EXPECT_FALSE(lo->IsPosInCommand(Track, QPoint(x, top), nullptr, true)) << "strictly below the top";
  EXPECT_FALSE(lo->IsPosInCommand(Track, QPoint(x, modTop), nullptr, true));
  EXPECT_FALSE(lo->IsPosInCommand(Track, QPoint(X(5 * mstest::Sec), top + 1), nullptr, true));
  EXPECT_FALSE(lo->IsPosInCommand(Track0, QPoint(x, 5), nullptr, true)) << "another track type";
}

TEST_F(HitTest, SetParametersMarkerIsAsWideAsItsRowIsHigh) {
  // The command has no duration, so its width on screen cannot come from its times and is taken
  // from the height of its row.
  auto* a = Put<vttest::TSetCommand>(2 * mstest::Sec, 0);
  Put<vttest::TSetCommand>(6 * mstest::Sec, 0);
  const int top = Row(vttest::TSetCommand::StaticClass(), true);
  const int bottom = Row(vttest::TSetCommand::StaticClass(), false);
  const int x = X(2 * mstest::Sec), h = bottom - top;
  ASSERT_GT(h, 2);
  // With the second command beyond the marker's right edge, the row height alone decides the
  // width.
  ASSERT_LT(x + h, X(6 * mstest::Sec)) << "the next command is further away than the row height";
  TRect ext;
  // A click counts from two pixels before the start up to and including x + h, yet the reported
  // rectangle begins at x itself. The tolerance belongs to the hit and not to the extent.
  EXPECT_TRUE(a->IsPosInCommand(Track, QPoint(x - 2, top + 1), &ext, false));
  EXPECT_EQ(ext.Left, x);
  EXPECT_EQ(ext.Right, x + h);
  EXPECT_TRUE(a->IsPosInCommand(Track, QPoint(x + h, top + 1), nullptr, false));
  EXPECT_FALSE(a->IsPosInCommand(Track, QPoint(x + h + 1, top + 1), nullptr, false));
  EXPECT_FALSE(a->IsPosInCommand(Track, QPoint(x - 3, top + 1), nullptr, false));
  // The bottom line no longer belongs to the row.
  EXPECT_FALSE(a->IsPosInCommand(Track, QPoint(x, bottom), nullptr, false));
}

}  // namespace

namespace {

TEST_F(HitTest, LoadObjectOutlineAndSetParametersFlagAtExactPixels) {
  auto* lo = Put<TLumaVISOObjectLoadObjectCommand>(2 * mstest::Sec, 2 * mstest::Sec);
  auto* sp = Put<vttest::TSetCommand>(6 * mstest::Sec, 0);
  // This format has no transparency, so its pixels can be compared directly with the rgb() value
  // of an opaque colour.
  QImage img(Track->width(), Track->height(), QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    // The painter ends with this block, so all drawing is finished before the pixels are read.
    QPainter p(&img);
    lo->Paint(Track, 0, &p);
    sp->Paint(Track, 0, &p);
  }
  const QRgb unselected = ColorToQColor(CmdColor_UnSelected).rgb();
  // If the unselected colour were white, the outline could not be told from the background and the
  // checks below would mean nothing.
  ASSERT_NE(unselected, QColor(Qt::white).rgb());
  // The outline is drawn one pixel inside the lane. Both sides run down to the last line checked,
  // while the middle of that line stays white.
  const int top = Row(TLumaVISOObjectLoadObjectCommand::StaticClass(), true) + 1;
  const int bottom = Row(TLumaVISOModifierLoadObjectCommand::StaticClass(), true) - 1;
  const int x1 = X(2 * mstest::Sec), x2 = X(4 * mstest::Sec);
  EXPECT_EQ(img.pixel(x1, top), unselected);
  EXPECT_EQ(img.pixel(x1, bottom - 1), unselected);
  EXPECT_EQ(img.pixel((x1 + x2) / 2, top), unselected);
  EXPECT_EQ(img.pixel(x2, bottom - 1), unselected);
  EXPECT_EQ(img.pixel((x1 + x2) / 2, bottom - 1), QColor(Qt::white).rgb()) << "open at the bottom";

  const int sTop = Row(vttest::TSetCommand::StaticClass(), true);
  const int sx = X(6 * mstest::Sec);
  EXPECT_EQ(img.pixel(sx, sTop + 3), unselected) << "the start line";
  EXPECT_EQ(img.pixel(sx + 2, sTop + 1), unselected) << "the flag";
  // This pixel lies right of the start line and outside the flag, so it shows that the flag does
  // not fill the whole marker area.
  EXPECT_EQ(img.pixel(sx + 5, sTop + 4), QColor(Qt::white).rgb());

  Project->Store.MultiSelect = false;
  {
    // The access is given back at the end of the block, before the command is painted again.
    TStoreAccess edit(&Project->Store, true);
    ASSERT_TRUE(edit.Held());
    lo->SetSelected(true);
  }
  // Wiping the image removes the first outline, so the colour found below comes from the second
  // painting.
  img.fill(Qt::white);
  {
    QPainter p(&img);
    lo->Paint(Track, 0, &p);
  }
  EXPECT_EQ(img.pixel(x1, top), ColorToQColor(CmdColor_Selected_Normal).rgb()) << "selected colour";
}

}  // namespace

namespace {

TEST_F(HitTest, ModifierWithoutPictureSaysSoOnlyWhenThereIsRoom) {
  auto* wide = Put<TLumaVISOModifierLoadObjectCommand>(1 * mstest::Sec, 3 * mstest::Sec);
  auto* narrow = Put<TLumaVISOModifierLoadObjectCommand>(7 * mstest::Sec, 100'000);  // 10 ms: a pixel or two
  const int top = Row(TLumaVISOModifierLoadObjectCommand::StaticClass(), true);
  const int bottom = Row(TLumaVISOModifierLoadObjectCommand::StaticClass(), false);
  // Counts the pixels that are not white inside a block. The margins leave out its frame, so what
  // is counted is the text. The rows run from top + 3 to bottom - 3.
  auto inked = [&](TCustomCommand* C, int X1, int X2) {
    QImage img(Track->width(), Track->height(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      C->Paint(Track, 0, &p);
    }
    int n = 0;
    for (int x = X1 + 2; x < X2 - 1; ++x)
      for (int y = top + 3; y < bottom - 2; ++y) n += img.pixel(x, y) != QColor(Qt::white).rgb();
    return n;
  };
  // A low threshold and no exact count, because the number of coloured pixels depends on the font.
  EXPECT_GT(inked(wide, X(1 * mstest::Sec), X(4 * mstest::Sec)), 10) << "\"No image\" inside the block";
  // With X1 + 4 as the right edge the loop visits the single column X1 + 2, just beyond the frame
  // of a block that is a pixel or two wide.
  EXPECT_EQ(inked(narrow, X(7 * mstest::Sec), X(7 * mstest::Sec) + 4), 0) << "no text in a narrow block";
}

}  // namespace
