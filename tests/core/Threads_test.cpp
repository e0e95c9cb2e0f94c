// Busy and pump counters must balance across nesting and exceptions; pumping must never run
// off the main thread or re-enter itself; a thread keeps its first registered name.

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QWindow>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

QWidget* g_MainForm = nullptr;
QWidget* MainForm() { return g_MainForm; }

class ThreadsPump : public testing::Test {
 protected:
  void SetUp() override {
    g_MainForm = &form;
    SetMainFormHook(&MainForm);
  }
  void TearDown() override {
    SetMainFormHook(nullptr);
    SetPrePumpHook(nullptr);
    g_MainForm = nullptr;
  }
  QWidget form;
};

TEST(ThreadsBusy, NestedRaisesBalance) {
  EXPECT_FALSE(IsSystemBusy());
  EXPECT_EQ(SetSystemBusy(true), 0);
  EXPECT_EQ(SetSystemBusy(true), 1);
  SetSystemBusy(false);
  EXPECT_TRUE(IsSystemBusy());
  SetSystemBusy(false);
  EXPECT_FALSE(IsSystemBusy());
  try {
    TSystemBusyScope busy;
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(IsSystemBusy());
}

TEST_F(ThreadsPump, WorkerThreadDoesNothing) {
  const int64_t passes = ProcessMessagesPassCount();
  std::thread([] {
    ProcessMessagesSafe(true, true);
    EXPECT_FALSE(ProcessMessagesThrottled());
  }).join();
  EXPECT_EQ(ProcessMessagesPassCount(), passes);
  EXPECT_FALSE(IsSystemBusy());
  EXPECT_FALSE(IsMessagePumpActive());
}

TEST_F(ThreadsPump, HookRaisingLeavesCountersBalancedAndNoReentry) {
  static int hookCalls = 0;
  hookCalls = 0;
  SetPrePumpHook([] {
    ++hookCalls;
    EXPECT_TRUE(IsMessagePumpActive());
    ProcessMessagesSafe(false, false);  // re-entry is refused
    throw std::runtime_error("hook failed");
  });
  ProcessMessagesSafe(false, true);
  EXPECT_EQ(hookCalls, 1);
  EXPECT_FALSE(IsSystemBusy());
  EXPECT_FALSE(IsMessagePumpActive());
}

TEST_F(ThreadsPump, ThrottledPumpsOncePerSecondOfProgramClock) {
  CreateGlobalClock();
  ProcessMessagesThrottled();  // whatever an earlier test left, the next second starts now
  const int64_t passes = ProcessMessagesPassCount();
  EXPECT_FALSE(ProcessMessagesThrottled());
  EXPECT_EQ(ProcessMessagesPassCount(), passes);
}

// A pump asked for inside a paint (a log line written while a track header is painted) runs
// nothing: a nested repaint of the same window ends its backing store's paint under the outer
// painter, whose next stroke then writes into freed memory.
class PumpingChild : public QWidget {
 public:
  using QWidget::QWidget;
  int64_t PassesDuringPaint = -1;
  int Paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int64_t before = ProcessMessagesPassCount();
    ProcessMessagesSafe(false, false);
    ProcessMessagesThrottled();  // the log's way in
    PassesDuringPaint = ProcessMessagesPassCount() - before;
    p.fillRect(rect(), Qt::red);
    ++Paints;
  }
};

std::string g_QtWarnings;
void RecordQtMessage(QtMsgType, const QMessageLogContext&, const QString& Text) {
  g_QtWarnings += Text.toStdString() + "\n";
}

TEST_F(ThreadsPump, APumpInsideAPaintRunsNothing) {
  CreateGlobalClock();
  form.resize(200, 120);
  auto* child = new PumpingChild(&form);
  child->setGeometry(10, 10, 100, 60);
  form.show();
  QDeadlineTimer shown(30000);
  while (!(form.windowHandle() && form.windowHandle()->isExposed()) && !shown.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(form.windowHandle() && form.windowHandle()->isExposed());
  g_QtWarnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(&RecordQtMessage);
  form.repaint();
  qInstallMessageHandler(previous);
  ASSERT_GE(child->Paints, 1);
  EXPECT_EQ(child->PassesDuringPaint, 0);
  EXPECT_EQ(g_QtWarnings.find("active painter"), std::string::npos) << g_QtWarnings;
  // Outside the paint the pump runs again.
  const int64_t passes = ProcessMessagesPassCount();
  ProcessMessagesSafe(false, false);
  EXPECT_EQ(ProcessMessagesPassCount(), passes + 1);
}

TEST_F(ThreadsPump, NoMainFormNoPump) {
  SetMainFormHook(nullptr);
  const int64_t passes = ProcessMessagesPassCount();
  ProcessMessagesSafe(true, true);
  EXPECT_EQ(ProcessMessagesPassCount(), passes);
}

TEST(ThreadsNames, FirstNameStaysAndUnknownIdsReadAsNumbers) {
  RegisterThreadName(QStringLiteral("ORV MainThread"), GetCurrentThreadId(), true);
  RegisterThreadName(QStringLiteral("ORV Other"), GetCurrentThreadId(), false);
  EXPECT_EQ(GetRegisteredThreadName(GetCurrentThreadId()), QStringLiteral("ORV MainThread"));
  EXPECT_EQ(GetRegisteredThreadName(4'000'000'001u), QStringLiteral("4000000001"));
  uint32_t workerId = 0;
  std::thread([&] {
    workerId = GetCurrentThreadId();
    RegisterThreadName(QStringLiteral("ORV WaveMixer"), workerId, false);
  }).join();
  EXPECT_EQ(GetRegisteredThreadName(workerId), QStringLiteral("ORV WaveMixer"));
}

}  // namespace
