/*
 * Shows a list of capture-input commands as one frame of controls per element, below a bar for
 * list-wide settings. LoadFromCommand caches the command's list and its manager on the form, and
 * RebuildElementFrames binds frame i to element i, an index match the other methods rely on. Most
 * operator actions only leave marks (content changed, deletion, add request, wanted variable
 * count), which the next SaveToCommand pass carries out; the two reset buttons act on the list at
 * once. The render thread may use the elements meanwhile, so their settings are exchanged under
 * the manager's recursive mutex, handed out by ListLock.
 */
#include "editors/LumaVISOSetCaptureCommandsCommandEditor.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "timeline/MehrSpur_Component_Types.h"
#include "ui/QMT_Components.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

// The position of a row is the numeric value of its enumerator: AssignElement selects row
// int(value) and RowOf casts the row back. "Pos X" is row 3 and is stored as value 3, so inserting
// or reordering rows here without the same change in the enumeration gives stored commands another
// meaning.
const char* const kMotionInputRows[] = {"None",   "Pos XY", "Pos YX", "Pos X",  "Pos Y",  "Size XY",
                                        "Size YX", "Size X", "Size Y", "nPixels", "Min XY", "Min YX",
                                        "Min X",  "Min Y",  "Max XY", "Max YX", "Max X",  "Max Y"};
// Same rule as the input rows: 30 rows, values 0 to 29, from "None" at 0 through "Obj.PositionY"
// at 6 to "Obj.A" at 29.
const char* const kMotionOutputRows[] = {
    "None",          "Obj.PositionXYZ", "Obj.PositionXY", "Obj.PositionXZ", "Obj.PositionYZ", "Obj.PositionX",
    "Obj.PositionY", "Obj.PositionZ",   "Obj.ScalingXYZ", "Obj.ScalingXY",  "Obj.ScalingXZ",  "Obj.ScalingYZ",
    "Obj.ScalingX",  "Obj.ScalingY",    "Obj.ScalingZ",   "Obj.RotationXYZ", "Obj.RotationXY", "Obj.RotationXZ",
    "Obj.RotationYZ", "Obj.RotationX",  "Obj.RotationY",  "Obj.RotationZ",  "Obj.RGB",        "Obj.RG",
    "Obj.GB",        "Obj.RB",          "Obj.R",          "Obj.G",          "Obj.B",          "Obj.A"};
// Row 0 is also what RowOf falls back to, so a box without a selection is stored as "Abs" here and
// as "None" in the other three tables.
const char* const kCalcRows[] = {"Abs", "Add", "Mul"};
const char* const kVarOpRows[] = {"None", "Inc", "Dec", "Shuffle"};

// N is deduced from the array itself, so a table can grow without a separate count. It does not
// decay to a pointer because it is taken by reference.
template <size_t N>
void Fill(QComboBox* Box, const char* const (&Rows)[N]) {
  Box->clear();
  for (const char* r : Rows) Box->addItem(QString::fromLatin1(r));
}

// A combo row as an enumeration value; an out-of-table row gives the first.
template <class E, size_t N>
E RowOf(const QComboBox* Box, const char* const (&)[N]) {
  // The table parameter is unnamed because only its length N is needed, as the upper bound. Qt
  // reports -1 when nothing is selected, and the test on r comes before the cast to size_t, which
  // would turn -1 into a huge number.
  const int r = Box->currentIndex();
  return E(r >= 0 && size_t(r) < N ? r : 0);
}

// Text form of the float fields. An update reads the whole frame back through ReadSingle,
// untouched fields included, so what this text holds is what gets stored, and a text that toFloat
// refuses leaves the old value in place.
QString Single(float V) { return FloatToStrFixed(V, true, 5, false); }

// A text that is no integer keeps Value.
void ReadInt(const QLineEdit* E, int32_t& Value) {
  // toInt returns 0 on failure, which is also a valid entry, so the flag decides and not the
  // number. An empty field, "12.5" and the out-of-range "3000000000" all leave Value as it was.
  bool ok = false;
  const int32_t v = E->text().trimmed().toInt(&ok);
  if (ok) Value = v;
}
// "." as decimal separator; a text that is no number keeps Value.
void ReadSingle(const QLineEdit* E, float& Value) {
  bool ok = false;
  // toFloat also accepts "inf" and "nan" as numbers, hence the finite test in addition to the
  // flag: neither may reach the motion and size values of an element.
  const float v = E->text().trimmed().toFloat(&ok);
  if (ok && std::isfinite(v)) Value = v;
}
// Milliseconds through the editor's time reading; an unreadable text keeps Value.
void ReadMS(const QLineEdit* E, int32_t& Value) {
  // Parsed in 64 bits and then limited, so that a long time saturates instead of wrapping:
  // 3000000000 ms becomes 2147483647, a little under 25 days.
  int64_t ms = Value;
  if (TextToMilliseconds(E->text(), ms)) Value = int32_t(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
}

// Only the stored settings: the run-time state goes on as the capture manager left it.
void CopyStoredSettings(const TQMT_CaptureInputCommand& From, TQMT_CaptureInputCommand& To) {
  // Element_DoUpdate fills From from a copy taken earlier, so a plain assignment of the whole
  // structure would set the run-time fields back to that moment. A new stored setting needs a line
  // here as well as in AssignElement and Element_DoUpdate; without this one its edit is read from
  // the control and then dropped.
  To.FInput_ID = From.FInput_ID;
  To.FInput_MinPixels = From.FInput_MinPixels;
  To.FInput_MaxPixels = From.FInput_MaxPixels;
  To.FInput_StartPosition_Min = From.FInput_StartPosition_Min;
  To.FInput_StartPosition_Max = From.FInput_StartPosition_Max;
  To.FInput_MinSize = From.FInput_MinSize;
  To.FInput_MaxSize = From.FInput_MaxSize;
  To.FInput_LifetimeMS = From.FInput_LifetimeMS;
  To.FInput_AreaMin = From.FInput_AreaMin;
  To.FInput_AreaMax = From.FInput_AreaMax;
  To.FInput_ReAssignableBeforeDeath = From.FInput_ReAssignableBeforeDeath;
  To.FExecuteString = From.FExecuteString;
  To.FExecuteAtLifeEndString = From.FExecuteAtLifeEndString;
  To.FCommandAddress = From.FCommandAddress;
  To.FCommandInputVarNr = From.FCommandInputVarNr;
  To.FCommandInputVarOperation = From.FCommandInputVarOperation;
  To.FCommandInputVarMax = From.FCommandInputVarMax;
  To.FCommandResultVarNr = From.FCommandResultVarNr;
  To.FCommandResultVarNrToAdd = From.FCommandResultVarNrToAdd;
  To.FTrigger = From.FTrigger;
  To.FTriggerCommandReTriggerDelayMS = From.FTriggerCommandReTriggerDelayMS;
  To.FTriggerCommandOffsetMS = From.FTriggerCommandOffsetMS;
  To.FStopTrigger = From.FStopTrigger;
  To.FStopTriggerDelayMS = From.FStopTriggerDelayMS;
  To.FStopTriggerFadeOutMS = From.FStopTriggerFadeOutMS;
  To.FMotionInputCommandType = From.FMotionInputCommandType;
  To.FMotionOutputCommandType = From.FMotionOutputCommandType;
  To.FMotionCommandInteractivityCalcType = From.FMotionCommandInteractivityCalcType;
  To.FMotionCommandOffsetMS = From.FMotionCommandOffsetMS;
  To.FMotionCommandIgnore_InputLifetime = From.FMotionCommandIgnore_InputLifetime;
  To.FMotionOffsetX = From.FMotionOffsetX;
  To.FMotionOffsetY = From.FMotionOffsetY;
  To.FMotionFactorOffsetX = From.FMotionFactorOffsetX;
  To.FMotionFactorOffsetY = From.FMotionFactorOffsetY;
  To.FMotionFactorX = From.FMotionFactorX;
  To.FMotionFactorY = From.FMotionFactorY;
}

QLabel* Label(QWidget* Parent, const QString& Text, const QString& Hint = QString()) {
  auto* l = new QLabel(Text, Parent);
  if (!Hint.isEmpty()) l->setToolTip(Hint);
  return l;
}

}  // namespace

// ---- element frame ----------------------------------------------------------------------------

TMouseUpDownEdit* TFrame_LumaVISOSetCaptureCommands_ElementEditor::NewEdit(QWidget* Parent, const char* Name,
                                                                            const QString& Hint) {
  // Both ways of leaving the edit, the control's own exit callback and Qt's editingFinished, do no
  // more than call Element_SetNeedsUpdate. The text is read later by Element_DoUpdate, so a second
  // call for the same edit does no harm.
  auto* e = new TMouseUpDownEdit(Parent);
  e->setObjectName(QString::fromLatin1(Name));
  e->setToolTip(Hint);
  e->OnExit = [this](QObject*) { Element_SetNeedsUpdate(); };
  connect(e, &QLineEdit::editingFinished, this, [this] { Element_SetNeedsUpdate(); });
  return e;
}

// Creates the controls row by row and fills the combo boxes, but shows no element: the values come
// with AssignElement. The lambdas that capture by reference are called only inside this
// constructor; the connected handlers capture just this.
TFrame_LumaVISOSetCaptureCommands_ElementEditor::TFrame_LumaVISOSetCaptureCommands_ElementEditor(QWidget* AOwner)
    : QFrame(AOwner) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  GroupBox_ElementContent = new QGroupBox(QStringLiteral("Command[0]"), this);
  GroupBox_ElementContent->setObjectName(QStringLiteral("GroupBox_ElementContent"));
  outer->addWidget(GroupBox_ElementContent);
  QWidget* g = GroupBox_ElementContent;
  auto* rows = new QVBoxLayout(g);
  // Starts a new line of controls. An empty caption makes a continuation line without a leading
  // label. The label needs no parent here, since the layout gives it one when it becomes part of
  // the group box.
  auto row = [rows](const QString& Caption) {
    auto* l = new QHBoxLayout();
    if (!Caption.isEmpty()) l->addWidget(new QLabel(Caption));
    rows->addLayout(l);
    return l;
  };
  // The clicked signal comes from the operator and not from setChecked, so AssignElement can load
  // the box without marking the element as changed. The toggled signal would fire in both cases.
  auto box = [this, g](const char* Name, const QString& Caption, const QString& Hint) {
    auto* b = new QCheckBox(Caption, g);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(Hint);
    connect(b, &QCheckBox::clicked, this, [this] { Element_SetNeedsUpdate(); });
    return b;
  };
  // For the same reason activated is used and not currentIndexChanged: filling the rows and
  // selecting the stored one from code stay silent.
  auto combo = [this, g](const char* Name, const QString& Hint) {
    auto* c = new QComboBox(g);
    c->setObjectName(QString::fromLatin1(Name));
    c->setToolTip(Hint);
    connect(c, &QComboBox::activated, this, [this] { Element_SetNeedsUpdate(); });
    return c;
  };
  // X and Y are references to the frame's member pointers, so the call both creates the two edits
  // and stores them. Label and edit share one tooltip.
  auto pair = [&](QHBoxLayout* L, const QString& LX, const char* NX, const QString& LY, const char* NY,
                  const QString& Hint, TMouseUpDownEdit*& X, TMouseUpDownEdit*& Y) {
    L->addWidget(Label(g, LX, Hint));
    X = NewEdit(g, NX, Hint);
    L->addWidget(X);
    L->addWidget(Label(g, LY, Hint));
    Y = NewEdit(g, NY, Hint);
    L->addWidget(Y);
  };

  // Stays unchecked unless code sets it, as the operator cannot reach a disabled box.
  // SaveToCommand still passes its state to IsCommandAffected for each frame.
  CheckBox_Selected_Element =
      NewAllSelectedBox(g, "CheckBox_Selected_Element", QString(), QStringLiteral("Change this parameter(s) for all selected commands"));
  // The list belongs to the edited command alone.
  CheckBox_Selected_Element->setEnabled(false);

  QHBoxLayout* input = row(QStringLiteral("Input:"));
  const QString idHint = QStringLiteral("ID of input object must match these to trigger/start");
  input->addWidget(Label(g, QStringLiteral("ID:"), idHint));
  MouseUpDownEdit_ID = NewEdit(g, "MouseUpDownEdit_ID", idHint);
  input->addWidget(MouseUpDownEdit_ID);
  const QString lifeHint = QStringLiteral("Lifetime (in ms) must be exceeded before the command can be re-triggered");
  input->addWidget(Label(g, QStringLiteral("Life:"), lifeHint));
  MouseUpDownEdit_Lifetime = NewEdit(g, "MouseUpDownEdit_Lifetime", lifeHint);
  input->addWidget(MouseUpDownEdit_Lifetime);
  CheckBox_Reassignable = box("CheckBox_Reassignable", QStringLiteral("A.R."),
                              QStringLiteral("Allow reassignment of another input before lifetime ends"));
  input->addWidget(CheckBox_Reassignable);
  // Sits in the input row but is stored in FMotionCommandIgnore_InputLifetime, among the motion
  // settings of the element.
  CheckBox_IgnoreInputAge =
      box("CheckBox_IgnoreInputAge", QStringLiteral("I.A."),
          QStringLiteral("Ignore Age of input (so any new input (with same ID) can be re-assigned to this command "
                         "without waiting for lifetime/trigger to end)"));
  input->addWidget(CheckBox_IgnoreInputAge);
  input->addWidget(CheckBox_Selected_Element);
  QHBoxLayout* area = row(QString());
  pair(area, QStringLiteral("Start X:"), "MouseUpDownEdit_Position_X", QStringLiteral("Min Y:"), "MouseUpDownEdit_Position_Y",
       QStringLiteral("Object postion at which command ist started (triggered) - Minimum position"), MouseUpDownEdit_Position_X,
       MouseUpDownEdit_Position_Y);
  // Despite "Radius" in the names, these two edits hold FInput_StartPosition_Max, the upper corner
  // of the start area, and not a distance from the minimum.
  pair(area, QStringLiteral("Start X:"), "MouseUpDownEdit_Position_Radius_X", QStringLiteral("Max Y:"),
       "MouseUpDownEdit_Position_Radius_Y",
       QStringLiteral("Object postion at which command ist started (triggered) - Maximum position)"),
       MouseUpDownEdit_Position_Radius_X, MouseUpDownEdit_Position_Radius_Y);
  pair(area, QStringLiteral("Lim.X:"), "MouseUpDownEdit_Input_AreaMin_x", QStringLiteral("Min Y:"),
       "MouseUpDownEdit_Input_AreaMin_y", QStringLiteral("Motion-processing area limit - minimum input position"),
       MouseUpDownEdit_Input_AreaMin_x, MouseUpDownEdit_Input_AreaMin_y);
  pair(area, QStringLiteral("Lim.X:"), "MouseUpDownEdit_Input_AreaMax_x", QStringLiteral("Max Y:"),
       "MouseUpDownEdit_Input_AreaMax_y", QStringLiteral("Motion-processing area limit - maximum input position"),
       MouseUpDownEdit_Input_AreaMax_x, MouseUpDownEdit_Input_AreaMax_y);
  QHBoxLayout* size = row(QString());
  pair(size, QStringLiteral("Size X:"), "MouseUpDownEdit_MinSize_X", QStringLiteral("Min Y:"), "MouseUpDownEdit_MinSize_Y",
       QStringLiteral("Minimum input size: Size of scanned object must be greater than these values"),
       MouseUpDownEdit_MinSize_X, MouseUpDownEdit_MinSize_Y);
  pair(size, QStringLiteral("Size X:"), "MouseUpDownEdit_MaxSize_X", QStringLiteral("Max Y:"), "MouseUpDownEdit_MaxSize_Y",
       QStringLiteral("Maximum input size: Size of scanned object must be smaller than these values"),
       MouseUpDownEdit_MaxSize_X, MouseUpDownEdit_MaxSize_Y);
  // The pixel limits are floats in the element, like the sizes, so they are shown through Single
  // and read through ReadSingle.
  pair(size, QStringLiteral("Min-Pixels:"), "MouseUpDownEdit_MinPixels", QStringLiteral("Max-Pixels:"),
       "MouseUpDownEdit_MaxPixels", QStringLiteral("Number of scanned pixels must be within these limits"),
       MouseUpDownEdit_MinPixels, MouseUpDownEdit_MaxPixels);

  QHBoxLayout* motion = row(QStringLiteral("Motion:"));
  ComboBox_MotionInputCommandType =
      combo("ComboBox_MotionInputCommandType", QStringLiteral("Capture-input parameter to use..."));
  motion->addWidget(ComboBox_MotionInputCommandType);
  motion->addWidget(Label(g, QStringLiteral("-->")));
  ComboBox_MotionOutputCommandType =
      combo("ComboBox_MotionOutputCommandType", QStringLiteral("Parameter to affect on lumaVISO-track at address..."));
  motion->addWidget(ComboBox_MotionOutputCommandType);
  const QString opHint = QStringLiteral("Operation: How to mix track-data with interactive data");
  motion->addWidget(Label(g, QStringLiteral("Op:"), opHint));
  ComboBox_InteractivityValueCalcType = combo("ComboBox_InteractivityValueCalcType", opHint);
  motion->addWidget(ComboBox_InteractivityValueCalcType);
  const QString delayHint = QStringLiteral("Delay (offset) for the motion commands (in ms)");
  motion->addWidget(Label(g, QStringLiteral("Delay:"), delayHint));
  MouseUpDownEdit_MotionCommandOffsetMS = NewEdit(g, "MouseUpDownEdit_MotionCommandOffsetMS", delayHint);
  motion->addWidget(MouseUpDownEdit_MotionCommandOffsetMS);
  // Lays out one axis of OUT = Add + Fac * (Offs + IN). The names are easily mixed up:
  // MotionOffset is the addend outside the product, MotionFactorOffset is added to the input
  // before the factor applies. With Add 1, Fac 2, Offs 0.5 and an input of 3 the captions read as
  // 1 + 2 * 3.5 = 8.
  auto formula = [&](const char* Axis, TMouseUpDownEdit*& Offset, const char* NOffset, TMouseUpDownEdit*& Factor,
                     const char* NFactor, TMouseUpDownEdit*& FactorOffset, const char* NFactorOffset) {
    QHBoxLayout* l = row(QString());
    const QString a = QString::fromLatin1(Axis);
    l->addWidget(Label(g, QStringLiteral("OUT.%1 = (Add.%1:").arg(a)));
    Offset = NewEdit(g, NOffset, QString());
    l->addWidget(Offset);
    l->addWidget(Label(g, QStringLiteral("+ (Fac.%1:").arg(a)));
    Factor = NewEdit(g, NFactor, QString());
    l->addWidget(Factor);
    l->addWidget(Label(g, QStringLiteral("* (Offs.%1:").arg(a)));
    FactorOffset = NewEdit(g, NFactorOffset, QString());
    l->addWidget(FactorOffset);
    l->addWidget(Label(g, QStringLiteral("+ IN.%1)))").arg(a)));
  };
  formula("X", MouseUpDownEdit_MotionOffsetX, "MouseUpDownEdit_MotionOffsetX", MouseUpDownEdit_MotionFactorX,
          "MouseUpDownEdit_MotionFactorX", MouseUpDownEdit_MotionFactorOffsetX, "MouseUpDownEdit_MotionFactorOffsetX");
  formula("Y", MouseUpDownEdit_MotionOffsetY, "MouseUpDownEdit_MotionOffsetY", MouseUpDownEdit_MotionFactorY,
          "MouseUpDownEdit_MotionFactorY", MouseUpDownEdit_MotionFactorOffsetY, "MouseUpDownEdit_MotionFactorOffsetY");

  QHBoxLayout* address = row(QStringLiteral("Address:"));
  MouseUpDownEdit_Command_Address =
      NewEdit(g, "MouseUpDownEdit_Command_Address", QStringLiteral("Address of the lumaVISO-track to use"));
  address->addWidget(MouseUpDownEdit_Command_Address);
  // Returns the edit for the caller to keep in its member; the order of the calls is the order on
  // screen.
  auto addressField = [&](const QString& Caption, const char* Name, const QString& Hint) {
    address->addWidget(Label(g, Caption, Hint));
    TMouseUpDownEdit* e = NewEdit(g, Name, Hint);
    address->addWidget(e);
    return e;
  };
  MouseUpDownEdit_Command_InputVarToAdd = addressField(QStringLiteral("+V.I:"), "MouseUpDownEdit_Command_InputVarToAdd",
                                                       QStringLiteral("Index of the input variable to add to the address"));
  MouseUpDownEdit_Command_InputVarMax = addressField(QStringLiteral("V.I.max:"), "MouseUpDownEdit_Command_InputVarMax",
                                                     QStringLiteral("Maximum value for the indexed variable"));
  const QString varOpHint = QStringLiteral("Operation to execute on indexed variable");
  address->addWidget(Label(g, QStringLiteral("V.I.Op:"), varOpHint));
  ComboBox_Command_InputVarOp = combo("ComboBox_Command_InputVarOp", varOpHint);
  address->addWidget(ComboBox_Command_InputVarOp);
  MouseUpDownEdit_Command_ResultVar =
      addressField(QStringLiteral("=V.R:"), "MouseUpDownEdit_Command_ResultVar",
                   QStringLiteral("Index of the result-variable to store the caclulated address"));
  MouseUpDownEdit_Command_ResultVarToAdd =
      addressField(QStringLiteral("+V.R:"), "MouseUpDownEdit_Command_ResultVarToAdd",
                   QStringLiteral("Index of a result-variable to add to the address"));

  QHBoxLayout* trigger = row(QString());
  CheckBox_Trigger = box("CheckBox_Trigger", QStringLiteral("Trigger:"),
                         QStringLiteral("Trigger (start) a stream at given address (Stream must be set to start by "
                                        "trigger command)"));
  trigger->addWidget(CheckBox_Trigger);
  auto triggerField = [&](const QString& Caption, const char* Name, const QString& Hint) {
    trigger->addWidget(Label(g, Caption, Hint));
    TMouseUpDownEdit* e = NewEdit(g, Name, Hint);
    trigger->addWidget(e);
    return e;
  };
  MouseUpDownEdit_Trigger_Offset = triggerField(QStringLiteral("Delay:"), "MouseUpDownEdit_Trigger_Offset",
                                                QStringLiteral("Offset (delay) for the stream-start (in ms)"));
  MouseUpDownEdit_Trigger_ReTriggerDelay =
      triggerField(QStringLiteral("Re-trig:"), "MouseUpDownEdit_Trigger_ReTriggerDelay",
                   QStringLiteral("Re-trigger delay (a minimum pause between 2 trigger events)"));
  CheckBox_StopTrigger =
      box("CheckBox_StopTrigger", QStringLiteral("Stop@no input:"), QStringLiteral("Stop the stream at input\u00B4s end"));
  trigger->addWidget(CheckBox_StopTrigger);
  MouseUpDownEdit_StopTrigger_Delay = triggerField(QStringLiteral("Delay:"), "MouseUpDownEdit_StopTrigger_Delay",
                                                   QStringLiteral("Delay (offset) for stopping the stream (in ms)"));
  MouseUpDownEdit_StopTrigger_FadeOut =
      triggerField(QStringLiteral("Fade:"), "MouseUpDownEdit_StopTrigger_FadeOut", QStringLiteral("Fade-out time (in ms)"));

  // These are plain line edits without the exit callback, so editingFinished alone marks the
  // element. The event filter lets the frame see a double click before the edit does; see
  // eventFilter.
  auto commands = [&](const QString& Caption, const char* Name, const QString& Hint) {
    QHBoxLayout* l = row(Caption);
    auto* e = new QLineEdit(g);
    e->setObjectName(QString::fromLatin1(Name));
    e->setToolTip(Hint);
    connect(e, &QLineEdit::editingFinished, this, [this] { Element_SetNeedsUpdate(); });
    e->installEventFilter(this);
    l->addWidget(e, 1);
    return e;
  };
  Edit_Trigger_ExecuteCommands =
      commands(QStringLiteral("Execute:"), "Edit_Trigger_ExecuteCommands", QStringLiteral("Commands to execute at begin (trigger)"));
  Edit_Trigger_ExecuteCommandsAtLifeEnd = commands(QStringLiteral("Ex@End:"), "Edit_Trigger_ExecuteCommandsAtLifeEnd",
                                                   QStringLiteral("Commands to execute at end of life"));

  // The boxes must have their rows before the first AssignElement. On an empty box setCurrentIndex
  // selects nothing, and RowOf would then store row 0 in place of the element's value.
  Fill(ComboBox_MotionInputCommandType, kMotionInputRows);
  Fill(ComboBox_MotionOutputCommandType, kMotionOutputRows);
  Fill(ComboBox_InteractivityValueCalcType, kCalcRows);
  Fill(ComboBox_Command_InputVarOp, kVarOpRows);

  PopupMenu = new QMenu(this);
  MI_PopupCaption = PopupMenu->addAction(QStringLiteral("Interactivity element"));
  MI_PopupCaption->setObjectName(QStringLiteral("MI_PopupCaption"));
  MI_PopupCaption->setEnabled(false);
  PopupMenu->addSeparator();
  MI_Deletethiselement = PopupMenu->addAction(QStringLiteral("Delete this element"));
  MI_Deletethiselement->setObjectName(QStringLiteral("MI_Deletethiselement"));
  // Only a mark: the frame and its element stay until SaveToCommand removes them. Deleting the
  // frame here would destroy the menu while its own signal is still being handled.
  connect(MI_Deletethiselement, &QAction::triggered, this, [this] { FMarkedForDeletion = true; });
  GroupBox_ElementContent->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(GroupBox_ElementContent, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    // The title is fetched on each opening because AssignElement renumbers a reused frame after a
    // deletion.
    MI_PopupCaption->setText(GroupBox_ElementContent->title());
    PopupMenu->popup(GroupBox_ElementContent->mapToGlobal(At));
  });
}

// Binds the frame to one list element and shows its settings. The frame owns neither the element
// nor the mutex; both must stay alive while they are assigned. A null Element changes the title
// and clears the marks, but leaves the controls with their previous contents.
void TFrame_LumaVISOSetCaptureCommands_ElementEditor::AssignElement(int32_t Nr, TQMT_CaptureInputCommand* Element,
                                                                    std::recursive_mutex* ListLock) {
  Assigned_Element = Element;
  FListLock = ListLock;
  GroupBox_ElementContent->setTitle(QStringLiteral("Command[%1]").arg(Nr));
  if (Element != nullptr) {
    // A copy under the lock: the render thread may be processing motion with this element.
    const TQMT_CaptureInputCommand e = [&] {
      // A default-constructed unique_lock holds no mutex, so a null ListLock gives a copy without
      // locking. The lock ends with the lambda, before the controls are filled, so the render
      // thread does not wait for widget work.
      std::unique_lock<std::recursive_mutex> lock;
      if (ListLock != nullptr) lock = std::unique_lock<std::recursive_mutex>(*ListLock);
      return *Element;
    }();
    auto num = [](TMouseUpDownEdit* Edit, int32_t V) { Edit->SetText(QString::number(V)); };
    auto single = [](TMouseUpDownEdit* Edit, float V) { Edit->SetText(Single(V)); };
    num(MouseUpDownEdit_ID, e.FInput_ID);
    num(MouseUpDownEdit_Lifetime, e.FInput_LifetimeMS);
    CheckBox_Reassignable->setChecked(e.FInput_ReAssignableBeforeDeath);
    CheckBox_IgnoreInputAge->setChecked(e.FMotionCommandIgnore_InputLifetime);
    single(MouseUpDownEdit_Position_X, e.FInput_StartPosition_Min.x);
    single(MouseUpDownEdit_Position_Y, e.FInput_StartPosition_Min.y);
    single(MouseUpDownEdit_Position_Radius_X, e.FInput_StartPosition_Max.x);
    single(MouseUpDownEdit_Position_Radius_Y, e.FInput_StartPosition_Max.y);
    single(MouseUpDownEdit_Input_AreaMin_x, e.FInput_AreaMin.x);
    single(MouseUpDownEdit_Input_AreaMin_y, e.FInput_AreaMin.y);
    single(MouseUpDownEdit_Input_AreaMax_x, e.FInput_AreaMax.x);
    single(MouseUpDownEdit_Input_AreaMax_y, e.FInput_AreaMax.y);
    single(MouseUpDownEdit_MinSize_X, e.FInput_MinSize.x);
    single(MouseUpDownEdit_MinSize_Y, e.FInput_MinSize.y);
    single(MouseUpDownEdit_MaxSize_X, e.FInput_MaxSize.x);
    single(MouseUpDownEdit_MaxSize_Y, e.FInput_MaxSize.y);
    single(MouseUpDownEdit_MinPixels, e.FInput_MinPixels);
    single(MouseUpDownEdit_MaxPixels, e.FInput_MaxPixels);
    // Counterpart of RowOf: the enumerator's value is taken directly as the row, which holds only
    // while tables and enumerations run in the same order.
    ComboBox_MotionInputCommandType->setCurrentIndex(int(e.FMotionInputCommandType));
    ComboBox_MotionOutputCommandType->setCurrentIndex(int(e.FMotionOutputCommandType));
    ComboBox_InteractivityValueCalcType->setCurrentIndex(int(e.FMotionCommandInteractivityCalcType));
    num(MouseUpDownEdit_MotionCommandOffsetMS, e.FMotionCommandOffsetMS);
    single(MouseUpDownEdit_MotionOffsetX, e.FMotionOffsetX);
    single(MouseUpDownEdit_MotionFactorX, e.FMotionFactorX);
    single(MouseUpDownEdit_MotionFactorOffsetX, e.FMotionFactorOffsetX);
    single(MouseUpDownEdit_MotionOffsetY, e.FMotionOffsetY);
    single(MouseUpDownEdit_MotionFactorY, e.FMotionFactorY);
    single(MouseUpDownEdit_MotionFactorOffsetY, e.FMotionFactorOffsetY);
    num(MouseUpDownEdit_Command_Address, e.FCommandAddress);
    num(MouseUpDownEdit_Command_InputVarToAdd, e.FCommandInputVarNr);
    num(MouseUpDownEdit_Command_InputVarMax, e.FCommandInputVarMax);
    ComboBox_Command_InputVarOp->setCurrentIndex(int(e.FCommandInputVarOperation));
    num(MouseUpDownEdit_Command_ResultVar, e.FCommandResultVarNr);
    num(MouseUpDownEdit_Command_ResultVarToAdd, e.FCommandResultVarNrToAdd);
    CheckBox_Trigger->setChecked(e.FTrigger);
    num(MouseUpDownEdit_Trigger_Offset, e.FTriggerCommandOffsetMS);
    num(MouseUpDownEdit_Trigger_ReTriggerDelay, e.FTriggerCommandReTriggerDelayMS);
    CheckBox_StopTrigger->setChecked(e.FStopTrigger);
    num(MouseUpDownEdit_StopTrigger_Delay, e.FStopTriggerDelayMS);
    num(MouseUpDownEdit_StopTrigger_FadeOut, e.FStopTriggerFadeOutMS);
    Edit_Trigger_ExecuteCommands->setText(e.FExecuteString);
    Edit_Trigger_ExecuteCommandsAtLifeEnd->setText(e.FExecuteAtLifeEndString);
  }
  // Cleared last, so that a mark raised while the controls were being filled does not count as an
  // edit. The deletion mark matters for reused frames: if element 1 of 3 is deleted, frame 1 is
  // bound to the former element 2, and an old mark would delete that one in the next pass.
  FContentChanged = false;
  FMarkedForDeletion = false;
}

bool TFrame_LumaVISOSetCaptureCommands_ElementEditor::GetContentChanged() {
  // Reading consumes the mark. Whoever calls this must act on a true result, or the edit is never
  // written; SaveToCommand therefore asks it as its last condition.
  const bool changed = FContentChanged;
  FContentChanged = false;
  return changed;
}

// Writes the controls back into the bound element and returns whether that was done. It runs in
// the transfer pass, not at the moment of the edit, and does not look at the change mark itself.
bool TFrame_LumaVISOSetCaptureCommands_ElementEditor::Element_DoUpdate() {
  TQMT_CaptureInputCommand* target = Assigned_Element;
  if (target == nullptr) return false;
  // Serves the log text in the handler alone, and is declared outside the try block so that the
  // handler can see it.
  QString id = QString::number(target->FInput_ID);
  try {
    // The controls are read into a copy first; the element itself changes in one step
    // under the lock the capture manager reads it under.
    std::unique_lock<std::recursive_mutex> lock;
    if (FListLock != nullptr) lock = std::unique_lock<std::recursive_mutex>(*FListLock);
    // Starting from the present values is what gives the Read helpers their "keeps Value" meaning:
    // a field whose text cannot be read goes back into the element unchanged.
    TQMT_CaptureInputCommand e = *target;
    lock.unlock();
    ReadInt(MouseUpDownEdit_ID, e.FInput_ID);
    ReadMS(MouseUpDownEdit_Lifetime, e.FInput_LifetimeMS);
    e.FInput_ReAssignableBeforeDeath = CheckBox_Reassignable->isChecked();
    e.FMotionCommandIgnore_InputLifetime = CheckBox_IgnoreInputAge->isChecked();
    ReadSingle(MouseUpDownEdit_Position_X, e.FInput_StartPosition_Min.x);
    ReadSingle(MouseUpDownEdit_Position_Y, e.FInput_StartPosition_Min.y);
    ReadSingle(MouseUpDownEdit_Position_Radius_X, e.FInput_StartPosition_Max.x);
    ReadSingle(MouseUpDownEdit_Position_Radius_Y, e.FInput_StartPosition_Max.y);
    ReadSingle(MouseUpDownEdit_Input_AreaMin_x, e.FInput_AreaMin.x);
    ReadSingle(MouseUpDownEdit_Input_AreaMin_y, e.FInput_AreaMin.y);
    ReadSingle(MouseUpDownEdit_Input_AreaMax_x, e.FInput_AreaMax.x);
    ReadSingle(MouseUpDownEdit_Input_AreaMax_y, e.FInput_AreaMax.y);
    ReadSingle(MouseUpDownEdit_MinSize_X, e.FInput_MinSize.x);
    ReadSingle(MouseUpDownEdit_MinSize_Y, e.FInput_MinSize.y);
    ReadSingle(MouseUpDownEdit_MaxSize_X, e.FInput_MaxSize.x);
    ReadSingle(MouseUpDownEdit_MaxSize_Y, e.FInput_MaxSize.y);
    ReadSingle(MouseUpDownEdit_MinPixels, e.FInput_MinPixels);
    ReadSingle(MouseUpDownEdit_MaxPixels, e.FInput_MaxPixels);
    e.FMotionInputCommandType = RowOf<TQMT_CaptureMotionInputCommandType>(ComboBox_MotionInputCommandType, kMotionInputRows);
    e.FMotionOutputCommandType = RowOf<TQMT_CaptureMotionOutputCommandType>(ComboBox_MotionOutputCommandType, kMotionOutputRows);
    e.FMotionCommandInteractivityCalcType = RowOf<TQMT_InteractivityValueCalcType>(ComboBox_InteractivityValueCalcType, kCalcRows);
    // Takes a whole number of milliseconds. The lifetime, trigger and stop times go through ReadMS
    // and so also accept what TextToMilliseconds can read.
    ReadInt(MouseUpDownEdit_MotionCommandOffsetMS, e.FMotionCommandOffsetMS);
    ReadSingle(MouseUpDownEdit_MotionOffsetX, e.FMotionOffsetX);
    ReadSingle(MouseUpDownEdit_MotionFactorX, e.FMotionFactorX);
    ReadSingle(MouseUpDownEdit_MotionFactorOffsetX, e.FMotionFactorOffsetX);
    ReadSingle(MouseUpDownEdit_MotionOffsetY, e.FMotionOffsetY);
    ReadSingle(MouseUpDownEdit_MotionFactorY, e.FMotionFactorY);
    ReadSingle(MouseUpDownEdit_MotionFactorOffsetY, e.FMotionFactorOffsetY);
    ReadInt(MouseUpDownEdit_Command_Address, e.FCommandAddress);
    // A typed -5 is stored as 0. The variable numbers below have no such limit here and pass on as
    // typed, negative ones included.
    e.FCommandAddress = std::max(0, e.FCommandAddress);
    ReadInt(MouseUpDownEdit_Command_InputVarToAdd, e.FCommandInputVarNr);
    ReadInt(MouseUpDownEdit_Command_InputVarMax, e.FCommandInputVarMax);
    e.FCommandInputVarOperation = RowOf<TQMT_IntVarOperationType>(ComboBox_Command_InputVarOp, kVarOpRows);
    ReadInt(MouseUpDownEdit_Command_ResultVar, e.FCommandResultVarNr);
    ReadInt(MouseUpDownEdit_Command_ResultVarToAdd, e.FCommandResultVarNrToAdd);
    e.FTrigger = CheckBox_Trigger->isChecked();
    ReadMS(MouseUpDownEdit_Trigger_Offset, e.FTriggerCommandOffsetMS);
    ReadMS(MouseUpDownEdit_Trigger_ReTriggerDelay, e.FTriggerCommandReTriggerDelayMS);
    e.FStopTrigger = CheckBox_StopTrigger->isChecked();
    ReadMS(MouseUpDownEdit_StopTrigger_Delay, e.FStopTriggerDelayMS);
    ReadMS(MouseUpDownEdit_StopTrigger_FadeOut, e.FStopTriggerFadeOutMS);
    e.FExecuteString = Edit_Trigger_ExecuteCommands->text();
    e.FExecuteAtLifeEndString = Edit_Trigger_ExecuteCommandsAtLifeEnd->text();
    // From here on a log entry names the ID just entered and no longer the stored one.
    id = QString::number(e.FInput_ID);

    if (FListLock != nullptr) lock.lock();
    CopyStoredSettings(e, *target);
    return true;
  } catch (const std::exception& ex) {
    RendererLog(QStringLiteral("LumaVISOSetCaptureCommands_ElementEditor.Element_DoUpdate(ID: ") + id +
                QStringLiteral(") exception ") + QString::fromUtf8(ex.what()));
    return false;
  }
}

// Lets the operator pick a command and appends it to the edit. A cancelled dialog or an empty
// choice leaves the text and the mark untouched.
void TFrame_LumaVISOSetCaptureCommands_ElementEditor::ChooseRemoteCommand(QLineEdit* Edit) {
  QString dot, description;
  if (!TimelineServicesHook().ShowCommandSelector(dot, description) || dot.isEmpty()) return;
  // Commands in the text are separated by a blank, which is added only where one is needed: "A"
  // and a choice of "B" give "A B", "A " gives the same, and an empty text becomes just "B".
  QString text = Edit->text();
  if (!text.isEmpty() && !text.endsWith(QLatin1Char(' '))) text += QLatin1Char(' ');
  Edit->setText(text + dot);
  // setText does not emit editingFinished, so the change has to be marked by hand.
  Element_SetNeedsUpdate();
}

// Returning true keeps the double click from the line edit, which would otherwise select a word.
// The cast is valid because Watched was just compared with the two QLineEdit members. Other events
// go on to QFrame.
bool TFrame_LumaVISOSetCaptureCommands_ElementEditor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonDblClick &&
      (Watched == Edit_Trigger_ExecuteCommands || Watched == Edit_Trigger_ExecuteCommandsAtLifeEnd)) {
    ChooseRemoteCommand(static_cast<QLineEdit*>(Watched));
    return true;
  }
  return QFrame::eventFilter(Watched, Event);
}

// ---- form -------------------------------------------------------------------------------------

TForm_LumaVISOSetCaptureCommandsCommandEditor::TForm_LumaVISOSetCaptureCommandsCommandEditor(QWidget* AOwner)
    : TForm_CustomCommandEditor(AOwner) {
  // Builds the bar of list-wide controls and the scroll area for the element frames. No list is
  // assigned yet, so the handlers test for null or just set a mark.
  setObjectName(QStringLiteral("Form_LumaVISOSetCaptureCommandsCommandEditor"));
  setWindowTitle(QStringLiteral("Edit Capture commands command"));
  TabSheet_SetCaptureCommandsList = new QWidget();
  TabSheet_SetCaptureCommandsList->setObjectName(QStringLiteral("TabSheet_SetCaptureCommandsList"));
  auto* page = new QVBoxLayout(TabSheet_SetCaptureCommandsList);
  PageControl_Editor->addTab(TabSheet_SetCaptureCommandsList, QStringLiteral("Capture-input commands"));

  auto* top = new QWidget(TabSheet_SetCaptureCommandsList);
  top->setObjectName(QStringLiteral("QMT_TransparentPanel_SetCaptureCommandsList_Oben"));
  auto* bar = new QHBoxLayout(top);
  bar->setContentsMargins(0, 0, 0, 0);
  // The button is added to the bar at once, so the order of creation is the order from left to
  // right.
  auto button = [top, bar](const char* Name, const QString& Caption, const QString& Hint) {
    auto* b = new QPushButton(Caption, top);
    b->setObjectName(QString::fromLatin1(Name));
    if (!Hint.isEmpty()) b->setToolTip(Hint);
    bar->addWidget(b);
    return b;
  };
  // The request is a single flag: several clicks before the next pass add one element.
  Button_Add_Element = button("Button_Add_Element", QStringLiteral("Add command"), QString());
  // The element is added by the next transfer pass.
  connect(Button_Add_Element, &QPushButton::clicked, this, [this] { AddElementCommandTriggered = true; });
  bar->addWidget(Label(top, QStringLiteral("Number of Variables:"),
                       QStringLiteral("Number of available variables (each V.I and V.R)")));
  MouseUpDownEdit_NumVariables = new TMouseUpDownEdit(top);
  MouseUpDownEdit_NumVariables->setObjectName(QStringLiteral("MouseUpDownEdit_NumVariables"));
  MouseUpDownEdit_NumVariables->setToolTip(QStringLiteral("Number of variables (each V.I and V.R)"));
  MouseUpDownEdit_NumVariables->AllowNegative = false;
  // The count is taken over on leaving the field or on Enter, not on each key, so typing 12 does
  // not first request a single variable.
  MouseUpDownEdit_NumVariables->OnExit = [this](QObject*) { NumVariablesExit(); };
  connect(MouseUpDownEdit_NumVariables, &QLineEdit::returnPressed, this, [this] { NumVariablesExit(); });
  bar->addWidget(MouseUpDownEdit_NumVariables);
  CheckBox_ZEROVarsOnActivation = new QCheckBox(QStringLiteral("ZERO values on activation"), top);
  CheckBox_ZEROVarsOnActivation->setObjectName(QStringLiteral("CheckBox_ZEROVarsOnActivation"));
  CheckBox_ZEROVarsOnActivation->setToolTip(QStringLiteral("Set all variables to zero when command is activated"));
  connect(CheckBox_ZEROVarsOnActivation, &QCheckBox::clicked, this, [this](bool On) { ZEROVarsOnActivation_Mark = On; });
  bar->addWidget(CheckBox_ZEROVarsOnActivation);
  Button_Zero = button("Button_Zero", QStringLiteral("Zero"), QStringLiteral("Zero variables now..."));
  // Acts at once on the assigned list, without a mark and without waiting for a transfer pass.
  connect(Button_Zero, &QPushButton::clicked, this, [this] {
    if (Assigned_CaptureInputCommandList != nullptr) Assigned_CaptureInputCommandList->ZERO_VarsNow();
  });
  Button_ResetDynamicData =
      button("Button_ResetDynamicData", QStringLiteral("Reset client data"),
             QStringLiteral("Try this if ORV-NET clients are connected and trigger-commands do not work properly anymore"));
  // Also immediate. The list drops its client data first, then the manager its own; a list without
  // a manager is still reset.
  connect(Button_ResetDynamicData, &QPushButton::clicked, this, [this] {
    if (Assigned_CaptureInputCommandList == nullptr) return;
    Assigned_CaptureInputCommandList->ResetClientData();
    if (Assigned_CaptureInputCommandsManager != nullptr) Assigned_CaptureInputCommandsManager->Reset_ClientData();
  });
  bar->addStretch(1);
  page->addWidget(top);

  QMT_TransparentScrollBox_CaptureCommandsList = new QScrollArea(TabSheet_SetCaptureCommandsList);
  QMT_TransparentScrollBox_CaptureCommandsList->setObjectName(QStringLiteral("QMT_TransparentScrollBox_CaptureCommandsList"));
  QMT_TransparentScrollBox_CaptureCommandsList->setWidgetResizable(true);
  QMT_TransparentPanel_SetCaptureCommandsList_FramesParent = new QWidget();
  QMT_TransparentPanel_SetCaptureCommandsList_FramesParent->setObjectName(
      QStringLiteral("QMT_TransparentPanel_SetCaptureCommandsList_FramesParent"));
  FFramesLayout = new QVBoxLayout(QMT_TransparentPanel_SetCaptureCommandsList_FramesParent);
  // This stretch must remain the last layout item. It takes the spare height, so few frames stay
  // at the top, and NewElementFrame inserts at the list index, in front of it.
  FFramesLayout->addStretch(1);
  QMT_TransparentScrollBox_CaptureCommandsList->setWidget(QMT_TransparentPanel_SetCaptureCommandsList_FramesParent);
  page->addWidget(QMT_TransparentScrollBox_CaptureCommandsList, 1);
}

TForm_LumaVISOSetCaptureCommandsCommandEditor::~TForm_LumaVISOSetCaptureCommandsCommandEditor() {
  // The frames are children of the scroll panel, which would delete them later. Deleting them here
  // is no double deletion, since a QObject leaves its parent when it is destroyed. Empty slots are
  // harmless: delete accepts null.
  for (auto*& f : CaptureInputCommandsFrames) {
    delete f;
    f = nullptr;
  }
  CaptureInputCommandsFrames.clear();
}

// The mutex belongs to the manager, and null means that no manager is assigned. Frames keep the
// pointer they were given, so a change of manager must be followed by RebuildElementFrames, as
// LoadFromCommand does.
std::recursive_mutex* TForm_LumaVISOSetCaptureCommandsCommandEditor::ListLock() const {
  return Assigned_CaptureInputCommandsManager != nullptr ? &Assigned_CaptureInputCommandsManager->CurrentCommandList_CS()
                                                         : nullptr;
}

void TForm_LumaVISOSetCaptureCommandsCommandEditor::NumVariablesExit() {
  // Records the wanted count; the list itself is resized by SaveToCommand. "8" sets the mark to 8,
  // while "abc" or "-1" puts the last requested count back into the field.
  bool ok = false;
  const int32_t n = MouseUpDownEdit_NumVariables->text().trimmed().toInt(&ok);
  // A text that is no count keeps the request as it was.
  if (ok && n >= 0) NumVariables_Mark = n;
  else
    MouseUpDownEdit_NumVariables->SetText(QString::number(NumVariables_Mark));
}

void TForm_LumaVISOSetCaptureCommandsCommandEditor::ResetEditState() {
  TForm_CustomCommandEditor::ResetEditState();
  // Only the add request is a one-time action that could be carried out later by mistake. The
  // variable count and the zero flag are wanted states, compared with the list, and are loaded
  // anew by LoadFromCommand.
  AddElementCommandTriggered = false;
}

// Creates the frame for an element that must already be in the list at Index. The slot has to be
// free: an occupied one would simply be overwritten and its frame would remain on the panel
// without an entry.
void TForm_LumaVISOSetCaptureCommandsCommandEditor::NewElementFrame(int32_t Index) {
  if (Index < 0 || Assigned_CaptureInputCommandList == nullptr) return;
  // Called with rising indexes, so this normally adds exactly one slot; any gap would be filled
  // with null.
  if (size_t(Index) >= CaptureInputCommandsFrames.size()) CaptureInputCommandsFrames.resize(size_t(Index) + 1, nullptr);
  // The object name comes from a running number and not from Index, because indexes are used again
  // after a deletion and two frames could then share a name.
  ++NextInteractivityFrameNameNr;
  auto* f = new TFrame_LumaVISOSetCaptureCommands_ElementEditor(QMT_TransparentPanel_SetCaptureCommandsList_FramesParent);
  f->setObjectName(QStringLiteral("InteractivityCommandsFrames_%1").arg(NextInteractivityFrameNameNr));
  CaptureInputCommandsFrames[size_t(Index)] = f;
  f->AssignElement(Index, Assigned_CaptureInputCommandList->Commands(Index), ListLock());
  // In list order, above the closing stretch.
  FFramesLayout->insertWidget(Index, f);
  f->show();
  // One click on the scroll bar's arrow moves by the height of one frame. The lower limit of 1
  // keeps the bar usable if the size hint is zero or invalid.
  QMT_TransparentScrollBox_CaptureCommandsList->verticalScrollBar()->setSingleStep(std::max(1, f->sizeHint().height()));
}

// ---- editor -----------------------------------------------------------------------------------

TForm_CustomCommandEditor* TLumaVISOSetCaptureCommandsCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_LumaVISOSetCaptureCommandsCommandEditor(AOwner);
}

// Brings the frames in line with the list: surplus ones are removed from the end, existing ones
// are bound again, missing ones are created. With 3 frames and element 0 deleted, frame 2 goes and
// frames 0 and 1 show the former elements 1 and 2. Unsaved edits in the controls are lost, as
// AssignElement reloads them. Without a list, no frame remains.
void TLumaVISOSetCaptureCommandsCommandEditor::RebuildElementFrames() {
  TForm_LumaVISOSetCaptureCommandsCommandEditor* form = Form();
  if (form == nullptr) return;
  TQMT_CaptureInputCommandList* list = form->Assigned_CaptureInputCommandList;
  const int32_t n = list != nullptr ? list->Count() : 0;
  auto& frames = form->CaptureInputCommandsFrames;
  while (int32_t(frames.size()) > n) {
    delete frames.back();
    frames.pop_back();
  }
  // Taken before the loop because NewElementFrame enlarges the same vector. The frames it creates
  // are already bound and need no second AssignElement.
  const size_t existing = frames.size();
  for (int32_t i = 0; i < n; ++i) {
    if (size_t(i) < existing) frames[size_t(i)]->AssignElement(i, list->Commands(i), form->ListLock());
    else
      form->NewElementFrame(i);
  }
}

// Points the form at the command's list and sets controls and marks to the list's present state,
// so that a pass directly afterwards finds nothing to write.
void TLumaVISOSetCaptureCommandsCommandEditor::LoadFromCommand() {
  TForm_LumaVISOSetCaptureCommandsCommandEditor* form = Form();
  try {
    TCustomCommandEditor::LoadFromCommand();
    // For another kind of command the cast gives null. List and manager then become null too, the
    // count shows 0, and the rebuild removes the frames, so none keeps a pointer into the previous
    // list.
    auto* c = form != nullptr ? dynamic_cast<TLumaVISOGlobalSetCaptureCommandsCommand*>(form->FCommand) : nullptr;
    if (form != nullptr) {
      form->Assigned_Editor = this;
      form->Assigned_CaptureInputCommandList = c != nullptr ? c->CaptureInputCommandList() : nullptr;
      form->Assigned_CaptureInputCommandsManager = c != nullptr ? c->CaptureInputCommandsManager() : nullptr;
      TQMT_CaptureInputCommandList* list = form->Assigned_CaptureInputCommandList;
      // The marks are set along with the controls. SaveToCommand compares the marks with the list,
      // so a mark left from the previous command would be written into this one.
      form->NumVariables_Mark = list != nullptr ? list->VariablesCount() : 0;
      form->MouseUpDownEdit_NumVariables->SetText(QString::number(form->NumVariables_Mark));
      form->ZEROVarsOnActivation_Mark = list != nullptr && list->ZERO_VarsOnActivate();
      form->CheckBox_ZEROVarsOnActivation->setChecked(form->ZEROVarsOnActivation_Mark);
      RebuildElementFrames();
    }
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("Capture-commands editor: loading failed: ") + QString::fromUtf8(e.what()));
  }
  // Outside the try block, so the form is refreshed even after a failed load.
  if (form != nullptr) form->Force_Alles_Anzeigen();
}

// Carries out what the operator marked, in a fixed order: add, variable count, zero flag, edits,
// deletions. Writes happen only behind a mark or a difference, each preceded by
// SomeParameterChanged_Check.
void TLumaVISOSetCaptureCommandsCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomCommandEditor::SaveToCommand(ACommand);
  TForm_LumaVISOSetCaptureCommandsCommandEditor* form = Form();
  auto* c = dynamic_cast<TLumaVISOGlobalSetCaptureCommandsCommand*>(ACommand);
  if (form == nullptr || c == nullptr) return;
  // The list cached by LoadFromCommand is compared with the command's own below. Marks and frames
  // describe that one list, so a pass for another selected command must end before it touches
  // anything.
  TQMT_CaptureInputCommandList* list = form->Assigned_CaptureInputCommandList;
  const TCustomCommandClass cls = TLumaVISOGlobalSetCaptureCommandsCommand::StaticClass();
  // Never all-selected: true for the edited command alone.
  if (list == nullptr || c->CaptureInputCommandList() != list || !IsCommandAffected(ACommand, false, cls)) return;
  if (form->AddElementCommandTriggered) {
    // Cleared before the work, so one request gives one element even if a later step throws.
    form->AddElementCommandTriggered = false;
    SomeParameterChanged_Check(ACommand, QString());
    list->Add();
    // The new element is the last one, so its frame goes into a new slot at the end and index and
    // position still agree. It starts without marks and is passed over by the loops below.
    form->NewElementFrame(list->Count() - 1);
  }
  if (list->VariablesCount() != form->NumVariables_Mark) {
    SomeParameterChanged_Check(ACommand, QString());
    list->SetVariablesCount(form->NumVariables_Mark);
  }
  if (list->ZERO_VarsOnActivate() != form->ZEROVarsOnActivation_Mark) {
    SomeParameterChanged_Check(ACommand, QString());
    // Held until the end of this block, so the flag changes under the mutex when a manager is
    // assigned.
    std::unique_lock<std::recursive_mutex> lock;
    if (std::recursive_mutex* m = form->ListLock()) lock = std::unique_lock<std::recursive_mutex>(*m);
    list->SetZERO_VarsOnActivate(form->ZEROVarsOnActivation_Mark);
  }
  auto& frames = form->CaptureInputCommandsFrames;
  // Edits first: the rebuild after a deletion reloads every frame from its element, which
  // would drop an edit made in the same pass.
  for (TFrame_LumaVISOSetCaptureCommands_ElementEditor* f : frames) {
    // The order of the tests matters: GetContentChanged clears the mark and therefore comes last,
    // so a frame refused by an earlier test keeps its edit for a later pass. Frames marked for
    // deletion are skipped, since their element goes in the next loop anyway.
    if (f == nullptr || f->MarkedForDeletion() ||
        !IsCommandAffected(ACommand, f->CheckBox_Selected_Element->isChecked(), cls) || !f->GetContentChanged())
      continue;
    SomeParameterChanged_Check(ACommand, QString());
    f->Element_DoUpdate();
  }
  bool removed = false;
  // Runs from the end because a deletion moves the later elements down. With 1 and 3 marked, 3
  // goes first and 1 is still in its place; upwards, the former element 3 would sit at index 2 by
  // the time its turn came.
  for (int32_t i = int32_t(frames.size()) - 1; i >= 0; --i) {
    TFrame_LumaVISOSetCaptureCommands_ElementEditor* f = frames[size_t(i)];
    if (f == nullptr || !f->MarkedForDeletion() || !IsCommandAffected(ACommand, f->CheckBox_Selected_Element->isChecked(), cls))
      continue;
    SomeParameterChanged_Check(ACommand, QString());
    list->Delete(i);
    removed = true;
  }
  // Until this call the frames still have their old numbers, and some point to deleted elements,
  // so nothing may use them between the loop and the rebuild. One rebuild serves all deletions of
  // the pass.
  if (removed) RebuildElementFrames();
}
