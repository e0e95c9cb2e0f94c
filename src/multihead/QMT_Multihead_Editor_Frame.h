#pragma once
// TFrame_MultiheadEditor: the embeddable editor of a preset manager's multi-head presets: pick,
// save, save as, delete, and the "Settings", "Heads" and "3D-Stereo / VR" pages. With the
// renderer's own manager the current preset is edited in place; any other manager gets a private
// copy. Hosts call IdleAction from their idle step; with publishing on it carries edits into the
// manager's current preset. UI thread only.

#include <QFrame>

#include <atomic>
#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QWheelEvent;
class TFrame_Multihead_HeadList_Editor;
class TFrame_Multihead_MainConfigurator_Editor;
class TMouseUpDownEdit;
class TQMT_MultiAdapterPresentationConfiguration_Preset;
class TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;

class TFrame_MultiheadEditor : public QFrame {
 public:
  explicit TFrame_MultiheadEditor(QWidget* AOwner = nullptr);
  ~TFrame_MultiheadEditor() override;

  TQMT_MultiAdapterPresentationConfiguration_Preset* EditorMultiAdapterPresentationConfiguration_Preset() const {
    return FEditorMultiAdapterPresentationConfiguration_Preset;
  }
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* AssignedAdapterConfigurator() const { return FAssignedAdapterConfigurator; }
  void SetAssignedAdapterConfigurator(TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* Value);
  bool UpdateToCurrentPresetOfAssignedConfigurator() const { return FUpdateToCurrentPresetOfAssignedConfigurator; }
  void SetUpdateToCurrentPresetOfAssignedConfigurator(bool Value) { FUpdateToCurrentPresetOfAssignedConfigurator = Value; }
  bool IsOwnPreset() const { return FIsOwnPreset; }

  void IdleAction(uint32_t IdleTime);
  void UpdateEditorConfiguration(bool UpdateFromAssignedAdapterConfigurator);
  void UpdateMultiAdapterList(bool AdjustItemIndexToCurrentPreset);
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }
  bool ChangedDynamic() const { return FChangedDynamic; }
  void SetChangedDynamic(bool Value) { FChangedDynamic = Value; }
  // Saves the chosen name's preset into the presets folder; Chosen is the dialog's path.
  void SaveAs(const QString& Chosen);

  QGroupBox* GroupBox_MultiheadPresets = nullptr;
  QComboBox* ComboBox_Multihead_PresetSelector = nullptr;
  QPushButton* Button_MultiheadPreset_Save = nullptr;
  QPushButton* Button_MultiheadPreset_Delete = nullptr;
  QPushButton* Button_MultiheadPreset_SaveAs = nullptr;
  QTabWidget* PageControl_PresetConfiguration = nullptr;
  QWidget* TabSheet_Multihead_PresetSettings = nullptr;
  QWidget* TabSheet_Multihead_HeadConfig = nullptr;
  QWidget* TabSheet_3D_Stereo = nullptr;
  TFrame_Multihead_MainConfigurator_Editor* Frame_Multihead_MainConfigurator_Editor1 = nullptr;
  TFrame_Multihead_HeadList_Editor* Frame_Multihead_HeadList_Editor1 = nullptr;
  QCheckBox* CheckBox_Stereo3D_Enabled = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Stereo3D_Separation_Percent_NV = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Stereo3D_Convergence_NV = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Stereo3D_Eye_Separation_NV = nullptr;
  QCheckBox* CheckBox_Stereo3D_Use3DVisionEyeSettings = nullptr;
  QCheckBox* CheckBox_Stereo3D_NV_3DVision_Directmode_Enabled = nullptr;
  QPushButton* Button_Stereo3D_nV3DVision_Update = nullptr;
  QPushButton* Button_Stereo3D_nV3DVision_Default = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Stereo3D_Separation_Percent = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Stereo3D_Convergence = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Stereo3D_Eye_Separation = nullptr;
  QPushButton* Button_Stereo3D_lumaVISO_Default = nullptr;
  QCheckBox* CheckBox_VR = nullptr;
  QCheckBox* CheckBox_VR_Use_HMD_ProjectionMatrix = nullptr;
  QPushButton* Button_Default_VR_Main = nullptr;
  QComboBox* ComboBox_VR_API = nullptr;

  // A wheel turn for the page shown (windows hosting the editor pass theirs); true when handled.
  bool FrameMouseWheel(QWheelEvent* Event);

 protected:
  void wheelEvent(QWheelEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  void ActivateEditorPreset();
  void ComboBox_Multihead_PresetSelectorSelect(QObject* Sender);
  void SelectPresetName(const QString& Name);
  void UpdateStereoControls(bool EyeSettings, bool DriverSettings);
  void Publish();
  void MarkStereo();
  bool StereoChanged() const;
  void ClearStereoChanged();
  TQMT_MultiAdapterPresentationConfiguration_Preset* RenderedPreset() const;
  bool IsRendererManager(TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* M) const;

  bool FIsOwnPreset = false;
  TQMT_MultiAdapterPresentationConfiguration_Preset* FEditorMultiAdapterPresentationConfiguration_Preset = nullptr;
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* FAssignedAdapterConfigurator = nullptr;
  bool FUpdateToCurrentPresetOfAssignedConfigurator = false;
  bool FPresetEdited = false;
  bool FSelectName_Rekursion = false;
  std::atomic<int32_t> FIsUpdatingControls{0};
  bool FChanged = false;
  bool FChangedDynamic = false;
  int32_t FLastChangeTAG_FromPreset = 0;
};
