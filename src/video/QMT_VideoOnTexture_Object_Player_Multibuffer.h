#pragma once
// The multibuffer fill control: with the multibuffer engine on, a player keeps a window of
// decoded frames around the play position. Decoders only run forwards, so frames behind the play
// position come from seeking back and decoding a stretch (the fill area [start, end)) again.
// Plain values so the player thread and the tests share one rule. Positions are 100 ns.

#include <QString>

#include <cstdint>

// What the fill control reads of the multibuffer (under its lock) and may ask of it.
struct TQMT_MultibufferFillView {
  int64_t Min = 0, Max = 0;  // smallest and largest sample time held
  int32_t Used = 0;          // samples in use
  int32_t TotalSoll = 4, TotalIst = 4;
  int64_t UsedLength = 0;  // Max - Min of the used samples
  bool ClearAtNextSeeking = false;  // in and out: refill from the next seek's position
};

// The view of a multibuffer list of either kind (its lock held).
template <class TList>
TQMT_MultibufferFillView QMT_MultibufferFillViewOf(const TList& List) {
  TQMT_MultibufferFillView v;
  v.Used = List.FNumSamplesUsed;
  v.Min = List.FMinPosInBuffer;
  v.Max = List.FMaxPosInBuffer;
  v.TotalSoll = List.FNumSamplesTotalSoll;
  v.TotalIst = List.FNumSamplesTotalIst;
  v.UsedLength = v.Used > 0 ? v.Max - v.Min : 0;
  v.ClearAtNextSeeking = List.FClearAtNextSeeking;
  return v;
}

// One sync check's inputs.
struct TQMT_MultibufferFillArgs {
  int64_t PositionSoll = 0;  // in and out: limited to the playable range
  int64_t PositionIst = 0;
  int64_t Position_Anfang = 0, Position_Ende = 0;  // Ende 0: open end
  int64_t PlayFrom = 0;
  int64_t FrameTime = 0;        // the player's frame duration
  double FrameTimeMS = 0;       // the same from the media, ms; 0: unknown
  int64_t EngineFrameTime = 0;  // the engine's frame duration
  int64_t FirstFramePosition = 0;
  int64_t CurrentFrame = 0;  // start of the frame the decoder delivered last
  int64_t SeekPosition = 0;  // the engine's seek position
  int64_t SeekedActualPosition = -1;  // the position last sent to the decoder
  int64_t EOSStartTime = 0;  // 0: none
  bool EndOfStream = false;
  bool StreamingVorwards = true;
  bool MediaFoundation = false;
};

struct TQMT_MultibufferFillControl {
  static constexpr int64_t kMS = 10'000;

  // The fill area; idle when start >= end, finished when end = start + 1.
  int64_t FMultibuffer_ActualStartPosition = 0, FMultibuffer_ActualEndPosition = 0;
  int64_t FMultibuffer_Length_Soll = 100 * kMS, FMultibuffer_Length_Ist = 100 * kMS;
  int64_t FMultibuffer_PositionOffset_Soll = 25 * kMS, FMultibuffer_PositionOffset_Ist = 25 * kMS;
  // Repeated seeks to one target.
  int64_t FSeekingHelper_PositionSoll_PosOffset_Merker = -1;
  int64_t FSeekingHelper_PositionSoll_PosOffset_LastTime = 0;  // program clock, ms
  int32_t FSeekingHelper_PositionSoll_PosOffset_Counter = 0;

  bool Multibuffer_IsFillingStartToEndPosition() const {
    return FMultibuffer_ActualStartPosition < FMultibuffer_ActualEndPosition;
  }
  bool Multibuffer_IsFillingStartToEndPositionAndFinished() const {
    return FMultibuffer_ActualEndPosition == FMultibuffer_ActualStartPosition + 1;
  }
  bool Multibuffer_IsFillingStartToEndPosition_AndNotFinished() const {
    return Multibuffer_IsFillingStartToEndPosition() && !Multibuffer_IsFillingStartToEndPositionAndFinished();
  }
  bool Multibuffer_Is_NOT_FillingStartToEndPosition_OR_Finished() const {
    return !Multibuffer_IsFillingStartToEndPosition() || Multibuffer_IsFillingStartToEndPositionAndFinished();
  }
  void SetIdle() { FMultibuffer_ActualStartPosition = FMultibuffer_ActualEndPosition = 0; }

  // The buffer's length (at least 100 ms, offsets a quarter of it); the area becomes idle.
  void AdjustLength(int64_t LengthTotal);
  // The wanted sample count of a buffer of Length for the stream's frame rate (0: unknown) or the
  // media's frame duration (0: unknown).
  static int32_t SampleCountFor(int64_t Length, double FramesPerSecond, double AvgRasterTimeMS);

  // Whether the decoder must seek now; Info gets the notes the player shows.
  bool Multibuffer_CheckFillArea(TQMT_MultibufferFillArgs& Args, TQMT_MultibufferFillView& View, QString& Info);
  // The seek target for a decision; BackOff: step back on repeats. NowMS: program clock.
  int64_t CalcSeekTarget(const TQMT_MultibufferFillArgs& Args, TQMT_MultibufferFillView& View, bool BackOff,
                         int64_t NowMS, QString& Info);

 private:
  bool Multibuffer_FinishAtBufferStart(const TQMT_MultibufferFillArgs& Args, const TQMT_MultibufferFillView& View);
  void FinishAt(int64_t Position) {
    FMultibuffer_ActualEndPosition = Position;
    FMultibuffer_ActualStartPosition = Position - 1;
  }
};
