#pragma once
// Writing or recording the input text of one adapter input: while "Record" is checked the
// adapter's unconsumed lines fill the memo (port and serial lines add a line, an infrared code
// or a MIDI note replaces the text). The device's own read handler and its Editing flag come
// back on every way out.

#include "remote/QMT_LAN_Adapter_Manager.h"
#include "ui/Form_ORVDialog.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TForm_LAN_Adapter_InputEditor_Dialog : public TForm_DododizeDLG {
  Q_OBJECT
 public:
  explicit TForm_LAN_Adapter_InputEditor_Dialog(QWidget* AOwner = nullptr);

  void CheckBox_EditClick();
  void CheckBox_RecordClick();
  void Memo_InputStringExit();
  void Button_ClearClick();
  void RecordAdapterLine(TQMT_LAN_Adapter_Device* Sender, const QByteArray& Data);

  QPlainTextEdit* Memo_InputString = nullptr;
  QWidget* Panel_TopButtons = nullptr;
  QCheckBox* CheckBox_Edit = nullptr;
  QCheckBox* CheckBox_Record = nullptr;
  QPushButton* Button_Clear = nullptr;
  TQMT_LAN_Adapter_Device* FAssigned_LAN_Adapter_Device = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // A user's click gives the partner box the opposite state, then both boxes' states apply.
  void BoxClicked(QCheckBox* Clicked, QCheckBox* Other);
  void ApplyBoxes();
};

class TLAN_Adapter_InputEditor_Dialog {
 public:
  // true when the user closed the dialog with OK; false at once while one is already running.
  bool Execute(TQMT_LAN_Adapter_Device* Assigned_LAN_Adapter_Device, TQMT_LAN_Adapter_Input* AssignedInput);

 private:
  bool Execute_Rekursion = false;
};
