/*
 * Turns clock positions into stream positions kept inside the playable range, and tracks the play
 * and decoding directions. UpdateDirection carries its memory from call to call; the other
 * functions work from their inputs and the stored values alone.
 */
#include "video/QMT_VideoOnTexture_Object_Player_Positions.h"

#include <cmath>

int64_t TQMT_VideoPlayerPositions::StreamPositionFor(int64_t Play) const {
  const int64_t from = FCurrentPlayFromPos > 0 ? FCurrentPlayFromPos : 0;
  int64_t r;
  if (FUseLiveClock)
    r = Play + from - FCurrentStartPos - FCurrentStartOffsetTime;
  else
    r = std::llround(double(Play - FCurrentStartPos - FCurrentStartOffsetTime) * FPlaybackRate) + from;
  if (r < Position_Anfang) r = Position_Anfang;
  if (Position_Ende > 0 && r > Position_Ende) r = Position_Ende;
  if (FEOSStartTime > 0 && FEOSStartTime < r)
    r = FEOSStartTime;
  else if (FStreamDuration > 0 && FStreamDuration < r)
    r = FStreamDuration;
  return r;
}

bool TQMT_VideoPlayerPositions::UpdateDirection(int64_t StreamPosition, int64_t NowMS, bool Multibuffer) {
  if (StreamPosition != IsPlayingVorwards_ActualStreamPosition_Merker) {
    FIsPlayingVorwards = StreamPosition >= IsPlayingVorwards_ActualStreamPosition_Merker;
    IsPlayingVorwards_ActualStreamPosition_Merker = StreamPosition;
  }
  if (!Multibuffer) {
    FIsStreamingVorwards = true;
    return false;
  }
  if (FIsStreamingVorwards == FIsPlayingVorwards) {
    // While both directions agree the deadline keeps moving. If they last agreed at 990 ms, a
    // reversal switches decoding at 1090 ms at the earliest.
    IsStreamingVorwardsChange_Timeout = NowMS + 100;
    return false;
  }
  if (NowMS < IsStreamingVorwardsChange_Timeout) return false;
  FIsStreamingVorwards = FIsPlayingVorwards;
  IsStreamingVorwardsChange_Timeout = NowMS + 100;
  return true;
}

int64_t QMT_VideoOffsetToPosition(float OffsetSeconds) {
  return std::llround(double(OffsetSeconds) * 1000.0) * 10'000;
}

bool QMT_VideoSeekNeeded(int64_t PositionIst, int64_t PositionSoll, int64_t FrameTime, int64_t MaxDelayMS) {
  // For a wanted position of 1000 ms, a 40 ms frame and 100 ms of delay, 1041 ms and 899 ms ask
  // for a seek; 900 to 1040 ms do not.
  return PositionIst > PositionSoll + FrameTime || PositionIst / 10'000 < PositionSoll / 10'000 - MaxDelayMS;
}
