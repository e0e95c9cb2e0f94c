// One network I/O adapter connection: keeping it alive, framing and sorting its lines, time
// code both ways. Main thread only.

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "playback/GlobalMedia_Manager.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteTextChannel.h"

#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>

namespace {

// The terminating newline belongs to these texts because SendStr sends bytes exactly as given and
// adds nothing.
const QByteArray kPing = QByteArrayLiteral("ORV_LAN_Adapter:OK?\n");
const QByteArray kTimeCodeEnable = QByteArrayLiteral("MIDI:mtc_enable\n");
const QByteArray kTimeCodeDisable = QByteArrayLiteral("MIDI:mtc_disable\n");

// Tests a time by its difference to now, so the moment itself counts as due: Due(1500, 1500) is
// true, Due(1499, 1500) is false. A time of 0 is due at once on a clock that is not negative.
bool Due(int64_t Now, int64_t At) { return Now - At >= 0; }

// The section is built from the address given at construction. SetAdapterAddress changes only the
// address and name in use, so a device keeps reading and writing the same section.
QString Section(int32_t Address) { return QString::fromLatin1(LANAdapterSettingsSection) + QString::number(Address); }

void Log(const QString& Text) { LogEntry(Text, true, false, QString::fromLatin1(LANAdapterLogTag)); }

// The prefixes of input lines, in the order they are tested after the system lines.
enum class TLineKind { Digital, Infrared, Other, Command };
// The test is case-sensitive and looks at the start of the line only. What matches no prefix falls
// through to Command and is offered for execution, so a new kind of input line needs its prefix
// added here.
TLineKind KindOf(const QString& Line) {
  if (Line.startsWith(QLatin1String("Digital_Input_Port"))) return TLineKind::Digital;
  if (Line.startsWith(QLatin1String("IR_DevA:input="))) return TLineKind::Infrared;
  for (const char* p : {"DMX512:ScanChannel", "MIDI:", "RS232_Dev", "Scheduler:TimeEvent"})
    if (Line.startsWith(QLatin1String(p))) return TLineKind::Other;
  return TLineKind::Command;
}

}  // namespace

// ---- line framing ----

void TQMT_LAN_Adapter_LineReader::EndLine(QList<QByteArray>& Lines) {
  // Empty lines yield nothing, so "\r\n" ends one line and not two. Whatever ended the line, the
  // result carries a single '\n', on which whole-line comparisons such as the one in IsSystemInput
  // depend.
  if (!FSkippingOverlong && !FPartial.isEmpty()) Lines << FPartial + '\n';
  FPartial.clear();
  FSkippingOverlong = false;
}

// Cuts a byte stream into lines and keeps an unfinished rest for the next call. Feeding "AB\r\nCD"
// appends "AB\n" and leaves "CD" in FPartial until its line end arrives or it grows stale.
void TQMT_LAN_Adapter_LineReader::Feed(const char* Data, int32_t Size, int64_t NowMS, QList<QByteArray>& Lines) {
  QByteArray stale;
  // Must come before the new bytes are added. A rest that has already waited too long becomes a
  // line of its own instead of being joined to unrelated data.
  if (TakeStale(NowMS, stale)) Lines << stale;
  for (int32_t i = 0; i < Size; ++i) {
    const char c = Data[i];
    if (c == '\r' || c == '\n') {
      EndLine(Lines);
      continue;
    }
    if (FSkippingOverlong) continue;
    // The waiting time runs from the first byte of the line and is not renewed by later ones, so
    // slowly trickling bytes cannot postpone TakeStale.
    if (FPartial.isEmpty()) FPartialSince = NowMS;
    // A line of exactly MaxLineLength bytes is still accepted. The next byte discards the whole
    // line, and the skipping state then swallows the remainder up to its line end, so each such
    // line is counted once.
    if (FPartial.size() >= MaxLineLength) {
      FPartial.clear();
      FSkippingOverlong = true;
      ++FDroppedLines;
      continue;
    }
    FPartial += c;
  }
}

// Ends a line whose sender left out the terminator. It returns false, with Line untouched, while
// nothing is buffered or the wait is not over; an overlong line being skipped has an empty
// FPartial and so never turns up here.
bool TQMT_LAN_Adapter_LineReader::TakeStale(int64_t NowMS, QByteArray& Line) {
  if (FPartial.isEmpty() || NowMS - FPartialSince < PartialLineWaitMS) return false;
  Line = FPartial + '\n';
  FPartial.clear();
  return true;
}

// The dropped-line counter is left alone on purpose of the arithmetic in HandleLines, which logs
// the difference to the count it last reported, across reconnects too.
void TQMT_LAN_Adapter_LineReader::Clear() {
  FPartial.clear();
  FSkippingOverlong = false;
}

// ---- device ----

TQMT_LAN_Adapter_Device::TQMT_LAN_Adapter_Device(int32_t Address, TQMT_LAN_Adapter_Manager* LAN_Adapter_Manager)
    : FAddress(Address),
      FAdapter_Client(std::make_unique<TSimpleTCPClient>()),
      FAssigned_LAN_Adapter_Manager(LAN_Adapter_Manager),
      FAdapterAddress(Address) {
  // These values have to stand before LoadINISettings runs, because it passes the current fields
  // as defaults for missing keys.
  FTimeCodeTolerancyTime = 500;
  FFreeTimeCodeAbsorbabilityValue = 1;
  if (FAssigned_LAN_Adapter_Manager) {
    OnAdapter_ClientHintOutput = FAssigned_LAN_Adapter_Manager->DefaultHintOutput();
    FClock = FAssigned_LAN_Adapter_Manager->Clock();
  }
  // The handlers are in place before the settings are loaded, since loading an active device
  // already starts to connect.
  FAdapter_Client->OnConnected = [this](QObject*) { Adapter_ClientConnected(); };
  FAdapter_Client->OnDisconnected = [this](QObject*) { Adapter_ClientDisconnected(); };
  FAdapter_Client->OnRead = [this](QObject*, QBuffer& Stream) { Adapter_ClientRead(Stream); };
  FAdapter_Client->OnError = [this](QObject*, TSocketHandle S, int32_t Code, const QString& Msg) {
    Adapter_ClientError(S, Code, Msg);
  };
  // The client asks through Now() at each call, so a clock set later with SetClock reaches it as
  // well.
  FAdapter_Client->SetClock([this] { return Now(); });
  SetAdapterAddress(Address);
  // Inactive first: the host and port setters below may call Initialize, which stops before
  // connecting while FActive is false. The stored state is applied at the end by LoadINISettings.
  FActive = false;
  SetAdapterHostIP(QString::fromLatin1(LANAdapterDefaultHost));
  SetAdapterPort(QString::number(LANAdapterDefaultPort));
  LoadINISettings();
}

TQMT_LAN_Adapter_Device::~TQMT_LAN_Adapter_Device() {
  SaveINISettings();
  // Detached before closing, so that a disconnect reported by the client cannot call into a device
  // that is being destroyed.
  FAdapter_Client->OnConnected = nullptr;
  FAdapter_Client->OnDisconnected = nullptr;
  FAdapter_Client->OnRead = nullptr;
  FAdapter_Client->OnError = nullptr;
  try {
    FAdapter_Client->SetConnected(false);
  } catch (const std::exception&) {
    // Going away: nothing is left to tell.
  }
}

void TQMT_LAN_Adapter_Device::SetClock(std::function<int64_t()> Clock) { FClock = std::move(Clock); }
int64_t TQMT_LAN_Adapter_Device::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

// The text goes out as "Adapter[1]: ...". Listeners may match on its end, as the device frame does
// to recognise the routine ping message.
void TQMT_LAN_Adapter_Device::HintOutput(const QString& HintMsg) {
  if (OnAdapter_ClientHintOutput) OnAdapter_ClientHintOutput(this, FAdapterName + QStringLiteral(": ") + HintMsg);
}

// The comparison covers the whole line including its '\n', so a longer line that merely begins
// with this text is not taken for system input.
bool TQMT_LAN_Adapter_Device::IsSystemInput(const QByteArray& Data) {
  return Data.compare(QByteArrayLiteral("Data_IO_Socket\n"), Qt::CaseInsensitive) == 0;
}

// FActive is set first because Initialize reads it. Both directions close an existing connection,
// so activating a device that is already connected reconnects it.
void TQMT_LAN_Adapter_Device::SetActive(bool Value) {
  FActive = Value;
  if (Value)
    Initialize();
  else
    Reset();
}

void TQMT_LAN_Adapter_Device::SetConnected(bool Value) {
  if (Value) {
    StartConnect();
    // A device connected by hand becomes active only if the attempt got through. Without that,
    // Send, SendStr and IdleAction would all refuse to work on the connection.
    if (Connected()) FActive = true;
    return;
  }
  // Closing leaves FActive as it is. An active device is therefore connected again by IdleAction
  // once NextCheckConnectionTime is due.
  FGreetingPending = false;
  FLines.Clear();
  try {
    FAdapter_Client->SetConnected(false);
  } catch (const ESimpleTCPClientException& e) {
    HintOutput(e.Message());
  }
}

// Reading and sending exclude each other: switching one on switches the other off, while switching
// one off leaves the other unchanged.
void TQMT_LAN_Adapter_Device::SetEnableTimeCodeReading(bool Value) {
  FEnableTimecodeReading = Value;
  if (Value) FEnableTimecodeSending = false;
}

void TQMT_LAN_Adapter_Device::SetEnableTimeCodeSending(bool Value) {
  FEnableTimecodeSending = Value;
  if (Value) FEnableTimecodeReading = false;
}

// Out-of-range values are pulled to the nearest limit instead of being refused: 700 becomes 500
// here, and a tolerance of 50 becomes 100 in the next setter.
void TQMT_LAN_Adapter_Device::SetTimeCodePrerollTime(int32_t Value) { FTimeCodePrerollTime = std::clamp(Value, 0, 500); }
void TQMT_LAN_Adapter_Device::SetTimeCodeTolerancyTime(int32_t Value) {
  FTimeCodeTolerancyTime = std::clamp(Value, 100, 5000);
}
void TQMT_LAN_Adapter_Device::SetTimeCodeOffsetTime(int32_t Value) { FTimeCodeOffsetTime = std::clamp(Value, -5000, 5000); }
void TQMT_LAN_Adapter_Device::SetTimeCodeSendOffsetTime(int32_t Value) {
  FTimeCodeSendOffsetTime = std::clamp(Value, -5000, 5000);
}

void TQMT_LAN_Adapter_Device::SetAdapterHostIP(const QString& Value) {
  if (QString::compare(Value, FAdapter_Client->Host(), Qt::CaseInsensitive) == 0) return;
  // The old connection is closed before the host changes. An unchanged host has already returned
  // above, so setting it again does not interrupt a running connection.
  SetConnected(false);
  try {
    FAdapter_Client->SetHost(Value.trimmed());
  } catch (const std::exception&) {
    // An invalid host text is ignored.
  }
  // During loading the connect is left to SetActive, which runs after host, port and allowed peers
  // are all known.
  if (!FLoadingSettings) Initialize();
}

void TQMT_LAN_Adapter_Device::SetAdapterPort(const QString& Value) {
  bool ok = false;
  const int port = Value.trimmed().toInt(&ok);
  // Text that is no number, a value outside 0 to 65535 and the present port all leave both port
  // and connection as they are; "70000" is ignored, not cut down.
  if (!ok || port < 0 || port > 65535 || port == FAdapter_Client->Port()) return;
  SetConnected(false);
  FAdapter_Client->SetPort(uint16_t(port));
  if (!FLoadingSettings) Initialize();
}

void TQMT_LAN_Adapter_Device::SetAllowedPeers(const QString& Value) {
  // Blank text stands for "local", so clearing the setting does not produce an empty list. The new
  // list is consulted at the next connection attempt; a running connection is not checked again.
  FAllowedPeers = TAllowedPeers(Value.trimmed().isEmpty() ? QStringLiteral("local") : Value);
  for (const QString& r : FAllowedPeers.Rejected())
    Log(FAdapterName + QStringLiteral(": AllowedPeers entry not understood: ") + r);
}

void TQMT_LAN_Adapter_Device::SetAdapterAddress(int32_t Value) {
  FAdapterAddress = Value;
  FAdapterName = QStringLiteral("Adapter[") + QString::number(Value) + QLatin1Char(']');
}

void TQMT_LAN_Adapter_Device::SetInputPresetName(const QString& Value) {
  // An empty name is let through even when it equals the current one, so that the manager can
  // supply a preset. The name kept afterwards is the one of the preset returned, not the text
  // asked for.
  if (!Value.isEmpty() && QString::compare(Value, FInputPresetName, Qt::CaseInsensitive) == 0) return;
  if (!FAssigned_LAN_Adapter_Manager) return;
  TQMT_LAN_Adapter_InputsPreset* p = FAssigned_LAN_Adapter_Manager->FindOrAddInputPreset(Value, FAssigned_InputsPreset);
  SetAssigned_InputsPreset(p);
  FInputPresetName = p->PresetName();
  if (OnInputPresetNameChanged) OnInputPresetNameChanged(this);
}

// ---- settings ----

void TQMT_LAN_Adapter_Device::LoadINISettings() {
  const QString s = Section(FAddress);
  // Host and port first, so that activation connects to the loaded address.
  FLoadingSettings = true;
  SetAdapterHostIP(GlobalSettings_ReadString(s, QStringLiteral("AdapterHostIP"), AdapterHostIP()));
  SetAdapterPort(GlobalSettings_ReadString(s, QStringLiteral("AdapterPort"), QString::number(LANAdapterDefaultPort)));
  SetAllowedPeers(GlobalSettings_ReadString(s, QStringLiteral("AllowedPeers"), AllowedPeers()));
  FLoadingSettings = false;
  // Comes after the peers list because activating connects at once and StartConnect asks
  // HostAllowed. The time code flags may follow, as the connection first uses them in the idle
  // step.
  SetActive(GlobalSettings_ReadBool(s, QStringLiteral("Active"), FActive));
  FEnableTimecodeReading = GlobalSettings_ReadBool(s, QStringLiteral("EnableTimecodeReading"), FEnableTimecodeReading);
  FEnableTimecodeSending = GlobalSettings_ReadBool(s, QStringLiteral("EnableTimecodeSending"), FEnableTimecodeSending);
  FEnableTimecodeSendingFullMessage = GlobalSettings_ReadBool(s, QStringLiteral("EnableTimecodeSendingFullMessage"),
                                                              FEnableTimecodeSendingFullMessage);
  FTimeCodePrerollTime = GlobalSettings_ReadInteger(s, QStringLiteral("TimeCodePrerollTime"), FTimeCodePrerollTime);
  FTimeCodeTolerancyTime = GlobalSettings_ReadInteger(s, QStringLiteral("TimeCodeTolerancyTime"), FTimeCodeTolerancyTime);
  FTimeCodeOffsetTime = GlobalSettings_ReadInteger(s, QStringLiteral("TimeCodeOffsetTime"), FTimeCodeOffsetTime);
  FTimeCodeSendOffsetTime =
      GlobalSettings_ReadInteger(s, QStringLiteral("TimeCodeSendOffsetTime"), FTimeCodeSendOffsetTime);
  FEnableFreeTimecodeReading =
      GlobalSettings_ReadBool(s, QStringLiteral("EnableFreeTimecodeReading"), FEnableFreeTimecodeReading);
  FFreeTimeCodeBaseString = GlobalSettings_ReadString(s, QStringLiteral("FreeTimeCodeBaseString"), FFreeTimeCodeBaseString);
  FFreeTimeCodeFormatString =
      GlobalSettings_ReadString(s, QStringLiteral("FreeTimeCodeFormatString"), FFreeTimeCodeFormatString);
  FFreeTimecode_PreOffset_Hexadecimal = GlobalSettings_ReadBool(s, QStringLiteral("FreeTimecode_PreOffset_Hexadecimal"),
                                                                FFreeTimecode_PreOffset_Hexadecimal);
  // Stored as 32-bit values, sign-extended when read.
  FFreeTimeCodePreOffset =
      int32_t(GlobalSettings_ReadInteger(s, QStringLiteral("FreeTimeCodePreOffset"), int32_t(FFreeTimeCodePreOffset)));
  FFreeTimeCodeOffset =
      int32_t(GlobalSettings_ReadInteger(s, QStringLiteral("FreeTimeCodeOffset"), int32_t(FFreeTimeCodeOffset)));
  FFreeTimeCodeMultiplicator =
      float(GlobalSettings_ReadFloat(s, QStringLiteral("FreeTimeCodeMultiplicator"), FFreeTimeCodeMultiplicator));
  FFreeTimeCodeAbsorbabilityValue = GlobalSettings_ReadInteger(s, QStringLiteral("FreeTimeCodeAbsorbabilityValue"),
                                                               FFreeTimeCodeAbsorbabilityValue);
  // Goes through the setter and not straight to the field, because the preset itself has to be
  // found or created and assigned, not just its name.
  SetInputPresetName(GlobalSettings_ReadString(s, QStringLiteral("InputPresetName"), FInputPresetName));
}

// The keys have to match those in LoadINISettings. AdapterAddress and AdapterName are written but
// not read back there; both follow from the constructor's address.
void TQMT_LAN_Adapter_Device::SaveINISettings() {
  const QString s = Section(FAddress);
  GlobalSettings_WriteInteger(s, QStringLiteral("AdapterAddress"), FAdapterAddress);
  GlobalSettings_WriteString(s, QStringLiteral("AdapterName"), FAdapterName);
  GlobalSettings_WriteString(s, QStringLiteral("AdapterHostIP"), AdapterHostIP());
  GlobalSettings_WriteString(s, QStringLiteral("AdapterPort"), AdapterPort());
  GlobalSettings_WriteString(s, QStringLiteral("AllowedPeers"), AllowedPeers());
  GlobalSettings_WriteBool(s, QStringLiteral("Active"), FActive);
  GlobalSettings_WriteBool(s, QStringLiteral("EnableTimecodeReading"), FEnableTimecodeReading);
  GlobalSettings_WriteBool(s, QStringLiteral("EnableTimecodeSending"), FEnableTimecodeSending);
  GlobalSettings_WriteBool(s, QStringLiteral("EnableTimecodeSendingFullMessage"), FEnableTimecodeSendingFullMessage);
  GlobalSettings_WriteInteger(s, QStringLiteral("TimeCodePrerollTime"), FTimeCodePrerollTime);
  GlobalSettings_WriteInteger(s, QStringLiteral("TimeCodeTolerancyTime"), FTimeCodeTolerancyTime);
  GlobalSettings_WriteInteger(s, QStringLiteral("TimeCodeOffsetTime"), FTimeCodeOffsetTime);
  GlobalSettings_WriteInteger(s, QStringLiteral("TimeCodeSendOffsetTime"), FTimeCodeSendOffsetTime);
  GlobalSettings_WriteBool(s, QStringLiteral("EnableFreeTimecodeReading"), FEnableFreeTimecodeReading);
  GlobalSettings_WriteString(s, QStringLiteral("FreeTimeCodeBaseString"), FFreeTimeCodeBaseString);
  GlobalSettings_WriteString(s, QStringLiteral("FreeTimeCodeFormatString"), FFreeTimeCodeFormatString);
  GlobalSettings_WriteBool(s, QStringLiteral("FreeTimecode_PreOffset_Hexadecimal"), FFreeTimecode_PreOffset_Hexadecimal);
  GlobalSettings_WriteInteger(s, QStringLiteral("FreeTimeCodePreOffset"), int32_t(FFreeTimeCodePreOffset));
  GlobalSettings_WriteInteger(s, QStringLiteral("FreeTimeCodeOffset"), int32_t(FFreeTimeCodeOffset));
  GlobalSettings_WriteFloat(s, QStringLiteral("FreeTimeCodeMultiplicator"), FFreeTimeCodeMultiplicator);
  GlobalSettings_WriteInteger(s, QStringLiteral("FreeTimeCodeAbsorbabilityValue"), FFreeTimeCodeAbsorbabilityValue);
  GlobalSettings_WriteString(s, QStringLiteral("InputPresetName"), FInputPresetName);
}

// ---- connection ----

bool TQMT_LAN_Adapter_Device::HostAllowed() {
  // Takes the host as a literal address or else looks the name up, waiting for the answer, and
  // uses the first IPv4 result. A name without one leaves the address null, which counts as
  // refused.
  QHostAddress a;
  const QString host = AdapterHostIP();
  if (!a.setAddress(host)) {
    for (const QHostAddress& r : QHostInfo::fromName(host).addresses())
      if (r.protocol() == QAbstractSocket::IPv4Protocol) {
        a = r;
        break;
      }
  }
  if (!a.isNull() && FAllowedPeers.Allows(a)) return true;
  const int64_t now = Now();
  // The idle step asks again and again while a host is refused, so the message is limited to one
  // per RefusedHostLogMS. The refusal itself is returned every time.
  if (now - FRefusedHostLoggedAt >= RefusedHostLogMS) {
    FRefusedHostLoggedAt = now;
    Log(FAdapterName + QStringLiteral(": host ") + host + QStringLiteral(" is not among the allowed peers [") +
        AllowedPeers() + QStringLiteral("] - not connecting"));
  }
  return false;
}

void TQMT_LAN_Adapter_Device::StartConnect() {
  if (FAdapter_Client->Host().isEmpty() || !HostAllowed()) return;
  FGreetingBytes.clear();
  FLines.Clear();
  // All greeting state is set before the client is told to connect, because its connected handler
  // looks at FGreetingPending and may run inside that call.
  FGreetingPending = true;
  FConnectionMade = false;
  // This first deadline covers making the connection. Adapter_ClientConnected replaces it with the
  // one for the greeting, and FConnectionMade tells IdleAction which of the two has run out.
  FGreetingDeadline = Now() + ConnectWaitMS;
  try {
    FAdapter_Client->SetConnected(true);
  } catch (const ESimpleTCPClientException& e) {
    FGreetingPending = false;
    HintOutput(e.Message());
  }
  // The idle step looks at the pending greeting only while the client counts as connected, so an
  // attempt that ended at once must not leave the flag behind.
  if (!FAdapter_Client->Connected()) FGreetingPending = false;
}

bool TQMT_LAN_Adapter_Device::Initialize() {
  // Starts from a closed connection, so the socket options are set before the next attempt. They
  // are set for an inactive device too, which then returns false without connecting.
  SetConnected(false);
  FAdapter_Client->SetTCPNoDelay(true);
  FAdapter_Client->SetSendBufferSize(256);
  if (!FActive) return false;
  StartConnect();
  return FAdapter_Client->Connected();
}

void TQMT_LAN_Adapter_Device::Reset() { SetConnected(false); }

void TQMT_LAN_Adapter_Device::DropConnection(const QString& Hint, int64_t RetryAt) {
  // The serial number is what stops HandleLines from working through lines of a connection that
  // one of its handlers has just dropped.
  ++FConnectionSerial;
  HintOutput(Hint);
  SetConnected(false);
  // No answer deadline may survive into the next connection, or its first idle steps could report
  // a timeout for a ping that was never sent on it.
  FConnectionCheckedTime = 0;
  NextCheckConnectionTime = RetryAt;
  FLastProcessedInputString.clear();
}

void TQMT_LAN_Adapter_Device::Adapter_ClientConnected() {
  // Clearing this makes IdleAction request time code anew on each connection. The timeout flag
  // goes too, since it blocks all time code traffic while set.
  FTimeCodeSendedRequestTimecodeAction = false;
  FDisconnectedCausedByTimeout = false;
  // The adapter greets as soon as it accepts.
  FConnectionMade = true;
  if (FGreetingPending) FGreetingDeadline = Now() + GreetingWaitMS;
  if (OnAdapter_ClientConnected) OnAdapter_ClientConnected(this);
}

void TQMT_LAN_Adapter_Device::Adapter_ClientDisconnected() {
  FGreetingPending = false;
  FLines.Clear();
  if (OnAdapter_ClientDisconnected) OnAdapter_ClientDisconnected(this);
}

void TQMT_LAN_Adapter_Device::Adapter_ClientError(TSocketHandle Socket, int32_t ErrorCode, const QString& ErrorMsg) {
  // The connection is already closed and the retry time set when the listener hears of the error.
  DropConnection(QStringLiteral("Connection ERROR -> Disconnecting (waiting for 10s before reconnecting)..."),
                 Now() + ErrorRetryMS);
  if (OnAdapter_ClientError) OnAdapter_ClientError(this, Socket, ErrorCode, ErrorMsg);
}

void TQMT_LAN_Adapter_Device::Adapter_ClientRead(QBuffer& Stream) { ReceiveBytes(Stream.buffer().mid(int(Stream.pos()))); }

void TQMT_LAN_Adapter_Device::ReceiveBytes(const QByteArray& Bytes) {
  if (ProgramNotRunning.load()) return;
  QByteArray data = Bytes;
  // Until the greeting is complete nothing reaches the line reader. The bytes are collected
  // because the greeting may arrive in pieces.
  if (FGreetingPending) {
    FGreetingBytes += data;
    const QByteArray greeting = QByteArray::fromRawData(LANAdapterGreeting, LANAdapterGreetingLength);
    // Only as much as has arrived is compared: after 3 bytes, the first 3 of the greeting. A wrong
    // peer is dropped at its first differing byte instead of at the deadline.
    const qsizetype n = std::min<qsizetype>(FGreetingBytes.size(), LANAdapterGreetingLength);
    if (FGreetingBytes.left(n) != greeting.left(n)) {
      DropConnection(QStringLiteral("Greeting missing -> Disconnecting (waiting for 10s before reconnecting)..."),
                     Now() + ErrorRetryMS);
      return;
    }
    if (n < LANAdapterGreetingLength) return;
    FGreetingPending = false;
    // The greeting and whatever followed it in the same read go on as ordinary data, so no line
    // behind it is lost.
    data = FGreetingBytes;
    FGreetingBytes.clear();
  }
  QList<QByteArray> lines;
  FLines.Feed(data.constData(), int32_t(data.size()), Now(), lines);
  HandleLines(lines);
}

void TQMT_LAN_Adapter_Device::HandleLines(const QList<QByteArray>& Lines) {
  // Reports overlong lines as a difference: with 12 dropped so far and 10 already logged, the
  // message says 2.
  if (FLines.DroppedLines() != FDroppedOverlongLogged) {
    Log(FAdapterName + QStringLiteral(": ") + QString::number(FLines.DroppedLines() - FDroppedOverlongLogged) +
        QStringLiteral(" line(s) longer than ") + QString::number(TQMT_LAN_Adapter_LineReader::MaxLineLength) +
        QStringLiteral(" bytes dropped"));
    FDroppedOverlongLogged = FLines.DroppedLines();
  }
  // The serial is compared rather than Connected(), which could be true again if the handler had
  // also reconnected.
  const int32_t connection = FConnectionSerial;
  for (const QByteArray& line : Lines) {
    HandleLine(line);
    // A handler may have dropped the connection: the rest came from it.
    if (FConnectionSerial != connection) break;
  }
}

void TQMT_LAN_Adapter_Device::HandleLine(const QByteArray& Line) {
  const QString text = RemoteAnsiToText(Line);
  bool consumed = false;
  try {
    // If this throws, consumed stays false and the line still goes to the read listener.
    consumed = ProcessAdapterLine(text);
  } catch (const std::exception& e) {
    HintOutput(QStringLiteral("ProcessAdapterLine exception: ") + QString::fromUtf8(e.what()));
  }
  // Based on the last idle time because IdleAction compares it with its own IdleTime. Each further
  // line moves it on, so the remembered input is forgotten only after a pause in the traffic.
  NextTime_ResetLastInputString = FLastIdleTime + RepeatIgnoreMS;
  if (!consumed && OnAdapter_ClientRead) OnAdapter_ClientRead(this, RemoteTextToAnsi(text));
}

bool TQMT_LAN_Adapter_Device::CommandLineAdmitted() {
  const int64_t now = Now();
  // A fixed window that begins with a command line: opened at 5000, it still counts a line at
  // 5999, while one at 6000 opens the next. The summary of dropped lines is therefore written when
  // a later command line arrives, not by a timer.
  if (now - FCommandWindowStart >= 1000) {
    if (FCommandLinesDropped > 0)
      Log(FAdapterName + QStringLiteral(": ") + QString::number(FCommandLinesDropped) +
          QStringLiteral(" command line(s) dropped (more than ") + QString::number(MaxCommandLinesPerSecond) +
          QStringLiteral(" a second)"));
    FCommandWindowStart = now;
    FCommandLinesInWindow = 0;
    FCommandLinesDropped = 0;
  }
  if (FCommandLinesInWindow < MaxCommandLinesPerSecond) {
    ++FCommandLinesInWindow;
    return true;
  }
  // The first drop of a window is logged at once, the rest when the window ends.
  if (FCommandLinesDropped++ == 0)
    Log(FAdapterName + QStringLiteral(": more than ") + QString::number(MaxCommandLinesPerSecond) +
        QStringLiteral(" command lines a second - dropping"));
  return false;
}

// True means the line is used up and is not passed to the read listener. System lines are answered
// first, input lines go to the preset and stay visible to the listener, and the remainder is tried
// as a command.
bool TQMT_LAN_Adapter_Device::ProcessAdapterLine(const QString& Line) {
  if (IsSystemInput(RemoteTextToAnsi(Line))) return true;
  // Returns whether the answer went out; a line whose answer could not be sent is still shown to
  // the listener.
  if (Line.startsWith(QLatin1String("Caldrix:OK?\n"))) return SendStr(QByteArrayLiteral("Caldrix:OK\n"));
  if (Line.startsWith(QLatin1String("ORV_LAN_Adapter:OK"))) {
    // Zero means that no answer is outstanding, which ends the timeout watch and lets the idle
    // step ping again when the interval is over.
    FConnectionCheckedTime = 0;
    return true;
  }
  switch (KindOf(Line)) {
    case TLineKind::Digital:
      // Digital inputs skip the repeat check of InputStep, so each line reaches the preset,
      // identical ones included. While the preset is being edited, inputs trigger nothing.
      if (FAssigned_InputsPreset && !FEditing) FAssigned_InputsPreset->ProcessInputData(this, Line);
      CheckInputReleased(Line);
      return false;
    case TLineKind::Infrared:
      FCurrentInputString.clear();
      InputStep(Line);
      return false;
    case TLineKind::Other:
      FCurrentInputString.clear();
      InputStep(Line);
      CheckInputReleased(Line);
      return false;
    case TLineKind::Command:
      break;
  }
  FCurrentInputString.clear();
  // A line above the rate limit counts as used up, so it is neither executed nor shown.
  if (!CommandLineAdmitted()) return true;
  QString text = Line;
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  TQMT_RemoteCommands_Manager* m = FAssigned_LAN_Adapter_Manager ? FAssigned_LAN_Adapter_Manager->Commands() : nullptr;
  // When the command manager does not accept the text, or there is none, the line goes on to the
  // listener. The DataFlash answers that the driver update waits for take this way.
  return m && m->ExecuteCommand(text, nullptr, false, true, TRemoteCommandChannel::Adapter);
}

void TQMT_LAN_Adapter_Device::InputStep(const QString& Line) {
  // Passes an input on unless it equals the last processed one, ignoring case. IdleAction clears
  // that memory after RepeatIgnoreMS without lines, and then the same input counts again.
  if (FAssigned_InputsPreset && !FEditing && QString::compare(Line, FLastProcessedInputString, Qt::CaseInsensitive) != 0)
    FAssigned_InputsPreset->ProcessInputData(this, Line);
}

// An input counts as released when the text between the first '=' and the following '\n' is
// exactly "0": "RS232_Dev=0\n" clears the current input, "RS232_Dev=10\n" does not.
void TQMT_LAN_Adapter_Device::CheckInputReleased(const QString& Line) {
  const qsizetype eq = Line.indexOf(QLatin1Char('='));
  if (eq < 0) return;
  const qsizetype lf = Line.indexOf(QLatin1Char('\n'), eq + 1);
  if (lf < 0) return;
  if (QString::compare(Line.mid(eq + 1, lf - eq - 1), QStringLiteral("0"), Qt::CaseInsensitive) == 0)
    FCurrentInputString.clear();
}

// ---- sending ----

int32_t TQMT_LAN_Adapter_Device::Send(const char* Buffer, int32_t BufLength) {
  if (!FActive || !Connected() || BufLength <= 0) return 0;
  const int32_t n = FAdapter_Client->Send(Buffer, BufLength);
  // The listener gets the bytes only up to the first zero byte, so binary data may show up
  // shortened or empty. It is told whatever the client returned, unlike in SendStr.
  if (OnAdapter_ClientSend) OnAdapter_ClientSend(this, QByteArray(Buffer, qstrnlen(Buffer, size_t(BufLength))));
  return n;
}

bool TQMT_LAN_Adapter_Device::SendStr(const QByteArray& Data) {
  if (!FActive || !Connected()) return false;
  // Success means that the client took all bytes; a partial send returns false and is not reported
  // to the listener.
  const bool ok = FAdapter_Client->Send(Data.constData(), int32_t(Data.size())) == Data.size();
  if (ok && OnAdapter_ClientSend) OnAdapter_ClientSend(this, Data);
  return ok;
}

void TQMT_LAN_Adapter_Device::SendTimeCode(int64_t IdleTime) {
  if (!FEnableTimecodeSending || !Due(IdleTime, NextSendTimeCodeTime)) return;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm) return;
  const int64_t position = gmm->GetPlayPosition();
  const int64_t offset = MSecToRefTime(FTimeCodeSendOffsetTime);
  if (gmm->Status() == msPlaying) {
    // While playing, the position goes out at most every 100 ms. The time is moved on even when
    // the offset makes the position negative and nothing is sent.
    NextSendTimeCodeTime = IdleTime + 100;
    const int64_t p = position + offset;
    if (p >= 0)
      SendStr(RemoteTextToAnsi(QStringLiteral("MIDI:mtc=") + gmm->PositionToTimeStrInFormat(p, 1) + QLatin1Char('\n')));
    return;
  }
  // When not playing, a message is due only if the position differs from the last one reported
  // this way. Here a negative result is raised to 0 instead of being left out.
  if (!FEnableTimecodeSendingFullMessage || position == FTimecodeSendingLastPlayposition) return;
  NextSendTimeCodeTime = IdleTime + 1;
  FTimecodeSendingLastPlayposition = position;
  SendStr(RemoteTextToAnsi(QStringLiteral("MIDI:mtc-mmc=") +
                           gmm->PositionToTimeStrInFormat(std::max<int64_t>(0, position + offset), 1) +
                           QLatin1Char('\n')));
}

// ---- idle step ----

void TQMT_LAN_Adapter_Device::IdleAction(QObject*, int64_t IdleTime) {
  // Recorded before the early return because HandleLine derives its repeat time from it, including
  // while idle work is suspended for a driver update.
  FLastIdleTime = IdleTime;
  if (!FActive || !FIdleActionAllowed) return;
  try {
    if (!Connected()) {
      if (Due(IdleTime, NextCheckConnectionTime)) {
        if (!HostAllowed()) {
          // Not tried; looked at again as after a failed attempt.
          NextCheckConnectionTime = IdleTime + ErrorRetryMS;
        } else {
          HintOutput(QStringLiteral("Connecting..."));
          FConnectionCheckedTime = 0;
          // The same field times reconnects and pings, so this is both the earliest next attempt
          // and the earliest first ping on the new connection.
          NextCheckConnectionTime = IdleTime + 500;
          StartConnect();
        }
      }
    } else if (FGreetingPending) {
      // The deadline was set from Now(), so it is checked against Now(); the retry time belongs to
      // the idle clock.
      if (Due(Now(), FGreetingDeadline))
        DropConnection(FConnectionMade
                           ? QStringLiteral("Greeting missing -> Disconnecting (waiting for 10s before reconnecting)...")
                           : QStringLiteral("Connect timeout -> Disconnecting (waiting for 10s before reconnecting)..."),
                       IdleTime + ErrorRetryMS);
    } else {
      QByteArray stale;
      // A last line without terminator would otherwise stay buffered until more data came.
      // Handling it may drop the connection, which is why Connected() is asked again below.
      if (FLines.TakeStale(Now(), stale)) HandleLines({stale});
      if (Connected() && FConnectionCheckedTime == 0 && Due(IdleTime, NextCheckConnectionTime)) {
        if (SendStr(kPing)) {
          HintOutput(QStringLiteral("Sended Ping OK"));
          NextCheckConnectionTime = IdleTime + PingIntervalMS;
          // From here a positive value is the deadline for the answer. Pinging needs it to be 0,
          // so there is at most one ping outstanding.
          FConnectionCheckedTime = IdleTime + PingAnswerMS;
        } else {
          DropConnection(QStringLiteral("Sended Ping ERROR: Connection seems broken^^ -> Disconnecting (waiting for 5s "
                                        "before reconnecting)..."),
                         IdleTime + 5000);
        }
      } else if (Connected() && FConnectionCheckedTime > 0 && Due(IdleTime, FConnectionCheckedTime)) {
        // Set before dropping, so listeners can tell a timeout from an ordinary disconnect. It
        // stays set until the next successful connect.
        FDisconnectedCausedByTimeout = true;
        // A timeout found at 60000 makes the next attempt due at 70000.
        DropConnection(QStringLiteral("Connection timeout -> Disconnecting (waiting for 10s before reconnecting)..."),
                       IdleTime + 10000);
      }
      if (Connected() && !FDisconnectedCausedByTimeout) {
        const bool wanted = FEnableTimecodeReading || FEnableTimecodeSending;
        // The enable request takes one idle step and time code follows from the next one on. When
        // neither direction is wanted any more, the disable text is sent once.
        if (!FTimeCodeSendedRequestTimecodeAction && wanted) {
          FTimeCodeSendedRequestTimecodeAction = true;
          SendStr(kTimeCodeEnable);
        } else {
          if (FTimeCodeSendedRequestTimecodeAction && !wanted) {
            FTimeCodeSendedRequestTimecodeAction = false;
            SendStr(kTimeCodeDisable);
          }
          SendTimeCode(IdleTime);
        }
      }
    }
    if (NextTime_ResetLastInputString > 0 && Due(IdleTime, NextTime_ResetLastInputString)) {
      // Zero means that no reset is pending, so the memory is cleared once per pause and not at
      // every step.
      NextTime_ResetLastInputString = 0;
      FLastProcessedInputString.clear();
    }
  } catch (const std::exception& e) {
    HintOutput(QStringLiteral("TQMT_LAN_Adapter_Device.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}
