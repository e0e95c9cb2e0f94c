#pragma once
// The editors of the fade commands whose values live in the command parameter tree: the mask
// fades of an object (ten mask configurations) and the 50 shader variables of an object, with
// the presets of the object's shader technique. Values edited in the tree reach the command
// through the tree's edit links, each with its own undo step; the transfer carries only what
// every sub-track command has.

#include "editors/CustomSubTrack_CommandEditor.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"

class QComboBox;
class QGroupBox;
class TFrame_ORV_CommandViewerEditor;

class TForm_LumaVISOObjectFadeMasksCommandEditor : public TForm_CustomSubTrackCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_LumaVISOObjectFadeMasksCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;

  QWidget* TabSheet_Masks = nullptr;
  TFrame_ORV_CommandViewerEditor* Frame_ORV_CommandViewerEditor_Masks = nullptr;
};

class TLumaVISOObjectFadeMasksCommandEditor : public TCustomSubTrackCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  TForm_LumaVISOObjectFadeMasksCommandEditor* Form() const {
    return static_cast<TForm_LumaVISOObjectFadeMasksCommandEditor*>(EditorForm);
  }
};

class TForm_LumaVISOShaderFadeAllParametersCommandEditor : public TForm_CustomSubTrackCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_LumaVISOShaderFadeAllParametersCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;

  QWidget* TabSheet_ShaderVariables = nullptr;
  QGroupBox* GroupBox7 = nullptr;
  QComboBox* ComboBox_ShaderValuePresets = nullptr;
  TFrame_ORV_CommandViewerEditor* Frame_ORV_CommandViewerEditor_ShaderFadeAllParams = nullptr;
  // The presets of the referenced object's shader technique (the combo's items after the first
  // name their index here).
  TQMT_ShaderTechniqueParameterPresetList STPresetList;
};

class TLumaVISOShaderFadeAllParametersCommandEditor : public TCustomSubTrackCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  // The combo's choice: item 0 resets all 50 variables to zero, the others set the variables
  // their preset names; each one undo step of its own, on the edited command only.
  void ComboBox_ShaderValuePresetsSelect(int32_t Item);
  TForm_LumaVISOShaderFadeAllParametersCommandEditor* Form() const {
    return static_cast<TForm_LumaVISOShaderFadeAllParametersCommandEditor*>(EditorForm);
  }
};
