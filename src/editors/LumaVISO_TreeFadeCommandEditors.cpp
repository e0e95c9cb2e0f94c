/*
 * Shows command values in an embedded parameter tree, for the mask fades and for the shader
 * variables. LoadFromCommand runs the base load, rebuilds the tree for the form's current command
 * under a fill counter, and then forces a redisplay. The shader editor also fills a combo with
 * presets; choosing one writes the variables into the command inside an undo step and builds the
 * tree again. Each editor has its own counter, which keeps a fill from starting a nested one.
 */
#include "editors/LumaVISO_TreeFadeCommandEditors.h"

#include "core/Globale_Definitionen_Log.h"
#include "editors/Frame_ORV_CommandViewerEditor.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Step.h"
#include "render/foundation/QMT_Renderer_Types_Value4.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QSignalBlocker>

#include <exception>

namespace {
std::atomic<int32_t> gMasksFilling{0};
std::atomic<int32_t> gShaderFilling{0};
// Item data of the reset entry. Presets carry their list index, which starts at 0, so -1 cannot
// collide with one.
constexpr int kResetAll = -1;
}  // namespace

// ---- mask fades -----------------------------------------------------------------------------

TForm_LumaVISOObjectFadeMasksCommandEditor::TForm_LumaVISOObjectFadeMasksCommandEditor(QWidget* AOwner)
    : TForm_CustomSubTrackCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_LumaVISOObjectFadeMasksCommandEditor"));
  setWindowTitle(QStringLiteral("Edit Fade-parameters command"));
  TabSheet_Masks = AddPage("TabSheet_Masks", QStringLiteral("Masks"));
  Frame_ORV_CommandViewerEditor_Masks = new TFrame_ORV_CommandViewerEditor(TabSheet_Masks);
  Frame_ORV_CommandViewerEditor_Masks->setObjectName(QStringLiteral("Frame_ORV_CommandViewerEditor_Masks"));
  Frame_ORV_CommandViewerEditor_Masks->setMinimumHeight(300);
  TabSheet_Masks->layout()->addWidget(Frame_ORV_CommandViewerEditor_Masks);
  UpdateDragDropRegistrationForAllComponents();
}

void TForm_LumaVISOObjectFadeMasksCommandEditor::Alles_Anzeigen(QObject* Sender) {
  // A call that arrives while the tree or the pages are being filled is dropped, which stops the
  // fill from calling itself again.
  if (gMasksFilling.load() > 0) return;
  TEditorFillGuard guard(gMasksFilling);
  TForm_CustomSubTrackCommandEditor::Alles_Anzeigen(Sender);
}

TForm_CustomCommandEditor* TLumaVISOObjectFadeMasksCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_LumaVISOObjectFadeMasksCommandEditor(AOwner);
}

void TLumaVISOObjectFadeMasksCommandEditor::LoadFromCommand() {
  TCustomSubTrackCommandEditor::LoadFromCommand();
  TForm_LumaVISOObjectFadeMasksCommandEditor* form = Form();
  // Without a form there is no tree to build, so only the base part of the load has taken place.
  if (form == nullptr) return;
  {
    // The guard's block must end before Force_Alles_Anzeigen, because Alles_Anzeigen returns early
    // while the counter is above zero and the pages would keep their old values.
    TEditorFillGuard guard(gMasksFilling);
    // Prev, Next and undo bring another command: the tree is built for it.
    form->Frame_ORV_CommandViewerEditor_Masks->Initialize(form->FCommand);
  }
  form->Force_Alles_Anzeigen();
}

// ---- shader variables -----------------------------------------------------------------------

TForm_LumaVISOShaderFadeAllParametersCommandEditor::TForm_LumaVISOShaderFadeAllParametersCommandEditor(QWidget* AOwner)
    : TForm_CustomSubTrackCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_LumaVISOShaderFadeAllParametersCommandEditor"));
  setWindowTitle(QStringLiteral("Edit Shader Fade-parameters command"));
  TabSheet_ShaderVariables = AddPage("TabSheet_ShaderVariables", QStringLiteral("Shader variables"));
  GroupBox7 = new QGroupBox(QStringLiteral("Presets"), TabSheet_ShaderVariables);
  GroupBox7->setObjectName(QStringLiteral("GroupBox7"));
  auto* l = new QHBoxLayout(GroupBox7);
  ComboBox_ShaderValuePresets = new QComboBox(GroupBox7);
  ComboBox_ShaderValuePresets->setObjectName(QStringLiteral("ComboBox_ShaderValuePresets"));
  l->addWidget(ComboBox_ShaderValuePresets, 1);
  TabSheet_ShaderVariables->layout()->addWidget(GroupBox7);
  Frame_ORV_CommandViewerEditor_ShaderFadeAllParams = new TFrame_ORV_CommandViewerEditor(TabSheet_ShaderVariables);
  Frame_ORV_CommandViewerEditor_ShaderFadeAllParams->setObjectName(
      QStringLiteral("Frame_ORV_CommandViewerEditor_ShaderFadeAllParams"));
  Frame_ORV_CommandViewerEditor_ShaderFadeAllParams->setMinimumHeight(300);
  TabSheet_ShaderVariables->layout()->addWidget(Frame_ORV_CommandViewerEditor_ShaderFadeAllParams);
  connect(ComboBox_ShaderValuePresets, &QComboBox::activated, this, [this](int Item) {
    // The cast is unchecked: it relies on this form being created by the EditorFormClass of the
    // shader fade editor and on FEditor being that editor.
    if (auto* e = static_cast<TLumaVISOShaderFadeAllParametersCommandEditor*>(FEditor))
      e->ComboBox_ShaderValuePresetsSelect(Item);
  });
  UpdateDragDropRegistrationForAllComponents();
}

void TForm_LumaVISOShaderFadeAllParametersCommandEditor::Alles_Anzeigen(QObject* Sender) {
  if (gShaderFilling.load() > 0) return;
  TEditorFillGuard guard(gShaderFilling);
  TForm_CustomSubTrackCommandEditor::Alles_Anzeigen(Sender);
}

TForm_CustomCommandEditor* TLumaVISOShaderFadeAllParametersCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_LumaVISOShaderFadeAllParametersCommandEditor(AOwner);
}

void TLumaVISOShaderFadeAllParametersCommandEditor::LoadFromCommand() {
  TCustomSubTrackCommandEditor::LoadFromCommand();
  TForm_LumaVISOShaderFadeAllParametersCommandEditor* form = Form();
  if (form == nullptr) return;
  {
    TEditorFillGuard guard(gShaderFilling);
    QStringList names;
    // Names and STPresetList are filled by one call and must stay in the same order, since the
    // index of a name is later used to pick the preset from the list.
    LoadShaderVarDescriptionsOfReferencedObject(form->FCommand, &names, &form->STPresetList);
    QComboBox* combo = form->ComboBox_ShaderValuePresets;
    const QSignalBlocker block(combo);
    combo->clear();
    // The reset entry shifts the presets by one row: preset 0 stands at combo index 1. The preset
    // is therefore looked up through the item data and not through the row.
    combo->addItem(QStringLiteral("Reset all to zero"), kResetAll);
    for (int i = 0; i < names.size(); ++i) combo->addItem(names[i], i);
    // Must follow the addItem calls, because a combo box selects its first item by itself when it
    // was empty. No selection means that no preset is claimed to be in force.
    combo->setCurrentIndex(-1);
    form->Frame_ORV_CommandViewerEditor_ShaderFadeAllParams->Initialize(form->FCommand);
  }
  form->Force_Alles_Anzeigen();
}

void TLumaVISOShaderFadeAllParametersCommandEditor::ComboBox_ShaderValuePresetsSelect(int32_t Item) {
  TForm_LumaVISOShaderFadeAllParametersCommandEditor* form = Form();
  // A selection that arrives during a fill, a command of another type or a row outside the combo
  // ends here, before any undo step is opened.
  if (form == nullptr || gShaderFilling.load() > 0) return;
  auto* c = dynamic_cast<TLumaVISOShaderFadeAllValuesCommand*>(form->FCommand);
  QComboBox* combo = form->ComboBox_ShaderValuePresets;
  if (c == nullptr || Item < 0 || Item >= combo->count()) return;
  // No transfer while the command changes under the preset's own undo step.
  form->FDisableUpdateToProject = true;
  try {
    const int32_t preset = combo->itemData(Item).toInt();
    if (preset == kResetAll) {
      // The undo step is opened before the store access and outlives it, so all variable writes
      // fall into one step and the tree is rebuilt while the step is still open.
      TUndoStep step(Store(), QStringLiteral("Reset all Shader variables to zero"));
      {
        // The store access ends with this block, before the tree is built again. Refresh runs once
        // after the whole loop and still inside the access.
        TStoreAccess access(c->ParentCommandListManager(), true);
        for (int32_t n = 0; n < LumaVISONumShaderVariables; ++n) c->SetShaderVariable(n, TQMT_Value4(0.0f, 0.0f, 0.0f, 0.0f));
        c->Refresh();
      }
      form->Frame_ORV_CommandViewerEditor_ShaderFadeAllParams->Initialize(c);
    } else if (preset >= 0 && preset < int32_t(form->STPresetList.Items.size())) {
      const TQMT_ShaderTechniqueParameterPreset& p = form->STPresetList.Items[size_t(preset)];
      TUndoStep step(Store(), QStringLiteral("Select Shader-preset: ") + p.PresetName);
      {
        // The engine reads the variables on its own thread.
        TStoreAccess access(c->ParentCommandListManager(), true);
        // Preset items are matched to variables by name, ignoring case. An unknown name changes
        // nothing, and variables the preset does not name keep their values: a preset with two
        // matching names leaves the other 48 alone. If a name occurs twice, the later item wins.
        for (const TQMT_ShaderTechniqueParameterPresetItem& e : p.Items) {
          if (e.ParameterName.isEmpty()) continue;
          for (int32_t n = 0; n < LumaVISONumShaderVariables; ++n)
            if (ShaderVariableName(TQMT_ShaderVarID(n)).compare(e.ParameterName, Qt::CaseInsensitive) == 0)
              c->SetShaderVariable(n, e.ParameterValue);
        }
        c->Refresh();
      }
      form->Frame_ORV_CommandViewerEditor_ShaderFadeAllParams->Initialize(c);
    }
  } catch (const std::exception& e) {
    // The error is logged and not passed on, so the lines below still clear the selection and lift
    // the transfer lock.
    LogEntry(form->windowTitle() + QStringLiteral(": preset: ") + QString::fromUtf8(e.what()), true, false);
  }
  // So the same preset can be chosen again at once.
  {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(-1);
  }
  // The redisplay comes while transfers are still disabled, so that filling the pages does not
  // write back to the command. The flag is lowered last.
  form->Force_Alles_Anzeigen();
  form->FDisableUpdateToProject = false;
}
