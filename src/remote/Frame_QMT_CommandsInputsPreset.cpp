#include "remote/Frame_QMT_CommandsInputsPreset.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int kInputRole = Qt::UserRole + 1;
const QString kUnassigned = QStringLiteral("unassigned");

}  // namespace

TFrame_QMT_CommandsInputsPreset::TFrame_QMT_CommandsInputsPreset(QWidget* AOwner) : QWidget(AOwner) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  GroupBox_LAN_Adapter_Inputs_Manager = new QGroupBox(QStringLiteral("Remote-commands manager"), this);
  outer->addWidget(GroupBox_LAN_Adapter_Inputs_Manager);
  auto* box = new QVBoxLayout(GroupBox_LAN_Adapter_Inputs_Manager);
  auto* top = new QHBoxLayout;
  box->addLayout(top);
  ComboBox_PresetName = new QComboBox(this);
  ComboBox_PresetName->setEditable(true);
  ComboBox_PresetName->setInsertPolicy(QComboBox::NoInsert);
  ComboBox_PresetName->setToolTip(QStringLiteral("Name of the current preset"));
  BitBtn_Add = new QPushButton(QStringLiteral("Add"), this);
  BitBtn_Remove = new QPushButton(QStringLiteral("Remove"), this);
  CheckBox_EditInputs = new QCheckBox(QStringLiteral("Edit"), this);
  CheckBox_EditInputs->setToolTip(
      QStringLiteral("Checked:\r\n - Click on selected line to edit\r\n - Double click on a line to add new command "
                     "from menu\r\nUnchecked\r\n - Double click on a line to execute it\u00B4s command(s)"));
  BitBtn_Save = new QPushButton(QStringLiteral("Save"), this);
  CheckBox_ChangedData = new QCheckBox(QStringLiteral("modified"), this);
  CheckBox_ChangedData->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(ComboBox_PresetName), static_cast<QWidget*>(BitBtn_Add),
                     static_cast<QWidget*>(BitBtn_Remove), static_cast<QWidget*>(CheckBox_EditInputs),
                     static_cast<QWidget*>(BitBtn_Save), static_cast<QWidget*>(CheckBox_ChangedData)})
    top->addWidget(w, w == ComboBox_PresetName ? 1 : 0);
  BitBtn_Add->setEnabled(false);
  BitBtn_Remove->setEnabled(false);
  BitBtn_Save->setEnabled(false);

  VirtualStringTree_InputsPreset = new QTreeWidget(this);
  VirtualStringTree_InputsPreset->setRootIsDecorated(false);
  VirtualStringTree_InputsPreset->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VirtualStringTree_InputsPreset->setSelectionBehavior(QAbstractItemView::SelectRows);
  VirtualStringTree_InputsPreset->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VirtualStringTree_InputsPreset->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Input"),
                                                   QStringLiteral("Description")});
  VirtualStringTree_InputsPreset->header()->resizeSection(0, 150);
  VirtualStringTree_InputsPreset->header()->resizeSection(1, 150);
  VirtualStringTree_InputsPreset->header()->resizeSection(2, 218);
  box->addWidget(VirtualStringTree_InputsPreset, 1);

  PopupMenu_DeletePreset = new QMenu(this);
  PopupMenu_DeletePreset->addAction(QStringLiteral("Delete this preset"), this,
                                    &TFrame_QMT_CommandsInputsPreset::MI_DeleteThisPresetClick);
  ComboBox_PresetName->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ComboBox_PresetName, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu_DeletePreset->popup(ComboBox_PresetName->mapToGlobal(p)); });

  connect(BitBtn_Add, &QPushButton::clicked, this, &TFrame_QMT_CommandsInputsPreset::AddInput);
  connect(BitBtn_Remove, &QPushButton::clicked, this, &TFrame_QMT_CommandsInputsPreset::DeleteInput);
  connect(BitBtn_Save, &QPushButton::clicked, this, &TFrame_QMT_CommandsInputsPreset::SavePreset);
  connect(CheckBox_EditInputs, &QCheckBox::clicked, this, &TFrame_QMT_CommandsInputsPreset::CheckBox_EditInputsClick);
  connect(ComboBox_PresetName, &QComboBox::activated, this, &TFrame_QMT_CommandsInputsPreset::ComboBox_PresetNameSelect);
  connect(VirtualStringTree_InputsPreset, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int column) {
            VirtualStringTree_InputsPresetDblClick(VirtualStringTree_InputsPreset->indexOfTopLevelItem(item), column);
          });
  connect(VirtualStringTree_InputsPreset, &QTreeWidget::itemChanged, this, &TFrame_QMT_CommandsInputsPreset::ItemChanged);
  if (QLineEdit* edit = ComboBox_PresetName->lineEdit()) edit->installEventFilter(this);
  VirtualStringTree_InputsPreset->viewport()->installEventFilter(this);
}

TFrame_QMT_CommandsInputsPreset::~TFrame_QMT_CommandsInputsPreset() {
  try {
    SaveCurrentPresetIfModified();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TFrame_QMT_CommandsInputsPreset.Destroy exception: ") + QString::fromUtf8(e.what()),
             true, false, QStringLiteral("Global"));
  }
}

TQMT_RemoteCommands_Manager* TFrame_QMT_CommandsInputsPreset::Manager() const {
  return FManager ? FManager : RemoteCommandsManager();
}

bool TFrame_QMT_CommandsInputsPreset::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == VirtualStringTree_InputsPreset->viewport()) {
    if (Event->type() == QEvent::Paint) CheckForChanges();
    return false;
  }
  // The editable box's own edit has the keys and the focus; an ignored Enter also reaches the box.
  if (Watched != ComboBox_PresetName->lineEdit()) return false;
  if (Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) ComboBox_PresetNameKeyDown(13);
    else if (key == Qt::Key_Tab) ComboBox_PresetNameKeyDown(9);
  } else if (Event->type() == QEvent::FocusOut &&
             static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason) {
    ComboBox_PresetNameExit();
  }
  return false;
}

void TFrame_QMT_CommandsInputsPreset::SetAssigned_CommandsInputsPreset(TQMT_RemoteCommand_InputsPreset* Value) {
  FAssigned_CommandsInputsPreset = Value;
  UpdateInputs();
  RefreshPresetsAndInputs();
}

void TFrame_QMT_CommandsInputsPreset::UpdateInputs() {
  NeedsUpdateInputPresets = true;
  NeedsUpdateInputCommands = true;
}

void TFrame_QMT_CommandsInputsPreset::SaveCurrentPresetIfModified() {
  if (!FChangedData || !FAssigned_CommandsInputsPreset) return;
  FChangedData = false;
  if (!FAssigned_CommandsInputsPreset->PresetName().isEmpty()) FAssigned_CommandsInputsPreset->SaveToFile();
}

void TFrame_QMT_CommandsInputsPreset::IdleAction(QObject*, int64_t) {
  try {
    CheckBox_ChangedData->setChecked(FChangedData);
    if (NeedsRedrawInputs && FAssigned_CommandsInputsPreset) {
      NeedsRedrawInputs = false;
      VirtualStringTree_InputsPreset->viewport()->update();
    }
    CheckForChanges();
    RefreshPresetsAndInputs();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TFrame_QMT_CommandsInputsPreset.IdleAction exception: ") + QString::fromUtf8(e.what()),
             true, false, QStringLiteral("Global"));
  }
}

void TFrame_QMT_CommandsInputsPreset::CheckForChanges() {
  if (FAssigned_CommandsInputsPreset && FAssigned_CommandsInputsPreset->LastChangeTAG() != mLastChangeTAG) {
    mLastChangeTAG = FAssigned_CommandsInputsPreset->LastChangeTAG();
    UpdateInputs();
  }
}

void TFrame_QMT_CommandsInputsPreset::RefreshPresetsAndInputs() {
  TQMT_RemoteCommands_Manager* m = Manager();
  if (NeedsUpdateInputPresets && !ComboBox_PresetName->view()->isVisible()) {
    NeedsUpdateInputPresets = false;
    const QSignalBlocker block(ComboBox_PresetName);
    ComboBox_PresetName->clear();
    if (m)
      for (int32_t i = 0; i < m->InputPresetsCount(); ++i)
        ComboBox_PresetName->addItem(m->InputPreset(i)->PresetName());
    ComboBox_PresetName->setCurrentIndex(-1);
    if (FAssigned_CommandsInputsPreset) ComboBox_PresetName->setEditText(FAssigned_CommandsInputsPreset->PresetName());
  }
  if (NeedsUpdateInputCommands) {
    NeedsUpdateInputCommands = false;
    FFilling = true;
    VirtualStringTree_InputsPreset->clear();
    if (FAssigned_CommandsInputsPreset) {
      const bool editable = EditingOn();
      for (int32_t i = FAssigned_CommandsInputsPreset->InputsCount() - 1; i >= 0; --i) {
        TQMT_RemoteCommand_Input* in = FAssigned_CommandsInputsPreset->Inputs(i);
        auto* item = new QTreeWidgetItem(VirtualStringTree_InputsPreset);
        item->setData(0, kInputRole, QVariant::fromValue<void*>(in));
        item->setText(0, in ? in->OutputCommand() : QStringLiteral("no data"));
        item->setText(1, in ? in->InputString() : QStringLiteral("no data"));
        item->setText(2, in ? in->OutputCommandName() : QStringLiteral("no data"));
        if (editable && in) item->setFlags(item->flags() | Qt::ItemIsEditable);
      }
    }
    FFilling = false;
  }
}

bool TFrame_QMT_CommandsInputsPreset::EditingOn() const { return CheckBox_EditInputs->isChecked(); }

TQMT_RemoteCommand_Input* TFrame_QMT_CommandsInputsPreset::InputOf(QTreeWidgetItem* Item) const {
  return Item ? static_cast<TQMT_RemoteCommand_Input*>(Item->data(0, kInputRole).value<void*>()) : nullptr;
}

void TFrame_QMT_CommandsInputsPreset::ItemChanged(QTreeWidgetItem* Item, int Column) {
  if (FFilling) return;
  TQMT_RemoteCommand_Input* in = InputOf(Item);
  if (!in) return;
  const QString text = Item->text(Column);
  if (Column == 0) in->SetOutputCommand(text);
  else if (Column == 1) in->SetInputString(text);
  else if (Column == 2) in->SetOutputCommandName(text);
  if (FAssigned_CommandsInputsPreset) {
    FChangedData = true;
    FAssigned_CommandsInputsPreset->IncLastChangeTAG();
  }
}

void TFrame_QMT_CommandsInputsPreset::CheckBox_EditInputsClick() {
  const bool on = EditingOn();
  BitBtn_Add->setEnabled(on);
  BitBtn_Remove->setEnabled(on);
  BitBtn_Save->setEnabled(on);
  VirtualStringTree_InputsPreset->setEditTriggers(on ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                                     : QAbstractItemView::NoEditTriggers);
  NeedsUpdateInputCommands = true;
  RefreshPresetsAndInputs();
}

TQMT_RemoteCommand_CustomCommand* TFrame_QMT_CommandsInputsPreset::SelectCommand() {
  if (CommandSelector) return CommandSelector();
  TQMT_RemoteCommands_Manager* m = Manager();
  return m ? m->ShowCommandSelector() : nullptr;
}

void TFrame_QMT_CommandsInputsPreset::ApplyCommand(TQMT_RemoteCommand_Input* Input,
                                                   TQMT_RemoteCommand_CustomCommand* Command) {
  if (!Input || !Command) return;
  QString out = Input->OutputCommand();
  if (out.contains(kUnassigned)) out.clear();
  out = out.isEmpty() ? Command->CommandBaseString() : out + QLatin1Char(' ') + Command->CommandBaseString();
  Input->SetOutputCommand(out);
  Input->SetOutputCommandName(Command->CommandDescr());
}

void TFrame_QMT_CommandsInputsPreset::AddInput() {
  if (!FAssigned_CommandsInputsPreset) return;
  FAssigned_CommandsInputsPreset->AddInput();
  UpdateInputs();
  FChangedData = true;
  if (!EditingOn()) return;
  // The list is rebuilt now, so the chosen command goes to the new input at its top.
  RefreshPresetsAndInputs();
  QTreeWidgetItem* first = VirtualStringTree_InputsPreset->topLevelItem(0);
  if (!first) return;
  VirtualStringTree_InputsPreset->setCurrentItem(first);
  VirtualStringTree_InputsPreset->scrollToItem(first);
  if (TQMT_RemoteCommand_Input* in = InputOf(first)) {
    try {
      ApplyCommand(in, SelectCommand());
    } catch (const std::exception&) {
      return;
    }
    {
      const QSignalBlocker block(VirtualStringTree_InputsPreset);
      first->setText(0, in->OutputCommand());
      first->setText(2, in->OutputCommandName());
    }
  }
  VirtualStringTree_InputsPreset->editItem(first, 0);
}

void TFrame_QMT_CommandsInputsPreset::DeleteInput() {
  if (!FAssigned_CommandsInputsPreset) return;
  bool any = false;
  for (QTreeWidgetItem* item : VirtualStringTree_InputsPreset->selectedItems()) {
    TQMT_RemoteCommand_Input* in = InputOf(item);
    if (!in) continue;
    if (FAssigned_CommandsInputsPreset->DeleteInput(in)) any = true;
    item->setData(0, kInputRole, QVariant::fromValue<void*>(nullptr));
  }
  if (any) FChangedData = true;
}

void TFrame_QMT_CommandsInputsPreset::SavePreset() {
  if (!FAssigned_CommandsInputsPreset) return;
  FAssigned_CommandsInputsPreset->SaveToFile(ComboBox_PresetName->currentText());
  FChangedData = false;
  UpdateInputs();
}

void TFrame_QMT_CommandsInputsPreset::ComboBox_PresetNameExit() {
  SaveCurrentPresetIfModified();
  const QString text = ComboBox_PresetName->currentText();
  if (text.isEmpty()) return;
  if (FAssigned_CommandsInputsPreset &&
      FAssigned_CommandsInputsPreset->PresetName().compare(text, Qt::CaseInsensitive) == 0)
    return;
  if (OnPresetNameChanged) OnPresetNameChanged(this, text);
  UpdateInputs();
}

void TFrame_QMT_CommandsInputsPreset::ComboBox_PresetNameSelect() {
  if (ComboBox_PresetName->currentIndex() >= 0) ComboBox_PresetNameExit();
}

void TFrame_QMT_CommandsInputsPreset::ComboBox_PresetNameKeyDown(int Key) {
  if (Key != 13 && Key != 9) return;
  SaveCurrentPresetIfModified();
  if (OnPresetNameChanged) OnPresetNameChanged(this, ComboBox_PresetName->currentText());
  UpdateInputs();
}

void TFrame_QMT_CommandsInputsPreset::MI_DeleteThisPresetClick() {
  if (!FAssigned_CommandsInputsPreset || !OnAllowDeletion) return;
  const QString name = FAssigned_CommandsInputsPreset->PresetName();
  if (!OnAllowDeletion(name)) return;
  if (TQMT_RemoteCommands_Manager* m = Manager()) m->DeleteInputPreset(name);
  FAssigned_CommandsInputsPreset = nullptr;
  FChangedData = false;
  ComboBox_PresetName->setEditText(QStringLiteral("unnamed"));
  if (OnPresetNameChanged) OnPresetNameChanged(this, QStringLiteral("unnamed"));
  UpdateInputs();
}

void TFrame_QMT_CommandsInputsPreset::VirtualStringTree_InputsPresetDblClick(int Row, int Column) {
  QTreeWidgetItem* item = VirtualStringTree_InputsPreset->topLevelItem(Row);
  TQMT_RemoteCommand_Input* in = InputOf(item);
  if (!in) return;
  if (!EditingOn()) {
    if (TQMT_RemoteCommands_Manager* m = Manager()) m->ExecuteCommand(in->OutputCommand(), nullptr, false, true);
    return;
  }
  if (Column <= 0) {
    try {
      ApplyCommand(in, SelectCommand());
    } catch (const std::exception&) {
      return;
    }
    {
      const QSignalBlocker block(VirtualStringTree_InputsPreset);
      item->setText(0, in->OutputCommand());
      item->setText(2, in->OutputCommandName());
    }
    VirtualStringTree_InputsPreset->editItem(item, qMax(Column, 0));
  } else if (Column == 1) {
    if (in->InputString().contains(kUnassigned)) {
      in->SetInputString(QString());
      const QSignalBlocker block(VirtualStringTree_InputsPreset);
      item->setText(1, QString());
    }
    VirtualStringTree_InputsPreset->editItem(item, 1);
  }
}
