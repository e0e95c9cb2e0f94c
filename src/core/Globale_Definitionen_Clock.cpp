/*
 * Supplies the program's time: interval timers, one adjustable global millisecond clock and the
 * local time of day. Timers subtract a start count from a system counter and scale the ticks to
 * the unit asked for, and text helpers format the results. The global clock stretches the timer's
 * milliseconds by a rate and adds an offset; a rate change moves both reference points so that the
 * reading continues without a jump. One recursive lock covers the clock state, while the
 * time-of-day hook has its own.
 */
#include "core/Globale_Definitionen_Clock.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"

#include <QTime>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

// Guards every counter read and every clock computation; recursive because a rate change
// reads the clock while holding it.
std::recursive_mutex& ClockLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::unique_ptr<THighPerformanceTimer> g_GlobalTimer;
// The global clock reads trunc((t - g_TimerBase) * g_SpeedRate) + g_ClockOffset, so these three
// values must change together under ClockLock.
int64_t g_ClockOffset = 0;
int64_t g_TimerBase = 0;
double g_SpeedRate = 1.0;

std::mutex g_TimeOfDayLock;
// When null, SafeTime reads the system's local time.
TTimeOfDayQuery g_TimeOfDayQuery = nullptr;

int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Truncates toward zero like the integer division it stands for; the product is widened so
// long intervals do not overflow.
int64_t MulDiv64(int64_t value, int64_t factor, int64_t divisor) {
  // A factor that divides the divisor (milliseconds of a nanosecond counter) gives the same
  // quotient in 64 bits, without the wide division every clock read would pay.
  if (factor > 0 && divisor > 0 && divisor % factor == 0) return value / (divisor / factor);
  // Reached, for example, when a 1000 Hz counter is asked for microseconds: 5 ticks * 1'000'000 /
  // 1000 = 5000. The divisor must not be 0.
  return static_cast<int64_t>(static_cast<__int128>(value) * factor / divisor);
}

}  // namespace

// Unlike CLOCK_MONOTONIC, the boot-time clock also counts time spent suspended.
int64_t timeGetTime() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

THighPerformanceTimer::THighPerformanceTimer(bool startOnCreate) {
  timespec res{};
  fIsHighResolution = clock_getres(CLOCK_MONOTONIC, &res) == 0;
  // Must match the unit ReadCounter returns: nanoseconds from the monotonic clock, milliseconds
  // from timeGetTime.
  fFrequency = fIsHighResolution ? 1'000'000'000 : 1000;
  if (startOnCreate) Start();
}

void THighPerformanceTimer::ForceLowResolutionForTest() {
  fIsHighResolution = false;
  fFrequency = 1000;
  // The old start count came from the other counter and unit, so it has to be taken again.
  Start();
}

int64_t THighPerformanceTimer::ReadCounter() const {
  std::scoped_lock lock(ClockLock());
  return fIsHighResolution ? MonotonicNanoseconds() : timeGetTime();
}

void THighPerformanceTimer::Start() { fStartCount = ReadCounter(); }

int64_t THighPerformanceTimer::ElapsedTicks() const { return ReadCounter() - fStartCount; }

int64_t THighPerformanceTimer::ScaleTicks(int64_t ticks, int64_t factor, int64_t frequency) {
  return MulDiv64(ticks, factor, frequency);
}

int64_t THighPerformanceTimer::Scaled(int64_t factor) const {
  return MulDiv64(ReadCounter() - fStartCount, factor, fFrequency);
}

int64_t THighPerformanceTimer::ElapsedMilliseconds() const { return Scaled(1000); }
// Counts tenths of a millisecond, one decimal digit more than ElapsedMilliseconds: 1'250'000 ns
// gives 12.
int64_t THighPerformanceTimer::ElapsedMillisecondsPlus1() const { return Scaled(10'000); }
int64_t THighPerformanceTimer::ElapsedMikroseconds() const { return Scaled(1'000'000); }
int64_t THighPerformanceTimer::ElapsedNanoseconds() const { return Scaled(1'000'000'000); }

float THighPerformanceTimer::MikrosecondsToSecond(int64_t Mikrosecs) {
  return static_cast<float>(static_cast<double>(Mikrosecs) / 1'000'000.0);
}

// 93'784'250 ms gives "1 days, 02:03:04.250". Division truncates toward zero, so a negative
// interval leaves a negative rest, which is made positive before it is split.
QString ElapsedMillisecondsText(int64_t ms) {
  const int64_t days = ms / 86'400'000;
  int64_t rest = ms % 86'400'000;
  if (rest < 0) rest = -rest;
  const int h = static_cast<int>(rest / 3'600'000);
  const int n = static_cast<int>(rest / 60'000 % 60);
  const int s = static_cast<int>(rest / 1000 % 60);
  const int z = static_cast<int>(rest % 1000);
  return QStringLiteral("%1 days, %2:%3:%4.%5")
      .arg(days)
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg(n, 2, 10, QLatin1Char('0'))
      .arg(s, 2, 10, QLatin1Char('0'))
      .arg(z);
}

QString THighPerformanceTimer::GetStringElapsedMillisecondsTime(bool) const {
  return ElapsedMillisecondsText(ElapsedMilliseconds());
}

QString THighPerformanceTimer::GetStringElapsedMikrosecondsTime(bool) const {
  // The time text keeps millisecond resolution, rounded like a time-of-day value.
  return ElapsedMillisecondsText(static_cast<int64_t>(std::llround(ElapsedMikroseconds() / 1000.0)));
}

QString ElapsedMillisecondsPlusText(int64_t delta, uint32_t Digits) {
  QString s = QString::number(delta);
  while (s.size() < 4) s.prepend(QLatin1Char('0'));
  // The padding to four digits guarantees a digit before the point: 5 becomes "0005", then
  // "0.005".
  s.insert(s.size() - 3, QLatin1Char('.'));
  // Keep Digits decimals: delete up to 4 characters from 1-based position len + Digits - 2.
  const qsizetype from = s.size() + static_cast<qsizetype>(Digits) - 2;  // 1-based
  // The cut starts right after the point at the earliest, so the point survives and the padding
  // loop below can end. With Digits 1, "1234.567" is cut from position 7 to "1234.5"; with 3,
  // nothing is cut.
  if (from >= 1 && from <= s.size()) s.remove(from - 1, 4);
  // Pads the whole part to at least Digits characters, and never fewer than one.
  const qsizetype minDot = std::max<qsizetype>(static_cast<qsizetype>(Digits) + 1, 2);
  while (s.indexOf(QLatin1Char('.')) + 1 < minDot) s.prepend(QLatin1Char('0'));
  return s;
}

QString THighPerformanceTimer::StringElapsedMillisecondsPlus(int64_t BaseTimeMikroseconds,
                                                             uint32_t Digits) const {
  return ElapsedMillisecondsPlusText(ElapsedMikroseconds() - BaseTimeMikroseconds, Digits);
}

void CreateGlobalClock() {
  std::scoped_lock lock(ClockLock());
  if (!g_GlobalTimer) g_GlobalTimer = std::make_unique<THighPerformanceTimer>(true);
}

void FreeGlobalClock() {
  std::scoped_lock lock(ClockLock());
  g_GlobalTimer.reset();
}

bool GlobalClockExists() {
  std::scoped_lock lock(ClockLock());
  return g_GlobalTimer != nullptr;
}

int64_t GetGlobalMSecClock() {
  std::scoped_lock lock(ClockLock());
  const int64_t t = g_GlobalTimer ? g_GlobalTimer->ElapsedMilliseconds() : timeGetTime();
  // Summed as a float and held at the ends of the range: a rate from the settings file may be
  // so large that the clock would leave it (exact for every value below 2^53).
  const double clock = std::trunc(static_cast<double>(t - g_TimerBase) * g_SpeedRate) +
                       static_cast<double>(g_ClockOffset);
  // 2^63 is the first double above the int64_t range and casting it would be undefined; -2^63
  // still fits, hence the strict comparison below.
  if (clock >= 0x1p63) return std::numeric_limits<int64_t>::max();
  if (clock < -0x1p63) return std::numeric_limits<int64_t>::min();
  // NaN fails both range checks, so it is caught here before the cast.
  return std::isnan(clock) ? 0 : static_cast<int64_t>(clock);
}

int64_t GetGlobalMSecClock2() { return GetGlobalMSecClock(); }

// Unscaled timer reading: speed rate and offset do not apply. Gives -1 while no global timer
// exists.
int64_t GetGlobalMikrosecondsClock() {
  std::scoped_lock lock(ClockLock());
  return g_GlobalTimer ? g_GlobalTimer->ElapsedMikroseconds() : -1;
}

int64_t GetGlobalClock100ns() {
  const int64_t us = GetGlobalMikrosecondsClock();
  return us < 0 ? -1 : us * 10;
}

double GetRealtimeClockSpeedRate() {
  std::scoped_lock lock(ClockLock());
  return g_SpeedRate;
}

double SetRealtimeClockSpeedRate(double NewRate) {
  constexpr double kEpsilon = 1.1920930e-7;
  if (std::fabs(GetRealtimeClockSpeedRate() - NewRate) <= kEpsilon) return GetRealtimeClockSpeedRate();
  bool changed = false;
  {
    std::scoped_lock lock(ClockLock());
    // Tested again because another thread may have set the rate since the unlocked check above. A
    // NaN rate fails both tests and changes nothing.
    if (std::fabs(g_SpeedRate - NewRate) > kEpsilon) {
      // Read before any of the three values changes, as the reading depends on all of them. Going
      // from rate 1 to 2 at 10'000 ms sets offset and base to 10'000; 500 ms later the clock shows
      // 500 * 2 + 10'000 = 11'000.
      const int64_t c = GetGlobalMSecClock();
      g_ClockOffset = c;
      g_TimerBase = g_GlobalTimer ? g_GlobalTimer->ElapsedMilliseconds() : timeGetTime();
      g_SpeedRate = NewRate;
      changed = true;
    }
  }
  // Logging and the settings write happen after ClockLock is released, so clock readers do not
  // wait for them.
  if (changed) {
    LogEntry(QStringLiteral("Master PC-Clock speedrate changed to ") + QString::number(NewRate, 'g', 15),
             true, false, QStringLiteral("Master PC-Clock"));
    GlobalSettings_WriteFloat(QStringLiteral("Global Settings"), QStringLiteral("RealtimeClockSpeedRate"),
                              NewRate);
  }
  return GetRealtimeClockSpeedRate();
}

void SetTimeOfDayQueryForTest(TTimeOfDayQuery query) {
  std::scoped_lock lock(g_TimeOfDayLock);
  g_TimeOfDayQuery = query;
}

// Returns the time as a fraction of a day, 0.5 being noon. A failure is logged and gives 0, which
// equals midnight. The query runs under g_TimeOfDayLock, which is not recursive, so it must not
// call back into SafeTime or SetTimeOfDayQueryForTest.
double SafeTime() {
  std::scoped_lock lock(g_TimeOfDayLock);
  try {
    if (g_TimeOfDayQuery) return g_TimeOfDayQuery();
    const QTime now = QTime::currentTime();
    if (!now.isValid()) throw std::runtime_error("invalid local time");
    return now.msecsSinceStartOfDay() / 86'400'000.0;
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("Time() exception: ") + QString::fromUtf8(e.what()), true, false,
             QStringLiteral("Global"));
  }
  return 0;
}
