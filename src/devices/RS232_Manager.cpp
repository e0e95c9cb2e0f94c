#include "devices/RS232_Manager.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "platform/PlatformThreads.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QSerialPort>

#include <algorithm>
#include <chrono>

namespace {

const QString kTag = QStringLiteral("Global");
constexpr int kWriteWaitMS = 2000;
constexpr int kReadWaitMS = 1000;
constexpr int kQueueSize = 2000;

enum : int { NoteNoModemLines = 1, NoteOneAndHalf = 2, NoteRtsToggle = 4 };

}  // namespace

QString RS232_DeviceOfCom(int32_t ComNr) {
  if (ComNr <= 0) return QString();
  const QString key = QStringLiteral("COM") + QString::number(ComNr);
  return GlobalSettings_ReadString(QStringLiteral("RS232_Ports"), key, QStringLiteral("/dev/ttyS") + QString::number(ComNr - 1));
}

TRS232Manager::TRS232Manager(bool AsVirtualRS232Dev) : IsVirtualRS232Dev(AsVirtualRS232Dev) {}

TRS232Manager::~TRS232Manager() { Close(); }

bool TRS232Manager::OnMainThread(const char* What) const {
  if (IsMainThread()) return true;
  LogEntry(ManagerName() + QStringLiteral(": refused ") + QLatin1String(What) + QStringLiteral(" from another thread"),
           true, false, kTag);
  return false;
}

void TRS232Manager::LogOnce(int Bit, const QString& Text) {
  if ((FLoggedOnce & Bit) != 0) return;
  FLoggedOnce |= Bit;
  LogEntry(ManagerName() + QStringLiteral(": ") + Text, true, false, kTag);
}

QString TRS232Manager::StringComNr() const {
  return FComNr > 0 ? QStringLiteral("COM") + QString::number(FComNr) : QStringLiteral("COM-OFF");
}

void TRS232Manager::Close() {
  if (!FPort) return;
  if (FPort->isOpen()) {
    FPort->waitForBytesWritten(kWriteWaitMS);
    FPort->clear();
    FPort->close();
  }
  FPort.reset();
  FDeviceName.clear();
}

void TRS232Manager::SetEnabled(bool Value) {
  if (!OnMainThread("Enabled")) return;
  if (Value == FEnabled) return;
  FEnabled = false;
  Close();
  if (IsVirtualRS232Dev) {
    FEnabled = Value;
    return;
  }
  if (!Value || FComNr <= 0) return;
  const QString name = StringComNr();
  const QString device = RS232_DeviceOfCom(FComNr);
  LogEntry(ManagerName() + QStringLiteral(": Opening ") + name + QStringLiteral("..."), true, false, kTag);
  FPort = std::make_unique<QSerialPort>();
  FPort->setPortName(device);
  if (!FPort->open(QIODevice::ReadWrite)) {
    LogEntry(ManagerName() + QStringLiteral(": ") + device + QStringLiteral(": ") + FPort->errorString(), true, false,
             kTag);
    FPort.reset();
    ShowManagerMessage(QStringLiteral("Could not open ") + name);
    return;
  }
  FPort->setReadBufferSize(kQueueSize);
  FDeviceName = device;
  LogEntry(ManagerName() + QStringLiteral(": Opening ") + name + QStringLiteral("... OK"), true, false, kTag);
  FEnabled = ApplyCommSettings();
  if (!FEnabled) Close();
}

void TRS232Manager::SetComNr(int32_t Value) {
  if (!OnMainThread("ComNr")) return;
  if (Value == FComNr) return;
  const bool was = FEnabled;
  SetEnabled(false);
  FComNr = Value;
  SetEnabled(was);
}

void TRS232Manager::SetBaudRate(int32_t Value) {
  if (!OnMainThread("BaudRate") || Value == FBaudRate) return;
  FBaudRate = Value;
  if (FEnabled) ApplyCommSettings();
}

void TRS232Manager::SetParityTyp(int32_t Value) {
  if (!OnMainThread("ParityTyp")) return;
  if (Value < 0 || Value > 3) Value = 0;
  if (Value == FParityTyp) return;
  FParityTyp = Value;
  if (FEnabled) ApplyCommSettings();
}

void TRS232Manager::SetStopBits(int32_t Value) {
  if (!OnMainThread("StopBits")) return;
  if (Value < 0 || Value > 2) Value = 2;
  if (Value == FStopBits) return;
  FStopBits = Value;
  if (FEnabled) ApplyCommSettings();
}

bool TRS232Manager::ApplyCommSettings() {
  if (!FPort || !FPort->isOpen()) return false;
  FPort->clear();
  static const QSerialPort::Parity kParity[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                QSerialPort::EvenParity, QSerialPort::MarkParity};
  // Code 1 (one and a half) exists only for 5 data bits; with 8 the line takes two.
  if (FStopBits == 1) LogOnce(NoteOneAndHalf, QStringLiteral("one and a half stop bits become two"));
  const QSerialPort::StopBits stop = FStopBits == 0 ? QSerialPort::OneStop : QSerialPort::TwoStop;
  const struct {
    const char* Name;
    bool Ok;
  } steps[] = {
      {"BaudRate", FPort->setBaudRate(FBaudRate)},
      {"DataBits", FPort->setDataBits(QSerialPort::Data8)},
      {"Parity", FPort->setParity(kParity[std::clamp(FParityTyp, 0, 3)])},
      {"StopBits", FPort->setStopBits(stop)},
      {"FlowControl", FPort->setFlowControl(QSerialPort::NoFlowControl)},
  };
  for (const auto& s : steps) {
    if (s.Ok) continue;
    ShowManagerMessage(QStringLiteral("SetCommState failed (") + QLatin1String(s.Name) + QStringLiteral("): ") +
                       FPort->errorString());
    return false;
  }
  // DTR on while open; a device without modem lines (a pseudo-terminal) refuses it, which
  // does not stop the port from working.
  if (!FPort->setDataTerminalReady(true)) {
    LogOnce(NoteNoModemLines, QStringLiteral("the device has no modem lines (DTR, RTS and break are refused)"));
    FPort->clearError();
  }
  LogOnce(NoteRtsToggle, QStringLiteral("RTS toggle has no counterpart here: RTS stays as the driver sets it"));
  return true;
}

void TRS232Manager::Clear() {
  if (!FPort || !FPort->isOpen()) return;
  FPort->clear();
  FComErrors = int32_t(FPort->error());
  FPort->clearError();
}

bool TRS232Manager::TestRXNotEmptyAndClear() {
  if (!OnMainThread("TestRXNotEmptyAndClear") || !FPort || !FPort->isOpen()) return false;
  FPort->waitForReadyRead(0);
  const bool any = FPort->bytesAvailable() > 0;
  FComErrors = int32_t(FPort->error());
  FPort->clearError();
  FPort->clear(QSerialPort::Input);
  FPort->readAll();
  return any;
}

bool TRS232Manager::EscapeComm(uint32_t Func) {
  if (!OnMainThread("EscapeComm") || !FEnabled || IsVirtualRS232Dev || !FPort) return false;
  bool ok = false;
  switch (Func) {
    case 3: ok = FPort->setRequestToSend(true); break;
    case 4: ok = FPort->setRequestToSend(false); break;
    case 5: ok = FPort->setDataTerminalReady(true); break;
    case 6: ok = FPort->setDataTerminalReady(false); break;
    case 8: ok = FPort->setBreakEnabled(true); break;
    case 9: ok = FPort->setBreakEnabled(false); break;
    default: return false;
  }
  if (!ok) {
    LogOnce(NoteNoModemLines, QStringLiteral("the device has no modem lines (DTR, RTS and break are refused)"));
    FPort->clearError();
  }
  return ok;
}

bool TRS232Manager::WaitForWriteFinished() {
  if (!OnMainThread("WaitForWriteFinished") || !FEnabled || IsVirtualRS232Dev || !FPort) return false;
  if (FPort->bytesToWrite() == 0) return true;
  if (FPort->waitForBytesWritten(kWriteWaitMS) || FPort->bytesToWrite() == 0) return true;
  ReportCommError(QStringLiteral("WaitForWriteFinished failed: timeout"));
  return false;
}

bool TRS232Manager::WaitForReadFinished() {
  if (!OnMainThread("WaitForReadFinished") || !FEnabled || IsVirtualRS232Dev || !FPort) return false;
  if (FPort->bytesAvailable() > 0 || FPort->waitForReadyRead(kReadWaitMS)) return true;
  ReportCommError(QStringLiteral("WaitForReadFinished failed: timeout"));
  return false;
}

int32_t TRS232Manager::Write(const void* PData, int32_t DataSize, bool Sync) {
  if (!OnMainThread("Write") || !FEnabled || IsVirtualRS232Dev || DataSize <= 0 || !FPort) return 0;
  const qint64 taken = FPort->write(static_cast<const char*>(PData), DataSize);
  if (taken < 0) {
    ReportCommError(QStringLiteral("Write failed: WriteFile error"));
    return 0;
  }
  if (!Sync) return int32_t(taken);
  // The bytes left the queue when the wait ends: the count written is what was taken.
  while (FPort->bytesToWrite() > 0) {
    if (!FPort->waitForBytesWritten(kWriteWaitMS)) {
      if (FPort->bytesToWrite() == 0) break;
      ReportCommError(QStringLiteral("WaitForWriteFinished failed: timeout"));
      return int32_t(taken - FPort->bytesToWrite());
    }
  }
  return int32_t(taken);
}

int32_t TRS232Manager::Read(void* PData, int32_t BytesToRead, bool Sync) {
  if (!OnMainThread("Read") || !FEnabled || IsVirtualRS232Dev || BytesToRead <= 0 || !FPort) return 0;
  if (FPort->bytesAvailable() < BytesToRead) FPort->waitForReadyRead(0);
  if (Sync) {
    const auto start = std::chrono::steady_clock::now();
    while (FPort->bytesAvailable() < BytesToRead) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      const int left = kReadWaitMS - int(spent.count());
      if (left <= 0 || !FPort->waitForReadyRead(left)) break;
    }
    if (FPort->bytesAvailable() == 0) {
      ReportCommError(QStringLiteral("Sync! Read failed: WaitForSingleObject timeout"));
      return 0;
    }
  }
  const qint64 n = FPort->read(static_cast<char*>(PData), BytesToRead);
  if (n < 0) {
    ReportCommError(QStringLiteral("Read failed: ReadFile error"));
    return 0;
  }
  return int32_t(n);
}

void TRS232Manager::ReportCommError(const QString& Message) {
  if (OnEmergencyStop) OnEmergencyStop(this);
  QString text = Message + QStringLiteral("\r GetLastError = ") + QString::number(FPort ? int(FPort->error()) : 0);
  if (FPort) {
    text += QStringLiteral("\r ") + FPort->errorString() + QStringLiteral("\r ") + QString::number(FPort->bytesToWrite()) +
            QStringLiteral(" / ") + QString::number(FPort->bytesAvailable()) +
            QStringLiteral(" bytes in output / input que.");
    FComErrors = int32_t(FPort->error());
  }
  ShowManagerMessage(text);
}

void TRS232Manager::ShowManagerMessage(const QString& Text) {
  LogEntry(ManagerName() + QStringLiteral(": ") + QString(Text).replace(QLatin1Char('\r'), QLatin1Char(' ')), true,
           false, kTag);
  if (DisplayMessages && !RS232LANClientIdentified())
    TORVDialogWithTimeOut::MessageBox(Text, ManagerName() + QStringLiteral(" error"), MB_OK, 20000);
  Clear();
}
