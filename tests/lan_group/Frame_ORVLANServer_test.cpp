// The LAN server frame and window on loopback: listening and captions, settings, which peers
// get a record, broadcasts to identified clients, and the capture connect port's answers.

#include "common/EventLoop.h"
#include "common/FreePorts.h"
#include "common/LANPeer.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/ProtectedSetting.h"
#include "lan_group/Form_CaptureServer.h"
#include "main_window/GlobalSettingsDLG.h"
#include "lan_group/Form_ORV_NETServer.h"
#include "lan_group/Dialog_ORVLANServerHeadConfiguration.h"
#include "lan_group/Frame_ORVLANClient.h"
#include "lan_group/Frame_ORVLANServer.h"
#include "lan_group/Frame_ORVLANServerConnection.h"
#include "lan_group/LANCaptureInput.h"
#include "lan_group/LANIdentification.h"
#include "lan_group/LANProtocol.h"
#include "lan_group/LANCapturePeer.h"
#include "lan_group/LANClientEngine.h"
#include "lan_group/LANServerEngine.h"
#include "lan_group/LANServingRule.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_Multihead_Editor_Frame.h"
#include "multihead/Multihead_Hooks.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Setup.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "project/Undo_Manager.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"
#include "ServedShow.h"
#include "SwitchOnlyTransport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QWheelEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <memory>
#include <thread>

namespace {

using lvtest::Until;

// The server's settings section. Tests write into it before the window is made and read it back
// after DeInitialize() or ShutDown(), so a key misspelt on one side shows up as a default value
// rather than as an error.
const QString kSection = QStringLiteral("ORV_LAN_SERVER_Settings");
// Expected messages are matched together with this closing tag. Without it a check for
// "^SendPlayPosition=42" would also pass on "^SendPlayPosition=421", because the tests look for a
// part of the collected text.
const QString kEnd = lan::EndTag();

// A scripted client: collects what the server sends as text.
struct TPeer {
  explicit TPeer(uint16_t Port, const QString& From = QString()) {
    if (!From.isEmpty()) Socket.bind(QHostAddress(From));
    Socket.connectToHost(QHostAddress::LocalHost, Port);
    Connected = Socket.waitForConnected(5000);
    // The decoder is a member rather than a local of the handler, so one decoder sees the whole
    // byte stream and not just one read. The handler captures this, which ties the peer to its
    // address: lists of peers hold pointers, not peers.
    QObject::connect(&Socket, &QTcpSocket::readyRead, [this] { Text += Decoder.Decode(Socket.readAll()); });
  }
  // Waits without running the server's idle step, so it suits answers the server gives from its
  // socket events or has already sent. Where an idle step has to produce the message, use the
  // fixture's StepUntil() instead, or this wait ends in false.
  bool WaitFor(const QString& Part) {
    return Until([&] { return Text.contains(Part); });
  }
  // The flush hands the bytes to the system at once, so a message is on its way before the test
  // goes on to its next action.
  void Send(const QString& Message) {
    Socket.write(lan::TextToWire(Message));
    Socket.flush();
  }
  // Answers the server's identification request with an empty secret.
  bool Identify() {
    // IdentificationAnswerFor searches everything collected so far and stays empty until the
    // request is there, so the wait doubles as the parsing. The method returns false when no
    // request came. At the end it looks only for the tag "^Authentification:", not at what follows
    // it. No idle step is run, so the server's side of the exchange has to come from its socket
    // events.
    std::optional<QString> answer;
    if (!Until([&] { return (answer = IdentificationAnswerFor(Text, 77, QStringLiteral("ab"))).has_value(); })) return false;
    Send(*answer);
    return WaitFor(QStringLiteral("^Authentification:"));
  }
  QTcpSocket Socket;
  lan::TLANWireDecoder Decoder;
  // Grows for the whole connection and is not trimmed by the waits. A test that expects a message
  // of a kind it has already received clears it first, otherwise the old copy satisfies the check.
  QString Text;
  bool Connected = false;
};

// Base fixture: a fresh settings folder, a set of free ports and a server window on a clock the
// test moves by hand. SetUp() only writes settings. The window comes with Start(), so a test can
// add or overwrite keys in between, and the derived fixtures rely on the same order.
class LANServer : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = lvtest::NewTempDir(QStringLiteral("lanserver"));
    SetGlobalSettingsFolder(Root + QStringLiteral("/Configuration/"), QStringLiteral("lumaVISO_test"));
    // Port takes the commands, Port + 1 the stream transfers and Port + 2 the capture connections,
    // so three neighbouring TCP ports must be free. The capture datagrams go to Port + 4. A failed
    // ASSERT in SetUp() keeps the test body from running, so no test works with port 0.
    Port = FreePortTriple();
    ASSERT_NE(Port, 0);
    GlobalSettings_WriteString(kSection, QStringLiteral("Port"), QString::number(Port));
    GlobalSettings_WriteString(kSection, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), true);
  }
  void TearDown() override {
    // The window goes first, while the settings its frame works with are still open. Emptying the
    // folder afterwards keeps the next test from inheriting this one's files.
    W.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  // Makes the window from the settings as they stand now and runs one idle step. The clock is
  // replaced before that step, so already the first one runs on the test's time.
  TFrame_ORVLANServer& Start() {
    W = std::make_unique<TForm_ORV_NETServer>();
    // The lambda reads the member at each call, so a plain "Clock += 2001" in a test is what the
    // frame sees next; nothing has to be set again.
    F().SetClock([this] { return Clock; });
    Step();
    return F();
  }
  // Dereferences W, so it may be called only once a window exists, after Start() or after a test
  // has filled W itself.
  TFrame_ORVLANServer& F() { return *W->Frame(); }
  void Step() { W->IdleAction(nullptr, Clock); }
  // Idle steps until Done holds.
  bool StepUntil(const std::function<bool()>& Done) {
    // The step comes before the check, so at least one idle step runs even when the condition
    // already holds. Clock stands still during the wait, so a time-out measured on it cannot fire
    // however long the sockets take; a test that wants one has to move Clock.
    return Until([&] {
      Step();
      return Done();
    });
  }
  // Looks the record up afresh at each call, so an index follows deletions and merges in the list,
  // whereas a kept pointer may outlive its record. The result can be null while no record has that
  // index.
  TORVLANServerClientsListItem* Record(int Index) { return F().DefinedClients()->GetORVLANServerClientsListItem(Index); }

  QString Root;
  uint16_t Port = 0;
  // Milliseconds. The start must not be 0: the capture tests read "LastInputTime() > 0" as "a
  // record has arrived", and with a clock of 0 a record that did arrive would look like none.
  int64_t Clock = 1'000'000;
  std::unique_ptr<TForm_ORV_NETServer> W;
};

// A wheel turn that no control under the pointer takes reaches the window: on "Clients" it
// scrolls the rows by a sixth of the turn; on "Multihead" it goes to the editor, the rows stay.
TEST_F(LANServer, TheWindowsWheelScrollsTheClientRowsOrGoesToTheEditor) {
  GlobalSettings_WriteInteger(kSection, QStringLiteral("NumDefinedClients"), 40);
  for (int i = 0; i < 40; ++i)
    GlobalSettings_WriteString(QStringLiteral("ORV_LAN_SERVER_DefinedClient") + QString::number(i), QStringLiteral("Host"),
                               QStringLiteral("10.0.0.") + QString::number(i + 1));
  Start();
  W->resize(700, 420);
  W->show();
  QScrollBar* bar = F().ScrollBox_Clients->verticalScrollBar();
  // The range has to be larger than the turns use, 20 + 40 = 60, or the end of the bar would cut
  // the value and hide a wrong step size. It is waited for because the layout settles only after
  // the window is shown.
  ASSERT_TRUE(Until([&] { return bar->isVisible() && bar->maximum() > 100; }))
      << bar->maximum() << " " << F().ScrollBox_Clients->height() << " " << F().Panel_Clients->height();
  // As the turn arrives once the controls under the pointer passed it on.
  const auto turn = [&](int Delta, Qt::KeyboardModifiers Modifiers) {
    QWheelEvent e(QPointF(5, 5), W->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, Delta), Qt::NoButton, Modifiers,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(W.get(), &e);
    return e.isAccepted();
  };
  // A turn of -120 moves the rows down by 120 / 6 = 20. The next one, -240, adds 40 and gives 60,
  // which shows that the turns add up and that their size counts, not just their number.
  EXPECT_TRUE(turn(-120, Qt::NoModifier));
  EXPECT_EQ(bar->value(), 20);
  EXPECT_TRUE(turn(-240, Qt::NoModifier));
  EXPECT_EQ(bar->value(), 60);
  EXPECT_TRUE(turn(120, Qt::ControlModifier));  // other modifiers: taken, nothing moves
  EXPECT_EQ(bar->value(), 60);

  F().PageControl->setCurrentWidget(F().TabSheet_Multihead);
  // Whether the editor accepts the turn is not checked here, only that the rows behind the hidden
  // tab keep their position.
  turn(-120, Qt::NoModifier);
  EXPECT_EQ(bar->value(), 60);
}

// "Global Color-management" on the Multihead tab opens the settings on that page.
TEST_F(LANServer, TheColourManagementButtonOpensItsSettingsPage) {
  // The flag is global to the process, so the old value is kept and put back at the end; otherwise
  // the tests that follow would run in a different program state.
  const bool wasNotRunning = ProgramNotRunning.exchange(false);
  Start();
  F().Button_Open_GlobalColorManagement->click();
  TForm_GlobalSettingsDLG* f = GlobalSettingsDLG()->Form_GlobalSettingsDLG;
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->TabSheet_lumaVISO_GlobalColorManagement->isVisible());
  // The dialog is freed while the program still counts as running, and only then is the flag
  // restored.
  FreeGlobalSettingsDLG();
  ProgramNotRunning = wasNotRunning;
}

// "U" asks the identified clients to scan their project's files, "R" to reload their objects;
// a client that has not identified yet is not asked.
TEST_F(LANServer, UAndRReachOnlyIdentifiedClients) {
  Start();
  TPeer peer(Port);
  ASSERT_TRUE(StepUntil([&] { return peer.Text.contains(QStringLiteral("^RequestIdentification=")); }));
  // The record exists as soon as the peer has connected, before it identifies. The first two
  // clicks below therefore meet a known but unidentified client, not an empty table.
  ASSERT_TRUE(StepUntil([&] { return F().DefinedClients()->ClientsCount() == 1; }));
  // A command without a value is closed by the character U+FFFD, and the expected texts include it
  // so that a longer command with the same beginning does not match.
  const QString files = QStringLiteral("^ForceClientFilesUpdate") + QChar(0xFFFD);
  const QString reload = QStringLiteral("^ReloadObjects") + QChar(0xFFFD);
  F().Button_ForceAllClientsToRequestUpdateOfProjectFiles->click();
  F().Button_ReloadObjectsALL->click();
  ASSERT_TRUE(peer.Identify());
  // To show that something is not sent, the test gives it every chance first: twenty idle steps
  // and a pump after the identification. This also shows that the clicks made too early are not
  // stored up and delivered later.
  for (int i = 0; i < 20; ++i) Step();
  lvtest::Pump();
  EXPECT_FALSE(peer.Text.contains(files));
  EXPECT_FALSE(peer.Text.contains(reload));
  F().Button_ForceAllClientsToRequestUpdateOfProjectFiles->click();
  F().Button_ReloadObjectsALL->click();
  EXPECT_TRUE(StepUntil([&] { return peer.Text.contains(files) && peer.Text.contains(reload); })) << peer.Text.toStdString();
}

// The server's open project as NET editing reports it.
TLANNETEditProject ShowProject() {
  // The numbers 3, 1, 2, 5, 4 and 0 all differ, so two fields swapped in the message would be
  // noticed. They appear in the base level message in the order they are assigned here:
  // "Show.ORV_Project;1234567;3;1;2;5;4;0;".
  TLANNETEditProject project;
  project.FileName = QStringLiteral("Show.ORV_Project");
  project.LastSaveTime = 1234567;
  project.NrEditings = 3;
  project.BaseUndoCount = 1;
  project.BaseEndingIndex = 2;
  project.CurrentEndingIndex = 5;
  project.UndoCount = 4;
  project.RedoCount = 0;
  return project;
}

// NET editing: a live-editing client asks for the base level and gets each recorded step;
// with "NET Editing" off it gets an empty base level and no steps.
TEST_F(LANServer, NETEditingGivesTheBaseLevelAndTheStepsToLiveEditingClients) {
  Start();
  const TLANNETEditProject project = ShowProject();
  // The source is a callback returning an optional, asked for the project when the frame needs it.
  // It refers to the local project, which stays in place until the end of the test.
  F().SetNETEditProjectSource([&] { return std::optional<TLANNETEditProject>(project); });
  TPeer peer(Port);
  ASSERT_TRUE(peer.Identify());
  peer.Send(QStringLiteral("^RequestNETEditRestoreBaseLevelIndex") + QChar(0xFFFD));
  EXPECT_TRUE(StepUntil([&] {
    return peer.Text.contains(QStringLiteral("^SendNETEditBaseLevelIndex=Show.ORV_Project;1234567;3;1;2;5;4;0;") + kEnd);
  })) << peer.Text.toStdString();
  F().UpdateClientsStatus();
  // The arguments follow the file name and save time in the message in the same order, with true
  // written as 1: (5, 6, 3, true) becomes "5;6;3;1".
  F().Undo_Execute(5, 6, 3, true);
  EXPECT_TRUE(StepUntil([&] {
    return peer.Text.contains(QStringLiteral("^SendNETEditExecute=Show.ORV_Project;1234567;5;6;3;1") + kEnd);
  })) << peer.Text.toStdString();

  F().CheckBox_DUDEVO_LiveEditing->setChecked(false);
  peer.Text.clear();
  // The step is made before the request, so the idle steps run while waiting for the answer would
  // have carried it as well. That gives the check for a missing "^SendNETEditExecute=" its
  // meaning.
  F().Undo_Execute(6, 7, 3, false);
  peer.Send(QStringLiteral("^RequestNETEditRestoreBaseLevelIndex") + QChar(0xFFFD));
  // An empty base level is the tag followed directly by the closing tag, so the client still gets
  // an answer and need not wait for one.
  EXPECT_TRUE(StepUntil([&] { return peer.Text.contains(QStringLiteral("^SendNETEditBaseLevelIndex=") + kEnd); }));
  EXPECT_FALSE(peer.Text.contains(QStringLiteral("^SendNETEditExecute=")));
}

TEST_F(LANServer, EnabledListensOnBothPortsAndCaptionsFollow) {
  Start();
  EXPECT_EQ(F().CommandPort(), Port);
  EXPECT_EQ(F().StreamTransferPort(), Port + 1);
  // Listen() without an argument is read here as a state, "is the port open", and does not open
  // anything; the same call is expected to be false once the server is switched off.
  EXPECT_TRUE(F().ORVLAN_TCPServer->Listen());
  EXPECT_TRUE(F().ORVLAN_TCPServer_StreamTransfer->Listen());
  TPeer stream(Port + 1);
  EXPECT_TRUE(stream.Connected);

  // The peers are held by pointer because each one's read handler refers to its own address. The
  // stream connection above stays open, yet the caption counts 3: only connections on the command
  // port are counted.
  std::vector<std::unique_ptr<TPeer>> peers;
  for (int i = 0; i < 3; ++i) peers.push_back(std::make_unique<TPeer>(Port));
  ASSERT_TRUE(StepUntil([&] { return F().ConnectionsCount() == 3; }));
  // The client count is expected in the caption after 2001 ms on the test's clock. Switching the
  // server off, below, shows with the next idle step without any time passing.
  Clock += 2001;
  Step();
  EXPECT_EQ(W->windowTitle(), QStringLiteral("ORV-NET Server (ON 3)"));

  F().CheckBox_ServerEnabled->setChecked(false);
  EXPECT_FALSE(F().ORVLAN_TCPServer->Listen());
  EXPECT_EQ(F().GroupBox_ORVLANServer->title(), QStringLiteral("ORV-NET Server"));
  Step();
  EXPECT_EQ(W->windowTitle(), QStringLiteral("ORV-NET Server"));
  F().CheckBox_ServerEnabled->setChecked(true);
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  // The computer's name and address differ from machine to machine, so the expected caption is put
  // together from the same connection manager instead of being written out.
  EXPECT_EQ(F().GroupBox_ORVLANServer->title(),
            QStringLiteral("ORV-NET Server (") + m->ComputerName() + QStringLiteral(" @ ") + m->ComputerIP() + u')');
}

// A defined client's flags and sync mode survive a restart.
TEST_F(LANServer, DefinedClientFlagsPersist) {
  const QString section = QStringLiteral("ORV_LAN_SERVER_DefinedClient0");
  GlobalSettings_WriteInteger(kSection, QStringLiteral("NumDefinedClients"), 1);
  GlobalSettings_WriteString(section, QStringLiteral("Host"), QStringLiteral("10.0.0.9"));
  // The stored values are a mix of false and true, so a reader that ignored the section and kept
  // one value for all flags would fail on some of them.
  for (const char* key : {"SameProjectAsServer", "DUDEvoEditing", "MediaSync", "SyncToPCClockMode"})
    GlobalSettings_WriteBool(section, QString::fromLatin1(key), false);
  for (const char* key : {"Fullscreen", "StretchToExtentsMode"}) GlobalSettings_WriteBool(section, QString::fromLatin1(key), true);
  GlobalSettings_WriteInteger(section, QStringLiteral("SyncMode_NETClient"), 2);
  Start();
  ASSERT_NE(Record(0), nullptr);
  EXPECT_FALSE(Record(0)->SameProjectAsServer());
  EXPECT_FALSE(Record(0)->DUDEvoEditing());
  EXPECT_FALSE(Record(0)->MediaSync());
  EXPECT_FALSE(Record(0)->SyncToPCClockMode());
  EXPECT_TRUE(Record(0)->Fullscreen());
  EXPECT_TRUE(Record(0)->StretchToExtentsMode());
  EXPECT_EQ(Record(0)->SyncMode_NETClient(), 2);
  EXPECT_EQ(F().ConnectionFrame(*Record(0))->ComboBox_Sync_Type->currentText(), QStringLiteral("State only"));
  // Three values are turned round (editing off to on, full screen on to off, mode 2 to 3) and the
  // rest left alone. The check after the restart thus covers changed values and untouched ones.
  Record(0)->SetDUDEvoEditing(true);
  Record(0)->SetFullscreen(false);
  Record(0)->SetSyncMode_NETClient(3);
  W->ShutDown();
  W.reset();
  // Each default passed here is the opposite of the expected value, or 0 for the mode, so a key
  // that has gone missing cannot pass by accident.
  EXPECT_FALSE(GlobalSettings_ReadBool(section, QStringLiteral("SameProjectAsServer"), true));
  EXPECT_TRUE(GlobalSettings_ReadBool(section, QStringLiteral("DUDEvoEditing"), false));
  EXPECT_FALSE(GlobalSettings_ReadBool(section, QStringLiteral("MediaSync"), true));
  EXPECT_FALSE(GlobalSettings_ReadBool(section, QStringLiteral("Fullscreen"), true));
  EXPECT_TRUE(GlobalSettings_ReadBool(section, QStringLiteral("StretchToExtentsMode"), false));
  EXPECT_FALSE(GlobalSettings_ReadBool(section, QStringLiteral("SyncToPCClockMode"), true));
  EXPECT_EQ(GlobalSettings_ReadInteger(section, QStringLiteral("SyncMode_NETClient"), 0), 3);
}

// The screen flags' ALL boxes: a click sets the flag on every record, the status pass shows
// all, none or some (and changes no record).
struct TScreenAllBox {
  const char* Name;
  // Pointers to members, not to objects: the table is built once, while each test has its own
  // frame and records. A box is reached with F().*c.Box and a flag with (Record(i)->*c.Get)().
  QCheckBox* TFrame_ORVLANServer::*Box;
  bool (TORVLANServerClientsListItem::*Get)() const;
  void (TORVLANServerClientsListItem::*Set)(bool);
};
// Each row ties an ALL box to the getter and setter of one flag, and the test runs the same steps
// for each row. A further flag is covered by adding a row; the name serves only to tell in a
// failure which row it was.
const TScreenAllBox kScreenAllBoxes[] = {
    {"BlackScreen", &TFrame_ORVLANServer::CheckBox_ALL_BlackScreenMode, &TORVLANServerClientsListItem::BlackScreenMode,
     &TORVLANServerClientsListItem::SetBlackScreenMode},
    {"InfoMode", &TFrame_ORVLANServer::CheckBox_ALL_InfoMode, &TORVLANServerClientsListItem::InfoMode,
     &TORVLANServerClientsListItem::SetInfoMode},
    {"Stretch", &TFrame_ORVLANServer::CheckBox_ALL_StretchToExtents, &TORVLANServerClientsListItem::StretchToExtentsMode,
     &TORVLANServerClientsListItem::SetStretchToExtentsMode},
    {"Fullscreen", &TFrame_ORVLANServer::CheckBox_ALL_Fullscreen, &TORVLANServerClientsListItem::Fullscreen,
     &TORVLANServerClientsListItem::SetFullscreen},
    {"SyncToPCClock", &TFrame_ORVLANServer::CheckBox_ALL_SyncToPCClock, &TORVLANServerClientsListItem::SyncToPCClockMode,
     &TORVLANServerClientsListItem::SetSyncToPCClockMode},
};

TEST_F(LANServer, ScreenFlagAllBoxesSetEveryRecordAndShowTheMix) {
  Start();
  // Three records, so that one can differ from the other two and give a real mix.
  for (int i = 0; i < 3; ++i) F().Button_Client_Add->click();
  ASSERT_EQ(F().DefinedClients()->ClientsCount(), 3);
  for (const TScreenAllBox& c : kScreenAllBoxes) {
    SCOPED_TRACE(c.Name);
    QCheckBox* box = F().*c.Box;
    // The start value is read, not assumed, since the flags need not share a default. All new
    // records have the same one, so the box starts fully checked or fully unchecked and the click
    // turns all three to !was.
    const bool was = (Record(0)->*c.Get)();
    EXPECT_EQ(box->checkState(), was ? Qt::Checked : Qt::Unchecked);
    box->click();
    for (int i = 0; i < 3; ++i) EXPECT_EQ((Record(i)->*c.Get)(), !was);
    EXPECT_EQ(box->checkState(), was ? Qt::Unchecked : Qt::Checked);
    (Record(1)->*c.Set)(was);
    // Record 1 alone goes back to its old value just above. With a flag that started as false the
    // records are then true, false, true, and the box can only show that as partially checked.
    F().UpdateClientsStatus();
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    for (int i = 0; i < 3; ++i) EXPECT_EQ((Record(i)->*c.Get)(), i == 1 ? was : !was);
    // The rows show the records' flags.
    EXPECT_EQ(F().ConnectionFrame(*Record(1))->CheckBox_BlackScreen->isChecked(), Record(1)->BlackScreenMode());
    EXPECT_EQ(F().ConnectionFrame(*Record(0))->CheckBox_ShowInfos->isChecked(), Record(0)->InfoMode());
  }
  // Without records the full-screen box is disabled and it and the info box are unchecked.
  F().CheckBox_ALL_Selected->click();
  F().Button_DeleteSelected->click();
  ASSERT_EQ(F().DefinedClients()->ClientsCount(), 0);
  F().UpdateClientsStatus();
  EXPECT_FALSE(F().CheckBox_ALL_Fullscreen->isEnabled());
  EXPECT_EQ(F().CheckBox_ALL_Fullscreen->checkState(), Qt::Unchecked);
  EXPECT_EQ(F().CheckBox_ALL_InfoMode->checkState(), Qt::Unchecked);
}

TEST_F(LANServer, TheClientTableHeaderCaptionsTheColumns) {
  Start();
  QStringList captions;
  // The captions are compared as a whole list because some repeat: "S" stands at index 2 and again
  // at index 10. The tooltips below are therefore checked by index, 0 for "B" and 9 for "Con".
  for (QLabel* l : F().HeaderCaptions) captions << l->text();
  EXPECT_EQ(captions, (QStringList{"B", "i", "S", "Fullscreen resolution", "C", "M", "N", "P", "E", "Con", "S", "Head(s)",
                                   "Client IP address", "Client (host)name", "Delay", "Syncing", "Speed"}));
  EXPECT_EQ(F().HeaderCaptions[0]->toolTip(), QStringLiteral("BLACK screen mode"));
  EXPECT_EQ(F().CheckBox_ALL_BlackScreenMode->toolTip(), QStringLiteral("Toggle BLACK screen mode on all clients"));
  EXPECT_EQ(F().CheckBox_ALL_Fullscreen->toolTip(), QStringLiteral("Fullscreen ON/OFF for ALL clients"));
  EXPECT_EQ(F().HeaderCaptions[9]->toolTip(), QStringLiteral("Connected"));
}

// An identified client's complete status carries its record's stretch, clock-sync and sync
// mode, then full screen, info mode, black and freeze screen; a black-screen change from the
// table goes to it once, with the next idle step.
TEST_F(LANServer, CompleteStatusAndBlackScreenCarryTheRecordsScreenFlags) {
  Start();
  TPeer peer(Port, QStringLiteral("127.0.0.2"));
  ASSERT_TRUE(peer.Identify());
  ASSERT_TRUE(StepUntil([&] { return F().DefinedClients()->ClientsCount() == 1; }));
  TORVLANServerClientsListItem* r = Record(0);
  r->SetStretchToExtentsMode(true);
  r->SetSyncToPCClockMode(false);
  r->SetSyncMode_NETClient(3);
  F().UpdateClientsStatus();  // the row shows them before the operator clicks
  TFrame_ORVLANServerConnection* row = F().ConnectionFrame(*r);
  ASSERT_NE(row, nullptr);
  // A click toggles what the box shows, not what the record holds. Without the status pass before
  // it, a box out of step with its record could be switched the wrong way.
  row->CheckBox_Fullscreen->click();
  row->CheckBox_ShowInfos->click();
  EXPECT_TRUE(r->Fullscreen());
  EXPECT_TRUE(r->InfoMode());
  peer.Text.clear();
  peer.Send(QStringLiteral("^RequestCompleteStatus") + QChar(0xFFFD));
  ASSERT_TRUE(StepUntil([&] { return peer.Text.contains(QStringLiteral("^SendFreezeScreenMode=")); })) << peer.Text.toStdString();
  const qsizetype at = peer.Text.indexOf(QStringLiteral("^DeliverCompleteStatus:CS"));
  ASSERT_GE(at, 0) << peer.Text.toStdString();
  // 23 is the length of "^DeliverCompleteStatus:", so the text kept begins with "CS", which the
  // next line drops before splitting. The cut ends at the first closing tag after the start, which
  // leaves out the messages that follow.
  const QString status = peer.Text.mid(at + 23, peer.Text.indexOf(kEnd, at) - at - 23);
  const QStringList fields = status.mid(2).split(u';');
  ASSERT_EQ(fields.size(), 9) << status.toStdString();
  // Of the nine fields, those at index 5 to 7 carry the record's flags: stretch true as -1, clock
  // sync false as 0, and sync mode 3.
  EXPECT_EQ(fields.mid(5, 3), (QStringList{"-1", "0", "3"}));
  // The expected text starts with the closing tag of the complete status and runs on without a
  // gap, so it checks the order of the four messages and that nothing stands between them.
  EXPECT_TRUE(peer.Text.contains(kEnd + QStringLiteral("^SendFullscreen=-1") + kEnd + QStringLiteral("^SendInfoMode=-1") +
                                 kEnd + QStringLiteral("^SendBlackScreenMode=0;1000") + kEnd +
                                 QStringLiteral("^SendFreezeScreenMode=0;0") + kEnd))
      << peer.Text.toStdString();

  peer.Text.clear();
  F().CheckBox_ALL_BlackScreenMode->click();
  const QString black = QStringLiteral("^SendBlackScreenMode=-1;1000") + kEnd;
  ASSERT_TRUE(StepUntil([&] { return peer.Text.contains(black); }));
  // Setting the state from code emits no clicked signal, so the records stay black while the box
  // shows unchecked. The click that follows then sets a flag that is already set, and the count of
  // messages must stay at 1.
  F().CheckBox_ALL_BlackScreenMode->setCheckState(Qt::Unchecked);
  F().CheckBox_ALL_BlackScreenMode->click();  // checked again: no change
  for (int i = 0; i < 10; ++i) Step();
  lvtest::Pump();
  EXPECT_EQ(peer.Text.count(QStringLiteral("^SendBlackScreenMode=")), 1);
  row->CheckBox_BlackScreen->click();
  EXPECT_FALSE(r->BlackScreenMode());
  EXPECT_TRUE(StepUntil([&] { return peer.Text.contains(QStringLiteral("^SendBlackScreenMode=0;1000") + kEnd); }));
}

// "Add" makes a blank record, an ALL box sets its flag on every record and shows whether all,
// none or some have it, and "Delete" removes the selected records without a connection.
TEST_F(LANServer, ClientTableAddsSetsAllAndDeletesSelected) {
  Start();
  TPeer peer(Port);
  // The connected peer has the first record and the two blank ones are added behind it, three in
  // all. Only the connected one may survive the deletion at the end.
  ASSERT_TRUE(StepUntil([&] { return F().DefinedClients()->ClientsCount() == 1; }));
  EXPECT_FALSE(F().Button_DeleteSelected->isEnabled());
  F().Button_Client_Add->click();
  F().Button_Client_Add->click();
  ASSERT_EQ(F().DefinedClients()->ClientsCount(), 3);
  EXPECT_EQ(F().CheckBox_ALL_MediaSync->checkState(), Qt::Checked);
  F().CheckBox_ALL_MediaSync->click();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Record(i)->MediaSync());
  EXPECT_EQ(F().CheckBox_ALL_MediaSync->checkState(), Qt::Unchecked);
  // One record is changed behind the box's back; the box learns of it only with the status pass
  // called next.
  Record(1)->SetMediaSync(true);
  F().UpdateClientsStatus();
  EXPECT_EQ(F().CheckBox_ALL_MediaSync->checkState(), Qt::PartiallyChecked);
  // The status pass showing a state changes no record.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Record(i)->MediaSync(), i == 1);

  F().CheckBox_ALL_Selected->click();
  EXPECT_TRUE(F().Button_DeleteSelected->isEnabled());
  F().Button_DeleteSelected->click();
  // The connected record stays.
  ASSERT_EQ(F().DefinedClients()->ClientsCount(), 1);
  EXPECT_NE(Record(0)->AssignedTCPClient(), nullptr);
}

TEST_F(LANServer, EmptyPortBoxKeepsTheDesignPorts) {
  // SetUp() has already written a free port, so the empty text replaces it. With "Enabled" off no
  // port is opened, and the result does not depend on whether 6000 and 6001 are free on this
  // computer.
  GlobalSettings_WriteString(kSection, QStringLiteral("Port"), QString());
  GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), false);
  Start();
  EXPECT_EQ(F().CommandPort(), 6000);
  EXPECT_EQ(F().StreamTransferPort(), 6001);
}

TEST_F(LANServer, SettingsRoundTripAndDeInitializeWritesOnce) {
  const QString rec = QStringLiteral("ORV_LAN_SERVER_DefinedClient0");
  GlobalSettings_WriteInteger(kSection, QStringLiteral("NumDefinedClients"), 1);
  GlobalSettings_WriteString(rec, QStringLiteral("Name"), QStringLiteral("stage-left"));
  GlobalSettings_WriteString(rec, QStringLiteral("Host"), QStringLiteral("10.1.2.3"));
  GlobalSettings_WriteBool(rec, QStringLiteral("Enabled"), false);
  GlobalSettings_WriteInteger(rec, QStringLiteral("NumHeads"), 2);
  // The heads are numbered from 0, so "Head1_Assignment" belongs to the second of the two heads
  // and comes back as GetHeadsNr(1).
  GlobalSettings_WriteInteger(rec, QStringLiteral("Head1_Assignment"), 5);
  Start();
  ASSERT_EQ(F().DefinedClients()->ClientsCount(), 1);
  EXPECT_EQ(Record(0)->Name(), QStringLiteral("STAGE-LEFT"));
  EXPECT_FALSE(Record(0)->Enabled());
  EXPECT_EQ(Record(0)->GetHeadsNr(1), 5);
  ASSERT_NE(F().ConnectionFrame(*Record(0)), nullptr);
  EXPECT_EQ(F().ConnectionFrame(*Record(0))->ComboBox_Client_Name->text(), QStringLiteral("STAGE-LEFT"));
  // Names are kept in capitals: "stage-left" from the settings is shown as "STAGE-LEFT", and
  // "rear" set here is written back as "REAR".
  Record(0)->SetName(QStringLiteral("rear"));
  F().DeInitialize();
  EXPECT_EQ(GlobalSettings_ReadString(rec, QStringLiteral("Name"), QString()), QStringLiteral("REAR"));
  EXPECT_EQ(GlobalSettings_ReadInteger(kSection, QStringLiteral("NumDefinedClients"), -1), 1);
  // No test code has written this key in this folder; the value comes from the server writing its
  // default along with the other settings.
  EXPECT_EQ(GlobalSettings_ReadString(kSection, QStringLiteral("AllowedPeers"), QString()), QStringLiteral("local"));
  // The file is changed between the two calls. A second call that wrote again would put "REAR"
  // over "edited", so the untouched text shows that DeInitialize() saves only the first time.
  GlobalSettings_WriteString(rec, QStringLiteral("Name"), QStringLiteral("edited"));
  F().DeInitialize();
  EXPECT_EQ(GlobalSettings_ReadString(rec, QStringLiteral("Name"), QString()), QStringLiteral("edited"));
  EXPECT_FALSE(F().ORVLAN_TCPServer->Listen());
}

// The capture group's time-out controls show the settings, take the operator's entries (a
// time text confirmed with Enter; unreadable text gives the kept time back) and write them back.
TEST_F(LANServer, CaptureInputTimeOutControlsShowAndKeepTheSettings) {
  GlobalSettings_WriteBool(kSection, QStringLiteral("CaptureInputTimeOut_Enabled"), false);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("CaptureServerTime_TimeOut_Exec"), 1500);
  GlobalSettings_WriteString(kSection, QStringLiteral("CaptureInputTimeOut_ExcecuteString"), QStringLiteral(".STOP"));
  Start();
  EXPECT_EQ(F().CheckBox_CaptureInputTimeOut_Enabled->text(), QStringLiteral("Input timeout"));
  EXPECT_FALSE(F().CheckBox_CaptureInputTimeOut_Enabled->isChecked());
  EXPECT_EQ(F().MouseUpDownEdit_CaptureInputTimeOut->text(), QStringLiteral("00:00:01.500"));
  EXPECT_EQ(F().Edit_ExecuteOnInputTimeOut->text(), QStringLiteral(".STOP"));
  EXPECT_EQ(F().Label_CaptureServerInputTimeout->text(), QStringLiteral("[00:00:00.000]"));

  // The rows build on each other and must stay in this order: "1:30" gives 60000 + 30000 = 90000
  // ms, and the unreadable "soon" after it expects that same 90000 back. The last row, one hour
  // and 5 ms, is 3600005 and is the value found in the settings at the end.
  struct {
    const char* Typed;
    int64_t MS;
    const char* Shown;
  } const entries[] = {
      {"00:00:02.250", 2250, "00:00:02.250"},
      {"1:30", 90000, "00:01:30.000"},
      {"soon", 90000, "00:01:30.000"},  // unreadable: the kept time comes back
      {"1:00:00.005", 3600005, "01:00:00.005"},
  };
  QLineEdit* edit = F().MouseUpDownEdit_CaptureInputTimeOut;
  for (const auto& e : entries) {
    edit->setText(QString::fromLatin1(e.Typed));
    // The entry counts once Enter is pressed, not with each character. The key goes straight to
    // the edit, so the test does not depend on the window having the focus.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    EXPECT_EQ(F().CaptureTimeOutMS(), e.MS) << e.Typed;
    EXPECT_EQ(edit->text(), QString::fromLatin1(e.Shown)) << e.Typed;
  }
  F().CheckBox_CaptureInputTimeOut_Enabled->click();
  F().Edit_ExecuteOnInputTimeOut->setText(QStringLiteral(".STOP .BLACK"));
  EXPECT_TRUE(F().CaptureTimeOutEnabled());
  EXPECT_EQ(F().CaptureTimeOutCommands(), QStringLiteral(".STOP .BLACK"));

  F().DeInitialize();
  EXPECT_TRUE(GlobalSettings_ReadBool(kSection, QStringLiteral("CaptureInputTimeOut_Enabled"), false));
  EXPECT_EQ(GlobalSettings_ReadInteger(kSection, QStringLiteral("CaptureServerTime_TimeOut_Exec"), 0), 3600005);
  EXPECT_EQ(GlobalSettings_ReadString(kSection, QStringLiteral("CaptureInputTimeOut_ExcecuteString"), QString()),
            QStringLiteral(".STOP .BLACK"));
}

TEST_F(LANServer, UnknownAddressGetsARecordAndADisabledOneIsRefused) {
  lvtest::TLogCapture log;
  Start();
  TPeer first(Port);
  ASSERT_TRUE(StepUntil([&] { return F().DefinedClients()->ClientsCount() == 1; }));
  EXPECT_EQ(Record(0)->Host(), QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(log.Contains(QStringLiteral("Client connection established [127.0.0.1:")));

  // The second peer comes from the same address and so meets the record made for the first one,
  // which is now disabled. Its own port number is part of the expected log line and tells the two
  // connections apart.
  Record(0)->SetEnabled(false);
  TPeer second(Port);
  const QString from = QString::number(second.Socket.localPort());
  ASSERT_TRUE(Until([&] {
    Step();
    return log.Contains(QStringLiteral("Client connection refused: Client DISABLED [127.0.0.1:") +
                        from + u']');
  })) << log.All().toStdString();
  // Refused means closed by the server, and the peer sees this as its socket going back to the
  // unconnected state.
  EXPECT_TRUE(Until([&] { return second.Socket.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(LANServer, PeersOutsideAllowedPeersGetNoRecordAndAreLoggedOncePerMinute) {
  GlobalSettings_WriteString(kSection, QStringLiteral("AllowedPeers"), QStringLiteral("10.9.9.9"));
  lvtest::TLogCapture log;
  Start();
  const QString line = QStringLiteral("Client connection refused: not allowed [127.0.0.1:");
  // Three connections on three ports are refused, but one log line is expected: the limit on
  // logging holds across the ports. Clock stands still during the loop, so all of them fall into
  // the same interval.
  for (uint16_t port : {Port, uint16_t(Port + 1), uint16_t(Port + 2)}) {
    F().CheckBox_CaptureServerEnabled->setChecked(true);
    Step();
    TPeer peer(port);
    EXPECT_TRUE(Until([&] { return peer.Socket.state() == QAbstractSocket::UnconnectedState; })) << port;
  }
  EXPECT_EQ(F().DefinedClients()->ClientsCount(), 0);
  EXPECT_EQ(log.Count(line), 1);
  // Moving the clock by exactly the interval is enough for the next line, so the limit ends at
  // that moment and not one millisecond later.
  Clock += TFrame_ORVLANServer::kRefusalLogIntervalMS;
  TPeer late(Port);
  EXPECT_TRUE(Until([&] { return log.Count(line) == 2; }));
}

TEST_F(LANServer, ANewAddressBeyondSixtyFourRecordsIsRefused) {
  // Fills the table up to its limit with hosts other than 127.0.0.1. The peer matches none of them
  // and would need a new record, which is refused, and the count stays where it was.
  GlobalSettings_WriteInteger(kSection, QStringLiteral("NumDefinedClients"), TFrame_ORVLANServer::kMaxClientRecords);
  for (int i = 0; i < TFrame_ORVLANServer::kMaxClientRecords; ++i)
    GlobalSettings_WriteString(QStringLiteral("ORV_LAN_SERVER_DefinedClient") + QString::number(i), QStringLiteral("Host"),
                               QStringLiteral("10.0.0.") + QString::number(i + 1));
  lvtest::TLogCapture log;
  Start();
  TPeer peer(Port);
  EXPECT_TRUE(Until([&] { return log.Contains(QStringLiteral("Client connection refused: too many clients [127.0.0.1:")); }));
  EXPECT_EQ(F().DefinedClients()->ClientsCount(), TFrame_ORVLANServer::kMaxClientRecords);
}

TEST_F(LANServer, BroadcastsReachIdentifiedClientsOnly) {
  Start();
  TPeer identified(Port);
  ASSERT_TRUE(StepUntil([&] { return identified.Text.contains(QStringLiteral("^RequestIdentification=")); }));
  ASSERT_TRUE(identified.Identify());
  // The second address gives this peer its own record. It connects and reads but does not answer
  // the identification request, so it is known to the server and still must not receive the
  // broadcasts.
  TPeer silent(Port, QStringLiteral("127.0.0.2"));
  ASSERT_TRUE(StepUntil([&] { return F().DefinedClients()->ClientsCount() == 2; }));
  F().UpdateClientsStatus();

  F().Send_PlayPosition(50000000);
  F().Send_NewPlaybackStatus(3, 1234);
  // The same rate is sent twice and expected once, with seven decimals as "1.5000000"; an
  // unchanged rate is not repeated.
  F().Send_PlaybackRate(1.5f);
  F().Send_PlaybackRate(1.5f);
  F().Send_BlackScreenMode(true, 250);
  Step();
  // Waiting for the black screen message, the last one sent, lets the checks after it look for the
  // earlier ones without waits of their own.
  ASSERT_TRUE(identified.WaitFor(QStringLiteral("^SendBlackScreenMode=-1;250") + kEnd));
  EXPECT_TRUE(identified.Text.contains(QStringLiteral("^SendPlayPosition=50000000") + kEnd));
  EXPECT_TRUE(identified.Text.contains(QStringLiteral("^SendStatus=3;1234") + kEnd));
  EXPECT_EQ(identified.Text.count(QStringLiteral("^SendPlaybackRate=1.5000000") + kEnd), 1);
  // The record is then picked by its host, because the test does not rely on which of the two was
  // made first.
  TORVLANServerClientsListItem* r = TORVLANServerClientsList::RecordOfConnection(nullptr);
  for (int i = 0; i < 2; ++i)
    if (Record(i)->Host() == QStringLiteral("127.0.0.1")) r = Record(i);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(F().RowInfo(*r), QStringLiteral("Sended status: Playing"));
  // The flag is set on both records although the message went to the identified client alone. A
  // client that identifies later can then still be told the state from its record.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(Record(i)->BlackScreenMode());
  // A client's own line about how it follows takes its row.
  identified.Send(QStringLiteral("^SendClientStatusInfos=In sync. (Ping: 3ms)") + kEnd);
  EXPECT_TRUE(StepUntil([&] { return F().RowInfo(*r) == QStringLiteral("In sync. (Ping: 3ms)"); }));
  lvtest::Pump();
  EXPECT_FALSE(silent.Text.contains(QStringLiteral("^SendPlayPosition=")));
  EXPECT_FALSE(silent.Text.contains(QStringLiteral("^SendBlackScreenMode=")));
}

TEST_F(LANServer, TheTransportSlotReachesTheProgramWindowFromAnyThread) {
  // The window comes from the program's own factory instead of Start(), so the clock and the first
  // idle step are done by hand here. W takes it over, and TearDown() destroys it as usual.
  W.reset(static_cast<TForm_ORV_NETServer*>(CreateLANServerToolWindow(nullptr)));
  F().SetClock([this] { return Clock; });
  Step();
  InstallLANServerTransportHook();
  IGMM_LANGroup* lan = GMMLANGroup();
  ASSERT_NE(lan, nullptr);
  EXPECT_FALSE(lan->Client_GetIsIdentified());
  EXPECT_TRUE(lan->Server_GetIsEnabled());
  TPeer client(Port);
  ASSERT_TRUE(StepUntil([&] { return client.Text.contains(QStringLiteral("^RequestIdentification=")); }));
  ASSERT_TRUE(client.Identify());
  F().UpdateClientsStatus();
  // The call is made on another thread and that thread has ended before the next line, so the
  // message has to leave through the idle steps of this thread.
  std::thread([lan] { lan->Send_PlayPosition(777); }).join();
  lan->Send_PlaybackRate(2.0f);
  EXPECT_TRUE(StepUntil([&] { return client.Text.contains(QStringLiteral("^SendPlayPosition=777") + kEnd); }));
  EXPECT_TRUE(client.Text.contains(QStringLiteral("^SendPlaybackRate=2.0000000") + kEnd));
  // The slot is emptied while the window still lives, so it does not outlast what it points to;
  // the null afterwards shows it is gone.
  RemoveLANServerTransportHook();
  EXPECT_EQ(GMMLANGroup(), nullptr);
}

TEST_F(LANServer, AClientReportingTheNameOfAnIdleRecordMovesThere) {
  const QString rec = QStringLiteral("ORV_LAN_SERVER_DefinedClient0");
  GlobalSettings_WriteInteger(kSection, QStringLiteral("NumDefinedClients"), 1);
  GlobalSettings_WriteString(rec, QStringLiteral("Name"), QStringLiteral("stage"));
  GlobalSettings_WriteString(rec, QStringLiteral("Host"), QStringLiteral("10.1.1.1"));
  lvtest::TLogCapture log;
  Start();
  TPeer client(Port);
  ASSERT_TRUE(StepUntil([&] { return client.Text.contains(QStringLiteral("^RequestIdentification=")); }));
  ASSERT_TRUE(client.Identify());
  ASSERT_EQ(F().DefinedClients()->ClientsCount(), 2);
  client.Send(QStringLiteral("^SendClientName=stage;stagehost;127.0.0.1;") + kEnd);
  ASSERT_TRUE(Until([&] {
    // The move is made by the status pass, not by the arriving message. The connection goes to
    // record 0, which takes over the client's address and its identified state, and record 1 is
    // released, leaving one.
    F().UpdateClientsStatus();
    return F().DefinedClients()->ClientsCount() == 1;
  }));
  EXPECT_TRUE(log.Contains(QStringLiteral("Changing Client[1] slot to [0] because client-name matched [STAGE]")));
  EXPECT_TRUE(log.Contains(QStringLiteral("Releasing Client[1]...")));
  EXPECT_EQ(Record(0)->Name(), QStringLiteral("STAGE"));
  EXPECT_EQ(Record(0)->Host(), QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(Record(0)->Identified());
  F().UpdateClientsStatus();
  // The broadcast checks that the moved record really carries the connection and not just the
  // client's name and address.
  F().Send_PlayPosition(42);
  Step();
  EXPECT_TRUE(client.WaitFor(QStringLiteral("^SendPlayPosition=42") + kEnd));
}

TEST_F(LANServer, ExitWithoutClientsGoesToCaptureClientsOrNowhere) {
  lvtest::TLogCapture log;
  Start();
  F().CheckBox_CaptureServerEnabled->setChecked(true);
  Step();
  TPeer capture(Port + 2);
  ASSERT_TRUE(Until([&] { return F().CaptureConnectionsCount() == 1; }));
  // No command client is connected, only the one on the capture port, so the exit command goes
  // there. With the server switched off below, it goes to nobody and the log says so.
  F().Send_ExitProgram();
  EXPECT_TRUE(log.Has(QStringLiteral("Sending Exit-command to [ Capture-client ]")));
  EXPECT_TRUE(capture.WaitFor(QStringLiteral("^SendExitProgram\uFFFD")));
  F().CheckBox_ServerEnabled->setChecked(false);
  F().Send_ExitProgram();
  EXPECT_TRUE(log.Has(QStringLiteral("Sending NO Exit-command: Server is OFF")));
}

// One row of the table: what is typed into the delay and speed boxes, and what the record must
// hold afterwards.
struct TRowCase {
  const char* Delay;
  const char* Speed;
  int StoredDelay;
  double StoredSpeed;
};

// Needs no server, ports or settings: a row of the client table works on a record alone.
class ConnectionRow : public ::testing::TestWithParam<TRowCase> {};

TEST_P(ConnectionRow, EditsReachTheRecordAndUnreadableNumbersStoreTheNeutralValue) {
  // The record is declared before the row that points to it, so it is also destroyed after it. Its
  // clock is fixed at 1, since nothing here depends on time.
  TORVLANServerClientsListItem record(nullptr, [] { return int64_t(1); });
  record.SetDelayMS(40);
  TFrame_ORVLANServerConnection row(&record);
  EXPECT_EQ(row.MouseUpDownEdit_Delay->text(), QStringLiteral("40"));
  EXPECT_EQ(row.Panel_Ping->text(), QStringLiteral("9.999ms "));
  row.MouseUpDownEdit_Delay->setText(QString::fromLatin1(GetParam().Delay));
  row.MouseUpDownEdit_PCClockSpeed->setText(QString::fromLatin1(GetParam().Speed));
  row.CheckBox_Enabled->setChecked(false);
  // The boxes are filled from code, and this call carries their contents to the record in one go.
  row.UpdateToListItem();
  EXPECT_EQ(record.DelayMS(), GetParam().StoredDelay);
  EXPECT_DOUBLE_EQ(record.PCClockSpeed(), GetParam().StoredSpeed);
  EXPECT_FALSE(record.Enabled());
}

// "abc", "x", the empty text and "1,1" with its comma do not read as numbers and give 0 for the
// delay or 1.0 for the speed. A negative delay is kept as it is, while a speed of 3.0 is held at
// 1.2.
INSTANTIATE_TEST_SUITE_P(Texts, ConnectionRow,
                         ::testing::Values(TRowCase{"abc", "x", 0, 1.0}, TRowCase{"250", "1.1", 250, 1.1},
                                           TRowCase{"-5", "1,1", -5, 1.0}, TRowCase{"", "3.0", 0, 1.2}));

TEST_F(LANServer, CaptureRecordsFlowOnlyWhileAnIdentifiedCapturePeerIsConnected) {
  GlobalSettings_WriteBool(kSection, QStringLiteral("CaptureServer_Enabled"), true);
  GlobalSettings_WriteBool(kSection, QStringLiteral("CaptureInputTimeOut_Enabled"), true);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("CaptureServerTime_TimeOut_Exec"), 1000);
  GlobalSettings_WriteString(kSection, QStringLiteral("CaptureInputTimeOut_ExcecuteString"), QStringLiteral(".STOP"));
  lvtest::TLogCapture log;
  Start();
  ASSERT_TRUE(StepUntil([&] { return F().CaptureInput()->IsBound(); }));
  EXPECT_EQ(F().UsedMotionCapturePort(), QString::number(Port + 4));
  const QHostAddress to(F().UsedMotionCaptureIP());
  // The datagram is plain UTF-8 text, unlike the messages on the TCP connections, which go through
  // lan::TextToWire.
  const QByteArray record = ("^CaptureMotionData=0;1;2;3;4;5;6;7;8;9;10" + kEnd).toUtf8();
  QUdpSocket sender;
  // Sends one datagram and then gives the server up to twenty rounds to take it. The test "> 0"
  // tells "taken" from "not taken" only until the first record has arrived; after that
  // LastInputTime() stays above 0, so the later part compares it with Clock instead.
  auto sendAndDrain = [&] {
    sender.writeDatagram(record, to, Port + 4);
    for (int i = 0; i < 20; ++i) {
      Step();
      lvtest::Pump(2);
      TFrame_ORVLANServer::ReceiveAndProcessDataFromMotionCaptureSocket(1);
      if (F().CaptureInput()->LastInputTime() > 0) return true;
    }
    return false;
  };
  EXPECT_FALSE(sendAndDrain());  // nobody connected on the capture port: the datagram waits
  TPeer capture(Port + 2);
  ASSERT_TRUE(StepUntil([&] { return F().CaptureConnectionsCount() == 1; }));
  F().UpdateClientsStatus();
  EXPECT_FALSE(sendAndDrain());  // connected but not yet identified
  ASSERT_TRUE(capture.Identify());
  EXPECT_TRUE(sendAndDrain());
  EXPECT_EQ(F().CaptureInput()->LastInputTime(), Clock);

  // The time-out commands run once per silence.
  const QString fired = QStringLiteral("Capture input timeout [");
  // The time-out is 1000 ms after the last record. At 999 nothing may happen; the three steps that
  // follow stand at 1000, 1001 and 1002, and only the first of them may run the commands.
  Clock += 999;
  Step();
  EXPECT_EQ(log.Count(fired), 0);
  for (int i = 0; i < 3; ++i) {
    Clock += 1;
    Step();
  }
  EXPECT_EQ(log.Count(fired), 1);
  EXPECT_TRUE(log.Contains(QStringLiteral("-> Executing [.STOP]")));
  // A new record arms the time-out again. The datagram is sent in each round until LastInputTime()
  // equals the present Clock, which an older record could not achieve.
  ASSERT_TRUE(Until([&] {
    sender.writeDatagram(record, to, Port + 4);
    Step();
    lvtest::Pump(2);
    TFrame_ORVLANServer::ReceiveAndProcessDataFromMotionCaptureSocket(2);
    return F().CaptureInput()->LastInputTime() == Clock;
  }));
  // This step lets the server notice the new input before the clock moves on. After another 1000
  // ms the commands run a second time.
  Step();
  Clock += 1000;
  Step();
  EXPECT_EQ(log.Count(fired), 2);
}

// The program's capture window against the program's server frame: only a window holding the
// server's secret is identified and has its records taken; another is refused and closed.
struct TCaptureSecretCase {
  const char* Server;
  const char* Window;
  // The expected outcome: whether the window gets identified with these two secrets.
  bool Identified;
};

// LANServer is already a gtest fixture, so the parameter comes in through WithParamInterface
// rather than TestWithParam, which would bring a second Test base.
class CaptureSecrets : public LANServer, public ::testing::WithParamInterface<TCaptureSecretCase> {};

TEST_P(CaptureSecrets, OnlyAWindowWithTheServersSecretIsIdentified) {
  const TCaptureSecretCase& c = GetParam();
  GlobalSettings_WriteBool(kSection, QStringLiteral("CaptureServer_Enabled"), true);
  ProtectedSetting_Write(kSection, QStringLiteral("SharedSecret"), QString::fromLatin1(c.Server));
  const QString window = QStringLiteral("FormCaptureServer");
  GlobalSettings_WriteString(window, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
  // The window is given the server's command port, not the port for capture connections; finding
  // that one from it is up to the window.
  GlobalSettings_WriteString(window, QStringLiteral("Port"), QString::number(Port));
  GlobalSettings_WriteBool(window, QStringLiteral("Enabled"), true);
  ProtectedSetting_Write(window, QStringLiteral("SharedSecret"), QString::fromLatin1(c.Window));
  lvtest::TLogCapture log;
  Start();
  // The window is made only once the capture port is open, so its first attempt to connect meets a
  // listening server.
  ASSERT_TRUE(StepUntil([&] { return F().SimpleTCPServer_MotionCaptureConnect->Listen(); }));
  TFormCaptureServer capture;
  const QString refused = QStringLiteral("Client identification failed [");
  // Waits for either outcome. A wrong one then fails at the comparison below together with the
  // log, instead of running into the wait's limit.
  ASSERT_TRUE(StepUntil([&] { return capture.Identified() || log.Contains(refused); }));
  EXPECT_EQ(capture.Identified(), c.Identified) << log.All().toStdString();
  EXPECT_EQ(log.Contains(refused), !c.Identified);
  if (!c.Identified) {
    EXPECT_TRUE(StepUntil([&] { return !capture.Connected(); }));
    return;
  }
  // Its records count: a datagram from its address reaches the capture rules.
  QUdpSocket sender;
  const QByteArray record = ("^CaptureMotionData=0;1;2;3;4;5;6;7;8;9;10" + kEnd).toUtf8();
  // The datagram is sent again in each round, because UDP does not promise that any single one
  // arrives.
  EXPECT_TRUE(StepUntil([&] {
    sender.writeDatagram(record, QHostAddress(F().UsedMotionCaptureIP()), Port + 4);
    lvtest::Pump(2);
    TFrame_ORVLANServer::ReceiveAndProcessDataFromMotionCaptureSocket(1);
    return F().CaptureInput()->LastInputTime() > 0;
  }));
}

// Two equal secrets match, and so do two empty ones: a set-up without secrets still works.
// Different ones must be refused.
INSTANTIATE_TEST_SUITE_P(Secrets, CaptureSecrets,
                         ::testing::Values(TCaptureSecretCase{"stage", "stage", true},
                                           TCaptureSecretCase{"", "", true},
                                           TCaptureSecretCase{"stage", "other", false}));

// The capture peer as an engine, no window made: it identifies with a server engine on loopback
// and obeys the server's exit.
TEST_F(LANServer, ACapturePeerEngineIdentifiesWithAServerEngineAndObeysItsExit) {
  GlobalSettings_WriteBool(kSection, QStringLiteral("CaptureServer_Enabled"), true);
  const QString section = QStringLiteral("FormCaptureServer");
  GlobalSettings_WriteString(section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteString(section, QStringLiteral("Port"), QString::number(Port));
  GlobalSettings_WriteBool(section, QStringLiteral("Enabled"), true);
  // Stands in for the program: it counts the exits asked for, so obeying the server's command does
  // not end the test run.
  struct TServices final : ICaptureServerServices {
    int Exits = 0;
    void ExitProgram() override { ++Exits; }
    void PowerOff() override {}
  } services;
  TLANServerEngine server;
  server.SetClock([this] { return Clock; });
  TLANCapturePeer peer(services, section);
  peer.ReadSettings();
  int64_t idle = 0;
  // The server runs on the fixture's clock, which stands still, while the peer gets a time of its
  // own that grows by kIdleBlockMS before each call, so each step is late enough to do its work.
  const auto step = [&] {
    server.ListenAndStatusStep(Clock);
    server.RecordsStep(Clock, false);
    peer.Step(idle += TLANCapturePeer::kIdleBlockMS);
  };
  ASSERT_TRUE(Until([&] {
    step();
    return peer.Identified();
  })) << peer.StatusText().toStdString();
  server.Send_ExitProgram();
  EXPECT_TRUE(Until([&] {
    step();
    return services.Exits == 1;
  }));
}

// An identified client with its stream-transfer connection, asking for files.
class LANPush : public LANServer {
 protected:
  // The served files and the presets folder are set before Start(), so the server finds both from
  // its first step on. The command connection identifies first, and the stream connection is
  // opened after that.
  void SetUp() override {
    LANServer::SetUp();
    Served.Folder = Root + QStringLiteral("/show");
    ASSERT_TRUE(lvtest::WriteFile(Served.ProjectFileName(), "project"));
    MultiheadPresetsFolder = Root + QStringLiteral("/Presets/");
    ASSERT_TRUE(QDir().mkpath(MultiheadPresetsFolder));
    SetLANServedFiles(&Served);
    Start();
    Command = std::make_unique<TPeer>(Port);
    ASSERT_TRUE(StepUntil([&] { return Command->Text.contains(QStringLiteral("^RequestIdentification=")); }));
    ASSERT_TRUE(Command->Identify());
    // This connection sends nothing about itself, so the server has to find the client it belongs
    // to on its own. The wait for AssignedStreamingTCPClient() shows that it has been attached to
    // the record.
    Stream.connectToHost(QHostAddress::LocalHost, Port + 1);
    ASSERT_TRUE(Stream.waitForConnected(5000));
    // File contents arrive as raw bytes, so they are collected without the text decoder used on
    // the command connection.
    QObject::connect(&Stream, &QTcpSocket::readyRead, [this] { Received += Stream.readAll(); });
    ASSERT_TRUE(StepUntil([&] { return Record(0)->AssignedStreamingTCPClient() != nullptr; }));
  }
  void TearDown() override {
    // The server holds a pointer to Served, a member of this fixture, so it is withdrawn before
    // the window goes. The presets folder is cleared after the window, since closing can still
    // save the current preset there.
    SetLANServedFiles(nullptr);
    LANServer::TearDown();
    MultiheadPresetsFolder.clear();
  }
  // Asks for the file and says ready once it is announced; false when no announcement came.
  bool Announced(const QString& Request, const QString& Announcement) {
    // Clearing first matters when the same file is asked for twice, as in the resume test: the old
    // announcement reads the same and would pass at once. Without an announcement "^SendFileSTART"
    // is not sent.
    Command->Text.clear();
    Command->Send(Request);
    if (!StepUntil([&] { return Command->Text.contains(Announcement); })) return false;
    Command->Send(QStringLiteral("^SendFileSTART") + QChar(0xFFFD));
    return true;
  }
  bool Finished(lvtest::TLogCapture& Log) {
    // Looks for the line in everything logged so far, so the log must be cleared between two
    // transfers or the first one's line counts for the second.
    return StepUntil([&] { return Log.Contains(QStringLiteral("]: Uploaded OK (")); });
  }
  TServedShow Served;
  std::unique_ptr<TPeer> Command;
  QTcpSocket Stream;
  QByteArray Received;
};

TEST_F(LANPush, AFileGoesInChunksAndResumesFromAnOffset) {
  lvtest::TLogCapture log;
  QByteArray data(1258291, Qt::Uninitialized);  // 1.2 MiB: three chunks of at most 524287 bytes
  // The pattern repeats every 2048 bytes, and neither the chunk size 524287 nor the offset 600000
  // is a multiple of that. A chunk lost, doubled or sent from the wrong place therefore changes
  // the bytes. The three chunks are 524287, 524287 and 209717 bytes.
  for (qsizetype i = 0; i < data.size(); ++i) data[i] = char((i * 7919) >> 3);
  const QString path = Served.Folder + QStringLiteral("/clips/a.wav");
  ASSERT_TRUE(lvtest::WriteFile(path, data));
  EXPECT_EQ(F().PushChunkSize(), 524287);
  ASSERT_TRUE(Announced("^RequestFile=" + path + kEnd, "^SendFile=1258291;" + path + kEnd));
  ASSERT_TRUE(Finished(log));
  // The log line tells that the server has finished sending; the last bytes may still be on their
  // way to this socket.
  ASSERT_TRUE(Until([&] { return Received.size() >= data.size(); }));
  EXPECT_EQ(Received, data);

  Received.clear();
  log.Clear();
  // A resumed file is announced with its full size of 1258291, preceded by the offset, but only
  // the remaining 658291 bytes are sent.
  ASSERT_TRUE(Announced("^RequestFileFrom=600000;" + path + kEnd, "^SendFile=1258291;" + path + kEnd));
  EXPECT_TRUE(Command->Text.startsWith("^SendFileFrom=600000;" + path + kEnd));
  ASSERT_TRUE(Finished(log));
  ASSERT_TRUE(Until([&] { return Received.size() >= data.size() - 600000; }));
  EXPECT_EQ(Received, data.mid(600000));
}

TEST_F(LANPush, EmptyMissingAndForeignFiles) {
  lvtest::TLogCapture log;
  const QString empty = Served.Folder + QStringLiteral("/empty.png");
  ASSERT_TRUE(lvtest::WriteFile(empty, QByteArray()));
  // A file of 0 bytes goes through the same steps as any other, with announcement, start and
  // "Uploaded OK", although no byte follows.
  ASSERT_TRUE(Announced("^RequestFile=" + empty + kEnd, "^SendFile=0;" + empty + kEnd));
  ASSERT_TRUE(Finished(log));

  const QString missing = Served.Folder + QStringLiteral("/missing.wav");
  Command->Send("^RequestFile=" + missing + kEnd);
  ASSERT_TRUE(StepUntil([&] { return Command->Text.contains(QStringLiteral("^SendFileBREAKProcessed")); }));

  // A file outside the show, and a resume naming one: refused, nothing announced or sent.
  const QString secret = Root + QStringLiteral("/secret.txt");
  ASSERT_TRUE(lvtest::WriteFile(secret, "secret"));
  Command->Text.clear();
  Received.clear();
  Command->Send("^RequestFile=" + secret + kEnd);
  // The closing U+FFFD matters here: "^SendFileBREAKProcessed" begins the same way and would
  // otherwise satisfy the wait.
  ASSERT_TRUE(StepUntil([&] { return Command->Text.contains(QStringLiteral("^SendFileBREAK") + QChar(0xFFFD)); }));
  // The start command is sent in the same write as the request, so a server that had accepted the
  // file would begin sending it straight away.
  Command->Send("^RequestFileFrom=0;" + secret + kEnd + "^SendFileSTART" + QChar(0xFFFD));
  ASSERT_TRUE(StepUntil([&] { return Command->Text.contains(QStringLiteral("^SendFileBREAKProcessed")); }));
  for (int i = 0; i < 5; ++i) Step();
  lvtest::Pump();
  EXPECT_FALSE(Command->Text.contains(QStringLiteral("^SendFile=")));
  EXPECT_TRUE(Received.isEmpty());
  EXPECT_TRUE(log.Contains(QStringLiteral("Refused LAN file request [") + secret));
}

TEST_F(LANPush, APushWithoutProgressIsDroppedAfterTwentySeconds) {
  lvtest::TLogCapture log;
  const QString path = Served.Folder + QStringLiteral("/b.png");
  ASSERT_TRUE(lvtest::WriteFile(path, "bytes"));
  Command->Send("^RequestFile=" + path + kEnd);
  // The announcement is answered with nothing: without "^SendFileSTART" the push stays open and
  // makes no progress.
  ASSERT_TRUE(StepUntil([&] { return Command->Text.contains("^SendFile=5;" + path + kEnd); }));
  // One millisecond before the limit the push is still there, and at 19999 + 1 = 20000 ms it is
  // dropped. Only the transfer ends; the client stays connected and identified.
  Clock += 19999;
  Step();
  EXPECT_EQ(Record(0)->Push().NameIncoming, path);
  Clock += 1;
  Step();
  EXPECT_TRUE(Record(0)->Push().NameIncoming.isEmpty());
  EXPECT_TRUE(log.Contains(QStringLiteral("Upload stalled, abandoned: ") + path));
  EXPECT_TRUE(Record(0)->Identified());
}

TEST_F(LANPush, ChangedFilesAreAnnouncedOnlyWhenTheyMayBeServed) {
  const QString clip = Served.Folder + QStringLiteral("/c.wav"), secret = Root + QStringLiteral("/secret.txt");
  ASSERT_TRUE(lvtest::WriteFile(clip, "c"));
  ASSERT_TRUE(lvtest::WriteFile(secret, "s"));
  // The file that must be held back goes first, so once the second one is announced, the first
  // would have had its turn.
  F().ForceUpdateFileToClients(secret);
  F().ForceUpdateFileToClients(clip);
  ASSERT_TRUE(StepUntil([&] { return Command->Text.contains("^ForceFileUpload=" + clip + kEnd); }));
  EXPECT_FALSE(Command->Text.contains(secret));
  EXPECT_TRUE(Record(0)->FilesToUpload().isEmpty());
}

TEST_F(LANPush, ASavedWarpGoesToTheClientsWhoseHeadsUseIt) {
  TQMT_MultiAdapterPresentationConfiguration_Preset* preset = F().ServerPreset();
  preset->SetAdaptersCount(2);
  preset->GetAdapterConfig(1)->WarpEnabled = true;
  // The preset names the warp "wArP1.ORV_Warp" in one folder, while the saved file is "WARP1.grid"
  // in another. They still belong together: only the name without folder and extension is
  // compared, and upper and lower case do not matter. The same goes for "edge.ORV_SoftedgeMask"
  // and "EDGE.png".
  preset->GetAdapterConfig(1)->WarpName = QStringLiteral("Presets/Warp/wArP1.ORV_Warp");
  preset->GetAdapterConfig(0)->Resulting_SoftedgeArea[1] = true;
  preset->GetAdapterConfig(0)->SoftedgeMaskName[1] = QStringLiteral("edge.ORV_SoftedgeMask");
  const QString warp = Root + QStringLiteral("/elsewhere/WARP1.grid"), other = Root + QStringLiteral("/WARP2.ORV_Warp");
  const QString mask = Root + QStringLiteral("/EDGE.png");
  for (const QString& f : {warp, other, mask}) ASSERT_TRUE(lvtest::WriteFile(f, "1234"));
  // 4 is the size of the file contents "1234" written above.
  const QString sent = QStringLiteral("^SendStringFileInPlace=4;");

  // The client shows head 0 only: the warp of head 1 is not its business.
  Record(0)->SetHeadsCount(1);
  // The warp is offered first and the mask second, so when the mask has arrived, a warp meant for
  // the client would already have been sent.
  F().ForceUpdateWarpFileToClientsUsingIt(warp);
  F().ForceUpdateSoftedgeMaskFileToClientsUsingIt(mask);
  ASSERT_TRUE(Command->WaitFor(sent + mask + u';'));
  EXPECT_FALSE(Command->Text.contains(warp));

  Record(0)->SetHeadsCount(3);
  Record(0)->SetHeadsNr(0, 7);  // beyond the preset: skipped
  // Two of the client's heads now show head 1. The file must still arrive once, which the count
  // below checks.
  Record(0)->SetHeadsNr(1, 1);
  Record(0)->SetHeadsNr(2, 1);
  F().ForceUpdateWarpFileToClientsUsingIt(other);
  F().ForceUpdateWarpFileToClientsUsingIt(warp);
  ASSERT_TRUE(Command->WaitFor(sent + warp + u';'));
  lvtest::Pump();
  EXPECT_EQ(Command->Text.count(sent + warp), 1);
  EXPECT_FALSE(Command->Text.contains(other));
}

TEST_F(LANPush, TheServersOwnPresetIsEditedOnItsTabAndReachesTheClients) {
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* m = F().AdapterConfigurator();
  ASSERT_NE(m, nullptr);
  // The server's preset manager works under a file name prefix of its own, so its current preset
  // and that of the program's own screen do not overwrite each other; the files are checked at the
  // end.
  EXPECT_EQ(m->Current_Prefix(), QStringLiteral("LAN_Server_Current"));
  EXPECT_FALSE(m->UpdateToRendererMode());
  EXPECT_FALSE(m->KeepsRenderedPresetFile());
  EXPECT_EQ(F().Frame_MultiheadEditor1->AssignedAdapterConfigurator(), m);

  const QString stage = MultiheadPresetsFolder + QStringLiteral("Stage.ORV_MultiHeadPreset");
  ASSERT_TRUE(lvtest::WriteFile(stage, "[MAPCP_GlobalSettings]\nName=Stage\nAdaptersCount=3\n"));
  ASSERT_TRUE(m->AddAndLoadPreset(stage, false));
  Record(0)->SetHeadsCount(2);
  // The client's second head shows head 2, the last of the three in the preset.
  Record(0)->SetHeadsNr(1, 2);
  Command->Text.clear();
  // Index 14 is where the preset loaded above stands in the list; the name "Stage" expected in the
  // message confirms it.
  m->SetCurrentPreset(m->GetPresets(14));
  // The expected text is built by the server's own method after the switch, so the test checks
  // that this configuration is sent. That it is the right one is covered by the check for "of
  // Stage#NumHeads:2#".
  const QString sent = F().HeadConfigurationMessage(*Record(0));
  EXPECT_TRUE(sent.contains(QStringLiteral(") of Stage#NumHeads:2#")));
  ASSERT_TRUE(StepUntil([&] { return Command->Text.contains(sent); }));
  // The editor follows the switch, so its next edit keeps the new preset.
  EXPECT_EQ(F().Frame_MultiheadEditor1->EditorMultiAdapterPresentationConfiguration_Preset()->GetName(),
            QStringLiteral("Stage"));
  F().CheckBox_MultiheadPreview->click();
  Step();
  EXPECT_EQ(F().ServerPreset()->GetName(), QStringLiteral("Stage"));

  // Asked from outside without a change, the clients get it again.
  Command->Text.clear();
  F().ForceUpdateMultiheadPreset();
  // The preview step may have completed the preset meanwhile (its heads' warp names): what goes
  // out is the configuration as it stands now.
  const QString current = F().HeadConfigurationMessage(*Record(0));
  ASSERT_TRUE(StepUntil([&] { return Command->Text.contains(current); }));

  // Preview mode counts only while the server is enabled.
  F().CheckBox_LocalScreen_PreviewMode->click();
  EXPECT_TRUE(F().LocalScreen_PreviewMode());
  // Switching the server off changes only what LocalScreen_PreviewMode() answers. The operator's
  // choice is kept, comes back into force with the server and is found in the settings at the end.
  F().CheckBox_ServerEnabled->setChecked(false);
  EXPECT_FALSE(F().LocalScreen_PreviewMode());
  EXPECT_FALSE(F().CheckBox_MultiheadPreview->isEnabled());
  F().CheckBox_ServerEnabled->setChecked(true);

  F().PrivateClient()->SetHeadsCount(1);
  F().DeInitialize();
  EXPECT_TRUE(GlobalSettings_ReadBool(kSection, QStringLiteral("LocalScreen_PreviewMode"), false));
  EXPECT_EQ(GlobalSettings_ReadInteger(QStringLiteral("ORV_LAN_SERVER_LocalClient"), QStringLiteral("NumHeads"), 0), 1);
  EXPECT_TRUE(QFile::exists(MultiheadPresetsFolder + QStringLiteral("LAN_Server_Current.ORV_MultiHeadPreset")));
  EXPECT_FALSE(QFile::exists(MultiheadPresetsFolder + QStringLiteral("Current.ORV_MultiHeadPreset")));
  // A second manager with the same prefix reads the saved file, so the preset has survived on disk
  // and not just in memory.
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager again(nullptr, false, QStringLiteral("LAN_Server_Current"),
                                                                  false);
  EXPECT_EQ(again.GetCurrentPreset()->GetName(), QStringLiteral("Stage"));
}

// Closing asks nothing: a preset renamed onto another preset's file keeps its edits in the
// server's current file, and the other file stays as it was.
TEST_F(LANPush, ClosingWithARenamedPresetAsksNothingAndKeepsTheOtherFile) {
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* m = F().AdapterConfigurator();
  ASSERT_NE(m, nullptr);
  const QByteArray other = "[MAPCP_GlobalSettings]\nName=Other\nAdaptersCount=1\n";
  const QString otherFile = MultiheadPresetsFolder + QStringLiteral("Other.ORV_MultiHeadPreset");
  ASSERT_TRUE(lvtest::WriteFile(otherFile, other));
  // Renamed twice, so the final name is that of a preset whose file already exists and the change
  // counts as not yet saved. That is the state in which a question about overwriting would be
  // likely.
  m->GetCurrentPreset()->SetName(QStringLiteral("Renamed"));
  m->GetCurrentPreset()->SetName(QStringLiteral("Other"));
  ASSERT_TRUE(m->GetCurrentPreset()->NameChangedSinceLastSaving());
  int boxes = 0;
  // Should a box appear after all, the hook presses "No", so the test fails on the count instead
  // of waiting for an operator. It refers to a local counter and is removed again right after
  // closing.
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    ++boxes;
    Box->Press(IDNO);
  });
  F().DeInitialize();
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(boxes, 0);
  // Read back as it was (the manager's reading may rewrite the same keys); a save would add the
  // preset's other keys.
  const QByteArray kept = lvtest::ReadFile(otherFile);
  EXPECT_TRUE(kept.startsWith(other)) << kept.toStdString();
  EXPECT_FALSE(kept.contains("Description")) << kept.toStdString();
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager again(nullptr, false, QStringLiteral("LAN_Server_Current"),
                                                                  false);
  EXPECT_EQ(again.GetCurrentPreset()->GetName(), QStringLiteral("Other"));
}

// The server computer's own screen with a renderer of its own (no device): "Multihead:" shows
// the server's preset, or the heads the private record picks, and gives the renderer back.
class LANPreview : public LANServer {
 protected:
  void SetUp() override {
    LANServer::SetUp();
    MultiheadPresetsFolder = Root + QStringLiteral("/Presets/");
    ASSERT_TRUE(QDir().mkpath(MultiheadPresetsFolder));
    // The renderer is made while the program counts as running. The old value is kept for
    // TearDown(), since the flag is shared by all tests.
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    // The hooks are needed only while the renderer is made, which is when it gets its preset
    // manager; the cast below checks that it did. They are removed at once so that later tests
    // start without them.
    InstallMultiheadHooks();
    R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    RemoveMultiheadHooks();
    Own = dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(R->AdapterConfigurator());
    ASSERT_NE(Own, nullptr);
  }
  void TearDown() override {
    // The window goes before the renderer, because its preview works on that renderer. After that
    // the flag and the folder can be put back.
    LANServer::TearDown();
    R.reset();
    ProgramNotRunning = FNotRunningBefore;
    MultiheadPresetsFolder.clear();
  }
  // What the renderer shows at the moment. With the preview on, this differs from the preset the
  // renderer's own manager holds as its current one.
  TQMT_MultiAdapterPresentationConfiguration_Preset* Rendered() { return Own->GetCurrentPreset_Rendered(); }
  std::unique_ptr<TQMT_D3D_Renderer> R;
  // Belongs to R and is gone once R is reset.
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* Own = nullptr;
  bool FNotRunningBefore = true;
};

TEST_F(LANPreview, PickedHeadsBeyondThePresetShowItsLastHeadAndTheRendererGetsItsOwnBack) {
  const QString local = QStringLiteral("ORV_LAN_SERVER_LocalClient");
  GlobalSettings_WriteBool(kSection, QStringLiteral("MultiheadPreviewMode"), true);
  GlobalSettings_WriteInteger(local, QStringLiteral("NumHeads"), 2);
  GlobalSettings_WriteInteger(local, QStringLiteral("Head0_Assignment"), 7);
  GlobalSettings_WriteInteger(local, QStringLiteral("Head1_Assignment"), -1);
  Start();
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* server = F().AdapterConfigurator();
  server->SetCurrentPreset(server->GetPresets(5));  // three heads: right, centre, left adjusted
  EXPECT_EQ(F().Button_MultiheadPreview_Heads->text(), QStringLiteral("7, -1"));
  ASSERT_TRUE(StepUntil([&] { return Rendered()->FORVLANServerMode && Rendered()->GetAdaptersCount() == 2; }));
  // The picks stay as entered on the button, "7, -1", and are limited only when shown: 7 becomes
  // index 2, the left-adjusted head, and -1 becomes index 0, the right-adjusted one. The resulting
  // order, left then right, is the reverse of the preset's.
  EXPECT_EQ(Rendered()->GetViewportAdjustment(0), vaLeftCentered);  // head 7: the last one
  EXPECT_EQ(Rendered()->GetViewportAdjustment(1), vaRightCentered);  // head -1: the first one
  EXPECT_TRUE(R->GetUseMultiheadMode());
  // The rendered preset carries the server mark and the server's own does not, so the preview
  // works on a copy and leaves the edited preset alone.
  EXPECT_FALSE(server->GetCurrentPreset()->FORVLANServerMode);

  F().CheckBox_MultiheadPreviewALLHeads->click();
  ASSERT_TRUE(StepUntil([&] { return Rendered()->GetAdaptersCount() == 3; }));
  EXPECT_FALSE(F().Button_MultiheadPreview_Heads->isEnabled());

  F().CheckBox_MultiheadPreview->click();
  // With the preview off the renderer shows its own current preset again, with its two heads and
  // without multihead mode.
  ASSERT_TRUE(StepUntil([&] { return !Rendered()->FORVLANServerMode; }));
  EXPECT_FALSE(R->GetUseMultiheadMode());
  EXPECT_EQ(Rendered()->GetName(), Own->GetCurrentPreset()->GetName());
  EXPECT_EQ(Rendered()->GetAdaptersCount(), 2);
}

// Without the local preview the heads a client is sent still carry the server's scaling: left at
// 0, the client drew its heads at zero size and showed nothing.
TEST_F(LANPreview, AClientsHeadConfigurationCarriesTheServersScaling) {
  Start();
  TQMT_MultiAdapterPresentationConfiguration_Preset* server = F().ServerPreset();
  ASSERT_NE(server, nullptr);
  const float scaling = R->CalcViewportScalingFactorForMultiheadPreset(server);
  ASSERT_GT(scaling, 0.0f);
  // A record without a connection is enough here, since the message is only built and not sent.
  TORVLANServerClientsListItem* record = F().DefinedClients()->UpdateOrAddClient(nullptr, false, 0);
  record->SetHeadsCount(1);
  record->SetHeadsNr(0, 0);
  // The tag at the front and the closing tag are cut off, because the evaluation takes the bare
  // value.
  QString text = F().HeadConfigurationMessage(*record).mid(QStringLiteral("^SendHeadConfig=").size());
  text.chop(lan::EndTag().size());
  // Takes the place of the client's screen and keeps the scaling it is handed. It starts at -1, so
  // a preset that was not applied at all cannot pass either.
  struct TTarget final : ILANMultiheadTarget {
    float Scaling = -1;
    bool ApplyPreset(TQMT_MultiAdapterPresentationConfiguration_Preset& Preset) override {
      Scaling = Preset.FViewPortScalingFactorMerker;
      return true;
    }
    bool MultiheadOff() override { return false; }
  } target;
  TORV_LANConnectionManager client;
  ASSERT_TRUE(client.EvaluateMultiheadConfigurationString(text, true, target));
  EXPECT_FLOAT_EQ(target.Scaling, scaling);
}

// The program as the client sees it. The calls the tests look at are written into lists and
// counters and have no other effect, and the public fields let a test choose the answers, such as
// the list of modes or the open project.
struct TFakeClientServices final : ILANClientServices {
  QList<int> Status;
  QStringList Opened;
  int Exits = 0, PowerOffs = 0;
  QList<std::pair<bool, int>> BlackScreens;
  int Closes = 0;
  void CloseAllProjects() override { ++Closes; }
  // The open project NET editing replays into (none without Undo).
  TUndo_Manager* Undo = nullptr;
  QString UndoProjectFile;
  int64_t UndoIdentity = 0;
  QStringList ClosedProjects;
  // The file name and identity are handed out even when there is no undo manager; the null result
  // alone says that nothing can be replayed.
  TUndo_Manager* ActiveUndoManager(QString& FileName, int64_t& Identity) override {
    FileName = UndoProjectFile;
    Identity = UndoIdentity;
    return Undo;
  }
  void CloseProject(const QString& FileName) override { ClosedProjects << FileName; }
  QStringList DevicesTexts;
  void ApplyDevicesStatus(const QString& Text) override { DevicesTexts << Text; }
  QStringList HeadConfigurations;
  int32_t Tag = 0;
  bool ApplyMultiheadConfiguration(const QString& Text) override {
    HeadConfigurations << Text;
    ++Tag;  // applying changes the screen set-up too
    return true;
  }
  // The client reads this number to notice that the screen set-up has changed. A test raises it to
  // play an operator's change on this computer.
  int32_t MultiheadChangeTag() override { return Tag; }
  void SetBlackScreen(bool On, int FadeMS) override { BlackScreens.append({On, FadeMS}); }
  void SetTransportStatus(int S) override { Status << S; }
  // Position and rate are accepted and dropped, as no test looks at them here.
  void SetPlayPosition(int64_t) override {}
  void SetPlaybackRate(double) override {}
  bool OpenProject(const QString& FileName) override {
    Opened << FileName;
    return true;
  }
  QStringList Received;
  void FileReceived(const QString& FileName) override { Received << FileName; }
  // Warps and masks reloaded; a head uses them while UsesScreenFiles holds.
  QStringList ScreenFilesReloaded;
  bool UsesScreenFiles = true;
  bool UpdateWarpIfUsed(const QString& FileName) override {
    ScreenFilesReloaded << FileName;
    return UsesScreenFiles;
  }
  bool UpdateSoftedgeMaskIfUsed(const QString& FileName) override {
    ScreenFilesReloaded << FileName;
    return UsesScreenFiles;
  }
  void ExitProgram() override { ++Exits; }
  void PowerOff() override { ++PowerOffs; }
  QStringList Modes;
  int CurrentMode = -1;
  QList<int> AppliedModes;
  // Current is an index into the list returned, and -1 stands for no current mode.
  QStringList FullscreenModes(int& Current) override {
    Current = CurrentMode;
    return Modes;
  }
  int FullscreenRefreshRate() override { return 60; }
  void ApplyFullscreenMode(int Index) override { AppliedModes << Index; }
  QStringList Texts;  // "address:text"
  QStringList ColourStatus;
  void SetSurfaceFontTextData(int32_t Address, const QString& Text) override {
    Texts << QString::number(Address) + u':' + Text;
  }
  void ApplyGlobalColorManagementStatus(const QString& Text) override { ColourStatus << Text; }
};

// A real server frame and a client frame of "another program" on loopback, the client from
// 127.0.0.2 into its own client-projects folder.
// The server engine alone, no window made: it listens from its settings, identifies a client,
// keeps it in step (a play position reaches it), and "Enabled" off closes the ports.
TEST_F(LANServer, TheEngineWithoutAWindowIdentifiesAClientAndKeepsItInStep) {
  TLANServerEngine engine;
  engine.SetClock([this] { return Clock; });
  // Without a window nothing drives the engine, so the test makes both of its steps itself,
  // listening and status first, then the records.
  const auto step = [&] {
    engine.ListenAndStatusStep(Clock);
    engine.RecordsStep(Clock, false);
  };
  engine.Initialize();
  ASSERT_TRUE(engine.Enabled());
  ASSERT_TRUE(Until([&] {
    step();
    return engine.ORVLAN_TCPServer->Listen() && engine.ORVLAN_TCPServer_StreamTransfer->Listen();
  }));
  EXPECT_EQ(engine.CommandPort(), Port);
  TPeer peer(Port);
  ASSERT_TRUE(peer.Connected);
  // The same exchange as in TPeer::Identify(), written out because the engine needs its steps run
  // in between and that method runs none.
  std::optional<QString> answer;
  ASSERT_TRUE(Until([&] {
    step();
    return (answer = IdentificationAnswerFor(peer.Text, 77, QStringLiteral("ab"))).has_value();
  }));
  peer.Send(*answer);
  ASSERT_TRUE(Until([&] {
    step();
    // The count is checked first, so the record at index 0 is looked at only when there is one.
    return engine.DefinedClients()->ClientsCount() == 1 &&
           engine.DefinedClients()->GetORVLANServerClientsListItem(0)->Identified();
  }));
  engine.UpdateClientsStatus();
  EXPECT_TRUE(engine.IsAnyClientConnected());
  engine.Send_PlayPosition(4242);
  EXPECT_TRUE(Until([&] {
    step();
    return peer.Text.contains(lan::Message(u"^SendPlayPosition=", u"4242"));
  })) << peer.Text.right(400).toStdString();
  // Both ports are expected closed straight after the call, without another step.
  engine.SetEnabled(false);
  EXPECT_FALSE(engine.ORVLAN_TCPServer->Listen());
  EXPECT_FALSE(engine.ORVLAN_TCPServer_StreamTransfer->Listen());
}

class LANFollow : public LANServer {
 protected:
  void SetUp() override {
    LANServer::SetUp();
    Served.Folder = Root + QStringLiteral("/show");
    ProjectBytes = QByteArray("[project]\nWave=") + (Served.Folder + QStringLiteral("/a.wav")).toUtf8();
    ASSERT_TRUE(lvtest::WriteFile(Served.ProjectFileName(), ProjectBytes));
    SetLANServedFiles(&Served);
    ClientProjectsFolder = Root + QStringLiteral("/client");
    ASSERT_TRUE(QDir().mkpath(ClientProjectsFolder));
    // These two folders are globals of the program, so their values are kept and put back in
    // TearDown(). They point below Root meanwhile, so files pushed by a test end up in its own
    // folder.
    SavedWarps = WarpPresetsFolder, SavedMasks = SoftedgeMaskPresetsFolder;
    WarpPresetsFolder = Root + QStringLiteral("/warps");
    SoftedgeMaskPresetsFolder = Root + QStringLiteral("/masks");
    GlobalSettings_WriteString(kClient, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteString(kClient, QStringLiteral("Port"), QString::number(Port));
    GlobalSettings_WriteString(kClient, QStringLiteral("LocalAddress"), QStringLiteral("127.0.0.2"));
    GlobalSettings_WriteBool(kClient, QStringLiteral("Enabled"), true);
  }
  void TearDown() override {
    // The client goes first, while the server and its files still exist; then the files are
    // withdrawn and the base fixture destroys the window.
    Client.reset();
    SetLANServedFiles(nullptr);
    ClientProjectsFolder.clear();
    WarpPresetsFolder = SavedWarps, SoftedgeMaskPresetsFolder = SavedMasks;
    LANServer::TearDown();
  }
  QString SavedWarps, SavedMasks;
  // The clock and services are set before the first idle step, which is when the client starts to
  // work. An InstanceID of 0 leaves the program's own, which makes the client look like part of
  // the server's program.
  void StartClient(uint64_t InstanceID) {
    Client = std::make_unique<TFrame_ORVLANClient>();
    Client->SetClock([this] { return Clock; });
    Client->SetServices(&Services);
    if (InstanceID) Client->SetInstanceID(InstanceID);
  }
  // Both idle steps until Done holds.
  bool BothUntil(const std::function<bool()>& Done) {
    // One round is the server's step and then the client's, on the same standing clock. At least
    // one round runs even if the condition already holds.
    return Until([&] {
      Step();
      Client->IdleAction(Clock);
      return Done();
    });
  }
  const QString kClient = QStringLiteral("ORV_LAN_CLIENT_Settings");
  TServedShow Served;
  QByteArray ProjectBytes;
  TFakeClientServices Services;
  std::unique_ptr<TFrame_ORVLANClient> Client;
};

// Both roles as engines, no window made: the client engine identifies with the server engine on
// loopback, takes the server's play and pause and closes a project the server closed.
TEST_F(LANFollow, TwoEnginesWithoutWindowsIdentifyAndKeepInStep) {
  TLANServerEngine server;
  server.SetClock([this] { return Clock; });
  TLANClientEngine client;
  client.SetClock([this] { return Clock; });
  client.SetServices(&Services);
  client.SetInstanceID(0x5EC9);
  const auto step = [&] {
    server.ListenAndStatusStep(Clock);
    server.RecordsStep(Clock, false);
    client.IdleAction(Clock);
  };
  ASSERT_TRUE(Until([&] {
    step();
    return client.Identified() && server.DefinedClients()->ClientsCount() == 1 &&
           server.DefinedClients()->GetORVLANServerClientsListItem(0)->Identified();
  })) << client.StatusText().toStdString();
  EXPECT_EQ(client.ClientName(), Get_ORV_LANConnectionManager()->ComputerName());
  server.UpdateClientsStatus();
  // The list is cleared before each status, so the second one cannot be satisfied by what the
  // first one left.
  for (int status : {3, 2}) {
    SCOPED_TRACE(status);
    Services.Status.clear();
    server.Send_NewPlaybackStatus(status, 0);
    ASSERT_TRUE(Until([&] {
      step();
      return Services.Status.contains(status);
    })) << client.StatusText().toStdString();
  }
  const QString project = Served.Folder + QStringLiteral("/Closed show.ORV_Project_lumaVISO_dedovodedada");
  server.Send_CloseProject(project);
  EXPECT_TRUE(Until([&] {
    step();
    return !Services.ClosedProjects.isEmpty();
  }));
}

// NET editing end to end: the server's first step reaches a client with NET editing off, which
// turns it on, asks for the base level and replays up to the server's position; a later step
// follows; a project of another identity is closed, not replayed.
TEST_F(LANFollow, TheClientReplaysTheServersEditSteps) {
  lvtest::TLogCapture log;
  Start();
  const TLANNETEditProject project = ShowProject();
  F().SetNETEditProjectSource([&] { return std::optional<TLANNETEditProject>(project); });
  StartClient(0x5EC2);
  ASSERT_TRUE(BothUntil([&] { return Client->Identified(); }));
  TUndo_Manager undo;
  Services.UndoProjectFile = ClientProjectsFolder + QStringLiteral("/Show.ORV_Project");
  undo.SetFileNameFirst(Services.UndoProjectFile);
  // The identity has to equal the save time the server reports, 1234567. With any other value the
  // client closes the project instead of replaying, which is what the last part uses.
  Services.UndoIdentity = project.LastSaveTime;
  Services.Undo = &undo;

  F().UpdateClientsStatus();
  F().Undo_Execute(5, 6, 3, false);
  // The step numbers 5 and 6 are not what is expected here. The client first catches up with the
  // base level, and 4 and 5 are the UndoCount and CurrentEndingIndex from ShowProject().
  ASSERT_TRUE(BothUntil([&] { return undo.NETEdit_CurrentIndex() == 4; })) << undo.NETEdit_CurrentIndex();
  EXPECT_TRUE(log.Contains(
      QStringLiteral("Processing of NET-Editing execute-index actually not possible, NET-Editing is OFF -> Enabling...")));
  EXPECT_TRUE(log.Contains(QStringLiteral("NET-Editing: Reset to initial index[0, 0]...OK")));
  EXPECT_EQ(undo.NETEdit_CurrentStepNr(), 4);
  EXPECT_EQ(undo.NETEdit_CurrentEndingIndex(), 5);
  EXPECT_EQ(undo.NETEdit_NrEditings(), 3);

  F().Undo_Execute(6, 7, 3, false);
  // Now that the client is level, a step is followed directly: (6, 7) gives index 6 and ending
  // index 7.
  ASSERT_TRUE(BothUntil([&] { return undo.NETEdit_CurrentIndex() == 6; }));
  EXPECT_EQ(undo.NETEdit_CurrentStepNr(), 6);
  EXPECT_EQ(undo.NETEdit_CurrentEndingIndex(), 7);

  Services.UndoIdentity = 99;
  F().Undo_Execute(8, 9, 3, false);
  ASSERT_TRUE(BothUntil([&] { return !Services.ClosedProjects.isEmpty(); }));
  EXPECT_EQ(Services.ClosedProjects, QStringList{Services.UndoProjectFile});
  EXPECT_TRUE(log.Contains(QStringLiteral("  Client: 99] -> unloading project...")));
  // A condition that is already true makes each call run one round, so these are five more rounds
  // in which the step for the foreign project must not be replayed.
  for (int i = 0; i < 5; ++i) BothUntil([] { return true; });
  EXPECT_EQ(undo.NETEdit_CurrentStepNr(), 6);
}

// The server's colour management reaches a client once it is identified, again when forced, and
// a loaded text object's text goes to every identified client.
TEST_F(LANFollow, ColourManagementAndTextDataReachTheClient) {
  Start();
  StartClient(0x5EC1);
  ASSERT_TRUE(BothUntil([&] { return Client->Identified() && !Services.ColourStatus.isEmpty(); }));
  const QString status = ColormanagementShaderStatusToString(Default_ColormanagementShaderStatus);
  EXPECT_EQ(Services.ColourStatus, QStringList{status});
  F().UpdateClientsStatus();
  F().ForceUpdateGlobalColorManagementStatus();
  // The status has not changed, so a second entry can come only from the forced update.
  ASSERT_TRUE(BothUntil([&] { return Services.ColourStatus.size() == 2; }));
  EXPECT_EQ(Services.ColourStatus.last(), status);

  // The text contains a closing tag, which would end the message early and lose the "!". It is
  // taken out, while the semicolon in the text survives although semicolons also part the fields.
  F().Send_SurfaceFont_TextData(12, QStringLiteral("Act 1; Scene 2") + lan::EndTag() + QStringLiteral("!"));
  ASSERT_TRUE(BothUntil([&] { return !Services.Texts.isEmpty(); }));
  EXPECT_EQ(Services.Texts, QStringList{QStringLiteral("12:Act 1; Scene 2!")});
}

// A download whose stream connection breaks in the middle goes on from the temporary file's
// position and arrives whole; one whose server stops answering is given up after its time-out
// and the next file still comes.
TEST_F(LANFollow, ABrokenDownloadResumesAndAStalledOneIsGivenUp) {
  lvtest::TLogCapture log;
  Start();
  StartClient(0x5EC4);
  // Waits for the project to be opened, so its download is out of the way and the counters below
  // belong to the file under test.
  ASSERT_TRUE(BothUntil([&] { return Client->Identified() && !Services.Opened.isEmpty(); }));
  // 16 MiB, so the transfer is still under way when the connection is broken; the check for fewer
  // bytes received than the file has makes sure of it.
  QByteArray big(16 * 1024 * 1024, Qt::Uninitialized);
  // The part with i >> 12 changes every 4096 bytes, so a resume that is off by a few blocks does
  // not produce the same bytes by chance.
  for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 7) ^ (i >> 12));
  const QString file = Served.Folder + QStringLiteral("/clips/big.wav");
  ASSERT_TRUE(lvtest::WriteFile(file, big));
  // The message is handed to the client directly, as if the server had sent it.
  Client->ProcessNewData(lan::Message(u"^ForceFileUpload=", file));
  ASSERT_TRUE(BothUntil([&] { return Client->DownloadReceived() > 0; }));
  ASSERT_LT(Client->DownloadReceived(), big.size());
  QTcpSocket* stream = Record(0)->AssignedStreamingTCPClient();
  ASSERT_NE(stream, nullptr);
  stream->abort();  // the break, seen from the server's side
  const QString local = Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(file, true, false);
  ASSERT_TRUE(BothUntil([&] { return log.Contains(QStringLiteral("Received OK ") + local); }))
      << Client->DownloadText().toStdString();
  EXPECT_TRUE(log.Contains(QStringLiteral("Re-requesting file (from ")));
  // Compared inside EXPECT_TRUE on purpose: EXPECT_EQ would print both 16 MiB arrays on a failure.
  EXPECT_TRUE(lvtest::ReadFile(local) == big);

  // The server goes silent: the client gives the file up after its time-out and asks for the next.
  const QString stalled = Served.Folder + QStringLiteral("/clips/stalled.wav");
  const QString next = Served.Folder + QStringLiteral("/clips/next.wav");
  ASSERT_TRUE(lvtest::WriteFile(stalled, big));
  ASSERT_TRUE(lvtest::WriteFile(next, QByteArray(1000, 'n')));
  // Both files are asked for at once, so the second waits behind the first and shows whether the
  // client goes on after giving one up.
  Client->ProcessNewData(lan::Message(u"^ForceFileUpload=", stalled));
  Client->ProcessNewData(lan::Message(u"^ForceFileUpload=", next));
  ASSERT_TRUE(BothUntil([&] { return Client->DownloadReceived() > 0; }));
  // Only the client's steps run here: the stall asks to resume, the unanswered resume gives up.
  for (int i = 0; i < 2; ++i) {
    Clock += TFrame_ORVLANClient::kTransferTimeOutMS + 1;
    Client->IdleAction(Clock);
  }
  EXPECT_TRUE(log.Contains(QStringLiteral("Download timed out: ")));
  // The client's new stream connection replaces the one it dropped, before the server has seen
  // that one go.
  const QString nextLocal = Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(next, true, false);
  ASSERT_TRUE(BothUntil([&] { return lvtest::ReadFile(nextLocal) == QByteArray(1000, 'n'); }))
      << Client->DownloadText().toStdString() << "\n" << log.All().right(6000).toStdString();
}

// The client answers every chunk it takes on the stream connection with "Confirming incoming
// data (" + count + " bytes)", nothing else; the server reads them off that connection.
TEST_F(LANFollow, TheClientConfirmsEveryChunkOnTheStreamConnection) {
  lvtest::TLogCapture log;
  Start();
  lan::TLANWireDecoder decoder;
  QString confirmations;
  // Replaces the server's handler for this connection to collect what the client writes there. The
  // confirmations are text in the wire format, hence the decoder.
  F().ORVLAN_TCPServer_StreamTransfer->OnClientRead = [&](QObject*, TSimpleTCPClient*, QBuffer& Stream) {
    confirmations += decoder.Decode(Stream.readAll());
  };
  StartClient(0x5EC6);
  ASSERT_TRUE(BothUntil([&] { return Client->Identified() && !Services.Opened.isEmpty(); }));
  confirmations.clear();  // the project's own download
  // The sum of the confirmed counts; -1 while anything else (or a part of one) stands there.
  const auto confirmed = [&] {
    static const QRegularExpression one(QStringLiteral("Confirming incoming data \\((\\d+) bytes\\)"));
    qint64 sum = 0;
    qsizetype at = 0;
    for (auto it = one.globalMatch(confirmations); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      if (m.capturedStart() != at) return qint64(-1);
      at = m.capturedEnd();
      sum += m.captured(1).toLongLong();
    }
    return at == confirmations.size() ? sum : qint64(-1);
  };
  // The 7 bytes beyond 3 MiB keep the size from being a round number, so the last chunk has to be
  // confirmed with its real length.
  QByteArray bytes(3 * 1024 * 1024 + 7, Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 + (i >> 9));
  const QString file = Served.Folder + QStringLiteral("/clips/confirmed.wav");
  ASSERT_TRUE(lvtest::WriteFile(file, bytes));
  Client->ProcessNewData(lan::Message(u"^ForceFileUpload=", file));
  const QString local = Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(file, true, false);
  ASSERT_TRUE(BothUntil([&] { return log.Contains(QStringLiteral("Received OK ") + local); }));
  EXPECT_TRUE(lvtest::ReadFile(local) == bytes);
  ASSERT_TRUE(BothUntil([&] { return confirmed() == bytes.size(); })) << confirmations.left(400).toStdString();
  EXPECT_GT(confirmations.count(QStringLiteral("Confirming")), 1);  // one per chunk, not one per file
}

// A track switched or a project closed on the server reaches the identified client.
TEST_F(LANFollow, SwitchesAndClosedProjectsReachTheClient) {
  Start();
  StartClient(0x5EC2);
  ASSERT_TRUE(BothUntil([&] { return Client->Identified(); }));
  F().UpdateClientsStatus();
  F().ForceUpdateDevicesONOFFStatus();
  ASSERT_TRUE(BothUntil([&] { return !Services.DevicesTexts.isEmpty(); }));
  EXPECT_EQ(Services.DevicesTexts.front().count(u';'), TORV_LANConnectionManager::kDevicesStatusCount);
  // The control track's switch has no track to tell the group: the server's idle step sees it.
  {
    // Lives in this inner block only, so the transport is gone before the project is closed below.
    TSwitchOnlyTransport transport;
    for (bool on : {false, true}) {
      SCOPED_TRACE(on);
      transport.Control().S.Enabled = on;
      Services.DevicesTexts.clear();
      // The idle step looks at the switch from time to time, so the clock is moved on by 200 ms
      // for each change.
      Clock += 200;
      ASSERT_TRUE(BothUntil([&] { return !Services.DevicesTexts.isEmpty(); }));
      // The second field is the control track: -1 when it is on and 0 when it is off. The first
      // stays -1 in both cases.
      EXPECT_TRUE(Services.DevicesTexts.last().startsWith(on ? u"-1;-1;" : u"-1;0;"))
          << Services.DevicesTexts.last().left(20).toStdString();
    }
  }
  const QString project = Served.Folder + QStringLiteral("/Closed show.ORV_Project_lumaVISO_dedovodedada");
  F().Send_CloseProject(project);
  ASSERT_TRUE(BothUntil([&] { return !Services.ClosedProjects.isEmpty(); }));
  // The client is told its own path for the project, not the server's, as the two keep it in
  // different folders.
  EXPECT_EQ(Services.ClosedProjects,
            QStringList{Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(project, true, false)});
}

// A warp or mask pushed into place is handed to the heads; the log says so only when one used it.
TEST_F(LANFollow, PushedWarpsAndMasksAreReloadedByTheHeadsUsingThem) {
  Start();
  StartClient(0x5EC3);
  ASSERT_TRUE(BothUntil([&] { return Client->Identified(); }));
  struct TCase {
    const char* File;
    bool Used;
    const char* Line;
  };
  // One warp and one mask are in use and one of each is not. All four are stored and handed on;
  // the "Updated" line is expected only for those in use.
  const TCase cases[] = {{"wall.ORV_Warp", true, "Updated Warp[wall.ORV_Warp]"},
                         {"floor.ORV_Warp", false, "Updated Warp[floor.ORV_Warp]"},
                         {"left.ORV_Softedge_mask", true, "Updated Softedgemask[left.ORV_Softedge_mask]"},
                         {"right.ORV_Softedge_mask", false, "Updated Softedgemask[right.ORV_Softedge_mask]"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    lvtest::TLogCapture log;
    Services.ScreenFilesReloaded.clear();
    Services.UsesScreenFiles = c.Used;
    // 7 bytes for the first line and 9 for the second make 16, the number in the log lines below.
    const QByteArray bytes("[warp]\n1;2;3;4;\n");  // an even size: two bytes a character
    const QString name = Served.Folder + QStringLiteral("/") + QLatin1String(c.File);
    // The contents travel inside the text message, with each pair of bytes taken as one character,
    // so 16 bytes become 8 characters. The number at the front is the size in bytes.
    Client->ProcessNewData(lan::Message(u"^SendStringFileInPlace=",
                                        QString::number(bytes.size()) + u';' + name + u';' +
                                            QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2)));
    ASSERT_EQ(Services.ScreenFilesReloaded.size(), 1);
    EXPECT_TRUE(Services.ScreenFilesReloaded[0].startsWith(Root + u'/')) << Services.ScreenFilesReloaded[0].toStdString();
    EXPECT_EQ(lvtest::ReadFile(Services.ScreenFilesReloaded[0]), bytes);
    EXPECT_TRUE(log.Contains(QStringLiteral("Q-Receiving file (16 bytes): ") + name));
    EXPECT_TRUE(log.Contains(QStringLiteral("Q-Received file OK (16 bytes): ") + name));
    EXPECT_EQ(log.Contains(QLatin1String(c.Line)), c.Used);
  }
}

TEST_F(LANFollow, TheClientFetchesTheProjectAndFollowsTheTransport) {
  lvtest::TLogCapture log;
  Start();
  StartClient(0x5EC0);
  ASSERT_TRUE(BothUntil([&] { return !Services.Opened.isEmpty(); })) << Client->StatusText().toStdString();
  EXPECT_TRUE(Client->Identified());
  EXPECT_EQ(Services.Opened, QStringList{Client->ProjectFileName()});
  EXPECT_TRUE(Client->ProjectFileName().startsWith(QDir::cleanPath(ClientProjectsFolder) + u'/'));
  EXPECT_EQ(lvtest::ReadFile(Client->ProjectFileName()), ProjectBytes);
  EXPECT_TRUE(log.Contains(QStringLiteral("Received OK ") + Client->ProjectFileName()));
  // The download goes into a temporary file first, and none may be left once the project is
  // complete.
  EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(ClientProjectsFolder) + QStringLiteral("/ORV_DownloadInProgress.tmp")));
  // The server's start-up time came before its project; another one means it restarted.
  EXPECT_EQ(Services.Closes, 0);
  const QString restarted = lan::Message(u"^Deliver_Server_SessionData=", u"01.01.2020 00:00:00");
  // The first message brings a start-up time other than the server's own and closes the projects.
  // The second repeats it and must change nothing, so the count is 1 and not 2.
  Client->ProcessNewData(restarted);
  Client->ProcessNewData(restarted);
  EXPECT_EQ(Services.Closes, 1);

  // A file the program misses is fetched while it waits.
  const QString wav = Served.Folder + QStringLiteral("/clips/a.wav");
  ASSERT_TRUE(lvtest::WriteFile(wav, QByteArray(300000, 'w')));
  QString name = wav;
  // The call waits until the file is there and replaces the name passed in with the local one,
  // which the next check looks at. Server and client share this thread, so the wait has to let
  // events through for the server to answer.
  ASSERT_TRUE(Client->ReceiveFileFromServer(name, 20000, false, false));
  EXPECT_TRUE(name.startsWith(QDir::cleanPath(ClientProjectsFolder) + u'/')) << name.toStdString();
  EXPECT_EQ(lvtest::ReadFile(name), QByteArray(300000, 'w'));
  QString missing = Served.Folder + QStringLiteral("/clips/none.wav");
  EXPECT_FALSE(Client->ReceiveFileFromServer(missing, 20000, false, false));

  // Escape while it waits asks; "No" goes on, "Yes" gives the file up and the next one still
  // arrives whole.
  QStringList boxes;
  // 7 and 6 are the dialog results for "No" and "Yes". The hook reads this variable when a box
  // appears, so setting it to 6 later changes the answer for the next box.
  int answer = 7;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    boxes << Box->windowTitle();
    Box->Press(answer);
  });
  auto fetchWithEscape = [&](const char* File, char Fill) {
    const QString path = Served.Folder + QStringLiteral("/clips/") + QLatin1String(File);
    EXPECT_TRUE(lvtest::WriteFile(path, QByteArray(300000, Fill)));
    // The key is posted before the wait starts and is delivered once the wait handles events. The
    // event queue takes over the key event and deletes it.
    QCoreApplication::postEvent(Client.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QString local = path;
    const bool got = Client->ReceiveFileFromServer(local, 20000, false, false);
    return got && lvtest::ReadFile(local) == QByteArray(300000, Fill);
  };
  EXPECT_TRUE(fetchWithEscape("b.wav", 'b'));
  answer = 6;
  EXPECT_FALSE(fetchWithEscape("c.wav", 'c'));
  // Exactly two boxes, one for each fetch: "No" must not lead to the question being asked again
  // for the same key press.
  EXPECT_EQ(boxes, (QStringList{"You pressed ESC", "You pressed ESC"}));
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  QString d = Served.Folder + QStringLiteral("/clips/d.wav");
  ASSERT_TRUE(lvtest::WriteFile(d, QByteArray(200000, 'd')));
  ASSERT_TRUE(BothUntil([&] { return Client->Identified(); }));
  // The given-up file dropped the stream connection: the next fetch waits for it to come back
  // and arrives whole at the first try.
  ASSERT_TRUE(Client->ReceiveFileFromServer(d, 20000, false, false));
  EXPECT_EQ(lvtest::ReadFile(d), QByteArray(200000, 'd'));

  F().UpdateClientsStatus();
  F().Send_NewPlaybackStatus(3, 0);
  ASSERT_TRUE(BothUntil([&] { return Services.Status.contains(3); }));
  EXPECT_EQ(Client->StatusText(), QStringLiteral("Server status: Playing"));
  // Interactivity input reaches the client's value sets (this one names none).
  F().Send_Interactivity_InputData(5, 7, TQMT_InteractivityInput{});
  EXPECT_TRUE(BothUntil([&] { return log.Contains(QStringLiteral("Interactivity message for no value set (destination 5, address 7)")); }));
    // The server sets this computer's clock speed and reads it back.
  const double ownRate = GetRealtimeClockSpeedRate();
  Client->ProcessNewData(lan::Message(u"^SendClientPCClockSpeedrate=", u"1.1"));
  Client->ProcessNewData(lan::Message(u"^SendClientPCClockSpeedrate=", u"fast"));
  EXPECT_DOUBLE_EQ(GetRealtimeClockSpeedRate(), 1.1);
  Client->ProcessNewData(QStringLiteral("^RequestClientPCClockSpeedrate") + QChar(0xFFFD));
  EXPECT_TRUE(BothUntil([&] { return Record(0)->PCClockSpeed() == 1.1; }));
  SetRealtimeClockSpeedRate(ownRate);
    // The devices' on/off state is asked for and arrives whole.
  Client->Request_DevicesONOFFStatus();
  ASSERT_TRUE(BothUntil([&] { return !Services.DevicesTexts.isEmpty(); }));
  EXPECT_EQ(Services.DevicesTexts.front().count(u';'), TORV_LANConnectionManager::kDevicesStatusCount);
    // A freeze makes the server wait for the client's screen, which reports ready.
  F().BeginFreezeScreen(0, 0);
  // The client counts as busy from the moment of the freeze, before any step has run; it becomes
  // ready only when its answer has come back.
  EXPECT_TRUE(F().AnyClientScreenBusy());
  EXPECT_TRUE(BothUntil([&] { return !F().AnyClientScreenBusy(); }));
  F().Send_BlackScreenMode(true, 1500);
  // The complete status the client asks for carries its record's black screen (off) as well.
  EXPECT_TRUE(BothUntil([&] { return Services.BlackScreens.contains(std::make_pair(true, 1500)); }));
  F().Send_ExitProgram();
  ASSERT_TRUE(BothUntil([&] { return Services.Exits == 1; }));
  EXPECT_EQ(Services.PowerOffs, 0);
}

// Files on the sync list: a missing one is fetched, one the server cannot tell about yet is
// asked for again, and a local copy not older than the server's is left alone.
TEST_F(LANFollow, SyncListFilesAreFetchedWhenMissingOrOlder) {
  lvtest::TLogCapture log;
  Start();
  StartClient(0x5EC0);
  ASSERT_TRUE(BothUntil([&] { return !Services.Opened.isEmpty(); }));
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  const QString e = Served.Folder + QStringLiteral("/clips/e.wav"), f = Served.Folder + QStringLiteral("/clips/f.wav");
  ASSERT_TRUE(lvtest::WriteFile(e, QByteArray(100000, 'e')));
  ASSERT_TRUE(lvtest::WriteFile(f, QByteArray(1000, 'f')));
  const QString localE = m->AdjustFileNameToDUDEVOPath(e, true, false), localF = m->AdjustFileNameToDUDEVOPath(f, true, false);
  // There is no local copy, so the file is fetched. When it is put on the list again at the end,
  // the copy is up to date and no second download may follow.
  Client->ProcessNewData(lan::Message(u"^AddFileToSyncList=", e));
  ASSERT_TRUE(BothUntil([&] { return log.Contains(QStringLiteral("Received OK ") + localE); }));
  EXPECT_EQ(lvtest::ReadFile(localE), QByteArray(100000, 'e'));
  // A show file that arrives is told on (its players look at it again); the project is opened instead.
  EXPECT_EQ(Services.Received, QStringList{localE});

  Client->ProcessNewData(lan::Message(u"^AddFileToSyncList=", f));
  Client->IdleAction(Clock);  // asks for f's information
  // Two times -1 is the answer of a server that cannot tell about the file yet. The client must
  // neither fetch nor drop it but ask again.
  Client->ProcessNewData(lan::Message(u"^DeliverFileInfos=", QStringLiteral("-1;-1;") + f));
  EXPECT_TRUE(log.Contains(QStringLiteral("Received file infos Re-Request for: ") + f));
  ASSERT_TRUE(Until([&] {
    Step();
    // Unlike in BothUntil() the clock moves here, 100 ms a round, so a repeated request that waits
    // for its time can fall due.
    Clock += 100;
    Client->IdleAction(Clock);
    return log.Contains(QStringLiteral("Received OK ") + localF);
  }));

  Client->ProcessNewData(lan::Message(u"^AddFileToSyncList=", e));
  ASSERT_TRUE(BothUntil([&] { return Client->DownloadText() == QStringLiteral("Received file infos: ") + e; }));
  // Ten more rounds give an unwanted download the chance to start before the log is counted.
  for (int i = 0; i < 10; ++i) {
    Step();
    Client->IdleAction(Clock);
    lvtest::Pump(2);
  }
  EXPECT_EQ(log.Count(QStringLiteral("Received OK ") + localE), 1);
}

// A head configuration is applied once; after a change of the screen set-up here the server's
// next one is applied again.
TEST_F(LANFollow, AHeadConfigurationIsAppliedAgainOnlyAfterALocalChange) {
  Start();
  StartClient(0x5EC0);
  ASSERT_TRUE(BothUntil([&] { return Client->Identified(); }));
  const QString config = QStringLiteral("[#Name:(def.) of Wall#NumHeads:0#]");
  // Feeds the same configuration each time and returns how often it has been applied so far in
  // all.
  auto sent = [&] {
    Client->ProcessNewData(lan::Message(u"^SendHeadConfig=", config));
    return Services.HeadConfigurations.count(config);
  };
  EXPECT_EQ(sent(), 1);
  EXPECT_EQ(Client->StatusText(), QStringLiteral("Updating Multihead configuration OK"));
  // Applying the configuration raised the tag as well. After 2001 ms the client has looked at it
  // again and must not take its own change for the operator's, so the count stays at 1.
  Clock += 2001;
  Client->IdleAction(Clock);
  EXPECT_EQ(sent(), 1);
  ++Services.Tag;  // the operator changed the set-up on this computer
  Clock += 2001;
  Client->IdleAction(Clock);
  EXPECT_EQ(sent(), 2);
}

// The client's full-screen modes fill its row on the server, the operator's pick switches the
// client, and its capture-rule reports reach the server's current capture list.
TEST_F(LANFollow, ModesFillTheRowAPickSwitchesTheClientAndTriggersReachTheRules) {
  Services.Modes = {QStringLiteral("0: 800x600"), QStringLiteral("1: 1920x1080 60Hz")};
  Services.CurrentMode = 1;
  TQMT_CaptureInputCommandsManager& rules = GlobalCaptureInputCommandsManager();
  TQMT_CaptureInputCommandList* list = rules.CommandList_Create();
  TQMT_CaptureInputCommand* rule = list->Add();
  rules.SetCurrentCommandList(list);
  // The rules are global, so they are cleaned up by a destructor, which also runs when an ASSERT
  // leaves the test early. The list is taken out of use before it is deleted.
  struct TDrop {
    TQMT_CaptureInputCommandsManager& M;
    TQMT_CaptureInputCommandList* L;
    ~TDrop() {
      M.SetCurrentCommandList(nullptr);
      M.CommandList_Delete(L);
    }
  } drop{rules, list};

  Start();
  StartClient(0x5EC0);
  // There may be no record yet in the first rounds, so the pointer is checked before it is used.
  ASSERT_TRUE(BothUntil([&] { return Record(0) && Record(0)->FullscreenModes() == Services.Modes; }));
  EXPECT_EQ(Record(0)->FullscreenModeIndex(), 1);
  TFrame_ORVLANServerConnection* row = F().ConnectionFrame(*Record(0));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->ComboBox_ClientFullscreenReolution->count(), 2);
  EXPECT_EQ(row->ComboBox_ClientFullscreenReolution->currentText(), QStringLiteral("1: 1920x1080 60Hz"));
  // A combo box emits activated only when a user picks an entry, not when code changes the index,
  // so the signal is raised here in the user's place.
  emit row->ComboBox_ClientFullscreenReolution->activated(0);
  ASSERT_TRUE(BothUntil([&] { return !Services.AppliedModes.isEmpty(); }));
  EXPECT_EQ(Services.AppliedModes, QList<int>{0});
  // A mode the client does not have is left alone.
  Client->ProcessNewData(lan::Message(u"^SetFullscreenResolutionIndex=", u"7"));
  EXPECT_EQ(Services.AppliedModes, QList<int>{0});

  // The message names the rule by the list's ID and its index in the list, 0. The beginning raises
  // the rule's count to 1 and the end brings it back to 0.
  Client->AddCommandToSendFromOtherThread(
      lan::Message(u"^ClientTriggered_Begin=", QString::number(list->CurrentID()) + QStringLiteral(";0")));
  ASSERT_TRUE(BothUntil([&] { return rule->NumberOfClientReferences == 1; }));
  Client->Send_ClientTrigger_End(list->CurrentID(), 0);
  ASSERT_TRUE(BothUntil([&] { return rule->NumberOfClientReferences == 0; }));
}

TEST_F(LANFollow, AWrongSecretIsNeverIdentifiedAndGetsNoFile) {
  GlobalSettings_WriteString(kSection, QStringLiteral("SharedSecret"), QStringLiteral("stage"));
  GlobalSettings_WriteString(kClient, QStringLiteral("SharedSecret"), QStringLiteral("wrong"));
  lvtest::TLogCapture log;
  Start();
  StartClient(0x5EC0);
  ASSERT_TRUE(BothUntil([&] { return log.Contains(QStringLiteral("Client identification failed [")); }));
  // After the refusal both sides run on for twenty rounds, so a file sent in spite of it would
  // have time to arrive before the folder is checked.
  for (int i = 0; i < 20; ++i) {
    Step();
    Client->IdleAction(Clock);
    lvtest::Pump(2);
  }
  EXPECT_FALSE(Client->Identified());
  EXPECT_TRUE(Services.Opened.isEmpty());
  EXPECT_TRUE(QDir(ClientProjectsFolder).isEmpty());
}

TEST_F(LANFollow, AClientReachingItsOwnProgramUnchecksEnabled) {
  Start();
  StartClient(0);  // this program's own instance ID, as the server's
  ASSERT_TRUE(BothUntil([&] { return !Client->CheckBox_ClientEnabled->isChecked(); }));
  EXPECT_EQ(Client->StatusText(), QStringLiteral("Client disconnect: Connection to local/own server is not allowed!"));
  EXPECT_FALSE(Client->Identified());
}

// A scripted server of another protocol version: the client tells it so and goes.
TEST_F(LANFollow, AServerOfAnotherVersionIsToldAndLeft) {
  QTcpServer scripted;
  ASSERT_TRUE(scripted.listen(QHostAddress::LocalHost, 0));
  GlobalSettings_WriteString(kClient, QStringLiteral("Port"), QString::number(scripted.serverPort()));
  GlobalSettings_WriteString(kClient, QStringLiteral("LocalAddress"), QString());
  StartClient(0x5EC0);
  Client->IdleAction(Clock);
  ASSERT_TRUE(scripted.waitForNewConnection(10000));
  // The server is the socket's parent and would delete it as well. Declared after the server, the
  // pointer deletes the socket first, and the server then no longer knows of it.
  std::unique_ptr<QTcpSocket> peer(scripted.nextPendingConnection());
  lan::TLANWireDecoder decoder;
  QString got;
  peer->write(lan::TextToWire(lan::BuildIdentificationRequest(42, QStringLiteral("n1"))));
  ASSERT_TRUE(Until([&] {
    Client->IdleAction(Clock);
    got += decoder.Decode(peer->readAll());
    return got.contains(QStringLiteral("^SendIdentification=505;"));
  }));
  // The client has announced itself with 505, so an answer with 504 counts as another version.
  peer->write(lan::TextToWire(QStringLiteral("^Authentification:504;x") + kEnd));
  const QString told = "^Information=Version mismatch [Self: 5.80  Server: 5.0] disconnecting..." + kEnd;
  ASSERT_TRUE(Until([&] {
    Client->IdleAction(Clock);
    got += decoder.Decode(peer->readAll());
    return got.contains(told);
  })) << got.toStdString();
  EXPECT_FALSE(Client->Identified());
  // It comes back for another try.
  Clock += TFrame_ORVLANClient::kReconnectDelayMS;
  // The test plays the server alone, so only the client's idle step is run, and each round allows
  // 10 ms for a new connection to come in.
  EXPECT_TRUE(Until([&] {
    Client->IdleAction(Clock);
    return scripted.hasPendingConnections() || scripted.waitForNewConnection(10);
  }));
  // A port box without a number keeps the port.
  Client->ComboBox_Port->setEditText(QStringLiteral("abc"));
  // Called directly in place of the focus leaving the box. Unreadable text leaves the port alone,
  // and 47001 also moves the stream port to 47002, one above it.
  Client->Edit_PortExit();
  EXPECT_EQ(Client->CommandPort(), scripted.serverPort());
  Client->ComboBox_Port->setEditText(QStringLiteral("47001"));
  Client->Edit_PortExit();
  EXPECT_EQ(Client->StreamTransferPort(), 47002);
}

// A trigger that ends on a video thread reaches the server through the next idle step; one
// reported while no server is connected is not kept for later.
TEST_F(LANFollow, TriggerEndsFromOtherThreadsGoOutWithTheNextIdleStep) {
  QTcpServer scripted;
  ASSERT_TRUE(scripted.listen(QHostAddress::LocalHost, 0));
  GlobalSettings_WriteString(kClient, QStringLiteral("Port"), QString::number(scripted.serverPort()));
  GlobalSettings_WriteString(kClient, QStringLiteral("LocalAddress"), QString());
  StartClient(0x5EC0);
  // Told apart by its numbers: if this end had been kept for later, "9;9" would show up in the
  // collected text checked at the end.
  Client->Send_ClientTrigger_End(9, 9);  // not connected yet
  Client->IdleAction(Clock);
  ASSERT_TRUE(scripted.waitForNewConnection(10000));
  std::unique_ptr<QTcpSocket> peer(scripted.nextPendingConnection());
  lan::TLANWireDecoder decoder;
  QString got;
  auto until = [&](const QString& Part) {
    return Until([&] {
      Client->IdleAction(Clock);
      got += decoder.Decode(peer->readAll());
      return got.contains(Part);
    });
  };
  peer->write(lan::TextToWire(lan::BuildIdentificationRequest(42, QStringLiteral("n1"))));
  ASSERT_TRUE(until(QStringLiteral("^SendIdentification=505;")));
  peer->write(lan::TextToWire(QStringLiteral("^Authentification:505;x") + kEnd));  // no secret: no proof
  ASSERT_TRUE(Until([&] {
    Client->IdleAction(Clock);
    return Client->Identified();
  }));
  // The thread has ended before the wait starts, so the message cannot have been sent by it later;
  // it leaves with the idle steps run in this thread.
  std::thread video([&] { Client->Send_ClientTrigger_End(4, 2); });
  video.join();
  ASSERT_TRUE(until(QStringLiteral("^ClientTriggered_End=4;2") + kEnd)) << got.toStdString();
  EXPECT_FALSE(got.contains(QStringLiteral("^ClientTriggered_End=9;9")));
}

// The dialog works on a record directly, so neither a server nor settings are needed, and each
// change is expected in the record at once, without an OK button.
TEST(HeadConfiguration, FewerHeadsKeepTheFirstAndEveryChangeReachesTheRecord) {
  TORVLANServerClientsListItem record(nullptr, [] { return int64_t(1); });
  TDialog_ORVLANServerHeadConfiguration dialog(&record);
  dialog.SpinEdit_NumHeads->setValue(3);
  ASSERT_EQ(record.GetHeadsCount(), 3);
  ASSERT_EQ(dialog.HeadItems().size(), 3u);
  // The boxes are asked for anew after each change of the count, because their number follows it
  // and a kept pointer could refer to one that is gone.
  dialog.HeadItems()[0]->setValue(4);
  dialog.HeadItems()[2]->setValue(7);
  EXPECT_EQ(record.GetHeadsNr(0), 4);
  EXPECT_EQ(record.GetHeadsNr(2), 7);
  dialog.SpinEdit_NumHeads->setValue(1);
  EXPECT_EQ(record.GetHeadsCount(), 1);
  ASSERT_EQ(dialog.HeadItems().size(), 1u);
  EXPECT_EQ(record.GetHeadsNr(0), 4);
  EXPECT_EQ(dialog.HeadItems()[0]->value(), 4);
  EXPECT_EQ(dialog.Label_ModeDescription->text(), record.GetHeadsModeDescr(false));
}

// The texts are char16_t literals because they contain U+FFFD. In an answer "$IP" and "$P4" stand
// for this computer's address and for Port + 4, which are known only when the test runs.
struct TCaptureCase {
  const char16_t* Sent;
  const char16_t* Answer;  // nullptr: the unknown-command log line instead
};

class CaptureConnect : public LANServer, public ::testing::WithParamInterface<TCaptureCase> {};

TEST_P(CaptureConnect, AnswersOnTheConnectionThatAsked) {
  lvtest::TLogCapture log;
  Start();
  F().CheckBox_CaptureServerEnabled->setChecked(true);
  Step();
  TPeer peer(Port + 2);
  ASSERT_TRUE(peer.Connected);
  const QString sent = QString::fromUtf16(GetParam().Sent);
  // Sent in two pieces split inside a code unit: the odd byte joins the next read.
  const QByteArray wire = lan::TextToWire(sent);
  // Three bytes are one whole two-byte unit and half of the next. The flush and the pump make sure
  // they arrive on their own before the rest follows.
  peer.Socket.write(wire.left(3));
  peer.Socket.flush();
  lvtest::Pump();
  peer.Socket.write(wire.mid(3));
  peer.Socket.flush();
  if (GetParam().Answer) {
    QString expected = QString::fromUtf16(GetParam().Answer);
    expected.replace(QStringLiteral("$IP"), Get_ORV_LANConnectionManager()->ComputerIP());
    expected.replace(QStringLiteral("$P4"), QString::number(Port + 4));
    EXPECT_TRUE(peer.WaitFor(expected + kEnd)) << peer.Text.toStdString();
  } else {
    EXPECT_TRUE(Until([&] { return log.Contains(QStringLiteral("Interactivity client: Received unknown command: [")); }));
    // Exactly one line is expected for the whole text, cut to its first 99 characters and closed
    // with "...]", 4 characters more. Unknown input of any length thus takes up only a limited
    // part of the log.
    const QStringList lines = log.Texts().filter(QStringLiteral("Received unknown command"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("...]"))) << lines[0].toStdString();
    EXPECT_EQ(lines[0].size(), QStringLiteral("Interactivity client: Received unknown command: [").size() + 99 + 4);
  }
}

// The interactivity request is answered with both fields empty, so the asker still gets a reply.
// The last text is an unknown command longer than the 99 characters kept in the log and has no
// closing U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Messages, CaptureConnect,
    ::testing::Values(TCaptureCase{u"^RequestPING\uFFFD", u"^SendPING=1"},
                      TCaptureCase{u"^RequestMotionCaptureServerConnectionData\uFFFD",
                                   u"^DeliverMotionCaptureServerConnectionData=$IP;$P4"},
                      TCaptureCase{u"^RequestInteractivityServerConnectionData\uFFFD",
                                   u"^DeliverInteractivityServerConnectionData=;"},
                      TCaptureCase{u"^Nonsense_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                                   nullptr}));

}  // namespace
