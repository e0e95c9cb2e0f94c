// The project-file keys ("SMOD_") and the snapshot block of a media source description.

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Locks.h"

#include <algorithm>
#include <cstring>

namespace {
QString K(const char* Key) { return QLatin1String(Key); }

// The snapshot keeps 32 bits; a longer length would come back as another number.
int64_t Clamp31(int64_t V) { return std::clamp<int64_t>(V, 0, 2147483647); }
}  // namespace

// Writes the settings as named keys of section S under a shared hold, so other readers can go on
// meanwhile. Each key has its counterpart in LoadData, and a renamed key would lose the setting in
// stored projects. Load and unload positions and the buffer offset are not among the keys; only
// the snapshot carries them.
void TQMT_StreamingMediaDataObject::WriteData(TSectionItemDatei& F, const QString& S) {
  TSharedHold h(*FAccessCS);
  if (!h.Ok()) return;
  const QString name = SourceName();
  // A description without a source leaves no keys at all. A capture device is written even without
  // a name, since its type alone marks it as a source.
  if (name.isEmpty() && SourceType() != smstCaptureDevice) return;
  F.WriteString(S, K("SMOD_SourceFile"), name);
  F.WriteString(S, K("SMOD_SourceIDString"), FMediaInformator->SourceNameIdentStr());
  F.WriteInteger(S, K("SMOD_SourceType"), SourceType());
  F.WriteInteger(S, K("SMOD_SourceIndex"), SourceIndex());
  F.WriteInteger(S, K("SMOD_StartPosMS"), FStartPosMS);
  F.WriteInteger(S, K("SMOD_StartOffsetTimeMS"), FStartOffsetTimeMS);
  F.WriteInteger(S, K("SMOD_PlayToPosMS"), FPlayToPosMS);
  F.WriteInteger(S, K("SMOD_PlayFromPosMS"), FPlayFromPosMS);
  F.WriteFloat(S, K("SMOD_PlaybackRate"), FPlaybackRate);
  F.WriteFloat(S, K("SMOD_VideoAspectRatio"), FAspectRatio);
  F.WriteFloat(S, K("SMOD_AudioMasterVolumeFactor"), FAudioMasterVolumeFactor);
  // The player number is part of the key, from 0 to 3, and LoadData builds the same four names.
  for (int i = 0; i < 4; ++i)
    F.WriteFloat(S, K("SMOD_AudioMasterVolumeForWavePlayerNr_") + QString::number(i),
                 double(FAudioMasterVolumeForWavePlayerNr[i]));
  // The whole mixer matrix goes into one string; LoadData still knows the older form with one key
  // per factor.
  F.WriteString(S, K("SMOD_AudioChannelMixer_Factors"), FAudioChannelMixer_Factors.AsString());
  // The key says global where the field says project. Both sides use this spelling, so it has to
  // stay as it is.
  F.WriteBoolean(S, K("SMOD_VMBE_UseGlobalSettings"), VideoMultibufferEngine_UseProjectSettings);
  F.WriteBoolean(S, K("SMOD_VMBE_ON"), VideoMultibufferEnginge_ON);
  F.WriteInteger(S, K("SMOD_VMBE_BufferLengthTotal"), VideoMultibufferEnginge_BufferLengthTotal);
  F.WriteInteger(S, K("SMOD_VMBE_FrameBlendingTechnique"), Video_FrameBlendingTechnique);
  F.WriteInteger(S, K("SMOD_Video_3DStereoTechnique"), Video_3DStereoTechnique);
  F.WriteBoolean(S, K("SMOD_UseOwnClock"), UseLiveClock);
  F.WriteInteger(S, K("SMOD_Loop_DurationOffset"), Loop_DurationOffset);
  F.WriteInteger(S, K("SMOD_Loop_CrossfadeTime"), Loop_CrossfadeTime);
  // From here to LiveStreamShowInDUDEVO the keys carry no "SMOD_" prefix. In a section shared with
  // other data these names must not be used for anything else.
  F.WriteBoolean(S, K("Start_TriggeredByCommand"), Start_TriggeredByCommand);
  F.WriteInteger(S, K("Loop_NumLoops"), Loop_NumLoops);
  F.WriteInteger(S, K("LiveStreamFadeInTime"), LiveStreamFadeInTime);
  F.WriteInteger(S, K("LiveStreamFadeOutTime"), LiveStreamFadeOutTime);
  F.WriteInteger(S, K("LiveStreamDelayTime"), LiveStreamDelayTime);
  F.WriteBoolean(S, K("LiveStreamShowInDUDEVO"), LiveStreamShowInDUDEVO);
  FMediaInformator->WriteData(F, S);
  // The count precedes the entries because the loader sizes its list from it and then lets each
  // entry read its own keys by index.
  F.WriteInteger(S, K("SMOD_NumFilterConfigs"), int64_t(FFilterConfiguration.size()));
  for (size_t i = 0; i < FFilterConfiguration.size(); ++i) FFilterConfiguration[i]->WriteData(F, S, int32_t(i));
  const TMediaFoundationDevicesPropertiesStored& mf = FMediaFoundation_VideoCaptureSettings;
  F.WriteBoolean(S, K("SMOD_VideoUseMediaFoundationEngine"), FVideoUseMediaFoundationEngine);
  F.WriteInteger(S, K("SMOD_MF_VideoCaptureDev_DeviceIndex"), mf.uiDeviceIndex);
  F.WriteString(S, K("SMOD_MF_VideoCaptureDev_SymbolicLink"), mf.sSymbolicLink);
  F.WriteInteger(S, K("SMOD_MF_VideoCaptureDev_StreamConfig_ArrayIndex"), mf.StreamConfig.ArrayIndex);
  F.WriteInteger(S, K("SMOD_MF_VideoCaptureDev_StreamConfig_StreamIndex"), mf.StreamConfig.StreamIndex);
  F.WriteInteger(S, K("SMOD_MF_VideoCaptureDev_StreamConfig_MediaTypeIndex"), mf.StreamConfig.MediaTypeIndex);
  F.WriteString(S, K("SMOD_MF_VideoCaptureDev_StreamConfig_Description"), mf.StreamConfig.Description);
}

// Reads what WriteData wrote, under the exclusive hold. Most keys take the object's present value
// as default, so a key that is absent from an older project leaves that setting alone. The updates
// are bracketed by BeginUpdate and EndUpdate, and both are reached whether or not the section
// names a source.
void TQMT_StreamingMediaDataObject::LoadData(TSectionItemDatei& F, const QString& S, bool AllowSearching) {
  TExclusiveHold h(*FAccessCS);
  if (!h.Ok()) return;
  BeginUpdate();
  const QString s = F.ReadString(S, K("SMOD_SourceFile"), QString());
  // Read before the test for a source, so the index is taken over even from a section that has
  // neither name nor type.
  SetSourceIndex(int32_t(F.ReadInteger(S, K("SMOD_SourceIndex"), SourceIndex())));
  const int64_t t = F.ReadInteger(S, K("SMOD_SourceType"), SourceType());
  // An empty name with type 0 means there is no source, and the remaining settings stay untouched.
  // Because the type defaults to the present one, an object that is already a capture device gets
  // through even when the key is absent.
  if (!s.isEmpty() || t != 0) {
    // The caller's choice holds for this load only; it is set back to true once the source name
    // has been assigned at the end.
    FMediaInformator->SetAllowSearchSourceNameNextTime(AllowSearching);
    // The name and its identification string are put in place directly at the start. The regular
    // SetSourceName follows only after everything else has been read.
    FMediaInformator->SetSourceNameDirect(s);
    FMediaInformator->SetSourceNameIdentStrDirect(F.ReadString(S, K("SMOD_SourceIDString"), QString()));
    // Only a stored 1 means a capture device. Any other number falls back to file or URL, so an
    // unknown type cannot enter the object.
    SetSourceType(t == 1 ? smstCaptureDevice : smstFileNameURL);
    SetSourceIndex(int32_t(F.ReadInteger(S, K("SMOD_SourceIndex"), SourceIndex())));
    SetStartPosMS(F.ReadInteger(S, K("SMOD_StartPosMS"), FStartPosMS));
    SetStartOffsetTimeMS(F.ReadInteger(S, K("SMOD_StartOffsetTimeMS"), FStartOffsetTimeMS));
    SetPlayToPosMS(F.ReadInteger(S, K("SMOD_PlayToPosMS"), FPlayToPosMS));
    SetPlayFromPosMS(F.ReadInteger(S, K("SMOD_PlayFromPosMS"), FPlayFromPosMS));
    SetPlaybackRate(F.ReadFloat(S, K("SMOD_PlaybackRate"), FPlaybackRate));
    SetVideoAspectRatio(F.ReadFloat(S, K("SMOD_VideoAspectRatio"), FAspectRatio));
    FAudioMasterVolumeFactor = F.ReadFloat(S, K("SMOD_AudioMasterVolumeFactor"), FAudioMasterVolumeFactor);
    for (int i = 0; i < 4; ++i)
      FAudioMasterVolumeForWavePlayerNr[i] =
          float(F.ReadFloat(S, K("SMOD_AudioMasterVolumeForWavePlayerNr_") + QString::number(i),
                            double(FAudioMasterVolumeForWavePlayerNr[i])));
    // Older projects hold each factor under its own key, such as
    // "SMOD_AudioChannelMixer_Factor_0_1" for input 0 and output 1. The counts come from the file
    // and are limited to 11, because they index an 11 x 11 matrix.
    if (F.Version_Merker < 5.15) {
      const int64_t ni = std::clamp<int64_t>(
          F.ReadInteger(S, K("SMOD_AudioChannelMixer_InputCount"), FAudioChannelMixer_NumInputs), 0, 11);
      const int64_t no = std::clamp<int64_t>(
          F.ReadInteger(S, K("SMOD_AudioChannelMixer_OutputCount"), FAudioChannelMixer_Numoutputs), 0, 11);
      for (int64_t i = 0; i < ni; ++i)
        for (int64_t o = 0; o < no; ++o) {
          float& f = FAudioChannelMixer_Factors.Factor[i][o];
          f = float(F.ReadFloat(
              S, K("SMOD_AudioChannelMixer_Factor_") + QString::number(i) + QLatin1Char('_') + QString::number(o),
              double(f)));
        }
    }
    // Has to follow the old keys: its default is the matrix as it now stands, so the factors just
    // read from an old project survive when the single string is absent.
    FAudioChannelMixer_Factors.FromString(
        F.ReadString(S, K("SMOD_AudioChannelMixer_Factors"), FAudioChannelMixer_Factors.AsString()));
    VideoMultibufferEngine_UseProjectSettings =
        F.ReadBoolean(S, K("SMOD_VMBE_UseGlobalSettings"), VideoMultibufferEngine_UseProjectSettings);
    VideoMultibufferEnginge_ON = F.ReadBoolean(S, K("SMOD_VMBE_ON"), VideoMultibufferEnginge_ON);
    // Limited here, on the way in, because the snapshot later stores this length in 32 bits.
    VideoMultibufferEnginge_BufferLengthTotal =
        Clamp31(F.ReadInteger(S, K("SMOD_VMBE_BufferLengthTotal"), VideoMultibufferEnginge_BufferLengthTotal));
    // A number from the file is forced into the enum's range before the cast. This relies on
    // fbtLinearBlend being the lowest value and fbtNoBlend the highest; the same holds for s3DMono
    // and s3DTopBottom below. A new value outside these ends would be changed on loading.
    Video_FrameBlendingTechnique = TQMT_FrameBlendingTechnique(std::clamp<int64_t>(
        F.ReadInteger(S, K("SMOD_VMBE_FrameBlendingTechnique"), Video_FrameBlendingTechnique), fbtLinearBlend,
        fbtNoBlend));
    Video_3DStereoTechnique = TQMT_3DStereoTechnique(std::clamp<int64_t>(
        F.ReadInteger(S, K("SMOD_Video_3DStereoTechnique"), Video_3DStereoTechnique), s3DMono, s3DTopBottom));
    UseLiveClock = F.ReadBoolean(S, K("SMOD_UseOwnClock"), UseLiveClock);
    Loop_DurationOffset = F.ReadInteger(S, K("SMOD_Loop_DurationOffset"), Loop_DurationOffset);
    Loop_CrossfadeTime = F.ReadInteger(S, K("SMOD_Loop_CrossfadeTime"), Loop_CrossfadeTime);
    Start_TriggeredByCommand = F.ReadBoolean(S, K("Start_TriggeredByCommand"), Start_TriggeredByCommand);
    Loop_NumLoops = int32_t(F.ReadInteger(S, K("Loop_NumLoops"), Loop_NumLoops));
    LiveStreamFadeInTime = F.ReadInteger(S, K("LiveStreamFadeInTime"), LiveStreamFadeInTime);
    LiveStreamFadeOutTime = F.ReadInteger(S, K("LiveStreamFadeOutTime"), LiveStreamFadeOutTime);
    LiveStreamDelayTime = F.ReadInteger(S, K("LiveStreamDelayTime"), LiveStreamDelayTime);
    LiveStreamShowInDUDEVO = F.ReadBoolean(S, K("LiveStreamShowInDUDEVO"), LiveStreamShowInDUDEVO);
    FMediaInformator->LoadData(F, S);
    // Projects before 4.401 keep the source and splitter under key prefixes of their own. They are
    // read after the informator's regular LoadData, so that what they supply is applied last.
    if (F.Version_Merker < 4.401) {
      FMediaInformator->Preferred_Source()->LoadData(F, S, K("SMOD_CaptureDevice"), true);
      FMediaInformator->Preferred_Splitter()->LoadData(F, S, K("SMOD_Crossbar"), true);
    }
    // The count comes from the file, so it is limited to 4096 before the list is sized; a damaged
    // number can neither be negative nor ask for an enormous list. The loop below goes by the
    // list's real size.
    SetFilterConfigurationCount(int32_t(std::clamp<int64_t>(
        F.ReadInteger(S, K("SMOD_NumFilterConfigs"), int64_t(FFilterConfiguration.size())), 0, 4096)));
    for (size_t i = 0; i < FFilterConfiguration.size(); ++i) FFilterConfiguration[i]->LoadData(F, S, int32_t(i));
    FVideoUseMediaFoundationEngine =
        F.ReadBoolean(S, K("SMOD_VideoUseMediaFoundationEngine"), FVideoUseMediaFoundationEngine);
    TMediaFoundationDevicesPropertiesStored& mf = FMediaFoundation_VideoCaptureSettings;
    // Unlike most settings above, these default to -1 and empty strings, not to the present
    // values. A project without the keys therefore clears a device chosen earlier.
    mf.uiDeviceIndex = int32_t(F.ReadInteger(S, K("SMOD_MF_VideoCaptureDev_DeviceIndex"), -1));
    mf.sSymbolicLink = F.ReadString(S, K("SMOD_MF_VideoCaptureDev_SymbolicLink"), QString());
    mf.StreamConfig.ArrayIndex = int32_t(F.ReadInteger(S, K("SMOD_MF_VideoCaptureDev_StreamConfig_ArrayIndex"), -1));
    mf.StreamConfig.StreamIndex =
        int32_t(F.ReadInteger(S, K("SMOD_MF_VideoCaptureDev_StreamConfig_StreamIndex"), -1));
    mf.StreamConfig.MediaTypeIndex =
        int32_t(F.ReadInteger(S, K("SMOD_MF_VideoCaptureDev_StreamConfig_MediaTypeIndex"), -1));
    mf.StreamConfig.Description = F.ReadString(S, K("SMOD_MF_VideoCaptureDev_StreamConfig_Description"), QString());
    // Comes after the settings, the informator's data and the filter configurations, so whatever
    // the new name sets off finds them loaded. It must also stay ahead of the next line, which
    // ends the caller's search setting.
    SetSourceName(s);
    FMediaInformator->SetAllowSearchSourceNameNextTime(true);
  }
  EndUpdate(true);
}

// Writes the snapshot as a bare sequence without names or a version mark. BinaryReadData has to
// read the same types in the same order; a field added, removed or moved on one side shifts
// everything behind it. Unlike WriteData it also writes when there is no source.
void TQMT_StreamingMediaDataObject::BinaryWriteData(TQMTFileStream& D) {
  TSharedHold h(*FAccessCS);
  if (!h.Ok()) return;
  D.WriteInteger(SourceType());
  D.WriteInteger(SourceIndex());
  // The snapshot stores these positions from the fields without the MS suffix, while the project
  // keys use the ones in milliseconds. The two formats therefore cannot share numbers.
  D.WriteInt64(FLoadPos);
  D.WriteInt64(FUnLoadPos);
  D.WriteInt64(FStartPos);
  D.WriteInt64(FStartOffsetTime);
  D.WriteInt64(FPlayToPos);
  D.WriteInt64(FPlayFromPos);
  D.WriteFloat(FPlaybackRate);
  D.WriteFloat(FAudioMasterVolumeFactor);
  // The four volumes are floats in the object but go out through WriteFloat as doubles; the reader
  // narrows them again, which gives back the same float.
  for (float v : FAudioMasterVolumeForWavePlayerNr) D.WriteFloat(double(v));
  // The matrix goes out as raw memory: 11 x 11 floats of 4 bytes are 484 bytes. Changing its
  // dimensions or element type means changing this number here and in the reader.
  D.WriteBuffer(&FAudioChannelMixer_Factors.Factor, 484);
  D.WriteFloat(FAspectRatio);
  D.WriteBoolean(VideoMultibufferEngine_UseProjectSettings);
  D.WriteBoolean(VideoMultibufferEnginge_ON);
  // Keeps the low 32 bits. The casts go through unsigned types so that the cut is a plain bit
  // operation.
  D.WriteInteger(int32_t(uint32_t(uint64_t(VideoMultibufferEnginge_BufferLengthTotal))));
  D.WriteInteger(int32_t(uint32_t(uint64_t(VideoMultibufferEnginge_BufferOffset))));
  D.WriteInteger(Video_FrameBlendingTechnique);
  D.WriteInteger(Video_3DStereoTechnique);
  D.WriteBoolean(UseLiveClock);
  D.WriteInteger(Loop_NumLoops);
  D.WriteInt64(Loop_DurationOffset);
  D.WriteInt64(Loop_CrossfadeTime);
  D.WriteBoolean(Start_TriggeredByCommand);
  D.WriteInt64(LiveStreamFadeInTime);
  D.WriteInt64(LiveStreamFadeOutTime);
  D.WriteInt64(LiveStreamDelayTime);
  D.WriteBoolean(LiveStreamShowInDUDEVO);
  // The count must stand directly before the entries, as the reader sizes its list from it and
  // each entry then reads its own part of the stream.
  D.WriteInteger(int32_t(FFilterConfiguration.size()));
  for (const auto& c : FFilterConfiguration) c->BinaryWriteData(D);
  const TMediaFoundationDevicesPropertiesStored& mf = FMediaFoundation_VideoCaptureSettings;
  D.WriteBoolean(FVideoUseMediaFoundationEngine);
  D.WriteInteger(mf.uiDeviceIndex);
  D.WriteString(mf.sSymbolicLink);
  D.WriteInteger(mf.StreamConfig.ArrayIndex);
  D.WriteInteger(mf.StreamConfig.StreamIndex);
  D.WriteInteger(mf.StreamConfig.MediaTypeIndex);
  D.WriteString(mf.StreamConfig.Description);
  // The name comes late, behind the capture settings and directly ahead of the informator's own
  // block, and is read back in that place.
  D.WriteString(SourceName());
  FMediaInformator->BinaryWriteData(D);
}

// Restores a snapshot in the order of BinaryWriteData, under the exclusive hold. There are no
// defaults as in LoadData: every field up to the filter count is overwritten with what the stream
// delivers.
void TQMT_StreamingMediaDataObject::BinaryReadData(TQMTFileStream& D, bool AllowSearching) {
  TExclusiveHold h(*FAccessCS);
  if (!h.Ok()) return;
  BeginUpdate();
  FMediaInformator->SetAllowSearchSourceNameNextTime(AllowSearching);
  const int32_t type = D.ReadInteger();
  // Anything other than the capture device type becomes file or URL, so a stray number is not cast
  // into the enum.
  SetSourceType(type == smstCaptureDevice ? smstCaptureDevice : smstFileNameURL);
  SetSourceIndex(D.ReadInteger());
  SetLoadPos(D.ReadInt64());
  SetUnLoadPos(D.ReadInt64());
  SetStartPos(D.ReadInt64());
  SetStartOffsetTime(D.ReadInt64());
  SetPlayToPos(D.ReadInt64());
  SetPlayFromPos(D.ReadInt64());
  SetPlaybackRate(D.ReadFloat());
  FAudioMasterVolumeFactor = D.ReadFloat();
  for (float& v : FAudioMasterVolumeForWavePlayerNr) v = float(D.ReadFloat());
  // Reads into a copy, because a short read may already have filled part of the buffer. Only a
  // full 484 bytes replace the matrix; otherwise the present factors stay whole.
  TQMT_AudioChannelMixerFactors m = FAudioChannelMixer_Factors;
  if (D.ReadBuffer(&m.Factor, 484) == 484) FAudioChannelMixer_Factors = m;
  SetVideoAspectRatio(D.ReadFloat());
  VideoMultibufferEngine_UseProjectSettings = D.ReadBoolean();
  VideoMultibufferEnginge_ON = D.ReadBoolean();
  VideoMultibufferEnginge_BufferLengthTotal = D.ReadInteger();
  VideoMultibufferEnginge_BufferOffset = D.ReadInteger();
  // Clamped for the same reason as in LoadData: the number is cast to an enum and must lie between
  // its first and last value.
  Video_FrameBlendingTechnique = TQMT_FrameBlendingTechnique(std::clamp(D.ReadInteger(), int32_t(fbtLinearBlend), int32_t(fbtNoBlend)));
  Video_3DStereoTechnique = TQMT_3DStereoTechnique(std::clamp(D.ReadInteger(), int32_t(s3DMono), int32_t(s3DTopBottom)));
  UseLiveClock = D.ReadBoolean();
  Loop_NumLoops = D.ReadInteger();
  Loop_DurationOffset = D.ReadInt64();
  Loop_CrossfadeTime = D.ReadInt64();
  Start_TriggeredByCommand = D.ReadBoolean();
  LiveStreamFadeInTime = D.ReadInt64();
  LiveStreamFadeOutTime = D.ReadInt64();
  LiveStreamDelayTime = D.ReadInt64();
  LiveStreamShowInDUDEVO = D.ReadBoolean();
  int32_t n = 0;
  // If the count is refused, the position of everything behind it is unknown. The filter list,
  // capture settings, source name and informator block are then left as they were, while the
  // fields read above keep their new values.
  if (MediaTypes_ReadCount(D, 4, n, "filter configuration")) {
    SetFilterConfigurationCount(n);
    // Sizing the list first matters: the loop runs over the list itself and so consumes exactly as
    // many entries from the stream as were announced.
    for (const auto& c : FFilterConfiguration) c->BinaryReadData(D);
    TMediaFoundationDevicesPropertiesStored& mf = FMediaFoundation_VideoCaptureSettings;
    FVideoUseMediaFoundationEngine = D.ReadBoolean();
    mf.uiDeviceIndex = D.ReadInteger();
    mf.sSymbolicLink = D.ReadString();
    mf.StreamConfig.ArrayIndex = D.ReadInteger();
    mf.StreamConfig.StreamIndex = D.ReadInteger();
    mf.StreamConfig.MediaTypeIndex = D.ReadInteger();
    mf.StreamConfig.Description = D.ReadString();
    // The name is set directly and before the informator reads its own block, which follows it in
    // the stream. LoadData, in contrast, ends with the regular SetSourceName.
    FMediaInformator->SetSourceNameDirect(D.ReadString());
    FMediaInformator->BinaryReadData(D);
  }
  // Stands outside the count check, so searching is allowed again and the update is closed even
  // after a refused count.
  FMediaInformator->SetAllowSearchSourceNameNextTime(true);
  EndUpdate(false);
}
