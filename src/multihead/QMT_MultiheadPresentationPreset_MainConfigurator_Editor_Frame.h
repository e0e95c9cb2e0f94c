/*
 * Declares a Qt frame that keeps the address of a preset pointer instead of the preset itself, so
 * the owner can swap the preset behind it and have the controls refilled through
 * SetAssigned_PresentationConfiguration. The controls are public raw pointers that start null,
 * while the refresh and edit helpers and the assigned address are private. Edits are reported in
 * two independent flags, Changed and ChangedDynamic, next to the OnChanged callback, which starts
 * empty.
 */
#pragma once
// TFrame_Multihead_MainConfigurator_Editor: the settings of a multi-head preset that apply to the
// whole layout. It follows the owner's preset variable (its address); every user edit goes through
// the preset's setter and sets Changed, which the multi-head editor frame polls. UI thread only.

#include <QFrame>

#include <cstdint>
#include <functional>

// Forward declarations are enough because the class holds only pointers to these types; code that
// calls into a control needs that control's own header.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;
class QWheelEvent;
class TMouseUpDownEdit;
class TQMT_MultiAdapterPresentationConfiguration_Preset;

// The class has no Q_OBJECT, so it adds no signals or slots of its own: edits leave through
// OnChanged and the flags, and qobject_cast cannot target this type.
class TFrame_Multihead_MainConfigurator_Editor : public QFrame {
 public:
  explicit TFrame_Multihead_MainConfigurator_Editor(QWidget* AOwner = nullptr);

  // Refills every control from the preset the address leads to.
  void SetAssigned_PresentationConfiguration(TQMT_MultiAdapterPresentationConfiguration_Preset** Value);
  // A plain bool, neither atomic nor locked, so it has to be read on the thread that sets it.
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value);
  bool ChangedDynamic() const { return FChangedDynamic; }
  void SetChangedDynamic(bool Value);
  std::function<void(QObject* Sender)> OnChanged;
  void IdleAction(uint32_t IdleTime);
  bool FrameMouseWheel(QWheelEvent* Event);

  QScrollArea* ScrollBox_Contents = nullptr;
  QWidget* Panel_Elements = nullptr;
  QSpinBox* SpinEdit_NumberOfHeads = nullptr;
  QSpinBox* SpinEdit_NumberOfLines = nullptr;
  QComboBox* ComboBox_PresetMode = nullptr;
  QComboBox* ComboBox_AR_Screen_Presets = nullptr;
  QComboBox* ComboBox_AR_Head_Presets = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_AR_Screen = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_AR_Head = nullptr;
  QCheckBox* CheckBox_AR_Screen_From_Project = nullptr;
  QCheckBox* CheckBox_AR_Head_From_Project = nullptr;
  QCheckBox* CheckBox_ExpandView = nullptr;
  QCheckBox* CheckBox_ExpandViewFromProject = nullptr;
  QCheckBox* CheckBox_PresetSoftedged = nullptr;
  QWidget* Panel_Softedge = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_SoftedgeOverlappingFactorX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_SoftedgeOverlappingFactorY = nullptr;
  QCheckBox* CheckBox_Autocalc_Softedge_Overlapping = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_SoftedgeCorrectionFactor = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_SoftedgeCorrectionFactorY = nullptr;
  QSpinBox* SpinEdit_Softedge_CenterBrightness = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_OverlappingFactorX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_OverlappingFactorY = nullptr;
  QCheckBox* CheckBox_Autocalc_Overlapping = nullptr;
  QCheckBox* CheckBox_FitAspectratio = nullptr;
  QPlainTextEdit* Memo_PresetDescription = nullptr;
  QCheckBox* CheckBox_Enable_UserViewportZoomCorrectionFactor = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_UserZoomFactorX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_UserZoomFactorY = nullptr;
  QCheckBox* CheckBox_UserZoomYsameAsX = nullptr;
  QCheckBox* CheckBox_Enable_UserPerHeadZoomCorrectionFactor = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_UserPerHeadZoomCorrectionFactorX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_UserPerHeadZoomCorrectionFactorY = nullptr;
  QCheckBox* CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX = nullptr;
  QCheckBox* CheckBox_Enable_UserViewportPositionOffset = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_UserViewportPositionOffsetX = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_UserViewportPositionOffsetY = nullptr;
  QCheckBox* CheckBox_Enable_UserCameraViewingAngle = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_UserCameraViewingAngle = nullptr;
  QCheckBox* CheckBox_Enable_UserWorldScaling = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_UserWorldScaling = nullptr;

 private:
  void Refresh();
  void UpdateEnabledState(TQMT_MultiAdapterPresentationConfiguration_Preset* P);
  // Gives a raw pointer the frame does not own; fetch it anew rather than storing it, since the
  // owner may redirect its variable.
  TQMT_MultiAdapterPresentationConfiguration_Preset* Preset() const;
  // Handlers return at once during any instance's refresh or without a preset.
  bool Active() const;
  TMouseUpDownEdit* NumberEdit(QWidget* Parent);
  // Stores the edit's number into Value; false for text that is no number yet ("-").
  static bool ReadNumber(TMouseUpDownEdit* Edit, float& Value);
  void ApplyScreenRatio();
  void ZoomPairEdited(QObject* Sender, bool PerHead);
  void ZoomLinearClicked(bool PerHead);

  // Two levels of pointer give two empty cases: a null address (nothing assigned yet) and an
  // address whose preset pointer is null. The frame keeps the address, so the owner's variable has
  // to stay alive for as long as it is assigned here.
  TQMT_MultiAdapterPresentationConfiguration_Preset** FAssigned = nullptr;
  bool FChanged = false;
  bool FChangedDynamic = false;
};
