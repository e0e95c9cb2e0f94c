#pragma once
// One video player: a thread of its own that opens the video of a media description through the
// graph builder into the own video sink, keeps the decoder at the stream position the play
// position asks for (flushing accurate seeks), and unloads when disabled. Pooled by the video
// objects manager: a player's thread lives from creation to Destroy.

#include "media/QMT_StreamingMEDIA_BaseClasses_Player.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "render/objects/QMT_D3D_Image_LoadVideo.h"
#include "video/QMT_DSVideoRenderer.h"
#include "video/QMT_VideoOnTexture_Object_Player_Multibuffer.h"
#include "video/QMT_VideoOnTexture_Object_Player_Positions.h"
#include "video/QMT_VideoOnTexture_Object_Player_Render.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TQMT_StreamingMediaDataObject;
class TQMT_Renderer_Texture;
class TQMT_VideoPullLink;
class TQMT_D3D_Renderer;
struct TQMT_Renderer_VertexBuffer;
class TQMT_D3D12_Renderer_CommandManager;

// Whether a source of this name and kind follows the show's clock (is seeked to the play
// position) rather than running free: files and web files do; network stream addresses, the
// live schemes (udp, rtp, rtmp, rtsp), "ndi://" and capture devices do not. A source that turns
// out live when it opens runs free as well.
bool QMT_VideoSourceFollowsClock(const QString& Name, TQMT_StreamingMediaSourceType Type);

// "\r\n  Download status: ...Kb of ...Kb total" of the graph's web source; empty without one
// or before its length is known.
QString DownloadStatusLine(GstElement* Graph);
// The elements a sink's frames come through, from the source on: "src -> demux -> dec -> conv"
// (factory names; the bins they sit in are looked through).
QString QMT_VideoElementChain(GstElement* Sink);

// The wanted stream position lies more than a frame before the frame shown (100 ns; Shown -1:
// none yet): a source that cannot seek must be opened again to get there.
bool QMT_VideoJumpedBack(int64_t Shown, int64_t Wanted, int64_t FrameTime);

// What a player reads of the running program; the video objects manager supplies it.
struct IQMT_VideoPlayerEnvironment {
  virtual ~IQMT_VideoPlayerEnvironment() = default;
  // The visual engine's play position, 100 ns; any thread, never waits.
  virtual int64_t PlayPosition() = 0;
  virtual bool IsPlaying() { return true; }
  // A player opens, seeks or waits for its graph's state (Up), or is done with it.
  virtual void CountBusyPlayers(bool Up) { (void)Up; }
  // The program clock, ms.
  virtual int64_t ClockMS() = 0;
  // The renderer's device the sink's upload memory lives on; nullptr: plain memory.
  virtual ID3D12Device* Device() { return nullptr; }
  // The renderer the frames are drawn with; nullptr: the frames are kept, nothing is drawn.
  virtual TQMT_D3D_Renderer* Renderer() { return nullptr; }
  // Open rendering of the players' texts and the logs (info mode).
  virtual bool InfoMode() { return false; }
  // The object at Address re-creates its image (its video destination is no use).
  virtual void UpdateObjectAt(int32_t Address) { (void)Address; }
  // A multibuffer ran short of memory: the video objects manager thins every player's list.
  // Bytes freed.
  virtual int64_t Multibuffer_ClearHalfBuffer() { return 0; }
  // The memory still available to the program, bytes; false: no figure to be had.
  virtual bool MemoryAvailable(uint64_t& Bytes);
  // The memory the multibuffer engine leaves free, MB (the renderer's project setting); negative:
  // no setting, no limit.
  virtual int64_t Multibuffer_KeepRAMFreeMB();
  // The transport's playback rate.
  virtual double TransportPlaybackRate();
  // The sync master: the player whose frames pace the renderer (-1: none yet).
  virtual int32_t CurrentlySyncedPlayerID() { return -1; }
  virtual void SetCurrentlySyncedPlayerID(int32_t ID) { (void)ID; }
};

// A live player's slot: the video player shows the position its loop player computed for it
// instead of following the play position. Any thread, never waits.
struct IQMT_VideoPlayerPositionSource {
  virtual ~IQMT_VideoPlayerPositionSource() = default;
  virtual int64_t SlotPlayPosition(const void* VideoPlayer) = 0;
};

// The media status a player is in.
enum class TQMT_VideoPlayerStatus { msClosed, msStopped, msPaused, msPlaying };

class TQMT_VideoOnTexture_Player final : public TQMT_streamingMEDIA_Player_BaseClass,
                                         public IQMT_VideoRendererPlayer,
                                         public IQMT_VideoOnTexture_Player {
 public:
  // Starts the thread; the player is disabled until SetEnabled(true).
  TQMT_VideoOnTexture_Player(IQMT_VideoPlayerEnvironment* Environment, int32_t ID);
  // Destroy must have returned true before.
  ~TQMT_VideoOnTexture_Player() override;
  TQMT_VideoOnTexture_Player(const TQMT_VideoOnTexture_Player&) = delete;
  TQMT_VideoOnTexture_Player& operator=(const TQMT_VideoOnTexture_Player&) = delete;

  // Ends the thread, waiting up to WaitMS. False (logged "did not end"): a decoder hangs and the
  // player must stay unfreed.
  bool Destroy(int32_t WaitMS = 20'000);
  // The owner gives the player up (its thread did not end): what the thread still asks of the
  // program goes to a neutral environment from now on.
  void Orphan();
  IQMT_VideoPlayerEnvironment* Env() const { return FEnvPtr.load(); }

  // Main or loader thread: returns once the source plays, or the thread has given up and idles
  // (true), or has unloaded (false); at most 60 s.
  void SetEnabled(bool Value);
  bool Enabled() const override { return FEnabled.load(); }
  int32_t ID() const { return FID; }
  int32_t AssignedAddress() const { return FAssignedAddress.load(); }
  // Names the player "Videoplayer[address, GID: id]".
  void SetAssignedAddress(int32_t Address);
  // The command's description (not owned; nullptr: its command was deleted). Copied into the
  // player's own description.
  void SetAssigned_StreamingMediaDataObject(TQMT_StreamingMediaDataObject* Media);
  TQMT_StreamingMediaDataObject* Assigned_StreamingMediaDataObject();
  // The object's texture becomes the only destination (nullptr: none). RightEye: the texture the
  // object shows to the right eye (nullptr: mono); the eyes drawn follow the destinations set.
  void SetDestTexture(TQMT_Renderer_Texture* Texture, bool DontStretch, TQMT_Renderer_Texture* RightEye = nullptr);
  // A further destination of the same frame (another object's texture); RightEye as above.
  void AddDestTexture(TQMT_Renderer_Texture* Texture, bool DontStretch, TQMT_Renderer_Texture* RightEye = nullptr);
  // Destination Texture's right eye (nullptr: mono); nothing when Texture is no destination.
  void SetDestRightEyeTexture(TQMT_Renderer_Texture* Texture, TQMT_Renderer_Texture* RightEye);
  // The right-eye texture of destination Index; false: none there.
  bool GetStereo3D_RightEyeTex(int32_t Index, TQMT_Renderer_Texture*& RightEyeTex);
  // Both eyes are drawn: some destination has a right-eye texture.
  bool Stereo3D_InUse() const { return FStereo3D_InUse.load(); }
  // How the frame holds two views; from the description, any thread.
  TQMT_3DStereoTechnique Stereo3DTechnique() const { return TQMT_3DStereoTechnique(FVideo_3DStereoTechnique.load()); }
  void SetStereo3DTechnique(TQMT_3DStereoTechnique Value) { FVideo_3DStereoTechnique.store(Value); }
  TQMT_Renderer_Texture* DestTexture() const { return FDestTexture.load(); }
  int32_t DestTextureCount();
  // Loader thread, before its object recreates its textures in place: the player lets go of all
  // of them, once a draw being recorded into them and the list holding it have run.
  void RemoveDestTextures();
  // Streaming thread: the frame's bytes into one of the two back buffers (buffer 0 then holds
  // the earlier frame); the frame Frame.FrameTimeToKeep names stays. S_FALSE: the frame is held
  // already, nothing copied; E_FAIL: a layout the video-source technique does not convert.
  HRESULT PrepareNextRTBackBufferData(const TQMT_VideoRendererFrame& Frame,
                                      const TQMT_VideoRendererInputPinConnectionData& Data);
  TQMT_VideoBackBuffer BackBuffer(int32_t Index = 0);
  // How frames are mixed; from the description, any thread.
  TQMT_FrameBlendingTechnique FrameBlendingTechnique() const {
    return TQMT_FrameBlendingTechnique(FVideo_FrameBlendingTechnique.load());
  }
  void SetFrameBlendingTechnique(TQMT_FrameBlendingTechnique Value) { FVideo_FrameBlendingTechnique.store(Value); }
  bool FrameBlending() override { return FrameBlendingTechnique() != fbtNoBlend; }
  // The last draw's blend factor and master factor, "0.50[1.00]".
  QString VideoRTFadeFactorInfosStr();
  // Render thread: the frames of the back buffers at the stream position, mixed by the frame
  // blender, drawn into every destination.
  HRESULT RenderVideoRTBackbuffersToDestTextures(const TRECT32& SourceRect, float Blendfactor,
                                                 bool FlipVertical) override;
  // Render thread: the shared list holding this frame's upload was not executed, so the frame
  // is uploaded again next time.
  void ForgetUploadedFrame();
  // Before the renderer's device goes.
  void ReleaseVideoDeviceObjects();

  // Base class.
  GstElement* Graph() const override;
  GstElement* VideoRenderfilter() const override;
  TQMT_StreamingMediaDataObject* Own_StreamingMediaDataObject() const override { return FOwn.get(); }
  void TriggerUpdateStreamingMediaDataObject() override;
  void ForceResync(bool ResetMerkers) override;
  void Assigned_StreamingMediaDataObject_Lock() override { FAssignedLock.lock(); }
  void Assigned_StreamingMediaDataObject_UnLock() override { FAssignedLock.unlock(); }

  // The sink's side (streaming and render threads).
  int64_t CalcActualStreamPosition() override;
  HRESULT RenderFrame(const TQMT_VideoRendererFrame& Frame,
                   const TQMT_VideoRendererInputPinConnectionData& Data) override;
  // A new frame size or format: the frame of the old one is no blend partner of the new.
  bool AdjustVideoBackBufferData(const TRECT32& SourceRect, D3DFORMAT Format) override;
  double PlaybackRate() override;
  double TransportPlaybackRate() override { return Env()->TransportPlaybackRate(); }
  bool SlowDownRendering(uint32_t& CheckTime, float FrameTimeDeltaAverageMS, float FrameTimeDeltaSollMS) override;
  void SetIsCurrentlySyncedPlayer(float FrameTimeDeltaSollMS) override;
  // This player's frames pace the renderer: the video objects' sync master.
  bool IsCurrentlySyncedPlayer() { return Env()->CurrentlySyncedPlayerID() == FID; }
  bool UsesClock() override { return FUsesClock.load(); }
  bool StartUpSequenceDone() override { return FStartUpSequenceDone.load(); }
  bool Ready() override { return FPlayerLoaded.load(); }
  float FrameTimeDeltaFromPlayerMS() override { return float(FVideoAvgRasterTimeFromMediaMS.load()); }
  void StreamFrameRateNegotiated(double FramesPerSecond) override {
    FVideoAvgRasterTimeFromMediaMS = FramesPerSecond > 0 ? 1000.0 / FramesPerSecond : 0.0;
  }
  int64_t SeekedPosition() override { return FSeeked_ActualPosition.load(); }
  // The multibuffer engine: chosen at each open from the description or the project default.
  bool UseMultibufferEngine() override { return FUseMultibufferEngine.load(); }
  bool Multibuffer_IsFillingStartToEndPosition() override {
    return FFillStart.load() < FFillEnd.load();
  }
  int64_t Multibuffer_ActualEndPosition() override { return FFillEnd.load(); }
  void Multibuffer_RendererSignalsEndPositionReached() override { ForceResync(false); }
  int64_t Multibuffer_PositionOffset() override { return FFillOffset.load(); }
  int64_t CheckFrameShiftOffset(const TQMT_DS_MultibufferSampleList& List, int64_t Position, int64_t D) override;
  // Either engine's multibuffer: the read shift from its last two reads.
  int64_t CheckFrameShiftOffset(const TQMT_FrameShiftReads& Reads, int64_t Position, int64_t D);
  int64_t FrameShiftOffset() const { return FFrameShiftOffset.load(); }
  // The sink's list ran short of memory: every list is thinned, bytes freed.
  int64_t Multibuffer_ClearAllHalfBuffers() override { return Env()->Multibuffer_ClearHalfBuffer(); }
  // Any thread: thins the sink's list of a player on the multibuffer engine (a list another
  // thread holds is skipped); a thinned list's fill area restarts at its lowest frame. Bytes freed.
  int64_t Multibuffer_ClearHalfBuffer();

  // nullptr: the player follows the play position again. Set before enabling.
  void SetPositionSource(IQMT_VideoPlayerPositionSource* Source) { FPositionSource.store(Source); }
  bool HasPositionSource() const { return FPositionSource.load() != nullptr; }
  // Counts as not in sync until its next sync.
  void ResetInSync() { FIsInSync = false; }
  // The share of each new frame drawn over the destination (a live player's fades), 0..1.
  void SetRenderFramesBlendFactor(float Value) { FRenderFramesBlendFactor.store(Value); }
  float RenderFramesBlendFactor() const { return FRenderFramesBlendFactor.load(); }

  // The video offset of the object showing the video, seconds; the manager copies it from the
  // object's state every render frame.
  void SetVideoOffsetSeconds(float Value) { FVideoOffsetSeconds.store(Value); }
  float VideoOffsetSeconds() const { return FVideoOffsetSeconds.load(); }
  // The clock position the player shows (the object's video offset added), 100 ns.
  int64_t CalcActualPlayPosition();
  // Render thread, once per frame: the sink hands its frame on. S_FALSE: nothing new.
  HRESULT RenderNewFrame(int32_t& WaitTime, bool FullRepaint);
  // The source is opened again (new codec settings).
  void ForceReload() {
    if (!FPlayerLoaded) return;
    FNeedsVideoReLoad = true;
    ForceResync(false);
  }
  // The manager's pass over all players: wakes the thread; true when the player is not ready.
  bool SyncVideo(bool SetUnSync);

  // The last pass's statistics line (info mode; empty otherwise) and its delay flags.
  QString RenderInfoStr();
  bool Delayed() const { return FDelayed.load(); }
  bool Behind() const { return FBehind.load(); }
  bool PlayerLoaded() const { return FPlayerLoaded.load(); }
  bool IsBusy() const { return FIsBusy.load(); }
  bool IsInSync() const { return FIsInSync.load(); }
  // The open source takes seeks; false: it plays from its start ("[NO Seeking support]").
  bool CanSeek() const { return FCanSeek.load(); }
  int32_t FramesRendered() const { return FFrames_Rendered.load(); }
  // Start of the last frame handed on, stream position in 100 ns; -1 before the first.
  int64_t LastRenderedPosition() const { return FLastRenderedPosition.load(); }
  TQMT_VideoPlayerStatus Status() const { return FStatus.load(); }
  QString CurrentSourceName();

  // Info texts: a note is appended; one holding a line feed, or any note once the text is
  // longer than 1000 characters, replaces the text.
  void AddToVideoInfoStr(const QString& Text);
  QString VideoInfoStr();
  // The statistics and the notes joined; " (Start in n ms)" while the command has not begun.
  QString GetVideoInfoStr() { return GetVideoInfoStr(nullptr, nullptr); }
  // The same, with the statistics and the notes it was made of (read together, once).
  QString GetVideoInfoStr(QString* Render, QString* Notes);
  // The text the info mode shows for this player.
  QString ActiveVideoInfoStr();
  // The source's description with where its first frame and its end of stream lay
  // (" (FF: ...)", " (EOS: ...)").
  QString CurrentSourceNameDescr();
  // Setting asks the thread to compare the description again; false never clears a pending
  // request (only the thread does, once it has compared).
  void SetNeedsUpdateStreamingMediaDataObject(bool Value) {
    if (Value) FNeedsUpdateStreamingMediaDataObject = true;
  }
  bool NeedsUpdateStreamingMediaDataObject() const { return FNeedsUpdateStreamingMediaDataObject.load(); }

  // Drops the graph on the next pass (a renderer reset); the thread signals when it is gone.
  void SetGraphEnabled(bool Value);
  bool WaitForGraphReleased(int32_t TimeoutMS);

  // Removing: the graph runs without a clock (the sink paces by the play position); else it takes
  // its default clock (a source that times its frames itself).
  HRESULT Check_ReferenceClock(bool RemoveClock);
  bool UsesReferenceClock() const { return FUsesReferenceClock.load(); }

  // The pull engine, open while the source plays through it.
  TQMT_VideoPullLink* PullEngine() const { return FPull.get(); }
  bool UsesPullEngine() const;

 private:
  friend class TQMT_VideoPullLink;
  HRESULT OpenPullSource(const QString& Name);
  // The pull engine's frames (its own unit): the newest into buffer 1, the previous kept in 0.
  HRESULT PullFrameIntoBackBuffer(const TQMT_VideoRendererFrame& Frame,
                                  const TQMT_VideoRendererInputPinConnectionData& Data, int64_t& FrameTime0);
  void PullClearBackBuffers();
  void PullUpdateShownFrame(int64_t Position);
  void Execute();
  int64_t PlayPositionFrom(int64_t Timeline);
  bool WaitResync(int32_t TimeoutMS);
  void SetEvent(bool TQMT_VideoOnTexture_Player::*Event, bool Value);
  struct TBackBufferRecord;
  // Streaming thread: the frame straight from its upload memory into Rec's textures on the GPU.
  // S_FALSE: not possible now (no device memory, the rows not 256-byte aligned, the graphics list
  // busy); the bytes then go the CPU way.
  HRESULT CopyFrameOnGPU(const TQMT_VideoRendererFrame& Frame, TBackBufferRecord& Rec, const TQMT_VideoBackBuffer& Layout);
  // Both engines' fill: the frame into the record Choose names (under the back-buffer lock, with
  // the frame's method; nullptr and Result: nothing to fill), on the GPU when it can, else as
  // bytes; Filled runs once the record holds it, still under the lock.
  HRESULT FillBackBuffer(const TQMT_VideoRendererFrame& Frame, const TQMT_VideoRendererInputPinConnectionData& Data,
                         const std::function<TBackBufferRecord*(int32_t Method, HRESULT& Result)>& Choose,
                         const std::function<void()>& Filled);
  bool BuildGraph();
  HRESULT OpenSource();
  // An open that succeeded: the description gets the source's length and the elements its frames
  // come through, and the info text the result.
  void OpenedSourceInfo(int64_t Duration, const QString& Chain);
  void UpdateFromMediaData();
  void StartPauseOrSync();
  // Sizes the multibuffer from the description; the fill area becomes idle.
  void AdjustMultibufferSettings();
  // Player thread, without FCalcActualPositionCS: the fill control's seek decision and target.
  bool MultibufferSyncDecision(bool First, int64_t FrameTime, const TQMT_VideoPlayerPositions& Positions,
                               int64_t& Target);
  // Either engine's list locked: the fill check on its view, the area then idle and the list
  // cleared at the seek when First; Target: where to seek, else the limited wanted position.
  bool MultibufferDecide(bool First, TQMT_MultibufferFillArgs& Args, TQMT_MultibufferFillView& View, bool BackOff,
                         int64_t& Target);
  void PublishFillArea();
  HRESULT Unload();
  void ReleaseGraph();
  void DrainBus();
  void Log(const QString& Text);
  void Info(const QString& Text);
  // The video-source technique is missing or refused (not merely still being made).
  void LogTechniqueNotReady();
  // The quad the draws read, uploaded in M's recording list (render thread, both locks held).
  HRESULT MakeQuad(TQMT_D3D12_Renderer_CommandManager* M);
  // Executes M's list holding a frame's GPU copy out of Sample and leaves M (entered for it).
  HRESULT SubmitFrameCopy(TQMT_D3D12_Renderer_CommandManager* M, const TQMT_VideoRendererMediaSample& Sample);
  static constexpr uint32_t kUnwaitedCopiesMax = 16;
  // The last such copy into the back buffers' textures has run (FBackBufferLock held); before
  // they are made again or freed.
  void WaitForFrameCopy();
  bool Terminated() const { return FTerminated.load(); }

  std::atomic<IQMT_VideoPlayerEnvironment*> FEnvPtr;
  const int32_t FID;
  std::atomic<IQMT_VideoPlayerPositionSource*> FPositionSource{nullptr};
  std::atomic<float> FRenderFramesBlendFactor{1.0f};
  std::atomic<int32_t> FAssignedAddress{-1};
  std::atomic<float> FVideoOffsetSeconds{0};
  std::unique_ptr<TQMT_StreamingMediaDataObject> FOwn;
  std::recursive_mutex FAssignedLock;  // FAssigned
  TQMT_StreamingMediaDataObject* FAssigned = nullptr;
  std::atomic<TQMT_Renderer_Texture*> FDestTexture{nullptr};
  struct TDest {
    TQMT_Renderer_Texture* Texture;
    bool DontStretch;
    TQMT_Renderer_Texture* RightEye;
  };
  std::mutex FDestLock;  // FDests
  std::vector<TDest> FDests;
  // The two frame back buffers; the pointers swap, never the records.
  struct TBackBufferRecord {
    TQMT_VideoBackBuffer Frame;
    std::unique_ptr<TQMT_Renderer_Texture> Texture;
    // An 8-bit NV12 frame's chroma rows again as two-channel texels: its chroma view.
    std::unique_ptr<TQMT_Renderer_Texture> Chroma;
    // The right view's textures of a stereo frame, as the two above.
    std::unique_ptr<TQMT_Renderer_Texture> RightTexture, RightChroma;
    uint64_t UploadedGeneration = 0;
  };
  std::mutex FBackBufferLock;  // the records, their pointers, the blender's state, the quad
  TBackBufferRecord FBackBufferRecords[2];
  int32_t FBackBufferPtr[2] = {0, 1};
  uint64_t FNextGeneration = 0;
  bool FMultibuffer_NewFrameInBuffer = false;
  TQMT_FrameBlendShift FFrameBlendShift;
  QString FVideoRTFadeFactorInfosStr;
  std::unique_ptr<TQMT_Renderer_VertexBuffer> FQuad;
  bool FQuadUploaded = false;  // its upload's list ran (or runs with the draws that read it)
  TQMT_ComPtr<ID3D12Fence> FCopyFence;  // the last unwaited copy into the textures, and its value
  uint64_t FCopyValue = 0;
  std::atomic<int32_t> FVideo_FrameBlendingTechnique{fbtShiftedLinearBlend};
  std::atomic<int32_t> FVideo_3DStereoTechnique{s3DMono};
  std::atomic<bool> FStereo3D_InUse{false};
  bool FTechniqueFailureLogged = false;  // render thread
  D3DFORMAT FVideoRTBackBufferFormat = 0;  // FBackBufferLock

  // Thread state and its events, all under FEventLock.
  std::mutex FEventLock;
  std::condition_variable FEventChanged;
  bool FResyncEvent = false;
  bool FPlayerIdleAndUnloadedEvent = true, FPlayerIdleAndGraphReleasedEvent = true;
  bool FPlayerReadyAndLoadedEvent = false, FPlayerExecuteFinishedEvent = false;
  std::atomic<bool> FEnabled{false}, FTerminated{false}, FPLayerGraphEnabled{true};
  std::atomic<bool> FNeedsUpdateStreamingMediaDataObject{false};
  std::atomic<bool> FNeedsVideoReLoad{false};
  std::thread FThread;

  // Graph: player thread builds and frees; Graph() readers hold FGraphLock.
  mutable std::recursive_mutex FGraphLock;
  gstown::TElement FPipeline;
  GstElement* FSink = nullptr;  // inside FPipeline
  TQMT_VideoRenderFilter* FFilter = nullptr;
  std::atomic<bool> FUsesReferenceClock{false};
  // What the source texts tell of the sink, copied where the graph is held (any thread reads).
  struct TSourceTimes {
    int64_t FFirstFramePosition = -1, FEOSStartTime = 0, FEOSEndTime_Last = 0;
  };
  std::mutex FSourceTimesLock;
  TSourceTimes FSourceTimes;
  void CacheSourceTimes();

  std::atomic<bool> FPlayerLoaded{false}, FStartUpSequenceDone{false}, FUsesClock{true}, FCanSeek{true};
  std::atomic<bool> FIsBusy{false}, FIsInSync{false}, FDelayed{false}, FBehind{false};
  std::atomic<TQMT_VideoPlayerStatus> FStatus{TQMT_VideoPlayerStatus::msClosed};
  std::atomic<double> FVideoAvgRasterTimeFromMediaMS{0};
  // The output's pace last logged for this player as the sync master (ms a frame).
  std::atomic<float> FLoggedPaceMS{0};
  std::atomic<int32_t> FFrames_Rendered{0};
  std::atomic<int64_t> FLastRenderedPosition{-1};
  std::atomic<int64_t> FSeeked_ActualPosition{-1};
  bool FPositionChangedAfterSeek = false;
  QString FLastOpenFailure;  // player thread: the open's failure last logged

  std::atomic<bool> FUseMultibufferEngine{false};
  TQMT_MultibufferFillControl FFill;  // player thread
  // What the sink's streaming thread reads of the fill control.
  std::atomic<int64_t> FFillStart{0}, FFillEnd{0}, FFillOffset{0};
  std::atomic<int64_t> FFillRestartAt{-1};
  std::atomic<int64_t> FFrameShiftOffset{0};  // render thread: "No blending"'s read shift  // the thinned list's lowest frame, for the player thread

  std::mutex FCalcActualPositionCS;  // FPositions and the cached stream position
  TQMT_VideoPlayerPositions FPositions;
  int64_t FCachedActualStreamPosition = -1;
  int64_t PositionSoll = 0, PositionSoll_Last = 0;  // player thread

  std::mutex FVideoInfoStr_CS;
  QString FVideoInfoStr, FRenderInfoStr, FCurrentSourceName, FCurrentSourceNameDescr;

  std::unique_ptr<TQMT_VideoPullLink> FPull;
  bool FMultibufferMemoryLogged = false;  // player thread: the memory guard said so once
  QString FLoggedInfoKey;  // render thread: what the log was last told of the info text
};
