#pragma once
// The one process-wide block thread of a kind of SDL block device (the wave player's refill
// thread, the recorder's data thread) with SDL's device list of that direction, made on first use.
//
// SDL's callback only marks work (an atomic store: no lock, no system call); the thread looks
// every 2 ms while one of its owners runs and otherwise sleeps until Wake() from the main thread.
// Blocks are 50 ms or longer, so the poll costs the device nothing.
//
// TOwner provides:
//   static constexpr const char* kBlockThreadName;   // the system keeps 15 characters
//   static constexpr bool kBlockThreadCapture;       // which SDL device list
//   static constexpr const char* kBlockThreadNoAudio; // log text when SDL has no audio
//   void HandleBlocks();           // block thread: hands finished blocks on
//   bool BlocksRunning() const;    // any thread: whether blocks may arrive

#include "playback/MainWindowLog.h"

#include <QString>
#include <QStringList>

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

template <class TOwner>
class TWaveBlockThread {
 public:
  static TWaveBlockThread& Instance() {
    static TWaveBlockThread t;
    return t;
  }
  TWaveBlockThread(const TWaveBlockThread&) = delete;
  TWaveBlockThread& operator=(const TWaveBlockThread&) = delete;

  void Add(TOwner* Owner) {
    std::scoped_lock lock(FLock);
    FOwners.push_back(Owner);
  }
  // After this returns the thread no longer calls the owner.
  void Remove(TOwner* Owner) {
    std::scoped_lock lock(FLock);
    FOwners.erase(std::remove(FOwners.begin(), FOwners.end(), Owner), FOwners.end());
  }
  // SDL's callback: no lock, no system call.
  void MarkPending() { FPending.store(true, std::memory_order_release); }
  // Main thread, when an owner starts: ends the idle sleep at once.
  void Wake() {
    {
      std::scoped_lock lock(FWaitLock);
      FPending.store(true);
    }
    FWake.notify_one();
  }
  QStringList Devices() const { return FDevices; }
  bool AudioReady() const { return FAudioReady; }

 private:
  static constexpr std::chrono::milliseconds kPoll{2};
  static constexpr std::chrono::milliseconds kIdle{250};

  TWaveBlockThread() {
    const QString tag = QString::fromLatin1(TOwner::kBlockThreadName);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      MainWindowLog(QString::fromLatin1(TOwner::kBlockThreadNoAudio) + QString::fromUtf8(SDL_GetError()), true, tag,
                    false);
    } else {
      FAudioReady = true;
      const int capture = TOwner::kBlockThreadCapture ? 1 : 0;
      FDevices << QStringLiteral("default device");
      const int n = SDL_GetNumAudioDevices(capture);
      for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, capture);
        FDevices << QString::fromUtf8(name != nullptr ? name : "");
      }
    }
    FThread = std::thread([this] { Execute(); });
  }
  ~TWaveBlockThread() {
    {
      std::scoped_lock lock(FWaitLock);
      FTerminated.store(true);
    }
    FWake.notify_one();
    if (FThread.joinable()) FThread.join();
    if (FAudioReady) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool AnyRunning() {
    std::scoped_lock lock(FLock);
    for (TOwner* o : FOwners)
      if (o->BlocksRunning()) return true;
    return false;
  }

  // The block thread's body.
  void Execute() {
    char name[16] = {};
    std::string_view(TOwner::kBlockThreadName).copy(name, sizeof name - 1);
    pthread_setname_np(pthread_self(), name);
    // Raised priority where the system grants it; an ordinary thread otherwise.
    sched_param sp{};
    sp.sched_priority = 1;
    (void)pthread_setschedparam(pthread_self(), SCHED_RR, &sp);
    while (!FTerminated.load()) {
      {
        std::unique_lock<std::mutex> wait(FWaitLock);
        FWake.wait_for(wait, AnyRunning() ? kPoll : kIdle,
                       [this] { return FPending.load() || FTerminated.load(); });
        FPending.store(false);
      }
      std::scoped_lock lock(FLock);
      for (TOwner* o : FOwners) o->HandleBlocks();
    }
  }

  std::mutex FLock;
  std::vector<TOwner*> FOwners;
  std::mutex FWaitLock;
  std::condition_variable FWake;
  std::atomic<bool> FPending{false};
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
  QStringList FDevices;
  bool FAudioReady = false;
};
