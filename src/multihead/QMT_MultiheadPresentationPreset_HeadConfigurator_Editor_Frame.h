#pragma once
// TFrame_Multihead_HeadPreset_Editor: edits one head record of a multi-head preset in place. Every
// user edit is stored into the head, the owning preset's layout runs, the frame refreshes and
// OnChanged fires. UI thread only; the head belongs to the preset and is never freed here.

#include "render/core/QMT_D3D_Renderer_MultiheadViews.h"

#include <QFrame>
#include <QString>

#include <array>
#include <functional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TMouseUpDownEdit;
class TQMT_WarpConfiguration_Manager;
class TQMT_SoftedgeMaskConfiguration_Manager;

// The warp and mask editors a head editor opens; the editors' subsystem installs them, until then
// the "Edit" buttons do nothing. Each gets the name (in and out), the head and its side (vsaCenter
// for the head's own warp) and returns true when its dialog closed with OK.
struct IHeadEditorWarpAndMaskEditors {
  virtual ~IHeadEditorWarpAndMaskEditors() = default;
  virtual bool EditWarp(QString& Name, TQMT_SingleAdapterPresentationConfiguration* Head) = 0;
  virtual bool EditMask(QString& Name, TQMT_SingleAdapterPresentationConfiguration* Head, TQMT_ViewportSoftedgeArea Area) = 0;
  virtual bool EditMaskWarp(QString& Name, TQMT_SingleAdapterPresentationConfiguration* Head, TQMT_ViewportSoftedgeArea Area) = 0;
};
void SetHeadEditorWarpAndMaskEditorsHook(IHeadEditorWarpAndMaskEditors* Hook);  // nullptr: "Edit" does nothing

class TFrame_Multihead_HeadPreset_Editor : public QFrame {
 public:
  explicit TFrame_Multihead_HeadPreset_Editor(QWidget* AOwner = nullptr);

  TQMT_SingleAdapterPresentationConfiguration* Assigned_SingleAdapterPresentationConfiguration() const { return FHead; }
  // Binds and refreshes every control; nullptr hides the frame.
  void SetAssigned_SingleAdapterPresentationConfiguration(TQMT_SingleAdapterPresentationConfiguration* Value);
  void UpdateComponentsEnabledState();

  bool Changed() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }
  bool ChangedDynamic() const { return FChangedDynamic; }
  void SetChangedDynamic(bool Value) { FChangedDynamic = Value; }
  std::function<void(QObject* Sender)> OnChanged;
  // Takes the width, stacking the parts when they do not fit side by side; returns the height they need.
  int FitWidth(int Width);

  QGroupBox* GroupBox_Preset = nullptr;
  QBoxLayout* Layout_Parts = nullptr;
  QLineEdit* Edit_HeadNameDescription = nullptr;
  QPushButton* SpeedButton_BlackHead = nullptr;
  QComboBox* ComboBox_ViewportAdjustment = nullptr;
  QComboBox* ComboBox_EyeType = nullptr;
  QWidget* Panel_Position = nullptr;
  QWidget* Panel_Zoom = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Offset_ViewPlanePosition[2]{};
  TMouseUpDownEdit* MouseUpDownEdit_Offset_ViewZoom[2]{};
  TMouseUpDownEdit* MouseUpDownEdit_Offset_CamPosition[3]{};
  TMouseUpDownEdit* MouseUpDownEdit_Offset_CamDirection[3]{};
  TMouseUpDownEdit* MouseUpDownEdit_ViewingAngleOffset = nullptr;
  // Indexed by TQMT_ViewportSoftedgeArea; the centre slot is unused where a side-only control.
  std::array<QCheckBox*, 5> CheckBox_Softedge_DrawMask{};
  QSpinBox* SpinEdit_Softedge_CorrectionCenter = nullptr;
  std::array<TMouseUpDownEdit*, 5> MouseUpDownEdit_Softedge_CorrectionMask{};
  std::array<TMouseUpDownEdit*, 5> MouseUpDownEdit_SoftedgeManualCorrection{};
  std::array<QComboBox*, 5> ComboBox_SoftedgeMask{};
  std::array<QPushButton*, 5> Button_SoftedgeMask_Edit{};
  QCheckBox* CheckBox_Warp_Enable = nullptr;
  QComboBox* ComboBox_Warp_Name = nullptr;
  QPushButton* Button_Warp_Edit = nullptr;
  std::array<QCheckBox*, 5> CheckBox_SoftedgeMaskWarp{};
  std::array<QComboBox*, 5> ComboBox_SoftedgeMaskWarp{};
  std::array<QPushButton*, 5> Button_SoftedgeMaskWarping_Edit{};
  QComboBox* ComboBox_ColorManagement_Mode = nullptr;
  // In the colour record's float order (brightness, contrast, knee, invertion, gamma, GB, GR, RB).
  std::array<TMouseUpDownEdit*, 23> MouseUpDownEdit_ColorManagement{};

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Refresh();
  void UpdateColorManagementControls();
  void DoChanged(QObject* Sender);
  void Mark(QObject* Sender);
  TQMT_MultiAdapterPresentationConfiguration_PresetView* Preset() const;
  float Overlap(int Side) const;
  // Converts the edit's text; false (nothing stored) for text that is no number yet, as "-".
  bool ReadNumber(TMouseUpDownEdit* Edit, float& Value) const;
  // True when the edit may act as a user edit: it has the focus, a head is bound, no refresh runs.
  bool UserEdit(QWidget* Edit) const;
  TMouseUpDownEdit* NumberEdit(QWidget* Parent, std::function<void(float)> Store, bool Colour);
  void DescriptionExit(QObject* Sender);
  void BlackHeadReleased(Qt::MouseButton Button);
  void MaskNameEntered(int Side);
  void MaskWarpNameEntered(int Side);
  void WarpNameEntered();
  void EditMask(int Side);
  void EditMaskWarp(int Side);
  void EditWarp();
  TQMT_WarpConfiguration_Manager* Warps() const;
  TQMT_SoftedgeMaskConfiguration_Manager* Masks() const;

  TQMT_SingleAdapterPresentationConfiguration* FHead = nullptr;
  bool FChanged = false;
  bool FChangedDynamic = false;
  int FRefreshing = 0;
  bool lButtonDown = false, rButtonDown = false;
};

// Formats with two leading zeros: 5 decimals for offsets, corrections and positions, 7 for colours.
QString HeadEditorNumberText(float Value, int Digits);
