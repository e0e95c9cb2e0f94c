#pragma once
// The readers of the project's audible commands, keyed by command GUID. The scheduler adds and
// confirms them, the block fill walks them under shared access, deleting a command frees its own.

#include "audio/QMT_AudioMixingRenderer.h"
#include "core/Global_SyncThreadAccessManager.h"

#include <QString>

#include <map>
#include <vector>

class TQMT_AudioStreamReaderManager {
 public:
  TQMT_AudioStreamReaderManager();
  ~TQMT_AudioStreamReaderManager();
  TQMT_AudioStreamReaderManager(const TQMT_AudioStreamReaderManager&) = delete;
  TQMT_AudioStreamReaderManager& operator=(const TQMT_AudioStreamReaderManager&) = delete;

  // WaitTime in ms, 0xFFFFFFFF without limit; false when it ran out.
  bool LockStreams(uint32_t WaitTime, bool LockForWriting);
  void UnlockStreams(bool LockForWriting);
  // Shared access without time limit inside; nullptr outside the list.
  TQMT_AudioStreamReader* GetStream(int32_t Index);
  int32_t StreamCount();

  TQMT_AudioStreamReader* AddOrForceUpdateStream(bool LoadIt, TQMT_AudioTrackType TrackType, int32_t Address,
                                                 int32_t aCommandGUID,
                                                 TQMT_StreamingMediaDataObject* Commands_StreamingMediaDataObject,
                                                 TCommandList* aVolumePointsCommandList, int64_t aFadeInTime,
                                                 int64_t aFadeOutTime, int64_t CurrentUpdateStreamTime);
  void DeleteStream(int32_t aCommandGUID);
  void CheckUpdateStreamTimeAndRemoveNonNeededStreams(int64_t Value, int64_t CheckPosFrom, int64_t CheckPosTo);
  void UnloadAllStreams();
  bool RemoveStream(TQMT_AudioStreamReader* Reader);
  // A command's description goes: no reader may copy from it any more.
  void ForgetDataObject(const TQMT_StreamingMediaDataObject* Data);

  // Readers under manual control (the live players' slots): the block fill mixes them where their
  // owner set them last; the scheduler's pass neither creates nor frees them. The owner removes
  // its reader before freeing it. Index under shared access, as GetStream.
  void AddManualStream(TQMT_AudioStreamReader* Reader);
  void RemoveManualStream(TQMT_AudioStreamReader* Reader);
  TQMT_AudioStreamReader* GetManualStream(int32_t Index);
  int32_t ManualStreamCount();

 private:
  void Log(const QString& Text);

  TQMTMultiReadSingleWriteAccessSection FStreams_Mutex;
  // Sorted by the GUID's decimal text, as the list the system keeps.
  std::map<QString, TQMT_AudioStreamReader*> FStreamList;
  std::vector<TQMT_AudioStreamReader*> FManualStreams;  // not owned
};

// Holds the reader list for a scope, shared or for writing, and leaves it on every way out.
// TimeOut in ms; false (nothing held) when it ran out.
class TStreamsAccess {
 public:
  static constexpr uint32_t NoLimit = 0xFFFFFFFFu;
  TStreamsAccess(TQMT_AudioStreamReaderManager& Manager, bool Writing, uint32_t TimeOut = NoLimit)
      : FManager(Manager), FWriting(Writing), FHeld(Manager.LockStreams(TimeOut, Writing)) {}
  ~TStreamsAccess() {
    if (FHeld) FManager.UnlockStreams(FWriting);
  }
  TStreamsAccess(const TStreamsAccess&) = delete;
  TStreamsAccess& operator=(const TStreamsAccess&) = delete;
  explicit operator bool() const { return FHeld; }

 private:
  TQMT_AudioStreamReaderManager& FManager;
  bool FWriting;
  bool FHeld;
};

// The one manager (made by the mixer); nullptr without one.
TQMT_AudioStreamReaderManager* GlobalAudioStreamReaderManager();
void SetGlobalAudioStreamReaderManager(TQMT_AudioStreamReaderManager* Manager);
