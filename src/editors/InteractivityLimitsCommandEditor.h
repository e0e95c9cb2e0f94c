#pragma once
// The editor of an interactivity-settings command: the nine datasets that bound how far and
// how smoothly live input may act on an object, its mask and its shader values. Unlike the
// other editors it writes only what the operator touched: every editing control carries an
// edit mark, set by its change while it has the focus, and a transfer writes a dataset's
// settings group or one limit only when one of its controls is marked. The marks hold for the
// whole pass (the edited command and every selected one get the same groups) and are cleared
// at its end.
//
// Main thread only.

#include "editors/CustomSubTrack_CommandEditor.h"

#include <QFrame>

#include <array>
#include <cstdint>
#include <vector>

class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;
class TMouseUpDownEdit;
class TQMT_InteractivityCommandSettingsDataset;

class TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor : public QFrame {
  Q_OBJECT
 public:
  explicit TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor(QWidget* AOwner = nullptr);

  QGroupBox* GroupBox_Limits = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Min = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Max = nullptr;
  QPlainTextEdit* scMemo_Description = nullptr;
  QCheckBox* CheckBox_Selected_Limits = nullptr;

  bool Marked() const;
  void ClearMarks();
};

class TFrame_InteractivityLimitsSingleDatasetEditor : public QFrame {
  Q_OBJECT
 public:
  explicit TFrame_InteractivityLimitsSingleDatasetEditor(QWidget* AOwner = nullptr);
  ~TFrame_InteractivityLimitsSingleDatasetEditor() override;

  // Holds exactly Num_Limits limit frames afterwards (a negative count changes nothing). An
  // Alignment above 1 captions them by variable and component, "Limits[<j div 4>.<j mod 4>]".
  void Initialize(int32_t Num_Limits, int32_t Alignment);
  // nullptr outside 0..count-1.
  TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor* GetLimits_Frame(int32_t Index) const;
  int32_t GetLimits_FrameCount() const { return int32_t(FLimits_Frames.size()); }

  // One of the five settings controls is marked.
  bool SettingsMarked() const;
  void ClearMarks();

  QScrollArea* ScrollBox_Content = nullptr;
  QGroupBox* GroupBox_Settings = nullptr;
  QComboBox* ComboBox_Fading = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Time_FadeIn = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Time_FadeOut = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Time_Exists = nullptr;
  QPlainTextEdit* scMemo_DatasetDescription = nullptr;
  QCheckBox* Checkbox_Selected_BasicSettings = nullptr;

 private:
  QWidget* FContent = nullptr;
  QVBoxLayout* FContentLayout = nullptr;
  std::vector<TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor*> FLimits_Frames;
};

class TForm_InteractivityLimitsCommandEditor : public TForm_CustomSubTrackCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_InteractivityLimitsCommandEditor(QWidget* AOwner = nullptr);
  void ResetEditState() override;

  static constexpr int32_t DatasetCount = 9;
  // Processing order: object RGB, A, position, rotation, scaling; mask position, rotation,
  // scaling; shader. The dataset kind of each row.
  static int32_t DatasetKind(int32_t Row);
  TFrame_InteractivityLimitsSingleDatasetEditor* DatasetFrame(int32_t Row) const {
    return Row >= 0 && Row < DatasetCount ? FFrames[size_t(Row)] : nullptr;
  }

  QWidget* TabSheet_Limits_Object = nullptr;
  QTabWidget* PageControl_Limits_Object = nullptr;
  QWidget* TabSheet_Limits_Mask = nullptr;
  QTabWidget* PageControl_Limits_Mask = nullptr;
  QWidget* TabSheet_Limits_Shader = nullptr;
  TFrame_InteractivityLimitsSingleDatasetEditor* Frame_InteractivityLimitsSingleDatasetEditor_Object_RGB = nullptr;
  TFrame_InteractivityLimitsSingleDatasetEditor* Frame_InteractivityLimitsSingleDatasetEditor_Object_A = nullptr;
  TFrame_InteractivityLimitsSingleDatasetEditor* Frame_InteractivityLimitsSingleDatasetEditor_Object_Position = nullptr;
  TFrame_InteractivityLimitsSingleDatasetEditor* Frame_InteractivityLimitsSingleDatasetEditor_Object_Rotation = nullptr;
  TFrame_InteractivityLimitsSingleDatasetEditor* Frame_InteractivityLimitsSingleDatasetEditor_Object_Scaling = nullptr;
  TFrame_InteractivityLimitsSingleDatasetEditor* Frame_InteractivityLimitsSingleDatasetEditor_Mask_Position = nullptr;
  TFrame_InteractivityLimitsSingleDatasetEditor* Frame_InteractivityLimitsSingleDatasetEditor_Mask_Rotation = nullptr;
  TFrame_InteractivityLimitsSingleDatasetEditor* Frame_InteractivityLimitsSingleDatasetEditor_Mask_Scaling = nullptr;
  TFrame_InteractivityLimitsSingleDatasetEditor* Frame_InteractivityLimitsSingleDatasetEditor_Shader = nullptr;

 private:
  std::array<TFrame_InteractivityLimitsSingleDatasetEditor*, DatasetCount> FFrames{};
};

class TInteractivityLimitsCommandEditor : public TCustomSubTrackCommandEditor {
 public:
  TInteractivityLimitsCommandEditor();
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  TForm_InteractivityLimitsCommandEditor* Form() const {
    return static_cast<TForm_InteractivityLimitsCommandEditor*>(EditorForm);
  }

  // The first opening shows "Mask", with "Rotation" chosen on the object page and
  // "Position" on the mask page; later the operator's choice.
  int32_t mPageControl_PageIndex_Editor = 2;
  int32_t mPageControl_PageIndex_PageControl_Limits_Object = 3;
  int32_t mPageControl_PageIndex_PageControl_Limits_Mask = 0;

 private:
  void LoadDataset(TFrame_InteractivityLimitsSingleDatasetEditor* Frame, const TQMT_InteractivityCommandSettingsDataset& D,
                   int32_t Alignment);
  void SaveDataset(TCustomCommand* ACommand, TFrame_InteractivityLimitsSingleDatasetEditor* Frame,
                   TQMT_InteractivityCommandSettingsDataset& D);
};
