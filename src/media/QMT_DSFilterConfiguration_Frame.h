#pragma once
// The capture source's filter page: the device within its category, its output pad, one of the
// formats the device sends and, where that format leaves room, input size, output size and
// frame time. The object load-command editor shows it; "S" opens the chosen filter's settings.

#include "media/QMT_StreamingMEDIA_BaseClasses_Caps.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TMouseUpDownEdit;
class TQMT_DShowFilterConfiguration;
class TSysDevEnum;

class TFrame_QMT_DSFilterConfiguration final : public QWidget {
 public:
  explicit TFrame_QMT_DSFilterConfiguration(QWidget* Parent = nullptr);
  ~TFrame_QMT_DSFilterConfiguration() override;

  TQMT_DShowFilterConfiguration* Assigned_Configuration() const { return FAssigned_Configuration; }
  // Not owned; shows the configuration (nothing again when it is the one shown, unchanged).
  void SetAssigned_Configuration(TQMT_DShowFilterConfiguration* Config);
  // The same with a full refresh.
  void Update_Assigned_Configuration(TQMT_DShowFilterConfiguration* Config);

  // The chosen filter's factory when it can be made and its page offers a property; else empty.
  QString SettingsFactory() const;
  // Opens the chosen filter's settings page, titled with the configuration's description (a
  // capture device's own name) or, with SettingsTitledByName, the filter's name; true when OK
  // stored new settings (then OnFilterSettingsAccepted runs).
  bool OpenFilterSettings();
  bool SettingsTitledByName = false;
  std::function<void()> OnFilterSettingsAccepted;
  // Runs whenever the frame's "S" is enabled or disabled anew.
  std::function<void(bool Offers)> OnSettingsOffered;

  QGroupBox* GroupBox_Filter = nullptr;
  QCheckBox* CheckBox_Selected_Configuration = nullptr;  // read by the host editor
  QPushButton* Button_ClearFilter = nullptr;
  QComboBox* ComboBox_Filter = nullptr;
  QPushButton* Button_CodecConfigDialog_Capture = nullptr;
  QGroupBox* GroupBox_PreferredVideoInputPin = nullptr;
  QComboBox* ComboBox_PreferredVideoInputPin = nullptr;
  QGroupBox* GroupBox_PreferredVideoOutputPin = nullptr;
  QComboBox* ComboBox_PreferredVideoOutputPin = nullptr;
  QGroupBox* GroupBox_PreferredVideoOutputPin_Mediaformat = nullptr;
  QComboBox* ComboBox_PreferredVideoOutPin_MediaFormatIndex = nullptr;
  QGroupBox* GroupBox_PreferredVideoOutputPin_StreamConfig = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_VideoOutput_StreamConfig_InputSizeX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_VideoOutput_StreamConfig_InputSizeY = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeY = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_VideoOutput_StreamConfig_FrameSpeed = nullptr;
  QLabel* Label_VideoOutput_StreamConfig_InputSizeMin = nullptr;
  QLabel* Label_VideoOutput_StreamConfig_InputSizeMax = nullptr;
  QLabel* Label_VideoOutput_StreamConfig_OutputSizeMin = nullptr;
  QLabel* Label_VideoOutput_StreamConfig_OutputSizeMax = nullptr;
  QLabel* Label_VideoOutput_StreamConfig_FrameSpeedMin = nullptr;
  QLabel* Label_VideoOutput_StreamConfig_FrameSpeedMax = nullptr;

 private:
  std::array<TMouseUpDownEdit*, 5> Edits() const;
  void Assign(TQMT_DShowFilterConfiguration* Config, bool Force);
  void FillFormats();
  void UpdateSettingsButton();
  void RefreshStreamConfig();
  GstDevice* CurrentDevice() const;
  void ComboBox_FilterClick();
  void ComboBox_PreferredVideoOutputPinClick();
  void ComboBox_PreferredVideoOutPin_MediaFormatIndexClick();
  void Button_ClearFilterClick();
  void MouseUpDownEdit_VideoOutput_StreamConfig_Exit(QObject* Sender);

  TQMT_DShowFilterConfiguration* FAssigned_Configuration = nullptr;
  int32_t FLastCategoryIndex = -2, FLastFilterIntex = -2;
  std::unique_ptr<TSysDevEnum> DevEnum;
  TVideoStreamConfigCaps VideoOutStreamConfigCaps;
};
