/*
 * Writes one audio stream to a file, fed by direct calls to Receive or by an appsink whose samples
 * reach OnNewSample; both paths end in ReceiveLocked. SetFileName has to come before
 * StartStreaming, which sizes the header from the format known by then, though the first sample
 * may still replace that format. StopStreaming fills in sizes and byte rate once the amount of
 * data is known. The streaming thread and the owner meet at FLock, which is not recursive, so a
 * method that holds it must not call another that takes it.
 */
#include "export/QMT_DS_WaveDestFilter.h"

#include "core/Globale_Definitionen_Log.h"
#include "export/Export_WaveFormatBlocks.h"

#include <gst/app/gstappsink.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Lowest byte first whatever the host's byte order, as RIFF wants it: 0x01020304 is stored as 04
// 03 02 01. Writes exactly four bytes and no terminator.
void PutU32(char* At, uint32_t V) {
  for (int i = 0; i < 4; ++i) At[i] = char((V >> (8 * i)) & 0xFF);
}

}  // namespace

TQMT_DS_DestFilter::TQMT_DS_DestFilter() = default;

TQMT_DS_DestFilter::~TQMT_DS_DestFilter() {
  FNewSample.disconnect();  // before the lock the handler takes goes
  if (FStreaming) StopStreaming();
}

void TQMT_DS_DestFilter::SetInputFormat(const void* Format, uint32_t cbFormat) {
  std::scoped_lock l(FLock);
  FFormat = QByteArray(static_cast<const char*>(Format), int(cbFormat));
}

HRESULT TQMT_DS_DestFilter::SetFileName(const QString& FileName) {
  if (FileName.isEmpty()) return E_INVALIDARG;
  std::scoped_lock l(FLock);
  FFileName = FileName;
  return S_OK;
}

HRESULT TQMT_DS_DestFilter::StartStreaming() {
  std::scoped_lock l(FLock);
  // The 28 bytes are 12 for RIFF, its size and WAVE, 8 for the fmt chunk's head and 8 for the data
  // chunk's head. An 18-byte format block therefore puts the first audio byte at offset 46.
  FHeader = FilterMode == TQMT_DS_DestFilterMode::fmWAV ? int64_t(FFormat.size()) + 28 : 0;
  FWavData = 0;
  FFirstStamp = UINT64_MAX, FStreamEnd = 0;
  FFull = false;
  FStreamResult = S_OK;
  if (FFile.isOpen()) FFile.close();
  FFile.setFileName(FFileName);
  if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    LogEntry(QStringLiteral("Wave destination: cannot open %1: %2").arg(FFileName, FFile.errorString()));
    return E_FAIL;
  }
  FStreaming = true;
  return S_OK;
}

HRESULT TQMT_DS_DestFilter::Receive(const uint8_t* Data, size_t Bytes) {
  std::scoped_lock l(FLock);
  return ReceiveLocked(Data, Bytes);
}

HRESULT TQMT_DS_DestFilter::ReceiveLocked(const uint8_t* Data, size_t Bytes) {
  if (!FStreaming || !FFile.isOpen()) return E_UNEXPECTED;
  // The refusal sticks until the next StartStreaming. Otherwise a smaller block could still fit
  // after a refused one and the audio would have a hole.
  if (FFull) return QMT_E_FILE_SIZE_LIMIT;
  const int64_t start = FWavData + FHeader;
  const int64_t stop = start + int64_t(Bytes);
  if (stop < start) return E_FAIL;
  if (stop > FSizeLimit) {
    FFull = true;
    LogEntry(QStringLiteral("Wave destination: %1 reached its size limit of %2 bytes; the stream ends here")
              .arg(FFileName)
              .arg(FSizeLimit));
    return QMT_E_FILE_SIZE_LIMIT;
  }
  // Byte offsets are the write positions, so a refused block leaves no gap behind it.
  if (FFile.pos() != start && !FFile.seek(start)) return E_FAIL;
  if (FFile.write(reinterpret_cast<const char*>(Data), qint64(Bytes)) != qint64(Bytes)) {
    // A partial write may have left bytes behind. FWavData has not moved, so the next block
    // overwrites them.
    FFile.seek(start);
    return E_FAIL;
  }
  FWavData += int64_t(Bytes);
  return S_OK;
}

HRESULT TQMT_DS_DestFilter::StopStreaming() {
  std::scoped_lock l(FLock);
  if (!FStreaming) return E_FAIL;
  // Cleared before the header is written, so a second stop answers E_FAIL and later blocks get
  // E_UNEXPECTED.
  FStreaming = false;
  HRESULT hr = S_OK;
  if (FilterMode == TQMT_DS_DestFilterMode::fmWAV && !FFormat.isEmpty()) {
    const uint32_t cbFormat = uint32_t(FFormat.size());
    TWAVEFORMATEX f{};
    std::memcpy(&f, FFormat.constData(), std::min(sizeof f, size_t(cbFormat)));
    // PCM (1), float (3) and extensible (0xFFFE) keep the rate they came with. Without any valid
    // stamp FFirstStamp is still UINT64_MAX, so the comparison also keeps the division below from
    // running. Stamps are in ns: 160000 bytes over 10 s give 16000 bytes per second.
    if (f.wFormatTag != 1 && f.wFormatTag != 3 && f.wFormatTag != 0xFFFE && FStreamEnd > FFirstStamp &&
        cbFormat >= sizeof f) {
      // A compressed stream's byte rate as written (a variable bit rate has no other): readers
      // take the length from it.
      f.nAvgBytesPerSec = uint32_t(std::llround(double(FWavData) * 1e9 / double(FStreamEnd - FFirstStamp)));
      std::memcpy(FFormat.data(), &f, sizeof f);
    }
    QByteArray h(int(FHeader), '\0');
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 1000 data bytes behind a 46-byte header give
    // 1038. At kWavSizeLimit the value is exactly 0xFFFFFFFF.
    PutU32(h.data() + 4, uint32_t(uint64_t(FWavData + FHeader - 8)));
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    PutU32(h.data() + 16, cbFormat);
    std::memcpy(h.data() + 20, FFormat.constData(), cbFormat);
    std::memcpy(h.data() + 20 + cbFormat, "data", 4);
    PutU32(h.data() + 24 + cbFormat, uint32_t(uint64_t(FWavData)));
    if (!FFile.seek(0) || FFile.write(h) != h.size()) hr = E_FAIL;
  }
  if (!FFile.flush()) hr = E_FAIL;
  FFile.close();
  return hr;
}

GstElement* TQMT_DS_DestFilter::Element() {
  if (!FSink) {
    FSink = gstown::MakeElement("appsink", kFilterName);
    if (!FSink) return nullptr;
    // Unsynced and unbounded by time: the file takes blocks as fast as the chain makes them.
    g_object_set(FSink.get(), "sync", FALSE, "emit-signals", TRUE, "max-buffers", 0u, nullptr);
    FNewSample = gstown::TSignalConnection(FSink.get(), "new-sample", G_CALLBACK(&TQMT_DS_DestFilter::OnNewSample), this);
  }
  return FSink.get();
}

GstFlowReturn TQMT_DS_DestFilter::OnNewSample(GstElement* Sink, gpointer Self) {
  // On the chain's streaming thread; the lock keeps the owner's Stop apart.
  auto* self = static_cast<TQMT_DS_DestFilter*>(Self);
  const gstown::TSample s(gstown::Adopt, gst_app_sink_pull_sample(GST_APP_SINK(Sink)));
  if (!s) return GST_FLOW_EOS;
  GstBuffer* b = gst_sample_get_buffer(s.get());
  HRESULT hr = E_FAIL;
  if (const gstown::TBufferMap m{b, GST_MAP_READ}) {
    std::scoped_lock l(self->FLock);
    // The header describes what the chain negotiated (an encoder may sit in front), known now.
    if (self->FWavData == 0 && self->FilterMode == TQMT_DS_DestFilterMode::fmWAV) {
      const QByteArray negotiated = WaveFormatBlock_FromCaps(gst_sample_get_caps(s.get()));
      if (!negotiated.isEmpty() && negotiated != self->FFormat) {
        // Format and header size have to change together and before the first byte is written,
        // because ReceiveLocked places the data at FHeader and StopStreaming builds the header
        // from both.
        self->FFormat = negotiated;
        self->FHeader = int64_t(negotiated.size()) + 28;
      }
    }
    hr = self->ReceiveLocked(m.data(), m.size());
    // Only blocks that reached the file count towards the time span. Minimum and maximum keep the
    // span right even if stamps do not arrive in order.
    if (SUCCEEDED(hr) && GST_BUFFER_PTS_IS_VALID(b)) {
      self->FFirstStamp = std::min<uint64_t>(self->FFirstStamp, GST_BUFFER_PTS(b));
      if (GST_BUFFER_DURATION_IS_VALID(b))
        self->FStreamEnd = std::max<uint64_t>(self->FStreamEnd, GST_BUFFER_PTS(b) + GST_BUFFER_DURATION(b));
    }
    if (FAILED(hr) && SUCCEEDED(self->FStreamResult)) self->FStreamResult = hr;
  }
  // Only the size limit ends the stream from here. After a failed write the chain runs on, so the
  // owner has to ask StreamResult to learn of it.
  return hr == QMT_E_FILE_SIZE_LIMIT ? GST_FLOW_EOS : GST_FLOW_OK;
}

HRESULT TQMT_DS_DestFilter::StreamResult() const {
  std::scoped_lock l(FLock);
  return FStreamResult;
}

int64_t TQMT_DS_DestFilter::WavData() const {
  std::scoped_lock l(FLock);
  return FWavData;
}

bool TQMT_DS_DestFilter::IsStreaming() const {
  std::scoped_lock l(FLock);
  return FStreaming;
}
