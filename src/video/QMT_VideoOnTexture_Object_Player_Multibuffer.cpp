/*
 * Decides, for a list of buffered video frames, whether the decoder must seek and to which
 * position. AdjustLength sets the wanted length and leaves the fill area idle; the fill check then
 * compares the wanted position with the list's bounds, and CalcSeekTarget turns a needed seek into
 * a position. The two share the fill area's start and end, and the view's clear flag carries from
 * the check to the target, so the check has to run first. Playing forwards mostly lets decoding
 * run on, while playing backwards fills stretches that each end where the list begins.
 */
#include "video/QMT_VideoOnTexture_Object_Player_Multibuffer.h"

#include <algorithm>

namespace {
constexpr int64_t kMS = TQMT_MultibufferFillControl::kMS;
}

void TQMT_MultibufferFillControl::AdjustLength(int64_t LengthTotal) {
  SetIdle();
  FMultibuffer_Length_Soll = std::max<int64_t>(LengthTotal, 100 * kMS);
  FMultibuffer_Length_Ist = FMultibuffer_Length_Soll;
  FMultibuffer_PositionOffset_Soll = FMultibuffer_PositionOffset_Ist = FMultibuffer_Length_Soll / 4;
}

// A known frame rate wins over the measured frame time; with neither, one sample per 20 ms is
// assumed. Two seconds at 25 frames per second give 2000 / 40 = 50 samples.
int32_t TQMT_MultibufferFillControl::SampleCountFor(int64_t Length, double FramesPerSecond, double AvgRasterTimeMS) {
  double ms = FramesPerSecond > 0 ? 1000.0 / FramesPerSecond : AvgRasterTimeMS > 0 ? AvgRasterTimeMS : 0;
  if (ms <= 0) return int32_t(Length / kMS / 20);
  ms = std::clamp(ms, 5.0, 1000.0);
  return std::max<int32_t>(4, int32_t(double(Length) / (ms * double(kMS))));
}

bool TQMT_MultibufferFillControl::Multibuffer_FinishAtBufferStart(const TQMT_MultibufferFillArgs& a,
                                                                  const TQMT_MultibufferFillView& v) {
  if (!a.StreamingVorwards) return false;
  // The area stays open while the wanted position still lies in the gap before the buffer.
  if (std::max(a.PositionSoll, a.FirstFramePosition) < v.Min && v.Max >= a.PositionSoll) return false;
  FinishAt(v.Min);
  return true;
}

bool TQMT_MultibufferFillControl::Multibuffer_CheckFillArea(TQMT_MultibufferFillArgs& a, TQMT_MultibufferFillView& v,
                                                            QString& Info) {
  const int64_t FT = a.FrameTime, A = a.Position_Anfang, E = a.Position_Ende, First = a.FirstFramePosition,
                Cur = a.CurrentFrame;
  const bool Fwd = a.StreamingVorwards, held = v.Used > 0;
  int64_t& AS = FMultibuffer_ActualStartPosition;
  int64_t& AE = FMultibuffer_ActualEndPosition;

  // The larger count sizes the real length: 100 samples of 40 ms make 4 s, hence an offset of 1 s;
  // the offset never exceeds 10 s.
  const int64_t n = std::max(v.TotalSoll, v.TotalIst);
  FMultibuffer_Length_Ist = a.FrameTimeMS > 0 ? int64_t(double(n) * a.FrameTimeMS * double(kMS)) : n * a.EngineFrameTime;
  FMultibuffer_PositionOffset_Ist = std::min(FMultibuffer_Length_Ist / 4, 10'000 * kMS);

  // A reference, so the limited position also reaches the caller and the later target calculation.
  // An end not above the start sets no upper limit.
  int64_t& S = a.PositionSoll;
  if (A < E && E < S)
    S = E;
  else if (S < A)
    S = A;

  // An empty buffer holds nothing of the range, whatever its bounds say.
  if (held && std::max(First, A) >= v.Min - FT && v.Max + FT >= E) {
    if (Multibuffer_IsFillingStartToEndPosition_AndNotFinished()) {
      Info += QStringLiteral("[completing last area...]");
      // Start stays one unit below end, so the area is used up without its end position being
      // lost.
      if (a.EndOfStream || Cur >= AE) AS = AE - 1;
    } else {
      Info += QStringLiteral("[*completely buffered*]");
    }
    return false;
  }

  if ((Fwd || A >= S) && !Multibuffer_IsFillingStartToEndPosition_AndNotFinished() && (E < 1 || E >= S)) {
    const int64_t offset = FMultibuffer_PositionOffset_Ist;
    bool seek = true;
    // Up to the offset plus 2 s past the buffer's end, decoding on is preferred to a seek; only a
    // position before the buffer still asks for one.
    if (held && S <= v.Max + offset + 2000 * kMS) seek = std::max(S, First) < v.Min;
    // This mainly gets past the return below: the later test may decide against the seek again,
    // but a finished area then becomes idle.
    if (Multibuffer_IsFillingStartToEndPositionAndFinished() && S > v.Max - offset) seek = true;
    if (!seek) return false;
    if (held && std::max(A, First) < S && S < v.Min - FT && S > v.Min - offset) {
      // Just before the buffer: decode the gap up to its start.
      if (First + FT + 1 < v.Min) {
        // With the buffer starting at 10 s and an offset of 1 s, a wanted 9.5 s fills 9 s to 10 s
        // and keeps the frames held.
        AS = std::max(First, v.Min - offset);
        AE = v.Min;
      } else {
        SetIdle();
        seek = false;
      }
    } else {
      if (held || a.SeekPosition == S)
        seek = std::max(a.SeekPosition, v.Max) + offset + 5000 * kMS < S || std::max(S, First) < v.Min - FT;
      if (seek) v.ClearAtNextSeeking = true;
    }
    if (Multibuffer_IsFillingStartToEndPositionAndFinished()) SetIdle();
    return seek;
  }

  // Backwards, or an area is being filled.
  const int64_t O = a.MediaFoundation ? FMultibuffer_PositionOffset_Soll : FMultibuffer_PositionOffset_Ist;
  const bool active = Multibuffer_IsFillingStartToEndPosition_AndNotFinished();
  bool needed;
  if (!held)
    needed = true;
  else if (!active)
    needed = !Fwd && S < v.Min + v.UsedLength / 2;
  else if (std::max(S, First) >= std::max(v.Min, AS) + v.UsedLength / 2)
    needed = (v.Max < S || (Fwd && v.Max - O < S)) && Cur >= AE && !a.EndOfStream;
  else
    needed = true;
  if (Multibuffer_IsFillingStartToEndPosition() && a.EOSStartTime > 0 && AE > a.EOSStartTime && Cur >= a.EOSStartTime)
    needed = true;
  if (!needed) return false;

  const int64_t lo = std::max(std::max<int64_t>(a.PlayFrom, 0), First);
  if (held && (active || First >= S || S >= v.Min + O) &&
      !(Multibuffer_IsFillingStartToEndPosition() && S < std::min(AS, v.Min) - O) &&
      (v.Max >= S || Fwd || v.Max >= E - FT || a.EndOfStream) && (a.EOSStartTime <= 0 || a.EOSStartTime >= AE)) {
    const int64_t sf = std::max(S, First);
    const bool passed = Cur >= AE || (a.EndOfStream && a.SeekPosition == a.SeekedActualPosition);
    const bool goOn = active && passed &&
                      (Fwd || (sf < std::max(AS, v.Min) + 2 * O &&
                               (sf < v.Max - 2 * FMultibuffer_PositionOffset_Soll || std::max(A, First) >= S))) &&
                      AS >= lo;
    if (goOn && (E == 0 || S < E - FMultibuffer_PositionOffset_Soll)) {
      if (Multibuffer_FinishAtBufferStart(a, v)) return false;
      // The next stretch ends where the buffer (the last stretch) begins.
      AE = v.Min;
      // A buffer starting at 10 s with a length of 4 s and an offset of 1 s gets the stretch 9 s
      // to 10 s next; a stretch is at least 300 ms unless the lower limit cuts it.
      AS = v.Min - std::max(std::min(FMultibuffer_Length_Ist / 4, O), 300 * kMS);
      AS = std::max(AS, lo);
      AE = std::max(AE, lo);
      if (AS < AE) return true;
      // Nothing is left between the lower limit and the buffer, so there is no further stretch to
      // seek to.
      FinishAt(v.Min);
      return false;
    }
    Multibuffer_FinishAtBufferStart(a, v);
    return false;
  }

  if (held && (!active || Cur >= AE)) {
    const bool near = v.Min - std::max(O, 1000 * kMS) < S;
    if (!near || (S > v.Max && E - FT >= v.Max)) {
      if (Multibuffer_IsFillingStartToEndPosition() && S >= AS && std::max(AE, v.Max) >= a.PositionIst) return false;
      v.ClearAtNextSeeking = true;
      // Too far from the buffer to join it: a wanted 20 s with both offsets at 1 s gives an area
      // from 17 s to 21 s, and the old frames go at the seek.
      AE = std::max(S, First) + FMultibuffer_PositionOffset_Soll;
      if (E > 0 && AE > E) AE = E;
      AS = AE - std::max(4 * O, 1000 * kMS);
    } else if (First + FT + 1 < v.Min) {
      AE = v.Min;
      AS = std::min(v.Min - O, v.Max - std::max(4 * O, 1000 * kMS));
    } else {
      return false;
    }
  }
  AS = std::max(AS, lo);
  AE = std::max(AE, lo);
  if (AS < AE && AE >= FT) return true;
  FinishAt(v.Min);
  // No seek follows, so a flag left set would make a later one drop frames still wanted.
  v.ClearAtNextSeeking = false;
  return false;
}

int64_t TQMT_MultibufferFillControl::CalcSeekTarget(const TQMT_MultibufferFillArgs& a, TQMT_MultibufferFillView& v,
                                                    bool BackOff, int64_t NowMS, QString& Info) {
  if (Multibuffer_IsFillingStartToEndPosition()) {
    const int64_t E = a.Position_Ende;
    // Near the end only the last buffer length is kept; an area further back stays where it is
    // (raising its start past its end would seek to the clip's end while playing backwards).
    const int64_t keep = E - FMultibuffer_Length_Ist;
    if (E >= 1 && keep > FMultibuffer_ActualStartPosition && keep < FMultibuffer_ActualEndPosition)
      FMultibuffer_ActualStartPosition = keep;
    return FMultibuffer_ActualStartPosition;
  }
  if (!v.ClearAtNextSeeking && v.Used > 0) {
    Info += QStringLiteral("[to MB-end]");
    return v.Max;
  }
  v.ClearAtNextSeeking = true;
  // Two frames early: 10 s at 40 ms a frame seeks to 9.92 s.
  int64_t t = std::max<int64_t>(0, a.PositionSoll - 2 * a.FrameTime);
  if (BackOff && t == FSeekingHelper_PositionSoll_PosOffset_Merker && t > 0) {
    if (NowMS - FSeekingHelper_PositionSoll_PosOffset_LastTime < 100) ++FSeekingHelper_PositionSoll_PosOffset_Counter;
    // Repeats of one target less than 100 ms apart raise the counter, and each count goes back
    // another 100 ms or one longer frame: 9.92 s at count 2 becomes 9.72 s. The remembered target
    // stays unshifted, so the next repeat is still recognised.
    t = std::max<int64_t>(0, t - FSeekingHelper_PositionSoll_PosOffset_Counter * std::max(100 * kMS, a.FrameTime));
    Info += QStringLiteral("[to pos-offset[x") + QString::number(FSeekingHelper_PositionSoll_PosOffset_Counter) +
            QStringLiteral("]]");
  } else {
    FSeekingHelper_PositionSoll_PosOffset_Merker = t;
    FSeekingHelper_PositionSoll_PosOffset_Counter = 0;
    Info += QStringLiteral("[to pos-offset]");
  }
  FSeekingHelper_PositionSoll_PosOffset_LastTime = NowMS;
  return t;
}
