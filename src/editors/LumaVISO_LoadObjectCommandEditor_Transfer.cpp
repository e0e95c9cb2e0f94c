// The load-object editor's transfer: the edit copy and the controls against one command, group
// by group; each change names itself (the undo step's name) before its setter runs.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_Text.h"
#include "media/QMT_DSFilterConfiguration_FileSource_Frame.h"
#include "media/QMT_DSFilterConfiguration_Frame.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>
#include <cstring>

// Carries edits from the load-object form into one command, a group of settings at a time.
// ReadMediaCopyValues snapshots the media part of the edit copy, and SaveToCommand compares that
// snapshot, the edit copy and the controls with the command. A group is considered when its box
// makes IsCommandAffected agree, and a value is written when it differs, after its change has been
// announced. Local flags collect what the writes require, and the finish section turns them into
// one Reload, a refresh of the form and a vertex check. Values parsed for the edited command stay
// on the form and are reused when other commands are saved.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ReadMediaCopyValues() {
  TQMT_StreamingMediaDataObject* m = New_StreamingMediaData.get();
  if (m == nullptr) return;
  TMediaCopyValues& v = MediaCopyValues;
  v.VideoIndex = m->VideoSourceIndex();
  v.AudioIndex = m->AudioSourceIndex();
  v.Video = v.VideoIndex >= 0;
  v.Audio = v.AudioIndex >= 0;
  v.Type = m->SourceType();
  v.Name = m->SourceName();
  v.SourceIndex = m->SourceIndex();
}

namespace {

// The motion-blur and depth-buffer formats of a render-target slot, from the edit copy, each
// when its group reaches the command.
template <class TAnnounce>
void TransferRendertargetExtraFormats(const TLumaVISOObjectLoadObject_ImageSlot& Copy,
                                      TLumaVISOObjectLoadObject_ImageSlot& Slot, int32_t Index, bool MotionBlur,
                                      bool Depth, TAnnounce& Announce) {
  // Comparing before announcing keeps an unchanged format from producing an undo step. The slot is
  // written last, so the announcement happens while the command still holds its old format. The
  // same order repeats in the groups of SaveToCommand.
  if (MotionBlur && Copy.RenderTarget_MotionBlurTextureFormat != Slot.RenderTarget_MotionBlurTextureFormat) {
    Announce(QStringLiteral("Rendertarget[%1].MotionBlurFormat[..]").arg(Index));
    Slot.RenderTarget_MotionBlurTextureFormat = Copy.RenderTarget_MotionBlurTextureFormat;
  }
  // Depth is tested separately from MotionBlur because each has its own box in the form, so one
  // format can reach a command while the other stays as it is.
  if (Depth && Copy.RenderTarget_DepthBufferFormat != Slot.RenderTarget_DepthBufferFormat) {
    Announce(QStringLiteral("Rendertarget[%1].DepthbufferFormat[..]").arg(Index));
    Slot.RenderTarget_DepthBufferFormat = Copy.RenderTarget_DepthBufferFormat;
  }
}

// The integer in an edit the user is not typing in, or nothing.
std::optional<int32_t> UnfocusedInt(const TMouseUpDownEdit* E) {
  // An empty or half-typed text such as "12a" leaves ok false and gives no value, and so does a
  // valid number while the edit has the focus. Callers supply their fallback with value_or, so "no
  // value" ends up as "no change" instead of a written 0.
  bool ok = false;
  const int32_t v = E->text().trimmed().toInt(&ok);
  if (!ok || E->hasFocus()) return std::nullopt;
  return v;
}

// A missing box counts as unticked, so callers may pass a pointer that is null.
bool Ticked(const QCheckBox* B) { return B != nullptr && B->isChecked(); }
// Builds the number text for announcements. The value is narrowed to float first, so the text
// shows float precision even where the caller holds a double.
QString Value(double V) { return FloatToStrFixed(float(V), true, 7, false); }
// The usual tolerance of two ratios.
bool SameRatio(double A, double B) {
  // The tolerance is relative to the smaller ratio but does not drop below 1e-4. For 1.7778 and
  // 1.77777 the difference is 0.00003 and the limit about 0.000178, so they are the same. For 0.5
  // and 0.5004 the limit is the floor of 0.0001 and the difference 0.0004, so they differ. This
  // keeps a ratio that was merely rounded for display from counting as an edit.
  return std::fabs(A - B) <= std::max(1e-4, 1e-4 * std::min(std::fabs(A), std::fabs(B)));
}
// A number with '.' as decimal separator; empty for a text that is no number.
std::optional<double> ReadNumber(const QString& Text) {
  bool ok = false;
  const double v = Text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Closes the media update bracket on every way out, an exception included.
class TMediaUpdateBracket {
 public:
  // A null object is allowed: nothing is opened then, and Close later returns false.
  explicit TMediaUpdateBracket(TQMT_StreamingMediaDataObject* M) : FMedia(M) {
    if (FMedia != nullptr) FMedia->BeginUpdate();
  }
  // After an explicit Close the pointer is null, so this second call does nothing. It does the
  // work when the scope is left before Close was reached.
  ~TMediaUpdateBracket() { Close(); }
  // Ends the update at most once and passes on what EndUpdate returned. Setting the pointer to
  // null is what makes a repeated call harmless; without it the destructor would end the same
  // update a second time.
  bool Close() {
    if (FMedia == nullptr) return false;
    const bool r = FMedia->EndUpdate(false);
    FMedia = nullptr;
    return r;
  }
  // A copy would hold the same pointer, and both destructors would then end one BeginUpdate, so
  // copying is ruled out.
  TMediaUpdateBracket(const TMediaUpdateBracket&) = delete;
  TMediaUpdateBracket& operator=(const TMediaUpdateBracket&) = delete;

 private:
  TQMT_StreamingMediaDataObject* FMedia;
};

}  // namespace

// Writes the edits into one command. The base class goes first, then the groups run from top to
// bottom, and several of them depend on that order: later groups read what earlier ones have just
// written, and the reload flags are partly cleared after the media section. An ACommand of another
// type, or a form without an edited command, gets the base class part and nothing else.
void TLumaVISOObjectLoadObjectCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  // Remembered before the base call, because that call may set the same flag. Without this value a
  // change made by the base class could not be told from one that was already recorded earlier.
  const bool baseBefore = FSomeParameterChanged;
  TCustomCommandEditor::SaveToCommand(ACommand);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  auto* c = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(ACommand);
  if (f == nullptr || c == nullptr) return;
  TLumaVISOObjectLoadObjectCommand* edited = f->EditedCommand();
  if (edited == nullptr) return;
  const TCustomCommandClass cls = TLumaVISOObjectLoadObjectCommand::StaticClass();
  // The typed texts are parsed when the edited command itself is saved and are kept on the form. A
  // different command uses what the last such run left there, so the edited command has to come
  // first if the others are to receive the current texts. The finish section refreshes the
  // snapshot after writing, again for the edited command alone.
  if (c == edited) {
    f->ReadMediaCopyValues();
    // A text that is no number stays an empty optional. The ratio groups below then fall back to
    // the value of the command being saved, so each command keeps its own ratio.
    f->PassWorldAspectRatio = ReadNumber(f->MouseUpDownEdit_ImageWorldAspectRatio->text());
    f->PassUserAspectRatio = ReadNumber(f->MouseUpDownEdit_UserImageAspectRatio->text());
    // A text that is no integer keeps the stored size.
    f->PassMaxImageWidth = UnfocusedInt(f->MouseUpDownEdit_MaxImageWidth);
    f->PassMaxImageHeight = UnfocusedInt(f->MouseUpDownEdit_MaxImageHeight);
  }
  // This is a reference, not a copy. When the finish section calls ReadMediaCopyValues again, mv
  // shows the refreshed values, and the check of mv.Type near the end reads those.
  const TForm_LumaVISOObjectLoadObjectCommandEditor::TMediaCopyValues& mv = f->MediaCopyValues;
  // True only if the flag went from clear to set during the base call. If it was already set on
  // entry, this stays false even when the base class changed something.
  const bool baseChanged = FSomeParameterChanged && !baseBefore;
  bool changed = false;
  // These flags are local to one command. mediaChanged opens the codec section, filtersChanged
  // allows preferred filters to be copied, objectReload and mediaReload feed the second argument
  // of Reload, and streamInfoChanged refreshes the source controls at the end.
  bool mediaChanged = false, objectReload = false, mediaReload = false, filtersChanged = false,
       streamInfoChanged = false, codecsChosen = false;
  // -1 means that no size change has asked for a vertex check. The groups that change the size or
  // kind of slot 0 store the count here before they write, and the last section runs for values
  // from 0 upwards.
  int32_t vertexesBefore = -1;
  // Asks whether a group applies to this command. The tick of the group's box is one input beside
  // the command and the class, so an unticked box does not by itself mean that the group is
  // skipped.
  auto affected = [&](const QCheckBox* Box) { return IsCommandAffected(c, Ticked(Box), cls); };
  // Must be called before the write it describes, since the undo step takes its name from this
  // text. It also sets changed, which means that a write without an announcement would not trigger
  // the reload at the end.
  auto announce = [&](const QString& Text) {
    SomeParameterChanged_Check(c, Text);
    changed = true;
  };

  // ---- basics ----
  if (affected(f->CheckBox_Selected_Comment_Color)) {
    bool ok = false;
    // The first character is dropped and the rest is read as hexadecimal: "#FF8000" becomes
    // "FF8000", which is 16744448. A text that does not parse leaves ok false, and the stored
    // colour stays.
    const uint32_t color = f->Edit_CommentColor->text().mid(1).toUInt(&ok, 16);
    if (ok && color != c->CommentColor()) {
      announce(QStringLiteral("CommentColor[..]"));
      c->SetCommentColor(color);
    }
  }
  if (affected(f->CheckBox_Selected_HeadsToLoadList) && f->New_HeadsToLoadList != c->GetLoadOnHeadsString()) {
    announce(QStringLiteral("LoadOnHeads[") + f->New_HeadsToLoadList + QStringLiteral("]"));
    c->SetLoadOnHeadsString(f->New_HeadsToLoadList);
    // The copy takes back the string the command returns after the setter. The next command saved
    // is therefore compared with that form of the list, not with the text as it was entered.
    f->New_HeadsToLoadList = c->GetLoadOnHeadsString();
  }
  // The position is turned into a time text for the announcement only; the comparison and the
  // setter work on the raw value.
  if (affected(f->CheckBox_Selected_PreloadTime) && f->New_PreloadTime != c->GetPreloadTime()) {
    announce(QStringLiteral("Preload[") + f->PositionToTimeStr(f->New_PreloadTime) + QStringLiteral("]"));
    c->SetPreloadTime(f->New_PreloadTime);
  }
  // The stored value doubles as the item index of the combo box, which is how the announcement
  // finds its readable text.
  if (affected(f->CheckBox_Selected_MultiheadVisibility) && f->New_MultiheadVisibility != c->FMultiheadVisibility) {
    announce(QStringLiteral("MultiheadVisibility[") + f->ComboBox_MultiheadVisibility->itemText(f->New_MultiheadVisibility) +
             QStringLiteral("]"));
    c->FMultiheadVisibility = f->New_MultiheadVisibility;
  }

  // ---- media source, inside its update bracket ----
  TQMT_StreamingMediaDataObject* media = c->StreamingMediaDataObject();
  TQMT_StreamingMediaDataObject* mine = f->New_StreamingMediaData.get();
  // Stays false when either media object is missing, so the check after this section cannot cancel
  // a reload in that case.
  bool bracketReported = false;
  if (media != nullptr && mine != nullptr) {
    // From here on, the writes to the media object lie between BeginUpdate and EndUpdate. If a
    // setter throws, the destructor still ends the update, so the object is not left in its
    // updating state.
    TMediaUpdateBracket bracket(media);
    if (affected(f->CheckBox_Selected_streamingType)) {
      // mv.Video was derived from the stream index: index 0 or higher means on, -1 means off.
      // These switches are set through the command, while most of the following values go straight
      // to the media object.
      if (mv.Video != media->StreamVideo()) {
        announce(mv.Video ? QStringLiteral("StreamVideo[ON]") : QStringLiteral("StreamVideo[OFF]"));
        c->SetStreamVideo(mv.Video);
        mediaChanged = true;
      }
      if (mv.Audio != media->StreamAudio()) {
        announce(mv.Audio ? QStringLiteral("StreamAudio[ON]") : QStringLiteral("StreamAudio[OFF]"));
        c->SetStreamAudio(mv.Audio);
        // Switching audio also asks for a media reload, which switching video does not do here.
        mediaChanged = mediaReload = true;
      }
    }
    if (affected(f->CheckBox_Selected_streamingMEDIA_Video_Engine) &&
        mine->VideoUseMediaFoundationEngine() != media->VideoUseMediaFoundationEngine()) {
      // Sets mediaReload but not mediaChanged, so an engine change by itself reloads the media
      // without entering the codec section below.
      announce(QStringLiteral("Video Engine"));
      media->SetVideoUseMediaFoundationEngine(mine->VideoUseMediaFoundationEngine());
      mediaReload = true;
    }
    if (affected(f->CheckBox_Selected_streamingMEDIA_Video_Multibuffer) &&
        (mine->VideoMultibufferEngine_UseProjectSettings != media->VideoMultibufferEngine_UseProjectSettings ||
         mine->VideoMultibufferEnginge_ON != media->VideoMultibufferEnginge_ON ||
         mine->VideoMultibufferEnginge_BufferLengthTotal != media->VideoMultibufferEnginge_BufferLengthTotal ||
         mine->VideoMultibufferEnginge_BufferOffset != media->VideoMultibufferEnginge_BufferOffset)) {
      announce(QStringLiteral("Video Multibuffer"));
      // Has to be evaluated before the four assignments, because afterwards both sides would be
      // equal. A change of the two switches asks for a media reload; a change of buffer length or
      // offset alone does not.
      if (mine->VideoMultibufferEngine_UseProjectSettings != media->VideoMultibufferEngine_UseProjectSettings ||
          mine->VideoMultibufferEnginge_ON != media->VideoMultibufferEnginge_ON)
        mediaReload = true;
      media->VideoMultibufferEngine_UseProjectSettings = mine->VideoMultibufferEngine_UseProjectSettings;
      media->VideoMultibufferEnginge_ON = mine->VideoMultibufferEnginge_ON;
      media->VideoMultibufferEnginge_BufferLengthTotal = mine->VideoMultibufferEnginge_BufferLengthTotal;
      media->VideoMultibufferEnginge_BufferOffset = mine->VideoMultibufferEnginge_BufferOffset;
    }
    if (affected(f->CheckBox_Selected_streamingMEDIA_Video_3DStereo) &&
        mine->Video_3DStereoTechnique != media->Video_3DStereoTechnique) {
      announce(QStringLiteral("Video 3D-Stereo Technique"));
      media->Video_3DStereoTechnique = mine->Video_3DStereoTechnique;
      mediaChanged = true;
    }
    if (affected(f->CheckBox_Selected_streamingMEDIA_Video_FrameBlending) &&
        mine->Video_FrameBlendingTechnique != media->Video_FrameBlendingTechnique) {
      announce(QStringLiteral("Video Frameblending"));
      media->Video_FrameBlendingTechnique = mine->Video_FrameBlendingTechnique;
      mediaChanged = true;
    }
    if (affected(f->CheckBox_Selected_streamingMEDIA_Clock) &&
        (mine->UseLiveClock != media->UseLiveClock || mine->Loop_NumLoops != media->Loop_NumLoops ||
         mine->Loop_DurationOffset != media->Loop_DurationOffset ||
         mine->Loop_CrossfadeTime != media->Loop_CrossfadeTime ||
         mine->Start_TriggeredByCommand != media->Start_TriggeredByCommand ||
         mine->LiveStreamFadeInTime != media->LiveStreamFadeInTime ||
         mine->LiveStreamFadeOutTime != media->LiveStreamFadeOutTime ||
         mine->LiveStreamDelayTime != media->LiveStreamDelayTime ||
         mine->LiveStreamShowInDUDEVO != media->LiveStreamShowInDUDEVO)) {
      announce(QStringLiteral("streamingMEDIA-Playback[..]"));
      // As with the multibuffer values, the test must precede the assignments. Only the number of
      // loops and the start trigger ask for an object reload; fades, delay, crossfade and the
      // clock switch are written without one.
      if (mine->Loop_NumLoops != media->Loop_NumLoops || mine->Start_TriggeredByCommand != media->Start_TriggeredByCommand)
        objectReload = true;
      media->UseLiveClock = mine->UseLiveClock;
      media->Loop_NumLoops = mine->Loop_NumLoops;
      media->Loop_DurationOffset = mine->Loop_DurationOffset;
      media->Loop_CrossfadeTime = mine->Loop_CrossfadeTime;
      media->Start_TriggeredByCommand = mine->Start_TriggeredByCommand;
      media->LiveStreamFadeInTime = mine->LiveStreamFadeInTime;
      media->LiveStreamFadeOutTime = mine->LiveStreamFadeOutTime;
      media->LiveStreamDelayTime = mine->LiveStreamDelayTime;
      media->LiveStreamShowInDUDEVO = mine->LiveStreamShowInDUDEVO;
    }
    // Shares its box with the video and audio switches above, so these settings reach a command
    // together.
    if (affected(f->CheckBox_Selected_streamingType) && mv.Type != media->SourceType()) {
      announce(mv.Type == smstCaptureDevice ? QStringLiteral("streamingMEDIA-Sourcetype[Capture]")
                                            : QStringLiteral("streamingMEDIA-Sourcetype[File/URL]"));
      media->SetSourceType(mv.Type);
      mediaChanged = true;
    }
    // The branch follows the type in the edit copy, not the type the command holds. A command
    // whose source type was left alone is thus still handled by the branch that matches the form.
    if (mv.Type == smstFileNameURL) {
      // Name and index form one edit: a new index with the same name is enough to write both. The
      // announcement shows the name shortened by ExtractFileNameEx, while the setter receives it
      // in full.
      if (affected(f->CheckBox_Selected_StreamingMedia_Source_File) &&
          (!SameTextCI(mv.Name, media->SourceName()) || mv.SourceIndex != media->SourceIndex())) {
        announce(QStringLiteral("SourceName, Index[") + ExtractFileNameEx(mv.Name) + QStringLiteral(", ") +
                 QString::number(mv.SourceIndex) + QStringLiteral("]"));
        media->SetSourceName(mv.Name);
        media->SetSourceIndex(mv.SourceIndex);
        mediaChanged = true;
      }
      // The comparison and the setter use the MS value; the other getter serves only the
      // announcement. The two play positions below work the same way.
      if (affected(f->CheckBox_Selected_StreamingMedia_StartOffsetTime) &&
          mine->StartOffsetTimeMS() != media->StartOffsetTimeMS()) {
        announce(QStringLiteral("StartOffsetTime[") + f->PositionToTimeStr(mine->StartOffsetTime()) + QStringLiteral("]"));
        media->SetStartOffsetTimeMS(mine->StartOffsetTimeMS());
        mediaChanged = true;
      }
      if (affected(f->CheckBox_Selected_StreamingMedia_PlayfromPosition) &&
          mine->PlayFromPosMS() != media->PlayFromPosMS()) {
        announce(QStringLiteral("PlayFromPos[") + f->PositionToTimeStr(mine->PlayFromPos()) + QStringLiteral("]"));
        media->SetPlayFromPosMS(mine->PlayFromPosMS());
        mediaChanged = true;
      }
      if (affected(f->CheckBox_Selected_StreamingMedia_PlayToPosition) && mine->PlayToPosMS() != media->PlayToPosMS()) {
        announce(QStringLiteral("PlayToPos[") + f->PositionToTimeStr(mine->PlayToPos()) + QStringLiteral("]"));
        media->SetPlayToPosMS(mine->PlayToPosMS());
        mediaChanged = true;
      }
      // Rate and volume are compared exactly, without SameRatio, so even a very small difference
      // is written.
      if (affected(f->CheckBox_Selected_StreamingMedia_PlaybackRate) && mine->PlaybackRate() != media->PlaybackRate()) {
        announce(QStringLiteral("PlaybackRate[") + Value(mine->PlaybackRate()) + QStringLiteral("]"));
        media->SetPlaybackRate(mine->PlaybackRate());
        mediaChanged = true;
      }
      if (affected(f->CheckBox_Selected_StreamingMedia_AudioMasterVolume) &&
          mine->AudioMasterVolumeFactor() != media->AudioMasterVolumeFactor()) {
        announce(QStringLiteral("AudioMasterVolumeFactor[") + Value(mine->AudioMasterVolumeFactor()) + QStringLiteral("]"));
        media->SetAudioMasterVolumeFactor(mine->AudioMasterVolumeFactor());
        mediaChanged = true;
      }
      if (affected(f->CheckBox_Selected_WaveplayerAssignment)) {
        // The four values are handled as one edit: if one of them differs, a single announcement
        // is made and all four are written. Announcing inside the loop would name the change up to
        // four times. No media flag is set, so the reload at the end follows from changed alone.
        bool differs = false;
        for (int32_t i = 0; i < 4; ++i)
          differs = differs || mine->AudioMasterVolumeForWavePlayerNr(i) != media->AudioMasterVolumeForWavePlayerNr(i);
        if (differs) {
          announce(QStringLiteral("AudioMasterVolumeForWavePlayerNr[ABCD]"));
          for (int32_t i = 0; i < 4; ++i) media->SetAudioMasterVolumeForWavePlayerNr(i, mine->AudioMasterVolumeForWavePlayerNr(i));
        }
      }
      if (affected(f->CheckBox_Selected_AudioChannelMixer)) {
        constexpr size_t bytes = size_t(TQMT_StreamingMediaDataObject::AudioChannelMixer_FactorsSize());  // in bytes
        // The comparison is bytewise, so two tables are equal only when their bits are identical.
        // The same byte count is used for comparing and copying, which keeps both to the same
        // range.
        if (std::memcmp(mine->AudioChannelMixer_FactorsPointer(), media->AudioChannelMixer_FactorsPointer(), bytes) != 0) {
          announce(QStringLiteral("AudioChannelMixer_Factors[..]"));
          std::memcpy(media->AudioChannelMixer_FactorsPointer(), mine->AudioChannelMixer_FactorsPointer(), bytes);
          mediaChanged = true;
        }
      }
      // An index of -1 stands for no video, as ReadMediaCopyValues treats it. Choosing another
      // video stream asks for an object reload; the audio index below sets no flag of its own and
      // reaches Reload through changed.
      if (affected(f->CheckBox_Selected_VideoStreamID) && mv.VideoIndex != media->VideoSourceIndex()) {
        announce(QStringLiteral("VideoSourceIndex[%1]").arg(mv.VideoIndex));
        media->SetVideoSourceIndex(mv.VideoIndex);
        mediaChanged = objectReload = true;
      }
      if (affected(f->CheckBox_Selected_AudioStreamID) && mv.AudioIndex != media->AudioSourceIndex()) {
        announce(QStringLiteral("AudioSourceIndex[%1]").arg(mv.AudioIndex));
        media->SetAudioSourceIndex(mv.AudioIndex);
      }
      // Only a chosen filter counts: a copy whose source was never inspected is no edit.
      if (affected(f->Frame_QMT_DSFilterConfiguration_FileSource->CheckBox_Selected_StreamingMediaFile_FiltersSource) &&
          !mine->MediaInformator()->SamePreferredDataAs(media->MediaInformator(), true, true)) {
        // Nothing is copied at this point. codecsChosen makes the section after the branches copy
        // the preferred filters, and it does so for commands other than the edited one as well.
        announce(QStringLiteral("PreferredCodec[..]"));
        mediaChanged = filtersChanged = codecsChosen = true;
      }
    } else if (mine->VideoUseMediaFoundationEngine()) {
      // The branch is chosen by the engine of the edit copy. wanted refers to the copy's device
      // settings, which are compared and stored as one block together with the source name.
      const TMediaFoundationDevicesPropertiesStored& wanted = *mine->MediaFoundation_VideoCaptureSettings();
      if (affected(f->CheckBox_Selected_CaptureDevice_MediaFoundation) &&
          (!SameTextCI(mv.Name, media->SourceName()) ||
           !SameDevicePropertiesStored(wanted, *media->MediaFoundation_VideoCaptureSettings()))) {
        announce(QStringLiteral("SourceName, Index[") + mv.Name + QStringLiteral(", ") +
                 QString::number(wanted.uiDeviceIndex) + QStringLiteral("]"));
        media->SetSourceName(mv.Name);
        *media->MediaFoundation_VideoCaptureSettings() = wanted;
        mediaChanged = true;
      }
    } else {
      // In this branch the reference clock switch belongs to the informator of each media object,
      // so it is read from and written to those and not to the media objects themselves.
      TQMT_MediaInformator* mi = mine->MediaInformator();
      TQMT_MediaInformator* ci = media->MediaInformator();
      if (affected(f->CheckBox_Selected_UseRefClock) && mi->UseRefClock() != ci->UseRefClock()) {
        announce(mi->UseRefClock() ? QStringLiteral("streamingMEDIA-UseRefColock[ON]")
                                   : QStringLiteral("streamingMEDIA-UseRefColock[OFF]"));
        ci->SetUseRefClock(mi->UseRefClock());
        mediaChanged = true;
      }
      const TQMT_DShowFilterConfiguration* device = mine->CaptureDeviceConfig();
      // A different capture device brings its identity along: source type, name and index are set
      // from the device filter before its configuration is copied. The source type therefore
      // becomes capture here even if the streaming type group did not reach this command.
      if (affected(f->Frame_QMT_DSFilterConfiguration_CaptureDevice->CheckBox_Selected_Configuration) &&
          !device->SameDataAs(media->CaptureDeviceConfig())) {
        announce(QStringLiteral("CaptureDeviceConfig[..]"));
        media->SetSourceType(smstCaptureDevice);
        media->SetSourceName(device->FilterName());
        media->SetSourceIndex(device->FilterIndex());
        media->CaptureDeviceConfig()->CopyDataFrom(device);
        mediaChanged = filtersChanged = mediaReload = true;
      }
      // The crossbar and the additional video filter need the same steps and differ only in box,
      // configurations and text, so each is one row. A further configuration of this kind needs
      // just another row.
      const struct {
        QCheckBox* Box;
        TQMT_DShowFilterConfiguration* Mine;
        TQMT_DShowFilterConfiguration* Theirs;
        const char* Text;
      } configs[] = {
          {f->Frame_QMT_DSFilterConfiguration_Crossbar->CheckBox_Selected_Configuration, mine->CrossbarConfig(),
           media->CrossbarConfig(), "CrossbarConfig[..]"},
          {f->Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->CheckBox_Selected_Configuration,
           mine->AdditionalVideoFilterConfig(), media->AdditionalVideoFilterConfig(), "AdditionalVideoCodec[..]"},
      };
      for (const auto& k : configs) {
        // The box is asked first, so configurations are compared only for groups that apply to
        // this command.
        if (!affected(k.Box) || k.Mine->SameDataAs(k.Theirs)) continue;
        announce(QString::fromLatin1(k.Text));
        k.Theirs->CopyDataFrom(k.Mine);
        mediaChanged = filtersChanged = mediaReload = true;
      }
    }
    // The filter list has no all-selected box: it goes with the edited command.
    if (c == edited && !mine->SameFilterConfiguration(media)) {
      // filtersChanged stays untouched, so a new filter list alone enters the next section without
      // causing the preferred filters to be copied.
      announce(QStringLiteral("FilterConfigurations[%1]").arg(mine->FilterConfigurationCount()));
      media->CopyFilterConfigurationFrom(mine);
      mediaChanged = mediaReload = true;
    }
    // Copying the preferred filters needs filtersChanged and one further reason: this is the
    // edited command, the codec group reached it, or the reset box is ticked. Another selected
    // command that received only a new crossbar has filtersChanged set but codecsChosen clear, so
    // it keeps its own preferred codecs unless that box is ticked.
    if (mediaChanged || filtersChanged) {
      TQMT_MediaInformator* mi = mine->MediaInformator();
      TQMT_MediaInformator* ci = media->MediaInformator();
      // A command the codec group reached takes the codecs it was told of.
      if (filtersChanged && (c == edited || codecsChosen ||
                             Ticked(f->Frame_QMT_DSFilterConfiguration_FileSource->CheckBox_Selected_ResetUpdate))) {
        announce(QStringLiteral("streamingMEDIA.PreferredData.Update[..]"));
        ci->Preferred_Source()->CopyDataFrom(mi->Preferred_Source());
        ci->Preferred_Splitter()->CopyDataFrom(mi->Preferred_Splitter());
        ci->Preferred_Codec_Video()->CopyDataFrom(mi->Preferred_Codec_Video());
        ci->Preferred_Codec_Audio()->CopyDataFrom(mi->Preferred_Codec_Audio());
        ci->Preferred_Additional_VideoFilter()->CopyDataFrom(mi->Preferred_Additional_VideoFilter());
        // The filters in use were determined under the old preferences, so they are reset and the
        // data is marked for an update. The check of NeedsUpdateData below picks up this mark.
        ci->Reset_UsedFilters(true, true, true);
        ci->SetNeedsUpdateData(true);
      }
      // Covers the case where no preferred filter was copied but the media object still differs
      // from the edit copy. It runs after the copying above, so it judges the state those copies
      // produced.
      if (f->StreamingMediaFile_UpdateConfig && !media->SameDataAs(mine, false, true, true, true)) {
        announce(QStringLiteral("streamingMEDIA.UsedData.Reset[..]"));
        ci->Reset_UsedFilters(true, true, true);
        ci->SetNeedsUpdateData(true);
      }
      // The mark may also have been set before this run. Any media change then leads to an object
      // reload and to a refresh of the source controls, even if neither block above was entered.
      if (ci->NeedsUpdateData()) streamInfoChanged = objectReload = true;
    }
    if (mediaChanged && c == edited) f->ComboBox_streaminMedia_SourceType->setProperty("tag", -1);
    // Closed by hand because the result is needed below, and before Reload, which would otherwise
    // run inside the open update. The destructor then finds nothing left to do.
    bracketReported = bracket.Close();
  }
  // Cancels the object reload asked for so far if the base class changed nothing, the bracket
  // returned true and the media now matches the edit copy. The position matters: only flags from
  // the media section are affected, and a picture or mask group further down can set objectReload
  // again. mediaReload is kept in any case.
  if (changed && !baseChanged && bracketReported && media != nullptr && mine != nullptr &&
      media->SameDataAs(mine, false, true, true, true))
    objectReload = false;

  // ---- picture slot 0 and the shared values ----
  auto fromAnotherObject = [&](int32_t SlotIndex, QCheckBox* Absolute, QCheckBox* Relative, QSpinBox* Address) {
    const auto prefix = [SlotIndex] {
      return SlotIndex == 0 ? QStringLiteral("Image.") : QStringLiteral("Mask[%1].").arg(SlotIndex);
    };
    TLumaVISOObjectLoadObject_ImageSlot* s = c->Slot(SlotIndex);
    // The level comes from the edit copy and not from its control, so the caller has to store the
    // control's value there before calling.
    const int32_t level = f->New_ImageData[size_t(SlotIndex)].TextureFromAnotherObject_TextureLevel;
    const int32_t spin = Address->value();
    if (Ticked(Absolute)) {
      if (!affected(Absolute)) return;
      // A relative 0 means "none": it stays 0 and never becomes a link to the edited object.
      const int32_t wanted = spin == 0 ? 0 : spin + edited->Address() - c->Address();
      if (wanted != s->TextureFromAnotherObject_Address || level != s->TextureFromAnotherObject_TextureLevel) {
        announce(prefix() + QStringLiteral("Texture from another Object: Address-Abs[%1][%2]").arg(wanted).arg(level));
        s->TextureFromAnotherObject_Address = wanted;
        s->TextureFromAnotherObject_TextureLevel = level;
      }
    } else if (affected(Relative) &&
               (spin != s->TextureFromAnotherObject_Address || level != s->TextureFromAnotherObject_TextureLevel)) {
      announce(prefix() + QStringLiteral("Texture from another Object: Address-Rel[%1][%2]").arg(spin).arg(level));
      s->TextureFromAnotherObject_Address = spin;
      s->TextureFromAnotherObject_TextureLevel = level;
    }
  };
  // Has to come before the call, which reads the level from this field.
  f->New_ImageData[0].TextureFromAnotherObject_TextureLevel = f->SpinEdit_ImageTex_FromAnotherObject_TextureLevel->value();
  fromAnotherObject(0, f->CheckBox_Selected_ImageTex_FromAnotherObject_Absolute,
                    f->CheckBox_Selected_ImageTex_FromAnotherObject_Relative,
                    f->SpinEdit_ImageTex_FromAnotherObject_Address);
  // The box called ScaleNewObjects_BIG is the control for FImageTouchFromOutside; the two names
  // differ, but they hold the same setting.
  if (affected(f->CheckBox_Selected_ImageScaling) &&
      f->CheckBox_lumaVISO_ScaleNewObjects_BIG->isChecked() != c->FImageTouchFromOutside) {
    const bool on = f->CheckBox_lumaVISO_ScaleNewObjects_BIG->isChecked();
    announce(on ? QStringLiteral("TouchFromOutside[ON]") : QStringLiteral("TouchFromOutside[OFF]"));
    c->FImageTouchFromOutside = on;
  }
  if (affected(f->CheckBox_Selected_ImageWorldAspectRatio)) {
    // Without a parsed number r becomes the command's own ratio, the comparison finds no
    // difference and nothing is written. A stored 1.3333 against a typed 1.33334 also counts as
    // equal, because the difference of 0.00004 is below the limit of about 0.00013.
    const double r = f->PassWorldAspectRatio.value_or(c->FImageWorldAspectRatio);
    if (!SameRatio(r, c->FImageWorldAspectRatio)) {
      announce(QStringLiteral("ImageWorldAspectRatio[") + Value(r) + QStringLiteral("]"));
      c->SetImageWorldAspectRatio(float(r));
    }
  }
  TLumaVISOObjectLoadObject_ImageSlot* s0 = c->Slot(0);
  if (affected(f->CheckBox_Selected_ImageAspectRatio)) {
    // Type and ratio are checked separately and can give two announcements. A negative type index
    // means there is no choice to store, and the command keeps its type.
    const int32_t type = f->ImageAspectRatioIndex();
    if (type >= 0 && type != s0->ImageAspectRatioType) {
      announce(QStringLiteral("ImageAspectRatioType[..]"));
      s0->ImageAspectRatioType = type;
    }
    const double r = f->PassUserAspectRatio.value_or(s0->ImageAspectRatio);
    if (!SameRatio(r, s0->ImageAspectRatio)) {
      announce(QStringLiteral("ImageAspectRatio[") + Value(r) + QStringLiteral("]"));
      s0->ImageAspectRatio = float(r);
    }
  }
  if (affected(f->CheckBox_Selected_ImageAlphaChannel)) {
    // Qt reports -1 when a combo box has no selection; the check keeps that from being stored as a
    // method.
    const int32_t m = f->ComboBox_ImageAlphaCalcMethod->currentIndex();
    if (m >= 0 && m != c->GetImageAlphaCalcMethod(0)) {
      announce(QStringLiteral("ImageAlphaCalcMethod[..]"));
      c->SetImageAlphaCalcMethod(0, m);
    }
    const bool z = f->CheckBox_ImageMaskAlphaZeroIfNeighborPixelZero->isChecked();
    if (z != s0->ImageInfos.ImageAlphaZeroIfNeighborPixelZero) {
      announce(QStringLiteral("ImageAlphaZeroIfNeighborPixelZero[..]"));
      s0->ImageInfos.ImageAlphaZeroIfNeighborPixelZero = z;
    }
  }
  if (affected(f->CheckBox_Selected_ImageTextures)) {
    TLumaVISOObjectLoadObject_ImageSlot& e = f->New_ImageData[0];
    // The selection goes into the edit copy first, unless there is none or the user is still in
    // the box. In both cases the index already held by the copy is the one compared and written.
    if (f->ComboBox_ImageTextureFieldSize->currentIndex() >= 0 && !f->ComboBox_ImageTextureFieldSize->hasFocus())
      e.ImageTextureSize_Index = f->ComboBox_ImageTextureFieldSize->currentIndex();
    if (e.ImageTextureSize_Index != s0->ImageTextureSize_Index || e.ImageTextureSizeX != s0->ImageTextureSizeX ||
        e.ImageTextureSizeY != s0->ImageTextureSizeY) {
      if (c->AdjustImageTexIndex(e.ImageTextureSize_Index)) f->Force_Alles_Anzeigen();
      announce(QStringLiteral("ImageTextureSize[..]"));
      // Must be taken before the new size is written. The last section needs the count that
      // belonged to the old size to see whether the object's subdivision has to be adapted.
      vertexesBefore = c->CalcNumVertexes();
      c->SetImageTextureSize_Index(0, e.ImageTextureSize_Index);
      s0->ImageTextureSizeX = e.ImageTextureSizeX;
      s0->ImageTextureSizeY = e.ImageTextureSizeY;
      objectReload = true;
    }
  }
  if (affected(f->CheckBox_Selected_ImageCompressed) &&
      f->New_ImageData[0].UseTextureCompression != s0->UseTextureCompression) {
    announce(QStringLiteral("ImageUseCompression[..]"));
    s0->UseTextureCompression = f->New_ImageData[0].UseTextureCompression;
    objectReload = true;
  }
  // Read straight from the spin box, not from the edit copy, and written without asking for an
  // object reload.
  if (affected(f->CheckBox_Selected_ImageMipmapCount) && f->SpinEdit_ImageMipmapCount->value() != s0->ImageMipmapCount) {
    announce(QStringLiteral("ImageMipmapCount[..]"));
    s0->ImageMipmapCount = f->SpinEdit_ImageMipmapCount->value();
  }
  if (affected(f->CheckBox_Selected_Image_Rendertarget)) {
    const int32_t item = f->ComboBox_Image_Rendertarget_Format->currentIndex();
    // The list position is not the format itself; RenderTargetItemToFormat translates it, and both
    // the comparison and the write use the translated value.
    if (item >= 0 && RenderTargetItemToFormat(item) != s0->RenderTarget_TextureFormat) {
      announce(QStringLiteral("Rendertarget[0].Format[..]"));
      s0->RenderTarget_TextureFormat = RenderTargetItemToFormat(item);
    }
  }
  // Both boxes are asked before the call, so the helper receives plain decisions and needs to know
  // nothing about the form.
  TransferRendertargetExtraFormats(f->New_ImageData[0], *s0, 0, affected(f->CheckBox_Selected_Image_Rendertarget_MotionBlur),
                                   affected(f->CheckBox_Selected_Image_Rendertarget_Depth_Buffer), announce);
  // Applies only while the edit copy describes slot 0 as a render target, because the size fields
  // are shared with ordinary textures and would otherwise be overwritten by the manual size
  // controls.
  if (f->New_ImageData[0].RenderTarget && affected(f->CheckBox_Selected_RendertargetSizeSettings)) {
    TLumaVISOObjectLoadObject_ImageSlot& e = f->New_ImageData[0];
    // A manual size being typed, or one that is no integer, keeps the copy's.
    const int32_t w = e.ImageTextureSizeX >= 0
                          ? UnfocusedInt(f->MouseUpDownEdit_ImageRendertarget_ManualSize_X).value_or(e.ImageTextureSizeX)
                          : e.ImageTextureSizeX;
    const int32_t h = UnfocusedInt(f->MouseUpDownEdit_ImageRendertarget_ManualSize_Y).value_or(e.ImageTextureSizeY);
    if (e.RenderTarget_DefaultSize != s0->RenderTarget_DefaultSize ||
        e.RenderTarget_BackbufferSize != s0->RenderTarget_BackbufferSize || w != s0->ImageTextureSizeX ||
        h != s0->ImageTextureSizeY) {
      announce(QStringLiteral("Rendertarget[0].Size[..]"));
      vertexesBefore = c->CalcNumVertexes();
      s0->RenderTarget_DefaultSize = e.RenderTarget_DefaultSize;
      s0->RenderTarget_BackbufferSize = e.RenderTarget_BackbufferSize;
      // The copy receives the typed size too. Otherwise it would still hold the old one, and the
      // next command saved while the edit has the focus would be given that old size.
      e.ImageTextureSizeX = w;
      e.ImageTextureSizeY = h;
      s0->ImageTextureSizeX = w;
      s0->ImageTextureSizeY = h;
      objectReload = true;
      if (c == edited) {
        e.RenderTarget_DefaultSize = s0->RenderTarget_DefaultSize;
        e.RenderTarget_BackbufferSize = s0->RenderTarget_BackbufferSize;
      }
    }
  }
  // Held by value, since the field it comes from is overwritten below with the name the command
  // reports after the setter.
  const QString pictureName = f->New_ImageData[0].ImageInfos.RGBFileName;
  if (affected(f->CheckBox_Selected_ImageFile) && !SameTextCI(pictureName, c->GetImageFile(0))) {
    announce(QStringLiteral("Image-Source[") + ExtractFileNameEx(pictureName) + QStringLiteral("]"));
    c->SetImageFile(0, pictureName);
    objectReload = true;
    if (c == edited) f->New_ImageData[0].ImageInfos.RGBFileName = c->GetImageFile(0);
  }
  if (affected(f->CheckBox_Selected_Image_TextureType)) {
    TLumaVISOObjectLoadObject_ImageSlot& e = f->New_ImageData[0];
    if (e.VideoPlayback != s0->VideoPlayback || e.RenderTarget != s0->RenderTarget ||
        e.RenderTarget_AntialiasingType != s0->RenderTarget_AntialiasingType) {
      announce(QStringLiteral("Image-Is[Image, Video or Rendertarget]"));
      // A video or render target has no picture file, so the name is cleared in the edit copy and
      // in the command before the kind is set. An empty name takes the same path and makes sure
      // the command has none either. This runs after the picture file group, so a name written
      // there is removed again when the kind changes to one of these two.
      if (e.VideoPlayback || e.RenderTarget || e.ImageInfos.RGBFileName.isEmpty()) {
        e.ImageInfos.RGBFileName.clear();
        c->SetImageFile(0, QString());
      }
      vertexesBefore = c->CalcNumVertexes();
      c->SetRenderTarget(0, e.RenderTarget);
      s0->RenderTarget_AntialiasingType = e.RenderTarget_AntialiasingType;
      c->SetVideoPlayback(0, e.VideoPlayback);
      objectReload = true;
      // After the setters the edited command's state is taken back into the copy, so both agree on
      // the kind and the file name even if a setter stored something other than what it was given.
      if (c == edited) {
        e.RenderTarget = s0->RenderTarget;
        e.VideoPlayback = s0->VideoPlayback;
        e.ImageInfos.RGBFileName = c->GetImageFile(0);
      }
    }
  }
  if (affected(f->CheckBox_Selected_ImageAlphaSourcefile)) {
    const QString alpha = f->New_ImageData[0].ImageInfos.AlphaFileName;
    if (!SameTextCI(alpha, c->GetImageAlphaFile(0))) {
      announce(QStringLiteral("Image-Alpha[") + ExtractFileNameEx(alpha) + QStringLiteral("]"));
      c->SetImageAlphaFile(0, alpha);
    }
    // For slot 0 this switch belongs to the alpha file group. For the mask slots the same switch
    // is transferred with the alpha channel group further down.
    const bool mod = f->CheckBox_ImageAlphafileModulateWithRGB->isChecked();
    if (mod != s0->ImageInfos.ModulateAlphaImageWithRGB) {
      announce(QStringLiteral("Image-ModulateAlphaImageWithRGB[..]"));
      s0->ImageInfos.ModulateAlphaImageWithRGB = mod;
    }
  }

  // ---- mask slot MaskStage ----
  const int32_t ms = f->MaskStage;
  // As for slot 0, the level must be in the copy before fromAnotherObject reads it.
  f->New_ImageData[size_t(ms)].TextureFromAnotherObject_TextureLevel = f->SpinEdit_MaskTex_FromAnotherObject_TextureLevel->value();
  fromAnotherObject(ms, f->CheckBox_Selected_MaskTex_FromAnotherObject_Absolute,
                    f->CheckBox_Selected_MaskTex_FromAnotherObject_Relative, f->SpinEdit_MaskTex_FromAnotherObject_Address);
  if (affected(f->CheckBox_Selected_MaskFile) && f->New_ImageData[size_t(ms)].ImageInfos.RGBFileName != c->GetImageFile(ms)) {
    const QString name = f->New_ImageData[size_t(ms)].ImageInfos.RGBFileName;
    announce(QStringLiteral("Mask[%1].Source[").arg(ms) + ExtractFileNameEx(name) + QStringLiteral("]"));
    c->SetImageFile(ms, name);
    objectReload = true;
  }
  // Asked a second time under the same box, because file name, kind and size rule are separate
  // edits: changing one of them must not depend on the file name having changed.
  if (affected(f->CheckBox_Selected_MaskFile)) {
    const TLumaVISOObjectLoadObject_ImageSlot& k = f->New_ImageData[size_t(ms)];
    const TLumaVISOObjectLoadObject_ImageSlot* cur = c->Slot(ms);
    if (cur != nullptr && (k.VideoPlayback != cur->VideoPlayback || k.RenderTarget != cur->RenderTarget ||
                           k.RenderTarget_AntialiasingType != cur->RenderTarget_AntialiasingType)) {
      announce(QStringLiteral("Mask[%1].Is[Image, Video or Rendertarget]").arg(ms));
      c->SetRenderTarget(ms, k.RenderTarget);
      // The slot is fetched again because cur points to a const slot and cannot be written
      // through.
      c->Slot(ms)->RenderTarget_AntialiasingType = k.RenderTarget_AntialiasingType;
      c->SetVideoPlayback(ms, k.VideoPlayback);
      objectReload = true;
    }
    // The array has one entry for each of slots 1 and 2, so the slot number is limited to that
    // range and shifted: 1 gives entry 0 and 2 gives entry 1. A number outside the range uses the
    // nearest entry, which keeps the index within bounds.
    const bool imageSize = f->New_MaskRenderTargetHasImageTexSize[size_t(std::clamp(ms, 1, 2) - 1)];
    if (imageSize != c->GetMaskRenderTargetHasImageTexSize(ms)) {
      announce(QStringLiteral("Mask[%1].Source[").arg(ms) + ExtractFileNameEx(k.ImageInfos.RGBFileName) + QStringLiteral("]"));
      c->SetMaskRenderTargetHasImageTexSize(ms, imageSize);
      objectReload = true;
    }
  }

  // Fetched after the kind of the slot was set above, so the groups below compare with the state
  // those setters left. Most mask values come from the edit copy em; compression and the render
  // target format are read from their controls.
  TLumaVISOObjectLoadObject_ImageSlot* sm = c->Slot(ms);
  const TLumaVISOObjectLoadObject_ImageSlot& em = f->New_ImageData[size_t(ms)];
  // Index, width and height are written together, so the slot does not end up with the index of
  // one size and the dimensions of another.
  if (affected(f->CheckBox_Selected_MaskTexture) &&
      (em.ImageTextureSize_Index != sm->ImageTextureSize_Index || em.ImageTextureSizeX != sm->ImageTextureSizeX ||
       em.ImageTextureSizeY != sm->ImageTextureSizeY)) {
    announce(QStringLiteral("Mask[%1].Size[..]").arg(ms));
    sm->ImageTextureSize_Index = em.ImageTextureSize_Index;
    sm->ImageTextureSizeX = em.ImageTextureSizeX;
    sm->ImageTextureSizeY = em.ImageTextureSizeY;
    objectReload = true;
  }
  if (affected(f->CheckBox_Selected_MaskMipmapCount) && em.ImageMipmapCount != sm->ImageMipmapCount) {
    announce(QStringLiteral("Mask[%1].Mipmaps[..]").arg(ms));
    sm->ImageMipmapCount = em.ImageMipmapCount;
  }
  if (affected(f->CheckBox_Selected_MaskAspectRatio)) {
    if (em.ImageAspectRatioType != sm->ImageAspectRatioType) {
      announce(QStringLiteral("Mask[%1].AspectratioType[..]").arg(ms));
      sm->ImageAspectRatioType = em.ImageAspectRatioType;
    }
    // Compared exactly, unlike the ratio of slot 0: the value comes from the edit copy and not
    // from a parsed text.
    if (em.ImageAspectRatio != sm->ImageAspectRatio) {
      announce(QStringLiteral("Mask[%1].Aspectratio[..]").arg(ms));
      sm->ImageAspectRatio = em.ImageAspectRatio;
    }
  }
  if (affected(f->CheckBox_Selected_MaskAlphaChannel)) {
    if (em.ImageInfos.ImageAlphaCalcMethod != sm->ImageInfos.ImageAlphaCalcMethod) {
      announce(QStringLiteral("Mask[%1].AlphaCalcMethod[..]").arg(ms));
      sm->ImageInfos.ImageAlphaCalcMethod = em.ImageInfos.ImageAlphaCalcMethod;
    }
    if (em.ImageInfos.ImageAlphaZeroIfNeighborPixelZero != sm->ImageInfos.ImageAlphaZeroIfNeighborPixelZero) {
      announce(QStringLiteral("Mask[%1].AlphaZeroIfNeighborPixelZero[..]").arg(ms));
      sm->ImageInfos.ImageAlphaZeroIfNeighborPixelZero = em.ImageInfos.ImageAlphaZeroIfNeighborPixelZero;
    }
    if (em.ImageInfos.ModulateAlphaImageWithRGB != sm->ImageInfos.ModulateAlphaImageWithRGB) {
      announce(QStringLiteral("Mask[%1].ModulateAlphaImageWithRGB[..]").arg(ms));
      sm->ImageInfos.ModulateAlphaImageWithRGB = em.ImageInfos.ModulateAlphaImageWithRGB;
    }
  }
  if (affected(f->CheckBox_Selected_MaskCompressed) &&
      f->CheckBox_MaskTexture_Compressed->isChecked() != sm->UseTextureCompression) {
    announce(QStringLiteral("Mask[%1].UseCompression[..]").arg(ms));
    sm->UseTextureCompression = f->CheckBox_MaskTexture_Compressed->isChecked();
  }
  if (affected(f->CheckBox_Selected_Mask_Rendertarget)) {
    const int32_t item = f->ComboBox_Mask_Rendertarget_Format->currentIndex();
    if (item >= 0 && RenderTargetItemToFormat(item) != sm->RenderTarget_TextureFormat) {
      announce(QStringLiteral("Rendertarget[%1].Format[..]").arg(ms));
      sm->RenderTarget_TextureFormat = RenderTargetItemToFormat(item);
    }
  }
  TransferRendertargetExtraFormats(em, *sm, ms, affected(f->CheckBox_Selected_Mask_Rendertarget_MotionBlur),
                                   affected(f->CheckBox_Selected_Mask_Rendertarget_Depth_Buffer), announce);
  if (affected(f->CheckBox_Selected_MaskAlphaSourcefile) && em.ImageInfos.AlphaFileName != c->GetImageAlphaFile(ms)) {
    announce(QStringLiteral("Mask[%1].Alphafile[").arg(ms) + ExtractFileNameEx(em.ImageInfos.AlphaFileName) +
             QStringLiteral("]"));
    c->SetImageAlphaFile(ms, em.ImageInfos.AlphaFileName);
  }

  // ---- object form, type, 3D model and text ----
  if (affected(f->CheckBox_Selected_MaximageSize)) {
    // The same two edits serve two targets. While slot 0 plays a video they hold its texture size;
    // otherwise they hold the command's maximum image size. The edit copy decides which one is
    // meant.
    if (f->New_ImageData[0].VideoPlayback) {
      // Uses the numbers parsed when the edited command was saved. With "640" there, each command
      // reached gets 640; with an empty text, each falls back to its own stored width and nothing
      // is written.
      const int32_t w = f->PassMaxImageWidth.value_or(s0->ImageTextureSizeX);
      const int32_t h = f->PassMaxImageHeight.value_or(s0->ImageTextureSizeY);
      if (w != s0->ImageTextureSizeX) {
        announce(QStringLiteral("VideTexture.Width[%1]").arg(w));
        s0->ImageTextureSizeX = w;
      }
      if (h != s0->ImageTextureSizeY) {
        announce(QStringLiteral("VideTexture.Height[%1]").arg(h));
        s0->ImageTextureSizeY = h;
      }
    } else {
      const int32_t w = f->PassMaxImageWidth.value_or(c->FMaxImageWidth);
      const int32_t h = f->PassMaxImageHeight.value_or(c->FMaxImageHeight);
      if (w != c->FMaxImageWidth) {
        announce(QStringLiteral("MaxImageWidth[%1]").arg(w));
        c->FMaxImageWidth = w;
        // Only the maximum image size asks for an object reload; the video texture size above is
        // written without one.
        objectReload = true;
      }
      if (h != c->FMaxImageHeight) {
        announce(QStringLiteral("MaxImageHeight[%1]").arg(h));
        c->FMaxImageHeight = h;
        objectReload = true;
      }
    }
  }
  if (affected(f->CheckBox_Selected_ImageNumberOfSubQuaders)) {
    // Written through setters, and possibly changed again at the end, when AdjustNumVertexes can
    // alter the subdivision and the spin boxes are set to the result.
    if (f->SpinEdit_QuadersPerTexturefieldX->value() != c->FNumSubQuadratsPerTextureX) {
      announce(QStringLiteral("SubQuadersPerTextureX[%1]").arg(f->SpinEdit_QuadersPerTexturefieldX->value()));
      c->SetNumSubQuadratsPerTextureX(f->SpinEdit_QuadersPerTexturefieldX->value());
    }
    if (f->SpinEdit_QuadersPerTexturefieldY->value() != c->FNumSubQuadratsPerTextureY) {
      announce(QStringLiteral("SubQuadersPerTextureY[%1]").arg(f->SpinEdit_QuadersPerTexturefieldY->value()));
      c->SetNumSubQuadratsPerTextureY(f->SpinEdit_QuadersPerTexturefieldY->value());
    }
  }
  if (affected(f->CheckBox_Selected_ImageBorders)) {
    if (f->CheckBox_ImageBordered->isChecked() != s0->ImageBordered) {
      announce(QStringLiteral("ImageBordered"));
      s0->ImageBordered = f->CheckBox_ImageBordered->isChecked();
    }
    if (f->CheckBox_ImageMirrorBorderRGB->isChecked() != s0->ImageInfos.MirrorBordersRGB) {
      announce(QStringLiteral("ImageMirrorBordersRGB"));
      s0->ImageInfos.MirrorBordersRGB = f->CheckBox_ImageMirrorBorderRGB->isChecked();
    }
    if (f->CheckBox_ImageMirrorBorderAlpha->isChecked() != s0->ImageInfos.MirrorBordersAlpha) {
      announce(QStringLiteral("ImageMirrorBordersAlpha"));
      s0->ImageInfos.MirrorBordersAlpha = f->CheckBox_ImageMirrorBorderAlpha->isChecked();
    }
  }
  // A stored form the list lacks leaves no selection: nothing is written then.
  if (affected(f->CheckBox_Selected_Appearance) && f->ComboBox_BasicForm->currentIndex() >= 0) {
    // The form number is stored as the item's data, so it does not depend on the item's position
    // in the list.
    const int32_t form = f->ComboBox_BasicForm->currentData().toInt();
    if (form != int32_t(c->ImageForm())) {
      announce(QStringLiteral("Form[..]"));
      c->SetImageForm(form);
    }
  }
  if (affected(f->CheckBox_Selected_ZImage) && f->New_ZImageFileName != c->ZImageFile()) {
    announce(QStringLiteral("Z-Image[") + ExtractFileNameEx(f->New_ZImageFileName) + QStringLiteral("]"));
    c->SetZImageFile(f->New_ZImageFileName);
  }
  if (affected(f->CheckBox_Selected_LayoutType) && f->New_LayoutType != c->FLayoutType) {
    announce(QStringLiteral("Type[..]"));
    c->SetLayoutType(f->New_LayoutType);
    objectReload = true;
  }
  // The count goes first because the next group asks the command for it. Raising the count from 0
  // to 1 and choosing a blend file can then be stored in the same run; in the opposite order the
  // file would be skipped.
  if (const int32_t n = f->SpinEdit_3DModel_Blend_Count->value();
      affected(f->CheckBox_Selected_3DModel_Blend_Count) && n != c->GetThreeDeeModelFile_Blend_Count()) {
    announce(QStringLiteral("3D-Model.BlendCount[") + QString::number(n) + QStringLiteral("]"));
    c->SetThreeDeeModelFile_Blend_Count(n);
  }
  if (const QString blend = f->Edit_3DModel_Blend_0->text();
      c->GetThreeDeeModelFile_Blend_Count() >= 1 && affected(f->CheckBox_Selected_3DModel_Blend_0) &&
      blend != c->GetThreeDeeModelFile_Blend(0)) {
    announce(QStringLiteral("3D-Model.Blend[0].Source[") + ExtractFileNameEx(blend) + QStringLiteral("]"));
    c->SetThreeDeeModelFile_Blend(0, blend);
  }
  if (affected(f->CheckBox_Selected_3DModel_File) && f->New_ThreeDeeModelFile != c->FThreeDeeModelFile) {
    announce(QStringLiteral("3D-Model.Source[") + ExtractFileNameEx(f->New_ThreeDeeModelFile) + QStringLiteral("]"));
    c->SetThreeDeeModelFile(f->New_ThreeDeeModelFile);
  }
  // The font values are one edit: a difference in one of them gives one announcement and writes
  // all five. They are plain fields without setters, so the new font is applied by the reload that
  // changed triggers at the end.
  if (affected(f->CheckBox_Selected_Text_Font) &&
      (f->New_SurfaceFontType != c->FSurfaceFontType || f->New_SurfaceFontName != c->FSurfaceFontName ||
       f->New_SurfaceFontHeight != c->FSurfaceFontHeight || f->New_SurfaceFontPitch != c->FSurfaceFontPitch ||
       f->New_SurfaceFontStyle != c->FSurfaceFontStyle)) {
    announce(QStringLiteral("Font.Name/Type/Size/Style[..]"));
    c->FSurfaceFontType = f->New_SurfaceFontType;
    c->FSurfaceFontName = f->New_SurfaceFontName;
    c->FSurfaceFontHeight = f->New_SurfaceFontHeight;
    c->FSurfaceFontPitch = f->New_SurfaceFontPitch;
    c->FSurfaceFontStyle = f->New_SurfaceFontStyle;
  }
  // The comparison list and the assignment list below must name the same fields. A field missing
  // from the comparison would not be stored when it is the only one changed.
  if (affected(f->CheckBox_Selected_Text_Type) &&
      (f->New_SurfaceFontScalingType != c->FSurfaceFontScalingType ||
       f->New_SurfaceFontTextAlignment_X != c->FSurfaceFontTextAlignment_X ||
       f->New_SurfaceFontTextAlignment_Y != c->FSurfaceFontTextAlignment_Y ||
       f->New_SurfaceFont_MaxLineWidth != c->FSurfaceFont_MaxLineWidth ||
       f->New_SurfaceFont_LineSpacing != c->FSurfaceFont_LineSpacing ||
       f->New_SurfaceFont_CharacterSpacing != c->FSurfaceFont_CharacterSpacing ||
       f->New_SurfaceFont_BlankSpacing != c->FSurfaceFont_BlankSpacing ||
       f->New_SurfaceFont3DDepth != c->FSurfaceFont3DDepth || f->New_SurfaceFontDeviation != c->FSurfaceFontDeviation ||
       f->New_SurfaceFontCharactersOnly != c->FSurfaceFontCharactersOnly)) {
    announce(QStringLiteral("Font.Settings[..]"));
    c->FSurfaceFontScalingType = f->New_SurfaceFontScalingType;
    c->FSurfaceFontTextAlignment_X = f->New_SurfaceFontTextAlignment_X;
    c->FSurfaceFontTextAlignment_Y = f->New_SurfaceFontTextAlignment_Y;
    c->FSurfaceFont_MaxLineWidth = f->New_SurfaceFont_MaxLineWidth;
    c->FSurfaceFont_LineSpacing = f->New_SurfaceFont_LineSpacing;
    c->FSurfaceFont_CharacterSpacing = f->New_SurfaceFont_CharacterSpacing;
    c->FSurfaceFont_BlankSpacing = f->New_SurfaceFont_BlankSpacing;
    c->FSurfaceFont3DDepth = f->New_SurfaceFont3DDepth;
    c->FSurfaceFontDeviation = f->New_SurfaceFontDeviation;
    c->FSurfaceFontCharactersOnly = f->New_SurfaceFontCharactersOnly;
  }
  if (affected(f->CheckBox_Selected_Text_Content) && f->New_SurfaceFont_Text != c->FSurfaceFont_Text) {
    announce(QStringLiteral("Font.Content[..]"));
    c->FSurfaceFont_Text = f->New_SurfaceFont_Text;
  }
  if (affected(f->CheckBox_Selected_Text_FilenameURLXML) &&
      !SameTextCI(f->New_SurfaceFont_TextSourceFileNameURL, c->FSurfaceFont_TextSourceFileNameURL)) {
    const QString& t = f->New_SurfaceFont_TextSourceFileNameURL;
    // Up to 10 characters are shown in full. A longer text is cut to its first 7 plus three dots,
    // so "abcdefghijk" appears as "abcdefg...". The setter still receives the whole text.
    announce(QStringLiteral("Font.File/URL[") + (t.size() <= 10 ? t + QStringLiteral("]") : t.left(7) + QStringLiteral("...]")));
    c->SetSurfaceFont_TextSourceFileNameURL(t);
  }
  if (affected(f->CheckBox_Selected_ThreedeeModel_Normals)) {
    // The enable switch is read from its control, while the other mesh values come from the edit
    // copy, where they are already kept as numbers.
    const bool enable = f->CheckBox_MeshProcessing_Enable->isChecked();
    if (enable != c->FMesh_PostProcessing_Enable_Tangents_BiTangents ||
        f->New_Mesh_PostProcessing_Optimize != c->FMesh_PostProcessing_Optimize ||
        f->New_Mesh_PostProcessing_Compute != c->FMesh_PostProcessing_Compute ||
        f->New_Mesh_PostProcessing_PartialEdgeThreshold != c->FMesh_PostProcessing_PartialEdgeThreshold ||
        f->New_Mesh_PostProcessing_SingularPointThreshold != c->FMesh_PostProcessing_SingularPointThreshold ||
        f->New_Mesh_PostProcessing_NormalEdgeThreshold != c->FMesh_PostProcessing_NormalEdgeThreshold ||
        f->New_Mesh_PostProcessing_LengthFactor != c->FMesh_PostProcessing_LengthFactor ||
        f->New_Mesh_PostProcessing_AdjacencyEpsilon != c->FMesh_PostProcessing_AdjacencyEpsilon) {
      announce(QStringLiteral("3D-Mesh.Processing[..]"));
      c->FMesh_PostProcessing_Enable_Tangents_BiTangents = enable;
      c->FMesh_PostProcessing_Optimize = f->New_Mesh_PostProcessing_Optimize;
      c->FMesh_PostProcessing_Compute = f->New_Mesh_PostProcessing_Compute;
      c->FMesh_PostProcessing_PartialEdgeThreshold = f->New_Mesh_PostProcessing_PartialEdgeThreshold;
      c->FMesh_PostProcessing_SingularPointThreshold = f->New_Mesh_PostProcessing_SingularPointThreshold;
      c->FMesh_PostProcessing_NormalEdgeThreshold = f->New_Mesh_PostProcessing_NormalEdgeThreshold;
      c->FMesh_PostProcessing_LengthFactor = f->New_Mesh_PostProcessing_LengthFactor;
      c->FMesh_PostProcessing_AdjacencyEpsilon = f->New_Mesh_PostProcessing_AdjacencyEpsilon;
    }
  }

  // Four model options treated as one edit; they are written as fields and take effect with the
  // reload at the end.
  if (affected(f->CheckBox_Selected_ThreedeeModel_Options) &&
      (f->New_ThreeDeeModelLoadOwnTextures != c->FThreeDeeModelLoadOwnTextures ||
       f->New_ThreeDeeModelAutoScale != c->FThreeDeeModelAutoScale ||
       f->New_ThreeDeeModelTexCalcOp != c->FThreeDeeModelTexCalcOp ||
       f->New_ThreeDeeModelAutoCorrectTexCoords != c->FThreeDeeModelAutoCorrectTexCoords)) {
    announce(QStringLiteral("3D-Model.Scale/TexCalc[..]"));
    c->FThreeDeeModelLoadOwnTextures = f->New_ThreeDeeModelLoadOwnTextures;
    c->FThreeDeeModelAutoScale = f->New_ThreeDeeModelAutoScale;
    c->FThreeDeeModelTexCalcOp = f->New_ThreeDeeModelTexCalcOp;
    c->FThreeDeeModelAutoCorrectTexCoords = f->New_ThreeDeeModelAutoCorrectTexCoords;
  }
  // The tag list is compared with SameTextCI and the two parser switches directly; a change in one
  // of the three writes them together.
  if (affected(f->CheckBox_Selected_Text_Parsing) &&
      (!SameTextCI(f->New_SurfaceFont_XMLTagList, c->FSurfaceFont_XMLTagList) ||
       f->New_SurfaceFont_ParserEnabled != c->FSurfaceFont_ParserEnabled ||
       f->New_SurfaceFont_XMLParserEnabled != c->FSurfaceFont_XMLParserEnabled)) {
    announce(QStringLiteral("Font.Parsing[..]"));
    c->FSurfaceFont_XMLTagList = f->New_SurfaceFont_XMLTagList;
    c->FSurfaceFont_ParserEnabled = f->New_SurfaceFont_ParserEnabled;
    c->FSurfaceFont_XMLParserEnabled = f->New_SurfaceFont_XMLParserEnabled;
  }

  // ---- shader and stereo ----
  if (affected(f->CheckBox_Selected_ShaderRendering)) {
    // The file is set before the technique is looked at, so the technique is compared with what
    // the command holds once the new file is in place.
    if (!SameTextCI(f->New_ShaderFile, c->FShaderFile)) {
      announce(QStringLiteral("Shader.Source[") + ExtractFileNameEx(f->New_ShaderFile) + QStringLiteral("]"));
      c->SetShaderFile(f->New_ShaderFile);
      // Takes back the name as the command stored it, so the edit copy does not appear changed on
      // the next save merely because the setter altered the text.
      if (c == edited) f->New_ShaderFile = c->FShaderFile;
    }
    if (f->New_ShaderTechnique != c->FShaderTechniqueToUse) {
      announce(QStringLiteral("Shader.Technique[") + f->New_ShaderTechnique + QStringLiteral("]"));
      c->SetShaderTechniqueToUse(f->New_ShaderTechnique);
    }
  }
  // The data is compared by the type's own Compare function and then assigned as a whole.
  if (affected(f->CheckBox_Selected_SRT) &&
      !TQMT_RendertargettextureData::Compare(f->New_ShaderRendertargetData, c->FShaderRendertargetData)) {
    announce(QStringLiteral("Shader.Rendertargetdata[..]"));
    c->FShaderRendertargetData = f->New_ShaderRendertargetData;
  }
  if (affected(f->CheckBox_Selected_ShaderlightShadowmap) &&
      (f->New_ShaderDuzevShadowMap_Load2DMap != c->FShaderDuzevShadowMap_Load2DMap ||
       f->New_ShaderDuzevShadowMap_LoadCubeMap != c->FShaderDuzevShadowMap_LoadCubeMap ||
       !TQMT_RendertargettextureData::Compare(f->New_ShaderDuzevShadowMap_Data, c->FShaderDuzevShadowMap_Data))) {
    announce(QStringLiteral("Shaderlight.Data[..]"));
    c->FShaderDuzevShadowMap_Load2DMap = f->New_ShaderDuzevShadowMap_Load2DMap;
    c->FShaderDuzevShadowMap_LoadCubeMap = f->New_ShaderDuzevShadowMap_LoadCubeMap;
    c->FShaderDuzevShadowMap_Data = f->New_ShaderDuzevShadowMap_Data;
  }
  // Must come before the loop over the masks, which asks the command for its count. Masks added
  // here are then filled in the same run.
  if (affected(f->CheckBox_Selected_ShaderMasksCount) && f->New_ShaderMaskCount != c->GetShaderMaskCount()) {
    announce(QStringLiteral("Shader.MaskCount[%1]").arg(f->New_ShaderMaskCount));
    c->SetShaderMaskCount(f->New_ShaderMaskCount);
    objectReload = true;
  }
  // The three counts can differ, so the smallest limits the loop. With 4 masks in the command, 6
  // in the edit copy and 3 editor frames, indices 0 to 2 are transferred and none of the accesses
  // goes past an end.
  const int32_t masks = std::min({c->GetShaderMaskCount(), int32_t(f->New_ShaderMasks.size()),
                                  int32_t(f->ShaderMaskEditorFrames.size())});
  for (int32_t i = 0; i < masks; ++i) {
    TFrame_SingleShaderMaskEditor* frame = f->ShaderMaskEditorFrames[size_t(i)].get();
    TLumaVISOObjectLoadObject_ShaderMask_ImageData* m = c->GetShaderMasksPTR(i);
    const TLumaVISOObjectLoadObject_ShaderMask_ImageData& n = f->New_ShaderMasks[size_t(i)];
    // Numbering in the announcements continues after the two mask slots, so index 0 here is shown
    // as "Mask[3]".
    const auto tag = [i] { return QStringLiteral("Mask[%1].").arg(i + 3); };
    // A mask without an editor frame has no boxes to ask, and one without data in the command has
    // nowhere to write, so either is skipped.
    if (frame == nullptr || m == nullptr) continue;
    // Kind and file name are stored together, as they jointly say where the mask's texture comes
    // from. Among the shader mask groups this is the one that asks for an object reload.
    if (affected(frame->CheckBox_Selected_MaskFile) &&
        (n.RenderTarget != m->RenderTarget || n.VideoPlayback != m->VideoPlayback || n.Cubemap != m->Cubemap ||
         !SameTextCI(n.ImageInfos.RGBFileName, m->ImageInfos.RGBFileName))) {
      announce(tag() + QStringLiteral("Type/File config[..]"));
      m->Cubemap = n.Cubemap;
      m->RenderTarget = n.RenderTarget;
      m->VideoPlayback = n.VideoPlayback;
      m->ImageInfos.RGBFileName = n.ImageInfos.RGBFileName;
      objectReload = true;
    }
    if (affected(frame->CheckBox_Selected_MaskAspectRatio) &&
        (n.ImageAspectRatioType != m->ImageAspectRatioType || n.ImageAspectRatio != m->ImageAspectRatio)) {
      announce(tag() + QStringLiteral("Aspectratio[..]"));
      m->ImageAspectRatioType = n.ImageAspectRatioType;
      m->ImageAspectRatio = n.ImageAspectRatio;
    }
    if (affected(frame->CheckBox_Selected_MaskTexture) &&
        (n.ImageTextureSize_Index != m->ImageTextureSize_Index || n.ImageTextureSizeX != m->ImageTextureSizeX ||
         n.ImageTextureSizeY != m->ImageTextureSizeY)) {
      announce(tag() + QStringLiteral("Size[..]"));
      m->ImageTextureSize_Index = n.ImageTextureSize_Index;
      m->ImageTextureSizeX = n.ImageTextureSizeX;
      m->ImageTextureSizeY = n.ImageTextureSizeY;
    }
    if (affected(frame->CheckBox_Selected_MaskMipmapCount) && n.ImageMipmapCount != m->ImageMipmapCount) {
      announce(tag() + QStringLiteral("Mipmaps[..]"));
      m->ImageMipmapCount = n.ImageMipmapCount;
    }
  }
  // Bounded by the 20 tracks handled here and by the number of frames that exist, whichever is
  // smaller.
  for (int32_t j = 0; j < 20 && j < int32_t(f->FShaderSubtrackAssignmentSingleTrackSettings_Frames.size()); ++j) {
    const auto& frame = f->FShaderSubtrackAssignmentSingleTrackSettings_Frames[size_t(j)];
    const TQMT_ShaderTrackToShaderVar_Assigner& a = f->New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[j];
    const TQMT_ShaderTrackToShaderVar_Assigner& b = c->FShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[j];
    // Only the target variable and the calculation type decide whether there is an edit, but the
    // setter receives the complete assignment.
    if (affected(frame->CheckBox_Selected_ShaderSubtrack) &&
        (a.DestVarID != b.DestVarID || a.DestVarCalcType != b.DestVarCalcType)) {
      announce(QStringLiteral("Shader.Subtrack.Assignment[%1]").arg(j));
      c->SetShaderTrackAssignment(j, a);
    }
  }
  if (affected(f->CheckBox_Selected_3DStereo_EyeSwapping)) {
    // Boxes and names follow the index used by the command: 0 is the picture, 1 and 2 are the
    // masks. The order of both arrays must stay as it is, or a tick would swap the eyes of a
    // different texture.
    const QCheckBox* boxes[3] = {f->CheckBox_Stereo3D_SwapEye_Image, f->CheckBox_Stereo3D_SwapEye_Mask1,
                                 f->CheckBox_Stereo3D_SwapEye_Mask2};
    const char* names[3] = {"image", "mask[1]", "mask[2]"};
    for (int32_t i = 0; i < 3; ++i) {
      if (boxes[i]->isChecked() == c->GetStereo3DSwappedEyes(i)) continue;
      announce(QStringLiteral("3D-Stereo swap eye[") + QString::fromLatin1(names[i]) + QStringLiteral("]"));
      c->SetStereo3DSwappedEyes(i, boxes[i]->isChecked());
    }
  }

  // ---- finish ----
  if (objectReload || changed || mediaReload) {
    c->Reload(false, objectReload || mediaReload, false);
    if (c == edited) {
      // Done after Reload, so the edit copy and the media snapshot show what the command holds
      // once it has been reloaded. Other commands must not do this, because their values would
      // replace those being edited.
      f->CopyCommandToEditValues();
      f->ReadMediaCopyValues();
    }
    f->Force_Alles_Anzeigen();
    // Used when no object reload was requested. A media reload on its own does not prevent this
    // update.
    if (changed && !objectReload) c->ForceUpdateToDevice(false, -1);
  }
  // Runs after the refresh above, so the source controls are updated from the new state. For the
  // edited command mv already contains the values read again there.
  if (streamInfoChanged && mine != nullptr) {
    if (mv.Type == smstFileNameURL)
      f->Frame_QMT_DSFilterConfiguration_FileSource->UpdateAssignedData();
    else
      f->SetSourceTypeTag(-1);
  }
  // Entered only if a group stored a vertex count before changing slot 0. It comes after Reload,
  // so the check sees the new sizes and compares them with the count from before.
  if (vertexesBefore >= 0) {
    if (c->CheckAndUpdateCommandParameters(false, vertexesBefore)) {
      // The check may have changed the size index, so the edit copy takes it back. Otherwise the
      // next save would see a difference and write the old index again.
      if (c == edited) f->New_ImageData[0].ImageTextureSize_Index = c->FImageData[0].ImageTextureSize_Index;
      f->Force_Alles_Anzeigen();
    }
    if (c->AdjustNumVertexes(vertexesBefore)) {
      // The adapted subdivision is shown with the signals of both spin boxes blocked, so setting
      // the values does not run the handlers for user input. The blockers release the boxes at the
      // end of this block.
      const QSignalBlocker bx(f->SpinEdit_QuadersPerTexturefieldX), by(f->SpinEdit_QuadersPerTexturefieldY);
      f->SpinEdit_QuadersPerTexturefieldX->setValue(c->FNumSubQuadratsPerTextureX);
      f->SpinEdit_QuadersPerTexturefieldY->setValue(c->FNumSubQuadratsPerTextureY);
      f->Force_Alles_Anzeigen();
    }
  }
}
