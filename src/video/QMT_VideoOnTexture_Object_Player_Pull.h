#pragma once
// The pull engine of a video player: the source decodes into an appsink the player thread pulls
// one sample at a time. It is used for a description that asks for it, while the decoder
// elements exist; a failed open falls back to the push engine for that start. Seeks go to the
// key frame before the target; the read callback then skips what lies before the target.

#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "video/QMT_DSVideoRenderer.h"
#include "video/QMT_VideoOnTexture_Object_Player_PullCallback.h"

#include <gst/video/video.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class TQMT_VideoOnTexture_Player;

// The caps the appsink asks for, in the order they are tried: P010 first for H.264 and HEVC
// sources, then NV12, YUY2, P016 and BGRx.
QString QMT_PullOutputCaps(bool H264OrHEVC);

// The pass's seek decision without a multibuffer. Target: the stream position wanted.
bool QMT_PullSeekNeeded(const TQMT_PullReaderState& State, int64_t Target, bool Playing, bool CanSeek);

class TQMT_VideoPullEngine {
 public:
  // The elements the engine is built of are installed.
  static bool Available();
  TQMT_VideoPullEngine() = default;
  ~TQMT_VideoPullEngine() { Close(); }
  TQMT_VideoPullEngine(const TQMT_VideoPullEngine&) = delete;
  TQMT_VideoPullEngine& operator=(const TQMT_VideoPullEngine&) = delete;

  // Builds and prerolls the pipeline for Uri within TimeoutMS. A failure gives Error. With a
  // Device (a capture device's element, taken over) its frames are decoded instead, in Format
  // (the configuration chosen; nullptr: the device's default).
  HRESULT Open(const QString& Uri, int32_t TimeoutMS, QString& Error, gstown::TElement Device = {},
               const GstCaps* Format = nullptr);
  void Close();
  bool IsOpen() const { return FPipeline.get() != nullptr; }

  struct TRead {
    HRESULT Result = S_OK;  // S_FALSE: nothing arrived within the time
    uint32_t Flags = 0;     // kReaderFlag*
    int64_t Timestamp = 0;  // stream position of the sample (or the stream's end), 100 ns
    bool HasTime = false;
    gstown::TSample Sample;
  };
  // One sample, waiting up to TimeoutMS.
  TRead ReadSample(int32_t TimeoutMS);
  // Flushing seek to the key frame at or before Position (100 ns).
  bool Seek(int64_t Position);

  int64_t Duration() const { return FDuration; }  // 100 ns, 0: unknown
  double FramesPerSecond() const { return FFps; }
  bool CanSeek() const { return FCanSeek; }
  GstElement* Sink() const { return FSink; }  // inside the open pipeline
  bool SourceIsH264OrHEVC() const { return FH264OrHEVC.load(); }
  // The caps of the last sample read.
  GstCaps* CurrentCaps() const { return FLastCaps.get(); }

 private:
  static void OnPadAdded(GstElement* Element, GstPad* Pad, gpointer Self);
  static gboolean OnAutoplugContinue(GstElement* Bin, GstPad* Pad, GstCaps* Caps, gpointer Self);
  QString TakeBusError();

  gstown::TElement FPipeline;
  GstElement* FConvert = nullptr;  // inside FPipeline
  GstElement* FSink = nullptr;
  gstown::TSignalConnection FAutoplugContinue, FPadAdded;  // on the decoder inside FPipeline
  std::atomic<bool> FH264OrHEVC{false}, FLinked{false};
  gstown::TCaps FLastCaps;
  int64_t FDuration = 0, FLastTimestamp = 0;
  double FFps = 0;
  bool FCanSeek = false;
};

// A pull player's engine, its reader state and the callback, with what the callback needs of
// the player. The player thread owns it; the render thread only draws the back buffers, or with
// the multibuffer engine hands the buffered frame at the position into them first.
class TQMT_VideoPullLink final : public IQMT_PullCallbackPlayer, public IQMT_MultibufferOwner<TQMT_VideoFrameData> {
 public:
  explicit TQMT_VideoPullLink(TQMT_VideoOnTexture_Player* Player);
  ~TQMT_VideoPullLink() override;
  // Player thread: opens the own description's source, its frames kept in the multibuffer
  // (Multibuffer) or the two back buffers. A failure leaves it closed.
  HRESULT Open(const QString& Uri, bool Multibuffer = false, gstown::TElement Device = {},
               const GstCaps* Format = nullptr);
  void Release();
  bool IsOpen() const { return FOpen.load(); }
  // Player thread: one pass: seek when the decoded range is far from the target, else read.
  void PlayPass();
  // Render thread: the back buffers into the destinations, then the statistics line.
  HRESULT RenderNewFrame();
  // A copy of the reader state (tests, the statistics text).
  TQMT_PullReaderState State();

  // The callback's side.
  QString PlayerName() override;
  TQMT_PullReaderState& ReaderState() override { return FState; }
  int64_t PositionSoll() override;
  int64_t Position_Ende() override;
  bool HasLoopParent() override { return false; }
  bool HasMultibuffer() override { return FHasMultibuffer.load(); }
  void Multibuffer_SetClearAtNextSeeking() override { FMultibuffer.SetClearAtNextSeeking(true); }
  bool CurrentMediaType(TQMT_PullMediaType& Out) override;
  HRESULT CopySample(const TQMT_PulledSample& Sample, int64_t FrameTime) override;
  void ReadSampleFinished(HRESULT Result) override;
  void Log(const QString& Text) override;

  // The multibuffer's side: records of the current layout in upload memory.
  HRESULT InitializeFrameData(TQMT_VideoFrameData*& Data, bool CreateTextures) override;
  void FreeFrameData(TQMT_VideoFrameData*& Data) override;
  bool Multibuffer_IsFillingStartToEndPosition() override;
  int64_t Multibuffer_ClearHalfBuffer() override;
  int64_t FrameBytes() override;
  QString Name() override { return PlayerName(); }
  // The list holds the frames while HasMultibuffer (tests read it; its lock guards it).
  TQMT_MF_MultibufferSampleList& Multibuffer() { return FMultibuffer; }
  // Any thread: thins the list unless another thread holds it; the fill area restarts at its
  // lowest frame. Bytes freed.
  int64_t ClearHalfBuffer();

 private:
  friend class TQMT_VideoOnTexture_Player;
  bool ApplyCaps(GstCaps* Caps);
  void RenderFinish();
  void Seek(int64_t Target);
  // Render thread: the buffered frame at the position (and its blend partner) into the back
  // buffers, then drawn. E_UNEXPECTED: nothing buffered there.
  HRESULT RenderMultibufferFrame(const TRECT32& Rect);
  // Player thread: the fill control's seek decision on the list (First: the first seek after
  // opening); Target in: the stream position wanted, out: where to seek.
  bool MultibufferSeekNeeded(bool First, int64_t& Target, bool Playing);
  void CarryOutPendingClear();
  // Player thread: the frame the position shows (the newest one begun by then).
  void UpdateShownFrame(int64_t Position);
  HRESULT CopyIntoMultibuffer(GstBuffer* Buffer, int64_t FrameTime, bool RightView);

  TQMT_VideoOnTexture_Player* const FPlayer;
  TQMT_VideoPullEngine FEngine;
  TSourceReaderCallback FCallback{this};
  std::mutex FStateLock;  // FState between the player thread and its readers
  TQMT_PullReaderState FState;
  std::atomic<bool> FOpen{false};
  // What the render thread reads of the reader: it never waits for a read.
  std::mutex FRectLock;  // FRect, FFormatStr
  TRECT32 FRect{};
  QString FFormatStr;
  std::atomic<int64_t> FShownFrameNr{0}, FShownCurrentFrame{-1};
  // Player thread: free of the show's clock, the next frame is read once due (ms; -1: at once).
  TQMT_OwnFramePace FOwnPace;
  int64_t FNextOwnFrameDueMS = -1;
  // The layout of the current caps (the copy's target layout).
  gstown::TCaps FCaps;
  GstVideoInfo FInfo{};
  TQMT_VideoRendererInputPinConnectionData FData;
  TQMT_VideoPlaneLayout FLayout;
  uint32_t FTextureWidth = 0;
  std::unique_ptr<TQMT_VideoRendererMediaSample> FUpload, FUploadRight;
  std::atomic<bool> FHasMultibuffer{false};
  // The current stream's frames carry a right view (a stereo pair in each buffer).
  std::atomic<bool> FRightView{false};
  // Lives as long as the link (the render thread may read it any time); empty while unused.
  TQMT_MF_MultibufferSampleList FMultibuffer{this};
};
