#pragma once
// The editor of an object's fade parameters: the material colours (kept in steps of 1/255, with
// swatches), the specular power, the rotation centre, the alpha reference and the autoscroller,
// each on its own page, with default buttons. The form edits a copy of the 22 values in the
// renderer's record; a transfer writes back only the values that differ.

#include "editors/CustomSubTrack_CommandEditor.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

#include <array>

class QComboBox;
class QGroupBox;
class QPushButton;
class TMouseUpDownEdit;
class TQMTPanel;

class TForm_LumaVISOObjectFadeParametersCommandEditor : public TForm_CustomSubTrackCommandEditor {
  Q_OBJECT
 public:
  static constexpr int32_t NumValues = 22;
  explicit TForm_LumaVISOObjectFadeParametersCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;

  // Value i of the command is field i of the record (colours r, g, b, a first).
  static float& Field(TLumaVISO_FadeParametersStatus& S, int32_t I);
  static float DefaultOf(int32_t I);
  // The edits from the record: colours and power with 3 decimals, the others as value edits.
  void WriteEdits();

  // The edit of each value (0-3 diffuse, 4-7 emissive, 8-11 specular, 12 power, 13 alpha
  // reference, 14-16 centre, 17-21 autoscroller).
  std::array<TMouseUpDownEdit*, NumValues> ValueEdit{};
  TQMTPanel* QMTPanel_Diffuse_RGB = nullptr;
  TQMTPanel* QMTPanel_Emissive_RGB = nullptr;
  TQMTPanel* QMTPanel_Specular_RGB = nullptr;
  QPushButton* Button_Default_DiffuseColor = nullptr;
  QPushButton* Button_Default_EmissiveColor = nullptr;
  QPushButton* Button_Default_SpecularColor = nullptr;
  QPushButton* Button_Default_SpecularPower = nullptr;
  QPushButton* Button_Default_Centerpoint = nullptr;
  QPushButton* Button_Default_AlphaRef = nullptr;
  std::array<QPushButton*, 5> Button_Default_Autoscroller{};
  QCheckBox* CheckBox_Selected_DiffuseColor = nullptr;
  QCheckBox* CheckBox_Selected_SpecularColor = nullptr;
  QCheckBox* CheckBox_Selected_EmissiveColor = nullptr;
  QCheckBox* CheckBox_Selected_SpecularPower = nullptr;
  QCheckBox* CheckBox_Selected_Centerpoint = nullptr;
  QCheckBox* CheckBox_Selected_AlphaReference = nullptr;
  std::array<QCheckBox*, 5> CheckBox_Selected_Autoscroller{};
  QComboBox* ComboBox_TexStageNr = nullptr;
  QGroupBox* GroupBox_AlphaReferenceValue = nullptr;
  QGroupBox* GroupBox_MipmapLODBias = nullptr;

  int32_t TexStage = 0;
  TLumaVISO_FadeParametersStatus FadeParametersStatus;

 private:
  void ColorChanged(int32_t First, TQMTPanel* Swatch);
  // Fields First..First+Count-1 from their edits, in order; a text that is no number ends it.
  void ValuesChanged(int32_t First, int32_t Count);
  void ColorDialog(int32_t First);
};

class TLumaVISOObjectFadeParametersCommandEditor : public TCustomSubTrackCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  TForm_LumaVISOObjectFadeParametersCommandEditor* Form() const {
    return static_cast<TForm_LumaVISOObjectFadeParametersCommandEditor*>(EditorForm);
  }
  // The texture stage chosen last, kept between openings.
  int32_t mTexStage = 0;
};
