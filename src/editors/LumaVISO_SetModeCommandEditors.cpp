/*
 * Builds the dialogs for the light and fog set-parameters commands and moves values between their
 * controls and the commands. LoadFromCommand fills the controls from the form's own command.
 * SaveToCommand then takes one command at a time, writes just the fields that are affected and
 * differ, and reports the result to the devices. Only the light's link has a working copy in the
 * form, because it is shown by several controls that must agree; other values are read straight
 * from their controls. Both editors share one fill counter, which keeps handlers quiet while code
 * sets controls.
 */
#include "editors/LumaVISO_SetModeCommandEditors.h"

#include "editors/CommandEditors_Hooks.h"
#include "visual_tracks/LumaVISO_LightFogModeCommands.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Above zero while code, not the user, is setting controls. It is a count and not a flag, so an
// inner fill that ends does not release an outer one. Being file-wide, it mutes the handlers of
// every open light form at once.
std::atomic<int32_t> gFilling{0};
// Marks "no link" in the same field that otherwise holds an offset. Zero cannot do this job, since
// offset 0 is a real link to the command's own address. The value has to lie outside the spin box
// range of -299 to 299.
constexpr int32_t NoLink = TLumaVISODuzevSetParametersCommand::NoConnection;

// The row number is cast directly to the enum on saving, so the order must follow the enumerators:
// choosing "Spot-light" stores 1. Append or reorder entries only together with the enum. The same
// holds for the fog names below.
const char* const kDuzevTypes[] = {"Point-light", "Spot-light", "Directional-light"};
const char* const kFogTypes[] = {"No-fog", "Exponetial-fog", "Exponetial2-fog", "Linear-fog"};

// Parent must already have a layout, since the group is added to it here. The returned group has
// none yet; the caller creates it before adding controls.
QGroupBox* NewGroup(QWidget* Parent, const char* Name, const QString& Caption) {
  auto* g = new QGroupBox(Caption, Parent);
  g->setObjectName(QString::fromLatin1(Name));
  Parent->layout()->addWidget(g);
  return g;
}

// N is deduced from the array, so the list always has as many rows as the name table. Signals are
// blocked because clearing and reselecting would otherwise look like user choices.
template <size_t N>
void Refill(QListWidget* List, const char* const (&Items)[N], int32_t Selected) {
  const QSignalBlocker block(List);
  List->clear();
  for (const char* t : Items) List->addItem(QString::fromLatin1(t));
  // A value outside the table selects nothing. With the three light types, 1 selects the second
  // row, while 7 gives -1, which SaveToCommand later treats as "keep the stored type".
  List->setCurrentRow(Selected >= 0 && Selected < int32_t(N) ? Selected : -1);
}
}  // namespace

// Defined outside the unnamed namespace, so other editors can link to it. The box is only created
// here; the caller still has to put it into a layout.
QCheckBox* NewAllSelectedBox(QWidget* Parent, const char* Name, const QString& Caption, const QString& Hint) {
  auto* b = new QCheckBox(Caption, Parent);
  b->setObjectName(QString::fromLatin1(Name));
  b->setToolTip(Hint.isEmpty() ? QStringLiteral("Change this parameter for all selected commands") : Hint);
  return b;
}

// ---- light ----------------------------------------------------------------------------------

TForm_LumaVISODuzevSetModeCommandEditor::TForm_LumaVISODuzevSetModeCommandEditor(QWidget* AOwner)
    : TForm_CustomSubTrackCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_LumaVISODuzevSetModeCommandEditor"));
  setWindowTitle(QStringLiteral("Edit Set-mode command"));
  TabSheet_SubtrackCommandParameters = AddPage("TabSheet_SubtrackCommandParameters", QStringLiteral("Duzev parameters"));
  QWidget* page = TabSheet_SubtrackCommandParameters;

  QGroupBox* type = NewGroup(page, "GroupBox_DuzevType", QStringLiteral("Duzev-type"));
  auto* typeLayout = new QHBoxLayout(type);
  // Stays empty until LoadFromCommand fills it, so there is no current row before the first load.
  ListBox_DuzevType = new QListWidget(type);
  ListBox_DuzevType->setObjectName(QStringLiteral("ListBox_DuzevType"));
  CheckBox_Selected_DuzevType = NewAllSelectedBox(type, "CheckBox_Selected_DuzevType");
  typeLayout->addWidget(ListBox_DuzevType);
  typeLayout->addWidget(CheckBox_Selected_DuzevType);

  QGroupBox* link = NewGroup(page, "GroupBox_ConnectedToObject", QStringLiteral("Connected to object"));
  auto* linkLayout = new QHBoxLayout(link);
  CheckBox_DuzevConnected = new QCheckBox(QStringLiteral("to"), link);
  CheckBox_DuzevConnected->setObjectName(QStringLiteral("CheckBox_DuzevConnected"));
  SpinEdit_ConnectedToObject = new QSpinBox(link);
  SpinEdit_ConnectedToObject->setObjectName(QStringLiteral("SpinEdit_ConnectedToObject"));
  // A spin box starts with the range 0 to 99. Without this line, negative offsets, which link to
  // objects at lower addresses, would be clamped to 0.
  SpinEdit_ConnectedToObject->setRange(-299, 299);
  Label_DuzevConnectionInfo = new QLabel(QStringLiteral("= device[0]"), link);
  Label_DuzevConnectionInfo->setObjectName(QStringLiteral("Label_DuzevConnectionInfo"));
  CheckBox_Selected_ConnectedToObject_Relative =
      NewAllSelectedBox(link, "CheckBox_Selected_ConnectedToObject_Relative", QStringLiteral("relative"));
  CheckBox_Selected_ConnectedToObject_Absolute =
      NewAllSelectedBox(link, "CheckBox_Selected_ConnectedToObject_Absolute", QStringLiteral("absolute"));
  for (QWidget* w : {static_cast<QWidget*>(CheckBox_DuzevConnected), static_cast<QWidget*>(SpinEdit_ConnectedToObject),
                     static_cast<QWidget*>(Label_DuzevConnectionInfo),
                     static_cast<QWidget*>(CheckBox_Selected_ConnectedToObject_Relative),
                     static_cast<QWidget*>(CheckBox_Selected_ConnectedToObject_Absolute)})
    linkLayout->addWidget(w);

  QGroupBox* shadow = NewGroup(page, "GroupBox_CastsShadows", QStringLiteral("Shadow"));
  auto* shadowLayout = new QHBoxLayout(shadow);
  CheckBox_CastsShadows = new QCheckBox(QStringLiteral("duzev casts shadows"), shadow);
  CheckBox_CastsShadows->setObjectName(QStringLiteral("CheckBox_CastsShadows"));
  CheckBox_Selected_CastsShadows = NewAllSelectedBox(shadow, "CheckBox_Selected_CastsShadows");
  shadowLayout->addWidget(CheckBox_CastsShadows);
  shadowLayout->addWidget(CheckBox_Selected_CastsShadows);

  connect(CheckBox_DuzevConnected, &QCheckBox::clicked, this, [this] { DuzevConnectedClick(); });
  // The shadow state has no working copy, so this handler has nothing to store for it. It re-reads
  // the link from its controls and forces the refresh.
  connect(CheckBox_CastsShadows, &QCheckBox::clicked, this, [this] { DuzevConnectedClick(); });
  // Unlike clicked, valueChanged also fires when code calls setValue, so this connection depends
  // on the gFilling test in its handler.
  connect(SpinEdit_ConnectedToObject, &QSpinBox::valueChanged, this, [this] { ConnectedToObjectChange(); });
  // The two boxes exclude each other, yet both may be off, which radio buttons would not allow.
  // Unticking the partner with setChecked emits no clicked signal, so the two handlers do not
  // trigger each other.
  connect(CheckBox_Selected_ConnectedToObject_Relative, &QCheckBox::clicked, this, [this](bool On) {
    if (gFilling.load() == 0 && On) CheckBox_Selected_ConnectedToObject_Absolute->setChecked(false);
  });
  connect(CheckBox_Selected_ConnectedToObject_Absolute, &QCheckBox::clicked, this, [this](bool On) {
    if (gFilling.load() == 0 && On) CheckBox_Selected_ConnectedToObject_Relative->setChecked(false);
  });
  UpdateDragDropRegistrationForAllComponents();
}

// Unticking replaces the offset with NoLink, and the redraw then sets the spin box to 0. The old
// offset is therefore lost: after 5, untick and tick again, the link is 0, the command's own
// address.
void TForm_LumaVISODuzevSetModeCommandEditor::DuzevConnectedClick() {
  if (gFilling.load() > 0 || FDisableUpdateToProject) return;
  ConnectedToObject = CheckBox_DuzevConnected->isChecked() ? SpinEdit_ConnectedToObject->value() : NoLink;
  Force_Alles_Anzeigen();
}

void TForm_LumaVISODuzevSetModeCommandEditor::ConnectedToObjectChange() {
  if (gFilling.load() > 0 || FDisableUpdateToProject) return;
  // The number counts only while the link is on; otherwise NoLink must stay in place.
  if (CheckBox_DuzevConnected->isChecked()) ConnectedToObject = SpinEdit_ConnectedToObject->value();
  Force_Alles_Anzeigen();
}

// Derives all link controls from ConnectedToObject, so change that field first and then redraw.
// The guard is needed because setValue below fires valueChanged, whose handler would ask for
// another redraw.
void TForm_LumaVISODuzevSetModeCommandEditor::Alles_Anzeigen(QObject* Sender) {
  if (gFilling.load() > 0) return;
  TEditorFillGuard guard(gFilling);
  TForm_CustomSubTrackCommandEditor::Alles_Anzeigen(Sender);
  const bool linked = ConnectedToObject != NoLink;
  CheckBox_DuzevConnected->setChecked(linked);
  SpinEdit_ConnectedToObject->setEnabled(linked);
  if (linked) {
    SpinEdit_ConnectedToObject->setValue(ConnectedToObject);
    // The field holds an offset, but the label shows the resulting address: a command at 12 with
    // offset -3 reads "= device[9]".
    Label_DuzevConnectionInfo->setText(QStringLiteral("= device[") + QString::number(Command_Address + ConnectedToObject) +
                                       QStringLiteral("]"));
  } else {
    SpinEdit_ConnectedToObject->setValue(0);
    Label_DuzevConnectionInfo->setText(QStringLiteral(" not connected"));
  }
}

TForm_CustomCommandEditor* TLumaVISODuzevSetModeCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_LumaVISODuzevSetModeCommandEditor(AOwner);
}

void TLumaVISODuzevSetModeCommandEditor::LoadFromCommand() {
  TCustomSubTrackCommandEditor::LoadFromCommand();
  TForm_LumaVISODuzevSetModeCommandEditor* form = Form();
  auto* c = form != nullptr ? dynamic_cast<TLumaVISODuzevSetParametersCommand*>(form->FCommand) : nullptr;
  // A missing form or a command of another type ends the load here, with the controls left as they
  // were.
  if (c == nullptr) return;
  {
    TEditorFillGuard guard(gFilling);
    Refill(form->ListBox_DuzevType, kDuzevTypes, c->FDuzevType);
    form->CheckBox_CastsShadows->setChecked(c->FCastsShadows);
    form->SpinEdit_ConnectedToObject->setRange(-299, 299);
    form->ConnectedToObject = c->FConnectedToObject;
  }
  // Must stand outside the guarded block: Alles_Anzeigen returns at once while gFilling is above
  // zero, and the link controls would go on showing the previous link.
  form->Force_Alles_Anzeigen();
}

// Each field is handled separately, so one command can take the type and keep its own shadow
// setting. In every branch SomeParameterChanged_Check runs before the assignment, while the
// command still holds the old value; keep that order for new fields.
void TLumaVISODuzevSetModeCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomSubTrackCommandEditor::SaveToCommand(ACommand);
  TForm_LumaVISODuzevSetModeCommandEditor* form = Form();
  auto* c = dynamic_cast<TLumaVISODuzevSetParametersCommand*>(ACommand);
  if (form == nullptr || c == nullptr || form->FCommand == nullptr) return;
  const TCustomCommandClass cls = TLumaVISODuzevSetParametersCommand::StaticClass();
  const int32_t row = form->ListBox_DuzevType->currentRow();
  if (IsCommandAffected(c, form->CheckBox_Selected_DuzevType->isChecked(), cls) && row >= 0 && row != c->FDuzevType) {
    SomeParameterChanged_Check(c, QString());
    c->FDuzevType = static_cast<TQMT_D3D_DuzevType>(row);
  }
  const bool shadows = form->CheckBox_CastsShadows->isChecked();
  if (IsCommandAffected(c, form->CheckBox_Selected_CastsShadows->isChecked(), cls) && shadows != c->FCastsShadows) {
    SomeParameterChanged_Check(c, QString());
    c->FCastsShadows = shadows;
  }
  // Absolute: the same target object; the no-link value points at no target, so it stays
  // itself instead of being shifted by the address difference.
  const int32_t edited = form->FCommand->Address();
  const int32_t own = c->Address();
  const int32_t link = form->ConnectedToObject;
  // With the edited command at 10 and link 5, the target is 15, so a command at 12 gets 10 + 5 -
  // 12 = 3. For the edited command itself own equals edited, and the result is simply link.
  const int32_t absolute = link == NoLink ? NoLink : edited + link - own;
  // The comparison sits inside this branch on purpose: a command whose absolute link already
  // matches must not fall through to the relative case. If both boxes were ticked, absolute would
  // win.
  if (IsCommandAffected(c, form->CheckBox_Selected_ConnectedToObject_Absolute->isChecked(), cls)) {
    if (c->FConnectedToObject != absolute) {
      SomeParameterChanged_Check(c, QString());
      c->FConnectedToObject = absolute;
    }
  } else if (IsCommandAffected(c, form->CheckBox_Selected_ConnectedToObject_Relative->isChecked(), cls) &&
             c->FConnectedToObject != link) {
    // Copies the offset unchanged, so the distance stays the same and the target moves: link 5
    // makes a command at 12 point to 15 + 2 = 17. NoLink is copied as it is.
    SomeParameterChanged_Check(c, QString());
    c->FConnectedToObject = link;
  }
  // Called even if this command was left alone; the flag carries that information. The address is
  // that of the command being saved, not of the edited one.
  CommandEditorsDevices().SetDuzevNeedsUpdate(own, FSomeParameterChanged);
}

// ---- fog ------------------------------------------------------------------------------------

TForm_LumaVISOFogSetModeCommandEditor::TForm_LumaVISOFogSetModeCommandEditor(QWidget* AOwner)
    : TForm_CustomSubTrackCommandEditor(AOwner) {
  // No handlers are connected in this constructor: the fog values do not depend on each other, and
  // SaveToCommand reads them straight from the controls.
  setObjectName(QStringLiteral("Form_LumaVISOFogSetModeCommandEditor"));
  setWindowTitle(QStringLiteral("Edit Set-mode command"));
  TabSheet_SubtrackCommandParameters = AddPage("TabSheet_SubtrackCommandParameters", QStringLiteral("Fog parameters"));
  QWidget* page = TabSheet_SubtrackCommandParameters;
  auto* row = new QWidget(page);
  auto* rowLayout = new QHBoxLayout(row);
  page->layout()->addWidget(row);
  auto* left = new QWidget(row);
  left->setObjectName(QStringLiteral("Panel_Ebene3"));
  // NewGroup adds its group to the parent's layout, so both panels need one before the calls
  // below. The panel owns the layout, hence no pointer is kept.
  new QVBoxLayout(left);
  auto* right = new QWidget(row);
  right->setObjectName(QStringLiteral("Panel_FogSettingsRightSide"));
  new QVBoxLayout(right);
  rowLayout->addWidget(left);
  rowLayout->addWidget(right);

  // Kept as a member, unlike the fog-type group, because LoadFromCommand sets its tool tip.
  GroupBox_RangeFog = NewGroup(left, "GroupBox_RangeFog", QStringLiteral("Range-fog"));
  auto* rangeLayout = new QHBoxLayout(GroupBox_RangeFog);
  CheckBox_RangeFog = new QCheckBox(QStringLiteral("Enable range-fog"), GroupBox_RangeFog);
  CheckBox_RangeFog->setObjectName(QStringLiteral("CheckBox_RangeFog"));
  CheckBox_Selected_RangeFog = NewAllSelectedBox(GroupBox_RangeFog, "CheckBox_Selected_RangeFog");
  rangeLayout->addWidget(CheckBox_RangeFog);
  rangeLayout->addWidget(CheckBox_Selected_RangeFog);

  QGroupBox* type = NewGroup(right, "GroupBox_FogType", QStringLiteral("Fog-type"));
  auto* typeLayout = new QHBoxLayout(type);
  ListBox_FogType = new QListWidget(type);
  ListBox_FogType->setObjectName(QStringLiteral("ListBox_FogType"));
  CheckBox_Selected_FogType = NewAllSelectedBox(type, "CheckBox_Selected_FogType");
  typeLayout->addWidget(ListBox_FogType);
  typeLayout->addWidget(CheckBox_Selected_FogType);
  UpdateDragDropRegistrationForAllComponents();
}

TForm_CustomCommandEditor* TLumaVISOFogSetModeCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_LumaVISOFogSetModeCommandEditor(AOwner);
}

void TLumaVISOFogSetModeCommandEditor::LoadFromCommand() {
  TCustomSubTrackCommandEditor::LoadFromCommand();
  TForm_LumaVISOFogSetModeCommandEditor* form = Form();
  auto* c = form != nullptr ? dynamic_cast<TLumaVISOFogSetParametersCommand*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  {
    TEditorFillGuard guard(gFilling);
    // A stored type outside the four names leaves the list without a current row.
    Refill(form->ListBox_FogType, kFogTypes, c->FFogType);
    form->CheckBox_RangeFog->setChecked(c->FRangeFog);
    form->GroupBox_RangeFog->setToolTip(
        QStringLiteral("In range-based fog, the distance of an abject (vertex) from the viewer is used to compute fog "
                       "effects,\r\nnot the depth of the object (that is, the z-coordinate) in the scene."));
  }
  form->Force_Alles_Anzeigen();
}

void TLumaVISOFogSetModeCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomSubTrackCommandEditor::SaveToCommand(ACommand);
  TForm_LumaVISOFogSetModeCommandEditor* form = Form();
  auto* c = dynamic_cast<TLumaVISOFogSetParametersCommand*>(ACommand);
  // The form's own command is not needed here, unlike for lights: fog fields hold no addresses, so
  // each affected command receives the same values.
  if (form == nullptr || c == nullptr) return;
  const TCustomCommandClass cls = TLumaVISOFogSetParametersCommand::StaticClass();
  const int32_t row = form->ListBox_FogType->currentRow();
  // Row -1 means nothing is selected; the test keeps it from being cast to a fog type, and the
  // command retains its value.
  if (IsCommandAffected(c, form->CheckBox_Selected_FogType->isChecked(), cls) && row >= 0 && row != c->FFogType) {
    SomeParameterChanged_Check(c, QString());
    c->FFogType = static_cast<TQMT_D3D_FogType>(row);
  }
  const bool range = form->CheckBox_RangeFog->isChecked();
  if (IsCommandAffected(c, form->CheckBox_Selected_RangeFog->isChecked(), cls) && range != c->FRangeFog) {
    SomeParameterChanged_Check(c, QString());
    c->FRangeFog = range;
  }
  // Reports the saved command's address after both fields are done, so the flag covers them
  // together.
  CommandEditorsDevices().SetFogNeedsUpdate(c->Address(), FSomeParameterChanged);
}
