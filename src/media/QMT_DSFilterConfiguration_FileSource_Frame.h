#pragma once
// The "Codecs" page of a file or URL source: which source, splitter, video and audio decoders
// the last graph used, which ones are preferred; the operator prefers others, resets the
// preferences and rebuilds. Each list's "S" opens the settings page of the filter its line names.

#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;
class TQMT_StreamingMediaDataObject;
class TQMT_DShowFilterConfiguration;

class TFrame_QMT_DSFilterConfiguration_FileSource final : public QWidget {
 public:
  explicit TFrame_QMT_DSFilterConfiguration_FileSource(QWidget* Parent = nullptr);

  TQMT_StreamingMediaDataObject* Assigned_StreamingMediaData() const { return FAssigned_StreamingMediaData; }
  // Not owned; nullptr disables the frame.
  void SetAssigned_StreamingMediaData(TQMT_StreamingMediaDataObject* Data);
  // Refills the lists from the description (inspecting it first when it needs it).
  void UpdateAssignedData();

  // Read by the host editors for their all-selected mode.
  QCheckBox* CheckBox_Selected_StreamingMediaFile_FiltersSource = nullptr;
  QCheckBox* CheckBox_Selected_ResetUpdate = nullptr;

  QComboBox* ComboBox_StreamingMediaFile_FilterSource = nullptr;
  QComboBox* ComboBox_StreamingMediaFile_FilterSource_Second = nullptr;
  QComboBox* ComboBox_StreamingMediaFile_FilterVideo = nullptr;
  QComboBox* ComboBox_StreamingMediaFile_FilterVideo_Second = nullptr;
  QComboBox* ComboBox_StreamingMediaFile_FilterAudio = nullptr;
  QComboBox* ComboBox_StreamingMediaFile_FilterAudio_Second = nullptr;
  QPushButton* Button_ResetFilterConfig = nullptr;
  QPushButton* Button_UpdateFilterConfig = nullptr;
  QWidget* Panel_VideoDecoders = nullptr;
  QWidget* Panel_AudioDecoders = nullptr;

 private:
  void ApplySelectedFilter(QComboBox* List, TQMT_DShowFilterConfiguration* Config);
  void Button_ResetFilterConfigClick(bool Reset);
  void UpdateSettingsButtons();
  void Button_FilterSettingsClick(QComboBox* List);

  TQMT_StreamingMediaDataObject* FAssigned_StreamingMediaData = nullptr;
  bool UpdatingData = false;
  std::vector<std::pair<QComboBox*, QPushButton*>> SettingsButtons;  // each list with its "S"
};
