/*
 * Keeps the audio readers of the project's commands in a map under the decimal text of the command
 * GUID, plus a second list of readers that belong to others. AddOrForceUpdateStream creates or
 * refreshes a reader and stamps it with an update time;
 * CheckUpdateStreamTimeAndRemoveNonNeededStreams then frees readers that were marked for release,
 * lost their source or missed the current stamp. Both lists share one access section, entered
 * through TStreamsAccess: shared for lookups, for writing when a list changes. A reader leaves the
 * map before it is deleted, so a lookup cannot return a deleted one.
 */
#include "audio/QMT_AudioStreamReaderManager.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {
std::atomic<TQMT_AudioStreamReaderManager*> gManager{nullptr};
}  // namespace

TQMT_AudioStreamReaderManager* GlobalAudioStreamReaderManager() { return gManager.load(); }
void SetGlobalAudioStreamReaderManager(TQMT_AudioStreamReaderManager* Manager) { gManager.store(Manager); }

TQMT_AudioStreamReaderManager::TQMT_AudioStreamReaderManager() = default;

TQMT_AudioStreamReaderManager::~TQMT_AudioStreamReaderManager() {
  UnloadAllStreams();
  TQMT_AudioStreamReaderManager* self = this;
  // Clears the global pointer only if it still names this manager; one registered in the meantime
  // stays. The exchange overwrites its first argument on a mismatch, hence the local copy of this.
  gManager.compare_exchange_strong(self, nullptr);
}

void TQMT_AudioStreamReaderManager::Log(const QString& Text) {
  LogEntry(Text, true, false, QStringLiteral("ORV Audiostream-Manager"));
}

bool TQMT_AudioStreamReaderManager::LockStreams(uint32_t WaitTime, bool LockForWriting) {
  return LockForWriting ? FStreams_Mutex.EnterForWriting(WaitTime) : FStreams_Mutex.Enter(WaitTime);
}

void TQMT_AudioStreamReaderManager::UnlockStreams(bool LockForWriting) {
  if (LockForWriting)
    FStreams_Mutex.LeaveFromWriting();
  else
    FStreams_Mutex.Leave();
}

// Walks the map from its start, so the cost grows with Index. The order is that of the key text
// ("10" comes before "9"), and an index shifts when readers are added or removed; hold shared
// access over a whole walk.
TQMT_AudioStreamReader* TQMT_AudioStreamReaderManager::GetStream(int32_t Index) {
  TStreamsAccess s(*this, false);
  if (!s || Index < 0 || Index >= int32_t(FStreamList.size())) return nullptr;
  auto it = FStreamList.begin();
  std::advance(it, Index);
  return it->second;
}

int32_t TQMT_AudioStreamReaderManager::StreamCount() {
  TStreamsAccess s(*this, false);
  return s ? int32_t(FStreamList.size()) : 0;
}

TQMT_AudioStreamReader* TQMT_AudioStreamReaderManager::AddOrForceUpdateStream(
    bool LoadIt, TQMT_AudioTrackType TrackType, int32_t Address, int32_t aCommandGUID,
    TQMT_StreamingMediaDataObject* D, TCommandList* aVolumePointsCommandList, int64_t aFadeInTime,
    int64_t aFadeOutTime, int64_t CurrentUpdateStreamTime) {
  if (ProgramClosing.load()) return nullptr;
  const QString key = QString::number(aCommandGUID);
  TStreamsAccess s(*this, false);
  if (!s) return nullptr;
  const auto it = FStreamList.find(key);
  // Without a usable source an existing reader is only marked here;
  // CheckUpdateStreamTimeAndRemoveNonNeededStreams deletes it on its next pass.
  if (!LoadIt || !D || D->SourceName().isEmpty() || D->AudioSourceIndex() < 0) {
    if (it != FStreamList.end()) it->second->SetToBeReleased(true);
    return nullptr;
  }
  try {
    // A known GUID keeps its reader object, so pointers to it stay valid; only its settings
    // change, and the media data is refreshed just when it differs from D.
    if (it != FStreamList.end()) {
      TQMT_AudioStreamReader* r = it->second;
      r->SetVolumePointsCommandList(aVolumePointsCommandList);
      r->SetFadeTimes(aFadeInTime, aFadeOutTime);
      r->SetAssignedTrackType(TrackType);
      r->SetAssignedAddress(Address);
      if (!r->Own_StreamingMediaDataObject()->SameDataAs(D, false, false, true, true))
        r->TriggerUpdateStreamingMediaDataObject();
      // This stamp confirms the reader for the current pass: the cleanup compares it with its
      // Value.
      r->SetAssignedUpdateStreamTime(CurrentUpdateStreamTime);
      return r;
    }
    auto* r = new TQMT_AudioStreamReader(this, TrackType, Address, aCommandGUID, D, false);
    r->SetVolumePointsCommandList(aVolumePointsCommandList);
    r->SetFadeTimes(aFadeInTime, aFadeOutTime);
    r->SetAssignedUpdateStreamTime(CurrentUpdateStreamTime);
    if (TStreamsAccess w(*this, true); w) FStreamList.emplace(key, r);
    return r;
  } catch (const std::exception& e) {
    Log(QStringLiteral("AudioStreamReaderManager.AddOrForceUpdateStream exception: ") + QString::fromUtf8(e.what()));
    return nullptr;
  }
}

void TQMT_AudioStreamReaderManager::ForgetDataObject(const TQMT_StreamingMediaDataObject* Data) {
  TStreamsAccess s(*this, false);
  if (!s) return;
  for (auto& entry : FStreamList) entry.second->ForgetAssigned(Data);
}

void TQMT_AudioStreamReaderManager::AddManualStream(TQMT_AudioStreamReader* Reader) {
  if (!Reader) return;
  TStreamsAccess w(*this, true);
  // A reader added twice is listed once, so a walk by index meets it once.
  if (w && std::find(FManualStreams.begin(), FManualStreams.end(), Reader) == FManualStreams.end())
    FManualStreams.push_back(Reader);
}

void TQMT_AudioStreamReaderManager::RemoveManualStream(TQMT_AudioStreamReader* Reader) {
  // Without a time limit: a fill still mixing the reader must be done with it before it goes.
  TStreamsAccess w(*this, true);
  if (w) FManualStreams.erase(std::remove(FManualStreams.begin(), FManualStreams.end(), Reader), FManualStreams.end());
}

TQMT_AudioStreamReader* TQMT_AudioStreamReaderManager::GetManualStream(int32_t Index) {
  TStreamsAccess s(*this, false);
  return s && Index >= 0 && Index < int32_t(FManualStreams.size()) ? FManualStreams[size_t(Index)] : nullptr;
}

int32_t TQMT_AudioStreamReaderManager::ManualStreamCount() {
  TStreamsAccess s(*this, false);
  return s ? int32_t(FManualStreams.size()) : 0;
}

void TQMT_AudioStreamReaderManager::DeleteStream(int32_t aCommandGUID) {
  TStreamsAccess w(*this, true);
  if (!w) return;
  const auto it = FStreamList.find(QString::number(aCommandGUID));
  if (it != FStreamList.end()) {
    TQMT_AudioStreamReader* r = it->second;
    // The entry goes first, so the map holds no dangling pointer even if the destructor throws.
    FStreamList.erase(it);
    try {
      delete r;
    } catch (const std::exception& e) {
      Log(QString::fromUtf8(e.what()));
    }
  }
}

void TQMT_AudioStreamReaderManager::CheckUpdateStreamTimeAndRemoveNonNeededStreams(int64_t Value,
                                                                                   int64_t CheckPosFrom,
                                                                                   int64_t CheckPosTo) {
  if (ProgramClosing.load()) return;
  std::vector<TQMT_AudioStreamReader*> released;
  {
    TStreamsAccess s(*this, false);
    if (!s) return;
    // The pointers are copied because RemoveStream erases from the map while the loop below runs.
    std::vector<TQMT_AudioStreamReader*> all;
    for (auto it = FStreamList.rbegin(); it != FStreamList.rend(); ++it) all.push_back(it->second);
    for (TQMT_AudioStreamReader* r : all) {
      TQMT_StreamingMediaDataObject* d = r->Own_StreamingMediaDataObject();
      const int64_t start = d->StartPos(), end = d->EndPos();
      // A reader with an old stamp goes if the range is empty or if it lies wholly outside it.
      // With range 1000 to 2000, an unstamped reader ending at 900 is removed, while one from 1500
      // to 1800 stays. With equal limits each reader without the current stamp goes.
      const bool unconfirmed = r->AssignedUpdateStreamTime() != Value &&
                               (CheckPosFrom == CheckPosTo || end < CheckPosFrom || start > CheckPosTo);
      if (r->ToBeReleased() || d->AudioSourceIndex() < 0 || unconfirmed) {
        released.push_back(r);
        RemoveStream(r);
      }
    }
  }
  // Deleted after the shared access above has ended, so the destructors do not run inside this
  // scope's hold on the list.
  for (auto it = released.rbegin(); it != released.rend(); ++it) {
    try {
      delete *it;
    } catch (const std::exception& e) {
      Log(QString::fromUtf8(e.what()));
    }
  }
}

void TQMT_AudioStreamReaderManager::UnloadAllStreams() {
  std::vector<TQMT_AudioStreamReader*> all;
  {
    TStreamsAccess w(*this, true);
    if (!w) return;
    // Moves ownership to the local vector under write access and deletes afterwards. The manual
    // readers are left alone, as their owners free them.
    for (auto it = FStreamList.rbegin(); it != FStreamList.rend(); ++it) all.push_back(it->second);
    FStreamList.clear();
  }
  for (TQMT_AudioStreamReader* r : all) {
    try {
      delete r;
    } catch (const std::exception& e) {
      Log(QString::fromUtf8(e.what()));
    }
  }
}

// Detaches the reader without deleting it, which leaves that to the caller. The entry is found by
// the reader's GUID, not by its pointer.
bool TQMT_AudioStreamReaderManager::RemoveStream(TQMT_AudioStreamReader* Reader) {
  if (!Reader) return false;
  TStreamsAccess w(*this, true);
  return w && FStreamList.erase(QString::number(Reader->AssignedGUID())) > 0;
}
