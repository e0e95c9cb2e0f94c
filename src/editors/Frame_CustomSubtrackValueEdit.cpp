/*
 * Builds the editing controls for one value of a fade command and draws that value's course over
 * time as a graph. The scroll bar passed in supplies the visible time span, while the vertical
 * offset and scale live in the frame. Mouse input on the graph and typing in the two viewer fields
 * change this state and then request a repaint. Painting evaluates the command list afresh, so the
 * curve also shows the values before and after the assigned command. A command, its parent list, a
 * valid value index and the bar must all be present before a curve appears.
 */
#include "editors/Frame_CustomSubtrackValueEdit.h"

#include "core/Globale_Definitionen_Text.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "ui/QMT_Components.h"
#include "ui/ScrollZoomBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

QString ValueText7(float Value) { return FloatToStrFixed(Value, true, 7, false); }

QString ValueEditText(float Value) { return FloatToStrFixed(Value, false, 7, false); }

// The graph's surface: paints through the frame and passes wheel, drag and double click on.
class TSimulationPaintBox : public QWidget {
 public:
  TSimulationPaintBox(QWidget* Parent, TFrame_CustomSubtrackValueEdit* Frame) : QWidget(Parent), FFrame(Frame) {
    setObjectName(QStringLiteral("PaintBox_Simulation"));
    setMinimumHeight(40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    FFrame->PaintSimulation(p, width(), height());
  }
  void wheelEvent(QWheelEvent* E) override {
    // With Ctrl held the wheel changes the visible time span, otherwise the vertical scale.
    FFrame->ZoomBy(E->angleDelta().y(), E->modifiers().testFlag(Qt::ControlModifier));
    // An accepted wheel event does not travel on to the parent widget, so zooming does not also
    // scroll a surrounding area.
    E->accept();
  }
  void mousePressEvent(QMouseEvent* E) override {
    if (E->button() == Qt::LeftButton) FLast = E->position().toPoint();
  }
  void mouseMoveEvent(QMouseEvent* E) override {
    if (!E->buttons().testFlag(Qt::LeftButton)) return;
    const QPoint now = E->position().toPoint();
    FFrame->DragBy(FLast, now);
    // DragBy expects the movement since the previous event, not since the press, so the reference
    // point advances each time.
    FLast = now;
  }
  void mouseDoubleClickEvent(QMouseEvent*) override { FFrame->GraphDblClick(); }

 private:
  TFrame_CustomSubtrackValueEdit* FFrame;
  QPoint FLast;
};

namespace {
TMouseUpDownEdit* NewValueEdit(QWidget* Parent, const char* Name) {
  auto* e = new TMouseUpDownEdit(Parent);
  e->setObjectName(QString::fromLatin1(Name));
  e->setText(QStringLiteral("-000.1234567"));
  return e;
}
}  // namespace

// The child widgets are parented inside this frame and Qt deletes them with it. The bar is only
// borrowed: its uses here check for null, and without it no curve is drawn.
TFrame_CustomSubtrackValueEdit::TFrame_CustomSubtrackValueEdit(QWidget* AOwner, TScrollZoomBar* Bar)
    : QFrame(AOwner), FBar(Bar) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  GroupBox_Values = new QGroupBox(QStringLiteral("Value"), this);
  GroupBox_Values->setObjectName(QStringLiteral("GroupBox_Values"));
  auto* values = new QVBoxLayout(GroupBox_Values);
  CheckBox_Selected_Value = new QCheckBox(GroupBox_Values);
  CheckBox_Selected_Value->setObjectName(QStringLiteral("CheckBox_Selected_Value"));
  CheckBox_Selected_Value->setToolTip(QStringLiteral("Change this parameter for all selected commands"));
  MouseUpDownEdit_Value = NewValueEdit(GroupBox_Values, "MouseUpDownEdit_Value");
  MouseUpDownEdit_ValueTangentPrev = NewValueEdit(GroupBox_Values, "MouseUpDownEdit_ValueTangentPrev");
  MouseUpDownEdit_ValueTangentNext = NewValueEdit(GroupBox_Values, "MouseUpDownEdit_ValueTangentNext");
  QMTSpeedButton_TangentAuto_Prev = new TQMTSpeedButton(GroupBox_Values);
  QMTSpeedButton_TangentAuto_Prev->setObjectName(QStringLiteral("QMTSpeedButton_TangentAuto_Prev"));
  QMTSpeedButton_TangentAuto_Prev->setText(QStringLiteral("Tangent start"));
  QMTSpeedButton_TangentAuto_Next = new TQMTSpeedButton(GroupBox_Values);
  QMTSpeedButton_TangentAuto_Next->setObjectName(QStringLiteral("QMTSpeedButton_TangentAuto_Next"));
  QMTSpeedButton_TangentAuto_Next->setText(QStringLiteral("Tangent end"));
  auto* top = new QHBoxLayout();
  top->addWidget(CheckBox_Selected_Value);
  top->addWidget(MouseUpDownEdit_Value);
  values->addLayout(top);
  auto* tangents = new QHBoxLayout();
  tangents->addWidget(QMTSpeedButton_TangentAuto_Prev);
  tangents->addWidget(MouseUpDownEdit_ValueTangentPrev);
  tangents->addWidget(QMTSpeedButton_TangentAuto_Next);
  tangents->addWidget(MouseUpDownEdit_ValueTangentNext);
  values->addLayout(tangents);
  row->addWidget(GroupBox_Values);

  GroupBox_DescriptionAndSimulation = new QGroupBox(QStringLiteral("Viewer"), this);
  GroupBox_DescriptionAndSimulation->setObjectName(QStringLiteral("GroupBox_DescriptionAndSimulation"));
  auto* viewer = new QHBoxLayout(GroupBox_DescriptionAndSimulation);
  Panel_Simulation = new QWidget(GroupBox_DescriptionAndSimulation);
  Panel_Simulation->setObjectName(QStringLiteral("Panel_Simulation"));
  auto* sim = new QVBoxLayout(Panel_Simulation);
  sim->setContentsMargins(0, 0, 0, 0);
  QMT_TransparentPanel_SimulationGraphic = new TQMT_TransparentPanel(Panel_Simulation);
  QMT_TransparentPanel_SimulationGraphic->setObjectName(QStringLiteral("QMT_TransparentPanel_SimulationGraphic"));
  auto* graphic = new QVBoxLayout(QMT_TransparentPanel_SimulationGraphic);
  graphic->setContentsMargins(0, 0, 0, 0);
  PaintBox_Simulation = new TSimulationPaintBox(QMT_TransparentPanel_SimulationGraphic, this);
  graphic->addWidget(PaintBox_Simulation);
  sim->addWidget(QMT_TransparentPanel_SimulationGraphic);
  viewer->addWidget(Panel_Simulation, 1);
  auto* right = new QWidget(GroupBox_DescriptionAndSimulation);
  right->setObjectName(QStringLiteral("Panel_Value_Right"));
  auto* rightLayout = new QVBoxLayout(right);
  auto* yp = new QLabel(QStringLiteral("yP"), right);
  yp->setObjectName(QStringLiteral("Label1"));
  MouseUpDownEdit_Viewer_YPosition = NewValueEdit(right, "MouseUpDownEdit_Viewer_YPosition");
  auto* ys = new QLabel(QStringLiteral("yS"), right);
  ys->setObjectName(QStringLiteral("Label2"));
  MouseUpDownEdit_Viewer_YScale = NewValueEdit(right, "MouseUpDownEdit_Viewer_YScale");
  rightLayout->addWidget(yp);
  rightLayout->addWidget(MouseUpDownEdit_Viewer_YPosition);
  rightLayout->addWidget(ys);
  rightLayout->addWidget(MouseUpDownEdit_Viewer_YScale);
  viewer->addWidget(right);
  // The stretch factor hands spare width to the viewer, so the value fields keep their size when
  // the frame grows.
  row->addWidget(GroupBox_DescriptionAndSimulation, 1);
  setMinimumHeight(110);

  // The handlers are attached after the fields have received their starting text, so that text
  // cannot reach the offset or the scale.
  MouseUpDownEdit_Viewer_YPosition->OnChange = [this](QObject*) {
    ViewerEditChanged(MouseUpDownEdit_Viewer_YPosition, Y_User_Pos);
  };
  MouseUpDownEdit_Viewer_YScale->OnChange = [this](QObject*) {
    ViewerEditChanged(MouseUpDownEdit_Viewer_YScale, Y_UserScale);
  };
  MouseUpDownEdit_Viewer_YPosition->OnDblClick = [this](QObject*) {
    Y_User_Pos = 0.0;
    RepaintGraph();
  };
  MouseUpDownEdit_Viewer_YScale->OnDblClick = [this](QObject*) {
    Y_UserScale = 1.0;
    // Dropping the fit as well makes the next paint measure the scale again from the command's
    // present start and end values.
    Y_PixelScale = NotFitted;
    RepaintGraph();
  };
}

void TFrame_CustomSubtrackValueEdit::ViewerEditChanged(TMouseUpDownEdit* Edit, double& Field) {
  // The paint writes these edits too: only the user's typing counts.
  if (!Edit->hasFocus()) return;
  bool ok = false;
  const double v = Edit->text().trimmed().toDouble(&ok);
  if (ok && std::isfinite(v)) Field = v;
  RepaintGraph();
}

// The default is read from the command assigned at this moment, so the command has to be set
// before the index. An index beyond the command's values gets 0, and a negative one leaves the
// graph without a curve.
void TFrame_CustomSubtrackValueEdit::SetAssigned_ValueIndex(int32_t Index) {
  FAssigned_ValueIndex = Index;
  if (Index < 0 || Index >= MaxGraphValues - 1) return;
  Value_Def[Index] =
      FAssigned_Command != nullptr && Index < FAssigned_Command->Num_Values() ? FAssigned_Command->DefaultValue(Index) : 0.0f;
}

void TFrame_CustomSubtrackValueEdit::RepaintGraph() {
  // update() only queues a paint, so several changes in a row can end in a single redraw.
  if (PaintBox_Simulation != nullptr) PaintBox_Simulation->update();
}

void TFrame_CustomSubtrackValueEdit::PaintSimulation(QPainter& P, int Width, int Height) {
  // Both fields are refreshed before the early returns, so they stay current even when there is no
  // command to draw. Narrowing to float affects only the text; the members keep double precision.
  MouseUpDownEdit_Viewer_YScale->SetText(ValueEditText(float(Y_UserScale)));
  MouseUpDownEdit_Viewer_YPosition->SetText(ValueEditText(float(Y_User_Pos)));
  TCustomSubTrackFadeValuesCommand* c = FAssigned_Command;
  if (c == nullptr || FBar == nullptr || FAssigned_ValueIndex < 0 || Height <= 2 || Width <= 0) return;
  const int32_t n = c->Num_Values();
  const int32_t k = FAssigned_ValueIndex;
  // The value arrays hold MaxGraphValues entries and the evaluation is told to handle n of them,
  // so a larger n must not get past here.
  if (n < 0 || n > MaxGraphValues || k >= n) return;
  TCommandList* list = c->GetParentCommandList();
  if (list == nullptr) return;
  const int32_t channel = c->ClassType()->UsesChannels() ? c->ChannelNr() : -1;
  // One unit before the command begins, which gives the value the command starts from. The end is
  // never allowed to lie before it.
  const int64_t tStart = c->StartZeit() - 1;
  const int64_t tEnd = std::max(tStart, c->GetMaxPosition());
  auto valuesAt = [&](int64_t T, std::array<float, MaxGraphValues>& Out) {
    Out = Value_Def;
    CalcSubTrackFadeValueAt(list, T, Out.data(), Value_Def.data(), n, 0, nullptr, nullptr, nullptr, channel);
  };
  valuesAt(tStart, Value_AtStart);
  valuesAt(tEnd, Value_AtEnd);

  Value_Delta = double(Value_AtEnd[k]) - double(Value_AtStart[k]);
  // The centre must be taken before the next line widens a small difference. With start and end
  // both 3 it stays at 3, while the difference becomes 1 to keep the division below finite.
  Value_DeltaToCenter = double(Value_AtStart[k]) + Value_Delta / 2.0;
  if (std::fabs(Value_Delta) < 1.0) Value_Delta = Value_Delta < 0.0 ? -1.0 : 1.0;

  const double yc = Height / 2.0;
  const double y0 = yc + Y_User_Pos * Y_UserScale;
  // The fit only zooms out: a later, smaller change keeps the scale until a reset.
  const double s = -std::fabs(Height * 0.8 / Value_Delta);
  if (s > Y_PixelScale) Y_PixelScale = s;
  auto yOf = [&](float V) { return y0 + (double(V) - Value_DeltaToCenter) * Y_PixelScale * Y_UserScale; };

  const int64_t from = FBar->Position();
  const int64_t to = from + FBar->Bereich();
  // Time per pixel column, in whole units. A span of 10000 over 400 pixels gives 25; a span of 300
  // would give 0, and the minimum of 1 keeps time advancing.
  const int64_t step = std::max<int64_t>(1, (to - from) / Width);
  int64_t t = from - step;

  P.setRenderHint(QPainter::Antialiasing, true);
  QPen grey(QApplication::palette().color(QPalette::Button));
  grey.setWidthF(0.9);
  QPen teal(QColor(0x00, 0x80, 0x80));
  teal.setWidthF(0.9);
  QPen red{QColor(Qt::red)};
  red.setWidthF(0.9);
  P.setPen(grey);
  P.drawLine(QPointF(0, yOf(Value_AtStart[k])), QPointF(Width, yOf(Value_AtStart[k])));
  P.drawLine(QPointF(0, yOf(Value_AtEnd[k])), QPointF(Width, yOf(Value_AtEnd[k])));

  bool inside = false, after = false;
  QPointF a, b(-1, y0);
  auto mark = [&](int X) {
    // An edge passed at column -1 or 0 lies at or left of the border, so it changes the state
    // without drawing a line.
    if (X <= 0) return;
    P.setPen(grey);
    P.drawLine(QPointF(X, 0), QPointF(X, Height));
  };
  // Column -1 lies one step before the visible span. If the command is already over there, columns
  // -1 and 0 use up the start and end states, and the first segment drawn, from 0 to 1, shows the
  // correct values.
  for (int x = -1; x < Width; ++x) {
    a = b;
    const QPen* pen = &teal;
    if (t < tEnd && t < tStart) {
      valuesAt(t, Value_Now);
    } else if (t < tEnd) {
      if (!inside) {
        inside = true;
        mark(x);
        Value_Now = Value_AtStart;
      } else {
        valuesAt(t, Value_Now);
      }
      // Red marks the command's own stretch, teal the time around it.
      pen = &red;
    } else if (!inside) {
      inside = true;
      mark(x);
      pen = &red;
      Value_Now = Value_AtStart;
    } else if (!after) {
      after = true;
      mark(x);
      pen = &red;
      Value_Now = Value_AtEnd;
    } else {
      valuesAt(t, Value_Now);
    }
    b = QPointF(x, yOf(Value_Now[k]));
    if (x > 0) {
      // Set for each segment because mark() leaves the grey pen active.
      P.setPen(*pen);
      P.drawLine(a, b);
    }
    t += step;
  }
}

void TFrame_CustomSubtrackValueEdit::ZoomBy(int Delta, bool Ctrl) {
  // A wheel step of 120 gives a factor of 1.12, and -120 gives 0.88.
  const double f = 1.0 + Delta * 0.001;
  if (Ctrl) {
    if (FBar != nullptr) FBar->SetBereich(std::llround(double(FBar->Bereich()) * f));
  } else {
    Y_UserScale *= f;
    // The lower limit stops repeated zooming out from shrinking the scale to zero, by which DragBy
    // divides. The sign is kept.
    if (std::fabs(Y_UserScale) < 0.00001) Y_UserScale = Y_UserScale > 0.0 ? 0.00001 : -0.00001;
  }
  RepaintGraph();
}

void TFrame_CustomSubtrackValueEdit::DragBy(const QPoint& From, const QPoint& To) {
  // Dragging right moves the span to an earlier time, so the curve follows the pointer.
  if (FBar != nullptr && To.x() != From.x()) FBar->SetPosition(FBar->Position() + FBar->PixelToValue_Bereich(From.x() - To.x()));
  // Painting multiplies the offset by the user scale, so it is divided out here. At scale 2, a
  // drag of 10 pixels adds 5 and still moves the curve by 10.
  if (To.y() != From.y()) Y_User_Pos += double(To.y() - From.y()) / Y_UserScale;
  RepaintGraph();
}

void TFrame_CustomSubtrackValueEdit::GraphDblClick() {
  Y_User_Pos = 0.0;
  Y_UserScale = 1.0;
  Y_PixelScale = NotFitted;
  // The bar's own double-click handler, if one is set, runs as well, so the time axis can respond
  // to the same gesture.
  if (FBar != nullptr && FBar->OnDblClick) FBar->OnDblClick(this);
  RepaintGraph();
}
