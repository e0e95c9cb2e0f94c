#pragma once
// TFrame_ORVLANServerConnection: one row of the server's client table, showing and editing one
// client record (name, address, enabled, delay, clock-speed adjustment) with its last info and
// ping. Main thread.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TORVLANServerClientsListItem;

class TFrame_ORVLANServerConnection : public QWidget {
  Q_OBJECT
 public:
  TFrame_ORVLANServerConnection(TORVLANServerClientsListItem* Record, QWidget* AOwner = nullptr);

  TORVLANServerClientsListItem* ListItem() const { return FListItem; }
  // Record to controls; an edit the operator is typing in keeps its text.
  void UpdateFromListItem(const QString& Info);
  // Controls to record: unreadable numbers store the neutral value.
  void UpdateToListItem();

  QLineEdit* ComboBox_Client_Name = nullptr;
  QLineEdit* Edit_Host_IP = nullptr;
  QCheckBox* CheckBox_Enabled = nullptr;
  QCheckBox* CheckBox_SameProject = nullptr;
  QCheckBox* CheckBox_DUDEVOEditing = nullptr;
  QCheckBox* CheckBox_MediaSync = nullptr;
  QCheckBox* CheckBox_Selected = nullptr;
  QCheckBox* CheckBox_Connected = nullptr;  // display only
  QCheckBox* CheckBox_BlackScreen = nullptr;
  QCheckBox* CheckBox_ShowInfos = nullptr;
  QCheckBox* CheckBox_StretchScreen = nullptr;
  QCheckBox* CheckBox_Fullscreen = nullptr;
  QCheckBox* CheckBox_SyncToPCClock = nullptr;
  // The client's sync mode; choosing one sets it at once.
  QComboBox* ComboBox_Sync_Type = nullptr;
  QLineEdit* MouseUpDownEdit_Delay = nullptr;
  QLineEdit* MouseUpDownEdit_PCClockSpeed = nullptr;
  QLabel* Panel_Info = nullptr;
  QLabel* Panel_Ping = nullptr;
  QProgressBar* ProgressBar_Ping = nullptr;
  // The measured clock rate (double-click restarts the measurement) and "<", which applies it.
  QLabel* Panel_PCClock_Speedrate_Measurement = nullptr;
  QPushButton* Button_SpeedDrift_Autocalc = nullptr;
  QPushButton* Button_HeadConfiguration = nullptr;
  // The client's full-screen modes; picking one switches the client to it.
  QComboBox* ComboBox_ClientFullscreenReolution = nullptr;
  // Record's modes to the box, unless the operator has it open.
  void UpdateFullscreenModes();
  // The record's last ping and clock-rate measurement.
  void ShowPing();
  void Panel_PCClock_Speedrate_MeasurementDblClick();
  void Autocalc_PCClock_Speedrate_Measurement();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TORVLANServerClientsListItem* FListItem;
  bool FUpdateFromListItem_Rekursion = false;
};
