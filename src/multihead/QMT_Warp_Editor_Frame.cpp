// The warp editor's frame: preview paints through the frame's swap chain, the preview's mouse
// fed to the warp's point editing, the settings column and the delayed save.
#include "multihead/QMT_Warp_Editor_Frame.h"

#include "multihead/QMT_ExtraWindowedSwapChain.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"
#include "playback/MainWindowLog.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The frames alive (main thread only).
std::vector<TFrame_QMT_WarpEditor*> g_Frames;

bool ParseFloat(const QString& Text, float& Value) { return QMT_EditorParseFloat(Text, Value); }

}  // namespace

// ---------------------------------------------------------------- frame

void QMT_WarpEditors_ManagerGoes(TQMT_WarpConfiguration_Manager* Manager) {
  // Walks a copy of the list, since ManagerGoes closes the frame's window, and a frame destroyed
  // on the way erases itself from g_Frames, which would invalidate the iterators of the original.
  for (TFrame_QMT_WarpEditor* f : std::vector<TFrame_QMT_WarpEditor*>(g_Frames))
    if (f->AssignedWarpConfiguration() && f->AssignedWarpConfiguration()->Assigned_Manager() == Manager) f->ManagerGoes();
}

// Cuts the frame loose from a manager about to disappear. The order matters: the save needs the
// warp and its manager, so it comes first; the swap chain goes next; the pointer is cleared before
// the window closes. From then on the handlers stop at their null check, and
// TQMT_WarpEditorDialog::Execute passes the nullptr back to its caller.
void TFrame_QMT_WarpEditor::ManagerGoes() {
  if (NeedsSavingTimer != 0) SaveNow();
  FExtraWindowedSwapChain.reset();
  FAssignedWarpConfiguration = nullptr;
  CloseWindow();
}

TFrame_QMT_WarpEditor::TFrame_QMT_WarpEditor(QWidget* AOwner) : TQMT_EditorFrame(AOwner) {
  g_Frames.push_back(this);
  setMinimumSize(797, 572);
  BuildControls();
}

TFrame_QMT_WarpEditor::~TFrame_QMT_WarpEditor() {
  // Leaves the list before anything else, so that QMT_WarpEditors_ManagerGoes cannot reach a frame
  // that is partly destroyed.
  g_Frames.erase(std::remove(g_Frames.begin(), g_Frames.end(), this), g_Frames.end());
  // The children outlive this part of the frame: a focus leaving an edit as they go must not
  // reach it.
  for (TMouseUpDownEdit* e : {MouseUpDownEdit_ResolutionX, MouseUpDownEdit_ResolutionY}) e->OnExit = nullptr;
  // A change not saved yet is not lost with the window.
  if (NeedsSavingTimer != 0) SaveNow();
}

// The renderer is reached through the assigned warp and its manager and is not stored here. It is
// therefore nullptr without a warp or without a manager, and it changes with
// FAssignedWarpConfiguration.
TQMT_D3D_Renderer* TFrame_QMT_WarpEditor::Renderer() const {
  TQMT_WarpConfiguration_Manager* m = FAssignedWarpConfiguration ? FAssignedWarpConfiguration->Assigned_Manager() : nullptr;
  return m ? m->Assigned_Renderer() : nullptr;
}

// Runs once from the constructor, when no warp is assigned yet, so the handlers connected here
// test FAssignedWarpConfiguration before they use it. They look the warp up at the time of the
// click, which lets the same controls serve each warp the editor switches to. The values come
// later, from Refresh.
void TFrame_QMT_WarpEditor::BuildControls() {
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  FPreviewContainer = CreatePreview(this);
  FPreviewContainer->setObjectName(QStringLiteral("QMT_TransparentPanel_Editor"));
  FPreviewContainer->setMinimumSize(200, 200);
  root->addWidget(FPreviewContainer, 1);

  QVBoxLayout* col = nullptr;
  QWidget* column = NewColumn(root, col);

  auto* warp = new QGroupBox(QStringLiteral("Warp"), column);
  auto* wl = new QFormLayout(warp);
  ComboBox_WarpName = new QComboBox(warp);
  ComboBox_WarpName->setObjectName(QStringLiteral("ComboBox_WarpName"));
  // The activated signal is sent for a choice by the user and not when code changes the index, so
  // filling the list in Refresh does not switch warps.
  connect(ComboBox_WarpName, &QComboBox::activated, this, [this](int i) { NameChosen(i); });
  wl->addRow(QStringLiteral("Warp name:"), ComboBox_WarpName);
  Button_Save = new QPushButton(QStringLiteral("Save"), warp);
  connect(Button_Save, &QPushButton::clicked, this, [this] { SaveNow(); });
  Button_ResetPoints = new QPushButton(QStringLiteral("Reset"), warp);
  Button_ResetPoints->setToolTip(QStringLiteral("Clear all points and reset to an empty warp"));
  connect(Button_ResetPoints, &QPushButton::clicked, this, [this] {
    if (!FAssignedWarpConfiguration) return;
    // Destructive: a question left alone keeps a calibrated warp's points.
    if (TORVDialogWithTimeOut::Execute(QStringLiteral("Confirm reset"),
                                       QStringLiteral("Really reset warp?\r\nAll additional points will be deleted..."),
                                       true, true, 20000, true) != IDYES)
      return;
    FAssignedWarpConfiguration->ClearPoints();
    // The dirty flag has to be set before Changed, which registers a delayed save only for a warp
    // that is dirty.
    FAssignedWarpConfiguration->SetIsDirty(true);
    Changed();
  });
  Button_LoadFrom = new QPushButton(QStringLiteral("Load from..."), warp);
  Button_LoadFrom->setToolTip(QStringLiteral("Import warp-data from another file"));
  connect(Button_LoadFrom, &QPushButton::clicked, this, [this] { LoadFrom(); });
  Button_SaveAs = new QPushButton(QStringLiteral("Save as..."), warp);
  Button_SaveAs->setToolTip(QStringLiteral("Save warp-data to another file"));
  connect(Button_SaveAs, &QPushButton::clicked, this, [this] { SaveAs(); });
  auto* wb = new QHBoxLayout;
  for (QPushButton* b : {Button_Save, Button_LoadFrom, Button_ResetPoints, Button_SaveAs}) wb->addWidget(b);
  wl->addRow(wb);
  col->addWidget(warp);

  // The view group gets a function and not the pointer itself, so it follows the editor when
  // another warp is assigned.
  BuildEditorViewGroup<TQMT_WarpConfiguration>(
      column, col, [this] { return FAssignedWarpConfiguration; }, "Grid:", "Content:", "D E F .");

  auto* wv = new QGroupBox(QStringLiteral("Warp view"), column);
  auto* wvl = new QFormLayout(wv);
  // Holds the addresses of the member pointers, so the loop can create each edit and store it in
  // its member. The order of the entries is the order of the rows.
  const std::pair<TMouseUpDownEdit**, const char*> warpView[] = {
      {&MouseUpDownEdit_Warp_Zoom, "Zoom:"},          {&MouseUpDownEdit_Warp_PositionX, "Position X:"},
      {&MouseUpDownEdit_Warp_PositionY, "Y:"},        {&MouseUpDownEdit_Warp_KeystoneX, "Keystone (Rot.) X:"},
      {&MouseUpDownEdit_Warp_KeystoneY, "Y:"},        {&MouseUpDownEdit_Warp_KeystoneZ, "Z:"}};
  for (const auto& [e, caption] : warpView) {
    *e = NewEdit(wv, caption);
    wvl->addRow(QLatin1String(caption), *e);
  }
  CheckBox_Preview_WarpView = NewCheck(wv);
  wvl->addRow(QStringLiteral("Preview:"), CheckBox_Preview_WarpView);
  MouseUpDownEdit_Warp_Stretch = NewEdit(wv, "Stretch:");
  wvl->addRow(QStringLiteral("Stretch:"), MouseUpDownEdit_Warp_Stretch);
  col->addWidget(wv);

  auto* mesh = new QGroupBox(QStringLiteral("Mesh settings"), column);
  auto* ml = new QFormLayout(mesh);
  MouseUpDownEdit_ResolutionX = NewEdit(mesh, "MouseUpDownEdit_ResolutionX");
  MouseUpDownEdit_ResolutionY = NewEdit(mesh, "MouseUpDownEdit_ResolutionY");
  // Applied when the edit is left: a half-typed number must not rebuild the grid.
  for (TMouseUpDownEdit* e : {MouseUpDownEdit_ResolutionX, MouseUpDownEdit_ResolutionY}) {
    e->OnChange = nullptr;
    // Leaving either edit applies both axes from the current texts. With "40" in X and "3x" in Y,
    // okY is false and the 40 is not applied either.
    e->OnExit = [this](QObject*) {
      if (!FAssignedWarpConfiguration || WithinAssignment) return;
      bool okX = false, okY = false;
      const int x = MouseUpDownEdit_ResolutionX->text().trimmed().toInt(&okX);
      const int y = MouseUpDownEdit_ResolutionY->text().trimmed().toInt(&okY);
      // Text that is no whole number changes nothing, on either axis.
      if (!okX || !okY) return;
      FAssignedWarpConfiguration->SetGridResolutionX(x);
      FAssignedWarpConfiguration->SetGridResolutionY(y);
      FAssignedWarpConfiguration->SetIsDirty(true);
      Changed();
    };
  }
  ComboBox_WarpMeshType = new QComboBox(mesh);
  // The position in this list is cast to TQMT_MeshCalcType when the user chooses, and Refresh
  // casts the type back to a position. An entry added or moved here has to match the enum.
  ComboBox_WarpMeshType->addItems(
      {QStringLiteral("Constant (Default)"), QStringLiteral("Constant soft"), QStringLiteral("Progressive")});
  connect(ComboBox_WarpMeshType, &QComboBox::activated, this, [this](int i) {
    TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
    if (!w || WithinAssignment || i < 0) return;
    w->SetWarpCalcType(TQMT_MeshCalcType(i));
    w->SetIsDirty(true);
    w->ForceRecalcAll(true);
    RequestPaint();
  });
  ml->addRow(QStringLiteral("Mesh type:"), ComboBox_WarpMeshType);
  ml->addRow(QStringLiteral("Mesh resolution X:"), MouseUpDownEdit_ResolutionX);
  ml->addRow(QStringLiteral("Y:"), MouseUpDownEdit_ResolutionY);
  CheckBox_UseDepthBuffer = NewCheck(mesh);
  CheckBox_UseDepthBuffer->setText(QStringLiteral("Z-buffer"));
  CheckBox_UseDepthBuffer->setToolTip(QStringLiteral("Render this warp using a depth-buffer (useful only for 3D-warps)"));
  ml->addRow(CheckBox_UseDepthBuffer);
  col->addWidget(mesh);

  GroupBox_SelectedPoint = new QGroupBox(QStringLiteral("Selected Point"), column);
  auto* sl = new QVBoxLayout(GroupBox_SelectedPoint);
  auto* pick = new QWidget(GroupBox_SelectedPoint);
  auto* pl = new QHBoxLayout(pick);
  pl->setContentsMargins(0, 0, 0, 0);
  struct TSel {
    TQMTSpeedButton** Button;
    const char* Caption;
    const char* Hint;
  };
  // The buttons stand in this order in the row. What each one selects is decided by comparing the
  // button pointer in OnClick, not by the position in the table.
  const TSel sel[] = {{&SpeedButton_Select_TopLeft, "TL", "Select point: Top-Left"},
                      {&SpeedButton_Select_BottomLeft, "BL", "Select point: Bottom-Left"},
                      {&SpeedButton_Select_BottomRight, "BR", "Select point: Bottom-Right"},
                      {&SpeedButton_Select_TopRight, "TR", "Select point: Top-Right"},
                      {&SpeedButton_Select_FirstInner, "FI", "Select point: First inner point"}};
  for (const TSel& s : sel) {
    auto* b = new TQMTSpeedButton(pick);
    b->setText(QLatin1String(s.Caption));
    b->setToolTip(QLatin1String(s.Hint));
    // One shared group lets a single button be down at a time, and AllowAllUp permits none, which
    // is the state for no selected point or a point without a button.
    b->GroupIndex = 1;
    b->AllowAllUp = true;
    b->OnClick = [this, b](QObject*) {
      if (!FAssignedWarpConfiguration || WithinAssignment) return;
      TQMT_WarpConfiguration& w = *FAssignedWarpConfiguration;
      // A corner is represented by the line that starts there, going clockwise: top-left is
      // TopLine, top-right RightLine, bottom-right BottomLine and bottom-left LeftLine. Refresh
      // and ResetCorner rely on the same pairing, so the three places must be changed together.
      TQMT_WarpBezierPoint* p = b == SpeedButton_Select_TopLeft      ? w.TopLine()
                                : b == SpeedButton_Select_TopRight    ? w.RightLine()
                                : b == SpeedButton_Select_BottomRight ? w.BottomLine()
                                : b == SpeedButton_Select_BottomLeft  ? w.LeftLine()
                                                                      : w.FirstAdditionalPoint();
      // Clicking the button of the point already selected releases it, and nullptr then clears the
      // selection.
      SelectPoint(b->GetDown() ? p : nullptr);
    };
    *s.Button = b;
    pl->addWidget(b);
  }
  sl->addWidget(pick);
  auto* nav = new QHBoxLayout;
  Button_PrevPoint = new QPushButton(QStringLiteral("Prev"), GroupBox_SelectedPoint);
  Button_PrevPoint->setToolTip(QStringLiteral("Select previous connected point"));
  Button_NextPoint = new QPushButton(QStringLiteral("Next"), GroupBox_SelectedPoint);
  Button_NextPoint->setToolTip(QStringLiteral("Select next connected point"));
  Button_DeleteSelectedPoint = new QPushButton(QStringLiteral("Delete"), GroupBox_SelectedPoint);
  Button_DeleteSelectedPoint->setToolTip(QStringLiteral("Delete selected warp-point (Double-click on point)"));
  for (QPushButton* b : {Button_PrevPoint, Button_NextPoint}) {
    connect(b, &QPushButton::clicked, this, [this, b] {
      TQMT_WarpBezierPoint* p = FAssignedWarpConfiguration ? FAssignedWarpConfiguration->Selected_WarpPoint() : nullptr;
      // At the end of a chain the neighbour is nullptr, which would clear the selection; Refresh
      // disables the button in that case.
      if (p) SelectPoint(b == Button_PrevPoint ? p->PrevPoint : p->NextPoint);
    });
    nav->addWidget(b);
  }
  connect(Button_DeleteSelectedPoint, &QPushButton::clicked, this, [this] {
    if (FAssignedWarpConfiguration && FAssignedWarpConfiguration->DeleteSelectedWarpPoint()) Changed();
  });
  nav->addWidget(Button_DeleteSelectedPoint);
  sl->addLayout(nav);
  for (const char* hint : {"Insert pt. = DBLCK", "+ CTRL = inner pt.", "+ SHIFT = line pt."})
    sl->addWidget(new QLabel(QLatin1String(hint), GroupBox_SelectedPoint));
  col->addWidget(GroupBox_SelectedPoint);

  // The groups for line points and inner points report their edits to ValueChanged, which passes
  // them on to FPointGroups->Apply. They have to exist before the first Refresh, which uses them
  // without a check.
  FPointGroups = std::make_unique<TQMT_EditorPointGroups<TQMT_WarpBezierPoint>>(
      column, wptAdditionalPoint, [this](QObject* Sender) { ValueChanged(Sender); },
      " (Move warp-point completely, SHIFT)", true);
  // Second names for edits that FPointGroups created, not additional controls.
  MouseUpDownEdit_SelectedPoint_PositionX = FPointGroups->PositionX;
  MouseUpDownEdit_SelectedPoint_PositionY = FPointGroups->PositionY;
  connect(FPointGroups->RelativeMovement, &QCheckBox::clicked, this, [this](bool On) {
    // This switches how the editor moves points and leaves the points alone, so the warp is not
    // marked dirty.
    if (FAssignedWarpConfiguration && !WithinAssignment)
      FAssignedWarpConfiguration->Editor_AdditionalPoint_AdjustPositionMode = On;
  });
  Button_EdgePoint_Reset = new QPushButton(QStringLiteral("D E F A U L T"), FPointGroups->LineGroup);
  Button_EdgePoint_Reset->setToolTip(QStringLiteral("Reset this point to its default values"));
  connect(Button_EdgePoint_Reset, &QPushButton::clicked, this, [this] { ResetCorner(false); });
  FPointGroups->LineLayout->addRow(Button_EdgePoint_Reset);
  col->addWidget(FPointGroups->LineGroup);
  // Built only now but placed between the two point groups, so that the texture values of a corner
  // appear directly below its line values.
  BuildTextureGroup(column);
  col->addWidget(GroupBox_TextureWarp);
  col->addWidget(FPointGroups->InnerGroup);

  col->addStretch(1);
  // The frame does not connect the click itself. The host decides what Exit means; the dialog form
  // ends with mrOk.
  Button_Exit = new QPushButton(QStringLiteral("Exit"), column);
  Button_Exit->setObjectName(QStringLiteral("Button_Exit"));
  Button_Exit->setDefault(true);
  col->addWidget(Button_Exit);
}

// Builds the texture controls from pairs of a widget and an accessor that returns a reference into
// a texture point. Refresh reads through the accessor and ValueChanged writes through the same
// one, so a new row needs just one more call of field or flag. The accessors take the point as a
// parameter, which makes them independent of the corner selected.
void TFrame_QMT_WarpEditor::BuildTextureGroup(QWidget* Column) {
  using X = TQMT_WarpBezierTexPoint;
  GroupBox_TextureWarp = new QGroupBox(QStringLiteral("Texture-warp @ selected edge-point"), Column);
  auto* l = new QFormLayout(GroupBox_TextureWarp);
  QWidget* g = GroupBox_TextureWarp;
  SpeedButton_TextureWarpMode = new TQMTSpeedButton(g);
  SpeedButton_TextureWarpMode->setText(QStringLiteral("TEX-warp"));
  SpeedButton_TextureWarpMode->setToolTip(QStringLiteral("Texture-warp mode (For edge points only)"));
  SpeedButton_TextureWarpMode->GroupIndex = 2;
  SpeedButton_TextureWarpMode->AllowAllUp = true;
  SpeedButton_TextureWarpMode->OnClick = [this](QObject*) {
    if (!FAssignedWarpConfiguration || WithinAssignment) return;
    // The mode is toggled in the warp, not read from the button. Refresh then sets the button from
    // the warp, so the two agree even if the button's own state had changed differently.
    FAssignedWarpConfiguration->Editor_InTexMode = !FAssignedWarpConfiguration->Editor_InTexMode;
    RequestPaint();
    Refresh();
  };
  l->addRow(SpeedButton_TextureWarpMode);
  auto field = [&](const char* Caption, std::function<float&(X&)> Value) {
    TMouseUpDownEdit* e = NewEdit(g, Caption);
    l->addRow(QLatin1String(Caption), e);
    // Rows are later found by the widget's address, so captions that occur more than once, such as
    // "Y:" or "Length:", do no harm.
    FTexFields.push_back({e, std::move(Value)});
    return e;
  };
  auto flag = [&](const char* Caption, std::function<bool&(X&)> Value) {
    QCheckBox* c = NewCheck(g);
    l->addRow(QLatin1String(Caption), c);
    FTexFlags.push_back({c, std::move(Value)});
  };
  field("Position X:", [](X& x) -> float& { return x.DestPosition.x; });
  field("Y:", [](X& x) -> float& { return x.DestPosition.y; });
  field("PREV-Vector X:", [](X& x) -> float& { return x.ControlVectorPrev.x; });
  field("Y:", [](X& x) -> float& { return x.ControlVectorPrev.y; });
  // The two length edits are also kept by name because Refresh enables each one only while its
  // "Fix." flag is set.
  FTexPrevLength = field("Length:", [](X& x) -> float& { return x.ControlVectorPrevLength; });
  flag("Lin.", [](X& x) -> bool& { return x.ControlVectorPrevLengthLinear; });
  flag("Fix.", [](X& x) -> bool& { return x.ControlVectorPrevLengthFixed; });
  field("NEXT-Vector X:", [](X& x) -> float& { return x.ControlVectorNext.x; });
  field("Y:", [](X& x) -> float& { return x.ControlVectorNext.y; });
  FTexNextLength = field("Length:", [](X& x) -> float& { return x.ControlVectorNextLength; });
  flag("Lin.", [](X& x) -> bool& { return x.ControlVectorNextLengthLinear; });
  flag("Fix.", [](X& x) -> bool& { return x.ControlVectorNextLengthFixed; });
  Button_TexPoint_Reset = new QPushButton(QStringLiteral("D E F A U L T"), g);
  Button_TexPoint_Reset->setToolTip(QStringLiteral("Reset this point to its default values"));
  connect(Button_TexPoint_Reset, &QPushButton::clicked, this, [this] { ResetCorner(true); });
  l->addRow(Button_TexPoint_Reset);
  // Stays hidden until Refresh finds a selected point that has a texture point.
  GroupBox_TextureWarp->hide();
}

// Resets the selected corner, either its warp point or, with Tex, its texture point. Any other
// selection, or none, matches no table row and ends without a question. Example: with RightLine
// selected and Tex true the question names the top-right texture-warp point, and ResetTex is
// applied to TexTopRight.
void TFrame_QMT_WarpEditor::ResetCorner(bool Tex) {
  TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
  if (!w || WithinAssignment) return;
  TQMT_WarpBezierPoint* sel = w->Selected_WarpPoint();
  TQMT_WarpBezierScreen& s = w->WarpBezierScreen();
  struct TCorner {
    TQMT_WarpBezierPoint* Line;
    TQMT_WarpBezierTexPoint* Texture;
    const char* Name;
    void (TQMT_WarpBezierScreen::*Reset)();
  };
  // Each row ties a corner's line to its texture point, its name in the question and its reset
  // method. A wrong pairing would reset a different corner from the one the user confirmed.
  const TCorner corners[] = {{&s.TopLine, &s.TexTopLeft, "top-left", &TQMT_WarpBezierScreen::ResetTopLeftPoint},
                             {&s.RightLine, &s.TexTopRight, "top-right", &TQMT_WarpBezierScreen::ResetTopRightPoint},
                             {&s.BottomLine, &s.TexBottomRight, "bottom-right", &TQMT_WarpBezierScreen::ResetBottomRightPoint},
                             {&s.LeftLine, &s.TexBottomLeft, "bottom-left", &TQMT_WarpBezierScreen::ResetBottomLeftPoint}};
  for (const TCorner& c : corners) {
    if (sel != c.Line) continue;
    const QString text = QStringLiteral("Really reset ") + QLatin1String(c.Name) +
                         (Tex ? QStringLiteral(" texture-warp point?") : QStringLiteral(" warp point?")) +
                         QStringLiteral("\r\nAll values will be set to default...");
    // Destructive: a question left alone keeps the point.
    if (TORVDialogWithTimeOut::Execute(QStringLiteral("Confirm reset"), text, true, true, 20000, true) != IDYES) return;
    // The lock is taken after the question has been answered, so rendering is not held up while
    // the dialog waits. If the lock is not obtained, the point remains as it was.
    TRenderingLock rendering(Renderer(), INFINITE);
    if (!rendering) return;
    if (Tex)
      s.ResetTex(*c.Texture, true, true, true, true);
    else
      (s.*c.Reset)();
    // Reset and recalculation share one hold of the lock, so code that renders under this lock
    // does not meet new control values with old computed points.
    w->SetIsDirty(true);
    w->CalculateWarpPoints();
    w->ForceRecalcAll(true);
    // Released before Changed, whose work on widgets and the paint request should not extend the
    // time the renderer is locked.
    rendering.Release();
    Changed();
    return;
  }
}

// Moves the editor to another warp, or only refreshes when Value is the current one. Renderer()
// depends on the assigned warp, so the swap chain is detached while the old warp is still set and
// attached after the new one is. With nullptr there is no renderer, and Refresh leaves the
// controls as they are.
void TFrame_QMT_WarpEditor::SetAssignedWarpConfiguration(TQMT_WarpConfiguration* Value) {
  if (Value != FAssignedWarpConfiguration) {
    DetachSwapChain();
    FAssignedWarpConfiguration = Value;
    AttachSwapChain(Renderer());
    // Tag 0 marks the name list as outdated, so the Refresh below fills it again; the new warp may
    // belong to another manager or be of another type.
    ComboBox_WarpName->setProperty("Tag", 0);
  }
  Refresh();
  RequestPaint();
}

void TFrame_QMT_WarpEditor::SelectName(const QString& Name) { SelectNameIn(ComboBox_WarpName, Name); }

// Copies the state of the warp into the controls; ValueChanged is the opposite direction.
// WithinAssignment is set for the whole run, so handlers triggered by the assignments return at
// once and do not write the values back or mark the warp dirty.
void TFrame_QMT_WarpEditor::Refresh() {
  TFlagScope within(WithinAssignment);
  TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
  if (!w) return;
  auto set = [](TMouseUpDownEdit* E, const QString& Text) {
    // An edit with the focus keeps its text, otherwise a refresh caused by typing would replace
    // the half-finished number with its formatted value.
    if (!E->hasFocus()) E->SetText(Text);
  };
  // The names are collected only when Tag is not 1. Refresh runs after each change, and rebuilding
  // the list every time would also disturb an open selection.
  if (ComboBox_WarpName->property("Tag").toInt() != 1) {
    ComboBox_WarpName->setProperty("Tag", 1);
    ComboBox_WarpName->clear();
    QStringList names;
    if (TQMT_WarpConfiguration_Manager* m = w->Assigned_Manager()) {
      if (w->WarpType() == wtSoftedgeMaskWarp)
        m->AddAvailableSoftedgeWarpsToStrings(&names, true, true);
      else
        m->AddAvailableWarpsToStrings(&names, true, true);
    }
    ComboBox_WarpName->addItems(names);
  }
  SelectName(w->Name());
  ShowEditorView(*w);
  const std::pair<TMouseUpDownEdit*, float> warpView[] = {
      {MouseUpDownEdit_Warp_Zoom, w->WarpView_Zoom()},           {MouseUpDownEdit_Warp_PositionX, w->WarpView_PanX()},
      {MouseUpDownEdit_Warp_PositionY, w->WarpView_PanY()},      {MouseUpDownEdit_Warp_KeystoneX, w->WarpView_KeyStoneX()},
      {MouseUpDownEdit_Warp_KeystoneY, w->WarpView_KeyStoneY()}, {MouseUpDownEdit_Warp_KeystoneZ, w->WarpView_KeyStoneZ()},
      {MouseUpDownEdit_Warp_Stretch, w->WarpView_Stretch()}};
  for (const auto& [e, v] : warpView) set(e, QMT_EditorFixed(v));
  CheckBox_Preview_WarpView->setChecked(w->Preview_WarpView());
  if (!ComboBox_WarpMeshType->hasFocus()) ComboBox_WarpMeshType->setCurrentIndex(int(w->WarpCalcType()));
  CheckBox_UseDepthBuffer->setChecked(w->UseDepthBuffer());
  set(MouseUpDownEdit_ResolutionX, QString::number(w->GridResolutionX()));
  set(MouseUpDownEdit_ResolutionY, QString::number(w->GridResolutionY()));
  TQMT_WarpBezierPoint* sel = w->Selected_WarpPoint();
  const std::pair<TQMTSpeedButton*, TQMT_WarpBezierPoint*> buttons[] = {
      {SpeedButton_Select_TopLeft, w->TopLine()}, {SpeedButton_Select_TopRight, w->RightLine()},
      {SpeedButton_Select_BottomRight, w->BottomLine()}, {SpeedButton_Select_BottomLeft, w->LeftLine()},
      {SpeedButton_Select_FirstInner, w->FirstAdditionalPoint()}};
  // Both conditions are needed: without an inner point FirstAdditionalPoint can be nullptr, and
  // with no selection a plain comparison of nullptr with nullptr would press the "FI" button.
  for (const auto& [b, p] : buttons) b->setChecked(sel && p == sel);
  Button_PrevPoint->setEnabled(sel && sel->PrevPoint);
  Button_NextPoint->setEnabled(sel && sel->NextPoint);
  Button_DeleteSelectedPoint->setEnabled(sel != nullptr);
  FPointGroups->RelativeMovement->setChecked(w->Editor_AdditionalPoint_AdjustPositionMode);
  FPointGroups->Show(sel, w->FEdited_WarpPointType);
  // Texture points belong to the edge, so an inner point yields nullptr here, as does an empty
  // selection. The group, the mode button and the fields below all depend on this one result.
  TQMT_WarpBezierTexPoint* tex = sel && sel->PointType != wptAdditionalPoint ? w->Selected_WarpTexPoint() : nullptr;
  GroupBox_TextureWarp->setVisible(tex != nullptr);
  SpeedButton_TextureWarpMode->setEnabled(tex != nullptr);
  SpeedButton_TextureWarpMode->setChecked(tex && w->Editor_InTexMode);
  if (tex) {
    for (const TTexField& f : FTexFields) set(f.Edit, QMT_EditorFixed(f.Value(*tex)));
    for (const TTexFlag& f : FTexFlags) f.Box->setChecked(f.Value(*tex));
    // A length can be typed only while it is fixed.
    FTexPrevLength->setEnabled(tex->ControlVectorPrevLengthFixed);
    FTexNextLength->setEnabled(tex->ControlVectorNextLengthFixed);
  }
}

// Takes a change from one control into the warp. Sender is compared with the known controls in
// turn: warp view, check boxes, editor view and, last, the fields of the selected point. Only the
// last part takes the rendering lock. Text that is not a number is ignored, so the warp keeps its
// previous value while the user is still typing.
void TFrame_QMT_WarpEditor::ValueChanged(QObject* Sender) {
  TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
  auto* Edit = qobject_cast<TMouseUpDownEdit*>(Sender);
  // A change made by code to an unfocused edit is not an edit; a check box is clicked.
  if (!w || WithinAssignment || (Edit && !Edit->hasFocus())) return;
  // Stays 0 for a check box, whose state is read from the box itself.
  float v = 0;
  if (Edit && !ParseFloat(Edit->text(), v)) return;
  using TSetter = void (TQMT_WarpConfiguration::*)(float);
  const std::pair<TMouseUpDownEdit*, TSetter> warpView[] = {
      {MouseUpDownEdit_Warp_Zoom, &TQMT_WarpConfiguration::SetWarpView_Zoom},
      {MouseUpDownEdit_Warp_PositionX, &TQMT_WarpConfiguration::SetWarpView_PanX},
      {MouseUpDownEdit_Warp_PositionY, &TQMT_WarpConfiguration::SetWarpView_PanY},
      {MouseUpDownEdit_Warp_KeystoneX, &TQMT_WarpConfiguration::SetWarpView_KeyStoneX},
      {MouseUpDownEdit_Warp_KeystoneY, &TQMT_WarpConfiguration::SetWarpView_KeyStoneY},
      {MouseUpDownEdit_Warp_KeystoneZ, &TQMT_WarpConfiguration::SetWarpView_KeyStoneZ},
      {MouseUpDownEdit_Warp_Stretch, &TQMT_WarpConfiguration::SetWarpView_Stretch}};
  // For a check box Edit is nullptr and matches no entry, so the search goes on below.
  for (const auto& [e, set] : warpView)
    if (Edit == e) {
      (w->*set)(v);
      RequestPaint();
      return;
    }
  // The preview switches and the editor view values change how the warp is displayed here, and
  // they share the paint request at the end of the method.
  if (Sender == CheckBox_Preview_EditorView) {
    w->SetPreview_EditorView(CheckBox_Preview_EditorView->isChecked());
  } else if (Sender == CheckBox_Preview_WarpView) {
    w->SetPreview_WarpView(CheckBox_Preview_WarpView->isChecked());
  } else if (Sender == CheckBox_UseDepthBuffer) {
    w->SetUseDepthBuffer(CheckBox_UseDepthBuffer->isChecked());
    w->SetIsDirty(true);
    w->ForceRecalcAll(true);
    Changed();
    return;
  } else if (Edit == MouseUpDownEdit_View_Zoom) {
    w->SetEditorView_Zoom(v);
  } else if (Edit == MouseUpDownEdit_View_XPos) {
    w->SetEditorView_PanX(v);
  } else if (Edit == MouseUpDownEdit_View_YPos) {
    w->SetEditorView_PanY(v);
  } else if (TQMT_WarpBezierPoint* sel = w->Selected_WarpPoint()) {
    // The renderer may be using the points, so they are written under the lock. Without the lock
    // the change is dropped.
    TRenderingLock rendering(Renderer(), INFINITE);
    if (!rendering) return;
    bool changed = FPointGroups->Apply(Sender, *sel, v);
    // The same test as in Refresh: for an inner point the texture fields are not considered,
    // although their widgets still exist.
    if (TQMT_WarpBezierTexPoint* tex = sel->PointType != wptAdditionalPoint ? w->Selected_WarpTexPoint() : nullptr) {
      for (const TTexField& f : FTexFields)
        if (f.Edit == Edit) {
          // Example: with the top-left corner selected, 0.25 typed into the texture group's
          // "Position X:" arrives as v and is stored in DestPosition.x of the selected texture
          // point.
          f.Value(*tex) = v;
          changed = true;
        }
      for (const TTexFlag& f : FTexFlags)
        if (f.Box == Sender) {
          f.Value(*tex) = f.Box->isChecked();
          changed = true;
        }
    }
    // A control that belongs to neither the point nor its texture point must not make the warp
    // dirty or cause a recalculation.
    if (!changed) return;
    w->SetIsDirty(true);
    w->CalculateWarpPoints();
    w->ForceRecalcAll(true);
    rendering.Release();
    Changed();
    return;
  }
  RequestPaint();
}

// Selecting does not alter the warp's data, so this refreshes and repaints without going through
// Changed. nullptr clears the selection.
void TFrame_QMT_WarpEditor::SelectPoint(TQMT_WarpBezierPoint* Point) {
  if (!FAssignedWarpConfiguration) return;
  FAssignedWarpConfiguration->SetSelected_WarpPoint(Point);
  Refresh();
  RequestPaint();
}

// Switches the editor to the warp chosen in the list. The name is compared without regard to case,
// so choosing the open warp again does nothing. A name the manager cannot resolve leaves the
// current warp assigned.
void TFrame_QMT_WarpEditor::NameChosen(int Index) {
  TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
  if (!w || WithinAssignment || FSelectName_Rekursion || Index < 0) return;
  const QString name = ComboBox_WarpName->itemText(Index);
  if (name.compare(w->Name(), Qt::CaseInsensitive) == 0) return;
  // The open warp keeps its changes before the editor leaves it.
  if (w->IsDirty() || NeedsSavingTimer != 0) SaveNow();
  TQMT_WarpConfiguration_Manager* m = w->Assigned_Manager();
  // The lookup follows the type of the open warp, as the list in Refresh does, so a softedge warp
  // is exchanged only for another softedge warp.
  TQMT_WarpConfiguration* next = !m ? nullptr
                                 : w->WarpType() == wtSoftedgeMaskWarp ? m->GetSoftedgeWarpByName(name)
                                                                       : m->GetWarpByName(name);
  if (!next) return;
  // The editing mode belongs to this session, for example one side of a softedge, but is stored in
  // the warp, so it has to be carried over before the new warp is shown.
  next->Editor_Mode = w->Editor_Mode;
  if (FWarpNameOUT) *FWarpNameOUT = next->Name();
  SetAssignedWarpConfiguration(next);
  // Raised last, so that a listener finds the new warp assigned and the name already written.
  if (WarpNameChangeEvent) WarpNameChangeEvent(this);
}

// The common end of an edit: registers the delayed save, updates the controls and repaints. The
// caller sets the dirty flag first; without it nothing is scheduled for saving.
void TFrame_QMT_WarpEditor::Changed() {
  if (FAssignedWarpConfiguration && FAssignedWarpConfiguration->IsDirty()) MarkUnsaved();
  Refresh();
  RequestPaint();
}

// Writes the warp to its own file and returns false without a warp or when saving fails. The
// pending mark is cleared in either case, so a failed save is not repeated at each autosave step.
// The warp stays dirty then, and the next Changed registers it again.
bool TFrame_QMT_WarpEditor::SaveNow() {
  NeedsSavingTimer = 0;
  TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
  if (!w) return false;
  const bool ok = w->Save(w->FileName(), true);
  if (ok) {
    w->SetIsDirty(false);
    // The change counter is advanced only after the file has been written.
    if (TQMT_WarpConfiguration_Manager* m = w->Assigned_Manager()) m->IncLastChangeTAG();
  } else {
    MainWindowLog(QStringLiteral("Warp editor: saving [") + w->FileName() + QStringLiteral("] failed"), true,
                  QStringLiteral("ORV Warp editor"), false);
  }
  return ok;
}

void TFrame_QMT_WarpEditor::AutosaveStep(int64_t NowMS) {
  // While the name list has the focus the save is put off, not cancelled: NeedsSavingTimer keeps
  // its value, so a later step can still save.
  if (SaveDue(NowMS) && !ComboBox_WarpName->hasFocus()) SaveNow();
}

bool TFrame_QMT_WarpEditor::Paint() {
  TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
  if (!w) return false;
  return PaintWith([&](TQMT_D3D12_Renderer_CommandManager* M) { return w->Render(M, FAssignedHeadID, true, 0, 0); },
                   QStringLiteral("ORV Warp editor"));
}

// Translates the mouse event into the warp's editing input and lets the warp decide what it means.
// If the warp reports that nothing happened, neither the controls nor the picture are touched.
void TFrame_QMT_WarpEditor::PreviewMouse(QMouseEvent* Event, int32_t Msg) {
  TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
  if (!w) return;
  const TQMT_EditorMouseInput m = QMT_EditorMouseInput(*FPreview, Event->position(), Event->buttons(), Event->modifiers());
  if (!w->ProccessMouseEditing(m, Msg)) return;
  // IsDirty stays set until a save succeeds, so a mere selection made after an unsaved edit also
  // goes through Changed. On a warp without changes it only refreshes and repaints.
  if (w->IsDirty()) Changed();
  else {
    Refresh();
    RequestPaint();
  }
}

void TFrame_QMT_WarpEditor::PreviewWheel(QWheelEvent* Event) {
  TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
  if (!w) return;
  // Accepted even when there is no vertical movement. An event left unaccepted would travel on to
  // the parent widgets, and the form's wheelEvent would hand it to the frame once more.
  Event->accept();
  if (Event->angleDelta().y() != 0) ZoomAboutPointer(*w, Event->position(), Event->angleDelta().y());
}

void TFrame_QMT_WarpEditor::LoadFrom() {
  TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
  if (!w) return;
  TQMTOpenDialog d(this, ofPathMustExist | ofFileMustExist | ofEnableSizing);
  d.Filter = w->Ending().Descr + QStringLiteral("|*") + w->Ending().Ending;
  // Ending includes its leading dot, which the default extension must not have: ".abc" would give
  // the filter "*.abc" and the extension "abc".
  d.DefaultExt = w->Ending().Ending.mid(1);
  d.InitialDir = QFileInfo(w->FileName()).absolutePath();
  d.FileName = QFileInfo(w->FileName()).fileName();
  if (d.Execute()) {
    // The points come from the other file; the warp keeps its own file.
    w->Load(d.FileName, true);
    // The imported points exist only in memory so far; the dirty flag lets Changed schedule their
    // save to the warp's own file.
    w->SetIsDirty(true);
    Changed();
  }
  if (TQMT_WarpConfiguration_Manager* m = w->Assigned_Manager()) m->IncLastChangeTAG();
}

// Writes a copy and, if it lies in the warp folder, continues editing in that copy. Cancelling or
// a failed save leaves the editor on the current warp.
void TFrame_QMT_WarpEditor::SaveAs() {
  TQMT_WarpConfiguration* w = FAssignedWarpConfiguration;
  if (!w) return;
  // The open warp's own file receives the pending changes first, because the editor may leave this
  // warp below.
  if (w->IsDirty() || NeedsSavingTimer != 0) SaveNow();
  TQMTSaveDialog d(this, ofOverwritePrompt | ofEnableSizing);
  d.Filter = w->Ending().Descr + QStringLiteral("|*") + w->Ending().Ending;
  d.DefaultExt = w->Ending().Ending.mid(1);
  d.InitialDir = QFileInfo(w->FileName()).absolutePath();
  d.FileName = QFileInfo(w->FileName()).fileName();
  if (!d.Execute() || !w->Save(d.FileName, true)) return;
  // A copy saved outside the warp folder is no warp the heads can name: the editor stays.
  const QString folder = QDir::cleanPath(QFileInfo(d.FileName).absolutePath());
  // Both paths are made absolute and cleaned, so differences in separators, "." parts or letter
  // case do not make the same folder look different.
  if (folder.compare(QDir::cleanPath(QFileInfo(WarpPresetsFolder).absoluteFilePath()), Qt::CaseInsensitive) != 0) return;
  TQMT_WarpConfiguration_Manager* m = w->Assigned_Manager();
  TQMT_WarpConfiguration* next = !m ? nullptr
                                 : w->WarpType() == wtSoftedgeMaskWarp ? m->GetSoftedgeWarpByName(d.FileName)
                                                                       : m->GetWarpByName(d.FileName);
  // Saving over the warp's own file can return the same warp, and then there is nothing to switch.
  // Past this line m is not nullptr, because next can only have come from it.
  if (!next || next == w) return;
  // The same handover as in NameChosen: mode, then name, then assignment, and the event last.
  next->Editor_Mode = w->Editor_Mode;
  if (FWarpNameOUT) *FWarpNameOUT = next->Name();
  SetAssignedWarpConfiguration(next);
  m->IncLastChangeTAG();
  if (WarpNameChangeEvent) WarpNameChangeEvent(this);
}
