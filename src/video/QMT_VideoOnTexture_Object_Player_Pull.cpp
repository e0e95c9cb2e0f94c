/*
 * Plays a video by pulling decoded frames out of a GStreamer pipeline, one read at a time. The
 * player thread opens a source with OpenPullSource; each PlayPass then works out the wanted stream
 * position, seeks if the reader is too far off it, and reads the next sample. CopySample stores a
 * picture either in the player's back buffers or in the link's multibuffer list, and the render
 * thread draws from there through RenderNewFrame. The reader's state is shared under FStateLock,
 * the list under its own lock and the picture layout under FRectLock.
 */
#include "video/QMT_VideoOnTexture_Object_Player_Pull.h"

#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"

#include "core/Globale_Definitionen_Text.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"
#include "video/QMT_VideoOnTexture_Object_Player_Render.h"

#include <gst/app/gstappsink.h>

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int64_t kSeekLead = 1'000'000;       // a seek lands 100 ms before the target
constexpr int64_t kFarAhead = 100'000'000;     // 10 s
constexpr int64_t kStillBehind = 100'000;      // 10 ms
// Length of one wait for a sample. PlayPass repeats the wait and checks in between whether the
// player was disabled or terminated, so a stop can go unnoticed for about this long.
constexpr int32_t kReadWaitMS = 1000;

QString TimeText(int64_t Position) { return MSecToTimeStr(Position / 10'000, 0); }

// The busy count is up for one open or seek.
struct TBusy {
  explicit TBusy(TQMT_VideoOnTexture_Player* Player) : P(Player) { P->Env()->CountBusyPlayers(true); }
  ~TBusy() { P->Env()->CountBusyPlayers(false); }
  // A copy would lower the busy count a second time for a single raise.
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
  TQMT_VideoOnTexture_Player* P;
};

}  // namespace

// In a caps list the earlier entries are the preferred ones. P010 therefore stands ahead of NV12
// for the two codecs, and other sources are not offered it at all.
QString QMT_PullOutputCaps(bool H264OrHEVC) {
  QString caps;
  if (H264OrHEVC) caps = QStringLiteral("video/x-raw,format=P010_10LE;");
  return caps + QStringLiteral(
                    "video/x-raw,format=NV12;video/x-raw,format=YUY2;video/x-raw,format=P016_LE;"
                    "video/x-raw,format=BGRx");
}

bool QMT_PullSeekNeeded(const TQMT_PullReaderState& S, int64_t Target, bool Playing, bool CanSeek) {
  // These tests come before the start case below, so a source that cannot seek is not sent a seek
  // even for its first frame. While the reader still approaches an earlier seek position, a new
  // request has to wait.
  if (!CanSeek || S.FMF_Source_IS_LIVE || S.FMF_IsReadingBeforeSeekPosition) return false;
  if (!S.FMF_FirstFrameDone || S.FMF_SampleTime_FirstFrameAfterSeek == -3) return true;
  // Without times held (both are -1 after a seek without the multibuffer) there is no window to
  // compare the target with.
  if (S.FMF_SampleTime_Min < 0 || S.FMF_SampleTime_Max < 0) return false;
  // A little past the decoded frames is reached by reading on.
  if (Target > S.FMF_SampleTime_Max + kFarAhead) return true;
  // With the oldest frame at 60 s, a paused player seeks for a target before 59.99 s, so stepping
  // back by single frames works. A playing one seeks only for a target before 50 s.
  return Target < S.FMF_SampleTime_Min - (Playing ? kFarAhead : kStillBehind);
}

// ---------------------------------------------------------------------------------------------
// The engine

bool TQMT_VideoPullEngine::Available() {
  // The factories are only looked up, nothing is created. decodebin and capsfilter, which only a
  // capture device needs, are not asked for here; Open reports them itself when they are missing.
  for (const char* f : {"uridecodebin", "videoconvert", "appsink"}) {
    if (!gstown::TElementFactory(gstown::Adopt, gst_element_factory_find(f))) return false;
  }
  return true;
}

gboolean TQMT_VideoPullEngine::OnAutoplugContinue(GstElement*, GstPad*, GstCaps* Caps, gpointer Self) {
  // Streaming thread. The graph is video only: sound is never decoded here.
  const GstStructure* s = Caps && gst_caps_get_size(Caps) > 0 ? gst_caps_get_structure(Caps, 0) : nullptr;
  const char* name = s ? gst_structure_get_name(s) : "";
  // FALSE makes the decoding bin expose the stream as it is instead of looking for a decoder.
  // OnPadAdded then passes the pad over, because its caps are not raw video.
  if (g_str_has_prefix(name, "audio/")) return FALSE;
  if (g_str_equal(name, "video/x-h264") || g_str_equal(name, "video/x-h265"))
    static_cast<TQMT_VideoPullEngine*>(Self)->FH264OrHEVC = true;
  return TRUE;
}

void TQMT_VideoPullEngine::OnPadAdded(GstElement*, GstPad* Pad, gpointer Self) {
  auto* e = static_cast<TQMT_VideoPullEngine*>(Self);
  gstown::TCaps caps(gstown::Adopt, gst_pad_get_current_caps(Pad));
  // A pad can be exposed before its caps are fixed. The query then tells what it could deliver,
  // and the first structure decides.
  if (!caps) caps = gstown::TCaps(gstown::Adopt, gst_pad_query_caps(Pad, nullptr));
  const GstStructure* s = caps && gst_caps_get_size(caps.get()) > 0 ? gst_caps_get_structure(caps.get(), 0) : nullptr;
  // The exchange stands last in the condition so that only a raw video pad can claim the single
  // link; a second video pad finds the flag set and stays unlinked. With the exchange first, an
  // audio pad could take the claim and leave no picture.
  if (!s || !g_str_has_prefix(gst_structure_get_name(s), "video/x-raw") || e->FLinked.exchange(true)) return;
  // The output caps follow the source's codec, known once its decoder is chosen.
  gstown::TCaps want(gstown::Adopt,
                     gst_caps_from_string(QMT_PullOutputCaps(e->FH264OrHEVC.load()).toUtf8().constData()));
  // Set before the link is made, so that the negotiation started by the link already sees the
  // restriction.
  g_object_set(e->FSink, "caps", want.get(), nullptr);
  gstown::TPad sink(gstown::Adopt, gst_element_get_static_pad(e->FConvert, "sink"));
  // A failed link gives the claim back, so a later video pad may still take it. Open fails if the
  // flag is still down once the pipeline has settled.
  if (gst_pad_link(Pad, sink.get()) != GST_PAD_LINK_OK) e->FLinked = false;
}

// An empty text means that no error was found. The callers rely on this to tell an error from an
// end of stream, a timeout or a source without video.
QString TQMT_VideoPullEngine::TakeBusError() {
  if (!FPipeline) return QString();
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(FPipeline.get()));
  gstown::TBusDrain drain;
  drain.Drain(bus.get());
  return drain.ErrorText();
}

// Builds the graph, lets it settle in PAUSED and then asks it for duration, seekability, caps and
// frame rate. With a Device the stream comes from that element and Uri is not used. Each failure
// leaves FSink null, which ReadSample answers with E_UNEXPECTED. TimeoutMS limits only the wait
// for the state change.
HRESULT TQMT_VideoPullEngine::Open(const QString& Uri, int32_t TimeoutMS, QString& Error, gstown::TElement Device,
                                   const GstCaps* Format) {
  Close();
  gstown::TElement pipeline(gstown::Sink, gst_pipeline_new("PullEngine"));
  const gstown::TElement decodeOwner = gstown::MakeElement(Device ? "decodebin" : "uridecodebin");
  const gstown::TElement convert = gstown::MakeElement("videoconvert");
  const gstown::TElement sink = gstown::MakeElement("appsink");
  const gstown::TElement format = Device ? gstown::MakeElement("capsfilter") : gstown::TElement();
  if (!pipeline || !decodeOwner || !convert || !sink || (Device && !format)) {
    Error = QStringLiteral("elements missing");
    return E_FAIL;
  }
  // The pipeline's from here on.
  GstElement* decode = decodeOwner.get();
  // Both members only borrow their elements. The bin keeps them alive, so the pointers are valid
  // as long as the pipeline is, and Close clears them together with it.
  FConvert = convert.get();
  FSink = sink.get();
  gst_bin_add_many(GST_BIN(pipeline.get()), decode, FConvert, FSink, nullptr);
  gst_element_link(FConvert, FSink);
  // Paced by the reads: the sink keeps one sample ready and holds the decoder behind it.
  g_object_set(FSink, "sync", FALSE, "max-buffers", 1u, "drop", FALSE, "emit-signals", FALSE, nullptr);
  if (Device) {
    // The device sends the configuration chosen for it, decoded as a file's stream would be.
    if (Format) g_object_set(format.get(), "caps", Format, nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), Device.get(), format.get(), nullptr);
    if (!gst_element_link_many(Device.get(), format.get(), decode, nullptr)) {
      Error = QStringLiteral("the device does not send the configuration chosen");
      // FPipeline is not set yet, so the local pipeline goes away on return and the elements with
      // it. The borrowed pointers must not outlive them.
      FConvert = FSink = nullptr;
      return RenderGraphResults::VFW_E_CANNOT_CONNECT;
    }
  } else {
    g_object_set(decode, "uri", Uri.toUtf8().constData(), nullptr);
  }
  // Both flags are reset before the handlers are connected and the state changes, because
  // streaming threads write them from then on.
  FH264OrHEVC = false;
  FLinked = false;
  FAutoplugContinue = gstown::TSignalConnection(decode, "autoplug-continue",
                                                G_CALLBACK(&TQMT_VideoPullEngine::OnAutoplugContinue), this);
  FPadAdded = gstown::TSignalConnection(decode, "pad-added", G_CALLBACK(&TQMT_VideoPullEngine::OnPadAdded), this);
  FPipeline = std::move(pipeline);
  // The change to PAUSED completes once the sink holds its first sample. By then the decoder's pad
  // is linked and the sink's caps are fixed, which the questions further down depend on.
  GstStateChangeReturn r = gst_element_set_state(FPipeline.get(), GST_STATE_PAUSED);
  if (r != GST_STATE_CHANGE_FAILURE)
    r = gst_element_get_state(FPipeline.get(), nullptr, nullptr, GstClockTime(TimeoutMS) * GST_MSECOND);
  if (r != GST_STATE_CHANGE_SUCCESS || !FLinked) {
    // The error has to be fetched before Close drops the pipeline and its bus. If the bus holds
    // none, ASYNC means that the wait ran out, and anything else that no video pad was linked or
    // the start failed.
    Error = TakeBusError();
    if (Error.isEmpty()) Error = r == GST_STATE_CHANGE_ASYNC ? QStringLiteral("timed out") : QStringLiteral("no video");
    Close();
    return r == GST_STATE_CHANGE_ASYNC ? VFW_E_TIMEOUT : E_FAIL;
  }
  gint64 d = 0;
  // GStreamer counts nanoseconds, positions here are 100 ns: 2 s arrive as 2,000,000,000 and
  // become 20,000,000. A failed query gives 0, for unknown; together with missing seek support the
  // link takes that as a live source.
  FDuration = gst_element_query_duration(FPipeline.get(), GST_FORMAT_TIME, &d) && d > 0 ? d / 100 : 0;
  FCanSeek = false;
  if (const gstown::TQuery q{gstown::Adopt, gst_query_new_seeking(GST_FORMAT_TIME)}) {
    gboolean seekable = FALSE;
    if (gst_element_query(FPipeline.get(), q.get()))
      gst_query_parse_seeking(q.get(), nullptr, &seekable, nullptr, nullptr);
    FCanSeek = seekable;
  }
  // A web server without byte ranges answers the query yes, yet refuses every seek.
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(FPipeline.get()));
  // Only a successful answer, status 200 to 299, that offers no ranges takes the seek support
  // away. Messages without HTTP headers and other status values leave the query's answer as it is.
  gstown::TBusDrain(gstown::TBusDrain::TLog(), [this](GstMessage* M) {
    int32_t status = 0;
    bool ranges = false;
    if (GST_MESSAGE_TYPE(M) == GST_MESSAGE_ELEMENT &&
        QMT_ReadHttpHeaders(gst_message_get_structure(M), status, ranges) && status >= 200 && status < 300 &&
        !ranges)
      FCanSeek = false;
  }).Drain(bus.get());
  gstown::TPad pad(gstown::Adopt, gst_element_get_static_pad(FSink, "sink"));
  gstown::TCaps caps(gstown::Adopt, pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
  FFps = gstown::CapsFramesPerSecond(caps.get());
  FLastTimestamp = 0;
  // The caps of the settled pipeline count as known, so the first sample raises the media type
  // flag only if its caps differ from them.
  FLastCaps = std::move(caps);
  // The pipeline runs free; the sink's one-sample queue holds the decoder between reads.
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  return S_OK;
}

// Also works on an engine that was never opened or is closed already; Open and the link's Release
// call it without asking.
void TQMT_VideoPullEngine::Close() {
  // The handlers go first: none runs on a streaming thread while the graph stops.
  FAutoplugContinue.disconnect();
  FPadAdded.disconnect();
  // GStreamer requires an element to be back in the NULL state before its last reference is
  // released, so this comes before FPipeline is emptied.
  if (FPipeline) gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
  FPipeline = gstown::TElement();
  FConvert = FSink = nullptr;
  FLastCaps.reset();
}

// Waits at most TimeoutMS for the next sample. Without one there are three outcomes: an error
// flag, an end-of-stream flag, or the result S_FALSE for a plain timeout, which the caller may
// answer by reading again.
TQMT_VideoPullEngine::TRead TQMT_VideoPullEngine::ReadSample(int32_t TimeoutMS) {
  TRead r;
  if (!FSink) {
    r.Result = E_UNEXPECTED;
    return r;
  }
  r.Sample = gstown::TSample(gstown::Adopt,
                             gst_app_sink_try_pull_sample(GST_APP_SINK(FSink), GstClockTime(TimeoutMS) * GST_MSECOND));
  if (!r.Sample) {
    // The error is asked for before the end of stream, so it wins when both apply.
    const QString error = TakeBusError();
    if (!error.isEmpty()) {
      r.Flags |= kReaderFlagError;
    } else if (gst_app_sink_is_eos(GST_APP_SINK(FSink))) {
      r.Flags |= kReaderFlagEndOfStream;
    } else {
      r.Result = S_FALSE;
      return r;
    }
    // Error and end of stream have no time of their own and carry that of the last sample which
    // had one.
    r.Timestamp = FLastTimestamp;
    return r;
  }
  GstCaps* caps = gst_sample_get_caps(r.Sample.get());
  if (caps && (!FLastCaps || !gst_caps_is_equal(caps, FLastCaps.get()))) {
    // The first caps seen are no change. Only caps that replace known ones raise the flag.
    if (FLastCaps) r.Flags |= kReaderFlagCurrentMediaTypeChanged;
    FLastCaps = gstown::TCaps(gstown::AddRef, caps);
  }
  GstBuffer* b = gst_sample_get_buffer(r.Sample.get());
  const GstSegment* seg = gst_sample_get_segment(r.Sample.get());
  if (b && GST_BUFFER_PTS_IS_VALID(b)) {
    guint64 t = GST_BUFFER_PTS(b);
    // A buffer's time counts within its segment, while seeks and play positions are stream times.
    // In a segment that starts at 10 s with stream time 0, a buffer at 12 s belongs to stream time
    // 2 s, stored as 20,000,000. If the conversion gives no valid time, the buffer's own time
    // stays.
    if (seg && seg->format == GST_FORMAT_TIME) {
      const guint64 st = gst_segment_to_stream_time(seg, GST_FORMAT_TIME, t);
      if (GST_CLOCK_TIME_IS_VALID(st)) t = st;
    }
    r.Timestamp = int64_t(t / 100);
    r.HasTime = true;
    FLastTimestamp = r.Timestamp;
  }
  return r;
}

// The flush throws away the waiting sample and frees a decoder blocked behind the full sink.
// Landing is on a key frame at or before the position, so frames before the wanted one still have
// to be read and passed over. Position is in 100 ns and converted to nanoseconds; a negative one
// becomes 0. True means the seek was accepted, not that a frame has arrived.
bool TQMT_VideoPullEngine::Seek(int64_t Position) {
  if (!FPipeline) return false;
  return gst_element_seek_simple(
      FPipeline.get(), GST_FORMAT_TIME,
      GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE),
      std::max<int64_t>(0, Position) * 100);
}

// ---------------------------------------------------------------------------------------------
// The link

TQMT_VideoPullLink::TQMT_VideoPullLink(TQMT_VideoOnTexture_Player* Player) : FPlayer(Player) {}

TQMT_VideoPullLink::~TQMT_VideoPullLink() { Release(); }

QString TQMT_VideoPullLink::PlayerName() { return FPlayer->PlayerName(); }

void TQMT_VideoPullLink::Log(const QString& Text) { VideoEngineLog(Text); }

// Returns a copy, so that the caller sees fields that belong together without holding the lock.
// PlayPass keeps FStateLock while it waits for a sample, so a call from another thread can block
// that long.
TQMT_PullReaderState TQMT_VideoPullLink::State() {
  std::scoped_lock l(FStateLock);
  return FState;
}

int64_t TQMT_VideoPullLink::PositionSoll() { return FPlayer->PositionSoll; }

int64_t TQMT_VideoPullLink::Position_Ende() {
  std::scoped_lock l(FPlayer->FCalcActualPositionCS);
  return FPlayer->FPositions.Position_Ende;
}

// False while the engine has no caps; Out is left untouched then. HasFrameSize needs both width
// and height.
bool TQMT_VideoPullLink::CurrentMediaType(TQMT_PullMediaType& Out) {
  GstCaps* caps = FEngine.CurrentCaps();
  if (!caps || gst_caps_get_size(caps) == 0) return false;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  Out.SubType = QString::fromUtf8(gst_structure_get_string(s, "format"));
  gint w = 0, h = 0;
  Out.HasFrameSize = gst_structure_get_int(s, "width", &w) && gst_structure_get_int(s, "height", &h);
  Out.Width = w;
  Out.Height = h;
  // The reader's numbering: 2 progressive, 3 interleaved (upper field first), 6 mixed.
  if (const char* m = gst_structure_get_string(s, "interlace-mode")) {
    Out.HasInterlaceMode = true;
    Out.InterlaceMode = g_str_equal(m, "progressive") ? 2 : g_str_equal(m, "mixed") ? 6 : 3;
  }
  return true;
}

// PlayPass evaluates the result right after the callback. No lock is taken here, so FState must
// already be guarded by the caller.
void TQMT_VideoPullLink::ReadSampleFinished(HRESULT Result) {
  FState.FMF_OnReadSampleResult = Result;
  FPlayer->ForceResync(false);
}

HRESULT TQMT_VideoPullLink::Open(const QString& Uri, bool Multibuffer, gstown::TElement Device, const GstCaps* Format) {
  Release();
  QString error;
  HRESULT hr;
  {
    // The block ends the busy count as soon as the engine has answered, whether or not the source
    // opened. The wait is limited to 20 s.
    TBusy busy(FPlayer);
    hr = FEngine.Open(Uri, 20'000, error, std::move(Device), Format);
  }
  if (FAILED(hr)) {
    Log(PlayerName() + QStringLiteral(".MF_SourceReader.Open(") + Uri + QStringLiteral(") failed: ") + error);
    return hr;
  }
  {
    std::scoped_lock l(FStateLock);
    FState = TQMT_PullReaderState();
    FOwnPace.Reset();
    FNextOwnFrameDueMS = -1;
    // A source that can neither seek nor name a duration counts as live. It is sent no seeks,
    // PlayPass reads it without comparing positions, and OpenPullSource takes it off the show's
    // clock.
    FState.FMF_Source_IS_LIVE = !FEngine.CanSeek() && FEngine.Duration() <= 0;
    TQMT_PullMediaType mt;
    if (CurrentMediaType(mt)) FState.FMF_SourceSubType = mt.SubType;
  }
  FHasMultibuffer = Multibuffer;
  // Raised last: RenderNewFrame tests this flag and must not start on a link whose state is still
  // being reset.
  FOpen = true;
  return S_OK;
}

void TQMT_VideoPullLink::Release() {
  // Lowered first, so that a render call which begins from now on returns without drawing.
  FOpen = false;
  FEngine.Close();
  // Where several locks are held together, the order is FStateLock, the list's lock, then
  // FRectLock. Taking them the other way round could deadlock the player and render threads.
  std::scoped_lock l(FStateLock);
  FState = TQMT_PullReaderState();
  FHasMultibuffer = false;
  FRightView = false;
  {
    std::scoped_lock m(FMultibuffer);
    FMultibuffer.ClearMultiBuffer(true);
    FMultibuffer.SetClearAtNextSeeking(false);
    FMultibuffer.FClearFromStartToPositionAtNextSeeking = -1;
    std::scoped_lock r(FRectLock);
    // Without known caps the next CopySample has to go through ApplyCaps, even when the new source
    // delivers the same caps as the old one.
    FCaps.reset();
  }
  FUpload.reset();
  FUploadRight.reset();
}

// ---------------------------------------------------------------------------------------------
// The multibuffer's records

HRESULT TQMT_VideoPullLink::InitializeFrameData(TQMT_VideoFrameData*& Data, bool CreateTextures) {
  // A missing record is created, and with CreateTextures it also gets upload memory for each view
  // in use. Memory of the right size is kept, so a recycled record needs no new allocation. On
  // failure the record stays with the caller, possibly with only part of its memory.
  if (!Data) Data = new TQMT_VideoFrameData;
  if (!CreateTextures) return S_OK;
  uint64_t size;
  TQMT_MultibufferTextureDesc desc;
  {
    std::scoped_lock l(FRectLock);
    size = FLayout.Size;
    desc = {FData.FVideoTextureFormat, FTextureWidth, FData.FVideoTextureHeight};
  }
  if (size == 0) return E_FAIL;  // before the first caps
  const int views = FRightView ? 2 : 1;
  for (int v = 0; v < views; ++v)
    if (!Data->View[v] || Data->View[v]->Size() != size)
      Data->View[v] = std::shared_ptr<TQMT_VideoRendererMediaSample>(
          TQMT_VideoRendererMediaSample::Create(FPlayer->Env()->Device(), size).release());
  // A stereo stream needs the memory of both views; one alone counts as a failure.
  Data->HasTextures = Data->View[0] && (views == 1 || Data->View[1]);
  Data->Descr = desc;
  return Data->HasTextures ? S_OK : E_OUTOFMEMORY;
}

// The caller's pointer is cleared as well, so that no list entry keeps pointing at the deleted
// record.
void TQMT_VideoPullLink::FreeFrameData(TQMT_VideoFrameData*& Data) {
  delete Data;
  Data = nullptr;
}

bool TQMT_VideoPullLink::Multibuffer_IsFillingStartToEndPosition() {
  return FPlayer->Multibuffer_IsFillingStartToEndPosition();
}

int64_t TQMT_VideoPullLink::Multibuffer_ClearHalfBuffer() { return FPlayer->Env()->Multibuffer_ClearHalfBuffer(); }

int64_t TQMT_VideoPullLink::FrameBytes() {
  std::scoped_lock l(FRectLock);
  // The result is at least 1, also before the first caps, when the layout's size is still 0.
  return std::max<int64_t>(1, int64_t(FLayout.Size));
}

int64_t TQMT_VideoPullLink::ClearHalfBuffer() {
  // Gives up with 0 when the list is in use instead of waiting for it. After the try the guard
  // adopts the lock, so each way out releases it.
  if (!FHasMultibuffer || !FMultibuffer.TryLock()) return 0;
  std::unique_lock l(FMultibuffer, std::adopt_lock);
  const int64_t freed = FMultibuffer.ClearHalfBuffer();
  if (freed > 0) {
    const int64_t at = FMultibuffer.FMinPosInBuffer;
    // Start and end on the same position mean an idle fill area, here at the oldest frame left.
    // FFillRestartAt leaves that position for the player thread, which takes it into its fill
    // control in MultibufferSeekNeeded.
    FPlayer->FFillStart = FPlayer->FFillEnd = at;
    FPlayer->FFillRestartAt = at;
    // The list is released before the resync is requested, since the player's next pass needs this
    // lock itself.
    l.unlock();
    FPlayer->ForceResync(false);
  }
  return freed;
}

void TQMT_VideoPullLink::CarryOutPendingClear() {
  std::scoped_lock l(FMultibuffer);
  // A full clear outranks a partial one and cancels it. Each request is reset once carried out, so
  // it takes effect once. For the partial clear -1 means no request, which leaves 0 usable as a
  // position.
  if (FMultibuffer.FClearAtNextSeeking) {
    FMultibuffer.ClearMultiBuffer(false);
    FMultibuffer.FClearFromStartToPositionAtNextSeeking = -1;
    FMultibuffer.SetClearAtNextSeeking(false);
  } else if (FMultibuffer.FClearFromStartToPositionAtNextSeeking >= 0) {
    FMultibuffer.ClearMultiBufferFromStartTo(FMultibuffer.FClearFromStartToPositionAtNextSeeking);
    FMultibuffer.FClearFromStartToPositionAtNextSeeking = -1;
  }
}

void TQMT_VideoPullLink::UpdateShownFrame(int64_t Position) {
  if (!FHasMultibuffer) {
    FPlayer->PullUpdateShownFrame(Position);
    return;
  }
  std::scoped_lock l(FMultibuffer);
  int32_t index = 0;
  const TQMT_MF_MultibufferSampleList::TSample* s =
      FMultibuffer.FindNoBlend(Position, index) ? FMultibuffer.GetBufferSample(index) : nullptr;
  // Without a picture for the position the value is -1. MultibufferSeekNeeded then takes the last
  // seek position as the place where the player stands.
  FPlayer->FLastRenderedPosition = s && s->FData && s->FData->HasData ? s->FData->FrameTime : -1;
}

// Everything is worked out in local values first. Caps that cannot be shown return false and leave
// the old layout and the buffered records untouched.
bool TQMT_VideoPullLink::ApplyCaps(GstCaps* Caps) {
  TQMT_OwnedVideoMediaType mt;
  TQMT_VideoRendererInputPinConnectionData data;
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, Caps) || !VideoMediaTypeFromCaps(Caps, mt, QMT_MaxVideoTextureDimension) ||
      FAILED(CheckMediaTypeData(&mt.MediaType, &data, QMT_MaxVideoTextureDimension)))
    return false;
  const uint32_t width = PaddedTextureWidth(data.FVideoTextureWidth, data.FVideoTextureFormat);
  TQMT_VideoPlaneLayout layout;
  if (!VideoPlaneLayout(GST_VIDEO_INFO_FORMAT(&info), data, width, layout)) return false;
  // The render thread pairs the layout with the buffered records under the list's lock: records
  // of the old layout go with it.
  std::scoped_lock m(FMultibuffer);
  FMultibuffer.ClearMultiBuffer(true);
  std::scoped_lock r(FRectLock);
  FData = data;
  FInfo = info;
  FLayout = layout;
  FTextureWidth = width;
  FCaps = gstown::TCaps(gstown::AddRef, Caps);
  // The upload memory was sized for the old layout; CopySample creates it again at the new size.
  FUpload.reset();
  FUploadRight.reset();
  return true;
}

HRESULT TQMT_VideoPullLink::CopySample(const TQMT_PulledSample& Sample, int64_t FrameTime) {
  // Player thread: the decoded planes into upload memory laid out as the technique reads it,
  // then into the back buffer the choice names.
  GstSample* gs = static_cast<GstSample*>(const_cast<void*>(Sample.Native));
  GstBuffer* buffer = gs ? gst_sample_get_buffer(gs) : nullptr;
  GstCaps* caps = gs ? gst_sample_get_caps(gs) : nullptr;
  if (!buffer || !caps) return E_POINTER;
  // Only caps that differ from the last ones go through ApplyCaps, because it empties the list and
  // drops the upload memory.
  if ((!FCaps || !gst_caps_is_equal(caps, FCaps.get())) && !ApplyCaps(caps)) return E_FAIL;
  // A media type's height can be negative to mark the row order; the rectangle needs the plain
  // size.
  FState.FMF_VideoTexRect = {0, 0, FData.FVideoWidth, std::abs(FData.FVideoHeight)};
  {
    std::scoped_lock l(FRectLock);
    FRect = FState.FMF_VideoTexRect;
    FFormatStr = QString::fromUtf8(gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&FInfo)));
  }
  // A stereo pair: the right view is the buffer's second view.
  const bool right = gst_buffer_get_video_meta_id(buffer, 1) != nullptr;
  // The exchange returns the former value, so a switch between one and two views is noticed in
  // either direction. The list is emptied then, and no records made for the other kind remain.
  if (right != FRightView.exchange(right)) {
    std::scoped_lock m(FMultibuffer);
    FMultibuffer.ClearMultiBuffer(true);
  }
  if (FHasMultibuffer) {
    const HRESULT hr = CopyIntoMultibuffer(buffer, FrameTime, right);
    if (hr == E_FAIL && FPlayer->Env()->InfoMode())
      FPlayer->AddToVideoInfoStr(QStringLiteral("PrepareNextRTBackBufferData(0-C) failed: ") + HResultToText(hr));
    return hr;
  }
  if (!FUpload) FUpload = TQMT_VideoRendererMediaSample::Create(FPlayer->Env()->Device(), FLayout.Size);
  if (!FUpload) return E_OUTOFMEMORY;
  // The last frame's GPU copy out of this memory ends before it is overwritten.
  FUpload->WaitForGPURead();
  if (!CopyVideoPlanes(FInfo, buffer, FLayout, FUpload->Bits())) return E_FAIL;
  if (right) {
    if (!FUploadRight) FUploadRight = TQMT_VideoRendererMediaSample::Create(FPlayer->Env()->Device(), FLayout.Size);
    if (!FUploadRight) return E_OUTOFMEMORY;
    FUploadRight->WaitForGPURead();
    if (!CopyVideoPlanes(FInfo, buffer, FLayout, FUploadRight->Bits(), 1)) return E_FAIL;
  }
  TQMT_VideoRendererFrame f;
  f.Sample = FUpload.get();
  f.RightSample = right ? FUploadRight.get() : nullptr;
  f.StartTime = FrameTime;
  const GstClockTime dur = GST_BUFFER_DURATION(buffer);
  // A duration of 40 ms arrives as 40,000,000 ns and adds 400,000. Without a valid duration the
  // frame ends where it starts.
  f.EndTime = FrameTime + (GST_CLOCK_TIME_IS_VALID(dur) ? int64_t(dur / 100) : 0);
  f.TextureWidth = FTextureWidth;
  f.Pitch = FLayout.Pitch;
  f.Copied = true;
  int64_t time0 = -1;
  const HRESULT hr = FPlayer->PullFrameIntoBackBuffer(f, FData, time0);
  if (SUCCEEDED(hr)) {
    // These two times are the window QMT_PullSeekNeeded compares a target with: the time of the
    // record in first place after the fill, and that of the frame just stored.
    FState.FMF_SampleTime_Min = time0;
    FState.FMF_SampleTime_Max = FrameTime;
  } else if (hr == E_FAIL && FPlayer->Env()->InfoMode()) {
    FPlayer->AddToVideoInfoStr(QStringLiteral("PrepareNextRTBackBufferData(0-C) failed: ") + HResultToText(hr));
  }
  return hr;
}

HRESULT TQMT_VideoPullLink::CopyIntoMultibuffer(GstBuffer* Buffer, int64_t FrameTime, bool RightView) {
  // Player thread: the sample of the frame's time is taken out of the list, filled outside the
  // lock and put back (the render thread never reads a half-written frame).
  int32_t index = FMultibuffer.FLastAddIndexInBuffer;
  TQMT_MF_MultibufferSampleList::TSample* sample = nullptr;
  FMultibuffer.Find(FrameTime, true, index, sample, nullptr, nullptr, true);
  if (!sample) return E_OUTOFMEMORY;
  TQMT_VideoFrameData* d = sample->FData;
  // A sample taken from the list may be a used one. This call fits its memory to the current
  // layout, or fills a new record with memory.
  HRESULT hr = d ? InitializeFrameData(d, true) : E_POINTER;
  // An earlier draw may still be copying from this memory on the GPU; overwriting it before that
  // ends would spoil the picture being drawn.
  for (int v = 0; SUCCEEDED(hr) && v < (RightView ? 2 : 1); ++v)
    if (d->View[v]) d->View[v]->WaitForGPURead();
  if (SUCCEEDED(hr) && !CopyVideoPlanes(FInfo, Buffer, FLayout, d->View[0]->Bits())) hr = E_FAIL;
  if (SUCCEEDED(hr) && RightView && !CopyVideoPlanes(FInfo, Buffer, FLayout, d->View[1]->Bits(), 1)) hr = E_FAIL;
  if (FAILED(hr)) {
    // No picture of this frame: the sample is not put back.
    if (sample->FData) FreeFrameData(sample->FData);
    delete sample;
    return hr;
  }
  // The record is described while it is still outside the list; InsertSample then makes it visible
  // to the render thread complete.
  d->HasRightView = RightView;
  d->HasData = true;
  d->FrameTime = FrameTime;
  FMultibuffer.InsertSample(index, sample);
  ++FPlayer->FFrames_Rendered;
  return S_OK;
}

// Sends the engine to a position before Target and resets what the state says about the old place.
// It writes FState without locking; PlayPass calls it with FStateLock held.
void TQMT_VideoPullLink::Seek(int64_t Target) {
  TQMT_PullReaderState& s = FState;
  if (Target == s.FMF_SollSeekPosition_Checker) return;  // asked for already
  TBusy busy(FPlayer);
  FPlayer->FIsBusy = true;
  // A landing after the target raised the offset: the next seek goes further back, not again
  // to where it landed late. The multibuffer's target lies before the wanted frames already.
  s.FMF_SollSeekOffset = FHasMultibuffer ? 0 : std::max(kSeekLead, s.FMF_SollSeekOffset);
  // Without the multibuffer a target of 5 s and the smallest lead of 100 ms give 4.9 s, or
  // 50,000,000 - 1,000,000 = 49,000,000. Before the first frame the seek goes to 0, and a target
  // inside the lead is limited to 0.
  s.FMF_SeekPosition = s.FMF_FirstFrameDone ? std::max<int64_t>(0, Target - s.FMF_SollSeekOffset) : 0;
  // Remembers the position sent, not the target. PlayPass sets it back to -1 when it reads, so a
  // repeated request is held back only until then.
  s.FMF_SollSeekPosition_Checker = s.FMF_SeekPosition;
  s.FMF_EndOfStream = false;
  // While this is up the seek checks send no further seek, and PlayPass reads on whatever the
  // target says.
  s.FMF_IsReadingBeforeSeekPosition = true;
  if (!FHasMultibuffer) {
    // The frames held belong to the old position. They are marked empty and the window is set to
    // -1, so that the next check does not compare with them. The multibuffer list is left to
    // CarryOutPendingClear.
    FPlayer->PullClearBackBuffers();
    s.FMF_SampleTime_Min = s.FMF_SampleTime_Max = -1;
  }
  // A value of -2 means sought but nothing read yet; PlayPass changes it to -1 with the next read.
  // A value of -3 asks for a new seek.
  s.FMF_SampleTime_FirstFrameAfterSeek = -2;
  s.FMF_ActualFrameNr = 0;
  FOwnPace.Reset();
  // The due times were counted from the old position. With -1 the next read is not held back.
  FNextOwnFrameDueMS = -1;
  const bool ok = FEngine.Seek(s.FMF_SeekPosition);
  const QString text = PlayerName() + QStringLiteral(".MF_SourceReader.SetCurrentPosition(") +
                       TimeText(s.FMF_SeekPosition) + QLatin1Char(')');
  DXCheckResult(ok ? S_OK : E_FAIL, false, false, text, true, QStringLiteral("Video-engine"));
  FPlayer->Info(QStringLiteral("[SetPositions(") + TimeText(s.FMF_SeekPosition) + QStringLiteral(", *)]"));
  FPlayer->FSeeked_ActualPosition = s.FMF_SeekPosition;
  FPlayer->FLastRenderedPosition = -1;
}

// One pass fixes the wanted position, decides on a seek, decides on a read, and then reads one
// sample or waits briefly. FStateLock is held from the seek decision through the read and is
// released before a wait for a resync.
void TQMT_VideoPullLink::PlayPass() {
  // Player thread, while the engine is open.
  TQMT_VideoOnTexture_Player& p = *FPlayer;
  int64_t anfang;
  {
    std::scoped_lock l(p.FCalcActualPositionCS);
    p.PositionSoll_Last = p.PositionSoll;
    p.PositionSoll = p.FPositions.StreamPositionFor(p.CalcActualPlayPosition());
    anfang = p.FPositions.Position_Anfang;
  }
  const bool playing = p.Env()->IsPlaying();
  p.FStatus = playing ? TQMT_VideoPlayerStatus::msPlaying : TQMT_VideoPlayerStatus::msPaused;
  std::unique_lock sl(FStateLock);
  TQMT_PullReaderState& s = FState;
  // Until the first frame is in, the target is 0, matching Seek, which also starts at 0 then.
  // Afterwards it is not before the start of the playable range.
  const int64_t target = s.FMF_FirstFrameDone ? std::max(anfang, p.PositionSoll) : 0;
  const bool multibuffer = FHasMultibuffer;
  if (multibuffer) {
    // MultibufferSeekNeeded may move the position it is given. It gets a copy, because the
    // read-ahead test below needs the unchanged target.
    int64_t to = target;
    const bool seek = MultibufferSeekNeeded(!s.FMF_FirstFrameDone || s.FMF_SampleTime_FirstFrameAfterSeek == -3, to,
                                            playing);
    if (seek) Seek(to);
    p.FIsInSync = !seek;
    CarryOutPendingClear();
  } else if (QMT_PullSeekNeeded(s, target, playing, FEngine.CanSeek())) {
    Seek(target);
  } else if (!FEngine.CanSeek() && p.FUsesClock && s.FMF_FirstFrameDone && QMT_PullSeekNeeded(s, target, playing, true) &&
             QMT_VideoJumpedBack(s.FMF_SampleTime_CurrentFrame, target,
                                 int64_t(p.FVideoAvgRasterTimeFromMediaMS.load() * 10'000))) {
    // Where a seekable source would seek back.
    // It only runs forwards: a jump back opens it again, to run from its start to the position.
    p.Log(p.FPlayerName + QStringLiteral(": [NO Seeking support] -> reopening for a jump back"));
    p.FNeedsVideoReLoad = true;
    p.FIsBusy = false;
    return;
  }
  p.FIsBusy = false;
  bool read;
  const int64_t current = s.FMF_SampleTime_CurrentFrame_IncludingSKIPPED;
  // The order of the cases matters. End of stream and a disabled player stop reading in any case;
  // a first frame, a live source and the approach after a seek read regardless of the position;
  // only then are positions compared.
  if (s.FMF_EndOfStream || !p.FEnabled) {
    read = false;
  } else if (!s.FMF_FirstFrameDone || s.FMF_Source_IS_LIVE || s.FMF_SampleTime_FirstFrameAfterSeek == -2 ||
             s.FMF_IsReadingBeforeSeekPosition) {
    read = true;
  } else if (current < 0) {
    read = false;
  } else if (!multibuffer) {
    // With 40 ms frames and a target of 1000 ms, a current frame at 960 ms leads to one more read
    // and a frame at 1000 ms does not.
    read = s.FMF_SampleTime_CurrentFrame < target;
  } else if (p.FFill.Multibuffer_IsFillingStartToEndPosition_AndNotFinished()) {
    // An area is decoded up to its end.
    read = current < p.FFill.FMultibuffer_ActualEndPosition;
  } else {
    // Otherwise the read-ahead offset past the target, and at least two frames held.
    read = current < target + p.FFill.FMultibuffer_PositionOffset_Ist || FMultibuffer.BufferedCount() < 2;
  }
  // Free of the show's clock nothing else paces the reads: a stream that comes faster than it
  // plays (a web server on the loopback) would hand on a frame each pass.
  const bool ownPace = !p.FUsesClock;
  // This can only hold back a read decided above, never cause one. A due time of -1 means that no
  // pace is set yet.
  if (read && ownPace && FNextOwnFrameDueMS >= 0 && p.Env()->ClockMS() < FNextOwnFrameDueMS) read = false;
  if (read) {
    const QString text = p.PlayerName() + QStringLiteral(".MF_SourceReader.ReadSample(") +
                         TimeText(s.FMF_SampleTime_CurrentFrame) + QLatin1Char(')');
    if (s.FMF_SampleTime_FirstFrameAfterSeek == -2) s.FMF_SampleTime_FirstFrameAfterSeek = -1;
    // From here on a seek to the same position counts as a new request.
    s.FMF_SollSeekPosition_Checker = -1;
    TQMT_VideoPullEngine::TRead r = FEngine.ReadSample(kReadWaitMS);
    while (r.Result == S_FALSE && p.FEnabled && !p.Terminated()) {
      DXCheckResult(S_FALSE, false, false, text + QStringLiteral(" TIMED OUT (1s) -> waiting on..."), true,
                    QStringLiteral("Video-engine"));
      r = FEngine.ReadSample(kReadWaitMS);
    }
    if (r.Result == S_FALSE) return;  // disabled while waiting
    TQMT_PulledSample sample;
    sample.HasTime = r.HasTime;
    sample.Time = r.Timestamp;
    // Only borrowed: r keeps the sample alive during the callback, so the pointer must not be kept
    // beyond it.
    sample.Native = r.Sample.get();
    // Comparing this number after the callback shows whether a frame was handed on. Samples that
    // were skipped or carried none leave the due time alone.
    const int64_t handedOn = s.FMF_ActualFrameNr;
    FCallback.OnReadSample(r.Result, 0, r.Flags, r.Timestamp, r.Sample ? &sample : nullptr);
    if (ownPace && s.FMF_ActualFrameNr != handedOn) {
      // The next frame is read when it is due: this one's own time plus its duration.
      const double fps = FEngine.FramesPerSecond();
      const int64_t frameMS = fps > 0 ? std::llround(1000.0 / fps) : 0;
      // At 25 frames per second a frame lasts 40 ms, so a frame due at clock time 5000 lets the
      // next read start at 5040. With an unknown rate nothing is added.
      FNextOwnFrameDueMS = FOwnPace.DueMS(s.FMF_SampleTime_CurrentFrame, p.Env()->ClockMS()) + frameMS;
    }
    if (FAILED(s.FMF_OnReadSampleResult)) {
      DXCheckResult(s.FMF_OnReadSampleResult, false, false, text, false, QStringLiteral("Video-engine"));
      // The failure is dealt with once; left in place it would be reported again by the next pass
      // that reads. The lock is released before the wait, which may last up to a second.
      s.FMF_OnReadSampleResult = S_FALSE;
      sl.unlock();
      p.WaitResync(1000);
      return;
    }
    {
      // Handed over under the position lock, because StreamPositionFor limits the positions that
      // follow to this end.
      std::scoped_lock l(p.FCalcActualPositionCS);
      p.FPositions.FEOSStartTime = s.FMF_SampleTime_EndOfStream;
    }
    if (s.FMF_Error) p.FPlayerLoaded = false;  // the play loop unloads
    // Copies for the info line: RenderFinish reads them on the render thread without FStateLock
    // and so does not wait for a read in progress.
    FShownFrameNr = s.FMF_ActualFrameNr;
    FShownCurrentFrame = s.FMF_SampleTime_CurrentFrame;
    UpdateShownFrame(p.PositionSoll);
    // With the multibuffer the flag was already set by the seek decision above.
    if (!multibuffer) p.FIsInSync = s.FMF_SampleTime_CurrentFrame >= target || s.FMF_EndOfStream;
    return;
  }
  UpdateShownFrame(p.PositionSoll);
  sl.unlock();
  // Nothing to read: the next pass comes at the next resync or after 5 ms.
  p.WaitResync(5);
  p.ForceResync(false);
}

bool TQMT_VideoPullLink::MultibufferSeekNeeded(bool First, int64_t& Target, bool Playing) {
  // Player thread, FStateLock held: the push engine's fill control on this list, with the
  // reader's times. Never while reading up to a seek position or for a source without seeking.
  (void)Playing;
  TQMT_VideoOnTexture_Player& p = *FPlayer;
  const TQMT_PullReaderState& s = FState;
  if (!FEngine.CanSeek() || s.FMF_Source_IS_LIVE || s.FMF_IsReadingBeforeSeekPosition) return false;
  // The exchange takes a restart left by ClearHalfBuffer exactly once. Start and end on that
  // position make the fill area idle before the decision below looks at it.
  if (const int64_t at = p.FFillRestartAt.exchange(-1); at >= 0) {
    p.FFill.FMultibuffer_ActualStartPosition = p.FFill.FMultibuffer_ActualEndPosition = at;
    p.PublishFillArea();
  }
  TQMT_VideoPlayerPositions positions;
  {
    std::scoped_lock l(p.FCalcActualPositionCS);
    p.FPositions.FEOSStartTime = s.FMF_SampleTime_EndOfStream;
    // Copied, so that the position lock is not held while the decision runs.
    positions = p.FPositions;
  }
  const double fps = FEngine.FramesPerSecond();
  // At 25 frames per second this is 10,000,000 / 25 = 400,000, the same 40 ms that are assumed
  // when the rate is unknown.
  const int64_t frameTime = fps > 0 ? std::llround(10'000'000.0 / fps) : 400'000;
  TQMT_MultibufferFillArgs a;
  a.PositionSoll = p.PositionSoll;
  // The frame shown last is the actual position. After a seek it is -1 until a frame is found
  // again, and the position sought stands in for it.
  a.PositionIst = p.FLastRenderedPosition >= 0 ? p.FLastRenderedPosition.load() : s.FMF_SeekPosition;
  a.Position_Anfang = positions.Position_Anfang;
  a.Position_Ende = positions.Position_Ende;
  a.PlayFrom = std::max<int64_t>(0, positions.FCurrentPlayFromPos);
  a.FrameTime = a.EngineFrameTime = frameTime;
  a.FrameTimeMS = p.FVideoAvgRasterTimeFromMediaMS.load();
  a.FirstFramePosition = std::max<int64_t>(0, s.FMF_SampleTime_FirstFramePosition);
  a.CurrentFrame = s.FMF_SampleTime_CurrentFrame_IncludingSKIPPED;
  a.SeekPosition = a.SeekedActualPosition = s.FMF_SeekPosition;
  a.StreamingVorwards = positions.FIsStreamingVorwards;
  a.EOSStartTime = s.FMF_SampleTime_EndOfStream;
  a.EndOfStream = s.FMF_EndOfStream;
  a.MediaFoundation = true;
  // Held from reading the list's figures until the clear request is written back, so that the
  // decision and the request belong to the same contents.
  std::scoped_lock l(FMultibuffer);
  TQMT_MultibufferFillView v = QMT_MultibufferFillViewOf(FMultibuffer);
  // The reader's seek goes to the key frame before the target: no step back on repeats.
  const bool seek = p.MultibufferDecide(First, a, v, false, Target);
  FMultibuffer.SetClearAtNextSeeking(v.ClearAtNextSeeking);
  // The limits are applied last and 0 means none. A target of 12 s with a playable end at 10 s and
  // an end of stream at 9.5 s becomes 9.5 s.
  if (a.Position_Ende > 0) Target = std::min(Target, a.Position_Ende);
  if (a.EOSStartTime > 0) Target = std::min(Target, a.EOSStartTime);
  p.PublishFillArea();
  return seek;
}

HRESULT TQMT_VideoPullLink::RenderNewFrame() {
  if (!FOpen) return S_FALSE;
  const TRECT32 rect = [&] {
    std::scoped_lock l(FRectLock);
    return FRect;
  }();
  // Faded out, the back buffers are drawn at 0 (the destinations cleared) whatever the list holds.
  const float factor = FPlayer->RenderFramesBlendFactor();
  const HRESULT hr = FHasMultibuffer && factor > 0 ? RenderMultibufferFrame(rect)
                                                   : FPlayer->RenderVideoRTBackbuffersToDestTextures(rect, factor, false);
  // Also runs when drawing failed, so the info line stays current.
  RenderFinish();
  return hr;
}

HRESULT TQMT_VideoPullLink::RenderMultibufferFrame(const TRECT32& Rect) {
  // Render thread: under the list's lock, so the callback recycles no frame handed on; the
  // layout read under it matches the records (a caps change clears them under it).
  TQMT_VideoOnTexture_Player& p = *FPlayer;
  const int64_t pos = p.CalcActualStreamPosition();
  const double ms = p.FVideoAvgRasterTimeFromMediaMS.load();
  const int64_t frameTime = ms > 0 ? std::llround(ms * 10'000.0) : 400'000;
  std::scoped_lock l(FMultibuffer);
  TQMT_VideoRendererInputPinConnectionData data;
  uint32_t width, pitch;
  {
    std::scoped_lock r(FRectLock);
    data = FData;
    width = FTextureWidth;
    pitch = FLayout.Pitch;
  }
  // Only the search uses the shifted position; the choice of the blend partner further down
  // compares with the unshifted one.
  const int64_t read = pos + p.CheckFrameShiftOffset(QMT_FrameShiftReadsOf(FMultibuffer), pos, frameTime);
  int32_t index = -1;
  TQMT_MF_MultibufferSampleList::TSample* sample = nullptr;
  // Find keeps the read markers and gives the blend pair's first frame; unblended the frame
  // shown is the last one at or before the position.
  const bool found = FMultibuffer.Find(read, false, index, sample, nullptr, nullptr);
  const bool blend = p.FrameBlending();
  auto usable = [](const TQMT_MF_MultibufferSampleList::TSample* s) {
    return s && s->FData && s->FData->HasData && s->FData->View[0];
  };
  if ((blend && found) || (!blend && FMultibuffer.FindNoBlend(read, index))) sample = FMultibuffer.GetBufferSample(index);
  else sample = nullptr;
  // There is no picture to hand on: nothing is drawn by this call and the player counts as out of
  // step.
  if (!usable(sample)) {
    p.FIsInSync = false;
    return E_UNEXPECTED;
  }
  TQMT_MF_MultibufferSampleList::TSample* partner = nullptr;
  if (blend) {
    // The partner lies on the other side of the position. With the position at 1000 ms, a sample
    // at 960 ms takes its successor and one at 1040 ms its predecessor. At the ends of the list,
    // or if both have the same time, the frame is shown without a partner.
    partner = FMultibuffer.GetBufferSample(sample->FData->FrameTime < pos ? index + 1 : index - 1);
    if (!usable(partner) || partner->FData->FrameTime == sample->FData->FrameTime) partner = nullptr;
  }
  // Builds the description of one buffered frame. It only borrows the views' memory, which the
  // list's lock keeps from being recycled. Keep is the time of the pair's other frame, or -1 when
  // there is none.
  auto hand = [&](const TQMT_MF_MultibufferSampleList::TSample* s, int64_t Keep) {
    const TQMT_VideoFrameData& d = *s->FData;
    TQMT_VideoRendererFrame f;
    f.Sample = d.View[0].get();
    f.RightSample = d.HasRightView ? d.View[1].get() : nullptr;
    f.StartTime = d.FrameTime;
    f.EndTime = f.StartTime + frameTime;
    f.TextureWidth = width;
    f.Pitch = pitch;
    f.Copied = true;
    f.FrameTimeToKeep = Keep;
    return p.PrepareNextRTBackBufferData(f, data);
  };
  // The partner first, so that the frame shown is the last one handed on.
  if (partner) hand(partner, sample->FData->FrameTime);
  const HRESULT kept = hand(sample, partner ? partner->FData->FrameTime : -1);
  if (FAILED(kept)) return kept;
  const float factor = p.RenderFramesBlendFactor();
  if (factor <= 0) return S_OK;
  return p.RenderVideoRTBackbuffersToDestTextures(Rect, factor, false);
}

// The text is built in a local string and stored at the end under its lock. Outside the info mode
// the empty string replaces an earlier line.
void TQMT_VideoPullLink::RenderFinish() {
  // Render thread: the statistics line of the info mode, "" otherwise.
  TQMT_VideoOnTexture_Player& p = *FPlayer;
  QString text;
  if (FOpen && p.Env()->InfoMode()) {
    TRECT32 rect;
    QString format;
    {
      std::scoped_lock l(FRectLock);
      rect = FRect;
      format = FFormatStr;
    }
    const double ms = p.FVideoAvgRasterTimeFromMediaMS.load();
    text = QStringLiteral(" [") + QString::number(rect.right - rect.left) + QLatin1Char('x') +
           QString::number(rect.bottom - rect.top) + QStringLiteral(", ") +
           QString::number(ms > 0 ? 1000.0 / ms : 0.0, 'f', 2) + QStringLiteral("fps, ") + format +
           (p.Stereo3D_InUse() ? QStringLiteral(", 3D") : QString()) + QLatin1Char(']');
    // The list's read and write state, its length, offsets and the blend of the last draw.
    auto mbBlock = [&](const QString& Head) {
      auto t = [](int64_t MS, bool Plus = false) {
        QString x = MSecToTimeStr(MS, 0);
        if (Plus && !x.startsWith(QLatin1Char('-'))) x.prepend(QLatin1Char('+'));
        return x;
      };
      int64_t shift;
      {
        // Released before the list's lock is taken, so the two are not held together here.
        std::scoped_lock b(p.FBackBufferLock);
        shift = p.FFrameBlendShift.S;
      }
      std::scoped_lock l(FMultibuffer);
      const TQMT_MF_MultibufferSampleList& m = FMultibuffer;
      const int64_t read = m.FPrevReadPosInBuffer / 10'000;
      // The two times after the heading are the stretches held behind and ahead of the read
      // position. With reading at 5000 ms and frames from 4800 to 5300 ms they are 200 and 300 ms.
      return QStringLiteral("\r\n ") + t(read) + Head + t(read - m.FMinPosInBuffer / 10'000) + QStringLiteral("..") +
             t(m.FMaxPosInBuffer / 10'000 - read) + QStringLiteral(" T") + QString::number(m.FNumSamplesTotalIst) +
             QStringLiteral(" U") + QString::number(m.FNumSamplesUsed) + QStringLiteral(" R") +
             QString::number(m.FPrevReadIndexInBuffer) + QStringLiteral(" W") +
             QString::number(m.FLastAddIndexInBuffer.load()) + QStringLiteral(" L") +
             t((m.FMaxPosInBuffer - m.FMinPosInBuffer) / 10'000) + QStringLiteral("ms O") +
             t(p.FFillOffset.load() / 10'000) + QStringLiteral("ms S") + t(shift / 10'000) + QLatin1Char('/') + t(p.FFrameShiftOffset.load() / 10'000, true) +
             QStringLiteral("ms F") + p.VideoRTFadeFactorInfosStr() + QLatin1Char(' ') +
             QMT_FrameBlendingTechniqueName(p.FrameBlendingTechnique()) + QLatin1Char(']');
    };
    if (p.UsesClock()) {
      int64_t from, to;
      {
        std::scoped_lock l(p.FCalcActualPositionCS);
        // A position of -1, for none, becomes 0 in the whole-number division, so the tests for
        // values above 0 drop it.
        from = p.FPositions.FCurrentPlayFromPos / 10'000;
        to = p.FPositions.FCurrentPlayToPos / 10'000;
      }
      text += FHasMultibuffer ? mbBlock(QStringLiteral(" [MB:"))
                              : QStringLiteral("\r\n ") +
                                    MSecToTimeStr(std::max<int64_t>(0, FShownCurrentFrame.load()) / 10'000, 0);
      if (from > 0 || to > 0)
        text += QStringLiteral(" [") + (from > 0 ? QStringLiteral("from: ") + MSecToTimeStr(from, 0) : QString()) +
                (to > 0 ? QStringLiteral(" to: ") + MSecToTimeStr(to, 0) : QString()) + QLatin1Char(']');
    } else {
      text += QStringLiteral(" Live");
      if (FHasMultibuffer) text += mbBlock(QStringLiteral(" [MB: "));
    }
    text = QLatin1Char('#') + QString::number(FShownFrameNr.load()) + text;
  }
  std::scoped_lock l(p.FVideoInfoStr_CS);
  p.FRenderInfoStr = text;
}

// ---------------------------------------------------------------------------------------------
// The player's back buffers on the pull path

HRESULT TQMT_VideoOnTexture_Player::PullFrameIntoBackBuffer(const TQMT_VideoRendererFrame& Frame,
                                                            const TQMT_VideoRendererInputPinConnectionData& Data,
                                                            int64_t& FrameTime0) {
  // The record is chosen on this copy of the slot order, and the second function takes the order
  // over. A fill that ends before that second step leaves the player's order as it was.
  int32_t ptr[2];
  return FillBackBuffer(
      Frame, Data,
      [&](int32_t, HRESULT&) {
        ptr[0] = FBackBufferPtr[0];
        ptr[1] = FBackBufferPtr[1];
        const int32_t slot = QMT_PullBackBufferToFill(FBackBufferRecords[ptr[0]].Frame.HasData,
                                                      FBackBufferRecords[ptr[1]].Frame.HasData, ptr);
        return &FBackBufferRecords[ptr[slot]];
      },
      [&] {
        FBackBufferPtr[0] = ptr[0];
        FBackBufferPtr[1] = ptr[1];
        // Reported back for CopySample, which uses it as the lower end of the decoded window.
        FrameTime0 = FBackBufferRecords[FBackBufferPtr[0]].Frame.FrameTime;
        ++FFrames_Rendered;
      });
}

void TQMT_VideoOnTexture_Player::PullClearBackBuffers() {
  std::scoped_lock l(FBackBufferLock);
  // The records and their memory stay for the next fill; without the flag PullUpdateShownFrame
  // passes them over.
  for (TBackBufferRecord& r : FBackBufferRecords) r.Frame.HasData = false;
}

void TQMT_VideoOnTexture_Player::PullUpdateShownFrame(int64_t Position) {
  // The frame a position shows is the newest held that began at or before it.
  std::scoped_lock l(FBackBufferLock);
  int64_t shown = -1, newest = -1;
  for (const TBackBufferRecord& r : FBackBufferRecords) {
    if (!r.Frame.HasData) continue;
    newest = std::max(newest, r.Frame.FrameTime);
    if (r.Frame.FrameTime <= Position) shown = std::max(shown, r.Frame.FrameTime);
  }
  // With frames at 1040 and 1080 ms, position 1050 shows 1040. Position 1000 lies before both and
  // takes the newest, 1080. With no frame held the result is -1.
  FLastRenderedPosition = shown >= 0 ? shown : newest;
}

HRESULT TQMT_VideoOnTexture_Player::OpenPullSource(const QString& Name) {
  // Player thread, from OpenSource's clean state.
  HRESULT hr;
  if (FOwn->SourceType() == smstCaptureDevice) {
    // The device by its name, in the configuration the description stores for it.
    const TRenderGraphCatalogueView view = RenderGraphCatalogueView();
    gstown::TCaps deviceCaps;
    // If no creator is registered the device stays empty, which ends in the same error as an
    // unknown name.
    gstown::TElement device = view.CreateCaptureDevice ? view.CreateCaptureDevice(Name, 0, deviceCaps) : gstown::TElement();
    if (!device) {
      Log(FPlayerName + QStringLiteral(".MFCreateDeviceSource(") + Name + QStringLiteral(") failed: no such device"));
      return E_NOINTERFACE;
    }
    const TMediaFoundationStreamConfigurationStored& stored = FOwn->MediaFoundation_VideoCaptureSettings()->StreamConfig;
    gstown::TCaps format;
    // A negative result means that the stored configuration could not be turned into caps for this
    // device; the open stops before a pipeline is built.
    if (TGlobal_streamingMEDIAObjectsManager::MediaFoundation_VideoCaptureConfigCaps(deviceCaps.get(), stored, format) <
        0) {
      Log(FPlayerName + QStringLiteral(".MediaFoundation_SetVideoCaptureDeviceConfig(") + Name +
          QStringLiteral(") failed: ") + HResultToText(E_UNEXPECTED));
      return E_UNEXPECTED;
    }
    hr = FPull->Open(Name, FUseMultibufferEngine.load(), std::move(device), format.get());
  } else {
    const bool url = Name.contains(QStringLiteral("://"));
    const QString uri =
        url ? Name : QUrl::fromLocalFile(QFileInfo(Name).absoluteFilePath()).toString(QUrl::FullyEncoded);
    // The multibuffer engine as chosen for this open: the list is the link's own.
    hr = FPull->Open(uri, FUseMultibufferEngine.load());
  }
  Info(QStringLiteral(" Result: ") + HResultToText(hr) + QLatin1Char(']'));
  if (FAILED(hr)) return hr;
  // A live reader runs free of the show's clock.
  if (FPull->State().FMF_Source_IS_LIVE) FUsesClock = false;
  // Set after the live test, which may have switched the clock off: a player that does not follow
  // the clock offers no seeking, whatever the engine can do.
  FCanSeek = FUsesClock && FPull->FEngine.CanSeek();
  {
    std::scoped_lock l(FVideoInfoStr_CS);
    FCurrentSourceName = Name;
    FCurrentSourceNameDescr = FOwn->SourceName_Description(true);
    FRenderInfoStr.clear();
  }
  {
    std::scoped_lock l(FBackBufferLock);
    // Pictures of the source before this one must not be drawn for the new one.
    for (TBackBufferRecord& r : FBackBufferRecords) r.Frame.HasData = false;
  }
  const double fps = FPull->FEngine.FramesPerSecond();
  // 25 frames per second give 40 ms. With 0, for unknown, RenderMultibufferFrame assumes 40 ms.
  FVideoAvgRasterTimeFromMediaMS = fps > 0 ? 1000.0 / fps : 0.0;
  {
    std::scoped_lock l(FCalcActualPositionCS);
    FPositions.FStreamDuration = FPull->FEngine.Duration();
    // An end found in the former source would otherwise cut off the positions of this one.
    FPositions.FEOSStartTime = 0;
  }
  OpenedSourceInfo(FPull->FEngine.Duration(), QMT_VideoElementChain(FPull->FEngine.Sink()));
  UpdateFromMediaData();
  AdjustMultibufferSettings();
  FStartUpSequenceDone = true;
  FStatus = TQMT_VideoPlayerStatus::msPlaying;
  // Raised once the positions, the frame duration and the multibuffer settings are in place.
  // PlayPass lowers it again when the reader reports an error.
  FPlayerLoaded = true;
  Log(FPlayerName + QStringLiteral(".MF_SourceReader.VideoSubType: ") + FPull->State().FMF_SourceSubType +
      QStringLiteral(" (Source:") + Name + QLatin1Char(')'));
  return S_OK;
}
