// The timed message box: buttons, defaults, answers by click, focus and count-down, the log
// of question and answer, calls from other threads.

#include "UITestSupport.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString kTag = QStringLiteral("Message Dialog");

class MessageBoxTest : public testing::Test {
 protected:
  void TearDown() override { TORVDialogWithTimeOut::SetShownHook(nullptr); }
  static std::vector<int32_t> Results(TORVDialogWithTimeOut* Box) {
    std::vector<int32_t> out;
    for (QPushButton* b : Box->Buttons()) out.push_back(Box->ButtonResult(b));
    return out;
  }
  lvtest::TLogCapture log;
  uitest::FakeHost host;
};

struct FlagsCase {
  int32_t Flags;
  std::vector<int32_t> Buttons;
  int32_t Default;
};

class MessageBoxFlags : public MessageBoxTest, public testing::WithParamInterface<FlagsCase> {};

TEST_P(MessageBoxFlags, ShowsTheButtonSetWithItsDefault) {
  // Guards against a wrong button set or default button for a flag combination.
  const FlagsCase& c = GetParam();
  std::vector<int32_t> seen;
  int32_t defaultSeen = 0;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    seen = Results(Box);
    defaultSeen = Box->ButtonResult(Box->DefaultAnswerButton());
    Box->Press(c.Buttons.front());
  });
  EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("Text"), QStringLiteral("Caption"), c.Flags, 20000),
            c.Buttons.front());
  EXPECT_EQ(seen, c.Buttons);
  EXPECT_EQ(defaultSeen, c.Default);
}

TEST_P(MessageBoxFlags, EveryButtonAnswersItsCode) {
  // Guards against a button that returns another button's code.
  const FlagsCase& c = GetParam();
  for (int32_t want : c.Buttons) {
    TORVDialogWithTimeOut::SetShownHook([want](TORVDialogWithTimeOut* Box) {
      for (QPushButton* b : Box->Buttons())
        if (Box->ButtonResult(b) == want) b->click();
    });
    EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("T"), QStringLiteral("C"), c.Flags, 20000), want);
  }
}

TEST_P(MessageBoxFlags, TimeOutAnswersTheDefault) {
  // Guards against a count-down that answers another button than the default one.
  const FlagsCase& c = GetParam();
  int64_t remainingAtStart = 0;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    remainingAtStart = Box->RemainingMS();
    Box->AdvanceCountDown(19999);
    if (Box->AnsweredByTimeOut()) return;
    Box->AdvanceCountDown(1);
  });
  EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("T"), QStringLiteral("C"), c.Flags, 20000), c.Default);
  EXPECT_EQ(remainingAtStart, 20000);
}

INSTANTIATE_TEST_SUITE_P(
    ButtonSets, MessageBoxFlags,
    testing::Values(FlagsCase{0, {IDOK}, IDOK}, FlagsCase{1, {IDOK, IDCANCEL}, IDOK},
                    FlagsCase{1 | 0x100, {IDOK, IDCANCEL}, IDCANCEL},
                    FlagsCase{2, {IDABORT, IDRETRY, IDIGNORE}, IDABORT},
                    FlagsCase{3, {IDYES, IDNO, IDCANCEL}, IDYES}, FlagsCase{3 | 0x200, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
                    FlagsCase{35, {IDYES, IDNO, IDCANCEL}, IDYES}, FlagsCase{36, {IDYES, IDNO}, IDYES},
                    FlagsCase{4 | 0x30, {IDYES, IDNO}, IDYES}, FlagsCase{260, {IDYES, IDNO}, IDNO},
                    FlagsCase{5, {IDRETRY, IDCANCEL}, IDRETRY}, FlagsCase{5 | 0x100, {IDRETRY, IDCANCEL}, IDCANCEL}));

TEST_F(MessageBoxTest, QuestionAndAnswerAreLoggedInTheirForm) {
  // Guards against a question or an answer missing from the log, or logged in another form.
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->Press(IDNO); });
  TORVDialogWithTimeOut::MessageBox(QStringLiteral("Delete it?"), QStringLiteral("Cache"), 36, 20000);
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->AdvanceCountDown(20000); });
  TORVDialogWithTimeOut::MessageBox(QStringLiteral("Go on?"), QStringLiteral("Load"), 4, 20000);
  EXPECT_EQ(log.Texts(kTag), (QStringList{QStringLiteral("Messagebox [Cache - Delete it?]"),
                                         QStringLiteral("Messagebox [Cache - Delete it?] -> No"),
                                         QStringLiteral("Messagebox [Load - Go on?]"),
                                         QStringLiteral("Messagebox [Load - Go on?] -> Yes (time-out)")}));
}

TEST_F(MessageBoxTest, TimeOutAnswersTheFocusedButton) {
  // Guards against a count-down that ignores the button the user moved the focus to.
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) {
    Box->Buttons().at(1)->setFocus();
    Box->AdvanceCountDown(20000);
  });
  EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("T"), QStringLiteral("C"), MB_YESNO, 20000), IDNO);
}

TEST_F(MessageBoxTest, DestructiveQuestionTimesOutToTheSafeAnswer) {
  // Guards against an unattended box confirming a deletion or an overwrite.
  const struct {
    int32_t Flags;
    int32_t Want;
  } cases[] = {{MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL}, {MB_OKCANCEL, IDCANCEL}, {MB_OK, IDOK}};
  for (const auto& c : cases) {
    TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) {
      Box->Buttons().front()->setFocus();
      Box->AdvanceCountDown(20000);
    });
    EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("Overwrite?"), QStringLiteral("C"), c.Flags, 20000, true),
              c.Want)
        << c.Flags;
  }
  // A click still answers what was clicked.
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->Press(IDYES); });
  EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("Overwrite?"), QStringLiteral("C"), MB_YESNO, 20000, true),
            IDYES);
}

TEST_F(MessageBoxTest, NoTimeOutMeansNoCountDown) {
  // Guards against a box without a time-out answering by itself.
  bool hadBar = true, answered = true;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    hadBar = Box->findChild<QProgressBar*>() != nullptr;
    Box->AdvanceCountDown(1'000'000);
    answered = Box->AnsweredByTimeOut();
    Box->Press(IDNO);
  });
  EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("T"), QStringLiteral("C"), MB_YESNO, 0), IDNO);
  EXPECT_FALSE(hadBar);
  EXPECT_FALSE(answered);
}

TEST_F(MessageBoxTest, ForcedExitCountsDownInOneMillisecond) {
  // Guards against a pending forced exit waiting for the full time-out.
  host.ForcedExit = true;
  int64_t remaining = 0;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    remaining = Box->RemainingMS();
    Box->AdvanceCountDown(1);
  });
  EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("T"), QStringLiteral("C"), MB_YESNO | MB_DEFBUTTON2, 20000),
            IDNO);
  EXPECT_EQ(remaining, 1);
}

TEST_F(MessageBoxTest, EscapeCancelsOnlyWhereACancelExists) {
  // Guards against Escape answering Yes/No questions the user did not answer.
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->reject(); });
  EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("T"), QStringLiteral("C"), MB_OKCANCEL, 20000), IDCANCEL);
  bool stillOpen = false;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    Box->reject();
    stillOpen = Box->isVisible();
    Box->Press(IDYES);
  });
  EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("T"), QStringLiteral("C"), MB_YESNO, 20000), IDYES);
  EXPECT_TRUE(stillOpen);
}

TEST_F(MessageBoxTest, ModalLoopIsCountedWhileTheBoxShows) {
  // Guards against the modal-loop flag staying off while a question waits, or staying on.
  bool during = false;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    during = IsModalLoopActive();
    Box->Press(IDOK);
  });
  TORVDialogWithTimeOut::MessageBox(QStringLiteral("T"), QStringLiteral("C"), MB_OK, 20000);
  EXPECT_TRUE(during);
  EXPECT_FALSE(IsModalLoopActive());
}

TEST_F(MessageBoxTest, ExecuteAsksYesNoOrOkCancel) {
  // Guards against Execute building the wrong question, default or log line.
  const struct {
    bool YesNo, DefaultYes;
    int32_t Want;
  } cases[] = {{true, true, IDYES}, {true, false, IDNO}, {false, true, IDOK}, {false, false, IDCANCEL}};
  for (const auto& c : cases) {
    TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->AdvanceCountDown(5000); });
    EXPECT_EQ(TORVDialogWithTimeOut::Execute(QStringLiteral("Cap"), QStringLiteral("Msg"), c.YesNo, c.DefaultYes, 5000),
              c.Want);
  }
  EXPECT_TRUE(log.Has(QStringLiteral("Dialog Execute [Cap - Msg]")));
  EXPECT_TRUE(log.Has(QStringLiteral("Dialog Execute [Cap - Msg] -> Yes (time-out)")));
}

TEST_F(MessageBoxTest, StopTimerKeepsTheQuestionOpen) {
  // Guards against a stopped count-down answering after all.
  bool answeredAfterStop = true;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    ASSERT_NE(Box->StopTimerButton(), nullptr);
    Box->StopTimerButton()->click();
    Box->AdvanceCountDown(1'000'000);
    answeredAfterStop = Box->AnsweredByTimeOut();
    Box->Press(IDNO);
  });
  EXPECT_EQ(TORVDialogWithTimeOut::Execute(QStringLiteral("C"), QStringLiteral("M"), true, true, 1000), IDNO);
  EXPECT_FALSE(answeredAfterStop);
}

TEST_F(MessageBoxTest, ExecuteAnswersYesAtOnceWhileTheSystemShutsDown) {
  // Guards against a question blocking the end of the session.
  host.Session = true;
  bool shown = false;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    shown = true;
    Box->Press(IDNO);
  });
  EXPECT_EQ(TORVDialogWithTimeOut::Execute(QStringLiteral("C"), QStringLiteral("M"), true, false, 20000), IDYES);
  EXPECT_EQ(TORVDialogWithTimeOut::Execute(QStringLiteral("C"), QStringLiteral("M"), false, false, 20000), IDOK);
  EXPECT_EQ(TORVDialogWithTimeOut::Execute(QStringLiteral("C"), QStringLiteral("Delete?"), true, true, 20000, true), IDNO);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(log.Has(QStringLiteral("Dialog Execute [C - M] -> Yes (system shuts down)")));
  EXPECT_TRUE(log.Has(QStringLiteral("Dialog Execute [C - Delete?] -> No (system shuts down)")));
}

TEST_F(MessageBoxTest, AnotherThreadWaitsForTheBoxOnTheGuiThread) {
  // Guards against a box built off the GUI thread (a crash) or a caller that does not wait.
  QThread* boxThread = nullptr;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    boxThread = Box->thread();
    Box->Press(IDNO);
  });
  std::atomic<int32_t> answer{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    answer = TORVDialogWithTimeOut::MessageBox(QStringLiteral("T"), QStringLiteral("C"), MB_YESNO, 20000);
    done = true;
  });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // a hang guard, not a timing window
  loop.exec();
  worker.join();
  EXPECT_EQ(answer.load(), IDNO);
  EXPECT_EQ(boxThread, QApplication::instance()->thread());
}

// The box's owner going while the box waits (the program closing under an open question) took the
// box with it, a stack object freed as a child: the call now answers the default and goes on.
TEST_F(MessageBoxTest, AnOwnerThatGoesWhileTheBoxWaitsLeavesTheDefaultAnswer) {
  auto* owner = new QWidget;
  host.Main = owner;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut*) { QTimer::singleShot(0, [owner] { delete owner; }); });
  EXPECT_EQ(TORVDialogWithTimeOut::MessageBox(QStringLiteral("Copy on?"), QStringLiteral("Caption"), 4 | 0x100, 20000),
            IDNO);
  host.Main = nullptr;
}

}  // namespace
