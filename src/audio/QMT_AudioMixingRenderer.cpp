#include "audio/QMT_AudioMixingRenderer.h"

#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio/WaveMixer.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Threads.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_Hooks.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

std::recursive_mutex gReaderDestructionLock;
constexpr int32_t kE_NOINTERFACE = int32_t(0x80004002u);
constexpr int32_t kE_FAIL = int32_t(0x80004005u);

constexpr int64_t kUnits = 10'000'000;
constexpr int64_t kPreRoll = 50'000'000;       // a seek lands 5 s early
constexpr int64_t kCutShortMargin = 10'000'000;  // an estimated length may be off by a little
constexpr int64_t kNoSeekForward = 100'000'000;  // forward jumps up to 10 s read on
constexpr int64_t kJoinTolerance = 10'000;       // 1 ms
constexpr int64_t kTrimSpan = 200'000'000;       // the prepared buffer is trimmed past 20 s
constexpr int64_t kReservedSpan = kTrimSpan + kUnits;

std::atomic<bool> gBusDrain{true};

uint32_t ThreadIdNow() { return uint32_t(std::hash<std::thread::id>{}(std::this_thread::get_id())); }

int64_t BytesAt(int64_t t, int64_t Rate, int64_t Frame) {
  // Rounded: time stamps are 100 ns counts, so a frame's own stamp must map back onto it.
  return int64_t((__int128(t) * Rate + (t >= 0 ? kUnits / 2 : -kUnits / 2)) / kUnits) * Frame;
}

}  // namespace

// The GStreamer side of one reader. Members go in reverse order: the signal connection
// first, then the pipeline at NULL (the streaming thread has stopped), then what it kept.
struct TQMT_ReaderGraph {
  TQMT_AudioStreamReader* Reader = nullptr;
  bool Linked = false;
  // Between a flush's start and its stop (the sink pad's probe): a paced sample gives way.
  std::atomic<bool> Flushing{false};
  bool NamedStreamingThread = false;
  // Streaming thread only: the caps last read and their format (a stream keeps one caps
  // object, and reading it costs more than appending the samples).
  gstown::TCaps LastCaps;
  TWAVEFORMATEXTENSIBLE LastFormat{};
  // The sink's pad and its flush probe.
  gstown::TPad SinkPad;
  gulong FlushProbe = 0;
  gstown::TElement Pipeline;
  gstown::TBus Bus;
  gstown::TBusDrain BusDrain;
  // Owned by the pipeline's bin; valid while Pipeline lives.
  GstElement* Sink = nullptr;

  ~TQMT_ReaderGraph() {
    if (Pipeline) gst_element_set_state(Pipeline.get(), GST_STATE_NULL);
    if (SinkPad && FlushProbe) gst_pad_remove_probe(SinkPad.get(), FlushProbe);
  }
};

namespace {

bool CapsToFormat(GstCaps* Caps, TWAVEFORMATEXTENSIBLE& F) {
  GstAudioInfo info;
  if (!Caps || !gst_audio_info_from_caps(&info, Caps)) return false;
  if (GST_AUDIO_INFO_LAYOUT(&info) != GST_AUDIO_LAYOUT_INTERLEAVED) return false;
  const GstAudioFormat f = GST_AUDIO_INFO_FORMAT(&info);
  uint16_t tag = 1, bits = 0;
  switch (f) {
    case GST_AUDIO_FORMAT_U8: bits = 8; break;
    case GST_AUDIO_FORMAT_S16LE: bits = 16; break;
    case GST_AUDIO_FORMAT_S24LE: bits = 24; break;
    case GST_AUDIO_FORMAT_S32LE: bits = 32; break;
    case GST_AUDIO_FORMAT_F32LE: bits = 32; tag = 3; break;
    default: return false;
  }
  F = TWAVEFORMATEXTENSIBLE{};
  F.Format.wFormatTag = tag;
  F.Format.nChannels = uint16_t(GST_AUDIO_INFO_CHANNELS(&info));
  F.Format.nSamplesPerSec = uint32_t(GST_AUDIO_INFO_RATE(&info));
  F.Format.wBitsPerSample = bits;
  F.Format.nBlockAlign = uint16_t(F.Format.nChannels * bits / 8);
  F.Format.nAvgBytesPerSec = F.Format.nSamplesPerSec * F.Format.nBlockAlign;
  return F.Format.nChannels > 0 && F.Format.nSamplesPerSec > 0;
}

int64_t StreamTime(GstSample* S, GstBuffer* B) {
  const GstSegment* seg = gst_sample_get_segment(S);
  GstClockTime pts = GST_BUFFER_PTS(B);
  if (!GST_CLOCK_TIME_IS_VALID(pts)) return -1;
  if (seg && seg->format == GST_FORMAT_TIME) {
    const GstClockTime st = gst_segment_to_stream_time(seg, GST_FORMAT_TIME, pts);
    if (GST_CLOCK_TIME_IS_VALID(st)) pts = st;
  }
  return int64_t(pts / 100);
}

GstFlowReturn OnNewPreroll(GstAppSink* Sink, gpointer User) {
  auto* g = static_cast<TQMT_ReaderGraph*>(User);
  const gstown::TSample s(gstown::Adopt, gst_app_sink_pull_preroll(Sink));
  if (!s) return GST_FLOW_OK;
  TWAVEFORMATEXTENSIBLE f{};
  if (!CapsToFormat(gst_sample_get_caps(s.get()), f) || !g->Reader->Renderer_AcceptFormat(f))
    return GST_FLOW_NOT_NEGOTIATED;
  if (GstBuffer* b = gst_sample_get_buffer(s.get())) g->Reader->Renderer_FirstSample(StreamTime(s.get(), b));
  return GST_FLOW_OK;
}

GstFlowReturn OnNewSample(GstAppSink* Sink, gpointer User) {
  auto* g = static_cast<TQMT_ReaderGraph*>(User);
  if (!g->NamedStreamingThread) {
    g->NamedStreamingThread = true;
    RegisterThreadName(QStringLiteral("ORV AudioStreamReader[%1].Receive()").arg(g->Reader->AssignedAddress()),
                       ThreadIdNow(), true);
  }
  const gstown::TSample s(gstown::Adopt, gst_app_sink_pull_sample(Sink));
  if (!s) return GST_FLOW_OK;
  GstBuffer* b = gst_sample_get_buffer(s.get());
  GstCaps* caps = gst_sample_get_caps(s.get());
  if (!caps || caps != g->LastCaps.get()) {
    TWAVEFORMATEXTENSIBLE f{};
    if (!CapsToFormat(caps, f)) return GST_FLOW_NOT_NEGOTIATED;
    g->LastCaps = gstown::TCaps(gstown::AddRef, caps);
    g->LastFormat = f;
  }
  if (!g->Reader->Renderer_AcceptFormat(g->LastFormat)) return GST_FLOW_NOT_NEGOTIATED;
  const int64_t start = b ? StreamTime(s.get(), b) : -1;
  if (b && start >= 0) {
    g->Reader->Renderer_FirstSample(start);
    if (g->Reader->Renderer_WaitForRenderTime(g->Flushing, g->SinkPad.get())) {
      const gstown::TBufferMap map(b, GST_MAP_READ);
      if (map)
        g->Reader->Renderer_DoRenderSample(start, map.data(), int64_t(map.size()),
                                           GST_BUFFER_FLAG_IS_SET(b, GST_BUFFER_FLAG_DISCONT));
    }
  }
  return GST_FLOW_OK;
}

void OnEos(GstAppSink*, gpointer User) { static_cast<TQMT_ReaderGraph*>(User)->Reader->Renderer_EndOfStream(); }

// On the thread that flushes (a seek, before it waits for the streaming thread to leave).
GstPadProbeReturn OnFlush(GstPad*, GstPadProbeInfo* Info, gpointer User) {
  auto* g = static_cast<TQMT_ReaderGraph*>(User);
  GstEvent* e = GST_PAD_PROBE_INFO_EVENT(Info);
  if (e && GST_EVENT_TYPE(e) == GST_EVENT_FLUSH_START) {
    g->Flushing.store(true);
    g->Reader->WakePacing();
  } else if (e && GST_EVENT_TYPE(e) == GST_EVENT_FLUSH_STOP) {
    g->Flushing.store(false);
  }
  return GST_PAD_PROBE_OK;
}

}  // namespace

QString SpurControlClassTypeName(TQMT_AudioTrackType TrackType) {
  switch (TrackType) {
    case attWave: return QStringLiteral("Wave");
    case attObject: return QStringLiteral("Screen");
    default: return QStringLiteral("?");
  }
}

TQMT_AudioStreamReader::TQMT_AudioStreamReader(TQMT_AudioStreamReaderManager* AudioStreamManager,
                                               TQMT_AudioTrackType TrackType, int32_t Address, int32_t ID,
                                               TQMT_StreamingMediaDataObject* D, bool IsManualControlled,
                                               const QString& SourceName, int32_t SourceStreamIndex)
    : FAudioStreamManager(AudioStreamManager),
      FAssignedTrackType(TrackType),
      FAssignedAddress(Address),
      FAssignedGUID(ID),
      FManualControl(IsManualControlled),
      FAssigned_StreamingMediaDataObject(D) {
  EnsureGStreamer();
  FPlayerName = QStringLiteral("Audioplayer[%1,%2,%3]").arg(Address).arg(SpurControlClassTypeName(TrackType)).arg(ID);
  FOutputSampleFormat.Format.nChannels = 2;
  FOutputSampleFormat.Format.nSamplesPerSec = 44100;
  FOutputSampleFormat.Format.wBitsPerSample = 32;
  FOwn_StreamingMediaDataObject = std::make_unique<TQMT_StreamingMediaDataObject>();
  if (D) FOwn_StreamingMediaDataObject->CopyDataFrom(D, true, true, false);
  TQMT_StreamingMediaDataObject* own = FOwn_StreamingMediaDataObject.get();
  if (!D && own->SourceName().isEmpty()) {
    own->SetIsInternalStreamingMediaObject(true);
    own->SetSourceType(smstFileNameURL);
    own->SetStreamVideo(false);
    own->SetAudioMasterVolumeForWavePlayerNr(0, 1.0f);
    own->SetSourceName(SourceName);
    own->SetAudioSourceIndex(std::max(0, SourceStreamIndex));
  }
  FRequestedSourceStartPos = FRequestedSourceEndPos = own->PlayFromPos();
  Log(QStringLiteral("Created[") + own->SourceName() + QStringLiteral("]"));
  FThread = std::thread([this] { Execute(); });
}

TQMT_AudioStreamReader::~TQMT_AudioStreamReader() {
  std::scoped_lock destruction(gReaderDestructionLock);
  if (FFinished.exchange(true)) return;
  const QString name = FOwn_StreamingMediaDataObject->SourceName();
  Log(QStringLiteral("Release[") + name + QStringLiteral("]..."));
  {
    std::scoped_lock l(FThreadLock);
    FTerminated = true;
    FUpdateGraphEvent = true;
  }
  FThreadWake.notify_all();
  WakePacing();
  if (FThread.joinable()) FThread.join();
  {
    std::scoped_lock l(FAssigned_StreamingMediaDataObject_CS);
    FAssigned_StreamingMediaDataObject = nullptr;
  }
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    FPreparedSamplebuffer.clear();
    FPreparedSamplebuffer.shrink_to_fit();
  }
  Log(QStringLiteral("Release[") + name + QStringLiteral("]...OK"));
}

void TQMT_AudioStreamReader::Log(const QString& Text) {
  LogEntry(Text, true, false,
           QStringLiteral("ORV AudioStreamReader[") + SpurControlClassTypeName(FAssignedTrackType.load()) +
               QStringLiteral(" Addr:") + QString::number(FAssignedAddress.load()) + QStringLiteral(" ID:") +
               QString::number(FAssignedGUID) + QStringLiteral("]"));
}

QString TQMT_AudioStreamReader::TimeText(int64_t Position) { return TransportHook().PositionToTimeStr(Position, false); }

TQMT_StreamingMediaDataObject* TQMT_AudioStreamReader::Assigned_StreamingMediaDataObject() {
  std::scoped_lock l(FAssigned_StreamingMediaDataObject_CS);
  return FAssigned_StreamingMediaDataObject;
}

void TQMT_AudioStreamReader::ForgetAssigned(const TQMT_StreamingMediaDataObject* Data) {
  std::scoped_lock l(FAssigned_StreamingMediaDataObject_CS);
  if (FAssigned_StreamingMediaDataObject == Data) FAssigned_StreamingMediaDataObject = nullptr;
}

void TQMT_AudioStreamReader::TriggerUpdateStreamingMediaDataObject() {
  {
    std::scoped_lock l(FThreadLock);
    FUpdateGraphEvent = true;
  }
  FThreadWake.notify_all();
}

void TQMT_AudioStreamReader::RequestUnload() {
  FUnloadRequested = true;
  {
    std::scoped_lock l(FThreadLock);
    FUpdateGraphEvent = true;
  }
  FThreadWake.notify_all();
  WakePacing();
}

void TQMT_AudioStreamReader::WakePacing() {
  // Counted under the buffer's lock, under which a paced thread looks before it sleeps: no wake
  // falls between its look and its sleep.
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    FPacingSerial.fetch_add(1, std::memory_order_release);
  }
  FPacingWake.notify_all();
}

void TQMT_AudioStreamReader::SetOutputSampleFormat(const TWAVEFORMATEXTENSIBLE& Format) {
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  if (std::memcmp(&Format, &FOutputSampleFormat, 40) == 0) return;
  FNeedsSeeking = true;
  FOutputSampleFormat = Format;
  FPreparedSamplebufferNumBytesInside = FPreparedSamplebufferNumSamplesInside = 0;
  FPreparedSamplebufferStartPos = FPreparedSamplebufferEndPos = 0;
}

TWAVEFORMATEXTENSIBLE TQMT_AudioStreamReader::OutputSampleFormat() {
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  return FOutputSampleFormat;
}

TWAVEFORMATEXTENSIBLE TQMT_AudioStreamReader::InputSampleFormat() {
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  return FInputSampleFormat;
}

int64_t TQMT_AudioStreamReader::MediaLength() {
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  return FMediaLength;
}

void TQMT_AudioStreamReader::PreparedRange(int64_t& Start, int64_t& End) {
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  Start = FPreparedSamplebufferStartPos;
  End = FPreparedSamplebufferEndPos;
}

int64_t TQMT_AudioStreamReader::LastSeekStartTime() {
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  return FCurrentSeekStartTime;
}

// ---- the reader thread ----

bool TQMT_AudioStreamReader::ThreadWait(uint32_t TimeOutMs) {
  std::unique_lock l(FThreadLock);
  return FThreadWake.wait_for(l, std::chrono::milliseconds(TimeOutMs),
                              [this] { return FUpdateGraphEvent || FRequestNewDataEvent || FTerminated.load(); });
}

void TQMT_AudioStreamReader::Execute() {
  RegisterThreadName(QStringLiteral("ORV AudioStreamReader[%1]").arg(FAssignedAddress.load()), ThreadIdNow(), true);
  int64_t nextMaintenance = GetGlobalMSecClock() + 5000;
  while (!FTerminated.load()) {
    try {
      ThreadWait(5000);
      if (FTerminated.load()) break;
      if (ProgramClosing.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      bool update = false, request = false;
      {
        std::scoped_lock l(FThreadLock);
        update = FUpdateGraphEvent || GetGlobalMSecClock() >= nextMaintenance;
        FUpdateGraphEvent = false;
        request = FRequestNewDataEvent;
        FRequestNewDataEvent = false;
      }
      if (FUnloadRequested.exchange(false)) Unload();
      if (update) {
        LoadOrUpdate();
        nextMaintenance = GetGlobalMSecClock() + 5000;
      }
      // Every wake reads the bus: an unread bus keeps every message until the graph goes.
      DrainBus();
      FGraphReadyEvent.SetEvent();
      if (request) {
        ServeRequest();
        DrainBus();
      }
    } catch (const std::exception& e) {
      Log(QString::fromUtf8(e.what()));
      Unload();
      ReleaseGraph();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  Unload();
  ReleaseGraph();
  FFinishedReadingNewDataEvent = true;
  FGraphReadyEvent.SetEvent();
}

void TQMT_AudioStreamReader::ServeRequest() {
  if (!FLoaded.load() || !FGraph) return;
  bool needsSeek = false;
  int64_t target = 0;
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    needsSeek = FNeedsSeeking || !FRunning || FFirstSampleStartPos < 0;
    FNeedsSeeking = false;
    // Seeking from here on, not only once the seek starts: a block waiting in between would take
    // an end of stream reached before the seek for its answer and mix silence.
    if (needsSeek) FSeekInProgress = true;
    target = FRequestedSourceStartPos;
  }
  if (!needsSeek) return;
  if (SetPosition(target) < 0 && !SourceReport().RangesRefused) {
    Log(QStringLiteral("SetPosition(") + TimeText(target) + QStringLiteral(") failed -> Reading from start(0)"));
    SetPosition(0);
  }
  bool refused = false;
  {
    // A seek refused before it started: the samples held back for it go on.
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    refused = std::exchange(FSeekInProgress, false);
    if (refused) FPacingSerial.fetch_add(1, std::memory_order_release);
  }
  if (refused) FPacingWake.notify_all();
  if (!FRunning) {
    const GstStateChangeReturn r = gst_element_set_state(FGraph->Pipeline.get(), GST_STATE_PLAYING);
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    FRunning = r != GST_STATE_CHANGE_FAILURE;
    if (!FRunning) Log(QStringLiteral("SetPosition(") + TimeText(target) + QStringLiteral(")Run.DONE: failed"));
  }
}

int32_t TQMT_AudioStreamReader::SetPosition(int64_t Position) {
  if (!FLoaded.load() || !FGraph) return -1;
  // A web server without byte ranges answers the seeking query yes, yet refuses every seek (an
  // error that ends the graph): the stream is read once, from its start, as it comes.
  const bool noRanges = SourceReport().RangesRefused;
  int64_t s;
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    if (noRanges && FRunning) {
      if (!std::exchange(FNoSeekLogged, true))
        Log(QStringLiteral("SetPosition(") + TimeText(Position) + QStringLiteral("): [NO Seeking support] -> reads on"));
      return -1;
    }
    FLastSetPosition = Position;
    TQMT_MediaStreamInfos* si = FOwn_StreamingMediaDataObject->AudioSourceStreamInfos();
    FMediaLength = si ? si->Duration() : 0;
    s = std::max<int64_t>(0, Position);
    if (FMediaLength > 0 && s > FMediaLength) s = FMediaLength;
    s -= kPreRoll;
    const int64_t playFrom = FOwn_StreamingMediaDataObject->PlayFromPos();
    if (s < playFrom) s = playFrom;
    if (s > FMediaLength) s = 0;
    if (s < 0 || noRanges) s = 0;
    FCurrentSeekStartTime = s;
    FNumBytesPreparedWithoutSeek = 0;
    FFirstSampleAfterSeek = -1;
    FCurrentSamplebufferStartPos = FCurrentSamplebufferEndPos = s;
    FSeekInProgress = true;
    FPacingSerial.fetch_add(1, std::memory_order_release);
  }
  FPacingWake.notify_all();
  Log(QStringLiteral("SetPosition(") + TimeText(s) + QStringLiteral(")..."));
  // The prerolled graph stands at the start already.
  const gboolean ok = noRanges || gst_element_seek_simple(FGraph->Pipeline.get(), GST_FORMAT_TIME,
                                                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                                          gint64(s) * 100);
  Log(QStringLiteral("SetPosition(") + TimeText(s) + QStringLiteral("): ") +
      (ok ? QStringLiteral("OK") : QStringLiteral("failed")));
  ++FSeekCount;
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  FSeekInProgress = false;
  FIsEOS = false;
  FEndOfStreamPosition = 0;
  FLastAbsolutePositionRendered = FCurrentSeekStartTime;
  FCurrentSamplebufferStartPos = FCurrentSamplebufferEndPos = FCurrentSeekStartTime;
  if (!FFinishedReadingNewDataEvent.load()) {
    FPreparedSamplebufferNumBytesInside = FPreparedSamplebufferNumSamplesInside = 0;
    FPreparedSamplebufferStartPos = FPreparedSamplebufferEndPos = FCurrentSeekStartTime;
  }
  FPacingSerial.fetch_add(1, std::memory_order_release);
  FPacingWake.notify_all();
  return ok ? 0 : -1;
}

void TQMT_AudioStreamReader::LoadOrUpdate() {
  if (FFinished.load() || ProgramClosing.load() || FTerminated.load()) {
    if (FGraph) Unload();
    return;
  }
  TQMT_StreamingMediaDataObject* own = FOwn_StreamingMediaDataObject.get();
  {
    std::scoped_lock l(FAssigned_StreamingMediaDataObject_CS);
    TQMT_StreamingMediaDataObject* a = FAssigned_StreamingMediaDataObject;
    if (a && a != own) {
      const bool sameSource = a->AudioSourceIndex() == own->AudioSourceIndex() &&
                              a->SourceName().compare(own->SourceName(), Qt::CaseInsensitive) == 0;
      if (sameSource && !(own->MediaInformator()->AudioStreamCount() > 0 && !own->SameDataAs(a, true, false, true, true))) {
        if (!own->SameDataAs(a, false, false, true, true)) {
          Log(QStringLiteral("LoadOrUpdate: Update MediaData from command(") + own->SourceNameIdentStr() + ")");
          own->CopyDataFrom(a, true, true, false);
        }
      } else {
        Log(QStringLiteral("LoadOrUpdate: Reload MediaData from command(") + own->SourceNameIdentStr() + " -> " +
            a->SourceNameIdentStr() + ")");
        own->CopyDataFrom(a, true, true, false);
        if (FLoaded.load()) Unload();
      }
    }
    if (own->CheckForUpdate()) {
      Log(QStringLiteral("LoadOrUpdate: CheckForUpdate(") + own->SourceNameIdentStr() + ")");
      if (FLoaded.load()) Unload();
      if (a && a != own && own->MediaInformator()->AudioStreamCount() > 0 && !a->SameDataAs(own, true, false, true, true)) {
        Log(QStringLiteral("LoadOrUpdate: CheckForUpdate(") + own->SourceNameIdentStr() +
            QStringLiteral(") -> Force Update commands streaminMEDIA data..."));
        a->Force_CheckForUpdate_OwningsCommandsStreamingMediaData();
      }
    }
  }
  FCurrentSourceName = own->SourceName();
  FCurrentSourceNameDescr = own->SourceName_Description(false);
  if (FCurrentSourceName.isEmpty()) {
    if (FLoaded.load()) Unload();
    return;
  }
  if (FLoaded.load()) return;
  FLoadingFailed = false;
  const QString ident = own->SourceNameIdentStr().isEmpty() ? FCurrentSourceName : own->SourceNameIdentStr();
  Log(QStringLiteral("LoadOrUpdate: Loading(") + ident + QStringLiteral(")..."));
  // The description's stream infos give the duration the seek and the mix limit use.
  if (own->MediaInformator()->AudioStreamCount() == 0) {
    own->MediaInformator()->SetNeedsUpdateData(true);
    own->MediaInformator()->CheckUpdateData();
  }
  // The builder spaces the builds of all readers by its gate, left once this one has prerolled.
  if (!BuildGraph()) {
    Log(QStringLiteral("LoadOrUpdate: Loading(") + ident + QStringLiteral(") failed"));
    Unload();
    FLoadingFailed = true;
    return;
  }
  FLoaded = true;
}

bool TQMT_AudioStreamReader::BuildGraph() {
  ReleaseGraph();
  TQMT_StreamingMediaDataObject* own = FOwn_StreamingMediaDataObject.get();
  const QString name = own->SourceName();
  if (!IsURLLikeName(name) && !QFileInfo::exists(name)) return false;
  auto g = std::make_unique<TQMT_ReaderGraph>();
  g->Reader = this;
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    FFirstSampleStartPos = -1;
    FCutShortLogged = false;
    FGraphSourceName = name;
    FLastAbsolutePositionRendered = -1;
    FNumBytesPreparedWithoutSeek = 0;
    FFirstSampleAfterSeek = -1;
    FRunning = false;
    FIsEOS = false;
    for (TPlayerRequest& p : FPlayer) p = TPlayerRequest{};
    TQMT_MediaStreamInfos* si = own->AudioSourceStreamInfos();
    FMediaLength = si ? si->Duration() : 0;
  }
  g->Pipeline = gstown::TElement(gstown::Sink, gst_pipeline_new("ORV AudioRenderer"));
  if (!g->Pipeline) return false;
  g->Bus = gstown::TBus(gstown::Adopt, gst_element_get_bus(g->Pipeline.get()));
  g->BusDrain = gstown::TBusDrain([this](const QString& Text) { Log(QStringLiteral("GStreamer ") + Text); });
  gstown::TElement sink;
  {
    sink = gstown::MakeElement("appsink", "ORV AudioRenderer");
    if (!sink) return false;
    const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(
        "audio/x-raw,format=(string){U8,S16LE,S24LE,S32LE,F32LE},layout=(string)interleaved"));
    g_object_set(sink.get(), "caps", caps.get(), "sync", FALSE, "emit-signals", FALSE, nullptr);
    GstAppSinkCallbacks cb{};
    cb.eos = OnEos;
    cb.new_preroll = OnNewPreroll;
    cb.new_sample = OnNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &cb, g.get(), nullptr);
  }
  g->SinkPad = gstown::TPad(gstown::Adopt, gst_element_get_static_pad(sink.get(), "sink"));
  if (!g->SinkPad) return false;
  g->FlushProbe = gst_pad_add_probe(g->SinkPad.get(), GST_PAD_PROBE_TYPE_EVENT_FLUSH, OnFlush, g.get(), nullptr);
  // The bin takes its own reference; ours goes at the end of this scope.
  gst_bin_add(GST_BIN(g->Pipeline.get()), sink.get());
  g->Sink = sink.get();
  std::scoped_lock graphLock(FGraphLock);
  FGraph = std::move(g);
  // Source, demuxer and decoder come from the one graph builder, which leaves the graph
  // prerolled (FGraphLock is recursive: the builder asks for the graph and its renderer).
  TQMT_BuildRenderGraphArgs args;
  args.Player = this;
  args.RenderAudio = true;
  args.RenderVideo = false;
  args.ForceStreamInfoUpdate = false;
  const int32_t hr = ProgramRenderGraphBuilder().BuildRenderGraph(*own->MediaInformator(), args);
  DrainBus();
  FGraph->Linked = hr >= 0;
  return FGraph->Linked;
}


void TQMT_AudioStreamReader::DrainBus() {
  if (!FGraph || !gBusDrain.load(std::memory_order_relaxed)) return;
  FGraph->BusDrain.Drain(FGraph->Bus.get());
}

bool TQMT_AudioStreamReader::BusHasMessages() {
  std::scoped_lock graphLock(FGraphLock);
  return FGraph && FGraph->Bus && gst_bus_have_pending(FGraph->Bus.get());
}

void SetReaderBusDrain(bool On) { gBusDrain.store(On); }

GstElement* TQMT_AudioStreamReader::Graph() const {
  std::scoped_lock graphLock(FGraphLock);
  return FGraph ? FGraph->Pipeline.get() : nullptr;
}

GstElement* TQMT_AudioStreamReader::AudioRenderfilter() const {
  std::scoped_lock graphLock(FGraphLock);
  return FGraph ? FGraph->Sink : nullptr;
}

void TQMT_AudioStreamReader::Unload() {
  const bool had = FGraph != nullptr;
  FLoaded = false;
  FLoadingFailed = false;
  FCurrentSourceName.clear();
  FCurrentSourceNameDescr.clear();
  if (had) Log(QStringLiteral("Unload(") + FOwn_StreamingMediaDataObject->SourceNameIdentStr() + QStringLiteral(")"));
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    FDropSamples = true;  // lets a paced streaming thread go
    FPacingSerial.fetch_add(1, std::memory_order_release);
  }
  FPacingWake.notify_all();
  {
    std::scoped_lock graphLock(FGraphLock);
    FGraph.reset();
  }
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  FDropSamples = false;
  FRunning = false;
  FLastAbsolutePositionRendered = 0;
  FPreparedSamplebufferNumBytesInside = FPreparedSamplebufferNumSamplesInside = 0;
  FPreparedSamplebufferStartPos = FPreparedSamplebufferEndPos = 0;
  for (TPlayerRequest& p : FPlayer) p.FRequestedSuccessfully = p.FPreparedSuccesfully = false;
}

void TQMT_AudioStreamReader::ReleaseGraph() {
  std::scoped_lock graphLock(FGraphLock);
  FGraph.reset();
}

// ---- manual control ----

namespace {
// A block of a manual reader continues the previous one unless the owner's position moved
// further from it than this (a jump, a new pass): small differences would click at every block.
constexpr int64_t kManualDriftLimit = 400'000;  // 40 ms
}  // namespace

int32_t TQMT_AudioStreamReader::ManualControl_Pause(int64_t Position) {
  {
    std::scoped_lock l(FManualLock);
    FManual.Playing = false;
  }
  if (Position >= 0) return ManualControl_GotoStartPosition(Position);
  return FLoaded.load() ? 0 : kE_NOINTERFACE;
}

int32_t TQMT_AudioStreamReader::ManualControl_GotoStartPosition(int64_t Position) {
  TQMT_StreamingMediaDataObject* own = FOwn_StreamingMediaDataObject.get();
  int64_t start = own->PlayFromPos() + std::max<int64_t>(0, Position);
  const int64_t stop = own->PlayToPos();
  if (stop > 0 && stop < start) start = stop;
  const double rate = own->PlaybackRate() == 0 ? 1.0 : own->PlaybackRate();
  std::scoped_lock l(FManualLock);
  FManual.Playing = false;
  FManual.SourcePos = start;
  FManual.SetAt = GetGlobalClock100ns();
  FManual.SpeedRate = rate;
  FManual.EndAt = -1;
  return FLoaded.load() ? 0 : kE_NOINTERFACE;
}

int32_t TQMT_AudioStreamReader::ManualControl_Start() {
  std::unique_lock l(FManualLock);
  const bool starts = !FManual.Playing && FManual.Gain > 0.0f;
  if (!FManual.Playing) {
    FManual.Playing = true;
    FManual.SetAt = GetGlobalClock100ns();
  }
  l.unlock();
  if (starts) SoundStarts();
  return FLoaded.load() ? 0 : kE_NOINTERFACE;
}

int32_t TQMT_AudioStreamReader::ManualControl_StartAndSyncToClockTime(int64_t Position) {
  // Called at every frame of the owner: each call is the newest word on where the sound stands.
  // The rate it moves at is measured since its last jump (a speed change of the owner), and
  // taken as the description's own while within 2 % of it.
  TQMT_StreamingMediaDataObject* own = FOwn_StreamingMediaDataObject.get();
  int64_t start = own->PlayFromPos() + std::max<int64_t>(0, Position);
  const int64_t stop = own->PlayToPos();
  if (stop > 0 && stop < start) start = stop;
  const double rate = own->PlaybackRate() == 0 ? 1.0 : std::fabs(own->PlaybackRate());
  const int64_t now = GetGlobalClock100ns();
  std::unique_lock l(FManualLock);
  TManualState& m = FManual;
  const bool starts = !m.Playing && m.Gain > 0.0f;
  const int64_t predicted = m.SourcePos + int64_t(double(now - m.SetAt) * m.SpeedRate);
  if (!m.Playing || std::llabs(start - predicted) > kManualDriftLimit) {
    m.BasePos = start;
    m.BaseAt = now;
    m.SpeedRate = rate;
  } else if (now - m.BaseAt >= 30'000'000) {
    // Over 3 s or more the frames' timing jitter counts for well under 1 %.
    const double measured = double(start - m.BasePos) / double(now - m.BaseAt);
    if (measured > 0.001 && measured < 100.0) m.SpeedRate = std::fabs(measured - rate) <= 0.02 * rate ? rate : measured;
  }
  m.Playing = true;
  m.SourcePos = start;
  m.SetAt = now;
  l.unlock();
  if (starts) SoundStarts();
  return FLoaded.load() ? 0 : kE_NOINTERFACE;
}

void TQMT_AudioStreamReader::ManualControl_StartIn(int64_t Position, int64_t Delay, float Volume) {
  TQMT_StreamingMediaDataObject* own = FOwn_StreamingMediaDataObject.get();
  int64_t start = own->PlayFromPos() + std::max<int64_t>(0, Position);
  const int64_t stop = own->PlayToPos();
  if (stop > 0 && stop < start) start = stop;
  const int64_t at = GetGlobalClock100ns() + std::max<int64_t>(0, Delay);
  std::scoped_lock l(FManualLock);
  FManual.Playing = true;
  FManual.SourcePos = FManual.BasePos = start;
  FManual.SetAt = FManual.BaseAt = at;
  FManual.SpeedRate = own->PlaybackRate() == 0 ? 1.0 : std::fabs(own->PlaybackRate());
  FManual.Gain = std::isfinite(Volume) ? std::clamp(Volume, 0.0f, 10.0f) : 0.0f;
  // The end of the slot's previous pass is behind it.
  FManual.EndAt = -1;
}

void TQMT_AudioStreamReader::ManualControl_EndAt(int64_t Position, int64_t Delay) {
  const int64_t end = Position < 0 ? -1 : FOwn_StreamingMediaDataObject->PlayFromPos() + Position;
  const int64_t at = Position < 0 || Delay < 0 ? -1 : GetGlobalClock100ns() + Delay;
  std::scoped_lock l(FManualLock);
  FManual.EndPos = end;
  FManual.EndAt = at;
}

bool TQMT_AudioStreamReader::ManualControl_Sounding() {
  std::scoped_lock l(FManualLock);
  return FManual.Playing && FManual.Gain > 0.0f;
}

float TQMT_AudioStreamReader::ManualControl_Volume() {
  std::scoped_lock l(FManualLock);
  return FManual.Gain;
}

void TQMT_AudioStreamReader::SetManualControl_Volume(float Value) {
  std::unique_lock l(FManualLock);
  const bool silent = FManual.Gain <= 0.0f;
  FManual.Gain = std::isfinite(Value) ? std::clamp(Value, 0.0f, 10.0f) : 0.0f;
  const bool starts = FManual.Playing && silent && FManual.Gain > 0.0f;
  l.unlock();
  if (starts) SoundStarts();
}

void TQMT_AudioStreamReader::SoundStarts() {
  // The mixer's players hold a ring of blocks mixed without this sound.
  if (FManualControl && !ProgramClosing.load()) WaveMixerLiveSoundStarts();
}

int64_t TQMT_AudioStreamReader::ManualControl_PlayedPosition() {
  std::scoped_lock l(FManualLock);
  if (!FManual.Playing) return FManual.SourcePos;
  return FManual.SourcePos + int64_t(double(GetGlobalClock100ns() - FManual.SetAt) * std::fabs(FManual.SpeedRate));
}

bool TQMT_AudioStreamReader::Request_ManualControlBlock(int32_t WavePlayerNr, int64_t LeadTime, int64_t BlockLength,
                                                        const TWAVEFORMATEXTENSIBLE& WaveDataFormat, double& Gain) {
  Gain = 0;
  if (!FManualControl || ProgramClosing.load() || FFinished.load() || WavePlayerNr < 0 || WavePlayerNr > 3 ||
      BlockLength <= 0 || WaveDataFormat.Format.nSamplesPerSec == 0)
    return false;
  int64_t ss, se, skip = 0, endPos, endIn = -1;
  double rate;
  bool mix;
  {
    std::scoped_lock l(FManualLock);
    int64_t& next = FManualNext[size_t(WavePlayerNr)];
    rate = std::clamp(std::fabs(FManual.SpeedRate), 0.001, 100.0);
    endPos = FManual.EndPos;
    // Sound is heard LeadTime after the fill: the block starts where the owner will be then.
    const int64_t heardAt = GetGlobalClock100ns() + LeadTime;
    mix = FManual.Playing && FManual.Gain > 0.0f && heardAt + BlockLength > FManual.SetAt;
    if (!mix) {
      // Standing (or starting later): the reader makes ready what a start plays first.
      next = -1;
      ss = FManual.SourcePos;
      se = ss + int64_t(double(LeadTime + BlockLength) * rate);
    } else {
      // A start within the block (its owner scheduled it) leaves the block's head silent.
      skip = std::max<int64_t>(0, FManual.SetAt - heardAt);
      const int64_t target = FManual.SourcePos + int64_t(double(heardAt + skip - FManual.SetAt) * rate);
      const bool follows = skip == 0 && next >= 0 && std::llabs(next - target) <= kManualDriftLimit;
      ss = follows ? next : target;
      // A block that follows on drifts with the clocks: beyond 2 ms it is steered back over a
      // few blocks by a rate at most 0.5 % off (no jump, no click; the pass ends stay in place).
      if (follows && std::llabs(target - next) > 20'000)
        rate = std::clamp(rate + double(target - next) / double(4 * BlockLength), rate * 0.995, rate * 1.005);
      // An end by the clock within the block leaves its tail silent.
      if (FManual.EndAt >= 0) endIn = std::clamp<int64_t>(FManual.EndAt - heardAt, 0, BlockLength);
      se = ss + int64_t(double((endIn >= 0 ? std::max(skip, endIn) : BlockLength) - skip) * rate);
      next = ss + int64_t(double(BlockLength - skip) * rate);
      Gain = FManual.Gain;
    }
  }
  bool wake = false, wakePacing = false, result = !FLoadingFailed.load();
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    TPlayerRequest& P = FPlayer[size_t(WavePlayerNr)];
    P.FRequestedSuccessfully = false;
    TQMT_StreamingMediaDataObject* own = FOwn_StreamingMediaDataObject.get();
    if (result) {
      SetOutputSampleFormat(WaveDataFormat);
      P.FRequestedPlaybackRate = P.FRequestedPlaybackRateAbs = rate;
      FLastRequestedPlaybackRate = rate;
      P.FMixingBufferStartPos = skip;
      P.FMixingBufferEndPos = BlockLength;
      P.FRequestedStartPos = 0;
      P.FRequestedEndPos = BlockLength;
      int64_t L = FMediaLength;
      if (own->PlayToPos() > own->PlayFromPos()) L = L > 0 ? std::min(L, own->PlayToPos()) : own->PlayToPos();
      if (endPos >= 0 && mix) L = L > 0 ? std::min(L, endPos) : endPos;
      if (endIn >= 0) P.FMixingBufferEndPos = std::max(skip, endIn);
      if (P.FMixingBufferEndPos <= skip) result = false;
      else if (L > 0 && ss >= L) result = false;
      else if (L > 0 && se > L) {
        P.FMixingBufferEndPos -= int64_t(double(se - L) / rate);
        se = L;
      }
    }
    if (result) PlaceSourceRange(P, ss, se, wakePacing);
    wake = FinishRequest(WavePlayerNr, result && mix);
  }
  WakeForRequest(wake, wakePacing);
  return result && mix;
}

// ---- the renderer side, on the graph's streaming thread ----

bool TQMT_AudioStreamReader::Renderer_AcceptFormat(const TWAVEFORMATEXTENSIBLE& F) {
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  if (std::memcmp(&F, &FInputSampleFormat, 40) != 0) {
    FInputSampleFormat = F;
    // Bytes of another format cannot stay in the buffer.
    FPreparedSamplebufferNumBytesInside = FPreparedSamplebufferNumSamplesInside = 0;
    FPreparedSamplebufferStartPos = FPreparedSamplebufferEndPos = 0;
  }
  return true;
}

void TQMT_AudioStreamReader::Renderer_FirstSample(int64_t StartTime) {
  bool wake = false;
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    if (FFirstSampleStartPos < 0 && StartTime >= 0) {
      FFirstSampleStartPos = StartTime;
      wake = true;
    }
  }
  if (wake) {
    std::scoped_lock l(FThreadLock);
    FRequestNewDataEvent = true;
  }
  if (wake) FThreadWake.notify_all();
}

bool TQMT_AudioStreamReader::Renderer_WaitForRenderTime(const std::atomic<bool>& Flushing, GstPad* Pad) {
  std::unique_lock l(FPreparedSamplebuffer_CS);
  while (!ProgramClosing.load() && !FFinished.load() && !FTerminated.load()) {
    if (Flushing.load() || GST_PAD_IS_FLUSHING(Pad) || FDropSamples) return false;
    const uint32_t seen = FPacingSerial.load(std::memory_order_acquire);
    // A seek in progress: a sample from before it is flushed (above), one after it waits.
    if (!FSeekInProgress) {
      const int64_t R = FLastAbsolutePositionRendered;
      const bool requested = FRequestedSourceEndPos > FRequestedSourceStartPos || FRequestedSourceEndPos > 0;
      if (requested && !FNeedsSeeking) {
        // Three blocks' length past the request (1.5 s at most, which a long request such as the
        // overview's would otherwise double in memory): the next blocks decode while this one is
        // mixed, and a request wakes the thread only every third block.
        const int64_t ahead =
            std::clamp<int64_t>(3 * (FRequestedSourceEndPos - FRequestedSourceStartPos), 0, 3 * kUnits / 2);
        if (R > -1 && R < FRequestedSourceEndPos + ahead) return true;
        FFinishedReadingNewDataEvent = true;
      }
    }
    // Sleeps until a request, a seek, a flush or an unload counts the serial on; the time-out
    // only bounds how late the program's closing is seen.
    FPacingWake.wait_for(l, std::chrono::milliseconds(100),
                         [&] { return FPacingSerial.load(std::memory_order_acquire) != seen; });
  }
  return false;
}

void TQMT_AudioStreamReader::ReservePreparedSamplebuffer() {
  size_t want = 0;
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    const TWAVEFORMATEX& f = FInputSampleFormat.Format;
    if (f.nSamplesPerSec == 0 || f.nChannels == 0 || f.wBitsPerSample == 0) return;
    // A source shorter than the span never fills it.
    const int64_t span = FMediaLength > 0 ? std::min(FMediaLength + kUnits, kReservedSpan) : kReservedSpan;
    want = size_t(BytesAt(span, f.nSamplesPerSec, int64_t(f.nChannels) * f.wBitsPerSample / 8));
    if (FPreparedSamplebuffer.capacity() >= want) {
      FPreparedReserved = true;
      return;
    }
  }
  std::vector<uint8_t> fresh;
  fresh.reserve(want);
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    if (FPreparedSamplebuffer.capacity() < want) {
      fresh.assign(FPreparedSamplebuffer.begin(), FPreparedSamplebuffer.end());
      FPreparedSamplebuffer.swap(fresh);
    }
  }
  FPreparedReserved = true;
  // The old storage goes here, outside the lock.
}

void TQMT_AudioStreamReader::Renderer_DoRenderSample(int64_t StartTime, const uint8_t* Data, int64_t Size,
                                                     bool Discontinuity) {
  if (!FPreparedReserved.load(std::memory_order_relaxed)) {
    try {
      ReservePreparedSamplebuffer();
    } catch (const std::exception& e) {
      // The appends below grow the buffer as they need.
      FPreparedReserved = true;
      Log(QStringLiteral("Reserving the sample buffer failed: ") + QString::fromUtf8(e.what()));
    }
  }
  std::scoped_lock l(FPreparedSamplebuffer_CS);
  const TWAVEFORMATEX& f = FInputSampleFormat.Format;
  if (FFinished.load() || FNeedsSeeking || FSeekInProgress || FDropSamples || f.wBitsPerSample == 0 || f.nChannels == 0 ||
      f.nSamplesPerSec == 0 || !Data || Size <= 0)
    return;
  try {
    const int64_t frame = int64_t(f.nChannels) * f.wBitsPerSample / 8;
    const int64_t rate = f.nSamplesPerSec;
    const int64_t frames = Size / frame;
    if (frames <= 0) return;
    Size = frames * frame;
    const int64_t dur = frames * kUnits / rate;
    int64_t cs = StartTime;
    int64_t& PS = FPreparedSamplebufferStartPos;
    int64_t& PE = FPreparedSamplebufferEndPos;
    int64_t& B = FPreparedSamplebufferNumBytesInside;
    const int64_t A = int64_t(FPreparedSamplebuffer.size());
    // Joins a discontinuous sample onto the previous one instead of leaving a gap.
    if (FNumBytesPreparedWithoutSeek > 0 && B > 0 && FCurrentSamplebufferEndPos > FCurrentSamplebufferStartPos &&
        cs > FLastAbsolutePositionRendered && cs != FCurrentSamplebufferEndPos && Discontinuity)
      cs = FCurrentSamplebufferEndPos;
    // A container may round its stamps to whole milliseconds (WebM): a sample that starts within
    // a millisecond of where the run of samples before it ends continues that run, with neither
    // a gap nor an overlap. Another start begins a new run (within half a frame of the previous
    // end it still joins on: stamps are rounded to 100 ns).
    const auto runEnd = [&] { return FRunStartPos + int64_t((__int128(FRunFrames) * kUnits + rate / 2) / rate); };
    const bool runGoesOn = B > 0 && FRunFrames > 0 && FCurrentSamplebufferEndPos == runEnd();
    if (runGoesOn && std::llabs(cs - FCurrentSamplebufferEndPos) < kJoinTolerance) {
      cs = FCurrentSamplebufferEndPos;
      FRunFrames += frames;
    } else {
      if (B > 0 && std::llabs(cs - FCurrentSamplebufferEndPos) * rate < kUnits / 2) cs = FCurrentSamplebufferEndPos;
      FRunStartPos = cs;
      FRunFrames = frames;
    }
    FCurrentSamplebufferStartPos = cs;
    FCurrentSamplebufferEndPos = runEnd();
    if (FNumBytesPreparedWithoutSeek == 0) FFirstSampleAfterSeek = cs;
    FLastAbsolutePositionRendered = cs;
    FRenderedTo.store(cs, std::memory_order_release);
    FNumBytesPreparedWithoutSeek += Size;
    int64_t offset;
    if (B > 0 && cs + dur > PS - (PE - PS)) {
      offset = BytesAt(cs - PS, rate, frame);
    } else {
      PS = PE = cs;
      B = 0;
      offset = 0;
    }
    int64_t Acur = A;
    if (offset + Size > Acur || offset < 0) {
      if (offset < 0) {
        const int64_t lead = BytesAt(PS - cs, rate, frame);
        if (lead > 0 && lead < Acur) {
          std::memmove(FPreparedSamplebuffer.data() + lead, FPreparedSamplebuffer.data(), size_t(Acur - lead));
          PS = cs;
          B = std::min(B + lead, Acur);
        } else {
          PS = PE = cs;
          B = 0;
        }
        offset = 0;
      } else if (offset > 0 && PE - PS > kTrimSpan && cs + dur > PE && PS < FRequestedSourceStartPos - kNoSeekForward) {
        // Back to 10 s behind the request in one move: trimming 2 s at a time moved the whole
        // buffer every 2 s of sound.
        const int64_t cut = std::max({int64_t(20'000'000), cs + dur - PE, FRequestedSourceStartPos - kNoSeekForward - PS});
        const int64_t c = BytesAt(cut, rate, frame);
        if (c > 0 && c < Acur && c <= B) {
          std::memmove(FPreparedSamplebuffer.data(), FPreparedSamplebuffer.data() + c, size_t(Acur - c));
          PS += c / frame * kUnits / rate;
          B -= c;
          offset -= c;
        } else {
          PS = PE = cs;
          B = 0;
          offset = 0;
        }
      }
      if (Acur < offset + Size) {
        FPreparedSamplebuffer.resize(size_t(offset + Size));
        Acur = offset + Size;
      }
      if (offset > B) std::memset(FPreparedSamplebuffer.data() + B, 0, size_t(offset - B));
    } else if (offset > B) {
      std::memset(FPreparedSamplebuffer.data() + B, 0, size_t(offset - B));
    }
    std::memcpy(FPreparedSamplebuffer.data() + offset, Data, size_t(Size));
    PS = std::min(PS, cs);
    PE = std::max(PE, FCurrentSamplebufferEndPos);
    B = std::min(std::max(B, offset + Size), Acur);
    FPreparedSamplebufferNumSamplesInside = B / frame;
    FAppendCount.fetch_add(1, std::memory_order_release);
    if (cs >= FRequestedSourceEndPos) WakeWaitingFill();
  } catch (const std::exception& e) {
    Log(QStringLiteral("TQMT_AudioStreamReader_DSServerRendererFilter.DoRenderSample.AppendData exception: ") +
        QString::fromUtf8(e.what()));
  }
}

void TQMT_AudioStreamReader::Renderer_EndOfStream() {
  if (FFinished.load()) return;
  int64_t end, length;
  bool cutShort = false;
  QString source;
  {
    std::scoped_lock l(FPreparedSamplebuffer_CS);
    FEndOfStreamPosition = FCurrentSamplebufferEndPos;
    end = FEndOfStreamPosition;
    length = FMediaLength;
    FIsEOS = true;
    FFinishedReadingNewDataEvent = true;
    // A demuxer meeting a file that was cut after the graph prerolled may end the stream quietly
    // instead of posting an error: the known length tells. A stream ended by the program's own
    // shutdown is no damaged file.
    if (length > 0 && end < length - kCutShortMargin && !FCutShortLogged && !ProgramClosing.load() &&
        !FTerminated.load()) {
      cutShort = FCutShortLogged = true;
      source = FGraphSourceName;
    }
  }
  FAppendCount.fetch_add(1, std::memory_order_release);
  WakeWaitingFill();
  Log(QStringLiteral("SIGNALs EndOfStream: ") + TimeText(end));
  if (cutShort)
    Log(QStringLiteral("ERROR: ") + source + QStringLiteral(" ends at ") + TimeText(end) +
        QStringLiteral(", before its length ") + TimeText(length) + QStringLiteral(": the file is cut short or damaged"));
}

void TQMT_AudioStreamReader::WakeWaitingFill() {
  // Taking the lock orders this after a waiter's last look, so the wake is never lost.
  { std::scoped_lock l(FAppendWakeLock); }
  FAppendWake.notify_all();
}
