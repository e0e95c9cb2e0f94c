// The soft-edge mask editor's frame: preview paints through the frame's swap chain, the preview's
// mouse fed to the mask's point editing, the settings column and the delayed save.
#include "multihead/QMT_SoftedgeMask_Editor_Frame.h"

#include "multihead/QMT_ExtraWindowedSwapChain.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"
#include "playback/MainWindowLog.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Edits one soft-edge mask through a live preview and a column of controls. Mouse and control
// edits go into the assigned mask object, are repainted, and come back to the controls through
// Refresh, which holds WithinAssignment so that handlers do not take its writes for user input.
// UpdateAfterEdit starts the delayed save or checks whether it is due, and SaveNow writes the
// file. A change of mask goes through SwitchTo, which also informs the head, the caller's name
// string and the name-change handler. The mask belongs to its manager, so ManagerGoes must let go
// of it before the manager disappears.
constexpr uint32_t kRefreshLockMS = 10000;

// The frames alive now: the constructor adds each one and the destructor takes it out.
std::vector<TFrame_QMT_SoftedgeMaskEditor*> g_MaskFrames;  // main thread only

const QString kTag = QStringLiteral("ORV Softedge mask editor");

}  // namespace

void QMT_SoftedgeMaskEditors_ManagerGoes(TQMT_SoftedgeMaskConfiguration_Manager* Manager) {
  // The loop runs over a copy because ManagerGoes closes the window, and a frame destroyed by that
  // erases itself from g_MaskFrames, which would invalidate the iteration.
  for (TFrame_QMT_SoftedgeMaskEditor* f : std::vector<TFrame_QMT_SoftedgeMaskEditor*>(g_MaskFrames))
    if (f->AssignedSoftedgeMaskConfiguration() && f->AssignedSoftedgeMaskConfiguration()->Assigned_Manager() == Manager)
      f->ManagerGoes();
}

TFrame_QMT_SoftedgeMaskEditor::TFrame_QMT_SoftedgeMaskEditor(QWidget* AOwner) : TQMT_EditorFrame(AOwner) {
  g_MaskFrames.push_back(this);
  setMinimumSize(451, 304);
  BuildControls();
}

TFrame_QMT_SoftedgeMaskEditor::~TFrame_QMT_SoftedgeMaskEditor() {
  g_MaskFrames.erase(std::remove(g_MaskFrames.begin(), g_MaskFrames.end(), this), g_MaskFrames.end());
  // A change not saved yet is not lost with the window.
  if (NeedsSavingTimer != 0) SaveNow();
}

// The mask pointer is cleared only after saving and detaching: SaveNow needs the mask, and
// Renderer() finds the renderer through it. Whatever closing the window triggers afterwards then
// finds no mask.
void TFrame_QMT_SoftedgeMaskEditor::ManagerGoes() {
  if (NeedsSavingTimer != 0) SaveNow();
  DetachSwapChain();
  FAssignedSoftedgeMaskConfiguration = nullptr;
  CloseWindow();
}

TQMT_SoftedgeMaskConfiguration_Manager* TFrame_QMT_SoftedgeMaskEditor::Manager() const {
  return FAssignedSoftedgeMaskConfiguration ? FAssignedSoftedgeMaskConfiguration->Assigned_Manager() : nullptr;
}

// Resolved anew through mask and manager at each call, so it follows a change of mask and is null
// when either link is missing.
TQMT_D3D_Renderer* TFrame_QMT_SoftedgeMaskEditor::Renderer() const {
  TQMT_SoftedgeMaskConfiguration_Manager* m = Manager();
  return m ? m->Assigned_Renderer() : nullptr;
}

// Runs once from the constructor, before any mask is assigned. The handlers therefore read
// FAssignedSoftedgeMaskConfiguration when they fire and return when it is null, rather than
// capturing a mask here.
void TFrame_QMT_SoftedgeMaskEditor::BuildControls() {
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  FPreviewPanel = new QWidget(this);
  FPreviewPanel->setObjectName(QStringLiteral("QMT_TransparentPanel_Editor"));
  auto* pl = new QVBoxLayout(FPreviewPanel);
  pl->setContentsMargins(0, 0, 0, 0);
  QWidget* container = CreatePreview(FPreviewPanel);
  container->setObjectName(QStringLiteral("PaintBox_SoftedgeMask"));
  container->setMinimumSize(100, 100);
  pl->addWidget(container);
  // Native, so they stay above the preview's own native window.
  auto side = [this](const char* Caption) {
    auto* l = new QLabel(QLatin1String(Caption), FPreviewPanel);
    l->setAttribute(Qt::WA_NativeWindow);
    l->setFrameShape(QFrame::Box);
    l->setAutoFillBackground(true);
    l->adjustSize();
    return l;
  };
  Panel_TransparentSide = side("Transparent / Inner side");
  Panel_OpaqueSide = side("Opaque / Outer side");
  // The two side labels are in no layout, so the panel's resize and show events are watched to
  // place them.
  FPreviewPanel->installEventFilter(this);
  root->addWidget(FPreviewPanel, 1);

  QVBoxLayout* col = nullptr;
  QWidget* column = NewColumn(root, col);
  auto button = [](QWidget* Parent, const char* Caption, const char* Hint) {
    auto* b = new QPushButton(QLatin1String(Caption), Parent);
    if (Hint) b->setToolTip(QLatin1String(Hint));
    return b;
  };

  // ---- Mask
  auto* mask = new QGroupBox(QStringLiteral("Mask"), column);
  auto* ml = new QFormLayout(mask);
  ComboBox_SoftedgeMaskName = new QComboBox(mask);
  ComboBox_SoftedgeMaskName->setObjectName(QStringLiteral("ComboBox_SoftedgeMaskName"));
  // Qt emits activated for a choice by the user only, so the index changes made in code while
  // refreshing do not arrive here.
  connect(ComboBox_SoftedgeMaskName, &QComboBox::activated, this, [this](int i) { NameChosen(i); });
  ml->addRow(QStringLiteral("Mask name:"), ComboBox_SoftedgeMaskName);
  Button_Save = button(mask, "Save", nullptr);
  Button_LoadFrom = button(mask, "Load from...", "Import warp-data from another file");
  Button_ResetPoints = button(mask, "Reset", "Clear all points and reset to an empty warp");
  Button_SaveAs = button(mask, "Save as...", "Save warp-data to another file");
  connect(Button_Save, &QPushButton::clicked, this, [this] { SaveNow(); });
  connect(Button_LoadFrom, &QPushButton::clicked, this, [this] { LoadFrom(); });
  connect(Button_ResetPoints, &QPushButton::clicked, this, [this] { ResetPoints(); });
  connect(Button_SaveAs, &QPushButton::clicked, this, [this] { SaveAs(); });
  auto* mb = new QHBoxLayout;
  for (QPushButton* b : {Button_Save, Button_LoadFrom, Button_ResetPoints, Button_SaveAs}) mb->addWidget(b);
  ml->addRow(mb);
  col->addWidget(mask);

  // The group asks for the mask through this function each time, so it keeps working on the right
  // one after a switch.
  BuildEditorViewGroup<TQMT_SoftedgeMaskConfiguration>(
      column, col, [this] { return FAssignedSoftedgeMaskConfiguration; }, "Line brightness:", "Content brightness:",
      "Default");

  // ---- Main settings
  auto* main = new QGroupBox(QStringLiteral("Main settings"), column);
  auto* sl = new QFormLayout(main);
  ComboBox_SoftedgeMaskType = new QComboBox(main);
  ComboBox_SoftedgeMaskType->setObjectName(QStringLiteral("ComboBox_SoftedgeMaskType"));
  connect(ComboBox_SoftedgeMaskType, &QComboBox::activated, this, [this](int i) {
    if (!FAssignedSoftedgeMaskConfiguration || WithinAssignment || i < 0) return;
    // The list index is used directly as the enum value, and Refresh does the reverse, so the
    // order of the entries added there must match TQMT_MeshCalcType.
    FAssignedSoftedgeMaskConfiguration->SetSoftedgeMaskType(TQMT_MeshCalcType(i));
    FAssignedSoftedgeMaskConfiguration->SetIsDirty(true);
    FAssignedSoftedgeMaskConfiguration->ForceRecalcAll(true);
    RequestPaint();
  });
  sl->addRow(QStringLiteral("Mask type:"), ComboBox_SoftedgeMaskType);
  // Shown for its designed value only: the mask's texture has a fixed width.
  MouseUpDownEdit_ResolutionX = new TMouseUpDownEdit(main);
  MouseUpDownEdit_ResolutionX->StepsPixel = 10;
  MouseUpDownEdit_ResolutionX->SetText(QStringLiteral("40"));
  sl->addRow(QStringLiteral("Resolution:"), MouseUpDownEdit_ResolutionX);
  auto* modes = new QWidget(main);
  auto* mo = new QHBoxLayout(modes);
  mo->setContentsMargins(0, 0, 0, 0);
  struct TMode {
    TQMTSpeedButton** Button;
    const char* Caption;
    const char* Hint;
  };
  const char* single = "Single channel control - select channel to view&edit";
  // Each entry holds the address of the member that receives its button, so the loop below can
  // create, wire and store all five the same way. The order here is the order on screen.
  const TMode mode[] = {
      {&SpeedButton_Mode_RGBALinked, "GREY", "If down, only greyscale is used (all color-channels have same values)"},
      {&SpeedButton_Mode_A, "A", single},
      {&SpeedButton_Mode_R, "R", single},
      {&SpeedButton_Mode_G, "G", single},
      {&SpeedButton_Mode_B, "B", single}};
  for (const TMode& m : mode) {
    auto* b = new TQMTSpeedButton(modes);
    b->setText(QLatin1String(m.Caption));
    b->setToolTip(QLatin1String(m.Hint));
    // A shared group index makes the buttons exclude one another.
    b->GroupIndex = 1;
    b->AllowAllUp = false;  // one channel is always being edited
    b->OnClick = [this, b](QObject*) { ModeClicked(b); };
    *m.Button = b;
    mo->addWidget(b);
  }
  // Only a starting state: Refresh presses the button that matches the mask's own mode.
  SpeedButton_Mode_RGBALinked->SetDown(true);
  SpeedButton_Mode_A->hide();
  SpeedButton_Mode_A->setEnabled(false);
  sl->addRow(QStringLiteral("Mode:"), modes);
  col->addWidget(main);

  // ---- Selected Point
  auto* point = new QGroupBox(QStringLiteral("Selected Point"), column);
  auto* spl = new QVBoxLayout(point);
  auto* nav = new QHBoxLayout;
  Button_Select_Start = button(point, "0", "Select point: Start");
  Button_Select_End = button(point, "1", "Select point: End");
  Button_PrevPoint = button(point, "Prev", nullptr);
  Button_NextPoint = button(point, "Next", nullptr);
  Button_DeleteSelectedPoint = button(point, "Delete", "Delete selected warp-point (Double-click on point)");
  for (QPushButton* b : {Button_Select_Start, Button_Select_End, Button_PrevPoint, Button_NextPoint}) {
    connect(b, &QPushButton::clicked, this, [this, b] {
      TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
      if (!m) return;
      TQMT_SoftedgeMaskBezierPoint* sel = m->Selected_SoftedgeMaskPoint();
      // The two end buttons work without a selection, while Prev and Next need a selected point to
      // step from and otherwise leave things as they are.
      if (b == Button_Select_Start) m->SetSelected_SoftedgeMaskPoint(m->StartPoint());
      else if (b == Button_Select_End) m->SetSelected_SoftedgeMaskPoint(m->EndPoint());
      else if (sel) m->SetSelected_SoftedgeMaskPoint(b == Button_PrevPoint ? sel->PrevPoint : sel->NextPoint);
      RequestPaint();
      Refresh();
    });
    nav->addWidget(b);
  }
  connect(Button_DeleteSelectedPoint, &QPushButton::clicked, this, [this] {
    TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
    if (!m || WithinAssignment || !m->Selected_SoftedgeMaskPoint()) return;
    m->DeleteSelectedSoftedgeMaskPoint();
    RequestPaint();
    Refresh();
  });
  nav->addWidget(Button_DeleteSelectedPoint);
  spl->addLayout(nav);
  const std::pair<const char*, const char*> hints[] = {
      {"DBLCK = insert pt.", "Left double-click inserts a new warp point"},
      {"+ CTRL = inner pt.", "Hold down CONTROL while double-clicking to insert a new INNER-point"},
      {"+ SHIFT = line pt.", "Hold down SHIFT while double-clicking to insert a new LINE-point"}};
  for (const auto& [text, hint] : hints) {
    auto* l = new QLabel(QLatin1String(text), point);
    l->setToolTip(QLatin1String(hint));
    spl->addWidget(l);
  }
  col->addWidget(point);

  // One object builds both point groups and reports their edits to ValueChanged. The members
  // assigned below point to the same widgets and are kept so that senders can be compared with
  // them.
  FPointGroups = std::make_unique<TQMT_EditorPointGroups<TQMT_SoftedgeMaskBezierPoint>>(
      column, mptAdditionalPoint, [this](QObject* Sender) { ValueChanged(Sender); }, " (Move point completely, SHIFT)",
      false);
  GroupBox_SelectedLinePoint = FPointGroups->LineGroup;
  GroupBox_SelectedInnerPoint = FPointGroups->InnerGroup;
  MouseUpDownEdit_SelectedPoint_PositionX = FPointGroups->PositionX;
  MouseUpDownEdit_SelectedPoint_PositionY = FPointGroups->PositionY;
  MouseUpDownEdit_SelectedPoint_LineFactor = FPointGroups->LineFactor;
  CheckBox_SelectedAdditionalPoint_Smooth = FPointGroups->InnerSmooth;
  CheckBox_AdditionalPoint_RelativeMovement = FPointGroups->RelativeMovement;
  // Switches an editing mode on the mask object. No point is changed here, so neither a
  // recalculation nor a save is requested.
  connect(CheckBox_AdditionalPoint_RelativeMovement, &QCheckBox::clicked, this, [this](bool On) {
    if (FAssignedSoftedgeMaskConfiguration && !WithinAssignment)
      FAssignedSoftedgeMaskConfiguration->Editor_AdditionalPoint_AdjustPositionMode = On;
  });
  col->addWidget(GroupBox_SelectedLinePoint);
  col->addWidget(GroupBox_SelectedInnerPoint);

  col->addStretch(1);
  // The frame only creates this button. The hosting form connects it, because leaving also means
  // ending the form's modal loop.
  Button_Exit = new QPushButton(QStringLiteral("Exit"), column);
  Button_Exit->setObjectName(QStringLiteral("Button_Exit"));
  col->addWidget(Button_Exit);
  PlaceSidePanels();
}

// Only reacts to the events and passes them on to the base class, so the panel still handles its
// own resize and show.
bool TFrame_QMT_SoftedgeMaskEditor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FPreviewPanel && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
    PlaceSidePanels();
  return QWidget::eventFilter(Watched, Event);
}

void TFrame_QMT_SoftedgeMaskEditor::PlaceSidePanels() {
  const QSize s = FPreviewPanel->size();
  // One label goes to the top right corner and the other to the bottom left, one pixel from the
  // edges. In an 800 x 600 panel, a label 150 wide lands at 649,1 and a label 20 high at 1,579.
  Panel_TransparentSide->move(s.width() - Panel_TransparentSide->width() - 1, 1);
  Panel_OpaqueSide->move(1, s.height() - Panel_OpaqueSide->height() - 1);
  // Raised again after each move so that the preview's window does not cover them.
  Panel_TransparentSide->raise();
  Panel_OpaqueSide->raise();
  Panel_TransparentSide->update();
  Panel_OpaqueSide->update();
}

void TFrame_QMT_SoftedgeMaskEditor::SetAssignedSoftedgeMaskConfiguration(TQMT_SoftedgeMaskConfiguration* Value) {
  if (Value != FAssignedSoftedgeMaskConfiguration) {
    // Detached while the old mask is still assigned, because Renderer() is resolved through the
    // mask and would give the new mask's renderer after the next line. Assigning the same mask
    // again skips this and only refreshes.
    DetachSwapChain();
    FAssignedSoftedgeMaskConfiguration = Value;
    AttachSwapChain(Renderer());
  }
  Refresh();
  RequestPaint();
}

void TFrame_QMT_SoftedgeMaskEditor::SelectName(const QString& Name) { SelectNameIn(ComboBox_SoftedgeMaskName, Name); }

// Copies the mask's state into the controls. Without a mask it does no more than fill the type
// list. If the Rendering lock is not granted within 10 seconds, the controls keep what they
// showed, and a later call catches up.
void TFrame_QMT_SoftedgeMaskEditor::Refresh() {
  TFlagScope within(WithinAssignment);
  // Filled on the first call only; later calls find three entries and leave the list alone.
  if (ComboBox_SoftedgeMaskType->count() < 2) {
    ComboBox_SoftedgeMaskType->clear();
    ComboBox_SoftedgeMaskType->addItems({QStringLiteral("Constant (DONT use this here!)"),
                                         QStringLiteral("Constant soft (Default)"), QStringLiteral("Progressive")});
  }
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  if (!m) return;
  // The manager's name table and the mask's points are both read below, and both are shared with
  // the render thread.
  TRenderingLock rendering(Renderer(), kRefreshLockMS);
  if (!rendering) return;
  try {
    CheckBox_AdditionalPoint_RelativeMovement->setChecked(m->Editor_AdditionalPoint_AdjustPositionMode);

    // The Tag property says whether the name list is current. Rebuilding it at each refresh would
    // repeat that work after every edit, so code that may have changed the list sets the tag to 0
    // and the next call here fills it again.
    if (ComboBox_SoftedgeMaskName->property("Tag").toInt() != 1) {
      ComboBox_SoftedgeMaskName->setProperty("Tag", 1);
      QStringList names;
      if (TQMT_SoftedgeMaskConfiguration_Manager* mm = Manager()) mm->AddAvailableSoftedgeMasksToStrings(&names, true, true);
      ComboBox_SoftedgeMaskName->clear();
      ComboBox_SoftedgeMaskName->addItems(names);
    }
    SelectName(m->Name());

    // A box that has the focus is left alone, so a refresh does not move the entry while the user
    // is choosing.
    if (!ComboBox_SoftedgeMaskType->hasFocus()) ComboBox_SoftedgeMaskType->setCurrentIndex(int(m->SoftedgeMaskType()));
    ShowEditorView(*m);

    const std::pair<TQMTSpeedButton*, TQMT_SoftedgeMaskEditorMode> modes[] = {
        {SpeedButton_Mode_RGBALinked, smemRGBA}, {SpeedButton_Mode_A, smemA}, {SpeedButton_Mode_R, smemR},
        {SpeedButton_Mode_G, smemG}, {SpeedButton_Mode_B, smemB}};
    for (const auto& [b, mode] : modes) b->setChecked(m->SoftedgeMaskEditorMode() == mode);

    // The selection may be null, so the groups are also updated when no point is selected.
    FPointGroups->Show(m->Selected_SoftedgeMaskPoint(), m->Edited_SoftedgeMaskPointType());
  } catch (const std::exception& e) {
    MainWindowLog(QString::fromUtf8(e.what()), true, kTag, false);
  }
  // Outside the try block, so the buttons follow the selection even after an exception was logged.
  UpdatePointButtons();
}

// Shared handler for the edits and check boxes. It finds out by the sender what was changed,
// writes the value to the mask or its selected point, and leaves repaint, refresh and saving to
// UpdateAfterEdit.
void TFrame_QMT_SoftedgeMaskEditor::ValueChanged(QObject* Sender) {
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  if (!m || WithinAssignment) return;
  auto* box = qobject_cast<QCheckBox*>(Sender);
  auto* edit = qobject_cast<TMouseUpDownEdit*>(Sender);
  // A change made by code to an unfocused edit is not an edit.
  if (!box && !(edit && edit->hasFocus())) return;
  float v = 0;
  const bool number = edit && QMT_EditorParseFloat(edit->text(), v);
  // Text that is not a number at the moment changes nothing, and the user can go on typing.
  if (edit && !number) return;
  bool changed = false;
  // The view settings come before the point branch, so they work without a selected point and
  // cause no recalculation of the curves.
  if (Sender == MouseUpDownEdit_View_Zoom || Sender == MouseUpDownEdit_View_XPos || Sender == MouseUpDownEdit_View_YPos) {
    if (Sender == MouseUpDownEdit_View_Zoom) m->SetEditorView_Zoom(v);
    else if (Sender == MouseUpDownEdit_View_XPos) m->SetEditorView_PanX(v);
    else m->SetEditorView_PanY(v);
  } else if (Sender == CheckBox_Preview_EditorView) {
    m->SetPreview_EditorView(CheckBox_Preview_EditorView->isChecked());
  } else if (TQMT_SoftedgeMaskBezierPoint* sel = m->Selected_SoftedgeMaskPoint()) {
    // The render thread reads the points under the Rendering lock.
    TRenderingLock rendering(Renderer(), INFINITE);
    if (!rendering) return;
    changed = FPointGroups->Apply(Sender, *sel, v);
    // Inner points skip the adjustments below, which concern only points on the line itself.
    if (sel->PointType != mptAdditionalPoint) {
      if (edit == MouseUpDownEdit_SelectedPoint_PositionX) {
        // The strip's ends stay at its edges whatever is typed.
        if (sel->PointType == mptStart || sel->PointType == mptEnd) {
          // The strip runs from -0.5 to 0.5 in x, so the start point goes back to -0.5 and the end
          // point to 0.5, and the position just applied is overwritten.
          sel->DestPosition.x = sel->PointType == mptStart ? -0.5f : 0.5f;
          sel->DestPosition.z = 0;
        } else {
          // The factor along the strip follows from the position: x = 0.1 gives 0.6, while x = 0.7
          // would give 1.2 and is held at 1.
          sel->SourceFactor = std::clamp(sel->DestPosition.x + 0.5f, 0.0f, 1.0f);
        }
      } else if (edit == MouseUpDownEdit_SelectedPoint_LineFactor) {
        // Keeps the factor in the same 0 to 1 range as the position branch: 1.3 becomes 1.
        sel->SourceFactor = std::clamp(sel->SourceFactor, 0.0f, 1.0f);
      }
    }
    // Still under the Rendering lock, so the render thread cannot see a moved point together with
    // curve points calculated from its old place.
    if (changed) {
      m->SetIsDirty(true);
      m->CalculateSoftedgeMaskPoints();
      m->ForceRecalcAll(true);
    }
  }
  // The lock ended with the branch above, and Refresh takes its own. View settings arrive here as
  // well, so changing them also starts the delayed save.
  UpdateAfterEdit();
}

// Common end of an edit. The first edit starts the wait for the save; further ones do not start it
// again but check whether it has run out, so a long series of edits is still saved on the way.
void TFrame_QMT_SoftedgeMaskEditor::UpdateAfterEdit() {
  if (!FAssignedSoftedgeMaskConfiguration) return;
  RequestPaint();
  Refresh();
  if (NeedsSavingTimer != 0)
    AutosaveStep(GetGlobalMSecClock());
  else
    MarkUnsaved();
}

void TFrame_QMT_SoftedgeMaskEditor::UpdatePointButtons() {
  TQMT_SoftedgeMaskBezierPoint* sel =
      FAssignedSoftedgeMaskConfiguration ? FAssignedSoftedgeMaskConfiguration->Selected_SoftedgeMaskPoint() : nullptr;
  Button_NextPoint->setEnabled(sel != nullptr);
  Button_PrevPoint->setEnabled(sel != nullptr);
  // Start and end points hold the strip's two edges and cannot be deleted; only line and inner
  // points can.
  Button_DeleteSelectedPoint->setEnabled(sel && (sel->PointType == mptPointInLine || sel->PointType == mptAdditionalPoint));
}

void TFrame_QMT_SoftedgeMaskEditor::AutosaveStep(int64_t NowMS) {
  // While the name box has the focus the save is put off and the wait stays pending, so a later
  // step can still carry it out.
  if (FAssignedSoftedgeMaskConfiguration && SaveDue(NowMS) && !ComboBox_SoftedgeMaskName->hasFocus()) SaveNow();
  UpdatePointButtons();
}

bool TFrame_QMT_SoftedgeMaskEditor::SaveNow() {
  // Cleared before the attempt, so a failed save is not repeated by the timer. The mask stays
  // dirty in that case, and leaving through Exit or choosing another name tries again.
  NeedsSavingTimer = 0;
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  if (!m) return false;
  // The file the heads use: the bare name would lose a dotted name's last part to the extension.
  const bool ok = m->Save(m->FileName(), true);
  if (ok) {
    m->SetIsDirty(false);
    // The change tag is raised only after a successful write, so a failed save does not announce a
    // change.
    if (TQMT_SoftedgeMaskConfiguration_Manager* mm = Manager()) mm->IncLastChangeTAG();
  }
  return ok;
}

void TFrame_QMT_SoftedgeMaskEditor::ExitClicked() {
  // Both signs are checked because they can differ: the mask type handler sets the dirty flag
  // without going through UpdateAfterEdit, and a view setting starts the wait without setting the
  // flag here.
  if (FAssignedSoftedgeMaskConfiguration && (FAssignedSoftedgeMaskConfiguration->IsDirty() || NeedsSavingTimer != 0))
    SaveNow();
}

void TFrame_QMT_SoftedgeMaskEditor::ModeClicked(TQMTSpeedButton* Button) {
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  if (!m || WithinAssignment) return;
  // The GREY button stands for two modes: pressed it edits all channels together, released it
  // selects smemA. The other buttons each select their own channel.
  const TQMT_SoftedgeMaskEditorMode mode = Button == SpeedButton_Mode_RGBALinked ? (Button->GetDown() ? smemRGBA : smemA)
                                           : Button == SpeedButton_Mode_A         ? smemA
                                           : Button == SpeedButton_Mode_R         ? smemR
                                           : Button == SpeedButton_Mode_G         ? smemG
                                                                                  : smemB;
  m->SetSoftedgeMaskEditorMode(mode);
  // Without this, the selected point controls and Delete would go on acting on a point chosen in
  // the previous mode.
  m->UnselectAll();
  m->ForceRecalcAll(true);
  RequestPaint();
  Refresh();
}

void TFrame_QMT_SoftedgeMaskEditor::ResetPoints() {
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  if (!m) return;
  // Destructive: a question left alone keeps the points.
  if (TORVDialogWithTimeOut::Execute(QStringLiteral("Confirm reset"),
                                     QStringLiteral("Really reset warp?\r\nAll additional points will be deleted..."),
                                     true, true, 20000, true) != IDYES)
    return;
  // A reset also replaces this one mask type; the others are kept.
  if (m->SoftedgeMaskType() == mctConstantWeighted) m->SetSoftedgeMaskType(mctHalfConstantWeighted);
  m->ClearPoints(true);
  m->SetIsDirty(true);
  // Refreshes the controls and starts the delayed save, so the file keeps the old points until
  // that save or Exit.
  UpdateAfterEdit();
}

// Moves the editor to another mask and tells everyone who holds the name. Next must not be null. A
// pending change of the old mask has to be saved before the call, because SaveNow writes whichever
// mask is assigned.
void TFrame_QMT_SoftedgeMaskEditor::SwitchTo(TQMT_SoftedgeMaskConfiguration* Next) {
  // Must come before the assignment, whose Refresh then rebuilds the name list and can show a file
  // that was just created.
  ComboBox_SoftedgeMaskName->setProperty("Tag", 0);
  SetAssignedSoftedgeMaskConfiguration(Next);
  if (TQMT_SoftedgeMaskConfiguration_Manager* mm = Next->Assigned_Manager()) mm->IncLastChangeTAG();
  if (FSoftedgeMaskNameOUT) *FSoftedgeMaskNameOUT = Next->Name();
  RequestPaint();
  // The area serves as an index into the head's name array, and vsaCenter is kept out of it.
  if (TQMT_SingleAdapterPresentationConfiguration* h = FAssignedMultiheadHead;
      h && FAssignedSoftedgeArea != vsaCenter) {
    h->SoftedgeMaskName[size_t(FAssignedSoftedgeArea)] = Next->Name();
    if (h->AssignedConfiguration) h->AssignedConfiguration->Update_Preset();
  }
  // Called last, so the handler finds the name string and the head already updated.
  if (SoftedgeMaskNameChangeEvent) SoftedgeMaskNameChangeEvent(this);
}

void TFrame_QMT_SoftedgeMaskEditor::NameChosen(int Index) {
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  // Besides a missing mask, this stops choices that come from the frame's own updates of the box.
  if (!m || WithinAssignment || FSelectName_Rekursion || Index < 0) return;
  const QString name = ComboBox_SoftedgeMaskName->itemText(Index);
  // Names differing only in case mean the same mask, as the manager's table also has lower-cased
  // keys.
  if (name.compare(m->Name(), Qt::CaseInsensitive) == 0) return;
  // Has to happen while the old mask is still assigned.
  if (m->IsDirty() || NeedsSavingTimer != 0) SaveNow();
  TQMT_SoftedgeMaskConfiguration_Manager* mm = m->Assigned_Manager();
  // This is the loading variant, meant for the main thread: a mask used for the first time is read
  // here, or its initial file is written.
  TQMT_SoftedgeMaskConfiguration* next = mm ? mm->GetSoftedgeMaskByName(name) : nullptr;
  if (!next) return;
  // The output takes the new mask up at its next frame.
  if (FAssignedHeadID >= 0 && FAssignedSoftedgeArea != vsaCenter && mm->Assigned_Renderer())
    if (TQMT_MultiAdapterPresentationConfiguration_Preset* p = mm->RenderedPreset();
        p && FAssignedHeadID < p->GetAdaptersCount())
      if (TQMT_SingleAdapterPresentationConfiguration* h = p->GetAdapterConfig(FAssignedHeadID)) {
        // This is the head in the preset being rendered, looked up by its ID. SwitchTo updates the
        // head the editor was opened on, which may be a different object.
        h->SoftedgeMaskName[size_t(FAssignedSoftedgeArea)] = name;
        // The head also holds a pointer to the mask it is using. Clearing it keeps the previous
        // mask from staying in use beside the new name.
        h->SoftedgeMaskActuallyAssignedConfiguration[size_t(FAssignedSoftedgeArea)] = nullptr;
      }
  SwitchTo(next);
}

// Reads the chosen file into the mask being edited; the editor stays on that mask object and does
// not switch to another.
void TFrame_QMT_SoftedgeMaskEditor::LoadFrom() {
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  if (!m) return;
  TQMTOpenDialog d(this, ofPathMustExist | ofFileMustExist | ofEnableSizing);
  d.Filter = FileType_ORV_Softedge_mask.Descr + QStringLiteral("|*") + FileType_ORV_Softedge_mask.Ending;
  // The ending carries its dot, which the filter needs after the asterisk, while the default
  // extension is given without it.
  d.DefaultExt = FileType_ORV_Softedge_mask.Ending.mid(1);
  d.InitialDir = QFileInfo(m->FileName()).absolutePath();
  d.FileName = QFileInfo(m->FileName()).fileName();
  if (d.Execute()) {
    m->Load(d.FileName, true);
    UpdateAfterEdit();
  }
  // UpdateAfterEdit has already refreshed by now, so the list is rebuilt at the next Refresh.
  ComboBox_SoftedgeMaskName->setProperty("Tag", 0);
  if (TQMT_SoftedgeMaskConfiguration_Manager* mm = Manager()) mm->IncLastChangeTAG();
}

// Writes the mask to another file and continues on the mask of that file. If the dialog is
// cancelled, the write fails or the manager returns no mask, the editor stays where it was.
void TFrame_QMT_SoftedgeMaskEditor::SaveAs() {
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  if (!m) return;
  // Unsaved edits go to the current file first, so both files hold them afterwards.
  if (m->IsDirty()) SaveNow();
  TQMTSaveDialog d(this, ofOverwritePrompt | ofEnableSizing);
  d.Filter = FileType_ORV_Softedge_mask.Descr + QStringLiteral("|*") + FileType_ORV_Softedge_mask.Ending;
  d.DefaultExt = FileType_ORV_Softedge_mask.Ending.mid(1);
  d.InitialDir = QFileInfo(m->FileName()).absolutePath();
  d.FileName = QFileInfo(m->FileName()).fileName();
  if (!d.Execute()) return;
  if (!m->Save(d.FileName, true)) return;
  TQMT_SoftedgeMaskConfiguration_Manager* mm = m->Assigned_Manager();
  TQMT_SoftedgeMaskConfiguration* next = mm ? mm->GetSoftedgeMaskByName(d.FileName) : nullptr;
  if (next) SwitchTo(next);
}

bool TFrame_QMT_SoftedgeMaskEditor::Paint() {
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  // Without a mask the callback reports E_FAIL instead of drawing.
  return PaintWith([&](TQMT_D3D12_Renderer_CommandManager* M) { return m ? m->Render(M, FAssignedHeadID, true) : E_FAIL; },
                   kTag);
}

void TFrame_QMT_SoftedgeMaskEditor::PreviewMouse(QMouseEvent* Event, int32_t Msg) {
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  if (!m || !FExtraWindowedSwapChain) return;
  if (Msg == emmLButtonDown || Msg == emmRButtonDown)
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  const TQMT_EditorMouseInput in = QMT_EditorMouseInput(*FPreview, Event->position(), Event->buttons(), Event->modifiers());
  // Only input that the mask reports as handled leads to a refresh and a save; other mouse moves
  // cost neither.
  if (m->ProccessMouseEditing(in, Msg)) UpdateAfterEdit();
}

void TFrame_QMT_SoftedgeMaskEditor::PreviewWheel(QWheelEvent* Event) {
  TQMT_SoftedgeMaskConfiguration* m = FAssignedSoftedgeMaskConfiguration;
  if (!m) return;
  // Accepted even when there is nothing to zoom, so the event does not travel up to the form,
  // which would hand it back to this frame.
  Event->accept();
  // A purely horizontal wheel movement has y = 0 and does not zoom.
  if (Event->angleDelta().y() != 0) ZoomAboutPointer(*m, Event->position(), Event->angleDelta().y());
}
