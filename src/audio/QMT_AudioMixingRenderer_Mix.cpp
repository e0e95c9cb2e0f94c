// The block fill's side of a reader: announcing a block (and deciding on a seek), then waiting
// for its data and mixing it in with resampling, rate, fades, volumes, matrix and volume points.

#include "audio/QMT_AudioMixingRenderer.h"

#include "audio/WaveMixer.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_List.h"
#include "timeline/CustomSubTrack_Commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <thread>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr int64_t kUnits = 10'000'000;
constexpr int64_t kNoSeekForward = 100'000'000;

const float* UnityTable() {
  static const float* t = [] {
    static float v[21];
    std::fill(std::begin(v), std::end(v), 1.0f);
    return v;
  }();
  return t;
}

// Values of the volume points at Position (count values), else unity.
void VolumeValues(TCommandList* List, int64_t Position, int32_t Count, float* Out) {
  std::fill(Out, Out + 21, 1.0f);
  if (!List || Count <= 0) return;
  CalcSubTrackPointValueAt(List, Position, Out, UnityTable(), std::min(Count, 20), 0);
}

double FadeGain(int64_t Rel, int64_t D, int64_t FadeIn, int64_t FadeOut) {
  double g = 1.0;
  if (FadeIn > 0 && Rel < FadeIn) g = std::max(0.0, double(Rel) / double(FadeIn));
  if (FadeOut > 0 && Rel > D - FadeOut) g *= std::max(0.0, double(D - Rel) / double(FadeOut));
  return g;
}

// Runs Mix with the reader of one prepared sample of that width as a compile-time function, so
// the per-frame loop has no switch.
template <class TMix>
void WithSampleReader(int32_t Bits, bool IsFloat, TMix& Mix) {
  switch (Bits) {
    case 8: Mix([](const uint8_t* q) { return (double(q[0]) - 128.0) / 128.0; }); break;
    case 16: Mix([](const uint8_t* q) { return double(int16_t(uint16_t(q[0] | (q[1] << 8)))) / 32768.0; }); break;
    case 24: Mix([](const uint8_t* q) { return PreparedSampleToFloat(q, 24, false); }); break;
    case 32:
      if (IsFloat)
        Mix([](const uint8_t* q) { return PreparedSampleToFloat(q, 32, true); });
      else
        Mix([](const uint8_t* q) { return PreparedSampleToFloat(q, 32, false); });
      break;
    default: Mix([](const uint8_t*) { return 0.0; }); break;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// 16-bit stereo frames times two factors added onto contiguous stereo frames, eight frames a
// step in 256-bit registers where the processor has them (the products and sums of the 128-bit
// loop, element for element). Hi and Lo take the inputs' largest and smallest values when given.
// Gives the frames done: a multiple of eight.
__attribute__((target("avx2"))) int64_t AddStereo16Avx2(const uint8_t* From, double* To, int64_t Count, __m128d Sc,
                                                         __m128i* Hi, __m128i* Lo) {
  const __m256d sc = _mm256_set_m128d(Sc, Sc);
  __m128i hi = Hi ? *Hi : _mm_setzero_si128(), lo = Lo ? *Lo : _mm_setzero_si128();
  int64_t k = 0;
  for (; k + 8 <= Count; k += 8, From += 32, To += 16) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(From));
    if (Hi) {
      hi = _mm_max_epi16(hi, _mm_max_epi16(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1)));
      lo = _mm_min_epi16(lo, _mm_min_epi16(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1)));
    }
    const __m256i w = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(x));
    const __m256i v = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(x, 1));
    _mm256_storeu_pd(To, _mm256_add_pd(_mm256_loadu_pd(To), _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(w)), sc)));
    _mm256_storeu_pd(To + 4, _mm256_add_pd(_mm256_loadu_pd(To + 4),
                                           _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(w, 1)), sc)));
    _mm256_storeu_pd(To + 8, _mm256_add_pd(_mm256_loadu_pd(To + 8), _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), sc)));
    _mm256_storeu_pd(To + 12, _mm256_add_pd(_mm256_loadu_pd(To + 12),
                                            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), sc)));
  }
  if (Hi) *Hi = hi, *Lo = lo;
  return k;
}

// The stretch loop's frames four a step: 16-bit stereo times Fg, under volume points also times
// the line From + By x t in single precision (t the frame's index in its stretch, from T on), added
// onto contiguous stereo frames; Peak takes the largest magnitude added per channel. The products
// and their order are the 128-bit loop's, so the samples are the same. Gives the frames done: a
// multiple of four.
template <bool kPoints>
__attribute__((target("avx2"))) int64_t AddStereo16GainAvx2(const uint8_t* From, double* To, int64_t Count, __m128d Fg,
                                                             __m128 VolFrom, __m128 VolBy, int32_t T, __m128d* Peak) {
  const __m256d fg = _mm256_set_m128d(Fg, Fg), sign = _mm256_set1_pd(-0.0);
  // Both channels' line for two frames side by side.
  const __m256 from = _mm256_set_m128(_mm_movelh_ps(VolFrom, VolFrom), _mm_movelh_ps(VolFrom, VolFrom));
  const __m256 by = _mm256_set_m128(_mm_movelh_ps(VolBy, VolBy), _mm_movelh_ps(VolBy, VolBy));
  __m256i t = _mm256_set_epi32(T + 3, T + 3, T + 2, T + 2, T + 1, T + 1, T, T);
  const __m256i four = _mm256_set1_epi32(4);
  __m256d peak = _mm256_setzero_pd();
  int64_t k = 0;
  for (; k + 4 <= Count; k += 4, From += 16, To += 8) {
    const __m256i x = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(From)));
    __m256d a = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(x)), fg);
    __m256d b = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(x, 1)), fg);
    if constexpr (kPoints) {
      const __m256 vol = _mm256_add_ps(from, _mm256_mul_ps(by, _mm256_cvtepi32_ps(t)));
      a = _mm256_mul_pd(a, _mm256_cvtps_pd(_mm256_castps256_ps128(vol)));
      b = _mm256_mul_pd(b, _mm256_cvtps_pd(_mm256_extractf128_ps(vol, 1)));
      t = _mm256_add_epi32(t, four);
    }
    _mm256_storeu_pd(To, _mm256_add_pd(_mm256_loadu_pd(To), a));
    _mm256_storeu_pd(To + 4, _mm256_add_pd(_mm256_loadu_pd(To + 4), b));
    peak = _mm256_max_pd(peak, _mm256_max_pd(_mm256_andnot_pd(sign, a), _mm256_andnot_pd(sign, b)));
  }
  *Peak = _mm_max_pd(*Peak, _mm_max_pd(_mm256_castpd256_pd128(peak), _mm256_extractf128_pd(peak, 1)));
  return k;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

double PreparedSampleToFloat(const uint8_t* p, int32_t Bits, bool IsFloat) {
  switch (Bits) {
    case 8: return (double(p[0]) - 128.0) / 128.0;
    case 16: return double(int16_t(uint16_t(p[0] | (p[1] << 8)))) / 32768.0;
    case 24: {
      int32_t v = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16));
      if (v & 0x800000) v -= 0x1000000;
      return double(v) / 8388608.0;
    }
    case 32: {
      if (IsFloat) {
        float f;
        std::memcpy(&f, p, 4);
        return double(f);
      }
      int32_t v;
      std::memcpy(&v, p, 4);
      return double(v) / 2147483648.0;
    }
    default: return 0.0;
  }
}

bool TQMT_AudioStreamReader::DataCovers(const TPlayerRequest& R) const {
  const int64_t PS = FPreparedSamplebufferStartPos;
  if (FPreparedSamplebufferNumBytesInside <= 0 || PS >= FPreparedSamplebufferEndPos) return false;
  // Nothing comes before the stream's first sample (an encoder's delay may put it a few ms after
  // zero), nor before the first sample a seek delivered for a request from the seek's target on:
  // a buffer that starts there covers an earlier start, the rest is silence.
  const bool startCovered =
      R.FRequestedSourceStartPos >= PS || (FFirstSampleStartPos >= 0 && PS <= FFirstSampleStartPos) ||
      (FFirstSampleAfterSeek >= 0 && PS <= FFirstSampleAfterSeek && R.FRequestedSourceStartPos >= FCurrentSeekStartTime);
  return startCovered && FPreparedSamplebufferEndPos >= R.FRequestedSourceEndPos &&
         FLastAbsolutePositionRendered >= R.FRequestedSourceEndPos;
}

void TQMT_AudioStreamReader::PlaceSourceRange(TPlayerRequest& P, int64_t ss, int64_t se, bool& WakePacing) {
  P.FRequestedSourceStartPos = ss;
  P.FRequestedSourceEndPos = se;
  FRequestedSourceStartPos = ss;
  FRequestedSourceEndPos = se;
  const bool covered = !FNeedsSeeking && DataCovers(P);
  if (!covered) {
    if (!FNeedsSeeking && !FIsEOS.load()) FNeedsSeeking = !FRunning;
    if (!FNeedsSeeking) {
      const bool beforeEos = !FIsEOS.load() || ss < FEndOfStreamPosition;
      if (FPreparedSamplebufferStartPos < FPreparedSamplebufferEndPos) {
        FNeedsSeeking = (beforeEos && ss > FPreparedSamplebufferEndPos + kNoSeekForward) ||
                        (ss < FPreparedSamplebufferStartPos && FPreparedSamplebufferStartPos > FFirstSampleStartPos);
      } else {
        FNeedsSeeking = (beforeEos && ss > FLastAbsolutePositionRendered + kNoSeekForward) || ss < FCurrentSeekStartTime;
      }
    }
  }
  FFinishedReadingNewDataEvent = covered && !FNeedsSeeking;
  // A streaming thread held back by the pacing may go on at once; one whose samples reach less
  // than a request's length past this one decodes the next while this one is mixed.
  WakePacing = !covered || FPreparedSamplebufferEndPos - se < se - ss;
}

bool TQMT_AudioStreamReader::FinishRequest(int32_t WavePlayerNr, bool Result) {
  FPlayer[size_t(WavePlayerNr)].FRequestedSuccessfully = Result;
  FLastRequestOverlapped[size_t(WavePlayerNr)] = Result;
  if (!FNeedsSeeking) return false;
  FLastAbsolutePositionRendered = -1;
  FCurrentSamplebufferStartPos = FCurrentSamplebufferEndPos = 0;
  return true;
}

void TQMT_AudioStreamReader::WakeForRequest(bool Wake, bool WakePacing) {
  if (Wake) {
    {
      std::scoped_lock t(FThreadLock);
      FRequestNewDataEvent = true;
    }
    FThreadWake.notify_all();
  }
  if (Wake || WakePacing) this->WakePacing();
}

bool TQMT_AudioStreamReader::Request_ReadSamplesAndMixIntoBuffer(int32_t WavePlayerNr, int64_t FromPosition,
                                                                 int64_t ToPosition,
                                                                 const TWAVEFORMATEXTENSIBLE& WaveDataFormat,
                                                                 int64_t /*TimeOut*/, TSyncEvent* /*BreakEvent*/) {
  if (ProgramClosing.load() || FFinished.load() || WavePlayerNr < 0 || WavePlayerNr > 3) return false;
  bool wake = false, wakePacing = false, result = false;
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    TPlayerRequest& P = FPlayer[size_t(WavePlayerNr)];
    P.FRequestedSuccessfully = false;
    TQMT_StreamingMediaDataObject* own = FOwn_StreamingMediaDataObject.get();
    // The length the last load found: the description's own lock is held by this reader's thread
    // while it inspects a source, which must not stall the mix of every player.
    const int64_t duration = FMediaLength;
    const bool usable = own->AudioMasterVolumeForWavePlayerNr(WavePlayerNr) != 0.0f && !FLoadingFailed.load() &&
                        WaveDataFormat.Format.nSamplesPerSec != 0 && own->AudioSourceIndex() >= 0 &&
                        !own->UseLiveClock;
    if (usable) {
      SetOutputSampleFormat(WaveDataFormat);
      const int64_t S = own->StartPos() + own->StartOffsetTime();
      const int64_t E = own->EndPos();
      const int64_t PlayFrom = own->PlayFromPos(), PlayTo = own->PlayToPos();
      if (FromPosition >= E || ToPosition <= S) {
        // Stand at the play-from position already before the source begins.
        if (!FNeedsSeeking && ToPosition <= S && FLastRequestedPlaybackRate >= 0 && PlayFrom < FLastSetPosition &&
            PlayFrom < FLastAbsolutePositionRendered &&
            (FPreparedSamplebufferNumBytesInside == 0 || FromPosition < FPreparedSamplebufferStartPos)) {
          FRequestedSourceStartPos = FRequestedSourceEndPos = PlayFrom;
          FNeedsSeeking = true;
          wake = true;
        }
      } else {
        result = true;
        double r = own->PlaybackRate();
        if (r < 0) {
          r = duration > 0 ? std::clamp(r, -100.0, -0.001) : 1.0;
        } else {
          r = std::clamp(r, 0.001, 100.0);
        }
        const double a = std::fabs(r);
        P.FRequestedPlaybackRate = r;
        P.FRequestedPlaybackRateAbs = a;
        FLastRequestedPlaybackRate = r;
        P.FMixingBufferStartPos = 0;
        P.FMixingBufferEndPos = ToPosition - FromPosition;
        P.FRequestedStartPos = FromPosition;
        P.FRequestedEndPos = ToPosition;
        auto src = [&](int64_t x) { return int64_t(double(x - S) * a + double(PlayFrom)); };
        int64_t ss = src(FromPosition), se = src(ToPosition);
        if (ss < PlayFrom) {
          P.FMixingBufferStartPos += int64_t(double(PlayFrom - ss) / a);
          ss = PlayFrom;
        }
        if (ss >= se) {
          ss = se;
          result = false;
        }
        int64_t L = PlayFrom + int64_t(double(E - S) * a);
        if (PlayTo > PlayFrom) L = std::min(L, PlayTo);
        if (duration > 0) L = std::min(L, duration);
        if (result && L > 0) {
          if (ss > L) result = false;
          else if (se > L) {
            P.FMixingBufferEndPos -= int64_t(double(se - L) / a);
            se = L;
          }
        }
        if (result && PlayTo > 0) {
          if (ss > PlayTo) result = false;
          else if (se > PlayTo) {
            P.FMixingBufferEndPos -= int64_t(double(se - PlayTo) / a);
            se = PlayTo;
          }
        }
        if (r < 0) {
          const int64_t M = int64_t(double(own->DurationStartToEndPos()) * a + double(PlayFrom));
          const int64_t ns = M - se, ne = M - ss;
          ss = ns;
          se = ne;
        }
        if (result) PlaceSourceRange(P, ss, se, wakePacing);
      }
    }
    wake = FinishRequest(WavePlayerNr, result) || wake;
  }
  WakeForRequest(wake, wakePacing);
  return result;
}

int32_t TQMT_AudioStreamReader::WaitFor_ReadSamplesAndMixIntoBuffer(
    int32_t WavePlayerNr, TMixFrames WaveData, float Start, float End, const TWAVEFORMATEXTENSIBLE& WaveDataFormat,
    int32_t NumSamplesRequested, double VolumeFactor, int64_t TimeOut, TSyncEvent* BreakEvent,
    TWavePeakDataSet* PeakDataToUse, uint32_t PeakRasterToUse) {
  if (FLoadingFailed.load() || FFinished.load() || FTerminated.load() || ProgramClosing.load() ||
      WavePlayerNr < 0 || WavePlayerNr > 3 || (BreakEvent && BreakEvent->WaitFor(0)) || !FLoaded.load() ||
      FOwn_StreamingMediaDataObject->AudioMasterVolumeForWavePlayerNr(WavePlayerNr) == 0.0f)
    return 0;
  TPlayerRequest P;
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    if (!FPlayer[size_t(WavePlayerNr)].FRequestedSuccessfully) return 0;
    FPlayer[size_t(WavePlayerNr)].FPreparedSuccesfully = false;
    P = FPlayer[size_t(WavePlayerNr)];
  }
  THighPerformanceTimer watch(true);
  // Made only for a log line: a fill that succeeds allocates nothing.
  auto label = [WavePlayerNr] {
    return QStringLiteral("WP[") + QChar(char16_t(u'A' + WavePlayerNr)) + QStringLiteral("].MixInAudioStream: ");
  };
  bool ready = false;
  while (true) {
    if (FFinished.load() || !FLoaded.load() || (BreakEvent && BreakEvent->WaitFor(0))) break;
    uint32_t seen;
    {
      std::scoped_lock l(FPreparedSamplebuffer_CS);
      seen = FAppendCount.load(std::memory_order_acquire);
      // The end of the stream means no more data comes only while no seek is pending: a block
      // before the end, asked for after the end was reached, waits for its seek's samples.
      const bool seeking = FNeedsSeeking || FSeekInProgress;
      ready = (FIsEOS.load() && !seeking) || (!seeking && DataCovers(P)) ||
              (FFirstSampleStartPos >= 0 && P.FRequestedSourceEndPos < FFirstSampleStartPos);
    }
    if (ready) break;
    if (GetGlobalMSecClock() > TimeOut) break;
    // The streaming thread appends under the same lock: look again only when it moved on far
    // enough or the stream ended (or after 1 ms, for a seek, a break or an unload).
    const int64_t until = GetGlobalMSecClock() + 1;
    auto worthALook = [&] {
      if (FAppendCount.load(std::memory_order_acquire) == seen) return false;
      return FIsEOS.load() || FRenderedTo.load(std::memory_order_acquire) >= P.FRequestedSourceEndPos;
    };
    const auto lookUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (!worthALook() && GetGlobalMSecClock() <= until && !FFinished.load()) {
      if (std::chrono::steady_clock::now() < lookUntil) {
        std::this_thread::yield();
        continue;
      }
      std::unique_lock w(FAppendWakeLock);
      FAppendWake.wait_for(w, std::chrono::milliseconds(1), [&] { return worthALook() || FFinished.load(); });
      break;
    }
  }
  int32_t result = 0;
  bool prepared = false;
  int64_t PS = 0, PE = 0;
  if (!ready) {
    Log(label() + QStringLiteral("NOT READY..."));
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    FPlayer[size_t(WavePlayerNr)].FPreparedSuccesfully = false;
    FPlayer[size_t(WavePlayerNr)].FLastMixFailed = true;
  } else {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    PS = FPreparedSamplebufferStartPos;
    PE = FPreparedSamplebufferEndPos;
    if (!FFinished.load() && !ProgramClosing.load()) {
      prepared = true;
      if (FPreparedSamplebufferNumBytesInside > 0 && PS < PE && PS < P.FRequestedSourceEndPos &&
          P.FRequestedSourceStartPos < PE) {
        const int64_t Rout = WaveDataFormat.Format.nSamplesPerSec, Rin = FInputSampleFormat.Format.nSamplesPerSec;
        const int64_t N = NumSamplesRequested;
        // Frames counted from the block's own first frame, not from its length in positions: a
        // block that is no whole number of positions would lose its last frame to the rounding.
        const auto frameAt = [&](int64_t Pos) { return int64_t(__int128(Pos) * Rout / kUnits); };
        const int64_t base = frameAt(P.FRequestedStartPos);
        int64_t first = std::clamp<int64_t>(frameAt(P.FRequestedStartPos + P.FMixingBufferStartPos) - base, 0, N);
        const int64_t last = std::clamp<int64_t>(frameAt(P.FRequestedStartPos + P.FMixingBufferEndPos) - base, 0, N);
        const int64_t F = FPreparedSamplebufferNumSamplesInside;
        if (F >= 1 && Rin > 0) {
          int64_t inStart = int64_t(__int128(P.FRequestedSourceStartPos - PS) * Rin / kUnits);
          const int64_t inEnd = int64_t(__int128(P.FRequestedSourceEndPos - PS) * Rin / kUnits);
          double inFrac = 0;
          if (P.FRequestedPlaybackRate >= 0) {
            // Forward, the block starts between two input frames as often as not: the fraction is
            // kept, or each block would start up to a frame early and the sound jump at its edge.
            // Before the buffer's first frame the block stays silent until that frame is due.
            const double step = double(Rin) / double(FOutputSampleFormat.Format.nSamplesPerSec) *
                                P.FRequestedPlaybackRateAbs;
            double x = double(P.FRequestedSourceStartPos - PS) * double(Rin) / double(kUnits);
            if (x < 0) {
              const int64_t skip = int64_t(std::ceil(-x / step - 1e-9));
              first += skip;
              x = std::max(0.0, x + double(skip) * step);
            }
            if (step == 1.0) x = std::round(x);
            inStart = int64_t(x);
            inFrac = x - double(inStart);
          } else if (inStart < 0) {
            first += int64_t(double(-inStart) * (double(Rout) / double(Rin)) / P.FRequestedPlaybackRateAbs);
            inStart = 0;
          }
          if (inStart < F) {
            if (first <= last) {
              try {
                TWavePeakDataSet* set = PeakDataToUse;
                std::unique_lock<std::recursive_mutex> locked;
                if (set) {
                  locked = set->LockScope();
                  set->PeakDataUpdateConfiguration(NumSamplesRequested, WaveDataFormat, true, PeakRasterToUse);
                } else {
                  set = WaveMixerPeakDataSetFor(FAssignedTrackType.load(), FAssignedAddress.load(), WavePlayerNr);
                  if (set) locked = set->LockScope();
                }
                MixBlock(P, WaveData, int32_t(first), int32_t(last), inStart, inFrac, inEnd,
                         std::min<int32_t>(WaveDataFormat.Format.nChannels, 21), VolumeFactor, set,
                         set && (PeakDataToUse != nullptr || PeakDataEnabled()), Start, End,
                         PeakDataToUse != nullptr || WaveMixerPlaybackRateWanted() > 0, WavePlayerNr);
                result = int32_t(last - first);
              } catch (const std::exception& e) {
                Log(label() + QStringLiteral("Exception (") + QString::fromUtf8(e.what()) + ")");
                result = 0;
                prepared = false;
              }
            }
          }
        }
      }
    }
    FPlayer[size_t(WavePlayerNr)].FPreparedSuccesfully = prepared;
    FPlayer[size_t(WavePlayerNr)].FLastMixFailed = !prepared;
  }
  if (!prepared)
    Log(label() + QStringLiteral(" FAILED!  (") + TimeText(P.FRequestedSourceStartPos) + QStringLiteral(" .. ") +
        TimeText(P.FRequestedSourceEndPos) + QStringLiteral(") (Prepared: ") + TimeText(PS) + QStringLiteral(" .. ") +
        TimeText(PE) + QStringLiteral(") Needed: ") + watch.StringElapsedMillisecondsPlus(0, 3) + QStringLiteral("ms"));
  return result;
}

// Expects FPreparedSamplebuffer_CS held.
void TQMT_AudioStreamReader::MixBlock(TPlayerRequest& R, TMixFrames WaveData, int32_t First, int32_t Last,
                                      int64_t InStart, double InFrac, int64_t InEnd, int32_t COut, double VolumeFactor,
                                      TWavePeakDataSet* Peak, bool collect, float Start, float End, bool Forward,
                                      int32_t WavePlayerNr) {
  const TWAVEFORMATEX& in = FInputSampleFormat.Format;
  const int32_t bits = in.wBitsPerSample;
  const bool isFloat = in.wFormatTag == 3;
  const int32_t bytesPerSample = std::max(1, bits / 8);
  const int32_t cinAll = in.nChannels;
  const int32_t cin = std::min(cinAll, 21);
  const int64_t frameBytes = int64_t(cinAll) * bytesPerSample;
  // The block's frames may be narrower than asked for: nothing is mixed beside them.
  if (WaveData) COut = std::min(COut, WaveData.Channels());
  const int64_t stride = WaveData.Channels();
  const int64_t F = FPreparedSamplebufferNumSamplesInside;
  const double Rin = in.nSamplesPerSec, Rout = FOutputSampleFormat.Format.nSamplesPerSec;
  const double step = Rin / Rout * R.FRequestedPlaybackRateAbs;
  const bool reverse = R.FRequestedPlaybackRate < 0;
  TQMT_StreamingMediaDataObject* own = FOwn_StreamingMediaDataObject.get();
  const int64_t d = own->DurationStartToEndPos();
  const int64_t S = own->StartPos() + own->StartOffsetTime();
  const double master = own->AudioMasterVolumeForWavePlayerNr(WavePlayerNr);
  // A manual reader's owner counts the description's factor into the gain it sets.
  const double gainBase = VolumeFactor * (FManualControl ? 1.0 : own->AudioMasterVolumeFactor());
  const int64_t fadeIn = FFadeInTime.load(), fadeOut = FFadeOutTime.load();
  TCommandList* points = FVolumePointsCommandList.load();
  // The matrix covers 11 channels; further channels pass one to one. Only the non-zero factors
  // are visited: a 1:1 matrix costs one product per channel.
  struct TEntry {
    int32_t In, Out;
    double Factor;
  } entries[21 * 21];
  int32_t numEntries = 0;
  for (int32_t c = 0; c < cin; ++c)
    for (int32_t o = 0; o < COut; ++o) {
      const float m = (c < 11 && o < 11) ? own->AudioChannelMixer_Factor(c, o) : (c == o ? 1.0f : 0.0f);
      if (m != 0.0f) entries[numEntries++] = TEntry{c, o, double(m)};
    }
  // Each output fed by its own input alone and no volume points: the common 1:1 case.
  bool diagonal = points == nullptr;
  for (int32_t e = 0; e < numEntries; ++e) diagonal = diagonal && entries[e].In == entries[e].Out;
  TWavePeakDataSet* set = Peak;
  const uint8_t* buf = FPreparedSamplebuffer.data();
  const bool perFrameGain = fadeIn > 0 || fadeOut > 0 || points != nullptr;
  float vol[21];
  std::fill(std::begin(vol), std::end(vol), 1.0f);
  double gain = master * gainBase;
  double v[21], rows[4][21];
  // Factor x gain per matrix entry; redone per frame only under fades or volume points.
  double scaled[21 * 21];
  for (int32_t e = 0; e < numEntries; ++e) scaled[e] = entries[e].Factor * gain;
  // Same rate, forward, one factor per channel, constant gain: every output frame is one input
  // frame, so the loop only converts, scales, adds and keeps the peaks (in registers between slots).
  if (diagonal && !perFrameGain && !reverse && step == 1.0) {
    const int64_t n = std::min<int64_t>(Last - First, F - InStart);
    TWavePeakData* pd = collect ? set->Data() : nullptr;
    const bool ring = pd && pd->PEAK_BUFFERSIZE_Samples > 0 && PeakDataEnabled();
    const float raster = pd ? set->Settings()->Peak_SampleRaster : 0.0f;
    int32_t counter = pd ? pd->PeakPosInRasterCounter : 0;
    int32_t ins[21 * 21], outs[21 * 21];
    for (int32_t e = 0; e < numEntries; ++e) {
      ins[e] = entries[e].In * bytesPerSample;
      outs[e] = entries[e].Out;
    }
    double peak[21] = {};
    // Every output channel fed by the same input channel alone: the channels run straight,
    // so the compiler can keep a whole frame in registers.
    bool straight = numEntries == cin && cin == COut;
    for (int32_t e = 0; straight && e < numEntries; ++e) straight = entries[e].In == e && entries[e].Out == e;
    // Frames until the peak ring takes its next slot (all of them without a ring).
    const int64_t slot = ring ? std::max<int64_t>(1, int64_t(std::ceil(double(raster)))) : 0;
    auto run = [&](auto Fetch) {
      const uint8_t* src = buf + InStart * frameBytes;
      auto chunkStraight = [&](auto Channels, auto Peaks, const uint8_t* From, double* To, int64_t Count) {
        constexpr int32_t kC = decltype(Channels)::value;
        constexpr bool kPeaks = decltype(Peaks)::value;
        const int32_t ch = kC > 0 ? kC : cin;
#if defined(__SSE2__)
        if constexpr (kC == 2) {
          if (bits == 16) {
            // 16-bit stereo, four frames per step; the same products as below, in pairs (the
            // unit is a power of two, so folding it into the factors rounds alike). The peak is
            // the largest input magnitude times the factor's, which rounds as the largest product.
            const __m128d sc = _mm_set_pd(scaled[1] / 32768.0, scaled[0] / 32768.0);
            __m128i hiIn = _mm_set1_epi16(0), loIn = _mm_set1_epi16(0);
            int64_t k = 0;
            // Kept local: the stores below could otherwise alias them and force reloads a step.
            const int64_t step = stride, four = 4 * frameBytes;
            double* to = To;
#if defined(__x86_64__) && defined(__GNUC__)
            if (to && step == 2 && HasAvx2()) {
              k = AddStereo16Avx2(From, to, Count, sc, kPeaks ? &hiIn : nullptr, kPeaks ? &loIn : nullptr);
              From += k * frameBytes;
              to += k * step;
            }
#endif
            if (to) {
              for (; k + 4 <= Count; k += 4, From += four) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From));
                if constexpr (kPeaks) {
                  hiIn = _mm_max_epi16(hiIn, x);
                  loIn = _mm_min_epi16(loIn, x);
                }
                const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
                const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
                _mm_storeu_pd(to, _mm_add_pd(_mm_loadu_pd(to), _mm_mul_pd(_mm_cvtepi32_pd(lo), sc)));
                _mm_storeu_pd(to + step, _mm_add_pd(_mm_loadu_pd(to + step),
                                                    _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(lo, 0xEE)), sc)));
                _mm_storeu_pd(to + 2 * step, _mm_add_pd(_mm_loadu_pd(to + 2 * step), _mm_mul_pd(_mm_cvtepi32_pd(hi), sc)));
                _mm_storeu_pd(to + 3 * step, _mm_add_pd(_mm_loadu_pd(to + 3 * step),
                                                        _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(hi, 0xEE)), sc)));
                to += 4 * step;
              }
            } else if constexpr (kPeaks) {
              for (; k + 4 <= Count; k += 4, From += four) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From));
                hiIn = _mm_max_epi16(hiIn, x);
                loIn = _mm_min_epi16(loIn, x);
              }
            }
            if constexpr (kPeaks) {
              int16_t h[8], l[8];
              _mm_storeu_si128(reinterpret_cast<__m128i*>(h), hiIn);
              _mm_storeu_si128(reinterpret_cast<__m128i*>(l), loIn);
              for (int32_t c = 0; c < 2; ++c) {
                int32_t m = 0;
                for (int32_t j = c; j < 8; j += 2) m = std::max({m, int32_t(h[j]), -int32_t(l[j])});
                peak[c] = std::max(peak[c], double(m) * std::fabs(scaled[c] / 32768.0));
              }
            }
            for (; k < Count; ++k, From += frameBytes)
              for (int32_t c = 0; c < 2; ++c) {
                const double y = Fetch(From + c * bytesPerSample) * scaled[c];
                if (To) To[k * stride + c] += y;
                if constexpr (kPeaks) peak[c] = std::max(peak[c], std::fabs(y));
              }
            return;
          }
        }
#endif
        for (int64_t k = 0; k < Count; ++k, From += frameBytes) {
          for (int32_t c = 0; c < ch; ++c) {
            const double y = Fetch(From + c * bytesPerSample) * scaled[c];
            if (To) To[k * stride + c] += y;
            if constexpr (kPeaks) peak[c] = std::max(peak[c], std::fabs(y));
          }
        }
      };
      auto chunk = [&](const uint8_t* From, int64_t At, int64_t Count) {
        if (straight) {
          using T1 = std::integral_constant<int32_t, 1>;
          using T2 = std::integral_constant<int32_t, 2>;
          using TN = std::integral_constant<int32_t, 0>;
          // Without a block only the peaks are measured (the overview builder).
          double* to = WaveData ? WaveData[First + At] : nullptr;
          if (pd) {
            if (cin == 2) chunkStraight(T2{}, std::true_type{}, From, to, Count);
            else if (cin == 1) chunkStraight(T1{}, std::true_type{}, From, to, Count);
            else chunkStraight(TN{}, std::true_type{}, From, to, Count);
          } else {
            if (cin == 2) chunkStraight(T2{}, std::false_type{}, From, to, Count);
            else if (cin == 1) chunkStraight(T1{}, std::false_type{}, From, to, Count);
            else chunkStraight(TN{}, std::false_type{}, From, to, Count);
          }
          return;
        }
        for (int64_t k = 0; k < Count; ++k, From += frameBytes) {
          double* dst = WaveData ? WaveData[First + At + k] : nullptr;
          for (int32_t e = 0; e < numEntries; ++e) {
            const double y = Fetch(From + ins[e]) * scaled[e];
            if (dst) dst[outs[e]] += y;
            peak[outs[e]] = std::max(peak[outs[e]], std::fabs(y));
          }
        }
      };
      for (int64_t k = 0; k < n;) {
        const int64_t m = ring ? std::min<int64_t>(n - k, std::max<int64_t>(1, slot - counter)) : n - k;
        chunk(src, k, m);
        src += m * frameBytes;
        k += m;
        if (!ring) continue;
        counter += int32_t(m);
        if (float(counter) >= raster) {
          for (int32_t o = 0; o < COut; ++o) {
            pd->PeakSampleWorker.F[o] = std::max(pd->PeakSampleWorker.F[o], peak[o]);
            peak[o] = 0;
          }
          set->PushPeakSample(Start, End, First + k - 1, Forward);
          counter = 0;
        }
      }
    };
    WithSampleReader(bits, isFloat, run);
    if (pd) {
      pd->PeakPosInRasterCounter = counter;
      for (int32_t o = 0; o < COut; ++o) pd->PeakSampleWorker.F[o] = std::max(pd->PeakSampleWorker.F[o], peak[o]);
    }
    return;
  }
  // Volume points move slowly against the frame rate, and working them out is far dearer than
  // mixing a frame: they are taken at the ends of stretches of frames and followed in a straight
  // line between. The fades are straight lines already and cheap: they stay exact per frame.
  constexpr int32_t kVolumeStretch = 256;
  int32_t stretchFrom = 0, stretchTo = 0;
  float volFrom[21], volStep[21], volTo[21];
  std::fill(std::begin(volFrom), std::end(volFrom), 1.0f);
  std::fill(std::begin(volStep), std::end(volStep), 0.0f);
  std::fill(std::begin(volTo), std::end(volTo), 1.0f);
  auto positionOf = [&](int32_t i) { return R.FRequestedStartPos + int64_t(i) * kUnits / int64_t(Rout); };
  auto gainOf = [&](int64_t X) { return master * (FadeGain(X - S, d, fadeIn, fadeOut) * gainBase); };
  // The volume points' stretch holding frame i.
  auto followVolumes = [&](int32_t i) {
    if (!points || (i >= stretchFrom && i < stretchTo)) return;
    VolumeValues(points, positionOf(i), COut, volFrom);
    stretchFrom = i;
    stretchTo = std::min(i + kVolumeStretch, std::max(Last, i + 1));
    // The curve bends at each point and at a fading command's end: a stretch ends there.
    const int64_t x = positionOf(i);
    const int32_t at = points->IndexOfLastCommandInPosition(x);
    auto endBefore = [&](int64_t Bend) {
      if (Bend <= x) return;
      const int64_t frame = (__int128(Bend - R.FRequestedStartPos) * int64_t(Rout) + kUnits - 1) / kUnits;
      if (frame > i && frame < stretchTo) stretchTo = int32_t(frame);
    };
    if (const TCustomCommand* c = at >= 0 ? points->GetCommand(at) : nullptr) endBefore(c->StartZeit() + c->Dauer());
    if (const TCustomCommand* n = points->GetCommand(at + 1)) endBefore(n->StartZeit());
    // Aimed at the values just before the stretch's end: a point that steps there steps at once.
    VolumeValues(points, positionOf(stretchTo) - 1, COut, volTo);
    const double n = double(stretchTo - stretchFrom);
    for (int32_t o = 0; o < COut; ++o) volStep[o] = float((double(volTo[o]) - double(volFrom[o])) / n);
  };
  auto followGain = [&](int32_t i) {
    gain = gainOf(positionOf(i));
    for (int32_t e = 0; e < numEntries; ++e) scaled[e] = entries[e].Factor * gain;
    followVolumes(i);
    if (points) {
      const float t = float(i - stretchFrom);
      for (int32_t o = 0; o < COut; ++o) vol[o] = volFrom[o] + volStep[o] * t;
    }
  };
  auto mix = [&](auto Fetch) {
    auto one = [&](int32_t i) {
      const double pos =
          reverse ? double(InEnd) - double(i - First) * step : double(InStart) + InFrac + double(i - First) * step;
      if (pos < 0) return;
      const int64_t ip = int64_t(pos);
      if (ip >= F) return;
      const double frac = pos - double(ip);
      const uint8_t* p0 = buf + ip * frameBytes;
      if (frac == 0.0) {
        // Hermite at 0 is the frame itself.
        for (int32_t c = 0; c < cin; ++c) v[c] = Fetch(p0 + c * bytesPerSample);
      } else if (ip >= 1 && ip + 2 < F) {
        // Inside the buffer all four frames exist.
        for (int32_t c = 0; c < cin; ++c) {
          const uint8_t* q = p0 + c * bytesPerSample;
          v[c] = HermiteInterpolate(Fetch(q - frameBytes), Fetch(q), Fetch(q + frameBytes), Fetch(q + 2 * frameBytes),
                                    true, frac);
        }
      } else {
        bool has[4];
        for (int32_t k = 0; k < 4; ++k) {
          const int64_t fi = ip - 1 + k;
          has[k] = fi >= 0 && fi < F;
          const uint8_t* row = buf + fi * frameBytes;
          for (int32_t c = 0; c < cin; ++c) rows[k][c] = has[k] ? Fetch(row + c * bytesPerSample) : 0.0;
        }
        for (int32_t c = 0; c < cin; ++c)
          v[c] = (has[0] && has[2]) ? HermiteInterpolate(rows[0][c], rows[1][c], rows[2][c], rows[3][c], has[3], frac)
                                    : rows[1][c];
      }
      if (perFrameGain) followGain(i);
      double* dst = WaveData ? WaveData[i] : nullptr;
      if (diagonal) {
        // One factor per channel: no gathering.
        for (int32_t e = 0; e < numEntries; ++e) {
          const double y = v[entries[e].In] * scaled[e];
          if (dst) dst[entries[e].Out] += y;
          if (collect) {
            double& w = set->Data()->PeakSampleWorker.F[entries[e].Out];
            w = std::max(w, std::fabs(y));
          }
        }
        if (collect) set->CheckProcessPeakSample(Start, End, i, Forward);
        return;
      }
      double out[21];
      for (int32_t o = 0; o < COut; ++o) out[o] = 0.0;
      for (int32_t e = 0; e < numEntries; ++e) out[entries[e].Out] += v[entries[e].In] * scaled[e];
      if (points)
        for (int32_t o = 0; o < COut; ++o) out[o] *= double(vol[o]);
      if (dst)
        for (int32_t o = 0; o < COut; ++o) dst[o] += out[o];
      if (collect)
        for (int32_t o = 0; o < COut; ++o) {
          double& w = set->Data()->PeakSampleWorker.F[o];
          w = std::max(w, std::fabs(out[o]));
        }
      if (collect) set->CheckProcessPeakSample(Start, End, i, Forward);
    };
    // Same rate, forward, under fades or volume points: stretch by stretch the gain and the
    // volumes move in a line, so a frame is only its products and sums.
    if (perFrameGain && !reverse && step == 1.0) {
      // Channel c from channel c alone (mono, stereo): the frame stays in registers. The
      // products are the general loop's, in its order, so both give the same samples.
      int32_t straightChannels = cin == COut && numEntries == cin ? cin : 0;
      for (int32_t e = 0; straightChannels && e < numEntries; ++e)
        if (entries[e].In != e || entries[e].Out != e) straightChannels = 0;
      auto stretchStraight = [&](auto Channels, const uint8_t* From, int32_t A, int64_t M, TWavePeakData* Pd, bool Ring,
                                 float Raster) {
        constexpr int32_t kC = decltype(Channels)::value;
        double factor[kC];
        for (int32_t c = 0; c < kC; ++c) factor[c] = entries[c].Factor;
        const int64_t rate = int64_t(Rout), whole = kUnits / rate, part = kUnits % rate;
#if defined(__SSE2__)
        if constexpr (kC == 2) {
          // 16-bit stereo in a stretch the fades leave alone: the gain is one value, so a frame
          // is one register of products; the same products as below in the same order (the
          // unit is a power of two, so folding it into the factors rounds alike).
          const int64_t firstX = R.FRequestedStartPos + int64_t(A) * kUnits / rate;
          const int64_t lastX = R.FRequestedStartPos + int64_t(A + M - 1) * kUnits / rate;
          const bool fadeFree =
              (fadeIn <= 0 || firstX - S >= fadeIn) && (fadeOut <= 0 || lastX - S <= d - fadeOut);
          if (bits == 16 && WaveData && M > 0 && fadeFree) {
            const double g = gainOf(firstX);
            const __m128d fg = _mm_set_pd(factor[1] * g / 32768.0, factor[0] * g / 32768.0);
            const __m128 from = _mm_set_ps(0, 0, volFrom[1], volFrom[0]);
            const __m128 by = _mm_set_ps(0, 0, volStep[1], volStep[0]);
            const __m128d sign = _mm_set1_pd(-0.0);
            const int64_t slot = Pd && Ring ? std::max<int64_t>(1, int64_t(std::ceil(double(Raster)))) : 0;
            const int64_t stride = WaveData.Channels();
            double* dst = WaveData[A];
            for (int64_t j = 0; j < M;) {
              const int64_t run = Pd && Ring ? std::min<int64_t>(M - j, std::max<int64_t>(1, slot - Pd->PeakPosInRasterCounter))
                                             : M - j;
              __m128d peak = _mm_setzero_pd();
              int64_t k = 0;
#if defined(__x86_64__) && defined(__GNUC__)
              if (stride == 2 && HasAvx2()) {
                const int32_t t = A + int32_t(j) - stretchFrom;
                k = points ? AddStereo16GainAvx2<true>(From, dst, run, fg, from, by, t, &peak)
                           : AddStereo16GainAvx2<false>(From, dst, run, fg, from, by, t, &peak);
                From += k * frameBytes;
                dst += k * stride;
              }
#endif
              for (; k < run; ++k, From += frameBytes, dst += stride) {
                int32_t pair;
                std::memcpy(&pair, From, 4);
                const __m128i x = _mm_cvtsi32_si128(pair);
                __m128d y = _mm_mul_pd(_mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16)), fg);
                if (points) {
                  const __m128 t = _mm_set1_ps(float(A + int32_t(j + k) - stretchFrom));
                  y = _mm_mul_pd(y, _mm_cvtps_pd(_mm_add_ps(from, _mm_mul_ps(by, t))));
                }
                _mm_storeu_pd(dst, _mm_add_pd(_mm_loadu_pd(dst), y));
                peak = _mm_max_pd(peak, _mm_andnot_pd(sign, y));
              }
              j += run;
              if (!Pd) continue;
              double p[2];
              _mm_storeu_pd(p, peak);
              for (int32_t c = 0; c < 2; ++c) Pd->PeakSampleWorker.F[c] = std::max(Pd->PeakSampleWorker.F[c], p[c]);
              if (!Ring) continue;
              Pd->PeakPosInRasterCounter += int32_t(run);
              if (float(Pd->PeakPosInRasterCounter) >= Raster) set->PushPeakSample(Start, End, A + j - 1, Forward);
            }
            return;
          }
        }
#endif
        // positionOf(A + j) stepped along without a division a frame.
        int64_t at = int64_t(A) * kUnits / rate, rest = int64_t(A) * kUnits % rate;
        for (int64_t j = 0; j < M; ++j, From += frameBytes) {
          const double g = gainOf(R.FRequestedStartPos + at);
          at += whole;
          if ((rest += part) >= rate) {
            ++at;
            rest -= rate;
          }
          const float t = float(A + int32_t(j) - stretchFrom);
          double* dst = WaveData ? WaveData[A + j] : nullptr;
          for (int32_t c = 0; c < kC; ++c) {
            double y = Fetch(From + c * bytesPerSample) * (factor[c] * g);
            if (points) y *= double(volFrom[c] + volStep[c] * t);
            if (dst) dst[c] += y;
            if (Pd) Pd->PeakSampleWorker.F[c] = std::max(Pd->PeakSampleWorker.F[c], std::fabs(y));
          }
          if (Pd && Ring && float(++Pd->PeakPosInRasterCounter) >= Raster) set->PushPeakSample(Start, End, A + j, Forward);
        }
      };
      const int64_t n = std::min<int64_t>(Last - First, F - InStart);
      TWavePeakData* pd = collect ? set->Data() : nullptr;
      const bool ring = pd && pd->PEAK_BUFFERSIZE_Samples > 0 && PeakDataEnabled();
      const float raster = pd ? set->Settings()->Peak_SampleRaster : 0.0f;
      const uint8_t* src = buf + InStart * frameBytes;
      for (int64_t k = 0; k < n;) {
        const int32_t a = First + int32_t(k);
        followVolumes(a);
        const int64_t m = points ? std::min<int64_t>(n - k, stretchTo - a) : n - k;
        if (straightChannels == 2 || straightChannels == 1) {
          if (straightChannels == 2) stretchStraight(std::integral_constant<int32_t, 2>{}, src, a, m, pd, ring, raster);
          else stretchStraight(std::integral_constant<int32_t, 1>{}, src, a, m, pd, ring, raster);
          src += m * frameBytes;
          k += m;
          continue;
        }
        for (int64_t j = 0; j < m; ++j, src += frameBytes) {
          const double g = gainOf(positionOf(a + int32_t(j)));
          for (int32_t c = 0; c < cin; ++c) v[c] = Fetch(src + c * bytesPerSample);
          double out[21];
          for (int32_t o = 0; o < COut; ++o) out[o] = 0.0;
          for (int32_t e = 0; e < numEntries; ++e) out[entries[e].Out] += v[entries[e].In] * (entries[e].Factor * g);
          if (points) {
            const float t = float(a + int32_t(j) - stretchFrom);
            for (int32_t o = 0; o < COut; ++o) out[o] *= double(volFrom[o] + volStep[o] * t);
          }
          if (WaveData) {
            double* dst = WaveData[a + j];
            for (int32_t o = 0; o < COut; ++o) dst[o] += out[o];
          }
          if (pd) {
            for (int32_t o = 0; o < COut; ++o) pd->PeakSampleWorker.F[o] = std::max(pd->PeakSampleWorker.F[o], std::fabs(out[o]));
            if (ring && float(++pd->PeakPosInRasterCounter) >= raster) set->PushPeakSample(Start, End, a + j, Forward);
          }
        }
        k += m;
      }
      return;
    }
    // Resampling at a constant gain, one factor per channel, no peaks: inside the buffer all four
    // Hermite frames exist, so the weights are worked out once per frame and every channel takes
    // four products. Frames near the buffer's ends go the general way.
    if (!diagonal || perFrameGain || collect || !WaveData) {
      for (int32_t i = First; i < Last; ++i) one(i);
      return;
    }
    int32_t ins[21 * 21], outs[21 * 21];
    bool straight = numEntries == cin && cin == COut;
    for (int32_t e = 0; e < numEntries; ++e) {
      ins[e] = entries[e].In * bytesPerSample;
      outs[e] = entries[e].Out;
      straight = straight && entries[e].In == e && entries[e].Out == e;
    }
#if defined(__SSE2__)
    const __m128d scale16 = numEntries >= 2 ? _mm_set_pd(scaled[1] / 32768.0, scaled[0] / 32768.0) : _mm_setzero_pd();
#endif
    auto resample = [&](auto Channels) {
      constexpr int32_t kC = decltype(Channels)::value;
      for (int32_t i = First; i < Last; ++i) {
        const double pos =
            reverse ? double(InEnd) - double(i - First) * step : double(InStart) + InFrac + double(i - First) * step;
        const int64_t ip = pos >= 0 ? int64_t(pos) : -1;
        const double frac = pos - double(ip);
        if (ip < 1 || ip + 2 >= F || frac == 0.0) {
          one(i);
          continue;
        }
        const double f2 = frac * frac, f3 = f2 * frac;
        const double h00 = 2 * f3 - 3 * f2 + 1, h10 = f3 - 2 * f2 + frac, h01 = -2 * f3 + 3 * f2, h11 = f3 - f2;
        const double wm1 = -0.5 * h10, w0 = h00 - 0.5 * h11, w1 = 0.5 * h10 + h01, w2 = 0.5 * h11;
        const uint8_t* p0 = buf + ip * frameBytes;
        double* dst = WaveData[i];
#if defined(__SSE2__)
        if constexpr (kC == 2) {
          if (bits == 16) {
            // 16-bit stereo: the four frames are 16 bytes; both channels go in one register.
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 - frameBytes));
            const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
            const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
            __m128d y = _mm_mul_pd(_mm_set1_pd(wm1), _mm_cvtepi32_pd(lo));
            y = _mm_add_pd(y, _mm_mul_pd(_mm_set1_pd(w0), _mm_cvtepi32_pd(_mm_shuffle_epi32(lo, 0xEE))));
            y = _mm_add_pd(y, _mm_mul_pd(_mm_set1_pd(w1), _mm_cvtepi32_pd(hi)));
            y = _mm_add_pd(y, _mm_mul_pd(_mm_set1_pd(w2), _mm_cvtepi32_pd(_mm_shuffle_epi32(hi, 0xEE))));
            _mm_storeu_pd(dst, _mm_add_pd(_mm_loadu_pd(dst), _mm_mul_pd(y, scale16)));
            continue;
          }
        }
#endif
        if constexpr (kC > 0) {
          // Channel c comes from channel c: the four frames are read side by side.
          for (int32_t c = 0; c < kC; ++c) {
            const uint8_t* q = p0 + c * bytesPerSample;
            const double y = wm1 * Fetch(q - frameBytes) + w0 * Fetch(q) + w1 * Fetch(q + frameBytes) +
                             w2 * Fetch(q + 2 * frameBytes);
            dst[c] += y * scaled[c];
          }
        } else {
          for (int32_t e = 0; e < numEntries; ++e) {
            const uint8_t* q = p0 + ins[e];
            const double y = wm1 * Fetch(q - frameBytes) + w0 * Fetch(q) + w1 * Fetch(q + frameBytes) +
                             w2 * Fetch(q + 2 * frameBytes);
            dst[outs[e]] += y * scaled[e];
          }
        }
      }
    };
#if defined(__SSE2__)
    // Common rate pairs repeat their fractions: 44.1 -> 48 kHz every 160 frames. Then the
    // weights come from a table of one period and each frame is a lookup and eight products.
    struct TPhase {
      int64_t Offset;
      double W[4];
    };
    constexpr int32_t kMaxPeriod = 512;
    int32_t period = 0;
    int64_t periodFrames = 0;
    if (straight && cin == 2 && bits == 16 && !reverse && step > 0 && step < 64) {
      for (int32_t p = 1; p <= kMaxPeriod && period == 0; ++p) {
        const double x = double(p) * step;
        if (std::fabs(x - std::round(x)) < 1e-9) {
          period = p;
          periodFrames = int64_t(std::llround(x));
        }
      }
    }
    if (period > 0) {
      TPhase phases[kMaxPeriod];
      bool whole[kMaxPeriod];
      for (int32_t r = 0; r < period; ++r) {
        const double x = InFrac + double(r) * step;
        const int64_t o = int64_t(x);
        const double frac = x - double(o);
        const double f2 = frac * frac, f3 = f2 * frac;
        const double h00 = 2 * f3 - 3 * f2 + 1, h10 = f3 - 2 * f2 + frac, h01 = -2 * f3 + 3 * f2, h11 = f3 - f2;
        phases[r] = TPhase{o, {-0.5 * h10, h00 - 0.5 * h11, 0.5 * h10 + h01, 0.5 * h11}};
        whole[r] = frac == 0.0;
      }
      int64_t base = InStart;
      int32_t r = 0;
      for (int32_t i = First; i < Last; ++i) {
        const TPhase& ph = phases[r];
        const int64_t ip = base + ph.Offset;
        if (whole[r] || ip < 1 || ip + 2 >= F) {
          one(i);
        } else {
          const uint8_t* p0 = buf + ip * frameBytes;
          const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 - frameBytes));
          const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
          const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
          __m128d y = _mm_mul_pd(_mm_set1_pd(ph.W[0]), _mm_cvtepi32_pd(lo));
          y = _mm_add_pd(y, _mm_mul_pd(_mm_set1_pd(ph.W[1]), _mm_cvtepi32_pd(_mm_shuffle_epi32(lo, 0xEE))));
          y = _mm_add_pd(y, _mm_mul_pd(_mm_set1_pd(ph.W[2]), _mm_cvtepi32_pd(hi)));
          y = _mm_add_pd(y, _mm_mul_pd(_mm_set1_pd(ph.W[3]), _mm_cvtepi32_pd(_mm_shuffle_epi32(hi, 0xEE))));
          double* d = WaveData[i];
          _mm_storeu_pd(d, _mm_add_pd(_mm_loadu_pd(d), _mm_mul_pd(y, scale16)));
        }
        if (++r == period) {
          r = 0;
          base += periodFrames;
        }
      }
      return;
    }
#endif
    if (straight && cin == 2) resample(std::integral_constant<int32_t, 2>{});
    else if (straight && cin == 1) resample(std::integral_constant<int32_t, 1>{});
    else resample(std::integral_constant<int32_t, 0>{});
  };
  WithSampleReader(bits, isFloat, mix);
}

void CalcMixedChannelLevels(float* OutLevels, const float* InLevels, int32_t NumInputChannels,
                            int32_t NumOutputChannels, TCommandList* VolumePointsList, int64_t Position,
                            TQMT_StreamingMediaDataObject* D, int64_t FadeInTime, int64_t FadeOutTime,
                            int32_t WavePlayerNr) {
  if (!OutLevels || !InLevels || !D) return;
  NumInputChannels = std::clamp(NumInputChannels, 0, 21);
  NumOutputChannels = std::clamp(NumOutputChannels, 0, 21);
  const int64_t rel = Position - (D->StartPos() + D->StartOffsetTime());
  const double g = FadeGain(rel, D->DurationStartToEndPos(), FadeInTime, FadeOutTime);
  float vol[21];
  VolumeValues(VolumePointsList, Position, NumOutputChannels, vol);
  double w[21] = {};
  for (int32_t k = 0; k < std::max(NumInputChannels, NumOutputChannels); ++k) {
    OutLevels[k] = 0;
    w[k] = InLevels[k];
  }
  const double gain = D->AudioMasterVolumeForWavePlayerNr(WavePlayerNr) * (g * D->AudioMasterVolumeFactor());
  for (int32_t c = 0; c < NumInputChannels; ++c) w[c] *= gain;
  for (int32_t o = 0; o < NumOutputChannels; ++o) {
    double sum = 0;
    for (int32_t c = 0; c < NumInputChannels; ++c) sum += w[c] * D->AudioChannelMixer_Factor(c, o);
    OutLevels[o] = float(sum * vol[o]);
  }
}

bool TQMT_AudioStreamReader::LastReadSamplesAndMixIntoBufferFailed(int32_t WavePlayerNr) {
  if (WavePlayerNr < 0 || WavePlayerNr > 3) return false;
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  const TPlayerRequest& P = FPlayer[size_t(WavePlayerNr)];
  if (!FLastRequestOverlapped[size_t(WavePlayerNr)] || FLoadingFailed.load() || FFinished.load()) return false;
  return !FLoaded.load() || !P.FRequestedSuccessfully || !P.FPreparedSuccesfully;
}
