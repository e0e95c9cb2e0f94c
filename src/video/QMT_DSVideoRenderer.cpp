/*
 * Takes decoded video frames out of a GStreamer pipeline and gives them to a player for drawing.
 * An appsink subclass carries a filter object; the filter offers the decoder a pool of upload
 * memory and copies frames that arrive in other memory. On the streaming thread Receive checks the
 * format, times the frame, stores it in the multibuffer or hands it straight to the player, and
 * then holds the decoder back. On the render thread RenderNewFrame draws, and RenderNewFrameFinish
 * reports on that draw. FDataLock guards the format and FWaitLock the timing; times count 100 ns
 * units unless a name says MS.
 */
#include "video/QMT_DSVideoRenderer.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <gst/app/gstappsink.h>
#include <gst/video/gstvideometa.h>
#include <gst/video/gstvideopool.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

void VideoLog(const QString& Text) { CallLogCallback(Text, true, QStringLiteral("Global"), false); }

// Key under which a pool memory block names its sample. PoolAcquireBuffer and Receive cast
// whatever they find under it, so nothing of another type may be stored there.
GQuark SampleQuark() {
  static const GQuark q = g_quark_from_static_string("lv-video-renderer-sample");
  return q;
}
// Key that ties a filter to its sink element; the element deletes the filter through it.
GQuark FilterQuark() {
  static const GQuark q = g_quark_from_static_string("lv-video-renderer-filter");
  return q;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Upload memory

std::unique_ptr<TQMT_VideoRendererMediaSample> TQMT_VideoRendererMediaSample::Create(ID3D12Device* Device,
                                                                                     uint64_t Size) {
  // Sizes of 0 or above INT32_MAX are refused. Callers have to expect nullptr for this as well as
  // for a failed allocation.
  if (Size == 0 || Size > uint64_t(INT32_MAX)) return nullptr;
  std::unique_ptr<TQMT_VideoRendererMediaSample> s(new TQMT_VideoRendererMediaSample);
  s->FSize = Size;
  if (Device) {
    const D3D12_HEAP_PROPERTIES heap = D3D12_HeapProperties(D3D12_HEAP_TYPE_UPLOAD);
    const D3D12_RESOURCE_DESC desc = D3D12_BufferResourceDesc(Size);
    ID3D12Resource* r = nullptr;
    const HRESULT hr = Device->CreateCommittedResource(&heap, 0, &desc, 0, nullptr, &r);
    // Adopted before the result is looked at, so the failure path below releases a resource that
    // was created but could not be mapped.
    s->FResource = TQMT_ComPtr<ID3D12Resource>::Adopt(r);
    void* bits = nullptr;
    if (FAILED(hr) || !r || r->Map(0, &bits) != VK_SUCCESS || !bits) {
      VideoLog(QStringLiteral("TQMT_VideoRenderFilter.InitializeVideoSampleData() failed: ") +
               HResultToText(FAILED(hr) ? hr : E_FAIL));
      return nullptr;
    }
    s->FBits = static_cast<uint8_t*>(bits);
  } else {
    // aligned_alloc wants a multiple of the alignment: 1000 bytes are rounded up to 1024. FSize
    // keeps the 1000 that was asked for.
    s->FBits = static_cast<uint8_t*>(std::aligned_alloc(256, (Size + 255) / 256 * 256));
    if (!s->FBits) return nullptr;
  }
  return s;
}

TQMT_VideoRendererMediaSample::~TQMT_VideoRendererMediaSample() {
  // Memory the GPU still copies from is left to the process rather than freed under it.
  if (!WaitForGPURead()) return;
  // FResource tells the two kinds of memory apart: with it FBits is a mapping of the resource,
  // without it FBits came from aligned_alloc and goes back with std::free.
  if (FResource)
    FResource->Unmap(0);
  else
    std::free(FBits);
}

void TQMT_VideoRendererMediaSample::NoteGPURead(ID3D12Fence* Fence, uint64_t Value) const {
  if (!Fence) return;
  // Another queue's copy is not ordered with this one: it is waited for first.
  if (std::unique_lock l(FReadLock); FReadFence && FReadFence.get() != Fence) {
    // WaitForGPURead takes FReadLock itself, so it must be let go first.
    l.unlock();
    WaitForGPURead();
  }
  std::scoped_lock l(FReadLock);
  // Values of one fence rise, so the highest covers the earlier copies: with 7 noted, a late 5
  // changes nothing.
  if (FReadFence.get() == Fence && FReadValue >= Value) return;
  FReadFence = TQMT_ComPtr<ID3D12Fence>(Fence);
  FReadValue = Value;
}

// Returns true when no copy is pending or the pending one has ended, false after the timeout.
// Fence and value are copied out first, so the wait itself holds no lock and NoteGPURead can go on
// meanwhile.
bool TQMT_VideoRendererMediaSample::WaitForGPURead(uint32_t TimeOutMS) const {
  TQMT_ComPtr<ID3D12Fence> fence;
  uint64_t value = 0;
  {
    std::scoped_lock l(FReadLock);
    if (!FReadFence) return true;
    fence = FReadFence;
    value = FReadValue;
  }
  // The common case: the copy ran long before the memory comes round again.
  if (fence->GetCompletedValue() < value && fence->WaitFor(value, TimeOutMS) != VK_SUCCESS) {
    VideoLog(QStringLiteral("VideoRenderer: the GPU's copy out of a frame's memory did not end in %1 ms").arg(TimeOutMS));
    return false;
  }
  std::scoped_lock l(FReadLock);
  // Cleared only if it is still the copy that was waited for; one noted during the wait stays
  // pending.
  if (FReadFence == fence && FReadValue == value) {
    FReadFence = TQMT_ComPtr<ID3D12Fence>();
    FReadValue = 0;
  }
  return true;
}

// The upper limit depends on the source: 12 becomes 9 for ordinary sources and stays 12 for a
// capture source, while 0 becomes 1 for both.
int32_t QMT_ClampSurfaceBufferCount(int32_t Requested, bool CaptureSource) {
  return std::clamp(Requested, 1, CaptureSource ? 20 : 9);
}

// ---------------------------------------------------------------------------------------------
// The "ORV SurfaceAllocator" pool

struct TQMT_SurfaceAllocatorPool {
  // The parent instance has to be the first member, since GObject and the casts below treat both
  // addresses as one.
  GstBufferPool Parent;
  // A plain pointer filled in by AnswerAllocation; the pool takes no reference of its own on the
  // device.
  ID3D12Device* Device;
  GstVideoInfo Info;
  // Owned: made in the instance init, deleted in PoolFinalize.
  TQMT_VideoPlaneLayout* Layout;
  bool Plain;  // the producer refused the padded strides: plain buffers, copied on receipt
  // False until a configuration with readable caps has come; PoolAllocBuffer refuses to allocate
  // before that.
  bool HasInfo;
};
struct TQMT_SurfaceAllocatorPoolClass {
  GstBufferPoolClass ParentClass;
};

// Defines the get_type function and the parent_class pointer used below, and expects the
// class_init and init functions under exactly this prefix.
G_DEFINE_TYPE(TQMT_SurfaceAllocatorPool, qmt_surface_allocator_pool, GST_TYPE_BUFFER_POOL)

namespace {

// The list ends with nullptr. Video meta is the option that lets strides and offsets travel with a
// buffer, which a padded layout depends on.
const char** PoolOptions(GstBufferPool*) {
  static const char* options[] = {GST_BUFFER_POOL_OPTION_VIDEO_META, nullptr};
  return options;
}

// Compares the layout with the one GStreamer derives from the caps alone. A plane stride of 2048
// against 1920 is enough for true, and so is a different plane offset.
bool LayoutIsPadded(const GstVideoInfo& Info, const TQMT_VideoPlaneLayout& Layout) {
  for (int p = 0; p < Layout.NPlanes; ++p)
    if (GST_VIDEO_INFO_PLANE_STRIDE(&Info, p) != Layout.Stride[p] ||
        GST_VIDEO_INFO_PLANE_OFFSET(&Info, p) != Layout.Offset[p])
      return true;
  return false;
}

// Decides between padded upload memory and plain buffers. A producer that leaves out the video
// meta option cannot be told about padded rows, so it gets buffers in GStreamer's own layout and
// Receive copies them later.
gboolean PoolSetConfig(GstBufferPool* Pool, GstStructure* Config) {
  auto* self = reinterpret_cast<TQMT_SurfaceAllocatorPool*>(Pool);
  GstCaps* caps = nullptr;
  guint size = 0, minB = 0, maxB = 0;
  if (!gst_buffer_pool_config_get_params(Config, &caps, &size, &minB, &maxB) || !caps ||
      !gst_video_info_from_caps(&self->Info, caps))
    return FALSE;
  // Both marks are set anew here because a pool can be configured more than once: first by
  // AnswerAllocation, then by the producer with its own choice of options.
  self->HasInfo = true;
  self->Plain = false;
  if (LayoutIsPadded(self->Info, *self->Layout) &&
      !gst_buffer_pool_config_has_option(Config, GST_BUFFER_POOL_OPTION_VIDEO_META)) {
    self->Plain = true;
    VideoLog(QStringLiteral("VideoRenderer WARNING: Adjusting surface-stride (") +
             QString::number(GST_VIDEO_INFO_PLANE_STRIDE(&self->Info, 0)) + QStringLiteral(" to ") +
             QString::number(self->Layout->Stride[0]) +
             QStringLiteral(") denied -> performance non-optimal..."));
    // The size in the configuration has to agree with what PoolAllocBuffer makes: the plain
    // picture size here, the padded layout size in the other branch.
    gst_buffer_pool_config_set_params(Config, caps, guint(GST_VIDEO_INFO_SIZE(&self->Info)), minB, maxB);
  } else {
    gst_buffer_pool_config_set_params(Config, caps, guint(self->Layout->Size), minB, maxB);
  }
  return GST_BUFFER_POOL_CLASS(qmt_surface_allocator_pool_parent_class)->set_config(Pool, Config);
}

GstFlowReturn PoolAllocBuffer(GstBufferPool* Pool, GstBuffer** Buffer, GstBufferPoolAcquireParams*) {
  auto* self = reinterpret_cast<TQMT_SurfaceAllocatorPool*>(Pool);
  if (!self->HasInfo) return GST_FLOW_NOT_NEGOTIATED;
  // A plain buffer carries no sample under SampleQuark, and that is how Receive knows it must be
  // copied.
  if (self->Plain) {
    *Buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&self->Info), nullptr);
    return *Buffer ? GST_FLOW_OK : GST_FLOW_ERROR;
  }
  std::unique_ptr<TQMT_VideoRendererMediaSample> s =
      TQMT_VideoRendererMediaSample::Create(self->Device, self->Layout->Size);
  if (!s) return GST_FLOW_ERROR;
  // Ownership passes to the GstMemory made next, whose destroy function deletes the sample
  // together with the memory.
  TQMT_VideoRendererMediaSample* raw = s.release();
  GstMemory* mem =
      gst_memory_new_wrapped(GstMemoryFlags(0), raw->Bits(), gsize(raw->Size()), 0, gsize(raw->Size()), raw,
                             [](gpointer p) { delete static_cast<TQMT_VideoRendererMediaSample*>(p); });
  // No destroy function here: the wrapped memory already deletes the sample, and a second one
  // would free it twice.
  gst_mini_object_set_qdata(GST_MINI_OBJECT_CAST(mem), SampleQuark(), raw, nullptr);
  GstBuffer* b = gst_buffer_new();
  gst_buffer_append_memory(b, mem);
  // Tells the decoder where each plane starts and how long its rows are; without it the decoder
  // would assume unpadded rows.
  gst_buffer_add_video_meta_full(b, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_INFO_FORMAT(&self->Info),
                                 guint(GST_VIDEO_INFO_WIDTH(&self->Info)),
                                 guint(GST_VIDEO_INFO_HEIGHT(&self->Info)), guint(self->Layout->NPlanes),
                                 self->Layout->Offset, self->Layout->Stride);
  *Buffer = b;
  return GST_FLOW_OK;
}

GstFlowReturn PoolAcquireBuffer(GstBufferPool* Pool, GstBuffer** Buffer, GstBufferPoolAcquireParams* Params) {
  // The decoder writes the buffer next: a GPU copy still reading it from its last frame ends first.
  const GstFlowReturn r =
      GST_BUFFER_POOL_CLASS(qmt_surface_allocator_pool_parent_class)->acquire_buffer(Pool, Buffer, Params);
  // Pool buffers backed by a sample hold a single memory block. Plain ones have nothing under the
  // quark and pass through without a wait.
  if (r == GST_FLOW_OK && *Buffer && gst_buffer_n_memory(*Buffer) == 1)
    if (const auto* s = static_cast<const TQMT_VideoRendererMediaSample*>(
            gst_mini_object_get_qdata(GST_MINI_OBJECT_CAST(gst_buffer_peek_memory(*Buffer, 0)), SampleQuark())))
      s->WaitForGPURead();
  return r;
}

void PoolFinalize(GObject* Object) {
  // The layout goes first, because the parent's finalize frees the instance that points to it.
  delete reinterpret_cast<TQMT_SurfaceAllocatorPool*>(Object)->Layout;
  G_OBJECT_CLASS(qmt_surface_allocator_pool_parent_class)->finalize(Object);
}

}  // namespace

static void qmt_surface_allocator_pool_class_init(TQMT_SurfaceAllocatorPoolClass* Klass) {
  G_OBJECT_CLASS(Klass)->finalize = PoolFinalize;
  GstBufferPoolClass* pc = GST_BUFFER_POOL_CLASS(Klass);
  pc->get_options = PoolOptions;
  pc->set_config = PoolSetConfig;
  pc->alloc_buffer = PoolAllocBuffer;
  pc->acquire_buffer = PoolAcquireBuffer;
}
static void qmt_surface_allocator_pool_init(TQMT_SurfaceAllocatorPool* Self) {
  Self->Device = nullptr;
  // Made here so that Layout is valid in any pool from its birth on; PoolSetConfig dereferences it
  // without a test.
  Self->Layout = new TQMT_VideoPlaneLayout;
  Self->Plain = false;
  Self->HasInfo = false;
}

// ---------------------------------------------------------------------------------------------
// The filter

class TQMT_VideoRenderFilter : public IQMT_MultibufferOwner<TQMT_VideoSampleData> {
 public:
  explicit TQMT_VideoRenderFilter(const TQMT_VideoRendererOptions& Options) : FOptions(Options) {}
  GstElement* Element() const { return FElement; }
  GstElement* FElement = nullptr;  // the appsink that owns this state (not referenced)
  ~TQMT_VideoRenderFilter() override {
    // The list was given this object as its owner, so it is cleared while the filter is still
    // whole.
    FMultibuffer.ClearMultiBuffer(true);
    FreeFrameData(FSpareData);
    gst_caps_replace(&FCaps, nullptr);
  }

  // The multibuffer's records: a copy of the frame in upload memory of the current layout.
  HRESULT InitializeFrameData(TQMT_VideoSampleData*& Data, bool CreateTextures) override;
  void FreeFrameData(TQMT_VideoSampleData*& Data) override {
    // The record holds its sample through a shared pointer, so deleting it gives up one share of
    // the memory.
    delete Data;
    Data = nullptr;
  }
  bool Multibuffer_IsFillingStartToEndPosition() override {
    return FOptions.Player && FOptions.Player->Multibuffer_IsFillingStartToEndPosition();
  }
  int64_t Multibuffer_ClearHalfBuffer() override {
    // The player may clear the half buffers of all its renderers together. A negative answer, or
    // no player, leaves this filter to clear its own list.
    const int64_t all = FOptions.Player ? FOptions.Player->Multibuffer_ClearAllHalfBuffers() : -1;
    return all >= 0 ? all : FMultibuffer.ClearHalfBuffer();
  }
  int64_t FrameBytes() override {
    std::scoped_lock l(FDataLock);
    // At least 1, also before the first caps, when the layout is still empty.
    return std::max<int64_t>(1, int64_t(FLayout.Size));
  }
  QString Name() override { return QStringLiteral("VideoRenderer"); }
  TQMT_DS_MultibufferSampleList& Multibuffer() { return FMultibuffer; }

  // Streaming thread.
  bool AnswerAllocation(GstQuery* Query);
  GstFlowReturn Receive(GstAppSink* Sink);
  // A flush makes the waits of the streaming thread return false. Its start also forgets the end
  // of stream and the own pace, because the times that follow begin afresh.
  void Flushing(bool On) {
    {
      std::scoped_lock l(FWaitLock);
      FFlushing = On;
      if (On) {
        FAtEndOfStream = false;
        FOwnPace.Reset();
      }
    }
    FWake.notify_all();
  }
  // Ends the waits like a flush, but stays in force until Run. Both the base sink's unlock and
  // QMT_VideoRendererStop come here.
  void Stop() {
    {
      std::scoped_lock l(FWaitLock);
      FStopped = true;
    }
    FWake.notify_all();
  }
  void Run() {
    std::scoped_lock l(FWaitLock);
    FStopped = false;
    // An end of stream that arrives before the first frame of this run is then not reported to the
    // player.
    FFramesSinceRun = 0;
    FOwnPace.Reset();
  }
  // Streaming thread, the end-of-stream event: the stream ends after the last frame taken.
  void EndOfStream() {
    bool signal;
    {
      std::scoped_lock l(FWaitLock);
      // One unit past the start of the last frame: 5'000'000 gives 5'000'001. The maximum keeps a
      // repeated end of stream from moving the mark back.
      FEOSStartTime = std::max(FEOSStartTime, FActualStartTime + 1);
      FEOSEndTime_Last = std::max(FEOSEndTime_Last, FActualEndTime);
      FAtEndOfStream = true;
      signal = !FStopped && !FFlushing && FFramesSinceRun > 0;
    }
    IQMT_VideoRendererPlayer* p = FOptions.Player;
    // Called after FWaitLock is released, so the player may call back into methods that take it.
    if (signal && p && p->UseMultibufferEngine()) p->Multibuffer_RendererSignalsEndPositionReached();
  }
  // Forgets what belongs to the previous load, while caps and layout stay. Clearing FFrameRateTold
  // makes Receive tell the player the frame rate again, even if the next source has equal caps.
  void ResetDataForLoading() {
    std::scoped_lock l(FWaitLock);
    FFirstFramePosition = -1;
    FEOSStartTime = FEOSEndTime_Last = 0;
    FActualStartTime = FActualEndTime = 0;
    FAtEndOfStream = false;
    FFramesSinceRun = 0;
    FOwnPace.Reset();
    FFrameRateTold = false;
  }
  // Returns a copy, so a caller works with one consistent set of values while the streaming thread
  // may be applying new caps.
  TQMT_VideoRendererInputPinConnectionData ConnectionData() {
    std::scoped_lock l(FDataLock);
    return FData;
  }
  HRESULT RenderNewFrame(GstElement* Element, int32_t& WaitTime, bool FullRepaint, float RenderBlendfactor);
  TQMT_VideoRendererFinish RenderNewFrameFinish(const TQMT_VideoRendererFinishArgs& Args);
  // Stays set until RenderNewFrame gets as far as its end. Until then Receive rejects arriving
  // frames, and outside the multibuffer nothing is drawn.
  void DropNext() { FDropNextVideoFrame = true; }
  TQMT_VideoRendererTimes Times() {
    std::scoped_lock l(FWaitLock);
    // Filled by position, so the order here must match the order of the fields in
    // TQMT_VideoRendererTimes.
    return {FFirstFramePosition, FFrameTimeDeltaSoll, FIsLiveDevice, FFramesRejected, FActualStartTime,
            FEOSStartTime, FAtEndOfStream, FFrameTimeDeltaSollAvarage, FEOSEndTime_Last};
  }

 private:
  bool ApplyCaps(GstCaps* Caps, GstElement* Element);
  bool WaitForRenderTime(int64_t Due);
  // A flush or stop drops the frames that arrive meanwhile.
  bool HeldBack() {
    std::scoped_lock l(FWaitLock);
    return FFlushing || FStopped;
  }
  bool WaitForMultibufferTime(int64_t StartTime);
  bool WaitForOwnFrameTime(int64_t StreamTime);
  void CarryOutPendingClear();
  HRESULT AddRendererSample(const TQMT_VideoRendererFrame& Frame);
  HRESULT RenderMultibufferFrame(int64_t Position, float RenderBlendfactor);
  TQMT_VideoRendererMediaSample* CopyIntoSample(GstBuffer* Buffer);

  const TQMT_VideoRendererOptions FOptions;
  std::mutex FDataLock;  // FData, FCaps, FInfo, FLayout: written by the streaming thread, read by any
  TQMT_VideoRendererInputPinConnectionData FData;
  // Holds a reference taken by gst_caps_replace. nullptr means that no format has been accepted
  // yet, which RenderNewFrameFinish reads as not connected.
  GstCaps* FCaps = nullptr;
  GstVideoInfo FInfo{};
  TQMT_VideoPlaneLayout FLayout;
  // Width after padding, in texture pixels; it can exceed the picture's width. Written together
  // with FLayout.
  uint32_t FTextureWidth = 0;
  // Streaming thread: the one buffer that frames from foreign memory are copied into, used again
  // for the next such frame and dropped when the caps change.
  std::unique_ptr<TQMT_VideoRendererMediaSample> FCopySample;
  bool FWarnedCopy = false;
  std::atomic<bool> FFrameRateTold{false};  // the player has the frame rate of the current load's caps
  TQMT_DS_MultibufferSampleList FMultibuffer{this};
  TQMT_VideoSampleData* FSpareData = nullptr;  // streaming thread: the record the next frame fills

  // Streaming thread: fills the frame's times and claims the renderer's pacing; false rejects it.
  bool UpdateSampleTimes(TQMT_VideoRendererFrame& Frame);
  bool UpdateSampleTimesLocked(TQMT_VideoRendererFrame& Frame, bool Running, bool Multibuffer);  // FWaitLock held
  bool Running() const;
  uint32_t FContinueRenderingCheckTime = 0;  // streaming thread
  double FFrameTimeDeltaSollAvarage = 500'000.0;  // FWaitLock
  int64_t NowMS() const;

  std::mutex FWaitLock;  // also guards the timing fields and the ready flag
  // Wakes the streaming thread out of its pacing waits. FSampleReady below serves the other
  // direction, a render thread waiting for a frame; both work with FWaitLock.
  std::condition_variable FWake;
  bool FFlushing = false, FStopped = false;
  std::atomic<bool> FDropNextVideoFrame{false};
  int64_t FFirstFramePosition = -1;
  // Starts as 50 ms in 100 ns units; UpdateSampleTimesLocked replaces it by the measured or
  // announced frame time.
  int64_t FFrameTimeDeltaSoll = 500'000;
  // Start of the frame timed before, -1 when there is none to measure a distance from.
  int64_t FLastStartTime = -1;
  int64_t FCurrentTimestamp = 0, FLastTimestamp = 0;
  bool FIsLiveDevice = false;
  // A source free of the show's clock: its frames' own pace.
  TQMT_OwnFramePace FOwnPace;
  int32_t FFramesRejected = 0;
  // Set by Receive when a frame was handed on, cleared by RenderNewFrame. Still set at the next
  // hand-on, it means the earlier frame was not fetched in time.
  bool FSampleReadyToRender = false;
  std::condition_variable FSampleReady;
  // Statistics: the frame handed on last, the counters and the measured interval between frames.
  int64_t FActualStartTime = 0, FActualEndTime = 0;
  int64_t FEOSStartTime = 0, FEOSEndTime_Last = 0;
  bool FAtEndOfStream = false;  // an end of stream arrived and no flush since
  int64_t FFramesSinceRun = 0;
  int64_t FActualFrameNr = 0, FFramesDropped = 0;
  int64_t FLastHandOnMS = -1;
  double FFrameIntervalMS = 0;
  int32_t FPoolCount = 0;  // samples the pool was offered with, 0: no pool
  void CountFrame(bool Multibuffer);
  // Render thread only.
  bool FRenderedNewFrame = false;
  // Start time noted by RenderNewFrameFinish after a draw; delays are measured against it while
  // nothing new is drawn.
  int64_t FLastRenderedPosition = -1;
  // Render thread only.
  int64_t Last_ActualStreamPositionSoll = -1;
  bool Last_ActualStreamFrameRenderedOK = false;  // true when the previous call FAILED
  bool Last_ActualStreamFrameIdledOK = false;
  int32_t Last_MultibufferChangedTag = -1;
  float FDrawnBlendfactor = 0;  // of the last draw that reached the destinations
};

HRESULT TQMT_VideoRenderFilter::InitializeFrameData(TQMT_VideoSampleData*& Data, bool CreateTextures) {
  if (!Data) Data = new TQMT_VideoSampleData;
  // Without textures an empty record is enough; its memory can follow in a later call.
  if (!CreateTextures) return S_OK;
  uint64_t size;
  TQMT_MultibufferTextureDesc desc;
  {
    std::scoped_lock l(FDataLock);
    size = FLayout.Size;
    desc = {FData.FVideoTextureFormat, FTextureWidth, FData.FVideoTextureHeight};
  }
  if (size == 0) return E_FAIL;  // before the first caps
  // Memory of the right size is kept, so a recycled record normally costs no allocation. It is
  // replaced when the layout's size has changed.
  if (!Data->FSample || Data->FSample->Size() != size)
    Data->FSample = std::shared_ptr<TQMT_VideoRendererMediaSample>(
        TQMT_VideoRendererMediaSample::Create(FOptions.Device, size).release());
  // Create may have returned nullptr, in which case the record exists without memory and the
  // caller gets E_OUTOFMEMORY.
  Data->HasTextures = Data->FSample != nullptr;
  Data->FVideoTextureDesc = desc;
  return Data->HasTextures ? S_OK : E_OUTOFMEMORY;
}

// Carries out a clear that was requested earlier. A full clear includes a pending partial one, so
// both marks go; otherwise the list is cleared from its start to the noted position, with -1 for
// none. Receive calls this before it adds a frame, so the new frame survives the clear.
void TQMT_VideoRenderFilter::CarryOutPendingClear() {
  TQMT_DS_MultibufferSampleList& mb = FMultibuffer;
  std::scoped_lock lock(mb);
  if (mb.FClearAtNextSeeking) {
    mb.ClearMultiBuffer(false);
    mb.FClearFromStartToPositionAtNextSeeking = -1;
    mb.FClearAtNextSeeking = false;
  } else if (mb.FClearFromStartToPositionAtNextSeeking >= 0) {
    mb.ClearMultiBufferFromStartTo(mb.FClearFromStartToPositionAtNextSeeking);
    mb.FClearFromStartToPositionAtNextSeeking = -1;
  }
}

HRESULT TQMT_VideoRenderFilter::AddRendererSample(const TQMT_VideoRendererFrame& Frame) {
  // Streaming thread: the frame is copied into a record, which the list takes in exchange for
  // the one it drops (that one fills with the next frame).
  if (!Frame.Sample) return E_INVALIDARG;
  if (FAILED(InitializeFrameData(FSpareData, true))) return E_OUTOFMEMORY;
  // The record comes from the list and the GPU may still be copying its previous picture, so the
  // memory must not be overwritten before that ends.
  FSpareData->FSample->WaitForGPURead();
  std::memcpy(FSpareData->FSample->Bits(), Frame.Sample->Bits(),
              size_t(std::min(FSpareData->FSample->Size(), Frame.Sample->Size())));
  FSpareData->FStartTime = Frame.StartTime;
  // The search begins where the last frame was added, since frames mostly arrive in order.
  int32_t index = FMultibuffer.FLastAddIndexInBuffer;
  TQMT_DS_MultibufferSampleList::TSample* found = nullptr;
  bool exact = false;
  FMultibuffer.Find(Frame.StartTime, true, index, found, &exact, &FSpareData);
  // Find may have exchanged the pointer, so this can be a different record from the one just
  // filled. Its old time is voided. If none came back, InitializeFrameData makes a new one for the
  // next frame.
  if (FSpareData) FSpareData->FStartTime = -1;
  return S_OK;
}

// Milliseconds from an arbitrary zero, fit for differences only. A clock given in the options
// takes precedence; the steady clock used otherwise does not jump when the system time is set.
int64_t TQMT_VideoRenderFilter::NowMS() const {
  if (FOptions.Clock) return FOptions.Clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool TQMT_VideoRenderFilter::Running() const {
  // Running from the moment it is told to run: the first frame may arrive while the change to
  // playing is still being completed.
  GST_OBJECT_LOCK(FElement);
  const bool running = GST_STATE_TARGET(FElement) == GST_STATE_PLAYING;
  GST_OBJECT_UNLOCK(FElement);
  return running;
}

// Gives the frame its final times and, outside the multibuffer, lets this player claim the
// renderer's pacing. A false result means that the frame must not be shown.
bool TQMT_VideoRenderFilter::UpdateSampleTimes(TQMT_VideoRendererFrame& Frame) {
  IQMT_VideoRendererPlayer* p = FOptions.Player;
  const bool running = Running();
  const bool multibuffer = p->UseMultibufferEngine();
  float averageMS, sollMS;
  {
    std::scoped_lock l(FWaitLock);
    if (!UpdateSampleTimesLocked(Frame, running, multibuffer)) return false;
    // While running, one tenth of the new value enters: 500'000 with a new 400'000 gives 490'000,
    // which is 49 ms. When not running, the frame time is taken over at once.
    FFrameTimeDeltaSollAvarage = running ? (9.0 * FFrameTimeDeltaSollAvarage + double(FFrameTimeDeltaSoll)) / 10.0
                                         : double(FFrameTimeDeltaSoll) + 3.0;
    averageMS = float(FFrameTimeDeltaSollAvarage / 10'000.0);
    sollMS = float(double(FFrameTimeDeltaSoll) / 10'000.0);
  }
  // Asked outside the sink's lock: the claim takes the renderer's own.
  if (!multibuffer && p->SlowDownRendering(FContinueRenderingCheckTime, averageMS, sollMS) && running)
    p->SetIsCurrentlySyncedPlayer(sollMS);
  return true;
}

bool TQMT_VideoRenderFilter::UpdateSampleTimesLocked(TQMT_VideoRendererFrame& Frame, bool Running,
                                                     bool Multibuffer) {
  IQMT_VideoRendererPlayer* p = FOptions.Player;
  // Until the player's start-up sequence is done its frames are rejected, but the first one's
  // start is remembered.
  if (!p->StartUpSequenceDone()) {
    if (FFirstFramePosition < 0) FFirstFramePosition = Frame.StartTime;
    return false;
  }
  // Milliseconds per frame as the player knows them; a value of 1 or less is treated as not known.
  const float announced = p->FrameTimeDeltaFromPlayerMS();
  if (!p->UsesClock()) {
    // Live: timed by arrival, the duration averaged over about 20 frames.
    FIsLiveDevice = true;
    FLastTimestamp = FCurrentTimestamp;
    FCurrentTimestamp = NowMS();
    // One twentieth of the new gap enters: an old 500'000 and a gap of 40 ms give (400'000 + 19 *
    // 500'000) / 20 = 495'000.
    if (announced <= 1)
      FFrameTimeDeltaSoll = std::llround(
          (10'000.0 * double(FCurrentTimestamp - FLastTimestamp) + 19.0 * double(FFrameTimeDeltaSoll)) /
          20.0);
    else
      FFrameTimeDeltaSoll = int64_t(announced * 10'000);
    // Keeps the live frame time between 10 ms and 100 ms, whatever a stall or a burst of arrivals
    // would yield.
    FFrameTimeDeltaSoll = std::clamp<int64_t>(FFrameTimeDeltaSoll, 100'000, 1'000'000);
    // The multibuffer shows a live frame a little later, so the next one is already buffered.
    int64_t shownMS = FCurrentTimestamp;
    if (Multibuffer) shownMS += announced <= 1 ? 50 : int64_t(announced);
    Frame.StartTime = 10'000 * shownMS;
    Frame.EndTime = Frame.StartTime + FFrameTimeDeltaSoll;
    return true;
  }
  FIsLiveDevice = false;
  // Running time starts again at each flushing seek; the seek target makes it a stream position.
  const int64_t seeked = std::max<int64_t>(0, p->SeekedPosition());
  Frame.StartTime += seeked;
  Frame.EndTime += seeked;
  // Taken only without a seek, because after one the first frame lies near the seek target and not
  // at the stream's beginning.
  if (FFirstFramePosition < 0 && seeked == 0) FFirstFramePosition = Frame.StartTime;
  if (Frame.EndTime < Frame.StartTime) Frame.EndTime = Frame.StartTime + 1;
  // Distances are measured while running and going forward. After a jump back only the new start
  // is stored, and the next frame gives a usable distance again.
  if (Running && FLastStartTime >= 0 && FLastStartTime <= Frame.StartTime) {
    double d = double(Frame.StartTime - FLastStartTime);
    // A frame at rate 2 is on screen half its stream time.
    const double rate = std::abs(p->PlaybackRate()), transport = std::abs(p->TransportPlaybackRate());
    // At rate 2 and transport rate 1 a stream distance of 400'000 becomes 200'000, so 20 ms on
    // screen. The multibuffer works in stream time and keeps the 400'000. Rates near zero are left
    // out because they are divided by.
    if (!Multibuffer && rate > 0.00001 && transport > 0.00001) d = d / rate / transport;
    // Limits the result to between 10 ms and 10 s; equal start times would otherwise give a frame
    // time of 0.
    FFrameTimeDeltaSoll = std::clamp<int64_t>(std::llround(d), 100'000, 100'000'000);
  }
  FLastStartTime = Frame.StartTime;
  return true;
}

HRESULT TQMT_VideoRenderFilter::RenderNewFrame(GstElement* Element, int32_t& WaitTime, bool FullRepaint,
                                               float RenderBlendfactor) {
  // Render thread: waits at most its budget, never for the streaming side's locks.
  constexpr HRESULT VFW_E_NOT_RUNNING_STOPPED = int32_t(0x80040402);
  IQMT_VideoRendererPlayer* p = FOptions.Player;
  GstState state;
  GST_OBJECT_LOCK(Element);
  state = GST_STATE(Element);
  GST_OBJECT_UNLOCK(Element);
  FRenderedNewFrame = false;
  // Below the paused state, or without a player that is ready, nothing is touched except the
  // new-frame mark, and WaitTime stays as it came in.
  if (state < GST_STATE_PAUSED || !p || !p->Ready()) return VFW_E_NOT_RUNNING_STOPPED;
  HRESULT result = S_FALSE;
  const bool streaming = state == GST_STATE_PLAYING;
  const int64_t pos = p->CalcActualStreamPosition();
  // Only a playing stream may deliver something worth waiting for; paused, the call draws with
  // what is there.
  const int32_t wait = streaming ? WaitTime : 0;
  const bool multibuffer = p->UseMultibufferEngine();
  const int32_t tag = FMultibuffer.FMultibufferChangedTag;
  std::unique_lock l(FWaitLock);
  // The multibuffer also counts as changed when its tag moved, which covers changes to the list
  // that came without a new frame.
  bool newData = FSampleReadyToRender || (multibuffer && tag != Last_MultibufferChangedTag);
  // Kept: the shortcut follows a FAILED call, whatever the flag's name says (costly, not wrong).
  if (Last_ActualStreamFrameRenderedOK && !newData && !FullRepaint && pos == Last_ActualStreamPositionSoll &&
      (!multibuffer || FMultibuffer.BufferedCount() > 1)) {
    Last_ActualStreamFrameIdledOK = true;
    return S_FALSE;
  }
  Last_ActualStreamFrameIdledOK = false;
  if (!newData && wait > 0)
    newData = FSampleReady.wait_for(l, std::chrono::milliseconds(wait), [&] { return FSampleReadyToRender; });
  // Released before the player draws, since Receive needs this lock to announce its next frame.
  l.unlock();
  if (RenderBlendfactor <= 0) {
    // Faded out (a stopped live player): the destinations are cleared once, whatever frame the
    // list or the back buffers hold; they stay empty until the factor rises again.
    if (FDrawnBlendfactor > 0 || FullRepaint) {
      const TQMT_VideoRendererInputPinConnectionData d = ConnectionData();
      result = p->RenderVideoRTBackbuffersToDestTextures(d.FVideoSourceRect, 0, d.FVideoBottomUp);
      if (SUCCEEDED(result)) FDrawnBlendfactor = 0;
    }
  } else if (multibuffer) {
    result = RenderMultibufferFrame(pos, RenderBlendfactor);
    if (SUCCEEDED(result)) FDrawnBlendfactor = RenderBlendfactor;
  } else if (!FDropNextVideoFrame) {
    const TQMT_VideoRendererInputPinConnectionData d = ConnectionData();
    result =
        p->RenderVideoRTBackbuffersToDestTextures(d.FVideoSourceRect, RenderBlendfactor, d.FVideoBottomUp);
    if (SUCCEEDED(result)) FDrawnBlendfactor = RenderBlendfactor;
  }
  // The request is used up here. A call that left early, through the state test or the shortcut,
  // has not consumed it.
  FDropNextVideoFrame = false;
  // Without new data the flag is left alone, so a frame that arrived during the draw is picked up
  // by the next call.
  if (newData) {
    std::scoped_lock l2(FWaitLock);
    FSampleReadyToRender = false;
  }
  FRenderedNewFrame = true;
  Last_ActualStreamPositionSoll = pos;
  Last_ActualStreamFrameRenderedOK = FAILED(result);
  // Tells the caller how much waiting is left: 5 becomes 1, 1 becomes 0. It is lowered whether or
  // not this call really waited, but only while playing.
  if (WaitTime != 0 && streaming) WaitTime = WaitTime >= 2 ? 1 : 0;
  return result;
}

HRESULT TQMT_VideoRenderFilter::RenderMultibufferFrame(int64_t Position, float RenderBlendfactor) {
  // Render thread: the buffered frame at or before the position goes into the back buffers under
  // the list's lock, so no writer recycles it meanwhile.
  IQMT_VideoRendererPlayer* p = FOptions.Player;
  const TQMT_VideoRendererInputPinConnectionData d = ConnectionData();
  uint32_t width, pitch;
  int64_t frameTime;
  {
    // Width and pitch are read in one go, before the list's lock is taken, so that FDataLock and
    // FWaitLock are not held inside it.
    std::scoped_lock l(FDataLock);
    width = FTextureWidth;
    pitch = FLayout.Pitch;
  }
  {
    std::scoped_lock l(FWaitLock);
    frameTime = FFrameTimeDeltaSoll;
  }
  std::scoped_lock l(FMultibuffer);
  Last_MultibufferChangedTag = FMultibuffer.FMultibufferChangedTag;
  int32_t index = -1;
  TQMT_DS_MultibufferSampleList::TSample* sample = nullptr;
  bool exact = false;
  // Find keeps the read markers and gives the blend pair's first frame; without blending the
  // frame shown is the last one at or before the position.
  const int64_t read = Position + p->CheckFrameShiftOffset(FMultibuffer, Position, frameTime);
  const bool found = FMultibuffer.Find(read, false, index, sample, &exact, nullptr);
  const bool blend = p->FrameBlending();
  // FindNoBlend may set another index than Find did, so the sample is fetched again by index
  // afterwards.
  if (!blend && !FMultibuffer.FindNoBlend(read, index)) return E_UNEXPECTED;
  if (blend && !found) return E_UNEXPECTED;
  sample = FMultibuffer.GetBufferSample(index);
  auto usable = [](const TQMT_DS_MultibufferSampleList::TSample* s) {
    return s && s->FData && s->FData->FSample;
  };
  if (!usable(sample)) return E_UNEXPECTED;
  // The partner lies on the position's side of the frame.
  TQMT_DS_MultibufferSampleList::TSample* partner = nullptr;
  if (blend) {
    // For a frame starting at 400'000 and a position of 500'000 the next entry is the partner; for
    // a frame starting at or after the position it is the one before.
    partner = FMultibuffer.GetBufferSample(sample->FData->FStartTime < Position ? index + 1 : index - 1);
    // An entry with the same record or the same start time would blend the picture with itself, so
    // it does not count as a partner.
    if (!usable(partner) || partner->FData == sample->FData ||
        partner->FData->FStartTime == sample->FData->FStartTime)
      partner = nullptr;
  }
  auto hand = [&](const TQMT_DS_MultibufferSampleList::TSample* s, int64_t Keep) {
    TQMT_VideoRendererFrame f;
    f.Sample = s->FData->FSample.get();
    f.StartTime = s->FData->FStartTime;
    f.EndTime = f.StartTime + frameTime;
    f.TextureWidth = width;
    f.Pitch = pitch;
    // Names the start time of the other picture of the pair, which is still needed beside this
    // one; -1 when there is no pair.
    f.FrameTimeToKeep = Keep;
    return p->RenderFrame(f, d);
  };
  // The partner first, so that the frame shown is the last one handed on.
  if (partner) hand(partner, sample->FData->FStartTime);
  // This result decides the call. A partner that could not be handed on is not reported, and the
  // frame is still shown.
  const HRESULT kept = hand(sample, partner ? partner->FData->FStartTime : -1);
  if (FAILED(kept)) return kept;
  if (RenderBlendfactor <= 0) return S_OK;
  return p->RenderVideoRTBackbuffersToDestTextures(d.FVideoSourceRect, RenderBlendfactor, d.FVideoBottomUp);
}

void TQMT_VideoRenderFilter::CountFrame(bool Multibuffer) {
  // FWaitLock held. A frame handed on before the render thread took the last one drops that one.
  ++FActualFrameNr;
  ++FFramesSinceRun;
  // The multibuffer keeps its frames for later, so an unfetched one is not a loss there.
  if (!Multibuffer && FSampleReadyToRender) ++FFramesDropped;
  const int64_t now = NowMS();
  if (FLastHandOnMS >= 0) {
    const double d = double(now - FLastHandOnMS);
    // The first interval is taken whole, later ones enter with one twentieth: an average of 40 ms
    // and a gap of 60 ms give 41 ms.
    FFrameIntervalMS = FFrameIntervalMS > 0 ? (19.0 * FFrameIntervalMS + d) / 20.0 : d;
  }
  FLastHandOnMS = now;
}

namespace {
// The player's formatter is used when it was passed in. The fallback ignores Shorten and puts a
// plus sign, if wanted, before text that does not begin with a minus.
QString TimeText(const TQMT_VideoRendererFinishArgs& A, int64_t MS, bool Shorten, bool ShowPlus = false) {
  if (A.TimeStr) return A.TimeStr(MS, Shorten, ShowPlus);
  QString s = MSecToTimeStr(MS, 0);
  if (ShowPlus && !s.startsWith(QLatin1Char('-'))) s.prepend(QLatin1Char('+'));
  return s;
}
QString Fixed2(double V) { return QString::number(V, 'f', 2); }
}  // namespace

// Evaluates the last RenderNewFrame call: whether its picture was late, how far off the next one
// is, and the statistics text. It reads fields which that call left without a lock, so both belong
// on the render thread, in this order.
TQMT_VideoRendererFinish TQMT_VideoRenderFilter::RenderNewFrameFinish(const TQMT_VideoRendererFinishArgs& A) {
  TQMT_VideoRendererFinish out;
  IQMT_VideoRendererPlayer* p = FOptions.Player;
  if (!p) return out;
  const bool multibuffer = p->UseMultibufferEngine();
  const int64_t pos = Last_ActualStreamPositionSoll;
  // A rate of 0 would divide by zero below, so it counts as 1.
  const double rate = A.PlaybackRate != 0 ? A.PlaybackRate : 1.0;
  GstState state;
  GST_OBJECT_LOCK(FElement);
  state = GST_STATE(FElement);
  GST_OBJECT_UNLOCK(FElement);
  const bool running = state == GST_STATE_PLAYING;
  int64_t start, end, frameNr, dropped, deltaSoll, eos;
  double interval;
  bool live;
  int32_t poolCount;
  {
    std::scoped_lock l(FWaitLock);
    start = FActualStartTime;
    end = FActualEndTime;
    frameNr = FActualFrameNr;
    dropped = FFramesDropped;
    // At least 1, because the frame rate is calculated by dividing by it.
    deltaSoll = std::max<int64_t>(1, FFrameTimeDeltaSoll);
    interval = FFrameIntervalMS;
    live = FIsLiveDevice;
    poolCount = FPoolCount;
  }
  eos = 0;
  {
    GST_OBJECT_LOCK(FElement);
    eos = GST_BASE_SINK(FElement)->eos ? 1 : 0;
    GST_OBJECT_UNLOCK(FElement);
  }
  // 1. Delay and the distance to the next frame.
  if (!live && !multibuffer) {
    // Stream distance turned into real time: position 12'000'000, frame start 11'600'000 and rate
    // 2 give 200'000 units, a delay of 20 ms.
    if (FRenderedNewFrame) {
      out.DelayMS = std::llround(double(pos - start) / rate) / 10'000;
    } else {
      out.DelayMS = std::llround(double(pos - FLastRenderedPosition) / rate) / 10'000;
      // Running, the distance goes to the start of the frame handed on last. Standing still, it
      // goes to that frame's end plus 1, so 35 ms left are reported as 36.
      out.NextFrameDistanceMS = running ? std::llround(double(start - pos) / rate) / 10'000
                                        : int64_t(double(end - pos) / rate) / 10'000 + 1;
    }
    // After the end of stream no further frame can come, and the growing distance to the last one
    // is not a delay.
    if (eos) out.DelayMS = 0;
  }
  // 2. Late frames.
  if (running && !live &&
      (out.DelayMS > int64_t(double(deltaSoll) * 0.95) / 10'000 ||
       (A.UpdatedAndWaiting && double(out.DelayMS) > A.AvgRasterTimeMS))) {
    // Late from 95 percent of a frame time on: with 400'000 units the limit is 38 ms, so 39 ms
    // counts. A caller that updated and waited also counts as late beyond its average raster time.
    out.Delayed = true;
    out.Behind = out.DelayMS > 2000;
  }
  // Moved on only after the delay was calculated, as the branch for an unchanged picture needs the
  // earlier value.
  if (FRenderedNewFrame) FLastRenderedPosition = start;
  // 4. The statistics line.
  const TQMT_VideoRendererInputPinConnectionData d = ConnectionData();
  bool connected;
  {
    std::scoped_lock l(FDataLock);
    connected = FCaps != nullptr;
  }
  // The delay fields are filled by now and are returned even when no text is wanted or no caps
  // have been accepted.
  if (!A.InfoMode || !connected) return out;
  // 400'000 units per frame give 25 frames per second, the target; the next line does the same for
  // the measured interval in milliseconds.
  const double fpsSoll = 10'000'000.0 / double(deltaSoll);
  const double fpsIs = interval > 0 ? 1000.0 / interval : 0.0;
  QString t = QStringLiteral("[");
  // A padded stride: the decoder writes rows wider than the picture.
  if (d.FVideoWidth < d.FLocalBmiHeader.biWidth) t += QLatin1Char('-');
  t += QString::number(d.FVideoWidth) + QLatin1Char('x') + QString::number(std::abs(d.FVideoHeight)) +
       QStringLiteral(", ") + d.FVideoSourceFormatDesc;
  // The number of buffers offered to the decoder; it is left out when no pool was offered.
  if (poolCount > 0) t += QStringLiteral(", ") + QString::number(poolCount);
  t += QLatin1Char(']');
  if (!multibuffer)
    t += QLatin1Char(' ') + Fixed2(interval) + QStringLiteral("ms FPS: ") + Fixed2(fpsIs) + QStringLiteral(" (") +
         Fixed2(fpsSoll) + QLatin1Char(')');
  else if (!live)
    t += QStringLiteral(" FPS: ") +
         Fixed2(p->FrameTimeDeltaFromPlayerMS() > 0
                    ? 1000.0 / p->FrameTimeDeltaFromPlayerMS() * A.PlaybackRate * A.TransportRate
                    : 0.0) +
         QStringLiteral(" (") + Fixed2(fpsSoll) + QLatin1Char(')');
  else
    t += QStringLiteral(" FPS: ") + Fixed2(fpsIs) + QStringLiteral(" (") + Fixed2(fpsSoll) + QLatin1Char(')');
  // Holds the list's lock so that the figures belong to one moment. The span shows what is
  // buffered on either side of the reading point: minimum 1 s, reading point 3 s and maximum 7 s
  // give 2 s and 4 s.
  auto mbBlock = [&] {
    std::scoped_lock l(FMultibuffer);
    const TQMT_DS_MultibufferSampleList& m = FMultibuffer;
    const int64_t read = m.FPrevReadPosInBuffer / 10'000;
    return QStringLiteral("\r\n ") + TimeText(A, read, false) + QStringLiteral(" [MB: ") +
           TimeText(A, read - m.FMinPosInBuffer / 10'000, true) + QStringLiteral("..") +
           TimeText(A, m.FMaxPosInBuffer / 10'000 - read, true) + QStringLiteral(" T") +
           QString::number(m.FNumSamplesTotalIst) + QStringLiteral(" U") + QString::number(m.FNumSamplesUsed) +
           QStringLiteral(" R") + QString::number(m.FPrevReadIndexInBuffer) + QStringLiteral(" W") +
           QString::number(m.FLastAddIndexInBuffer.load()) + QStringLiteral(" L") +
           TimeText(A, A.MultibufferLengthMS, true) + QStringLiteral("ms O") +
           TimeText(A, A.PositionOffset / 10'000, true) + QStringLiteral("ms S") +
           TimeText(A, A.FrameBlendShiftingTime / 10'000, true) + QLatin1Char('/') +
           TimeText(A, A.FrameShiftOffset / 10'000, true, true) + QStringLiteral("ms F") + A.FadeFactorInfo +
           QLatin1Char(' ') + A.BlendingTechniqueName + QLatin1Char(']');
  };
  // Without a clock the frames have no position in a stream, so the play range and the delay are
  // left out as well.
  if (!p->UsesClock()) {
    t += QStringLiteral(" Live");
    if (multibuffer) t += mbBlock();
  } else {
    t += multibuffer ? mbBlock() : QStringLiteral("\r\n ") + TimeText(A, start / 10'000, true);
    if (A.PlayFromMS > 0 || A.PlayToMS > 0) {
      t += QStringLiteral(" [");
      if (A.PlayFromMS > 0) t += QStringLiteral("from: ") + TimeText(A, A.PlayFromMS, false);
      if (A.PlayToMS > 0) t += QStringLiteral(" to: ") + TimeText(A, A.PlayToMS, false);
      t += QLatin1Char(']');
    }
    // Delay and distance exclude each other in the text: a delay is shown when no distance to a
    // next frame was set.
    if (out.NextFrameDistanceMS == 0) t += QStringLiteral(" Delay: ") + QString::number(out.DelayMS) + QStringLiteral("ms");
    if (!multibuffer) {
      if (out.Behind) t += QStringLiteral(" Behind!");
      if (out.Delayed) t += QStringLiteral(" Delayed!");
    }
  }
  // "Idle" marks a call that took RenderNewFrame's shortcut. The numbers after it are the frames
  // handed on and, in brackets, those replaced before they were fetched.
  out.RenderInfoStr = (Last_ActualStreamFrameIdledOK ? QStringLiteral("Idle ") : QString()) + QLatin1Char('#') +
                      QString::number(frameNr) + QStringLiteral(" (") + QString::number(dropped) +
                      QStringLiteral(")  ") + t;
  return out;
}

// Answers the decoder's question for buffers with the pool of upload memory. On false nothing has
// been added to the query, and the pad probe lets it travel on to the sink.
bool TQMT_VideoRenderFilter::AnswerAllocation(GstQuery* Query) {
  GstCaps* caps = nullptr;
  gboolean needPool = FALSE;
  gst_query_parse_allocation(Query, &caps, &needPool);
  TQMT_OwnedVideoMediaType mt;
  TQMT_VideoRendererInputPinConnectionData data;
  GstVideoInfo info;
  if (!caps || !gst_video_info_from_caps(&info, caps) ||
      !VideoMediaTypeFromCaps(caps, mt, FOptions.MaxTextureDimension) ||
      FAILED(CheckMediaTypeData(&mt.MediaType, &data, FOptions.MaxTextureDimension)))
    return false;
  const uint32_t width = PaddedTextureWidth(data.FVideoTextureWidth, data.FVideoTextureFormat);
  TQMT_VideoPlaneLayout layout;
  if (!VideoPlaneLayout(GST_VIDEO_INFO_FORMAT(&info), data, width, layout)) return false;

  // A new pool has a floating reference, which the owner sinks and drops at the end of the
  // function. The query holds its own, so the pool lives on with whoever takes it from there.
  const gstown::TGstObject<TQMT_SurfaceAllocatorPool> owner(
      gstown::Sink, static_cast<TQMT_SurfaceAllocatorPool*>(g_object_new(qmt_surface_allocator_pool_get_type(),
                                                                       "name", "ORV SurfaceAllocator", nullptr)));
  TQMT_SurfaceAllocatorPool* pool = owner.get();
  // Device and layout must be in place before the configuration is set, because PoolSetConfig
  // already reads the layout.
  pool->Device = FOptions.Device;
  *pool->Layout = layout;
  guint minB = 0, maxB = 0;
  // Limits that are already in the query are respected as far as the clamp allows; otherwise both
  // start at 0.
  if (gst_query_get_n_allocation_pools(Query) > 0)
    gst_query_parse_nth_allocation_pool(Query, 0, nullptr, nullptr, &minB, &maxB);
  // At least 3 buffers are offered: a minimum of 0 gives 3, and 12 gives 9, or 12 for a capture
  // source.
  const guint count = guint(QMT_ClampSurfaceBufferCount(int32_t(std::max(minB, 3u)), FOptions.CaptureSource));
  // A maximum of 0 means no limit to GStreamer; here it turns into the minimum count, so the pool
  // stays bounded.
  const guint maxCount =
      guint(QMT_ClampSurfaceBufferCount(int32_t(std::max(maxB, count)), FOptions.CaptureSource));
  GstStructure* config = gst_buffer_pool_get_config(GST_BUFFER_POOL(pool));
  gst_buffer_pool_config_set_params(config, caps, guint(layout.Size), count, maxCount);
  // With this option the pool starts out padded. A producer that configures it again without the
  // option gets plain buffers.
  gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
  gst_buffer_pool_set_config(GST_BUFFER_POOL(pool), config);
  gst_query_add_allocation_pool(Query, GST_BUFFER_POOL(pool), guint(layout.Size), count, maxCount);
  {
    std::scoped_lock l(FWaitLock);
    FPoolCount = int32_t(count);
  }
  // Announces that buffers may describe their own strides and offsets through video meta.
  gst_query_add_allocation_meta(Query, GST_VIDEO_META_API_TYPE, nullptr);
  return true;
}

// Takes over a new format on the streaming thread. The checks and the layout calculation come
// before the first change, so caps that do not fit leave the previous format in force.
bool TQMT_VideoRenderFilter::ApplyCaps(GstCaps* Caps, GstElement* Element) {
  TQMT_OwnedVideoMediaType mt;
  TQMT_VideoRendererInputPinConnectionData data;
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, Caps) ||
      !VideoMediaTypeFromCaps(Caps, mt, FOptions.MaxTextureDimension))
    return false;
  const HRESULT hr = CheckMediaTypeData(&mt.MediaType, &data, FOptions.MaxTextureDimension);
  if (FAILED(hr)) {
    VideoLog(QStringLiteral("TQMT_VideoRenderFilter.CheckMediaTypeData() failed: ") + HResultToText(hr));
    return false;
  }
  const uint32_t width = PaddedTextureWidth(data.FVideoTextureWidth, data.FVideoTextureFormat);
  TQMT_VideoPlaneLayout layout;
  if (!VideoPlaneLayout(GST_VIDEO_INFO_FORMAT(&info), data, width, layout)) return false;
  TRECT32 before{};
  D3DFORMAT formatBefore = 0;
  bool hadCaps;
  {
    std::scoped_lock l(FDataLock);
    // The first caps have nothing to be compared with: they clear no buffers and post no message.
    hadCaps = FCaps != nullptr;
    before = FData.FVideoSourceRect;
    formatBefore = FData.FVideoTextureFormat;
    // The decoder learns the padded width from the first sample's header.
    data.FLocalBmiHeader.biWidth = int32_t(std::max<uint32_t>(uint32_t(data.FLocalBmiHeader.biWidth), width));
    // Connection data, picture info, layout, width and caps change under one lock, so no reader
    // meets a new layout with an old width.
    FData = data;
    FInfo = info;
    FLayout = layout;
    FTextureWidth = width;
    gst_caps_replace(&FCaps, Caps);
  }
  // Its size belongs to the old layout; CopyIntoSample makes a new one when it is needed.
  FCopySample.reset();
  const TRECT32& now = data.FVideoSourceRect;
  const bool sized = before.right != now.right || before.bottom != now.bottom;
  // Caps that differ in something else, such as the frame rate, leave the buffered frames usable
  // and pass this by.
  if (hadCaps && (sized || formatBefore != data.FVideoTextureFormat)) {
    FMultibuffer.ClearMultiBuffer(true);
    // The spare record lies outside the list and has to go separately, or the next frame would
    // start from a record of the old format.
    FreeFrameData(FSpareData);
    if (FOptions.Player) FOptions.Player->AdjustVideoBackBufferData(now, data.FVideoTextureFormat);
  }
  if (hadCaps && sized) {
    // Tells the application over the bus. The message takes over the structure and the post takes
    // over the message, so neither is freed here.
    GstStructure* s = gst_structure_new("video-size-changed", "width", G_TYPE_INT, data.FVideoWidthIn,
                                        "height", G_TYPE_INT, data.FVideoHeightIn, nullptr);
    gst_element_post_message(Element, gst_message_new_element(GST_OBJECT(Element), s));
  }
  return true;
}

bool TQMT_VideoRenderFilter::WaitForRenderTime(int64_t Due) {
  // Streaming thread; slices keep a moving position in view, a flush or stop ends the wait at once.
  std::unique_lock l(FWaitLock);
  while (!FFlushing && !FStopped) {
    // Asked while FWaitLock is held: the player's calculation must not call back into a filter
    // method that takes this lock, as std::mutex is not recursive.
    const int64_t pos = FOptions.Player->CalcActualStreamPosition();
    if (pos >= Due) return true;
    // 35 ms to go wait 10 ms, 4 ms wait 4, and less than 1 ms still waits 1, so the loop does not
    // spin.
    const int64_t ms = std::clamp<int64_t>((Due - pos) / 10'000, 1, 10);
    FWake.wait_for(l, std::chrono::milliseconds(ms));
  }
  return false;
}

bool TQMT_VideoRenderFilter::WaitForMultibufferTime(int64_t StartTime) {
  // Streaming thread: the frame is already buffered; the decoder is held only while it runs
  // ahead of the area the list may hold.
  IQMT_VideoRendererPlayer* p = FOptions.Player;
  bool signalled = false;
  std::unique_lock l(FWaitLock);
  while (!FFlushing && !FStopped) {
    int ms;
    if (p->Multibuffer_IsFillingStartToEndPosition()) {
      // While a fixed range is being filled, frames before its end pass freely. The first one at
      // or after the end reports to the player and is held until the mode or the end position
      // changes.
      if (StartTime < p->Multibuffer_ActualEndPosition()) return true;
      if (!signalled) {
        signalled = true;
        // The lock is opened for the call, as the player may come back into this filter. The loop
        // then tests flush and stop again.
        l.unlock();
        p->Multibuffer_RendererSignalsEndPositionReached();
        l.lock();
      }
      ms = 10;
    } else {
      const int64_t pos = p->CalcActualStreamPosition();
      // With the position at 2 s and an offset of 4 s a frame at 5.9 s lets the decoder go on, and
      // one at 6 s holds it. The first frame's position replaces a smaller playing position, for
      // streams that begin later than that.
      if (StartTime < std::max(FFirstFramePosition, pos) + p->Multibuffer_PositionOffset()) return true;
      ms = 1;
    }
    FWake.wait_for(l, std::chrono::milliseconds(ms));
  }
  return false;
}

// Turns a stream time into the clock time at which it is due. The first frame sets the base; with
// stream time 0 at clock 5'000 ms, a frame at 400'000 is due at 5'040 ms.
int64_t TQMT_OwnFramePace::DueMS(int64_t StreamTime, int64_t NowMS) {
  constexpr int64_t kRebaseMS = 1000;
  const int64_t due = BaseMS + (StreamTime - Base) / 10'000;
  // A base still holds while time goes forward and the due time lies within 1000 ms of now on
  // either side. A jump back or a longer gap sets a new base, and that frame is due at once
  // instead of after a long wait.
  if (Base >= 0 && StreamTime >= Base && due - NowMS <= kRebaseMS && NowMS - due <= kRebaseMS) return due;
  Base = StreamTime;
  BaseMS = NowMS;
  return NowMS;
}

bool TQMT_VideoRenderFilter::WaitForOwnFrameTime(int64_t StreamTime) {
  // Streaming thread: a stream read faster than it plays (a web server on the loopback) would race
  // through its frames; each waits for its own time.
  std::unique_lock l(FWaitLock);
  int64_t now = NowMS();
  // Calculated under FWaitLock, because Flushing, Run and ResetDataForLoading reset the pace from
  // other places. It is done once per frame, since the call can move the base.
  const int64_t due = FOwnPace.DueMS(StreamTime, now);
  while (!FFlushing && !FStopped) {
    now = NowMS();
    if (now >= due) return true;
    FWake.wait_for(l, std::chrono::milliseconds(std::clamp<int64_t>(due - now, 1, 10)));
  }
  return false;
}

TQMT_VideoRendererMediaSample* TQMT_VideoRenderFilter::CopyIntoSample(GstBuffer* Buffer) {
  // FLayout and FInfo are read without FDataLock here: they are written on this same streaming
  // thread.
  if (!FCopySample) FCopySample = TQMT_VideoRendererMediaSample::Create(FOptions.Device, FLayout.Size);
  if (!FCopySample) return nullptr;
  // The same memory took the previous copied frame, which the GPU may still be reading.
  FCopySample->WaitForGPURead();
  if (!CopyVideoPlanes(FInfo, Buffer, FLayout, FCopySample->Bits())) return nullptr;
  if (!FWarnedCopy) {
    FWarnedCopy = true;
    VideoLog(QStringLiteral("VideoRenderer: frames arrive outside the upload memory and are copied"));
  }
  // Still owned by the filter: the pointer is good until the next copied frame overwrites the
  // memory or new caps drop it.
  return FCopySample.get();
}

// Runs on the streaming thread for one frame: fetch it, adopt new caps, convert its times, find or
// make its upload memory, hand it on, then wait. The time spent here is what holds the decoder
// back.
GstFlowReturn TQMT_VideoRenderFilter::Receive(GstAppSink* Sink) {
  const gstown::TSample owner(gstown::Adopt, gst_app_sink_pull_sample(Sink));
  GstSample* sample = owner.get();
  // appsink gives no sample once the stream has ended or the sink has stopped.
  if (!sample) return GST_FLOW_EOS;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstCaps* caps = gst_sample_get_caps(sample);
  bool ok = buffer && caps;
  // The caps are compared with the accepted ones, so refused caps are tried again with the next
  // frame.
  const bool newCaps = ok && (!FCaps || !gst_caps_is_equal(caps, FCaps));
  if (newCaps) ok = ApplyCaps(caps, GST_ELEMENT(Sink));
  // Told again after each load: the sink and its caps outlive the source.
  if (ok && FOptions.Player && (!FFrameRateTold.exchange(true) || newCaps))
    FOptions.Player->StreamFrameRateNegotiated(gstown::CapsFramesPerSecond(caps));
  if (ok && FOptions.Player) {
    const GstSegment* seg = gst_sample_get_segment(sample);
    const GstClockTime pts = GST_BUFFER_PTS(buffer), dur = GST_BUFFER_DURATION(buffer);
    TQMT_VideoRendererFrame f;
    // Frames only decoded to reach a seek target, or outside the segment, are never shown.
    const bool decodeOnly = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DECODE_ONLY);
    // preroll marks a frame that is not to be shown; timed says that its start had a valid running
    // time, which the own pace at the end needs for frames that are only decoded.
    bool preroll = decodeOnly, timed = false;
    f.EndTime = -1;
    if (seg && GST_CLOCK_TIME_IS_VALID(pts)) {
      // Running time is invalid for a timestamp outside the segment, so that test also sorts out
      // frames the segment excludes.
      const guint64 rt = gst_segment_to_running_time(seg, GST_FORMAT_TIME, pts);
      timed = GST_CLOCK_TIME_IS_VALID(rt);
      // The frame an accurate seek lands in starts before the segment: it shows from its start.
      const guint64 rtEnd = GST_CLOCK_TIME_IS_VALID(dur) ? gst_segment_to_running_time(seg, GST_FORMAT_TIME, pts + dur)
                                                         : GST_CLOCK_TIME_NONE;
      // Segment from 1000 ms, frame from 990 ms lasting 40 ms: the start is invalid but the end
      // gives 30 ms, so the frame is kept. If the end is invalid or 0 as well, nothing of it lies
      // inside.
      if (GST_CLOCK_TIME_IS_VALID(rt))
        f.StartTime = int64_t(rt / 100);
      else if (!GST_CLOCK_TIME_IS_VALID(rtEnd) || rtEnd == 0)
        preroll = true;
      // GStreamer counts nanoseconds; divided by 100, 30 ms becomes 300'000 units.
      if (GST_CLOCK_TIME_IS_VALID(rtEnd)) f.EndTime = int64_t(rtEnd / 100);
    }
    // No valid end: it is made from the duration, or the frame gets a length of 0 when that is
    // missing too.
    if (f.EndTime < f.StartTime) f.EndTime = f.StartTime + (GST_CLOCK_TIME_IS_VALID(dur) ? int64_t(dur / 100) : 0);
    const TQMT_VideoRendererMediaSample* s = nullptr;
    // A sample under the quark means that the decoder wrote straight into the pool's upload memory
    // and no copy is needed.
    if (gst_buffer_n_memory(buffer) == 1)
      s = static_cast<const TQMT_VideoRendererMediaSample*>(
          gst_mini_object_get_qdata(GST_MINI_OBJECT_CAST(gst_buffer_peek_memory(buffer, 0)), SampleQuark()));
    if (!s) {
      s = CopyIntoSample(buffer);
      f.Copied = true;
    }
    f.Sample = s;
    f.TextureWidth = FTextureWidth;
    f.Pitch = FLayout.Pitch;
    // Saved now, because UpdateSampleTimes replaces the start by an arrival time for live sources,
    // while the own pace needs the stream's time.
    const int64_t streamTime = f.StartTime;
    // UpdateSampleTimes stands last, so frames refused for another reason do not disturb the
    // measured frame time or the pacing claim.
    const bool accepted = s && !preroll && !FDropNextVideoFrame && UpdateSampleTimes(f);
    if (!accepted) {
      std::scoped_lock l(FWaitLock);
      ++FFramesRejected;
    }
    // Done for rejected frames too, so a requested clear does not wait for a frame that is
    // accepted.
    CarryOutPendingClear();
    if (accepted && FOptions.Player->UseMultibufferEngine()) {
      const bool stored = SUCCEEDED(AddRendererSample(f));
      if (stored) {
        {
          std::scoped_lock l(FWaitLock);
          FActualStartTime = f.StartTime;
          FActualEndTime = f.EndTime;
          CountFrame(true);
          FSampleReadyToRender = true;
        }
        FSampleReady.notify_all();
      }
      // Live frames are stamped by their arrival and are not held; holding them would only add
      // delay.
      if (stored && !FIsLiveDevice && FOptions.Pacing) WaitForMultibufferTime(f.StartTime);
    } else if (accepted && !HeldBack()) {
      // Handed on first, then held until its end: a position standing inside the frame shows
      // it, and the next frame comes no earlier than its own start.
      TQMT_VideoRendererInputPinConnectionData data = ConnectionData();
      // A frame the player could not keep is rejected (VFW_E_SAMPLE_REJECTED): not shown, not
      // counted, and no flow error upstream; it still keeps its time.
      const bool kept = SUCCEEDED(FOptions.Player->RenderFrame(f, data));
      {
        std::scoped_lock l(FWaitLock);
        if (kept) {
          FActualStartTime = f.StartTime;
          FActualEndTime = f.EndTime;
          CountFrame(false);
          FSampleReadyToRender = true;
        } else {
          ++FFramesRejected;
        }
      }
      if (kept) FSampleReady.notify_all();
      // Waits also for a frame the player refused, so a run of refused frames does not race
      // through the stream.
      if (!FIsLiveDevice && FOptions.Pacing) WaitForRenderTime(f.EndTime);
    }
    // Free of the show's clock, every frame keeps its own time, those of the start-up too, and
    // those a network source marks as not shown until it runs itself: the graph sets this sink
    // playing before its source, and unpaced they raced through the stream's first seconds.
    if (s && (!preroll || (decodeOnly && timed)) && FOptions.Pacing && !FOptions.Player->UsesClock())
      WaitForOwnFrameTime(streamTime);
  }
  // Refused caps and rejected frames end here as well: they cost a picture but do not stop the
  // pipeline.
  return GST_FLOW_OK;
}

// ---------------------------------------------------------------------------------------------
// The element: an appsink that lets a frame waiting for its time go when the base sink unlocks.

struct TQMT_VideoRendererSink {
  // Must stay first, so that a pointer to this sink is also a valid GstAppSink pointer.
  GstAppSink Parent;
};
struct TQMT_VideoRendererSinkClass {
  GstAppSinkClass ParentClass;
};
G_DEFINE_TYPE(TQMT_VideoRendererSink, qmt_video_renderer_sink, GST_TYPE_APP_SINK)

// The base sink asks a waiting render to return (pause, stop, flush) while it holds the lock the
// state change needs; the wait for the frame's time ends there.
static gboolean VideoRendererUnlock(GstBaseSink* Sink) {
  // The filter is attached after the element has been made, so a call in between finds none. The
  // parent's unlock has to run in either case, as it ends appsink's own waits.
  if (TQMT_VideoRenderFilter* f = QMT_VideoRenderFilterOf(GST_ELEMENT(Sink))) f->Stop();
  return GST_BASE_SINK_CLASS(qmt_video_renderer_sink_parent_class)->unlock(Sink);
}
static gboolean VideoRendererUnlockStop(GstBaseSink* Sink) {
  // Lifts the stop set by the unlock above; without it the waits would return at once and single
  // frames would be held back for good.
  if (TQMT_VideoRenderFilter* f = QMT_VideoRenderFilterOf(GST_ELEMENT(Sink))) f->Run();
  return GST_BASE_SINK_CLASS(qmt_video_renderer_sink_parent_class)->unlock_stop(Sink);
}
static void qmt_video_renderer_sink_class_init(TQMT_VideoRendererSinkClass* Klass) {
  // The functions of appsink stay reachable through the parent_class pointer, which both overrides
  // call at their end.
  GST_BASE_SINK_CLASS(Klass)->unlock = VideoRendererUnlock;
  GST_BASE_SINK_CLASS(Klass)->unlock_stop = VideoRendererUnlockStop;
}
static void qmt_video_renderer_sink_init(TQMT_VideoRendererSink*) {}

// Builds the sink with its filter, callbacks and pad probe. The caller gets the new element; the
// filter lives exactly as long as that element does.
GstElement* QMT_CreateVideoRendererElement(const TQMT_VideoRendererOptions& Options) {
  GstElement* e = static_cast<GstElement*>(
      g_object_new(qmt_video_renderer_sink_get_type(), "name", "ORV QMT_VideoRenderer", nullptr));
  if (!e) {
    VideoLog(QStringLiteral("VideoRenderer: the sink element cannot be made"));
    return nullptr;
  }
  auto* filter = new TQMT_VideoRenderFilter(Options);
  // Kept without a reference: the element owns the filter, so a reference back would keep both
  // alive.
  filter->FElement = e;
  g_object_set_qdata_full(G_OBJECT(e), FilterQuark(), filter,
                          [](gpointer p) { delete static_cast<TQMT_VideoRenderFilter*>(p); });
  const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(QMT_VideoRendererCapsString()));
  // sync is off because Receive does the timing itself. With one buffer and no dropping, appsink
  // blocks the decoder while a frame is held instead of discarding frames.
  g_object_set(e, "sync", FALSE, "caps", caps.get(), "max-buffers", 1u, "drop", FALSE, nullptr);

  GstAppSinkCallbacks cb{};
  cb.new_sample = [](GstAppSink* s, gpointer f) {
    return static_cast<TQMT_VideoRenderFilter*>(f)->Receive(s);
  };
  // No destroy function for the user data, as the element's qdata already deletes the filter.
  gst_app_sink_set_callbacks(GST_APP_SINK(e), &cb, filter, nullptr);

  const gstown::TPad pad(gstown::Adopt, gst_element_get_static_pad(e, "sink"));
  gst_pad_add_probe(
      pad.get(),
      GstPadProbeType(GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH |
                      GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
      [](GstPad*, GstPadProbeInfo* info, gpointer f) -> GstPadProbeReturn {
        auto* filter = static_cast<TQMT_VideoRenderFilter*>(f);
        // The type is tested first because the probe's data is either an event or a query, and the
        // macros for both read the same field.
        if (GstEvent* ev = (GST_PAD_PROBE_INFO_TYPE(info) &
                            (GST_PAD_PROBE_TYPE_EVENT_FLUSH | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM))
                               ? GST_PAD_PROBE_INFO_EVENT(info)
                               : nullptr) {
          if (GST_EVENT_TYPE(ev) == GST_EVENT_FLUSH_START) filter->Flushing(true);
          if (GST_EVENT_TYPE(ev) == GST_EVENT_FLUSH_STOP) filter->Flushing(false);
          // Seen here before the sink handles the event, in order with the frames, so the last
          // frame taken is the one the end is measured from.
          if (GST_EVENT_TYPE(ev) == GST_EVENT_EOS) filter->EndOfStream();
          // Events are only watched; the sink still receives them.
          return GST_PAD_PROBE_OK;
        }
        GstQuery* q = GST_PAD_PROBE_INFO_QUERY(info);
        // HANDLED ends the query here with the pool as its answer. Other queries, and formats the
        // filter cannot use, go on to the sink.
        if (q && GST_QUERY_TYPE(q) == GST_QUERY_ALLOCATION && filter->AnswerAllocation(q))
          return GST_PAD_PROBE_HANDLED;
        return GST_PAD_PROBE_OK;
      },
      filter, nullptr);
  return e;
}

// Returns nullptr for a null element and for one without a filter; the functions below accept that
// nullptr and answer with defaults or E_POINTER.
TQMT_VideoRenderFilter* QMT_VideoRenderFilterOf(GstElement* Element) {
  return Element ? static_cast<TQMT_VideoRenderFilter*>(g_object_get_qdata(G_OBJECT(Element), FilterQuark()))
                 : nullptr;
}
void QMT_VideoRendererStop(TQMT_VideoRenderFilter* Filter) {
  if (Filter) Filter->Stop();
}
void QMT_VideoRendererResetDataForLoading(TQMT_VideoRenderFilter* Filter) {
  if (Filter) Filter->ResetDataForLoading();
}
HRESULT QMT_VideoRendererRenderNewFrame(TQMT_VideoRenderFilter* Filter, int32_t& WaitTime, bool FullRepaint,
                                        float RenderBlendfactor) {
  return Filter ? Filter->RenderNewFrame(Filter->Element(), WaitTime, FullRepaint, RenderBlendfactor)
                : E_POINTER;
}
TQMT_VideoRendererFinish QMT_VideoRendererRenderNewFrameFinish(TQMT_VideoRenderFilter* Filter,
                                                              const TQMT_VideoRendererFinishArgs& Args) {
  return Filter ? Filter->RenderNewFrameFinish(Args) : TQMT_VideoRendererFinish();
}
void QMT_VideoRendererDropNextVideoFrame(TQMT_VideoRenderFilter* Filter) {
  if (Filter) Filter->DropNext();
}
TQMT_VideoRendererTimes QMT_VideoRendererTimesOf(TQMT_VideoRenderFilter* Filter) {
  return Filter ? Filter->Times() : TQMT_VideoRendererTimes();
}
TQMT_DS_MultibufferSampleList* QMT_VideoRendererMultibuffer(TQMT_VideoRenderFilter* Filter) {
  // Points into the filter, so it must not be used after the sink element is gone.
  return Filter ? &Filter->Multibuffer() : nullptr;
}
TQMT_VideoRendererInputPinConnectionData QMT_VideoRendererConnectionData(TQMT_VideoRenderFilter* Filter) {
  return Filter ? Filter->ConnectionData() : TQMT_VideoRendererInputPinConnectionData();
}

GstElement* QMT_CreateInspectionVideoRenderer() {
  TQMT_VideoRendererOptions o;
  // Without pacing Receive leaves out its waits, and frames pass as fast as they are decoded.
  o.Pacing = false;
  return QMT_CreateVideoRendererElement(o);
}
