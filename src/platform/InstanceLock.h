#pragma once
// Named mutex and named manual-reset event shared by the program's instances of one user.
// Both live as files in one private folder (owner-only, 0700) under $XDG_RUNTIME_DIR, or
// under $HOME/.cache when that is unset: the mutex is a QLockFile, the event a flag file whose
// creation wakes waiters through inotify. A folder that is not the user's own, or that others
// may write to, is refused: every operation then fails and says so through the log hook.

#include <QString>

#include <cstdint>
#include <memory>

// Waits given as milliseconds; a negative value waits without limit.
inline constexpr int64_t InstanceLockInfinite = -1;

// Where refusals and failures of this layer are reported; the core installs the log.
// nullptr: reported through qWarning.
using TInstanceLockLogHook = void (*)(const QString& Text);
void SetInstanceLockLogHook(TInstanceLockLogHook hook);

// The private folder (without a trailing '/'), created when missing; empty when it is
// refused or cannot be made, with the reason in *Error.
QString InstanceLockFolder(QString* Error = nullptr);

struct TNamedMutexState;

// A mutex between processes, recursive for the thread that holds it (as the system's named
// mutexes are). All objects of one name in a process share one state. A holder that ends
// without unlocking leaves a stale lock file, which the next TryLock takes over.
class TNamedMutex {
 public:
  explicit TNamedMutex(const QString& Name);
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;

  // False when the folder was refused.
  bool IsValid() const { return static_cast<bool>(FState); }
  QString Name() const { return FName; }

  // True when the calling thread holds the mutex within TimeoutMSec (again, when it already
  // holds it: every success needs one Unlock).
  bool TryLock(int64_t TimeoutMSec);
  // False when the calling thread does not hold it.
  bool Unlock();
  bool IsLockedByOtherProcess() const;

 private:
  QString FName;
  std::shared_ptr<TNamedMutexState> FState;
};

// Holds a TNamedMutex for a scope when TryLock succeeded.
class TNamedMutexLocker {
 public:
  TNamedMutexLocker(TNamedMutex& Mutex, int64_t TimeoutMSec)
      : FMutex(Mutex), FLocked(Mutex.TryLock(TimeoutMSec)) {}
  ~TNamedMutexLocker() {
    if (FLocked) FMutex.Unlock();
  }
  TNamedMutexLocker(const TNamedMutexLocker&) = delete;
  TNamedMutexLocker& operator=(const TNamedMutexLocker&) = delete;
  bool Locked() const { return FLocked; }

 private:
  TNamedMutex& FMutex;
  bool FLocked;
};

// A manual-reset event between processes: it stays set until Reset. Opening one that
// exists keeps its state.
class TNamedEvent {
 public:
  explicit TNamedEvent(const QString& Name, bool InitialState = false);
  TNamedEvent(const TNamedEvent&) = delete;
  TNamedEvent& operator=(const TNamedEvent&) = delete;

  bool IsValid() const { return !FFlagFile.isEmpty(); }
  QString Name() const { return FName; }

  bool Set();
  bool Reset();
  bool IsSet() const;
  // True as soon as the event is set, false when TimeoutMSec pass first.
  bool Wait(int64_t TimeoutMSec) const;

 private:
  QString FName;
  QString FFolder;
  QString FFlagFile;
};
