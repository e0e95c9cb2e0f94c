#pragma once
// The page of one network I/O adapter: host, enable and connection state, the lines received
// from and sent to it, a status history, the MIDI and free time-code settings with live
// readouts, the input-preset editor, and the firmware upload into the adapter's flash. It only
// binds the device's events and settings to controls; the device stays the manager's.
// Main thread only; the driver update runs modally and pumps events itself.

#include <QByteArray>
#include <QString>
#include <QTime>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class TFrame_LAN_Adapter_InputsPreset;
class TQMT_LAN_Adapter_Device;

class TFrame_ORV_LAN_Adapter_Device : public QWidget {
  Q_OBJECT
 public:
  // Received lines are cut to this before the boxes, the log and the web channel see them.
  static constexpr int32_t MaxShownLineLength = 512;
  // Lines a second into the received box and the web channel; the rest are counted.
  static constexpr int32_t MaxShownLinesPerSecond = 100;
  static constexpr int64_t DroppedLinesLogMS = 60000;
  static constexpr int32_t MaxIncomingItems = 50;
  // The received box takes the lines waiting for it at most this often: a box redrawn per line
  // costs more than the line's whole road to its command.
  static constexpr int32_t BoxUpdateIntervalMS = 40;
  static constexpr int32_t MaxStatusItems = 100;
  static constexpr int64_t SendStreamWaitMS = 1000;
  static constexpr int64_t UploadWaitMS = 60000;
  static constexpr int64_t BurnWaitMS = 120000;
  static constexpr int64_t ConnectionCheckAfterUpdateMS = 5000;
  // Far above any controller's flash; a larger file is refused before it is read.
  static constexpr int64_t MaxDriverFileSize = 8 * 1024 * 1024;

  explicit TFrame_ORV_LAN_Adapter_Device(QWidget* AOwner = nullptr);
  ~TFrame_ORV_LAN_Adapter_Device() override;

  TQMT_LAN_Adapter_Device* Assigned_LAN_AdapterDevice() const;
  void SetAssigned_LAN_AdapterDevice(TQMT_LAN_Adapter_Device* Value);
  void UpdateAllItems();
  void IdleAction(QObject* Sender, int64_t IdleTime);

  const QString& ScanForReadedDataIn() const { return FScanForReadedDataIn; }
  void SetScanForReadedDataIn(const QString& Value);
  const QString& ScanForReadedDataFound() const { return FScanForReadedDataFound; }
  bool ScanForReadedDataSuccess() const { return FScanForReadedDataSuccess; }
  bool ReadedDataEvent() const { return FReadedDataEvent; }
  int32_t SameReadedDataCount() const { return FSameReadedDataCount; }
  // Lines that went into the received box, and those held back by the rate bound.
  int64_t ShownLines() const { return FShownLines; }
  int64_t HeldBackLines() const { return FHeldBackLines; }
  // A driver update is running (it pumps events, so the page must stay).
  bool UpdatingDriver() const { return FUpdatingDriver; }

  // Seams; unset: the program's. Pause waits MS of program clock while pumping events.
  std::function<void(int32_t MS)> Pause;
  std::function<bool()> EscapePressed;
  std::function<QString()> ChooseDriverFile;
  std::function<void(int32_t Address, const QString& Line)> WebChannel;

  // Handlers, public so the window and tests drive them as the controls do.
  void CheckBox_EnabledClick();
  void ComboBox_HostExit();
  void ComboBox_DataToSendEnter();
  void ComboBox_Adapter_IncomingDblClick();
  void CheckBox_ReadTimecodeClick();
  void CheckBox_SendTimecodeClick();
  void CheckBox_MMCClick();
  void Edit_PrerollChange();
  void Edit_TolerancyChange();
  void Edit_OffsetChange();
  void Button_DefaultClick();
  void CheckBox_FreeReadClick();
  void Edit_FactorChange();
  void Edit_Offset2Change();
  void Edit_Offset1Exit();
  void CheckBox_HexClick();
  void Edit_BaseChange();
  void Edit_FormatChange();
  void Edit_AbsorbabilityChange();
  void MI_UpdateDriverClick();
  // The upload itself (the file already chosen); the result text, empty when nothing ran.
  QString RunDriverUpdate(const QString& FileName);

  // The device's events.
  void Adapter_ClientConnected();
  void Adapter_ClientDisconnected();
  void Adapter_ClientError(int32_t ErrorCode, const QString& ErrorMsg);
  void Adapter_ClientRead(const QByteArray& Data);
  void Adapter_ClientSend(const QByteArray& Data);

  QComboBox* ComboBox_Host = nullptr;
  QLineEdit* Edit_Port = nullptr;
  QCheckBox* CheckBox_Connected = nullptr;
  QCheckBox* CheckBox_Enabled = nullptr;
  QMenu* PopupMenu_Top = nullptr;
  QGroupBox* GroupBox_Incoming = nullptr;
  QComboBox* ComboBox_Adapter_Incoming = nullptr;
  QComboBox* ComboBox_Adapter_Status = nullptr;
  QGroupBox* GroupBox_Send = nullptr;
  QComboBox* ComboBox_DataToSend = nullptr;
  QLabel* Label_LastSent = nullptr;

  QGroupBox* GroupBox_MIDI = nullptr;
  QCheckBox* CheckBox_ReadTimecode = nullptr;
  QCheckBox* CheckBox_SendTimecode = nullptr;
  QCheckBox* CheckBox_MMC = nullptr;
  QLabel* Label_Preroll = nullptr;
  QLineEdit* Edit_Preroll = nullptr;
  QLineEdit* Edit_Tolerancy = nullptr;
  QLineEdit* Edit_Offset = nullptr;
  QPushButton* Button_Default = nullptr;
  QWidget* Panel_MIDI_Readouts = nullptr;
  QLabel* Label_MIDI_Info = nullptr;
  QLabel* Label_MIDI_AccuracyInfo = nullptr;
  QLabel* Label_MIDI_Accuracy = nullptr;
  QLabel* Label_MIDI_EventTime = nullptr;
  QLabel* Label_MIDI_Diff = nullptr;
  QLabel* Label_MIDI_Interval = nullptr;

  QGroupBox* GroupBox_Free = nullptr;
  QCheckBox* CheckBox_FreeRead = nullptr;
  QLineEdit* Edit_Offset1 = nullptr;
  QCheckBox* CheckBox_Hex = nullptr;
  QLineEdit* Edit_Factor = nullptr;
  QLineEdit* Edit_Offset2 = nullptr;
  QLineEdit* Edit_Base = nullptr;
  QLineEdit* Edit_Format = nullptr;
  QSpinBox* SpinEdit_Absorbability = nullptr;
  QWidget* Panel_Free_Readouts = nullptr;
  QLabel* Label_Free_Info = nullptr;
  QLabel* Label_Free_AccuracyInfo = nullptr;
  QLabel* Label_Free_Accuracy = nullptr;
  QLabel* Label_Free_EventTime = nullptr;
  QLabel* Label_Free_Diff = nullptr;
  QLabel* Label_Free_Interval = nullptr;

  TFrame_LAN_Adapter_InputsPreset* Frame_LAN_Adapter_InputsPreset = nullptr;
  QTimer* Timer_ProcessMessages = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Log(const QString& Text) const;
  int64_t Now() const;
  void DoPause(int32_t MS);
  bool Escape();
  void WaitForReadEvent(int64_t TimeoutMS);
  void AddStatus(const QString& Text);
  void ResetReadState();
  void ShowOffset1(int64_t Value);
  void Unbind();
  bool LineAdmitted();
  void RefreshReadouts(bool Midi, const QString& Prefix);
  // Puts the lines received since the last idle step into the received box.
  void ShowPendingLines();
  // The received box's edit line takes the top line at its next paint; until then it is left
  // on no item, so the box's changes in between lay out no text.
  void ParkEditLine();
  void ShowTopInEditLine();
  QString DriverUpdateSteps(const QString& FileName, TQMT_LAN_Adapter_Device* Device);

  TQMT_LAN_Adapter_Device* FAssigned_LAN_AdapterDevice = nullptr;
  std::weak_ptr<int> FDeviceLife;
  int32_t FSameReadedDataCount = 0;
  QString FLastReadedData;
  QString FScanForReadedDataIn;
  QString FScanForReadedDataFound;
  bool FScanForReadedDataSuccess = false;
  // Manual reset: set by every received line.
  bool FReadedDataEvent = false;
  int32_t FMerkerLastSocketErrorCode = 0;
  QString FMerkerLastSocketErrorMsg;
  bool FStatusTimeoutMark = false;
  // The received box's top item shows the last line (a held-back line leaves it older).
  bool FTopShowsLastLine = false;
  int64_t FShownLines = 0;
  int64_t FHeldBackLines = 0;
  int64_t FRateWindowStart = 0;
  int32_t FLinesInWindow = 0;
  int64_t FHeldBackSinceLog = 0;
  int64_t FNextHeldBackLog = 0;
  int32_t FMidiMode = 0;
  int32_t FMidiPanelMark = 0;
  int32_t FFreePanelMark = 0;
  bool FUpdatingDriver = false;
  struct TShownLine {
    QString Text;
    int32_t Repeat = 0;
    int64_t At = 0;  // the device clock, ms
    bool ReplaceTop = false;
  };
  std::deque<TShownLine> FPendingShown;
  int64_t FLastBoxUpdate = 0;
  bool FBoxUpdated = false;
  bool FEditLineParked = false;
  QTime FStampBase;
  int64_t FStampBaseAt = 0;
  bool FStampBaseSet = false;
};
