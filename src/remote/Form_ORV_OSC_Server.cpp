/*
 * Runs an OSC server behind a tool window and keeps the controls and the server in step. The
 * constructor only builds the controls and creates the server; the first idle step loads the
 * stored settings and applies them. A port or enable edit then goes load, change, save, apply, so
 * storage and server receive the same values. Later idle steps drive the server, flush the log
 * and, at a slower pace, read the server's actual state back into the controls.
 */
#include "remote/Form_ORV_OSC_Server.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "remote/SimpleTCP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kSection = QStringLiteral("OSC_Server");
const QString kCaption = QStringLiteral("OSC Server");

}  // namespace

TFormORV_OSC_Server::TFormORV_OSC_Server(QWidget* AOwner) : TFormORVToolsWindow(AOwner) {
  setObjectName(QStringLiteral("FormORV_OSC_Server"));
  setWindowTitle(kCaption);
  auto* outer = new QVBoxLayout(this);
  const TRemoteAddressBox box = BuildRemoteAddressBox(this, kCaption, QStringLiteral("Server"));
  GroupBox_Server_Settings = box.GroupBox;
  outer->addWidget(GroupBox_Server_Settings);
  ComboBox_Host = box.ComboBox_Host;
  // Display only: RefreshControls writes the bind address and the bound ports here.
  ComboBox_Host->setEnabled(false);
  CheckBox_ServerEnabled = box.CheckBox_Enabled;
  CheckBox_ServerEnabled->setToolTip(QStringLiteral("Enable/Disable the OSC server"));
  CheckBox_ServerConnected = box.CheckBox_Connected;
  // OSC has three ports of its own in place of the one port and the datagram switch.
  box.Edit_Port->hide();
  box.CheckBox_UDP->hide();
  // The label is found by its text, so a different wording in BuildRemoteAddressBox would leave it
  // visible beside the hidden edit.
  for (QLabel* l : GroupBox_Server_Settings->findChildren<QLabel*>())
    if (l->text() == QStringLiteral("Port:")) l->hide();
  auto* ports = new QHBoxLayout;
  auto port = [&](const QString& Label, const QString& Tip) {
    ports->addWidget(new QLabel(Label));
    auto* e = new QLineEdit;
    e->setToolTip(Tip);
    ports->addWidget(e);
    return e;
  };
  Edit_UDPPort = port(QStringLiteral("UDP port:"), QStringLiteral("OSC over UDP (0: off)"));
  Edit_TCPPort = port(QStringLiteral("TCP port:"), QStringLiteral("OSC over TCP, length-prefixed or SLIP (0: off)"));
  Edit_OSCQueryPort =
      port(QStringLiteral("OSCQuery port:"), QStringLiteral("The command namespace over HTTP (0: off)"));
  ports->addStretch(1);
  outer->addLayout(ports);

  Access = BuildRemoteAccessBox(this, false);
  // Hides whatever row is last at this moment, so it must run before Label_NoPassword is added
  // below, or that note would be hidden instead.
  if (auto* form = qobject_cast<QFormLayout*>(Access.GroupBox->layout()))
    form->setRowVisible(form->rowCount() - 1, false);
  Label_NoPassword = new QLabel(
      QStringLiteral("OSC has no password: \"Allowed peers\" is its gate (it also guards the OSCQuery port)."));
  Label_NoPassword->setWordWrap(true);
  if (auto* form = qobject_cast<QFormLayout*>(Access.GroupBox->layout())) form->addRow(Label_NoPassword);
  outer->addWidget(Access.GroupBox);

  GroupBox_Messages = new QGroupBox(QStringLiteral("Messages"), this);
  auto* log = new QVBoxLayout(GroupBox_Messages);
  Memo_Log = new QPlainTextEdit;
  Memo_Log->setReadOnly(true);
  log->addWidget(Memo_Log);
  outer->addWidget(GroupBox_Messages, 1);
  FLog = TRemoteLogMemo(Memo_Log, true);

  FServer = std::make_unique<TOSCServer>(this);
  FServer->OnLogLine = [this](const QString& Line) {
    if (!ProgramNotRunning.load()) FLog.AddLogLine(Line);
  };

  // Uses clicked, which setChecked does not emit, so InitializeOnce and RefreshControls can set
  // the box without triggering a save.
  connect(CheckBox_ServerEnabled, &QCheckBox::clicked, this, [this] { SettingsEdited(); });
  for (QLineEdit* e : {Edit_UDPPort, Edit_TCPPort, Edit_OSCQueryPort})
    connect(e, &QLineEdit::editingFinished, this, [this] { SettingsEdited(); });
  ConnectRemoteAccessBox(Access, kSection, [this] { FServer->Apply(TOSCServerSettings::Load()); });
}

TFormORV_OSC_Server::~TFormORV_OSC_Server() {
  // The callback captures this, so it is detached first: lines logged during the server's shutdown
  // must not reach a window being destroyed.
  if (FServer) FServer->OnLogLine = nullptr;
  FServer.reset();
}

bool TFormORV_OSC_Server::InitializeOnce() {
  if (FInitialized) return true;
  // Set before the work, so a load that throws is not repeated on the next idle step.
  FInitialized = true;
  LoadRemoteAccessBox(Access, kSection);
  const TOSCServerSettings s = TOSCServerSettings::Load();
  Edit_UDPPort->setText(QString::number(s.UDPPort));
  Edit_TCPPort->setText(QString::number(s.TCPPort));
  Edit_OSCQueryPort->setText(QString::number(s.OSCQueryPort));
  CheckBox_ServerEnabled->setChecked(s.Enabled);
  FServer->Apply(s);
  return true;
}

void TFormORV_OSC_Server::SettingsEdited() {
  // Starts from the stored settings so that values not edited here, such as BindAddress, survive
  // the Save.
  TOSCServerSettings s = TOSCServerSettings::Load();
  auto read = [this](QLineEdit* Edit, int& Port) {
    bool ok = false;
    const int v = Edit->text().trimmed().toInt(&ok);
    // Port changes only on success: " 9000 " is accepted and 0 means off, while "70000", "abc" or
    // an empty field is logged and the edit returns to the stored port.
    if (ok && v >= 0 && v <= 65535) {
      Port = v;
      return;
    }
    LogEntry(QStringLiteral("'") + Edit->text() + QStringLiteral("' is not a valid port"), true, false, kCaption);
    Edit->setText(QString::number(Port));
  };
  read(Edit_UDPPort, s.UDPPort);
  read(Edit_TCPPort, s.TCPPort);
  read(Edit_OSCQueryPort, s.OSCQueryPort);
  s.Enabled = CheckBox_ServerEnabled->isChecked();
  s.Save();
  FServer->Apply(s);
  // Lets the next idle step refresh the controls at once.
  NextIdleTime = 0;
}

void TFormORV_OSC_Server::IdleAction(QObject* Sender, int64_t IdleTime) {
  try {
    TFormORVToolsWindow::IdleAction(Sender, IdleTime);
    InitializeOnce();
    FServer->Step();
    FLog.Flush();
    // Only the refresh is throttled: after one at 5000, a call at 6999 stops here and one at 7000
    // refreshes again.
    if (IdleTime < NextIdleTime) return;
    NextIdleTime = IdleTime + 2000;
    RefreshControls();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TFormORV_OSC_Server.IdleAction exception: ") + QString::fromUtf8(e.what()), true, false,
             kCaption);
  }
}

void TFormORV_OSC_Server::RefreshControls() {
  TOSCServer& s = *FServer;
  // OSCQuery alone does not count as on, though its port is still listed in ComboBox_Host.
  const bool on = s.UDPListening() || s.TCPListening();
  CheckBox_ServerEnabled->setChecked(s.Settings().Enabled);
  // Counts TCP only, so a server listening just on UDP shows "(ON (0))" and an unchecked box.
  const int count = s.TCPConnections();
  CheckBox_ServerConnected->setChecked(count > 0);
  CheckBox_ServerConnected->setText(count > 0 ? QStringLiteral("Connected (%1)").arg(count)
                                              : QStringLiteral("Connected"));
  QStringList ports;
  if (s.UDPListening()) ports << QStringLiteral("UDP ") + QString::number(s.UDPBoundPort());
  if (s.TCPListening()) ports << QStringLiteral("TCP ") + QString::number(s.TCPBoundPort());
  if (s.OSCQueryBoundPort()) ports << QStringLiteral("OSCQuery ") + QString::number(s.OSCQueryBoundPort());
  ComboBox_Host->setEditText(
      s.Settings().BindAddress +
      (ports.isEmpty() ? QString()
                       : QStringLiteral("  (") + ports.join(QStringLiteral(", ")) + QLatin1Char(')')));
  QString caption = kCaption;
  if (Lock_ToolsWindows) caption += QChar(0x00B0);
  if (on) caption += QStringLiteral(" (ON (%1))").arg(count);
  if (caption != FShownCaption) {
    FShownCaption = caption;
    setWindowTitle(caption);
  }
}

void TFormORV_OSC_Server::FormWillBeClosed() {
  TFormORVToolsWindow::FormWillBeClosed();
  // Before InitializeOnce the server has not received the stored settings, so saving then could
  // overwrite them.
  if (FInitialized) FServer->Settings().Save();
}
