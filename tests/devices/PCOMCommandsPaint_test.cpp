// The PCOM commands on a PCOM track, offscreen: a relay command's markers and a click that
// toggles a relay after it, a transport's box only in its top rows, and the edge of an RS232
// command that moves the command instead of resizing it.

#include "timeline/MehrSpurTestSupport.h"
#include "common/TrackRender.h"
#include "DeviceTrackSupport.h"
#include "devices/PCOM_SpurControl.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"


namespace {

using namespace mstest;

class PCOMPaint : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    InstallPCOMCommandClasses();
    SetPCOMCommandsManager(&Manager);
    Manager.GetPCOMDevive(0)->SetPCOMDeviceClass(PCOMDeviceClass_RS232_MIDI_Adapter);
    RegisterDeviceTrackClasses();
    Track = Timeline->CreateAndAddTrack(-1, QStringLiteral("TPCOMSpurControl"), QString(), nullptr, false, true);
    ASSERT_NE(Track, nullptr);
    ASSERT_TRUE(Track->IsOfClass(PCOMTrackIdentity()));
    Track->resize(Track->width(), 60);
  }
  void TearDown() override {
    SetPCOMCommandsManager(nullptr);
    TimelineTest::TearDown();
  }
  template <class T>
  T* New(int64_t Start, int64_t Dauer) {
    return devtrack::NewCommand<T>(&Project->Store, Start, Dauer);
  }
  QImage Render() { return lvtest::RenderTrack(Track); }
  TPComManager Manager{[] { return int64_t(0); }};
  TCustomSpurControl* Track = nullptr;
};

TEST_F(PCOMPaint, RelayMarkersShowAndAClickClosesTheRelayAfterIt) {
  auto* r = New<TPCOMRelaisCommand>(2 * Sec, 0);
  New<TPCOMRelaisCommand>(6 * Sec, 0);
  r->SetSelected(true);
  const QImage img = Render();
  const int x = X(2 * Sec);
  EXPECT_EQ(QColor(img.pixel(x + 2, 1)), QColor(Qt::red)) << "the marker of relay 0 is outlined";
  // Relay 1's row: open before and after, so a click closes it.
  const int row = Track->height() / 4;
  Project->Store.SetActualCommand(r);
  Track->MausPos = QPoint(x + 5, row + 3);
  Track->MausKeys = 1;
  Track->MausKeysOld = 0;
  EXPECT_EQ(r->CalcCommandMehrSpurModus(Track, ScanAllModi), msmClickAction);
  EXPECT_EQ(r->RelaisAction(1), raRelaisClose);
  EXPECT_TRUE(Manager.GetPCOMDevive(0)->RecalcRelaisCommandsBeforeDisplaying);
}

TEST_F(PCOMPaint, ShiftClickingARelayMarkerThreeTimesRestoresItsAction) {
  Manager.GetPCOMDevive(0)->SetPCOMDeviceClass(PCOMDeviceClass_Relais_Adapter);
  auto* r = New<TPCOMRelaisCommand>(2 * Sec, 0);
  r->SetSelected(true);
  Project->Store.SetActualCommand(r);
  const TRelaisAction start = r->RelaisAction(2);
  const QPoint marker(X(2 * Sec) + 5, Track->height() / 2 + 3);
  std::vector<TRelaisAction> seen;
  for (int i = 0; i < 3; ++i) {
    Press(Track, marker, Qt::ShiftModifier);
    Release(Track, marker, Qt::ShiftModifier);
    seen.push_back(r->RelaisAction(2));
  }
  EXPECT_NE(seen[0], start) << "the first click changes the action";
  EXPECT_EQ(seen[2], start);
  EXPECT_EQ(Timeline->AreaStart(), Timeline->AreaStop()) << "no area was marked";
  // The application keeps the last event's modifiers: Shift is let go for the tests after this.
  Release(Track, marker, Qt::NoModifier);
}

TEST_F(PCOMPaint, TransportIsHitOnlyInItsTopRows) {
  auto* t = New<TPCOMTransportCommand>(2 * Sec, 0);
  t->SetDauer(2 * Sec);
  const int x = X(3 * Sec);
  EXPECT_TRUE(t->IsPosInCommand(Track, QPoint(x, 5), nullptr, false));
  EXPECT_FALSE(t->IsPosInCommand(Track, QPoint(x, 30), nullptr, false));
  const QImage img = Render();
  EXPECT_NE(QColor(img.pixel(x, 1)), QColor(Qt::black)) << "the box's top edge is drawn";
}

TEST_F(PCOMPaint, GrabbingAnRS232EdgeMovesTheCommand) {
  auto* c = New<TPCOMRS232Command>(2 * Sec, 0);
  c->RS232Data = QByteArray(30, 'x');
  c->SetDauer(0);
  c->SetSelected(true);
  Project->Store.SetActualCommand(c);
  const int end = X(c->StartZeit() + c->Dauer());
  Track->MausPos = QPoint(end - 1, Track->height() / 2);
  const TMehrSpurmodus m = c->CalcCommandMehrSpurModus(Track, ScanAllModi);
  EXPECT_NE(m, msmMoveDauer);
  if (m != msmIdle) {
    EXPECT_EQ(m, msmMoveCommand);
  }
  const QImage img = Render();
  EXPECT_EQ(QColor(img.pixel(X(2 * Sec) - 1, Track->height() / 2)), QColor(Qt::red)) << "the start line";
}

TEST_F(PCOMPaint, DraggingSelectedSlideNumbersStopsEveryOneAtTheTraySizePlusOne) {
  TPCOMDevice* d = Manager.GetPCOMDevive(0);
  d->SetPCOMDeviceClass(PCOMDeviceClass_Projector);
  d->SetTraySize(80);
  auto* low = New<TPCOMTransportCommand>(2 * Sec, 0);
  auto* high = New<TPCOMTransportCommand>(6 * Sec, 0);
  low->SetSlideNr(70);
  high->SetSlideNr(78);
  low->SetSelected(true);
  high->SetSelected(true);
  // Fifty pixels upward would be five slides; the higher transport stops at 81, so both move three.
  Track->SetMehrSpurModus(msmPTMoveSlideNr);
  Track->MausToCommandYOffset = 100;
  Track->MausPos = QPoint(X(2 * Sec) + 2, 50);
  Track->MausMoved = true;
  EXPECT_TRUE(low->CommandMehrSpurModusVerarbeitung(Track));
  EXPECT_EQ(high->SlideNr(), 81);
  EXPECT_EQ(low->SlideNr(), 73);
  EXPECT_EQ(Track->MausPos.y(), 100) << "the pointer goes back to the grab";
  // Downward past 0 the lower one stops there.
  Track->MausPos = QPoint(X(2 * Sec) + 2, 100 + 10 * 90);
  EXPECT_TRUE(low->CommandMehrSpurModusVerarbeitung(Track));
  EXPECT_EQ(low->SlideNr(), 0);
  EXPECT_EQ(high->SlideNr(), 8);
  Track->SetMehrSpurModus(msmIdle);
}

}  // namespace
