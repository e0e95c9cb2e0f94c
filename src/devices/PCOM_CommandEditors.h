#pragma once
// The editors of the D-AVE fade, flash and slide-transport commands, over the command editor
// base: the fade's end brightness and curve, the flash's period, fades and two more curves, the
// transport's slide number, steps and kind (absolute, relative, new tray).
//
// Main thread only.

#include "timeline/CustomCommand_Editor.h"

class QLineEdit;
class QSpinBox;
class QToolButton;

class TForm_PCOMFadeCommandEditor : public TForm_CustomCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_PCOMFadeCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;
  // "50 %" stores 50; any text refreshes the form.
  void Edit_BrightnessExit();
  // An empty name or an existing file is taken; any other text is restored.
  void Edit_CurveExit(QLineEdit* Edit, QString& Field);

  QWidget* TabSheet_Parameters = nullptr;
  QLineEdit* Edit_Brightness = nullptr;
  QLineEdit* Edit_Curve = nullptr;
  QCheckBox* CheckBox_Selected_Brightness = nullptr;
  QCheckBox* CheckBox_Selected_CurveName = nullptr;
  int32_t EndHelligkeit = 0;
  QString CurveName;

 protected:
  void Changed();
};

class TForm_PCOMFlashCommandEditor : public TForm_PCOMFadeCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_PCOMFlashCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;
  void TimeEditExit(QLineEdit* Edit, int64_t& Field);

  QLineEdit* Edit_Period = nullptr;
  QLineEdit* Edit_FadeIn = nullptr;
  QLineEdit* Edit_FadeOut = nullptr;
  QLineEdit* Edit_FlashUpCurve = nullptr;
  QLineEdit* Edit_FlashDownCurve = nullptr;
  QCheckBox* CheckBox_Selected_Period = nullptr;
  QCheckBox* CheckBox_Selected_FadeIn = nullptr;
  QCheckBox* CheckBox_Selected_FadeOut = nullptr;
  QCheckBox* CheckBox_Selected_FlashCurves = nullptr;
  int64_t Period = 0;
  int64_t FadeIn = 0;
  int64_t FadeOut = 0;
  QString FlashUpCurveName;
  QString FlashDownCurveName;
};

class TForm_PCOMTransportCommandEditor : public TForm_CustomCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_PCOMTransportCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;
  void SetAbsolute();
  void SetRelative();
  void SetNewTray();

  QSpinBox* SpinEdit_SlideNr = nullptr;
  QSpinBox* SpinEdit_SlideSteps = nullptr;
  QToolButton* SpeedButton_Absolute = nullptr;
  QToolButton* SpeedButton_Relative = nullptr;
  QToolButton* SpeedButton_NewTray = nullptr;
  QCheckBox* CheckBox_Selected_SlideTransport = nullptr;
  int32_t SlideNr = 0;
  int32_t SlideSteps = 0;
  bool IsRelativeTransport = false;
};

class QListWidget;
class QTableWidget;

class TForm_PCOMRS232CommandEditor : public TForm_CustomCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_PCOMRS232CommandEditor(QWidget* AOwner = nullptr);
  // A cell the operator edited: its row's value fills the other rows; the spare column grows.
  void StringGrid_RS2332DataSetEditText(int Column, int Row);
  // Data bytes into the grid (at most 29 of them, with the caption and spare columns).
  void ShowData(const QByteArray& Data);

  QTableWidget* StringGrid_RS2332Data = nullptr;
  QSpinBox* SpinEdit_RS232Delay = nullptr;
  QCheckBox* CheckBox_Selected_RS232Data = nullptr;
  bool StringGrid_RS2332Data_Changed = false;
  // The delay the spin edit showed after loading (its range may have raised the command's).
  int32_t LoadedDelay = 0;

 private:
  bool FFillingGrid = false;
};

class TForm_PCOMIRCommandEditor : public TForm_CustomCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_PCOMIRCommandEditor(QWidget* AOwner = nullptr);
  // The 64 commands of the device at Address: number, two blanks, description or "( ? )".
  void FillIRCommandList(int32_t Address);

  QListWidget* ListBox_IRCommands = nullptr;
  QCheckBox* CheckBox_Selected_IR_Command_ID = nullptr;
};

class TPCOMFadeCommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
};

class TPCOMFlashCommandEditor : public TPCOMFadeCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
};

class TPCOMTransportCommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
};

class TPCOMRS232CommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
};

class TPCOMIRCommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
};

// The program's editor of a D-AVE command (flash before fade); nullptr for any other command
// and before CreateDeviceCommandEditors (the devices' install step) or after the free.
TCustomCommandEditor* DeviceCommandEditorFor(TCustomCommand* Command);
void CreateDeviceCommandEditors();
void FreeDeviceCommandEditors();
// Puts the device editors into the double click's table (their rows wait on the base editor
// until then); after the table's rows are made.
void RegisterDeviceCommandEditors();
