#pragma once
// TFrame_QMT_SoftedgeMaskEditor: the soft-edge mask editor's frame. A preview of the edited
// channel's curve on the left, drawn by the frame's own swap chain and edited with the mouse; a
// 345-pixel column of settings on the right. Every change goes into the mask at once and the
// mask file is saved about 100 ms after the first unsaved change.

#include "multihead/QMT_EditorPointGroups.h"
#include "multihead/QMT_EditorFrame.h"
#include "multihead/QMT_SoftedgeMaskConfiguration.h"

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class TMouseUpDownEdit;
class TQMTSpeedButton;
class TQMT_ExtraWindowedSwapChain;
class TQMT_SoftedgeMaskConfiguration_Manager;
struct TQMT_SingleAdapterPresentationConfiguration;

// Every open editor on a mask of Manager saves a pending change and lets go of its mask and
// swap chain; its dialog closes. Called by the manager before its masks go.
void QMT_SoftedgeMaskEditors_ManagerGoes(TQMT_SoftedgeMaskConfiguration_Manager* Manager);

class TFrame_QMT_SoftedgeMaskEditor final : public TQMT_EditorFrame {
  Q_OBJECT
 public:
  explicit TFrame_QMT_SoftedgeMaskEditor(QWidget* AOwner = nullptr);
  ~TFrame_QMT_SoftedgeMaskEditor() override;

  TQMT_SoftedgeMaskConfiguration* AssignedSoftedgeMaskConfiguration() const { return FAssignedSoftedgeMaskConfiguration; }
  // Stores the mask and refreshes every control.
  void SetAssignedSoftedgeMaskConfiguration(TQMT_SoftedgeMaskConfiguration* Value);
  int32_t AssignedHeadID() const { return FAssignedHeadID; }
  void SetAssignedHeadID(int32_t Value) { FAssignedHeadID = Value; }
  TQMT_ViewportSoftedgeArea AssignedSoftedgeArea() const { return FAssignedSoftedgeArea; }
  void SetAssignedSoftedgeArea(TQMT_ViewportSoftedgeArea Value) { FAssignedSoftedgeArea = Value; }
  TQMT_SingleAdapterPresentationConfiguration* AssignedMultiheadHead() const { return FAssignedMultiheadHead; }
  void SetAssignedMultiheadHead(TQMT_SingleAdapterPresentationConfiguration* Value) { FAssignedMultiheadHead = Value; }
  // Receives the name of a mask the editor switches to.
  void SetSoftedgeMaskNameOUT(QString* Value) { FSoftedgeMaskNameOUT = Value; }
  std::function<void(QObject* Sender)> SoftedgeMaskNameChangeEvent;
  QWidget* PreviewPanel() const { return FPreviewPanel; }

  bool Paint() override;
  void PreviewMouse(QMouseEvent* Event, int32_t Msg) override;
  void PreviewWheel(QWheelEvent* Event) override;
  // The controls from the mask's values (a focused edit keeps its text).
  void Refresh() override;
  // Saves a pending change once 100 ms have passed since the first (program clock, ms).
  void AutosaveStep(int64_t NowMS) override;
  // Saves the mask to its file now; false when it failed.
  bool SaveNow();
  void ManagerGoes();
  // "Exit": a dirty mask is saved to its file.
  void ExitClicked();

  QComboBox* ComboBox_SoftedgeMaskName = nullptr;
  QPushButton *Button_Save = nullptr, *Button_LoadFrom = nullptr, *Button_ResetPoints = nullptr,
              *Button_SaveAs = nullptr, *Button_Exit = nullptr;
  QComboBox* ComboBox_SoftedgeMaskType = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_ResolutionX = nullptr;
  TQMTSpeedButton *SpeedButton_Mode_RGBALinked = nullptr, *SpeedButton_Mode_A = nullptr,
                  *SpeedButton_Mode_R = nullptr, *SpeedButton_Mode_G = nullptr, *SpeedButton_Mode_B = nullptr;
  QPushButton *Button_Select_Start = nullptr, *Button_Select_End = nullptr, *Button_PrevPoint = nullptr,
              *Button_NextPoint = nullptr, *Button_DeleteSelectedPoint = nullptr;
  QGroupBox *GroupBox_SelectedLinePoint = nullptr, *GroupBox_SelectedInnerPoint = nullptr;
  TMouseUpDownEdit *MouseUpDownEdit_SelectedPoint_PositionX = nullptr, *MouseUpDownEdit_SelectedPoint_PositionY = nullptr,
                   *MouseUpDownEdit_SelectedPoint_PositionZ = nullptr, *MouseUpDownEdit_SelectedPoint_LineFactor = nullptr;
  QCheckBox *CheckBox_SelectedAdditionalPoint_Smooth = nullptr, *CheckBox_AdditionalPoint_RelativeMovement = nullptr;
  QLabel *Panel_TransparentSide = nullptr, *Panel_OpaqueSide = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildControls();
  void PlaceSidePanels();
  void ValueChanged(QObject* Sender) override;
  void UpdateAfterEdit();
  void ModeClicked(TQMTSpeedButton* Button);
  void NameChosen(int Index);
  // The editor goes to Mask: name output, the head record's side, the event.
  void SwitchTo(TQMT_SoftedgeMaskConfiguration* Mask);
  void SelectName(const QString& Name);
  void LoadFrom();
  void SaveAs();
  void ResetPoints();
  void UpdatePointButtons();
  TQMT_SoftedgeMaskConfiguration_Manager* Manager() const;
  TQMT_D3D_Renderer* Renderer() const;

  TQMT_SoftedgeMaskConfiguration* FAssignedSoftedgeMaskConfiguration = nullptr;
  int32_t FAssignedHeadID = 0;
  TQMT_ViewportSoftedgeArea FAssignedSoftedgeArea = vsaCenter;
  TQMT_SingleAdapterPresentationConfiguration* FAssignedMultiheadHead = nullptr;
  QString* FSoftedgeMaskNameOUT = nullptr;
  std::unique_ptr<TQMT_EditorPointGroups<TQMT_SoftedgeMaskBezierPoint>> FPointGroups;
  QWidget* FPreviewPanel = nullptr;
};
