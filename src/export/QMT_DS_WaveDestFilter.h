#pragma once
// The older export's wave destination: the end of the WAV and MP3 chains. It takes the encoded or
// raw audio from an appsink and writes the file itself, each block right after the previous one;
// in fmWAV the RIFF/WAVE header fills the gap it left at the start when the stream stops.

#include "media_types/QMT_GStreamer_Owners.h"
#include "platform/Win32_Types.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <mutex>

enum class TQMT_DS_DestFilterMode { fmWAV = 0, fmMP3 = 1 };

// The file would outgrow the 32-bit size fields; the writer stopped with a complete header.
constexpr HRESULT QMT_E_FILE_SIZE_LIMIT = int32_t(0x80070070);  // ERROR_DISK_FULL as HRESULT

class TQMT_DS_DestFilter final {
 public:
  static constexpr const char* kFilterName = "ORV Destination filter";
  // Largest file the header can describe (RIFF size is 32 bits and counts from offset 8).
  static constexpr int64_t kWavSizeLimit = int64_t(0xFFFFFFFF) + 8;

  TQMT_DS_DestFilter();
  ~TQMT_DS_DestFilter();
  TQMT_DS_DestFilter(const TQMT_DS_DestFilter&) = delete;
  TQMT_DS_DestFilter& operator=(const TQMT_DS_DestFilter&) = delete;

  TQMT_DS_DestFilterMode FilterMode = TQMT_DS_DestFilterMode::fmWAV;

  // The negotiated input format block (a WAVEFORMATEX with its extension bytes).
  void SetInputFormat(const void* Format, uint32_t cbFormat);
  const QByteArray& InputFormat() const { return FFormat; }
  HRESULT SetFileName(const QString& FileName);
  // Tests stand a small size in for the 4 GiB of the header's fields.
  void SetSizeLimit(int64_t Bytes) { FSizeLimit = Bytes; }

  // Opens the file and keeps the header's bytes free (none in fmMP3).
  HRESULT StartStreaming();
  // One block at the next offset. A block the file refuses, or one past the size limit, does not
  // count; past the limit the writer ends the stream itself and answers QMT_E_FILE_SIZE_LIMIT.
  HRESULT Receive(const uint8_t* Data, size_t Bytes);
  // Writes the header in fmWAV and closes the file.
  HRESULT StopStreaming();

  // An appsink that hands every buffer to Receive (on its streaming thread, under the lock).
  GstElement* Element();
  // The first failure Receive answered on the streaming thread, or S_OK.
  HRESULT StreamResult() const;
  int64_t WavData() const;
  int64_t HeaderBytes() const { return FHeader; }
  bool IsStreaming() const;

 private:
  HRESULT ReceiveLocked(const uint8_t* Data, size_t Bytes);
  static GstFlowReturn OnNewSample(GstElement* Sink, gpointer Self);

  mutable std::mutex FLock;  // the file and the counters: streaming thread vs. the owner
  int64_t FWavData = 0;
  uint64_t FFirstStamp = UINT64_MAX, FStreamEnd = 0;  // ns, of the samples written
  int64_t FHeader = 0;
  int64_t FSizeLimit = kWavSizeLimit;
  QByteArray FFormat;
  QString FFileName;
  QFile FFile;
  bool FStreaming = false;
  bool FFull = false;
  HRESULT FStreamResult = S_OK;
  gstown::TElement FSink;
  gstown::TSignalConnection FNewSample;
};
