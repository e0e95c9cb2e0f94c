#pragma once
// TRS232Manager: one serial port ("COM" + n) with the program's line settings: 8 data bits,
// BaudRate (9600), ParityTyp (0 none, 1 odd, 2 even, 3 mark), StopBits (0 one, 1 one and a
// half, 2 two; default 2). COM n names the device of key "COM" + n in section "RS232_Ports"
// (default "/dev/ttyS" + (n - 1)). Writes wait at most 2000 ms, reads 1000 ms. Failures are shown
// in a timed box (unless DisplayMessages is off or the LAN client is identified) and always purge
// the queues. Main thread only: QSerialPort lives there; a call from another thread is refused
// and logged. No part of the program sends on a port yet; Write and Read stand ready.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QSerialPort;

// The device behind "COM" + ComNr; empty for 0 or less.
QString RS232_DeviceOfCom(int32_t ComNr);

// The LAN client window's IsIdentified: an identified client shows no boxes. nullptr: not
// identified (no LAN client).
using TRS232LANClientIdentifiedHook = bool (*)();
void SetRS232LANClientIdentifiedHook(TRS232LANClientIdentifiedHook Hook);
bool RS232LANClientIdentified();

class TRS232Manager {
 public:
  explicit TRS232Manager(bool AsVirtualRS232Dev = false);
  ~TRS232Manager();
  TRS232Manager(const TRS232Manager&) = delete;
  TRS232Manager& operator=(const TRS232Manager&) = delete;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int32_t ComNr() const { return FComNr; }
  void SetComNr(int32_t Value);
  int32_t BaudRate() const { return FBaudRate; }
  void SetBaudRate(int32_t Value);
  int32_t ParityTyp() const { return FParityTyp; }
  void SetParityTyp(int32_t Value);
  int32_t StopBits() const { return FStopBits; }
  void SetStopBits(int32_t Value);
  bool IsVirtual() const { return IsVirtualRS232Dev; }

  // Bytes written (Sync: after the wait for them to leave); 0 when disabled, virtual or failed.
  int32_t Write(const void* PData, int32_t DataSize, bool Sync);
  // Bytes read into PData; with Sync waits (at most 1000 ms) for BytesToRead of them.
  int32_t Read(void* PData, int32_t BytesToRead, bool Sync);
  bool WaitForWriteFinished();
  bool WaitForReadFinished();
  // Func: SETDTR 5, CLRDTR 6, SETRTS 3, CLRRTS 4, SETBREAK 8, CLRBREAK 9.
  bool EscapeComm(uint32_t Func);
  bool TestRXNotEmptyAndClear();
  void Clear();

  QString StringComNr() const;
  QString ManagerName() const { return StringComNr() + QStringLiteral("-manager"); }
  // The device opened now (tests read its line settings); empty while closed.
  QString DeviceName() const { return FDeviceName; }
  // The port's last error as QSerialPort reports it (0 none).
  int32_t ComErrors() const { return FComErrors; }

  std::function<void(TRS232Manager*)> OnEmergencyStop;
  bool DisplayMessages = true;

 private:
  bool OnMainThread(const char* What) const;
  void Close();
  bool ApplyCommSettings();
  void ReportCommError(const QString& Message);
  void ShowManagerMessage(const QString& Text);
  void LogOnce(int Bit, const QString& Text);

  bool FEnabled = false;
  int32_t FComNr = 0;
  int32_t FBaudRate = 9600;
  int32_t FParityTyp = 0;
  int32_t FStopBits = 2;
  int32_t FComErrors = 0;
  bool IsVirtualRS232Dev = false;
  std::unique_ptr<QSerialPort> FPort;
  QString FDeviceName;
  int FLoggedOnce = 0;  // bits of the "logged once" notes
};
