#pragma once
// The editor of one remote-command input preset: the names of all presets in a combo box, the
// inputs of the shown one in a three-column list (Command, Input, Description), adding,
// removing, editing, saving under a typed name and deleting; with editing off a double-click
// runs an input's commands. It refreshes lazily: handlers set flags, the owner's idle step acts
// on them. Main thread only.

#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TQMT_RemoteCommand_CustomCommand;
class TQMT_RemoteCommand_Input;
class TQMT_RemoteCommand_InputsPreset;
class TQMT_RemoteCommands_Manager;

using TQMT_CommandsInputsPresetNameChangedNotifyEvent =
    std::function<void(QObject* Sender, const QString& aPresetName)>;
using TQMT_CommandsInputsPresetNameToBeDeletedNotifyEvent = std::function<bool(const QString& aPresetName)>;

class TFrame_QMT_CommandsInputsPreset : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_QMT_CommandsInputsPreset(QWidget* AOwner = nullptr);
  ~TFrame_QMT_CommandsInputsPreset() override;

  // nullptr: the program's manager.
  void SetManager(TQMT_RemoteCommands_Manager* Manager) { FManager = Manager; }
  TQMT_RemoteCommands_Manager* Manager() const;
  // The command menu; unset: the manager's pop-up at the mouse.
  std::function<TQMT_RemoteCommand_CustomCommand*()> CommandSelector;

  TQMT_RemoteCommand_InputsPreset* Assigned_CommandsInputsPreset() const { return FAssigned_CommandsInputsPreset; }
  void SetAssigned_CommandsInputsPreset(TQMT_RemoteCommand_InputsPreset* Value);
  void UpdateInputs();
  void SaveCurrentPresetIfModified();
  void IdleAction(QObject* Sender, int64_t IdleTime);
  bool ChangedData() const { return FChangedData; }

  TQMT_CommandsInputsPresetNameChangedNotifyEvent OnPresetNameChanged;
  TQMT_CommandsInputsPresetNameToBeDeletedNotifyEvent OnAllowDeletion;

  // Handlers, public so owners and tests can drive them as the controls do.
  void AddInput();
  void DeleteInput();
  void SavePreset();
  void CheckBox_EditInputsClick();
  void ComboBox_PresetNameExit();
  void ComboBox_PresetNameSelect();
  void ComboBox_PresetNameKeyDown(int Key);
  void MI_DeleteThisPresetClick();
  // A double-click on a list row in a column (-1: no column).
  void VirtualStringTree_InputsPresetDblClick(int Row, int Column);
  void RefreshPresetsAndInputs();

  QGroupBox* GroupBox_LAN_Adapter_Inputs_Manager = nullptr;
  QComboBox* ComboBox_PresetName = nullptr;
  QPushButton* BitBtn_Add = nullptr;
  QPushButton* BitBtn_Remove = nullptr;
  QCheckBox* CheckBox_EditInputs = nullptr;
  QPushButton* BitBtn_Save = nullptr;
  QCheckBox* CheckBox_ChangedData = nullptr;
  QTreeWidget* VirtualStringTree_InputsPreset = nullptr;
  QMenu* PopupMenu_DeletePreset = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool EditingOn() const;
  TQMT_RemoteCommand_Input* InputOf(QTreeWidgetItem* Item) const;
  void ApplyCommand(TQMT_RemoteCommand_Input* Input, TQMT_RemoteCommand_CustomCommand* Command);
  TQMT_RemoteCommand_CustomCommand* SelectCommand();
  void CheckForChanges();
  void ItemChanged(QTreeWidgetItem* Item, int Column);

  TQMT_RemoteCommands_Manager* FManager = nullptr;
  TQMT_RemoteCommand_InputsPreset* FAssigned_CommandsInputsPreset = nullptr;
  bool FChangedData = false;
  bool NeedsUpdateInputPresets = false;
  bool NeedsUpdateInputCommands = false;
  bool NeedsRedrawInputs = true;
  int32_t mLastChangeTAG = -1;
  bool FFilling = false;
};
