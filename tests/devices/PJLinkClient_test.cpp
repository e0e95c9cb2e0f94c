// One PJLink client against a fake projector on loopback: the greeting with and without
// authentication (the digest never in the log), a refused password and its retry, one line
// outstanding at a time, the status cycle, the "00" prefix, a projector that swallows a line
// (the queue used to stop until the next reconnection), replies cut at CR, a preset input, each
// mute button's own code, the port's double-click, the host list of the network's computers and
// the help list's kept width.

#include "DevicesFixture.h"
#include "devices/Frame_ORV_PJLink_Client.h"
#include "devices/PJLink_Protocol.h"
#include "core/ProtectedSetting.h"
#include "remote/Frame_ORV_TCPIPClient.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>

using namespace devtest;

namespace {

class PJLinkClient : public DevicesFixture {
 protected:
  void SetUp() override {
    DevicesFixture::SetUp();
    F = std::make_unique<TFrame_ORV_PJLinkClient>();
    F->SetManager(M.get());
    F->SetClock([this] { return Clock; });
    Section = F->SettingsSection();
    GlobalSettings_WriteString(Section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteInteger(Section, QStringLiteral("Port"), P.Port());
    GlobalSettings_WriteBool(Section, QStringLiteral("Enabled"), true);
    Idle = GetGlobalMSecClock() - 10;  // the first step only loads and connects; no retry yet
  }
  void TearDown() override {
    F.reset();
    DevicesFixture::TearDown();
  }
  // One idle step, the clocks moved on by Ms.
  void Step(int64_t Ms = 0) {
    Clock += Ms;
    Idle += Ms;
    F->IdleAction(nullptr, Idle);
    QCoreApplication::processEvents();
  }
  // Connected, greeted without a password, and the first query taken.
  void ConnectPlain() {
    Step();
    ASSERT_TRUE(P.WaitForClient());
    ASSERT_TRUE(Until([&] { return F->Active(); }));
    P.Send("PJLINK 0\r");
    ASSERT_TRUE(Until([&] { return F->PJLink_Connected(); }));
  }
  // Lets the status cycle send its next line and returns it.
  QByteArray NextSent(int64_t Ms = 11) {
    Step(Ms);
    return P.NextLine();
  }
  TFakeProjector P;
  std::unique_ptr<TFrame_ORV_PJLinkClient> F;
  QString Section;
  int64_t Clock = 1000;
  int64_t Idle = 0;
};

TEST_F(PJLinkClient, AuthenticatedGreetingSendsTheDigestWithTheFirstQueryButNeverLogsIt) {
  GlobalSettings_WriteString(Section, QStringLiteral("PJlink_Password"), QStringLiteral("JBMIAProjectorLink"));
  Step();
  ASSERT_TRUE(P.WaitForClient());
  ASSERT_TRUE(Until([&] { return F->Active(); }));
  P.Send("PJLINK 1 498e4a67\r");
  const QByteArray digest = PJLinkDigest("498e4a67", "JBMIAProjectorLink");
  EXPECT_EQ(P.NextLine(), digest + "%1INFO ?\r") << CapturedLog().join(QLatin1Char(10)).toStdString();
  EXPECT_TRUE(F->PJLink_Connected());
  EXPECT_EQ(CountIn(F->LogLines(), QStringLiteral("Connecting to projector, sending authentication (%1INFO ?)")), 1);
  for (const QStringList* lines : std::initializer_list<const QStringList*>{&F->LogLines(), &CapturedLog()}) {
    EXPECT_EQ(CountIn(*lines, QString::fromLatin1(digest)), 0);
    EXPECT_EQ(CountIn(*lines, QStringLiteral("JBMIAProjectorLink")), 0);
  }
  EXPECT_EQ(CountIn(F->SendHistory(), QString::fromLatin1(digest)), 0);
  // The plain password found in the settings is kept protected from now on.
  F->FormWillBeClosed();
  CloseGlobalSettings();
  EXPECT_FALSE(lvtest::ReadFile(GlobalSettingsFileName()).contains("JBMIAProjectorLink"));
  EXPECT_EQ(ProtectedSetting_Read(Section, QStringLiteral("PJlink_Password")), QStringLiteral("JBMIAProjectorLink"));
}

TEST_F(PJLinkClient, PlainGreetingStartsTheFullStatusPassThenOneQueryEveryTenSeconds) {
  ConnectPlain();
  const QList<QByteArray> want = {"%1POWR ?\r", "%1AVMT ?\r", "%1INPT ?\r", "%1ERST ?\r", "%1LAMP ?\r", "%1INST ?\r",
                                  "%1NAME ?\r", "%1INF1 ?\r", "%1INF2 ?\r", "%1INFO ?\r", "%1CLSS ?\r"};
  for (const QByteArray& w : want) {
    ASSERT_EQ(NextSent(), w);
    P.Send(w.left(6) + "=ERR3\r");
    ASSERT_TRUE(Until([&] { return !F->WaitingForAnswer(); }));
  }
  // The pass ends where the slow cycle starts: "%1POWR ?", then one query every 10 s.
  EXPECT_EQ(NextSent(), QByteArray("%1POWR ?\r"));
  P.Send("%1POWR=1\r");
  ASSERT_TRUE(Until([&] { return !F->WaitingForAnswer(); }));
  Step(9990);
  EXPECT_TRUE(P.Quiet());
  EXPECT_EQ(NextSent(11), QByteArray("%1AVMT ?\r"));
  P.Send("%1AVMT=30\r");
  ASSERT_TRUE(Until([&] { return !F->WaitingForAnswer(); }));
  // "Refresh status" sends all eleven again, from "%1POWR ?".
  F->RefreshStatusClick();
  EXPECT_EQ(NextSent(), QByteArray("%1POWR ?\r"));
  P.Send("%1POWR=1\r");
  ASSERT_TRUE(Until([&] { return !F->WaitingForAnswer(); }));
  EXPECT_EQ(NextSent(), QByteArray("%1AVMT ?\r"));
}

// A refusal closes the socket without the socket's own reconnect at once (it used to come back
// within milliseconds and then wait 10 s); the idle step tries again 5 s after its last attempt,
// and every refusal is logged. The projector closes its end too, as projectors do.
TEST_F(PJLinkClient, RefusedPasswordDisconnectsAndRetriesAfterFiveSeconds) {
  const QString denied = QStringLiteral("Connection denied, authentication failed, invalid password (PJLINK ERRA)");
  // The window runs long after it was made, as in the program: the first retry came at once.
  Idle += 60000;
  Step();
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(P.WaitForClient()) << "round " << round;
    ASSERT_TRUE(Until([&] { return F->Active(); }));
    P.Send("PJLINK ERRA\r");
    P.Peer->disconnectFromHost();
    ASSERT_TRUE(Until([&] { return !F->Active(); })) << "round " << round;
    EXPECT_EQ(CountIn(F->LogLines(), denied), round);
    P.DropClient();
    QCoreApplication::processEvents();
    EXPECT_FALSE(F->Active()) << "the socket connected again by itself";
    Step(1);  // within 5 s of the last attempt: no new one
    EXPECT_FALSE(F->Active());
    EXPECT_FALSE(Until([&] { return P.Server.hasPendingConnections(); }, 200));
    Step(TFrame_ORV_PJLinkClient::ReconnectIntervalMS);
  }
  EXPECT_TRUE(P.WaitForClient());
}

// Each button of the "Mute:" and "unMute:" rows sends its own AVMT code (Audio 2x, Video 1x,
// both 3x; Audio and Video were swapped), then the mute query.
TEST_F(PJLinkClient, EachMuteButtonSendsItsOwnCode) {
  ConnectPlain();
  ASSERT_EQ(NextSent(), QByteArray("%1POWR ?\r"));
  P.Send("%1POWR=1\r");
  ASSERT_TRUE(Until([&] { return !F->WaitingForAnswer(); }));
  const struct {
    QPushButton* Button;
    const char* Code;
  } cases[] = {{F->Button_Mute[0], "%1AVMT 21\r"},   {F->Button_Mute[1], "%1AVMT 11\r"},
               {F->Button_Mute[2], "%1AVMT 31\r"},   {F->Button_UnMute[0], "%1AVMT 20\r"},
               {F->Button_UnMute[1], "%1AVMT 10\r"}, {F->Button_UnMute[2], "%1AVMT 30\r"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    c.Button->click();
    EXPECT_EQ(P.NextLine(), QByteArray(c.Code)) << c.Button->text().toStdString();
    P.Send("%1AVMT=OK\r");
    ASSERT_TRUE(Until([&] { return !F->WaitingForAnswer(); }));
    EXPECT_EQ(NextSent(1), QByteArray("%1AVMT ?\r"));
    P.Send("%1AVMT=30\r");
    ASSERT_TRUE(Until([&] { return !F->WaitingForAnswer(); }));
  }
}

// A double-click on "Port:" closes the connection and sets PJLink's own port.
TEST_F(PJLinkClient, PortDoubleClickSetsThePJLinkPort) {
  ConnectPlain();
  ASSERT_NE(F->SimpleTCPClient->Port(), 4352);
  const QPoint at = F->Box.Edit_Port->rect().center();
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, F->Box.Edit_Port->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(F->Box.Edit_Port, &dbl);
  EXPECT_EQ(F->SimpleTCPClient->Port(), 4352);
  EXPECT_EQ(F->Box.Edit_Port->text(), QStringLiteral("4352"));
  EXPECT_FALSE(F->Active());
}

// Opening the host list offers the network's computers; a double-click on the host reads them
// again first; the host typed stays.
TEST_F(PJLinkClient, HostListOffersTheNetworksComputers) {
  static QList<bool> asked;
  asked.clear();
  SetRemoteNetworkComputersHook([](bool Refresh) {
    asked << Refresh;
    return Refresh ? QStringList{QStringLiteral("BEAMER1"), QStringLiteral("BEAMER2"), QStringLiteral("BEAMER3")}
                   : QStringList{QStringLiteral("BEAMER1")};
  });
  QComboBox* host = F->Box.ComboBox_Host;
  host->setEditText(QStringLiteral("10.0.0.7"));
  const QPoint at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, host->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(host, &press);
  EXPECT_EQ(host->count(), 1);
  QMouseEvent twice(QEvent::MouseButtonDblClick, at, host->lineEdit()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(host->lineEdit(), &twice);
  SetRemoteNetworkComputersHook(nullptr);
  host->hidePopup();
  EXPECT_EQ(asked, (QList<bool>{false, true}));
  ASSERT_EQ(host->count(), 3);
  EXPECT_EQ(host->itemText(2), QStringLiteral("BEAMER3"));
  EXPECT_EQ(host->currentText(), QStringLiteral("10.0.0.7"));
}

// The help list keeps the width the operator gave it: shown when its settings load, hidden then
// and shown later (the stored width was lost), or never shown (it wrote the width of a list never
// laid out).
TEST_F(PJLinkClient, HelpListWidthIsKept) {
  enum class TShow { BeforeLoad, AfterLoad, Never };
  for (TShow show : {TShow::BeforeLoad, TShow::AfterLoad, TShow::Never}) {
    SCOPED_TRACE(int(show));
    F = std::make_unique<TFrame_ORV_PJLinkClient>();
    F->SetManager(M.get());
    F->SetClock([this] { return Clock; });
    GlobalSettings_WriteInteger(Section, QStringLiteral("Width_PJLinkCommands"), 173);
    F->resize(900, 600);
    if (show == TShow::BeforeLoad) F->show();
    Step();
    if (show == TShow::AfterLoad) F->show();
    QCoreApplication::processEvents();
    if (show == TShow::Never) {
      F->FormWillBeClosed();
      EXPECT_EQ(GlobalSettings_ReadInteger(Section, QStringLiteral("Width_PJLinkCommands"), 0), 173);
      continue;
    }
    EXPECT_EQ(F->ListBox_PJLink_Commands->width(), 173);
    const QList<int> sizes = F->Splitter_Commands->sizes();
    ASSERT_EQ(sizes.size(), 2);
    F->Splitter_Commands->setSizes({211, sizes[0] + sizes[1] - 211});
    F->FormWillBeClosed();
    EXPECT_EQ(GlobalSettings_ReadInteger(Section, QStringLiteral("Width_PJLinkCommands"), 0), 211);
  }
}

TEST_F(PJLinkClient, OneLineIsOutstandingAndASilentProjectorTimesOut) {
  ConnectPlain();
  ASSERT_EQ(NextSent(), QByteArray("%1POWR ?\r"));
  // The projector swallows it; a button's lines wait behind it.
  F->PowerButton(true);
  EXPECT_TRUE(P.Quiet());
  Step(TFrame_ORV_PJLinkClient::ReplyTimeOutMS - 1);
  EXPECT_TRUE(P.Quiet());
  EXPECT_EQ(P.NextLine(100), QByteArray());
  Step(1);
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("No reply from projector (%1POWR ?)")), 1);
  EXPECT_EQ(P.NextLine(), QByteArray("%1POWR 1\r"));
  // The second line of the button waits for this reply.
  Step(1);
  EXPECT_TRUE(P.Quiet());
  P.Send("%1POWR=OK\r");
  ASSERT_TRUE(Until([&] { return !F->WaitingForAnswer(); }));
  EXPECT_EQ(NextSent(1), QByteArray("%1POWR ?\r"));
}

TEST_F(PJLinkClient, RepliesAreCutAtCarriageReturnWhateverTheReads) {
  ConnectPlain();
  ASSERT_EQ(NextSent(), QByteArray("%1POWR ?\r"));
  // Two replies in one read decode as two.
  P.Send("%1POWR=1\r%1NAME=Stage left\r");
  ASSERT_TRUE(Until([&] { return F->PJLinkName() == QStringLiteral("Stage left"); }));
  ASSERT_GE(F->StatusLines().size(), 7);
  EXPECT_EQ(F->StatusLines().at(6), QStringLiteral("Power status: On (lamp-on)"));
  EXPECT_EQ(F->StatusLines().at(0), QStringLiteral("Projector name query: Stage left"));
  EXPECT_TRUE(F->Button_PowerOn->font().bold());
  EXPECT_FALSE(F->Button_PowerOff->font().bold());
  // One reply over two reads decodes once.
  P.Send("%1INPT");
  EXPECT_TRUE(P.Quiet(100));
  P.Send("=23\r");
  ASSERT_TRUE(Until([&] { return F->StatusLines().size() > 7 && F->StatusLines().at(7) == QStringLiteral("Input: VIDEO[3]"); }));
  EXPECT_EQ(CountIn(F->LogLines(), QStringLiteral("(OK) [%1INPT=23] Input: VIDEO[3]")), 1);
  EXPECT_EQ(CountIn(F->LogLines(), QStringLiteral("[%1INPT]")), 0);
  P.Send("%1XYZ=1\r");
  ASSERT_TRUE(Until([&] { return CountIn(F->LogLines(), QStringLiteral("Unknown command (%1XYZ=1)")) == 1; }));
}

TEST_F(PJLinkClient, SecondGreetingFormPrefixesCommandsWithDoubleZero) {
  Step();
  ASSERT_TRUE(P.WaitForClient());
  ASSERT_TRUE(Until([&] { return F->Active(); }));
  P.Send("NTCONTROL 1 0123abcd\r");
  EXPECT_EQ(P.NextLine(), PJLinkDigest("0123abcd", QByteArray()) + "%1INFO ?\r");
  EXPECT_EQ(F->CommandPrefix(), QStringLiteral("00"));
  P.Send("00INFO=x\r");
  ASSERT_TRUE(Until([&] { return !F->WaitingForAnswer(); }));
  EXPECT_EQ(NextSent(), QByteArray("00POWR ?\r"));
}

TEST_F(PJLinkClient, WithTheEndingNothingLinesGoOutUnchanged) {
  GlobalSettings_WriteInteger(Section, QStringLiteral("Index_AddChar"), 0);
  ConnectPlain();
  F->SendData(QStringLiteral("%1POWR 1\r"));
  EXPECT_EQ(P.NextLine(), QByteArray("%1POWR 1\r"));
}

TEST_F(PJLinkClient, MatchingPresetInputRunsItsCommand) {
  TQMT_RemoteCommand_InputsPreset* preset = M->FindOrAddInputPreset(QStringLiteral("pj"), true, nullptr);
  preset->SetInputsCount(1);
  preset->Inputs(0)->SetInputString(QStringLiteral("%1POWR=1"));
  preset->Inputs(0)->SetOutputCommand(QStringLiteral(".REC_ON"));
  GlobalSettings_WriteString(Section, QStringLiteral("InputPreset"), QStringLiteral("pj"));
  ConnectPlain();
  ASSERT_EQ(NextSent(), QByteArray("%1POWR ?\r"));
  P.Send("%1POWR=1\r");
  ASSERT_TRUE(Until([&] { return !Ran.isEmpty(); }));
  EXPECT_EQ(Ran, QStringList{QStringLiteral(".REC_ON")});
  EXPECT_EQ(CountIn(F->LogLines(), QStringLiteral("(OK) [%1POWR=1]")), 1);
}

}  // namespace
