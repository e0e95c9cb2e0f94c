#pragma once
// The set-mode editors of an object track: the light's type, shadows and the object it is
// attached to, and the fog's type and range fog. After a transfer the light or fog device of
// the command's address is told whether it must update.

#include "editors/CustomSubTrack_CommandEditor.h"

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QSpinBox;

class TForm_LumaVISODuzevSetModeCommandEditor : public TForm_CustomSubTrackCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_LumaVISODuzevSetModeCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;

  QWidget* TabSheet_SubtrackCommandParameters = nullptr;
  QListWidget* ListBox_DuzevType = nullptr;
  QCheckBox* CheckBox_Selected_DuzevType = nullptr;
  QCheckBox* CheckBox_DuzevConnected = nullptr;
  QSpinBox* SpinEdit_ConnectedToObject = nullptr;
  QLabel* Label_DuzevConnectionInfo = nullptr;
  QCheckBox* CheckBox_Selected_ConnectedToObject_Relative = nullptr;
  QCheckBox* CheckBox_Selected_ConnectedToObject_Absolute = nullptr;
  QCheckBox* CheckBox_CastsShadows = nullptr;
  QCheckBox* CheckBox_Selected_CastsShadows = nullptr;

  // The edit copy of the link: the attached object's address minus the light's own;
  // -999999 when not attached.
  int32_t ConnectedToObject = -999999;

 private:
  void DuzevConnectedClick();
  void ConnectedToObjectChange();
};

class TLumaVISODuzevSetModeCommandEditor : public TCustomSubTrackCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  TForm_LumaVISODuzevSetModeCommandEditor* Form() const {
    return static_cast<TForm_LumaVISODuzevSetModeCommandEditor*>(EditorForm);
  }
};

class TForm_LumaVISOFogSetModeCommandEditor : public TForm_CustomSubTrackCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_LumaVISOFogSetModeCommandEditor(QWidget* AOwner = nullptr);

  QWidget* TabSheet_SubtrackCommandParameters = nullptr;
  QGroupBox* GroupBox_RangeFog = nullptr;
  QCheckBox* CheckBox_RangeFog = nullptr;
  QCheckBox* CheckBox_Selected_RangeFog = nullptr;
  QListWidget* ListBox_FogType = nullptr;
  QCheckBox* CheckBox_Selected_FogType = nullptr;
};

class TLumaVISOFogSetModeCommandEditor : public TCustomSubTrackCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  TForm_LumaVISOFogSetModeCommandEditor* Form() const {
    return static_cast<TForm_LumaVISOFogSetModeCommandEditor*>(EditorForm);
  }
};

// Shared by the editor forms of this folder: an "all selected" box with its hint.
QCheckBox* NewAllSelectedBox(QWidget* Parent, const char* Name, const QString& Caption = QString(),
                             const QString& Hint = QString());
