#pragma once
// One value of a multi-value fade command inside the fade-values editor: the value with its
// incoming and outgoing tangent, its "all selected" box and a graph of the value over the time
// range of the editor's bar, across the previous, the edited and the following commands. The
// form wires the three value edits; the frame itself only draws and zooms or pans the graph.
//
// Main thread only. Positions are int64_t counts of 100 ns.

#include <QFrame>
#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>
#include <limits>

class QCheckBox;
class QGroupBox;
class QPainter;
class TCustomSubTrackFadeValuesCommand;
class TMouseUpDownEdit;
class TQMTSpeedButton;
class TQMT_TransparentPanel;
class TScrollZoomBar;
class TSimulationPaintBox;

// The value edits' number format: 7 decimals after "00" (1.5 -> "001.5000000"), a negative
// number after "-0" with its minus turned into a "0" (-0.25 -> "-000.2500000").
QString ValueEditText(float Value);
// 7 decimals with '.', as the undo texts and hints write numbers.
QString ValueText7(float Value);

class TFrame_CustomSubtrackValueEdit : public QFrame {
  Q_OBJECT
 public:
  static constexpr int32_t MaxGraphValues = 301;
  static constexpr double NotFitted = std::numeric_limits<double>::lowest();

  // Bar: the time range shown (the form's bar, not owned).
  TFrame_CustomSubtrackValueEdit(QWidget* AOwner, TScrollZoomBar* Bar);

  void SetAssigned_Command(TCustomSubTrackFadeValuesCommand* ACommand) { FAssigned_Command = ACommand; }
  void SetAssigned_ValueIndex(int32_t Index);
  TCustomSubTrackFadeValuesCommand* Assigned_Command() const { return FAssigned_Command; }
  int32_t Assigned_ValueIndex() const { return FAssigned_ValueIndex; }

  // The graph into any surface of Width x Height (the paint box, or an image in tests).
  void PaintSimulation(QPainter& P, int Width, int Height);
  void RepaintGraph();
  // Ctrl: zooms the bar's time range, else the vertical scale; Delta in wheel units.
  void ZoomBy(int Delta, bool Ctrl);
  // A drag of the graph from one point to the next.
  void DragBy(const QPoint& From, const QPoint& To);
  // Resets the vertical view and hands the double click on to the bar's handler.
  void GraphDblClick();

  QGroupBox* GroupBox_Values = nullptr;
  QCheckBox* CheckBox_Selected_Value = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Value = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_ValueTangentPrev = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_ValueTangentNext = nullptr;
  TQMTSpeedButton* QMTSpeedButton_TangentAuto_Prev = nullptr;
  TQMTSpeedButton* QMTSpeedButton_TangentAuto_Next = nullptr;
  QGroupBox* GroupBox_DescriptionAndSimulation = nullptr;
  QWidget* Panel_Simulation = nullptr;
  TQMT_TransparentPanel* QMT_TransparentPanel_SimulationGraphic = nullptr;
  TSimulationPaintBox* PaintBox_Simulation = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Viewer_YPosition = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Viewer_YScale = nullptr;

  double Y_User_Pos = 0.0;
  double Y_UserScale = 1.0;
  double Y_PixelScale = NotFitted;
  double Value_Delta = 1.0;
  double Value_DeltaToCenter = 0.0;

 private:
  void ViewerEditChanged(TMouseUpDownEdit* Edit, double& Field);

  TCustomSubTrackFadeValuesCommand* FAssigned_Command = nullptr;
  int32_t FAssigned_ValueIndex = -1;
  TScrollZoomBar* FBar = nullptr;
  std::array<float, MaxGraphValues> Value_Def{};
  std::array<float, MaxGraphValues> Value_Now{};
  std::array<float, MaxGraphValues> Value_AtStart{};
  std::array<float, MaxGraphValues> Value_AtEnd{};
};
