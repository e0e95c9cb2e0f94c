#pragma once
// The editor of a set-capture-commands command of the global track: its list of capture-input
// rules element by element (add, delete through a frame's menu, every field of a rule), the
// list's variable count and its zero-on-activation flag. It edits the edited command's list
// only; other selected commands get the base fields.
//
// Main thread only. The capture manager reads the list and its elements on the render thread
// under its command-list lock, so every write here happens under that lock.

#include "timeline/CustomCommand_Editor.h"

#include <QFrame>

#include <cstdint>
#include <mutex>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QVBoxLayout;
class TMouseUpDownEdit;
class TQMT_CaptureInputCommand;
class TQMT_CaptureInputCommandList;
class TQMT_CaptureInputCommandsManager;

class TFrame_LumaVISOSetCaptureCommands_ElementEditor : public QFrame {
  Q_OBJECT
 public:
  explicit TFrame_LumaVISOSetCaptureCommands_ElementEditor(QWidget* AOwner = nullptr);

  // ListLock: the capture manager's command-list lock (nullptr: the list has no manager).
  void AssignElement(int32_t Nr, TQMT_CaptureInputCommand* Element, std::recursive_mutex* ListLock);
  void Element_SetNeedsUpdate() { FContentChanged = true; }
  // Reading clears it.
  bool GetContentChanged();
  // Every control into the element, under the list lock; false (logged) on an exception.
  bool Element_DoUpdate();
  bool MarkedForDeletion() const { return FMarkedForDeletion; }

  TQMT_CaptureInputCommand* Assigned_Element = nullptr;

  QGroupBox* GroupBox_ElementContent = nullptr;
  QCheckBox* CheckBox_Selected_Element = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* MI_PopupCaption = nullptr;
  QAction* MI_Deletethiselement = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_ID = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Lifetime = nullptr;
  QCheckBox* CheckBox_Reassignable = nullptr;
  QCheckBox* CheckBox_IgnoreInputAge = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Position_X = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Position_Y = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Position_Radius_X = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Position_Radius_Y = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Input_AreaMin_x = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Input_AreaMin_y = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Input_AreaMax_x = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Input_AreaMax_y = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MinSize_X = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MinSize_Y = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MaxSize_X = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MaxSize_Y = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MinPixels = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MaxPixels = nullptr;
  QComboBox* ComboBox_MotionInputCommandType = nullptr;
  QComboBox* ComboBox_MotionOutputCommandType = nullptr;
  QComboBox* ComboBox_InteractivityValueCalcType = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MotionCommandOffsetMS = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MotionOffsetX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MotionFactorX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MotionFactorOffsetX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MotionOffsetY = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MotionFactorY = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_MotionFactorOffsetY = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Command_Address = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Command_InputVarToAdd = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Command_InputVarMax = nullptr;
  QComboBox* ComboBox_Command_InputVarOp = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Command_ResultVar = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Command_ResultVarToAdd = nullptr;
  QCheckBox* CheckBox_Trigger = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Trigger_Offset = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Trigger_ReTriggerDelay = nullptr;
  QCheckBox* CheckBox_StopTrigger = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_StopTrigger_Delay = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_StopTrigger_FadeOut = nullptr;
  QLineEdit* Edit_Trigger_ExecuteCommands = nullptr;
  QLineEdit* Edit_Trigger_ExecuteCommandsAtLifeEnd = nullptr;

  // A double click on a command-string edit: the remote command chosen in the selector is
  // appended, one blank apart.
  void ChooseRemoteCommand(QLineEdit* Edit);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TMouseUpDownEdit* NewEdit(QWidget* Parent, const char* Name, const QString& Hint);
  std::recursive_mutex* FListLock = nullptr;
  bool FContentChanged = false;
  bool FMarkedForDeletion = false;
};

class TLumaVISOSetCaptureCommandsCommandEditor;

class TForm_LumaVISOSetCaptureCommandsCommandEditor : public TForm_CustomCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_LumaVISOSetCaptureCommandsCommandEditor(QWidget* AOwner = nullptr);
  ~TForm_LumaVISOSetCaptureCommandsCommandEditor() override;
  void ResetEditState() override;
  void NewElementFrame(int32_t Index);
  // The list's lock (nullptr without a manager).
  std::recursive_mutex* ListLock() const;

  TLumaVISOSetCaptureCommandsCommandEditor* Assigned_Editor = nullptr;
  TQMT_CaptureInputCommandList* Assigned_CaptureInputCommandList = nullptr;
  TQMT_CaptureInputCommandsManager* Assigned_CaptureInputCommandsManager = nullptr;
  std::vector<TFrame_LumaVISOSetCaptureCommands_ElementEditor*> CaptureInputCommandsFrames;
  int32_t NextInteractivityFrameNameNr = 0;
  bool AddElementCommandTriggered = false;
  // The requested variable count and zero-on-activation state, as the operator left them.
  int32_t NumVariables_Mark = 0;
  bool ZEROVarsOnActivation_Mark = false;

  QWidget* TabSheet_SetCaptureCommandsList = nullptr;
  QPushButton* Button_Add_Element = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_NumVariables = nullptr;
  QCheckBox* CheckBox_ZEROVarsOnActivation = nullptr;
  QPushButton* Button_Zero = nullptr;
  QPushButton* Button_ResetDynamicData = nullptr;
  QScrollArea* QMT_TransparentScrollBox_CaptureCommandsList = nullptr;
  QWidget* QMT_TransparentPanel_SetCaptureCommandsList_FramesParent = nullptr;

 private:
  void NumVariablesExit();
  QVBoxLayout* FFramesLayout = nullptr;
};

class TLumaVISOSetCaptureCommandsCommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  // Makes the frames match the list: existing ones are reassigned, the difference made or freed.
  void RebuildElementFrames();
  TForm_LumaVISOSetCaptureCommandsCommandEditor* Form() const {
    return static_cast<TForm_LumaVISOSetCaptureCommandsCommandEditor*>(EditorForm);
  }
};
