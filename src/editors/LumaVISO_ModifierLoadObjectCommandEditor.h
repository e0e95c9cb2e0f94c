#pragma once
// The editor of the modifier load-object command: the modifier picture, what it modifies
// (target), which quantity feeds the lookup (source) and the addressing in X and Y. After a
// change the modifier device of the address drops its picture and rebuilds.

#include "timeline/CustomCommand_Editor.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TForm_LumaVISOModifierLoadObjectCommandEditor : public TForm_CustomCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_LumaVISOModifierLoadObjectCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;

  QWidget* TabSheet_ModifierParameters = nullptr;
  QGroupBox* GroupBox_ModifierImagefile = nullptr;
  QLineEdit* Edit_ModifierImagefile = nullptr;
  QPushButton* Button_BrowseModifierImagefile0 = nullptr;
  QCheckBox* CheckBox_Selected_ModifierImagefile = nullptr;
  QComboBox* ComboBox_ModifierImage_Target = nullptr;
  QComboBox* ComboBox_ModifierImage_SourceData = nullptr;
  QCheckBox* CheckBox_Selected_Target = nullptr;
  QComboBox* ComboBox_ModifierImageAddressingX = nullptr;
  QComboBox* ComboBox_ModifierImageAddressingY = nullptr;
  QCheckBox* CheckBox_Selected_Addressing = nullptr;

  // The edit copy of the picture file.
  QString FileNameModifierImage;
  // The edited command's addressing when it was loaded: an axis the user left alone is not
  // carried to the other selected commands.
  int32_t LoadedAddressing[2] = {0, 0};

  // Leaving the file edit: an empty name or an existing picture file is taken, anything
  // else puts the previous name back.
  void Edit_ModifierImagefileExit();
  void Button_BrowseModifierImagefile0Click();
};

class TLumaVISOModifierLoadObjectCommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  TForm_LumaVISOModifierLoadObjectCommandEditor* Form() const {
    return static_cast<TForm_LumaVISOModifierLoadObjectCommandEditor*>(EditorForm);
  }
};
