/*
 * Edits the set-parameters record of a command through a tabbed form that works on a copy.
 * LoadFromCommand copies the command's record into NewSetParametersStatus and fills the lists, the
 * handlers change that copy, and Alles_Anzeigen shows it again with the resolved device addresses.
 * SaveToCommand then writes the groups whose "selected" boxes apply into the command it is given.
 * The used modifiers and lights take another path: until a save they live as text rows in their
 * list boxes. Links are stored relative to the owning command's address, so they are converted
 * when the target command sits at another address. A shared fill counter keeps the handlers quiet
 * while code, not the user, sets the widgets.
 */
#include "editors/LumaVISO_ObjectSetParametersCommandEditor.h"

#include "core/Globale_Definitionen_Text.h"
#include "editors/CommandEditors_Hooks.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Above zero while LoadFromCommand or Alles_Anzeigen is setting widgets. It is a counter, not a
// flag, so nested guards end correctly, and it is shared by the forms of this editor because it
// lives at file level. Handlers that write to the working copy test it first; without that,
// filling a widget could write half-loaded values back.
std::atomic<int32_t> gFilling{0};
bool Filling() { return gFilling.load() > 0; }

// Marks a link that points at no device. It is not an offset, so it has to be tested before an
// address is added to it or subtracted from it, as the display and the absolute conversion in
// SaveToCommand do.
constexpr int32_t NoLink = TLumaVISOObjectSetParametersCommand::NoConnection;
constexpr int32_t Stages = TLumaVISOObjectSetParametersCommand::Stages;
constexpr int32_t MaxModifiers = TLumaVISOObjectSetParametersCommand::MaxModifiers;
constexpr int32_t MaxLights = TLumaVISOObjectSetParametersCommand::MaxLights;
// The highest device address. Absolute addresses run from 0 to 299, so a relative one can lie
// between -299 and 299: the first device reaching the last, or the reverse. The spin boxes take
// that range; whether own address plus offset still hits a device is tested by InRange.
constexpr int32_t MaxAddress = 299;

// The row number is cast straight to TDrawMethod when a row is chosen and used as the row when it
// is shown, so the order of these texts has to follow the enum.
const char* const kDrawMethods[] = {"Quick-draw: Fastest, but many drawing-errors at non-flat objects",
                                    "Sorted-draw (Behind to front): Slow, but nearly no drawing-errors for any objects"};
// Row numbers are cast to TDrawFillMode; inserting or reordering a text changes the meaning of
// stored values.
const char* const kFillModes[] = {"Solid (Dododize)", "Wireframe smooth", "Wireframe aliased", "Points"};
// Row numbers are cast to TRotationOrder, so a new order belongs at the place its enum value has.
const char* const kRotationOrders[] = {"Z Y X", "Z X Y", "Y X Z", "Y Z X", "X Z Y", "X Y Z"};
// The row number itself is stored in TexCoordOp for the stage shown, so these texts may be
// reworded but not reordered.
const char* const kTexCoordOps[] = {"  Software (standard)",
                                    "  Direct3D (faster, but no modifiers)",
                                    "  CAMERASPACENORMAL (no modifiers)",
                                    "  CAMERASPACEPOSITION (no modifiers)",
                                    "  CAMERASPACEREFLECTIONVECTOR (no modifiers)",
                                    "  SPHEREMAP (no modifiers)"};

// Row i of the result is entry i of the table. The form stores row numbers as the values of the
// state, so the rows must not be sorted or filtered here.
QStringList Items(const TLumaVISOStateTable& T) {
  QStringList l;
  for (int32_t i = 0; i < T.Count; ++i) l << T.TextOf(i);
  return l;
}
// Takes the array by reference so that its length N is deduced; a text added to one of the tables
// above appears in the list without a count to maintain.
template <size_t N>
QStringList Items(const char* const (&T)[N]) {
  QStringList l;
  for (const char* t : T) l << QString::fromLatin1(t);
  return l;
}
// One row per texture stage, with the row number equal to the stage index: "Image[0]", "Mask[1]",
// "Mask[2]" and so on up to Stages - 1.
QStringList StageItems() {
  QStringList l{QStringLiteral("Image[0]")};
  for (int32_t i = 1; i < Stages; ++i) l << QStringLiteral("Mask[%1]").arg(i);
  return l;
}

// Adding items to an empty combo box makes the first row current, which would emit
// currentIndexChanged. The blocker holds that back, so refilling does not look like a choice of
// row 0. The caller or the next display pass sets the real row.
void Fill(QComboBox* C, const QStringList& L) {
  const QSignalBlocker b(C);
  C->clear();
  C->addItems(L);
}
// Leaves the list without a current row. Signals are blocked because clearing a list with a
// current row would report a row change to the handlers.
void Fill(QListWidget* C, const QStringList& L) {
  const QSignalBlocker b(C);
  C->clear();
  C->addItems(L);
}
// A value with no matching row shows as an empty selection (-1) instead of a wrong entry. The
// handlers skip index -1 when they read back, so such a stored value survives an edit of another
// field. With 16 rows, value 16 gives -1 and stays 16 in the record.
void Show(QComboBox* C, int32_t Row) {
  const QSignalBlocker b(C);
  C->setCurrentIndex(Row >= 0 && Row < C->count() ? Row : -1);
}
// Same rule as for combo boxes: a row outside the list clears the selection, and the row handlers
// ignore -1.
void Show(QListWidget* C, int32_t Row) {
  const QSignalBlocker b(C);
  C->setCurrentRow(Row >= 0 && Row < C->count() ? Row : -1);
}
void Show(QCheckBox* C, bool On) {
  const QSignalBlocker b(C);
  C->setChecked(On);
}
// A spin box with the focus is left alone, because its own valueChanged leads to a refresh while
// the user is still typing; setting the value then would rewrite the text and move the cursor. The
// box catches up on a later pass, once it has lost the focus.
void Show(QSpinBox* S, int32_t Value) {
  if (S->hasFocus()) return;
  const QSignalBlocker b(S);
  S->setValue(Value);
}

// Puts the relative address first because LeadingNumber reads it back from the row when saving;
// the part in brackets is for the reader. Relative -3 for a command at address 10 gives "-3 =
// device[7]". The absolute number is not range-checked, so rows near the ends can name addresses
// below 0 or above 299.
QString DeviceRow(int32_t Relative, int32_t Own) {
  return QString::number(Relative) + QStringLiteral(" = device[") + QString::number(Own + Relative) + QStringLiteral("]");
}
bool InRange(int32_t A) { return A >= 0 && A <= MaxAddress; }

// Sets the object name and hands back the same pointer with its own type, so that a widget can be
// created, named and assigned in one expression.
template <class W>
W* Named(W* Widget, const char* Name) {
  Widget->setObjectName(QString::fromLatin1(Name));
  return Widget;
}
// The range is set before ConnectHandlers runs, so a value clamped by setRange does not reach a
// handler. Without a range QSpinBox would allow 0 to 99 only, which has no room for negative
// offsets.
QSpinBox* NewSpin(QWidget* P, const char* Name, int32_t Min, int32_t Max) {
  auto* s = Named(new QSpinBox(P), Name);
  s->setRange(Min, Max);
  return s;
}
QPushButton* NewButton(QWidget* P, const char* Name, const QString& Caption, const QString& Hint = QString()) {
  auto* b = Named(new QPushButton(Caption, P), Name);
  if (!Hint.isEmpty()) b->setToolTip(Hint);
  return b;
}
QCheckBox* NewBox(QWidget* P, const char* Name, const QString& Caption, const QString& Hint = QString()) {
  auto* b = Named(new QCheckBox(Caption, P), Name);
  if (!Hint.isEmpty()) b->setToolTip(Hint);
  return b;
}
// Adds the group to the layout of the page, so the page must already have one; AddPage has to
// supply it. The new QHBoxLayout installs itself on the group, which is what Add relies on.
QGroupBox* NewGroup(QWidget* Page, const char* Name, const QString& Caption) {
  auto* g = Named(new QGroupBox(Caption, Page), Name);
  new QHBoxLayout(g);
  Page->layout()->addWidget(g);
  return g;
}
// Widgets appear from left to right in the order given. Adding them to the layout also makes the
// group their parent, which is how labels created without a parent get an owner.
void Add(QWidget* Group, std::initializer_list<QWidget*> Widgets) {
  for (QWidget* w : Widgets) Group->layout()->addWidget(w);
}

const QString kAbsHint = QStringLiteral("Set absolute destination address for all selected commands");
const QString kRelHint = QStringLiteral("Set relative address for all selected commands");
const QString kDefaultHint = QStringLiteral("Set to default values");

// Exchanges the texts, not the items, so the current row stays where it is and a caller that wants
// the selection to follow must move it. Rows outside the list are ignored, which lets callers pass
// r - 1 or r + 1 without testing the ends.
void SwapRows(QListWidget* L, int32_t A, int32_t B) {
  if (A < 0 || B < 0 || A >= L->count() || B >= L->count()) return;
  const QString t = L->item(A)->text();
  L->item(A)->setText(L->item(B)->text());
  L->item(B)->setText(t);
}
// Copies the row text, so the same device can be added more than once. The selection then moves
// down one row, so repeated clicks add consecutive devices; on the last row it stays. The length
// is not limited here: SaveToCommand takes the rows up to the maximum count.
void AddSelected(QListWidget* Available, QListWidget* Used) {
  const int32_t r = Available->currentRow();
  if (r < 0) return;
  Used->addItem(Available->item(r)->text());
  if (r + 1 < Available->count()) Available->setCurrentRow(r + 1);
}
// takeItem removes the row from the list and passes ownership to the caller, hence the delete. The
// selection stays at the same position or falls back to the new last row: removing row 2 of three
// leaves two rows and selects row 1. When the list becomes empty, the minimum is -1, which means
// no selection.
void RemoveSelected(QListWidget* Used) {
  const int32_t r = Used->currentRow();
  if (r < 0) return;
  delete Used->takeItem(r);
  Used->setCurrentRow(std::min(r, Used->count() - 1));
}
// The flag exists only as text in the row until SaveToCommand looks for it. The search is
// case-sensitive, so the word "device" in the row does not count as a flag. Toggling "3 =
// device[13]" with CS gives "3 = device[13] CS"; toggling again takes the two letters out and
// leaves the blank.
void ToggleFlag(QListWidget* Used, const QString& Flag) {
  QListWidgetItem* i = Used->currentItem();
  if (i == nullptr) return;
  QString t = i->text();
  const QString tagged = QStringLiteral(" ") + Flag;
  if (t.contains(Flag))
    t.remove(t.indexOf(Flag), Flag.size());
  else
    t += tagged;
  i->setText(t);
}
// Gets the relative address back out of a row built by DeviceRow. The fallback is returned when
// the extracted text is no integer; the callers pass the entry's present value, so an unreadable
// row leaves it unchanged.
int32_t LeadingNumber(const QString& Row, int32_t Fallback) {
  bool ok = false;
  const int32_t v = ExtractNumberText(Row).toInt(&ok);
  return ok ? v : Fallback;
}

}  // namespace

// Returns a reference to the shared default record, not a copy. The handlers of the "Default"
// buttons keep this reference for the life of the form.
const TQMT_SetParametersStatus& DefaultSetParametersStatus() { return Default_ObjectDeviceStatus.SetParametersStatus; }

// ---- the form: pages ------------------------------------------------------------------------

TForm_LumaVISOObjectSetParametersCommandEditor::TForm_LumaVISOObjectSetParametersCommandEditor(QWidget* AOwner)
    : TForm_CustomSubTrackCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_LumaVISOObjectSetParametersCommandEditor"));
  setWindowTitle(QStringLiteral("Edit Set-parameters command"));
  // The builders create the widgets and store them in the members that the handlers, the display
  // and the save pass use without null tests. A widget that is dropped from a builder must
  // therefore be dropped from those places too.
  TabSheet_Connection = BuildConnections();
  TabSheet_DrawOrder = BuildDrawing();
  TabSheet_RotationOrder = BuildRotation();
  TabSheet_DepthTesting = BuildDepth();
  TabSheet_MaskTextureSettings = BuildTextures();
  TabSheet_Blending = BuildBlending();
  TabSheet_Modifiers = BuildModifiers();
  TabSheet_Lights = BuildLights();
  // Has to come after the last builder, since it connects widgets from the different pages, and
  // before the first load, so that no user action goes unheard.
  ConnectHandlers();
  UpdateDragDropRegistrationForAllComponents();
}

// Four groups for links to other devices. Each link has an "absolute" and a "relative" box, which
// decide in SaveToCommand how the link is carried to other commands: same target device, or same
// offset. ConnectHandlers makes the two exclude each other.
QWidget* TForm_LumaVISOObjectSetParametersCommandEditor::BuildConnections() {
  QWidget* p = AddPage("TabSheet_Connection", QStringLiteral("Connections"));
  GroupBox_ConnectToObject = NewGroup(p, "GroupBox_ConnectToObject", QStringLiteral("Object-coordinates connection"));
  CheckBox_ConnectToObject_Used = NewBox(GroupBox_ConnectToObject, "CheckBox_ConnectToObject_Used", QString(),
                                         QStringLiteral("Check, if you want to connect this object to another one..."));
  SpinEdit_ConnectToObject = NewSpin(GroupBox_ConnectToObject, "SpinEdit_ConnectToObject", -MaxAddress, MaxAddress);
  Label_ConnectToObjectInfo = Named(new QLabel(GroupBox_ConnectToObject), "Label_ConnectToObjectInfo");
  Button_ConnectToTrackDefaultValues =
      NewButton(GroupBox_ConnectToObject, "Button_ConnectToTrackDefaultValues", QStringLiteral("Default"));
  CheckBox_Selected_ConnectedToTrack_Absolute = NewAllSelectedBox(
      GroupBox_ConnectToObject, "CheckBox_Selected_ConnectedToTrack_Absolute", QStringLiteral("absolute"), kAbsHint);
  CheckBox_Selected_ConnectedToTrack_Relative = NewAllSelectedBox(
      GroupBox_ConnectToObject, "CheckBox_Selected_ConnectedToTrack_Relative", QStringLiteral("relative"), kRelHint);
  Add(GroupBox_ConnectToObject, {new QLabel(QStringLiteral("Relative address:")), CheckBox_ConnectToObject_Used,
                                 SpinEdit_ConnectToObject, Label_ConnectToObjectInfo, Button_ConnectToTrackDefaultValues,
                                 CheckBox_Selected_ConnectedToTrack_Absolute, CheckBox_Selected_ConnectedToTrack_Relative});

  GroupBox_ConnectToScene = NewGroup(p, "GroupBox_ConnectToScene", QStringLiteral("Object is part of scene"));
  SpinEdit_ConnectToScene = NewSpin(GroupBox_ConnectToScene, "SpinEdit_ConnectToScene", -MaxAddress, MaxAddress);
  Label_ConnectToSceneInfo = Named(new QLabel(GroupBox_ConnectToScene), "Label_ConnectToSceneInfo");
  Button_Default_ConnectToScene = NewButton(GroupBox_ConnectToScene, "Button_Default_ConnectToScene", QStringLiteral("Default"));
  CheckBox_Selected_ConnectedToScene_Absolute = NewAllSelectedBox(
      GroupBox_ConnectToScene, "CheckBox_Selected_ConnectedToScene_Absolute", QStringLiteral("absolute"), kAbsHint);
  CheckBox_Selected_ConnectedToScene_Relative = NewAllSelectedBox(
      GroupBox_ConnectToScene, "CheckBox_Selected_ConnectedToScene_Relative", QStringLiteral("relative"), kRelHint);
  Add(GroupBox_ConnectToScene, {SpinEdit_ConnectToScene, Label_ConnectToSceneInfo, Button_Default_ConnectToScene,
                                CheckBox_Selected_ConnectedToScene_Absolute, CheckBox_Selected_ConnectedToScene_Relative});

  QGroupBox* rt = NewGroup(p, "GroupBox_Rendertarget", QStringLiteral("Draw to Rendertarget of object"));
  SpinEdit_Rendertarget_Object = NewSpin(rt, "SpinEdit_Rendertarget_Object", -MaxAddress, MaxAddress);
  SpinEdit_Rendertarget_Object->setToolTip(QStringLiteral("Relative address of device to render to (0 = Screen)"));
  Label_ConnectToRendertargetInfo = Named(new QLabel(rt), "Label_ConnectToRendertargetInfo");
  SpinEdit_Rendertarget_TexLevel = NewSpin(rt, "SpinEdit_Rendertarget_TexLevel", 0, 2);
  SpinEdit_Rendertarget_TexLevel->setToolTip(
      QStringLiteral("0 = Image, 1 = mask1 (This level must be set to rendertarget in the referenced object)"));
  Button_Default_RendertargetObject = NewButton(rt, "Button_Default_RendertargetObject", QStringLiteral("Default"));
  // This box has no field in the record. SaveToCommand reads it directly, and only after it has
  // changed the render target link of a command.
  CheckBox_Rendertarget_FitBaseAspectRatio =
      NewBox(rt, "CheckBox_Rendertarget_FitBaseAspectRatio", QStringLiteral("Fit base aspect ratio to rendertarget"),
             QStringLiteral("Try to fit own load-object commands base aspect ratio to referenced rendertarget (if there is "
                            "one...)"));
  CheckBox_Selected_Rendertarget_Object_Absolute =
      NewAllSelectedBox(rt, "CheckBox_Selected_Rendertarget_Object_Absolute", QStringLiteral("absolute"), kAbsHint);
  CheckBox_Selected_Rendertarget_Object_Relative =
      NewAllSelectedBox(rt, "CheckBox_Selected_Rendertarget_Object_Relative", QStringLiteral("relative"), kRelHint);
  Add(rt, {SpinEdit_Rendertarget_Object, Label_ConnectToRendertargetInfo, new QLabel(QStringLiteral("Texture level:")),
           SpinEdit_Rendertarget_TexLevel, Button_Default_RendertargetObject, CheckBox_Rendertarget_FitBaseAspectRatio,
           CheckBox_Selected_Rendertarget_Object_Absolute, CheckBox_Selected_Rendertarget_Object_Relative});

  QGroupBox* sh = NewGroup(p, "GroupBox_ConnectedShaderUsesScene", QStringLiteral("Shader uses additional scene"));
  SpinEdit_ConnectedShaderUsesScene = NewSpin(sh, "SpinEdit_ConnectedShaderUsesScene", -MaxAddress, MaxAddress);
  Label_ConnectedShaderUsesSceneInfo = Named(new QLabel(sh), "Label_ConnectedShaderUsesSceneInfo");
  Button_Default_ConnectedShaderUsesScene =
      NewButton(sh, "Button_Default_ConnectedShaderUsesScene", QStringLiteral("Default"));
  CheckBox_Selected_ConnectedShaderUsesScene_Absolute =
      NewAllSelectedBox(sh, "CheckBox_Selected_ConnectedShaderUsesScene_Absolute", QStringLiteral("absolute"), kAbsHint);
  CheckBox_Selected_ConnectedShaderUsesScene_Relative =
      NewAllSelectedBox(sh, "CheckBox_Selected_ConnectedShaderUsesScene_Relative", QStringLiteral("relative"), kRelHint);
  Add(sh, {SpinEdit_ConnectedShaderUsesScene, Label_ConnectedShaderUsesSceneInfo, Button_Default_ConnectedShaderUsesScene,
           CheckBox_Selected_ConnectedShaderUsesScene_Absolute, CheckBox_Selected_ConnectedShaderUsesScene_Relative});
  return p;
}

// Groups for draw order, fill mode, culling and render target clearing. The draw order has two
// ways to reach other commands: "absolute" sets the same value, "relative" adds the step collected
// in DrawOrderDelta.
QWidget* TForm_LumaVISOObjectSetParametersCommandEditor::BuildDrawing() {
  QWidget* p = AddPage("TabSheet_DrawOrder", QStringLiteral("Drawing"));
  QGroupBox* order =
      NewGroup(p, "GroupBox_DrawOrder", QStringLiteral("Draw order   (Tracks with lower value are drawn first)"));
  SpinEdit_DrawOrder = NewSpin(order, "SpinEdit_DrawOrder", -1000000, 1000000);
  Button_DrawOrderDefaultValue = NewButton(order, "Button_DrawOrderDefaultValue", QStringLiteral("0"));
  CheckBox_Selected_DrawOrder_Absolute = NewAllSelectedBox(order, "CheckBox_Selected_DrawOrder_Absolute",
                                                           QStringLiteral("absolute"),
                                                           QStringLiteral("Set this draw order for all selected commands"));
  CheckBox_Selected_DrawOrder_Relative = NewAllSelectedBox(
      order, "CheckBox_Selected_DrawOrder_Relative", QStringLiteral("relative"),
      QStringLiteral("Change draw order relative for all selected commands"));
  Add(order, {SpinEdit_DrawOrder, Button_DrawOrderDefaultValue, CheckBox_Selected_DrawOrder_Absolute,
              CheckBox_Selected_DrawOrder_Relative});
  QGroupBox* fill = NewGroup(p, "GroupBox_Fillmode", QStringLiteral("Fillmode"));
  RadioGroup_DrawingFillMode = Named(new QListWidget(fill), "RadioGroup_DrawingFillMode");
  CheckBox_Selected_DrawingFillMode = NewAllSelectedBox(fill, "CheckBox_Selected_DrawingFillMode");
  Add(fill, {RadioGroup_DrawingFillMode, CheckBox_Selected_DrawingFillMode});
  QGroupBox* cull = NewGroup(p, "GroupBox_Culling", QStringLiteral("Culling"));
  CheckBox_FrontCounterClockwise = NewBox(cull, "CheckBox_FrontCounterClockwise", QStringLiteral("FrontCounterClockwise"),
                                          QStringLiteral("Defines which trianlge drawing direction is defined as front"));
  CheckBox_Selected_Culling = NewAllSelectedBox(cull, "CheckBox_Selected_Culling");
  Add(cull, {CheckBox_FrontCounterClockwise, CheckBox_Selected_Culling});
  QGroupBox* clear = NewGroup(p, "GroupBox_RendertargetClearing", QStringLiteral("Rendertarget clearing"));
  CheckBox_ClearRendertargetEnabled = NewBox(
      clear, "CheckBox_ClearRendertargetEnabled", QStringLiteral("Clear rendertarget(s) each frame (Default: ON)"),
      QStringLiteral("If object has rendertarget(s): Clear it before drawing to (if any object draws to it at all)"));
  CheckBox_Selected_ClearRendertargetEnabled = NewAllSelectedBox(clear, "CheckBox_Selected_ClearRendertargetEnabled");
  Add(clear, {CheckBox_ClearRendertargetEnabled, CheckBox_Selected_ClearRendertargetEnabled});
  // The drawing method stays hidden; its value still loads and transfers.
  QGroupBox* method = NewGroup(p, "GroupBox_DrawingMethod", QStringLiteral("Drawing method"));
  RadioGroup_DrawingMethod = Named(new QListWidget(method), "RadioGroup_DrawingMethod");
  CheckBox_Selected_DrawMethod = NewAllSelectedBox(method, "CheckBox_Selected_DrawMethod");
  Add(method, {RadioGroup_DrawingMethod, CheckBox_Selected_DrawMethod});
  method->setVisible(false);
  return p;
}

// The chosen row is the rotation order itself; the texts are filled in by LoadFromCommand.
QWidget* TForm_LumaVISOObjectSetParametersCommandEditor::BuildRotation() {
  QWidget* p = AddPage("TabSheet_RotationOrder", QStringLiteral("Rotation order"));
  QGroupBox* g = NewGroup(p, "GroupBox_RotationOrder", QStringLiteral("Rotation order"));
  ListBox_RotationOrder = Named(new QListWidget(g), "ListBox_RotationOrder");
  Button_RotationOrderDefaultValues = NewButton(g, "Button_RotationOrderDefaultValues", QStringLiteral("Default"));
  CheckBox_Selected_RotationOrder = NewAllSelectedBox(g, "CheckBox_Selected_RotationOrder");
  Add(g, {ListBox_RotationOrder, Button_RotationOrderDefaultValues, CheckBox_Selected_RotationOrder});
  return p;
}

// The z-buffer group has no default button or "selected" box of its own. Both in the depth group
// cover it too: the button resets the z-buffer fields, and the box decides whether they are saved
// together with the depth test and function.
QWidget* TForm_LumaVISOObjectSetParametersCommandEditor::BuildDepth() {
  QWidget* p = AddPage("TabSheet_DepthTesting", QStringLiteral("Depth"));
  QGroupBox* g = NewGroup(p, "GroupBox_DepthTesting", QStringLiteral("Depth"));
  CheckBox_DepthTesting = NewBox(g, "CheckBox_DepthTesting", QStringLiteral("Depth-testing enabled"));
  Button_DepthTestingDefaultValues = NewButton(g, "Button_DepthTestingDefaultValues", QStringLiteral("Default"));
  CheckBox_Selected_Depth = NewAllSelectedBox(g, "CheckBox_Selected_Depth");
  ListBox_DepthFunction = Named(new QListWidget(g), "ListBox_DepthFunction");
  Add(g, {CheckBox_DepthTesting, Button_DepthTestingDefaultValues, CheckBox_Selected_Depth,
          new QLabel(QStringLiteral("Depth function")), ListBox_DepthFunction});
  QGroupBox* z = NewGroup(p, "GroupBox_ZBuffer", QStringLiteral("Z-buffer options"));
  CheckBox_ZBufferReadOnly = NewBox(z, "CheckBox_ZBufferReadOnly", QStringLiteral("Don\u00B4t modify z-buffer"));
  CheckBox_ZBufferClearBefore = NewBox(z, "CheckBox_ZBufferClearBefore", QStringLiteral("Clear z-buffer before drawing"));
  MouseUpDownEdit_ZBufferClearValue = Named(new QLineEdit(z), "MouseUpDownEdit_ZBufferClearValue");
  Add(z, {CheckBox_ZBufferReadOnly, CheckBox_ZBufferClearBefore, new QLabel(QStringLiteral("clear value (0..1)")),
          MouseUpDownEdit_ZBufferClearValue});
  return p;
}

// The controls below the stage box show one stage at a time, the one in TexLevel. Changing the
// stage redisplays the same widgets with other array elements, so a handler here must use TexLevel
// at the time of the event.
QWidget* TForm_LumaVISOObjectSetParametersCommandEditor::BuildTextures() {
  QWidget* p = AddPage("TabSheet_MaskTextureSettings", QStringLiteral("Textures"));
  QGroupBox* st = NewGroup(p, "GroupBox_Stage", QStringLiteral("Stage:"));
  ComboBox_TexLevel = Named(new QComboBox(st), "ComboBox_TexLevel");
  // Sends the combo box's events through eventFilter first, which replaces the usual wheel
  // handling with a step through the stages.
  ComboBox_TexLevel->installEventFilter(this);
  Button_Default_Textures_Stage =
      NewButton(st, "Button_Default_Textures_Stage", QStringLiteral("Default"), QStringLiteral("Reset complete stage to default"));
  Button_Default_Textures_AllStages = NewButton(st, "Button_Default_Textures_AllStages", QStringLiteral("Default all"),
                                                QStringLiteral("Reset all stages to default"));
  Add(st, {ComboBox_TexLevel, Button_Default_Textures_Stage, Button_Default_Textures_AllStages});

  QGroupBox* co = NewGroup(p, "GroupBox_Coordinates", QStringLiteral("Coordinates"));
  CheckBox_MaskCoordinateDevice =
      NewBox(co, "CheckBox_MaskCoordinateDevice", QString(), QStringLiteral("Check, if you want to animate this mask"));
  SpinEdit_Textures_CoordinateDeviceToUse =
      NewSpin(co, "SpinEdit_Textures_CoordinateDeviceToUse", -MaxAddress, MaxAddress);
  Label_MaskCoordinateDeviceInfo = Named(new QLabel(co), "Label_MaskCoordinateDeviceInfo");
  Button_Default_Textures_Coordinates = NewButton(co, "Button_Default_Textures_Coordinates", QStringLiteral("Default"), kDefaultHint);
  CheckBox_Selected_Textures_CoordinateDeviceToUse_Absolute = NewAllSelectedBox(
      co, "CheckBox_Selected_Textures_CoordinateDeviceToUse_Absolute", QStringLiteral("absolute"), kAbsHint);
  CheckBox_Selected_Textures_CoordinateDeviceToUse_Relative = NewAllSelectedBox(
      co, "CheckBox_Selected_Textures_CoordinateDeviceToUse_Relative", QStringLiteral("relative"), kRelHint);
  Add(co, {CheckBox_MaskCoordinateDevice, SpinEdit_Textures_CoordinateDeviceToUse, Label_MaskCoordinateDeviceInfo,
           Button_Default_Textures_Coordinates, CheckBox_Selected_Textures_CoordinateDeviceToUse_Absolute,
           CheckBox_Selected_Textures_CoordinateDeviceToUse_Relative});

  QGroupBox* op = NewGroup(p, "GroupBox_Operation", QStringLiteral("Operation"));
  ComboBox_Textures_ColorOp = Named(new QComboBox(op), "ComboBox_Textures_ColorOp");
  Button_Default_Textures_Operation = NewButton(op, "Button_Default_Textures_Operation", QStringLiteral("Default"), kDefaultHint);
  CheckBox_Selected_Textures_Operation = NewAllSelectedBox(op, "CheckBox_Selected_Textures_Operation");
  Add(op, {ComboBox_Textures_ColorOp, Button_Default_Textures_Operation, CheckBox_Selected_Textures_Operation});

  QGroupBox* fi = NewGroup(p, "GroupBox_Filter", QStringLiteral("Filter"));
  ComboBox_Textures_Filter = Named(new QComboBox(fi), "ComboBox_Textures_Filter");
  ComboBox_Textures_MaxAnisotropy = Named(new QComboBox(fi), "ComboBox_Textures_MaxAnisotropy");
  ComboBox_Textures_ComarisonFunc = Named(new QComboBox(fi), "ComboBox_Textures_ComarisonFunc");
  Button_Default_Textures_Filter = NewButton(fi, "Button_Default_Textures_Filter", QStringLiteral("Default"), kDefaultHint);
  CheckBox_Selected_Textures_Filter = NewAllSelectedBox(fi, "CheckBox_Selected_Textures_Filter");
  Add(fi, {ComboBox_Textures_Filter, new QLabel(QStringLiteral("Max. anisotropy:")), ComboBox_Textures_MaxAnisotropy,
           new QLabel(QStringLiteral("Comparison func:")), ComboBox_Textures_ComarisonFunc, Button_Default_Textures_Filter,
           CheckBox_Selected_Textures_Filter});

  QGroupBox* ad = NewGroup(p, "GroupBox_Addressing", QStringLiteral("Addressing"));
  ComboBox_Textures_AddressingU = Named(new QComboBox(ad), "ComboBox_Textures_AddressingU");
  ComboBox_Textures_AddressingV = Named(new QComboBox(ad), "ComboBox_Textures_AddressingV");
  Button_Default_Textures_Addressing = NewButton(ad, "Button_Default_Textures_Addressing", QStringLiteral("Default"), kDefaultHint);
  CheckBox_Selected_Textures_Addressing = NewAllSelectedBox(ad, "CheckBox_Selected_Textures_Addressing");
  Add(ad, {new QLabel(QStringLiteral("U")), ComboBox_Textures_AddressingU, new QLabel(QStringLiteral("V")),
           ComboBox_Textures_AddressingV, Button_Default_Textures_Addressing, CheckBox_Selected_Textures_Addressing});

  QGroupBox* cg = NewGroup(p, "GroupBox_CoordinateManipulation", QStringLiteral("Coordinate-manipulation"));
  ComboBox_Textures_AutoTexCoordGen = Named(new QComboBox(cg), "ComboBox_Textures_AutoTexCoordGen");
  Button_Default_Textures_TexCoordsManipulation =
      NewButton(cg, "Button_Default_Textures_TexCoordsManipulation", QStringLiteral("Default"), kDefaultHint);
  CheckBox_Selected_Textures_CoordGen = NewAllSelectedBox(cg, "CheckBox_Selected_Textures_CoordGen");
  Add(cg, {ComboBox_Textures_AutoTexCoordGen, Button_Default_Textures_TexCoordsManipulation,
           CheckBox_Selected_Textures_CoordGen});
  return p;
}

// The state, the render target and the RGB and alpha equations each have their own "selected" box,
// so SaveToCommand can carry one group to other commands and leave the rest of their blending as
// it is.
QWidget* TForm_LumaVISOObjectSetParametersCommandEditor::BuildBlending() {
  QWidget* p = AddPage("TabSheet_Blending", QStringLiteral("Blending"));
  QGroupBox* st = NewGroup(p, "GroupBox_Blending_State", QStringLiteral("Blend State"));
  CheckBox_Blending_AlphaToCoverage = NewBox(st, "CheckBox_Blending_AlphaToCoverage", QStringLiteral("AlphaToCoverage"));
  CheckBox_Blending_IndependantBlend = NewBox(st, "CheckBox_Blending_IndependantBlend", QStringLiteral("IndependantBlend"));
  Button_Default_Blending_State = NewButton(st, "Button_Default_Blending_State", QStringLiteral("Default"), kDefaultHint);
  CheckBox_Selected_Blending_State = NewAllSelectedBox(st, "CheckBox_Selected_Blending_State");
  Add(st, {CheckBox_Blending_AlphaToCoverage, CheckBox_Blending_IndependantBlend, Button_Default_Blending_State,
           CheckBox_Selected_Blending_State});
  QGroupBox* rt = NewGroup(p, "GroupBox_Blending_Rendertarget", QStringLiteral("Rendertarget"));
  CheckBox_Blending_BlendingEnabled = NewBox(rt, "CheckBox_Blending_BlendingEnabled", QStringLiteral("Blending enabled"));
  CheckBox_Blending_LogicOp = NewBox(rt, "CheckBox_Blending_LogicOp", QStringLiteral("LogicOp enabled"));
  ComboBox_Blending_WriteMask = Named(new QComboBox(rt), "ComboBox_Blending_WriteMask");
  Button_Default_Blending_Rendertarget =
      NewButton(rt, "Button_Default_Blending_Rendertarget", QStringLiteral("Default"), kDefaultHint);
  CheckBox_Selected_Blending_Rendertarget = NewAllSelectedBox(rt, "CheckBox_Selected_Blending_Rendertarget");
  Add(rt, {CheckBox_Blending_BlendingEnabled, CheckBox_Blending_LogicOp, new QLabel(QStringLiteral("WriteMask")),
           ComboBox_Blending_WriteMask, Button_Default_Blending_Rendertarget, CheckBox_Selected_Blending_Rendertarget});
  // Builds a source, destination and operation group. The widget pointers are passed by reference
  // because the lambda has to assign the form's members; passed by value, the members would stay
  // null and ConnectHandlers would connect to nothing.
  auto triple = [&](const char* Group, const QString& Caption, QComboBox*& Src, QComboBox*& Dst, QComboBox*& Op,
                    const char* SrcName, const char* DstName, const char* OpName, QPushButton*& Def, const char* DefName,
                    QCheckBox*& Sel, const char* SelName) {
    QGroupBox* g = NewGroup(p, Group, Caption);
    Src = Named(new QComboBox(g), SrcName);
    Dst = Named(new QComboBox(g), DstName);
    Op = Named(new QComboBox(g), OpName);
    Def = NewButton(g, DefName, QStringLiteral("Default"), kDefaultHint);
    Sel = NewAllSelectedBox(g, SelName);
    Add(g, {new QLabel(QStringLiteral("SrcBlend:")), Src, new QLabel(QStringLiteral("DestBlend:")), Dst,
            new QLabel(QStringLiteral("BlendOp:")), Op, Def, Sel});
  };
  triple("GroupBox_Blending_RGB", QStringLiteral("RGB"), ComboBox_Blending_SrcBlend, ComboBox_Blending_DestBlend,
         ComboBox_Blending_BlendOp, "ComboBox_Blending_SrcBlend", "ComboBox_Blending_DestBlend", "ComboBox_Blending_BlendOp",
         Button_Default_Blending_RGB, "Button_Default_Blending_RGB", CheckBox_Selected_Blending_RGB,
         "CheckBox_Selected_Blending_RGB");
  triple("GroupBox_Blending_Alpha", QStringLiteral("Alpha"), ComboBox_Blending_SrcBlend_Alpha,
         ComboBox_Blending_DestBlend_Alpha, ComboBox_Blending_BlendOp_Alpha, "ComboBox_Blending_SrcBlend_Alpha",
         "ComboBox_Blending_DestBlend_Alpha", "ComboBox_Blending_BlendOp_Alpha", Button_Default_Blending_Alpha,
         "Button_Default_Blending_Alpha", CheckBox_Selected_Blending_Alpha, "CheckBox_Selected_Blending_Alpha");
  return p;
}

// The left list offers the devices by offset, the right one holds the chosen modifiers in order.
// The order of the right list becomes the order of the entries in the record, which is why rows
// can be moved up and down.
QWidget* TForm_LumaVISOObjectSetParametersCommandEditor::BuildModifiers() {
  QWidget* p = AddPage("TabSheet_Modifiers", QStringLiteral("Modifiers"));
  QGroupBox* g = NewGroup(p, "GroupBox_Modifiers", QStringLiteral("Modifiers"));
  ListBox_AvailableModifiers = Named(new QListWidget(g), "ListBox_AvailableModifiers");
  ListBox_UsedModifiers = Named(new QListWidget(g), "ListBox_UsedModifiers");
  Label_UsedModifiersInfo = Named(new QLabel(g), "Label_UsedModifiersInfo");
  Button_AddModifier = NewButton(g, "Button_AddModifier", QStringLiteral("--->"),
                                 QStringLiteral("Add selected available-modifier to modifier-list"));
  Button_RemoveModifier = NewButton(g, "Button_RemoveModifier", QStringLiteral("<---"),
                                    QStringLiteral("Remove selected used-modifier from Used-modifier list"));
  const QString move = QStringLiteral("Move selected item to another position in list");
  Button_ModifierUp = NewButton(g, "Button_ModifierUp", QStringLiteral("UP"), move);
  Button_ModifierDown = NewButton(g, "Button_ModifierDown", QStringLiteral("DOWN"), move);
  CheckBox_Selected_Modifiers_Absolute = NewAllSelectedBox(g, "CheckBox_Selected_Modifiers_Absolute", QStringLiteral("absolute"),
                                                           QStringLiteral("Set absolute modifier addresses for all selected commands"));
  CheckBox_Selected_Modifiers_Relative = NewAllSelectedBox(g, "CheckBox_Selected_Modifiers_Relative", QStringLiteral("relative"),
                                                           QStringLiteral("Set relative modifier indexes for all selected commands"));
  Add(g, {new QLabel(QStringLiteral("Available modifiers:")), ListBox_AvailableModifiers, Button_AddModifier,
          Button_RemoveModifier, Label_UsedModifiersInfo, ListBox_UsedModifiers, Button_ModifierUp, Button_ModifierDown,
          CheckBox_Selected_Modifiers_Absolute, CheckBox_Selected_Modifiers_Relative});
  return p;
}

// The two check boxes at the top and the used list are not part of what Alles_Anzeigen refreshes.
// They are set by LoadFromCommand and read straight from the widgets by SaveToCommand.
QWidget* TForm_LumaVISOObjectSetParametersCommandEditor::BuildLights() {
  QWidget* p = AddPage("TabSheet_Lights", QStringLiteral("Lights"));
  const QString side = QStringLiteral("If unchecked, the front gets illuminated, otherwise the back.");
  QGroupBox* n = NewGroup(p, "GroupBox_LightsNormals", QStringLiteral("Lights"));
  CheckBox_CalcNormalVectorType =
      NewBox(n, "CheckBox_CalcNormalVectorType", QStringLiteral("Duzev backside of the object"), side);
  CheckBox_FlatLights = NewBox(n, "CheckBox_FlatLights", QStringLiteral("Object is flat"), side);
  CheckBox_Selected_CalcNormalVectorsType = NewAllSelectedBox(n, "CheckBox_Selected_CalcNormalVectorsType");
  CheckBox_Selected_FlatLights = NewAllSelectedBox(n, "CheckBox_Selected_FlatLights");
  Add(n, {CheckBox_CalcNormalVectorType, CheckBox_Selected_CalcNormalVectorsType, CheckBox_FlatLights,
          CheckBox_Selected_FlatLights});
  QGroupBox* g = NewGroup(p, "GroupBox_Lights", QStringLiteral("Used lights"));
  ListBox_AvailableLights = Named(new QListWidget(g), "ListBox_AvailableLights");
  ListBox_UsedLights = Named(new QListWidget(g), "ListBox_UsedLights");
  Label_UsedLightsInfo = Named(new QLabel(g), "Label_UsedLightsInfo");
  Button_AddLight = NewButton(g, "Button_AddLight", QStringLiteral("--->"));
  Button_RemoveLight = NewButton(g, "Button_RemoveLight", QStringLiteral("<---"));
  Button_LightUp = NewButton(g, "Button_LightUp", QStringLiteral("UP"));
  Button_LightDown = NewButton(g, "Button_LightDown", QStringLiteral("DOWN"));
  Button_LightCS = NewButton(g, "Button_LightCS", QStringLiteral("CS"),
                             QStringLiteral("Toggle: Object Casts Shadows from selected light"));
  Button_LightRS = NewButton(g, "Button_LightRS", QStringLiteral("RS"),
                             QStringLiteral("Toggle: Object Receives Shadows from selected light"));
  CheckBox_Selected_Lights_Absolute = NewAllSelectedBox(g, "CheckBox_Selected_Lights_Absolute", QStringLiteral("absolute"),
                                                        QStringLiteral("Set absolute light addresses for all selected commands"));
  CheckBox_Selected_Lights_Relative = NewAllSelectedBox(g, "CheckBox_Selected_Lights_Relative", QStringLiteral("relative"),
                                                        QStringLiteral("Set relative light indexes for all selected commands"));
  Add(g, {new QLabel(QStringLiteral("Available lights:")), ListBox_AvailableLights, Button_AddLight, Button_RemoveLight,
          new QLabel(QStringLiteral("Used lights:")), Label_UsedLightsInfo, ListBox_UsedLights, Button_LightUp,
          Button_LightDown, Button_LightCS, Button_LightRS, CheckBox_Selected_Lights_Absolute,
          CheckBox_Selected_Lights_Relative});
  return p;
}

// ---- the form: handlers ---------------------------------------------------------------------

void TForm_LumaVISOObjectSetParametersCommandEditor::ConnectHandlers() {
  TQMT_SetParametersStatus& s = NewSetParametersStatus;
  // Ties a box to a bool field through a member pointer. It listens to clicked, which a setChecked
  // from the display does not emit. There is no refresh, because nothing else on the form depends
  // on these fields.
  auto onClick = [this](QCheckBox* Box, bool TQMT_SetParametersStatus::*Field) {
    connect(Box, &QCheckBox::clicked, this, [this, Box, Field] {
      if (!Filling()) NewSetParametersStatus.*Field = Box->isChecked();
    });
  };
  onClick(CheckBox_DepthTesting, &TQMT_SetParametersStatus::DepthTestEnabled);
  onClick(CheckBox_ClearRendertargetEnabled, &TQMT_SetParametersStatus::ClearRendertargetEnabled);
  onClick(CheckBox_ZBufferReadOnly, &TQMT_SetParametersStatus::ZBufferReadOnly);
  onClick(CheckBox_ZBufferClearBefore, &TQMT_SetParametersStatus::ZBufferClearbefore);
  onClick(CheckBox_FrontCounterClockwise, &TQMT_SetParametersStatus::FrontCounterClockwise);
  // Accepts a decimal comma as well as a point, since toFloat expects the point: "0,5" is read as
  // 0.5. Text that is no number, such as an empty field, leaves the last valid value in the
  // working copy.
  connect(MouseUpDownEdit_ZBufferClearValue, &QLineEdit::textChanged, this, [this](const QString& T) {
    if (Filling()) return;
    bool ok = false;
    const float v = QString(T).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toFloat(&ok);
    if (ok) NewSetParametersStatus.ZBufferClearValue = v;
  });
  // Row -1 means that the list has no selection; storing it would replace a valid function with an
  // index that does not exist. The other list handlers have the same test.
  connect(ListBox_DepthFunction, &QListWidget::currentRowChanged, this, [this](int R) {
    if (!Filling() && R >= 0) NewSetParametersStatus.DepthFunc = R;
  });
  connect(ListBox_RotationOrder, &QListWidget::currentRowChanged, this, [this](int R) {
    if (!Filling() && R >= 0) NewSetParametersStatus.RotationOrder = static_cast<TRotationOrder>(R);
  });
  connect(RadioGroup_DrawingMethod, &QListWidget::currentRowChanged, this, [this](int R) {
    if (!Filling() && R >= 0) NewSetParametersStatus.DrawMethod = static_cast<TDrawMethod>(R);
  });
  connect(RadioGroup_DrawingFillMode, &QListWidget::currentRowChanged, this, [this](int R) {
    if (!Filling() && R >= 0) NewSetParametersStatus.DrawFillMode = static_cast<TDrawFillMode>(R);
  });
  // With "relative" ticked, the steps are summed for the save pass, which adds the sum to the
  // commands' own draw orders. From 5 to 8 adds 3, then from 8 to 6 adds -2, leaving a delta of 1.
  // The step is measured against the old working value, so the delta must be computed before
  // DrawOrder is overwritten. Text that does not end in a digit counts as unfinished input and
  // adds nothing.
  connect(SpinEdit_DrawOrder, &QSpinBox::valueChanged, this, [this](int V) {
    if (Filling()) return;
    const QString t = SpinEdit_DrawOrder->text();
    if (CheckBox_Selected_DrawOrder_Relative->isChecked() && !t.isEmpty() && t.back().isDigit())
      DrawOrderDelta += V - NewSetParametersStatus.DrawOrder;
    NewSetParametersStatus.DrawOrder = V;
  });
  // Used for the links whose label shows the resolved device. The refresh after the assignment
  // recomputes that label; the spin box being typed in is left alone by Show. An emptied box is
  // ignored, so the old link stays until a number is entered.
  auto onLink = [this](QSpinBox* Spin, int32_t TQMT_SetParametersStatus::*Field) {
    connect(Spin, &QSpinBox::valueChanged, this, [this, Spin, Field](int V) {
      if (Filling() || FDisableUpdateToProject || Spin->text().isEmpty()) return;
      NewSetParametersStatus.*Field = V;
      Force_Alles_Anzeigen();
    });
  };
  onLink(SpinEdit_ConnectToObject, &TQMT_SetParametersStatus::ConnectedToObject);
  onLink(SpinEdit_ConnectToScene, &TQMT_SetParametersStatus::ConnectedToScene);
  onLink(SpinEdit_ConnectedShaderUsesScene, &TQMT_SetParametersStatus::ConnectedShaderUsesScene);
  onLink(SpinEdit_Rendertarget_Object, &TQMT_SetParametersStatus::Rendertarget_RelativeDevice);
  onLink(SpinEdit_Rendertarget_TexLevel, &TQMT_SetParametersStatus::Rendertarget_TextureLevel);
  // Unticking stores the no-link value. The display then sets the disabled spin box to 0, so
  // ticking again normally starts with offset 0, which the label shows as "Self", and not with the
  // earlier link.
  connect(CheckBox_ConnectToObject_Used, &QCheckBox::clicked, this, [this](bool On) {
    if (Filling() || FDisableUpdateToProject) return;
    NewSetParametersStatus.ConnectedToObject = On ? SpinEdit_ConnectToObject->value() : NoLink;
    Alles_Anzeigen(this);
  });
  // The offset is stored only while the stage has a coordinate device. Without this test, a change
  // of the spin box would turn an unused stage into a linked one.
  connect(SpinEdit_Textures_CoordinateDeviceToUse, &QSpinBox::valueChanged, this, [this](int V) {
    if (Filling() || FDisableUpdateToProject || SpinEdit_Textures_CoordinateDeviceToUse->text().isEmpty()) return;
    if (CheckBox_MaskCoordinateDevice->isChecked()) NewSetParametersStatus.UsedMaskCoords[TexLevel] = V;
    Force_Alles_Anzeigen();
  });
  // Switches the coordinate device of the shown stage on or off. Off is stored as the no-link
  // value in the same field as the offset, so there is no separate flag that could disagree with
  // it.
  connect(CheckBox_MaskCoordinateDevice, &QCheckBox::clicked, this, [this](bool On) {
    if (Filling() || FDisableUpdateToProject) return;
    NewSetParametersStatus.UsedMaskCoords[TexLevel] = On ? SpinEdit_Textures_CoordinateDeviceToUse->value() : NoLink;
    Force_Alles_Anzeigen();
  });
  // activated is emitted when the user picks a row, not when code sets one, so filling and showing
  // do not come through here. One handler serves the whole section because it reads back the
  // section's controls together.
  for (QComboBox* c : {ComboBox_Textures_ColorOp, ComboBox_Textures_Filter, ComboBox_Textures_MaxAnisotropy,
                       ComboBox_Textures_ComarisonFunc, ComboBox_Textures_AddressingU, ComboBox_Textures_AddressingV,
                       ComboBox_Textures_AutoTexCoordGen})
    connect(c, &QComboBox::activated, this, [this, c] { Update_Section_Textures(c); });
  for (QComboBox* c : {ComboBox_Blending_WriteMask, ComboBox_Blending_SrcBlend, ComboBox_Blending_DestBlend,
                       ComboBox_Blending_BlendOp, ComboBox_Blending_SrcBlend_Alpha, ComboBox_Blending_DestBlend_Alpha,
                       ComboBox_Blending_BlendOp_Alpha})
    connect(c, &QComboBox::activated, this, [this, c] { Update_Section_Blending(c); });
  for (QCheckBox* b : {CheckBox_Blending_AlphaToCoverage, CheckBox_Blending_IndependantBlend,
                       CheckBox_Blending_BlendingEnabled, CheckBox_Blending_LogicOp})
    connect(b, &QCheckBox::clicked, this, [this, b] { Update_Section_Blending(b); });
  // At most one box of each pair is ticked.
  auto pair = [this](QCheckBox* A, QCheckBox* B) {
    // setChecked emits toggled but not clicked, so clearing the partner does not set off the
    // partner's handler. Both boxes may be off; then neither way of carrying the value to other
    // commands is chosen.
    connect(A, &QCheckBox::clicked, this, [B](bool On) { if (On && !Filling()) B->setChecked(false); });
    connect(B, &QCheckBox::clicked, this, [A](bool On) { if (On && !Filling()) A->setChecked(false); });
  };
  pair(CheckBox_Selected_DrawOrder_Absolute, CheckBox_Selected_DrawOrder_Relative);
  pair(CheckBox_Selected_ConnectedToTrack_Absolute, CheckBox_Selected_ConnectedToTrack_Relative);
  pair(CheckBox_Selected_ConnectedToScene_Absolute, CheckBox_Selected_ConnectedToScene_Relative);
  pair(CheckBox_Selected_ConnectedShaderUsesScene_Absolute, CheckBox_Selected_ConnectedShaderUsesScene_Relative);
  pair(CheckBox_Selected_Rendertarget_Object_Absolute, CheckBox_Selected_Rendertarget_Object_Relative);
  pair(CheckBox_Selected_Modifiers_Absolute, CheckBox_Selected_Modifiers_Relative);
  pair(CheckBox_Selected_Lights_Absolute, CheckBox_Selected_Lights_Relative);
  // Uses currentIndexChanged, not activated, because the wheel handling in eventFilter changes the
  // row by code and must also lead to a change of stage.
  connect(ComboBox_TexLevel, &QComboBox::currentIndexChanged, this, [this] { ComboBox_TexLevelChange(); });

  // "Default" buttons: the working copy only; the next pass carries it.
  const TQMT_SetParametersStatus& d = DefaultSetParametersStatus();
  // Wraps a reset in the usual fill test and a refresh afterwards, so the resets themselves only
  // need to copy fields. The function object is copied into the connection and lives as long as it
  // does.
  auto def = [this](QPushButton* B, std::function<void()> Apply) {
    connect(B, &QPushButton::clicked, this, [this, Apply] {
      if (Filling()) return;
      Apply();
      Force_Alles_Anzeigen();
    });
  };
  // Capturing s and d by reference is valid after this method returns, because both are
  // references: s to the form's own working copy and d to the shared defaults. A plain local
  // variable captured this way would dangle by the time of the click.
  def(Button_DepthTestingDefaultValues, [&s, &d] {
    s.ClearRendertargetEnabled = d.ClearRendertargetEnabled;
    s.DepthTestEnabled = d.DepthTestEnabled;
    s.ZBufferReadOnly = d.ZBufferReadOnly;
    s.ZBufferClearbefore = d.ZBufferClearbefore;
    s.ZBufferClearValue = d.ZBufferClearValue;
    s.DepthFunc = d.DepthFunc;
  });
  def(Button_DrawOrderDefaultValue, [&s, &d] { s.DrawOrder = d.DrawOrder; });
  // The three buttons share one reset, so a click on one of them restores the object, scene and
  // shader scene links together.
  for (QPushButton* b : {Button_ConnectToTrackDefaultValues, Button_Default_ConnectToScene, Button_Default_ConnectedShaderUsesScene})
    def(b, [&s, &d] {
      s.ConnectedToObject = d.ConnectedToObject;
      s.ConnectedToScene = d.ConnectedToScene;
      s.ConnectedShaderUsesScene = d.ConnectedShaderUsesScene;
    });
  def(Button_Default_RendertargetObject, [&s, &d] {
    s.Rendertarget_RelativeDevice = d.Rendertarget_RelativeDevice;
    s.Rendertarget_RelativeDevice_Nr = d.Rendertarget_RelativeDevice_Nr;
    s.Rendertarget_TextureLevel = d.Rendertarget_TextureLevel;
  });
  def(Button_RotationOrderDefaultValues, [&s, &d] { s.RotationOrder = d.RotationOrder; });
  def(Button_Default_Blending_State, [&s, &d] {
    s.BS_AlphaToCoverage = d.BS_AlphaToCoverage;
    s.BS_IndependantBlend = d.BS_IndependantBlend;
  });
  def(Button_Default_Blending_Rendertarget, [&s, &d] {
    s.BS_RT_BlendEnable = d.BS_RT_BlendEnable;
    s.BS_RT_LogicOpEnable = d.BS_RT_LogicOpEnable;
  });
  def(Button_Default_Blending_RGB, [&s, &d] {
    s.BS_RT_BlendSourceFunc_RGB = d.BS_RT_BlendSourceFunc_RGB;
    s.BS_RT_BlendDestFunc_RGB = d.BS_RT_BlendDestFunc_RGB;
    s.BS_RT_BlendOp_RGB = d.BS_RT_BlendOp_RGB;
  });
  def(Button_Default_Blending_Alpha, [&s, &d] {
    s.BS_RT_BlendSourceFunc_Alpha = d.BS_RT_BlendSourceFunc_Alpha;
    s.BS_RT_BlendDestFunc_Alpha = d.BS_RT_BlendDestFunc_Alpha;
    s.BS_RT_BlendOp_Alpha = d.BS_RT_BlendOp_Alpha;
  });
  // TexLevel is read through this at the moment of the click, so the button resets the stage on
  // display and not the one that was current when the handlers were connected.
  def(Button_Default_Textures_Coordinates, [this, &s, &d] { s.UsedMaskCoords[TexLevel] = d.UsedMaskCoords[TexLevel]; });
  def(Button_Default_Textures_Filter, [this, &s, &d] {
    s.TexFilter[TexLevel] = d.TexFilter[TexLevel];
    s.MaxAnisotropy[TexLevel] = d.MaxAnisotropy[TexLevel];
    s.TexComparisonFunc[TexLevel] = d.TexComparisonFunc[TexLevel];
  });
  def(Button_Default_Textures_Addressing, [this, &s, &d] {
    s.TexAddressU[TexLevel] = d.TexAddressU[TexLevel];
    s.TexAddressV[TexLevel] = d.TexAddressV[TexLevel];
  });
  def(Button_Default_Textures_Operation, [this, &s, &d] { s.TexColorOp[TexLevel] = d.TexColorOp[TexLevel]; });
  def(Button_Default_Textures_TexCoordsManipulation, [this, &s, &d] { s.TexCoordOp[TexLevel] = d.TexCoordOp[TexLevel]; });
  def(Button_Default_Textures_Stage, [this] { DefaultStage(); });
  // The one button that transfers at once: a pass carries only the stage shown.
  connect(Button_Default_Textures_AllStages, &QPushButton::clicked, this, [this] {
    if (Filling() || FDisableUpdateToProject) return;
    // The save pass writes the stage it finds in TexLevel, so the loop has to move that member
    // itself and transfer after each reset. Resetting all stages first and transferring once would
    // carry a single stage. The stage shown before is put back at the end.
    const int32_t shown = TexLevel;
    for (int32_t t = 0; t < Stages; ++t) {
      TexLevel = t;
      DefaultStage();
      UpdateToProject();
    }
    TexLevel = shown;
    Force_Alles_Anzeigen();
  });

  // Adding and removing rows does not touch the working copy. SaveToCommand turns the rows into
  // entries, so these handlers need neither the fill test nor a refresh.
  connect(Button_AddModifier, &QPushButton::clicked, this, [this] { AddSelected(ListBox_AvailableModifiers, ListBox_UsedModifiers); });
  connect(ListBox_AvailableModifiers, &QListWidget::itemDoubleClicked, this,
          [this] { AddSelected(ListBox_AvailableModifiers, ListBox_UsedModifiers); });
  connect(Button_RemoveModifier, &QPushButton::clicked, this, [this] { RemoveSelected(ListBox_UsedModifiers); });
  connect(ListBox_UsedModifiers, &QListWidget::itemDoubleClicked, this, [this] { RemoveSelected(ListBox_UsedModifiers); });
  // The selection follows the moved text, so repeated clicks carry the same modifier further up.
  // The test also covers row -1, when nothing is selected.
  connect(Button_ModifierUp, &QPushButton::clicked, this, [this] {
    const int32_t r = ListBox_UsedModifiers->currentRow();
    if (r <= 0) return;
    SwapRows(ListBox_UsedModifiers, r, r - 1);
    ListBox_UsedModifiers->setCurrentRow(r - 1);
  });
  // Stops at the last row and when nothing is selected; otherwise the text and the selection move
  // down together.
  connect(Button_ModifierDown, &QPushButton::clicked, this, [this] {
    const int32_t r = ListBox_UsedModifiers->currentRow();
    if (r < 0 || r + 1 >= ListBox_UsedModifiers->count()) return;
    SwapRows(ListBox_UsedModifiers, r, r + 1);
    ListBox_UsedModifiers->setCurrentRow(r + 1);
  });
  connect(Button_AddLight, &QPushButton::clicked, this, [this] { AddSelected(ListBox_AvailableLights, ListBox_UsedLights); });
  connect(ListBox_AvailableLights, &QListWidget::itemDoubleClicked, this,
          [this] { AddSelected(ListBox_AvailableLights, ListBox_UsedLights); });
  connect(Button_RemoveLight, &QPushButton::clicked, this, [this] { RemoveSelected(ListBox_UsedLights); });
  connect(ListBox_UsedLights, &QListWidget::itemDoubleClicked, this, [this] { RemoveSelected(ListBox_UsedLights); });
  // The row needs no test here: on the first row r - 1 is -1, and SwapRows ignores rows outside
  // the list.
  connect(Button_LightUp, &QPushButton::clicked, this, [this] {
    const int32_t r = ListBox_UsedLights->currentRow();
    SwapRows(ListBox_UsedLights, r, r - 1);
  });
  connect(Button_LightDown, &QPushButton::clicked, this, [this] {
    const int32_t r = ListBox_UsedLights->currentRow();
    SwapRows(ListBox_UsedLights, r, r + 1);
  });
  // CS and RS are toggled independently in the row text. A row can carry one, both or neither, and
  // SaveToCommand recognises them by their letters wherever they stand in the row.
  connect(Button_LightCS, &QPushButton::clicked, this, [this] { ToggleFlag(ListBox_UsedLights, QStringLiteral("CS")); });
  connect(Button_LightRS, &QPushButton::clicked, this, [this] { ToggleFlag(ListBox_UsedLights, QStringLiteral("RS")); });
}

// Resets the stage in TexLevel in the working copy, without display or transfer, so that the
// "Default all" loop can call it once per stage. A new per-stage field has to be added here, in
// the section handler, in the display and in SaveToCommand.
void TForm_LumaVISOObjectSetParametersCommandEditor::DefaultStage() {
  const TQMT_SetParametersStatus& d = DefaultSetParametersStatus();
  TQMT_SetParametersStatus& s = NewSetParametersStatus;
  const int32_t t = TexLevel;
  if (t < 0 || t >= Stages) return;
  s.UsedMaskCoords[t] = d.UsedMaskCoords[t];
  s.TexFilter[t] = d.TexFilter[t];
  s.MaxAnisotropy[t] = d.MaxAnisotropy[t];
  s.TexComparisonFunc[t] = d.TexComparisonFunc[t];
  s.TexAddressU[t] = d.TexAddressU[t];
  s.TexAddressV[t] = d.TexAddressV[t];
  s.TexColorOp[t] = d.TexColorOp[t];
  s.TexCoordOp[t] = d.TexCoordOp[t];
}

// Reads the section's controls back into the shown stage, whichever one was used; Sender matters
// only for the tooltip. This is harmless for the other fields because the display keeps the
// controls equal to the record, and those with no current row are skipped.
void TForm_LumaVISOObjectSetParametersCommandEditor::Update_Section_Textures(QObject* Sender) {
  if (Filling() || TexLevel < 0 || TexLevel >= Stages) return;
  TQMT_SetParametersStatus& s = NewSetParametersStatus;
  const int32_t t = TexLevel;
  s.UsedMaskCoords[t] = CheckBox_MaskCoordinateDevice->isChecked() ? SpinEdit_Textures_CoordinateDeviceToUse->value() : NoLink;
  if (ComboBox_Textures_Filter->currentIndex() >= 0) s.TexFilter[t] = ComboBox_Textures_Filter->currentIndex();
  if (ComboBox_Textures_ComarisonFunc->currentIndex() >= 0)
    s.TexComparisonFunc[t] = ComboBox_Textures_ComarisonFunc->currentIndex();
  // Takes the number stored with the item, not the row: row 0 holds 1 and row 3 holds 4. The
  // display reverses this by subtracting 1. The other combo boxes here store the row number
  // itself.
  if (ComboBox_Textures_MaxAnisotropy->currentIndex() >= 0)
    s.MaxAnisotropy[t] = ComboBox_Textures_MaxAnisotropy->currentData().toInt();
  if (ComboBox_Textures_AddressingU->currentIndex() >= 0) s.TexAddressU[t] = ComboBox_Textures_AddressingU->currentIndex();
  if (ComboBox_Textures_AddressingV->currentIndex() >= 0) s.TexAddressV[t] = ComboBox_Textures_AddressingV->currentIndex();
  if (ComboBox_Textures_ColorOp->currentIndex() >= 0) s.TexColorOp[t] = ComboBox_Textures_ColorOp->currentIndex();
  if (ComboBox_Textures_AutoTexCoordGen->currentIndex() >= 0)
    s.TexCoordOp[t] = ComboBox_Textures_AutoTexCoordGen->currentIndex();
  Force_Alles_Anzeigen();
  // The tooltip repeats the chosen text, which helps when the closed box is too narrow for it.
  if (auto* c = qobject_cast<QComboBox*>(Sender)) c->setToolTip(c->currentText());
}

// Called for the combo boxes and the check boxes of the page; it reads them together because the
// logic operation depends on two of the other boxes. The refresh at the end then unticks the
// LogicOp box if blending or independent blending has ruled it out.
void TForm_LumaVISOObjectSetParametersCommandEditor::Update_Section_Blending(QObject* Sender) {
  if (Filling()) return;
  TQMT_SetParametersStatus& s = NewSetParametersStatus;
  s.BS_AlphaToCoverage = CheckBox_Blending_AlphaToCoverage->isChecked();
  s.BS_IndependantBlend = CheckBox_Blending_IndependantBlend->isChecked();
  s.BS_RT_BlendEnable = CheckBox_Blending_BlendingEnabled->isChecked();
  // A logic operation excludes blending.
  s.BS_RT_LogicOpEnable = CheckBox_Blending_LogicOp->isChecked() && !s.BS_RT_BlendEnable && !s.BS_IndependantBlend;
  // An empty selection means that the stored value has no row in the list. Leaving the field alone
  // keeps that value instead of writing -1.
  auto take = [](QComboBox* C, int32_t& Field) {
    if (C->currentIndex() >= 0) Field = C->currentIndex();
  };
  take(ComboBox_Blending_WriteMask, s.BS_RT_WriteMask);
  take(ComboBox_Blending_SrcBlend, s.BS_RT_BlendSourceFunc_RGB);
  take(ComboBox_Blending_DestBlend, s.BS_RT_BlendDestFunc_RGB);
  take(ComboBox_Blending_BlendOp, s.BS_RT_BlendOp_RGB);
  take(ComboBox_Blending_SrcBlend_Alpha, s.BS_RT_BlendSourceFunc_Alpha);
  take(ComboBox_Blending_DestBlend_Alpha, s.BS_RT_BlendDestFunc_Alpha);
  take(ComboBox_Blending_BlendOp_Alpha, s.BS_RT_BlendOp_Alpha);
  Force_Alles_Anzeigen();
  if (auto* c = qobject_cast<QComboBox*>(Sender)) c->setToolTip(c->currentText());
}

// Changes the stage the page works on. The working copy holds the values of the other stages as
// well, so edits made to the previous stage stay in it and nothing needs to be saved first.
void TForm_LumaVISOObjectSetParametersCommandEditor::ComboBox_TexLevelChange() {
  if (Filling()) return;
  // The index is -1 while the box is empty; the clamp turns that into stage 0, so TexLevel stays a
  // valid array index.
  const int32_t t = std::clamp(ComboBox_TexLevel->currentIndex(), 0, Stages - 1);
  // The ticks mean "carry this to the selected commands" for the stage they were set on. Left
  // ticked, they would make the next transfer write the new stage's values to those commands as
  // well. Choosing the same stage again keeps them.
  if (t != TexLevel) {
    for (QCheckBox* b : {CheckBox_Selected_Textures_CoordinateDeviceToUse_Absolute,
                         CheckBox_Selected_Textures_CoordinateDeviceToUse_Relative, CheckBox_Selected_Textures_Operation,
                         CheckBox_Selected_Textures_CoordGen, CheckBox_Selected_Textures_Filter,
                         CheckBox_Selected_Textures_Addressing})
      b->setChecked(false);
  }
  TexLevel = t;
  Force_Alles_Anzeigen();
}

bool TForm_LumaVISOObjectSetParametersCommandEditor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ComboBox_TexLevel && Event->type() == QEvent::Wheel) {
    // A positive delta goes to the previous stage, a negative one to the next, and the clamp stops
    // at the first and last. The test of the row avoids a useless call at the ends. Setting the
    // row emits currentIndexChanged, which runs ComboBox_TexLevelChange.
    const int delta = static_cast<QWheelEvent*>(Event)->angleDelta().y();
    if (delta != 0 && PageControl_Editor->currentWidget() == TabSheet_MaskTextureSettings) {
      // Away from the user: the previous stage.
      const int32_t row = std::clamp(ComboBox_TexLevel->currentIndex() + (delta > 0 ? -1 : 1), 0, Stages - 1);
      if (row != ComboBox_TexLevel->currentIndex()) ComboBox_TexLevel->setCurrentIndex(row);
    }
    // The wheel event is swallowed in either case, so the combo box does not also move by itself
    // and go two stages at once.
    return true;
  }
  return TForm_CustomSubTrackCommandEditor::eventFilter(Watched, Event);
}

// The delta is a sum of steps waiting to be applied, not a value. If it were not cleared with the
// rest of the edit state, the same steps would be added to the draw orders again.
void TForm_LumaVISOObjectSetParametersCommandEditor::ResetEditState() {
  TForm_CustomSubTrackCommandEditor::ResetEditState();
  DrawOrderDelta = 0;
}

// ---- the form: display ----------------------------------------------------------------------

void TForm_LumaVISOObjectSetParametersCommandEditor::Alles_Anzeigen(QObject* Sender) {
  // Handlers call for a refresh, and a refresh sets widgets; this test stops the display from
  // entering itself. It also means that a call made while a fill guard is active does nothing.
  if (Filling()) return;
  TEditorFillGuard guard(gFilling);
  TForm_CustomSubTrackCommandEditor::Alles_Anzeigen(Sender);
  const TQMT_SetParametersStatus& s = NewSetParametersStatus;
  const int32_t own = Command_Address;
  Show(CheckBox_DepthTesting, s.DepthTestEnabled);
  Show(CheckBox_ZBufferReadOnly, s.ZBufferReadOnly);
  Show(CheckBox_ZBufferClearBefore, s.ZBufferClearbefore);
  Show(CheckBox_ClearRendertargetEnabled, s.ClearRendertargetEnabled);
  // The handler parses this field with each keystroke. Rewriting it while it has the focus would
  // replace what the user is typing, for example "0,", by the formatted value.
  if (!MouseUpDownEdit_ZBufferClearValue->hasFocus()) {
    const QSignalBlocker b(MouseUpDownEdit_ZBufferClearValue);
    MouseUpDownEdit_ZBufferClearValue->setText(FloatToStrFixed(s.ZBufferClearValue, false, 7, false));
  }
  Show(ListBox_DepthFunction, s.DepthFunc);
  Show(SpinEdit_DrawOrder, s.DrawOrder);
  Show(RadioGroup_DrawingMethod, s.DrawMethod);
  Show(RadioGroup_DrawingFillMode, s.DrawFillMode);
  Show(CheckBox_FrontCounterClockwise, s.FrontCounterClockwise);

  // An unlinked object shows offset 0 in a disabled box, so the no-link value itself is not
  // displayed as a number. Enabling the box again depends on the check box beside it.
  const bool linked = s.ConnectedToObject != NoLink;
  Show(CheckBox_ConnectToObject_Used, linked);
  SpinEdit_ConnectToObject->setEnabled(linked);
  if (!linked) {
    Show(SpinEdit_ConnectToObject, 0);
    Label_ConnectToObjectInfo->setText(QStringLiteral("= not connected"));
  } else {
    Show(SpinEdit_ConnectToObject, s.ConnectedToObject);
    // The label shows the device that the offset leads to. A command at address 290 with offset 20
    // gives 310, above 299, and is reported as no connection; offset -5 gives device[285].
    const int32_t a = own + s.ConnectedToObject;
    if (s.ConnectedToObject == 0)
      Label_ConnectToObjectInfo->setText(QStringLiteral("= device[%1] Self").arg(a));
    else if (!InRange(a))
      Label_ConnectToObjectInfo->setText(QStringLiteral("= wrong address (%1), no connection").arg(a));
    else
      Label_ConnectToObjectInfo->setText(QStringLiteral("= device[%1]").arg(a));
  }
  // Used for the two scene links. Unlike the object connection they have no off state here: offset
  // 0 means the object itself, and an address out of range is shown as falling back to the object.
  // The address is still printed so the user can see which number was wrong.
  auto scene = [own](QSpinBox* Spin, QLabel* Label, int32_t Value) {
    Show(Spin, Value);
    const int32_t a = own + Value;
    QString t = QStringLiteral("= device[%1]").arg(a);
    if (a == own) t += QStringLiteral(" Self");
    else if (!InRange(a)) t += QStringLiteral(" Out of range -> Self");
    Label->setText(t);
  };
  scene(SpinEdit_ConnectToScene, Label_ConnectToSceneInfo, s.ConnectedToScene);
  scene(SpinEdit_ConnectedShaderUsesScene, Label_ConnectedShaderUsesSceneInfo, s.ConnectedShaderUsesScene);
  Show(SpinEdit_Rendertarget_Object, s.Rendertarget_RelativeDevice);
  Show(SpinEdit_Rendertarget_TexLevel, s.Rendertarget_TextureLevel);
  {
    // Same calculation as for the scenes, but the object's own address stands for the screen, and
    // so does an address outside 0 to 299.
    const int32_t a = own + s.Rendertarget_RelativeDevice;
    QString t = QStringLiteral("= device[%1]").arg(a);
    if (a == own) t += QStringLiteral(" Screen");
    else if (!InRange(a)) t += QStringLiteral(" Out of range -> Screen");
    Label_ConnectToRendertargetInfo->setText(t);
  }
  Show(ListBox_RotationOrder, s.RotationOrder);

  // Displays one element of each per-stage array. The range test protects the array access below.
  if (TexLevel >= 0 && TexLevel < Stages) {
    const int32_t t = TexLevel;
    const bool on = s.UsedMaskCoords[t] != NoLink;
    Show(CheckBox_MaskCoordinateDevice, on);
    SpinEdit_Textures_CoordinateDeviceToUse->setEnabled(on);
    const QString fade = QStringLiteral("\"Mask Fade-parameters\"");
    // While the stage is off, the spin box shows 0 and is disabled. Ticking the check box later
    // takes this 0 as its starting offset, which refers to the command's own device.
    if (!on) {
      Show(SpinEdit_Textures_CoordinateDeviceToUse, 0);
      Label_MaskCoordinateDeviceInfo->setText(QStringLiteral("= OFF [no device]"));
      Label_MaskCoordinateDeviceInfo->setToolTip(Label_MaskCoordinateDeviceInfo->text() + QStringLiteral("\r\n (") + fade +
                                                 QStringLiteral(" from this device only)"));
    } else {
      Show(SpinEdit_Textures_CoordinateDeviceToUse, s.UsedMaskCoords[t]);
      Label_MaskCoordinateDeviceInfo->setText(
          QStringLiteral("= use device[%1] mask parameters").arg(own + s.UsedMaskCoords[t]));
      Label_MaskCoordinateDeviceInfo->setToolTip(Label_MaskCoordinateDeviceInfo->text() + QStringLiteral("\r\n  (") + fade +
                                                 QStringLiteral(" from this device + \"Mask position-/scaling-/rotation\" "
                                                                "from used device)"));
    }
    Show(ComboBox_Textures_Filter, s.TexFilter[t]);
    Show(ComboBox_Textures_ComarisonFunc, s.TexComparisonFunc[t]);
    Show(ComboBox_Textures_AddressingU, s.TexAddressU[t]);
    Show(ComboBox_Textures_AddressingV, s.TexAddressV[t]);
    Show(ComboBox_Textures_ColorOp, s.TexColorOp[t]);
    Show(ComboBox_Textures_AutoTexCoordGen, s.TexCoordOp[t]);
    // The list starts at 1, so the row is one less than the value: 4 is shown by row 3. A stored 0
    // gives row -1, which Show displays as no selection.
    Show(ComboBox_Textures_MaxAnisotropy, s.MaxAnisotropy[t] - 1);
  }
  Show(CheckBox_Blending_AlphaToCoverage, s.BS_AlphaToCoverage);
  Show(CheckBox_Blending_IndependantBlend, s.BS_IndependantBlend);
  Show(CheckBox_Blending_BlendingEnabled, s.BS_RT_BlendEnable);
  // Applies the same exclusion as the handler, so a loaded record that has both the logic
  // operation and blending set shows the LogicOp box unticked. The record itself is not changed by
  // the display.
  Show(CheckBox_Blending_LogicOp, s.BS_RT_LogicOpEnable && !s.BS_RT_BlendEnable && !s.BS_IndependantBlend);
  Show(ComboBox_Blending_WriteMask, s.BS_RT_WriteMask);
  Show(ComboBox_Blending_SrcBlend, s.BS_RT_BlendSourceFunc_RGB);
  Show(ComboBox_Blending_DestBlend, s.BS_RT_BlendDestFunc_RGB);
  Show(ComboBox_Blending_BlendOp, s.BS_RT_BlendOp_RGB);
  Show(ComboBox_Blending_SrcBlend_Alpha, s.BS_RT_BlendSourceFunc_Alpha);
  Show(ComboBox_Blending_DestBlend_Alpha, s.BS_RT_BlendDestFunc_Alpha);
  Show(ComboBox_Blending_BlendOp_Alpha, s.BS_RT_BlendOp_Alpha);
}

// ---- the editor -----------------------------------------------------------------------------

TForm_CustomCommandEditor* TLumaVISOObjectSetParametersCommandEditor::EditorFormClass(QWidget* AOwner) {
  // Load and save access the members of this form class directly, so the form created here has to
  // be of this type or derived from it.
  return new TForm_LumaVISOObjectSetParametersCommandEditor(AOwner);
}

void TLumaVISOObjectSetParametersCommandEditor::LoadFromCommand() {
  TCustomSubTrackCommandEditor::LoadFromCommand();
  TForm_LumaVISOObjectSetParametersCommandEditor* f = Form();
  // The form may not exist, and its command may be null or of another class; the cast yields null
  // for the latter two, and the form is then left as the base class filled it.
  auto* c = f != nullptr ? dynamic_cast<TLumaVISOObjectSetParametersCommand*>(f->FCommand) : nullptr;
  if (c == nullptr) return;
  {
    // The guard covers the filling and ends with this block. It must be gone before the refresh
    // below, since Alles_Anzeigen returns at once while filling is going on.
    TEditorFillGuard guard(gFilling);
    // Takes a fresh copy, which discards unsaved edits in the working copy. From here on the form
    // changes the copy, and the command keeps its values until SaveToCommand.
    f->NewSetParametersStatus = c->FSetParametersStatus;
    const TQMT_SetParametersStatus& s = f->NewSetParametersStatus;
    Fill(f->RadioGroup_DrawingMethod, Items(kDrawMethods));
    Fill(f->RadioGroup_DrawingFillMode, Items(kFillModes));
    Fill(f->ComboBox_Textures_ComarisonFunc, Items(LumaVISOComparisonFuncs));
    {
      // Each item carries its number as data next to the text, because the row is one less than
      // the value. Signals are blocked by hand here, as this list does not go through Fill.
      const QSignalBlocker b(f->ComboBox_Textures_MaxAnisotropy);
      f->ComboBox_Textures_MaxAnisotropy->clear();
      for (int32_t i = 1; i <= 16; ++i) f->ComboBox_Textures_MaxAnisotropy->addItem(QString::number(i), i);
    }
    for (QComboBox* b : {f->ComboBox_Blending_SrcBlend, f->ComboBox_Blending_DestBlend, f->ComboBox_Blending_SrcBlend_Alpha,
                         f->ComboBox_Blending_DestBlend_Alpha})
      Fill(b, Items(LumaVISOBlendFuncs));
    Fill(f->ComboBox_Blending_BlendOp, Items(LumaVISOBlendOps));
    Fill(f->ComboBox_Blending_BlendOp_Alpha, Items(LumaVISOBlendOps));
    Fill(f->ComboBox_Blending_WriteMask, Items(LumaVISOWriteMasks));
    Fill(f->ListBox_RotationOrder, Items(kRotationOrders));
    Fill(f->ListBox_DepthFunction, Items(LumaVISOComparisonFuncs));
    Fill(f->ComboBox_TexLevel, StageItems());
    Fill(f->ComboBox_Textures_Filter, Items(LumaVISOFilters));
    Fill(f->ComboBox_Textures_AddressingU, Items(LumaVISOTextureAddressings));
    Fill(f->ComboBox_Textures_AddressingV, Items(LumaVISOTextureAddressings));
    Fill(f->ComboBox_Textures_ColorOp, Items(LumaVISOColorOps));
    Fill(f->ComboBox_Textures_AutoTexCoordGen, Items(kTexCoordOps));
    f->GroupBox_ConnectToObject->setToolTip(
        QStringLiteral("Enter the address of the object, you want to connect this object to.\r\nThe objects coordinates "
                       "will be relative the connected objects coordinates."));
    f->GroupBox_ConnectToScene->setToolTip(
        QStringLiteral("Select the scene you want to assign this object to.\r\n(This assigns another camera...)"));
    // Opens with the stage used last. SaveToCommand remembers it in the editor, so it carries over
    // from one command to the next; the clamp keeps it inside the per-stage arrays.
    f->TexLevel = std::clamp(mMaskTextureStage, 0, Stages - 1);
    Show(f->ComboBox_TexLevel, f->TexLevel);
    for (QSpinBox* sp : {f->SpinEdit_ConnectToObject, f->SpinEdit_ConnectToScene, f->SpinEdit_ConnectedShaderUsesScene,
                         f->SpinEdit_Rendertarget_Object, f->SpinEdit_Textures_CoordinateDeviceToUse})
      sp->setRange(-MaxAddress, MaxAddress);
    // The rows name devices relative to this command, so the lists have to be rebuilt on each
    // load: offset 5 is device[15] for a command at 10 and device[17] for one at 12.
    const int32_t own = c->Address();
    QStringList available;
    for (int32_t i = -MaxAddress; i <= MaxAddress; ++i) available << DeviceRow(i, own);
    Fill(f->ListBox_AvailableModifiers, available);
    // The list begins at offset -299, so the row is the offset plus 299. Row 299 is offset 0, the
    // command's own device, and the selection starts there in the middle of the 599 rows.
    Show(f->ListBox_AvailableModifiers, MaxAddress);
    QStringList used;
    // The count comes from the record, so it is clamped to the array size before it is used as a
    // loop limit.
    for (int32_t i = 0; i < std::clamp(s.UsedModifiers.ModifiersCount, 0, MaxModifiers); ++i)
      used << DeviceRow(s.UsedModifiers.Modifiers[i].Relative, own);
    Fill(f->ListBox_UsedModifiers, used);
    f->Label_UsedModifiersInfo->setText(QStringLiteral("Used modifiers (Max. 10): %1").arg(used.size()));
    Fill(f->ListBox_AvailableLights, available);
    Show(f->ListBox_AvailableLights, MaxAddress);
    QStringList lights;
    for (int32_t i = 0; i < std::clamp(s.UsedLights.LightsCount, 0, MaxLights); ++i) {
      const TQMT_LightLink& l = s.UsedLights.Lights[i];
      // The flags are appended as words because the row text is their only store while the form is
      // open. The spelling must match what ToggleFlag and SaveToCommand search for.
      lights << DeviceRow(l.Relative, own) + (l.CS ? QStringLiteral(" CS") : QString()) +
                    (l.RS ? QStringLiteral(" RS") : QString());
    }
    Fill(f->ListBox_UsedLights, lights);
    f->Label_UsedLightsInfo->setText(QStringLiteral("Used Lights (Max. 8): %1").arg(lights.size()));
    // These two boxes are set here and not in Alles_Anzeigen. A refresh therefore leaves the
    // user's choice alone, and SaveToCommand reads the boxes instead of the working copy.
    Show(f->CheckBox_CalcNormalVectorType, s.UsedLights.InvertNormalVectors);
    Show(f->CheckBox_FlatLights, s.UsedLights.FlatLights);
  }
  f->Force_Alles_Anzeigen();
}

// Asks the base class whether the command takes part in this transfer, given the state of the
// "selected" box that belongs to the group. The static class limits the question to commands of
// this editor's kind.
bool TLumaVISOObjectSetParametersCommandEditor::Affected(TCustomCommand* ACommand, QCheckBox* Box) {
  return IsCommandAffected(ACommand, Box->isChecked(), TLumaVISOObjectSetParametersCommand::StaticClass());
}

// Writes the working copy into the given command, which can be the edited one or another. Groups
// are written separately, each under its own "selected" box, so ticking one group does not spread
// the rest of the form to other commands.
void TLumaVISOObjectSetParametersCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomSubTrackCommandEditor::SaveToCommand(ACommand);
  TForm_LumaVISOObjectSetParametersCommandEditor* f = Form();
  auto* c = dynamic_cast<TLumaVISOObjectSetParametersCommand*>(ACommand);
  // Commands of another class are passed over. The edited command is needed as well, because its
  // address is the base from which absolute links are converted.
  if (f == nullptr || c == nullptr || f->FCommand == nullptr) return;
  TQMT_SetParametersStatus& d = c->FSetParametersStatus;
  TQMT_SetParametersStatus& w = f->NewSetParametersStatus;
  const int32_t own = c->Address();
  const int32_t edited = f->FCommand->Address();
  // Equal values are skipped, so a transfer that alters nothing does not report a change.
  // SomeParameterChanged_Check is called before the assignment, while the command still holds the
  // old value; keep that order.
  auto set = [&](auto& Field, auto Value, const char* Description) {
    if (Field == Value) return;
    SomeParameterChanged_Check(c, QString::fromLatin1(Description));
    Field = Value;
  };
  // The target the edited command's link points at, as a link of this command; the no-link
  // value points at no target and stays itself.
  auto absolute = [&](int32_t Working) { return Working == NoLink ? NoLink : edited + Working - own; };
  // Absolute keeps the target, relative keeps the offset. If the edited command at 10 links by 5
  // to device 15, a command at 12 gets 10 + 5 - 12 = 3 in absolute mode, again device 15, and 5 in
  // relative mode, device 17. For the edited command both give the same value, so it does not
  // matter which branch takes it.
  auto link = [&](int32_t& Field, int32_t Working, QCheckBox* Abs, QCheckBox* Rel) {
    if (Affected(c, Abs)) {
      set(Field, absolute(Working), "");
    } else if (Affected(c, Rel)) {
      set(Field, Working, "");
    }
  };

  if (Affected(c, f->CheckBox_Selected_Culling)) set(d.FrontCounterClockwise, w.FrontCounterClockwise, "FrontCounterClockwise");
  if (Affected(c, f->CheckBox_Selected_Depth)) {
    set(d.ClearRendertargetEnabled, w.ClearRendertargetEnabled, "ClearRendertargetEnabled");
    set(d.DepthTestEnabled, w.DepthTestEnabled, "DepthTestEnabled");
    set(d.DepthFunc, w.DepthFunc, "DepthFunc");
    set(d.ZBufferReadOnly, w.ZBufferReadOnly, "ZBufferReadOnly");
    set(d.ZBufferClearbefore, w.ZBufferClearbefore, "ZBufferClearbefore");
    set(d.ZBufferClearValue, w.ZBufferClearValue, "ZBufferClearValue");
  }
  // Remembers the stage for the next opening. An empty box gives -1, which is stored as stage 0.
  mMaskTextureStage = std::max(0, f->ComboBox_TexLevel->currentIndex());
  // One stage is written per pass, the one in TexLevel. That is why the "Default all" button runs
  // a transfer for each stage.
  if (const int32_t t = f->TexLevel; t >= 0 && t < Stages) {
    // If the offset already agrees, the test fails and the absolute branch is tried. For the
    // edited command that is without effect, because the converted link equals the working one.
    if (Affected(c, f->CheckBox_Selected_Textures_CoordinateDeviceToUse_Relative) && d.UsedMaskCoords[t] != w.UsedMaskCoords[t])
      set(d.UsedMaskCoords[t], w.UsedMaskCoords[t], "");
    else if (Affected(c, f->CheckBox_Selected_Textures_CoordinateDeviceToUse_Absolute))
      set(d.UsedMaskCoords[t], absolute(w.UsedMaskCoords[t]), "");
    if (Affected(c, f->CheckBox_Selected_Textures_Filter)) {
      set(d.TexFilter[t], w.TexFilter[t], "");
      set(d.MaxAnisotropy[t], w.MaxAnisotropy[t], "");
      set(d.TexComparisonFunc[t], w.TexComparisonFunc[t], "");
    }
    if (Affected(c, f->CheckBox_Selected_Textures_Operation)) set(d.TexColorOp[t], w.TexColorOp[t], "");
    if (Affected(c, f->CheckBox_Selected_Textures_Addressing)) {
      set(d.TexAddressU[t], w.TexAddressU[t], "");
      set(d.TexAddressV[t], w.TexAddressV[t], "");
    }
    if (Affected(c, f->CheckBox_Selected_Textures_CoordGen)) set(d.TexCoordOp[t], w.TexCoordOp[t], "");
  }
  // From here the blending groups follow, each with its own box, as on the page. The description
  // passed along with a change names the field that was altered.
  if (Affected(c, f->CheckBox_Selected_Blending_State)) {
    set(d.BS_AlphaToCoverage, w.BS_AlphaToCoverage, "BlendState.AlphaToCoverage");
    set(d.BS_IndependantBlend, w.BS_IndependantBlend, "");
  }
  if (Affected(c, f->CheckBox_Selected_Blending_Rendertarget)) {
    set(d.BS_RT_BlendEnable, w.BS_RT_BlendEnable, "BlendState.BlendEnable");
    set(d.BS_RT_LogicOpEnable, w.BS_RT_LogicOpEnable, "BlendState.LogicOpEnable");
    set(d.BS_RT_WriteMask, w.BS_RT_WriteMask, "BlendState.WriteMask");
  }
  if (Affected(c, f->CheckBox_Selected_Blending_RGB)) {
    set(d.BS_RT_BlendSourceFunc_RGB, w.BS_RT_BlendSourceFunc_RGB, "BlendState.SourceFunc");
    set(d.BS_RT_BlendDestFunc_RGB, w.BS_RT_BlendDestFunc_RGB, "BlendState.DestFunc");
    set(d.BS_RT_BlendOp_RGB, w.BS_RT_BlendOp_RGB, "BlendState.BlendOp");
  }
  if (Affected(c, f->CheckBox_Selected_Blending_Alpha)) {
    set(d.BS_RT_BlendSourceFunc_Alpha, w.BS_RT_BlendSourceFunc_Alpha, "BlendState.SourceFunc_Alpha");
    set(d.BS_RT_BlendDestFunc_Alpha, w.BS_RT_BlendDestFunc_Alpha, "BlendState.DestFunc_Alpha");
    set(d.BS_RT_BlendOp_Alpha, w.BS_RT_BlendOp_Alpha, "BlendState.BlendOp_Alpha");
  }
  link(d.ConnectedToObject, w.ConnectedToObject, f->CheckBox_Selected_ConnectedToTrack_Absolute,
       f->CheckBox_Selected_ConnectedToTrack_Relative);
  link(d.ConnectedToScene, w.ConnectedToScene, f->CheckBox_Selected_ConnectedToScene_Absolute,
       f->CheckBox_Selected_ConnectedToScene_Relative);
  link(d.ConnectedShaderUsesScene, w.ConnectedShaderUsesScene, f->CheckBox_Selected_ConnectedShaderUsesScene_Absolute,
       f->CheckBox_Selected_ConnectedShaderUsesScene_Relative);
  {
    // The device and its texture level form one target, so they are compared and written together
    // under one report. Writing only the device could leave the command pointing at a level that
    // belongs to the former target.
    bool wrote = false;
    auto pair = [&](int32_t Device) {
      if (d.Rendertarget_RelativeDevice == Device && d.Rendertarget_TextureLevel == w.Rendertarget_TextureLevel) return;
      SomeParameterChanged_Check(c, QString());
      d.Rendertarget_RelativeDevice = Device;
      d.Rendertarget_TextureLevel = w.Rendertarget_TextureLevel;
      wrote = true;
    };
    if (Affected(c, f->CheckBox_Selected_Rendertarget_Object_Absolute))
      pair(absolute(w.Rendertarget_RelativeDevice));
    else if (Affected(c, f->CheckBox_Selected_Rendertarget_Object_Relative))
      pair(w.Rendertarget_RelativeDevice);
    // The aspect ratio is adjusted only when this pass has changed the target, and after the new
    // target is in the record, since the command's method works from its own state. A successful
    // adjustment is reported as a further change.
    if (wrote && f->CheckBox_Rendertarget_FitBaseAspectRatio->isChecked() &&
        c->TryAdjustLOCsImageWorldAspectRatioToReferencedRendertarget())
      SomeParameterChanged_Check(c, QString());
  }
  if (Affected(c, f->CheckBox_Selected_RotationOrder)) set(d.RotationOrder, w.RotationOrder, "");
  // A pending delta goes before the absolute value. It is added to the command's own draw order,
  // which keeps the spacing between commands: with a delta of 3, orders 2 and 7 become 5 and 10.
  // The absolute mode would give both the same value.
  if (f->DrawOrderDelta != 0) {
    // Passes true in place of a box state: the delta can only have grown while "relative" was
    // ticked, so the box need not be read again.
    if (IsCommandAffected(c, true, TLumaVISOObjectSetParametersCommand::StaticClass())) {
      SomeParameterChanged_Check(c, QString());
      d.DrawOrder += f->DrawOrderDelta;
    }
  } else if (Affected(c, f->CheckBox_Selected_DrawOrder_Absolute)) {
    set(d.DrawOrder, w.DrawOrder, "");
  }
  if (Affected(c, f->CheckBox_Selected_DrawMethod)) set(d.DrawMethod, w.DrawMethod, "");
  if (Affected(c, f->CheckBox_Selected_DrawingFillMode)) set(d.DrawFillMode, w.DrawFillMode, "");

  // Modifiers and lights: the rows of the used lists become the working entries.
  const bool modAbs = f->CheckBox_Selected_Modifiers_Absolute->isChecked();
  // The rows are read into the working copy first and then carried to the command. With several
  // commands in one transfer this is repeated with the same rows and gives the same entries.
  if (Affected(c, f->CheckBox_Selected_Modifiers_Absolute) || Affected(c, f->CheckBox_Selected_Modifiers_Relative)) {
    TQMT_ModifiersArray& wm = w.UsedModifiers;
    // Rows beyond the maximum stay in the list box but are not saved. The entries follow the row
    // order, so moving a row up or down changes the record.
    wm.ModifiersCount = std::min<int32_t>(f->ListBox_UsedModifiers->count(), MaxModifiers);
    for (int32_t i = 0; i < wm.ModifiersCount; ++i)
      wm.Modifiers[i].Relative = LeadingNumber(f->ListBox_UsedModifiers->item(i)->text(), wm.Modifiers[i].Relative);
    // The comparison has to be made before the count is written. If the number of rows has
    // changed, the entries below the new count are rewritten and reported even where they look
    // equal.
    const bool countChanged = d.UsedModifiers.ModifiersCount != wm.ModifiersCount;
    if (countChanged) set(d.UsedModifiers.ModifiersCount, wm.ModifiersCount, "");
    // The edited command takes the rows with its own offsets even if neither box is ticked; the
    // boxes decide about the other commands.
    const bool rel = f->CheckBox_Selected_Modifiers_Relative->isChecked() || c == f->FCommand;
    for (int32_t i = 0; i < wm.ModifiersCount; ++i) {
      int32_t& field = d.UsedModifiers.Modifiers[i].Relative;
      // In absolute mode the entry is converted so that it leads to the same device from the
      // address of this command: offset 5 edited at address 10 becomes 3 for a command at 12. In
      // the other branch the offset is copied as it is. Entries above the new count are not
      // touched.
      if (modAbs && (countChanged || field != absolute(wm.Modifiers[i].Relative))) {
        SomeParameterChanged_Check(c, QString());
        field = absolute(wm.Modifiers[i].Relative);
      } else if (!modAbs && rel && (countChanged || field != wm.Modifiers[i].Relative)) {
        SomeParameterChanged_Check(c, QString());
        field = wm.Modifiers[i].Relative;
      }
    }
  }
  const bool lightAbs = f->CheckBox_Selected_Lights_Absolute->isChecked();
  // Works like the modifiers above, with the two shadow flags of each light in addition.
  if (Affected(c, f->CheckBox_Selected_Lights_Absolute) || Affected(c, f->CheckBox_Selected_Lights_Relative)) {
    TQMT_LightsArray& wl = w.UsedLights;
    wl.LightsCount = std::min<int32_t>(f->ListBox_UsedLights->count(), MaxLights);
    for (int32_t i = 0; i < wl.LightsCount; ++i) {
      // The row text is the only source for the flags. The search is case-sensitive, so "3 =
      // device[13] RS" sets RS and clears CS, and the lower-case letters in "device" play no part.
      const QString row = f->ListBox_UsedLights->item(i)->text();
      wl.Lights[i].Relative = LeadingNumber(row, wl.Lights[i].Relative);
      wl.Lights[i].CS = row.contains(QStringLiteral("CS"));
      wl.Lights[i].RS = row.contains(QStringLiteral("RS"));
    }
    const bool countChanged = d.UsedLights.LightsCount != wl.LightsCount;
    if (countChanged) set(d.UsedLights.LightsCount, wl.LightsCount, "");
    // As with the modifiers, the edited command accepts the rows without a tick. The flags have no
    // address in them, so they are copied unchanged in both modes, after the link has been
    // handled.
    const bool rel = f->CheckBox_Selected_Lights_Relative->isChecked() || c == f->FCommand;
    for (int32_t i = 0; i < wl.LightsCount; ++i) {
      TQMT_LightLink& l = d.UsedLights.Lights[i];
      if (lightAbs && (countChanged || l.Relative != absolute(wl.Lights[i].Relative))) {
        SomeParameterChanged_Check(c, QString());
        l.Relative = absolute(wl.Lights[i].Relative);
      } else if (!lightAbs && rel && (countChanged || l.Relative != wl.Lights[i].Relative)) {
        SomeParameterChanged_Check(c, QString());
        l.Relative = wl.Lights[i].Relative;
      }
      set(l.CS, wl.Lights[i].CS, "");
      set(l.RS, wl.Lights[i].RS, "");
    }
  }
  // Read from the box, because no handler puts this setting or the flat-light one into the working
  // copy.
  if (Affected(c, f->CheckBox_Selected_CalcNormalVectorsType))
    set(d.UsedLights.InvertNormalVectors, f->CheckBox_CalcNormalVectorType->isChecked(), "");
  if (Affected(c, f->CheckBox_Selected_FlatLights)) set(d.UsedLights.FlatLights, f->CheckBox_FlatLights->isChecked(), "");

  // The renderer applies the new state without waiting for the play position to move.
  if (FSomeParameterChanged) CommandEditorsDevices().SetParametersChanged(own);
}
