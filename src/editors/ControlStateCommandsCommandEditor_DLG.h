#pragma once
// The editor of a control-state command of the control track: its channel, its identification
// (an ID text and a colour, together) and its command text, each group also for every selected
// control-state command when its box is ticked.

#include "timeline/CustomCommand_Editor.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TFrame_ORV_ColorBox;

// The colour box's name of a standard colour, else "$" and eight hex digits.
QString ControlStateColorText(int32_t Color);

class TForm_ControlStateCommandsCommandEditor_DLG : public TForm_CustomCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_ControlStateCommandsCommandEditor_DLG(QWidget* AOwner = nullptr);

  QWidget* TabSheet_ORVWevCommands = nullptr;
  QGroupBox* GroupBox_Channel = nullptr;
  QSpinBox* SpinEdit_ChannelNr = nullptr;
  QCheckBox* CheckBox_Selected_ControlState_Channel = nullptr;
  QGroupBox* GroupBox_ControlState_ID_Color = nullptr;
  QLineEdit* Edit_ControlState_ID = nullptr;
  TFrame_ORV_ColorBox* Frame_ORV_ColorBox_ControlState_Color = nullptr;
  QCheckBox* CheckBox_Selected_ControlState_Identification = nullptr;
  QGroupBox* GroupBox_ControlState_Command = nullptr;
  QPlainTextEdit* Memo_ControlState_Command = nullptr;
  QCheckBox* CheckBox_Selected_ControlState_Command = nullptr;

  // The memo's text with CR LF line breaks.
  QString CommandText() const;
};

class TLumaVISOGlobalWebCommandsCommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  TForm_ControlStateCommandsCommandEditor_DLG* Form() const {
    return static_cast<TForm_ControlStateCommandsCommandEditor_DLG*>(EditorForm);
  }
};
