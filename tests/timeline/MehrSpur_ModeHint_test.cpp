// What a mouse edit does, told while it is done: hovering a command's handle makes the
// command's text of the edit a press would start the track's hint (the hint window shows it
// once the pointer rests), a press and every move of a drag hand the text of the drag as it
// stands to the hint window at once, the release leaves the hover text of the handle where
// the drag ended, and moving off the command or leaving the track takes the hint away.

#include "MehrSpurTestSupport.h"

#include <QEvent>

namespace {

using namespace mstest;

constexpr TGetModeDescriptionLevels kAllLevels = GmdlSet(gmdlFirst) | GmdlSet(gmdlMiddle) | GmdlSet(gmdlLast);

class ModeHint : public TimelineTest {
 protected:
  // A move with no button held, as the pointer hovers.
  void Hover(QPoint P) {
    QMouseEvent e(QEvent::MouseMove, P, Track0->mapToGlobal(P), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Track0, &e);
  }
  QString LastHint() const { return MainWindow.Hints.value(MainWindow.Hints.size() - 1); }
};

// Where the pointer hovers over a selected command of 2 s to 4 s, and the edit named first
// in the hint.
struct THoverCase {
  const char* Where;
  int64_t At;
  TMehrSpurmodus Mode;
  const char* Line;
};
class ModeHintOnHandles : public ModeHint, public testing::WithParamInterface<THoverCase> {};

TEST_P(ModeHintOnHandles, HoveringAHandleTellsWhatAPressThereWouldDo) {
  TTLCommand* a = Make(0, 2 * Sec, 2 * Sec);
  Project->Store.Select(a);
  const int x = X(GetParam().At) + (GetParam().At == 4 * Sec ? -1 : GetParam().At == 2 * Sec ? 1 : 0);
  Hover(QPoint(x, MidY(Track0)));
  EXPECT_EQ(Track0->toolTip(), a->GetModeDescription(GetParam().Mode, kAllLevels)) << "over the " << GetParam().Where;
  EXPECT_TRUE(Track0->toolTip().contains(QString::fromLatin1(GetParam().Line))) << Track0->toolTip().toStdString();
  // A text handed over while the pointer moves would be dropped by the hint window's next step.
  EXPECT_TRUE(MainWindow.Hints.isEmpty()) << MainWindow.Hints.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Base, ModeHintOnHandles,
    testing::Values(THoverCase{"end", 4 * Sec, msmMoveDauer, "Change duration (Right: Scale left aligned)"},
                    THoverCase{"start", 2 * Sec, msmMoveStartZeit, "Change duration (Right: Scale right aligned)"},
                    THoverCase{"middle", 3 * Sec, msmMoveCommand, "Move"}));

// Dragging the end: the press and each move hand over the duration reached (the text follows
// the mouse); after the release the track's hint is the hover text of the handle under the
// pointer, the moved end; leaving the track takes the hint away, and so does moving off the
// command, once.
TEST_F(ModeHint, ADragTellsEachStepAndTheReleaseGoesBackToTheHover) {
  TTLCommand* a = Make(0, 2 * Sec, 2 * Sec);
  Project->Store.Select(a);
  const int y = MidY(Track0);
  const int end = X(4 * Sec);
  Hover(QPoint(end - 1, y));
  Press(Track0, QPoint(end - 1, y));
  ASSERT_EQ(MainWindow.Hints.size(), 1) << "the press did not tell what it does";
  EXPECT_EQ(LastHint(), a->GetModeDescription(msmMoveDauer, kAllLevels));
  QStringList during;
  for (int dx : {30, 60, 90}) {
    Move(Track0, QPoint(end + dx, y));
    during << LastHint();
    EXPECT_TRUE(LastHint().contains(QStringLiteral(" Duration: "))) << LastHint().toStdString();
    EXPECT_EQ(LastHint(), a->GetModeDescription(msmMoveDauer, kAllLevels)) << "the hint lags behind the drag";
  }
  EXPECT_EQ(during.removeDuplicates(), 0) << "a move's hint did not change with the duration";
  Release(Track0, QPoint(end + 90, y));
  EXPECT_EQ(Track0->toolTip(), a->GetModeDescription(msmMoveDauer, kAllLevels));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Track0, &leave);
  EXPECT_EQ(LastHint(), QString()) << "the hint stayed after the pointer left the track";
  EXPECT_EQ(Track0->toolTip(), QString());

  Hover(QPoint(X(3 * Sec), y));
  EXPECT_TRUE(Track0->toolTip().contains(QStringLiteral("Move")));
  Press(Track0, QPoint(X(3 * Sec), y));
  Release(Track0, QPoint(X(3 * Sec), y));
  const qsizetype before = MainWindow.Hints.size();
  EXPECT_NE(LastHint(), QString());
  Hover(QPoint(X(8 * Sec), y));  // nothing there
  ASSERT_EQ(MainWindow.Hints.size(), before + 1);
  EXPECT_EQ(LastHint(), QString());
  Hover(QPoint(X(8 * Sec) + 5, y));
  EXPECT_EQ(MainWindow.Hints.size(), before + 1) << "an empty hint was handed out again (it clears the status bar)";
}

// A locked timeline edits nothing, so it tells of no edit either.
TEST_F(ModeHint, ALockedTimelineGivesNoHint) {
  TTLCommand* a = Make(0, 2 * Sec, 2 * Sec);
  Project->Store.Select(a);
  Services.Answers.push_back(TFakeServices::TAnswer{true, QString()});  // locked without a password
  Timeline->SetSpurBearbeitungsModus(SBM_Locked);
  ASSERT_EQ(Timeline->SpurBearbeitungsModus(), SBM_Locked);
  Hover(QPoint(X(4 * Sec) - 1, MidY(Track0)));
  Hover(QPoint(X(3 * Sec), MidY(Track0)));
  EXPECT_EQ(Track0->toolTip(), QString());
  Press(Track0, QPoint(X(3 * Sec), MidY(Track0)));
  Release(Track0, QPoint(X(3 * Sec), MidY(Track0)));
  EXPECT_TRUE(MainWindow.Hints.isEmpty()) << MainWindow.Hints.join(QLatin1Char('|')).toStdString();
}

}  // namespace
