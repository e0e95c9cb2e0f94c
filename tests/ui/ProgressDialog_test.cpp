// The one progress window: clamping, counted show and hide requests, silent start, and
// updates from other threads.

#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Threads.h"
#include "ui/Progress_Dlg.h"
#include "ui/UIFoundation_Hooks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <thread>

namespace {

class ProgressDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    FOldSilent = SilentStart;
    SilentStart = false;
    TProgressDialog::Reset();
  }
  void TearDown() override {
    TProgressDialog::Reset();
    SilentStart = FOldSilent;
  }
  static QString LabelText(const char* Name) {
    QWidget* w = TProgressDialog::Window();
    auto* l = w ? w->findChild<QLabel*>(QLatin1String(Name)) : nullptr;
    return l ? l->text() : QString();
  }
  bool FOldSilent = false;
};

TEST_F(ProgressDialogTest, ClampsMaximumAndProgress) {
  // Guards against a zero maximum (division by zero) and a bar beyond its ends.
  const struct {
    int64_t Max, Progress, WantMax, WantProgress;
  } cases[] = {
      {100, 50, 100, 50}, {0, 5, 1, 1}, {-7, -3, 1, 0}, {100, 250, 100, 100},
      {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX}, {10, INT64_MIN, 10, 0},
  };
  for (const auto& c : cases) {
    TProgressDialog::SetMaxProgress(c.Max);
    TProgressDialog::SetProgress(c.Progress);
    EXPECT_EQ(TProgressDialog::MaxProgress(), c.WantMax) << c.Max;
    EXPECT_EQ(TProgressDialog::Progress(), c.WantProgress) << c.Progress;
  }
  TProgressDialog::SetMaxProgress(100);
  TProgressDialog::SetProgress(80);
  TProgressDialog::SetMaxProgress(40);  // a smaller maximum takes the progress with it
  EXPECT_EQ(TProgressDialog::Progress(), 40);
}

TEST_F(ProgressDialogTest, ShowAndHideRequestsAreCounted) {
  // Guards against an inner Hide closing the window of an outer operation.
  TProgressDialog::Show();
  TProgressDialog::Show();
  EXPECT_TRUE(TProgressDialog::Showing());
  TProgressDialog::Hide();
  EXPECT_TRUE(TProgressDialog::Showing());
  EXPECT_EQ(TProgressDialog::ShowRequests(), 1);
  TProgressDialog::Hide();
  EXPECT_FALSE(TProgressDialog::Showing());
  TProgressDialog::Hide();  // one too many stays at zero
  EXPECT_EQ(TProgressDialog::ShowRequests(), 0);
  TProgressDialog::Show();
  EXPECT_TRUE(TProgressDialog::Showing());
  TProgressDialog::Show();
  TProgressDialog::Hide(true);
  EXPECT_FALSE(TProgressDialog::Showing());
  EXPECT_EQ(TProgressDialog::ShowRequests(), 0);
}

TEST_F(ProgressDialogTest, StaysHiddenDuringASilentStart) {
  // Guards against the progress window appearing during a silent or screen-only start.
  SilentStart = true;
  TProgressDialog::Show();
  TProgressDialog::SetProgress(1);
  EXPECT_FALSE(TProgressDialog::Showing());
  EXPECT_EQ(TProgressDialog::ShowRequests(), 1);
  TProgressDialog::Hide();
}

TEST_F(ProgressDialogTest, ShowsTextsBarAndPercentage) {
  // Guards against texts or values set before the window existed being lost.
  TProgressDialog::SetTitel(QStringLiteral("Loading"));
  TProgressDialog::SetText1(QStringLiteral("Project"));
  TProgressDialog::SetText2(QStringLiteral("Tracks"));
  TProgressDialog::SetMaxProgress(200);
  TProgressDialog::SetProgress(85);
  TProgressDialog::Show();
  ASSERT_NE(TProgressDialog::Window(), nullptr);
  EXPECT_EQ(LabelText("Label_Titel"), QStringLiteral("Loading"));
  EXPECT_EQ(LabelText("Label_Text1"), QStringLiteral("Project"));
  EXPECT_EQ(LabelText("Label_Text2"), QStringLiteral("Tracks"));
  EXPECT_EQ(LabelText("Label_Percent"), QStringLiteral("42.5% "));
  auto* bar = TProgressDialog::Window()->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->value(), 425);
  TProgressDialog::IdleAction(0);
  EXPECT_TRUE(LabelText("Label_Time").startsWith(QStringLiteral("Elapsed: ")));
  EXPECT_TRUE(LabelText("Label_Time").contains(QStringLiteral("Remaining: ")));
  TProgressDialog::Hide();
}

TEST_F(ProgressDialogTest, AStepThatChangesNothingShownLeavesTheWindowAlone) {
  // Guards against a load of many small steps spending its time on the window: only a step that
  // moves the bar or the percentage brings the window in line.
  TProgressDialog::SetMaxProgress(200'000);
  TProgressDialog::Show();
  TProgressDialog::SetProgress(85'000);
  ASSERT_EQ(LabelText("Label_Percent"), QStringLiteral("42.5% "));
  auto* percent = TProgressDialog::Window()->findChild<QLabel*>(QStringLiteral("Label_Percent"));
  percent->setText(QStringLiteral("untouched"));
  TProgressDialog::SetProgress(85'001);
  TProgressDialog::SetProgress(85'050);
  EXPECT_EQ(LabelText("Label_Percent"), QStringLiteral("untouched"));
  TProgressDialog::SetProgress(85'120);  // 42.56 % shows as the next tenth
  EXPECT_EQ(LabelText("Label_Percent"), QStringLiteral("42.6% "));
  EXPECT_EQ(TProgressDialog::Window()->findChild<QProgressBar*>()->value(), 425);
  TProgressDialog::SetProgress(85'200);
  EXPECT_EQ(TProgressDialog::Window()->findChild<QProgressBar*>()->value(), 426);
  // A text change still shows at once.
  TProgressDialog::SetText1(QStringLiteral("Commands"));
  EXPECT_EQ(LabelText("Label_Text1"), QStringLiteral("Commands"));
  TProgressDialog::Hide();
}

TEST_F(ProgressDialogTest, OtherThreadsPostTheirChanges) {
  // Guards against widgets touched from a worker thread: changes must arrive through the
  // GUI thread's queue.
  TProgressDialog::SetMaxProgress(10);
  TProgressDialog::Show();
  std::thread worker([] {
    TProgressDialog::SetText1(QStringLiteral("from worker"));
    TProgressDialog::SetProgress(7);
  });
  worker.join();
  EXPECT_EQ(TProgressDialog::Progress(), 7);
  QCoreApplication::processEvents();
  EXPECT_EQ(LabelText("Label_Text1"), QStringLiteral("from worker"));
  EXPECT_EQ(TProgressDialog::Window()->findChild<QProgressBar*>()->value(), 700);
  TProgressDialog::Hide();
}

}  // namespace
