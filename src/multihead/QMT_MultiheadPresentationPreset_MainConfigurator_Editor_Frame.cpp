/*
 * Builds a scrollable form whose controls edit one presentation preset, reached through a pointer
 * to the owner's preset pointer. Data runs two ways: Refresh copies the preset into the controls,
 * and the control handlers write single values back through the preset's setters and then report
 * with SetChanged. Active is the gate between the two: it is false while a refresh runs or when no
 * preset is assigned, so values being loaded are not taken for user edits. Refresh ends by
 * clearing both change flags, so code that refreshes and also wants to report a change has to call
 * SetChanged afterwards.
 */
#include "multihead/QMT_MultiheadPresentationPreset_MainConfigurator_Editor_Frame.h"

#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <exception>

namespace {

using TPreset = TQMT_MultiAdapterPresentationConfiguration_Preset;

// Shared by every instance: a refresh in one silences the handlers of all.
bool g_Refreshing = false;

// The position in this array is the numeric value of the mode: the combo handler casts the chosen
// index to the mode enum, and Refresh selects the entry by int(FMode). Reordering the captions
// without the enum would make the box set a different mode from the one it shows.
const char* const kModeCaptions[3] = {"Manual: Directly configurate heads", "Automatic: Left -> Right (Top -> Down)",
                                      "Automatic: Right -> Left (Bottom -> Up)"};

// One formatter serves the number edits and the project ratio in the check box captions, so the
// same value reads the same in both places.
QString Num(float Value) { return FloatToStrFixed(Value, false, 7, false); }

// An edit with the focus keeps its text, because a refresh may come while the user is halfway
// through a number. Without the test, a typed "1." could turn into the full fixed-width form under
// the cursor.
void PutUnlessFocused(TMouseUpDownEdit* Edit, float Value) {
  if (!Edit->hasFocus()) Edit->SetText(Num(Value));
}

}  // namespace

// Makes a bare number edit without a change handler. The constructor's number helper adds the
// usual one; the screen ratio, zoom and position edits get their own. The zero text is a
// placeholder until Refresh loads a preset.
TMouseUpDownEdit* TFrame_Multihead_MainConfigurator_Editor::NumberEdit(QWidget* Parent) {
  auto* e = new TMouseUpDownEdit(Parent);
  e->StepsPixel = 10;
  e->setText(QStringLiteral("0.0000000"));
  e->setMinimumWidth(70);
  return e;
}

// Value is written only on success, so a caller's preset default survives unreadable text.
// Half-typed input such as an empty text or a lone "-" returns false, and callers then leave the
// preset as it is.
bool TFrame_Multihead_MainConfigurator_Editor::ReadNumber(TMouseUpDownEdit* Edit, float& Value) {
  bool ok = false;
  const float v = Edit->text().trimmed().toFloat(&ok);
  // The parse accepts words such as "inf" and "nan", so a successful conversion is not enough; the
  // finite test keeps those values out of the preset.
  if (!ok || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

// Creates the controls group by group and wires each to its preset field. No preset is read here;
// the values and enabled states arrive with Refresh. Widgets are released through their Qt
// parents, so nothing needs deleting by hand.
TFrame_Multihead_MainConfigurator_Editor::TFrame_Multihead_MainConfigurator_Editor(QWidget* AOwner) : QFrame(AOwner) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  ScrollBox_Contents = new QScrollArea(this);
  // The panel follows the size of the scroll area but does not shrink below its own minimum size;
  // below that the scroll bars appear. IdleAction sets that minimum.
  ScrollBox_Contents->setWidgetResizable(true);
  ScrollBox_Contents->setFrameShape(QFrame::NoFrame);
  // Created without a parent because setWidget on the next line hands ownership to the scroll
  // area.
  Panel_Elements = new QWidget;
  ScrollBox_Contents->setWidget(Panel_Elements);
  outer->addWidget(ScrollBox_Contents);
  auto* v = new QVBoxLayout(Panel_Elements);

  // "Apply": write through the setter only when the control differs; Changed then follows.
  auto apply = [this](bool Differs, const std::function<void(TPreset*)>& Set) {
    // The helpers below copy this lambda by value into their handlers, since it is a local that is
    // gone once the constructor returns, while the handlers live as long as the controls.
    if (!Active() || !Differs) return;
    // The destructor reports the change after Set has finished, also when Set leaves by an
    // exception. The order matters for setters that call Refresh: Refresh clears FChanged, and the
    // mark then sets it again.
    struct TMark {
      TFrame_Multihead_MainConfigurator_Editor& F;
      ~TMark() { F.SetChanged(true); }
    } mark{*this};
    Set(Preset());
  };
  // Builds a check box bound to one boolean of the preset through a getter and a setter. The
  // captures by reference are fine here because the factory runs only inside the constructor; the
  // handler it connects takes copies.
  auto check = [&](QWidget* Parent, const QString& Caption, const QString& Hint, std::function<bool(TPreset*)> Get,
                   std::function<void(TPreset*, bool)> Set) {
    auto* b = new QCheckBox(Caption, Parent);
    b->setToolTip(Hint);
    // The clicked signal comes from user action and not from setChecked, so loading the box in
    // Refresh does not reach this handler.
    connect(b, &QCheckBox::clicked, this, [this, b, apply, Get, Set](bool Checked) {
      // Get(Preset()) is evaluated before apply can do its own check, so the null preset has to be
      // ruled out here first. The other handlers that compare before calling apply test Active for
      // the same reason.
      if (!Active()) return;
      apply(Get(Preset()) != Checked, [Set, Checked](TPreset* p) { Set(p, Checked); });
    });
    return b;
  };
  // Builds an edit bound to one float of the preset. Each readable change is applied at once;
  // unreadable text is skipped, so the preset keeps its last good value while the user types.
  // Retyping the same number, such as "1.50" for 1.5, writes nothing and reports no change.
  auto number = [&](QWidget* Parent, std::function<float(TPreset*)> Get, std::function<void(TPreset*, float)> Set) {
    TMouseUpDownEdit* e = NumberEdit(Parent);
    e->OnChange = [this, e, apply, Get, Set](QObject*) {
      float v = 0;
      if (!Active() || !ReadNumber(e, v)) return;
      apply(Get(Preset()) != v, [Set, v](TPreset* p) { Set(p, v); });
    };
    return e;
  };

  // Main settings
  auto* main = new QGroupBox(QStringLiteral("Main settings"), Panel_Elements);
  auto* mg = new QHBoxLayout(main);
  mg->addWidget(new QLabel(QStringLiteral("Heads:"), main));
  SpinEdit_NumberOfHeads = new QSpinBox(main);
  SpinEdit_NumberOfHeads->setObjectName(QStringLiteral("SpinEdit_NumberOfHeads"));
  // Range and start value are set before the signal is connected, so they raise no handler call
  // during construction.
  SpinEdit_NumberOfHeads->setRange(1, 100);
  SpinEdit_NumberOfHeads->setValue(2);
  SpinEdit_NumberOfHeads->setToolTip(QStringLiteral("Set number of heads"));
  // Unlike clicked, valueChanged is also raised by setValue from code. The refresh flag inside
  // Active is therefore what stops Refresh from writing the loaded count straight back and marking
  // the preset as changed.
  connect(SpinEdit_NumberOfHeads, &QSpinBox::valueChanged, this, [this, apply](int n) {
    if (Active()) apply(Preset()->GetAdaptersCount() != n, [n](TPreset* p) { p->SetAdaptersCount(n); });
  });
  mg->addWidget(SpinEdit_NumberOfHeads);
  mg->addWidget(new QLabel(QStringLiteral("Lines:"), main));
  SpinEdit_NumberOfLines = new QSpinBox(main);
  // Setting the range moves the spin box from its default 0 to 1, which would raise valueChanged;
  // the connection is made only afterwards.
  SpinEdit_NumberOfLines->setRange(1, 10);
  SpinEdit_NumberOfLines->setToolTip(QStringLiteral("Set number of heads"));
  connect(SpinEdit_NumberOfLines, &QSpinBox::valueChanged, this, [this, apply](int n) {
    if (Active()) apply(Preset()->GetNumHeads_Y() != n, [n](TPreset* p) { p->SetNumHeads_Y(n); });
  });
  mg->addWidget(SpinEdit_NumberOfLines);
  mg->addWidget(new QLabel(QStringLiteral("Arrange:"), main));
  ComboBox_PresetMode = new QComboBox(main);
  // This signal comes with the user's choice, even when the current entry is picked again. There
  // is no comparison with the old mode, so choosing the same entry still calls SetMode and reports
  // a change.
  connect(ComboBox_PresetMode, &QComboBox::activated, this, [this](int i) {
    if (!Active() || i < 0) return;
    Preset()->SetMode(TQMT_MultiAdapterPresentationConfiguration_Preset_Mode(i));
    SetChanged(true);
  });
  mg->addWidget(ComboBox_PresetMode, 1);
  v->addWidget(main);

  // Aspect ratio
  auto* ar = new QGroupBox(QStringLiteral("Aspectratio"), Panel_Elements);
  auto* ag = new QGridLayout(ar);
  ag->addWidget(new QLabel(QStringLiteral("Screen:"), ar), 0, 0);
  ComboBox_AR_Screen_Presets = new QComboBox(ar);
  ag->addWidget(ComboBox_AR_Screen_Presets, 0, 1);
  MouseUpDownEdit_AR_Screen = NumberEdit(ar);
  // Typing alone does not apply the screen ratio; leaving the edit or a drag's release does.
  MouseUpDownEdit_AR_Screen->OnExit = [this](QObject*) { ApplyScreenRatio(); };
  ag->addWidget(MouseUpDownEdit_AR_Screen, 0, 2);
  // The setter does more than store the flag: it recomputes the preset and refreshes the form, so
  // that the ratio edit and its enabled state follow the new source. The check helper reports the
  // change after this Refresh, so the report is not wiped.
  CheckBox_AR_Screen_From_Project = check(ar, QStringLiteral("= current project"), QStringLiteral("Always use AR of the current project"),
                                          [](TPreset* p) { return p->FAspectratio_Preset_From_Project; },
                                          [this](TPreset* p, bool b) {
                                            p->SetAspectratio_Preset_From_Project(b);
                                            p->Update_Preset();
                                            Refresh();
                                          });
  ag->addWidget(CheckBox_AR_Screen_From_Project, 0, 3);
  ag->addWidget(new QLabel(QStringLiteral("Head:"), ar), 1, 0);
  ComboBox_AR_Head_Presets = new QComboBox(ar);
  ag->addWidget(ComboBox_AR_Head_Presets, 1, 1);
  // In contrast to the screen ratio, the head ratio is applied with each readable change of the
  // text.
  MouseUpDownEdit_AR_Head = number(ar, [](TPreset* p) { return p->FAspectratio_Head; },
                                   [](TPreset* p, float x) { p->SetAspectratio_Head(x); });
  ag->addWidget(MouseUpDownEdit_AR_Head, 1, 2);
  CheckBox_AR_Head_From_Project = check(ar, QStringLiteral("= current project"), QStringLiteral("Always use AR of the current project"),
                                        [](TPreset* p) { return p->FAspectratio_Head_From_Project; },
                                        [this](TPreset* p, bool b) {
                                          p->SetAspectratio_Head_From_Project(b);
                                          p->Update_Preset();
                                          Refresh();
                                        });
  ag->addWidget(CheckBox_AR_Head_From_Project, 1, 3);
  connect(ComboBox_AR_Screen_Presets, &QComboBox::activated, this, [this](int i) {
    // Only the refresh flag and the index are tested, not the preset, because ApplyScreenRatio
    // makes the full check itself. The list has nine entries, so 8 is the last valid index and a
    // negative one means no entry.
    if (g_Refreshing || i < 0 || i > 8) return;
    ComboBox_AR_Screen_Presets->setToolTip(QString::fromLatin1(AspectRatioPresets[i].Description));
    // The text goes in first, since ApplyScreenRatio takes its value from the edit and not from
    // the table.
    MouseUpDownEdit_AR_Screen->SetText(Num(float(AspectRatioPresets[i].AspectRatio)));
    ApplyScreenRatio();
  });
  connect(ComboBox_AR_Head_Presets, &QComboBox::activated, this, [this](int i) {
    if (g_Refreshing || i < 0 || i > 8) return;
    ComboBox_AR_Head_Presets->setToolTip(QString::fromLatin1(AspectRatioPresets[i].Description));
    // The head edit's change rule applies it; it acts only with the focus.
    MouseUpDownEdit_AR_Head->setFocus();
    MouseUpDownEdit_AR_Head->SetText(Num(float(AspectRatioPresets[i].AspectRatio)));
  });
  ag->addWidget(new QLabel(QStringLiteral("Expand:"), ar), 2, 0);
  CheckBox_ExpandView = check(ar, QStringLiteral("view"),
                              QStringLiteral("If checked, zoom view to touch screen borders from outside, parts outside the "
                                             "projects default-view will become visible"),
                              [](TPreset* p) { return p->FExpandView; }, [](TPreset* p, bool b) { p->SetExpandView(b); });
  ag->addWidget(CheckBox_ExpandView, 2, 1);
  CheckBox_ExpandViewFromProject = check(ar, QStringLiteral("= current project"), QStringLiteral("Use expand view of current project"),
                                         [](TPreset* p) { return p->FExpandView_From_Project; },
                                         [](TPreset* p, bool b) { p->SetExpandView_From_Project(b); });
  ag->addWidget(CheckBox_ExpandViewFromProject, 2, 2);
  v->addWidget(ar);

  // Soft edge
  auto* se = new QGroupBox(QStringLiteral("Softedge    "), Panel_Elements);
  auto* sv = new QVBoxLayout(se);
  CheckBox_PresetSoftedged = check(se, QStringLiteral(" "), QStringLiteral("Draw softedge-masks in overlapping areas"),
                                   [](TPreset* p) { return p->FDrawSoftedgeMasks; },
                                   [](TPreset* p, bool b) { p->SetDrawSoftedgeMasks(b); });
  sv->addWidget(CheckBox_PresetSoftedged);
  // The soft edge settings sit in a panel of their own, so UpdateEnabledState can grey them out
  // together while the check box above stays usable.
  Panel_Softedge = new QWidget(se);
  auto* sg = new QGridLayout(Panel_Softedge);
  sg->setContentsMargins(0, 0, 0, 0);
  sg->addWidget(new QLabel(QStringLiteral("Factor X:"), Panel_Softedge), 0, 0);
  // The setter takes both components, so the one not being edited is read from the preset and not
  // from the neighbouring edit. Unfinished text in Y therefore cannot leak in while X is typed.
  // The Y edit and the head position pair work the same way.
  MouseUpDownEdit_SoftedgeOverlappingFactorX =
      number(Panel_Softedge, [](TPreset* p) { return p->FResulting_SoftedgeOverlapping.x; },
             [](TPreset* p, float x) { p->SetResulting_SoftedgeOverlapping({x, p->FResulting_SoftedgeOverlapping.y}); });
  MouseUpDownEdit_SoftedgeOverlappingFactorX->setToolTip(QStringLiteral("Main softedge overlapping factor"));
  sg->addWidget(MouseUpDownEdit_SoftedgeOverlappingFactorX, 0, 1);
  sg->addWidget(new QLabel(QStringLiteral("Y:"), Panel_Softedge), 0, 2);
  MouseUpDownEdit_SoftedgeOverlappingFactorY =
      number(Panel_Softedge, [](TPreset* p) { return p->FResulting_SoftedgeOverlapping.y; },
             [](TPreset* p, float y) { p->SetResulting_SoftedgeOverlapping({p->FResulting_SoftedgeOverlapping.x, y}); });
  sg->addWidget(MouseUpDownEdit_SoftedgeOverlappingFactorY, 0, 3);
  // Wired by hand instead of with check, because a click must also lock or unlock the two factor
  // edits at once, without waiting for a refresh.
  CheckBox_Autocalc_Softedge_Overlapping = new QCheckBox(QStringLiteral("Auto"), Panel_Softedge);
  CheckBox_Autocalc_Softedge_Overlapping->setToolTip(QStringLiteral("Draw Softedge masks in overlapping areas"));
  connect(CheckBox_Autocalc_Softedge_Overlapping, &QCheckBox::clicked, this, [this, apply](bool Checked) {
    if (!Active()) return;
    apply(Preset()->FAutomatic_SoftedgeMaskCalculation != Checked,
          [Checked](TPreset* p) { p->SetAutomatic_SoftedgeMaskCalculation(Checked); });
    // Ticked means the factors are calculated, so both edits are locked; unticked frees them.
    // UpdateEnabledState applies the same rule on the next refresh and must stay in step with it.
    MouseUpDownEdit_SoftedgeOverlappingFactorX->setEnabled(!Checked);
    MouseUpDownEdit_SoftedgeOverlappingFactorY->setEnabled(!Checked);
  });
  sg->addWidget(CheckBox_Autocalc_Softedge_Overlapping, 0, 4);
  sg->addWidget(new QLabel(QStringLiteral("Correction:"), Panel_Softedge), 1, 0);
  MouseUpDownEdit_SoftedgeCorrectionFactor = number(Panel_Softedge, [](TPreset* p) { return p->FSoftedgeCorrectionOffset; },
                                                    [](TPreset* p, float x) { p->SetSoftedgeCorrectionOffset(x); });
  MouseUpDownEdit_SoftedgeCorrectionFactor->setToolTip(QStringLiteral("Softedge mask-overlapping correction-factor"));
  sg->addWidget(MouseUpDownEdit_SoftedgeCorrectionFactor, 1, 1);
  sg->addWidget(new QLabel(QStringLiteral("Y:"), Panel_Softedge), 1, 2);
  MouseUpDownEdit_SoftedgeCorrectionFactorY = number(Panel_Softedge, [](TPreset* p) { return p->FSoftedgeCorrectionOffsetY; },
                                                     [](TPreset* p, float y) { p->SetSoftedgeCorrectionOffsetY(y); });
  sg->addWidget(MouseUpDownEdit_SoftedgeCorrectionFactorY, 1, 3);
  SpinEdit_Softedge_CenterBrightness = new QSpinBox(Panel_Softedge);
  SpinEdit_Softedge_CenterBrightness->setRange(0, 255);
  // Raised by setValue too, so the Active test is needed here as it is for the head count.
  connect(SpinEdit_Softedge_CenterBrightness, &QSpinBox::valueChanged, this, [this, apply](int n) {
    if (Active())
      apply(Preset()->FSoftedgeCorrectionOffsetCenterBrightness != n,
            [n](TPreset* p) { p->SetSoftedgeCorrectionOffsetCenterBrightness(n); });
  });
  sg->addWidget(SpinEdit_Softedge_CenterBrightness, 1, 4);
  sv->addWidget(Panel_Softedge);
  v->addWidget(se);

  // Head positioning
  auto* hp = new QGroupBox(QStringLiteral("Head positioning"), Panel_Elements);
  auto* hg = new QHBoxLayout(hp);
  hg->addWidget(new QLabel(QStringLiteral("X:"), hp));
  MouseUpDownEdit_OverlappingFactorX =
      number(hp, [](TPreset* p) { return p->FAutoOffset_ViewPlanePosition.x; },
             [](TPreset* p, float x) { p->SetAutoOffset_ViewPlanePosition({x, p->FAutoOffset_ViewPlanePosition.y}); });
  hg->addWidget(MouseUpDownEdit_OverlappingFactorX);
  hg->addWidget(new QLabel(QStringLiteral("Y:"), hp));
  MouseUpDownEdit_OverlappingFactorY =
      number(hp, [](TPreset* p) { return p->FAutoOffset_ViewPlanePosition.y; },
             [](TPreset* p, float y) { p->SetAutoOffset_ViewPlanePosition({p->FAutoOffset_ViewPlanePosition.x, y}); });
  hg->addWidget(MouseUpDownEdit_OverlappingFactorY);
  CheckBox_Autocalc_Overlapping = check(hp, QStringLiteral("Auto"),
                                        QStringLiteral("Calculate the overlapping based on the screen AR in relation to head AR"),
                                        [](TPreset* p) { return p->FAutomatic_ViewPlanePosition; },
                                        [](TPreset* p, bool b) { p->SetAutomatic_ViewPlanePosition(b); });
  hg->addWidget(CheckBox_Autocalc_Overlapping);
  CheckBox_FitAspectratio = check(hp, QStringLiteral("Limit 1"), QStringLiteral("Auto adjust zoom If positioning gets > 1"),
                                  [](TPreset* p) { return p->FFitAspectRatioCF; }, [](TPreset* p, bool b) { p->SetFitAspectRatioCF(b); });
  hg->addWidget(CheckBox_FitAspectratio);
  v->addWidget(hp);

  // Description
  auto* ds = new QGroupBox(QStringLiteral("Description"), Panel_Elements);
  auto* dv = new QVBoxLayout(ds);
  Memo_PresetDescription = new QPlainTextEdit(ds);
  Memo_PresetDescription->setMaximumHeight(70);
  connect(Memo_PresetDescription, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged also follows setPlainText, so this test keeps two texts out of the preset: the
    // description being loaded by Refresh, and the notice shown when nothing is assigned.
    if (!Active()) return;
    const QString text = Memo_PresetDescription->toPlainText();
    if (Preset()->GetDescription().join(QLatin1Char('\n')).compare(text, Qt::CaseInsensitive) == 0) return;
    // Splitting at line feeds is the reverse of the join in Refresh, so the lines survive the
    // round trip through the memo. Empty lines are kept as empty entries.
    Preset()->SetDescriptionText(text.split(QLatin1Char('\n')));
    SetChanged(true);
  });
  dv->addWidget(Memo_PresetDescription);
  v->addWidget(ds);

  // Extra overrides
  auto* ex = new QGroupBox(QStringLiteral("Extra overrides"), Panel_Elements);
  auto* eg = new QGridLayout(ex);
  CheckBox_Enable_UserViewportZoomCorrectionFactor =
      check(ex, QStringLiteral("Zoom (T):"), QStringLiteral("Enable TOTAL zoom-factor override"),
            [](TPreset* p) { return p->FEnable_UserViewportZoomFactor; },
            [](TPreset* p, bool b) { p->SetEnable_UserViewportZoomFactor(b); });
  eg->addWidget(CheckBox_Enable_UserViewportZoomCorrectionFactor, 0, 0);
  MouseUpDownEdit_UserZoomFactorX = NumberEdit(ex);
  MouseUpDownEdit_UserZoomFactorX->setToolTip(QStringLiteral("Adjust zoom-factor (X)"));
  MouseUpDownEdit_UserZoomFactorY = NumberEdit(ex);
  MouseUpDownEdit_UserZoomFactorY->setToolTip(QStringLiteral("Adjust zoom-factor (Y)"));
  // Both edits share one handler, which learns from Sender which of them was changed. They do not
  // use number, because with the linear box ticked an edit of X has to write Y as well.
  for (TMouseUpDownEdit* e : {MouseUpDownEdit_UserZoomFactorX, MouseUpDownEdit_UserZoomFactorY})
    e->OnChange = [this](QObject* Sender) { ZoomPairEdited(Sender, false); };
  eg->addWidget(MouseUpDownEdit_UserZoomFactorX, 0, 1);
  eg->addWidget(MouseUpDownEdit_UserZoomFactorY, 0, 2);
  // The linear state is not a field of the preset. Refresh derives it from X being equal to Y,
  // which is why this box has its own handler and no getter or setter.
  CheckBox_UserZoomYsameAsX = new QCheckBox(QStringLiteral("Linear (X = Y)"), ex);
  CheckBox_UserZoomYsameAsX->setToolTip(QStringLiteral("Same value for X and Y (Don\u00b4t stretch)"));
  connect(CheckBox_UserZoomYsameAsX, &QCheckBox::clicked, this, [this] { ZoomLinearClicked(false); });
  eg->addWidget(CheckBox_UserZoomYsameAsX, 0, 3);
  CheckBox_Enable_UserPerHeadZoomCorrectionFactor =
      check(ex, QStringLiteral("Zoom (H):"), QStringLiteral("Enable per-HEAD zoom-factor override (for display borders...)"),
            [](TPreset* p) { return p->FEnable_UserPerHeadZoomFactor; },
            [](TPreset* p, bool b) { p->SetEnable_UserPerHeadZoomFactor(b); });
  eg->addWidget(CheckBox_Enable_UserPerHeadZoomCorrectionFactor, 1, 0);
  MouseUpDownEdit_UserPerHeadZoomCorrectionFactorX = NumberEdit(ex);
  MouseUpDownEdit_UserPerHeadZoomCorrectionFactorX->setToolTip(QStringLiteral("Adjust zoom-factor (X)"));
  MouseUpDownEdit_UserPerHeadZoomCorrectionFactorY = NumberEdit(ex);
  MouseUpDownEdit_UserPerHeadZoomCorrectionFactorY->setToolTip(QStringLiteral("Adjust zoom-factor (Y)"));
  // The same wiring as for the total zoom; the true argument selects the per-head controls and
  // fields.
  for (TMouseUpDownEdit* e : {MouseUpDownEdit_UserPerHeadZoomCorrectionFactorX, MouseUpDownEdit_UserPerHeadZoomCorrectionFactorY})
    e->OnChange = [this](QObject* Sender) { ZoomPairEdited(Sender, true); };
  eg->addWidget(MouseUpDownEdit_UserPerHeadZoomCorrectionFactorX, 1, 1);
  eg->addWidget(MouseUpDownEdit_UserPerHeadZoomCorrectionFactorY, 1, 2);
  CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX = new QCheckBox(QStringLiteral("Linear (X = Y)"), ex);
  CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX->setToolTip(CheckBox_UserZoomYsameAsX->toolTip());
  connect(CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX, &QCheckBox::clicked, this, [this] { ZoomLinearClicked(true); });
  eg->addWidget(CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX, 1, 3);
  CheckBox_Enable_UserViewportPositionOffset =
      check(ex, QStringLiteral("Position:"), QStringLiteral("Enable position-override"), [](TPreset* p) { return p->FEnable_UserViewportPositionOffset; },
            [](TPreset* p, bool b) { p->SetEnable_UserViewportPositionOffset(b); });
  eg->addWidget(CheckBox_Enable_UserViewportPositionOffset, 2, 0);
  MouseUpDownEdit_UserViewportPositionOffsetX = NumberEdit(ex);
  MouseUpDownEdit_UserViewportPositionOffsetX->setToolTip(QStringLiteral("Adjust X-position"));
  MouseUpDownEdit_UserViewportPositionOffsetY = NumberEdit(ex);
  MouseUpDownEdit_UserViewportPositionOffsetY->setToolTip(QStringLiteral("Adjust Y-position"));
  // The loop variable is captured by value, so each of the two handlers keeps its own edit.
  for (TMouseUpDownEdit* e : {MouseUpDownEdit_UserViewportPositionOffsetX, MouseUpDownEdit_UserViewportPositionOffsetY})
    e->OnChange = [this, e](QObject*) {
      if (!Active()) return;
      TPreset* p = Preset();
      // This is a copy of the stored pair. Only the component of the edited field is replaced
      // below, so the other one goes back to the setter unchanged.
      TD3DXVector2 pair = p->FUserViewportPositionOffset;
      float v = 0;
      if (!ReadNumber(e, v)) return;
      // The reference points into the local copy. With a stored pair of (0.1, 0.2) and 0.3 typed
      // into Y, c is pair.y, and the setter receives (0.1, 0.3).
      float& c = e == MouseUpDownEdit_UserViewportPositionOffsetX ? pair.x : pair.y;
      if (c == v) return;
      c = v;
      p->SetUserViewportPositionOffset(pair);
      SetChanged(true);
    };
  eg->addWidget(MouseUpDownEdit_UserViewportPositionOffsetX, 2, 1);
  eg->addWidget(MouseUpDownEdit_UserViewportPositionOffsetY, 2, 2);
  CheckBox_Enable_UserCameraViewingAngle =
      check(ex, QStringLiteral("Camera:"), QStringLiteral("Enable override default camera viewing angle "), [](TPreset* p) { return p->FEnable_UserCameraViewingAngle; },
            [](TPreset* p, bool b) { p->SetEnable_UserCameraViewingAngle(b); });
  eg->addWidget(CheckBox_Enable_UserCameraViewingAngle, 3, 0);
  MouseUpDownEdit_UserCameraViewingAngle = number(ex, [](TPreset* p) { return p->FUserCameraViewingAngle; },
                                                  [](TPreset* p, float x) { p->SetUserCameraViewingAngle(x); });
  MouseUpDownEdit_UserCameraViewingAngle->setToolTip(QStringLiteral("Camera viewing angle multiplicator"));
  eg->addWidget(MouseUpDownEdit_UserCameraViewingAngle, 3, 1);
  CheckBox_Enable_UserWorldScaling =
      check(ex, QStringLiteral("World:"), QStringLiteral("Enable world scaling"), [](TPreset* p) { return p->FEnable_UserWorldScaling; },
            [](TPreset* p, bool b) { p->SetEnable_UserWorldScaling(b); });
  eg->addWidget(CheckBox_Enable_UserWorldScaling, 4, 0);
  MouseUpDownEdit_UserWorldScaling = number(ex, [](TPreset* p) { return p->FUserWorldScaling; },
                                            [](TPreset* p, float x) { p->SetUserWorldScaling(x); });
  MouseUpDownEdit_UserWorldScaling->setToolTip(QStringLiteral("User world scaling factor"));
  eg->addWidget(MouseUpDownEdit_UserWorldScaling, 4, 1);
  v->addWidget(ex);
  // The stretch takes up spare height, so the groups stay together at the top of a tall window.
  v->addStretch(1);
}

// The pointer is followed anew on each call, so the owner can swap the preset behind FAssigned
// without assigning again; the controls show the new one after the next Refresh. Null at either
// level gives null.
TPreset* TFrame_Multihead_MainConfigurator_Editor::Preset() const { return FAssigned ? *FAssigned : nullptr; }

// Handlers call this before they touch the preset: true means that a preset exists and no refresh
// is loading values in any instance.
bool TFrame_Multihead_MainConfigurator_Editor::Active() const { return !g_Refreshing && Preset() != nullptr; }

// The callback runs for each call with true, even if the flag was already set, so a listener hears
// about each edit. Passing false clears the flag silently.
void TFrame_Multihead_MainConfigurator_Editor::SetChanged(bool Value) {
  FChanged = Value;
  if (FChanged && OnChanged) OnChanged(this);
}

// Uses the same callback as SetChanged but a separate flag, so a listener that cares which kind of
// change came in has to look at the flags.
void TFrame_Multihead_MainConfigurator_Editor::SetChangedDynamic(bool Value) {
  FChangedDynamic = Value;
  if (Value && OnChanged) OnChanged(this);
}

// Called when the screen edit is left and after a choice from the ratio list. The order of the
// tests matters: Active rules out a null preset before FAspectratio_Preset is read. An unchanged
// or unreadable value ends here without a report, so merely tabbing through the edit does nothing.
void TFrame_Multihead_MainConfigurator_Editor::ApplyScreenRatio() {
  float v = 0;
  if (!Active() || !ReadNumber(MouseUpDownEdit_AR_Screen, v) || Preset()->FAspectratio_Preset == v) return;
  // As in the constructor's apply, the report comes from the destructor and so follows the setter.
  struct TMark {
    TFrame_Multihead_MainConfigurator_Editor& F;
    ~TMark() { F.SetChanged(true); }
  } mark{*this};
  Preset()->SetAspectratio_Preset(v);
}

// Writes one edited zoom component back, for the total or the per-head pair. With the pair at (1,
// 1) and the linear box ticked, typing 1.5 into X stores (1.5, 1.5). The text of the Y edit is not
// touched here; it follows with the next Refresh.
void TFrame_Multihead_MainConfigurator_Editor::ZoomPairEdited(QObject* Sender, bool PerHead) {
  if (!Active()) return;
  TPreset* p = Preset();
  TMouseUpDownEdit* ex = PerHead ? MouseUpDownEdit_UserPerHeadZoomCorrectionFactorX : MouseUpDownEdit_UserZoomFactorX;
  TMouseUpDownEdit* ey = PerHead ? MouseUpDownEdit_UserPerHeadZoomCorrectionFactorY : MouseUpDownEdit_UserZoomFactorY;
  QCheckBox* linear = PerHead ? CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX : CheckBox_UserZoomYsameAsX;
  TD3DXVector2 pair = PerHead ? p->FUserPerHeadZoomFactor : p->FUserViewportZoomFactor;
  float x = pair.x, y = pair.y;
  const bool okX = ReadNumber(ex, x), okY = ReadNumber(ey, y);
  // Ends early when neither edit holds a readable number that differs from the stored pair, so
  // reformatting a number reports no change.
  if ((!okX || x == pair.x) && (!okY || y == pair.y)) return;
  if (Sender == ex) {
    if (!okX) return;
    pair.x = x;
    // Y has no matching step that copies into X, because UpdateEnabledState disables the Y edit
    // while the linear box is ticked.
    if (linear->isChecked()) pair.y = x;
  } else {
    if (!okY) return;
    pair.y = y;
  }
  if (PerHead) p->SetUserPerHeadZoomFactor(pair);
  else p->SetUserViewportZoomFactor(pair);
  SetChanged(true);
}

// Ticking the box copies X over Y, so a pair of (1.2, 0.8) becomes (1.2, 1.2). Unticking changes
// no value and just frees the Y edit. Nothing happens while the matching zoom override is off.
void TFrame_Multihead_MainConfigurator_Editor::ZoomLinearClicked(bool PerHead) {
  if (!Active()) return;
  TPreset* p = Preset();
  if (!(PerHead ? p->FEnable_UserPerHeadZoomFactor : p->FEnable_UserViewportZoomFactor)) return;
  QCheckBox* linear = PerHead ? CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX : CheckBox_UserZoomYsameAsX;
  if (linear->isChecked()) {
    const TD3DXVector2 pair = PerHead ? p->FUserPerHeadZoomFactor : p->FUserViewportZoomFactor;
    if (PerHead) p->SetUserPerHeadZoomFactor({pair.x, pair.x});
    else p->SetUserViewportZoomFactor({pair.x, pair.x});
  } else {
    (PerHead ? MouseUpDownEdit_UserPerHeadZoomCorrectionFactorY : MouseUpDownEdit_UserZoomFactorY)->setEnabled(true);
  }
  // Refresh has to come before SetChanged, because it clears FChanged on its way out; the other
  // way round the change flag would be lost. It also brings the copied Y value into its edit.
  Refresh();
  SetChanged(true);
}

// Stores the address of the owner's pointer, not the preset, so that variable must stay valid
// while it is assigned. Null is accepted and leaves the form without a preset. A call that arrives
// during a refresh is dropped and not made up for later.
void TFrame_Multihead_MainConfigurator_Editor::SetAssigned_PresentationConfiguration(TPreset** Value) {
  if (g_Refreshing) return;
  FAssigned = Value;
  Refresh();
}

// Loads the whole form from the preset. It can be called while the user is typing: number edits
// with the focus keep their text, and the description is replaced only if it differs.
void TFrame_Multihead_MainConfigurator_Editor::Refresh() {
  // The destructor covers the early return without a preset as well as an exception. If
  // g_Refreshing stayed set, the handlers of all instances would remain silent. Clearing both
  // flags here means that a refreshed form counts as unchanged.
  struct TGuard {
    TFrame_Multihead_MainConfigurator_Editor& F;
    ~TGuard() {
      F.FChanged = false;
      F.FChangedDynamic = false;
      g_Refreshing = false;
    }
  } guard{*this};
  g_Refreshing = true;
  // Fills both ratio lists on the first refresh and leaves them alone later, so the user's
  // selection is kept. Testing one box is enough since they are filled together. The 9 belongs
  // with the index limit of 8 in the two list handlers; a change to the table's length affects all
  // three places.
  if (ComboBox_AR_Head_Presets->count() != 9) {
    ComboBox_AR_Head_Presets->clear();
    ComboBox_AR_Screen_Presets->clear();
    for (const TQMT_AspectRatioPreset& a : AspectRatioPresets) {
      ComboBox_AR_Head_Presets->addItem(QString::fromLatin1(a.Description));
      ComboBox_AR_Screen_Presets->addItem(QString::fromLatin1(a.Description));
    }
  }
  TPreset* p = Preset();
  // Without a preset only the description shows it. The other controls keep their last values and
  // enabled states, but Active is false, so using them writes nothing.
  if (!p) {
    Memo_PresetDescription->setPlainText(QStringLiteral("no assigned Configuration"));
    update();
    return;
  }
  const QString description = p->GetDescription().join(QLatin1Char('\n'));
  // setPlainText resets the cursor and the undo history, so it is skipped when the text already
  // matches. Otherwise a refresh during typing would throw the cursor back to the start.
  if (Memo_PresetDescription->toPlainText() != description) Memo_PresetDescription->setPlainText(description);
  SpinEdit_NumberOfHeads->setValue(p->GetAdaptersCount());
  // The captions must be in the box before setCurrentIndex below, as an empty box has no entry to
  // select.
  if (ComboBox_PresetMode->count() == 0)
    for (const char* c : kModeCaptions) ComboBox_PresetMode->addItem(QString::fromLatin1(c));
  ComboBox_PresetMode->setCurrentIndex(int(p->FMode));
  PutUnlessFocused(MouseUpDownEdit_AR_Screen, p->FAspectratio_Preset);
  PutUnlessFocused(MouseUpDownEdit_AR_Head, p->FAspectratio_Head);
  CheckBox_AR_Screen_From_Project->setChecked(p->FAspectratio_Preset_From_Project);
  CheckBox_AR_Head_From_Project->setChecked(p->FAspectratio_Head_From_Project);
  // The global pointer is read once into a local, so the null test and the access below work on
  // the same value. Without a renderer the captions show a ratio of zero.
  TQMT_D3D_Renderer* r = GlobalRenderer.load();
  const QString world = QStringLiteral("= current project (") + Num(r ? float(r->FAspectRatio_World) : 0.0f) + QLatin1Char(')');
  CheckBox_AR_Screen_From_Project->setText(world);
  CheckBox_AR_Head_From_Project->setText(world);
  CheckBox_FitAspectratio->setChecked(p->FFitAspectRatioCF);
  CheckBox_ExpandView->setChecked(p->FExpandView);
  CheckBox_ExpandViewFromProject->setChecked(p->FExpandView_From_Project);
  CheckBox_Autocalc_Overlapping->setChecked(p->FAutomatic_ViewPlanePosition);
  PutUnlessFocused(MouseUpDownEdit_OverlappingFactorX, p->FAutoOffset_ViewPlanePosition.x);
  PutUnlessFocused(MouseUpDownEdit_OverlappingFactorY, p->FAutoOffset_ViewPlanePosition.y);
  CheckBox_Enable_UserCameraViewingAngle->setChecked(p->FEnable_UserCameraViewingAngle);
  PutUnlessFocused(MouseUpDownEdit_UserCameraViewingAngle, p->FUserCameraViewingAngle);
  CheckBox_Enable_UserWorldScaling->setChecked(p->FEnable_UserWorldScaling);
  PutUnlessFocused(MouseUpDownEdit_UserWorldScaling, p->FUserWorldScaling);
  // Loads one zoom group; it is used for the total and the per-head pair so that both follow the
  // same rules.
  auto zoom = [](TMouseUpDownEdit* X, TMouseUpDownEdit* Y, QCheckBox* Linear, QCheckBox* Enable, const TD3DXVector2& Pair,
                 bool Enabled) {
    PutUnlessFocused(X, Pair.x);
    PutUnlessFocused(Y, Pair.y);
    // The linear box is derived from the values, but not while the user works in this group.
    // Someone who has just unticked it at (1, 1) still has equal values, and without the focus
    // test this refresh would tick it again and lock Y before a different value could be typed.
    if (!Linear->hasFocus() && !X->hasFocus() && !Y->hasFocus()) Linear->setChecked(Pair.x == Pair.y);
    Enable->setChecked(Enabled);
  };
  zoom(MouseUpDownEdit_UserZoomFactorX, MouseUpDownEdit_UserZoomFactorY, CheckBox_UserZoomYsameAsX,
       CheckBox_Enable_UserViewportZoomCorrectionFactor, p->FUserViewportZoomFactor, p->FEnable_UserViewportZoomFactor);
  zoom(MouseUpDownEdit_UserPerHeadZoomCorrectionFactorX, MouseUpDownEdit_UserPerHeadZoomCorrectionFactorY,
       CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX, CheckBox_Enable_UserPerHeadZoomCorrectionFactor,
       p->FUserPerHeadZoomFactor, p->FEnable_UserPerHeadZoomFactor);
  PutUnlessFocused(MouseUpDownEdit_UserViewportPositionOffsetX, p->FUserViewportPositionOffset.x);
  PutUnlessFocused(MouseUpDownEdit_UserViewportPositionOffsetY, p->FUserViewportPositionOffset.y);
  CheckBox_Enable_UserViewportPositionOffset->setChecked(p->FEnable_UserViewportPositionOffset);
  CheckBox_PresetSoftedged->setChecked(p->FDrawSoftedgeMasks);
  CheckBox_Autocalc_Softedge_Overlapping->setChecked(p->FAutomatic_SoftedgeMaskCalculation);
  PutUnlessFocused(MouseUpDownEdit_SoftedgeOverlappingFactorX, p->FResulting_SoftedgeOverlapping.x);
  PutUnlessFocused(MouseUpDownEdit_SoftedgeOverlappingFactorY, p->FResulting_SoftedgeOverlapping.y);
  PutUnlessFocused(MouseUpDownEdit_SoftedgeCorrectionFactor, p->FSoftedgeCorrectionOffset);
  PutUnlessFocused(MouseUpDownEdit_SoftedgeCorrectionFactorY, p->FSoftedgeCorrectionOffsetY);
  SpinEdit_Softedge_CenterBrightness->setValue(p->FSoftedgeCorrectionOffsetCenterBrightness);
  SpinEdit_NumberOfLines->setValue(p->GetNumHeads_Y());
  // Has to come after the check boxes are loaded, because it reads many of its conditions from
  // them and not from the preset.
  UpdateEnabledState(p);
  update();
}

// Decides which controls can be used, based partly on the preset and partly on the check boxes. A
// value that is taken from the project or calculated automatically gets a locked control.
void TFrame_Multihead_MainConfigurator_Editor::UpdateEnabledState(TPreset* P) {
  const bool manual = P->FMode == pmDirect;
  const bool autoPos = CheckBox_Autocalc_Overlapping->isChecked();
  const bool lines = P->GetNumHeads_Y() > 1;
  CheckBox_ExpandView->setEnabled(!CheckBox_ExpandViewFromProject->isChecked());
  // The limit belongs to automatic positioning, so it can be changed only while that is on.
  CheckBox_FitAspectratio->setEnabled(P->FAutomatic_ViewPlanePosition);
  MouseUpDownEdit_AR_Screen->setEnabled(!CheckBox_AR_Screen_From_Project->isChecked());
  ComboBox_AR_Screen_Presets->setEnabled(!CheckBox_AR_Screen_From_Project->isChecked());
  MouseUpDownEdit_AR_Head->setEnabled(!CheckBox_AR_Head_From_Project->isChecked());
  ComboBox_AR_Head_Presets->setEnabled(!CheckBox_AR_Head_From_Project->isChecked());
  CheckBox_Autocalc_Overlapping->setEnabled(!manual);
  // In manual mode both position edits are locked, and with automatic off both are free. With
  // automatic on and more than one line, exactly one is free. For a screen ratio of 3.2 and a head
  // ratio of 1.6 that is X; for 1.2 and 1.6 it is Y.
  MouseUpDownEdit_OverlappingFactorX->setEnabled(
      !manual && (!autoPos || (lines && P->FAspectratio_Preset >= P->FAspectratio_Head - 0.000001f)));
  // This ratio test is the exact opposite of the one for X, with the same small tolerance, so
  // ratios that are equal apart from rounding count for X. Change both together, or the two edits
  // could be free or locked at the same time.
  MouseUpDownEdit_OverlappingFactorY->setEnabled(
      !manual && (!autoPos || (lines && P->FAspectratio_Head - 0.000001f > P->FAspectratio_Preset)));
  const bool zoomT = CheckBox_Enable_UserViewportZoomCorrectionFactor->isChecked();
  MouseUpDownEdit_UserZoomFactorX->setEnabled(zoomT);
  CheckBox_UserZoomYsameAsX->setEnabled(zoomT);
  // Y needs both conditions: the override must be on, and the linear box must be off, since
  // otherwise Y is written along with X.
  MouseUpDownEdit_UserZoomFactorY->setEnabled(zoomT && !CheckBox_UserZoomYsameAsX->isChecked());
  const bool zoomH = CheckBox_Enable_UserPerHeadZoomCorrectionFactor->isChecked();
  MouseUpDownEdit_UserPerHeadZoomCorrectionFactorX->setEnabled(zoomH);
  CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX->setEnabled(zoomH);
  MouseUpDownEdit_UserPerHeadZoomCorrectionFactorY->setEnabled(zoomH &&
                                                               !CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX->isChecked());
  MouseUpDownEdit_UserViewportPositionOffsetX->setEnabled(P->FEnable_UserViewportPositionOffset);
  MouseUpDownEdit_UserViewportPositionOffsetY->setEnabled(P->FEnable_UserViewportPositionOffset);
  const bool soft = CheckBox_PresetSoftedged->isChecked();
  // Disabling the panel also disables what is inside it; the lines below then settle the state of
  // its single controls for when the panel is on.
  Panel_Softedge->setEnabled(soft);
  const bool softAuto = CheckBox_Autocalc_Softedge_Overlapping->isChecked();
  MouseUpDownEdit_SoftedgeOverlappingFactorX->setEnabled(soft && !softAuto);
  MouseUpDownEdit_SoftedgeOverlappingFactorY->setEnabled(soft && !softAuto);
  CheckBox_Autocalc_Softedge_Overlapping->setEnabled(soft && !manual);
}

// Sets the smallest size at which the form is laid out; in a smaller frame the scroll area shows
// its bars. Repeating the call with the same size has no further effect. A standard exception is
// logged here and does not reach the caller.
void TFrame_Multihead_MainConfigurator_Editor::IdleAction(uint32_t) {
  try {
    Panel_Elements->setMinimumSize(371, 450);
  } catch (const std::exception& E) {
    RendererLog(QStringLiteral("TFrame_Multihead_MainConfigurator_Editor.IdleAction exception: ") + QString::fromUtf8(E.what()));
  }
}

// Scrolls the form with the wheel, vertically without a modifier key and horizontally with Shift.
// The result tells the caller whether the event was used; on false the event has not been accepted
// here.
bool TFrame_Multihead_MainConfigurator_Editor::FrameMouseWheel(QWheelEvent* Event) {
  // A list control with the focus has priority, so the form does not scroll away beneath it.
  if (IsListControlFocused()) return false;
  QScrollBar* bar = nullptr;
  // The modifiers are compared as a whole, so Ctrl, or Shift together with Ctrl, selects no bar
  // and the event is left alone.
  if (Event->modifiers() == Qt::NoModifier) bar = ScrollBox_Contents->verticalScrollBar();
  else if (Event->modifiers() == Qt::ShiftModifier) bar = ScrollBox_Contents->horizontalScrollBar();
  // A hidden bar means that the content fits in that direction and there is nothing to scroll.
  if (!bar || !bar->isVisible()) return false;
  const int before = bar->value();
  // A usual wheel notch is 120, which moves the bar by 20; turning the wheel forward gives a
  // positive delta and moves towards the top. The division is in whole numbers, so a delta below 6
  // gives no movement. The bar itself limits the value to its range.
  bar->setValue(before - Event->angleDelta().y() / 6);
  // Handled only when the position actually moved.
  if (bar->value() == before) return false;
  Event->accept();
  return true;
}
