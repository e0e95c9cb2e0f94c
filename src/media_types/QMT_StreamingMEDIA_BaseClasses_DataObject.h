/*
 * Declares a lock-guarded, changeable playback description and two scope guards for its lock. Data
 * enters through the setters, through CopyDataFrom or from a file or stream, and leaves through
 * the getters and the matching writers. Readers hold the shared side with Lock or
 * TStreamingMediaDataRead; a group of changes runs between BeginUpdate and EndUpdate, or inside a
 * TDataObjectUpdate. Each timeline position is kept in two units that have to change together. The
 * informator and the filter configurations are handed out as raw pointers but stay owned by the
 * description.
 */
#pragma once
// What one playing thing plays: the source, which streams, where on the timeline and from which
// media position at what rate, the volumes and channel matrix, the video and live settings.

#include "core/Global_SyncThreadAccessManager.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "render/core/QMT_D3D_Renderer_ValueTypes.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class TSectionItemDatei;
class TQMTFileStream;
class TCustomCommand;

// The values follow the order of the names, 0 to 2, so a name inserted in the middle renumbers the
// ones after it.
enum TQMT_3DStereoTechnique : int32_t { s3DMono, s3DSideBySide, s3DTopBottom };

struct TMediaFoundationStreamConfigurationStored {
  int32_t ArrayIndex = 0;
  int32_t StreamIndex = 0;
  int32_t MediaTypeIndex = 0;
  QString Description;
};
struct TMediaFoundationDevicesPropertiesStored {
  // Starts at -1, which no zero-based index can equal, while the three indexes inside StreamConfig
  // start at 0 and so already look like a first entry.
  int32_t uiDeviceIndex = -1;
  QString sSymbolicLink;
  // Held by value, so copying the device settings copies the stream choice with them.
  TMediaFoundationStreamConfigurationStored StreamConfig;
};
bool SameStreamConfiguration(const TMediaFoundationStreamConfigurationStored& A,
                             const TMediaFoundationStreamConfigurationStored& B);
bool SameDevicePropertiesStored(const TMediaFoundationDevicesPropertiesStored& A,
                                const TMediaFoundationDevicesPropertiesStored& B);
void ResetStreamConfiguration(TMediaFoundationStreamConfigurationStored& R, bool UseDefault);
void ResetDevicePropertiesStored(TMediaFoundationDevicesPropertiesStored& R);
// A choice list: its item count and a way to select one.
struct IQMT_ChoiceList {
  // Virtual, so an implementation can be destroyed through this interface.
  virtual ~IQMT_ChoiceList() = default;
  virtual int32_t Count() const = 0;
  // Index is a position in this same list, so it means something only when measured against Count
  // of that list.
  virtual void Select(int32_t Index) = 0;
};
bool SelectStreamConfigurationInList(TMediaFoundationStreamConfigurationStored& R, IQMT_ChoiceList* List);

// A video player that plays a description; told when a bound filter configuration changed.
struct IQMT_StreamingMediaPlayerLink {
  virtual ~IQMT_StreamingMediaPlayerLink() = default;
  virtual void TriggerUpdateStreamingMediaDataObject() = 0;
};

class TQMT_StreamingMediaDataObject {
 public:
  TQMT_StreamingMediaDataObject();
  // Takes a pointer and is explicit, so a description is never duplicated by an implicit
  // conversion; the ordinary copy operations are deleted below.
  explicit TQMT_StreamingMediaDataObject(TQMT_StreamingMediaDataObject* DataToCopy);
  ~TQMT_StreamingMediaDataObject();
  // The object owns its lock, its informator and its filter configurations through unique_ptr, so
  // a memberwise copy is impossible. Use CopyDataFrom to carry settings into an existing object.
  TQMT_StreamingMediaDataObject(const TQMT_StreamingMediaDataObject&) = delete;
  TQMT_StreamingMediaDataObject& operator=(const TQMT_StreamingMediaDataObject&) = delete;

  // The answer has to be checked: UnLock belongs only after a Lock that returned true.
  // TStreamingMediaDataRead keeps that pairing by itself.
  bool Lock();
  void UnLock();
  bool LockExclusive();
  void UnLockExclusive();
  // A true answer leaves the description's lock held until EndUpdate, so every way out in between
  // has to reach EndUpdate. TDataObjectUpdate does this even when an exception passes through.
  bool BeginUpdate();
  bool EndUpdate(bool GraphUpdate);
  // Reads an atomic counter, so it can be asked without holding the lock. It tells that some
  // update is open, not that the calling thread opened it.
  bool WithinUpdate() const { return FWithinUpdateCount.load() > 0; }

  bool IsInternalStreamingMediaObject() const { return FIsInternalStreamingMediaObject; }
  void SetIsInternalStreamingMediaObject(bool Value) { FIsInternalStreamingMediaObject = Value; }
  bool LastCopyDataFromFAILED() const { return FLastCopyDataFromFAILED; }

  TQMT_StreamingMediaSourceType SourceType() const;
  void SetSourceType(TQMT_StreamingMediaSourceType Value);
  QString SourceName() const;
  void SetSourceName(const QString& Value);
  QString SourceNameIdentStr() const;
  int32_t SourceIndex() const;
  void SetSourceIndex(int32_t Value);
  int32_t AudioSourceIndex() const;
  void SetAudioSourceIndex(int32_t Value);
  int32_t VideoSourceIndex() const;
  void SetVideoSourceIndex(int32_t Value);
  // Whether audio plays is not stored separately but derived from the index: 0 is the first stream
  // and counts as on, -1 counts as off. Changing the source index can therefore switch audio on or
  // off.
  bool StreamAudio() const { return AudioSourceIndex() >= 0; }
  void SetStreamAudio(bool Value);
  bool StreamVideo() const { return VideoSourceIndex() >= 0; }
  void SetStreamVideo(bool Value);
  TQMT_MediaStreamInfos* AudioSourceStreamInfos();
  TQMT_MediaStreamInfos* VideoSourceStreamInfos();
  // The pointer is borrowed: the description owns the informator, so it must not be deleted or
  // kept beyond the description's life.
  TQMT_MediaInformator* MediaInformator() const { return FMediaInformator.get(); }
  TQMT_DShowFilterConfiguration* CaptureDeviceConfig();
  TQMT_DShowFilterConfiguration* CrossbarConfig();
  TQMT_DShowFilterConfiguration* AdditionalVideoFilterConfig();

  // The position getters return plain fields and take no lock. Code that needs several of them to
  // belong together, such as start and end, should read them within one shared lock.
  int64_t LoadPos() const { return FLoadPos; }
  int64_t LoadPosMS() const { return FLoadPosMS; }
  int64_t UnLoadPos() const { return FUnLoadPos; }
  int64_t UnLoadPosMS() const { return FUnLoadPosMS; }
  int64_t StartPos() const { return FStartPos; }
  int64_t StartPosMS() const { return FStartPosMS; }
  int64_t EndPos() const { return FEndPos; }
  int64_t EndPosMS() const { return FEndPosMS; }
  int64_t StartOffsetTime() const { return FStartOffsetTime; }
  int64_t StartOffsetTimeMS() const { return FStartOffsetTimeMS; }
  int64_t PlayToPos() const { return FPlayToPos; }
  int64_t PlayToPosMS() const { return FPlayToPosMS; }
  int64_t PlayFromPos() const { return FPlayFromPos; }
  int64_t PlayFromPosMS() const { return FPlayFromPosMS; }
  // Computed on each call and not clamped: a start of 10000000 and an end of 35000000 give
  // 25000000, which is 2.5 seconds, while an end before the start gives a negative length.
  int64_t DurationStartToEndPos() const { return FEndPos - FStartPos; }
  void SetLoadPos(int64_t V);
  // One millisecond is 10000 units of 100 ns, so 1500 becomes 15000000. The millisecond setters
  // all pass through the fine-grained setter, which leaves one path for storing a position.
  void SetLoadPosMS(int64_t V) { SetLoadPos(V * 10000); }
  void SetUnLoadPos(int64_t V);
  void SetUnLoadPosMS(int64_t V) { SetUnLoadPos(V * 10000); }
  void SetStartPos(int64_t V);
  void SetStartPosMS(int64_t V) { SetStartPos(V * 10000); }
  void SetEndPos(int64_t V);
  void SetEndPosMS(int64_t V) { SetEndPos(V * 10000); }
  void SetStartOffsetTime(int64_t V);
  void SetStartOffsetTimeMS(int64_t V) { SetStartOffsetTime(V * 10000); }
  void SetPlayToPos(int64_t V);
  void SetPlayToPosMS(int64_t V) { SetPlayToPos(V * 10000); }
  void SetPlayFromPos(int64_t V);
  void SetPlayFromPosMS(int64_t V) { SetPlayFromPos(V * 10000); }
  double PlaybackRate() const { return FPlaybackRate; }
  void SetPlaybackRate(double Value);

  double AudioMasterVolumeFactor() const { return FAudioMasterVolumeFactor; }
  // A bare assignment: it compares nothing, takes no lock and tells nobody. The same goes for
  // SetIsInternalStreamingMediaObject and SetVideoUseMediaFoundationEngine.
  void SetAudioMasterVolumeFactor(double Value) { FAudioMasterVolumeFactor = Value; }
  float AudioMasterVolumeForWavePlayerNr(int32_t Index) const;
  void SetAudioMasterVolumeForWavePlayerNr(int32_t Index, float Value);
  int32_t AudioChannelMixer_NumInputs() const { return FAudioChannelMixer_NumInputs; }
  int32_t AudioChannelMixer_Numoutputs() const { return FAudioChannelMixer_Numoutputs; }
  // Indexes outside 0..10 read 0 and write nothing.
  float AudioChannelMixer_Factor(int32_t In, int32_t Out) const;
  void SetAudioChannelMixer_Factor(int32_t In, int32_t Out, float Value);
  // Gives direct access to the table, so the index check of the factor accessors does not apply to
  // writes made through it. The pointer is valid as long as the description lives.
  float* AudioChannelMixer_FactorsPointer() { return &FAudioChannelMixer_Factors.Factor[0][0]; }
  // Counts bytes, not factors: 11 inputs times 11 outputs times 4 bytes per float is 484. Used as
  // an element count it would run far past the 121 factors.
  static constexpr int32_t AudioChannelMixer_FactorsSize() { return 484; }
  double VideoAspectRatio() const { return FAspectRatio; }
  void SetVideoAspectRatio(double Value);

  int32_t FilterConfigurationCount() const;
  void SetFilterConfigurationCount(int32_t Value);
  TQMT_DShowFilterConfiguration* FilterConfiguration(int32_t Index) const;
  TQMT_DShowFilterConfiguration* AddFilterConfiguration(const TQMT_DShowFilterConfiguration* Reference);
  void DeleteFilterConfiguration(int32_t Index);
  void CopyFilterConfigurationFrom(TQMT_StreamingMediaDataObject* DataToCopy);
  bool SameFilterConfiguration(TQMT_StreamingMediaDataObject* Other) const;

  bool SameDataAs(TQMT_StreamingMediaDataObject* Other, bool OnlyCompareReloadRelevantComponents,
                  bool CompareVideoSettings, bool CompareAudioSettings, bool CompareSourcIDs);
  bool SameMultibufferDataAs(TQMT_StreamingMediaDataObject* Other);
  bool CopyDataFrom(TQMT_StreamingMediaDataObject* DataToCopy, bool CopyAudioData, bool CopyVideoData,
                    bool GraphUpdate);
  void ResetData(bool ResetNames);

  bool CheckForChangedSourceIDString();
  bool SourceNameIdentStr_IsUpToDate();
  bool SourceNameIdentStr_IsUpToDate(QString& NewSourceNameIdentStr);
  bool CheckForUpdate();
  bool Force_CheckForUpdate_OwningsCommandsStreamingMediaData();
  QString SourceName_Description(bool ShortForm) const;
  void PopulateStringsWithAudioStreamInfos(QStringList& Items);
  void PopulateStringsWithVideoStreamInfos(QStringList& Items);

  void SetOwningCommand(TCustomCommand* Command, int32_t CommandGUID);
  TCustomCommand* OwningCommand() const { return FOwningCommand; }
  int32_t CurrentlyAssigned_CommandGUID() const { return FCurrentlyAssigned_CommandGUID; }
  // The atomic covers the pointer alone. It does not keep the player alive, so whoever destroys a
  // player has to clear the assignment first.
  IQMT_StreamingMediaPlayerLink* AssignedVideoPlayer() const { return FAssignedVideoPlayer.load(); }
  void SetAssignedVideoPlayer(IQMT_StreamingMediaPlayerLink* Player) { FAssignedVideoPlayer.store(Player); }
  bool VideoUseMediaFoundationEngine() const { return FVideoUseMediaFoundationEngine; }
  void SetVideoUseMediaFoundationEngine(bool Value) { FVideoUseMediaFoundationEngine = Value; }
  TMediaFoundationDevicesPropertiesStored* MediaFoundation_VideoCaptureSettings() {
    // Hands out the member itself, so edits through the pointer take effect at once, without a
    // lock or a notification.
    return &FMediaFoundation_VideoCaptureSettings;
  }

  void WriteData(TSectionItemDatei& File, const QString& Section);
  void LoadData(TSectionItemDatei& File, const QString& Section, bool AllowSearching);
  void BinaryWriteData(TQMTFileStream& Stream);
  void BinaryReadData(TQMTFileStream& Stream, bool AllowSearching);

  void NotifyDataChanged(bool AudioChanged, bool VideoChanged);

  // Published directly: no lock, no notification.
  bool VideoMultibufferEngine_UseProjectSettings = true;
  bool VideoMultibufferEnginge_ON = true;
  int64_t VideoMultibufferEnginge_BufferLengthTotal = 0;
  int64_t VideoMultibufferEnginge_BufferOffset = 0;
  TQMT_FrameBlendingTechnique Video_FrameBlendingTechnique = fbtShiftedLinearBlend;
  TQMT_3DStereoTechnique Video_3DStereoTechnique = s3DMono;
  bool UseLiveClock = false;
  int32_t Loop_NumLoops = -1;
  int64_t Loop_DurationOffset = 0;
  int64_t Loop_CrossfadeTime = 0;
  bool Start_TriggeredByCommand = false;
  int64_t LiveStreamFadeInTime = -10000;
  int64_t LiveStreamFadeOutTime = -10000;
  int64_t LiveStreamDelayTime = 0;
  bool LiveStreamShowInDUDEVO = false;

 private:
  void SharedInitialisation();
  // Stores both forms; true when the value changed.
  bool StorePos(int64_t& Pos, int64_t& PosMS, int64_t Value);
  // The two fields arrive by reference, so one routine can serve any position. Both have to belong
  // to the same position; a mixed pair such as FLoadPos with FStartPosMS would still compile.
  void SetPosition(int64_t& Pos, int64_t& PosMS, int64_t Value, bool Audio);

  bool FIsInternalStreamingMediaObject = false;
  std::unique_ptr<TQMTMultiReadSingleWriteAccessSection> FAccessCS;
  std::atomic<int32_t> FWithinUpdateCount{0};
  std::unique_ptr<TQMT_MediaInformator> FMediaInformator;
  QString FSourceName_Description;
  // Each position sits beside its millisecond twin, and the getters return either one as stored,
  // without converting. Writing only one of the two would make them disagree.
  int64_t FLoadPos = 0, FLoadPosMS = 0, FUnLoadPos = 0, FUnLoadPosMS = 0, FStartPos = 0, FStartPosMS = 0;
  int64_t FEndPos = 0, FEndPosMS = 0, FStartOffsetTime = 0, FStartOffsetTimeMS = 0;
  int64_t FPlayToPos = 0, FPlayToPosMS = 0, FPlayFromPos = 0, FPlayFromPosMS = 0;
  double FPlaybackRate = 1.0;
  double FAspectRatio = 0;
  double FAudioMasterVolumeFactor = 1.0;
  // Four players, indexes 0 to 3; a new description gives full volume to player 0 and silence to
  // the other three.
  float FAudioMasterVolumeForWavePlayerNr[4] = {1, 0, 0, 0};
  // Both counts start at the full width of the factor table, whose indexes run from 0 to 10.
  int32_t FAudioChannelMixer_NumInputs = 11, FAudioChannelMixer_Numoutputs = 11;
  TQMT_AudioChannelMixerFactors FAudioChannelMixer_Factors;
  // Holds pointers rather than objects, so growth of the vector moves the pointers and leaves each
  // configuration at its address. Removing an entry destroys its configuration and ends the use of
  // any pointer to it.
  std::vector<std::unique_ptr<TQMT_DShowFilterConfiguration>> FFilterConfiguration;
  bool FLastCopyDataFromFAILED = false;
  int32_t FCurrentlyAssigned_CommandGUID = -1;
  int32_t FOwningCommand_CommandGUID = -1;
  TCustomCommand* FOwningCommand = nullptr;
  std::atomic<IQMT_StreamingMediaPlayerLink*> FAssignedVideoPlayer{nullptr};
  bool FVideoUseMediaFoundationEngine = false;
  TMediaFoundationDevicesPropertiesStored FMediaFoundation_VideoCaptureSettings;
};

// An update of a description (BeginUpdate) for a scope. End closes it as EndUpdate does; a scope
// left without End (a throw) closes it with no graph update, so the description's lock is
// never left held.
class TDataObjectUpdate {
 public:
  // FData is set only when BeginUpdate succeeded. For a null or refused description it stays null,
  // so EndUpdate is never called without its BeginUpdate.
  explicit TDataObjectUpdate(TQMT_StreamingMediaDataObject* Data)
      : FData(Data != nullptr && Data->BeginUpdate() ? Data : nullptr) {}
  ~TDataObjectUpdate() { End(false); }
  TDataObjectUpdate(const TDataObjectUpdate&) = delete;
  TDataObjectUpdate& operator=(const TDataObjectUpdate&) = delete;
  // EndUpdate's answer; false when already ended.
  bool End(bool GraphUpdate) {
    // Clears FData before EndUpdate runs, so an update is closed once at most. After End(true) the
    // destructor's End(false) finds null and does nothing.
    TQMT_StreamingMediaDataObject* d = std::exchange(FData, nullptr);
    return d != nullptr && d->EndUpdate(GraphUpdate);
  }

 private:
  TQMT_StreamingMediaDataObject* FData;
};

// The description's shared side (Lock) for one scope, left on every way out; false when it
// could not be had (or Data is nullptr).
class TStreamingMediaDataRead {
 public:
  // Lock is tried only for a non-null description, and the result is remembered in FHeld. Test the
  // guard before reading, because construction succeeds even when the lock was not obtained.
  explicit TStreamingMediaDataRead(TQMT_StreamingMediaDataObject* Data) : FData(Data), FHeld(Data && Data->Lock()) {}
  ~TStreamingMediaDataRead() {
    if (FHeld) FData->UnLock();
  }
  TStreamingMediaDataRead(const TStreamingMediaDataRead&) = delete;
  TStreamingMediaDataRead& operator=(const TStreamingMediaDataRead&) = delete;
  explicit operator bool() const { return FHeld; }

 private:
  // Not owned: the description has to outlive the guard, since the destructor still calls UnLock
  // on it.
  TQMT_StreamingMediaDataObject* FData;
  bool FHeld;
};

// Reads a count from a snapshot; a negative one or one the bytes left cannot hold (at
// MinBytesEach each) gives 0, is logged and answers false.
bool MediaTypes_ReadCount(TQMTFileStream& Stream, int32_t MinBytesEach, int32_t& Count, const char* What);
