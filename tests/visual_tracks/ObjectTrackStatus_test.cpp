// The object track's status display keeps only the tracks in view current.

#include "VisualTrackFixture.h"

#include <QEvent>

namespace {

// Counts the paint events a widget receives.
struct TPaintCounter : QObject {
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Paint) ++Paints;
    // Returning false passes the event on, so counting does not keep the widget from painting.
    return false;
  }
};

class ObjectTrackStatus : public vttest::VisualTimeline {
 protected:
  void SetUp() override {
    VisualTimeline::SetUp();
    Timeline->RemoveAllTracks();
    // The first track is 600 high and so pushes the second one below the visible part.
    InView = AddObjectTrack(0, 600);
    OffView = AddObjectTrack(1, 200);
    // Five channels are reported so that a refreshed subtrack 2 gets the height factor 5, while
    // one that was not refreshed keeps 1.
    for (TLumaVISOObjectSpurControl* t : {InView, OffView}) t->AudioChannelCount = [] { return 5; };
  }
  // The status display after the group of button 0 was shown behind its button's back.
  void ShowFirstGroupAndDisplay(TLumaVISOObjectSpurControl* T) {
    ASSERT_FALSE(T->GroupButtons().empty());
    const QString group = T->FSubTrackSettings.GetSubtrackGroup(0);
    // The visibility is flipped in the settings and not through the button, so the button can only
    // follow by way of DisplayStatus.
    T->FSubTrackSettings.SetSubTrackGroupVisible(group, !T->FSubTrackSettings.GetSubTrackGroupVisibleI(0));
    T->DisplayStatus();
  }
  TLumaVISOObjectSpurControl* InView = nullptr;
  TLumaVISOObjectSpurControl* OffView = nullptr;
};

TEST_F(ObjectTrackStatus, OnlyTracksInViewFollowTheirStatus) {
  ASSERT_TRUE(InView->InVisiblePartOfTimeline());
  ASSERT_FALSE(OffView->InVisiblePartOfTimeline()) << "the second track lies below the view";
  for (TLumaVISOObjectSpurControl* t : {InView, OffView}) {
    SCOPED_TRACE(t == InView ? "in view" : "off view");
    const bool inView = t == InView;
    TPaintCounter paints;
    t->HeaderPanel->installEventFilter(&paints);
    t->installEventFilter(&paints);
    QApplication::processEvents();
    // Paints still pending from the setup were handled just before, so only those caused by the
    // status display are counted.
    paints.Paints = 0;
    ShowFirstGroupAndDisplay(t);
    QApplication::processEvents();
    // Off view the button keeps its old state, which is now the opposite of the settings.
    EXPECT_EQ(t->GroupButtons()[0]->isChecked(), inView ? t->FSubTrackSettings.GetSubTrackGroupVisibleI(0)
                                                        : !t->FSubTrackSettings.GetSubTrackGroupVisibleI(0));
    EXPECT_EQ(t->FSubTrackSettings.GetSubtrackData(2)->HeightFactor, inView ? 5.0 : 1.0);
    if (!inView) {
      EXPECT_EQ(paints.Paints, 0) << "nothing is repainted off view";
    }
    t->HeaderPanel->removeEventFilter(&paints);
    t->removeEventFilter(&paints);
  }
}

TEST_F(ObjectTrackStatus, ATrackScrolledIntoViewCatchesUp) {
  // Shrinking the first track from 600 to 100 moves the second one up into view without any
  // scrolling.
  InView->FSpurPanel->Setze_Height(100);
  QApplication::processEvents();
  ASSERT_TRUE(OffView->InVisiblePartOfTimeline());
  ShowFirstGroupAndDisplay(OffView);
  EXPECT_EQ(OffView->GroupButtons()[0]->isChecked(), OffView->FSubTrackSettings.GetSubTrackGroupVisibleI(0));
  EXPECT_EQ(OffView->FSubTrackSettings.GetSubtrackData(2)->HeightFactor, 5.0);
}

}  // namespace
