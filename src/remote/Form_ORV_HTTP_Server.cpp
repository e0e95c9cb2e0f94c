/*
 * Runs the web server's tool window: it turns controls and saved settings into a server
 * configuration, keeps the server running with it and passes messages between web clients and the
 * program. IdleAction drives this: its first call loads the settings, later ones start, stop or
 * restart the server and redraw what changed. The methods that answer the server can run on other
 * threads, so they share the client and channel lists with the window under SyncAccess_CS.
 * FLogLock guards the log lines and the log file; where both locks are held, SyncAccess_CS is
 * taken first.
 */
#include "remote/Form_ORV_HTTP_Server.h"

#include "remote/QMT_RemoteCommands_Manager.h"

#include "remote/WebRemoteCommandsStore.h"

#include "core/Form_Info_LogFile.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "platform/PlatformThreads.h"
#include "remote/WebRemoteObjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const QString kSection = QStringLiteral("HTTP Server");
const QString kLogTag = QStringLiteral("ORV-Web Server");
const QString kCaption = QStringLiteral("ORV-Web Server");
const QString kAdapterPrefix = QStringLiteral("DUDEVOAdapter");

// Text that is no number, or one outside 0 to 65535, gives port 80: " 8080 " gives 8080, "abc" and
// "70000" give 80. SetEnabled writes the result back into the field.
uint16_t PortOf(const QString& Text) {
  bool ok = false;
  const int p = Text.trimmed().toInt(&ok);
  return ok && p >= 0 && p <= 65535 ? uint16_t(p) : uint16_t(80);
}


}  // namespace

TFormORV_HTTP_Server::TFormORV_HTTP_Server(QWidget* AOwner) : TFormORVToolsWindow(AOwner) {
  setObjectName(QStringLiteral("FormORV_HTTP_Server"));
  setWindowTitle(kCaption);
  FNextSetEnabled_IdleTime = GetGlobalMSecClock();
  // The manager is given the address of the tag, so the tag must live as long as the manager does.
  FORVWebCommands_Manager = std::make_unique<TORVWebCommands_Manager>(&FORVWebCommands_LastChangedTag);
  SetWebRemoteCommandsManager(FORVWebCommands_Manager.get(), [this] { ForceUpdate(); });
  RemoteStatePublisher().SetWebClient(this);

  auto* outer = new QVBoxLayout(this);
  auto* settings = new QGroupBox(QStringLiteral("Server"), this);
  auto* sl = new QHBoxLayout(settings);
  sl->addWidget(new QLabel(QStringLiteral("Port:"), settings));
  Edit_Port = new QLineEdit(QStringLiteral("80"), settings);
  Edit_Port->setMaximumWidth(70);
  sl->addWidget(Edit_Port);
  sl->addWidget(new QLabel(QStringLiteral("Page:"), settings));
  Edit_Page = new QLineEdit(settings);
  sl->addWidget(Edit_Page, 1);
  sl->addSpacing(10);
  outer->addWidget(settings);
  Access = BuildRemoteAccessBox(this, true);
  outer->addWidget(Access.GroupBox);
  // IdleAction disables these widgets while the tools are locked; a new settings box must be added
  // here to be covered.
  FLockedByToolsLock = {settings, Access.GroupBox};
  auto* flags = new QHBoxLayout;
  CheckBox_Enabled = new QCheckBox(QStringLiteral("Enabled"), this);
  CheckBox_Active = new QCheckBox(QStringLiteral("Active"), this);
  CheckBox_Active->setEnabled(false);
  CheckBox_Logging = new QCheckBox(QStringLiteral("Logging"), this);
  CheckBox_Channels_LogOutput = new QCheckBox(QStringLiteral("Log channel output"), this);
  for (QCheckBox* c : {CheckBox_Enabled, CheckBox_Active, CheckBox_Logging, CheckBox_Channels_LogOutput}) flags->addWidget(c);
  flags->addStretch(1);
  outer->addLayout(flags);

  auto* tabs = new QTabWidget(this);
  Memo_GlobalWebCommands = new QPlainTextEdit(tabs);
  tabs->addTab(Memo_GlobalWebCommands, QStringLiteral("ORV-Web Commands"));
  scMemo_Log = new QPlainTextEdit(tabs);
  scMemo_Log->setReadOnly(true);
  scMemo_Log->setLineWrapMode(QPlainTextEdit::NoWrap);
  tabs->addTab(scMemo_Log, QStringLiteral("Log"));
  auto* lists = new QWidget(tabs);
  auto* ll = new QHBoxLayout(lists);
  auto* clients = new QGroupBox(QStringLiteral("Clients"), lists);
  ListBox_ClientList = new QListWidget(clients);
  (new QVBoxLayout(clients))->addWidget(ListBox_ClientList);
  auto* channels = new QGroupBox(QStringLiteral("Channels"), lists);
  ListBox_Channels = new QListWidget(channels);
  (new QVBoxLayout(channels))->addWidget(ListBox_Channels);
  ll->addWidget(clients);
  ll->addWidget(channels);
  tabs->addTab(lists, QStringLiteral("Connections"));
  auto* tools = new QWidget(tabs);
  auto* tl = new QVBoxLayout(tools);
  auto* send = new QGroupBox(QStringLiteral("Send message:"), tools);
  auto* sendl = new QHBoxLayout(send);
  Edit_MessageText = new QLineEdit(send);
  Edit_MessageText->setPlaceholderText(QStringLiteral("Messagetext"));
  Edit_Channel = new QLineEdit(send);
  Edit_Channel->setPlaceholderText(QStringLiteral("Channel (optional)"));
  Button_Publish = new QPushButton(QStringLiteral("Publish"), send);
  Button_Publish->setToolTip(QStringLiteral("Publish message to all websocket connections (Inside channel)..."));
  Button_Broadcast = new QPushButton(QStringLiteral("Broadcast"), send);
  Button_Broadcast->setToolTip(QStringLiteral("Broadcast message to all websocket connections (Outside channel)..."));
  for (QWidget* w : {static_cast<QWidget*>(Edit_MessageText), static_cast<QWidget*>(Edit_Channel),
                     static_cast<QWidget*>(Button_Publish), static_cast<QWidget*>(Button_Broadcast)})
    sendl->addWidget(w);
  tl->addWidget(send);
  tl->addStretch(1);
  tabs->addTab(tools, QStringLiteral("Tools"));
  outer->addWidget(tabs, 1);

  connect(Button_Publish, &QPushButton::clicked, this, &TFormORV_HTTP_Server::Publish);
  connect(Button_Broadcast, &QPushButton::clicked, this, &TFormORV_HTTP_Server::Broadcast);
  connect(Edit_MessageText, &QLineEdit::returnPressed, this, &TFormORV_HTTP_Server::Publish);
  connect(Edit_Channel, &QLineEdit::returnPressed, this, &TFormORV_HTTP_Server::Publish);
  connect(Memo_GlobalWebCommands, &QPlainTextEdit::textChanged, this,
          [this] { ORVWebCommands_LastChangedTag_INC(); });
  // The page file is handed to the running server directly. That is why ConfigKey leaves it out
  // and a new page causes no restart.
  connect(Edit_Page, &QLineEdit::editingFinished, this, [this] { FServer.SetPageFile(Edit_Page->text()); });
  // A change takes effect at the next idle step, not after the 5 s of the enable check.
  const auto applySoon = [this] { FNextSetEnabled_IdleTime = 0; };
  connect(Edit_Port, &QLineEdit::editingFinished, this, applySoon);
  connect(CheckBox_Enabled, &QCheckBox::toggled, this, applySoon);
  ConnectRemoteAccessBox(Access, kSection, [this, applySoon] {
    ReadAccessSettings();
    applySoon();
  });
}

// The publisher and the global manager pointer let go of this window first, then the server stops.
// All of that happens while the members the callbacks use still exist.
TFormORV_HTTP_Server::~TFormORV_HTTP_Server() {
  RemoteStatePublisher().ReleaseWebClient(this);
  ReleaseWebRemoteCommandsManager(FORVWebCommands_Manager.get());
  FServer.Stop();
}

// Can be called from any thread. The number, the lines for the view and the file are handled under
// FLogLock; the main log entry follows after the lock is released. On another thread that entry is
// queued, with its text copied into the lambda because the local string is gone by the time it
// runs.
void TFormORV_HTTP_Server::WebLog(const QString& Text) {
  if (Text.isEmpty()) return;
  // While the program is not running, a main thread message goes straight to the main log, without
  // a number and without the window's own log.
  if (ProgramNotRunning.load() && IsMainThread()) {
    LogEntry(Text, true, false, kLogTag);
    return;
  }
  QString line;
  {
    std::lock_guard<std::mutex> l(FLogLock);
    QString t = Text;
    while (t.endsWith(QLatin1Char('\r')) || t.endsWith(QLatin1Char('\n'))) t.chop(1);
    // The number goes up even with logging off, so the main log's numbering has no gaps; the
    // window's log may show some after logging was off.
    line = QStringLiteral("#") + QString::number(++FLogNumber) + QStringLiteral(": ") + t;
    if (FLogging.load()) {
      const QString when = QDateTime::currentDateTime().toString(Qt::TextDate);
      const QString n = QStringLiteral(" #") + QString::number(FLogNumber);
      FLogLines << (IsMainThread() ? when + n + QStringLiteral(": ") + t
                                   : when + n + QStringLiteral(" [TiD:") +
                                         QString::number(quintptr(QThread::currentThreadId())) + QStringLiteral("]: ") + t);
      // Keeps the newest 1000 lines for the view, so the list stays bounded if FlushLogView does
      // not run for a while.
      if (FLogLines.size() > 1000) FLogLines.erase(FLogLines.begin(), FLogLines.end() - 1000);
      FNewLines = true;
      if (FLogFile.isOpen()) {
        FLogFile.write((FLogLines.back() + QStringLiteral("\r\n")).toUtf8());
        // Flushed line by line, so that the file also holds the last messages before a crash of
        // the program.
        FLogFile.flush();
      }
    }
  }
  // The main log belongs to the main thread.
  if (IsMainThread())
    LogEntry(line, true, false, kLogTag);
  else
    QMetaObject::invokeMethod(qApp, [line] { LogEntry(line, true, false, kLogTag); }, Qt::QueuedConnection);
}

// Each control's present value is the default for a missing setting. Setting the text of Edit_Page
// does not emit editingFinished, so the loaded page reaches the server through WantedConfig and
// not through SetPageFile.
void TFormORV_HTTP_Server::LoadSettings() {
  Edit_Port->setText(GlobalSettings_ReadString(kSection, QStringLiteral("Port"), Edit_Port->text()));
  Edit_Page->setText(GlobalSettings_ReadString(kSection, QStringLiteral("Page"), Edit_Page->text()));
  Memo_GlobalWebCommands->setPlainText(
      GlobalSettings_ReadString(kSection, QStringLiteral("GlobalWebCommands"), Memo_GlobalWebCommands->toPlainText()));
  CheckBox_Logging->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("Logging"), CheckBox_Logging->isChecked()));
  CheckBox_Channels_LogOutput->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("Channels_LogOutput"),
                                                                  CheckBox_Channels_LogOutput->isChecked()));
  CheckBox_Enabled->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("Enabled"), CheckBox_Enabled->isChecked()));
  LoadRemoteAccessBox(Access, kSection);
  ReadAccessSettings();
}

// Takes the access values from the saved settings, not from the controls. It therefore runs both
// after loading and after an edit of the access box.
void TFormORV_HTTP_Server::ReadAccessSettings() {
  FBindAddress = GlobalSettings_ReadString(kSection, QStringLiteral("BindAddress"), QStringLiteral("0.0.0.0"));
  FAllowedPeers = GlobalSettings_ReadString(kSection, QStringLiteral("AllowedPeers"), QStringLiteral("local"));
  FAllowedOrigins = GlobalSettings_ReadString(kSection, QStringLiteral("AllowedOrigins"), QString());
  FPasswordVerifier = LoadRemotePasswordVerifier(kSection);
}

TWebServerConfig TFormORV_HTTP_Server::WantedConfig() {
  TWebServerConfig c;
  c.BindAddress = FBindAddress;
  c.Port = PortOf(Edit_Port->text());
  c.PageFile = Edit_Page->text();
  c.AllowedPeers = FAllowedPeers;
  c.Interfaces = FInterfaces;
  c.PasswordVerifier = FPasswordVerifier;
  c.AllowedOrigins = FAllowedOrigins;
  return c;
}

// Identifies the settings that need a restart when they change. The null character between the
// parts keeps neighbours apart: "ab" and "c" give a different key from "a" and "bc".
QString TFormORV_HTTP_Server::ConfigKey(const TWebServerConfig& C) {
  return QStringList{C.BindAddress, QString::number(C.Port), C.AllowedPeers, C.PasswordVerifier, C.AllowedOrigins}.join(
      QChar(0));
}

void TFormORV_HTTP_Server::FormWillBeClosed() {
  TFormORVToolsWindow::FormWillBeClosed();
  GlobalSettings_WriteString(kSection, QStringLiteral("Port"), Edit_Port->text());
  GlobalSettings_WriteString(kSection, QStringLiteral("Page"), Edit_Page->text());
  GlobalSettings_WriteString(kSection, QStringLiteral("GlobalWebCommands"), Memo_GlobalWebCommands->toPlainText());
  GlobalSettings_WriteBool(kSection, QStringLiteral("Logging"), CheckBox_Logging->isChecked());
  GlobalSettings_WriteBool(kSection, QStringLiteral("Channels_LogOutput"), CheckBox_Channels_LogOutput->isChecked());
  GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), CheckBox_Enabled->isChecked());
  GlobalSettings_WriteString(kSection, QStringLiteral("BindAddress"), FBindAddress);
  GlobalSettings_WriteString(kSection, QStringLiteral("AllowedPeers"), FAllowedPeers);
  GlobalSettings_WriteString(kSection, QStringLiteral("AllowedOrigins"), FAllowedOrigins);
  // Comes after the settings are written. The saved Enabled value is the box's, so stopping the
  // server here does not turn it off for the next start.
  SetEnabled(false);
}

// Does nothing when the server is already in the wanted state, so IdleAction can call it again and
// again. A failed start throws std::runtime_error with the server's message; callers that start
// the server must catch it.
void TFormORV_HTTP_Server::SetEnabled(bool Enabled) {
  if (Enabled == FServer.Active()) return;
  if (!Enabled) {
    WebLog(QStringLiteral("Server.CloseAll"));
    WebLog(QStringLiteral("Server.Stopping..."));
    FServer.Stop();
    WebLog(QStringLiteral("Server.Stopping...OK"));
    FCaptionChanged = true;
    return;
  }
  const uint16_t port = PortOf(Edit_Port->text());
  // Shows the port really used when the field held something else, for example 80 in place of
  // "abc". This comes before WantedConfig, which reads the field again.
  if (QString::number(port) != Edit_Port->text().trimmed()) {
    WebLog(QStringLiteral("Server.Port:") + QString::number(port));
    Edit_Port->setText(QString::number(port));
  }
  const TWebServerConfig c = WantedConfig();
  WebLog(QStringLiteral("Server.Start"));
  QString error;
  if (!FServer.Start(c, error)) throw std::runtime_error(error.toStdString());
  // Stored only after a successful start, so that the key describes the configuration that is
  // running.
  FRunningConfigKey = ConfigKey(c);
  {
    std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
    // Stays set until CycleDone. Until then TakeForcedUpdate returns true and ChannelDue adds
    // channel names it does not find in the list.
    BuildAvailableChannelsList = true;
    // A client may subscribe before the publisher's next cycle: the channels are there at once.
    for (const QString& name : TRemoteStatePublisher::ChannelNames())
      if (!AvailableChannelsList.contains(name)) AvailableChannelsList << name;
    AvailableChannelsList.sort();
    FListsChanged = true;
  }
  WebLog(QStringLiteral("Server startup"));
  FCaptionChanged = true;
}

void TFormORV_HTTP_Server::ForceUpdate() {
  FORVWebCommands_Manager->ForceUpdate();
  ORVWebCommands_LastChangedTag_INC();
}

void TFormORV_HTTP_Server::IdleAction(QObject* Sender, int64_t IdleTime) {
  try {
    TFormORVToolsWindow::IdleAction(Sender, IdleTime);
    // The first step only loads the settings. The server is started on a later step, when the
    // controls hold the saved values.
    if (!FormIsInitialized) {
      LoadSettings();
      FormIsInitialized = true;
      FNextLogFlush = IdleTime + 250;
      return;
    }
    // Copies the boxes into atomic values, because WebLog and the channel methods may run on other
    // threads, where widgets must not be touched.
    FLogging = CheckBox_Logging->isChecked();
    UpdateLogFile(FLogging.load());
    FChannelsLogOutput = CheckBox_Channels_LogOutput->isChecked();
    FlushLogView(IdleTime);
    if (IdleTime >= FNextSetEnabled_IdleTime) {
      try {
        // Port, address, peers, origins or password changed: the server starts anew with them.
        if (FServer.Active() && CheckBox_Enabled->isChecked() && ConfigKey(WantedConfig()) != FRunningConfigKey) {
          WebLog(QStringLiteral("Server.Restart (settings changed)"));
          // Stopped first, because SetEnabled(true) on an active server returns at once and would
          // leave the old configuration running.
          SetEnabled(false);
        }
        SetEnabled(CheckBox_Enabled->isChecked());
      } catch (const std::exception& e) {
        // Port 80 without privileges fails every time: retried every 5 s, told once a minute.
        if (IdleTime - FLastStartErrorLogged >= 60000) {
          FLastStartErrorLogged = IdleTime;
          WebLog(QStringLiteral(".IdleAction exception: ") + QString::fromUtf8(e.what()));
        }
      }
      // Set after the inner try block, so a failed start also waits 5000 ms before the next
      // attempt.
      FNextSetEnabled_IdleTime = IdleTime + 5000;
    }
    // The channels' cycle runs whether the server does or not; it takes the lock itself.
    RemoteStatePublisher().IdleAction(IdleTime);
    // Does not wait for the lock: if a server thread holds it, drawing is left to the next step.
    // FListsChanged and FCaptionChanged stay set meanwhile, so no change is lost.
    std::unique_lock<std::recursive_mutex> lock(SyncAccess_CS, std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (CheckBox_Active->isChecked() != FServer.Active()) {
      CheckBox_Active->setChecked(FServer.Active());
      FListsChanged = true;
      FCaptionChanged = true;
    }
    // exchange reads and clears the flag in one step; a change reported by another thread in
    // between is not overwritten.
    if (FListsChanged.exchange(false)) RedrawLists();
    // The tools lock keeps the settings from being edited; the server runs on.
    if (FShownLocked != Lock_ToolsWindows) {
      FShownLocked = Lock_ToolsWindows;
      for (QWidget* w : FLockedByToolsLock) w->setEnabled(!FShownLocked);
      for (QCheckBox* c : {CheckBox_Enabled, CheckBox_Logging, CheckBox_Channels_LogOutput}) c->setEnabled(!FShownLocked);
      FCaptionChanged = true;
    }
    if (FCaptionChanged.exchange(false)) UpdateCaption();
  } catch (const std::exception& e) {
    WebLog(QStringLiteral(".IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

// Moves new log lines into the view at most every 250 ms. The lines are swapped out under the lock
// and appended after it is released, so threads that log do not wait for the widget.
void TFormORV_HTTP_Server::FlushLogView(int64_t IdleTime) {
  if (IdleTime < FNextLogFlush) return;
  FNextLogFlush = IdleTime + 250;
  QStringList lines;
  {
    std::lock_guard<std::mutex> l(FLogLock);
    if (!FNewLines) return;
    lines.swap(FLogLines);
    FNewLines = false;
  }
  for (const QString& line : lines) scMemo_Log->appendPlainText(line);
  // Removes the oldest lines from the top until 100 are left; a long session does not slow the
  // view down.
  while (scMemo_Log->document()->blockCount() > 100) {
    QTextCursor c(scMemo_Log->document()->firstBlock());
    c.select(QTextCursor::BlockUnderCursor);
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }
  scMemo_Log->verticalScrollBar()->setValue(scMemo_Log->verticalScrollBar()->maximum());
}

// The caption follows the Enabled box, not the running state: enabled with 3 connections gives
// "ORV-Web Server (ON 3)", with none "ORV-Web Server (ON)".
void TFormORV_HTTP_Server::UpdateCaption() {
  QString caption = kCaption;
  if (CheckBox_Enabled->isChecked()) {
    caption += QStringLiteral(" (ON");
    const int n = FServer.ConnectionCount();
    if (n > 0) caption += QLatin1Char(' ') + QString::number(n);
    caption += QLatin1Char(')');
  }
  if (FShownLocked) caption += QStringLiteral("°");
  setWindowTitle(caption);
}

// Reads the shared lists, so the caller must hold SyncAccess_CS, as IdleAction does. Channels in
// use come first with their number of subscribers, then the available ones without any as "[0]". A
// subscribed name missing from the available list is marked as unknown.
void TFormORV_HTTP_Server::RedrawLists() {
  ListBox_ClientList->clear();
  // Inserting at the top turns the sorted list round, so the clients appear in descending order.
  for (const QString& c : ConnectionsInUseList) ListBox_ClientList->insertItem(0, c);
  ListBox_Channels->clear();
  for (auto it = ChannelsInUseList.cbegin(); it != ChannelsInUseList.cend(); ++it) {
    QString line = it.key() + QStringLiteral(" [") + QString::number(it.value()) + QLatin1Char(']');
    if (!AvailableChannelsList.contains(it.key())) line += QStringLiteral(" (unknown channel)");
    ListBox_Channels->addItem(line);
  }
  for (const QString& a : AvailableChannelsList)
    if (!ChannelsInUseList.contains(a)) ListBox_Channels->addItem(a + QStringLiteral(" [0]"));
}

// Returns at once, with or without the lock; the caller must test owns_lock() before relying on
// it.
std::unique_lock<std::recursive_mutex> TFormORV_HTTP_Server::TryScope() {
  return std::unique_lock<std::recursive_mutex>(SyncAccess_CS, std::try_to_lock);
}

bool TFormORV_HTTP_Server::Receiving() { return CheckBox_Enabled->isChecked() && FServer.Active(); }

bool TFormORV_HTTP_Server::TakeForcedUpdate() {
  // exchange stands on the left so that it runs in any case: the request is used up even when
  // BuildAvailableChannelsList alone would give true.
  return ChannelUpdateForceCompleteUpdate.exchange(false) || BuildAvailableChannelsList;
}

// Takes no lock itself, although it uses the shared channel lists; TryScope is the way to get it.
// Text is called only when the channel has a subscriber, so unused channels cost no text building.
void TFormORV_HTTP_Server::ChannelDue(const QString& Name, const std::function<QString()>& Text) {
  if (BuildAvailableChannelsList && !AvailableChannelsList.contains(Name)) {
    AvailableChannelsList << Name;
    AvailableChannelsList.sort();
  }
  if (!ChannelsInUseList.contains(Name)) return;
  const QString t = Text();
  FServer.Publish(Name, t);
  if (FChannelsLogOutput.load()) WebLog(QStringLiteral("Channel[") + Name + QStringLiteral("] send: ") + t);
}

void TFormORV_HTTP_Server::CycleDone() {
  // The lists are redrawn only after a cycle that was collecting channel names; an ordinary cycle
  // leaves them as they are.
  if (BuildAvailableChannelsList) FListsChanged = true;
  BuildAvailableChannelsList = false;
}

// The sum of two tags, so one number tells a caller that the typed commands or the remote objects
// have changed.
int32_t TFormORV_HTTP_Server::WebCommandsTag() { return FORVWebCommands_LastChangedTag.load() + WebRemoteObjectsTag(); }

QString TFormORV_HTTP_Server::WebCommandsText() {
  // Refreshed first, so that the manager's WebCommands() below already includes the current
  // objects.
  FObjectEntries.Refresh(*FORVWebCommands_Manager);
  // The editor separates lines with a bare line feed; it is widened to CR LF before the manager's
  // commands are appended.
  return WebCommandsTransform(Memo_GlobalWebCommands->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")) +
                              FORVWebCommands_Manager->WebCommands());
}

// Makes the channel known on its first data, keeps the latest text and publishes it if someone has
// subscribed. Empty data is ignored and so creates no channel.
void TFormORV_HTTP_Server::AddDataToChannel_ORV_NET_Adapter(int32_t Address, const QString& Data) {
  if (Data.isEmpty()) return;
  std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
  const QString name = kAdapterPrefix + QString::number(Address);
  if (!AvailableChannelsList.contains(name)) {
    AvailableChannelsList << name;
    AvailableChannelsList.sort();
    FListsChanged = true;
  }
  // The address is a list index, and the limit keeps a stray value from growing the list without
  // end. Address 5 on an empty list adds six empty entries and fills the last. Data for an address
  // outside 0 to 4095 is not kept, but is still published.
  if (Address >= 0 && Address < 4096) {
    while (ChannelDataToSend_ORV_NET_Adapter.size() <= Address) ChannelDataToSend_ORV_NET_Adapter << QString();
    ChannelDataToSend_ORV_NET_Adapter[Address] = Data;
  }
  if (!ChannelsInUseList.contains(name)) return;
  FServer.Publish(name, Data);
  if (FChannelsLogOutput.load()) WebLog(QStringLiteral("Channel[") + name + QStringLiteral("] send: ") + Data);
}

void TFormORV_HTTP_Server::UpdateLogFile(bool Logging) {
  // Called on each idle step, so it acts only when the switch has changed; otherwise the file
  // would be closed and opened again all the time.
  if (Logging == FLogFileSwitch) return;
  const QString name = LogsFolder + QLatin1Char('/') + ProgramName + QStringLiteral("_ORV-WebServerLog.txt");
  QString result;
  {
    std::lock_guard<std::mutex> l(FLogLock);
    FLogFileSwitch = Logging;
    FLogFileName = name;
    FLogFile.close();
    if (Logging) {
      const bool existed = QFile::exists(name);
      FLogFile.setFileName(name);
      const bool opened = FLogFile.open(QIODevice::WriteOnly | QIODevice::Append);
      if (!existed) result = (opened ? QStringLiteral("Creating logfile OK: ") : QStringLiteral("Creating logfile FAILED: ")) + name;
    }
  }
  // Logged after the block has released FLogLock. WebLog takes the same lock, which is not
  // recursive, so calling it inside would block this thread for good.
  if (!result.isEmpty()) WebLog(result);
}

QString TFormORV_HTTP_Server::LastLogPart() {
  QFile f(LogFileName());
  if (LogFileName().isEmpty() || !f.open(QIODevice::ReadOnly)) {
    WebLog(QStringLiteral("Get_Log: log file not readable: ") + LogFileName());
    return QString();
  }
  // The file is UTF-16LE: a cut starts on a code unit.
  const qint64 size = f.size();
  const bool cut = size > WebLogAnswerBytes;
  // Rounds the start up to an even offset, so no code unit is split. A file 5 bytes too long
  // starts at (5 + 1) & ~1 = 6, one 4 bytes too long at 4. Rounding up also keeps the rest within
  // WebLogAnswerBytes.
  if (cut) f.seek((size - WebLogAnswerBytes + 1) & ~qint64(1));
  return WebLogText(f.read(WebLogAnswerBytes), cut);
}

// Answers the server's own commands here and passes other text to the manager. The result tells
// whether the message was handled; Answer is filled only for the log and help commands, and also
// when the log is refused. An empty message counts as handled and runs nothing.
bool TFormORV_HTTP_Server::WebCommand(const TWebPeer& Peer, const QString& Received, const QString& Info,
                                      QString& Answer) {
  std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
  bool handled = Received.isEmpty();
  TQMT_RemoteCommands_Manager* manager = Manager();
  const QString connInfo = Info + QStringLiteral(" [") + Peer.Connection + QLatin1Char(']');
  if (Received.isEmpty() || ProgramNotRunning.load() || !manager) {
    if (FLogging.load())
      WebLog(QStringLiteral("Message unknown[") + Received + QStringLiteral(" (Handled=") +
             (handled ? QStringLiteral("-1") : QStringLiteral("0")) + QStringLiteral(")]: ") + connInfo);
    return handled;
  }
  // The commands below are recognised by how the text begins, so anything after the name is
  // ignored. Their order matters only in that ExecuteCommand comes last and does not see them.
  const QString text = UnwrapMessagePrefix(Received);
  if (text.startsWith(QStringLiteral(".Channels_Refresh"))) {
    WebLog(QStringLiteral("Command processed[.Channels_Refresh]: Refreshing all channels..."));
    // Only sets the flag; the channels are sent when the publisher next asks TakeForcedUpdate.
    ChannelUpdateForceCompleteUpdate = true;
    return true;
  }
  if (text.startsWith(QStringLiteral(".Get_Log"))) {
    // The log tells much about the show and the machine: only for this computer or a password.
    if (!Peer.Loopback && !Peer.Authorised) {
      WebLog(QStringLiteral("Command refused[.Get_Log]: peer not authorised ") + connInfo);
      Answer = QStringLiteral("ORV-Web server: .Get_Log refused (not authorised)");
      return false;
    }
    WebLog(QStringLiteral("Command processed[.Get_Log]: Delivering log..."));
    Answer = LastLogPart();
    return true;
  }
  if (text.startsWith(QStringLiteral(".Help")) || text.startsWith(QStringLiteral(".?")) ||
      text.startsWith(QStringLiteral("?"))) {
    Answer = QStringLiteral("ORV-Web server commands:\r\n.Channels_Refresh  \r\n.Get_Log");
    WebLog(QStringLiteral("Command processed[.Help]: Delivering help info: ") + Answer);
    return true;
  }
  handled = manager->ExecuteCommand(text, nullptr, false, false, TRemoteCommandChannel::Web);
  // Queued for the main thread: run it as soon as that is free, not at the next idle tick.
  if (!IsMainThread())
    QMetaObject::invokeMethod(
        this, [this] {
          // The manager is asked for again when the queued call runs, because it may have gone
          // since the message came in.
          if (TQMT_RemoteCommands_Manager* m = Manager()) m->IdleAction(GetGlobalMSecClock());
        },
        Qt::QueuedConnection);
  WebLog(QStringLiteral("Command execution[") + text + QStringLiteral(" (Handled=") +
         (handled ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(")]: ") + connInfo);
  return handled;
}

// A client may subscribe only to names already in the available list, which is why SetEnabled puts
// the publisher's names there right after the start.
bool TFormORV_HTTP_Server::WebMaySubscribe(const TWebPeer&, const QString& Channel) {
  std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
  return AvailableChannelsList.contains(Channel);
}

// Clients may not publish on the program's own channels, where other clients would take the text
// for real state. The prefix test also covers adapter channels that have had no data yet and so
// are not in the list.
bool TFormORV_HTTP_Server::WebMayPublish(const QString& Channel) {
  std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
  return !AvailableChannelsList.contains(Channel) && !Channel.startsWith(kAdapterPrefix);
}

// Builds both lists anew from the full set of clients. Channels are counted per subscriber: two
// clients on one channel give 2, and a channel nobody uses has no entry, which is what ChannelDue
// tests.
void TFormORV_HTTP_Server::WebClientsChanged(const std::vector<TWebClientInfo>& Clients) {
  std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
  // While the program is not running, only a call on the main thread may still change the lists.
  if (ProgramNotRunning.load() && !IsMainThread()) return;
  ConnectionsInUseList.clear();
  ChannelsInUseList.clear();
  for (const TWebClientInfo& c : Clients) {
    ConnectionsInUseList << c.Connection;
    for (const QString& ch : c.Channels) ChannelsInUseList[ch] += 1;
  }
  ConnectionsInUseList.sort();
  FListsChanged = true;
  FCaptionChanged = true;
}

// A new subscriber would otherwise see nothing until a value changes; the forced update sends the
// present state in the next cycle.
void TFormORV_HTTP_Server::WebSubscribed(const TWebPeer&, const QString&) { ChannelUpdateForceCompleteUpdate = true; }

// Returns a copy made under the lock, as do the next two methods, so the caller can read it while
// a server thread changes the original.
QStringList TFormORV_HTTP_Server::ConnectionsInUse() {
  std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
  return ConnectionsInUseList;
}

QMap<QString, int> TFormORV_HTTP_Server::ChannelsInUse() {
  std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
  return ChannelsInUseList;
}

QStringList TFormORV_HTTP_Server::AvailableChannels() {
  std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
  return AvailableChannelsList;
}

// Sends the typed text on the channel in Edit_Channel, which may be empty and is passed on as it
// is. Without text or without connections it only logs why nothing was sent.
void TFormORV_HTTP_Server::Publish() {
  std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
  const QString text = Edit_MessageText->text();
  if (text.isEmpty()) return WebLog(QStringLiteral("Can\u00B4t publish message: No text!"));
  const int n = FServer.ConnectionCount();
  if (n == 0) return WebLog(QStringLiteral("Can\u00B4t publish message: No connections!"));
  WebLog(QStringLiteral("Publishing to ") + QString::number(n) + QStringLiteral("clients: ") + text);
  FServer.Publish(Edit_Channel->text(), text);
}

// The same checks as Publish, but the text goes out without a channel, and Edit_Channel is not
// read.
void TFormORV_HTTP_Server::Broadcast() {
  std::lock_guard<std::recursive_mutex> l(SyncAccess_CS);
  const QString text = Edit_MessageText->text();
  if (text.isEmpty()) return WebLog(QStringLiteral("Can\u00B4t broadcast message: No text!"));
  const int n = FServer.ConnectionCount();
  if (n == 0) return WebLog(QStringLiteral("Can\u00B4t broadcast message: No connections!"));
  WebLog(QStringLiteral("Broadcasting to ") + QString::number(n) + QStringLiteral("clients: ") + text);
  FServer.Broadcast(text);
}
