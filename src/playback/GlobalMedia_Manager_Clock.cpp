// TGlobalMediaManager: the play position clock, jumps, position conversions and time texts.

#include "playback/GlobalMedia_Manager.h"
#include "ui/UI_TextRoutines.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"

#include <cmath>
#include <limits>

namespace {

// One program-wide flag: a listener that jumps again from inside a jump is ignored.
std::atomic<bool> g_JumpInProgress{false};

int32_t ProgramTimeFormat() { return TimeFormat; }

// Ties go to the even neighbour in the default rounding mode: 2.5 becomes 2, 3.5 becomes 4. The
// cast is defined only for results that fit int64_t, which is why PositionToTimeStr clamps its
// input first.
int64_t RoundHalfEven(double V) { return int64_t(std::nearbyint(V)); }

}  // namespace

// ---- clock ----

bool TGlobalMediaManager::MixerClockServes() const {
  // The mixer is the clock only if all of these hold; otherwise GMM_Clock is. The null test has to
  // stand before the PlaybackRate_Set_OK call.
  return FIsOnline_SoundSystem.load() && FLiveSyncMode.load() == SyncTo_SoundCard && !SyncToPCClockNoAudio() &&
         FWaveMixer && FWaveMixer->PlaybackRate_Set_OK();
}

int64_t TGlobalMediaManager::GetPlayPosition() {
  std::scoped_lock lock(CS_GetPlayPosition);
  if (!ProgramNotRunning.load(std::memory_order_relaxed) && FStatus.load(std::memory_order_relaxed) == msPlaying &&
      !FReadCachedPlayPosition) {
    // While the renderer reports this wait, the position is left as it was, so readers keep
    // getting the last value.
    IGMM_Renderer* renderer = GMMRenderer();
    if (!renderer || !renderer->GetWaitFor_UpdatedAndWaiting_Event()) {
      // PC clock example: base 50,000,000, offset 1,000, clock 1,250 and rate 1.0 give 250 *
      // 10,000 + 50,000,000 = 52,500,000.
      if (MixerClockServes())
        FPlayPosition = FWaveMixer->PlayPosition();
      else
        FPlayPosition = RoundHalfEven(double(GMM_Clock() - FTimeGetTimeOffset) * FPlaybackRate * double(FSampleRateForMS)) +
                        FTimeGetTimeDynamicBasePlayPosition;
    }
  }
  return FPlayPosition;
}

int64_t TGlobalMediaManager::GetPlayPositionMS() {
  // Rounds, where PositionToMS cuts off: 15,000 gives 2 here and 1 there.
  return RoundHalfEven(double(GetPlayPosition()) / (double(FSampleRateForSecond) / 1000.0));
}

void TGlobalMediaManager::RebaseClockLocked() {
  FTimeGetTimeDynamicBasePlayPosition = FPlayPosition;
  FTimeGetTimeOffset = GMM_Clock();
}

void TGlobalMediaManager::UpdatePlayPosition(bool ForcedUpdate) {
  if (ProgramNotRunning.load()) return;
  const int64_t interval = std::min<int64_t>(FUpdatePlayback_FreqeqncyMS.load(), 500);
  const bool due = ForcedUpdate || (FStatus.load() == msPlaying && GMM_Clock() - FLastTime_UpdatePlayPosition.load() >= interval);
  if (!due) return;
  // The second stamp, taken on the way out, makes the interval run from the end of an update, so
  // slow updates do not follow one another without a pause.
  struct TStampAgain {
    std::atomic<int64_t>& Stamp;
    ~TStampAgain() { Stamp = GMM_Clock(); }
  } stampAgain{FLastTime_UpdatePlayPosition};
  std::scoped_lock lock(CS_GetPlayPosition);
  FLastTime_UpdatePlayPosition = GMM_Clock();
  if (MixerClockServes() && !FReadCachedPlayPosition)
    FPlayPosition = FWaveMixer->UpdatePlayposition();
  else
    GetPlayPosition();
  // Renewed on every update, with the mixer as source too, so a change to the PC clock goes on
  // from this position. A forced update while not playing likewise keeps the standstill out of the
  // elapsed time.
  RebaseClockLocked();
}

bool TGlobalMediaManager::ReadCachedPlayPosition() {
  std::scoped_lock lock(CS_GetPlayPosition);
  return FReadCachedPlayPosition;
}

void TGlobalMediaManager::SetReadCachedPlayPosition(bool Value) {
  std::scoped_lock lock(CS_GetPlayPosition);
  FReadCachedPlayPosition = Value;
}

void TGlobalMediaManager::SetPlayPosition(int64_t Position) {
  std::scoped_lock outer(CS_GlobalMediaManager);
  // This return lies before endJump is built, so a nested call cannot clear the flag of the jump
  // around it.
  if (g_JumpInProgress.exchange(true)) return;
  // Clears the jump flag and lets readers advance again, also when a listener raises; a
  // position left cached would stop the clock for good.
  struct TEndJump {
    TGlobalMediaManager& Self;
    ~TEndJump() {
      Self.SetReadCachedPlayPosition(false);
      g_JumpInProgress = false;
    }
  } endJump{*this};

  const int64_t P = Position < 0 ? 0 : Position;
  // An equal position is skipped except when stopped, where the listeners are still set to it once
  // more.
  if (P == FPlayPosition && FStatus.load() != msStopped) return;
  const TMediaStatus old = FStatus.load();
  {
    // Caching is switched on together with the new value, under one lock, so another thread reads
    // either the old position or the target and cannot compute over it during the jump.
    std::scoped_lock lock(CS_GetPlayPosition);
    FReadCachedPlayPosition = true;
    FPlayPosition = P;
    if (IGMM_MainWindow* main = GMMMainWindow()) main->UpdateInternalPlaybackPositionsFromGlobalMediaManager();
  }
  IGMM_LANGroup* lan = GMMLANGroup();
  if (lan && lan->Client_GetIsIdentified()) {
    FNextStartPlaybackTime = 0;
  } else if (old != msStopped || FNextStartPlaybackTime.load() != 0) {
    if (old != msStopped) FNextStartPlaybackTime_Mode = old;
    if (FStatus.load() != msStopped) SetStatus(msStopped);
    // A provisional time, far enough off that the start is not normally due while the listeners
    // below are being moved; the last line replaces it. At clock 20,000 it is 30,000, and if the
    // jump ends at 20,300 the start is due at 20,800.
    FNextStartPlaybackTime = GMM_Clock() + 10'000;
  }
  if (!ProgramNotRunning.load() && lan && GMM_IsServerEdition()) lan->Send_PlayPosition(FPlayPosition);
  if (FWaveMixer) FWaveMixer->SetPlayPosition(P);
  if (FMehrSpurControl && FMehrSpurControl->Locator() != P) FMehrSpurControl->SetLocator(P);
  if (IGMM_Renderer* renderer = GMMRenderer()) renderer->SlowSpeedRendering_Break();
  if (FIsOnline_LumaVISOManager && FLumaVISOManager) FLumaVISOManager->SetPlayPosition(P);
  if (FNextStartPlaybackTime.load() != 0) FNextStartPlaybackTime = GMM_Clock() + 500;
}

void TGlobalMediaManager::SetIsOnline_SoundSystem(bool Value) {
  if (Value == FIsOnline_SoundSystem.load()) return;
  FIsOnline_SoundSystem = Value;
  if (!Value) return;
  const int64_t position = GetPlayPosition();
  if (position <= 0) return;
  // Via 0, so the second jump is a real change and every listener is positioned afresh.
  SetPlayPosition(0);
  SetPlayPosition(position);
}

// ---- conversions ----

int64_t TGlobalMediaManager::SToPosition(int64_t S) const { return S * FSampleRateForSecond; }
int64_t TGlobalMediaManager::PositionToS(int64_t Pos) const { return Pos / FSampleRateForSecond; }
int64_t TGlobalMediaManager::SToPositionFloat(double S) const { return RoundHalfEven(S * FSampleRateForSecond); }
double TGlobalMediaManager::PositionToSFloat(int64_t Pos) const { return double(Pos) / FSampleRateForSecond; }
double TGlobalMediaManager::MSToPosition(double MS) const { return MS * FSampleRateForMS; }
int64_t TGlobalMediaManager::MSToPosition(int64_t MS) const { return MS * FSampleRateForMS; }
int64_t TGlobalMediaManager::PositionToMS(int64_t Pos) const { return Pos / FSampleRateForMS; }

TCurrency TGlobalMediaManager::PositionToMS(TCurrency Pos) const {
  // Value / 10,000 in ten-thousandths: the raw count divided by 10,000, halves to even.
  const int64_t q = Pos.Value10000 / FSampleRateForMS;
  const int64_t r = Pos.Value10000 % FSampleRateForMS;
  const int64_t twice = 2 * (r < 0 ? -r : r);
  int64_t result = q;
  // Raw 15,000 has quotient 1 and a tie, so the odd 1 goes up to 2; raw 25,000 stays at 2. The
  // sign of the remainder gives the direction, so -15,000 ends at -2.
  if (twice > FSampleRateForMS || (twice == FSampleRateForMS && (q % 2) != 0)) result += r < 0 ? -1 : 1;
  return TCurrency{result};
}

int64_t TGlobalMediaManager::PositionToSample(int64_t Pos, int32_t Samplerate) const {
  // The product is formed in 128 bits: at 48,000 Hz a 64-bit one would overflow beyond roughly 222
  // days of position.
  return int64_t(__int128(Pos) * Samplerate / FSampleRateForSecond);
}

int64_t TGlobalMediaManager::SampleToPosition(int64_t Sample, int32_t Samplerate) const {
  if (Samplerate == 0) return 0;
  return int64_t(__int128(Sample) * FSampleRateForSecond / Samplerate);
}

int64_t TGlobalMediaManager::PositionToWaveMixerSample(int64_t Pos) const {
  const int64_t rate = FWaveMixer ? FWaveMixer->Settings().SampleRate : 0;
  // PositionToS(Pos * rate), widened so long shows do not overflow.
  return int64_t(__int128(Pos) * rate / FSampleRateForSecond);
}

double TGlobalMediaManager::WaveMixerSampleToPosition(int64_t Sample) const {
  const int32_t rate = FWaveMixer ? FWaveMixer->Settings().SampleRate : 0;
  // Without a mixer rate there is no sample clock to convert from.
  if (rate <= 0) return 0;
  // Dividing as double keeps the part of a unit: sample 1 at 48,000 gives about 208.33.
  return double(SToPosition(Sample)) / rate;
}

int64_t TGlobalMediaManager::GridPosition(int64_t APos) const {
  const double L = Grid_Length();
  const int32_t O = Grid_Offset();
  // The live settings carry no grid until a project is activated; snapping to it would divide
  // by zero.
  if (!(L >= 1)) return APos;
  // With L = 100 and O = 10, position 155 gives (155 - 10 + 50) / 100 = 1.95, cut to 1, so 110;
  // 160 reaches 2 and gives 210.
  return int64_t(std::trunc(std::trunc((double(APos) - O + L / 2) / L) * L + O));
}

// ---- time texts ----

QString TGlobalMediaManager::PositionToTimeStr(int64_t Pos, bool Shorten) {
  std::scoped_lock lock(FTimeTextLock);
  if (Pos < 0) {
    // The smallest int64_t has no positive counterpart, so the largest one stands in, one unit
    // short.
    const int64_t magnitude = Pos == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -Pos;
    return QLatin1Char('-') + SamplesToStr(magnitude, FSampleRateForSecond, ProgramTimeFormat(), Shorten);
  }
  return SamplesToStr(Pos, FSampleRateForSecond, ProgramTimeFormat(), Shorten);
}

QString TGlobalMediaManager::PositionToTimeStr(double Pos) {
  if (!std::isfinite(Pos)) return PositionToTimeStr(int64_t(0), false);
  // Both bounds lie inside the int64_t range (about 9.223e18), so the cast after rounding stays
  // defined.
  const double clamped = std::clamp(Pos, -9.2e18, 9.2e18);
  return PositionToTimeStr(RoundHalfEven(clamped), false);
}

QString TGlobalMediaManager::PositionToTimeStrInFormat(int64_t Pos, int32_t ZeitFormat) {
  std::scoped_lock lock(FTimeTextLock);
  if (Pos < 0) {
    const int64_t magnitude = Pos == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -Pos;
    return QLatin1Char('-') + SamplesToStr(magnitude, FSampleRateForSecond, ZeitFormat, false);
  }
  return SamplesToStr(Pos, FSampleRateForSecond, ZeitFormat, false);
}

QString TGlobalMediaManager::MSToTimeStr(int64_t MS, bool Shorten, bool ShowPlus) const {
  QString s = SamplesToStr(MS, 1000, ProgramTimeFormat(), Shorten);
  // Zero gets a plus as well, since only a leading minus holds it back.
  if (ShowPlus && !s.startsWith(QLatin1Char('-'))) s.prepend(QLatin1Char('+'));
  return s;
}

QString TGlobalMediaManager::WaveMixerSampleToTimeStr(int32_t Sample) {
  return PositionToTimeStr(WaveMixerSampleToPosition(Sample));
}

int64_t TGlobalMediaManager::TimeStrToMS(const QString& TimeStr) const {
  int64_t value = 0;
  // The explicit 0 keeps a failed parse from returning whatever was left in value.
  if (!StrToUnitsAtRate(value, 1000, TimeStr, false)) return 0;
  return value;
}

int64_t TGlobalMediaManager::TimeStrToPosition(const QString& TimeStr, bool AllowDoublepointForThousands) const {
  int64_t value = 0;
  if (!StrToUnitsAtRate(value, FSampleRateForSecond, TimeStr, AllowDoublepointForThousands)) return 0;
  return value;
}

double TGlobalMediaManager::TimeStrToPositionD(const QString& TimeStr) const {
  double value = 0;
  if (!StrToUnitsAtRateFloat(value, FSampleRateForSecond, TimeStr)) return 0;
  return value;
}
