#pragma once
// The program's own video sink "ORV QMT_VideoRenderer": an appsink whose sink pad answers the
// ALLOCATION query with the "ORV SurfaceAllocator" pool, so decoders write each frame straight
// into mapped upload memory laid out as the frame's texture (rows padded to 256 bytes). The
// streaming thread is held until the frame is due and the frame is then handed to the player.

#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_D3D_Renderer_Device.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"
#include "video/QMT_DSVideoRenderer_MediaTypes.h"
#include "video/QMT_VideoOnTexture_Object_Multibuffer.h"

#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// One frame's upload memory: a mapped host-visible buffer on the renderer's device, or (without
// a device) plain 256-byte aligned memory.
class TQMT_VideoRendererMediaSample {
 public:
  // nullptr (logged) when the memory cannot be made.
  static std::unique_ptr<TQMT_VideoRendererMediaSample> Create(ID3D12Device* Device, uint64_t Size);
  ~TQMT_VideoRendererMediaSample();
  TQMT_VideoRendererMediaSample(const TQMT_VideoRendererMediaSample&) = delete;
  TQMT_VideoRendererMediaSample& operator=(const TQMT_VideoRendererMediaSample&) = delete;

  uint8_t* Bits() const { return FBits; }
  uint64_t Size() const { return FSize; }
  // The upload buffer the GPU copies from; nullptr for plain memory.
  ID3D12Resource* Resource() const { return FResource.get(); }
  // A GPU copy out of this memory submitted without a wait: whoever writes the memory again or
  // frees it waits for Value on Fence first.
  void NoteGPURead(ID3D12Fence* Fence, uint64_t Value) const;
  // True once no noted copy runs any more; false (logged) when one still ran after TimeOutMS.
  bool WaitForGPURead(uint32_t TimeOutMS = 20000) const;

 private:
  TQMT_VideoRendererMediaSample() = default;
  TQMT_ComPtr<ID3D12Resource> FResource;
  uint8_t* FBits = nullptr;
  uint64_t FSize = 0;
  mutable std::mutex FReadLock;
  mutable TQMT_ComPtr<ID3D12Fence> FReadFence;  // FReadLock
  mutable uint64_t FReadValue = 0;              // FReadLock
};

// A frame as the player gets it; the sample is valid for the call only.
struct TQMT_VideoRendererFrame {
  const TQMT_VideoRendererMediaSample* Sample = nullptr;
  int64_t StartTime = 0, EndTime = 0;  // running time, 100 ns
  uint32_t TextureWidth = 0;           // texels per row, padding included
  uint32_t Pitch = 0;                  // bytes per row
  bool Copied = false;                 // the producer wrote elsewhere and the frame was copied in
  int64_t FrameTimeToKeep = -1;        // the blend partner the player must not overwrite
  // A stereo source's right view, laid out as Sample; nullptr: mono.
  const TQMT_VideoRendererMediaSample* RightSample = nullptr;
};

// What the sink needs of its player; the player installs itself, tests a fake.
struct IQMT_VideoRendererPlayer {
  virtual ~IQMT_VideoRendererPlayer() = default;
  // The play position frames are paced against, in 100 ns; any thread.
  virtual int64_t CalcActualStreamPosition() = 0;
  // Streaming thread: the frame is due now. A failure (the frame could not be kept) rejects the
  // sample: it is not counted as shown, and the stream goes on.
  virtual HRESULT RenderFrame(const TQMT_VideoRendererFrame& Frame,
                              const TQMT_VideoRendererInputPinConnectionData& Data) = 0;
  // Streaming thread: the picture size or texture format changed (Format 0: kept). True when the
  // back buffers were adapted.
  virtual bool AdjustVideoBackBufferData(const TRECT32& SourceRect, D3DFORMAT Format) = 0;
  // A live source has no clock: its frames are timed by arrival and never held.
  virtual bool UsesClock() { return true; }
  // Frames before the player's start-up sequence only mark the first frame's position.
  virtual bool StartUpSequenceDone() { return true; }
  virtual bool Ready() { return true; }
  // The frame duration the player announces, in ms (0 or 1: measure it).
  virtual float FrameTimeDeltaFromPlayerMS() { return 0; }
  // Streaming thread, before the first frame of new caps: the frame rate they carry (0: none). A
  // live source's caps often come only after the player has opened it.
  virtual void StreamFrameRateNegotiated(double FramesPerSecond) { (void)FramesPerSecond; }
  // Where the last flushing seek went (100 ns, -1: none): sample times restart there.
  virtual int64_t SeekedPosition() { return 0; }
  // Frames go into the sink's multibuffer instead of straight to RenderFrame; the render thread
  // then hands on the buffered frame due.
  virtual bool UseMultibufferEngine() { return false; }
  // The multibuffer fills a given area (100 ns); frames up to its end pass without waiting.
  virtual bool Multibuffer_IsFillingStartToEndPosition() { return false; }
  virtual int64_t Multibuffer_ActualEndPosition() { return 0; }
  // Streaming thread, once per wait: a frame past the fill area's end arrived.
  virtual void Multibuffer_RendererSignalsEndPositionReached() {}
  // How far ahead of the position the multibuffer reads, 100 ns.
  virtual int64_t Multibuffer_PositionOffset() { return 0; }
  // The sink's list ran short of memory: thins every player's list; bytes freed, -1: the sink
  // thins its own.
  virtual int64_t Multibuffer_ClearAllHalfBuffers() { return -1; }
  // Render thread, before the multibuffer is read at Position: the shift added to the read
  // position (the list's lock held). D: the frame duration (100 ns).
  virtual int64_t CheckFrameShiftOffset(const TQMT_DS_MultibufferSampleList& List, int64_t Position, int64_t D) {
    (void)List, (void)Position, (void)D;
    return 0;
  }
  // The player's and the transport's playback rates: without the multibuffer a clocked frame
  // lasts its stream time divided by both.
  virtual double PlaybackRate() { return 1; }
  virtual double TransportPlaybackRate() { return 1; }
  // Streaming thread, for each frame without the multibuffer: claims the renderer's frame pacing
  // for this video (durations in ms; CheckTime is the claim's own time, kept by the sink). True:
  // this video holds the pacing now.
  virtual bool SlowDownRendering(uint32_t& CheckTime, float FrameTimeDeltaAverageMS, float FrameTimeDeltaSollMS) {
    (void)CheckTime, (void)FrameTimeDeltaAverageMS, (void)FrameTimeDeltaSollMS;
    return false;
  }
  // The claim held while the sink runs: the player becomes the video objects' sync master,
  // pacing the output at FrameTimeDeltaSollMS a frame.
  virtual void SetIsCurrentlySyncedPlayer(float FrameTimeDeltaSollMS) { (void)FrameTimeDeltaSollMS; }
  // Two buffered frames are mixed by the position between them.
  virtual bool FrameBlending() { return false; }
  // Render thread: draws the back buffers into the destination textures.
  virtual HRESULT RenderVideoRTBackbuffersToDestTextures(const TRECT32& SourceRect, float Blendfactor,
                                                         bool FlipVertical) {
    (void)SourceRect, (void)Blendfactor, (void)FlipVertical;
    return S_OK;
  }
};

// The program clock in ms; the sink times live frames by it.
using TQMT_MSecClock = std::function<int64_t()>;

// Options of one sink.
struct TQMT_VideoRendererOptions {
  ID3D12Device* Device = nullptr;              // not owned; outlives the element
  IQMT_VideoRendererPlayer* Player = nullptr;  // not owned; nullptr: frames are dropped
  bool Pacing = true;                          // hold each frame until the position reaches it
  bool CaptureSource = false;                  // a capture device may queue up to 20 frames
  int64_t MaxTextureDimension = QMT_MaxVideoTextureDimension;
  TQMT_MSecClock Clock = nullptr;  // nullptr: the steady clock
};

// The element (floating reference). Its state lives with the element.
GstElement* QMT_CreateVideoRendererElement(const TQMT_VideoRendererOptions& Options);
// The element an inspection ends its video in: no player, no device, frames never held.
GstElement* QMT_CreateInspectionVideoRenderer();

// Samples in the pool: the requested count clamped to 1..9 (1..20 for a capture source).
int32_t QMT_ClampSurfaceBufferCount(int32_t Requested, bool CaptureSource);

// A stream free of the show's clock keeps its frames' own pace, whichever engine reads it: each
// frame is due at its own time counted on the program clock from the first. A gap of more than
// a second either way (a stall, a new segment) counts from that frame on.
struct TQMT_OwnFramePace {
  int64_t Base = -1, BaseMS = 0;  // the counting frame's stream time (100 ns) and clock time (ms)
  void Reset() { Base = -1; }
  // The clock time (ms) the frame at StreamTime is due; NowMS when it starts a new count.
  int64_t DueMS(int64_t StreamTime, int64_t NowMS);
};

// The renderer state of an element made above (nullptr for any other element).
class TQMT_VideoRenderFilter;
TQMT_VideoRenderFilter* QMT_VideoRenderFilterOf(GstElement* Element);
// Wakes a frame waiting for its time (a stop or shutdown of the player).
void QMT_VideoRendererStop(TQMT_VideoRenderFilter* Filter);
// A new source: the first-frame and end-of-stream records start again.
void QMT_VideoRendererResetDataForLoading(TQMT_VideoRenderFilter* Filter);
// Render thread, once per rendered frame: has the player draw its back buffers. S_FALSE when
// nothing was drawn (and at once after a failed call when nothing changed); 0x80040402 while the
// element is stopped or the player not ready. WaitTime (ms) is the budget to wait for a new
// frame; it shrinks to 1 (from 2 or more) or 0 once used.
HRESULT QMT_VideoRendererRenderNewFrame(TQMT_VideoRenderFilter* Filter, int32_t& WaitTime, bool FullRepaint,
                                        float RenderBlendfactor);
// What the statistics text takes of the player and the program.
struct TQMT_VideoRendererFinishArgs {
  bool InfoMode = false;            // off: the text is empty
  bool UpdatedAndWaiting = false;   // the renderer steps frame by frame (export)
  float AvgRasterTimeMS = 0;        // the player's frame duration
  double PlaybackRate = 1;          // the player's
  double TransportRate = 1;
  int64_t PlayFromMS = 0, PlayToMS = 0;
  // Multibuffer block (ms where named, else 100 ns).
  int64_t MultibufferLengthMS = 0, PositionOffset = 0, FrameBlendShiftingTime = 0, FrameShiftOffset = 0;
  QString FadeFactorInfo;           // "0.50[1.00]"
  QString BlendingTechniqueName;
  // Time text of ms; nullptr: "h:mm:ss.zzz".
  QString (*TimeStr)(int64_t MS, bool Shorten, bool ShowPlus) = nullptr;
};
struct TQMT_VideoRendererFinish {
  QString RenderInfoStr;             // the statistics line
  int64_t DelayMS = 0, NextFrameDistanceMS = 0;
  bool Delayed = false, Behind = false;
};
// Render thread, right after RenderNewFrame: delay flags and the statistics line.
TQMT_VideoRendererFinish QMT_VideoRendererRenderNewFrameFinish(TQMT_VideoRenderFilter* Filter,
                                                              const TQMT_VideoRendererFinishArgs& Args);
// Rejects the frames that arrive until the next RenderNewFrame.
void QMT_VideoRendererDropNextVideoFrame(TQMT_VideoRenderFilter* Filter);
struct TQMT_VideoRendererTimes {
  int64_t FFirstFramePosition = -1;  // 100 ns
  int64_t FFrameTimeDeltaSoll = 0;   // 100 ns
  bool FIsLiveDevice = false;
  int32_t FFramesRejected = 0;  // dropped on request or before start-up
  int64_t FActualStartTime = 0;  // start of the last frame taken, 100 ns
  // The end of the stream: start of the last frame before it plus one (0: none yet since loading),
  // and whether the sink stands at it now.
  int64_t FEOSStartTime = 0;
  bool EndOfStream = false;
  // The running average of the frame duration the pacing claim is made with, 100 ns.
  double FFrameTimeDeltaSollAvarage = 0;
  int64_t FEOSEndTime_Last = 0;  // end of the last frame before the end of the stream
};
TQMT_VideoRendererTimes QMT_VideoRendererTimesOf(TQMT_VideoRenderFilter* Filter);
// The sink's multibuffer (never nullptr for an element made above).
TQMT_DS_MultibufferSampleList* QMT_VideoRendererMultibuffer(TQMT_VideoRenderFilter* Filter);
// The connection data of the current caps (empty before the first caps).
TQMT_VideoRendererInputPinConnectionData QMT_VideoRendererConnectionData(TQMT_VideoRenderFilter* Filter);
