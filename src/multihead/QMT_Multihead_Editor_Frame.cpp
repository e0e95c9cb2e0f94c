/*
 * Builds the preset editor's widgets, ties them to one edited preset and carries edits back to the
 * manager. Stereo and VR widgets write straight into the preset through its setters and raise a
 * mark, while the two sub-frames keep their own changed flags. IdleAction collects these marks and
 * hands the preset to the assigned manager, but only while publishing is switched on.
 * SetAssignedAdapterConfigurator has to run before any of this has an effect, because it decides
 * which preset is edited and whether the frame owns it. A counter and a recursion flag keep the
 * frame's own writes to its controls from being taken for user input.
 */
#include "multihead/QMT_Multihead_Editor_Frame.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_MainConfigurator_Editor_Frame.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_MultiheadPresentationPreset_MultiHeadConfigurator_Editor_Frame.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <exception>

namespace {

using TPreset = TQMT_MultiAdapterPresentationConfiguration_Preset;
using TManager = TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;

// Shared by the double-click resets and the "Def." buttons, so both ways of resetting give the
// same values.
constexpr float kDefaultConvergence = 0.0f;
constexpr float kDefaultSeparationPercent = 10.0f;
constexpr float kDefaultEyeSeparation = 0.035f;

QString Num(float Value) { return FloatToStrFixed(Value, false, 7, false); }

// Raises the counter for a scope: the stereo handlers ignore what the frame writes itself.
struct TUpdating {
  // A count rather than a flag, because the scopes nest: UpdateEditorConfiguration holds one while
  // UpdateStereoControls takes a second, so it goes 0, 1, 2, 1, 0 and the handlers stay muted
  // until the outer scope ends.
  std::atomic<int32_t>& C;
  explicit TUpdating(std::atomic<int32_t>& Counter) : C(Counter) { C.fetch_add(1); }
  ~TUpdating() { C.fetch_sub(1); }
};

}  // namespace

// Only builds and connects; there is no manager and no preset yet, so the handlers test their
// pointers before using them. Widgets are made with plain new and freed by their Qt parents.
TFrame_MultiheadEditor::TFrame_MultiheadEditor(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName(QStringLiteral("Frame_MultiheadEditor"));
  setMinimumSize(450, 500);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  GroupBox_MultiheadPresets = new QGroupBox(QStringLiteral("Preset"), this);
  auto* top = new QHBoxLayout(GroupBox_MultiheadPresets);
  ComboBox_Multihead_PresetSelector = new QComboBox(GroupBox_MultiheadPresets);
  ComboBox_Multihead_PresetSelector->setObjectName(QStringLiteral("ComboBox_Multihead_PresetSelector"));
  top->addWidget(ComboBox_Multihead_PresetSelector, 1);
  Button_MultiheadPreset_Save = new QPushButton(QStringLiteral("Save"), GroupBox_MultiheadPresets);
  Button_MultiheadPreset_Save->setToolTip(QStringLiteral("Updates and activates this preset, then saves it to disk"));
  top->addWidget(Button_MultiheadPreset_Save);
  Button_MultiheadPreset_Delete = new QPushButton(QStringLiteral("Delete"), GroupBox_MultiheadPresets);
  top->addWidget(Button_MultiheadPreset_Delete);
  Button_MultiheadPreset_SaveAs = new QPushButton(QStringLiteral("Save as..."), GroupBox_MultiheadPresets);
  Button_MultiheadPreset_SaveAs->setToolTip(QStringLiteral("Save active preset to another file (creates new preset)..."));
  top->addWidget(Button_MultiheadPreset_SaveAs);
  v->addWidget(GroupBox_MultiheadPresets);

  // activated fires for a user's choice only, not for setCurrentIndex, so the list can be refilled
  // and reselected in code without loading a preset. Passing the combo box as sender is what marks
  // the call as a real pick.
  connect(ComboBox_Multihead_PresetSelector, &QComboBox::activated, this,
          [this] { ComboBox_Multihead_PresetSelectorSelect(ComboBox_Multihead_PresetSelector); });
  connect(Button_MultiheadPreset_Save, &QPushButton::clicked, this, [this] {
    if (!FAssignedAdapterConfigurator) return;
    FAssignedAdapterConfigurator->SaveCurrentPreset(true, true, true);
    // The items hold raw preset pointers, so the list is rebuilt after the manager has worked on
    // its presets.
    UpdateMultiAdapterList(true);
  });
  connect(Button_MultiheadPreset_Delete, &QPushButton::clicked, this, [this] {
    if (!FAssignedAdapterConfigurator || !FEditorMultiAdapterPresentationConfiguration_Preset) return;
    FAssignedAdapterConfigurator->DeletePreset(FEditorMultiAdapterPresentationConfiguration_Preset->GetFilename());
    UpdateMultiAdapterList(true);
  });
  connect(Button_MultiheadPreset_SaveAs, &QPushButton::clicked, this, [this] {
    // Needs both a manager and an edited preset. The dialog starts at the preset's present file,
    // and SaveAs takes only the name out of the path it returns.
    TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset;
    if (!FAssignedAdapterConfigurator || !p) return;
    TQMTSaveDialog dialog(this, ofOverwritePrompt | ofPathMustExist | ofEnableSizing);
    dialog.Filter = QStringLiteral("ORV Multihead configuration (.ORV_MultiHeadPreset)|*") + MultiheadPresetFileExtension;
    // mid(1) drops the leading dot of the extension.
    dialog.DefaultExt = MultiheadPresetFileExtension.mid(1);
    dialog.InitialDir = QFileInfo(p->GetFilename()).absolutePath();
    dialog.FileName = p->GetFilename();
    if (dialog.Execute()) SaveAs(dialog.FileName);
  });

  PageControl_PresetConfiguration = new QTabWidget(this);
  // The pages are created without a parent; addTab puts them under the tab widget, which then owns
  // them.
  TabSheet_Multihead_PresetSettings = new QWidget;
  auto* sv = new QVBoxLayout(TabSheet_Multihead_PresetSettings);
  sv->setContentsMargins(0, 0, 0, 0);
  Frame_Multihead_MainConfigurator_Editor1 = new TFrame_Multihead_MainConfigurator_Editor(TabSheet_Multihead_PresetSettings);
  sv->addWidget(Frame_Multihead_MainConfigurator_Editor1);
  PageControl_PresetConfiguration->addTab(TabSheet_Multihead_PresetSettings, QStringLiteral("Settings"));
  TabSheet_Multihead_HeadConfig = new QWidget;
  auto* hv = new QVBoxLayout(TabSheet_Multihead_HeadConfig);
  hv->setContentsMargins(0, 0, 0, 0);
  Frame_Multihead_HeadList_Editor1 = new TFrame_Multihead_HeadList_Editor(TabSheet_Multihead_HeadConfig);
  // Head edits raise the frame's own FChanged, which the next IdleAction picks up.
  Frame_Multihead_HeadList_Editor1->OnChanged = [this](QObject*) { FChanged = true; };
  hv->addWidget(Frame_Multihead_HeadList_Editor1);
  PageControl_PresetConfiguration->addTab(TabSheet_Multihead_HeadConfig, QStringLiteral("Heads"));

  TabSheet_3D_Stereo = new QWidget;
  // The page's "Tag" property is the changed mark of the stereo and VR controls: 0 is unchanged, 1
  // is changed. MarkStereo, StereoChanged and ClearStereoChanged wrap it.
  TabSheet_3D_Stereo->setProperty("Tag", 0);
  auto* st = new QVBoxLayout(TabSheet_3D_Stereo);
  auto* stereo = new QGroupBox(QStringLiteral("3D-Stereo settings"), TabSheet_3D_Stereo);
  auto* stv = new QVBoxLayout(stereo);
  // Makes a check box bound to one preset property. Field is read to detect a real change and Set
  // does the writing, so the setter's own work is not bypassed.
  auto box = [this](QWidget* Parent, const QString& Caption, const QString& Hint, bool TPreset::*Field,
                    void (TPreset::*Set)(bool)) {
    auto* b = new QCheckBox(Caption, Parent);
    b->setToolTip(Hint);
    connect(b, &QCheckBox::toggled, this, [this, Field, Set](bool Checked) {
      TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset;
      // toggled also fires when code calls setChecked, and this handler does not look at the
      // update counter. The comparison does that job: a box filled from the edited preset matches
      // the field and stops here, without raising the mark.
      if (!p || p->*Field == Checked) return;
      // The mark is raised in a destructor, so it comes after the setter and also when the setter
      // throws.
      struct TMark {
        TFrame_MultiheadEditor& F;
        ~TMark() { F.MarkStereo(); }
      } mark{*this};
      (p->*Set)(Checked);
    });
    return b;
  };
  CheckBox_Stereo3D_Enabled = box(stereo, QStringLiteral("Enable"), QStringLiteral("Enable stereoscopic 3D rendering"),
                                  &TPreset::FStereo3D_Enable, &TPreset::SetStereo3D_Enable);
  stv->addWidget(CheckBox_Stereo3D_Enabled);

  // A stereo edit: its text goes to the property; a double-click sets the default, not the text.
  auto edit = [this](QGridLayout* Grid, int Row, const QString& Label, float TPreset::*Field, void (TPreset::*Set)(float),
                     float Default) {
    // Made without a parent; adding it to the grid gives it one.
    auto* e = new TMouseUpDownEdit;
    e->StepsPixel = 10;
    // The placeholder is written before OnChange is assigned, so it can never be taken for an
    // edit.
    e->setText(QStringLiteral("000.0000000"));
    e->setToolTip(QStringLiteral("(Double-click to reset to default-value)"));
    e->OnChange = [this, e, Field, Set](QObject*) {
      TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset;
      // Input is dropped with no preset, while the frame is writing the text itself, or while
      // there is no global renderer.
      if (!p || FIsUpdatingControls.load() > 0 || !GlobalRenderer.load()) return;
      bool ok = false;
      float v = e->text().trimmed().toFloat(&ok);
      // Text that is no number falls back to the value the preset already has. The isfinite test
      // is needed as well, because toFloat accepts "inf" and "nan" and reports success. The setter
      // and the mark still run in the fallback case.
      if (!ok || !std::isfinite(v)) v = p->*Field;
      (p->*Set)(v);
      MarkStereo();
    };
    e->OnDblClick = [this, Set, Default](QObject*) {
      TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset;
      if (!p) return;
      (p->*Set)(Default);
      MarkStereo();
    };
    Grid->addWidget(new QLabel(Label), Row, 0);
    Grid->addWidget(e, Row, 1);
    return e;
  };
  auto* nv = new QGroupBox(QStringLiteral("nVidia 3D Vision"), stereo);
  auto* nvg = new QGridLayout(nv);
  MouseUpDownEdit_Stereo3D_Separation_Percent_NV = edit(nvg, 0, QStringLiteral("% separation"),
      &TPreset::FStereo3D_SeparationPercentage_NvAPI, &TPreset::SetStereo3D_SeparationPercentage_NvAPI, kDefaultSeparationPercent);
  MouseUpDownEdit_Stereo3D_Convergence_NV = edit(nvg, 1, QStringLiteral("convergence"), &TPreset::FStereo3D_Convergence_NvAPI,
                                                 &TPreset::SetStereo3D_Convergence_NvAPI, kDefaultConvergence);
  MouseUpDownEdit_Stereo3D_Eye_Separation_NV = edit(nvg, 2, QStringLiteral("eye separation"), &TPreset::FStereo3D_EyeSeparation_NvAPI,
                                                    &TPreset::SetStereo3D_EyeSeparation_NvAPI, kDefaultEyeSeparation);
  // Typing is blocked here; the "Read in" button copies this value over from the rendered preset.
  MouseUpDownEdit_Stereo3D_Eye_Separation_NV->setReadOnly(true);
  CheckBox_Stereo3D_Use3DVisionEyeSettings =
      box(nv, QStringLiteral("Use nVidia eye settings (if active)"), QStringLiteral("Use values from nVidia 3D Vision driver if 3D Vision is ON"),
          &TPreset::FStereo3D_Use_NVidia3DVision_EyeSettings, &TPreset::SetStereo3D_Use_NVidia3DVision_EyeSettings);
  nvg->addWidget(CheckBox_Stereo3D_Use3DVisionEyeSettings, 3, 0, 1, 2);
  CheckBox_Stereo3D_NV_3DVision_Directmode_Enabled =
      box(nv, QStringLiteral("Enable"), QStringLiteral("Enable nVidia 3D Vision Direct mode"),
          &TPreset::FStereo3D_Mode_NVidia3DVisionDirectMode, &TPreset::SetStereo3D_Mode_NVidia3DVisionDirectMode);
  nvg->addWidget(CheckBox_Stereo3D_NV_3DVision_Directmode_Enabled, 4, 0);
  Button_Stereo3D_nV3DVision_Update = new QPushButton(QStringLiteral("Read in"), nv);
  Button_Stereo3D_nV3DVision_Update->setToolTip(QStringLiteral("Update currently used 3D Vision values"));
  nvg->addWidget(Button_Stereo3D_nV3DVision_Update, 5, 0);
  Button_Stereo3D_nV3DVision_Default = new QPushButton(QStringLiteral("Def."), nv);
  Button_Stereo3D_nV3DVision_Default->setToolTip(QStringLiteral("Set to default"));
  nvg->addWidget(Button_Stereo3D_nV3DVision_Default, 5, 1);
  stv->addWidget(nv);
  auto* eyes = new QGroupBox(QStringLiteral("Eye settings"), stereo);
  auto* eg = new QGridLayout(eyes);
  MouseUpDownEdit_Stereo3D_Separation_Percent = edit(eg, 0, QStringLiteral("% separation"), &TPreset::FStereo3D_SeparationPercentage,
                                                     &TPreset::SetStereo3D_SeparationPercentage, kDefaultSeparationPercent);
  MouseUpDownEdit_Stereo3D_Convergence = edit(eg, 1, QStringLiteral("convergence"), &TPreset::FStereo3D_Convergence,
                                              &TPreset::SetStereo3D_Convergence, kDefaultConvergence);
  MouseUpDownEdit_Stereo3D_Eye_Separation = edit(eg, 2, QStringLiteral("eye separation"), &TPreset::FStereo3D_EyeSeparation,
                                                 &TPreset::SetStereo3D_EyeSeparation, kDefaultEyeSeparation);
  Button_Stereo3D_lumaVISO_Default = new QPushButton(QStringLiteral("Def."), eyes);
  Button_Stereo3D_lumaVISO_Default->setToolTip(QStringLiteral("Set to default"));
  eg->addWidget(Button_Stereo3D_lumaVISO_Default, 3, 1);
  stv->addWidget(eyes);
  st->addWidget(stereo);

  auto* vr = new QGroupBox(QStringLiteral("VR"), TabSheet_3D_Stereo);
  auto* vg = new QGridLayout(vr);
  CheckBox_VR = box(vr, QStringLiteral("Enable"), QStringLiteral("Enable VR mode (OpenVR / SteamVR)"), &TPreset::FVR_Enabled,
                    &TPreset::SetVR_Enabled);
  vg->addWidget(CheckBox_VR, 0, 0);
  ComboBox_VR_API = new QComboBox(vr);
  ComboBox_VR_API->addItem(QStringLiteral("OpenVR"));
  ComboBox_VR_API->setCurrentIndex(0);
  // There is a single API to choose, so the box only displays it.
  ComboBox_VR_API->setEnabled(false);
  vg->addWidget(ComboBox_VR_API, 0, 1);
  CheckBox_VR_Use_HMD_ProjectionMatrix =
      box(vr, QStringLiteral("Use HMD eye settings for active scene"),
          QStringLiteral("Use projection matrix from Headset (default), otherwise use 3D-Stereo eye settings"),
          &TPreset::FVR_UseEyeProjectionFromHMD, &TPreset::SetVR_UseEyeProjectionFromHMD);
  vg->addWidget(CheckBox_VR_Use_HMD_ProjectionMatrix, 1, 0, 1, 2);
  Button_Default_VR_Main = new QPushButton(QStringLiteral("Def."), vr);
  Button_Default_VR_Main->setToolTip(QStringLiteral("Set to default"));
  vg->addWidget(Button_Default_VR_Main, 2, 1);
  st->addWidget(vr);
  st->addStretch(1);
  PageControl_PresetConfiguration->addTab(TabSheet_3D_Stereo, QStringLiteral("3D-Stereo / VR"));
  v->addWidget(PageControl_PresetConfiguration, 1);

  // The preset is set first and the texts are then refreshed from it. The refresh runs with the
  // update counter raised, so the new texts do not come back through OnChange as edits.
  connect(Button_Stereo3D_nV3DVision_Default, &QPushButton::clicked, this, [this] {
    if (TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset) {
      p->SetStereo3D_SeparationPercentage_NvAPI(kDefaultSeparationPercent);
      p->SetStereo3D_Convergence_NvAPI(kDefaultConvergence);
      UpdateStereoControls(false, true);
    }
    MarkStereo();
  });
  connect(Button_Stereo3D_nV3DVision_Update, &QPushButton::clicked, this, [this] {
    TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset;
    // Copies the driver values from the preset being rendered into the edited one. Both must
    // exist, otherwise nothing is copied.
    if (TPreset* r = RenderedPreset(); p && r) {
      p->SetStereo3D_EyeSeparation_NvAPI(r->FStereo3D_EyeSeparation_NvAPI);
      p->SetStereo3D_SeparationPercentage_NvAPI(r->FStereo3D_SeparationPercentage_NvAPI);
      p->SetStereo3D_Convergence_NvAPI(r->FStereo3D_Convergence_NvAPI);
      UpdateStereoControls(false, true);
    }
    MarkStereo();
  });
  connect(Button_Stereo3D_lumaVISO_Default, &QPushButton::clicked, this, [this] {
    if (TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset) {
      p->SetStereo3D_Convergence(kDefaultConvergence);
      p->SetStereo3D_SeparationPercentage(kDefaultSeparationPercent);
      p->SetStereo3D_EyeSeparation(kDefaultEyeSeparation);
      // Only the eye edits are rewritten; the driver edits keep their text.
      UpdateStereoControls(true, false);
    }
    MarkStereo();
  });
  connect(Button_Default_VR_Main, &QPushButton::clicked, this, [this] {
    if (TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset) {
      p->SetVR_UseEyeProjectionFromHMD(true);
      UpdateStereoControls(false, false);
    }
    MarkStereo();
  });
  // FrameResize only sets a flag; the heads are laid out in the list's next IdleAction, once the
  // page is the current one.
  connect(PageControl_PresetConfiguration, &QTabWidget::currentChanged, this, [this] {
    if (PageControl_PresetConfiguration->currentWidget() == TabSheet_Multihead_HeadConfig)
      Frame_Multihead_HeadList_Editor1->FrameResize();
  });
}

// Assigning no manager deletes a private preset and merely lets go of a borrowed one. The body
// runs before Qt deletes the child frames, which still hold the address of the preset field.
TFrame_MultiheadEditor::~TFrame_MultiheadEditor() { SetAssignedAdapterConfigurator(nullptr); }

void TFrame_MultiheadEditor::MarkStereo() { TabSheet_3D_Stereo->setProperty("Tag", 1); }
bool TFrame_MultiheadEditor::StereoChanged() const { return TabSheet_3D_Stereo->property("Tag").toInt() != 0; }
void TFrame_MultiheadEditor::ClearStereoChanged() { TabSheet_3D_Stereo->setProperty("Tag", 0); }

// The link has to hold both ways: the manager names a renderer, and that renderer names this same
// manager as its configurator. A manager whose renderer uses another configurator gives false, as
// does a null one.
bool TFrame_MultiheadEditor::IsRendererManager(TManager* M) const {
  TQMT_D3D_Renderer* r = M ? M->Assigned_Renderer() : nullptr;
  return r && dynamic_cast<TManager*>(r->AdapterConfigurator()) == M;
}

// Looks first at the manager driving the global renderer, then at the assigned manager if it
// drives its own renderer. Returns null when neither applies, so callers have to test the result.
TPreset* TFrame_MultiheadEditor::RenderedPreset() const {
  TQMT_D3D_Renderer* r = GlobalRenderer.load();
  auto* m = r ? dynamic_cast<TManager*>(r->AdapterConfigurator()) : nullptr;
  if (!m && FAssignedAdapterConfigurator && IsRendererManager(FAssignedAdapterConfigurator)) m = FAssignedAdapterConfigurator;
  return m ? m->GetCurrentPreset_Rendered() : nullptr;
}

// Decides between two modes. The renderer's own manager lends its current preset, which is edited
// in place; any other manager gets a private preset that this frame must delete. Assigning the
// same manager again keeps the preset object but still refreshes its data, the list and the
// sub-frames.
void TFrame_MultiheadEditor::SetAssignedAdapterConfigurator(TManager* Value) {
  if (Value != FAssignedAdapterConfigurator) {
    FAssignedAdapterConfigurator = Value;
    if (FEditorMultiAdapterPresentationConfiguration_Preset) {
      // The sub-frames follow the field; they must not see a freed preset.
      TPreset* old = FEditorMultiAdapterPresentationConfiguration_Preset;
      FEditorMultiAdapterPresentationConfiguration_Preset = nullptr;
      // FIsOwnPreset still describes the old preset here, so it may be reset only after this test.
      // A borrowed preset belongs to its manager and is not deleted.
      if (FIsOwnPreset) delete old;
    }
    FIsOwnPreset = false;
    if (Value) {
      if (IsRendererManager(Value)) {
        FEditorMultiAdapterPresentationConfiguration_Preset = Value->GetCurrentPreset();
      } else {
        FIsOwnPreset = true;
        FEditorMultiAdapterPresentationConfiguration_Preset = new TPreset(Value);
      }
    }
  }
  // Without a manager there is no edited preset either, and the lines below use both unchecked.
  if (!FAssignedAdapterConfigurator) return;
  FEditorMultiAdapterPresentationConfiguration_Preset->CopyDataFrom(FAssignedAdapterConfigurator->GetCurrentPreset(), true, true);
  UpdateMultiAdapterList(true);
  ActivateEditorPreset();
}

// Makes the edited preset the manager's current one and rebinds all pages to it. A borrowed preset
// already is the current one, so only a private preset is pushed.
void TFrame_MultiheadEditor::ActivateEditorPreset() {
  if (TManager* m = FAssignedAdapterConfigurator) {
    if (FIsOwnPreset) {
      FEditorMultiAdapterPresentationConfiguration_Preset->Update_Preset();
      m->SetCurrentPreset(FEditorMultiAdapterPresentationConfiguration_Preset);
    }
    // Read after the push, so that the frame's own change is not mistaken for someone else's. If
    // the push moves the tag from 4 to 5, 5 is remembered and the next IdleAction finds no
    // difference.
    FLastChangeTAG_FromPreset = m->GetCurrentPreset()->LastChangeTAG();
  }
  UpdateEditorConfiguration(false);
}

// Rebinds both sub-frames and refills the stereo page under one raised counter. With true, a
// private preset is first reloaded from the manager; a borrowed one needs no copy, being the
// manager's own object.
void TFrame_MultiheadEditor::UpdateEditorConfiguration(bool UpdateFromAssignedAdapterConfigurator) {
  TUpdating updating(FIsUpdatingControls);
  if (UpdateFromAssignedAdapterConfigurator && FIsOwnPreset && FAssignedAdapterConfigurator)
    FEditorMultiAdapterPresentationConfiguration_Preset->CopyDataFrom(FAssignedAdapterConfigurator->GetCurrentPreset(), true, true);
  // The address of the field is passed, not its value, so the sub-frame follows when the field
  // later points to another preset or to null.
  Frame_Multihead_MainConfigurator_Editor1->SetAssigned_PresentationConfiguration(&FEditorMultiAdapterPresentationConfiguration_Preset);
  Frame_Multihead_HeadList_Editor1->SetAssigned_SingleAdapterPresentationConfiguration(&FEditorMultiAdapterPresentationConfiguration_Preset);
  UpdateStereoControls(true, true);
}

// Refills the selector from the manager. Clearing comes before the manager test, so without a
// manager the list ends up empty instead of keeping old pointers.
void TFrame_MultiheadEditor::UpdateMultiAdapterList(bool AdjustItemIndexToCurrentPreset) {
  ComboBox_Multihead_PresetSelector->clear();
  TManager* m = FAssignedAdapterConfigurator;
  if (!m) return;
  m->LoadPresets(false);
  // Brings a private preset back in line with the manager's current one. When both are the same
  // object there is nothing to copy.
  if (FEditorMultiAdapterPresentationConfiguration_Preset && FEditorMultiAdapterPresentationConfiguration_Preset != m->GetCurrentPreset())
    FEditorMultiAdapterPresentationConfiguration_Preset->CopyDataFrom(m->GetCurrentPreset(), true, true);
  const int32_t n = m->GetPresetsCount();
  // Null entries are skipped, so a combo index is not a manager index: if preset 1 of 0, 1, 2 is
  // null, combo index 1 stands for preset 2. For that reason each item carries its preset pointer.
  for (int32_t i = 0; i < n; ++i)
    if (TPreset* p = m->GetPresets(i))
      ComboBox_Multihead_PresetSelector->addItem(p->GetName(), QVariant::fromValue(static_cast<void*>(p)));
  if (AdjustItemIndexToCurrentPreset) {
    // Index -1 with a null sender leads into the branch that selects the current preset by name
    // and loads nothing.
    ComboBox_Multihead_PresetSelector->setCurrentIndex(-1);
    ComboBox_Multihead_PresetSelectorSelect(nullptr);
  } else {
    // Adding the first item to an empty combo box makes it current, so this call loads the first
    // preset as if the user had picked it.
    ComboBox_Multihead_PresetSelectorSelect(ComboBox_Multihead_PresetSelector);
  }
}

// Serves two cases. A sender with a valid index is a pick, whose data is copied into the edited
// preset. An index of -1 means no pick, so the edited preset is synchronised with the manager and
// its name selected. Sender is only tested for null.
void TFrame_MultiheadEditor::ComboBox_Multihead_PresetSelectorSelect(QObject* Sender) {
  if (FSelectName_Rekursion) return;
  TPreset* edited = FEditorMultiAdapterPresentationConfiguration_Preset;
  const int index = ComboBox_Multihead_PresetSelector->currentIndex();
  auto* chosen = index >= 0 ? static_cast<TPreset*>(ComboBox_Multihead_PresetSelector->itemData(index).value<void*>()) : nullptr;
  if (Sender && edited && chosen) {
    if (FPresetEdited) {
      // The copy below overwrites the edited preset, so edits that IdleAction has noted are
      // written to the preset's own file first.
      edited->Save(edited->GetFilename(), false);
      FPresetEdited = false;
    }
    // The data is copied and the pointer stays the same, so the listed preset itself is not edited
    // and the sub-frames' bindings remain valid.
    edited->CopyDataFrom(chosen, true, false);
    ActivateEditorPreset();
  } else if (index < 0 && edited && FAssignedAdapterConfigurator) {
    // Guards against copying a preset onto itself when it is edited in place.
    if (edited != FAssignedAdapterConfigurator->GetCurrentPreset())
      edited->CopyDataFrom(FAssignedAdapterConfigurator->GetCurrentPreset(), true, false);
    SelectPresetName(edited->GetName());
  }
  Publish();
}

// Has two routes. If the preset's own manager is in renderer mode, the preset goes at once to the
// manager driving that renderer. Otherwise only FChanged is raised and the next IdleAction does
// the handover. The manager asked here is the preset's, not FAssignedAdapterConfigurator.
void TFrame_MultiheadEditor::Publish() {
  TPreset* edited = FEditorMultiAdapterPresentationConfiguration_Preset;
  TManager* own = edited ? edited->Assigned_Manager() : nullptr;
  if (own && own->UpdateToRendererMode()) {
    TQMT_D3D_Renderer* r = own->Assigned_Renderer();
    if (auto* m = r ? dynamic_cast<TManager*>(r->AdapterConfigurator()) : nullptr) m->SetCurrentPreset(edited);
  } else {
    FChanged = true;
  }
}

// Selects the first item whose name matches, ignoring case, so "wall" finds "Wall". Without a
// match the index becomes -1 and the box shows no selection. The flag makes the select handler
// return at once if it is reached meanwhile.
void TFrame_MultiheadEditor::SelectPresetName(const QString& Name) {
  if (FSelectName_Rekursion) return;
  FSelectName_Rekursion = true;
  int found = -1;
  for (int i = 0; i < ComboBox_Multihead_PresetSelector->count() && found < 0; ++i)
    if (ComboBox_Multihead_PresetSelector->itemText(i).compare(Name, Qt::CaseInsensitive) == 0) found = i;
  ComboBox_Multihead_PresetSelector->setCurrentIndex(found);
  FSelectName_Rekursion = false;
}

void TFrame_MultiheadEditor::SaveAs(const QString& Chosen) {
  TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset;
  TManager* m = FAssignedAdapterConfigurator;
  if (!p || !m) return;
  // Kept so that a failed save can put the name back.
  const QString oldName = p->GetName();
  // The chosen folder is not used: presets live in the presets folder.
  QString name = ExtractFileNameEx(Chosen);
  // Cuts the extension in any letter case, so it does not become part of the preset's name.
  if (name.endsWith(MultiheadPresetFileExtension, Qt::CaseInsensitive)) name.chop(MultiheadPresetFileExtension.size());
  p->SetName(name);
  // An empty name never reaches Save; like a failed Save, it falls through to restoring the old
  // name.
  if (!name.isEmpty() && p->Save(QString(), false)) {
    // Must come before UpdateMultiAdapterList, which copies the manager's current preset into a
    // private one and would otherwise bring back the data from before the save.
    if (p != m->GetCurrentPreset()) m->GetCurrentPreset()->CopyDataFrom(p, true, false);
    UpdateMultiAdapterList(true);
    ActivateEditorPreset();
    Publish();
    return;
  }
  p->SetName(oldName);
}

// The check boxes are refreshed on each call; the two flags choose which group of number edits is
// rewritten, so a button of one group leaves the other group's text alone.
void TFrame_MultiheadEditor::UpdateStereoControls(bool EyeSettings, bool DriverSettings) {
  TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset;
  if (!p) return;
  {
    // The inner block ends the muting before the VR boxes are set.
    TUpdating updating(FIsUpdatingControls);
    CheckBox_Stereo3D_Enabled->setChecked(p->FStereo3D_Enable);
    if (EyeSettings) {
      MouseUpDownEdit_Stereo3D_Convergence->SetText(Num(p->FStereo3D_Convergence));
      MouseUpDownEdit_Stereo3D_Separation_Percent->SetText(Num(p->FStereo3D_SeparationPercentage));
      MouseUpDownEdit_Stereo3D_Eye_Separation->SetText(Num(p->FStereo3D_EyeSeparation));
    }
    CheckBox_Stereo3D_NV_3DVision_Directmode_Enabled->setChecked(p->FStereo3D_Mode_NVidia3DVisionDirectMode);
    CheckBox_Stereo3D_Use3DVisionEyeSettings->setChecked(p->FStereo3D_Use_NVidia3DVision_EyeSettings);
    if (DriverSettings) {
      MouseUpDownEdit_Stereo3D_Convergence_NV->SetText(Num(p->FStereo3D_Convergence_NvAPI));
      MouseUpDownEdit_Stereo3D_Separation_Percent_NV->SetText(Num(p->FStereo3D_SeparationPercentage_NvAPI));
      MouseUpDownEdit_Stereo3D_Eye_Separation_NV->SetText(Num(p->FStereo3D_EyeSeparation_NvAPI));
    }
  }
  // The VR boxes show what the renderer draws; their handlers carry a difference into the edited preset.
  if (TPreset* r = RenderedPreset()) {
    // If the renderer draws with VR on while the box and the edited preset have it off,
    // setChecked(true) fires toggled; the handler finds false against true, sets the edited preset
    // and raises the stereo mark.
    CheckBox_VR->setChecked(r->FVR_Enabled);
    CheckBox_VR_Use_HMD_ProjectionMatrix->setChecked(r->FVR_UseEyeProjectionFromHMD);
  }
}

// The step that publishes edits. Pending changes come first, then the heads' dynamic changes, and
// only when there are neither is the tag compared, so one call takes at most one of these
// branches.
void TFrame_MultiheadEditor::IdleAction(uint32_t IdleTime) {
  try {
    Frame_Multihead_MainConfigurator_Editor1->IdleAction(IdleTime);
    Frame_Multihead_HeadList_Editor1->IdleAction(IdleTime);
    TManager* m = FAssignedAdapterConfigurator;
    TPreset* p = FEditorMultiAdapterPresentationConfiguration_Preset;
    // The sub-frames have had their idle step by now, even with publishing off. Marks already
    // raised stay up until a later call gets past this line.
    if (!FUpdateToCurrentPresetOfAssignedConfigurator || !m || !p) return;
    if (FChanged || Frame_Multihead_MainConfigurator_Editor1->Changed() || Frame_Multihead_HeadList_Editor1->Changed() ||
        StereoChanged()) {
      // Remembered for the selector, which saves the edited preset before loading another over it.
      FPresetEdited = true;
      p->Update_Preset();
      {
        // Declared before the counter object and so destroyed after it: the main frame's flag is
        // lowered last, which also drops a change raised by the rebinding itself, and it is
        // lowered if the rebinding throws.
        struct TClear {
          TFrame_Multihead_MainConfigurator_Editor* F;
          ~TClear() { F->SetChanged(false); }
        } clear{Frame_Multihead_MainConfigurator_Editor1};
        TUpdating updating(FIsUpdatingControls);
        Frame_Multihead_MainConfigurator_Editor1->SetAssigned_PresentationConfiguration(&FEditorMultiAdapterPresentationConfiguration_Preset);
        Frame_Multihead_HeadList_Editor1->SetAssigned_SingleAdapterPresentationConfiguration(&FEditorMultiAdapterPresentationConfiguration_Preset);
      }
      if (Frame_Multihead_HeadList_Editor1->Changed()) Frame_Multihead_HeadList_Editor1->SetChanged(false);
      if (StereoChanged()) ClearStereoChanged();
      m->SetCurrentPreset(p);
      // Taken after SetCurrentPreset, so this publication does not trigger the tag comparison in
      // the next idle step.
      FLastChangeTAG_FromPreset = m->GetCurrentPreset()->LastChangeTAG();
      FChanged = false;
      // Nothing in this class lowers this flag again; a host that reads ChangedDynamic resets it
      // through SetChangedDynamic.
      FChangedDynamic = true;
    } else if (Frame_Multihead_HeadList_Editor1->ChangedDynamic()) {
      // Lowers the list's flag on leaving the branch, even if SetCurrentPreset throws. This branch
      // hands over the preset without rebinding the sub-frames.
      struct TClear {
        TFrame_Multihead_HeadList_Editor* F;
        ~TClear() { F->SetChangedDynamic(false); }
      } clear{Frame_Multihead_HeadList_Editor1};
      m->SetCurrentPreset(p);
      FChangedDynamic = true;
    } else if (FLastChangeTAG_FromPreset != m->GetCurrentPreset()->LastChangeTAG()) {
      // Reached only with no edit pending, when the current preset's tag differs from the
      // remembered one.
      ActivateEditorPreset();
    }
  } catch (const std::exception& E) {
    // Standard exceptions end here in the log, so they do not escape into the host's idle step.
    LogEntry(QStringLiteral("TFrame_MultiheadEditor.IdleAction exception: ") + QString::fromUtf8(E.what()), true, false,
             QStringLiteral("Global"));
  }
}

// Offers the wheel only to the page that is shown. While a list control has the focus it returns
// false at once, and the stereo page has no wheel handling of its own, so it gives false too.
bool TFrame_MultiheadEditor::FrameMouseWheel(QWheelEvent* Event) {
  if (IsListControlFocused()) return false;
  bool handled = false;
  if (PageControl_PresetConfiguration->currentWidget() == TabSheet_Multihead_PresetSettings)
    handled = Frame_Multihead_MainConfigurator_Editor1->FrameMouseWheel(Event);
  if (!handled && PageControl_PresetConfiguration->currentWidget() == TabSheet_Multihead_HeadConfig)
    handled = Frame_Multihead_HeadList_Editor1->FrameMouseWheel(Event);
  return handled;
}

void TFrame_MultiheadEditor::wheelEvent(QWheelEvent* Event) {
  // The base class ignores the event, and Qt then offers it to the parent widget.
  if (!FrameMouseWheel(Event)) QFrame::wheelEvent(Event);
}

void TFrame_MultiheadEditor::focusOutEvent(QFocusEvent* Event) {
  QFrame::focusOutEvent(Event);
  // The manager is tested first. The sub-frame flags are the same ones IdleAction lowers when it
  // publishes, so after a publication with no newer edits no save is started here.
  if (FAssignedAdapterConfigurator && (Frame_Multihead_HeadList_Editor1->Changed() || Frame_Multihead_MainConfigurator_Editor1->Changed()))
    FAssignedAdapterConfigurator->SaveCurrentPreset(false, true, true);
}
