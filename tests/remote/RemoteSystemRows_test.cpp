// The system and channel rows: the table's size per edition, the ID string, exit and power-off
// through a recording seam (refused once closing), programs started without a shell (quotes and
// metacharacters stay text), volumes and files through a fake host, PJLink and adapter sends,
// and the TCP/IP client window routing to loopback servers by its address list.

#include "RemoteFixture.h"
#include "common/LogCapture.h"
#include "common/RunState.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Settings.h"
#include "remote/Form_ORV_TCPIP_Client.h"
#include "remote/Frame_ORV_TCPIPClient.h"
#include "remote/RemoteTextChannel.h"
#include "remote/RemoteCommands_SystemServices.h"
#include "ui/ORVDialogMessage.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>

using namespace remotetest;

namespace {

// Sends command texts to the remote manager and checks what arrives at recorders for the
// application host, the power-off, the PJLink sender and the program starter. SystemRows puts
// these recorders into program-wide slots before a test and empties the slots afterwards, so that
// no slot points at a fixture that is gone. TCPIPClientWindow adds a client window with three
// adapters and as many loopback servers, and moves it along by calling its idle step. The memo and
// history tests at the end work on bare widgets without a manager.
struct PowerOffRecorder : IRemotePowerOff {
  int Calls = 0;
  bool Succeeds = true;
  bool PowerOff(QString& Error) override {
    ++Calls;
    // Error is filled on failure alone; the shutdown test finds this text again in the log.
    if (!Succeeds) Error = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied: denied");
    return Succeeds;
  }
};

// Notes each call as one short text, so that a test can compare order and arguments in a single
// list. ClosingHost derives from it to change one answer.
struct FakeHost : IRemoteCommandsHost {
  QStringList Calls;
  // The volume that .VOLUME_SET=abc falls back to: the call is then noted as volume 70.
  int32_t Volume = 70;
  bool OpenFile(const QString& F) override {
    Calls << QStringLiteral("open ") + F;
    // The answer becomes the result of Run: a path ending in .lvp is taken, another one is refused
    // although the host was asked.
    return F.endsWith(QLatin1String(".lvp"));
  }
  int32_t PlaybackVolume() override { return Volume; }
  void ChangePlaybackVolume(int32_t P) override { Calls << QStringLiteral("volume %1").arg(P); }
  void ChangeApplicationVolume(int32_t P) override { Calls << QStringLiteral("app %1").arg(P); }
  void ApplicationVolumeMute(int32_t M) override { Calls << QStringLiteral("mute %1").arg(M); }
};

// RecordPJLink is a free function with no object to write into, hence a list at namespace scope.
// It outlives a test, so SetUp empties it.
QStringList g_PJLink;
void RecordPJLink(const QString& Text) { g_PJLink << Text; }

class SystemRows : public RemoteFixture {
 protected:
  // The base comes first and the slots after it; TearDown goes the other way round, so the slots
  // are empty before the base and then the members disappear.
  void SetUp() override {
    RemoteFixture::SetUp();
    SetRemoteCommandsHost(&Host);
    SetRemotePowerOff(&PowerOff);
    g_PJLink.clear();
    SetRemotePJLinkSend(&RecordPJLink);
    // The shutdown rows set these two program-wide flags. They are cleared here and again in
    // TearDown, so neither an earlier test nor a later one sees a leftover.
    ExitProgramRequested = false;
    ForcedExitWithoutDialogs = false;
  }
  void TearDown() override {
    SetRemotePJLinkSend(nullptr);
    SetRemotePowerOff(nullptr);
    SetRemoteCommandsHost(nullptr);
    ExitProgramRequested = false;
    ForcedExitWithoutDialogs = false;
    RemoteFixture::TearDown();
  }
  // False means that the text was refused or reached no row; true does not promise that the action
  // behind the row succeeded.
  bool Run(const QString& Text) { return M->ExecuteCommand(Text, nullptr, false, false); }

  FakeHost Host;
  PowerOffRecorder PowerOff;
  lvtest::TLogCapture Log;
  lvtest::TRunStateScope RunState;
};

TEST_F(SystemRows, TableHas123RowsAnd120WithoutTheLANServerRows) {
  EXPECT_EQ(M->CommandsCount() - 1, 123);  // the fixture's recording row is not the program's
  // The edition counts while a manager is built: this one keeps its 120 rows after the edition is
  // set back to Server. Setting it back also keeps the change away from later tests.
  SetEdition(TEdition::Professional);
  TQMT_RemoteCommands_Manager professional;
  SetEdition(TEdition::Server);
  EXPECT_EQ(professional.CommandsCount(), 120);
  for (int i = 0; i < professional.CommandsCount(); ++i)
    EXPECT_FALSE(professional.Command(i)->CommandName().startsWith(QLatin1String("ORV-NET Server:")));
}

TEST_F(SystemRows, IDStringRows) {
  struct Case {
    const char* before;
    const char* command;
    const char* after;
  };
  // Each case begins with its own string, so none depends on the one before. .DOUBLEPOINT turns 4
  // into 4:, and .CLEAR_LAST takes one character, so 56 becomes 5 and 5 becomes empty.
  const Case cases[] = {{"", ".12", "1"},         {"4", ".DOUBLEPOINT", "4:"}, {"4", ".POINT", "4."},
                        {"5", ".CLEAR_LAST", ""}, {"56", ".CLEAR_LAST", "5"},  {"56", ".CLEAR_ALL", ""}};
  for (const Case& c : cases) {
    M->SetParameterString(QString::fromLatin1(c.before));
    EXPECT_TRUE(Run(QString::fromLatin1(c.command))) << c.command;
    EXPECT_EQ(M->ParameterString(), QString::fromLatin1(c.after)) << c.before << " " << c.command;
  }
}

TEST_F(SystemRows, VolumesAndFilesReachTheHost) {
  EXPECT_TRUE(Run(QStringLiteral(".VOLUME_SET=50")));
  EXPECT_TRUE(Run(QStringLiteral(".VOLUME_SET=abc")));  // unreadable: the current volume again
  EXPECT_TRUE(Run(QStringLiteral(".VOLUME_APP_SET=20")));
  // The toggle reaches the host as mute -1.
  EXPECT_TRUE(Run(QStringLiteral(".VOLUME_APP_MUTE_TOGGLE")));
  EXPECT_TRUE(Run(QStringLiteral("/shows/a.lvp")));
  EXPECT_FALSE(Run(QStringLiteral("/shows/notes.txt")));
  EXPECT_FALSE(Run(QStringLiteral("x")));  // one character reaches no row
  // Six calls for seven texts: x never got to the host, while notes.txt did and was turned down
  // there.
  EXPECT_EQ(Host.Calls, (QStringList{"volume 50", "volume 70", "app 20", "mute -1", "open /shows/a.lvp",
                                     "open /shows/notes.txt"}));
}

TEST_F(SystemRows, ForcedSystemShutdownExitsWithoutQuestionsAndPowersOffOnce) {
  // The forced row sets both flags, the exit request and the one that suppresses dialogs, and asks
  // for the power-off once.
  EXPECT_TRUE(Run(QStringLiteral(".FORCED_SHUTDOWN_SYSTEM")));
  EXPECT_TRUE(ExitProgramRequested.load());
  EXPECT_TRUE(ForcedExitWithoutDialogs.load());
  EXPECT_EQ(PowerOff.Calls, 1);
  EXPECT_TRUE(Log.Has(QStringLiteral("System shutdown: Initiating...")));
  EXPECT_TRUE(Log.Has(QStringLiteral("System shutdown: Initiated OK")));

  PowerOff.Succeeds = false;
  // The row counts as executed even when the power-off fails. The failure shows in the log, where
  // the recorder's Error text follows the fixed prefix.
  EXPECT_TRUE(Run(QStringLiteral(".SHUTDOWN_SYSTEM")));
  EXPECT_TRUE(Log.Contains(QStringLiteral("System shutdown: ExitWindowsEx FAILED... org.freedesktop.DBus.Error")));
}

TEST_F(SystemRows, ExitRowsAreRefusedOnceClosing) {
  struct ClosingHost : FakeHost {
    bool StartupOrShutdownActive() override { return true; }
  } closing;
  // Two separate gates are tested. This host's StartupOrShutdownActive makes the rows refuse, so
  // Run gives false; ProgramClosing stops the shutdown routine itself, which shows further down,
  // where the row is accepted again and still no power-off is asked for.
  SetRemoteCommandsHost(&closing);
  ProgramClosing = true;
  for (const char* row : {".SHUTDOWN_PROGRAM", ".FORCED_SHUTDOWN_PROGRAM", ".SHUTDOWN_SYSTEM", ".FORCED_SHUTDOWN_SYSTEM"})
    EXPECT_FALSE(Run(QString::fromLatin1(row))) << row;
  EXPECT_FALSE(ExitProgramRequested.load());
  EXPECT_EQ(PowerOff.Calls, 0);
  // The closing host is a local of this test, so the slot must be turned back to the fixture's
  // host before the test ends.
  SetRemoteCommandsHost(&Host);
  // The routine itself does nothing while the program closes.
  EXPECT_TRUE(Run(QStringLiteral(".SHUTDOWN_SYSTEM")));
  EXPECT_EQ(PowerOff.Calls, 0);
}

TEST_F(SystemRows, ProgramGetsItsArgumentsWithoutAShell) {
  // A shell would run the $(...) and split "two three"; argv keeps both as text.
  const QString folder = Root + QStringLiteral("/with blank");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString script = folder + QStringLiteral("/args.sh");
  const QString out = folder + QStringLiteral("/args.txt");
  const QString marker = Root + QStringLiteral("/marker");
  {
    // The inner scope closes the file, so the whole script is on disk before it is started.
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes one argument per line, so argument borders can be read back from the file.
    // Its output path stands in single quotes because the folder name contains a blank.
    f.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out.toUtf8() + "'\n"));
  }
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  M->Log_CommandExecution = true;
  // This test starts a real program, where the next one records the request instead.
  SetRemoteProgramStarter(&ProcessStartDetached);
  const QString parameter = QStringLiteral("\"") + script + QStringLiteral("\" one \"two three\" $(touch ") + marker +
                            QStringLiteral(")");
  // The outer < and > belong to the command text and are taken off: the log line below shows the
  // parameter without them.
  EXPECT_TRUE(Run(QStringLiteral(".SYS_EXECUTE=<") + parameter + QStringLiteral(">")));
  // The program runs detached, so its output is polled. The first three lines make 4 + 10 + 8 = 22
  // bytes, so 30 cannot be reached without the fourth.
  ASSERT_TRUE(Until([&] { return QFile(out).size() > 0 && QFile(out).size() >= 30; }));
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Quotes hold two three together and are removed; the unquoted $(touch ...) is split at its
  // blank like other text.
  EXPECT_EQ(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            (QStringList{"one", "two three", "$(touch", marker + QStringLiteral(")")}));
  SetRemoteProgramStarter(nullptr);
  EXPECT_FALSE(QFile::exists(marker));
  EXPECT_TRUE(Log.Contains(QStringLiteral(": ShellExecute(") + parameter + QStringLiteral(") result: OK")));
}

// Each of the four rows starts its program in its own window state, the program's argv whole.
TEST_F(SystemRows, EachExecuteRowAsksItsWindowState) {
  // Static, so the lambda can reach the list without a capture. It would survive a repeated run of
  // the test, hence the clear.
  static QList<std::pair<TStartWindowState, QStringList>> started;
  started.clear();
  SetRemoteProgramStarter([](const QString&, const QStringList& Arguments, TStartWindowState State, int64_t& Pid) {
    started << std::pair{State, Arguments};
    // The starter hands the process number back through Pid, and the log line must carry it.
    Pid = 4242;
    return true;
  });
  const std::pair<const char*, TStartWindowState> rows[] = {{".SYS_EXECUTE=", TStartWindowState::Normal},
                                                            {".SYS_EXECUTE_MAXIMIZED=", TStartWindowState::Maximized},
                                                            {".SYS_EXECUTE_HIDE=", TStartWindowState::Hidden},
                                                            {".SYS_EXECUTE_MINIMIZED=", TStartWindowState::Minimized}};
  for (const auto& [dot, state] : rows)
    EXPECT_TRUE(Run(QString::fromLatin1(dot) + QStringLiteral("\"/bin/sh\" -c \"exit 0\"")));
  SetRemoteProgramStarter(nullptr);
  ASSERT_EQ(started.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(started[i].first, rows[i].second) << rows[i].first;
    // The program path travels apart from its arguments, and the quotes around exit 0 are gone
    // while its blank stays.
    EXPECT_EQ(started[i].second, (QStringList{"-c", "exit 0"}));
  }
  EXPECT_TRUE(Log.Contains(QStringLiteral("Start of [/bin/sh] asked from ")));
  EXPECT_TRUE(Log.Contains(QStringLiteral(": process 4242")));
}

TEST_F(SystemRows, MissingProgramAndMissingQuoteAreRefused) {
  // The first text names a file that does not exist. The second opens a quote and never closes it,
  // so the program cannot be told from its arguments, and the log gets its own text for that.
  EXPECT_FALSE(Run(QStringLiteral(".SYS_EXECUTE=") + Root + QStringLiteral("/none.sh")));
  EXPECT_FALSE(Run(QStringLiteral(".SYS_EXECUTE=\"") + Root + QStringLiteral("/none.sh one")));
  EXPECT_TRUE(Log.Contains(QStringLiteral(": ShellExecute format error: second <\"> missing...")));
  EXPECT_TRUE(Ran.isEmpty());
}

TEST_F(SystemRows, PJLinkRowsPassTheirTextAndAdaptersWithoutManagerTakeIt) {
  EXPECT_TRUE(Run(QStringLiteral(".PJLINK_POWER_ON[1]")));
  EXPECT_TRUE(Run(QStringLiteral(".PJLINK_SEND=[2]%1AVMT 31")));
  // The two rows pass different things: the power row its whole command text, the send row what
  // follows the equals sign.
  EXPECT_EQ(g_PJLink, (QStringList{".PJLINK_POWER_ON[1]", "[2]%1AVMT 31"}));
  EXPECT_TRUE(Run(QStringLiteral(".LAN_ADAPTER_COMMAND:PLAY")));
}

// ---- the TCP/IP client window ----

class TCPIPClientWindow : public SystemRows {
 protected:
  void SetUp() override {
    SystemRows::SetUp();
    // Port 0 lets the system choose a free port; the chosen one goes into the settings of the
    // matching client below.
    for (auto& s : Servers) ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    GlobalSettings_WriteInteger(QStringLiteral("TCPIPClient_GlobalSettings"), QStringLiteral("ClientsCount"), 3);
    // The section name of the first client ends in _Main, the others are numbered from 1, so index
    // i of the servers matches adapter i.
    const char* names[] = {"Frame_ORV_TCPIPClient_Main", "Frame_ORV_TCPIPClient1", "Frame_ORV_TCPIPClient2"};
    for (int i = 0; i < 3; ++i) {
      const QString section = QString::fromLatin1(names[i]) + QStringLiteral("_Settings");
      GlobalSettings_WriteString(section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
      GlobalSettings_WriteInteger(section, QStringLiteral("Port"), Servers[i].serverPort());
      GlobalSettings_WriteBool(section, QStringLiteral("Enabled"), true);
    }
    // Building the window does not fix the number of adapters yet: StoredCountZeroGivesOneClient
    // changes the stored count after this point, and the first IdleAction still follows it.
    W = std::make_unique<TFormORVTCPIPClient>();
    W->SetManager(M.get());
    SetRemoteToolWindows({W.get()});
  }
  void TearDown() override {
    // The window has to leave the list of tool windows before it is destroyed, and both come
    // before the base takes the manager's surroundings down.
    SetRemoteToolWindows({});
    W.reset();
    SystemRows::TearDown();
  }
  void ConnectAll() {
    // The clock handed to the window starts at the real time and moves on by 10 with each try, so
    // timed steps do not depend on how fast the loop spins.
    int64_t t = GetGlobalMSecClock();
    ASSERT_TRUE(Until([&] {
      W->IdleAction(nullptr, t += 10);
      for (int i = 0; i < 3; ++i)
        if (Servers[i].hasPendingConnections()) Peers[i] = Servers[i].nextPendingConnection();
      return W->AdaptersCount() == 3 && Peers[0] && Peers[1] && Peers[2] && W->GetAdapter(0)->Active() &&
             W->GetAdapter(1)->Active() && W->GetAdapter(2)->Active();
    }));
  }
  // What each server got, once a last text to client 0 shows everything before it arrived.
  QStringList Received() {
    W->SendData(QStringLiteral("END"));
    QByteArray got[3];
    Until([&] {
      // A stream may deliver a text in pieces, so the parts are added up until END is complete.
      for (int i = 0; i < 3; ++i) got[i] += Peers[i]->readAll();
      return got[0].contains("END");
    });
    // END goes to client 0 alone, so the other two sockets are read once more after the wait.
    for (int i = 1; i < 3; ++i) got[i] += Peers[i]->readAll();
    QStringList out;
    for (const QByteArray& g : got) out << QString::fromLatin1(g);
    return out;
  }

  QTcpServer Servers[3];
  // The sockets belong to their server, as nextPendingConnection returns children of it; they must
  // not be deleted here.
  QTcpSocket* Peers[3] = {nullptr, nullptr, nullptr};
  std::unique_ptr<TFormORVTCPIPClient> W;
};

TEST_F(TCPIPClientWindow, AddressListRoutesToTheNamedClientsOnly) {
  ConnectAll();
  // The list [1,2] sends x to clients 1 and 2. A text without a list goes to client 0, and so does
  // y[1], whose brackets remain text inside < and >. [ab] names no client: nothing is sent, yet
  // the row still counts as executed.
  EXPECT_TRUE(Run(QStringLiteral(".TCPIP_CLIENT_SEND=[1,2]x")));
  EXPECT_TRUE(Run(QStringLiteral(".TCPIP_CLIENT_SEND=plain")));
  EXPECT_TRUE(Run(QStringLiteral(".TCPIP_CLIENT_SEND=<y[1]>")));
  EXPECT_TRUE(Run(QStringLiteral(".TCPIP_CLIENT_SEND=[ab]nobody")));
  // The frames append no line ending unless their page asks for one.
  EXPECT_EQ(Received(), (QStringList{"plainy[1]END", "x", "x"}));
}

TEST_F(TCPIPClientWindow, PresetTwoClientsUseIsKept) {
  ConnectAll();
  // The preset is spelled in three ways here, Shared, shared and SHARED, and all must count as the
  // same name.
  W->GetAdapter(1)->SetInputPresetName(QStringLiteral("Shared"));
  W->GetAdapter(2)->SetInputPresetName(QStringLiteral("shared"));
  QString shown;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    for (const QLabel* l : Box->findChildren<QLabel*>())
      if (l->text().startsWith(QLatin1String("Input-Preset"))) shown = Box->windowTitle() + QLatin1Char('|') + l->text();
    // The box is answered from inside the hook, so the test does not wait for a user.
    Box->Press(IDOK);
  });
  EXPECT_FALSE(W->AllowPresetDeletion(QStringLiteral("SHARED")));
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(shown, QStringLiteral("Information|Input-Preset [SHARED] could not be deleted because it´s in use by other client(s)..."));
  // Now client 1 alone uses Shared, and use by a single client does not prevent the deletion.
  W->GetAdapter(2)->SetInputPresetName(QStringLiteral("Own"));
  EXPECT_TRUE(W->AllowPresetDeletion(QStringLiteral("Shared")));
}

TEST_F(TCPIPClientWindow, StoredCountZeroGivesOneClient) {
  GlobalSettings_WriteInteger(QStringLiteral("TCPIPClient_GlobalSettings"), QStringLiteral("ClientsCount"), 0);
  // The count is read in this first pass. A stored 0 is raised to 1, and asking for an adapter
  // past the end gives null.
  W->IdleAction(nullptr, GetGlobalMSecClock());
  EXPECT_EQ(W->AdaptersCount(), 1);
  EXPECT_EQ(W->GetAdapter(1), nullptr);
}

// The memo edits its blocks in place: after more lines than it keeps, and a line put on top,
// it still shows exactly its lines (a slip would leave stale or doubled lines on screen).
TEST(RemoteLogMemo, ShowsItsLinesAfterTheLimitAndATopLine) {
  QPlainTextEdit memo;
  TRemoteLogMemo log(&memo);
  // An empty text widget already has one empty block; the first line must fill it and not leave a
  // blank line below.
  log.InsertAtTop(QStringLiteral("typing"));
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("typing"));
  for (int i = 0; i < 130; ++i) log.AddLogLine(QStringLiteral("line %1").arg(i));
  log.InsertAtTop(QStringLiteral("top"));
  EXPECT_EQ(log.Lines().size(), 100);
  EXPECT_EQ(log.Lines().first(), QStringLiteral("top"));
  EXPECT_EQ(log.Lines()[1], QStringLiteral("line 129"));
  EXPECT_EQ(memo.toPlainText(), log.Lines().join(QLatin1Char('\n')));
}

// A deferred memo (the client frames') leaves the widget alone until its flush, which then shows
// exactly the lines; a batch of sends goes on top of the history newest first, 100 at most.
TEST(RemoteLogMemo, DeferredLinesAndHistoryShowAtTheFlush) {
  QPlainTextEdit memo;
  TRemoteLogMemo log(&memo, true);
  for (int i = 0; i < 130; ++i) log.AddLogLine(QStringLiteral("line %1").arg(i));
  log.InsertAtTop(QStringLiteral("top"));
  // The lines are held back here although more than the limit came in; the widget sees none of
  // them before Flush.
  EXPECT_TRUE(memo.toPlainText().isEmpty());
  log.Flush();
  EXPECT_EQ(log.Lines().size(), 100);
  EXPECT_EQ(memo.toPlainText(), log.Lines().join(QLatin1Char('\n')));

  QListWidget history;
  history.addItem(QStringLiteral("old"));
  QStringList pending;
  for (int i = 0; i < 120; ++i) pending << QStringLiteral("sent %1").arg(i);
  // The call empties the pending list, so the same sends cannot be added twice. Of 120 sends, sent
  // 119 to sent 20 fill the 100 places; sent 0 to sent 19 and the earlier entry old drop out.
  AddToSendHistory(&history, pending);
  EXPECT_TRUE(pending.isEmpty());
  ASSERT_EQ(history.count(), 100);
  EXPECT_EQ(history.item(0)->text(), QStringLiteral("sent 119"));
  EXPECT_EQ(history.item(99)->text(), QStringLiteral("sent 20"));
}

}  // namespace
