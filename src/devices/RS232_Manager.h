#pragma once
// TRS232Manager: one serial port ("COM" + n) with the program's line settings: 8 data bits,
// BaudRate (9600), ParityTyp (0 none, 1 odd, 2 even, 3 mark), StopBits (0 one, 1 one and a
// half, 2 two; default 2). COM n names the device of key "COM" + n in section "RS232_Ports"
// (default "/dev/ttyS" + (n - 1)). Writes wait at most 2000 ms, reads 1000 ms. Failures are shown
// in a timed box (unless DisplayMessages is off or the LAN client is identified) and always purge
// the queues. Any thread may call: the open port lives on a thread of its own, a call hands its
// work over and waits for the answer (a write or read first waits at most 2000 ms for the one
// before it); boxes and the emergency stop come in the caller's thread. No part of the program
// sends on a port yet; Write and Read stand ready.

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QSerialPort;
class QThread;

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
  QString DeviceName() const;
  // The port's last error as QSerialPort reports it (0 none).
  int32_t ComErrors() const { return FComErrors; }

  std::function<void(TRS232Manager*)> OnEmergencyStop;
  bool DisplayMessages = true;

 private:
  // Runs Job on the port's thread (started on first need) and waits for it; a call from that
  // thread itself runs at once. With WaitMS >= 0 the caller waits at most that long for the call
  // before it; false when it did not come (Job not run). Then the boxes and the stop it asked for.
  bool OnPortThread(const std::function<void()>& Job, int WaitMS = -1);
  void PortThreadLoop();
  void Close();
  bool ApplyCommSettings();
  void ReportCommError(const QString& Message);
  void ShowManagerMessage(const QString& Text);
  void LogOnce(int Bit, const QString& Text);

  std::atomic<bool> FEnabled{false};
  std::atomic<int32_t> FComNr{0};
  std::atomic<int32_t> FBaudRate{9600};
  std::atomic<int32_t> FParityTyp{0};
  std::atomic<int32_t> FStopBits{2};
  std::atomic<int32_t> FComErrors{0};
  bool IsVirtualRS232Dev = false;
  std::unique_ptr<QSerialPort> FPort;  // created, used and freed on the port's thread
  QString FDeviceName;                 // under FJobMutex
  int FLoggedOnce = 0;                 // bits of the "logged once" notes; port thread

  std::timed_mutex FCallMutex;  // one call at a time, in the order they come
  mutable std::mutex FJobMutex;
  std::condition_variable FJobChanged;
  std::function<void()> FJob;  // the call being handed over
  bool FJobDone = false;
  bool FStop = false;
  std::unique_ptr<QThread> FThread;  // a QThread: the port's notifiers need Qt's thread data
  std::atomic<bool> FThreadStarted{false};
  // Asked for by the job, done in the caller's thread once it ends.
  QStringList FBoxes;
  bool FStopAsked = false;
};
