#pragma once
// Waveform overviews: for each sound file and audio stream the peak of every millisecond of
// every channel, one byte each, in a ".agd" file of the cache folder, handed back reduced to
// the pixels being drawn. A background manager builds missing files with a private reader.

#include "core/CachedFile_Manager.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class TCustomCommand;
class TQMT_AudioGraphicDataStreamReaderManager;

// The file's by-handle record as stored: 52 bytes, no padding.
struct __attribute__((packed)) TAGDByHandleFileInfos {
  uint32_t dwFileAttributes;
  uint64_t ftCreationTime, ftLastAccessTime, ftLastWriteTime;
  uint32_t dwVolumeSerialNumber, nFileSizeHigh, nFileSizeLow, nNumberOfLinks, nFileIndexHigh, nFileIndexLow;
};
struct __attribute__((packed)) TAudioGraphicDataStreamHeaderInfos {
  char16_t AGDStreamKennung[26];
  TAGDByHandleFileInfos CachedSourceByHandleFileInfos;
  int32_t NumAudioChannels;
  int32_t GraphicDataPeakRaster_Hz;
};
static_assert(sizeof(TAGDByHandleFileInfos) == 52 && sizeof(TAudioGraphicDataStreamHeaderInfos) == 112);

inline constexpr int32_t kAGDHeaderSize = 112;
// A channel count outside this range would be a divisor or overrun the painting arrays.
inline constexpr int32_t kAGDMaxChannels = 21;

TAGDByHandleFileInfos ToAGDByHandleFileInfos(const TByHandleFileInformation& Infos);
// Why a stored overview cannot be used (empty: it can): size, identification, raster,
// channel count, or a source that changed since.
QString CheckAudioGraphicDataFile(const QByteArray& File, const TByHandleFileInformation& Source);
// Sub-levels 1..L of a master level's records (each a group of 10 of the level below).
std::vector<QByteArray> BuildAudioGraphicDataSubLevels(const QByteArray& Records, int32_t Channels);
// A peak as a stored byte: Trunc(peak x 200), saturating at 255.
uint8_t AudioGraphicDataByte(double Peak);

using TGraphicDataSampleArray_Mono = float[4097];
using TGraphicDataSampleArray_AllChannels = float[4097][21];

// The painting read-out of a master level (with its header) and its sub-levels: the peaks of
// ToNumberOfPixels slices, from the coarsest level that keeps about ten records per pixel.
// Clamps to the arrays' room; LevelUsed gets the level read (0: master).
void ReadAudioGraphicDataLevels(const QByteArray& Master, const std::vector<QByteArray>& SubLevels, int32_t Channels,
                                int32_t ToNumberOfPixels, int64_t StartPosition, int64_t EndPosition,
                                int64_t PlayFromPosition, int64_t PlayToPosition, TGraphicDataSampleArray_Mono& Mono,
                                TGraphicDataSampleArray_AllChannels& Channel, int32_t NumberOfChannelsInUse,
                                int32_t& LevelUsed);

class TQMT_AudioGraphicDataStreamReader {
 public:
  TQMT_AudioGraphicDataStreamReader(TQMT_AudioGraphicDataStreamReaderManager* Manager, const QString& FileName,
                                    int32_t UsedStreamIndex);
  ~TQMT_AudioGraphicDataStreamReader();
  TQMT_AudioGraphicDataStreamReader(const TQMT_AudioGraphicDataStreamReader&) = delete;
  TQMT_AudioGraphicDataStreamReader& operator=(const TQMT_AudioGraphicDataStreamReader&) = delete;

  void UsingCommand_Add(TCustomCommand* UsingCommand);
  // When no using command is left the overview is freed (after a pass that holds it ends).
  void UsingCommand_Remove(TCustomCommand* UsingCommand);
  void ForceCreateAudioGraphicData(bool ForceRefreshAudioGraphicData);
  void RefreshUsingCommands();
  // Never waits: false while a pass holds the overview. Clamps the pixel and channel counts to
  // the arrays' room.
  bool ReadGraphicDataSamples(int32_t ToNumberOfPixels, int64_t StartPosition, int64_t EndPosition,
                              int64_t PlayFromPosition, int64_t PlayToPosition,
                              TGraphicDataSampleArray_Mono& SamplesPointer_AllMixedToMono,
                              TGraphicDataSampleArray_AllChannels& SamplesPointer_Channel,
                              int32_t NumberOfChannelsInUse, int32_t& NumberOfChannels);

  const QString& FileName() const { return FFileName; }
  const QString& Identification() const { return FFileNameIdentificator; }
  int32_t StreamIndex() const { return FUsedStreamIndex; }
  bool DataAvailable() const { return FGraphicDataAvailable.load(); }
  bool DataReady() const { return FGraphicDataReady.load(); }
  QString GraphicDataFileName();
  int32_t SubLevelCount();
  int32_t SubLevelSize(int32_t Level);
  int32_t UsingCommandCount();
  // The sub-level the last read used (0: master).
  int32_t LastReadLevel() const { return FLastReadLevel.load(); }

 private:
  friend class TQMT_AudioGraphicDataStreamReaderManager;
  void LoadGraphicDataFile(bool ForceRefresh, bool NoNewStream);
  void DeleteGraphicDataFile(const QString& Reason);
  void BuildSubLevels();
  void FreeSubLevels() { FGraphicDataStream_SubLevel.clear(); }
  bool PrepareAudioGraphicData();
  bool BuildFromReader(class TQMT_AudioStreamReader& Reader, bool& Refresh);
  void Log(const QString& Text);

  TQMT_AudioGraphicDataStreamReaderManager* FParentManager;
  QString FFileName, FFileNameIdentificator;
  int32_t FUsedStreamIndex;
  std::recursive_mutex FAccessCS;
  std::atomic<bool> FIsDestroying{false};
  std::atomic<bool> FGraphicDataAvailable{false}, FGraphicDataReady{false};
  TWAVEFORMATEXTENSIBLE FWaveDataFormat{};
  int64_t FWaveDataLength = 0;
  const int32_t FGraphicDataPeakRaster_Hz = 1000;
  QString FGraphicDataFileName;
  QByteArray FGraphicDataStream_MasterLevel;
  bool FHasMasterLevel = false;
  std::vector<QByteArray> FGraphicDataStream_SubLevel;
  TAudioGraphicDataStreamHeaderInfos FStreamHeaderInfos{};
  // Its channel count, read by painting without the lock.
  std::atomic<int32_t> FHeaderChannels{0};
  // Guarded by the manager's lock.
  std::set<TCustomCommand*> FUsingCommands;
  int32_t FPassReferences = 0;
  bool FFreeAfterPass = false;
  std::atomic<bool> FForcedCreationNextTime{false}, FForcedRefreshNextTime{false};
  std::atomic<int32_t> FLastReadLevel{0};
};

class TQMT_AudioGraphicDataStreamReaderManager {
 public:
  // CacheFolder: where the ".agd" files live (empty: the cache manager's own folder).
  explicit TQMT_AudioGraphicDataStreamReaderManager(const QString& CacheFolder = QString());
  ~TQMT_AudioGraphicDataStreamReaderManager();
  TQMT_AudioGraphicDataStreamReaderManager(const TQMT_AudioGraphicDataStreamReaderManager&) = delete;
  TQMT_AudioGraphicDataStreamReaderManager& operator=(const TQMT_AudioGraphicDataStreamReaderManager&) = delete;

  void AddOrUpdateAudioGraphicDataStream(TQMT_AudioGraphicDataStreamReader*& AGD_StreamReader,
                                         const QString& FileName, TCustomCommand* UsingCommand,
                                         int32_t UsedStreamIndex);
  void ReleaseAudioGraphicDataStream(TQMT_AudioGraphicDataStreamReader*& AudioGraphicDataStreamReader,
                                     TCustomCommand* UsingCommand);
  void RemoveReader(TQMT_AudioGraphicDataStreamReader* Reader);

  bool IsActive() { return FWorkToDoEvent.WaitFor(0); }
  bool PausedOrWaiting();
  bool Pause() const { return FPause.load(); }
  void SetPause(bool V) { FPause.store(V); }
  int32_t Info_FilesToDo() const { return FInfo_FilesToDo.load(); }
  int64_t Info_ActualFileLength() const { return FInfo_ActualFileLength.load(); }
  int64_t Info_ActualFilePosition() const { return FInfo_ActualFilePosition.load(); }
  QString Info_ActualInfoStr();
  TCachedFileAccessManager* CacheManager() { return FCacheManager.get(); }
  // The queue is empty and no pass runs.
  bool Idle();

 private:
  friend class TQMT_AudioGraphicDataStreamReader;
  void Execute();
  int32_t QueueLength();
  void SetInfo(const QString& Text);

  std::atomic<bool> FIsDestroying{false}, FTerminated{false}, FPassRunning{false};
  TSyncEvent FBreakEvent{true, false};
  TSyncEvent FWorkToDoEvent{true, false};
  std::recursive_mutex FAccessCS;
  // Both keyed by identification, without regard to case.
  std::map<QString, TQMT_AudioGraphicDataStreamReader*> FStreamList, FStreamsToDoList;
  std::atomic<bool> FPause{false};
  std::atomic<int32_t> FInfo_FilesToDo{0};
  std::atomic<int64_t> FInfo_ActualFileLength{0}, FInfo_ActualFilePosition{0};
  std::mutex FInfoLock;
  QString FInfo_ActualInfoStr;
  std::unique_ptr<TCachedFileAccessManager> FCacheManager;
  std::thread FThread;
};

TQMT_AudioGraphicDataStreamReaderManager* GlobalAudioGraphicDataStreamReaderManager();
void SetGlobalAudioGraphicDataStreamReaderManager(TQMT_AudioGraphicDataStreamReaderManager* Manager);
