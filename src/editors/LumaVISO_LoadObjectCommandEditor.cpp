// The load-object editor object: loading the form and its edit copy from the edited command,
// the control handlers that change the edit copy, and the display.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "render/objects/QMT_Bitmap.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// A combo that has the focus is left alone, so a refresh doesn't pull the list from under the
// user. An index outside the items clears the selection: with 3 items, index 2 selects the last
// one, while 3 or -1 gives -1.
void Select(QComboBox* Combo, int32_t Index) {
  if (Combo->hasFocus()) return;
  const QSignalBlocker block(Combo);
  Combo->setCurrentIndex(Index >= 0 && Index < Combo->count() ? Index : -1);
}
// There is no focus check here, unlike in the other setters: a button keeps the focus after a
// click, and the refresh still has to bring its state in line with the stored values.
void SetChecked(QAbstractButton* B, bool On) {
  const QSignalBlocker block(B);
  B->setChecked(On);
}
// QSpinBox clamps to its own range, so the shown number can differ from V. With signals blocked,
// the clamped number doesn't run back through a valueChanged handler into the edit copy.
void SetValue(QSpinBox* S, int32_t V) {
  if (S->hasFocus()) return;
  const QSignalBlocker block(S);
  S->setValue(V);
}
// Equal text is not set again, because setText would move the cursor and drop the undo history of
// the field.
void SetText(QLineEdit* E, const QString& T) {
  if (E->hasFocus() || E->text() == T) return;
  const QSignalBlocker block(E);
  E->setText(T);
}
// Eight lowercase hex digits, padded with zeros on the left: 0xFF00 becomes "#0000ff00".
QString ColorText(uint32_t C) { return QStringLiteral("#%1").arg(C, 8, 16, QLatin1Char('0')); }

// While filling, every handler returns.
class TFillScope {
 public:
  // Raising the flag in the constructor and dropping it in the destructor keeps it balanced on
  // early returns too, such as the one in Alles_Anzeigen when there is no edited command.
  TFillScope() { WithinAllesAnzeigen_Change(true); }
  ~TFillScope() { WithinAllesAnzeigen_Change(false); }
  // A copy would drop the flag a second time when it is destroyed, so copying is ruled out.
  TFillScope(const TFillScope&) = delete;
  TFillScope& operator=(const TFillScope&) = delete;
};

}  // namespace

// Null both when no command is set and when the command is of another type, so each caller tests
// the result before using it.
TLumaVISOObjectLoadObjectCommand* TForm_LumaVISOObjectLoadObjectCommandEditor::EditedCommand() const {
  return dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(FCommand);
}

// Works in one direction, from the command into the New_ members, and overwrites whatever was
// edited there. LoadFromCommand calls it after the command's Reload, so the copy holds the
// reloaded state.
void TForm_LumaVISOObjectLoadObjectCommandEditor::CopyCommandToEditValues() {
  TLumaVISOObjectLoadObjectCommand* c = EditedCommand();
  if (c == nullptr) return;
  New_ImageData = c->FImageData;
  // The picture documents stay the command's: the edit copy holds names and settings only.
  for (auto& s : New_ImageData) s.Image = nullptr;
  // The getter counts the mask stages from 1, the stored pair from 0: stage 1 lands in element 0
  // and stage 2 in element 1.
  New_MaskRenderTargetHasImageTexSize = {c->GetMaskRenderTargetHasImageTexSize(1), c->GetMaskRenderTargetHasImageTexSize(2)};
  // The first load creates the data object, later loads refill the same one. Past this point it
  // exists, which the reference taken below relies on.
  if (New_StreamingMediaData)
    New_StreamingMediaData->CopyDataFrom(c->StreamingMediaDataObject(), true, true, true);
  else
    New_StreamingMediaData = std::make_unique<TQMT_StreamingMediaDataObject>(c->StreamingMediaDataObject());
  TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
  // Negative fade times are brought to one value: -1 and -500 both become -10000, while 0 stays 0.
  // A negative delay has no such marker and becomes 0.
  if (m.LiveStreamFadeInTime < 0) m.LiveStreamFadeInTime = -10000;
  if (m.LiveStreamFadeOutTime < 0) m.LiveStreamFadeOutTime = -10000;
  if (m.LiveStreamDelayTime < 0) m.LiveStreamDelayTime = 0;

  New_PreloadTime = c->GetPreloadTime();
  New_MultiheadVisibility = c->FMultiheadVisibility;
  New_HeadsToLoadList = c->GetLoadOnHeadsString();
  New_ZImageFileName = c->ZImageFile();
  New_LayoutType = c->FLayoutType;
  New_ThreeDeeModelFile = c->FThreeDeeModelFile;
  New_ThreeDeeModelLoadOwnTextures = c->FThreeDeeModelLoadOwnTextures;
  New_ThreeDeeModelAutoScale = c->FThreeDeeModelAutoScale;
  New_ThreeDeeModelTexCalcOp = c->FThreeDeeModelTexCalcOp;
  New_ThreeDeeModelAutoCorrectTexCoords = c->FThreeDeeModelAutoCorrectTexCoords;
  New_Mesh_PostProcessing_Enable_Tangents_BiTangents = c->FMesh_PostProcessing_Enable_Tangents_BiTangents;
  New_Mesh_PostProcessing_Compute = c->FMesh_PostProcessing_Compute;
  New_Mesh_PostProcessing_Optimize = c->FMesh_PostProcessing_Optimize;
  New_Mesh_PostProcessing_PartialEdgeThreshold = c->FMesh_PostProcessing_PartialEdgeThreshold;
  New_Mesh_PostProcessing_SingularPointThreshold = c->FMesh_PostProcessing_SingularPointThreshold;
  New_Mesh_PostProcessing_NormalEdgeThreshold = c->FMesh_PostProcessing_NormalEdgeThreshold;
  New_Mesh_PostProcessing_LengthFactor = c->FMesh_PostProcessing_LengthFactor;
  New_Mesh_PostProcessing_AdjacencyEpsilon = c->FMesh_PostProcessing_AdjacencyEpsilon;
  // The stored font type, so that a 2D-texture text stays one unless the user picks the mesh.
  New_SurfaceFontType = c->FSurfaceFontType;
  New_SurfaceFontScalingType = c->FSurfaceFontScalingType;
  New_SurfaceFontTextAlignment_X = c->FSurfaceFontTextAlignment_X;
  New_SurfaceFontTextAlignment_Y = c->FSurfaceFontTextAlignment_Y;
  New_SurfaceFontDeviation = c->FSurfaceFontDeviation;
  New_SurfaceFont3DDepth = c->FSurfaceFont3DDepth;
  New_SurfaceFontCharactersOnly = c->FSurfaceFontCharactersOnly;
  New_SurfaceFontName = c->FSurfaceFontName;
  New_SurfaceFontHeight = c->FSurfaceFontHeight;
  New_SurfaceFontPitch = c->FSurfaceFontPitch;
  New_SurfaceFontStyle = c->FSurfaceFontStyle;
  New_SurfaceFont_Text = c->FSurfaceFont_Text;
  New_SurfaceFont_MaxLineWidth = c->FSurfaceFont_MaxLineWidth;
  New_SurfaceFont_LineSpacing = c->FSurfaceFont_LineSpacing;
  New_SurfaceFont_CharacterSpacing = c->FSurfaceFont_CharacterSpacing;
  New_SurfaceFont_BlankSpacing = c->FSurfaceFont_BlankSpacing;
  New_SurfaceFont_TextSourceFileNameURL = c->FSurfaceFont_TextSourceFileNameURL;
  New_SurfaceFont_ParserEnabled = c->FSurfaceFont_ParserEnabled;
  New_SurfaceFont_XMLParserEnabled = c->FSurfaceFont_XMLParserEnabled;
  New_SurfaceFont_XMLTagList = c->FSurfaceFont_XMLTagList;

  New_ShaderFile = c->FShaderFile;
  // A command without a shader file is shown with the base one. The technique received along with
  // it is dropped, as the technique name is taken from the command below.
  if (New_ShaderFile.isEmpty()) {
    QString technique;
    LoadObjectBaseTechnique(New_ShaderFile, technique);
  }
  New_ShaderTechnique = c->FShaderTechniqueToUse;
  New_ShaderSetParametersStatus = c->FShaderSetParametersStatus;
  New_ShaderRendertargetData = c->FShaderRendertargetData;
  New_ShaderMaskCount = c->GetShaderMaskCount();
  // Has to run after the count is set and before the loop, which writes New_ShaderMasks at every
  // index below that count.
  Adjust_ShaderMasks_PagesCount();
  for (int32_t i = 0; i < New_ShaderMaskCount; ++i) {
    const TLumaVISOObjectLoadObject_ShaderMask_ImageData* m = c->GetShaderMasksPTR(i);
    if (m == nullptr) {
      LogEntry(QStringLiteral("Command.ShaderMasks[%1].nil Error").arg(i), true, false, QStringLiteral("Global"));
      // The slot keeps what it held before, and the remaining masks are still copied.
      continue;
    }
    New_ShaderMasks[size_t(i)] = *m;
    New_ShaderMasks[size_t(i)].Image = nullptr;
  }
  New_ShaderDuzevShadowMap_Load2DMap = c->FShaderDuzevShadowMap_Load2DMap;
  New_ShaderDuzevShadowMap_LoadCubeMap = c->FShaderDuzevShadowMap_LoadCubeMap;
  New_ShaderDuzevShadowMap_Data = c->FShaderDuzevShadowMap_Data;
}

// Brings the controls in line with the edit copy; the command itself is not read for values, only
// tested for being there. The check at the top stops a nested refresh, and the fill scope lasts to
// the end of the method, so control changes made by the helpers at the bottom are covered as well.
void TForm_LumaVISOObjectLoadObjectCommandEditor::Alles_Anzeigen(QObject* Sender) {
  if (Within_Alles_Anzeigen()) return;
  TFillScope fill;
  TForm_CustomSubTrackCommandEditor::Alles_Anzeigen(Sender);
  TLumaVISOObjectLoadObjectCommand* c = EditedCommand();
  if (c == nullptr) return;
  const TLumaVISOObjectLoadObject_ImageSlot& s0 = New_ImageData[0];
  SetText(Edit_Imagefile, s0.ImageInfos.RGBFileName);
  SetText(Edit_ImageAlphafile, s0.ImageInfos.AlphaFileName);
  SetText(Edit_ZImagefile, New_ZImageFileName);
  SetText(Edit_HeadsToLoadList, New_HeadsToLoadList);
  // The handler of this field turns the text back with TimeStrToPosition, so both conversions have
  // to agree on the format.
  if (!MouseUpDownEdit_PreloadTime->hasFocus()) MouseUpDownEdit_PreloadTime->setText(PositionToTimeStr(New_PreloadTime));
  Select(ComboBox_MultiheadVisibility, New_MultiheadVisibility);
  // The image kind is not stored but derived: it is on when the slot is neither video nor render
  // target. A slot with VideoPlayback set shows image off and video on. The shader mask frames
  // below follow the same rule.
  SetChecked(CheckBox_ImageIsImage, !s0.VideoPlayback && !s0.RenderTarget);
  SetChecked(CheckBox_ImageIsVideo, s0.VideoPlayback);
  SetChecked(CheckBox_ImageIsRendertarget, s0.RenderTarget);
  SetValue(SpinEdit_ImageTex_FromAnotherObject_Address, s0.TextureFromAnotherObject_Address);
  SetValue(SpinEdit_ImageTex_FromAnotherObject_TextureLevel, s0.TextureFromAnotherObject_TextureLevel);
  // Slot 0 is the object's image, the slot at MaskStage the mask currently being edited; the mask
  // field's handler writes to the same slot.
  const TLumaVISOObjectLoadObject_ImageSlot& sm = New_ImageData[size_t(MaskStage)];
  SetText(Edit_Maskfile, sm.ImageInfos.RGBFileName);
  SetValue(SpinEdit_MaskTex_FromAnotherObject_Address, sm.TextureFromAnotherObject_Address);
  SetValue(SpinEdit_MaskTex_FromAnotherObject_TextureLevel, sm.TextureFromAnotherObject_TextureLevel);
  SetValue(SpinEdit_MaskMipmapCount, sm.ImageMipmapCount);
  Select(ComboBox_MaskSize, sm.ImageTextureSize_Index);
  // The stored format is not an item index and has to be mapped first; the raw value would select
  // a wrong entry or none.
  Select(ComboBox_Mask_Rendertarget_Format, RenderTargetFormatToItem(sm.RenderTarget_TextureFormat));
  Select(ComboBox_Image_Rendertarget_Format, RenderTargetFormatToItem(s0.RenderTarget_TextureFormat));
  // The count is read from the spin box, not from the edit copy: LoadFromCommand fills that
  // control once, and from then on the control holds the value.
  Label_ImageMipmapInfos->setText(MipmapCountText(SpinEdit_ImageMipmapCount->value()));
  SetValue(SpinEdit_ShaderMasksCount, New_ShaderMaskCount);
  Select(ComboBox_LayoutType, New_LayoutType);
  // The pages don't follow the order of the layout types by themselves: text is page 1, the 3D
  // model page 2, and every other type falls back to page 0.
  if (!PageControl_LayoutType->hasFocus()) PageControl_LayoutType->setCurrentIndex(New_LayoutType == lvltText ? 1 : New_LayoutType == lvlt3DModel ? 2 : 0);
  Select(ComboBox_Text_Type, New_SurfaceFontType);
  SetText(Edit_Text_FontName, New_SurfaceFontName);
  SetValue(SpinEdit_Text_FontHeight, New_SurfaceFontHeight);
  Select(ComboBox_Text_SurfaceFontTextAlignment_X, New_SurfaceFontTextAlignment_X);
  Select(ComboBox_Text_SurfaceFontTextAlignment_Y, New_SurfaceFontTextAlignment_Y);
  // setPlainText resets the cursor, the scroll position and the undo history, so it runs just when
  // the text really differs.
  if (!Memo_Text_Content->hasFocus() && Memo_Text_Content->toPlainText() != New_SurfaceFont_Text) {
    const QSignalBlocker block(Memo_Text_Content);
    Memo_Text_Content->setPlainText(New_SurfaceFont_Text);
  }
  SetText(Edit_Text_FilenameURL, New_SurfaceFont_TextSourceFileNameURL);
  SetText(Edit_3DModel_File, New_ThreeDeeModelFile);
  SetChecked(CheckBox_MeshProcessing_Enable, New_Mesh_PostProcessing_Enable_Tangents_BiTangents);
  if (New_StreamingMediaData) {
    const TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
    SetChecked(CheckBox_StreamingMedia_PlayVideo, m.StreamVideo());
    SetChecked(CheckBox_StreamingMedia_PlayAudio, m.StreamAudio());
    SetValue(SpinEdit_streaminMEDIA_Loop_NumLoops, m.Loop_NumLoops);
    // Refilled on every refresh: the inspection may have found the streams meanwhile.
    auto streams = [](QComboBox* Combo, const QStringList& Items, int32_t Index) {
      if (Combo->hasFocus()) return;
      const QSignalBlocker block(Combo);
      // The list is emptied and filled, then padded until the stored index exists, so a choice
      // survives even when fewer streams are known. With one known stream and index 3, "Stream 1"
      // to "Stream 3" are added and the last is selected. With index -1 nothing is added and
      // nothing selected.
      Combo->clear();
      Combo->addItems(Items);
      while (Combo->count() <= Index) Combo->addItem(QStringLiteral("Stream %1").arg(Combo->count()));
      Combo->setCurrentIndex(Index);
    };
    QStringList video, audio;
    New_StreamingMediaData->PopulateStringsWithVideoStreamInfos(video);
    New_StreamingMediaData->PopulateStringsWithAudioStreamInfos(audio);
    streams(ComboBox_VideoStreamID, video, m.VideoSourceIndex());
    streams(ComboBox_AudioStreamID, audio, m.AudioSourceIndex());
  }
  if (ShaderChannelsReassign) {
    // Cleared before the call, so that a request raised during the assignment is kept for the next
    // refresh.
    ShaderChannelsReassign = false;
    FillShaderSubtrackAssignment(true);
  }
  // Frame j shows entry j of the assignment array, so there must never be more frames than
  // entries.
  for (size_t j = 0; j < FShaderSubtrackAssignmentSingleTrackSettings_Frames.size(); ++j) {
    const TQMT_ShaderTrackToShaderVar_Assigner& a = New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[j];
    Select(FShaderSubtrackAssignmentSingleTrackSettings_Frames[j]->ComboBox_CalcType, a.DestVarCalcType);
    Select(FShaderSubtrackAssignmentSingleTrackSettings_Frames[j]->ComboBox_Type, a.DestVarID);
  }
  // Bounded by both lists, since nothing here guarantees that there are as many frames as masks.
  for (size_t i = 0; i < ShaderMaskEditorFrames.size() && i < New_ShaderMasks.size(); ++i) {
    TFrame_SingleShaderMaskEditor* f = ShaderMaskEditorFrames[i].get();
    const TLumaVISOObjectLoadObject_ShaderMask_ImageData& m = New_ShaderMasks[i];
    SetText(f->Edit_Maskfile, m.ImageInfos.RGBFileName);
    SetChecked(f->CheckBox_MaskIsImage, !m.VideoPlayback && !m.RenderTarget);
    SetChecked(f->CheckBox_MaskIsVideo, m.VideoPlayback);
    SetChecked(f->CheckBox_MaskIsRendertarget, m.RenderTarget);
    SetChecked(f->CheckBox_MaskIsCubemap, m.Cubemap);
    SetValue(f->SpinEdit_MaskMipmapCount, m.ImageMipmapCount);
    Select(f->ComboBox_MaskSize, m.ImageTextureSize_Index);
  }
  ShowTextureKinds();
  ShowMaskValues();
  ShowTextureFieldInfos();
  ShowSourcePages();
  ShowFilterConfigurations();
  ShowShaderCaptions();
  ShowImageSizeCaption();
  ShowMediaValues();
  ShowMeshAndTextValues();
  ShowFontPreview();
  ShowTextLayoutValues();
}

// Wires the controls to the edit copy; no handler here writes to the command. Run it once per
// form: a second run would connect every lambda again and each edit would be handled twice.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectHandlers() {
  auto edited = [this](QLineEdit* Edit, auto Apply) {
    // Edit and Apply are captured by value because the helper and its arguments are gone when the
    // signal arrives. editingFinished comes on Enter and on leaving the field, also with unchanged
    // text, so Apply has to cope with a repeated value.
    connect(Edit, &QLineEdit::editingFinished, this, [this, Edit, Apply] {
      if (Within_Alles_Anzeigen()) return;
      Apply(Edit->text().trimmed());
      Force_Alles_Anzeigen();
    });
  };
  // File fields: the kind is told by the extension; the file need not exist yet.
  const auto picture = [](const QString& T) { return IsImageFileChecked(T, false); };
  // A name that is refused leaves the edit copy as it was. The refresh that follows puts the
  // stored name back, unless the field still has the focus.
  edited(Edit_Imagefile, [this, picture](const QString& T) {
    if (picture(T)) New_ImageData[0].ImageInfos.RGBFileName = T;
  });
  edited(Edit_ImageAlphafile, [this, picture](const QString& T) {
    if (picture(T)) New_ImageData[0].ImageInfos.AlphaFileName = T;
  });
  edited(Edit_Maskfile, [this, picture](const QString& T) {
    if (picture(T)) New_ImageData[size_t(MaskStage)].ImageInfos.RGBFileName = T;
  });
  // A refused Z-picture or 3D model shows the stored name again at once.
  const auto again = [](QLineEdit* Edit, const QString& Stored) {
    // Writes past the focus check of SetText: after Enter the field still has the focus, and the
    // normal refresh would leave the refused name standing.
    const QSignalBlocker block(Edit);
    Edit->setText(Stored);
  };
  edited(Edit_ZImagefile, [this, picture, again](const QString& T) {
    if (picture(T)) New_ZImageFileName = T;
    else again(Edit_ZImagefile, New_ZImageFileName);
  });
  edited(Edit_3DModel_File, [this, again](const QString& T) {
    if (Is3DModelFileChecked(T, false)) New_ThreeDeeModelFile = T;
    else again(Edit_3DModel_File, New_ThreeDeeModelFile);
  });
  edited(Edit_HeadsToLoadList, [this](const QString& T) { New_HeadsToLoadList = T; });
  edited(Edit_Text_FontName, [this](const QString& T) { New_SurfaceFontName = T; });
  edited(Edit_Text_FilenameURL, [this](const QString& T) { New_SurfaceFont_TextSourceFileNameURL = T; });
  edited(Edit_StreamingMedia_File, [this](const QString& T) {
    // Merely leaving the field must not throw away the settings of the current source, so the same
    // name ends here. The comparison ignores case: "Clip.mp4" and "clip.MP4" count as the same
    // source.
    if (!New_StreamingMediaData || SameTextCI(New_StreamingMediaData->SourceName(), T)) return;
    // A new source starts from fresh filter data; the next transfer checks it again.
    StreamingMediaFile_UpdateConfig = true;
    New_StreamingMediaData->ResetData(true);
    New_StreamingMediaData->SetSourceName(T);
    // One inspection of the new source lists its streams.
    if (TQMT_MediaInformator* informator = New_StreamingMediaData->MediaInformator()) {
      TQMT_BuildRenderGraphArgs args;
      args.RenderAudio = New_StreamingMediaData->StreamAudio();
      args.RenderVideo = New_StreamingMediaData->StreamVideo();
      args.ForceStreamInfoUpdate = false;
      MediaTypes_BuildRenderGraph(*informator, args);
    }
    SetSourceTypeTag(-1);
  });
  edited(MouseUpDownEdit_PreloadTime, [this](const QString& T) {
    // Starts from the stored time and is taken over on success only, so unreadable text changes
    // nothing.
    int64_t p = New_PreloadTime;
    if (TimeStrToPosition(T, p)) New_PreloadTime = p;
  });
  // activated comes from a choice by the user, not from setCurrentIndex. The index is cast
  // straight to the enum, so the items must stand in the order of its values; the same holds for
  // the layout type below.
  connect(ComboBox_MultiheadVisibility, &QComboBox::activated, this, [this](int I) {
    if (!Within_Alles_Anzeigen() && I >= 0) New_MultiheadVisibility = static_cast<TQMT_MultiheadVisibility>(I);
  });
  connect(ComboBox_Text_SurfaceFontTextAlignment_X, &QComboBox::activated, this, [this](int I) {
    if (!Within_Alles_Anzeigen() && I >= 0) New_SurfaceFontTextAlignment_X = I;
  });
  connect(ComboBox_Text_SurfaceFontTextAlignment_Y, &QComboBox::activated, this, [this](int I) {
    if (!Within_Alles_Anzeigen() && I >= 0) New_SurfaceFontTextAlignment_Y = I;
  });
  connect(ComboBox_LayoutType, &QComboBox::activated, this, [this](int I) {
    if (!Within_Alles_Anzeigen() && I >= 0) New_LayoutType = static_cast<TLumaVISOObjectLayoutType>(I);
  });
  // Unlike activated, valueChanged is also emitted by setValue, so the flag matters here for any
  // fill that doesn't block the signal.
  connect(SpinEdit_Text_FontHeight, &QSpinBox::valueChanged, this, [this](int V) {
    if (!Within_Alles_Anzeigen()) New_SurfaceFontHeight = V;
  });
  connect(ComboBox_AudioStreamID, &QComboBox::activated, this, [this](int I) {
    if (!Within_Alles_Anzeigen() && New_StreamingMediaData) New_StreamingMediaData->SetAudioSourceIndex(I);
  });
  connect(ComboBox_VideoStreamID, &QComboBox::activated, this, [this](int I) {
    if (!Within_Alles_Anzeigen() && New_StreamingMediaData) New_StreamingMediaData->SetVideoSourceIndex(I);
  });
  connect(SpinEdit_streaminMEDIA_Loop_NumLoops, &QSpinBox::valueChanged, this, [this](int V) {
    if (!Within_Alles_Anzeigen() && New_StreamingMediaData) New_StreamingMediaData->Loop_NumLoops = V;
  });
  // Needs no check of the fill flag because it changes just the caption. SetValue blocks this
  // signal, which is why Alles_Anzeigen sets the caption itself.
  connect(SpinEdit_ImageMipmapCount, &QSpinBox::valueChanged, this, [this](int V) {
    Label_ImageMipmapInfos->setText(MipmapCountText(V));
  });
  connect(SpinEdit_ShaderMasksCount, &QSpinBox::valueChanged, this, [this](int V) {
    if (Within_Alles_Anzeigen()) return;
    // The order matters: the pages are adjusted to the new count, and the refresh then fills the
    // frames that exist afterwards.
    New_ShaderMaskCount = V;
    Adjust_ShaderMasks_PagesCount();
    Force_Alles_Anzeigen();
  });
  // The two boxes act as a pair: switching BIG on clears SMALL, switching BIG off sets SMALL.
  // setChecked doesn't emit clicked, so the handlers don't call each other.
  connect(CheckBox_lumaVISO_ScaleNewObjects_BIG, &QCheckBox::clicked, this, [this](bool On) {
    if (!Within_Alles_Anzeigen()) SetChecked(CheckBox_lumaVISO_ScaleNewObjects_SMALL, !On);
  });
  connect(CheckBox_lumaVISO_ScaleNewObjects_SMALL, &QCheckBox::clicked, this, [this](bool On) {
    if (!Within_Alles_Anzeigen()) SetChecked(CheckBox_lumaVISO_ScaleNewObjects_BIG, !On);
  });
  const auto shaderFile = [this] {
    if (Within_Alles_Anzeigen()) return;
    const QString name = ComboBox_Shaderfile->currentText().trimmed();
    // Picking an item and then leaving the field brings two signals for one choice; the second
    // finds the name already stored and returns, so the shader status and lists are marked stale
    // once.
    if (!IsShaderFileChecked(name, false) || name == New_ShaderFile) return;
    New_ShaderFile = name;
    FmShaderChangedTAG = kShaderStatusStale;
    ShaderListsTag = -1;
    Force_Alles_Anzeigen();
  };
  // lineEdit() returns null for a combo that is not editable, so both shader combos must be made
  // editable before this method runs.
  connect(ComboBox_Shaderfile->lineEdit(), &QLineEdit::editingFinished, this, shaderFile);
  connect(ComboBox_Shaderfile, &QComboBox::activated, this, shaderFile);
  connect(ComboBox_ShaderTechniqueToUse->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    if (!Within_Alles_Anzeigen()) New_ShaderTechnique = ComboBox_ShaderTechniqueToUse->currentText().trimmed();
  });
}

// The pages are kept in the editor object rather than the form, and RestorePages reads them back
// from there. An editor of another type saves just the base part.
void TForm_LumaVISOObjectLoadObjectCommandEditor::SavePages() {
  TForm_CustomSubTrackCommandEditor::SavePages();
  auto* e = dynamic_cast<TLumaVISOObjectLoadObjectCommandEditor*>(FEditor);
  if (e == nullptr) return;
  e->mPageControl_LoadObject_ObjectDataSettings_PageIndex = PageControl_Textures->currentIndex();
  e->mPageControl_ShaderSettings = PageControl_ShaderSettings->currentIndex();
  e->mPageControl_streamingMEDIA_Settings = PageControl_streamingMEDIA_Settings->currentIndex();
  e->mScrollBox_ShaderSubtrackAssignmentVertScrollBarPosition =
      ScrollBox_ShaderSubtrackAssignment->verticalScrollBar()->value();
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::RestorePages() {
  TForm_CustomSubTrackCommandEditor::RestorePages();
  auto* e = dynamic_cast<TLumaVISOObjectLoadObjectCommandEditor*>(FEditor);
  if (e == nullptr) return;
  // The number of tabs may differ from when the index was saved; an index that no longer fits
  // leaves the current tab.
  const auto restore = [](QTabWidget* Tabs, int32_t Index) {
    if (Index >= 0 && Index < Tabs->count()) Tabs->setCurrentIndex(Index);
  };
  // When mask pages were just added, the saved texture page is skipped for this one time; clearing
  // the flag lets the next call restore it again.
  if (!MaskPagesAdded) restore(PageControl_Textures, e->mPageControl_LoadObject_ObjectDataSettings_PageIndex);
  MaskPagesAdded = false;
  // Called directly because QTabWidget reports no change when the index stays the same or the
  // restore was skipped.
  TexturesTabChanged();
  restore(PageControl_ShaderSettings, e->mPageControl_ShaderSettings);
  restore(PageControl_streamingMEDIA_Settings, e->mPageControl_streamingMEDIA_Settings);
}

TForm_CustomCommandEditor* TLumaVISOObjectLoadObjectCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_LumaVISOObjectLoadObjectCommandEditor(AOwner);
}

// The order carries the method: reload the command, fill the lists, set the controls that the edit
// copy doesn't cover, copy the command, then build the channel frames and restore the pages. The
// visible refresh comes last.
void TLumaVISOObjectLoadObjectCommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  TForm_LumaVISOObjectLoadObjectCommandEditor* form = Form();
  if (form == nullptr) return;
  ActiveLoadObjectEditorForm = form;
  TLumaVISOObjectLoadObjectCommand* c = form->EditedCommand();
  if (c == nullptr) return;
  {
    // The inner block ends the fill before the closing refresh; with the flag still raised,
    // Alles_Anzeigen would return at once and the form would stay unfilled.
    TFillScope fill;
    // Opening asks nothing about missing files: the name stays stored.
    c->Reload(false, false, false);
    form->Label_ImageActualInfos->clear();
    // Read after Reload, which may have changed the picture. The pointer is just borrowed from the
    // command, and without a picture both sizes are 0.
    const TQMT_Bitmap* picture = c->FImageData[0].Image;
    form->Image_OriginalWidth = picture != nullptr ? picture->OriginalWidth() : 0;
    form->Image_OriginalHeight = picture != nullptr ? picture->OriginalHeight() : 0;
    // Has to come before the Select calls: in a combo still without items every index is out of
    // range and would end as no selection.
    form->FillLists();
    const TLumaVISOObjectLoadObject_ImageSlot& s0 = c->FImageData[0];
    Select(form->ComboBox_ImageAlphaCalcMethod, s0.ImageInfos.ImageAlphaCalcMethod);
    SetChecked(form->CheckBox_ImageAlphafileModulateWithRGB, s0.ImageInfos.ModulateAlphaImageWithRGB);
    SetChecked(form->CheckBox_ImageMaskAlphaZeroIfNeighborPixelZero, s0.ImageInfos.ImageAlphaZeroIfNeighborPixelZero);
    SetChecked(form->CheckBox_MaskTexture_Compressed, c->FImageData[size_t(form->MaskStage)].UseTextureCompression);
    // The two size fields serve two sources: for a video the texture size of the slot, otherwise
    // the command's maximum image size.
    const bool video = s0.VideoPlayback;
    form->MouseUpDownEdit_MaxImageWidth->setText(QString::number(video ? s0.ImageTextureSizeX : c->FMaxImageWidth));
    form->MouseUpDownEdit_MaxImageHeight->setText(QString::number(video ? s0.ImageTextureSizeY : c->FMaxImageHeight));
    SetValue(form->SpinEdit_QuadersPerTexturefieldX, c->FNumSubQuadratsPerTextureX);
    SetValue(form->SpinEdit_QuadersPerTexturefieldY, c->FNumSubQuadratsPerTextureY);
    SetChecked(form->CheckBox_ImageMirrorBorderRGB, s0.ImageInfos.MirrorBordersRGB);
    SetChecked(form->CheckBox_ImageMirrorBorderAlpha, s0.ImageInfos.MirrorBordersAlpha);
    form->Edit_CommentColor->setText(ColorText(c->CommentColor()));
    // Cleared ahead of CopyCommandToEditValues, which adjusts the mask pages, so that RestorePages
    // below reacts to pages added by this load and not to an earlier one.
    form->MaskPagesAdded = false;
    form->FmShaderChangedTAG = TForm_LumaVISOObjectLoadObjectCommandEditor::kShaderStatusStale;
    // Every opening rebuilds the tag-guarded pages and captions once.
    form->SetSourceTypeTag(-1);
    form->ShaderListsTag = -1;
    form->ImageSizeCaptionTag = -1;
    form->FLastIdleTime = 0;
    form->CopyCommandToEditValues();
    form->CreateShaderChannelFrames();
    form->FillShaderSubtrackAssignment(false);
    if (!form->ComboBox_BasicForm->hasFocus()) {
      const QSignalBlocker block(form->ComboBox_BasicForm);
      // Looked up by item data, so the items may stand in any order; a form that is not listed
      // gives -1 and clears the selection.
      form->ComboBox_BasicForm->setCurrentIndex(form->ComboBox_BasicForm->findData(int32_t(c->ImageForm())));
    }
    Select(form->ComboBox_ImageTextureFieldSize, s0.ImageTextureSize_Index);
    SetChecked(form->CheckBox_ImageBordered, s0.ImageBordered);
    SetValue(form->SpinEdit_ImageMipmapCount, s0.ImageMipmapCount);
    form->SetImageAspectRatioIndex(s0.ImageAspectRatioType);
    form->MouseUpDownEdit_UserImageAspectRatio->setText(FloatToStrFixed(s0.ImageAspectRatio, false, 7, false));
    form->MouseUpDownEdit_ImageWorldAspectRatio->setText(FloatToStrFixed(c->FImageWorldAspectRatio, false, 7, false));
    SetChecked(form->CheckBox_lumaVISO_ScaleNewObjects_BIG, c->FImageTouchFromOutside);
    SetChecked(form->CheckBox_lumaVISO_ScaleNewObjects_SMALL, !c->FImageTouchFromOutside);
    SetValue(form->SpinEdit_3DModel_Blend_Count, c->GetThreeDeeModelFile_Blend_Count());
    // Blend file 0 is asked for only when the count is at least 1; otherwise the field is emptied.
    SetText(form->Edit_3DModel_Blend_0, c->GetThreeDeeModelFile_Blend_Count() >= 1 ? c->GetThreeDeeModelFile_Blend(0) : QString());
    // Index 0 stands for the image, 1 and 2 for the two masks.
    SetChecked(form->CheckBox_Stereo3D_SwapEye_Image, c->GetStereo3DSwappedEyes(0));
    SetChecked(form->CheckBox_Stereo3D_SwapEye_Mask1, c->GetStereo3DSwappedEyes(1));
    SetChecked(form->CheckBox_Stereo3D_SwapEye_Mask2, c->GetStereo3DSwappedEyes(2));
    form->RestorePages();
    // RestorePages leaves the scroll position out, so it is set here, after the channel frames
    // exist. The scroll bar clamps to its current range: a saved 400 with a maximum of 250 ends at
    // 250.
    form->ScrollBox_ShaderSubtrackAssignment->verticalScrollBar()->setValue(
        mScrollBox_ShaderSubtrackAssignmentVertScrollBarPosition);
  }
  form->Force_Alles_Anzeigen();
}
