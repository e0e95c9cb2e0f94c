// The load-object editor's display steps that rebuild only when their tag says so: the media
// source pages, the shader page captions and the picture-size group. A refresh that finds
// nothing new leaves them alone.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_Text.h"
#include "media/QMT_DSFilterConfiguration_FileSource_Frame.h"
#include "media/QMT_DSFilterConfiguration_Frame.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

// Brings three parts of the load-object editor into line with the edit copy. A tag remembers what
// was last shown. When it matches, the costly part is skipped, otherwise the new tag is stored,
// TagGuardedRebuilds goes up by one and the widgets are redone. The source type's tag is a
// property on its combo box, while the other two tags are fields of the form. A few cheap texts
// and the video engine are compared ahead of the tag check. Values go into edits and combo boxes
// with signals blocked, so their handlers don't mistake a refresh for user input.
int32_t TForm_LumaVISOObjectLoadObjectCommandEditor::SourceTypeTag() const {
  const QVariant v = ComboBox_streaminMedia_SourceType->property("tag");
  return v.isValid() ? v.toInt() : -1;
}
void TForm_LumaVISOObjectLoadObjectCommandEditor::SetSourceTypeTag(int32_t Tag) {
  ComboBox_streaminMedia_SourceType->setProperty("tag", Tag);
}

// The engine combo is refreshed before the tag check, the pages after it. A changed engine alone
// does not get past that check, so code that needs the pages chosen again must first set the tag
// to another value, such as -1.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowSourcePages() {
  if (!New_StreamingMediaData) return;
  TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
  if (!ComboBox_streamingMEDIA_Video_Engine->hasFocus()) {
    const QSignalBlocker block(ComboBox_streamingMEDIA_Video_Engine);
    ComboBox_streamingMEDIA_Video_Engine->setCurrentIndex(m.VideoUseMediaFoundationEngine() ? 1 : 0);
  }
  const int32_t type = int32_t(m.SourceType());
  const int32_t tag = SourceTypeTag();
  if (type == tag && tag >= 0) return;
  ++TagGuardedRebuilds;
  SetSourceTypeTag(type);
  if (!ComboBox_streaminMedia_SourceType->hasFocus()) {
    const QSignalBlocker block(ComboBox_streaminMedia_SourceType);
    // The enum value doubles as the row number, so the order in which FillLists adds the source
    // types has to follow the enum.
    ComboBox_streaminMedia_SourceType->setCurrentIndex(type);
  }
  QTabWidget* tabs = PageControl_streamingMEDIA_Settings;
  const bool file = m.SourceType() == smstFileNameURL;
  const bool mf = m.VideoUseMediaFoundationEngine();
  // These pages are found by the object names given in the constructor, so a page renamed there
  // must be renamed here too.
  for (const char* name : {"TabSheet_streamingMEDIA_File", "TabSheet_streamingMEDIA_Codecs", "TabSheet_streamingMEDIA_Playback"})
    tabs->setTabVisible(tabs->indexOf(tabs->findChild<QWidget*>(QString::fromLatin1(name))), file);
  tabs->setTabVisible(tabs->indexOf(TabSheet_streamingMEDIA_Capture), !file && mf);
  for (QWidget* page : {TabSheet_streamingMEDIA_CaptureDevice, TabSheet_streamingMEDIA_Crossbar,
                        TabSheet_streamingMEDIA_GraphSettings})
    tabs->setTabVisible(tabs->indexOf(page), !file && !mf);
  // A file's graph takes the filter list too; its preferred filter is chosen under "Codecs".
  tabs->setTabVisible(tabs->indexOf(TabSheet_streamingMEDIA_AdditionalFilter), !mf);
  Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->setVisible(!file);
  Button_ConfigDialog_AdditionalVideoFilter->setVisible(!file);
  if (!file && mf) ShowCaptureDevice();
  if (!file && !mf) ShowCaptureFilterFrames();
  // While the user is typing in the edit its text is kept, but the tooltip and the reset of the
  // source index still happen.
  if (file && !SameTextCI(Edit_StreamingMedia_File->text(), m.SourceName())) {
    m.CheckForUpdate();
    if (!Edit_StreamingMedia_File->hasFocus()) {
      const QSignalBlocker block(Edit_StreamingMedia_File);
      Edit_StreamingMedia_File->setText(m.SourceName());
    }
    if (QWidget* g = Edit_StreamingMedia_File->parentWidget())
      g->setToolTip(QStringLiteral("FileIdentification: ") + m.SourceNameIdentStr());
    m.SetSourceIndex(-1);
  }
  if (file) Frame_QMT_DSFilterConfiguration_FileSource->SetAssigned_StreamingMediaData(&m);
}

// ShaderListsTag steers the second half: 1 means the captions are current, 2 asks for the captions
// and the subtrack assignment, and other values ask for the captions alone. The two name
// comparisons run whatever the tag says.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowShaderCaptions() {
  // The shader state is read again when the manager's counter moved or the lists do not show
  // the edit copy; a list the user is typing in is left to him.
  const TQMT_D3D12_Shader_Manager* manager = ProcessShaderManager();
  const bool counterMoved = manager != nullptr && FmShaderChangedTAG != manager->ChangedTAG();
  const bool fileDiffers = !ComboBox_Shaderfile->hasFocus() && ComboBox_Shaderfile->currentText() != New_ShaderFile;
  const bool techniqueDiffers =
      !ComboBox_ShaderTechniqueToUse->hasFocus() && ComboBox_ShaderTechniqueToUse->currentText() != New_ShaderTechnique;
  if (counterMoved || fileDiffers || techniqueDiffers) UpdateShaderData();
  // Compared a second time because UpdateShaderData may have changed what the combos show. The
  // combos are editable, so a name that is missing from the list can still be displayed.
  if (!ComboBox_ShaderTechniqueToUse->hasFocus() && ComboBox_ShaderTechniqueToUse->currentText() != New_ShaderTechnique) {
    const QSignalBlocker block(ComboBox_ShaderTechniqueToUse);
    ComboBox_ShaderTechniqueToUse->setEditText(New_ShaderTechnique);
  }
  if (!ComboBox_Shaderfile->hasFocus() && ComboBox_Shaderfile->currentText() != New_ShaderFile) {
    const QSignalBlocker block(ComboBox_Shaderfile);
    ComboBox_Shaderfile->setEditText(New_ShaderFile);
  }
  if (ShaderListsTag == 1) return;
  ++TagGuardedRebuilds;
  ComboBox_Shaderfile->setEnabled(true);
  ComboBox_ShaderTechniqueToUse->setEnabled(true);
  // The last pass needs no target of its own: 3 passes give 2 targets, while 1 or 0 passes give 0.
  const int32_t targets = ShaderTechniquePasses < 2 ? 0 : ShaderTechniquePasses - 1;
  const int32_t page = PageControl_ShaderSettings->indexOf(TabSheet_ShaderRendertargets);
  PageControl_ShaderSettings->setTabText(page, QStringLiteral("Rendertargets (%1)").arg(targets));
  CheckBox_SRT_Enable->setText(targets == 0 ? QStringLiteral("Enabled") : QStringLiteral("Enabled (%1)").arg(targets));
  const QSignalBlocker block(CheckBox_SRT_Enable);
  CheckBox_SRT_Enable->setChecked(ShaderTechniquePasses > 1);
  if (ShaderListsTag == 2) FillShaderSubtrackAssignment(true);
  ShaderListsTag = 1;
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowImageSizeCaption() {
  const TLumaVISOObjectLoadObject_ImageSlot& s0 = New_ImageData[0];
  // Rendertarget wins over video when both flags are set. The result is 2 for a rendertarget, 1
  // for a video and 0 for a plain image.
  const int32_t state = s0.RenderTarget ? 2 : s0.VideoPlayback ? 1 : 0;
  if (state == ImageSizeCaptionTag) return;
  ++TagGuardedRebuilds;
  ImageSizeCaptionTag = state;
  // The group is found by the name the constructor gives it and is used directly, so both names
  // must stay equal.
  auto* g = TabSheet_LoadImage_Image->findChild<QGroupBox*>(QStringLiteral("GroupBox_ImageSize"));
  const QString fallback =
      QStringLiteral("If used device doesn\u00b4t support non-square rendertargets, \"Texture size\" is used instead");
  if (state == 1) {
    g->setTitle(QStringLiteral("Videotexture size"));
    g->setToolTip(QStringLiteral("Non-square videotexture size:\n") + fallback);
  } else if (state == 2) {
    g->setTitle(QStringLiteral("Rendertarget manual size"));
    g->setToolTip(QStringLiteral("Non-square rendertarget size:\n") + fallback);
  } else {
    g->setTitle(QStringLiteral("Max. image-size"));
    g->setToolTip(QStringLiteral("Maximum image size:\nIf width (X) or height (Y) of the image is larger as the given value,\n"
                                 "the imagesize is reduced by keeping the original aspect ratio."));
  }
  if (auto* rt = TabSheet_LoadImage_Image->findChild<QGroupBox*>(QStringLiteral("GroupBox_Image_Rendertarget")))
    rt->setTitle(state == 2 ? QStringLiteral("Rendertarget") : QStringLiteral("Videostream"));
}
