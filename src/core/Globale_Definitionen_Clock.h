#pragma once
// The program clock: milliseconds since start from one high-resolution counter, optionally
// running faster or slower than real time ("RealtimeClockSpeedRate"). Every time-out,
// throttle and idle interval in the program is measured on it.

#include <QString>

#include <cstdint>

class THighPerformanceTimer {
 public:
  explicit THighPerformanceTimer(bool startOnCreate);

  void Start();
  int64_t ElapsedTicks() const;
  int64_t ElapsedMilliseconds() const;
  // Tenths of a millisecond.
  int64_t ElapsedMillisecondsPlus1() const;
  int64_t ElapsedMikroseconds() const;
  int64_t ElapsedNanoseconds() const;
  bool IsHighResolution() const { return fIsHighResolution; }
  int64_t Frequency() const { return fFrequency; }

  static float MikrosecondsToSecond(int64_t Mikrosecs);
  // ticks * factor / frequency with a widened product, truncated toward zero.
  static int64_t ScaleTicks(int64_t ticks, int64_t factor, int64_t frequency);

  // "%d days, hh:nn:ss.z"
  QString GetStringElapsedMillisecondsTime(bool ShortForm = false) const;
  QString GetStringElapsedMikrosecondsTime(bool ShortForm = false) const;
  // Elapsed microseconds minus a base, as milliseconds with Digits decimals (at most 3).
  QString StringElapsedMillisecondsPlus(int64_t BaseTimeMikroseconds, uint32_t Digits) const;

  // Test hook: pretend the system has no high-resolution counter.
  void ForceLowResolutionForTest();

 private:
  int64_t ReadCounter() const;
  int64_t Scaled(int64_t factor) const;

  int64_t fFrequency;
  bool fIsHighResolution;
  int64_t fStartCount = 0;
};

// Text forms shared with the elapsed-time properties.
QString ElapsedMillisecondsText(int64_t ms);
QString ElapsedMillisecondsPlusText(int64_t deltaMikroseconds, uint32_t Digits);

int64_t GetGlobalMSecClock();
int64_t GetGlobalMSecClock2();
// Unscaled; -1 until the global timer exists.
int64_t GetGlobalMikrosecondsClock();
int64_t GetGlobalClock100ns();
double GetRealtimeClockSpeedRate();
double SetRealtimeClockSpeedRate(double NewRate);

inline constexpr int64_t RefTimeToMSec(int64_t refTime100ns) { return refTime100ns / 10000; }
inline constexpr int64_t MSecToRefTime(int64_t ms) { return ms * 10000; }

// Local time of day as a fraction of a day; 0 (and a log line) when the query fails.
double SafeTime();

// Milliseconds since system start (the fallback counter).
int64_t timeGetTime();

// Set-up and shutdown of the global timer (called by the global set-up).
void CreateGlobalClock();
void FreeGlobalClock();
bool GlobalClockExists();

// Injected by tests so that a failing time-of-day query can be shown.
using TTimeOfDayQuery = double (*)();
void SetTimeOfDayQueryForTest(TTimeOfDayQuery query);
