#pragma once
// The shader set-parameters editor: what every sub-track command has, and ten shader channel
// rows (which variable SV[0]..SV[49] a channel drives, added or multiplied) that edit the
// form's own record only, since the command keeps no such fields. A transfer that changed the
// command asks the object device to apply its set-parameters state again.

#include "editors/CustomSubTrack_CommandEditor.h"
#include "render/foundation/QMT_Renderer_Types_Value4.h"

#include <array>

class QCheckBox;
class QComboBox;

class TForm_LumaVISOShaderSetParametersCommandEditor : public TForm_CustomSubTrackCommandEditor {
  Q_OBJECT
 public:
  static constexpr int32_t Rows = 10;
  explicit TForm_LumaVISOShaderSetParametersCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;

  QWidget* TabSheet_SubtrackCommandParameters = nullptr;
  std::array<QComboBox*, Rows> ComboBox_ShaderSubtrack_Type{};
  std::array<QComboBox*, Rows> ComboBox_ShaderSubtrack_CalcType{};
  std::array<QCheckBox*, Rows> CheckBox_Selected_ShaderSubtrack{};
  TQMT_ShaderSetParametersStatus ShaderSetParametersStatus;
};

class TLumaVISOShaderSetParametersCommandEditor : public TCustomSubTrackCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  TForm_LumaVISOShaderSetParametersCommandEditor* Form() const {
    return static_cast<TForm_LumaVISOShaderSetParametersCommandEditor*>(EditorForm);
  }
};
