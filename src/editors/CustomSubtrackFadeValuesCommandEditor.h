#pragma once
// The editor of every multi-value fade command without an editor of its own (colour, alpha,
// position, scale, rotation and shader fades and the like), and of the scene fade parameters:
// one value frame with its graph per value, the interpolation, channel, factor and curve of
// the command, and a colour swatch for colour fades. Typed values live in the form's arrays
// until the next transfer pass writes them to the command(s).
//
// Main thread only. Positions are int64_t counts of 100 ns.

#include "editors/CustomSubTrack_CommandEditor.h"

#include <QString>

#include <vector>

class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QLineEdit;
class TFrame_CustomSubtrackValueEdit;
class TMouseUpDownEdit;
class TQMTPanel;
class TQMTSpeedButton;
class TQMT_TransparentPanel;
class TScrollZoomBar;
class TCustomSubTrackFadeValuesCommand;

// 255 x the text as a float, rounded half to even, within 0..255; 0 for no number.
int32_t ColorChannelFromText(const QString& Text);

class TForm_CustomSubtrackFadeValuesCommandEditor : public TForm_CustomSubTrackCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_CustomSubtrackFadeValuesCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;

  // Rebuilds the frames and the arrays for ACommand (LoadFromCommand's part on the form).
  void LoadValues(TCustomSubTrackFadeValuesCommand* ACommand);
  // The bar's time range for the edited command (the first opening shows it with margins,
  // later ones only widen the view).
  void FitTimeRange();
  void ForceUpdateSimulations();
  void UpdateColorPanel();
  void LayoutFrames();
  // The frame of value Index (nullptr when there is none).
  TFrame_CustomSubtrackValueEdit* FrameOf(int32_t Index) const;

  QWidget* TabSheet_SubtrackCommandParameters = nullptr;
  QWidget* Panel_Ebene3 = nullptr;
  QGroupBox* GroupBox_InterpolationType = nullptr;
  QComboBox* ComboBox_Interpolation_Type = nullptr;
  QCheckBox* CheckBox_Selected_Interpolation = nullptr;
  QGroupBox* GroupBox_Channel = nullptr;
  QSpinBox* SpinEdit_ChannelNr = nullptr;
  QCheckBox* CheckBox_Selected_ControlState_Channel = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QPushButton* Button_DefaultValue_Interpolation = nullptr;
  QCheckBox* CheckBox_Selected_Interpolationfactor = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_InterpolationFactor = nullptr;
  QGroupBox* GroupBox_Curve = nullptr;
  QLineEdit* Edit_Curve = nullptr;
  QPushButton* Button_BrowseCurve = nullptr;
  QCheckBox* CheckBox_Selected_CurveName = nullptr;
  QWidget* Panel_SimulationControls = nullptr;
  QPushButton* SpeedButton_ValueSimulation_StartPos = nullptr;
  QPushButton* SpeedButton_ValueSimulation_EndPos = nullptr;
  TScrollZoomBar* ScrollZoomBar_Simulation_Scale_X = nullptr;
  QWidget* QMT_TransparentPanel_Content_Values = nullptr;
  TQMTPanel* QMTPanel_Color = nullptr;

  std::vector<TFrame_CustomSubtrackValueEdit*> Frame_Value;
  std::vector<float> DefaultValue, MinValue, MaxValue;
  std::vector<float> Value, TangentPrev, TangentNext;
  float InterpolationFactor = 1.0f;
  QString CurveName;

  // Handlers (public for the frames and the tests).
  void MouseUpDownEdit_ValueChange(QObject* Sender);
  void Button_ValueDefaultClick(QObject* Sender);
  void Edit_CurveExit();
  void Panel_ColorClick();
  void ScrollZoomBar_DblClick();
  void StartPosClick();
  void EndPosClick();

 private:
  TCustomSubTrackFadeValuesCommand* FadeCommand() const;
  int64_t ProjectLength() const;
  void SetCurveName(const QString& Name);
  int32_t IndexOfFrame(QObject* Sender) const;
};

class TCustomSubtrackFadeValuesCommandEditor : public TCustomSubTrackCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  TForm_CustomSubtrackFadeValuesCommandEditor* Form() const {
    return static_cast<TForm_CustomSubtrackFadeValuesCommandEditor*>(EditorForm);
  }
};

// The scene fade parameters: the same editor under its own caption.
class TForm_LumaVISOSceneFadeParametersCommandEditor : public TForm_CustomSubtrackFadeValuesCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_LumaVISOSceneFadeParametersCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;
};

class TLumaVISOSceneFadeParametersCommandEditor : public TCustomSubtrackFadeValuesCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
};
