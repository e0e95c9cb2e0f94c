/*
 * Keeps one TCP line to a capture server and turns processed pictures into UDP records for it.
 * Step compares the wish in FEnabled with the socket state, reconnects and pings; incoming text
 * passes FDecoder and then ProcessServerText, which cuts off one message after another and acts on
 * it. One of these messages supplies the UDP target, and UpdateMotionSocket then opens the send
 * socket. ProcessThisPicture works only while FConnectedFlag and FMotionCaptureSocketEnabled_Ist
 * are both set; they are atomic because the render thread may read them, and its records are
 * queued back to the main thread.
 */
#include "lan_group/LANCapturePeer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "lan_group/LANIdentification.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QTime>
#include <QUdpSocket>

#include <utility>

namespace {

const QString kLogTag = QStringLiteral("Capture server");

// Fallbacks for thresholds the settings do not hold.
constexpr float kDefaultMaxDeltaObject = 0.01f;
constexpr float kDefaultMaxDeltaDistance = 0.1f;
constexpr float kDefaultSizeMin = 0.0f;
constexpr float kDefaultSizeMax = 1.0f;

// The server's messages this window reads, for text still arriving.
struct TServerMessage {
  const char16_t* Name;
  // False for the two orders without parameters, whose name already ends in U+FFFD;
  // ExtractCommandString gets the same value as its last argument.
  bool HasEndTag;
};
// Has to hold the same names as the branches of ProcessServerText: a message missing here would,
// when cut between two reads, land in the unknown-command branch and lose its front.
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
// Limit in UTF-16 units (65536) for unfinished text kept between reads, so a message whose end
// never comes cannot make FPendingText grow on and on.
constexpr qsizetype kMaxPendingChars = 64 * 1024;

bool ServerMessageStillArriving(QStringView Text) {
  for (const TServerMessage& m : kServerMessages)
    if (lan::MessageStillArriving(Text, QStringView(m.Name), m.HasEndTag)) return true;
  return false;
}

}  // namespace

// Both sockets are children of this object, so Qt deletes them with it. Nothing connects yet; that
// starts with SetEnabled.
TLANCapturePeer::TLANCapturePeer(ICaptureServerServices& Services, const QString& SettingsSection, QObject* Parent)
    : QObject(Parent), FServices(Services), FSection(SettingsSection) {
  FConnection = new QTcpSocket(this);
  connect(FConnection, &QTcpSocket::connected, this, [this] { SocketConnected(); });
  connect(FConnection, &QTcpSocket::disconnected, this, [this] { SocketDisconnected(); });
  connect(FConnection, &QTcpSocket::readyRead, this, [this] {
    // Whole messages per read; an odd byte waits for the next one.
    ProcessServerText(FDecoder.Decode(FConnection->readAll()));
  });
  // Only logs: after a failed attempt Step finds the socket unconnected and tries again once the
  // retry time is over.
  connect(FConnection, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    Log(QStringLiteral(" ERROR Socket[") + QString::number(FConnection->socketDescriptor()) + QStringLiteral("]: ") +
        FConnection->errorString());
  });
  FMotionCaptureSendSocket = new QUdpSocket(this);
  FSharedSecret = lan::LANSharedSecret(FSection);
}

// Closing here, while the members still exist, lets the disconnect handler that abort can trigger
// run on a whole object.
TLANCapturePeer::~TLANCapturePeer() { Close(); }

void TLANCapturePeer::ReadSettings() {
  FProcessingAddress = GlobalSettings_ReadInteger(FSection, QStringLiteral("ProcessingAddress"), 0);
  FProcessingTexLevel = GlobalSettings_ReadInteger(FSection, QStringLiteral("ProcessingTexLevel"), 0);
  {
    // Pictures are processed with a copy taken under the same lock, so they see the old set or the
    // new one, not a mix.
    std::scoped_lock lock(FThresholdsLock);
    FThresholds.MaxDelta_Distance = static_cast<float>(
        GlobalSettings_ReadFloat(FSection, QStringLiteral("MaxDelta_Distance"), kDefaultMaxDeltaDistance));
    FThresholds.MaxDelta_Object = static_cast<float>(
        GlobalSettings_ReadFloat(FSection, QStringLiteral("MaxDelta_Object"), kDefaultMaxDeltaObject));
    FThresholds.ObjectSize_Min =
        static_cast<float>(GlobalSettings_ReadFloat(FSection, QStringLiteral("ObjectSize_Min"), kDefaultSizeMin));
    FThresholds.ObjectSize_Max =
        static_cast<float>(GlobalSettings_ReadFloat(FSection, QStringLiteral("ObjectSize_Max"), kDefaultSizeMax));
    FThresholds.ReAssignIDs = GlobalSettings_ReadBool(FSection, QStringLiteral("ReAssignIDs"), false);
  }
  SetHost(GlobalSettings_ReadString(FSection, QStringLiteral("Host"), QString()));
  SetPortText(GlobalSettings_ReadString(FSection, QStringLiteral("Port"), QStringLiteral("47001")));
  // Comes last, because SetEnabled connects at once and needs the host and port read above. A
  // stored false does not switch off a peer that is already on.
  if (GlobalSettings_ReadBool(FSection, QStringLiteral("Enabled"), false)) SetEnabled(true);
}

void TLANCapturePeer::WriteSettings() {
  GlobalSettings_WriteInteger(FSection, QStringLiteral("ProcessingAddress"), FProcessingAddress.load());
  GlobalSettings_WriteInteger(FSection, QStringLiteral("ProcessingTexLevel"), FProcessingTexLevel.load());
  const lan::TCaptureThresholds t = Thresholds();
  GlobalSettings_WriteFloat(FSection, QStringLiteral("MaxDelta_Distance"), t.MaxDelta_Distance);
  GlobalSettings_WriteFloat(FSection, QStringLiteral("MaxDelta_Object"), t.MaxDelta_Object);
  GlobalSettings_WriteFloat(FSection, QStringLiteral("ObjectSize_Min"), t.ObjectSize_Min);
  GlobalSettings_WriteFloat(FSection, QStringLiteral("ObjectSize_Max"), t.ObjectSize_Max);
  GlobalSettings_WriteString(FSection, QStringLiteral("Host"), FHost);
  // The text as typed, not FPort: 47001 becomes 47003 again on reading, whereas a stored FPort
  // would grow by 2 each time.
  GlobalSettings_WriteString(FSection, QStringLiteral("Port"), FPortText);
  GlobalSettings_WriteBool(FSection, QStringLiteral("Enabled"), FEnabled.load());
  GlobalSettings_WriteBool(FSection, QStringLiteral("ReAssignIDs"), t.ReAssignIDs);
}

// Final: FClosed keeps Step and SetEnabled from connecting again, and a second call returns at
// once. FEnabled stays as it was, so WriteSettings after Close still stores it.
void TLANCapturePeer::Close() {
  if (FClosed) return;
  FClosed = true;
  FConnection->abort();
  FMotionCaptureSendSocket->close();
  FConnectedFlag = false;
  FMotionCaptureSocketEnabled_Ist = false;
}

lan::TCaptureThresholds TLANCapturePeer::Thresholds() const {
  std::scoped_lock lock(FThresholdsLock);
  return FThresholds;
}

void TLANCapturePeer::SetThresholds(const lan::TCaptureThresholds& Value) {
  std::scoped_lock lock(FThresholdsLock);
  FThresholds = Value;
}

// Text that is no number is kept and saved, but FPort stays at its last value. A running
// connection is not touched; the port counts from the next connect.
void TLANCapturePeer::SetPortText(const QString& Text) {
  FPortText = Text;
  FPort = CapturePortFor(Text, FPort);
}

bool TLANCapturePeer::Connected() const { return FConnection->state() == QAbstractSocket::ConnectedState; }

void TLANCapturePeer::Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

void TLANCapturePeer::SetStatus(const QString& Text) {
  FStatusText = Text;
  emit StatusChanged(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": ") + Text);
}

// Text for a line that is down is dropped, not queued.
void TLANCapturePeer::Send(const QString& Text) {
  if (!Connected()) return;
  FConnection->write(lan::TextToWire(Text));
}

// Drops the line even if the peer was already on, so enabling it again is how a changed host or
// port takes effect.
void TLANCapturePeer::SetEnabled(bool On) {
  FEnabled = On;
  SetConnected(false);
  FMotionCaptureSocketEnabled_Soll = false;
  if (!On || FClosed) return;
  FPort = CapturePortFor(FPortText, FPort);
  NextTimeToTryConnect = GetGlobalMSecClock();
  SetConnected(true);
}

// IdleTime only spaces the passes at least 2000 ms apart; retries and pings are measured with
// GetGlobalMSecClock.
void TLANCapturePeer::Step(int64_t IdleTime) {
  if (FClosed || IdleTime < NextStepTime) return;
  const int64_t now = GetGlobalMSecClock();
  const bool connected = Connected();
  // Works both ways: wanted but down connects, up but unwanted drops. After a try at 50000 the
  // next one needs a clock past 60000, and a socket still connecting is left to finish.
  if (FEnabled.load() != connected && now > NextTimeToTryConnect &&
      FConnection->state() != QAbstractSocket::ConnectingState) {
    NextTimeToTryConnect = now + kRetryConnectMS;
    SetConnected(FEnabled.load());
  }
  // Repeats an opening whose bind failed earlier; with nothing to change it returns at once.
  UpdateMotionSocket();
  // FPingNextPingTime holds the time of the connect or of the last ping answer, not a time to
  // come. After an answer at 10000, the first pass past 12000 sends a ping; without a reply the
  // line stays up to 40000 and the next pass drops it.
  if (connected && now - FPingNextPingTime > kPingIntervalMS) {
    if (!FPingInProgress) {
      // Written directly instead of through Send, because the result counts: if no bytes were
      // taken, no ping is running and the next pass tries again.
      if (FConnection->write(lan::TextToWire(lan::MessageNoParams(u"^RequestPING"))) > 0) {
        FPingInProgress = true;
        FPingStartTime = now;
      }
    } else if (now - FPingNextPingTime < kPingTimeoutMS + 1) {
      // While the answer is outstanding, the reported time grows with each pass.
      FPingTime = static_cast<int32_t>(now - FPingStartTime);
    } else {
      SetConnected(false);
      FPingInProgress = false;
      FPingTime = -1;
    }
  }
  NextStepTime = IdleTime + kIdleBlockMS;
}

void TLANCapturePeer::SetConnected(bool Connect) {
  if (Connect) {
    if (FConnection->state() != QAbstractSocket::UnconnectedState) return;
    const QString host = FHost;
    if (host.isEmpty()) return;
    // An odd byte or half a message left from the previous connection would garble the first text
    // of the new one.
    FDecoder.Reset();
    FPendingText.clear();
    FConnection->connectToHost(host, FPort);
  } else if (FConnection->state() != QAbstractSocket::UnconnectedState) {
    FConnection->abort();
    // On a live line abort has already reported the disconnect; this second call then ends at the
    // FConnectedFlag test.
    SocketDisconnected();
  }
}

void TLANCapturePeer::SocketConnected() {
  Log(QStringLiteral("Connected"));
  FConnectedFlag = true;
  FIdentified = false;
  FNonce.clear();
  FPingInProgress = false;
  // The ping interval starts with the connection. With a value from the previous one, the first
  // ping could count as timed out on the very next pass.
  FPingNextPingTime = GetGlobalMSecClock();
  FPingTime = -1;
  Log(QStringLiteral(" -> Requesting motion-capture socket connection data"));
  Send(lan::MessageNoParams(u"^RequestMotionCaptureServerConnectionData"));
}

void TLANCapturePeer::SocketDisconnected() {
  // Runs the rest once per established connection; an attempt that never got through ends here
  // without a log line.
  if (!FConnectedFlag.exchange(false)) return;
  Log(QStringLiteral("Disconnected"));
  FIdentified = false;
  FNonce.clear();
  // The UDP target belongs to the connection, so the next one has to deliver it again before
  // pictures are processed.
  FMotionCaptureSocketEnabled_Soll = false;
  FMotionCaptureSendSocket->close();
  FMotionCaptureSocketEnabled_Ist = false;
}

void TLANCapturePeer::ProcessServerText(QString Text) {
  QString params;
  // The kept front goes before the new text. It is emptied here and filled again only if the
  // message is still incomplete.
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
      // Each call takes one part off the front of params, so the address has to be read before the
      // port.
      FMotionCaptureSendSocketIP = lan::ExtractToNextSpacer_A(params, true);
      FMotionCaptureSendSocketPort = lan::ExtractToNextSpacer_A(params, true);
      Log(QStringLiteral("Received motion-capture socket connection data: [") +
          lan::CutForLog(FMotionCaptureSendSocketIP) + u':' + lan::CutForLog(FMotionCaptureSendSocketPort) + u']');
      // An answer with an empty address or port switches sending off.
      FMotionCaptureSocketEnabled_Soll = !FMotionCaptureSendSocketIP.isEmpty() && !FMotionCaptureSendSocketPort.isEmpty();
      // Closed, so the next step opens it with the new target.
      FMotionCaptureSendSocket->close();
      FMotionCaptureSocketEnabled_Ist = false;
      // Opens the socket now instead of waiting for the next pass of Step.
      UpdateMotionSocket();
    } else if (lan::ExtractCommandString(u"^SendPING=", Text, params, true)) {
      const int64_t now = GetGlobalMSecClock();
      FPingInProgress = false;
      // The next interval counts from this answer: a ping sent at 12500 and answered at 12520
      // gives 20 ms, and the next one waits until the clock is past 14520.
      FPingNextPingTime = now;
      FPingTime = static_cast<int32_t>(now - FPingStartTime);
    } else if (lan::ExtractCommandString(QString::fromLatin1(lan::kRequestIdentification), Text, params, true)) {
      lan::TLANIdentificationRequest request;
      if (lan::ParseIdentificationRequest(params, request)) {
        // The server's ID and the new nonce are kept to check the authentication message that
        // follows. A request that cannot be parsed changes nothing and gets no answer.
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
        SetConnected(false);
        // Lifts the 2000 ms block for the next Step; NextTimeToTryConnect still holds back the
        // reconnect.
        NextStepTime = 0;
        // The rest of Text came over the line just dropped and is not processed.
        return;
      }
    } else if (lan::ExtractCommandString(u"^SendSystemPowerOFF\uFFFD", Text, params, false)) {
      // Obeyed only on a live line whose server has proved itself. Otherwise the order is already
      // cut off Text, so the loop goes on with what follows it.
      if (Identified())
        FServices.PowerOff();
      else
        Log(QStringLiteral("Dropped power-off from an unidentified server"));
    } else if (lan::ExtractCommandString(u"^SendExitProgram\uFFFD", Text, params, false)) {
      if (Identified())
        FServices.ExitProgram();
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
      // Nothing was cut off Text here, so going on would loop forever. Whatever followed in the
      // same read is lost with the unknown command.
      return;
    }
  }
}

void TLANCapturePeer::UpdateMotionSocket() {
  if (FMotionCaptureSocketEnabled_Soll == FMotionCaptureSocketEnabled_Ist) return;
  if (FMotionCaptureSocketEnabled_Soll) {
    // Bound to any free port: the server's own P+4 may live on this computer.
    const bool ok = FMotionCaptureSendSocket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    // Set after bind, because the option needs an open socket. A TTL of 1 keeps multicast
    // datagrams on the local network.
    FMotionCaptureSendSocket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    Log(QStringLiteral("MotionCapture socket initialized to: ") + lan::CutForLog(FMotionCaptureSendSocketIP) + u':' +
        lan::CutForLog(FMotionCaptureSendSocketPort) + QStringLiteral(" (") +
        QString::number(FMotionCaptureSendSocket->socketDescriptor()) + u')');
    // After a failed bind the flag stays off, so Step tries again and no pictures are processed
    // meanwhile.
    FMotionCaptureSocketEnabled_Ist = ok;
  } else {
    FMotionCaptureSendSocket->close();
    Log(QStringLiteral("MotionCapture socket closed"));
    FMotionCaptureSocketEnabled_Ist = false;
  }
}

bool TLANCapturePeer::ProcessThisPicture(int32_t SourceAddress, const lan::TCapturePicture& Picture,
                                            bool FormatIsB8G8R8A8) {
  if (!FConnectedFlag || !FMotionCaptureSocketEnabled_Ist || SourceAddress != FProcessingAddress.load()) return false;
  if (!FormatIsB8G8R8A8) {
    std::scoped_lock lock(FCapturedObjectStringList_CS);
    FCapturedObjectInfoStringList = QStringList{lan::InvalidCaptureFormatText()};
    return false;
  }
  lan::TCaptureThresholds t;
  {
    // Copied out, so the lock is free during the tracking and the whole picture uses one set of
    // thresholds.
    std::scoped_lock lock(FThresholdsLock);
    t = FThresholds;
  }
  FCapturedObjectList.ProcessPicture(Picture, t);
  QStringList records, info;
  FCapturedObjectList.BuildSendingStringList(records, &info, int64_t(Picture.Width) * Picture.Height);
  {
    std::scoped_lock lock(FCapturedObjectStringList_CS);
    // Swapping keeps the lock short; the old lines are freed with info when the method ends.
    FCapturedObjectInfoStringList.swap(info);
  }
  // A Qt socket may only be used on its own thread. The queued call carries its own copy of the
  // records and is discarded if the peer is destroyed first.
  if (QThread::currentThread() == thread())
    SendRecords(records);
  else
    QMetaObject::invokeMethod(this, [this, records] { SendRecords(records); }, Qt::QueuedConnection);
  // Counts processed pictures, whether or not objects were found in them.
  ++FCapturedFrameNr;
  return true;
}

void TLANCapturePeer::SendRecords(const QStringList& Records) {
  // Tested again, since the line may have gone down while the call was queued.
  if (!FMotionCaptureSocketEnabled_Ist) return;
  const QHostAddress target(FMotionCaptureSendSocketIP);
  const auto port = static_cast<quint16>(FMotionCaptureSendSocketPort.toUShort());
  // UTF-8, as the server reads them, so the end mark survives.
  for (const QString& r : Records) FMotionCaptureSendSocket->writeDatagram(r.toUtf8(), target, port);
}

QStringList TLANCapturePeer::InfoLines() const {
  std::scoped_lock lock(FCapturedObjectStringList_CS);
  return FCapturedObjectInfoStringList;
}

uint16_t TLANCapturePeer::CapturePortFor(const QString& PortText, uint16_t Current) {
  bool ok = false;
  // Blanks around the number are allowed, so " 47001 " gives 47003; empty text is no number and
  // returns Current.
  const int port = PortText.trimmed().toInt(&ok);
  return ok ? static_cast<uint16_t>(port + 2) : Current;
}
