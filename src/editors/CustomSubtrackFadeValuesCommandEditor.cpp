/*
 * Edits commands that fade a set of numeric values, with one frame of edits and a graph for each
 * value. LoadValues copies the command into the form's arrays, Alles_Anzeigen writes the arrays
 * into the edits, the change handlers write typed numbers back into the arrays, and SaveToCommand
 * transfers what differs from the command. Apart from that transfer, the handlers leave the
 * command itself alone. The number at the end of a frame's object name ties its edits to their
 * array slot. One time bar serves the graphs of all frames, and a change of its range or view
 * repaints them.
 */
#include "editors/CustomSubtrackFadeValuesCommandEditor.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "editors/Frame_CustomSubtrackValueEdit.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "ui/QMT_Components.h"
#include "ui/ScrollZoomBar.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Above 0 while code fills the controls; the change and click handlers that test it then return,
// so filled-in text is not taken for user input.
std::atomic<int32_t> gFilling{0};
std::atomic<int32_t> gSceneFilling{0};

// The value index follows this prefix in a frame's object name. FrameOf builds the name and
// IndexOfFrame takes it apart, so both depend on the same form.
const char* const kFrameName = "Frame_CustomSubtrackValueEdit";
// The position in this list is the interpolation number stored in the command: SaveToCommand
// writes the combo box index straight back. Reordering the names would change the meaning of
// existing commands.
const char* const kInterpolationNames[] = {"Linear", "Hermite [prev next]", "Hermite [prev]", "Hermite [next]",
                                           "Hermite [manual]"};

// Exact comparison without tolerance, so even the smallest typed change is transferred. NaN
// differs from everything, itself included.
bool Differs(float A, float B) { return !(A == B); }

// Leaves Value untouched on failure, so callers can preset a fallback. Text that parses as
// infinity or NaN is refused as well, which keeps such numbers out of the arrays.
bool ReadFloat(const QString& Text, float& Value) {
  bool ok = false;
  const float v = Text.trimmed().toFloat(&ok);
  if (!ok || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

// A margin around the command: a fifth of its duration, at least 100 ms.
int64_t Margin(const TCustomCommand* C) {
  // At 1000 ms the fifth gives 200 ms; at 300 ms it would give 60 ms, so the 100 ms floor applies.
  // The floor also gives a command of zero duration a range to draw in.
  return std::max<int64_t>(C->Dauer() / 5, TransportHook().MSToPosition(100));
}

// Parent must already have a layout, since it is used without a check. The caller gives the group
// its own inner layout.
QGroupBox* NewGroup(QWidget* Parent, const char* Name, const QString& Caption) {
  auto* g = new QGroupBox(Caption, Parent);
  g->setObjectName(QString::fromLatin1(Name));
  Parent->layout()->addWidget(g);
  return g;
}
}  // namespace

// Maps 0..1 to 0..255. "0.5" gives 127.5 and becomes 128, "1.2" gives 306 and is cut to 255, and
// negative or unreadable text gives 0.
int32_t ColorChannelFromText(const QString& Text) {
  bool ok = false;
  const double v = Text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return 0;
  // nearbyint: halves to the even neighbour in the default rounding mode.
  return int32_t(std::clamp(std::nearbyint(v * 255.0), 0.0, 255.0));
}

TForm_CustomSubtrackFadeValuesCommandEditor::TForm_CustomSubtrackFadeValuesCommandEditor(QWidget* AOwner)
    : TForm_CustomSubTrackCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_CustomSubtrackFadeValuesCommandEditor"));
  setWindowTitle(QStringLiteral("Edit Subtrack fade command"));
  TabSheet_SubtrackCommandParameters = AddPage("TabSheet_SubtrackCommandParameters", QStringLiteral("No command"));
  QWidget* page = TabSheet_SubtrackCommandParameters;

  Panel_Ebene3 = new QWidget(page);
  Panel_Ebene3->setObjectName(QStringLiteral("Panel_Ebene3"));
  // Must exist before the NewGroup calls below, which add their group to the layout of this panel.
  new QHBoxLayout(Panel_Ebene3);
  page->layout()->addWidget(Panel_Ebene3);
  GroupBox_InterpolationType = NewGroup(Panel_Ebene3, "GroupBox_InterpolationType", QStringLiteral("Interpolation type"));
  auto* il = new QHBoxLayout(GroupBox_InterpolationType);
  ComboBox_Interpolation_Type = new QComboBox(GroupBox_InterpolationType);
  ComboBox_Interpolation_Type->setObjectName(QStringLiteral("ComboBox_Interpolation_Type"));
  CheckBox_Selected_Interpolation = NewAllSelectedBox(GroupBox_InterpolationType, "CheckBox_Selected_Interpolation");
  il->addWidget(ComboBox_Interpolation_Type);
  il->addWidget(CheckBox_Selected_Interpolation);
  GroupBox_Channel = NewGroup(Panel_Ebene3, "GroupBox_Channel", QStringLiteral("Channel"));
  auto* cl = new QHBoxLayout(GroupBox_Channel);
  SpinEdit_ChannelNr = new QSpinBox(GroupBox_Channel);
  SpinEdit_ChannelNr->setObjectName(QStringLiteral("SpinEdit_ChannelNr"));
  SpinEdit_ChannelNr->setRange(0, 9999);
  CheckBox_Selected_ControlState_Channel = NewAllSelectedBox(GroupBox_Channel, "CheckBox_Selected_ControlState_Channel");
  cl->addWidget(SpinEdit_ChannelNr);
  cl->addWidget(CheckBox_Selected_ControlState_Channel);
  GroupBox1 = NewGroup(Panel_Ebene3, "GroupBox1", QStringLiteral("Interpolation factor"));
  auto* fl = new QHBoxLayout(GroupBox1);
  Button_DefaultValue_Interpolation = new QPushButton(QStringLiteral("D"), GroupBox1);
  Button_DefaultValue_Interpolation->setObjectName(QStringLiteral("Button_DefaultValue_Interpolation"));
  Button_DefaultValue_Interpolation->setToolTip(QStringLiteral("Reset to default-value"));
  CheckBox_Selected_Interpolationfactor = NewAllSelectedBox(GroupBox1, "CheckBox_Selected_Interpolationfactor");
  MouseUpDownEdit_InterpolationFactor = new TMouseUpDownEdit(GroupBox1);
  MouseUpDownEdit_InterpolationFactor->setObjectName(QStringLiteral("MouseUpDownEdit_InterpolationFactor"));
  fl->addWidget(Button_DefaultValue_Interpolation);
  fl->addWidget(CheckBox_Selected_Interpolationfactor);
  fl->addWidget(MouseUpDownEdit_InterpolationFactor);

  GroupBox_Curve = NewGroup(page, "GroupBox_Curve", QStringLiteral("Curve"));
  auto* kl = new QHBoxLayout(GroupBox_Curve);
  Edit_Curve = new QLineEdit(GroupBox_Curve);
  Edit_Curve->setObjectName(QStringLiteral("Edit_Curve"));
  Edit_Curve->setToolTip(
      QStringLiteral("Change file by dragging from explorer. Show file in explorer by double-clicking here..."));
  Button_BrowseCurve = new QPushButton(QStringLiteral("browse"), GroupBox_Curve);
  Button_BrowseCurve->setObjectName(QStringLiteral("Button_BrowseCurve"));
  CheckBox_Selected_CurveName = NewAllSelectedBox(GroupBox_Curve, "CheckBox_Selected_CurveName");
  kl->addWidget(Edit_Curve, 1);
  kl->addWidget(Button_BrowseCurve);
  kl->addWidget(CheckBox_Selected_CurveName);

  Panel_SimulationControls = new QWidget(page);
  Panel_SimulationControls->setObjectName(QStringLiteral("Panel_SimulationControls"));
  auto* sl = new QHBoxLayout(Panel_SimulationControls);
  SpeedButton_ValueSimulation_StartPos = new QPushButton(Panel_SimulationControls);
  SpeedButton_ValueSimulation_StartPos->setObjectName(QStringLiteral("SpeedButton_ValueSimulation_StartPos"));
  SpeedButton_ValueSimulation_EndPos = new QPushButton(Panel_SimulationControls);
  SpeedButton_ValueSimulation_EndPos->setObjectName(QStringLiteral("SpeedButton_ValueSimulation_EndPos"));
  ScrollZoomBar_Simulation_Scale_X = new TScrollZoomBar(Panel_SimulationControls);
  ScrollZoomBar_Simulation_Scale_X->setObjectName(QStringLiteral("ScrollZoomBar_Simulation_Scale_X"));
  ScrollZoomBar_Simulation_Scale_X->setMinimumHeight(30);
  sl->addWidget(SpeedButton_ValueSimulation_StartPos);
  sl->addWidget(ScrollZoomBar_Simulation_Scale_X, 1);
  sl->addWidget(SpeedButton_ValueSimulation_EndPos);
  page->layout()->addWidget(Panel_SimulationControls);

  QMTPanel_Color = new TQMTPanel(page);
  QMTPanel_Color->setObjectName(QStringLiteral("QMTPanel_Color"));
  QMTPanel_Color->setToolTip(QStringLiteral("Color (Click to edit per color-dialog)..."));
  QMTPanel_Color->setMinimumHeight(24);
  page->layout()->addWidget(QMTPanel_Color);

  QMT_TransparentPanel_Content_Values = new QWidget(page);
  QMT_TransparentPanel_Content_Values->setObjectName(QStringLiteral("QMT_TransparentPanel_Content_Values"));
  auto* vl = new QVBoxLayout(QMT_TransparentPanel_Content_Values);
  vl->setContentsMargins(0, 0, 0, 0);
  vl->setSpacing(0);
  page->layout()->addWidget(QMT_TransparentPanel_Content_Values);

  TScrollZoomBar* bar = ScrollZoomBar_Simulation_Scale_X;
  // One handler for all four bar events: whether the limits, the position or the visible width
  // change, the time labels and graphs follow.
  auto changed = [this](QObject*) { ForceUpdateSimulations(); };
  bar->OnMinChanged = changed;
  bar->OnMaxChanged = changed;
  bar->OnPositionChanged = changed;
  bar->OnBereichChanged = changed;
  bar->OnDblClick = [this](QObject*) { ScrollZoomBar_DblClick(); };
  // Caps the requested end at the project length. While updates to the project are disabled the
  // answer is false and NewValue stays as it came.
  bar->OnPositionReachesMAX = [this](TScrollZoomBar*, int64_t, int64_t& NewValue) {
    if (FDisableUpdateToProject) return false;
    NewValue = std::min(NewValue, ProjectLength());
    return true;
  };
  // The counterpart at the left end: positions before 0 are raised to 0.
  bar->OnPositionReachesMIN = [this](TScrollZoomBar*, int64_t, int64_t& NewValue) {
    if (FDisableUpdateToProject) return false;
    NewValue = std::max<int64_t>(NewValue, 0);
    return true;
  };
  connect(SpeedButton_ValueSimulation_StartPos, &QPushButton::clicked, this, [this] { StartPosClick(); });
  connect(SpeedButton_ValueSimulation_EndPos, &QPushButton::clicked, this, [this] { EndPosClick(); });
  connect(Button_DefaultValue_Interpolation, &QPushButton::clicked, this,
          [this] { Button_ValueDefaultClick(Button_DefaultValue_Interpolation); });
  // Unreadable text counts as factor 1, the same value that the "D" button sets. The number goes
  // into the form and reaches the command with the next transfer.
  MouseUpDownEdit_InterpolationFactor->OnChange = [this](QObject*) {
    if (gFilling.load() > 0) return;
    float f = 1.0f;
    if (!ReadFloat(MouseUpDownEdit_InterpolationFactor->text(), f)) f = 1.0f;
    InterpolationFactor = f;
  };
  // editingFinished comes on Enter or loss of focus, so a half-typed path is not checked at each
  // key.
  connect(Edit_Curve, &QLineEdit::editingFinished, this, [this] { Edit_CurveExit(); });
  connect(Button_BrowseCurve, &QPushButton::clicked, this, [this] {
    if (gFilling.load() > 0) return;
    TQMTOpenDialog dialog(this);
    dialog.Filter = QStringLiteral("Curve files|*.crv");
    // The dialog is preset with the current curve. If it is cancelled, or the file fails the
    // check, the name stays as it is.
    dialog.FileName = CurveName;
    if (dialog.Execute() && FileNameEmptyOrExists(dialog.FileName)) SetCurveName(dialog.FileName);
  });
  QMTPanel_Color->OnClick = [this](QObject*) { Panel_ColorClick(); };
  UpdateDragDropRegistrationForAllComponents();
}

// Null without a command and also for a command of another class; the callers treat both as having
// no values.
TCustomSubTrackFadeValuesCommand* TForm_CustomSubtrackFadeValuesCommandEditor::FadeCommand() const {
  return dynamic_cast<TCustomSubTrackFadeValuesCommand*>(FCommand);
}

// The larger of the store's length and the command's own end, so the bar can reach a command that
// ends beyond the rest. Without a command it is 0.
int64_t TForm_CustomSubtrackFadeValuesCommandEditor::ProjectLength() const {
  TCommandListmanager* store = FCommand != nullptr ? FCommand->ParentCommandListManager() : nullptr;
  const int64_t length = store != nullptr ? store->MaxPositionInProjekt(true) : 0;
  return std::max<int64_t>(length, FCommand != nullptr ? FCommand->GetMaxPosition() : 0);
}

// Searches by name rather than by position and returns nullptr if no frame matches, so callers
// must check the result.
TFrame_CustomSubtrackValueEdit* TForm_CustomSubtrackFadeValuesCommandEditor::FrameOf(int32_t Index) const {
  const QString name = QString::fromLatin1(kFrameName) + QString::number(Index);
  for (TFrame_CustomSubtrackValueEdit* f : Frame_Value)
    if (f->objectName() == name) return f;
  return nullptr;
}

// Climbs from the sender through its parents, because the edits sit inside a frame. An edit within
// "Frame_CustomSubtrackValueEdit12" gives 12; a sender outside any frame, or a name without a
// number, gives -1.
int32_t TForm_CustomSubtrackFadeValuesCommandEditor::IndexOfFrame(QObject* Sender) const {
  for (QObject* o = Sender; o != nullptr; o = o->parent()) {
    if (auto* f = qobject_cast<TFrame_CustomSubtrackValueEdit*>(o)) {
      bool ok = false;
      const int32_t i = f->objectName().mid(int(qstrlen(kFrameName))).toInt(&ok);
      return ok ? i : -1;
    }
  }
  return -1;
}

// The first call sets range and view to the command plus margins. Later calls only widen them, so
// a zoom chosen by the user survives as long as the command fits. With a command at 1000..2000 and
// a margin of 200, S is 800, L is 1400 and M is 2200. A view of 900..1400 first becomes 800..1400,
// then 800..2200.
void TForm_CustomSubtrackFadeValuesCommandEditor::FitTimeRange() {
  TCustomCommand* c = FCommand;
  if (c == nullptr) return;
  TScrollZoomBar* bar = ScrollZoomBar_Simulation_Scale_X;
  // The number of position units in one second.
  bar->SampleRate = int32_t(TransportHook().MSToPosition(1000));
  const int64_t m = Margin(c);
  const int64_t S = c->GetMinPosition() - m;
  const int64_t L = c->Dauer() + 2 * m;
  const int64_t M = c->GetMaxPosition() + m;
  const bool first = bar->Tag == 0;
  // The limits are widened before the view is moved, since the bar holds its view within Min..Max.
  if (first || M > bar->Max()) bar->SetMax(M);
  if (first || S < bar->Min()) bar->SetMin(S);
  // The right edge is taken before the position moves, so pulling the left edge outwards keeps it
  // in place.
  const int64_t E = bar->Position() + bar->Bereich();
  if (first || S < bar->Position()) {
    bar->SetPosition(S);
    bar->SetBereich(E - S);
  }
  if (first || bar->Position() + bar->Bereich() < S + L) bar->SetBereich(S + L - bar->Position());
  // Marks the bar as set up; from here on the range is only extended by this method.
  bar->Tag = 1;
}

// Sets controls as well as arrays, so LoadFromCommand calls it under the fill guard. Without a
// fade command only the tab caption changes.
void TForm_CustomSubtrackFadeValuesCommandEditor::LoadValues(TCustomSubTrackFadeValuesCommand* C) {
  const int32_t tab = PageControl_Editor->indexOf(TabSheet_SubtrackCommandParameters);
  PageControl_Editor->setTabText(tab, C != nullptr ? C->ClassType()->CommandName() : QStringLiteral("No command"));
  if (C == nullptr) return;
  GroupBox_Channel->setVisible(C->ClassType()->UsesChannels());
  {
    // The blocker keeps valueChanged from being sent for a number that was loaded and not typed.
    const QSignalBlocker block(SpinEdit_ChannelNr);
    SpinEdit_ChannelNr->setValue(std::max(0, C->ChannelNr()));
  }
  // Filled once and then kept, because clear() would drop the current selection on every load.
  if (ComboBox_Interpolation_Type->count() != 5) {
    ComboBox_Interpolation_Type->clear();
    for (int32_t i = 0; i < 5; ++i)
      ComboBox_Interpolation_Type->addItem(QString::number(i) + QStringLiteral(": ") +
                                           QString::fromLatin1(kInterpolationNames[i]));
  }
  // A combo box in use keeps its selection, so a reload does not change it under the user's hand.
  if (!ComboBox_Interpolation_Type->hasFocus()) ComboBox_Interpolation_Type->setCurrentIndex(C->FInterpolation);
  InterpolationFactor = C->FInterpolationfactor;
  CurveName = C->FCurveName;
  FitTimeRange();

  const int32_t n = std::max(0, C->Used_Num_Values());
  const bool rebuild = int32_t(Frame_Value.size()) != n;
  const bool shown = QMT_TransparentPanel_Content_Values->isVisible();
  // Hidden while frames are deleted and created, so the intermediate layouts are not drawn.
  if (rebuild) QMT_TransparentPanel_Content_Values->setVisible(false);
  // Removed from the back, so the numbers in the remaining names stay 0..n-1 without gaps. Going
  // from 4 values to 3 deletes the frame numbered 3.
  while (int32_t(Frame_Value.size()) > n) {
    delete Frame_Value.back();
    Frame_Value.pop_back();
  }
  // All six arrays always get the same length. The handlers rely on this: they check an index
  // against Value alone and then use it on the others.
  for (std::vector<float>* a : {&DefaultValue, &MinValue, &MaxValue, &Value, &TangentPrev, &TangentNext})
    a->assign(size_t(n), 0.0f);
  // A light's fade parameters are named after the shader variables of its object's technique.
  TQMT_ShaderVarDescriptionsOfTechnique variables;
  bool parsed = false;
  // Compares the exact class name, so a derived class would not match. If no object is found or
  // its shader cannot be read, parsed stays false and the command's own value names are used.
  if (C->ClassType()->ClassName() == QLatin1String("TLumaVISODuzevFadeParametersCommand"))
    if (auto* v = dynamic_cast<TLumaVISOCustomFadeValuesCommand*>(C)) {
      TLumaVISOObjectLoadObjectCommand* object = nullptr;
      if (v->FindReferenceLoadObjectCommand(object, -1, false, false, 0, 0) && object != nullptr)
        parsed = ReadShaderTechniqueVariables(object->ShaderFile(), object->ShaderTechniqueToUse(), variables);
    }
  // Existing frames are reused and refilled; missing ones are created and connected once.
  for (int32_t i = 0; i < n; ++i) {
    if (i >= int32_t(Frame_Value.size())) {
      auto* f = new TFrame_CustomSubtrackValueEdit(QMT_TransparentPanel_Content_Values, ScrollZoomBar_Simulation_Scale_X);
      f->setObjectName(QString::fromLatin1(kFrameName) + QString::number(i));
      QMT_TransparentPanel_Content_Values->layout()->addWidget(f);
      // The three edits share their handlers, which tell them apart by object name.
      for (TMouseUpDownEdit* e : {f->MouseUpDownEdit_Value, f->MouseUpDownEdit_ValueTangentNext,
                                  f->MouseUpDownEdit_ValueTangentPrev}) {
        e->OnChange = [this](QObject* Sender) { MouseUpDownEdit_ValueChange(Sender); };
        e->OnDblClick = [this](QObject* Sender) { Button_ValueDefaultClick(Sender); };
      }
      Frame_Value.push_back(f);
    }
    TFrame_CustomSubtrackValueEdit* f = Frame_Value[size_t(i)];
    Value[size_t(i)] = C->GetValue(i);
    TangentPrev[size_t(i)] = C->GetValue_Tangent_Prev(i);
    TangentNext[size_t(i)] = C->GetValue_Tangent_Next(i);
    DefaultValue[size_t(i)] = C->DefaultValue(i);
    MinValue[size_t(i)] = C->MinValue(i);
    // Typed values may use the whole stored range (a 2-byte DMX value), not only the drag range.
    MaxValue[size_t(i)] = C->StoredValueMax(i);
    // Assigned on every load, as a reused frame still belongs to the previously loaded command.
    f->SetAssigned_Command(C);
    f->SetAssigned_ValueIndex(i);
    const QString name = C->Used_Value_Names(i);
    TQMT_ShaderVarDescr variable;
    // A name found among the shader variables brings its own title and description; otherwise the
    // value name and a plain "Simulation" are shown.
    if (parsed && FindShaderVariable(name, variables, variable)) {
      f->GroupBox_Values->setTitle(variable.Name);
      f->GroupBox_DescriptionAndSimulation->setTitle(variable.Description);
    } else {
      f->GroupBox_Values->setTitle(QStringLiteral("   ") + name);
      f->GroupBox_DescriptionAndSimulation->setTitle(QStringLiteral("Simulation"));
    }
    f->GroupBox_Values->setToolTip(name + QStringLiteral(" = ") + ValueText7(Value[size_t(i)]) + QStringLiteral(" (") +
                                   QStringLiteral("Default: ") + ValueText7(DefaultValue[size_t(i)]) +
                                   QStringLiteral(" [Min: ") + ValueText7(MinValue[size_t(i)]) +
                                   QStringLiteral("  Max: ") + ValueText7(MaxValue[size_t(i)]) + QStringLiteral("]") +
                                   QStringLiteral(")"));
    // Type 1 presses both automatic tangent buttons, 2 just the previous one, 3 just the next one;
    // 0 and 4 press neither.
    const int32_t interp = C->FInterpolation;
    f->QMTSpeedButton_TangentAuto_Prev->SetDown(interp == 1 || interp == 2);
    f->QMTSpeedButton_TangentAuto_Next->SetDown(interp == 1 || interp == 3);
    f->setVisible(true);
  }
  // isVisible() is also false while a parent is hidden, for instance before the form opens. The
  // test for n > 0 makes sure that new frames appear in that case too.
  if (rebuild) QMT_TransparentPanel_Content_Values->setVisible(shown || n > 0);
  LayoutFrames();
  // The first three values are taken as red, green and blue, so the colour field needs a suitable
  // command class and at least three frames.
  const bool colour = C->ClassType()->InheritsFrom(TLumaVISOCustomFadeColorValueCommand::StaticClass()) ||
                      C->ClassType()->InheritsFrom(TLumaVISOShaderFadeValueCommand::StaticClass());
  QMTPanel_Color->setVisible(Frame_Value.size() >= 3 && colour);
}

// Takes the height of the first frame for all of them: three frames of 80 pixels reserve 240. The
// minimum keeps the frames from being squeezed together; without frames it is 0.
void TForm_CustomSubtrackFadeValuesCommandEditor::LayoutFrames() {
  const int n = int(Frame_Value.size());
  const int each = n > 0 ? Frame_Value.front()->minimumHeight() : 0;
  QMT_TransparentPanel_Content_Values->setMinimumHeight(n * each);
  Check_ContentSize();
}

void TForm_CustomSubtrackFadeValuesCommandEditor::Alles_Anzeigen(QObject* Sender) {
  if (gFilling.load() > 0) return;
  // The base refresh below tests a counter of its own in its own file, so raising this one does
  // not block it.
  TEditorFillGuard guard(gFilling);
  TForm_CustomSubTrackCommandEditor::Alles_Anzeigen(Sender);
  TCustomSubTrackFadeValuesCommand* c = FadeCommand();
  // The arrays may still be sized for the previous command. With 4 used values and 3 slots, three
  // are shown and no index runs past the end.
  const int32_t n = c != nullptr ? std::min<int32_t>(c->Used_Num_Values(), int32_t(Value.size())) : 0;
  // An edit the user is typing in keeps his text while it reads as the stored number.
  auto show = [](TMouseUpDownEdit* E, float V) {
    // With 0.5 stored, a focused edit keeps "0.50" and its caret; if the stored number is 0.25,
    // the text is replaced.
    float typed = 0.0f;
    if (E->hasFocus() && ReadFloat(E->text(), typed) && typed == V) return;
    E->SetText(ValueEditText(V));
  };
  for (int32_t i = 0; i < n; ++i) {
    TFrame_CustomSubtrackValueEdit* f = FrameOf(i);
    if (f == nullptr) continue;
    show(f->MouseUpDownEdit_Value, Value[size_t(i)]);
    show(f->MouseUpDownEdit_ValueTangentPrev, TangentPrev[size_t(i)]);
    show(f->MouseUpDownEdit_ValueTangentNext, TangentNext[size_t(i)]);
    f->RepaintGraph();
  }
  if (!Edit_Curve->hasFocus()) Edit_Curve->setText(CurveName);
  // The form's factor: a "D" waits for the transfer like any other edit.
  show(MouseUpDownEdit_InterpolationFactor, InterpolationFactor);
  // Comes last because it reads the texts of the edits, not the arrays.
  UpdateColorPanel();
}

// Texts "1", "0.5" and "0" give the colour 255, 128, 0. With fewer than three frames there is
// nothing to mix.
void TForm_CustomSubtrackFadeValuesCommandEditor::UpdateColorPanel() {
  if (Frame_Value.size() < 3) return;
  QMTPanel_Color->SetColor(QColor(ColorChannelFromText(Frame_Value[0]->MouseUpDownEdit_Value->text()),
                                  ColorChannelFromText(Frame_Value[1]->MouseUpDownEdit_Value->text()),
                                  ColorChannelFromText(Frame_Value[2]->MouseUpDownEdit_Value->text())));
}

// Takes typed text into the form's arrays; the command is not touched here.
void TForm_CustomSubtrackFadeValuesCommandEditor::MouseUpDownEdit_ValueChange(QObject* Sender) {
  if (gFilling.load() > 0 || FDisableUpdateToProject) return;
  auto* edit = qobject_cast<TMouseUpDownEdit*>(Sender);
  TCustomSubTrackFadeValuesCommand* c = FadeCommand();
  if (edit == nullptr || c == nullptr) return;
  const int32_t i = IndexOfFrame(Sender);
  // Tested against the command and against the arrays, since the two can differ in length until
  // the next LoadValues.
  if (i < 0 || i >= c->Used_Num_Values() || i >= int32_t(Value.size())) return;
  float v = 0.0f;
  // Unfinished input such as a lone "-" leaves the last readable number in the array and the text
  // as typed.
  if (!ReadFloat(edit->text(), v)) return;
  const QString name = edit->objectName();
  if (name.compare(QLatin1String("MouseUpDownEdit_ValueTangentPrev"), Qt::CaseInsensitive) == 0) {
    TangentPrev[size_t(i)] = v;
  } else if (name.compare(QLatin1String("MouseUpDownEdit_ValueTangentNext"), Qt::CaseInsensitive) == 0) {
    TangentNext[size_t(i)] = v;
  } else if (name.compare(QLatin1String("MouseUpDownEdit_Value"), Qt::CaseInsensitive) == 0) {
    // Values are limited, tangents are not. std::clamp requires the minimum not to exceed the
    // maximum. With a maximum of 255, a typed 300 is stored as 255 and the text is corrected.
    const float clamped = std::clamp(v, MinValue[size_t(i)], MaxValue[size_t(i)]);
    Value[size_t(i)] = clamped;
    if (clamped != v) {
      // Under the guard, so the corrected text does not come back into this handler as a new edit.
      TEditorFillGuard guard(gFilling);
      edit->SetText(ValueEditText(clamped));
    }
  }
  UpdateColorPanel();
}

// Serves the "D" button and a double click on a frame's edits. A value returns to its own default,
// a tangent to 0 and the interpolation factor to 1.
void TForm_CustomSubtrackFadeValuesCommandEditor::Button_ValueDefaultClick(QObject* Sender) {
  if (gFilling.load() > 0 || FDisableUpdateToProject) return;
  if (Sender == Button_DefaultValue_Interpolation) {
    // Into the form, not the command: the transfer records it, so Cancel reverts it.
    InterpolationFactor = 1.0f;
  } else if (auto* edit = qobject_cast<TMouseUpDownEdit*>(Sender)) {
    const int32_t i = IndexOfFrame(Sender);
    if (i >= 0 && i < int32_t(Value.size())) {
      const QString name = edit->objectName();
      if (name == QLatin1String("MouseUpDownEdit_ValueTangentPrev")) TangentPrev[size_t(i)] = 0.0f;
      else if (name == QLatin1String("MouseUpDownEdit_ValueTangentNext")) TangentNext[size_t(i)] = 0.0f;
      else if (name == QLatin1String("MouseUpDownEdit_Value")) Value[size_t(i)] = DefaultValue[size_t(i)];
      // Without the focus, the refresh below rewrites the text even if it already reads as the
      // default number.
      edit->clearFocus();
    }
  }
  Alles_Anzeigen(this);
}

// Changes the form's name alone; SaveToCommand compares it with the command's name and transfers
// it.
void TForm_CustomSubtrackFadeValuesCommandEditor::SetCurveName(const QString& Name) {
  CurveName = Name;
  Alles_Anzeigen(this);
}

void TForm_CustomSubtrackFadeValuesCommandEditor::Edit_CurveExit() {
  if (gFilling.load() > 0) return;
  const QString t = Edit_Curve->text().trimmed();
  // Empty text is accepted and clears the curve name. Any other text must pass the curve file
  // check, or it is logged and the previous name is put back.
  if (t.isEmpty() || IsCurveFileChecked(t, true)) {
    SetCurveName(t);
  } else {
    LogEntry(QStringLiteral("No curve file: ") + t, true, false);
    Edit_Curve->setText(CurveName);
  }
}

void TForm_CustomSubtrackFadeValuesCommandEditor::Panel_ColorClick() {
  if (gFilling.load() > 0 || Frame_Value.size() < 3) return;
  // Starts from the displayed texts, so the dialog opens with the colour the panel shows.
  const QColor start(ColorChannelFromText(Frame_Value[0]->MouseUpDownEdit_Value->text()),
                     ColorChannelFromText(Frame_Value[1]->MouseUpDownEdit_Value->text()),
                     ColorChannelFromText(Frame_Value[2]->MouseUpDownEdit_Value->text()));
  const QColor chosen = QColorDialog::getColor(start, this, QStringLiteral("Color"));
  // An invalid colour means that the dialog was cancelled.
  if (!chosen.isValid()) return;
  const int rgb[3] = {chosen.red(), chosen.green(), chosen.blue()};
  // Written without the fill guard, so the change handler is not held off from taking the numbers.
  // Red 128 becomes 128 / 255, about 0.502, which ColorChannelFromText turns back into 128.
  for (int k = 0; k < 3; ++k) Frame_Value[size_t(k)]->MouseUpDownEdit_Value->SetText(ValueEditText(float(rgb[k]) / 255.0f));
}

// Puts the bar's limits on the two buttons as times and repaints the graphs. It does not move the
// bar, so calling it from the bar's own events cannot loop.
void TForm_CustomSubtrackFadeValuesCommandEditor::ForceUpdateSimulations() {
  TScrollZoomBar* bar = ScrollZoomBar_Simulation_Scale_X;
  SpeedButton_ValueSimulation_StartPos->setText(TransportHook().PositionToTimeStr(bar->Min(), false));
  SpeedButton_ValueSimulation_EndPos->setText(TransportHook().PositionToTimeStr(bar->Max(), false));
  TCustomSubTrackFadeValuesCommand* c = FadeCommand();
  const int32_t n = c != nullptr ? std::min<int32_t>(c->Used_Num_Values(), int32_t(Value.size())) : 0;
  for (int32_t i = 0; i < n; ++i)
    if (TFrame_CustomSubtrackValueEdit* f = FrameOf(i)) f->RepaintGraph();
}

// Switches between the command with its margins and the whole project. With a command at
// 1000..2000 and a margin of 200, a range of 0..5000 shrinks to 800..2200; on the next double
// click 2200 < 2200 fails, and the project is shown.
void TForm_CustomSubtrackFadeValuesCommandEditor::ScrollZoomBar_DblClick() {
  TCustomCommand* c = FCommand;
  if (c == nullptr) return;
  TScrollZoomBar* bar = ScrollZoomBar_Simulation_Scale_X;
  const int64_t a = Margin(c);
  if (c->GetMaxPosition() + a < bar->Max() && bar->Min() < c->GetMinPosition() - a) {
    // The view is cut to its smallest width first, so the old one does not stand in the way of the
    // new limits.
    bar->SetBereich(1);
    bar->SetMax(c->GetMaxPosition() + a);
    bar->SetMin(c->GetMinPosition() - a);
    bar->SetPosition(c->GetMinPosition() - a);
    bar->SetBereich(c->Dauer() + 2 * a);
  } else {
    bar->SetBereich(1);
    bar->SetMax(ProjectLength());
    bar->SetMin(0);
    bar->SetPosition(0);
    // Set last, once the limits allow the full width.
    bar->SetBereich(bar->Max());
  }
  ForceUpdateSimulations();
}

// Alternates between one second past the command and the project end. If the command ends at 10 s
// and the bar at 60 s, the first click sets 11 s; then 11 >= 11 holds and the project length is
// used.
void TForm_CustomSubtrackFadeValuesCommandEditor::EndPosClick() {
  if (FCommand == nullptr) return;
  TScrollZoomBar* bar = ScrollZoomBar_Simulation_Scale_X;
  int64_t e = FCommand->GetMaxPosition() + TransportHook().MSToPosition(1000);
  if (e >= bar->Max()) e = ProjectLength();
  bar->SetMax(e);
  ForceUpdateSimulations();
}

void TForm_CustomSubtrackFadeValuesCommandEditor::StartPosClick() {
  if (FCommand == nullptr) return;
  TScrollZoomBar* bar = ScrollZoomBar_Simulation_Scale_X;
  const int64_t s = FCommand->GetMinPosition() - TransportHook().MSToPosition(1000);
  // The same alternation on the left: a command starting at 10 s moves Min from 0 to 9 s, and the
  // next click returns it to 0. For a start within the first second, s is negative and 0 is
  // chosen.
  bar->SetMin(bar->Min() < s ? s : 0);
  ForceUpdateSimulations();
}

// ---- editor ---------------------------------------------------------------------------------

TForm_CustomCommandEditor* TCustomSubtrackFadeValuesCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_CustomSubtrackFadeValuesCommandEditor(AOwner);
}

void TCustomSubtrackFadeValuesCommandEditor::LoadFromCommand() {
  TCustomSubTrackCommandEditor::LoadFromCommand();
  TForm_CustomSubtrackFadeValuesCommandEditor* form = Form();
  if (form == nullptr) return;
  {
    // The guard covers only the loading. It must be gone before the refresh at the end, because
    // Alles_Anzeigen returns while the counter is up.
    TEditorFillGuard guard(gFilling);
    form->LoadValues(dynamic_cast<TCustomSubTrackFadeValuesCommand*>(form->FCommand));
  }
  // A fresh opening starts in the first value, so typing edits it.
  QWidget* focus = QApplication::focusWidget();
  // A focus already inside the form stays where it is, so loading again does not pull the user out
  // of another edit.
  if (!form->Frame_Value.empty() && (focus == nullptr || !form->isAncestorOf(focus)))
    form->Frame_Value.front()->MouseUpDownEdit_Value->setFocus();
  form->Force_Alles_Anzeigen();
}

// Works by comparison: a parameter is written if the command is affected and its number differs,
// and it is reported to SomeParameterChanged_Check before the write. Commands that already match
// stay untouched.
void TCustomSubtrackFadeValuesCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TForm_CustomSubtrackFadeValuesCommandEditor* form = Form();
  if (form == nullptr || form->FDisableUpdateToProject) return;
  TCustomSubTrackCommandEditor::SaveToCommand(ACommand);
  auto* c = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(ACommand);
  if (c == nullptr) return;
  const TCustomCommandClass visual = TLumaVISOCustomFadeValuesCommand::StaticClass();
  const bool edited = ACommand == form->FCommand;
  // common is set by changes that concern every graph, reselect by a new channel on the edited
  // command.
  bool common = false, reselect = false;

  if (c->ClassType()->UsesChannels() &&
      IsCommandAffected(c, form->CheckBox_Selected_ControlState_Channel->isChecked(), visual)) {
    const int32_t channel = form->SpinEdit_ChannelNr->value();
    if (channel != c->ChannelNr()) {
      // The form's own channel is kept in step with the one the command is about to get.
      form->Command_Channel = channel;
      SomeParameterChanged_Check(c, QStringLiteral("Channel[") + QString::number(channel) + QStringLiteral("]"));
      c->SetChannelNr(channel);
      common = true;
      // Its number within the channel has changed: found again by GUID after the values.
      reselect = edited;
    }
  }
  const int32_t interp = form->ComboBox_Interpolation_Type->currentIndex();
  // The index is -1 while nothing is selected in the combo box; then the interpolation is left
  // alone.
  if (interp >= 0 && IsCommandAffected(c, form->CheckBox_Selected_Interpolation->isChecked(), visual) &&
      interp != c->FInterpolation) {
    SomeParameterChanged_Check(c, QStringLiteral("Interpolation[") + QString::number(interp) + QStringLiteral("]"));
    c->SetInterpolation(interp);
    common = true;
  }
  if (IsCommandAffected(c, form->CheckBox_Selected_Interpolationfactor->isChecked(), visual) &&
      Differs(form->InterpolationFactor, c->FInterpolationfactor)) {
    SomeParameterChanged_Check(c, QStringLiteral("Interpolation Factor[") + ValueText7(form->InterpolationFactor) +
                                      QStringLiteral("]"));
    c->FInterpolationfactor = form->InterpolationFactor;
    common = true;
  }
  // An empty name is transferred like any other, which removes the curve from the command.
  if (IsCommandAffected(c, form->CheckBox_Selected_CurveName->isChecked(), visual) && c->FCurveName != form->CurveName) {
    SomeParameterChanged_Check(c, QStringLiteral("Curve[") + form->CurveName + QStringLiteral("]"));
    c->SetCurveName(form->CurveName);
    common = true;
  }
  // The edited command takes the values whatever its class; other commands must derive from the
  // visual fade class.
  if (edited || c->ClassType()->InheritsFrom(visual)) {
    // A command with fewer values takes just the first ones: with 4 in the form and 3 in the
    // command, indexes 0 to 2 are written.
    const int32_t n = std::min<int32_t>(c->Used_Num_Values(), int32_t(form->Value.size()));
    for (int32_t i = 0; i < n; ++i) {
      TFrame_CustomSubtrackValueEdit* f = form->FrameOf(i);
      if (f == nullptr) continue;
      // Each value has its own "all selected" box, so one value can go to the whole selection
      // while its neighbour stays with the edited command.
      if (!IsCommandAffected(c, f->CheckBox_Selected_Value->isChecked(), form->Command_Class)) continue;
      const QString name = c->Value_Names(i);
      const size_t k = size_t(i);
      // Value and tangents are compared separately, so changing one does not report or rewrite the
      // others.
      if (Differs(c->GetValue(i), form->Value[k])) {
        SomeParameterChanged_Check(c, name + QStringLiteral("[") + ValueText7(form->Value[k]) + QStringLiteral("]"));
        c->SetValue(i, form->Value[k]);
        f->RepaintGraph();
      }
      if (Differs(c->GetValue_Tangent_Prev(i), form->TangentPrev[k])) {
        SomeParameterChanged_Check(
            c, name + QStringLiteral(" tangent prev[") + ValueText7(form->TangentPrev[k]) + QStringLiteral("]"));
        c->SetValue_Tangent_Prev(i, form->TangentPrev[k]);
        f->RepaintGraph();
      }
      if (Differs(c->GetValue_Tangent_Next(i), form->TangentNext[k])) {
        SomeParameterChanged_Check(
            c, name + QStringLiteral(" tangent next[") + ValueText7(form->TangentNext[k]) + QStringLiteral("]"));
        c->SetValue_Tangent_Next(i, form->TangentNext[k]);
        f->RepaintGraph();
      }
    }
  }
  // Interpolation, factor and curve shape the course of all values, so here every graph is
  // repainted, not just those whose number changed.
  if (common)
    for (TFrame_CustomSubtrackValueEdit* f : form->Frame_Value) f->RepaintGraph();
  // Runs after the last use of the command and the arrays, since selecting anew may load the form
  // again.
  if (reselect) SelectCommandToEdit(-1, form->Command_GUID);
}

// ---- scene fade parameters ------------------------------------------------------------------

TForm_LumaVISOSceneFadeParametersCommandEditor::TForm_LumaVISOSceneFadeParametersCommandEditor(QWidget* AOwner)
    : TForm_CustomSubtrackFadeValuesCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_LumaVISOSceneFadeParametersCommandEditor"));
  setWindowTitle(QStringLiteral("Edit Fade-parameters command"));
}

void TForm_LumaVISOSceneFadeParametersCommandEditor::Alles_Anzeigen(QObject* Sender) {
  if (gSceneFilling.load() > 0) return;
  // Needs a counter of its own: if gFilling were raised here, the base refresh called next would
  // return at once and show nothing.
  TEditorFillGuard guard(gSceneFilling);
  TForm_CustomSubtrackFadeValuesCommandEditor::Alles_Anzeigen(Sender);
}

TForm_CustomCommandEditor* TLumaVISOSceneFadeParametersCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_LumaVISOSceneFadeParametersCommandEditor(AOwner);
}
