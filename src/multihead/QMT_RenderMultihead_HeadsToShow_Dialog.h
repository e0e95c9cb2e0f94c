#pragma once
// The heads-to-show dialog: how many heads this PC shows (0 = all) and, per shown head, the head
// of the current preset it takes its picture from. OK writes the manager's heads-to-show list.

#include <QDialog>
#include <QFrame>

#include <cstdint>
#include <functional>
#include <vector>

class QGroupBox;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QWidget;
class TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;

class TFrame_RenderMultihead_SelectHeadToShow : public QFrame {
 public:
  explicit TFrame_RenderMultihead_SelectHeadToShow(QWidget* AOwner = nullptr);
  void SetHeadNumber(int32_t Value) { FNumber = Value; }
  int32_t HeadNumber() const { return FNumber; }
  void SetHeadIndex(int32_t Value);
  int32_t HeadIndex() const { return FIndex; }
  void UpdateToControls();

  QGroupBox* GroupBox_Head = nullptr;
  QSpinBox* SpinEdit_AssignedHead = nullptr;
  std::function<void(QObject*)> EvChange;

 private:
  int32_t FNumber = 0;
  int32_t FIndex = 0;
};

class TForm_RenderMultihead_HeadsToShow : public QDialog {
 public:
  explicit TForm_RenderMultihead_HeadsToShow(QWidget* AOwner = nullptr);
  ~TForm_RenderMultihead_HeadsToShow() override;

  // Takes the manager's list (rows follow the count spin).
  void SetPresetManager(TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* Value);
  // Writes the rows into the manager; what OK does.
  void ApplyToManager();
  int32_t RowsCount() const { return int32_t(FHeadsToShow.size()); }
  TFrame_RenderMultihead_SelectHeadToShow* Row(int32_t Index) const { return FHeadsToShow.at(size_t(Index)); }

  QSpinBox* SpinEdit_NumHeads = nullptr;
  QScrollArea* ScrollBox_Heads = nullptr;
  QWidget* Panel_Heads = nullptr;
  QPushButton* Button_OK = nullptr;

 private:
  void SpinEdit_NumHeadsChange();
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* FPresetManager = nullptr;
  std::vector<TFrame_RenderMultihead_SelectHeadToShow*> FHeadsToShow;
};

class TRenderMultihead_HeadsToShow_Dialog {
 public:
  // False without a manager or when the dialog is not confirmed.
  bool Execute(TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* PresetManager);
};
