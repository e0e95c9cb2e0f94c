#include "lan_group/Form_CaptureServer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "lan_group/LANIdentification.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>
#include <QTcpSocket>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kLogTag = QStringLiteral("Capture server");
const QString kSection = QStringLiteral("FormCaptureServer");
const QString kCaption = QStringLiteral("ORV-Capture server");

constexpr float kDefaultMaxDeltaObject = 0.01f;
constexpr float kDefaultMaxDeltaDistance = 0.1f;
constexpr float kDefaultSizeMin = 0.0f;
constexpr float kDefaultSizeMax = 1.0f;

QPointer<TFormCaptureServer> g_Capture;

// The render thread reaches the program's window under this lock; the window leaves it in its
// destructor, so a frame never processes into a window being destroyed.
std::mutex g_FeedLock;
TFormCaptureServer* g_FeedWindow = nullptr;

class TCapturePictureFeed final : public IVisualCaptureFeed {
 public:
  bool WantedPicture(int32_t& Address, int32_t& Level) override {
    std::scoped_lock lock(g_FeedLock);
    if (!g_FeedWindow || !g_FeedWindow->WantsPictures()) return false;
    Address = g_FeedWindow->ProcessingAddress();
    Level = g_FeedWindow->ProcessingTexLevel();
    return true;
  }
  void TakePicture(int32_t Address, const TQMT_TextureLevelPicture& Picture, bool FormatIsB8G8R8A8) override {
    std::scoped_lock lock(g_FeedLock);
    if (!g_FeedWindow) return;
    lan::TCapturePicture p;
    p.Bits = Picture.Bits.data();
    p.Width = Picture.Width;
    p.Height = Picture.Height;
    p.Pitch = Picture.Pitch;
    g_FeedWindow->ProcessThisPicture(Address, p, FormatIsB8G8R8A8);
  }
};
TCapturePictureFeed g_PictureFeed;

void RunCommand(const QString& Command) {
  if (TQMT_RemoteCommands_Manager* m = RemoteCommandsManager()) m->ExecuteCommand(Command, nullptr, true, false);
}

// A capture PC has nobody at it to answer a dialog.
struct TProgramCaptureServices final : ICaptureServerServices {
  void ExitProgram() override { RunCommand(QStringLiteral(".FORCED_SHUTDOWN_PROGRAM")); }
  void PowerOff() override { RunCommand(QStringLiteral(".FORCED_SHUTDOWN_SYSTEM")); }
};

TProgramCaptureServices g_Services;

QString Fixed4(float V) { return FloatToStrFixed(V, false, 4, true); }

// The server's messages this window reads, for text still arriving.
struct TServerMessage {
  const char16_t* Name;
  bool HasEndTag;
};
constexpr TServerMessage kServerMessages[] = {
    {u"^RequestPing=", true},
    {u"^DeliverInteractivityServerConnectionData=", true},
    {u"^DeliverMotionCaptureServerConnectionData=", true},
    {u"^SendPING=", true},
    {u"^RequestIdentification=", true},
    {u"^Authentification:", true},
    {u"^SendSystemPowerOFF\uFFFD", false},
    {u"^SendExitProgram\uFFFD", false},
    {u"^Deliver_LiveClockStreamTimes=", true},
};
constexpr qsizetype kMaxPendingChars = 64 * 1024;

bool ServerMessageStillArriving(QStringView Text) {
  for (const TServerMessage& m : kServerMessages)
    if (lan::MessageStillArriving(Text, QStringView(m.Name), m.HasEndTag)) return true;
  return false;
}

}  // namespace

TFormCaptureServer::TFormCaptureServer(QWidget* AOwner, ICaptureServerServices* Services)
    : TFormORVToolsWindow(AOwner), FServices(Services ? Services : &g_Services) {
  setObjectName(kSection);
  setWindowTitle(kCaption);
  BuildControls();
  FConnection = new QTcpSocket(this);
  connect(FConnection, &QTcpSocket::connected, this, [this] { SocketConnected(); });
  connect(FConnection, &QTcpSocket::disconnected, this, [this] { SocketDisconnected(); });
  connect(FConnection, &QTcpSocket::readyRead, this, [this] {
    // Whole messages per read; an odd byte waits for the next one.
    ProcessServerText(FDecoder.Decode(FConnection->readAll()));
  });
  connect(FConnection, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    Log(QStringLiteral(" ERROR Socket[") + QString::number(FConnection->socketDescriptor()) + QStringLiteral("]: ") +
        FConnection->errorString());
  });
  FMotionCaptureSendSocket = new QUdpSocket(this);
  FSharedSecret = lan::LANSharedSecret(kSection);
  ReadSettings();
  FIdleTimer = new QTimer(this);
  FIdleTimer->setInterval(kIdleIntervalMS);
  connect(FIdleTimer, &QTimer::timeout, this, [this] { IdleAction(this, GetGlobalMSecClock()); });
  FIdleTimer->start();
}

TFormCaptureServer::~TFormCaptureServer() {
  {
    std::scoped_lock lock(g_FeedLock);
    if (g_FeedWindow == this) g_FeedWindow = nullptr;
  }
  FormWillBeClosed();
}

void TFormCaptureServer::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* server = new QGroupBox(QStringLiteral("ORV-Capture Server"), this);
  server->setObjectName(QStringLiteral("GroupBox_ORVLANServer"));
  auto* serverRow = new QHBoxLayout(server);
  ComboBox_Host = new QComboBox(server);
  ComboBox_Host->setEditable(true);
  ComboBox_Host->setToolTip(QStringLiteral("Enter or select the host of ORV-NET server (Double-click to refresh list)"));
  ComboBox_Port = new QComboBox(server);
  ComboBox_Port->setEditable(true);
  ComboBox_Port->setEditText(QStringLiteral("47001"));
  CheckBox_ServerEnabled = new QCheckBox(QStringLiteral("Enabled"), server);
  CheckBox_ServerEnabled->setToolTip(QStringLiteral("Enabled/Disable ORV-Interactivity Server"));
  CheckBox_ServerConnected = new QCheckBox(QStringLiteral("Connected"), server);
  CheckBox_ServerConnected->setToolTip(QStringLiteral("If checked, there is a connection to an ORV-NET server"));
  CheckBox_ServerConnected->setEnabled(false);
  Label_Status = new QLabel(QStringLiteral("OK"), server);
  Label_CaptureNumFrames = new QLabel(QStringLiteral("Nr=0"), server);
  Label_CaptureNumFrames->setToolTip(QStringLiteral("Number of frame processed"));
  Label_Capture_NumInputs = new QLabel(QStringLiteral("In=0"), server);
  Label_Capture_NumInputs->setToolTip(QStringLiteral("Number of detected objects"));
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox_Host, ComboBox_Port, CheckBox_ServerEnabled,
                                                    CheckBox_ServerConnected, Label_Status, Label_CaptureNumFrames,
                                                    Label_Capture_NumInputs})
    serverRow->addWidget(w);
  layout->addWidget(server);

  ListBox_CapturedObjects = new QListWidget(this);
  ListBox_CapturedObjects->setSortingEnabled(true);
  layout->addWidget(ListBox_CapturedObjects);

  auto* texture = new QGroupBox(QStringLiteral("Capture texture"), this);
  auto* textureForm = new QFormLayout(texture);
  SpinEdit_CaptureTexture_Address = new QSpinBox(texture);
  SpinEdit_CaptureTexture_Address->setRange(0, 299);
  SpinEdit_CaptureTexture_Level = new QSpinBox(texture);
  SpinEdit_CaptureTexture_Level->setRange(0, 2);
  textureForm->addRow(QStringLiteral("Address:"), SpinEdit_CaptureTexture_Address);
  textureForm->addRow(QStringLiteral("Level:"), SpinEdit_CaptureTexture_Level);
  layout->addWidget(texture);
  connect(SpinEdit_CaptureTexture_Address, &QSpinBox::valueChanged, this, [this](int v) { FProcessingAddress = v; });
  connect(SpinEdit_CaptureTexture_Level, &QSpinBox::valueChanged, this, [this](int v) { FProcessingTexLevel = v; });

  auto* config = new QGroupBox(QStringLiteral("Capture configuration"), this);
  auto* configForm = new QFormLayout(config);
  const auto edit = [&](QLineEdit*& e, const QString& label, const QString& hint,
                        float lan::TCaptureThresholds::*field, float def) {
    e = new QLineEdit(config);
    e->setToolTip(hint);
    configForm->addRow(label, e);
    QLineEdit* self = e;
    connect(e, &QLineEdit::editingFinished, this, [this, self, field] { ApplyThreshold(self, field); });
    connect(e, &QLineEdit::textEdited, this, [this, self, field] { ApplyThreshold(self, field); });
    // The drag edits' double-click: a context action restores the default.
    self->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* reset = new QAction(QStringLiteral("Default"), self);
    self->addAction(reset);
    connect(reset, &QAction::triggered, this, [this, self, field, def] {
      {
        std::scoped_lock lock(FThresholdsLock);
        FThresholds.*field = def;
      }
      self->setText(Fixed4(def));
    });
  };
  edit(MouseUpDownEdit_MaxObjectDelta, QStringLiteral("Object delta:"),
       QStringLiteral("Search radius for already existing objects around the current pixel (Double-click sets "
                      "default-value)"),
       &lan::TCaptureThresholds::MaxDelta_Object, kDefaultMaxDeltaObject);
  edit(MouseUpDownEdit_MaxObjectDistance, QStringLiteral("Max distance:"),
       QStringLiteral("Movement distance for object recognition between two frames (if another object is found its "
                      "ID is reused) (Double-click sets default-value)"),
       &lan::TCaptureThresholds::MaxDelta_Distance, kDefaultMaxDeltaDistance);
  edit(MouseUpDownEdit_ObjectSize_Min, QStringLiteral("Min size:"),
       QStringLiteral("Minimum input size (filter out smaller objects) (Double-click sets default-value)"),
       &lan::TCaptureThresholds::ObjectSize_Min, kDefaultSizeMin);
  edit(MouseUpDownEdit_ObjectSize_Max, QStringLiteral("Max size:"),
       QStringLiteral("Maximum input size (filter out greater objects) (Double-click sets default-value)"),
       &lan::TCaptureThresholds::ObjectSize_Max, kDefaultSizeMax);
  CheckBox_ReAssignIDs = new QCheckBox(QStringLiteral("Re-assign ID\u00B4s"), config);
  CheckBox_ReAssignIDs->setToolTip(QStringLiteral("If input with ID-0 disappears, set input ID-1 to ID-0..."));
  connect(CheckBox_ReAssignIDs, &QCheckBox::toggled, this, [this](bool on) {
    std::scoped_lock lock(FThresholdsLock);
    FThresholds.ReAssignIDs = on;
  });
  Label_Info_OutfilteredInputs = new QLabel(QStringLiteral("[0,0]"), config);
  Label_Info_OutfilteredInputs->setToolTip(QStringLiteral("Number of ignored inputs [too small, too big]"));
  configForm->addRow(CheckBox_ReAssignIDs, Label_Info_OutfilteredInputs);
  layout->addWidget(config);

  connect(CheckBox_ServerEnabled, &QCheckBox::toggled, this, [this](bool On) { FEnabled = On; });
  connect(ComboBox_Host, &QComboBox::editTextChanged, this, [this](const QString& Text) { FHost = Text.trimmed(); });
  connect(CheckBox_ServerEnabled, &QCheckBox::clicked, this, [this] { CheckBox_ServerEnabledClick(); });
  connect(ComboBox_Port->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { FPort = CapturePortFor(ComboBox_Port->currentText(), FPort); });
}

void TFormCaptureServer::ApplyThreshold(QLineEdit* Edit, float lan::TCaptureThresholds::*Field) {
  double value = 0;
  if (!StrToFloatFixedSettings(Edit->text().trimmed(), value)) return;  // unparsed text keeps the value
  std::scoped_lock lock(FThresholdsLock);
  FThresholds.*Field = static_cast<float>(value);
}

void TFormCaptureServer::ShowThresholds() {
  lan::TCaptureThresholds t;
  {
    std::scoped_lock lock(FThresholdsLock);
    t = FThresholds;
  }
  MouseUpDownEdit_MaxObjectDelta->setText(Fixed4(t.MaxDelta_Object));
  MouseUpDownEdit_MaxObjectDistance->setText(Fixed4(t.MaxDelta_Distance));
  MouseUpDownEdit_ObjectSize_Min->setText(Fixed4(t.ObjectSize_Min));
  MouseUpDownEdit_ObjectSize_Max->setText(Fixed4(t.ObjectSize_Max));
}

void TFormCaptureServer::ReadSettings() {
  SetProcessingAddress(GlobalSettings_ReadInteger(kSection, QStringLiteral("ProcessingAddress"), 0));
  SetProcessingTexLevel(GlobalSettings_ReadInteger(kSection, QStringLiteral("ProcessingTexLevel"), 0));
  {
    std::scoped_lock lock(FThresholdsLock);
    FThresholds.MaxDelta_Distance = static_cast<float>(
        GlobalSettings_ReadFloat(kSection, QStringLiteral("MaxDelta_Distance"), kDefaultMaxDeltaDistance));
    FThresholds.MaxDelta_Object = static_cast<float>(
        GlobalSettings_ReadFloat(kSection, QStringLiteral("MaxDelta_Object"), kDefaultMaxDeltaObject));
    FThresholds.ObjectSize_Min =
        static_cast<float>(GlobalSettings_ReadFloat(kSection, QStringLiteral("ObjectSize_Min"), kDefaultSizeMin));
    FThresholds.ObjectSize_Max =
        static_cast<float>(GlobalSettings_ReadFloat(kSection, QStringLiteral("ObjectSize_Max"), kDefaultSizeMax));
  }
  ShowThresholds();
  ComboBox_Host->setEditText(GlobalSettings_ReadString(kSection, QStringLiteral("Host"), QString()));
  ComboBox_Port->setEditText(GlobalSettings_ReadString(kSection, QStringLiteral("Port"), QStringLiteral("47001")));
  FPort = CapturePortFor(ComboBox_Port->currentText(), FPort);
  CheckBox_ReAssignIDs->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("ReAssignIDs"), false));
  CheckBox_ServerEnabled->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("Enabled"), false));
  if (FEnabled.load()) CheckBox_ServerEnabledClick();
}

void TFormCaptureServer::WriteSettings() {
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ProcessingAddress"), FProcessingAddress.load());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ProcessingTexLevel"), FProcessingTexLevel.load());
  lan::TCaptureThresholds t;
  {
    std::scoped_lock lock(FThresholdsLock);
    t = FThresholds;
  }
  GlobalSettings_WriteFloat(kSection, QStringLiteral("MaxDelta_Distance"), t.MaxDelta_Distance);
  GlobalSettings_WriteFloat(kSection, QStringLiteral("MaxDelta_Object"), t.MaxDelta_Object);
  GlobalSettings_WriteFloat(kSection, QStringLiteral("ObjectSize_Min"), t.ObjectSize_Min);
  GlobalSettings_WriteFloat(kSection, QStringLiteral("ObjectSize_Max"), t.ObjectSize_Max);
  GlobalSettings_WriteString(kSection, QStringLiteral("Host"), FHost);
  GlobalSettings_WriteString(kSection, QStringLiteral("Port"), ComboBox_Port->currentText());
  GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), FEnabled.load());
  GlobalSettings_WriteBool(kSection, QStringLiteral("ReAssignIDs"), t.ReAssignIDs);
}

void TFormCaptureServer::FormWillBeClosed() {
  if (FClosed) return;
  TFormORVToolsWindow::FormWillBeClosed();
  FClosed = true;
  FIdleTimer->stop();
  WriteSettings();
  FConnection->abort();
  FMotionCaptureSendSocket->close();
  FConnectedFlag = false;
  FMotionCaptureSocketEnabled_Ist = false;
}

void TFormCaptureServer::SetProcessingAddress(int32_t Value) {
  if (Value != SpinEdit_CaptureTexture_Address->value()) SpinEdit_CaptureTexture_Address->setValue(Value);
  FProcessingAddress = SpinEdit_CaptureTexture_Address->value();
}

void TFormCaptureServer::SetProcessingTexLevel(int32_t Value) {
  if (Value != SpinEdit_CaptureTexture_Level->value()) SpinEdit_CaptureTexture_Level->setValue(Value);
  FProcessingTexLevel = SpinEdit_CaptureTexture_Level->value();
}

uint16_t TFormCaptureServer::CapturePortFor(const QString& PortText, uint16_t Current) {
  bool ok = false;
  const int port = PortText.trimmed().toInt(&ok);
  return ok ? static_cast<uint16_t>(port + 2) : Current;
}

bool TFormCaptureServer::Connected() const { return FConnection->state() == QAbstractSocket::ConnectedState; }

void TFormCaptureServer::Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

void TFormCaptureServer::SetStatus(const QString& Text) {
  FStatusText = Text;
  Label_Status->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": ") + Text);
}

void TFormCaptureServer::Send(const QString& Text) {
  if (!Connected()) return;
  FConnection->write(lan::TextToWire(Text));
}

void TFormCaptureServer::CheckBox_ServerEnabledClick() {
  SetConnected(false);
  FMotionCaptureSocketEnabled_Soll = false;
  if (!FEnabled.load()) return;
  FPort = CapturePortFor(ComboBox_Port->currentText(), FPort);
  NextTimeToTryConnect = GetGlobalMSecClock();
  SetConnected(true);
}

void TFormCaptureServer::SetConnected(bool Connect) {
  if (Connect) {
    if (FConnection->state() != QAbstractSocket::UnconnectedState) return;
    const QString host = FHost;
    if (host.isEmpty()) return;
    FDecoder.Reset();
    FPendingText.clear();
    FConnection->connectToHost(host, FPort);
  } else if (FConnection->state() != QAbstractSocket::UnconnectedState) {
    FConnection->abort();
    SocketDisconnected();
  }
}

void TFormCaptureServer::SocketConnected() {
  Log(QStringLiteral("Connected"));
  FConnectedFlag = true;
  FIdentified = false;
  FNonce.clear();
  FPingInProgress = false;
  FPingNextPingTime = GetGlobalMSecClock();
  FPingTime = -1;
  Log(QStringLiteral(" -> Requesting motion-capture socket connection data"));
  Send(lan::MessageNoParams(u"^RequestMotionCaptureServerConnectionData"));
}

void TFormCaptureServer::SocketDisconnected() {
  if (!FConnectedFlag.exchange(false)) return;
  Log(QStringLiteral("Disconnected"));
  FIdentified = false;
  FNonce.clear();
  FMotionCaptureSocketEnabled_Soll = false;
  FMotionCaptureSendSocket->close();
  FMotionCaptureSocketEnabled_Ist = false;
}

void TFormCaptureServer::ProcessServerText(QString Text) {
  QString params;
  Text.prepend(std::exchange(FPendingText, QString()));
  while (!Text.isEmpty()) {
    if (lan::ExtractCommandString(u"^RequestPing=", Text, params, true)) {
      Send(lan::Message(u"^RequestPing=", params));
    } else if (lan::ExtractCommandString(u"^DeliverInteractivityServerConnectionData=", Text, params, true)) {
      FUsedMulticastIP = lan::ExtractToNextSpacer_A(params, true);
      FUsedMulticastPort = lan::ExtractToNextSpacer_A(params, true);
      Log(QStringLiteral("Received multicast socket connection data: [") + lan::CutForLog(FUsedMulticastIP) + u':' +
          lan::CutForLog(FUsedMulticastPort) + u']');
    } else if (lan::ExtractCommandString(u"^DeliverMotionCaptureServerConnectionData=", Text, params, true)) {
      FMotionCaptureSendSocketIP = lan::ExtractToNextSpacer_A(params, true);
      FMotionCaptureSendSocketPort = lan::ExtractToNextSpacer_A(params, true);
      Log(QStringLiteral("Received motion-capture socket connection data: [") +
          lan::CutForLog(FMotionCaptureSendSocketIP) + u':' + lan::CutForLog(FMotionCaptureSendSocketPort) + u']');
      FMotionCaptureSocketEnabled_Soll = !FMotionCaptureSendSocketIP.isEmpty() && !FMotionCaptureSendSocketPort.isEmpty();
      // Closed, so the next step opens it with the new target.
      FMotionCaptureSendSocket->close();
      FMotionCaptureSocketEnabled_Ist = false;
      UpdateMotionSocket();
    } else if (lan::ExtractCommandString(u"^SendPING=", Text, params, true)) {
      const int64_t now = GetGlobalMSecClock();
      FPingInProgress = false;
      FPingNextPingTime = now;
      FPingTime = static_cast<int32_t>(now - FPingStartTime);
    } else if (lan::ExtractCommandString(QString::fromLatin1(lan::kRequestIdentification), Text, params, true)) {
      lan::TLANIdentificationRequest request;
      if (lan::ParseIdentificationRequest(params, request)) {
        FServerID = request.ServerID;
        FNonce = lan::NewNonce();
        Send(lan::BuildIdentificationAnswer(
            lan::AnswerIdentificationRequest(request, FSharedSecret, lan::InstanceID(), FNonce)));
      }
    } else if (lan::ExtractCommandString(QString::fromLatin1(lan::kAuthentification), Text, params, true)) {
      int version = 0;
      const bool ok = lan::VerifyAuthentification(params, FSharedSecret, FServerID, lan::InstanceID(), FNonce, &version);
      // Only an answer to our own answered request identifies.
      if (version == lan::kProtocolVersion && ok && !FNonce.isEmpty() && Connected()) {
        if (!FIdentified) Log(QStringLiteral("Connected and authentified..."));
        FIdentified = true;
        SetStatus(QStringLiteral("Connected and authentified..."));
      } else {
        FIdentified = false;
        if (version == lan::kProtocolVersion)
          SetStatus(QStringLiteral("Identification failed: the server's proof does not match"));
        else
          SetStatus(QStringLiteral("Version mismatch [Self: 5.80  Server: ") +
                    QString::number(double(version) / 100.0, 'f', 1) + QStringLiteral("] disconnecting..."));
        Log(FStatusText);
        Label_Status->repaint();
        SetConnected(false);
        NextIdleActionTime = 0;
        return;
      }
    } else if (lan::ExtractCommandString(u"^SendSystemPowerOFF\uFFFD", Text, params, false)) {
      if (Identified())
        FServices->PowerOff();
      else
        Log(QStringLiteral("Dropped power-off from an unidentified server"));
    } else if (lan::ExtractCommandString(u"^SendExitProgram\uFFFD", Text, params, false)) {
      if (Identified())
        FServices->ExitProgram();
      else
        Log(QStringLiteral("Dropped exit from an unidentified server"));
    } else if (lan::ExtractCommandString(u"^Deliver_LiveClockStreamTimes=", Text, params, true)) {
      // This window follows no live clocks of its own.
    } else if (ServerMessageStillArriving(Text)) {
      // A message cut between two reads: its rest comes with the next one.
      if (Text.size() <= kMaxPendingChars)
        FPendingText = Text;
      else
        Log(QStringLiteral("Dropped an overlong message: [") + lan::CutForLog(Text) + u']');
      return;
    } else {
      Log(QStringLiteral("Received unknown command: [") + lan::CutForLog(Text) + u']');
      return;
    }
  }
}

void TFormCaptureServer::UpdateMotionSocket() {
  if (FMotionCaptureSocketEnabled_Soll == FMotionCaptureSocketEnabled_Ist) return;
  if (FMotionCaptureSocketEnabled_Soll) {
    // Bound to any free port: the server's own P+4 may live on this computer.
    const bool ok = FMotionCaptureSendSocket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    FMotionCaptureSendSocket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    Log(QStringLiteral("MotionCapture socket initialized to: ") + lan::CutForLog(FMotionCaptureSendSocketIP) + u':' +
        lan::CutForLog(FMotionCaptureSendSocketPort) + QStringLiteral(" (") +
        QString::number(FMotionCaptureSendSocket->socketDescriptor()) + u')');
    FMotionCaptureSocketEnabled_Ist = ok;
  } else {
    FMotionCaptureSendSocket->close();
    Log(QStringLiteral("MotionCapture socket closed"));
    FMotionCaptureSocketEnabled_Ist = false;
  }
}

void TFormCaptureServer::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORVToolsWindow::IdleAction(Sender, IdleTime);
  try {
    if (IdleTime >= NextIdleActionTime) {
      const int64_t now = GetGlobalMSecClock();
      const bool connected = Connected();
      if (FEnabled.load() != connected && now > NextTimeToTryConnect &&
          FConnection->state() != QAbstractSocket::ConnectingState) {
        NextTimeToTryConnect = now + kRetryConnectMS;
        SetConnected(FEnabled.load());
      }
      CheckBox_ServerConnected->setChecked(connected);
      const QString caption = !connected        ? QStringLiteral("Connected")
                              : FPingTime < 2000 ? QStringLiteral("Connected (Ping: ") + QString::number(FPingTime) +
                                                       QStringLiteral("ms)")
                                                 : QStringLiteral("Connected (Timeout: ") +
                                                       QString::number(kPingTimeoutMS - FPingTime) + QStringLiteral("ms)");
      if (caption != FShownConnectedCaption) CheckBox_ServerConnected->setText(FShownConnectedCaption = caption);
      const bool enabled = FEnabled.load();
      const int state = (connected ? 2 : 0) + (enabled ? 1 : 0);
      if (state != FShownCaptionState) {
        FShownCaptionState = state;
        setWindowTitle(state == 3 ? kCaption + QStringLiteral(" (ON)")
                       : enabled  ? kCaption + QStringLiteral(" (connecting...)")
                                  : kCaption);
      }
      UpdateMotionSocket();
      if (connected && now - FPingNextPingTime > kPingIntervalMS) {
        if (!FPingInProgress) {
          if (FConnection->write(lan::TextToWire(lan::MessageNoParams(u"^RequestPING"))) > 0) {
            FPingInProgress = true;
            FPingStartTime = now;
          }
        } else if (now - FPingNextPingTime < kPingTimeoutMS + 1) {
          FPingTime = static_cast<int32_t>(now - FPingStartTime);
        } else {
          SetConnected(false);
          FPingInProgress = false;
          FPingTime = -1;
        }
      }
      NextIdleActionTime = IdleTime + kIdleBlockMS;
    }
    const int32_t frames = FCapturedFrameNr.load();
    if (frames != FCapturedFrameNr_Merker) {
      FCapturedFrameNr_Merker = frames;
      const auto counts = FCapturedObjectList.Counts();
      Label_CaptureNumFrames->setText(QStringLiteral("Nr=") + QString::number(frames));
      Label_Capture_NumInputs->setText(QStringLiteral("In=") + QString::number(counts.NumObjects));
      Label_Info_OutfilteredInputs->setText(QStringLiteral("Filtered[S=") + QString::number(counts.FilteredOut_ToSmall) +
                                            QStringLiteral(", B=") + QString::number(counts.FilteredOut_ToBig) + u']');
      if (!ListBox_CapturedObjects->hasFocus() && IdleTime >= ListBox_CapturedObjects_NextUpdateTime) {
        ListBox_CapturedObjects_NextUpdateTime = IdleTime + 100;
        ListBox_CapturedObjects->clear();
        ListBox_CapturedObjects->addItems(InfoLines());
      }
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormCaptureServer.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

QStringList TFormCaptureServer::InfoLines() const {
  std::scoped_lock lock(FCapturedObjectStringList_CS);
  return FCapturedObjectInfoStringList;
}

bool TFormCaptureServer::ProcessThisPicture(int32_t SourceAddress, const lan::TCapturePicture& Picture,
                                            bool FormatIsB8G8R8A8) {
  if (!FConnectedFlag || !FMotionCaptureSocketEnabled_Ist || SourceAddress != FProcessingAddress.load()) return false;
  if (!FormatIsB8G8R8A8) {
    std::scoped_lock lock(FCapturedObjectStringList_CS);
    FCapturedObjectInfoStringList = QStringList{lan::InvalidCaptureFormatText()};
    return false;
  }
  lan::TCaptureThresholds t;
  {
    std::scoped_lock lock(FThresholdsLock);
    t = FThresholds;
  }
  FCapturedObjectList.ProcessPicture(Picture, t);
  QStringList records, info;
  FCapturedObjectList.BuildSendingStringList(records, &info, int64_t(Picture.Width) * Picture.Height);
  {
    std::scoped_lock lock(FCapturedObjectStringList_CS);
    FCapturedObjectInfoStringList.swap(info);
  }
  if (QThread::currentThread() == thread())
    SendRecords(records);
  else
    QMetaObject::invokeMethod(this, [this, records] { SendRecords(records); }, Qt::QueuedConnection);
  ++FCapturedFrameNr;
  return true;
}

void TFormCaptureServer::SendRecords(const QStringList& Records) {
  if (!FMotionCaptureSocketEnabled_Ist) return;
  const QHostAddress target(FMotionCaptureSendSocketIP);
  const auto port = static_cast<quint16>(FMotionCaptureSendSocketPort.toUShort());
  // UTF-8, as the server reads them, so the end mark survives.
  for (const QString& r : Records) FMotionCaptureSendSocket->writeDatagram(r.toUtf8(), target, port);
}

TFormCaptureServer* FormCaptureServer() { return g_Capture.data(); }

IVisualCaptureFeed& CaptureServerPictureFeed() { return g_PictureFeed; }

QWidget* CreateCaptureServerToolWindow(QWidget* Owner) {
  auto* w = new TFormCaptureServer(Owner);
  g_Capture = w;
  std::scoped_lock lock(g_FeedLock);
  g_FeedWindow = w;
  return w;
}
