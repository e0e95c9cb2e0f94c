#pragma once
// How a video player turns the play position into the stream position it shows, tracks the
// play and decoding directions, and decides whether the decoder is far enough out of step to
// seek. Plain values so the player thread, the render thread and tests share one rule.
// Positions are 100 ns unless a name ends in MS.

#include <cstdint>

struct TQMT_VideoPlayerPositions {
  // From the media description at the last sync.
  int64_t FCurrentStartPos = 0;         // the command's start on the timeline
  int64_t FCurrentStartOffsetTime = 0;  // the description's start offset
  int64_t FCurrentPlayFromPos = -1;     // -1: none
  int64_t FCurrentPlayToPos = -1;       // -1: none
  double FPlaybackRate = 1.0;
  bool FUseLiveClock = false;
  int64_t FLoadPos = 0, FUnLoadPos = 0;  // the load window on the timeline; unload 0: open end
  // The playable stream range; Position_Ende 0: open end.
  int64_t Position_Anfang = 0, Position_Ende = 0;
  int64_t FEOSStartTime = 0;     // the sink's last end-of-stream start, 0: none
  int64_t FStreamDuration = 0;   // the video stream's duration, 0: unknown

  // Direction: the last stream position seen and the decoding direction's change deadline.
  int64_t IsPlayingVorwards_ActualStreamPosition_Merker = 0;
  int64_t IsStreamingVorwardsChange_Timeout = 0;  // program clock, ms
  bool FIsPlayingVorwards = true, FIsStreamingVorwards = true;

  // The stream position a player following the clock shows at clock position Play (the object's
  // video offset already added), limited to the playable range and the end of the stream.
  int64_t StreamPositionFor(int64_t Play) const;
  // Outside the load window a loaded video stands still.
  bool InLoadWindow(int64_t TimelinePosition) const {
    return TimelinePosition >= FLoadPos && (FUnLoadPos <= 0 || TimelinePosition <= FUnLoadPos);
  }
  // Follows the play direction of a new stream position; the decoding direction follows only a
  // change held for 100 ms (with the multibuffer; without it the decoder always runs forwards).
  // True when the decoding direction switched now.
  bool UpdateDirection(int64_t StreamPosition, int64_t NowMS, bool Multibuffer);
};

// The object's video offset (seconds) as a position shift, taken to the nearest whole ms.
int64_t QMT_VideoOffsetToPosition(float OffsetSeconds);

// Without the multibuffer: seek when the decoder is ahead by more than a frame or behind by more
// than the allowed delay.
bool QMT_VideoSeekNeeded(int64_t PositionIst, int64_t PositionSoll, int64_t FrameTime, int64_t MaxDelayMS);

// The seek target without the multibuffer: half a frame before the wanted position, at least 0.
inline int64_t QMT_VideoSeekTarget(int64_t PositionSoll, int64_t FrameTime) {
  const int64_t t = PositionSoll - FrameTime / 2;
  return t < 0 ? 0 : t;
}
