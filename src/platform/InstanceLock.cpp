#include "platform/InstanceLock.h"
#include "platform/HookSlot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

THookSlot<TInstanceLockLogHook> g_LogHook{"InstanceLockLogHook"};

void Report(const QString& text) {
  if (TInstanceLockLogHook hook = g_LogHook.Installed()) {
    hook(text);
  } else {
    qWarning("%s", qUtf8Printable(text));
  }
}

// Names become file names: anything but letters, digits, '.', '_' and '-' turns into '_', so
// a name can never leave the folder.
QString FileNameOfObject(const QString& name) {
  QString out = name;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                    u == '.' || u == '_' || u == '-';
    if (!ok) c = QLatin1Char('_');
  }
  if (out.startsWith(QLatin1Char('.'))) out[0] = QLatin1Char('_');
  return out;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline; -1 for no limit, 0 once it has passed.
int RemainingMSec(bool unlimited, Clock::time_point deadline) {
  if (unlimited) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

Clock::time_point DeadlineOf(int64_t timeoutMSec) {
  // Far enough for any wait a caller can mean, without overflowing the clock.
  const int64_t capped = timeoutMSec > int64_t(1) << 40 ? int64_t(1) << 40 : timeoutMSec;
  return Clock::now() + std::chrono::milliseconds(capped < 0 ? 0 : capped);
}

// Wakes a waiter when an entry of the folder is created, changed or removed. The watch is
// set up before the caller's first look, so a change in between is never missed.
class TFolderWatch {
 public:
  explicit TFolderWatch(const QString& folder) {
    FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const QByteArray native = QFile::encodeName(folder);
    const uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM;
    if (FFd >= 0 && ::inotify_add_watch(FFd, native.constData(), mask) < 0) {
      ::close(FFd);
      FFd = -1;
    }
    if (FFd < 0) {
      static std::atomic<bool> reported{false};
      if (!reported.exchange(true)) {
        Report(QStringLiteral("Instance lock folder [") + folder + QStringLiteral("]: no file watch (") +
               QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("), looking every 10 ms"));
      }
    }
  }
  ~TFolderWatch() {
    if (FFd >= 0) ::close(FFd);
  }
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

  // Returns after a change or after at most MSec (-1: no limit).
  void WaitForChange(int MSec) {
    if (FFd < 0) {
      // Without inotify (watch limit reached) the caller looks again every 10 ms.
      const int step = MSec < 0 || MSec > 10 ? 10 : MSec;
      const timespec pause{0, long(step) * 1'000'000L};
      ::clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
      return;
    }
    pollfd p{FFd, POLLIN, 0};
    if (::poll(&p, 1, MSec) > 0) {
      alignas(inotify_event) char buffer[4096];
      while (::read(FFd, buffer, sizeof buffer) > 0) {
      }
    }
  }

 private:
  int FFd = -1;
};

}  // namespace

void SetInstanceLockLogHook(TInstanceLockLogHook hook) { g_LogHook.Set(hook); }

QString InstanceLockFolder(QString* Error) {
  auto refuse = [Error](const QString& why) {
    if (Error) *Error = why;
    Report(why);
    return QString();
  };
  QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (base.isEmpty()) {
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QDir::homePath();
    base = home + QStringLiteral("/.cache");
    QDir().mkpath(base);
  }
  while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QString folder = base + QStringLiteral("/lumaVISO");
  const QByteArray native = QFile::encodeName(folder);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    return refuse(QStringLiteral("Instance lock folder [") + folder + QStringLiteral("] could not be created: ") +
                  QString::fromLocal8Bit(std::strerror(errno)));
  }
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) {
    return refuse(QStringLiteral("Instance lock folder [") + folder + QStringLiteral("] cannot be read: ") +
                  QString::fromLocal8Bit(std::strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) {
    return refuse(QStringLiteral("Instance lock folder [") + folder + QStringLiteral("] refused: not a folder"));
  }
  if (st.st_uid != ::geteuid()) {
    return refuse(QStringLiteral("Instance lock folder [") + folder +
                  QStringLiteral("] refused: not owned by the user"));
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return refuse(QStringLiteral("Instance lock folder [") + folder +
                  QStringLiteral("] refused: others may write to it"));
  }
  if (Error) Error->clear();
  return folder;
}

// ---- named mutex ----

struct TNamedMutexState {
  explicit TNamedMutexState(const QString& path) : LockPath(path), File(path) { File.setStaleLockTime(0); }
  const QString LockPath;
  std::mutex M;
  std::condition_variable CV;
  std::thread::id Owner;  // set from the start of the file lock until the last Unlock
  int Depth = 0;
  // staleLockTime 0: a lock is stale only when its process has ended, never by its age,
  // because the single-instance mutex is held for a whole run.
  QLockFile File;
};

namespace {

std::mutex g_StatesLock;
std::map<QString, std::weak_ptr<TNamedMutexState>> g_States;

std::shared_ptr<TNamedMutexState> StateFor(const QString& lockPath) {
  std::scoped_lock lock(g_StatesLock);
  std::weak_ptr<TNamedMutexState>& slot = g_States[lockPath];
  std::shared_ptr<TNamedMutexState> state = slot.lock();
  if (!state) {
    state = std::make_shared<TNamedMutexState>(lockPath);
    slot = state;
  }
  return state;
}

// QLockFile's own wait sleeps up to seconds between tries; here a release (the lock file's
// removal) wakes the waiter at once. The wake-ups are capped at 500 ms so that the lock of a
// holder that ended without unlocking is found stale and taken over.
// The watch is made only when the first try fails: closing one costs the kernel tens of ms.
bool TryLockFile(TNamedMutexState& s, bool unlimited, Clock::time_point deadline) {
  if (s.File.tryLock(0)) return true;
  if (s.File.error() != QLockFile::LockFailedError) return false;
  TFolderWatch watch(QFileInfo(s.LockPath).absolutePath());
  for (;;) {
    if (s.File.tryLock(0)) return true;
    if (s.File.error() != QLockFile::LockFailedError) return false;
    const int left = RemainingMSec(unlimited, deadline);
    if (left == 0) return false;
    watch.WaitForChange(left < 0 || left > 500 ? 500 : left);
  }
}

}  // namespace

TNamedMutex::TNamedMutex(const QString& Name) : FName(Name) {
  if (Name.isEmpty()) {
    Report(QStringLiteral("Named mutex without a name refused"));
    return;
  }
  const QString folder = InstanceLockFolder();
  if (folder.isEmpty()) return;
  FState = StateFor(folder + QLatin1Char('/') + FileNameOfObject(Name) + QStringLiteral(".lock"));
}

TNamedMutex::~TNamedMutex() = default;

bool TNamedMutex::TryLock(int64_t TimeoutMSec) {
  if (!FState) return false;
  TNamedMutexState& s = *FState;
  const std::thread::id me = std::this_thread::get_id();
  const bool unlimited = TimeoutMSec < 0;
  const Clock::time_point deadline = DeadlineOf(TimeoutMSec);
  std::unique_lock<std::mutex> lock(s.M);
  if (s.Owner == me) {
    ++s.Depth;
    return true;
  }
  const auto isFree = [&s] { return s.Owner == std::thread::id(); };
  if (unlimited) {
    s.CV.wait(lock, isFree);
  } else if (!s.CV.wait_until(lock, deadline, isFree)) {
    return false;
  }
  s.Owner = me;  // keeps the other threads of this process out while the file lock is taken
  lock.unlock();
  const bool locked = TryLockFile(s, unlimited, deadline);
  const QLockFile::LockError error = s.File.error();
  lock.lock();
  if (!locked) {
    s.Owner = std::thread::id();
    s.CV.notify_all();
    lock.unlock();
    if (error != QLockFile::LockFailedError) {
      Report(QStringLiteral("Named mutex [") + FName + QStringLiteral("] could not be taken (lock file error ") +
             QString::number(int(error)) + QStringLiteral(")"));
    }
    return false;
  }
  s.Depth = 1;
  return true;
}

bool TNamedMutex::Unlock() {
  if (!FState) return false;
  TNamedMutexState& s = *FState;
  std::scoped_lock lock(s.M);
  if (s.Owner != std::this_thread::get_id() || s.Depth <= 0) return false;
  if (--s.Depth == 0) {
    s.File.unlock();
    s.Owner = std::thread::id();
    s.CV.notify_all();
  }
  return true;
}

bool TNamedMutex::IsLockedByOtherProcess() const {
  if (!FState) return false;
  {
    std::scoped_lock lock(FState->M);
    if (FState->Depth > 0) return false;  // held here
  }
  QLockFile probe(FState->LockPath);
  probe.setStaleLockTime(0);
  if (probe.tryLock(0)) {
    probe.unlock();
    return false;
  }
  qint64 pid = 0;
  QString host;
  QString app;
  if (!probe.getLockInfo(&pid, &host, &app)) return false;
  return pid != QCoreApplication::applicationPid();
}

// ---- named event ----

TNamedEvent::TNamedEvent(const QString& Name, bool InitialState) : FName(Name) {
  if (Name.isEmpty()) {
    Report(QStringLiteral("Named event without a name refused"));
    return;
  }
  FFolder = InstanceLockFolder();
  if (FFolder.isEmpty()) return;
  FFlagFile = FFolder + QLatin1Char('/') + FileNameOfObject(Name) + QStringLiteral(".event");
  if (InitialState) Set();
}

bool TNamedEvent::Set() {
  if (!IsValid()) return false;
  const QByteArray path = QFile::encodeName(FFlagFile);
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    Report(QStringLiteral("Named event [") + FName + QStringLiteral("] could not be set: ") +
           QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  ::close(fd);
  return true;
}

bool TNamedEvent::Reset() {
  if (!IsValid()) return false;
  const QByteArray path = QFile::encodeName(FFlagFile);
  if (::unlink(path.constData()) != 0 && errno != ENOENT) {
    Report(QStringLiteral("Named event [") + FName + QStringLiteral("] could not be reset: ") +
           QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  return true;
}

bool TNamedEvent::IsSet() const {
  if (!IsValid()) return false;
  const QByteArray path = QFile::encodeName(FFlagFile);
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool TNamedEvent::Wait(int64_t TimeoutMSec) const {
  if (!IsValid()) return false;
  const bool unlimited = TimeoutMSec < 0;
  const Clock::time_point deadline = DeadlineOf(TimeoutMSec);
  TFolderWatch watch(FFolder);
  for (;;) {
    if (IsSet()) return true;
    const int left = RemainingMSec(unlimited, deadline);
    if (left == 0) return false;
    watch.WaitForChange(left);
  }
}
