#pragma once
// The older export's push source: a bin of two appsrc ("Out0" video, "Out1" audio) that the run
// feeds frame by frame and block by block on the main thread. A pin takes data only after its
// streaming thread asked for it (need-data), so the chain runs exactly as fast as the run renders.

#include "media_types/QMT_GStreamer_Owners.h"
#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

constexpr HRESULT E_PENDING = int32_t(0x8000000A);

// D3D9 numbers of the frame formats the source takes.
enum : uint32_t {
  kD3DFMT_R8G8B8 = 20,
  kD3DFMT_A8R8G8B8 = 21,
  kD3DFMT_X8R8G8B8 = 22,
  kD3DFMT_A2R10G10B10 = 35,
  kD3DFMT_YUY2 = 0x32595559,  // "YUY2"
};

inline constexpr TGUID KSDATAFORMAT_SUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr TGUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

class TQMT_lumaVISOStreamingSourceFilter;

class TQMT_lumaVISOStreamingSourceOutputPin final {
 public:
  TQMT_lumaVISOStreamingSourceOutputPin(TQMT_lumaVISOStreamingSourceFilter* Filter, int32_t PinNumber, bool IsVideoPin);
  ~TQMT_lumaVISOStreamingSourceOutputPin();
  TQMT_lumaVISOStreamingSourceOutputPin(const TQMT_lumaVISOStreamingSourceOutputPin&) = delete;
  TQMT_lumaVISOStreamingSourceOutputPin& operator=(const TQMT_lumaVISOStreamingSourceOutputPin&) = delete;

  GstElement* AppSrc() const { return FAppSrc.get(); }
  // The ghost pad on the filter's bin.
  GstPad* Pad() const { return FGhost; }
  // The caps the pin will push (empty before a format is set).
  gstown::TCaps OfferedCaps() const;
  HRESULT LastResult() const;
  void SetLastResult(HRESULT hr);
  int64_t TimeStart() const;
  int64_t TimeEnd() const;
  int64_t AvgTimePerFrame() const { return FAvgTimePerFrame; }
  void SetAvgTimePerFrame(int64_t V);
  int64_t BitRate() const { return FBitRate; }
  void SetBitRate(int64_t V) { FBitRate = V; }

 private:
  friend class TQMT_lumaVISOStreamingSourceFilter;
  static void OnNeedData(GstElement* Src, guint Length, gpointer Self);
  // Under FCurrentSampleAccessMutex: drop the parked request and wake every waiter.
  void ReleaseWaitersLocked();
  void SetCaps(const gstown::TCaps& Caps);

  TQMT_lumaVISOStreamingSourceFilter* FlumaVISOStreamingSourceFilter;
  int32_t FPinNumber;
  bool FIsVideoPin;
  gstown::TElement FAppSrc;
  GstPad* FGhost = nullptr;  // owned by the bin
  gstown::TSignalConnection FNeedData;

  mutable std::mutex FCurrentSampleAccessMutex;
  std::condition_variable FDataAvailbleEvent;
  bool FRequestParked = false;  // a need-data waits for a buffer
  bool FReleased = false;       // stop or inactive woke the waiters
  int32_t FWaiting = 0;         // deliveries waiting for a request
  HRESULT FLastResult = S_OK;
  int64_t FLastTimeStart = -1;
  int64_t FTimeStart = 0;
  int64_t FTimeEnd = 0;
  int64_t FAvgTimePerFrame = 0;  // 100 ns
  int64_t FBitRate = 0;          // bits per second
};

class TQMT_lumaVISOStreamingSourceFilter final {
 public:
  static constexpr const char* kFilterName = "ORV lumaVISOStreamingSource";
  static constexpr int32_t kDeliverTimeoutMS = 60000;

  TQMT_lumaVISOStreamingSourceFilter();
  ~TQMT_lumaVISOStreamingSourceFilter();
  TQMT_lumaVISOStreamingSourceFilter(const TQMT_lumaVISOStreamingSourceFilter&) = delete;
  TQMT_lumaVISOStreamingSourceFilter& operator=(const TQMT_lumaVISOStreamingSourceFilter&) = delete;

  // The bin to add to a pipeline (the filter keeps its own reference).
  GstElement* Bin() const { return FBin.get(); }
  TQMT_lumaVISOStreamingSourceOutputPin& VideoPin() { return *FVideoPin; }
  TQMT_lumaVISOStreamingSourceOutputPin& AudioPin() { return *FAudioPin; }

  void SetVideoSourceFormat(uint32_t D3DFormat);
  uint32_t VideoSourceFormat() const { return FVideoSourceFormat; }
  void SetVideoRect(const TRECT32& Rect);
  const TRECT32& VideoRect() const { return FVideoRect; }
  // Frames offered as interleaved fields (an element that takes nothing else, the Line 21
  // caption encoder); progressive otherwise. Both fields come from the same rendered frame.
  void SetVideoInterleaved(bool Interleaved);
  const TBITMAPINFOHEADER& VideoHeader() const { return FBmi; }
  void SetAudioFormat(const TWAVEFORMATEXTENSIBLE& Format);
  const TWAVEFORMATEXTENSIBLE& AudioFormat() const { return FAudioFormat; }
  float AudioBufferSizeInSeconds = 1.0f;

  // Main thread. Copies one frame (top row first) or one audio block into the pin's waiting
  // request and pushes it; times in 100 ns, negative keeps the pin's times. Waits at most
  // DeliverTimeoutMS for the request.
  HRESULT DeliverNewData(const uint8_t* Data, int32_t DataSize, int32_t DataStride, bool IsVideoData,
                         int64_t TimeStart, int64_t TimeEnd);
  // Audio pin's result when set, else the filter's; both cleared.
  HRESULT ResetLastResult();
  // The chain starts playing: old failures cleared, pins active.
  void Run();
  // The chain stops: waiters released, DeliverNewData refused until the next Run.
  void Stop();
  // A chain error on a streaming thread: both pins fail with hr, waiters are released at once.
  void FailPins(HRESULT hr);
  // Ends both streams, so the muxer writes its index.
  void EndOfStream();
  // Tests drive the 60 s by hand: the wait gives up after this many ms.
  void SetDeliverTimeoutMS(int32_t MS) { FDeliverTimeoutMS = MS; }
  // Deliveries now waiting for a request of the chain (both pins).
  int32_t DeliveriesWaiting() const;

 private:
  friend class TQMT_lumaVISOStreamingSourceOutputPin;
  void RefreshVideoCaps();
  void RefreshAudioCaps();

  gstown::TElement FBin;
  TQMT_lumaVISOStreamingSourceOutputPin* FVideoPin = nullptr;
  TQMT_lumaVISOStreamingSourceOutputPin* FAudioPin = nullptr;
  uint32_t FVideoSourceFormat = kD3DFMT_R8G8B8;
  TRECT32 FVideoRect{};
  bool FVideoInterleaved = false;
  TBITMAPINFOHEADER FBmi{};
  TWAVEFORMATEXTENSIBLE FAudioFormat{};
  std::mutex FResultLock;
  HRESULT FLastResult = S_OK;
  int32_t FDeliverTimeoutMS = kDeliverTimeoutMS;
};
