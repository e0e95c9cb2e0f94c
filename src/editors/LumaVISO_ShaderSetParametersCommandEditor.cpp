/*
 * Builds the rows of combo boxes and ties each row to one entry of ShaderSetParametersStatus. A
 * user's choice goes from the box into the entry, and Alles_Anzeigen carries the entries back into
 * the boxes. gFilling marks such a refill, so that the handlers do not take it for input.
 * SaveToCommand leaves the rows out and, after the base transfer, notifies the device if a
 * parameter changed.
 */
#include "editors/LumaVISO_ShaderSetParametersCommandEditor.h"

#include "editors/CommandEditors_Hooks.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace {
// Above zero while a form of this kind is being filled. It is shared by all instances, so a second
// form's Alles_Anzeigen also returns at once during that time.
std::atomic<int32_t> gFilling{0};
}  // namespace

TForm_LumaVISOShaderSetParametersCommandEditor::TForm_LumaVISOShaderSetParametersCommandEditor(QWidget* AOwner)
    : TForm_CustomSubTrackCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_LumaVISOShaderSetParametersCommandEditor"));
  setWindowTitle(QStringLiteral("Edit Set-parameters command"));
  TabSheet_SubtrackCommandParameters = AddPage("TabSheet_SubtrackCommandParameters", QStringLiteral("Parameters"));
  QStringList variables;
  for (int32_t v = 0; v < kShaderVarCount; ++v) variables << QStringLiteral("SV[%1]").arg(v);
  for (int32_t n = 0; n < Rows; ++n) {
    auto* g = new QGroupBox(QStringLiteral("Shader subtrack %1").arg(n), TabSheet_SubtrackCommandParameters);
    auto* l = new QHBoxLayout(g);
    auto* op = new QLabel(QStringLiteral("Op."), g);
    op->setToolTip(QStringLiteral("Operation (Add or multiply)"));
    QComboBox* type = ComboBox_ShaderSubtrack_Type[n] = new QComboBox(g);
    type->setObjectName(QStringLiteral("ComboBox_ShaderSubtrack_Type%1").arg(n));
    type->addItems(variables);
    QComboBox* calc = ComboBox_ShaderSubtrack_CalcType[n] = new QComboBox(g);
    calc->setObjectName(QStringLiteral("ComboBox_ShaderSubtrack_CalcType%1").arg(n));
    calc->setToolTip(QStringLiteral("Add or multiplicate"));
    calc->addItems({QStringLiteral("+"), QStringLiteral("*")});
    // The name is a temporary byte array that dies at the end of this statement, so
    // NewAllSelectedBox must not keep the pointer.
    CheckBox_Selected_ShaderSubtrack[n] =
        NewAllSelectedBox(g, QStringLiteral("CheckBox_Selected_ShaderSubtrack%1").arg(n).toLatin1().constData());
    l->addWidget(type);
    l->addWidget(op);
    l->addWidget(calc);
    l->addWidget(CheckBox_Selected_ShaderSubtrack[n]);
    TabSheet_SubtrackCommandParameters->layout()->addWidget(g);
    TQMT_ShaderTrackToShaderVar_Assigner& a = ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[n];
    // Channel n starts on variable n, so row 3 first shows SV[3]. Item v of the box is SV[v],
    // which is why the handler can turn the item index straight into the variable's ID.
    a.DestVarID = TQMT_ShaderVarID(n);
    connect(type, &QComboBox::activated, this, [this, &a](int Index) {
      if (gFilling.load() == 0 && !FDisableUpdateToProject) a.DestVarID = TQMT_ShaderVarID(Index);
    });
    connect(calc, &QComboBox::activated, this, [this, &a](int Index) {
      if (gFilling.load() == 0 && !FDisableUpdateToProject) a.DestVarCalcType = TQMT_ShaderVarCalcType(Index);
    });
  }
  UpdateDragDropRegistrationForAllComponents();
}

void TForm_LumaVISOShaderSetParametersCommandEditor::Alles_Anzeigen(QObject* Sender) {
  if (gFilling.load() > 0) return;
  TEditorFillGuard guard(gFilling);
  TForm_CustomSubTrackCommandEditor::Alles_Anzeigen(Sender);
  for (int32_t n = 0; n < Rows; ++n) {
    const TQMT_ShaderTrackToShaderVar_Assigner& a = ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[n];
    const QSignalBlocker b1(ComboBox_ShaderSubtrack_Type[n]);
    const QSignalBlocker b2(ComboBox_ShaderSubtrack_CalcType[n]);
    ComboBox_ShaderSubtrack_Type[n]->setCurrentIndex(a.DestVarID);
    ComboBox_ShaderSubtrack_CalcType[n]->setCurrentIndex(a.DestVarCalcType);
  }
}

TForm_CustomCommandEditor* TLumaVISOShaderSetParametersCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_LumaVISOShaderSetParametersCommandEditor(AOwner);
}

void TLumaVISOShaderSetParametersCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomSubTrackCommandEditor::SaveToCommand(ACommand);
  // The base transfer has to come first, so that the command is already written when the device is
  // told about its address.
  if (ACommand != nullptr && FSomeParameterChanged) CommandEditorsDevices().SetParametersChanged(ACommand->Address());
}
