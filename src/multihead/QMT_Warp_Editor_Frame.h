#pragma once
// TFrame_QMT_WarpEditor: the warp editor's frame. A preview panel on the left, drawn by the
// frame's own swap chain through the warp's editor view and edited with the mouse; a 345-pixel
// column of settings on the right. Every change goes into the warp at once (the output shows it
// at its next frame) and the warp file is saved about 100 ms after the first unsaved change.

#include "multihead/QMT_EditorPointGroups.h"
#include "multihead/QMT_EditorFrame.h"
#include "multihead/QMT_WarpConfiguration.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class TMouseUpDownEdit;
class TQMTSpeedButton;
class TQMT_ExtraWindowedSwapChain;

// Every open editor on a warp of Manager saves a pending change and lets go of its warp and
// swap chain; its dialog closes. Called by the manager before its warps go.
void QMT_WarpEditors_ManagerGoes(TQMT_WarpConfiguration_Manager* Manager);

class TFrame_QMT_WarpEditor final : public TQMT_EditorFrame {
  Q_OBJECT
 public:
  explicit TFrame_QMT_WarpEditor(QWidget* AOwner = nullptr);
  ~TFrame_QMT_WarpEditor() override;

  TQMT_WarpConfiguration* AssignedWarpConfiguration() const { return FAssignedWarpConfiguration; }
  // Stores the warp and refreshes every control.
  void SetAssignedWarpConfiguration(TQMT_WarpConfiguration* Value);
  int32_t AssignedHeadID() const { return FAssignedHeadID; }
  void SetAssignedHeadID(int32_t Value) { FAssignedHeadID = Value; }
  // Receives the name of a warp the editor switches to.
  void SetWarpNameOUT(QString* Value) { FWarpNameOUT = Value; }
  std::function<void(QObject* Sender)> WarpNameChangeEvent;

  // One preview paint; true when it drew.
  bool Paint() override;
  // The controls from the warp's values (a focused edit keeps its text).
  void Refresh() override;
  // Saves a pending change once 100 ms have passed since the first (program clock, ms).
  void AutosaveStep(int64_t NowMS) override;
  // Saves the warp to its file now; false when it failed.
  bool SaveNow();

  void PreviewMouse(QMouseEvent* Event, int32_t Msg) override;
  // The warp's manager goes: save what is pending, then hold nothing of it.
  void ManagerGoes();
  void PreviewWheel(QWheelEvent* Event) override;

  QComboBox* ComboBox_WarpName = nullptr;
  QPushButton *Button_Save = nullptr, *Button_LoadFrom = nullptr, *Button_ResetPoints = nullptr,
              *Button_SaveAs = nullptr, *Button_Exit = nullptr;
  TMouseUpDownEdit *MouseUpDownEdit_Warp_Zoom = nullptr, *MouseUpDownEdit_Warp_PositionX = nullptr,
                   *MouseUpDownEdit_Warp_PositionY = nullptr, *MouseUpDownEdit_Warp_KeystoneX = nullptr,
                   *MouseUpDownEdit_Warp_KeystoneY = nullptr, *MouseUpDownEdit_Warp_KeystoneZ = nullptr,
                   *MouseUpDownEdit_Warp_Stretch = nullptr;
  QCheckBox *CheckBox_Preview_WarpView = nullptr, *CheckBox_UseDepthBuffer = nullptr;
  QComboBox* ComboBox_WarpMeshType = nullptr;
  QPushButton *Button_EdgePoint_Reset = nullptr, *Button_TexPoint_Reset = nullptr;
  QGroupBox* GroupBox_TextureWarp = nullptr;
  TQMTSpeedButton* SpeedButton_TextureWarpMode = nullptr;
  TMouseUpDownEdit *MouseUpDownEdit_ResolutionX = nullptr, *MouseUpDownEdit_ResolutionY = nullptr;
  TQMTSpeedButton *SpeedButton_Select_TopLeft = nullptr, *SpeedButton_Select_BottomLeft = nullptr,
                  *SpeedButton_Select_BottomRight = nullptr, *SpeedButton_Select_TopRight = nullptr,
                  *SpeedButton_Select_FirstInner = nullptr;
  QPushButton *Button_PrevPoint = nullptr, *Button_NextPoint = nullptr, *Button_DeleteSelectedPoint = nullptr;
  TMouseUpDownEdit *MouseUpDownEdit_SelectedPoint_PositionX = nullptr,
                   *MouseUpDownEdit_SelectedPoint_PositionY = nullptr;
  QGroupBox* GroupBox_SelectedPoint = nullptr;
  TQMT_EditorPointGroups<TQMT_WarpBezierPoint>& PointGroups() const { return *FPointGroups; }

 private:
  void BuildControls();
  void Changed();  // a point or setting changed: mark, repaint, save soon
  void ValueChanged(QObject* Sender) override;
  void SelectPoint(TQMT_WarpBezierPoint* Point);
  void SelectName(const QString& Name);
  void NameChosen(int Index);
  void LoadFrom();
  void SaveAs();
  void BuildTextureGroup(QWidget* Column);
  // The selected corner (its line point, Tex false) or its texture point back to the default,
  // after the operator's Yes.
  void ResetCorner(bool Tex);
  struct TTexField {
    TMouseUpDownEdit* Edit;
    std::function<float&(TQMT_WarpBezierTexPoint&)> Value;
  };
  struct TTexFlag {
    QCheckBox* Box;
    std::function<bool&(TQMT_WarpBezierTexPoint&)> Value;
  };
  std::vector<TTexField> FTexFields;
  std::vector<TTexFlag> FTexFlags;
  TMouseUpDownEdit *FTexPrevLength = nullptr, *FTexNextLength = nullptr;
  TQMT_D3D_Renderer* Renderer() const;

  TQMT_WarpConfiguration* FAssignedWarpConfiguration = nullptr;
  int32_t FAssignedHeadID = 0;
  QString* FWarpNameOUT = nullptr;
  QWidget* FPreviewContainer = nullptr;
  std::unique_ptr<TQMT_EditorPointGroups<TQMT_WarpBezierPoint>> FPointGroups;
};
