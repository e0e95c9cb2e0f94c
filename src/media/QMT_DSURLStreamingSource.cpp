/*
 * Wraps an http or https reader in a GstBin subclass whose C callbacks pass state changes, child
 * messages and teardown to a C++ filter object that the bin owns. Load builds and starts the
 * reader, then blocks until the decoder has told of its streams; on the decoder's thread each raw
 * one becomes a pin with a ghost pad. Signals and messages end in OnStatus, which numbers its
 * reports so that WaitForStatusCallback can tell new from old. Blocking probes hold data while the
 * bin's pads are inactive. FLock guards pins, reader and status between the threads, and
 * CloseReader undoes what Load built.
 */
#include "media/QMT_DSURLStreamingSource.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <algorithm>

#include <chrono>

using namespace URLSourceResults;

namespace {

// Shared by all filters of the process; atomic because one thread may set it while a Load on
// another reads it.
std::atomic<uint32_t> g_OpenTimeoutMS{20'000};

// The reader's elements hang below the bin but keep their own state: a stopped bin only blocks
// its pads, the connection stays.
struct TURLSourceBin {
  // Must stay the first member: GObject casts the same pointer between this struct and its parent
  // type.
  GstBin Parent;
  // Owned by the bin: stored by Create, deleted in BinFinalize, null in between g_object_new and
  // Create's assignment.
  TQMT_WMFStreamingSourceFilter* Filter;
};
struct TURLSourceBinClass {
  GstBinClass Parent;
};

}  // namespace

// Stands outside the anonymous namespaces because the two init functions it declares are defined
// at global scope further down; it also generates the parent_class pointer the overrides chain up
// through.
G_DEFINE_TYPE(TURLSourceBin, orv_url_source_bin, GST_TYPE_BIN)

namespace {

TQMT_WMFStreamingSourceFilter* FilterOfBin(gpointer B) { return reinterpret_cast<TURLSourceBin*>(B)->Filter; }

// The filter is told twice, around the parent's own change: before it, so that pads can be blocked
// while they are still active, and after it, so that the new state is recorded. A failed change
// skips the second call, and FFilterState keeps the old state.
GstStateChangeReturn BinChangeState(GstElement* E, GstStateChange T) {
  TQMT_WMFStreamingSourceFilter* f = FilterOfBin(E);
  if (f) f->OnBinStateChange(int(T), false);
  const GstStateChangeReturn r = GST_ELEMENT_CLASS(orv_url_source_bin_parent_class)->change_state(E, T);
  if (f && r != GST_STATE_CHANGE_FAILURE) f->OnBinStateChange(int(T), true);
  return r;
}

// GstBin calls this on the thread that posts the message, so a reader error or buffering report
// reaches a waiting Load although nobody reads the graph's bus.
void BinHandleMessage(GstBin* B, GstMessage* M) {
  if (TQMT_WMFStreamingSourceFilter* f = FilterOfBin(B)) f->OnReaderMessage(M);
  // The reader's preroll is its own (Load waits for it) and stays out of the bin's state. Taken
  // in, the decoder's async done, posted on its thread just after Load returned, could meet the
  // graph's Pause while the bin went from NULL to READY: the bin took it for the end of its
  // change, dropped the pending PAUSED and stopped at READY, so READY-to-PAUSED never ran and
  // the filter stayed stopped. An async start would leave the bin's state pending likewise.
  if (GST_MESSAGE_TYPE(M) == GST_MESSAGE_ASYNC_START || GST_MESSAGE_TYPE(M) == GST_MESSAGE_ASYNC_DONE) {
    const gstown::TMessage dropped(gstown::Adopt, M);  // handle_message takes the message over
    return;
  }
  GST_BIN_CLASS(orv_url_source_bin_parent_class)->handle_message(B, M);
}

// GObject may run dispose more than once; a repeat finds the reader already closed and no parent.
// The filter itself has to survive until finalize.
void BinDispose(GObject* O) {
  // The reader's threads end before the bin lets go of its children.
  if (TQMT_WMFStreamingSourceFilter* f = FilterOfBin(O)) f->JoinFilterGraph(nullptr);
  G_OBJECT_CLASS(orv_url_source_bin_parent_class)->dispose(O);
}

void BinFinalize(GObject* O) {
  // Comes before the chain-up, which frees the instance that holds the pointer. The filter's
  // destructor calls CloseReader again, which finds nothing left after dispose.
  delete FilterOfBin(O);
  reinterpret_cast<TURLSourceBin*>(O)->Filter = nullptr;
  G_OBJECT_CLASS(orv_url_source_bin_parent_class)->finalize(O);
}

// For a blocking probe, OK means "stay blocked": the streaming thread waits in the pad until the
// probe is removed.
GstPadProbeReturn HoldData(GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }

// The whole resource domain, such as a refused connection or a missing page, becomes
// NS_E_SERVER_NOT_FOUND; a decoding error gives E_FAIL_. Both are negative, which is what Load
// tests for.
int32_t ResultOfReaderError(GstMessage* M) {
  gstown::TError e;
  gst_message_parse_error(M, e.out(), nullptr);
  if (e && e.get()->domain == GST_RESOURCE_ERROR) return NS_E_SERVER_NOT_FOUND;
  return E_FAIL_;
}

QString SchemeOf(const QString& URL) {
  const qsizetype sep = URL.indexOf(QLatin1String("://"));
  return sep > 0 ? URL.left(sep).toLower() : QString();
}

}  // namespace

static void orv_url_source_bin_class_init(TURLSourceBinClass* K) {
  G_OBJECT_CLASS(K)->dispose = BinDispose;
  G_OBJECT_CLASS(K)->finalize = BinFinalize;
  GST_ELEMENT_CLASS(K)->change_state = BinChangeState;
  GST_BIN_CLASS(K)->handle_message = BinHandleMessage;
  gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(K), "ORV URLStreamingSource", "Source/Network",
                                        "Buffered network stream, decoded", "lumaVISO");
}

// Runs inside g_object_new, before Create has a filter to store, which is why the overrides test
// for null.
static void orv_url_source_bin_init(TURLSourceBin* B) { B->Filter = nullptr; }

// ---- the pads ----

struct TQMT_WMFStreamingSourceFilter::TPin {
  TQMT_WMFStreamingSourceFilter* Filter = nullptr;
  int32_t PinNumber = 0;
  GstPad* Ghost = nullptr;  // the bin holds it
  gstown::TPad End;         // the branch end the ghost shows
  // 0 means no probe is set; BlockPins, ReleasePins and CloseReader rely on it to add or remove
  // each probe once.
  gulong BlockProbe = 0;
  bool IsVideo = false;
  std::atomic<int32_t> SamplesToSkip{2};
  std::atomic<bool> SkipSamples{true};
};

// After a mark the count is 2: the first buffer takes it to 1, the second to 0, the third finds 0
// and clears SkipSamples, and the fourth is the first to pass unflagged. Outside State_Running
// every buffer is flagged, whatever the count.
GstPadProbeReturn TQMT_WMFStreamingSourceFilter::OnVideoBuffer(GstPad*, GstPadProbeInfo* Info, gpointer P) {
  auto* pin = static_cast<TPin*>(P);
  const bool good = pin->SamplesToSkip.load() == 0 && !pin->SkipSamples.load() &&
                    pin->Filter->FFilterState.load() == TQMT_FilterState::State_Running;
  if (good) return GST_PAD_PROBE_OK;
  int32_t n = pin->SamplesToSkip.load();
  // MarkPinsToSkip may set the count back to 2 from another thread. The exchange then fails,
  // reloads n and tries again, so the new mark isn't lost and the count never drops below 0.
  while (n > 0 && !pin->SamplesToSkip.compare_exchange_weak(n, n - 1)) {
  }
  if (n == 0) pin->SkipSamples = false;
  // Delivered, never shown: the renderer skips a frame marked decode-only.
  GstBuffer* b = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(Info));
  GST_BUFFER_FLAG_SET(b, GST_BUFFER_FLAG_DECODE_ONLY);
  // Making the buffer writable may have replaced it with a copy and given up the old reference, so
  // the probe has to hand the new pointer on.
  GST_PAD_PROBE_INFO_DATA(Info) = b;
  return GST_PAD_PROBE_OK;
}

void TQMT_WMFStreamingSourceFilter::OnDecodePadAdded(GstElement*, GstPad* Pad, TQMT_WMFStreamingSourceFilter* F) {
  // The decoder's streaming thread: nothing flows through Pad before this returns.
  gstown::TCaps caps(gstown::Adopt, gst_pad_get_current_caps(Pad));
  // A pad without negotiated caps yet is judged by what it could send; the first structure's name
  // decides.
  if (!caps) caps = gstown::TCaps(gstown::Adopt, gst_pad_query_caps(Pad, nullptr));
  const QString name = caps && gst_caps_get_size(caps.get()) > 0
                           ? QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)))
                           : QString();
  const bool video = name == QLatin1String("video/x-raw");
  const bool audio = name == QLatin1String("audio/x-raw");
  GstBin* bin = GST_BIN(F->FBin);
  // Appends in the direction of the data, converter before filter, because CloseReader walks
  // FReader backwards to stop downstream elements first. The list holds bare pointers that stay
  // valid while the bin holds the elements.
  auto addLocked = [&](GstElement* E) {
    gst_element_set_locked_state(E, TRUE);
    gst_bin_add(bin, E);
    std::scoped_lock l(F->FLock);
    F->FReader.push_back(E);
  };
  if (!video && !audio) {
    // Still compressed: no decoder for it, so no pad offers it.
    const gstown::TElement sink = gstown::MakeElement("fakesink");
    if (!sink) return;
    // With async off the sink reaches PAUSED without waiting for a first buffer.
    g_object_set(sink.get(), "sync", FALSE, "async", FALSE, nullptr);
    addLocked(sink.get());
    const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(sink.get(), "sink"));
    gst_pad_link(Pad, in.get());
    gst_element_set_state(sink.get(), GST_STATE_PAUSED);
    return;
  }
  // Audio is offered straight from the decoder's pad; for video this is replaced below by the end
  // of the converter branch.
  gstown::TPad end(gstown::AddRef, Pad);
  if (video) {
    const gstown::TElement conv = gstown::MakeElement("videoconvert");
    const gstown::TElement filter = gstown::MakeElement("capsfilter");
    if (!conv || !filter) return;
    const gstown::TCaps offered(gstown::Adopt,
                                gst_caps_from_string("video/x-raw, format=(string){ YUY2, BGRx, RGB16, RGB15 }"));
    // The list leaves the choice among the four formats to whatever is linked downstream;
    // videoconvert then converts to the one agreed on.
    g_object_set(filter.get(), "caps", offered.get(), nullptr);
    addLocked(conv.get());
    addLocked(filter.get());
    const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(conv.get(), "sink"));
    if (gst_pad_link(Pad, in.get()) != GST_PAD_LINK_OK || !gst_element_link(conv.get(), filter.get())) return;
    // Locked elements don't follow the bin, so they are started by hand, the filter first so that
    // the converter never sends into an inactive pad.
    gst_element_set_state(filter.get(), GST_STATE_PAUSED);
    gst_element_set_state(conv.get(), GST_STATE_PAUSED);
    end = gstown::TPad(gstown::Adopt, gst_element_get_static_pad(filter.get(), "src"));
  }
  // Lives until CloseReader deletes it; FPins holds the bare pointer.
  auto* pin = new TPin;
  pin->Filter = F;
  pin->IsVideo = video;
  pin->End = std::move(end);
  // Held until the bin's pads are active: the ghost pad would refuse the data before.
  pin->BlockProbe = gst_pad_add_probe(pin->End.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, HoldData, nullptr, nullptr);
  {
    std::scoped_lock l(F->FLock);
    // The size before the push is the number, so pins count from 0 in the order the decoder
    // reveals them: if audio comes first, it is "Out0" and video "Out1".
    pin->PinNumber = int32_t(F->FPins.size());
    F->FPins.push_back(pin);
  }
  const QByteArray pinName = QByteArrayLiteral("Out") + QByteArray::number(pin->PinNumber);
  pin->Ghost = gst_ghost_pad_new(pinName.constData(), pin->End.get());
  if (video) gst_pad_add_probe(pin->Ghost, GST_PAD_PROBE_TYPE_BUFFER, OnVideoBuffer, pin, nullptr);
  // A bin that is already PAUSED or PLAYING won't make the change that activates its pads and
  // releases the pins, so both are done here. With a lower state they are left to the bin's next
  // READY-to-PAUSED.
  const bool active = GST_STATE(F->FBin) >= GST_STATE_PAUSED;
  if (active) gst_pad_set_active(pin->Ghost, TRUE);
  gst_element_add_pad(F->FBin, pin->Ghost);
  if (active) {
    // Taken so that ReleasePins on the application's thread can't remove the same probe at the
    // same time.
    std::scoped_lock l(F->FLock);
    if (pin->BlockProbe) gst_pad_remove_probe(pin->End.get(), pin->BlockProbe);
    pin->BlockProbe = 0;
  }
}

// Ends Load's wait when all goes well: by now each raw stream has its pin. Runs on a thread of the
// decoder, not on the one that called Load.
void TQMT_WMFStreamingSourceFilter::OnDecodeNoMorePads(GstElement*, TQMT_WMFStreamingSourceFilter* F) {
  gst_element_no_more_pads(F->FBin);
  F->OnStatus(TQMT_WMTStatus::WMT_OPENED, S_OK_);
}

// ---- the filter ----

gstown::TElement TQMT_WMFStreamingSourceFilter::Create(TQMT_streamingMEDIA_Player_BaseClass* Player) {
  auto* bin = static_cast<GstElement*>(g_object_new(orv_url_source_bin_get_type(), "name", "ORV URLStreamingSource", nullptr));
  // A new GstElement starts with a floating reference, which is taken over here. The filter keeps
  // only a bare pointer back, so bin and filter don't hold each other alive.
  gstown::TElement out(gstown::Sink, bin);
  reinterpret_cast<TURLSourceBin*>(bin)->Filter = new TQMT_WMFStreamingSourceFilter(bin, Player);
  return out;
}

TQMT_WMFStreamingSourceFilter* TQMT_WMFStreamingSourceFilter::Of(GstElement* Element) {
  if (!Element || !G_TYPE_CHECK_INSTANCE_TYPE(Element, orv_url_source_bin_get_type())) return nullptr;
  return FilterOfBin(Element);
}

TQMT_WMFStreamingSourceFilter::TQMT_WMFStreamingSourceFilter(GstElement* Bin, TQMT_streamingMEDIA_Player_BaseClass* Player)
    : FBin(Bin), FAssignedPlayer(Player) {}

TQMT_WMFStreamingSourceFilter::~TQMT_WMFStreamingSourceFilter() { CloseReader(); }

void TQMT_WMFStreamingSourceFilter::SetOpenTimeoutMS(uint32_t TimeOutMS) { g_OpenTimeoutMS = TimeOutMS; }

// Takes FLock itself, and the mutex isn't recursive, so callers must not hold it.
void TQMT_WMFStreamingSourceFilter::OnStatus(TQMT_WMTStatus Status, int32_t Result) {
  {
    std::scoped_lock l(FLock);
    FLastStatusResult = Result;
    FWMTStatus = Status;
    if (Status == TQMT_WMTStatus::WMT_BUFFERING_START) FIsBuffering = true;
    if (Status == TQMT_WMTStatus::WMT_BUFFERING_STOP) FIsBuffering = false;
    ++FStatusSerial;
    // Status is used as an index: both arrays have 7 entries, for WMT_NONE to WMT_SOURCE_SWITCH. A
    // status added to the enum needs longer arrays, or this writes past their end.
    FSerialOf[size_t(Status)] = FStatusSerial;
    FResultOf[size_t(Status)] = Result;
  }
  FStatusChanged.notify_all();
}

void TQMT_WMFStreamingSourceFilter::OnReaderMessage(GstMessage* M) {
  switch (GST_MESSAGE_TYPE(M)) {
    case GST_MESSAGE_ERROR: {
      bool opened = false;
      {
        // A scope of its own, because OnStatus below locks again. FNumOpened is 0 until Load has
        // succeeded, so an error during the open wakes Load at once instead of letting it run into
        // the time-out.
        std::scoped_lock l(FLock);
        opened = FNumOpened > 0;
      }
      // An open that fails reports itself as the open's status, with the failure.
      OnStatus(opened ? TQMT_WMTStatus::WMT_ERROR : TQMT_WMTStatus::WMT_OPENED, ResultOfReaderError(M));
      break;
    }
    case GST_MESSAGE_BUFFERING: {
      gint percent = 0;
      gst_message_parse_buffering(M, &percent);
      bool buffering = false;
      {
        std::scoped_lock l(FLock);
        buffering = FIsBuffering;
        FBufferingPercent = uint32_t(std::clamp(percent, 0, 100));
      }
      // Only the edges are reported: 10, 60, 100 percent gives a start at 10, nothing at 60 and a
      // stop at 100. A 100 without a start before it reports nothing.
      if (percent < 100 && !buffering) OnStatus(TQMT_WMTStatus::WMT_BUFFERING_START, S_OK_);
      if (percent >= 100 && buffering) OnStatus(TQMT_WMTStatus::WMT_BUFFERING_STOP, S_OK_);
      break;
    }
    default:
      break;
  }
}

bool TQMT_WMFStreamingSourceFilter::WaitForStatusCallback(TQMT_WMTStatus Status, uint32_t TimeOutMS) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  bool signalled = false;
  std::unique_lock l(FLock);
  const size_t wanted = size_t(Status);
  // Fixed for the whole wait, while FSeenSerial moves on in the loop. If OPENED comes as serial 1
  // and a buffering start as 2, a wait for OPENED begun at 0 still finds 1 > 0.
  const uint64_t since = FSeenSerial;
  for (;;) {
    // The time-out is checked only between slices, so a wait may end up to one slice late: 1200 ms
    // without a status ends after three slices, at about 1500 ms. With 0 the status is tested
    // once.
    const uint32_t slice = std::min<uint32_t>(TimeOutMS, 500);
    // The wanted status counts even when another came after it before this thread woke.
    signalled = FStatusChanged.wait_for(l, milliseconds(slice), [&] { return FSerialOf[wanted] > since; });
    FSeenSerial = FStatusSerial;  // the event resets itself
    if (signalled) break;
    if (steady_clock::now() - start >= milliseconds(TimeOutMS)) break;
  }
  FWaitResult = signalled ? FResultOf[wanted] : FLastStatusResult;
  if (signalled && Status == TQMT_WMTStatus::WMT_OPENED && FWaitResult == NS_E_NO_STREAM) {
    // The nested call locks FLock itself, so it must be free here. That second wait gets the full
    // time-out anew.
    l.unlock();
    return WaitForStatusCallback(TQMT_WMTStatus::WMT_SOURCE_SWITCH, TimeOutMS);
  }
  return signalled;
}

int32_t TQMT_WMFStreamingSourceFilter::Load(const QString& URL) {
  // A second Load replaces the first: old pins and elements go before anything new is made.
  // CloseReader locks FLock itself, so it stands before the block below.
  CloseReader();
  {
    std::scoped_lock l(FLock);
    FLastResult = E_FAIL_;
    // Set before the checks, so GetCurFile answers the last URL asked for even when its Load
    // failed.
    FSourceName = URL;
    FReaderState = TQMT_FilterState::State_Stopped;
    FLastStatusResult = 0;
    FWMTStatus = TQMT_WMTStatus::WMT_NONE;
    FIsBuffering = false;
    FNumOpened = 0;
  }
  if (!IsNetworkStreamURL(URL)) return E_FAIL_;
  const QString scheme = SchemeOf(URL);
  // Only http and https have a reader here; the other stream schemes have no counterpart.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    StreamingMediaLog(QStringLiteral("TQMT_WMFStreamingSourceFilter.Load(") + URL +
                      QStringLiteral("): no reader for \"") + scheme + QStringLiteral("\" streams"));
    return E_FAIL_;
  }
  const gstown::TElement srcOwner = gstown::MakeElement("souphttpsrc");
  const gstown::TElement queueOwner = gstown::MakeElement("queue2");
  const gstown::TElement decodeOwner = gstown::MakeElement("decodebin");
  GstElement* src = srcOwner.get();
  GstElement* queue = queueOwner.get();
  GstElement* decode = decodeOwner.get();
  if (!src || !queue || !decode) {
    StreamingMediaLog(QStringLiteral("TQMT_WMFStreamingSourceFilter.Load(") + URL +
                      QStringLiteral("): souphttpsrc, queue2 or decodebin missing"));
    return E_FAIL_;
  }
  const QByteArray location = URL.toUtf8();
  g_object_set(src, "location", location.constData(), nullptr);
  // 5 s of the stream, measured by its rate.
  g_object_set(queue, "use-buffering", TRUE, "max-size-time", guint64(5000) * GST_MSECOND, "max-size-bytes", guint(0),
               "max-size-buffers", guint(0), nullptr);
  // Locked elements are left out of the bin's state changes; from here on they move only by the
  // explicit gst_element_set_state calls in Load, OnDecodePadAdded and CloseReader.
  for (GstElement* e : {src, queue, decode}) {
    gst_element_set_locked_state(e, TRUE);
    gst_bin_add(GST_BIN(FBin), e);
  }
  {
    std::scoped_lock l(FLock);
    FReader = {src, queue, decode};
    FQueue = queue;
    FDecode = decode;
    // Has to come before the elements start: a status that arrives before the wait begins then
    // still counts as new, while those of an earlier reader don't.
    FSeenSerial = FStatusSerial;
  }
  {
    // Connected before the decoder starts, or the first pads could be missed.
    gstown::TSignalConnection padAdded(decode, "pad-added", G_CALLBACK(OnDecodePadAdded), this);
    gstown::TSignalConnection noMorePads(decode, "no-more-pads", G_CALLBACK(OnDecodeNoMorePads), this);
    std::scoped_lock l(FLock);
    FPadAdded = std::move(padAdded);
    FNoMorePads = std::move(noMorePads);
  }
  // The decoder's output is linked later, in OnDecodePadAdded, since its pads don't exist yet.
  bool opened = gst_element_link_many(src, queue, decode, nullptr);
  // Downstream first, so that what the source sends finds active pads. PAUSED is enough for data
  // to flow, as a source that isn't live streams in that state already.
  for (GstElement* e : {decode, queue, src})
    opened = opened && gst_element_set_state(e, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
  int32_t result = 0;
  if (opened && WaitForStatusCallback(TQMT_WMTStatus::WMT_OPENED, g_OpenTimeoutMS.load())) {
    // The decoder ends its own preroll just after it told of its last stream; the pads it
    // offers are complete from then on.
    gst_element_get_state(decode, nullptr, nullptr, GstClockTime(g_OpenTimeoutMS.load()) * GST_MSECOND);
    std::scoped_lock l(FLock);
    // The results follow the HRESULT convention: negative values are failures, 0 and above
    // success.
    if (FWaitResult >= 0) {
      ++FNumOpened;
      FLastResult = S_OK_;
      FReaderState = TQMT_FilterState::State_Running;
    } else {
      FLastResult = FWaitResult;
    }
    result = FLastResult;
  } else {
    std::scoped_lock l(FLock);
    FLastResult = opened ? FLastStatusResult : E_FAIL_;
    result = FLastResult;
  }
  // Stands after both branches because CloseReader needs FLock free. After a failure neither pins
  // nor reader elements stay in the bin.
  if (result < 0) {
    StreamingMediaLog(QStringLiteral("TQMT_WMFStreamingSourceFilter.Load(") + URL + QStringLiteral(") failed: ") +
                      HResultToText(result));
    CloseReader();
  }
  return result;
}

QString TQMT_WMFStreamingSourceFilter::GetCurFile() const {
  std::scoped_lock l(FLock);
  return FSourceName;
}

// Streams that stayed compressed have no pin and aren't counted.
uint32_t TQMT_WMFStreamingSourceFilter::NumOutputs() const {
  std::scoped_lock l(FLock);
  return uint32_t(FPins.size());
}

// Audio pins are marked too, without effect, as only video pads carry the OnVideoBuffer probe. A
// buffer that passes between the two stores may clear SkipSamples again; the count then still
// holds back two frames.
void TQMT_WMFStreamingSourceFilter::MarkPinsToSkip() {
  std::scoped_lock l(FLock);
  for (TPin* p : FPins) {
    p->SkipSamples = true;
    p->SamplesToSkip = 2;
  }
}

// A pin that is already blocked is left alone: a second probe would overwrite the first one's id,
// and the first could then never be removed.
void TQMT_WMFStreamingSourceFilter::BlockPins() {
  std::scoped_lock l(FLock);
  for (TPin* p : FPins)
    if (!p->BlockProbe)
      p->BlockProbe = gst_pad_add_probe(p->End.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, HoldData, nullptr, nullptr);
}

void TQMT_WMFStreamingSourceFilter::ReleasePins() {
  std::scoped_lock l(FLock);
  for (TPin* p : FPins)
    if (p->BlockProbe) {
      gst_pad_remove_probe(p->End.get(), p->BlockProbe);
      p->BlockProbe = 0;
    }
}

// Called before the bin's own change, so FFilterState still holds the state being left. The answer
// lands in FStateResult and doesn't stop the bin, which changes state whatever is returned here.
// Pausing succeeds even without a reader; running and stopping don't.
int32_t TQMT_WMFStreamingSourceFilter::StateChange(TQMT_FilterState Target) {
  MarkPinsToSkip();
  bool reader = false;
  {
    std::scoped_lock l(FLock);
    reader = FQueue != nullptr;
  }
  const TQMT_FilterState now = FFilterState.load();
  // The reader keeps streaming in every state: pausing it only notes the state.
  switch (Target) {
    case TQMT_FilterState::State_Paused:
      if (reader && now != TQMT_FilterState::State_Paused) {
        if (FReaderState.load() == TQMT_FilterState::State_Running)
          FReaderState = TQMT_FilterState::State_Paused;
        else if (FReaderState.load() == TQMT_FilterState::State_Stopped)
          FReaderState = TQMT_FilterState::State_Running;
      }
      return S_OK_;
    case TQMT_FilterState::State_Running:
      if (!reader || now == TQMT_FilterState::State_Running) return E_FAIL_;
      FReaderState = TQMT_FilterState::State_Running;
      return S_OK_;
    case TQMT_FilterState::State_Stopped:
      if (!reader || now == TQMT_FilterState::State_Stopped) return E_FAIL_;
      // Stopping leaves the reader Paused, not Stopped, because its connection stays open. The
      // next READY-to-PAUSED keeps that value and the run after it sets Running.
      FReaderState = TQMT_FilterState::State_Paused;
      return S_OK_;
  }
  return E_FAIL_;
}

void TQMT_WMFStreamingSourceFilter::OnBinStateChange(int Transition, bool After) {
  const auto t = GstStateChange(Transition);
  if (!After) {
    switch (t) {
      case GST_STATE_CHANGE_READY_TO_PAUSED:
      case GST_STATE_CHANGE_PLAYING_TO_PAUSED:
        FStateResult = StateChange(TQMT_FilterState::State_Paused);
        break;
      case GST_STATE_CHANGE_PAUSED_TO_PLAYING:
        FStateResult = StateChange(TQMT_FilterState::State_Running);
        break;
      case GST_STATE_CHANGE_PAUSED_TO_READY:
        // The pads go inactive: what the reader sends now waits instead of being refused.
        BlockPins();
        FStateResult = StateChange(TQMT_FilterState::State_Stopped);
        break;
      default:
        break;
    }
    return;
  }
  switch (t) {
    case GST_STATE_CHANGE_READY_TO_PAUSED:
      FFilterState = TQMT_FilterState::State_Paused;
      // Only now has the parent's change activated the ghost pads; released any earlier, the held
      // data would be refused.
      ReleasePins();
      break;
    case GST_STATE_CHANGE_PLAYING_TO_PAUSED:
      FFilterState = TQMT_FilterState::State_Paused;
      break;
    case GST_STATE_CHANGE_PAUSED_TO_PLAYING:
      FFilterState = TQMT_FilterState::State_Running;
      break;
    case GST_STATE_CHANGE_PAUSED_TO_READY:
      FFilterState = TQMT_FilterState::State_Stopped;
      break;
    case GST_STATE_CHANGE_READY_TO_NULL:
      // READY keeps the connection, NULL ends it: after that the stream needs a new Load.
      CloseReader();
      break;
    default:
      break;
  }
}

int32_t TQMT_WMFStreamingSourceFilter::Pause() {
  // A bin already settled in the state would make no transition and leave FStateResult stale, so
  // the table is asked directly.
  if (GST_STATE(FBin) == GST_STATE_PAUSED && GST_STATE_PENDING(FBin) == GST_STATE_VOID_PENDING)
    return StateChange(TQMT_FilterState::State_Paused);
  gst_element_set_state(FBin, GST_STATE_PAUSED);
  return FStateResult;
}

int32_t TQMT_WMFStreamingSourceFilter::Run() {
  if (GST_STATE(FBin) == GST_STATE_PLAYING && GST_STATE_PENDING(FBin) == GST_STATE_VOID_PENDING)
    return StateChange(TQMT_FilterState::State_Running);
  gst_element_set_state(FBin, GST_STATE_PLAYING);
  // From READY the bin passes through PAUSED, and each step overwrites FStateResult; what is
  // returned belongs to the last step, to PLAYING.
  return FStateResult;
}

int32_t TQMT_WMFStreamingSourceFilter::Stop() {
  // NULL counts as stopped as well, so Stop never lifts a closed bin up to READY.
  if (GST_STATE(FBin) <= GST_STATE_READY && GST_STATE_PENDING(FBin) == GST_STATE_VOID_PENDING)
    return StateChange(TQMT_FilterState::State_Stopped);
  gst_element_set_state(FBin, GST_STATE_READY);
  return FStateResult;
}

void TQMT_WMFStreamingSourceFilter::JoinFilterGraph(GstElement* Graph) {
  if (Graph) {
    // A bin that already has a parent stays there, even if Graph is a different one.
    if (!GST_OBJECT_PARENT(FBin)) gst_bin_add(GST_BIN(Graph), FBin);
    return;
  }
  MarkPinsToSkip();
  gst_element_set_state(FBin, GST_STATE_NULL);
  // Needed besides the change to NULL: a reader loaded while the bin was in NULL sees no
  // READY-to-NULL transition that would close it.
  CloseReader();
  FReaderState = TQMT_FilterState::State_Stopped;
  if (GstObject* parent = GST_OBJECT_PARENT(FBin)) {
    // The caller's or the graph's reference may have been the last but ours.
    const gstown::TElement keep(gstown::AddRef, FBin);
    // When keep lets go at the end of this block, the bin may be finalized and this filter deleted
    // with it. No member may be used after it, and a caller needs its own reference to go on using
    // the filter.
    gst_bin_remove(GST_BIN(parent), FBin);
  }
}

// Lists and handlers are moved out under FLock, but the teardown runs without it: setting an
// element to NULL waits for its streaming thread, which may itself be waiting for FLock in
// OnStatus or OnDecodePadAdded. A second call finds both lists empty and returns.
void TQMT_WMFStreamingSourceFilter::CloseReader() {
  std::vector<GstElement*> reader;
  std::vector<TPin*> pins;
  gstown::TSignalConnection padAdded, noMorePads;
  {
    std::scoped_lock l(FLock);
    reader.swap(FReader);
    pins.swap(FPins);
    FQueue = FDecode = nullptr;
    padAdded = std::move(FPadAdded);
    noMorePads = std::move(FNoMorePads);
  }
  if (reader.empty() && pins.empty()) return;
  // Held data goes first, then the elements stop downstream first: each one's thread ends
  // while the element after it still takes (or refuses) what it sends.
  for (TPin* p : pins)
    if (p->BlockProbe) {
      gst_pad_remove_probe(p->End.get(), p->BlockProbe);
      p->BlockProbe = 0;
    }
  // With one video stream FReader is source, queue, decoder, converter, filter, so the filter
  // stops first and the source last.
  for (auto it = reader.rbegin(); it != reader.rend(); ++it) gst_element_set_state(*it, GST_STATE_NULL);
  padAdded.disconnect();
  noMorePads.disconnect();
  for (TPin* p : pins) {
    // The ghost pad's buffer probe points to the pin, so the pad leaves the bin before the pin is
    // deleted.
    gst_element_remove_pad(FBin, p->Ghost);
    delete p;
  }
  for (GstElement* e : reader) gst_bin_remove(GST_BIN(FBin), e);
}

QString TQMT_WMFStreamingSourceFilter::ActualInfos() {
  GstElement* queue = nullptr;
  {
    std::scoped_lock l(FLock);
    // The reference keeps the queue alive should CloseReader run on another thread during the
    // query, which is made without FLock.
    if (FQueue) queue = GST_ELEMENT(gst_object_ref(FQueue));
  }
  if (!queue) return QStringLiteral("ORV URL-reader...");
  const gstown::TElement q(gstown::Adopt, queue);
  const gstown::TQuery query(gstown::Adopt, gst_query_new_buffering(GST_FORMAT_TIME));
  bool busy = false;
  if (gst_element_query(queue, query.get())) {
    gboolean b = FALSE;
    gint percent = 0;
    gint64 leftMS = 0;
    gst_query_parse_buffering_percent(query.get(), &b, &percent);
    gst_query_parse_buffering_stats(query.get(), nullptr, nullptr, nullptr, &leftMS);
    std::scoped_lock l(FLock);
    FBufferingPercent = uint32_t(std::clamp(percent, 0, 100));
    // Milliseconds to 100 ns units: 3500 ms is stored as 35,000,000 and shown below as 3 s, the
    // rest cut off. Unknown or negative times become 0, which hides the seconds.
    FBufferingTimeRemaining = leftMS > 0 ? leftMS * 10'000 : 0;
    busy = b;
  }
  std::scoped_lock l(FLock);
  // Either source is enough: the queue's own answer or the last start seen in its messages. If the
  // query fails, the percentage from the last message is shown.
  if (busy || FIsBuffering) {
    QString text = QStringLiteral(" Buffering: ") + QString::number(FBufferingPercent) + QLatin1Char('%');
    if (FBufferingTimeRemaining > 0 && FBufferingPercent < 100)
      text += QStringLiteral("  (") + QString::number(FBufferingTimeRemaining / 10'000 / 1000) +
              QStringLiteral("s remainig)");
    return text;
  }
  return QStringLiteral(" Buffer: ") + QString::number(FBufferingPercent) + QLatin1Char('%');
}

QString URLSourceInfoLine(GstElement* Graph) {
  if (!Graph || !GST_IS_BIN(Graph)) return QString();
  // Holds the element found, so that the bin and the filter in it still exist while ActualInfos
  // runs.
  gstown::TElement found;
  gstown::ForEachElement(GST_BIN(Graph), [&](gstown::TElement E) {
    if (TQMT_WMFStreamingSourceFilter::Of(E.get())) found = std::move(E);
    return !found;
  });
  if (!found) return QString();
  return QStringLiteral("\r\n") + TQMT_WMFStreamingSourceFilter::Of(found.get())->ActualInfos();
}
