// Capture reports against the current rules: the report reader, address stepping without and
// with trigger, end actions on a driven clock, and the loopback receiver with its sender check
// and bounded queue.
#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

// A clock the test steps, and what the rules did.
class TRecordingServices final : public ICaptureMotionServices {
 public:
  // The time is the plain value of Now, so it stands still until a test adds to it and a limit can
  // be met to the millisecond.
  int64_t ClockMS() override { return Now; }
  // One millisecond is 10'000 position units: Now = 1000 gives 10'000'000. Both clocks come from
  // the same value and cannot drift apart.
  int64_t LiveClockPosition() override { return Now * 10'000; }
  void ExecuteRemoteCommand(const QString& Text) override { Commands << Text; }
  // Answers that each address has a player, not a local one, and that the start worked. A call
  // with CheckOnly set is a question and leaves no trace, so Started holds real starts alone.
  bool TriggerStartForPlayerAtAddress(int32_t Address, int64_t, int32_t, bool CheckOnly, bool& PlayerExists,
                                      bool& PlayerIsLocal, int32_t, int32_t) override {
    PlayerExists = true;
    PlayerIsLocal = false;
    if (!CheckOnly) Started.push_back(Address);
    return true;
  }
  // Null for each lookup, so no object value can change here; what a rule does shows in Commands,
  // Started and the list's input variables.
  TQMT_InteractivityValueClass* ObjectValueSet(int32_t, int32_t) override { return nullptr; }
  int64_t Now = 1000;
  QStringList Commands;
  std::vector<int32_t> Started;
};

class CaptureMotion : public testing::Test {
 protected:
  // The services go in before the list and rule are made. Input variable 0 with a maximum of 2 is
  // added to address 10, so the rule covers the addresses 10 to 12.
  void SetUp() override {
    SetCaptureMotionServices(&Services);
    List = M.CommandList_Create();
    List->SetVariablesCount(4);
    Rule = List->Add();
    Rule->FCommandAddress = 10;
    Rule->FCommandInputVarNr = 0;
    Rule->FCommandInputVarMax = 2;
    Rule->FInput_LifetimeMS = 500;
    // A rule takes objects only while its list is the current one; without this call each Frame
    // would leave it unassigned.
    M.SetCurrentCommandList(List);
  }
  // The manager lets go of the list before the list is deleted. The services come out last, while
  // the fixture that holds them still exists.
  void TearDown() override {
    M.SetCurrentCommandList(nullptr);
    M.CommandList_Delete(List);
    SetCaptureMotionServices(nullptr);
  }
  // One frame with one object at the centre.
  void Frame(const char* Report = "7;1;100;0;0;0.1;0.1;-0.05;-0.05;0.05;0.05") {
    // Begin and End bracket the reports of one frame. In the report the first field is the ID a
    // rule remembers, the third the pixel count, and the two after it the position.
    ProcessCaptureMotionData_Begin(M);
    ProcessCaptureMotionData(M, QString::fromLatin1(Report), 0);
    ProcessCaptureMotionData_End(M);
  }
  // The object goes away: the rule lets go after its lifetime plus 100 ms.
  void Leave() {
    // With a lifetime of 500 this moves the clock 601 ms; at exactly 600 the rule would still hold
    // on. The empty frame is needed as well, because moving the clock runs nothing by itself: the
    // end actions happen inside frame processing.
    Services.Now += Rule->FInput_LifetimeMS + 101;
    ProcessCaptureMotionData_Begin(M);
    ProcessCaptureMotionData_End(M);
  }
  TRecordingServices Services;
  TQMT_CaptureInputCommandsManager M;
  TQMT_CaptureInputCommandList* List = nullptr;
  TQMT_CaptureInputCommand* Rule = nullptr;
};

struct TReportCase {
  const char* name;
  const char* text;
  bool ok;
};
class CaptureReport : public testing::TestWithParam<TReportCase> {};

// Checks the answer and the error text together: an accepted report must leave the text empty, and
// a refused one must fill it.
TEST_P(CaptureReport, TakesExactlyElevenFiniteFields) {
  TCaptureMotionReport r;
  QString error;
  EXPECT_EQ(ParseCaptureMotionReport(QString::fromLatin1(GetParam().text), r, error), GetParam().ok) << error.toStdString();
  EXPECT_EQ(error.isEmpty(), GetParam().ok);
}

// Each refused row differs from the plain one in one respect. 1e40 is a valid double but lies
// above the largest float, about 3.4e38. "0,25" still leaves eleven fields, so it is the comma
// that makes the report fail, not the count. The name column becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureReport,
    testing::Values(TReportCase{"Plain", "7;1;100;0.25;-0.5;0.1;0.1;0;0;1;1", true},
                    TReportCase{"TenFields", "7;1;100;0.25;-0.5;0.1;0.1;0;0;1", false},
                    TReportCase{"TwelveFields", "7;1;100;0.25;-0.5;0.1;0.1;0;0;1;1;1", false},
                    TReportCase{"NotANumber", "7;1;nan;0.25;-0.5;0.1;0.1;0;0;1;1", false},
                    TReportCase{"Infinite", "7;1;100;inf;-0.5;0.1;0.1;0;0;1;1", false},
                    TReportCase{"BeyondSingle", "7;1;100;1e40;-0.5;0.1;0.1;0;0;1;1", false},
                    TReportCase{"DamagedID", "x;1;100;0.25;-0.5;0.1;0.1;0;0;1;1", false},
                    TReportCase{"CommaDecimals", "7;1;100;0,25;-0.5;0.1;0.1;0;0;1;1", false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(CaptureReportText, ARefusedLongReportIsCutInTheLog) {
  TCaptureMotionReport r;
  QString error;
  // 300 digits without a semicolon form a single field, so the report is refused for certain. The
  // two checks on the text fix the cut: 99 digits followed by dots must appear, 100 digits in a
  // row must not.
  const QString text(300, QLatin1Char('9'));
  EXPECT_FALSE(ParseCaptureMotionReport(text, r, error));
  EXPECT_TRUE(error.contains(QString(99, QLatin1Char('9')) + QStringLiteral("...")));
  EXPECT_FALSE(error.contains(QString(100, QLatin1Char('9'))));
}

// The address is taken from the variable before it steps: 0 gives 10 and leaves 1, 1 gives 11 and
// leaves 2, 2 gives 12 and wraps to 0, and the fourth assignment is back at 10. The end command
// names the address used, not the next one.
TEST_F(CaptureMotion, AnIncreasingRuleStepsThroughItsAddressesOnePerAssignment) {
  Rule->FCommandInputVarOperation = ivotInc;
  Rule->FExecuteAtLifeEndString = QStringLiteral("End {A}");
  std::vector<int32_t> used, iv;
  for (int i = 0; i < 4; ++i) {
    Frame();
    used.push_back(Rule->GetUsedCommandAddress());
    iv.push_back(List->InputVars(0));
    Leave();
    // Zero marks a free rule. If it stayed assigned, the next Frame would carry on the same
    // assignment and the address would not step.
    EXPECT_EQ(Rule->NextTriggerTime, 0) << i;
  }
  EXPECT_EQ(used, (std::vector<int32_t>{10, 11, 12, 10}));
  EXPECT_EQ(iv, (std::vector<int32_t>{1, 2, 0, 1}));
  EXPECT_EQ(Services.Commands, (QStringList{"End 10", "End 11", "End 12", "End 10"}));
}

TEST_F(CaptureMotion, TheEndActionsWaitForTheLifetimeAndAHundredMilliseconds) {
  Rule->FExecuteAtLifeEndString = QStringLiteral("Bye");
  Frame();
  ASSERT_NE(Rule->NextTriggerTime, 0);
  Services.Now += 500 + 100;  // not more than 100 ms past the lifetime
  ProcessCaptureMotionData_Begin(M);
  ProcessCaptureMotionData_End(M);
  EXPECT_TRUE(Services.Commands.isEmpty());
  Services.Now += 1;
  ProcessCaptureMotionData_Begin(M);
  ProcessCaptureMotionData_End(M);
  EXPECT_EQ(Services.Commands, QStringList{"Bye"});
}

TEST_F(CaptureMotion, ATriggerRuleWrapsItsAddressIntoItsRange) {
  Rule->FTrigger = true;
  Rule->FTriggerCommandReTriggerDelayMS = 0;
  Rule->FCommandInputVarOperation = ivotDec;
  // 5 lies outside the variable's range of 0 to 2. The address falls back to 10, yet the variable
  // counts down from its raw value, 5 to 4.
  List->SetInputVars(0, 5);
  Frame();
  EXPECT_EQ(Services.Started, std::vector<int32_t>{10});  // 15 lies above 10 + 2
  EXPECT_EQ(Rule->GetUsedCommandAddress(), 10);
  EXPECT_EQ(List->InputVars(0), 4);
}

// Three reasons to refuse an object, each read from NextTriggerTime staying 0: a position of
// exactly 0.05 counts as outside, a pixel count of 0, and no current list.
TEST_F(CaptureMotion, AnObjectOnTheStartWindowsBorderIsNotAssigned) {
  Frame("7;1;100;0.05;0;0.1;0.1;0;0;1;1");
  EXPECT_EQ(Rule->NextTriggerTime, 0);
  Frame("7;1;0;0;0;0.1;0.1;0;0;1;1");  // no pixels
  EXPECT_EQ(Rule->NextTriggerTime, 0);
  M.SetCurrentCommandList(nullptr);
  Frame();
  EXPECT_EQ(Rule->NextTriggerTime, 0);
}

// A begin raises the rule's reference count and an end lowers it. Refused are another activation
// ID, index 1 in a list with one rule, and an end with no begin left to match.
TEST_F(CaptureMotion, ClientReportsCountOnlyForTheCurrentList) {
  EXPECT_TRUE(Process_ClientTriggered_Begin(M, List->CurrentID(), 0));
  EXPECT_EQ(Rule->NumberOfClientReferences, 1);
  EXPECT_FALSE(Process_ClientTriggered_Begin(M, List->CurrentID() + 1, 0));
  EXPECT_FALSE(Process_ClientTriggered_Begin(M, List->CurrentID(), 1));
  EXPECT_TRUE(Process_ClientTriggered_End(M, List->CurrentID(), 0));
  EXPECT_FALSE(Process_ClientTriggered_End(M, List->CurrentID(), 0));
}

// Socket data arrives through the event loop, so waiting has to run it. After five seconds the
// loop gives up; the last call of Done makes the result the state at the end.
bool WaitFor(const std::function<bool()>& Done) {
  QElapsedTimer t;
  t.start();
  while (!Done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return Done();
}

TEST_F(CaptureMotion, TheReceiverTakesTheAllowedSendersRecordsAndDropsOthers) {
  TCaptureMotionReceiver receiver;
  // Port 0 lets the system choose a free port, so parallel runs do not collide; the peer asks the
  // receiver for it.
  ASSERT_TRUE(receiver.Start(QHostAddress::LocalHost, 0, QHostAddress::LocalHost));
  QUdpSocket peer;
  ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
  peer.writeDatagram(QByteArray("^CaptureMotionData=7;1;100;0;0;0.1;0.1;0;0;1;1\xEF\xBF\xBD"
                                "^CaptureMotionData=8;1;100;0;0;0.1;0.1;0;0;1;1"),
                     QHostAddress::LocalHost, receiver.Port());
  ASSERT_TRUE(WaitFor([&] { return receiver.Queued() == 2; }));
  QUdpSocket stranger;
  if (stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0)) {
    stranger.writeDatagram(QByteArray("^CaptureMotionData=9;1;100;0;0;0.1;0.1;0;0;1;1"), QHostAddress::LocalHost,
                           receiver.Port());
    ASSERT_TRUE(WaitFor([&] { return receiver.Dropped() == 1; }));
  } else {
    receiver.TakeDatagram("^CaptureMotionData=9;1;100;0;0;0.1;0.1;0;0;1;1", QHostAddress(QStringLiteral("127.0.0.2")));
  }
  EXPECT_EQ(receiver.Dropped(), 1);
  EXPECT_EQ(receiver.Queued(), 2);
  receiver.Poll(M, 1);
  EXPECT_EQ(receiver.Queued(), 0);
  EXPECT_EQ(Rule->Used_Input_ID, 8);  // assigned by the first, taken over by the second
}

TEST_F(CaptureMotion, AFloodStaysBoundedAndEachFrameTakesItsShare) {
  TCaptureMotionReceiver receiver;
  QByteArray many;
  for (int i = 0; i < 5000; ++i) many += "^CaptureMotionData=" + QByteArray::number(i) + ";1;100;0;0;0.1;0.1;0;0;1;1\n";
  // The receiver was not started: the records go in directly, without socket or event loop.
  // Dropped counts records and not datagrams, so one datagram of 5000 fills the queue and counts
  // the rest as dropped.
  receiver.TakeDatagram(many, QHostAddress::LocalHost);
  EXPECT_EQ(receiver.Queued(), TCaptureMotionReceiver::MaxQueuedRecords);
  EXPECT_EQ(receiver.Dropped(), 5000 - TCaptureMotionReceiver::MaxQueuedRecords);
  // One Poll takes a fixed share at most, and what remains waits in the queue for later frames.
  receiver.Poll(M, 1);
  EXPECT_EQ(receiver.Queued(), TCaptureMotionReceiver::MaxQueuedRecords - TCaptureMotionReceiver::MaxRecordsPerFrame);
}

}  // namespace
