/*
 * Builds the form for one head of a multi-head presentation preset and keeps it in step with the
 * head that FHead points to. A user edit writes straight into the head and goes through Mark to
 * DoChanged, which has the owning preset recalculated, copies the head back into the controls with
 * Refresh and then informs OnChanged. Because Refresh writes to the same controls that report
 * edits, the handlers tell the two apart by keyboard focus, by the FRefreshing counter, or by
 * using signals that Qt raises for user actions alone. Warp and mask names are passed to managers
 * found through the global renderer, and the Edit buttons hand over to dialogs installed through a
 * hook. Renderer, managers, dialogs and owning preset may each be absent, and the form then still
 * edits the head.
 */
#include "multihead/QMT_MultiheadPresentationPreset_HeadConfigurator_Editor_Frame.h"

#include "core/Globale_Definitionen_Text.h"
#include "platform/HookSlot.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "ui/QMT_Components.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>

namespace {

using THead = TQMT_SingleAdapterPresentationConfiguration;

// Holds the dialogs behind the Edit buttons. Installed() can yield null, in which case EditMask,
// EditMaskWarp and EditWarp leave the head's names as they are.
THookSlot<IHeadEditorWarpAndMaskEditors> g_Editors("HeadEditorWarpAndMaskEditorsHook");

// The list index is cast directly to the alignment enum when the user picks an entry, and the enum
// back to the index in Refresh. The captions must therefore keep the enum's order; the eye type
// and colour mode captions below are tied to their enums in the same way.
const char* const kViewportAdjustmentCaptions[9] = {
    "Centered", "Left / Top", "Centered / Top", "Right / Top", "Left / Centered",
    "Right / Centered", "Left / Bottom", "Centered / Bottom", "Right / Bottom"};
const char* const kEyeTypeCaptions[3] = {"Mono", "Left eye", "Right eye"};
const char* const kColourModeCaptions[4] = {"OFF", "Global only", "Local only", "Mixed (def.)"};
// Indexed by the TQMT_ViewportSoftedgeArea value, so this order must follow the enum and not the
// display order in kSides.
const char* const kSideNames[5] = {"Center", "Left", "Right", "Top", "Bottom"};
// The side order the form shows.
constexpr TQMT_ViewportSoftedgeArea kSides[4] = {vsaLeft, vsaTop, vsaRight, vsaBottom};

const QString kDescriptionHint =
    QStringLiteral("Description for this head - click mouse here to show this text in center of this head(s)");

// Compares the entry count and not the texts, so repeated refreshes leave a filled list and its
// selection alone. Captions that changed without changing in number would not be picked up.
void FillIfNeeded(QComboBox* Box, const char* const* Captions, int Count) {
  if (Box->count() == Count) return;
  Box->clear();
  for (int i = 0; i < Count; ++i) Box->addItem(QString::fromLatin1(Captions[i]));
}

}  // namespace

// Shared text form for the form's numbers: offsets and soft edge values are written with 5 digits,
// colour values with 7.
QString HeadEditorNumberText(float Value, int Digits) { return FloatToStrFixed(Value, false, Digits, false); }

void SetHeadEditorWarpAndMaskEditorsHook(IHeadEditorWarpAndMaskEditors* Hook) { g_Editors.Set(Hook); }

// Creates a drag edit whose valid input goes to Store and then to Mark. FHead is tested before
// Store runs, so the Store callbacks may dereference it unchecked. They look FHead up at the time
// of the edit, which lets the same controls serve whichever head is assigned later.
TMouseUpDownEdit* TFrame_Multihead_HeadPreset_Editor::NumberEdit(QWidget* Parent, std::function<void(float)> Store,
                                                                 bool Colour) {
  auto* e = new TMouseUpDownEdit(Parent);
  e->StepsPixel = 10;
  e->setText(QStringLiteral("000.000000"));
  e->setMinimumWidth(64);
  e->OnChange = [this, e, Store = std::move(Store), Colour](QObject* Sender) {
    // Colour edits also take the text a double-click's reset wrote into the focused edit.
    if (!FHead || !e->hasFocus() || (FRefreshing && !Colour)) return;
    float v = 0;
    // Half-typed input such as a lone minus sign ends here: the head keeps its last value and no
    // refresh overwrites what the user is typing.
    if (!ReadNumber(e, v)) return;
    Store(v);
    Mark(Sender);
  };
  return e;
}

TFrame_Multihead_HeadPreset_Editor::TFrame_Multihead_HeadPreset_Editor(QWidget* AOwner) : QFrame(AOwner) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  GroupBox_Preset = new QGroupBox(QStringLiteral("Head 0"), this);
  outer->addWidget(GroupBox_Preset);
  // The three parts sit side by side where the width allows and stack below it.
  Layout_Parts = new QBoxLayout(QBoxLayout::LeftToRight, GroupBox_Preset);
  Layout_Parts->setContentsMargins(4, 4, 4, 4);
  Layout_Parts->setSpacing(6);

  // Column 1: description, black-out, alignment, eye type, offsets.
  auto* left = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  Edit_HeadNameDescription = new QLineEdit(GroupBox_Preset);
  Edit_HeadNameDescription->setToolTip(kDescriptionHint);
  Edit_HeadNameDescription->installEventFilter(this);
  // Return commits the text while the edit keeps the focus; leaving the edit commits it through
  // DescriptionExit. Both compare without regard to case, so changing "left" to "Left" counts as
  // no change.
  connect(Edit_HeadNameDescription, &QLineEdit::returnPressed, this, [this] {
    if (!FHead) return;
    if (Edit_HeadNameDescription->text().compare(FHead->HeadDescription, Qt::CaseInsensitive) != 0) {
      FHead->HeadDescription = Edit_HeadNameDescription->text();
      Mark(Edit_HeadNameDescription);
    }
  });
  row->addWidget(Edit_HeadNameDescription, 1);
  SpeedButton_BlackHead = new QPushButton(QStringLiteral("BLACK (OFF)"), GroupBox_Preset);
  SpeedButton_BlackHead->setCheckable(true);
  SpeedButton_BlackHead->setToolTip(
      QStringLiteral("Temporarily darken / disable this head (Right-click to toggle all other heads)"));
  SpeedButton_BlackHead->installEventFilter(this);
  // Qt emits clicked while it handles the release, after the event filter has let that release
  // through. BlackHeadReleased then still finds the lButtonDown that the filter recorded at the
  // press.
  connect(SpeedButton_BlackHead, &QPushButton::clicked, this, [this] { BlackHeadReleased(Qt::LeftButton); });
  row->addWidget(SpeedButton_BlackHead);
  left->addLayout(row);

  row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Alignment"), GroupBox_Preset));
  ComboBox_ViewportAdjustment = new QComboBox(GroupBox_Preset);
  ComboBox_ViewportAdjustment->setToolTip(QStringLiteral("Viewport-alignment for this head, if borders are drawn"));
  ComboBox_ViewportAdjustment->setMaxVisibleItems(16);
  // The activated signal comes from a user's choice and not from setCurrentIndex, so Refresh can
  // set the list without landing here. The other lists rely on the same distinction.
  connect(ComboBox_ViewportAdjustment, &QComboBox::activated, this, [this](int i) {
    if (!FHead || i < 0) return;
    FHead->ViewportAdjustment = TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment(i);
    Mark(ComboBox_ViewportAdjustment);
  });
  row->addWidget(ComboBox_ViewportAdjustment);
  ComboBox_EyeType = new QComboBox(GroupBox_Preset);
  ComboBox_EyeType->setToolTip(QStringLiteral("Head\u00b4s eye type"));
  connect(ComboBox_EyeType, &QComboBox::activated, this, [this](int i) {
    if (!FHead || i < 0) return;
    FHead->EyeType = TQMT_Renderer_HeadEyeType(i);
    Mark(ComboBox_EyeType);
  });
  row->addWidget(ComboBox_EyeType);
  left->addLayout(row);

  // A panel of one caption and two or three drag edits; the double-click zeroes the edit.
  auto addVector = [&](const QString& Caption, const QString& Hint, TMouseUpDownEdit** Edits, int Count,
                       std::function<float*(int)> Member) -> QWidget* {
    auto* panel = new QWidget(GroupBox_Preset);
    panel->setToolTip(Hint);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(Caption, panel));
    for (int c = 0; c < Count; ++c) {
      // Member yields the address of the component inside the current head and is called at each
      // edit. Storing that address once would leave it pointing into an earlier head after a
      // reassignment.
      TMouseUpDownEdit* e = NumberEdit(panel, [this, Member, c](float v) { *Member(c) = v; }, false);
      e->OnDblClick = [this, e](QObject*) {
        if (!FHead || !e->hasFocus() || !e->isEnabled()) return;
        // Writes the text alone; the head's component is stored by the edit's OnChange, which asks
        // for the focus as well.
        e->SetText(HeadEditorNumberText(0, 5));
        Mark(nullptr);
      };
      Edits[c] = e;
      h->addWidget(e);
    }
    left->addWidget(panel);
    return panel;
  };
  Panel_Position = addVector(QStringLiteral(" Position "), QStringLiteral("Viewplane position"),
                             MouseUpDownEdit_Offset_ViewPlanePosition, 2,
                             [this](int c) { return c ? &FHead->Offset_ViewPlanePosition.y : &FHead->Offset_ViewPlanePosition.x; });
  Panel_Zoom = addVector(QStringLiteral(" Zoom "), QStringLiteral("Viewplane zoomfactor (X = width, Y = height)"),
                         MouseUpDownEdit_Offset_ViewZoom, 2,
                         [this](int c) { return c ? &FHead->Offset_ViewZoom.y : &FHead->Offset_ViewZoom.x; });
  addVector(QStringLiteral(" Cam. pos. "), QStringLiteral("3D Camera position"), MouseUpDownEdit_Offset_CamPosition, 3,
            [this](int c) { return c == 0 ? &FHead->Offset_CamPosition.x : c == 1 ? &FHead->Offset_CamPosition.y : &FHead->Offset_CamPosition.z; });
  addVector(QStringLiteral(" Cam. dir. "), QStringLiteral("3D camera direction"), MouseUpDownEdit_Offset_CamDirection, 3,
            [this](int c) { return c == 0 ? &FHead->Offset_CamDirection.x : c == 1 ? &FHead->Offset_CamDirection.y : &FHead->Offset_CamDirection.z; });
  row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Cam. VA-offset:"), GroupBox_Preset));
  MouseUpDownEdit_ViewingAngleOffset =
      NumberEdit(GroupBox_Preset, [this](float v) { FHead->Offset_CamViewingAngle = v; }, false);
  MouseUpDownEdit_ViewingAngleOffset->setToolTip(QStringLiteral("Camera viewing angle offset"));
  MouseUpDownEdit_ViewingAngleOffset->OnDblClick = [this](QObject*) {
    if (!FHead || !MouseUpDownEdit_ViewingAngleOffset->hasFocus()) return;
    MouseUpDownEdit_ViewingAngleOffset->SetText(HeadEditorNumberText(0, 5));
    Mark(nullptr);
  };
  row->addWidget(MouseUpDownEdit_ViewingAngleOffset);
  left->addLayout(row);
  left->addStretch(1);
  Layout_Parts->addLayout(left);

  // Column 2: soft edge per side, warp and mask warps.
  auto* soft = new QGridLayout;
  soft->addWidget(new QLabel(QStringLiteral(" Softedge  (Position,"), GroupBox_Preset), 0, 0, 1, 2);
  soft->addWidget(new QLabel(QStringLiteral("correction,"), GroupBox_Preset), 0, 2);
  soft->addWidget(new QLabel(QStringLiteral("mask)"), GroupBox_Preset), 0, 3);
  // The mask warps (and the head's warp under them) are a part of their own, so that stacked parts
  // stay narrow.
  auto* warps = new QGridLayout;
  warps->addWidget(new QLabel(QStringLiteral("Softedge mask warp"), GroupBox_Preset), 0, 0, 1, 3);
  int r = 1;
  // Rows follow kSides, while the control arrays are indexed by the enum value. The centre has a
  // check box and a spin box but no mask or warp list, so its slot in those list arrays is not
  // filled here.
  for (TQMT_ViewportSoftedgeArea side : kSides) {
    const QString name = QString::fromLatin1(kSideNames[side]);
    auto* box = new QCheckBox(name, GroupBox_Preset);
    box->setToolTip(QStringLiteral("Enable softedge mask drawing"));
    // The clicked signal is not raised by setChecked, so Refresh can set the box without writing
    // to the head. The enabled states are updated even if the focus test fails, because the box
    // has toggled by then and the row's controls depend on it.
    connect(box, &QCheckBox::clicked, this, [this, box, side](bool Checked) {
      if (FHead && box->hasFocus()) {
        FHead->Resulting_SoftedgeArea[side] = Checked;
        Mark(box);
      }
      UpdateComponentsEnabledState();
    });
    CheckBox_Softedge_DrawMask[side] = box;
    soft->addWidget(box, r, 0);

    // The edit shows the resulting position, overlap plus manual offset, but the head stores the
    // offset alone. With an overlap of 0.10 and an offset of 0.02 it shows 0.12; entering 0.15
    // stores 0.05.
    TMouseUpDownEdit* manual = NumberEdit(GroupBox_Preset, [this, side](float v) {
      FHead->SoftedgeManualOffset[side] = v - Overlap(side);
    }, false);
    manual->OnDblClick = [this, manual, side](QObject*) {
      if (!FHead || !manual->hasFocus() || !manual->isEnabled()) return;
      // Clears the offset in the head itself instead of writing a text, since zero offset does not
      // read as zero here: the refresh behind Mark then shows the bare overlap.
      FHead->SoftedgeManualOffset[side] = 0;
      Mark(nullptr);
    };
    MouseUpDownEdit_SoftedgeManualCorrection[side] = manual;
    soft->addWidget(manual, r, 1);

    TMouseUpDownEdit* corr =
        NumberEdit(GroupBox_Preset, [this, side](float v) { FHead->SoftedgeCorrection[side] = v; }, false);
    corr->setToolTip(QStringLiteral("Softedge mask correction offset"));
    corr->OnDblClick = [this, corr](QObject*) {
      if (!FHead || !corr->hasFocus() || !corr->isEnabled()) return;
      corr->SetText(HeadEditorNumberText(0, 5));
      Mark(nullptr);
    };
    MouseUpDownEdit_Softedge_CorrectionMask[side] = corr;
    soft->addWidget(corr, r, 2);

    auto* mask = new QComboBox(GroupBox_Preset);
    mask->setEditable(true);
    // Without the default inline completion, a new name that starts like an existing entry stays
    // as typed.
    mask->setCompleter(nullptr);
    mask->setMaxVisibleItems(24);
    mask->setEditText(QStringLiteral("Default"));
    mask->setToolTip(QStringLiteral("Softedge mask for ") + name.toLower());
    mask->installEventFilter(this);
    // Choosing an entry and finishing typed text arrive as two different signals, so both are
    // connected to the same handler.
    connect(mask, &QComboBox::activated, this, [this, side] { MaskNameEntered(side); });
    connect(mask->lineEdit(), &QLineEdit::editingFinished, this, [this, side] { MaskNameEntered(side); });
    ComboBox_SoftedgeMask[side] = mask;
    soft->addWidget(mask, r, 3);
    auto* maskEdit = new QPushButton(QStringLiteral("Edit"), GroupBox_Preset);
    connect(maskEdit, &QPushButton::clicked, this, [this, side] { EditMask(side); });
    Button_SoftedgeMask_Edit[side] = maskEdit;
    soft->addWidget(maskEdit, r, 4);

    auto* warpBox = new QCheckBox(name, GroupBox_Preset);
    warpBox->setToolTip(QStringLiteral("Enable softedge mask warping (Warp and Softedge must be enabled)"));
    // UpdateComponentsEnabledState can run before Mark because it reads the check box, which has
    // already toggled when clicked arrives.
    connect(warpBox, &QCheckBox::clicked, this, [this, warpBox, side](bool Checked) {
      if (!FHead || !warpBox->hasFocus()) return;
      FHead->SoftedgeMaskWarpEnabled[side] = Checked;
      UpdateComponentsEnabledState();
      Mark(warpBox);
    });
    CheckBox_SoftedgeMaskWarp[side] = warpBox;
    warps->addWidget(warpBox, r, 0);
    auto* warpList = new QComboBox(GroupBox_Preset);
    warpList->setEditable(true);
    warpList->setCompleter(nullptr);
    warpList->setMaxVisibleItems(24);
    warpList->setEditText(QStringLiteral("Default"));
    warpList->setToolTip(QStringLiteral("Softedge mask warping for ") + name.toLower());
    warpList->installEventFilter(this);
    connect(warpList, &QComboBox::activated, this, [this, side] { MaskWarpNameEntered(side); });
    connect(warpList->lineEdit(), &QLineEdit::editingFinished, this, [this, side] { MaskWarpNameEntered(side); });
    ComboBox_SoftedgeMaskWarp[side] = warpList;
    warps->addWidget(warpList, r, 1);
    auto* warpEdit = new QPushButton(QStringLiteral("Edit"), GroupBox_Preset);
    connect(warpEdit, &QPushButton::clicked, this, [this, side] { EditMaskWarp(side); });
    Button_SoftedgeMaskWarping_Edit[side] = warpEdit;
    warps->addWidget(warpEdit, r, 2);
    ++r;
  }
  // After four sides r is 5, so the centre row sits below them, and the head's own warp list takes
  // the same row number in the warps grid.
  auto* center = new QCheckBox(QStringLiteral("Center"), GroupBox_Preset);
  center->setToolTip(QStringLiteral("Brighten up center-area, where no softedge-masks are (experimental!!)"));
  connect(center, &QCheckBox::clicked, this, [this, center](bool Checked) {
    if (FHead && center->hasFocus()) {
      FHead->Resulting_SoftedgeArea[vsaCenter] = Checked;
      Mark(center);
    }
    UpdateComponentsEnabledState();
  });
  CheckBox_Softedge_DrawMask[vsaCenter] = center;
  soft->addWidget(center, r, 0);
  SpinEdit_Softedge_CorrectionCenter = new QSpinBox(GroupBox_Preset);
  SpinEdit_Softedge_CorrectionCenter->setRange(-255, 255);
  SpinEdit_Softedge_CorrectionCenter->setToolTip(
      QStringLiteral("Adjust center-brightness for this head (relative to main center-brightness)"));
  // Unlike clicked and activated, valueChanged is also raised by setValue. Without the UserEdit
  // test, Refresh would write the rounded display value back into the head and start another
  // change round.
  connect(SpinEdit_Softedge_CorrectionCenter, &QSpinBox::valueChanged, this, [this](int v) {
    if (!UserEdit(SpinEdit_Softedge_CorrectionCenter)) return;
    FHead->SoftedgeCorrection[vsaCenter] = float(v);
    Mark(SpinEdit_Softedge_CorrectionCenter);
  });
  soft->addWidget(SpinEdit_Softedge_CorrectionCenter, r, 1);
  soft->addWidget(new QLabel(QStringLiteral("Warp"), GroupBox_Preset), r, 2);
  CheckBox_Warp_Enable = new QCheckBox(QStringLiteral("Enable warp"), GroupBox_Preset);
  CheckBox_Warp_Enable->setToolTip(QStringLiteral("Enable warp for this head"));
  connect(CheckBox_Warp_Enable, &QCheckBox::clicked, this, [this](bool Checked) {
    if (!FHead || !CheckBox_Warp_Enable->hasFocus()) return;
    FHead->WarpEnabled = Checked;
    Mark(CheckBox_Warp_Enable);
    UpdateComponentsEnabledState();
  });
  soft->addWidget(CheckBox_Warp_Enable, r, 3);
  ComboBox_Warp_Name = new QComboBox(GroupBox_Preset);
  ComboBox_Warp_Name->setEditable(true);
  ComboBox_Warp_Name->setMaxVisibleItems(24);
  ComboBox_Warp_Name->setToolTip(QStringLiteral("Select Warp for this head"));
  ComboBox_Warp_Name->installEventFilter(this);
  connect(ComboBox_Warp_Name, &QComboBox::activated, this, [this] { WarpNameEntered(); });
  connect(ComboBox_Warp_Name->lineEdit(), &QLineEdit::editingFinished, this, [this] { WarpNameEntered(); });
  warps->addWidget(ComboBox_Warp_Name, r, 0, 1, 2);
  Button_Warp_Edit = new QPushButton(QStringLiteral("Edit"), GroupBox_Preset);
  connect(Button_Warp_Edit, &QPushButton::clicked, this, [this] { EditWarp(); });
  warps->addWidget(Button_Warp_Edit, r, 2);
  Layout_Parts->addLayout(soft);
  Layout_Parts->addLayout(warps);

  // Column 3: colour management.
  auto* colourPanel = new QWidget(GroupBox_Preset);
  colourPanel->setToolTip(QStringLiteral("Softedge settings"));
  auto* cg = new QGridLayout(colourPanel);
  cg->setContentsMargins(0, 0, 0, 0);
  cg->setSpacing(1);
  const char* const columns[6] = {"Brightness", "Contrast", "C.Knee", "Gamma", "Invertion", "Mode / Correction"};
  const char* const rows[4] = {"Global:", "Red:", "Green:", "Blue:"};
  for (int c = 0; c < 6; ++c) cg->addWidget(new QLabel(QString::fromLatin1(columns[c]), colourPanel), 0, c + 1);
  for (int rr = 0; rr < 4; ++rr) cg->addWidget(new QLabel(QString::fromLatin1(rows[rr]), colourPanel), rr + 1, 0);
  // Float index of each column's master value: brightness 0, contrast 4, knee 8, gamma 16, invertion 12.
  const int firsts[5] = {0, 4, 8, 16, 12};
  auto colourEdit = [&](int Index) {
    // The true flag lets this edit store while a refresh is running, which the offset edits
    // refuse.
    TMouseUpDownEdit* e = NumberEdit(colourPanel, [this, Index](float v) { FHead->ColorManagement.Floats()[Index] = v; }, true);
    e->setToolTip(QStringLiteral("(Double-click to reset to default-value)"));
    e->OnDblClick = [this, Index](QObject*) {
      if (!FHead) return;
      // Takes the default of this one float and leaves the other colour values alone. There is no
      // Mark call here; reporting the change is left to the edit's OnChange.
      FHead->ColorManagement.Floats()[Index] = Default_ColormanagementShaderStatus.Floats()[Index];
      UpdateColorManagementControls();
    };
    MouseUpDownEdit_ColorManagement[size_t(Index)] = e;
    return e;
  };
  for (int c = 0; c < 5; ++c)
    for (int rr = 0; rr < 4; ++rr) cg->addWidget(colourEdit(firsts[c] + rr), rr + 1, c + 1);
  ComboBox_ColorManagement_Mode = new QComboBox(colourPanel);
  ComboBox_ColorManagement_Mode->setToolTip(QStringLiteral("Operation mode"));
  connect(ComboBox_ColorManagement_Mode, &QComboBox::activated, this, [this](int i) {
    if (!FHead || i < 0) return;
    FHead->ColorManagement.CalculationMode = TQMT_ColormanagementShaderStatus_CalculationMode(i);
    Mark(ComboBox_ColorManagement_Mode);
  });
  cg->addWidget(ComboBox_ColorManagement_Mode, 1, 6);
  const char* const factorNames[3] = {"GB", "RB", "GR"};
  // The factors follow the 20 grid values at 20 to 22, with the last two swapped against the
  // display order: "RB" in the middle is index 22 and "GR" is 21. Together with the grid this
  // covers the indices 0 to 22 without a gap.
  const int factorIndex[3] = {20, 22, 21};
  for (int f = 0; f < 3; ++f) {
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(QString::fromLatin1(factorNames[f]), colourPanel));
    h->addWidget(colourEdit(factorIndex[f]));
    cg->addLayout(h, f + 2, 6);
  }
  Layout_Parts->addWidget(colourPanel);

  // The frame stays hidden until Refresh finds an assigned head.
  setVisible(false);
}

// Chooses between side by side and stacked parts for the given width, resizes the frame and
// returns the height it needs. The side by side minimum has to be measured first, in that
// direction, because the hint depends on the current one. If it is 900, a Width of 900 stays side
// by side and 899 stacks.
int TFrame_Multihead_HeadPreset_Editor::FitWidth(int Width) {
  // The group box is the frame's only content (no margins); its hints follow the direction at
  // once, the frame's own only once the group box has told its layout.
  Layout_Parts->setDirection(QBoxLayout::LeftToRight);
  const int wide = GroupBox_Preset->minimumSizeHint().width();
  Layout_Parts->setDirection(Width >= wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  GroupBox_Preset->updateGeometry();
  const int h = GroupBox_Preset->minimumSizeHint().height();
  resize(Width, h);
  return h;
}

// Null both without a head and for a head that belongs to no preset, so callers have to test the
// result.
TQMT_MultiAdapterPresentationConfiguration_PresetView* TFrame_Multihead_HeadPreset_Editor::Preset() const {
  return FHead ? FHead->AssignedConfiguration : nullptr;
}

// Left and right share the horizontal overlap, top and bottom the vertical one. Without a preset
// the overlap is 0, and the manual edits then show the plain offset.
float TFrame_Multihead_HeadPreset_Editor::Overlap(int Side) const {
  const TQMT_MultiAdapterPresentationConfiguration_PresetView* p = Preset();
  if (!p) return 0;
  return (Side == vsaLeft || Side == vsaRight) ? p->FResulting_SoftedgeOverlapping.x : p->FResulting_SoftedgeOverlapping.y;
}

// Leaves Value untouched on failure. QString::toFloat reads the C locale, so "1.5" passes and
// "1,5" does not; it does accept "nan" and "inf", which the finite test keeps out of the head.
bool TFrame_Multihead_HeadPreset_Editor::ReadNumber(TMouseUpDownEdit* Edit, float& Value) const {
  bool ok = false;
  const float v = Edit->text().trimmed().toFloat(&ok);
  if (!ok || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

// True for a change made by the user in the focused control: a head is assigned and no refresh is
// writing to the controls.
bool TFrame_Multihead_HeadPreset_Editor::UserEdit(QWidget* Edit) const {
  return FHead && !FRefreshing && Edit->hasFocus();
}

// Call this after the head has been modified, not before, since the refresh it triggers overwrites
// the controls with the head's values.
void TFrame_Multihead_HeadPreset_Editor::Mark(QObject* Sender) {
  FChanged = true;
  DoChanged(Sender);
}

// The preset is updated before Refresh so that values derived from it, such as the overlap, are
// displayed in their new state. Refresh clears both change flags, so OnChanged already finds them
// false. Sender is null for double-click resets, dialog results and a right-click on the black
// button, so a listener has to cope with that.
void TFrame_Multihead_HeadPreset_Editor::DoChanged(QObject* Sender) {
  if (TQMT_MultiAdapterPresentationConfiguration_PresetView* p = Preset()) p->Update_Preset();
  Refresh();
  if (OnChanged) OnChanged(Sender);
}

// Keeps the bare pointer, which later handlers dereference. The head must stay alive until another
// one or null is assigned; null hides the frame.
void TFrame_Multihead_HeadPreset_Editor::SetAssigned_SingleAdapterPresentationConfiguration(THead* Value) {
  FHead = Value;
  Refresh();
}

// Copies the head into the controls. It is not purely a read: empty warp names are replaced in the
// head by default names along the way. With no head it fills the fixed lists, hides the frame and
// stops.
void TFrame_Multihead_HeadPreset_Editor::Refresh() {
  // Runs on every way out, including the early return without a head, so the counter stays
  // balanced and the change flags end up cleared.
  struct TClear {
    TFrame_Multihead_HeadPreset_Editor& F;
    ~TClear() {
      --F.FRefreshing;
      F.FChanged = false;
      F.FChangedDynamic = false;
    }
  } clear{*this};
  // A counter and not a flag, because a focused colour edit may store during a refresh and so
  // start a nested one. When the inner refresh ends, the outer one must still count as running.
  ++FRefreshing;
  FillIfNeeded(ComboBox_ViewportAdjustment, kViewportAdjustmentCaptions, 9);
  FillIfNeeded(ComboBox_EyeType, kEyeTypeCaptions, 3);
  setVisible(FHead != nullptr);
  THead* h = FHead;
  if (!h) return;
  // While the user is in the description its text is left alone, so that a refresh caused by
  // something else does not discard typing.
  if (!Edit_HeadNameDescription->hasFocus()) Edit_HeadNameDescription->setText(h->HeadDescription);
  QPalette pal = Edit_HeadNameDescription->palette();
  const QPalette sys = palette();
  // The highlight colours mark the time during which the description is being shown for the head.
  // They come from the frame's palette, not the edit's own, which has already been altered by
  // earlier refreshes.
  pal.setColor(QPalette::Base, h->ShowHeadDescription ? sys.color(QPalette::Highlight) : sys.color(QPalette::Base));
  pal.setColor(QPalette::Text, h->ShowHeadDescription ? sys.color(QPalette::HighlightedText) : sys.color(QPalette::Text));
  Edit_HeadNameDescription->setPalette(pal);
  ComboBox_ViewportAdjustment->setCurrentIndex(int(h->ViewportAdjustment));
  ComboBox_EyeType->setCurrentIndex(int(h->EyeType));
  SpeedButton_BlackHead->setChecked(h->BlackHead);
  auto put = [](TMouseUpDownEdit* e, float v) { e->SetText(HeadEditorNumberText(v, 5)); };
  put(MouseUpDownEdit_Offset_ViewPlanePosition[0], h->Offset_ViewPlanePosition.x);
  put(MouseUpDownEdit_Offset_ViewPlanePosition[1], h->Offset_ViewPlanePosition.y);
  put(MouseUpDownEdit_Offset_ViewZoom[0], h->Offset_ViewZoom.x);
  put(MouseUpDownEdit_Offset_ViewZoom[1], h->Offset_ViewZoom.y);
  put(MouseUpDownEdit_Offset_CamDirection[0], h->Offset_CamDirection.x);
  put(MouseUpDownEdit_Offset_CamDirection[1], h->Offset_CamDirection.y);
  put(MouseUpDownEdit_Offset_CamDirection[2], h->Offset_CamDirection.z);
  put(MouseUpDownEdit_Offset_CamPosition[0], h->Offset_CamPosition.x);
  put(MouseUpDownEdit_Offset_CamPosition[1], h->Offset_CamPosition.y);
  put(MouseUpDownEdit_Offset_CamPosition[2], h->Offset_CamPosition.z);
  // The spin box takes whole numbers, so 12.6 is displayed as 13 while the head keeps 12.6 until
  // the user changes the value.
  SpinEdit_Softedge_CorrectionCenter->setValue(int(std::nearbyint(h->SoftedgeCorrection[vsaCenter])));
  for (TQMT_ViewportSoftedgeArea side : kSides) {
    put(MouseUpDownEdit_Softedge_CorrectionMask[side], h->SoftedgeCorrection[side]);
    const float overlap = Overlap(side);
    put(MouseUpDownEdit_SoftedgeManualCorrection[side], overlap + h->SoftedgeManualOffset[side]);
    MouseUpDownEdit_SoftedgeManualCorrection[side]->setToolTip(
        QStringLiteral("Softedge position (") + QString::fromLatin1(kSideNames[side]) +
        QStringLiteral(")\r\n  - Overlapping: ") + HeadEditorNumberText(overlap, 5) + QStringLiteral("\r\n") +
        QStringLiteral("  - Manual offset: ") + HeadEditorNumberText(h->SoftedgeManualOffset[side], 5) +
        QStringLiteral("  (Double-click to reset)"));
    ComboBox_SoftedgeMask[side]->setEditText(h->SoftedgeMaskName[side]);
  }
  for (int a = 0; a < 5; ++a) CheckBox_Softedge_DrawMask[size_t(a)]->setChecked(h->Resulting_SoftedgeArea[size_t(a)]);
  CheckBox_Warp_Enable->setChecked(h->WarpEnabled);
  // The head itself receives the default name, so WarpNameEntered and EditWarp work with the same
  // name that the list shows. The mask warp names below are treated alike, whereas an empty mask
  // name stays empty.
  if (h->WarpName.isEmpty()) h->WarpName = WarpNameForHead(h->HeadID);
  ComboBox_Warp_Name->setEditText(h->WarpName);
  for (TQMT_ViewportSoftedgeArea side : {vsaLeft, vsaRight, vsaTop, vsaBottom}) {
    CheckBox_SoftedgeMaskWarp[side]->setChecked(h->SoftedgeMaskWarpEnabled[side]);
    if (h->SoftedgeMaskWarpName[side].isEmpty()) h->SoftedgeMaskWarpName[side] = SoftedgeMaskNameForHead(h->HeadID, side);
    ComboBox_SoftedgeMaskWarp[side]->setEditText(h->SoftedgeMaskWarpName[side]);
  }
  put(MouseUpDownEdit_ViewingAngleOffset, h->Offset_CamViewingAngle);
  UpdateColorManagementControls();
}

// Also called on its own after a colour reset. Each slot of the edit array is dereferenced without
// a test, so the constructor must have created an edit for every index; a new colour float needs
// its edit there.
void TFrame_Multihead_HeadPreset_Editor::UpdateColorManagementControls() {
  if (ComboBox_ColorManagement_Mode->count() == 0) FillIfNeeded(ComboBox_ColorManagement_Mode, kColourModeCaptions, 4);
  if (!FHead) return;
  ComboBox_ColorManagement_Mode->setCurrentIndex(int(FHead->ColorManagement.CalculationMode));
  for (size_t i = 0; i < MouseUpDownEdit_ColorManagement.size(); ++i)
    MouseUpDownEdit_ColorManagement[i]->SetText(HeadEditorNumberText(FHead->ColorManagement.Floats()[i], 7));
}

// Works from the check boxes and not from the head, so it must run after they have been set.
// Refresh does not call it. Without a preset, position, zoom and the mask boxes can all be edited.
void TFrame_Multihead_HeadPreset_Editor::UpdateComponentsEnabledState() {
  const TQMT_MultiAdapterPresentationConfiguration_PresetView* p = Preset();
  // In the two modes that line the heads up in a row, position and zoom are locked.
  const bool automatic = p && (p->FMode == pmLeftToRight || p->FMode == pmRightToLeft);
  Panel_Position->setEnabled(!automatic);
  Panel_Zoom->setEnabled(!automatic);
  // With automatic mask calculation the boxes are locked but still show which sides are drawn, and
  // the controls of a drawn side stay usable.
  const bool manualMasks = !p || !p->FAutomatic_SoftedgeMaskCalculation;
  for (QCheckBox* b : CheckBox_Softedge_DrawMask) b->setEnabled(manualMasks);
  // The centre correction needs the centre box checked and the head's warp switched off.
  SpinEdit_Softedge_CorrectionCenter->setEnabled(CheckBox_Softedge_DrawMask[vsaCenter]->isChecked() &&
                                                 !CheckBox_Warp_Enable->isChecked());
  for (TQMT_ViewportSoftedgeArea side : kSides) {
    const bool drawn = CheckBox_Softedge_DrawMask[side]->isChecked();
    MouseUpDownEdit_SoftedgeManualCorrection[side]->setEnabled(drawn);
    MouseUpDownEdit_Softedge_CorrectionMask[side]->setEnabled(drawn);
    ComboBox_SoftedgeMask[side]->setEnabled(drawn);
    Button_SoftedgeMask_Edit[side]->setEnabled(drawn);
    CheckBox_SoftedgeMaskWarp[side]->setEnabled(drawn);
    ComboBox_SoftedgeMaskWarp[side]->setEnabled(drawn);
    Button_SoftedgeMaskWarping_Edit[side]->setEnabled(drawn && CheckBox_SoftedgeMaskWarp[side]->isChecked());
  }
  Button_Warp_Edit->setEnabled(CheckBox_Warp_Enable->isEnabled() && CheckBox_Warp_Enable->isChecked());
}

// Handles what the widgets' signals do not cover: right clicks on the black button, focus changes
// of the description, and refilling a name list just before it opens.
bool TFrame_Multihead_HeadPreset_Editor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == SpeedButton_BlackHead) {
    if (Event->type() == QEvent::MouseButtonPress) {
      const auto* m = static_cast<QMouseEvent*>(Event);
      // Records which buttons were held at the press; BlackHeadReleased acts on a release only if
      // the matching button was recorded here.
      lButtonDown = m->buttons() & Qt::LeftButton;
      rButtonDown = m->buttons() & Qt::RightButton;
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      const auto* m = static_cast<QMouseEvent*>(Event);
      // A left click is taken from the button's own clicked signal, after it toggled itself.
      if (m->button() == Qt::RightButton) {
        // The right button raises no clicked signal, so its release is handled here and kept from
        // the push button.
        BlackHeadReleased(Qt::RightButton);
        return true;
      }
    }
  } else if (Watched == Edit_HeadNameDescription) {
    // If the description is already shown, gaining the focus again causes no further update.
    if (Event->type() == QEvent::FocusIn && FHead && !FHead->ShowHeadDescription) {
      FHead->ShowHeadDescription = true;
      FChangedDynamic = true;
      DoChanged(Edit_HeadNameDescription);
    } else if (Event->type() == QEvent::FocusOut) {
      DescriptionExit(Edit_HeadNameDescription);
    }
  } else if (Event->type() == QEvent::MouseButtonPress) {
    // A list's drop-down shows what the managers hold now.
    auto refill = [](QComboBox* Box, const QStringList& Names) {
      // Clearing an editable list also empties its text, so the current name is saved and put
      // back. None of these calls raises activated, and the head therefore keeps its name.
      const QString text = Box->currentText();
      Box->clear();
      Box->addItems(Names);
      Box->setEditText(text);
    };
    QStringList names;
    // The centre slot may be null, hence the test on box. Watched matches one list at most, so
    // names starts empty for the list being filled; without a manager that list simply ends up
    // empty.
    for (QComboBox* box : ComboBox_SoftedgeMask)
      if (box && Watched == box) {
        if (TQMT_SoftedgeMaskConfiguration_Manager* m = Masks()) m->AddAvailableSoftedgeMasksToStrings(&names, true, true);
        refill(box, names);
      }
    for (QComboBox* box : ComboBox_SoftedgeMaskWarp)
      if (box && Watched == box) {
        if (TQMT_WarpConfiguration_Manager* w = Warps()) w->AddAvailableSoftedgeWarpsToStrings(&names, true, true);
        refill(box, names);
      }
    if (Watched == ComboBox_Warp_Name) {
      if (TQMT_WarpConfiguration_Manager* w = Warps()) w->AddAvailableWarpsToStrings(&names, true, true);
      refill(ComboBox_Warp_Name, names);
    }
  }
  return QFrame::eventFilter(Watched, Event);
}

// Switches the description display off and commits the text, with a single DoChanged for both. A
// null Sender commits the text but leaves the display flag alone. If neither changed, nobody is
// informed.
void TFrame_Multihead_HeadPreset_Editor::DescriptionExit(QObject* Sender) {
  if (!FHead) return;
  if (Sender && FHead->ShowHeadDescription) {
    FHead->ShowHeadDescription = false;
    FChangedDynamic = true;
  }
  const QString text = Edit_HeadNameDescription->text();
  if (text.compare(FHead->HeadDescription, Qt::CaseInsensitive) != 0) {
    FHead->HeadDescription = text;
    Edit_HeadNameDescription->setToolTip(kDescriptionHint + QStringLiteral("\r\n\r\n") + text);
    FChanged = true;
  }
  if (FChanged || FChangedDynamic) DoChanged(Sender);
}

// Acts only on a press and release of the same button, then forgets both presses. The left button
// toggles this head alone. The right button toggles it and gives all other heads of the preset the
// opposite state: from a lit head, the first right-click darkens it and lights the others, the
// second lights it and darkens the others.
void TFrame_Multihead_HeadPreset_Editor::BlackHeadReleased(Qt::MouseButton Button) {
  if (!FHead) return;
  if (Button == Qt::LeftButton && lButtonDown) {
    FHead->BlackHead = !FHead->BlackHead;
    Mark(SpeedButton_BlackHead);
  } else if (Button == Qt::RightButton && rButtonDown) {
    FHead->BlackHead = !FHead->BlackHead;
    // The button toggles itself on a left click only, so after a right click its checked state has
    // to be set by hand.
    SpeedButton_BlackHead->setChecked(FHead->BlackHead);
    if (TQMT_MultiAdapterPresentationConfiguration_PresetView* p = Preset()) {
      const int32_t n = p->GetAdaptersCount();
      for (int32_t i = 0; i < n; ++i)
        if (THead* other = p->GetAdapterConfig(i); other && other->HeadID != FHead->HeadID)
          other->BlackHead = !FHead->BlackHead;
    }
    Mark(nullptr);
  }
  lButtonDown = rButtonDown = false;
}

// Looked up again on every call instead of being cached. Null when there is no renderer or when
// its manager is of another type, so callers must test it; the same holds for Masks.
TQMT_WarpConfiguration_Manager* TFrame_Multihead_HeadPreset_Editor::Warps() const {
  TQMT_D3D_Renderer* r = GlobalRenderer.load();
  return r ? dynamic_cast<TQMT_WarpConfiguration_Manager*>(r->FWarpManager) : nullptr;
}

TQMT_SoftedgeMaskConfiguration_Manager* TFrame_Multihead_HeadPreset_Editor::Masks() const {
  TQMT_D3D_Renderer* r = GlobalRenderer.load();
  return r ? dynamic_cast<TQMT_SoftedgeMaskConfiguration_Manager*>(r->FSoftedgeMaskManager) : nullptr;
}

// Keeps the name and the configuration found for it together in the head. Without a manager the
// name is stored and the configuration becomes null, so no configuration of the former name stays
// attached.
void TFrame_Multihead_HeadPreset_Editor::MaskNameEntered(int Side) {
  if (!FHead || FRefreshing) return;
  const QString name = ComboBox_SoftedgeMask[size_t(Side)]->currentText();
  FHead->SoftedgeMaskName[size_t(Side)] = name;
  TQMT_SoftedgeMaskConfiguration_Manager* m = Masks();
  FHead->SoftedgeMaskActuallyAssignedConfiguration[size_t(Side)] = m ? m->GetSoftedgeMaskByName(name) : nullptr;
  Mark(ComboBox_SoftedgeMask[size_t(Side)]);
}

// Stores the name alone; what the manager returns for it is dropped, unlike for masks, where the
// head keeps a pointer as well. WarpNameEntered does the same for the head's warp.
void TFrame_Multihead_HeadPreset_Editor::MaskWarpNameEntered(int Side) {
  if (!FHead || FRefreshing) return;
  const QString name = ComboBox_SoftedgeMaskWarp[size_t(Side)]->currentText();
  FHead->SoftedgeMaskWarpName[size_t(Side)] = name;
  if (TQMT_WarpConfiguration_Manager* w = Warps()) w->GetSoftedgeWarpByName(name);
  Mark(ComboBox_SoftedgeMaskWarp[size_t(Side)]);
}

void TFrame_Multihead_HeadPreset_Editor::WarpNameEntered() {
  if (!FHead || FRefreshing) return;
  FHead->WarpName = ComboBox_Warp_Name->currentText();
  if (TQMT_WarpConfiguration_Manager* w = Warps()) w->GetWarpByName(FHead->WarpName);
  Mark(ComboBox_Warp_Name);
}

// Needs a non-empty mask name and the focus on the button. The dialog gets a copy of the name, so
// when it returns false the head's name and the list stay as they were.
void TFrame_Multihead_HeadPreset_Editor::EditMask(int Side) {
  const auto side = size_t(Side);
  if (!FHead || !Button_SoftedgeMask_Edit[side]->hasFocus() || FHead->SoftedgeMaskName[side].isEmpty()) return;
  QString name = FHead->SoftedgeMaskName[side];
  if (TQMT_SoftedgeMaskConfiguration_Manager* m = Masks()) m->GetSoftedgeMaskByName(name);
  IHeadEditorWarpAndMaskEditors* editors = g_Editors.Installed();
  if (!editors || !editors->EditMask(name, FHead, TQMT_ViewportSoftedgeArea(Side))) return;
  FHead->SoftedgeMaskName[side] = name;
  ComboBox_SoftedgeMask[side]->setEditText(name);
  Mark(nullptr);
}

// Like EditMask, but requires the side's mask warp to be enabled and tells the manager which head
// warp applies while the dialog is open.
void TFrame_Multihead_HeadPreset_Editor::EditMaskWarp(int Side) {
  const auto side = size_t(Side);
  if (!FHead || !Button_SoftedgeMaskWarping_Edit[side]->hasFocus()) return;
  if (!FHead->SoftedgeMaskWarpEnabled[side] || FHead->SoftedgeMaskWarpName[side].isEmpty()) return;
  QString name = FHead->SoftedgeMaskWarpName[side];
  // Fetched once and kept, so that the temporary master warp is set and reset on the same manager.
  TQMT_WarpConfiguration_Manager* w = Warps();
  if (w) {
    // The head's own warp serves as master while it is enabled; otherwise the fixed name is
    // passed. This has to be in place before the dialog opens.
    w->SetTemporaryMasterWarpForCurrentlyEditedWarp(FHead->WarpEnabled ? FHead->WarpName : QStringLiteral("..BW.."));
    w->GetSoftedgeWarpByName(name);
  }
  bool ok = false;
  try {
    IHeadEditorWarpAndMaskEditors* editors = g_Editors.Installed();
    ok = editors && editors->EditMaskWarp(name, FHead, TQMT_ViewportSoftedgeArea(Side));
  } catch (...) {
    // The reset must also happen when the dialog throws, or the manager would keep this head's
    // warp as temporary master. The exception then travels on to the caller.
    if (w) w->SetTemporaryMasterWarpForCurrentlyEditedWarp(QString());
    throw;
  }
  // Resets before looking at ok, so a cancelled dialog also ends the temporary master warp.
  if (w) w->SetTemporaryMasterWarpForCurrentlyEditedWarp(QString());
  if (!ok) return;
  FHead->SoftedgeMaskWarpName[side] = name;
  ComboBox_SoftedgeMaskWarp[side]->setEditText(name);
  Mark(nullptr);
}

// Requires the warp to be enabled and named, and the focus on the button. As with masks, the
// dialog works on a copy, and the name is written back only when it reports success.
void TFrame_Multihead_HeadPreset_Editor::EditWarp() {
  if (!FHead || !Button_Warp_Edit->hasFocus() || !FHead->WarpEnabled || FHead->WarpName.isEmpty()) return;
  QString name = FHead->WarpName;
  if (TQMT_WarpConfiguration_Manager* w = Warps()) w->GetWarpByName(name);
  IHeadEditorWarpAndMaskEditors* editors = g_Editors.Installed();
  if (!editors || !editors->EditWarp(name, FHead)) return;
  FHead->WarpName = name;
  ComboBox_Warp_Name->setEditText(name);
  Mark(nullptr);
}
