/*
 * Feeds rendered video frames and audio blocks into a GStreamer chain through a bin with two
 * appsrc pins, each followed by a queue and a ghost pad. The chain pulls: need-data parks a
 * request on a pin, and DeliverNewData waits for it, corrects the time stamps, copies the caller's
 * data into a buffer and pushes it. Caps follow from the format, rectangle and frame time set on
 * the filter and its pins. Results are kept per pin and for the whole filter; a value other than
 * S_OK refuses further deliveries, and Run clears them all. Stop and FailPins wake a delivery that
 * is still waiting.
 */
#include "export/QMT_DSlumaVISOStreamingSource.h"

#include "core/Globale_Definitionen_Log.h"

#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
constexpr int64_t kOneMS = 10000;  // 100 ns

// D3D names list the channels from the highest bits down, GStreamer names them in memory order, so
// A8R8G8B8 becomes BGRA on a little-endian machine. A null answer marks a format the source does
// not take; SetVideoSourceFormat relies on it.
const char* GstVideoFormatName(uint32_t D3DFormat) {
  switch (D3DFormat) {
    case kD3DFMT_R8G8B8: return "BGR";
    case kD3DFMT_A8R8G8B8: return "BGRA";
    case kD3DFMT_X8R8G8B8: return "BGRx";
    case kD3DFMT_A2R10G10B10: return "BGR10A2_LE";
    case kD3DFMT_YUY2: return "YUY2";
    default: return nullptr;
  }
}

// The extensible tag says nothing about the sample type by itself, so the sub-format decides
// there.
bool IsFloat(const TWAVEFORMATEXTENSIBLE& F) {
  return F.Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
         (F.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && F.SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
}

}  // namespace

TQMT_lumaVISOStreamingSourceOutputPin::TQMT_lumaVISOStreamingSourceOutputPin(
    TQMT_lumaVISOStreamingSourceFilter* Filter, int32_t PinNumber, bool IsVideoPin)
    : FlumaVISOStreamingSourceFilter(Filter), FPinNumber(PinNumber), FIsVideoPin(IsVideoPin) {
  const QByteArray name = "Out" + QByteArray::number(PinNumber);
  FAppSrc = gstown::MakeElement("appsrc", name.constData());
  if (!FAppSrc) {
    // A constructor has no result to return, so the failure is kept in the pin. The filter tests
    // AppSrc() before it uses the pin's element.
    FLastResult = E_OUTOFMEMORY;
    return;
  }
  // Not live, time stamped by the run; the pin only ever holds the one buffer it was asked for.
  g_object_set(FAppSrc.get(), "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE, "emit-signals", TRUE,
               nullptr);
  FNeedData = gstown::TSignalConnection(FAppSrc.get(), "need-data",
                                        G_CALLBACK(&TQMT_lumaVISOStreamingSourceOutputPin::OnNeedData), this);
}

TQMT_lumaVISOStreamingSourceOutputPin::~TQMT_lumaVISOStreamingSourceOutputPin() {
  FNeedData.disconnect();  // before the lock the handler takes goes
  std::scoped_lock l(FCurrentSampleAccessMutex);
  ReleaseWaitersLocked();
}

void TQMT_lumaVISOStreamingSourceOutputPin::OnNeedData(GstElement*, guint, gpointer Self) {
  // On the pin's streaming thread: park the request, the run fills it.
  auto* pin = static_cast<TQMT_lumaVISOStreamingSourceOutputPin*>(Self);
  {
    std::scoped_lock l(pin->FCurrentSampleAccessMutex);
    pin->FRequestParked = true;
    // A new request ends an earlier release, so the next delivery is answered by the request and
    // not by the old wake-up.
    pin->FReleased = false;
  }
  pin->FDataAvailbleEvent.notify_all();
}

// The caller holds FCurrentSampleAccessMutex. A delivery woken this way finds FReleased set but no
// parked request, and so returns without pushing anything.
void TQMT_lumaVISOStreamingSourceOutputPin::ReleaseWaitersLocked() {
  FRequestParked = false;
  FReleased = true;
  FDataAvailbleEvent.notify_all();
}

HRESULT TQMT_lumaVISOStreamingSourceOutputPin::LastResult() const {
  std::scoped_lock l(FCurrentSampleAccessMutex);
  return FLastResult;
}

void TQMT_lumaVISOStreamingSourceOutputPin::SetLastResult(HRESULT hr) {
  std::scoped_lock l(FCurrentSampleAccessMutex);
  FLastResult = hr;
}

int64_t TQMT_lumaVISOStreamingSourceOutputPin::TimeStart() const {
  std::scoped_lock l(FCurrentSampleAccessMutex);
  return FTimeStart;
}

int64_t TQMT_lumaVISOStreamingSourceOutputPin::TimeEnd() const {
  std::scoped_lock l(FCurrentSampleAccessMutex);
  return FTimeEnd;
}

// Time per frame in 100 ns units. For video it is part of the caps as the frame rate, so the caps
// are built anew.
void TQMT_lumaVISOStreamingSourceOutputPin::SetAvgTimePerFrame(int64_t V) {
  FAvgTimePerFrame = V;
  if (FIsVideoPin) FlumaVISOStreamingSourceFilter->RefreshVideoCaps();
}

// Reads back what the appsrc holds now. The property getter hands out a reference, which the
// returned object then owns; without an appsrc or caps the result is empty.
gstown::TCaps TQMT_lumaVISOStreamingSourceOutputPin::OfferedCaps() const {
  gstown::TCaps caps;
  if (FAppSrc) g_object_get(FAppSrc.get(), "caps", caps.out(), nullptr);
  return caps;
}

void TQMT_lumaVISOStreamingSourceOutputPin::SetCaps(const gstown::TCaps& Caps) {
  if (FAppSrc && Caps) gst_app_src_set_caps(GST_APP_SRC(FAppSrc.get()), Caps.get());
}

TQMT_lumaVISOStreamingSourceFilter::TQMT_lumaVISOStreamingSourceFilter() {
  // GStreamer has to be initialised before the bin and the pins' elements are made.
  EnsureGStreamer();
  FBin = gstown::TElement(gstown::Sink, gst_bin_new(kFilterName));
  FVideoPin = new TQMT_lumaVISOStreamingSourceOutputPin(this, 0, true);
  FAudioPin = new TQMT_lumaVISOStreamingSourceOutputPin(this, 1, false);
  for (TQMT_lumaVISOStreamingSourceOutputPin* pin : {FVideoPin, FAudioPin}) {
    if (!pin->AppSrc()) continue;
    gst_bin_add(GST_BIN(FBin.get()), pin->AppSrc());  // the bin adds its own reference
    // A few samples of slack per pin, as the platform's allocators had: a muxer that waits for
    // the other stream must not hold this pin's only sample while the run delivers the other.
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    // Bounded by time: an encoder's look-ahead (mpeg2enc holds about a second) keeps the muxer
    // waiting for its stream while the blocks of the other one pile up.
    g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time",
                 guint64(pin->FIsVideoPin ? 1 : 4) * GST_SECOND, nullptr);
    // Both elements have to sit in the same bin before they can be linked. The zero limits on
    // buffers and bytes switch those bounds off, which leaves 1 s of video or 4 s of audio as the
    // only one.
    gst_bin_add(GST_BIN(FBin.get()), queue);
    gst_element_link(pin->AppSrc(), queue);
    const gstown::TPad target(gstown::Adopt, gst_element_get_static_pad(queue, "src"));
    const QByteArray name = "Out" + QByteArray::number(pin->FPinNumber);
    // Elements outside the bin can't link to the queue inside it directly; the ghost pad shows the
    // queue's output on the bin as Out0 or Out1.
    pin->FGhost = gst_ghost_pad_new(name.constData(), target.get());
    gst_element_add_pad(FBin.get(), pin->FGhost);
  }
  SetVideoSourceFormat(kD3DFMT_R8G8B8);
}

TQMT_lumaVISOStreamingSourceFilter::~TQMT_lumaVISOStreamingSourceFilter() {
  // Stop works on both pins, so it has to run before they are deleted.
  Stop();
  delete FVideoPin;
  delete FAudioPin;
}

void TQMT_lumaVISOStreamingSourceFilter::SetVideoSourceFormat(uint32_t D3DFormat) {
  if (!GstVideoFormatName(D3DFormat)) return;  // other values keep the format
  FVideoSourceFormat = D3DFormat;
  // Bit depth, compression and image size in FBmi depend on the format, so the header is rebuilt
  // for the rectangle already set.
  if (FVideoRect.right > 0 && FVideoRect.bottom > 0) SetVideoRect(FVideoRect);
  RefreshVideoCaps();
}

void TQMT_lumaVISOStreamingSourceFilter::SetVideoRect(const TRECT32& Rect) {
  FVideoRect = Rect;
  FBmi = TBITMAPINFOHEADER{};
  FBmi.biSize = 40;
  FBmi.biWidth = Rect.right;
  FBmi.biHeight = Rect.bottom;
  FBmi.biPlanes = 1;
  const bool yuy2 = FVideoSourceFormat == kD3DFMT_YUY2;
  FBmi.biBitCount = yuy2 ? 16 : (FVideoSourceFormat == kD3DFMT_R8G8B8 ? 24 : 32);
  FBmi.biCompression = yuy2 ? uint32_t(kD3DFMT_YUY2) : 0u;
  // Rows are counted without padding: 1920 x 1080 at 24 bits gives 3 * 1920 * 1080 = 6220800
  // bytes. The product is formed in 64 bits, and its absolute value is taken because a bitmap
  // height may be negative.
  FBmi.biSizeImage = uint32_t(std::abs(int64_t(FBmi.biBitCount / 8) * FBmi.biWidth * FBmi.biHeight));
  RefreshVideoCaps();
}

void TQMT_lumaVISOStreamingSourceFilter::SetVideoInterleaved(bool Interleaved) {
  if (Interleaved == FVideoInterleaved) return;
  FVideoInterleaved = Interleaved;
  RefreshVideoCaps();
}

void TQMT_lumaVISOStreamingSourceFilter::RefreshVideoCaps() {
  // Without a picture size there is nothing to offer yet. The setters may therefore come in any
  // order; the caps appear once the rectangle is known.
  if (FVideoRect.right <= 0 || FVideoRect.bottom <= 0) return;
  const int64_t avg = FVideoPin->FAvgTimePerFrame;
  // The rate is 10000000 over the frame time: 400000 gives 25 frames per second. An unknown frame
  // time becomes 0/1, which GStreamer reads as a variable rate.
  gstown::TCaps caps(gstown::Adopt,
                     gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, GstVideoFormatName(FVideoSourceFormat), "width",
                                         G_TYPE_INT, int(FVideoRect.right), "height", G_TYPE_INT, int(FVideoRect.bottom),
                                         "framerate", GST_TYPE_FRACTION, avg > 0 ? 10000000 : 0, avg > 0 ? int(avg) : 1, nullptr));
  if (FVideoInterleaved) gst_caps_set_simple(caps.get(), "interlace-mode", G_TYPE_STRING, "interleaved", nullptr);
  FVideoPin->SetCaps(std::move(caps));
}

void TQMT_lumaVISOStreamingSourceFilter::SetAudioFormat(const TWAVEFORMATEXTENSIBLE& Format) {
  FAudioFormat = Format;
  TWAVEFORMATEX& f = FAudioFormat.Format;
  // Plain PCM where the format allows it: older players and encoders refuse the extensible form.
  if (f.nChannels <= 2 && f.wBitsPerSample <= 16 && f.nSamplesPerSec <= 44100 && !IsFloat(FAudioFormat)) {
    // Tag, sub-format and extension size have to agree, so all three change together. 16-bit
    // stereo at 44100 Hz becomes plain PCM here, while the same at 48000 Hz stays as it came.
    FAudioFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.cbSize = 0;
  }
  RefreshAudioCaps();
}

void TQMT_lumaVISOStreamingSourceFilter::RefreshAudioCaps() {
  const TWAVEFORMATEX& f = FAudioFormat.Format;
  // An incomplete format leaves the pin's caps as they are.
  if (f.nChannels == 0 || f.nSamplesPerSec == 0 || f.wBitsPerSample == 0) return;
  GstAudioFormat fmt = GST_AUDIO_FORMAT_UNKNOWN;
  // Integer samples of up to 8 bits are unsigned in WAVE data and wider ones signed, hence the
  // comparison with 8. For float, any width other than 64 is offered as 32-bit.
  if (IsFloat(FAudioFormat))
    fmt = f.wBitsPerSample == 64 ? GST_AUDIO_FORMAT_F64LE : GST_AUDIO_FORMAT_F32LE;
  else
    fmt = gst_audio_format_build_integer(f.wBitsPerSample > 8, G_LITTLE_ENDIAN, f.wBitsPerSample, f.wBitsPerSample);
  if (fmt == GST_AUDIO_FORMAT_UNKNOWN) {
    LogEntry(QStringLiteral("Export source: no stream for %1-bit audio").arg(f.wBitsPerSample));
    return;
  }
  GstAudioInfo info;
  gst_audio_info_set_format(&info, fmt, int(f.nSamplesPerSec), int(f.nChannels), nullptr);
  FAudioPin->SetCaps(gstown::TCaps(gstown::Adopt, gst_audio_info_to_caps(&info)));
}

// Counts the deliveries blocked in DeliverNewData at this moment. The wait there gives up the
// pin's mutex, so the count can be read while a delivery hangs.
int32_t TQMT_lumaVISOStreamingSourceFilter::DeliveriesWaiting() const {
  int32_t n = 0;
  for (const TQMT_lumaVISOStreamingSourceOutputPin* pin : {FVideoPin, FAudioPin}) {
    if (pin == nullptr) continue;
    std::scoped_lock l(pin->FCurrentSampleAccessMutex);
    n += pin->FWaiting;
  }
  return n;
}

// Blocks the caller until the pin's stream asks for data, at most FDeliverTimeoutMS. S_OK means
// one buffer was handed to the appsrc; the caller's data is copied, so it may be reused after the
// return. Times are in 100 ns units, and a negative one keeps the pin's previous value.
HRESULT TQMT_lumaVISOStreamingSourceFilter::DeliverNewData(const uint8_t* Data, int32_t DataSize, int32_t DataStride,
                                                           bool IsVideoData, int64_t TimeStart, int64_t TimeEnd) {
  {
    std::scoped_lock l(FResultLock);
    // Stop leaves E_FAIL in FLastResult, so deliveries are refused here until Run or
    // ResetLastResult clears it.
    if (!Data || DataSize <= 0 || FLastResult != S_OK) return E_INVALIDARG;
  }
  TQMT_lumaVISOStreamingSourceOutputPin& pin = IsVideoData ? *FVideoPin : *FAudioPin;
  if (!pin.AppSrc()) return E_POINTER;
  int64_t start = 0, end = 0;
  {
    std::unique_lock l(pin.FCurrentSampleAccessMutex);
    // Passes on a real failure code and turns everything else into E_PENDING, so a timeout on a
    // healthy pin answers E_PENDING.
    auto failed = [&] { return pin.FLastResult < 0 ? pin.FLastResult : E_PENDING; };
    if (pin.FLastResult != S_OK) return failed();
    ++pin.FWaiting;
    // The condition is tested before the first sleep, so a request that was parked earlier is
    // served at once.
    const bool asked = pin.FDataAvailbleEvent.wait_for(l, std::chrono::milliseconds(FDeliverTimeoutMS),
                                                       [&] { return pin.FRequestParked || pin.FReleased; });
    --pin.FWaiting;
    if (!asked) {
      // The stale request stays parked; nothing goes downstream without new data.
      LogEntry(QStringLiteral("Export source: %1 stream asked for no data within %2 ms; nothing delivered")
                   .arg(IsVideoData ? QStringLiteral("video") : QStringLiteral("audio"))
                   .arg(FDeliverTimeoutMS));
      return failed();
    }
    // The mutex was free during the wait, so FailPins may have set a result in the meantime.
    if (pin.FLastResult != S_OK) return failed();
    if (TimeStart >= 0) pin.FTimeStart = TimeStart;
    if (TimeEnd >= 0) pin.FTimeEnd = TimeEnd;
    // Woken by a release and not by a request: the stream wants no buffer.
    if (!pin.FRequestParked) return E_INVALIDARG;
    // Starts rise by at least 1 ms and every sample lasts at least 1 ms.
    if (pin.FLastTimeStart >= pin.FTimeStart) pin.FTimeStart = pin.FLastTimeStart + kOneMS;
    // The corrected start is kept, so the next block is measured against what really went out. If
    // the last start was 400000, a block stamped 400000 to 400000 leaves as 410000 to 420000.
    pin.FLastTimeStart = pin.FTimeStart;
    if (pin.FTimeStart >= pin.FTimeEnd) pin.FTimeEnd = pin.FTimeStart + kOneMS;
    start = pin.FTimeStart;
    end = pin.FTimeEnd;
    // One request pays for one buffer. It is used up under the lock; the copy and the push then
    // run without the mutex, which OnNeedData and SetLastResult take themselves.
    pin.FRequestParked = false;
  }

  gstown::TBuffer buf;
  if (IsVideoData) {
    GstVideoInfo info;
    const GstVideoFormat fmt = gst_video_format_from_string(GstVideoFormatName(FVideoSourceFormat));
    if (FVideoRect.right <= 0 || FVideoRect.bottom <= 0 ||
        !gst_video_info_set_format(&info, fmt, guint(FVideoRect.right), guint(FVideoRect.bottom)))
      return E_POINTER;
    buf = gstown::TBuffer(gstown::Adopt, gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
    gstown::TBufferMap m(buf.get(), GST_MAP_WRITE);
    if (!m) return E_POINTER;
    const size_t rowLen = size_t(FBmi.biBitCount / 8) * size_t(FVideoRect.right);
    // GStreamer pads its rows to a multiple of 4: a BGR row of 101 pixels has 303 bytes but a
    // stride of 304. Source and target therefore advance by different steps.
    const size_t dstStride = size_t(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
    // A stride of zero or less means tightly packed rows.
    const size_t srcStride = DataStride > 0 ? size_t(DataStride) : rowLen;
    const size_t copy = std::min(srcStride, rowLen);
    // Row padding, and rows the source is too short to fill, would otherwise carry whatever the
    // new memory held.
    std::memset(m.data(), 0, m.size());
    // Rows in the run's order, top row first; each cut to the target row length.
    for (size_t r = 0; r < size_t(FVideoRect.bottom); ++r) {
      // Stops before a row that would read past DataSize. With packed rows of 300 bytes, 2999
      // bytes give nine rows and the rest stays zero.
      if (r * srcStride + copy > size_t(DataSize)) break;
      std::memcpy(m.data() + r * dstStride, Data + r * srcStride, copy);
    }
  } else {
    buf = gstown::TBuffer(gstown::Adopt, gst_buffer_new_allocate(nullptr, size_t(DataSize), nullptr));
    if (!buf) return E_POINTER;
    gst_buffer_fill(buf.get(), 0, Data, size_t(DataSize));
  }
  // From 100 ns units to GStreamer's nanoseconds: a start of 400000 becomes 40000000 ns, or 40 ms.
  GST_BUFFER_PTS(buf.get()) = GstClockTime(start) * 100;
  GST_BUFFER_DURATION(buf.get()) = GstClockTime(end - start) * 100;
  // The source takes the buffer over.
  const GstFlowReturn flow = gst_app_src_push_buffer(GST_APP_SRC(pin.AppSrc()), buf.release());
  if (flow != GST_FLOW_OK) {
    // The result stays on the pin, so later deliveries to it are refused at the top and do not
    // wait for a request.
    pin.SetLastResult(E_UNEXPECTED);
    return E_UNEXPECTED;
  }
  return S_OK;
}

// Returns the outcome and clears it in one step. The audio pin's result goes first, since
// FLastResult holds a mere E_FAIL after every Stop and would hide the cause. The video pin's
// result is neither read nor changed.
HRESULT TQMT_lumaVISOStreamingSourceFilter::ResetLastResult() {
  std::scoped_lock l(FResultLock);
  HRESULT hr = FAudioPin->LastResult();
  if (hr == S_OK) hr = FLastResult;
  FAudioPin->SetLastResult(S_OK);
  FLastResult = S_OK;
  return hr;
}

void TQMT_lumaVISOStreamingSourceFilter::Run() {
  {
    std::scoped_lock l(FResultLock);
    FLastResult = S_OK;
  }
  for (TQMT_lumaVISOStreamingSourceOutputPin* pin : {FVideoPin, FAudioPin}) {
    std::scoped_lock l(pin->FCurrentSampleAccessMutex);
    // A parked request is left alone, so one that arrived before Run still gets its data.
    pin->FReleased = false;
    pin->FLastResult = S_OK;
  }
}

void TQMT_lumaVISOStreamingSourceFilter::Stop() {
  {
    std::scoped_lock l(FResultLock);
    // Set before the pins are released, so a caller that comes back straight after being woken is
    // turned away.
    FLastResult = E_FAIL;
  }
  for (TQMT_lumaVISOStreamingSourceOutputPin* pin : {FVideoPin, FAudioPin}) {
    if (!pin) continue;
    std::scoped_lock l(pin->FCurrentSampleAccessMutex);
    pin->ReleaseWaitersLocked();
    // With -1 the next run may start at time 0 again without being pushed up by 1 ms.
    pin->FLastTimeStart = -1;
    pin->FTimeStart = pin->FTimeEnd = 0;
  }
  // Only the video pin is cleared; a failure on the audio pin outlives the stop until
  // ResetLastResult or Run.
  if (FVideoPin) FVideoPin->SetLastResult(S_OK);
}

void TQMT_lumaVISOStreamingSourceFilter::FailPins(HRESULT hr) {
  for (TQMT_lumaVISOStreamingSourceOutputPin* pin : {FVideoPin, FAudioPin}) {
    std::scoped_lock l(pin->FCurrentSampleAccessMutex);
    // Set under the same lock and before the wake-up, so a waiting delivery returns this failure
    // and not the plain answer for a release.
    pin->FLastResult = hr;
    pin->ReleaseWaitersLocked();
  }
}

// Both streams have to be ended, as a muxer finishes its file only when all its inputs are done.
// Buffers already pushed still go out first.
void TQMT_lumaVISOStreamingSourceFilter::EndOfStream() {
  for (TQMT_lumaVISOStreamingSourceOutputPin* pin : {FVideoPin, FAudioPin})
    if (pin && pin->AppSrc()) gst_app_src_end_of_stream(GST_APP_SRC(pin->AppSrc()));
}
