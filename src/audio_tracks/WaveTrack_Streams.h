#pragma once
// Hands the wave references near the mix position to the mixer's stream readers: one pass walks
// the eight wave addresses, gives each command in the window its reader (keyed by GUID) with the
// address's volume points and the command's fades, and releases the readers the pass did not
// confirm. The scheduler thread runs a pass when woken and at least every 10000 ms.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class TCommandListmanager;
class TQMT_AudioStreamReaderManager;

// Half the window around the mix position (100 ns units): 30000 ms.
constexpr int64_t WaveStreamsWindow = 30000LL * 10000LL;

// One pass under the store's shared access; false when the access was not given. Stamp marks
// the readers this pass confirmed.
bool WaveTracks_UpdateStreams(TCommandListmanager* Store, TQMT_AudioStreamReaderManager* Readers,
                              int64_t MixPosition, int64_t Stamp);

class TWaveTrackStreamScheduler {
 public:
  // What a pass works on, asked at each pass (nullptr: nothing to do this time).
  struct TSource {
    std::function<TCommandListmanager*()> Store;
    std::function<TQMT_AudioStreamReaderManager*()> Readers;
    std::function<int64_t()> MixPosition;
    // Held around a whole pass (the store may be swapped otherwise); false: skip this pass.
    std::function<bool()> Enter;
    std::function<void()> Leave;
  };
  explicit TWaveTrackStreamScheduler(TSource Source, int32_t PeriodMS = 10000);
  ~TWaveTrackStreamScheduler();
  TWaveTrackStreamScheduler(const TWaveTrackStreamScheduler&) = delete;
  TWaveTrackStreamScheduler& operator=(const TWaveTrackStreamScheduler&) = delete;

  // A mix position that jumps by more than this against the clock runs a pass at once (a start
  // elsewhere, a locate), besides the wake-ups and the period.
  static constexpr int64_t JumpMS = 1000;
  // Any thread: the next pass runs now.
  void Wake();
  int64_t PassCount() const { return FPasses.load(); }

 private:
  void Run();

  TSource FSource;
  int32_t FPeriodMS;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FWoken = false;
  bool FStop = false;
  std::atomic<int64_t> FPasses{0};
  std::thread FThread;
};
