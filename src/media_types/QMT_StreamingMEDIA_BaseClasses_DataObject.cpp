/*
 * Holds one media description: its source, positions, playback rate, audio and video settings and
 * filter list, guarded by one multi-read, single-write lock. Source and stream choices live in the
 * informator, and the methods here pass them through. A typical setter takes the exclusive hold,
 * leaves when nothing changes, stores the value and calls NotifyDataChanged, which wakes the mixer
 * or the video manager if the play position lies inside the clip. Bulk changes run between
 * BeginUpdate and EndUpdate; the outermost EndUpdate may start an inspection through
 * CheckForUpdate, whose success is passed on to the owning command.
 */
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Locks.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Types.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "render/core/QMT_D3D_Renderer.h"

#include <cmath>
#include <cstring>

bool SameStreamConfiguration(const TMediaFoundationStreamConfigurationStored& A,
                             const TMediaFoundationStreamConfigurationStored& B) {
  return A.ArrayIndex == B.ArrayIndex && A.StreamIndex == B.StreamIndex && A.MediaTypeIndex == B.MediaTypeIndex &&
         A.Description == B.Description;
}

bool SameDevicePropertiesStored(const TMediaFoundationDevicesPropertiesStored& A,
                                const TMediaFoundationDevicesPropertiesStored& B) {
  return A.uiDeviceIndex == B.uiDeviceIndex && A.sSymbolicLink == B.sSymbolicLink &&
         SameStreamConfiguration(A.StreamConfig, B.StreamConfig);
}

// With UseDefault only ArrayIndex becomes 0; the stream and media type indices stay at -1. Without
// it the record is fully unset.
void ResetStreamConfiguration(TMediaFoundationStreamConfigurationStored& R, bool UseDefault) {
  R.ArrayIndex = R.StreamIndex = R.MediaTypeIndex = -1;
  R.Description.clear();
  if (UseDefault) {
    R.ArrayIndex = 0;
    R.Description = QStringLiteral("Default configuration");
  }
}

void ResetDevicePropertiesStored(TMediaFoundationDevicesPropertiesStored& R) {
  R.uiDeviceIndex = -1;
  R.sSymbolicLink.clear();
  ResetStreamConfiguration(R.StreamConfig, false);
}

// The result tells whether the stored choice was found. When its index lies outside the list, R
// itself is overwritten with the default and entry 0 is selected: index 5 in a list of 3 ends as
// index 0 and false.
bool SelectStreamConfigurationInList(TMediaFoundationStreamConfigurationStored& R, IQMT_ChoiceList* List) {
  if (!List) return false;
  if (R.ArrayIndex >= 0 && R.ArrayIndex < List->Count()) {
    List->Select(R.ArrayIndex);
    return true;
  }
  ResetStreamConfiguration(R, true);
  List->Select(0);
  return false;
}

// ---- construction ----

TQMT_StreamingMediaDataObject::TQMT_StreamingMediaDataObject() { SharedInitialisation(); }

TQMT_StreamingMediaDataObject::TQMT_StreamingMediaDataObject(TQMT_StreamingMediaDataObject* DataToCopy) {
  SharedInitialisation();
  // GraphUpdate is false, so making a copy never starts an inspection. The copy takes over the
  // assigned command GUID of its source, but it belongs to no command until SetOwningCommand is
  // called.
  CopyDataFrom(DataToCopy, true, true, false);
  FOwningCommand = nullptr;
  FOwningCommand_CommandGUID = -1;
}

void TQMT_StreamingMediaDataObject::SharedInitialisation() {
  FAccessCS = std::make_unique<TQMTMultiReadSingleWriteAccessSection>();
  {
    TExclusiveHold h(*FAccessCS);
    FMediaInformator = std::make_unique<TQMT_MediaInformator>(this, smstFileNameURL, QString(), -1);
    // Ones on the diagonal of the 11 by 11 matrix send each input channel to the output of the
    // same number at full level.
    for (int i = 0; i < 11; ++i) FAudioChannelMixer_Factors.Factor[i][i] = 1.0f;
    if (TQMT_D3D_Renderer* r = GlobalRenderer.load()) {
      VideoMultibufferEnginge_BufferLengthTotal = r->FVideo_Multibuffer_TotalLength;
      VideoMultibufferEnginge_BufferOffset = r->FVideo_Multibuffer_PositionOffset;
      Video_FrameBlendingTechnique = r->FVideo_FrameBlendingTechnique;
    } else {
      // The renderer's own defaults.
      VideoMultibufferEnginge_BufferLengthTotal = 100 * 10000;
      VideoMultibufferEnginge_BufferOffset = 30 * 10000;
      Video_FrameBlendingTechnique = fbtShiftedLinearBlend;
    }
  }
  // Registration comes last, after the hold is released, so the host is handed a description whose
  // informator and defaults are already in place.
  MediaTypesHost().RegisterDescription(this);
}

TQMT_StreamingMediaDataObject::~TQMT_StreamingMediaDataObject() {
  // A reader copying from this description holds its own lock, then takes ours: let it finish
  // and let go before ours is taken.
  StreamingMediaDataObjectGoing(this);
  {
    TExclusiveHold h(*FAccessCS);
    // This must come before the informator is dropped: NotifyDataChanged reads the source name
    // from it and returns at once without one. Only the audio side is told.
    NotifyDataChanged(true, false);
    FFilterConfiguration.clear();
    MediaTypesHost().DeregisterDescription(this);
    FMediaInformator.reset();
  }
  // The lock goes after the inner scope has ended, because the hold in that scope still has to
  // release it.
  FAccessCS.reset();
}

// ---- locking ----

bool TQMT_StreamingMediaDataObject::Lock() { return FAccessCS->Enter(TSyncThreadAccessManager::INFINITE); }
void TQMT_StreamingMediaDataObject::UnLock() { FAccessCS->Leave(); }
// For changes made from outside that span several calls. The setters take the exclusive hold again
// inside it, so the lock has to be re-entrant for its writing thread.
bool TQMT_StreamingMediaDataObject::LockExclusive() {
  return FAccessCS->EnterForWriting(TSyncThreadAccessManager::INFINITE);
}
void TQMT_StreamingMediaDataObject::UnLockExclusive() { FAccessCS->LeaveFromWriting(); }

// Takes a shared hold that stays until the matching EndUpdate. The count rises only when the lock
// was obtained, so EndUpdate may be called only after a true result.
bool TQMT_StreamingMediaDataObject::BeginUpdate() {
  const bool ok = Lock();
  if (ok) ++FWithinUpdateCount;
  return ok;
}

// Only the call that brings the count back to 0 can start the check, and only with its own
// GraphUpdate: after two BeginUpdate calls the first EndUpdate(true) leaves the count at 1 and
// checks nothing. The result is true only if an inspection brought new data.
bool TQMT_StreamingMediaDataObject::EndUpdate(bool GraphUpdate) {
  const int32_t now = --FWithinUpdateCount;
  // The check runs while the shared hold is still in place and asks for the exclusive one, so the
  // lock must let a reading thread become the writer.
  const bool result = GraphUpdate && now == 0 ? CheckForUpdate() : false;
  UnLock();
  return result;
}

// ---- source and streams ----

TQMT_StreamingMediaSourceType TQMT_StreamingMediaDataObject::SourceType() const {
  return FMediaInformator ? FMediaInformator->SourceType() : smstFileNameURL;
}

QString TQMT_StreamingMediaDataObject::SourceName() const {
  return FMediaInformator ? FMediaInformator->SourceName() : QString();
}

QString TQMT_StreamingMediaDataObject::SourceNameIdentStr() const {
  return FMediaInformator ? FMediaInformator->SourceNameIdentStr() : QString();
}

int32_t TQMT_StreamingMediaDataObject::SourceIndex() const {
  return FMediaInformator ? FMediaInformator->SourceIndex() : -1;
}

int32_t TQMT_StreamingMediaDataObject::AudioSourceIndex() const {
  return FMediaInformator ? FMediaInformator->Preferred_AudioStreamIndex() : -1;
}

int32_t TQMT_StreamingMediaDataObject::VideoSourceIndex() const {
  return FMediaInformator ? FMediaInformator->Preferred_VideoStreamIndex() : -1;
}

// Stores a new source and notifies both sides, but does not inspect it; that waits for
// CheckForUpdate.
void TQMT_StreamingMediaDataObject::SetSourceName(const QString& Value) {
  TExclusiveHold h(*FAccessCS);
  if (!h.Ok() || !FMediaInformator) return;
  const bool file = SourceType() == smstFileNameURL;
  const QString n = file ? AdjustFileNameToDUDEVOIfClientMode(Value) : Value;
  // An equal name alone is not enough to leave early. If the identification calculated now differs
  // from the stored one, the same name is set again as a new source.
  if (FMediaInformator->SourceName() == n &&
      FMediaInformator->SourceNameIdentStr() == FMediaInformator->CalcSourceIDString(n))
    return;
  // An empty name is stored directly and without a notification, which NotifyDataChanged would
  // drop for an empty name anyway.
  if (n.isEmpty()) {
    FSourceName_Description.clear();
    FMediaInformator->SetSourceNameDirect(QString());
    return;
  }
  FMediaInformator->SetSourceName(n);
  const QString held = FMediaInformator->SourceName();
  // Device names and network paths are kept whole; for other files only the part that
  // ExtractFileNameEx returns is kept.
  FSourceName_Description = !file ? held : IsNetworkPath(held) ? held : ExtractFileNameEx(held);
  NotifyDataChanged(true, true);
}

// Changes the kind of source and drops a name that does not fit the new kind. Filters used and
// preferred for the old kind are reset at the end, since they were chosen for another source.
void TQMT_StreamingMediaDataObject::SetSourceType(TQMT_StreamingMediaSourceType Value) {
  TExclusiveHold h(*FAccessCS);
  if (!h.Ok() || !FMediaInformator || Value == FMediaInformator->SourceType()) return;
  const QString name = FMediaInformator->SourceName();
  if (Value == smstFileNameURL) {
    FMediaInformator->SetSourceIndex(-1);
    // Becoming a file source, the description keeps its name only if such a file exists, so a
    // device name is not taken for a path. The branch below is the reverse: an existing file's
    // name is not kept for a device.
    if (!name.isEmpty() && !FileExistsEx(name)) {
      FMediaInformator->SetSourceNameDirect(QString());
      FSourceName_Description.clear();
    }
  } else if (!name.isEmpty() && FileExistsEx(name)) {
    FMediaInformator->SetSourceNameDirect(QString());
    FSourceName_Description.clear();
  }
  FMediaInformator->SetSourceType(Value);
  NotifyDataChanged(true, true);
  ResetData(false);
}

void TQMT_StreamingMediaDataObject::SetSourceIndex(int32_t Value) {
  TExclusiveHold h(*FAccessCS);
  if (!h.Ok() || !FMediaInformator || Value == FMediaInformator->SourceIndex()) return;
  FMediaInformator->SetSourceIndex(Value);
  NotifyDataChanged(true, true);
}

void TQMT_StreamingMediaDataObject::SetAudioSourceIndex(int32_t Value) {
  TExclusiveHold h(*FAccessCS);
  // Every negative index is stored as -1, the value for no stream, so -5 and -1 count as the same
  // choice and the second call changes nothing.
  Value = std::max(Value, -1);
  if (!h.Ok() || !FMediaInformator || Value == FMediaInformator->Preferred_AudioStreamIndex()) return;
  FMediaInformator->SetPreferred_AudioStreamIndex(Value);
  NotifyDataChanged(true, false);
}

void TQMT_StreamingMediaDataObject::SetVideoSourceIndex(int32_t Value) {
  TExclusiveHold h(*FAccessCS);
  Value = std::max(Value, -1);
  if (!h.Ok() || !FMediaInformator || Value == FMediaInformator->Preferred_VideoStreamIndex()) return;
  FMediaInformator->SetPreferred_VideoStreamIndex(Value);
  NotifyDataChanged(false, true);
}

// Switching on keeps a stream that is already chosen, so index 2 stays 2. Switching off forgets
// it: off and on again ends at stream 0.
void TQMT_StreamingMediaDataObject::SetStreamAudio(bool Value) {
  if (!Value) SetAudioSourceIndex(-1);
  else if (AudioSourceIndex() < 0) SetAudioSourceIndex(0);
}

void TQMT_StreamingMediaDataObject::SetStreamVideo(bool Value) {
  if (!Value) SetVideoSourceIndex(-1);
  else if (VideoSourceIndex() < 0) SetVideoSourceIndex(0);
}

// Answers with the shared empty infos rather than null when the lock or the informator is missing.
// The hold covers only the lookup, not the caller's later use of the pointer.
TQMT_MediaStreamInfos* TQMT_StreamingMediaDataObject::AudioSourceStreamInfos() {
  TSharedHold h(*FAccessCS);
  if (!h.Ok() || !FMediaInformator) return EmptyMediaStreamInfos();
  return FMediaInformator->AudioStreamInfos(AudioSourceIndex());
}

TQMT_MediaStreamInfos* TQMT_StreamingMediaDataObject::VideoSourceStreamInfos() {
  TSharedHold h(*FAccessCS);
  if (!h.Ok() || !FMediaInformator) return EmptyMediaStreamInfos();
  return FMediaInformator->VideoStreamInfos(VideoSourceIndex());
}

// The three configurations below are slots of the informator, not entries of the filter list.
// Unlike the stream infos, they come back as null when the lock or the informator is missing.
TQMT_DShowFilterConfiguration* TQMT_StreamingMediaDataObject::CaptureDeviceConfig() {
  TSharedHold h(*FAccessCS);
  return h.Ok() && FMediaInformator ? FMediaInformator->Preferred_Source() : nullptr;
}
// The crossbar shares the slot of the preferred splitter, so resetting or replacing the one also
// changes the other.
TQMT_DShowFilterConfiguration* TQMT_StreamingMediaDataObject::CrossbarConfig() {
  TSharedHold h(*FAccessCS);
  return h.Ok() && FMediaInformator ? FMediaInformator->Preferred_Splitter() : nullptr;
}
TQMT_DShowFilterConfiguration* TQMT_StreamingMediaDataObject::AdditionalVideoFilterConfig() {
  TSharedHold h(*FAccessCS);
  return h.Ok() && FMediaInformator ? FMediaInformator->Preferred_Additional_VideoFilter() : nullptr;
}

// ---- positions, rate, volumes ----

bool TQMT_StreamingMediaDataObject::StorePos(int64_t& Pos, int64_t& PosMS, int64_t Value) {
  if (Pos == Value) return false;
  Pos = Value;
  PosMS = Value / 10000;
  return true;
}

// Video is told of every changed position, the mixer only when Audio is set. Load and unload
// positions pass false, as they do not move the audible range.
void TQMT_StreamingMediaDataObject::SetPosition(int64_t& Pos, int64_t& PosMS, int64_t Value, bool Audio) {
  TExclusiveHold h(*FAccessCS);
  if (h.Ok() && StorePos(Pos, PosMS, Value)) NotifyDataChanged(Audio, true);
}

void TQMT_StreamingMediaDataObject::SetLoadPos(int64_t V) { SetPosition(FLoadPos, FLoadPosMS, V, false); }
void TQMT_StreamingMediaDataObject::SetUnLoadPos(int64_t V) { SetPosition(FUnLoadPos, FUnLoadPosMS, V, false); }
void TQMT_StreamingMediaDataObject::SetStartPos(int64_t V) { SetPosition(FStartPos, FStartPosMS, V, true); }
void TQMT_StreamingMediaDataObject::SetEndPos(int64_t V) { SetPosition(FEndPos, FEndPosMS, V, true); }
// Offsets and play-from positions below 0 are raised to 0; the other positions are stored as
// given.
void TQMT_StreamingMediaDataObject::SetStartOffsetTime(int64_t V) {
  SetPosition(FStartOffsetTime, FStartOffsetTimeMS, std::max<int64_t>(V, 0), true);
}
void TQMT_StreamingMediaDataObject::SetPlayToPos(int64_t V) { SetPosition(FPlayToPos, FPlayToPosMS, V, true); }
void TQMT_StreamingMediaDataObject::SetPlayFromPos(int64_t V) {
  SetPosition(FPlayFromPos, FPlayFromPosMS, std::max<int64_t>(V, 0), true);
}

void TQMT_StreamingMediaDataObject::SetPlaybackRate(double x) {
  // Not a number would pass every comparison below.
  if (std::isnan(x)) x = 1.0;
  // The rate keeps its direction and never becomes 0: 0 turns into 0.001, -0.0005 into -0.001 and
  // -250 into -100. Clamping comes before the comparison, so a second out-of-range value with the
  // same limit causes no new notification.
  if (x < 0) x = std::clamp(x, -100.0, -0.001);
  else x = std::clamp(x, 0.001, 100.0);
  TExclusiveHold h(*FAccessCS);
  if (!h.Ok() || x == FPlaybackRate) return;
  FPlaybackRate = x;
  NotifyDataChanged(true, true);
}

// There are four wave players, 0 to 3. Another index reads as 0, which is silence, and is ignored
// when written.
float TQMT_StreamingMediaDataObject::AudioMasterVolumeForWavePlayerNr(int32_t Index) const {
  return Index >= 0 && Index < 4 ? FAudioMasterVolumeForWavePlayerNr[Index] : 0.0f;
}

void TQMT_StreamingMediaDataObject::SetAudioMasterVolumeForWavePlayerNr(int32_t Index, float Value) {
  if (Index >= 0 && Index < 4) FAudioMasterVolumeForWavePlayerNr[Index] = Value;
}

// Both channel numbers run from 0 to 10. A pair outside the matrix reads as 0, so it adds nothing
// to a mix.
float TQMT_StreamingMediaDataObject::AudioChannelMixer_Factor(int32_t In, int32_t Out) const {
  if (In < 0 || In > 10 || Out < 0 || Out > 10) return 0.0f;
  return FAudioChannelMixer_Factors.Factor[In][Out];
}

void TQMT_StreamingMediaDataObject::SetAudioChannelMixer_Factor(int32_t In, int32_t Out, float Value) {
  if (In < 0 || In > 10 || Out < 0 || Out > 10) return;
  FAudioChannelMixer_Factors.Factor[In][Out] = Value;
}

// No notification follows. A later inspection replaces this value when the chosen video stream
// reports an aspect ratio above 0.
void TQMT_StreamingMediaDataObject::SetVideoAspectRatio(double Value) {
  TExclusiveHold h(*FAccessCS);
  if (h.Ok()) FAspectRatio = Value;
}

// ---- filter configurations ----

int32_t TQMT_StreamingMediaDataObject::FilterConfigurationCount() const {
  TSharedHold h(*FAccessCS);
  return h.Ok() ? int32_t(FFilterConfiguration.size()) : 0;
}

// Growing adds blank configurations and shrinking destroys them from the end; a negative count
// empties the list.
void TQMT_StreamingMediaDataObject::SetFilterConfigurationCount(int32_t Value) {
  TExclusiveHold h(*FAccessCS);
  if (!h.Ok()) return;
  // The loop fills new places with real objects first. A bare resize would add null pointers,
  // which SameFilterConfiguration would dereference. After the loop, resize only has work to do
  // when shrinking.
  const size_t n = size_t(std::max(Value, 0));
  while (FFilterConfiguration.size() < n) FFilterConfiguration.push_back(std::make_unique<TQMT_DShowFilterConfiguration>());
  FFilterConfiguration.resize(n);
}

// The list keeps ownership. The object stays at its address when the list grows, but the pointer
// dies when its entry is deleted or cut off.
TQMT_DShowFilterConfiguration* TQMT_StreamingMediaDataObject::FilterConfiguration(int32_t Index) const {
  TSharedHold h(*FAccessCS);
  if (!h.Ok() || Index < 0 || Index >= int32_t(FFilterConfiguration.size())) return nullptr;
  return FFilterConfiguration[size_t(Index)].get();
}

// Appends a copy of Reference, or a blank configuration when it is null, and returns the new
// entry, which the list owns.
TQMT_DShowFilterConfiguration* TQMT_StreamingMediaDataObject::AddFilterConfiguration(
    const TQMT_DShowFilterConfiguration* Reference) {
  TExclusiveHold h(*FAccessCS);
  if (!h.Ok()) return nullptr;
  FFilterConfiguration.push_back(std::make_unique<TQMT_DShowFilterConfiguration>());
  if (Reference) FFilterConfiguration.back()->CopyDataFrom(Reference);
  return FFilterConfiguration.back().get();
}

void TQMT_StreamingMediaDataObject::DeleteFilterConfiguration(int32_t Index) {
  TExclusiveHold h(*FAccessCS);
  if (h.Ok() && Index >= 0 && Index < int32_t(FFilterConfiguration.size()))
    FFilterConfiguration.erase(FFilterConfiguration.begin() + Index);
}

// Makes the lists equally long, then copies entry by entry, so configurations that already exist
// here are overwritten in place and pointers to them stay valid. Copying from itself or from null
// does nothing.
void TQMT_StreamingMediaDataObject::CopyFilterConfigurationFrom(TQMT_StreamingMediaDataObject* D) {
  if (!D || D == this) return;
  const int32_t n = D->FilterConfigurationCount();
  SetFilterConfigurationCount(n);
  for (int32_t i = 0; i < n; ++i)
    if (TQMT_DShowFilterConfiguration* c = FilterConfiguration(i)) c->CopyDataFrom(D->FilterConfiguration(i));
}

// Order counts: the same filters in another order are different.
bool TQMT_StreamingMediaDataObject::SameFilterConfiguration(TQMT_StreamingMediaDataObject* O) const {
  if (!O) return false;
  const int32_t n = FilterConfigurationCount();
  if (n != O->FilterConfigurationCount()) return false;
  for (int32_t i = 0; i < n; ++i)
    if (!FilterConfiguration(i)->SameDataAs(O->FilterConfiguration(i))) return false;
  return true;
}

// ---- comparison, copy, reset ----

bool TQMT_StreamingMediaDataObject::SameDataAs(TQMT_StreamingMediaDataObject* O, bool OnlyReload, bool Video,
                                               bool Audio, bool CompareSourcIDs) {
  if (O == this) return true;
  if (!O) return false;
  TSharedHold ho(*O->FAccessCS);
  if (!ho.Ok()) return false;
  TSharedHold h(*FAccessCS);
  if (!h.Ok()) return false;
  if (!SameFileNameOverDUDEVO(SourceName(), O->SourceName())) return false;
  if (CompareSourcIDs && SourceNameIdentStr() != O->SourceNameIdentStr()) return false;
  if (SourceName_Description(false) != O->SourceName_Description(false) || SourceType() != O->SourceType() ||
      UseLiveClock != O->UseLiveClock)
    return false;
  if (Audio) {
    if (AudioSourceIndex() != O->AudioSourceIndex()) return false;
    // The sizes are those of the arrays: 4 floats are 16 bytes, and 11 by 11 floats are 484. The
    // comparison is by bits, so 0.0 and -0.0 differ.
    if (!OnlyReload &&
        (FAudioMasterVolumeFactor != O->FAudioMasterVolumeFactor ||
         std::memcmp(FAudioMasterVolumeForWavePlayerNr, O->FAudioMasterVolumeForWavePlayerNr, 16) != 0 ||
         FAudioChannelMixer_NumInputs != O->FAudioChannelMixer_NumInputs ||
         FAudioChannelMixer_Numoutputs != O->FAudioChannelMixer_Numoutputs ||
         std::memcmp(&FAudioChannelMixer_Factors.Factor, &O->FAudioChannelMixer_Factors.Factor, 484) != 0))
      return false;
  }
  if (Video) {
    if (VideoSourceIndex() != O->VideoSourceIndex() ||
        VideoMultibufferEngine_UseProjectSettings != O->VideoMultibufferEngine_UseProjectSettings ||
        VideoMultibufferEnginge_ON != O->VideoMultibufferEnginge_ON ||
        VideoMultibufferEnginge_BufferLengthTotal != O->VideoMultibufferEnginge_BufferLengthTotal ||
        Video_3DStereoTechnique != O->Video_3DStereoTechnique ||
        FVideoUseMediaFoundationEngine != O->FVideoUseMediaFoundationEngine ||
        FMediaFoundation_VideoCaptureSettings.uiDeviceIndex != O->FMediaFoundation_VideoCaptureSettings.uiDeviceIndex ||
        FMediaFoundation_VideoCaptureSettings.sSymbolicLink != O->FMediaFoundation_VideoCaptureSettings.sSymbolicLink)
      return false;
    // The ratio is a rounded quotient, so small differences are ignored: 1.7778 and 1.77777 are
    // equal, 1.7778 and 1.7780 are not.
    if (!OnlyReload && (std::abs(FAspectRatio - O->FAspectRatio) >= 0.0001 ||
                        Video_FrameBlendingTechnique != O->Video_FrameBlendingTechnique))
      return false;
  }
  if (!OnlyReload &&
      (FLoadPos != O->FLoadPos || FUnLoadPos != O->FUnLoadPos || FStartPos != O->FStartPos || FEndPos != O->FEndPos ||
       FStartOffsetTime != O->FStartOffsetTime || FPlayFromPos != O->FPlayFromPos || FPlayToPos != O->FPlayToPos ||
       FPlaybackRate != O->FPlaybackRate))
    return false;
  // Loop, trigger and live stream settings are compared whatever the flags say. The filter list,
  // which needs a walk over all entries, comes last.
  return Loop_NumLoops == O->Loop_NumLoops && Loop_DurationOffset == O->Loop_DurationOffset &&
         Loop_CrossfadeTime == O->Loop_CrossfadeTime && Start_TriggeredByCommand == O->Start_TriggeredByCommand &&
         LiveStreamFadeInTime == O->LiveStreamFadeInTime && LiveStreamFadeOutTime == O->LiveStreamFadeOutTime &&
         LiveStreamDelayTime == O->LiveStreamDelayTime && LiveStreamShowInDUDEVO == O->LiveStreamShowInDUDEVO &&
         FMediaInformator->SameDataAs(O->FMediaInformator.get(), OnlyReload, Video, Audio) &&
         (OnlyReload || SameFilterConfiguration(O));
}

// A narrower test than SameDataAs: just the multibuffer settings, with the buffer offset, and the
// blending technique.
bool TQMT_StreamingMediaDataObject::SameMultibufferDataAs(TQMT_StreamingMediaDataObject* O) {
  if (!O) return false;
  TSharedHold h(*FAccessCS);
  return VideoMultibufferEngine_UseProjectSettings == O->VideoMultibufferEngine_UseProjectSettings &&
         VideoMultibufferEnginge_ON == O->VideoMultibufferEnginge_ON &&
         VideoMultibufferEnginge_BufferLengthTotal == O->VideoMultibufferEnginge_BufferLengthTotal &&
         VideoMultibufferEnginge_BufferOffset == O->VideoMultibufferEnginge_BufferOffset &&
         Video_FrameBlendingTechnique == O->Video_FrameBlendingTechnique;
}

// Takes over the data of D; null for D turns this into an empty file source. The result is that of
// EndUpdate, so false usually means no new inspection data rather than a failed copy;
// FLastCopyDataFromFAILED tells whether the exclusive hold was refused.
bool TQMT_StreamingMediaDataObject::CopyDataFrom(TQMT_StreamingMediaDataObject* D, bool CopyAudio, bool CopyVideo,
                                                 bool GraphUpdate) {
  if (!Lock()) return false;
  // Together with the hold above this keeps the count over 0 for the whole copy, so a nested
  // BeginUpdate and EndUpdate pair cannot start an inspection of half-copied data.
  BeginUpdate();
  // When D is this object nothing is copied, but EndUpdate below may still run the check.
  if (D && D != this) {
    {
      TSharedHold hd(*D->FAccessCS);
      if (hd.Ok()) {
        TExclusiveHold h(*FAccessCS);
        FLastCopyDataFromFAILED = !h.Ok();
        if (h.Ok()) {
          // The fields are assigned directly, past the setters, so listeners do not hear of each
          // single one. The owning command is not copied: this description stays with its own.
          FCurrentlyAssigned_CommandGUID = D->FCurrentlyAssigned_CommandGUID;
          FSourceName_Description = D->FSourceName_Description;
          FLoadPos = D->FLoadPos, FLoadPosMS = D->FLoadPosMS, FUnLoadPos = D->FUnLoadPos;
          FUnLoadPosMS = D->FUnLoadPosMS, FStartPos = D->FStartPos, FStartPosMS = D->FStartPosMS;
          FEndPos = D->FEndPos, FEndPosMS = D->FEndPosMS, FStartOffsetTime = D->FStartOffsetTime;
          FStartOffsetTimeMS = D->FStartOffsetTimeMS, FPlayToPos = D->FPlayToPos, FPlayToPosMS = D->FPlayToPosMS;
          FPlayFromPos = D->FPlayFromPos, FPlayFromPosMS = D->FPlayFromPosMS;
          FPlaybackRate = D->FPlaybackRate;
          FVideoUseMediaFoundationEngine = D->FVideoUseMediaFoundationEngine;
          FMediaFoundation_VideoCaptureSettings = D->FMediaFoundation_VideoCaptureSettings;
          VideoMultibufferEngine_UseProjectSettings = D->VideoMultibufferEngine_UseProjectSettings;
          VideoMultibufferEnginge_ON = D->VideoMultibufferEnginge_ON;
          VideoMultibufferEnginge_BufferLengthTotal = D->VideoMultibufferEnginge_BufferLengthTotal;
          VideoMultibufferEnginge_BufferOffset = D->VideoMultibufferEnginge_BufferOffset;
          Video_FrameBlendingTechnique = D->Video_FrameBlendingTechnique;
          Video_3DStereoTechnique = D->Video_3DStereoTechnique;
          UseLiveClock = D->UseLiveClock;
          Loop_NumLoops = D->Loop_NumLoops, Loop_DurationOffset = D->Loop_DurationOffset;
          Loop_CrossfadeTime = D->Loop_CrossfadeTime, Start_TriggeredByCommand = D->Start_TriggeredByCommand;
          LiveStreamFadeInTime = D->LiveStreamFadeInTime, LiveStreamFadeOutTime = D->LiveStreamFadeOutTime;
          LiveStreamDelayTime = D->LiveStreamDelayTime, LiveStreamShowInDUDEVO = D->LiveStreamShowInDUDEVO;
          // The aspect ratio goes with the video part and the volumes and mixer factors with the
          // audio part; everything above is copied whatever the two flags say.
          if (CopyVideo) FAspectRatio = D->FAspectRatio;
          if (CopyAudio) {
            FAudioMasterVolumeFactor = D->FAudioMasterVolumeFactor;
            std::memcpy(FAudioMasterVolumeForWavePlayerNr, D->FAudioMasterVolumeForWavePlayerNr, 16);
            std::memcpy(&FAudioChannelMixer_Factors.Factor, &D->FAudioChannelMixer_Factors.Factor, 484);
          }
        }
        // The filter list and the informator are copied after the block above has released its
        // exclusive hold; the list methods take the lock for themselves.
        CopyFilterConfigurationFrom(D);
        FMediaInformator->CopyDataFrom(D->FMediaInformator.get(), CopyAudio, CopyVideo, GraphUpdate);
      }
    }
  } else if (!D) {
    TExclusiveHold h(*FAccessCS);
    if (h.Ok()) {
      // This clears name, type, index and filters. The positions are then set through StorePos,
      // which brings both of their forms to 0 without a notification.
      ResetData(true);
      FMediaInformator->SetSourceType(smstFileNameURL);
      FMediaInformator->SetSourceNameDirect(QString());
      FSourceName_Description.clear();
      StorePos(FLoadPos, FLoadPosMS, 0), StorePos(FUnLoadPos, FUnLoadPosMS, 0);
      StorePos(FStartPos, FStartPosMS, 0), StorePos(FEndPos, FEndPosMS, 0);
      StorePos(FStartOffsetTime, FStartOffsetTimeMS, 0), StorePos(FPlayFromPos, FPlayFromPosMS, 0);
      StorePos(FPlayToPos, FPlayToPosMS, 0);
      FPlaybackRate = 1.0;
      // With -1 for both streams the empty description plays neither sound nor picture.
      FMediaInformator->SetPreferred_AudioStreamIndex(-1);
      FMediaInformator->SetPreferred_VideoStreamIndex(-1);
      FVideoUseMediaFoundationEngine = false;
      FMediaFoundation_VideoCaptureSettings.uiDeviceIndex = -1;
      FMediaFoundation_VideoCaptureSettings.sSymbolicLink.clear();
      VideoMultibufferEngine_UseProjectSettings = true;
      FMediaInformator->SetLastResult(0);
    }
  }
  const bool result = EndUpdate(GraphUpdate);
  UnLock();
  return result;
}

// Forgets the filters used and preferred for the source; with ResetNames the source goes too. The
// additional video filter and the filter list are left alone.
void TQMT_StreamingMediaDataObject::ResetData(bool ResetNames) {
  TExclusiveHold h(*FAccessCS);
  if (!h.Ok() || !FMediaInformator) return;
  if (ResetNames) {
    // The name goes first, so SetSourceType finds none to check against the disk. If the type
    // changes, it calls back here with false, which skips this block, so the recursion ends there.
    SetSourceName(QString());
    SetSourceType(smstFileNameURL);
    SetSourceIndex(-1);
  }
  FMediaInformator->Reset_UsedFilters(true, true, true);
  FMediaInformator->Preferred_Source()->Reset();
  FMediaInformator->Preferred_Splitter()->Reset();
  FMediaInformator->Preferred_Codec_Video()->Reset();
  FMediaInformator->Preferred_Codec_Audio()->Reset();
}

// ---- identification and inspection ----

bool TQMT_StreamingMediaDataObject::CheckForChangedSourceIDString() {
  const QString n = SourceName();
  if (n.isEmpty()) return false;
  return FMediaInformator->SourceNameIdentStr() != FMediaInformator->CalcSourceIDString(n);
}

bool TQMT_StreamingMediaDataObject::SourceNameIdentStr_IsUpToDate() {
  const QString n = SourceName();
  if (n.isEmpty()) return false;
  return FMediaInformator->SourceNameIdentStr() == FMediaInformator->CalcSourceIDString(n);
}

// Also hands out the identification it calculated, so the caller need not calculate it again. Here
// an empty name counts as up to date, with an empty NewIdent, unlike in the form without a
// parameter.
bool TQMT_StreamingMediaDataObject::SourceNameIdentStr_IsUpToDate(QString& NewIdent) {
  const QString n = SourceName();
  if (n.isEmpty()) {
    NewIdent.clear();
    return true;
  }
  NewIdent = FMediaInformator->CalcSourceIDString(n);
  return FMediaInformator->SourceNameIdentStr() == NewIdent;
}

// Inspects the source if the informator asks for it or the identification has changed. True means
// that new data came in.
bool TQMT_StreamingMediaDataObject::CheckForUpdate() {
  bool result = false;
  {
    TExclusiveHold h(*FAccessCS);
    if (!h.Ok()) return false;
    if (!FMediaInformator->NeedsUpdateData() && !CheckForChangedSourceIDString()) return false;
    if (FMediaInformator->CheckUpdateData()) {
      const int32_t count = FMediaInformator->VideoStreamCount();
      const int32_t i = VideoSourceIndex();
      // The aspect ratio comes from the chosen stream, or from stream 0 when none is chosen or the
      // index is too high: index 3 with 2 streams reads stream 0.
      TQMT_MediaStreamInfos* v = FMediaInformator->VideoStreamInfos(i >= 0 && i < count ? i : 0);
      const double aspect = v->AspectRatio();
      // A stream that reports no usable ratio leaves the old one in place.
      if (aspect > 0) FAspectRatio = aspect;
      result = true;
    }
    // Cleared after a failed inspection as well, so the request is not repeated on every call; a
    // changed identification still starts another one.
    FMediaInformator->ClearNeedsUpdateData();
  }
  // The owning command is told only after the exclusive hold above has ended.
  if (result) Force_CheckForUpdate_OwningsCommandsStreamingMediaData();
  return result;
}

// Lets the owning command take over the new data and marks the project as changed, but only if the
// command reports a change. Without an owner, a command list or a project of the expected class,
// or while the program closes, it does nothing.
bool TQMT_StreamingMediaDataObject::Force_CheckForUpdate_OwningsCommandsStreamingMediaData() {
  TSharedHold h(*FAccessCS);
  if (!h.Ok() || ProgramClosing.load() || !FOwningCommand) return false;
  TCommandListmanager* store = FOwningCommand->ParentCommandListManager();
  if (!store) return false;
  // The owner of a command list is known only by its services interface, so the cast finds out
  // whether it is a project that can be marked.
  auto* project = dynamic_cast<TMehrSpurProjekt*>(&store->OwnerServices());
  if (!project) return false;
  if (!FOwningCommand->StreamingMediaData_Force_CheckForUpdate()) return false;
  project->SetFileDirty(true);
  return true;
}

// Built from the source on each call, not read from FSourceName_Description. A capture device is
// described by its filter, and ShortForm makes no difference to it.
QString TQMT_StreamingMediaDataObject::SourceName_Description(bool ShortForm) const {
  if (SourceType() == smstCaptureDevice) return FMediaInformator->Preferred_Source()->FilterNameDescr();
  return ShortForm ? ExtractFileNameEx(SourceName()) : SourceName();
}

// Sets both GUIDs. A later CopyDataFrom replaces only the assigned one, so the two can differ
// afterwards.
void TQMT_StreamingMediaDataObject::SetOwningCommand(TCustomCommand* Command, int32_t CommandGUID) {
  FOwningCommand = Command;
  FOwningCommand_CommandGUID = CommandGUID;
  FCurrentlyAssigned_CommandGUID = CommandGUID;
}

// ---- notification ----

void TQMT_StreamingMediaDataObject::NotifyDataChanged(bool AudioChanged, bool VideoChanged) {
  IQMT_MediaTypesHost& host = MediaTypesHost();
  if (host.MainWindowNotReady() || FIsInternalStreamingMediaObject || host.IsProjectLoading() || !FMediaInformator ||
      FMediaInformator->SourceName().isEmpty())
    return;
  if (AudioChanged && StreamAudio())
    if (IGMM_WaveMixer* mixer = host.WaveMixer()) {
      const int64_t p = mixer->MixPosition();
      // Both ends belong to the range. With a start of 0 and an end of 50000000 (5 s), a mixer at
      // 60000000 is left alone.
      if (p >= FStartPos && p <= FEndPos) {
        mixer->ForceStreamsUpdate();
        // A mixer that is meant to be paused gets a request for its buffer on top of the stream
        // update.
        if (mixer->Status_Wanted() == msPaused) mixer->RequestBufferUpdate();
      }
    }
  if (VideoChanged && StreamVideo())
    if (IGMM_VideoObjectsManager* video = host.VideoObjectsManager()) {
      // Video is tested against the transport's play position, not the mixer's.
      const int64_t p = host.TransportPlayPosition();
      if (p >= FStartPos && p <= FEndPos) video->CheckVideos();
    }
}

// ---- stream lines ----

namespace {
// Counts without a usual name, such as 5 or 7, give an empty text, so the line shows just the
// number of channels.
QString ChannelName(int32_t Channels) {
  switch (Channels) {
    case 0: return QStringLiteral("[?Null?]");
    case 1: return QStringLiteral("[Mono]");
    case 2: return QStringLiteral("[Stereo]");
    case 3: return QStringLiteral("[2.1]");
    case 4: return QStringLiteral("[Quad Surround]");
    case 6: return QStringLiteral("[5.1 Surround]");
    case 8: return QStringLiteral("[7.1 Surround]");
    default: return QString();
  }
}
}  // namespace

// Appends one line for each audio stream, numbered from 1, and leaves lines already in Items
// alone.
void TQMT_StreamingMediaDataObject::PopulateStringsWithAudioStreamInfos(QStringList& Items) {
  IQMT_MediaTypesHost& host = MediaTypesHost();
  const int32_t n = FMediaInformator->AudioStreamCount();
  for (int32_t i = 0; i < n; ++i) {
    TQMT_MediaStreamInfos* s = FMediaInformator->AudioStreamInfos(i);
    // The infos are checked before anything is read from them; the format pointers used below are
    // fetched afterwards.
    s->CheckStreamInfos();
    const TQMT_MediaInfoTypePointers& p = s->InfoPointers();
    QString line = QString::number(i + 1) + QStringLiteral(". ") + s->StreamDescription() + QLatin1Char(' ') +
                   host.MSToTimeStr(int64_t(s->DurationMS())) + QStringLiteral("  ") +
                   MediaSubtypeToName(s->StreamSubType(), false) + QStringLiteral("  ") +
                   FloatToStrFixed(float(s->AudioSampleRate() / 1000.0), true, 2, false) + QStringLiteral("kHz  ") +
                   QString::number(s->AudioChannelCount()) + QStringLiteral("channels") +
                   ChannelName(s->AudioChannelCount());
    int32_t bits = 0;
    // The bit depth comes from the first source that has one: the extensible format, then the
    // stream infos, then the plain wave format. With 0, 0 and 16 the line says 16; if all give 0,
    // the part is left out.
    if (p.FWaveFormatExtensible && p.FWaveFormatExtensible->Format.wBitsPerSample != 0)
      bits = p.FWaveFormatExtensible->Format.wBitsPerSample;
    else bits = s->AudioBitsPerSample();
    if (bits == 0 && p.FWaveFormatEx) bits = p.FWaveFormatEx->wBitsPerSample;
    if (bits > 0) line += (s->AudioIsFloat() ? QStringLiteral("  float") : QStringLiteral("  int")) + QString::number(bits);
    if (s->AudioBytesPerSecond() > 0)
      line += QStringLiteral("  @") + QString::number(s->AudioBytesPerSecond()) + QStringLiteral("bytes/s");
    Items.append(line);
  }
}

// The video counterpart, with the same numbering and the same check before reading.
void TQMT_StreamingMediaDataObject::PopulateStringsWithVideoStreamInfos(QStringList& Items) {
  IQMT_MediaTypesHost& host = MediaTypesHost();
  const int32_t n = FMediaInformator->VideoStreamCount();
  for (int32_t i = 0; i < n; ++i) {
    TQMT_MediaStreamInfos* s = FMediaInformator->VideoStreamInfos(i);
    s->CheckStreamInfos();
    const TRect r = s->VideoRect();
    // Right and Bottom serve as width and height, which fits a rectangle that starts at 0, 0.
    QString line = QString::number(i + 1) + QStringLiteral(". ") + s->StreamDescription() + QLatin1Char(' ') +
                   host.MSToTimeStr(int64_t(s->DurationMS())) + QStringLiteral("  ") +
                   FloatToStrFixed(float(s->FramerateFPS()), true, 2, false) + QStringLiteral("fps  (") +
                   QString::number(r.Right) + QLatin1Char('x') + QString::number(r.Bottom);
    // The bracket is still open here, so a known bit depth lands inside it, as in "(1920x1080,
    // 24bit)"; without a bitmap header only the size stands there.
    if (const TBITMAPINFOHEADER* b = s->InfoPointers().FbmiHeader)
      line += QStringLiteral(", ") + QString::number(b->biBitCount) + QStringLiteral("bit");
    line += QStringLiteral(")  ") + MediaSubtypeToName(s->StreamSubType(), false);
    Items.append(line);
  }
}
