#pragma once
// TWaveRecorder: records 16-bit PCM from an SDL capture device into a ring of 3 to 30 blocks.
// SDL's callback copies into the current block (no lock, no allocation); every full block goes
// to the one process-wide data thread "ORV WaveRecorder.TWaveDataThread", which hands it to the
// owner (FlushWaveDataBlockProc while recording, PausedWaveDataBlockProc while paused) and
// queues it again unless the owner took nothing. When no block is left queued,
// OnStopRecording runs on the main thread.
//
// Lock order: CS_WaveRecorder before CS_CalcBlocks. Status changes come from the main thread.

#include "audio/WaveBlockRing.h"
#include "playback/GlobalMedia_Manager_Types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TWaveRecorder : public QObject {
  Q_OBJECT
 public:
  // Sender, block bytes, recorded bytes in / bytes taken out (<= 0 takes the block out).
  using TFlushWaveDataBlockEvent = std::function<void(TWaveRecorder* Sender, void* WaveData, int32_t& WaveDataSize)>;
  using TNotifyEvent = std::function<void(TWaveRecorder* Sender)>;
  static constexpr int32_t kMaxBlocks = 30;

  explicit TWaveRecorder(QObject* Owner = nullptr);
  ~TWaveRecorder() override;

  // False for channels outside 1..2, a rate outside 1..100000 or a format the device refuses.
  bool Initialize(int32_t DevID, int32_t Spuren, int32_t SampleRate);
  void CloseDev();

  TMediaStatus Status() const { return FStatus.load(); }
  void SetStatus(TMediaStatus Value);
  int32_t DevID() const { return FDevID; }
  void SetDevID(int32_t Value);
  int32_t BlockAnzahl() const { return FBlockAnzahl; }
  void SetBlockAnzahl(int32_t Value);
  int32_t BlockSize() const { return FBlockSize; }
  void SetBlockSize(int32_t Value);
  int32_t BlockSizeMS() const { return FBlockSizeMS; }
  void SetBlockSizeMS(int32_t Value);
  int32_t SampleRate() const { return FRate; }
  int32_t Channels() const { return FChannels; }
  int32_t BlockAlign() const { return FChannels * 2; }

  // Frames the device delivered since its start; 0 without a device.
  int64_t RecordPosition() const;
  int32_t BlocksInQueue() const { return FBlocksInQueue.load(); }
  int32_t MinBlocksInQueue() const { return FMinBlocksInQueue.load(); }
  int32_t NumFehler() const { return FNumFehler.load(); }
  QString Actual_DevDescr() const { return FActual_DevDescr; }
  int32_t DevStatus() const { return FDevStatus; }

  TFlushWaveDataBlockEvent FlushWaveDataBlockProc;
  TFlushWaveDataBlockEvent PausedWaveDataBlockProc;
  TNotifyEvent OnStopRecording;

  // The data thread's side (see audio/WaveBlockThread.h); HandleBlocks is public for the
  // benchmark, which hands blocks back on its own thread.
  static constexpr const char* kBlockThreadName = "ORV WaveRecorder";
  static constexpr bool kBlockThreadCapture = true;
  static constexpr const char* kBlockThreadNoAudio = "No sound recording: ";
  void HandleBlocks();
  bool BlocksRunning() const {
    const TMediaStatus s = FStatus.load();
    return s == msPaused || s == msRecording;
  }
  // SDL's capture callback; public for the benchmark.
  void Capture(const uint8_t* Stream, int Len);
  // Test and benchmark seam: allocates and queues the blocks without a device.
  void PrepareWithoutDevice();

 private:
  static constexpr uint32_t kRing = 64;
  bool OpenDev(bool QueryOnly);
  void AllocateBlocks();
  void FreeBlocks();
  void LimitBlockMemory();
  void QueueAllBlocks();
  void QueueBlock(int32_t Slot);
  void StopDevice();
  void UpdateDeviceDescription();
  void CloseDevTimerTick();
  static void AudioCallback(void* Self, uint8_t* Stream, int Len);

  std::recursive_mutex CS_WaveRecorder;
  std::recursive_mutex CS_CalcBlocks;

  uint32_t FDevice = 0;  // SDL device, 0 when closed
  bool FNoDevice = false;  // blocks prepared without a device (tests)
  int32_t FDevStatus = 0;
  int32_t FDevID = -1;
  int32_t FBlockAnzahl = 20;
  int32_t FBlockSize = 44100;
  int32_t FBlockSizeMS = 100;
  int32_t FRate = 44100;
  int32_t FChannels = 2;
  std::atomic<TMediaStatus> FStatus{msClosed};
  QString FActual_DevDescr;
  QTimer Timer_CloseDev;
  bool BlocksAreFree = true;
  std::array<std::vector<uint8_t>, kMaxBlocks> Blocks;
  std::array<int32_t, kMaxBlocks> BlockBytes{};

  // Queued (empty) blocks: written under CS_CalcBlocks, read by the callback.
  TWaveBlockRing<kRing> FQueue;
  // Full blocks: written by the callback, read by the data thread.
  TWaveBlockRing<kRing> FDone;
  int32_t FCurrent = -1;    // callback thread only
  int32_t FCurrentPos = 0;  // callback thread only

  std::atomic<int32_t> FBlocksInQueue{0};
  std::atomic<int32_t> FMinBlocksInQueue{0};
  std::atomic<int32_t> FNumFehler{0};
  std::atomic<int64_t> FRecordedFrames{0};
  std::atomic<bool> FStopPosted{false};
};

// The capture devices: entry 0 the default device, entry i SDL capture device i - 1. Tests
// replace the list through SetWaveInDeviceNamesQuery (nullptr restores SDL's).
QStringList WaveInDeviceNames();
void SetWaveInDeviceNamesQuery(std::function<QStringList()> Query);
// Whether a capture device (-1 the default) accepts 16-bit PCM with these channels and rate.
bool WaveInFormatSupported(int32_t DevID, int32_t Channels, int32_t Rate);
