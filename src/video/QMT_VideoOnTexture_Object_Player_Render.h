#pragma once
// How a player's frame reaches its objects' textures: the conversion the video-source
// technique runs for each layout the sink delivers, the texture format its bytes are read as,
// and the rectangle of the destination the picture fills.

#include "render/core/QMT_D3D_Renderer_ValueTypes.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"
#include "video/QMT_DSVideoRenderer_MediaTypes.h"

#include <climits>
#include <cstdint>
#include <vector>

// The technique's iMethod for the connection's layout; kNoVideoSourceMethod: none converts it.
constexpr int32_t kNoVideoSourceMethod = INT32_MIN;
int32_t QMT_VideoSourceMethod(const TQMT_VideoRendererInputPinConnectionData& Data);
// The format the frame's texture is read as (DXGI numbering); 0: none.
DXGI_FORMAT MFMapDX9FormatToDXGIFormat(D3DFORMAT Format);

// Where the picture goes in a destination of TexW x TexH. A texture of the video's width holds
// it from the corner; otherwise DontStretch keeps the picture's own size inside the tile's
// one-pixel border, else it fills the texture. A smaller texture cuts the rectangle.
TRECT32 QMT_VideoDestRect(int32_t VideoW, int32_t VideoH, int32_t TexW, int32_t TexH, bool DontStretch);

// The frame blender's mix for the shown position: the earlier frame A times Factor plus the
// later frame B times (1 - Factor); T0..T1 is the interval the picture stands for (100 ns).
struct TQMT_FrameBlend {
  float Factor = 1;
  int64_t T0 = 0, T1 = 0;
};
// TimeB < 0: no second frame (the picture covers A's time +- 50 ms). NewFrame: a frame arrived
// since the last draw (the full-frame-once techniques show it whole).
TQMT_FrameBlend QMT_FrameBlendFactor(TQMT_FrameBlendingTechnique Technique, int64_t Position, int64_t TimeA,
                                     int64_t TimeB, bool NewFrame);
// The drawn picture stands for Position: inside its interval, past the end of the stream
// (Eos > 0) after it, or before the first frame (First >= 0) ahead of it. A multibuffer still
// filling an area up to FillingUntil (100 ns, -1: none) is behind any position before that end.
inline bool QMT_VideoFrameInSync(int64_t Position, const TQMT_FrameBlend& Blend, int64_t First, int64_t Eos,
                                 int64_t FillingUntil = -1) {
  if (Position < FillingUntil) return false;
  return (Position <= Blend.T1 || (Eos > 0 && Position > Eos)) && (Position >= Blend.T0 || (First >= 0 && Position < First));
}
// The name a statistics text gives the technique.
QString QMT_FrameBlendingTechniqueName(TQMT_FrameBlendingTechnique Technique);

// The synced-to-screen techniques draw the position up to one frame late, so that the next
// frame is there to blend towards: the lag follows the playing speed and moves by at most one
// display refresh interval per render frame, so the picture never jumps.
struct TQMT_FrameBlendShift {
  int64_t S = 0;                 // the lag now, 100 ns
  int32_t N = 0;                 // render frames since the last new frame
  int64_t CPL = 0;               // the position at the last speed measurement
  int64_t TickMS = 0, TickLastMS = 0;
  double Speed = 0, SpeedLast = 0;
  // Returns the lag to take off Position. FrameTime: the video's frame duration (100 ns);
  // RefreshMS: the display's refresh interval.
  int64_t Step(bool NewFrame, int64_t Position, int64_t T0, int64_t T1, int64_t FrameTime, int64_t NowMS,
               double RefreshMS);
};

// "No blending" while playing shows every frame whole: the read position of the multibuffer is
// kept away from the frame boundaries by an offset that moves a tenth of a frame at a time, at
// most half a frame either way. The multibuffer's last two reads: their positions (R, RR),
// indices and the frames' times found (F, FF); D: the frame duration (100 ns).
struct TQMT_FrameShiftReads {
  int64_t R = -1, RR = -1, F = -1, FF = -1;
  int32_t Index = -1, PrevIndex = -1;
};
void QMT_CheckFrameShiftOffset(int64_t& Offset, bool NoBlendPlaying, int64_t Position,
                               const TQMT_FrameShiftReads& Reads, int64_t D);
// The last two reads of a multibuffer of either kind (its lock held).
template <class TList>
TQMT_FrameShiftReads QMT_FrameShiftReadsOf(const TList& List) {
  TQMT_FrameShiftReads r;
  r.R = List.FPrevReadPosInBuffer;
  r.RR = List.FPrevPrevReadPosInBuffer;
  r.F = List.FPrevReadFrameTime;
  r.FF = List.FPrevPrevReadFrameTime;
  r.Index = List.FPrevReadIndexInBuffer;
  r.PrevIndex = List.FPrevPrevReadIndexInBuffer;
  return r;
}

// The newest frame handed on, as the decoder laid it out, waiting for the render thread.
struct TQMT_VideoBackBuffer {
  std::vector<uint8_t> Bits;
  uint32_t TextureWidth = 0, TextureHeight = 0, Pitch = 0;  // texels per row, rows, bytes per row
  D3DFORMAT TextureFormat = 0;
  int32_t Method = 0;
  int32_t VideoWidth = 0, VideoHeight = 0;
  bool FlipVertical = false;
  int64_t FrameTime = -1;  // start, 100 ns
  bool HasData = false;
  uint64_t Generation = 0;  // moves on with each frame copied in
  // The GPU copied the frame from the sample's upload memory into the record's texture: Bits
  // stay empty and nothing is uploaded on the render thread.
  bool InTexture = false;
  // A stereo source's right view, laid out as Bits (a frame of two views is never InTexture).
  bool HasRightView = false;
  std::vector<uint8_t> RightBits;
};

class TQMT_D3D_Renderer;
class TQMT_D3D12_Renderer_CommandManager;

// Render thread: every player's upload and draws of one render frame go into one list on the
// graphics manager, opened by the first player that draws and executed and waited for once by
// Finish (or the destructor); a frame without a draw submits nothing. The manager's lock stays
// held in between, so a loader removing its textures waits until the list has run. When a list
// is open already, or there is no device, the players record and execute their own.
class TQMT_VideoFrameBatch {
 public:
  explicit TQMT_VideoFrameBatch(TQMT_D3D_Renderer* Renderer);
  ~TQMT_VideoFrameBatch() { Finish(); }
  TQMT_VideoFrameBatch(const TQMT_VideoFrameBatch&) = delete;
  TQMT_VideoFrameBatch& operator=(const TQMT_VideoFrameBatch&) = delete;
  // S_FALSE: no list was opened. A failure means the uploads recorded did not run.
  HRESULT Finish();
  // The batch of this thread for the renderer, its list opened on first use; nullptr: none.
  static TQMT_VideoFrameBatch* OpenFor(TQMT_D3D_Renderer* Renderer);

 private:
  bool Open();
  TQMT_D3D_Renderer* FRenderer;
  TQMT_VideoFrameBatch* FOuter;
  TQMT_D3D12_Renderer_CommandManager* FManager = nullptr;
  bool FTried = false, FFinished = false;
};
