/*
 * Runs a serial port on a thread of its own while callers on other threads use it through ordinary
 * blocking calls. A public call that needs the port wraps its work in a job; OnPortThread hands
 * the job over and waits until PortThreadLoop has run it, so the port is opened, used and closed
 * by one thread. The line settings sit in atomics and can be set while the port is closed;
 * SetEnabled opens the device and applies them. A failing job leaves box texts and a stop flag
 * behind, which the calling thread acts on after giving up its turn. A virtual manager opens no
 * device.
 */
#include "devices/RS232_Manager.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSerialPort>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace {

const QString kTag = QStringLiteral("Global");
constexpr int kWriteWaitMS = 2000;
constexpr int kReadWaitMS = 1000;   // WaitForReadFinished
constexpr int kSyncReadWaitMS = 2000;  // a synchronous Read
// The limit for Write and Read to get their turn; the other calls wait for it without limit.
constexpr int kPreviousCallWaitMS = 2000;
constexpr int kQueueSize = 2000;

// Bits for LogOnce, combined in FLoggedOnce, so a new note needs the next power of two (8).
enum : int { NoteNoModemLines = 1, NoteOneAndHalf = 2, NoteRtsToggle = 4 };

// The manager whose port thread this is (nullptr on every other thread).
thread_local const TRS232Manager* t_PortOwner = nullptr;

}  // namespace

// COM3 looks up key "COM3" and, without an entry, gives "/dev/ttyS2".
QString RS232_DeviceOfCom(int32_t ComNr) {
  if (ComNr <= 0) return QString();
  const QString key = QStringLiteral("COM") + QString::number(ComNr);
  return GlobalSettings_ReadString(QStringLiteral("RS232_Ports"), key, QStringLiteral("/dev/ttyS") + QString::number(ComNr - 1));
}

TRS232Manager::TRS232Manager(bool AsVirtualRS232Dev) : IsVirtualRS232Dev(AsVirtualRS232Dev) {}

TRS232Manager::~TRS232Manager() {
  if (!FThreadStarted.load()) return;
  // The port has to be closed by a job, on the thread that created it, and before FStop is set: a
  // loop that has ended runs no job, and this call would wait forever.
  OnPortThread([this] { Close(); });
  {
    std::lock_guard lock(FJobMutex);
    FStop = true;
  }
  FJobChanged.notify_all();
  // The loop uses the mutex, the condition variable and FJob until it returns, so the members may
  // not be destroyed earlier.
  FThread->wait();
}

// Body of the port thread: sleeps until a job is handed over, runs it, reports it done. It runs no
// Qt event loop, so bytes move between the device and QSerialPort's buffers during the waitFor...
// calls made by the jobs.
void TRS232Manager::PortThreadLoop() {
  t_PortOwner = this;
  std::unique_lock lock(FJobMutex);
  for (;;) {
    // FJob stays set until the caller wakes up and clears it; the FJobDone test keeps the same job
    // from running twice in between.
    FJobChanged.wait(lock, [this] { return FStop || (FJob && !FJobDone); });
    if (FStop) return;
    const std::function<void()> job = FJob;
    // The job runs unlocked because Close and SetEnabled lock FJobMutex themselves to change
    // FDeviceName, and a std::mutex can't be locked twice by one thread.
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      // A std::exception ends here as a log entry; the job still counts as done, so the waiting
      // caller is released.
      LogEntry(ManagerName() + QStringLiteral(": ") + QString::fromUtf8(e.what()), true, false, kTag);
    }
    lock.lock();
    FJobDone = true;
    FJobChanged.notify_all();
  }
}

// Two locks share the work: FCallMutex lets one caller in at a time and is held for the whole job,
// FJobMutex guards the handover fields and is released while waiting. Jobs may capture the
// caller's locals by reference, since the function returns either after the job has ended or
// without having started it.
bool TRS232Manager::OnPortThread(const std::function<void()>& Job, int WaitMS) {
  // Nested calls, such as SetEnabled inside SetComNr's job or Clear inside ShowManagerMessage,
  // must run directly: the port thread would otherwise wait for itself.
  if (t_PortOwner == this) {
    Job();  // from within a call: its own port work
    return true;
  }
  std::unique_lock call(FCallMutex, std::defer_lock);
  if (WaitMS < 0)
    call.lock();
  else if (!call.try_lock_for(std::chrono::milliseconds(WaitMS)))
    return false;
  QStringList boxes;
  bool stop = false;
  {
    std::unique_lock lock(FJobMutex);
    if (!FThread) {
      FThread.reset(QThread::create([this] { PortThreadLoop(); }));
      FThread->setObjectName(ManagerName());
      FThread->start();
      FThreadStarted = true;
    }
    // Leftovers of an earlier job must go before the new one starts, so that a caller gets just
    // the boxes and the stop of its own job.
    FBoxes.clear();
    FStopAsked = false;
    FJob = Job;
    FJobDone = false;
    // Both sides wait on this one condition variable with different predicates, hence notify_all.
    FJobChanged.notify_all();
    FJobChanged.wait(lock, [this] { return FJobDone; });
    FJob = nullptr;
    boxes.swap(FBoxes);
    stop = FStopAsked;
  }
  // Released before the handler and the boxes run: FCallMutex is not recursive, so a call to the
  // manager from there would block on it.
  call.unlock();
  // The handler and the boxes may call the manager again.
  if (stop && OnEmergencyStop) OnEmergencyStop(this);
  for (const QString& text : boxes) {
    const QString title = ManagerName() + QStringLiteral(" error");
    // Message boxes belong to the GUI thread. A caller on another thread queues the box there and
    // goes on without waiting for it; text and title are captured by value because they outlive
    // this loop.
    if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr && app->thread() != QThread::currentThread())
      QMetaObject::invokeMethod(app, [text, title] { TORVDialogWithTimeOut::MessageBox(text, title, MB_OK, 20000); },
                                Qt::QueuedConnection);
    else
      TORVDialogWithTimeOut::MessageBox(text, title, MB_OK, 20000);
  }
  return true;
}

// With FLoggedOnce at 4, bit 1 is logged and makes it 5; a second call with bit 1 then returns at
// once. Runs on the port thread, which is why the plain int needs no lock.
void TRS232Manager::LogOnce(int Bit, const QString& Text) {
  if ((FLoggedOnce & Bit) != 0) return;
  FLoggedOnce |= Bit;
  LogEntry(ManagerName() + QStringLiteral(": ") + Text, true, false, kTag);
}

QString TRS232Manager::StringComNr() const {
  const int32_t nr = FComNr.load();
  return nr > 0 ? QStringLiteral("COM") + QString::number(nr) : QStringLiteral("COM-OFF");
}

// Locked because the port thread changes the string while other threads may read it.
QString TRS232Manager::DeviceName() const {
  std::lock_guard lock(FJobMutex);
  return FDeviceName;
}

// Port thread only. Pending output gets up to 2000 ms to leave before clear() discards what
// remains. FEnabled is left alone, so callers set it themselves.
void TRS232Manager::Close() {
  if (!FPort) return;
  if (FPort->isOpen()) {
    if (FPort->bytesToWrite() > 0) FPort->waitForBytesWritten(kWriteWaitMS);
    FPort->clear();
    FPort->close();
  }
  FPort.reset();
  std::lock_guard lock(FJobMutex);
  FDeviceName.clear();
}

void TRS232Manager::SetEnabled(bool Value) {
  if (Value == FEnabled.load()) return;
  if (IsVirtualRS232Dev) {
    FEnabled = Value;  // never a port
    return;
  }
  if (!Value && !FThreadStarted.load()) {
    FEnabled = false;
    return;
  }
  // The state is tested again inside the job, since another caller may have switched the port
  // while this one waited for its turn.
  OnPortThread([this, Value] {
    if (Value == FEnabled.load()) return;
    FEnabled = false;
    Close();
    if (IsVirtualRS232Dev) {
      FEnabled = Value;
      return;
    }
    // Enabling with no COM number leaves the manager disabled, without a message.
    if (!Value || FComNr.load() <= 0) return;
    const QString name = StringComNr();
    const QString device = RS232_DeviceOfCom(FComNr.load());
    LogEntry(ManagerName() + QStringLiteral(": Opening ") + name + QStringLiteral("..."), true, false, kTag);
    FPort = std::make_unique<QSerialPort>();
    FPort->setPortName(device);
    if (!FPort->open(QIODevice::ReadWrite)) {
      LogEntry(ManagerName() + QStringLiteral(": ") + device + QStringLiteral(": ") + FPort->errorString(), true,
               false, kTag);
      FPort.reset();
      ShowManagerMessage(QStringLiteral("Could not open ") + name);
      return;
    }
    // Caps QSerialPort's own read buffer at 2000 bytes; without this call it is unlimited.
    FPort->setReadBufferSize(kQueueSize);
    {
      std::lock_guard lock(FJobMutex);
      FDeviceName = device;
    }
    LogEntry(ManagerName() + QStringLiteral(": Opening ") + name + QStringLiteral("... OK"), true, false, kTag);
    // Enabled becomes true only once the line settings are accepted; if they are refused, the port
    // is closed again.
    FEnabled = ApplyCommSettings();
    if (!FEnabled) Close();
  });
}

// Changing the number of an open port closes the old device, stores the number and opens the new
// one in a single job, so no other call gets in between. If the new device fails to open, the
// manager stays disabled with the new number.
void TRS232Manager::SetComNr(int32_t Value) {
  if (Value == FComNr.load()) return;
  const auto move = [this, Value] {
    const bool was = FEnabled.load();
    SetEnabled(false);
    FComNr = Value;
    SetEnabled(was);
  };
  if (IsVirtualRS232Dev || (!FThreadStarted.load() && !FEnabled.load())) {
    FComNr = Value;  // nothing open: no port work
    return;
  }
  OnPortThread(move);
}

void TRS232Manager::SetBaudRate(int32_t Value) {
  if (Value == FBaudRate.load()) return;
  // Stored even while disabled; the next opening applies it through ApplyCommSettings.
  FBaudRate = Value;
  if (FEnabled.load()) OnPortThread([this] { ApplyCommSettings(); });
}

void TRS232Manager::SetParityTyp(int32_t Value) {
  // Out-of-range codes fall back to no parity: 7 becomes 0. This comes before the comparison, so 7
  // changes nothing when 0 is already set.
  if (Value < 0 || Value > 3) Value = 0;
  if (Value == FParityTyp.load()) return;
  FParityTyp = Value;
  if (FEnabled.load()) OnPortThread([this] { ApplyCommSettings(); });
}

void TRS232Manager::SetStopBits(int32_t Value) {
  if (Value < 0 || Value > 2) Value = 2;
  if (Value == FStopBits.load()) return;
  FStopBits = Value;
  if (FEnabled.load()) OnPortThread([this] { ApplyCommSettings(); });
}

bool TRS232Manager::ApplyCommSettings() {
  if (!FPort || !FPort->isOpen()) return false;
  FPort->clear();
  static const QSerialPort::Parity kParity[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                QSerialPort::EvenParity, QSerialPort::MarkParity};
  // Code 1 (one and a half) exists only for 5 data bits; with 8 the line takes two.
  const int32_t stopCode = FStopBits.load();
  if (stopCode == 1) LogOnce(NoteOneAndHalf, QStringLiteral("one and a half stop bits become two"));
  const QSerialPort::StopBits stop = stopCode == 0 ? QSerialPort::OneStop : QSerialPort::TwoStop;
  const struct {
    const char* Name;
    bool Ok;
  } steps[] = {
      {"BaudRate", FPort->setBaudRate(FBaudRate.load())},
      {"DataBits", FPort->setDataBits(QSerialPort::Data8)},
      {"Parity", FPort->setParity(kParity[std::clamp(FParityTyp.load(), 0, 3)])},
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
    // Resets the refusal, so that it doesn't turn up later in ComErrors as if it were a transfer
    // error.
    FPort->clearError();
  }
  LogOnce(NoteRtsToggle, QStringLiteral("RTS toggle has no counterpart here: RTS stays as the driver sets it"));
  return true;
}

void TRS232Manager::Clear() {
  if (!FThreadStarted.load()) return;  // never opened
  OnPortThread([this] {
    if (!FPort || !FPort->isOpen()) return;
    FPort->clear();
    // Has to be read before clearError(), which resets it to 0.
    FComErrors = int32_t(FPort->error());
    FPort->clearError();
  });
}

bool TRS232Manager::TestRXNotEmptyAndClear() {
  if (!FThreadStarted.load()) return false;
  bool any = false;
  OnPortThread([this, &any] {
    if (!FPort || !FPort->isOpen()) return;
    // A zero wait fetches bytes that have already arrived at the device; bytesAvailable() alone
    // would count only those read earlier.
    FPort->waitForReadyRead(0);
    any = FPort->bytesAvailable() > 0;
    FComErrors = int32_t(FPort->error());
    FPort->clearError();
    FPort->clear(QSerialPort::Input);
    FPort->readAll();
  });
  return any;
}

bool TRS232Manager::EscapeComm(uint32_t Func) {
  if (!FEnabled.load() || IsVirtualRS232Dev) return false;
  bool ok = false;
  OnPortThread([this, Func, &ok] {
    if (!FPort) return;
    switch (Func) {
      case 3: ok = FPort->setRequestToSend(true); break;
      case 4: ok = FPort->setRequestToSend(false); break;
      case 5: ok = FPort->setDataTerminalReady(true); break;
      case 6: ok = FPort->setDataTerminalReady(false); break;
      case 8: ok = FPort->setBreakEnabled(true); break;
      case 9: ok = FPort->setBreakEnabled(false); break;
      // An unknown code returns false without a log entry.
      default: return;
    }
    if (!ok) {
      LogOnce(NoteNoModemLines, QStringLiteral("the device has no modem lines (DTR, RTS and break are refused)"));
      FPort->clearError();
    }
  });
  return ok;
}

bool TRS232Manager::WaitForWriteFinished() {
  if (!FEnabled.load() || IsVirtualRS232Dev) return false;
  bool ok = false;
  OnPortThread([this, &ok] {
    if (!FPort) return;
    // The first test is needed because waitForBytesWritten() returns false when there is nothing
    // to write.
    if (FPort->bytesToWrite() == 0 || FPort->waitForBytesWritten(kWriteWaitMS) || FPort->bytesToWrite() == 0) {
      ok = true;
      return;
    }
    ReportCommError(QStringLiteral("WaitForWriteFinished failed: timeout"));
  });
  return ok;
}

bool TRS232Manager::WaitForReadFinished() {
  if (!FEnabled.load() || IsVirtualRS232Dev) return false;
  bool ok = false;
  OnPortThread([this, &ok] {
    if (!FPort) return;
    if (FPort->bytesAvailable() > 0 || FPort->waitForReadyRead(kReadWaitMS)) {
      ok = true;
      return;
    }
    ReportCommError(QStringLiteral("WaitForReadFinished failed: timeout"));
  });
  return ok;
}

int32_t TRS232Manager::Write(const void* PData, int32_t DataSize, bool Sync) {
  if (!FEnabled.load() || IsVirtualRS232Dev || DataSize <= 0 || PData == nullptr) return 0;
  int32_t written = 0;
  // False means the job never ran, so nothing was written and the result stays 0.
  const bool taken = OnPortThread(
      [&] {
        if (!FPort) return;
        const qint64 n = FPort->write(static_cast<const char*>(PData), DataSize);
        if (n < 0) {
          ReportCommError(QStringLiteral("Write failed: WriteFile error"));
          return;
        }
        written = int32_t(n);
        // Without Sync the count says what QSerialPort took into its buffer, not what has left the
        // device.
        if (!Sync) return;
        // The bytes left the queue when the wait ends: the count written is what was taken.
        while (FPort->bytesToWrite() > 0) {
          if (!FPort->waitForBytesWritten(kWriteWaitMS)) {
            if (FPort->bytesToWrite() == 0) break;
            ReportCommError(QStringLiteral("WaitForWriteFinished failed: timeout"));
            written = int32_t(n - FPort->bytesToWrite());
            return;
          }
        }
      },
      kPreviousCallWaitMS);
  if (!taken) {
    // The call before this one still holds the port: no purge, it is busy.
    LogEntry(ManagerName() + QStringLiteral(": Write failed: WaitForSingleObject timeout"), true, false, kTag);
    if (OnEmergencyStop) OnEmergencyStop(this);
  }
  return written;
}

int32_t TRS232Manager::Read(void* PData, int32_t BytesToRead, bool Sync) {
  if (!FEnabled.load() || IsVirtualRS232Dev || BytesToRead <= 0 || PData == nullptr) return 0;
  int32_t got = 0;
  const bool taken = OnPortThread(
      [&] {
        if (!FPort) return;
        // Picks up what has already arrived. Without Sync that is all Read does, so 0 bytes is
        // then a normal result and not an error.
        if (FPort->bytesAvailable() < BytesToRead) FPort->waitForReadyRead(0);
        if (Sync) {
          const auto start = std::chrono::steady_clock::now();
          while (FPort->bytesAvailable() < BytesToRead) {
            const auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            // The 2000 ms cover the whole read, not each arrival: if the first bytes come after
            // 1500 ms, 500 ms are left for the rest.
            const int left = kSyncReadWaitMS - int(spent.count());
            if (left <= 0 || !FPort->waitForReadyRead(left)) break;
          }
          // Only a read that got nothing is reported; a partial one returns the bytes that came.
          if (FPort->bytesAvailable() == 0) {
            ReportCommError(QStringLiteral("Sync! Read failed: WaitForSingleObject timeout"));
            return;
          }
        }
        const qint64 n = FPort->read(static_cast<char*>(PData), BytesToRead);
        if (n < 0) {
          ReportCommError(QStringLiteral("Read failed: ReadFile error"));
          return;
        }
        got = int32_t(n);
      },
      kPreviousCallWaitMS);
  if (!taken) {
    LogEntry(ManagerName() + QStringLiteral(": Read failed: WaitForSingleObject timeout"), true, false, kTag);
    if (OnEmergencyStop) OnEmergencyStop(this);
  }
  return got;
}

// On the port's thread: the stop and the box follow in the caller's.
void TRS232Manager::ReportCommError(const QString& Message) {
  FStopAsked = true;
  // The text is put together before ShowManagerMessage, whose Clear empties both queues and resets
  // the error; afterwards the numbers would be lost.
  QString text = Message + QStringLiteral("\r GetLastError = ") + QString::number(FPort ? int(FPort->error()) : 0);
  if (FPort) {
    text += QStringLiteral("\r ") + FPort->errorString() + QStringLiteral("\r ") + QString::number(FPort->bytesToWrite()) +
            QStringLiteral(" / ") + QString::number(FPort->bytesAvailable()) +
            QStringLiteral(" bytes in output / input que.");
    FComErrors = int32_t(FPort->error());
  }
  ShowManagerMessage(text);
}

// On the port's thread.
void TRS232Manager::ShowManagerMessage(const QString& Text) {
  // Logged even when boxes are off; the CRs that break the lines of the box become spaces to keep
  // the entry on one line.
  LogEntry(ManagerName() + QStringLiteral(": ") + QString(Text).replace(QLatin1Char('\r'), QLatin1Char(' ')), true,
           false, kTag);
  if (DisplayMessages && !RS232LANClientIdentified()) FBoxes << Text;
  Clear();
}
