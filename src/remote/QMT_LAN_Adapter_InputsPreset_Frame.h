#pragma once
// The editor of one network I/O adapter's input preset: the manager's preset names in a combo
// box, the preset's lines in a three-column list (Command, Input, Description), adding,
// removing, editing, recording, importing, saving and deleting; with editing off a double-click
// runs a line's commands. While a cell is edited the device matches no input. It refreshes
// lazily: handlers set flags, the page's idle step acts on them. Main thread only.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TQMT_LAN_Adapter_Device;
class TQMT_LAN_Adapter_Input;
class TQMT_LAN_Adapter_Manager;
class TQMT_RemoteCommand_CustomCommand;
class TQMT_RemoteCommands_Manager;

class TFrame_LAN_Adapter_InputsPreset : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_LAN_Adapter_InputsPreset(QWidget* AOwner = nullptr);
  ~TFrame_LAN_Adapter_InputsPreset() override;

  // The device stays the manager's; the frame notices when it is gone.
  TQMT_LAN_Adapter_Device* Assigned_LAN_AdapterDevice() const;
  void SetAssigned_LAN_AdapterDevice(TQMT_LAN_Adapter_Device* Value);

  void UpdateAll();
  void UpdateInputs() { NeedsUpdateInputs = true; }
  void UpdatePresetsList() { NeedsUpdateInputPresets = true; }
  void SaveCurrentPresetIfModified();
  void IdleAction(QObject* Sender, int64_t IdleTime);
  bool ChangedData() const { return FChangedData; }

  // Seams the tests answer; unset: the remote-command manager's popup, the open dialog, the
  // manager's recorder dialog.
  std::function<TQMT_RemoteCommand_CustomCommand*()> CommandSelector;
  std::function<QString(const QString& InitialName)> ChooseImportFile;
  std::function<bool(TQMT_LAN_Adapter_Device*, TQMT_LAN_Adapter_Input*)> InputsRecorder;

  // Handlers, public so the page and tests drive them as the controls do.
  void CheckBox_EditInputsClick();
  void BitBtn_AddClick();
  void BitBtn_RemoveClick();
  void BitBtn_SaveClick();
  void ComboBox_PresetNameExit();
  void ComboBox_PresetNameSelect();
  void ComboBox_PresetNameKeyDown(int Key);
  void MI_UpdatePresetsListClick() { UpdatePresetsList(); }
  void MI_ImportPresetClick();
  void MI_DeleteThisPresetClick();
  // A double-click on a list row in a column (-1: no column).
  void VirtualStringTree_InputsPresetDblClick(int Row, int Column);
  // The list delegate's reports: an edit began, was committed, or was cancelled.
  void EditingStarted();
  void EditingEnded(bool Committed);

  QGroupBox* GroupBox_LAN_Adapter_Inputs_Manager = nullptr;
  QComboBox* ComboBox_PresetName = nullptr;
  QPushButton* BitBtn_Add = nullptr;
  QPushButton* BitBtn_Remove = nullptr;
  QPushButton* BitBtn_Save = nullptr;
  QCheckBox* CheckBox_EditInputs = nullptr;
  QCheckBox* CheckBox_ChangedData = nullptr;
  QTreeWidget* VirtualStringTree_InputsPreset = nullptr;
  QMenu* PopupMenu_Presets = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TQMT_LAN_Adapter_Manager* Manager() const;
  TQMT_RemoteCommands_Manager* Commands() const;
  bool EditingOn() const;
  TQMT_LAN_Adapter_Input* InputOf(QTreeWidgetItem* Item) const;
  TQMT_RemoteCommand_CustomCommand* SelectCommand();
  void ChangePresetName(const QString& Name);
  void RebuildInputs();
  void RebuildPresetNames();
  void ItemChanged(QTreeWidgetItem* Item, int Column);
  void ShowLine(QTreeWidgetItem* Item);

  TQMT_LAN_Adapter_Device* FAssigned_LAN_AdapterDevice = nullptr;
  std::weak_ptr<int> FDeviceLife;
  bool FChangedData = false;
  bool NeedsUpdateInputs = false;
  bool NeedsUpdateInputPresets = true;
  bool FFilling = false;
};
