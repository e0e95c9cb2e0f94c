// TGlobalMediaManager: chasing an outside time reference (a time code that is a timeline
// position, or a free-running counter mapped onto the timeline). Main thread only.

#include "playback/GlobalMedia_Manager.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"

#include <cmath>
#include <cstdlib>

namespace {

// Rate trims while chasing a time code: the first row whose limit d lies beyond applies.
struct TTimeCodeTrimRow {
  int32_t Limit;  // ms
  // Multiplies the rate when catching up, divides it when slowing down.
  double Factor;
  const char* Text;
};
// Sorted from the largest lag inwards, because the first match wins: d = -700 misses -1000, meets
// -500 and gives 1.5.
constexpr TTimeCodeTrimRow kCatchingUp[] = {
    {-1000, 2.0, "Catching up with 100%"}, {-500, 1.5, "Catching up with 50%"}, {-100, 1.2, "Catching up with 20%"},
    {-50, 1.1, "Catching up with 10%"},    {-10, 1.01, "Catching up with 1%"},
};
// The same limits with the sign turned. The factor is a divisor here, so d = 700 gives 1 / 1.5,
// about 0.67.
constexpr TTimeCodeTrimRow kSlowingDown[] = {
    {1000, 2.0, "Slowing down with 100%"}, {500, 1.5, "Slowing down with 50%"}, {100, 1.2, "Slowing down with 20%"},
    {50, 1.1, "Slowing down with 10%"},    {10, 1.01, "Slowing down with 1%"},
};

// Free time code: offsets to the reference rate by how far l lies beyond the last step h.
struct TFreeTimeCodeRow {
  // 10,000 positions make one millisecond, so 1,000,000 stands for 100 ms.
  int64_t Margin;  // positions added to h
  double Offset;
  const char* Suffix;
};
// For a reference behind the transport: the negative offsets lower the rate. Widest margin first,
// as the first match wins. The sum still passes the limits in SetPlaybackRate.
constexpr TFreeTimeCodeRow kFreeBehind[] = {
    {1'000'000, -2, "ms - Catching up (200%)..."}, {500'000, -1, "ms - Catching up (100%)..."},
    {50'000, -0.1, "ms - Catching up (10%)..."},   {5'000, -0.01, "ms - Catching up (1%)..."},
    {400, -0.0001, "ms - Catching up (0.01%)..."}, {30, -0.00001, "ms - Catching up (0.001%)..."},
};
// For a reference ahead of the transport: the positive offsets raise the rate.
constexpr TFreeTimeCodeRow kFreeAhead[] = {
    {1'000'000, 2, "ms - Slowing down (200%)..."}, {500'000, 1, "ms - Slowing down (100%)..."},
    {50'000, 0.1, "ms - Slowing down (10%)..."},   {5'000, 0.01, "ms - Slowing down (1%)..."},
    {400, 0.0001, "ms - Slowing down (0.01%)..."}, {30, 0.00001, "ms - Slowing down (0.001%)..."},
};

}  // namespace

// Chases a time code that is itself a timeline position: jumps when far off, otherwise trims the
// rate around 1.0. Returns false only when the value was not looked at; one ignored for its
// content still returns true, with the reason in the device's text.
bool TGlobalMediaManager::ProcessTimeCode(int64_t TimeCodeTime, TQMT_LAN_Adapter_Device_TimeCodeFields* Device,
                                          bool SetPositionOnly) {
  // Without a device the settings and info text go to a local record that is dropped on return.
  TQMT_LAN_Adapter_Device_TimeCodeFields none;
  TQMT_LAN_Adapter_Device_TimeCodeFields& device = Device ? *Device : none;
  if (ProgramNotRunning.load() || IsLoading() || IsSystemBusy() || FTimeCodeProcessTimeCodeRekursion) {
    device.FTimeCodeInfoStr = FTimeCodeProcessTimeCodeRekursion ? QStringLiteral("ignored > recursion...")
                                                               : QStringLiteral("ignored > system busy...");
    return false;
  }
  // Position and status changes below may lead back here; the flag turns such a nested call away.
  FTimeCodeProcessTimeCodeRekursion = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FTimeCodeProcessTimeCodeRekursion};
  ++FTimeCodeEventNr;
  FTimeCodeReadingActive = true;

  FTimeCodeLastEventTime = FTimeCodeThisEventTime;
  FTimeCodeThisEventTime = GMM_Clock();
  FTimeCodeEventInterval = ClampToInt32(FTimeCodeThisEventTime - FTimeCodeLastEventTime);
  FTimeCodePlaypositionOld = FTimeCodePlayposition;
  FTimeCodePlayposition = TimeCodeTime + MSecToRefTime(device.FTimeCodeOffsetTime);
  FTimeCodeTolerancyTime = FTimeCodeThisEventTime + device.FTimeCodeTolerancyTime;

  // Clock time passed minus time code passed, in ms. With 40 ms between events and a code that
  // moved 33 ms it is 7; a code that leapt 1000 ms gives -960 and is ignored further down while
  // playing.
  const int32_t accuracy =
      ClampToInt32(int64_t(FTimeCodeEventInterval) - RefTimeToMSec(FTimeCodePlayposition - FTimeCodePlaypositionOld));
  FTimeCodeEventAccuracy = accuracy;
  FTimeCodeEventAccuracyValueString = QString::number(accuracy) + QStringLiteral("ms");
  FTimeCodeEventAccuracyString = std::abs(accuracy) > 10 ? QStringLiteral("Accuracy (LOW):") : QStringLiteral("Accuracy (OK):");
  // Used only as the target of jumps; the differences below are measured against the position
  // without preroll.
  const int64_t prerolled = FTimeCodePlayposition + MSecToRefTime(device.FTimeCodePrerollTime);

  if (!FMehrSpurProjekt) {
    device.FTimeCodeInfoStr = QStringLiteral("ignored > no project to sync to...");
  } else if (FTimeCodePlayposition >= FMehrSpurProjekt->ProjektLength()) {
    device.FTimeCodeInfoStr = QStringLiteral("ignored > timecode behind project...");
  } else if (SetPositionOnly) {
    device.FTimeCodeInfoStr = QStringLiteral("Adjusting position...");
    SetPlayPosition(prerolled);
    SetPlaybackRate(1.0);
    SetStatus(msPaused);
    FTimeCodePlaybackRate = 1.0;
    FTimeCodeNextChangeStatusTime = FTimeCodeThisEventTime + 50;
  } else if (FStatus.load() != msPlaying) {
    device.FTimeCodeInfoStr = QStringLiteral("Starting...");
    SetPlayPosition(prerolled);
    SetPlaybackRate(1.0);
    SetStatus(msPlaying);
    FTimeCodePlaybackRate = 1.0;
    // No resync jump for ten seconds after a start; until then only the rate trims correct the
    // position.
    FTimeCodeNextChangeStatusTime = FTimeCodeThisEventTime + 10'000;
  } else if (accuracy <= -100 || accuracy >= 100) {
    device.FTimeCodeInfoStr = QStringLiteral("ignored > timecode frequency out of range (") +
                              QString::number(FTimeCodeEventInterval) + QStringLiteral("ms)...");
    FTimeCodeEventAccuracyString = QStringLiteral("Accuracy (TOO LOW):");
  } else {
    FTimeCodePlaypositionDiffMS = ClampToInt32(RefTimeToMSec(GetPlayPosition() - FTimeCodePlayposition));
    FTimeCodePlaybackRate = 1.0;
    // Positive: the transport is ahead of the reference.
    const int64_t d = int64_t(std::trunc(FTimeCodePlaypositionDiffMS / std::max(FTimeCodePlaybackRate, 0.001)));
    // More than five seconds off means a jump, at most one in five seconds. While that wait runs,
    // the same difference falls through to the strongest trim.
    if (std::llabs(d) > 5000 && FTimeCodeThisEventTime > FTimeCodeNextChangeStatusTime) {
      device.FTimeCodeInfoStr = QStringLiteral("Resyncing...");
      SetPlayPosition(prerolled);
      FTimeCodeNextChangeStatusTime = FTimeCodeThisEventTime + 5000;
    } else if (d < 2 * int64_t(accuracy) && d < -5) {
      double factor = 1.0025;
      QString text = QStringLiteral("Catching up with 0.25%");
      for (const TTimeCodeTrimRow& row : kCatchingUp) {
        if (d < row.Limit) {
          factor = row.Factor;
          text = QString::fromLatin1(row.Text);
          break;
        }
      }
      device.FTimeCodeInfoStr = text;
      SetPlaybackRate(FTimeCodePlaybackRate * factor);
      // A clock time, moved on by each value that trims and set to 0 once in sync.
      FTimeCodeResynctoNormalSpeedTimeOut = GMM_Clock() + 1000;
    } else if (d > 2 * int64_t(accuracy) && d > 5) {
      double divisor = 1.0025;
      QString text = QStringLiteral("Slowing down with 0.25%");
      for (const TTimeCodeTrimRow& row : kSlowingDown) {
        if (d > row.Limit) {
          divisor = row.Factor;
          text = QString::fromLatin1(row.Text);
          break;
        }
      }
      device.FTimeCodeInfoStr = text;
      SetPlaybackRate(FTimeCodePlaybackRate / divisor);
      FTimeCodeResynctoNormalSpeedTimeOut = GMM_Clock() + 1000;
    } else {
      SetPlaybackRate(1.0);
      FTimeCodeResynctoNormalSpeedTimeOut = 0;
      device.FTimeCodeInfoStr = QStringLiteral("In sync.");
    }
  }
  return true;
}

// Maps a free-running counter onto the timeline and follows the speed it measures from it, where
// ProcessTimeCode assumes 1.0. Returns false only when busy or nested.
bool TGlobalMediaManager::ProcessFreeTimeCode(int64_t TimeCodeTime, TQMT_LAN_Adapter_Device_TimeCodeFields* Device,
                                              bool SetPositionOnly) {
  TQMT_LAN_Adapter_Device_TimeCodeFields none;
  TQMT_LAN_Adapter_Device_TimeCodeFields& device = Device ? *Device : none;
  if (ProgramNotRunning.load() || IsLoading() || IsSystemBusy() || FTimeCodeProcessTimeCodeRekursion) return false;
  FTimeCodeProcessTimeCodeRekursion = true;
  // Cleared on every way out, the early ones too; a flag left set would refuse every later value.
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FTimeCodeProcessTimeCodeRekursion};
  ++FTimeCodeEventNr;
  FTimeCodeReadingActive = true;

  const int64_t now = GMM_Clock();
  // Values within 20 ms of the last accepted one are skipped, which also keeps the interval used
  // as a divisor below above zero. A multiplier near 0 would map each counter value to the same
  // position.
  if (!(now - FTimeCodeThisEventTime > 20) || !(std::fabs(device.FFreeTimeCodeMultiplicator) > 0.000001)) return true;

  FTimeCodeLastEventTime = FTimeCodeThisEventTime;
  FTimeCodeThisEventTime = now;
  FTimeCodeEventInterval = ClampToInt32(FTimeCodeThisEventTime - FTimeCodeLastEventTime);
  FTimeCodePlaypositionOld = FTimeCodePlayposition;
  // With a pre-offset of 1000, a multiplier of 10,000 and an offset of 200,000, counter 1500
  // becomes position 5,200,000.
  const double raw = double(TimeCodeTime - device.FFreeTimeCodePreOffset) * double(device.FFreeTimeCodeMultiplicator) +
                     double(device.FFreeTimeCodeOffset);
  const int32_t A = device.FFreeTimeCodeAbsorbabilityValue;
  // Running average with the previous position: for A = 4, raw 1000 and old 600 give (1000 + 3 *
  // 600) / 4 = 700. A of 1 or less takes the raw value and avoids dividing by 0.
  const double smoothed = A > 1 ? (raw + double(A - 1) * double(FTimeCodePlaypositionOld)) / A : raw;
  // Clamped just inside the int64 range, as converting a larger double is undefined.
  FTimeCodePlayposition = int64_t(std::nearbyint(std::clamp(smoothed, -9.2e18, 9.2e18)));
  FTimeCodeTolerancyTime = FTimeCodeThisEventTime + device.FTimeCodeTolerancyTime;

  // Read once, so the figures below refer to the same moment.
  const int64_t transport = GetPlayPosition();
  const int64_t step = FTimeCodePlayposition - FTimeCodePlaypositionOld;
  const int32_t accuracy =
      ClampToInt32((RefTimeToMSec(FTimeCodePlayposition - transport) - RefTimeToMSec(step)) * int64_t(FTimeCodeEventInterval));
  // For display and the status fields; unlike in ProcessTimeCode, no branch below tests it.
  FTimeCodeEventAccuracy = accuracy;
  FTimeCodeEventAccuracyValueString = QString::number(accuracy) + QStringLiteral("ms");
  FTimeCodeEventAccuracyString = std::abs(accuracy) > 100 ? QStringLiteral("Accuracy (LOW):") : QStringLiteral("Accuracy (OK):");

  if (!FMehrSpurProjekt) {
    device.FFreeTimeCodeInfoStr = QStringLiteral("ignored > no project to sync to...");
    return true;
  }
  // A position exactly at the project's end is still followed here, while ProcessTimeCode ignores
  // it.
  if (FTimeCodePlayposition < 0 || FTimeCodePlayposition > FMehrSpurProjekt->ProjektLength()) {
    device.FFreeTimeCodeInfoStr = QStringLiteral("ignored > timecode outside project...");
    return true;
  }
  // Positive l: the reference is ahead of the transport.
  const int64_t l = FTimeCodePlayposition - transport;
  // Timeline advance per clock time: a step of 200,000 in 25 ms, which is 250,000 positions, gives
  // 0.8.
  FTimeCodePlaybackRate = double(step) / double(MSecToRefTime(FTimeCodeThisEventTime - FTimeCodeLastEventTime));
  FTimeCodePlaypositionDiffMS = ClampToInt32(RefTimeToMSec(l));
  // Tolerance of two steps either way; a step of 200,000 gives 400,000, or 40 ms.
  const int64_t h = 2 * std::llabs(step);

  // Beyond 100,000,000 positions, ten seconds, the show is paused and placed anew. A later value
  // that is close enough starts it through the next branch.
  if (SetPositionOnly || std::llabs(l) > 100'000'000) {
    device.FFreeTimeCodeInfoStr = QStringLiteral("Adjusting position...");
    SetStatus(msPaused);
    SetPlayPosition(FTimeCodePlayposition + MSecToRefTime(device.FTimeCodePrerollTime));
    SetPlaybackRate(FTimeCodePlaybackRate);
    FTimeCodeNextChangeStatusTime = FTimeCodeThisEventTime + 50;
  } else if (FStatus.load() != msPlaying) {
    device.FFreeTimeCodeInfoStr = QStringLiteral("Starting...");
    SetPlayPosition(FTimeCodePlayposition);
    SetPlaybackRate(FTimeCodePlaybackRate);
    SetStatus(msPlaying);
    FTimeCodeNextChangeStatusTime = FTimeCodeThisEventTime + 10'000;
  } else {
    // Within the tolerance plus the smallest margin the measured rate is used unchanged. With h =
    // 400,000 and l = -460,000 the 50,000 row applies, and 0.8 becomes 0.7.
    double rate = FTimeCodePlaybackRate;
    QString suffix = QStringLiteral("ms - In sync...");
    bool found = false;
    for (const TFreeTimeCodeRow& row : kFreeBehind) {
      if (l < -(h + row.Margin)) {
        rate = FTimeCodePlaybackRate + row.Offset;
        suffix = QString::fromLatin1(row.Suffix);
        found = true;
        break;
      }
    }
    for (const TFreeTimeCodeRow& row : kFreeAhead) {
      // l cannot lie beyond both sides, so a match above makes this table needless.
      if (found) break;
      if (l > h + row.Margin) {
        rate = FTimeCodePlaybackRate + row.Offset;
        suffix = QString::fromLatin1(row.Suffix);
        break;
      }
    }
    device.FFreeTimeCodeInfoStr = QStringLiteral("Tolerancy: ") + FloatToStrFixed(float(double(h) / 10'000.0), true, 4, true) + suffix;
    SetPlaybackRate(rate);
    FTimeCodeNextChangeStatusTime = FTimeCodeThisEventTime + 10'000;
  }
  return true;
}
