#pragma once
// The wave editor's block player: a ring of 3 to 20 blocks queued at an SDL playback device.
// Each block the device has played is handed to the one process-wide refill thread, which asks
// the owner to fill it again (FillWaveDataBlockProc). When the owner delivers nothing more and
// the queue has run empty, OnStopPlaying is called on the main thread.
//
// Threads: the main thread (settings, status, position), SDL's callback thread (copies from
// the queued blocks, counts, hands finished blocks on; no lock, no allocation) and the refill
// thread "ORV Waveplayer.TWaveDataThread".

#include "audio/WaveBlockRing.h"
#include "playback/GlobalMedia_Manager_Types.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TWaveplayer : public QObject {
  Q_OBJECT
 public:
  // Sender, block buffer, bytes available, frames delivered, bytes delivered, play in a loop.
  using TFillWaveDataBlockEvent =
      std::function<void(TWaveplayer* Sender, void* WaveData, int32_t WaveDataSize, int32_t& neueSamples,
                         int32_t& neueBytes, bool& Loopen)>;
  using TNotifyEvent = std::function<void(TWaveplayer* Sender)>;

  explicit TWaveplayer(QObject* Owner = nullptr);
  ~TWaveplayer() override;

  // False for channels outside 1..2, a rate outside 1..100000 or a format the device refuses.
  bool Initialize(int32_t _DevID, int32_t Spuren, int32_t SampleRate);

  TMediaStatus Status() const { return FStatus.load(); }
  void SetStatus(TMediaStatus Value);
  // -1 the default device, 0..n-1 a device, -2 none (status changes are only recorded).
  int32_t DevID() const { return FDevID; }
  void SetDevID(int32_t Value);
  int32_t BlockAnzahl() const { return FBlockAnzahl; }
  void SetBlockAnzahl(int32_t Value);
  int32_t BlockSize() const { return FBlockSize; }
  void SetBlockSize(int32_t Value);
  int32_t BlockSizeMS() const { return FBlockSizeMS; }
  void SetBlockSizeMS(int32_t Value);
  int32_t SampleRate() const { return FRate; }
  void SetSampleRate(int32_t Value);
  int32_t Channels() const { return FChannels; }
  void SetChannels(int32_t Value);
  int32_t BlockAlign() const { return FChannels * 2; }

  // Frames played since the last start; 0 without a device.
  int64_t PlayPosition() const;
  int32_t BlocksInQueue() const { return FBlocksInQueue.load(); }
  int32_t MinBlocksInQueue() const { return FMinBlocksInQueue.load(); }
  bool BlockLooping() const { return FBlockLooping.load(); }
  int32_t NumFehler() const { return FNumFehler.load(); }
  QString Actual_DevDescr() const { return FActual_DevDescr; }
  bool Actual_ID_OK() const { return FActual_ID_OK; }
  int32_t DevStatus() const { return FDevStatus; }

  TFillWaveDataBlockEvent FillWaveDataBlockProc;
  TNotifyEvent OnStopPlaying;

  // The refill thread's side (see audio/WaveBlockThread.h).
  static constexpr const char* kBlockThreadName = "ORV Waveplayer";
  static constexpr bool kBlockThreadCapture = false;
  static constexpr const char* kBlockThreadNoAudio = "No sound playback: ";
  void HandleBlocks();
  bool BlocksRunning() const {
    const TMediaStatus s = FStatus.load();
    return s == msPaused || s == msPlaying;
  }

 private:
  struct TBlock {
    std::vector<uint8_t> Data;
    int32_t Length = 0;
    bool Loop = false;
    int32_t LoopsLeft = 0;
  };
  static constexpr int32_t kMaxBlocks = 20;
  static constexpr uint32_t kRing = 32;

  bool OpenDevice(bool Query);
  void CloseDevice();
  // False (after telling the operator) when memory runs out; the blocks stay free.
  bool AllocateBlocks();
  void FreeBlocks();
  void LimitBlockMemory();
  void QueueAllBlocks();
  void RefillBlock(int32_t Slot);
  void StopPlayback();
  void UpdateDeviceDescription();
  void CloseDevTimerTick();
  static void AudioCallback(void* Self, uint8_t* Stream, int Len);
  void Fill(uint8_t* Stream, int Len);
  void PostStopPlaying();

  std::recursive_mutex CS_WavePlayer;
  std::recursive_mutex CS_CalcBlocks;

  uint32_t FDevice = 0;  // SDL device, 0 when closed
  int32_t FDevStatus = 0;
  int32_t FDevID = -1;
  int32_t FBlockAnzahl = 3;
  int32_t FBlockSize = 88200;
  int32_t FBlockSizeMS = 500;
  int32_t FRate = 44100;
  int32_t FChannels = 2;
  std::atomic<TMediaStatus> FStatus{msClosed};
  QString FActual_DevDescr;
  bool FActual_ID_OK = false;
  QTimer Timer_CloseDev;
  bool BlocksAreFree = true;
  std::array<TBlock, kMaxBlocks> Blocks;

  // Queued blocks: written by the filling side (under CS_CalcBlocks), read by the callback.
  TWaveBlockRing<kRing> FQueue;
  // Played blocks: written by the callback, read by the refill thread.
  TWaveBlockRing<kRing> FDone;
  int32_t FCurrent = -1;   // callback thread only
  int32_t FCurrentPos = 0;  // callback thread only

  std::atomic<int32_t> FBlocksInQueue{0};
  std::atomic<int32_t> FMinBlocksInQueue{0};
  std::atomic<int32_t> FNumFehler{0};
  std::atomic<bool> FBlockLooping{false};
  std::atomic<int64_t> FPlayedFrames{0};
  std::atomic<bool> FStopPosted{false};
  std::atomic<bool> FBreakLoop{false};
};

// The playback devices: entry 0 the default device, entry i SDL device i - 1.
QStringList WaveOutDeviceNames();

// The system master volume (ALSA's "Master" on "default"), its range mapped to 0..65535; the
// switch is the mute. Without a card the results are neutral and the lack is logged once.
bool SetMasterVolume(uint32_t Value);
uint32_t GetMasterVolume();
bool SetMasterMute(bool Flag);
bool GetMasterMute();
// Maps between the control's range and 0..65535 (rounded, clamped).
uint32_t MasterVolumeToUnit(int64_t Value, int64_t Min, int64_t Max);
int64_t MasterVolumeFromUnit(uint32_t Value, int64_t Min, int64_t Max);
