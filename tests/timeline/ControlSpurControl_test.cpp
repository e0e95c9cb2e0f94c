// The control track shows its commands as markers in their action's colour, where they are.

#include "MehrSpurTestSupport.h"
#include "common/TrackRender.h"

#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/Control_Manager.h"
#include "timeline/Control_SpurControl.h"

#include <QImage>
#include <QPainter>

#include <vector>

namespace {

using namespace mstest;

class ControlSpur : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    RegisterControlTrackClasses();
    Track = Timeline->AddTrack(-1, TControlSpurControl::StaticClass(), false, true);
    ASSERT_NE(Track, nullptr);
  }
  TControlCommand* Cmd(int64_t Start, TControlCommandAction Action) {
    TCommandListmanager* s = &Project->Store;
    TStoreAccess edit(s, true);
    EXPECT_TRUE(edit.Held());
    auto* c = TCustomCommand::CreateCommand<TControlCommand>(s);
    c->SetAddress(0);
    c->SetStartZeit(Start);
    c->SetControlAction(Action);
    return c;
  }
  QImage Render() { return lvtest::RenderTrack(Track); }
  TCustomSpurControl* Track = nullptr;
};

TEST_F(ControlSpur, ShowsControlCommandsAsMarkersInTheirActionColour) {
  EXPECT_EQ(Track->MaxAddress(), 0);
  EXPECT_EQ(Track->UsedCommandListCount(0), 2);
  Cmd(2 * Sec, ccaStop);
  Cmd(6 * Sec, ccaPause);
  Cmd(30 * Sec, ccaGoto);  // outside the view
  const QImage img = Render();
  EXPECT_EQ(Track->LastPaint_CommandsPainted, 2);
  const int y = 4;
  EXPECT_EQ(QColor(img.pixel(X(2 * Sec) + 3, y)), QColor(0xFF, 0x50, 0x50));
  EXPECT_EQ(QColor(img.pixel(X(6 * Sec) + 3, y)), QColor(0xFF, 0xC0, 0x40));
  const QColor between(img.pixel(X(4 * Sec), y));
  EXPECT_NE(between, QColor(0xFF, 0x50, 0x50)) << "nothing between them";
  EXPECT_NE(between, QColor(0xFF, 0xC0, 0x40));
}

// Guards against cue comments drawn over each other: a command's text stops before the next
// command's line.
TEST_F(ControlSpur, ACommentStopsBeforeTheNextCommand) {
  const int32_t nextX = X(2 * Sec) + 40;
  // Pixels of the text rows in columns [From, To) that differ from the empty track's.
  const QImage empty = Render();
  const auto ink = [&](const QImage& Img, int From, int To) {
    int n = 0;
    for (int x = From; x < To && x < Img.width(); ++x)
      for (int y = 0; y < 14; ++y) n += Img.pixel(x, y) != empty.pixel(x, y);
    return n;
  };
  TControlCommand* a = Cmd(2 * Sec, ccaNone);
  a->SetComment(QStringLiteral("A long comment that runs on far to the right of its cue"));
  EXPECT_GT(ink(Render(), nextX + 10, nextX + 150), 20) << "the comment reaches past where the next cue will be";
  Cmd(Timeline->PixelToPosition(nextX), ccaNone);
  const QImage img = Render();
  EXPECT_EQ(ink(img, nextX + 10, nextX + 150), 0);
  EXPECT_GT(ink(img, X(2 * Sec) + 10, nextX - 2), 20) << "the start of the comment still shows";
}

// Guards against a dense view losing pixels: markers on one pixel column show as the last of
// them (the track passes over the ones it covers), but a selected one among them keeps its wider
// line, and a comment with room before the next column still shows.
TEST_F(ControlSpur, MarkersOnOnePixelColumnShowAsTheLastOfThem) {
  const int32_t columns[] = {X(2 * Sec), X(2 * Sec) + 30, X(2 * Sec) + 60};
  const TControlCommandAction actions[] = {ccaStop, ccaPause, ccaNone, ccaGoto};
  std::vector<TControlCommand*> dense;
  for (const int32_t x : columns) {
    const int64_t at = Timeline->PixelToPosition(x);
    ASSERT_EQ(X(at + 3), x) << "four starts within one pixel";
    for (int k = 0; k < 4; ++k) dense.push_back(Cmd(at + k, actions[k]));
  }
  dense[0]->SetComment(QStringLiteral("hidden by the next"));
  dense[3]->SetComment(QStringLiteral("room up to the next column"));
  const QImage packed = Render();
  EXPECT_EQ(Track->LastPaint_CommandsPainted, 12);
  // The same view with only the last marker of each column.
  {
    TStoreAccess edit(&Project->Store, true);
    for (size_t i = 0; i < dense.size(); ++i)
      if (i % 4 != 3) dense[i]->DeleteCommand();
  }
  EXPECT_EQ(Render(), packed);

  TControlCommand* under = Cmd(Timeline->PixelToPosition(columns[1]) + 1, ccaStop);
  {
    TStoreAccess edit(&Project->Store, true);
    Project->Store.Select(under);
  }
  const QImage selected = Render();
  int white = 0;
  for (int y = 10; y < Track->height(); ++y)
    for (int x = columns[1] - 1; x <= columns[1] + 1; ++x) white += QColor(selected.pixel(x, y)) == QColor(Qt::white);
  EXPECT_GE(white, Track->height() - 10) << "the selected marker's line shows beside the last one's";
}

TEST_F(ControlSpur, AMarkerIsHitOnItsFlag) {
  TControlCommand* c = Cmd(3 * Sec, ccaPause);
  const QRect r = Track->CommandRect(c);
  EXPECT_TRUE(r.contains(X(3 * Sec) + 6, 4));
  EXPECT_TRUE(r.contains(X(3 * Sec) - 1, Track->height() - 2));
  EXPECT_FALSE(r.contains(X(3 * Sec) + 20, 4));
}

TEST_F(ControlSpur, TheControlCommandClassNamesItsTrack) {
  EXPECT_EQ(TControlCommand::StaticClass()->SpurControlClass(),
            TControlSpurControl::StaticClass()->Identity());
  EXPECT_EQ(FindSpurControlClass(QStringLiteral("TControlSpurControl")), TControlSpurControl::StaticClass());
  EXPECT_EQ(ClassFromCommandClassID(9, nullptr), TControlCommand::StaticClass());
  EXPECT_EQ(ClassFromCommandClassID(95, nullptr), TORVWebControlStateCommand::StaticClass());
}

}  // namespace
