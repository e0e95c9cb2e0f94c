#pragma once
// "D-AVE-device settings": the settings of one D-AVE device and its bus address, edited in the
// form until "ASSIGN" gives them to the device; what a status scan reported (nothing: no bus is
// driven, so the status reads "no device found"); the IR adapter's command table with its
// ".IRC" files. One entry object for the program; Execute makes the form for each call.
//
// GUI thread only.

#include "devices/IRCommandFile.h"
#include "devices/PCOM_Device.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class TMehrSpurControl;
class TMouseUpDownEdit;
class TPComManager;

class TForm_PCOMDeviceSettingsDLG : public QDialog {
  Q_OBJECT
 public:
  TForm_PCOMDeviceSettingsDLG(TPComManager* Manager, QWidget* Parent);

  // Escape leaves like "EXIT", and only while "EXIT" may: edits are assigned or undone first.
  void reject() override;

  // The device's values into the form; "ASSIGN" and "UNDO" off, "EXIT" and the selector on.
  void DisplayActualDeviceSettings();
  void UpdateDisplay() { DisplayActualDeviceSettings(); }
  // An edited value: "ASSIGN" and "UNDO" on, "EXIT" and the selector off.
  void NotifyValuesChanged();
  void PressDeviceClass(TPCOMDeviceClass Class);
  // "ASSIGN": the form's values to the device (times that do not read keep theirs).
  void TransferValuesToProject();
  // "Dododize values": the defaults of the device's type into the form, not assigned.
  void Button_SetDefaultValuesClick();
  int32_t DeviceNumber() const;
  // The number edit one up or down, held to the devices (its "<" and ">" show that device).
  void IncDecTMouseUpDownEditValue(bool Up);
  // An address edit one up or down, held to A0..A31; a text that is no address stays.
  static void IncDecVPComAddress(QLineEdit* Edit, bool Up);
  // The address "<" and ">": the device found at the stepped address is shown.
  void DisplayPrevNextVPComAddress(bool Up);
  void MouseUpDownEdit_MasterVPComAddressExit();
  // "Load values": after a Yes, the D-AVE settings of every device and of the manager from a
  // project file; a file that does not open for reading changes nothing.
  void Button_LoadValuesClick();
  // The question and the file choice ("Load values"); tests answer them here.
  std::function<bool()> ConfirmLoadValues;
  std::function<QString()> ChooseProjectFile;

  // ---- IR-adapter page ----
  void DisplayIRData();
  bool ReadIRDataFromGrid();
  void StringGrid_IRDataSetEditText(int Column, int Row);
  void SpinEdit_IRAdapter_ModulationChange();
  void SpinEdit_IRAdapter_CommandNoChange();
  bool SaveIRCommand(const QString& FileName);

  // ---- info and driver pages ----
  // What the last status request reported (nothing is ever asked, so normally all hidden).
  void DisplayStatus();
  // "Reset" and "Clear error flags" for the shown device, then the display again.
  void SpeedButton_ResetSystemClick();
  void SpeedButton_ClearErrorFlagsClick();
  // "Execute download...": the adapter driver to the shown device's address.
  void Button_DownloadClick();
  bool LoadIRCommand(const QString& FileName);
  // "Load..." and "Save...": the file chosen (tests answer here), remembered for the next choice.
  void Button_IRAdapter_Command_LoadClick();
  void Button_IRAdapter_Command_SaveClick();
  std::function<QString(bool Save)> ChooseIRCommandFile;
  // "Record...", "Read..." (Process 0, 1) and "Assign..." (2) through the adapter; "Test..."
  // sends the selected command.
  void IRAdapterProcess(int32_t Process);
  void Button_IRAdapter_Command_TestClick();

  TMehrSpurControl* MSControl = nullptr;
  TPComManager* FManager;
  int32_t IR_Modulation = 0;
  std::array<uint8_t, IRParametersCapacity> IR_Parameters{};
  int32_t IR_ParametersCount = 0;

  QLineEdit* Edit_DevType = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_DevNo = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MasterVPComAddress = nullptr;
  QWidget* Panel_DeviceSelector = nullptr;
  QTabWidget* PageControl_Main = nullptr;
  QWidget* TabSheet_ProjectorSettings = nullptr;
  QWidget* Panel_DeviceSettings = nullptr;
  QWidget* TabSheet_PCOM_Info = nullptr;
  QWidget* TabSheet_DriverDownload = nullptr;
  QWidget* TabSheet_IRAdapter = nullptr;
  QPushButton* Button_UpdateActualDevice = nullptr;
  QPushButton* Button_UpdateSelectedDevices = nullptr;
  QPushButton* Button_DiscardChanges = nullptr;
  QPushButton* Button_SetDefaultValues = nullptr;
  QPushButton* Button_LoadValues = nullptr;
  QPushButton* Button_Exit = nullptr;
  QGroupBox* GroupBox_Tray_Settings = nullptr;
  QGroupBox* GroupBox_Lamp_Settings = nullptr;
  QLineEdit* MouseUpDownEdit_TransportTime = nullptr;
  QLineEdit* MouseUpDownEdit_RandomOffset = nullptr;
  QLineEdit* MouseUpDownEdit_TraySize = nullptr;
  QLineEdit* MouseUpDownEdit_AfterglowDuration = nullptr;
  QLineEdit* MouseUpDownEdit_Output = nullptr;
  QCheckBox* CheckBox_RandomAccess = nullptr;
  QCheckBox* CheckBox_RoundTray = nullptr;
  QLineEdit* Edit_DeviceName = nullptr;
  QLineEdit* MouseUpDownEdit_AssignedPCOMAddress = nullptr;
  std::array<QToolButton*, 5> SpeedButton_DeviceClass{};
  // "Used Parameters", by TPCOMParameter (the RS232 box stands for both RS232 parameters).
  std::array<QCheckBox*, PCOMParameterCount> CheckBox_FS{};
  QCheckBox* CheckBox_Autofocus = nullptr;
  QCheckBox* CheckBox_Highlight = nullptr;
  QCheckBox* CheckBox_Autoshutter = nullptr;
  QCheckBox* CheckBox_BlockKeys = nullptr;
  QCheckBox* CheckBox_BlockFocus = nullptr;
  QSpinBox* SpinEdit_IRAdapter_CommandNo = nullptr;
  QSpinBox* SpinEdit_IRAdapter_Modulation = nullptr;
  QLabel* Label_ModulationInfo = nullptr;
  QLineEdit* Edit_IRAdapter_CommandDescription = nullptr;
  QTableWidget* StringGrid_IRData = nullptr;
  QWidget* Panel_IRCommandButtons = nullptr;
  QPushButton* Button_IRAdapter_Command_Record = nullptr;
  QPushButton* Button_IRAdapter_Command_Test = nullptr;
  QTimer* Timer_Update = nullptr;
  QGroupBox* GroupBox_SystemReturn_OK = nullptr;
  QGroupBox* GroupBox_GetTrayPosition = nullptr;
  QGroupBox* GroupBox_GetKeys = nullptr;
  QGroupBox* GroupBox_GetSystemStatus = nullptr;
  QGroupBox* GroupBox_GetSystemReport = nullptr;
  QGroupBox* Groupbox_EktaproSpecialFunctions = nullptr;
  QLabel* Label_PowerFrequency = nullptr;
  QLabel* Label_TraySize = nullptr;
  QLabel* Label_ActiveLamp = nullptr;
  QLabel* Label_TrayPosition = nullptr;
  QLabel* Label_TransportDuration = nullptr;
  QLabel* Label_TimerwheelPos = nullptr;
  QLabel* Label_Configuration = nullptr;
  QLabel* Label_SlideLiftCycles = nullptr;
  // "AutoFocus", "AutoZero", "LowLamp", "HighDuzev", "Standby".
  std::array<QCheckBox*, 5> CheckBox_SystemReturn{};
  QCheckBox* CheckBox_SlideInGate = nullptr;
  // "ZeroPosition", "SlideLiftMotorError", "FramingError", "TrayTransportMotorError",
  // "CommandError", "OverrunError", "BufferOverflowError", "Busy", "Lamp2 defect", "Lamp1 defect".
  std::array<QCheckBox*, 10> CheckBox_SystemStatus{};
  QLabel* Label_DownloadInfo = nullptr;
  QPushButton* Button_Download = nullptr;
  QProgressBar* ProgressBar_Transfer = nullptr;
  QProgressBar* ProgressBar_Compare = nullptr;

 private:
  // At most the screen's free area high (the pages scroll), else as large as its content asks.
  void FitToScreen(QWidget* Content);
  bool FFilling = false;
  bool FGridEditing = false;
};

class TPCOMDeviceSettingsDLG {
 public:
  // Shows the form on Page for device DevNr with the timeline Control; true when it closed with
  // OK, which "EXIT" never gives. False without a form for a device number outside the manager's
  // or without a timeline (CanShow).
  bool Execute(int32_t DevNr, QWidget* Control, int32_t Page);
  static bool CanShow(int32_t DevNr, QWidget* Control);
  int32_t Initial_IRCommandNo = 0;
  // Shows the form modally. Tests act on the form here instead.
  std::function<void(TForm_PCOMDeviceSettingsDLG& Form)> RunModal;
};
TPCOMDeviceSettingsDLG& PCOMDeviceSettingsDLG();
// The IR-command file last loaded or saved (empty at start).
QString& IRCommandFileName();
