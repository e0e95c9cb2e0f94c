/*
 * Shows the input lines of the preset assigned to one adapter device and lets the user edit, run,
 * save, import and switch them. Edits go straight into the preset's input objects, and
 * FChangedData remembers that the preset still has to be written to its file. The tree and the
 * name list are copies: UpdateAll marks them stale, and IdleAction rebuilds them later, so an
 * event handler need not do it in the middle of its work. Rows refer to inputs by plain pointer,
 * and the device is reached through a life token, because neither belongs to this frame.
 */
#include "remote/QMT_LAN_Adapter_InputsPreset_Frame.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// Column 0 of a row carries its input's address under this role; the row does not own the input.
constexpr int kInputRole = Qt::UserRole + 1;
// Marks placeholder texts. A command or input text that contains it counts as empty once the user
// picks a command or opens the recorder.
const QString kUnassigned = QStringLiteral("unassigned");

void LogGlobal(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("Global")); }

// Tells the frame when a cell editor opens, commits and closes, so the device pauses its
// matching exactly while one is open.
class TEditWatch final : public QStyledItemDelegate {
 public:
  // The frame is also the delegate's parent, so the delegate is freed together with it.
  explicit TEditWatch(TFrame_LAN_Adapter_InputsPreset* Frame) : QStyledItemDelegate(Frame), FFrame(Frame) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (editor) {
      // Cleared at opening, so that an edit left with Escape is not reported as committed. The
      // flag is mutable because the delegate's virtual methods are const.
      FCommitted = false;
      FFrame->EditingStarted();
    }
    return editor;
  }
  // The view calls this when an editor's content is accepted and before the editor is destroyed,
  // so destroyEditor can tell an accepted edit from a discarded one. Accepting an unchanged text
  // counts as a commit too.
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
    FCommitted = true;
    QStyledItemDelegate::setModelData(Editor, Model, Index);
  }
  void destroyEditor(QWidget* Editor, const QModelIndex& Index) const override {
    QStyledItemDelegate::destroyEditor(Editor, Index);
    // Closes the pair opened by EditingStarted; without it the device would stay in its editing
    // state after the cell is closed.
    FFrame->EditingEnded(FCommitted);
    FCommitted = false;
  }

 private:
  TFrame_LAN_Adapter_InputsPreset* FFrame;
  mutable bool FCommitted = false;
};

}  // namespace

// Editing starts switched off: the three buttons are disabled and the tree has no edit triggers
// until CheckBox_EditInputsClick turns them on. The signals used for the boxes and the name list,
// clicked and activated, come from the user and not from code that sets a state.
TFrame_LAN_Adapter_InputsPreset::TFrame_LAN_Adapter_InputsPreset(QWidget* AOwner) : QWidget(AOwner) {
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
  BitBtn_Save = new QPushButton(QStringLiteral("Save"), this);
  CheckBox_EditInputs = new QCheckBox(QStringLiteral("Edit"), this);
  CheckBox_EditInputs->setToolTip(
      QStringLiteral("Checked:\r\n - Click on selected line to edit\r\n - Double click on a line to add new command "
                     "from menu\r\nUnchecked\r\n - Double click on a line to execute it\u00B4s command(s)"));
  CheckBox_ChangedData = new QCheckBox(QStringLiteral("modified"), this);
  // Display only; IdleAction copies FChangedData into it.
  CheckBox_ChangedData->setEnabled(false);
  top->addWidget(ComboBox_PresetName, 1);
  for (QWidget* w : {static_cast<QWidget*>(BitBtn_Add), static_cast<QWidget*>(BitBtn_Remove),
                     static_cast<QWidget*>(BitBtn_Save), static_cast<QWidget*>(CheckBox_EditInputs),
                     static_cast<QWidget*>(CheckBox_ChangedData)})
    top->addWidget(w);
  BitBtn_Add->setEnabled(false);
  BitBtn_Remove->setEnabled(false);
  BitBtn_Save->setEnabled(false);

  VirtualStringTree_InputsPreset = new QTreeWidget(this);
  VirtualStringTree_InputsPreset->setObjectName(QStringLiteral("VirtualStringTree_InputsPreset"));
  VirtualStringTree_InputsPreset->setRootIsDecorated(false);
  VirtualStringTree_InputsPreset->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VirtualStringTree_InputsPreset->setSelectionBehavior(QAbstractItemView::SelectRows);
  VirtualStringTree_InputsPreset->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Dragging reorders the shown rows only; the next rebuild shows the preset's order again.
  VirtualStringTree_InputsPreset->setDragDropMode(QAbstractItemView::InternalMove);
  VirtualStringTree_InputsPreset->setItemDelegate(new TEditWatch(this));
  // The column order is a contract with ShowLine and ItemChanged, which address command, input and
  // description as 0, 1 and 2.
  VirtualStringTree_InputsPreset->setHeaderLabels(
      {QStringLiteral("Command"), QStringLiteral("Input"), QStringLiteral("Description")});
  VirtualStringTree_InputsPreset->header()->resizeSection(0, 150);
  VirtualStringTree_InputsPreset->header()->resizeSection(1, 150);
  VirtualStringTree_InputsPreset->header()->resizeSection(2, 218);
  box->addWidget(VirtualStringTree_InputsPreset, 1);

  PopupMenu_Presets = new QMenu(this);
  PopupMenu_Presets->addAction(QStringLiteral("Update presets list"), this,
                               &TFrame_LAN_Adapter_InputsPreset::MI_UpdatePresetsListClick);
  PopupMenu_Presets->addAction(QStringLiteral("Import preset"), this, &TFrame_LAN_Adapter_InputsPreset::MI_ImportPresetClick);
  PopupMenu_Presets->addSeparator();
  PopupMenu_Presets->addAction(QStringLiteral("Delete this preset"), this,
                               &TFrame_LAN_Adapter_InputsPreset::MI_DeleteThisPresetClick);
  ComboBox_PresetName->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ComboBox_PresetName, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu_Presets->popup(ComboBox_PresetName->mapToGlobal(p)); });

  connect(BitBtn_Add, &QPushButton::clicked, this, &TFrame_LAN_Adapter_InputsPreset::BitBtn_AddClick);
  connect(BitBtn_Remove, &QPushButton::clicked, this, &TFrame_LAN_Adapter_InputsPreset::BitBtn_RemoveClick);
  connect(BitBtn_Save, &QPushButton::clicked, this, &TFrame_LAN_Adapter_InputsPreset::BitBtn_SaveClick);
  connect(CheckBox_EditInputs, &QCheckBox::clicked, this, &TFrame_LAN_Adapter_InputsPreset::CheckBox_EditInputsClick);
  connect(ComboBox_PresetName, &QComboBox::activated, this, &TFrame_LAN_Adapter_InputsPreset::ComboBox_PresetNameSelect);
  connect(VirtualStringTree_InputsPreset, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
    VirtualStringTree_InputsPresetDblClick(VirtualStringTree_InputsPreset->indexOfTopLevelItem(item), column);
  });
  // This signal also fires for changes made by code, which is why ShowLine blocks the tree's
  // signals and RebuildInputs sets FFilling.
  connect(VirtualStringTree_InputsPreset, &QTreeWidget::itemChanged, this, &TFrame_LAN_Adapter_InputsPreset::ItemChanged);
  // Enter, Tab and loss of focus reach the inner line edit of an editable combo box, so the filter
  // has to sit there and not on the box.
  if (QLineEdit* edit = ComboBox_PresetName->lineEdit()) edit->installEventFilter(this);
}

// Pending changes are saved first, while the device is still reachable. Then the callback goes,
// since it captures this frame, and the editing state is released in case a cell was open. An
// exception leaving a destructor would end the program, so it is logged here.
TFrame_LAN_Adapter_InputsPreset::~TFrame_LAN_Adapter_InputsPreset() {
  try {
    SaveCurrentPresetIfModified();
    if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice()) {
      d->OnInputPresetNameChanged = nullptr;
      d->SetEditing(false);
    }
  } catch (const std::exception& e) {
    LogGlobal(QStringLiteral("TFrame_LAN_Adapter_InputsPreset.Destroy exception: ") + QString::fromUtf8(e.what()));
  }
}

// The raw pointer may outlive its device, so the other methods ask here and treat null as "no
// device". Reading FAssigned_LAN_AdapterDevice directly would skip that test.
TQMT_LAN_Adapter_Device* TFrame_LAN_Adapter_InputsPreset::Assigned_LAN_AdapterDevice() const {
  return FDeviceLife.expired() ? nullptr : FAssigned_LAN_AdapterDevice;
}

void TFrame_LAN_Adapter_InputsPreset::SetAssigned_LAN_AdapterDevice(TQMT_LAN_Adapter_Device* Value) {
  // The old device must let go of this frame before the pointer is replaced; otherwise it would go
  // on reporting its name changes here. Assigning the same device again is fine, because the
  // callback is set anew below.
  if (TQMT_LAN_Adapter_Device* old = Assigned_LAN_AdapterDevice()) old->OnInputPresetNameChanged = nullptr;
  FAssigned_LAN_AdapterDevice = Value;
  FDeviceLife = Value ? Value->LifeToken() : std::weak_ptr<int>();
  if (Value) Value->OnInputPresetNameChanged = [this](TQMT_LAN_Adapter_Device*) { UpdatePresetsList(); };
  UpdateAll();
}

void TFrame_LAN_Adapter_InputsPreset::UpdateAll() {
  NeedsUpdateInputs = true;
  NeedsUpdateInputPresets = true;
}

TQMT_LAN_Adapter_Manager* TFrame_LAN_Adapter_InputsPreset::Manager() const {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  return d ? d->Assigned_LAN_Adapter_Manager() : nullptr;
}

// The program-wide commands manager stands in when there is no adapter manager; if there is one,
// its own answer counts, even null.
TQMT_RemoteCommands_Manager* TFrame_LAN_Adapter_InputsPreset::Commands() const {
  TQMT_LAN_Adapter_Manager* m = Manager();
  return m ? m->Commands() : RemoteCommandsManager();
}

// Writes the assigned preset under the device's current name, so it has to run before
// SetInputPresetName; afterwards the edits would meet the new name. Without a device the flag
// stays set.
void TFrame_LAN_Adapter_InputsPreset::SaveCurrentPresetIfModified() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!FChangedData || !d) return;
  FChangedData = false;
  if (!d->InputPresetName().isEmpty() && d->Assigned_InputsPreset())
    d->Assigned_InputsPreset()->SaveToFile(d->InputPresetName());
}

// Returns false throughout, so the line edit still handles the events it watches. Enter and Tab
// are passed on as 13 and 9, the codes ComboBox_PresetNameKeyDown accepts.
bool TFrame_LAN_Adapter_InputsPreset::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != ComboBox_PresetName->lineEdit()) return false;
  if (Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    // Both keys are needed: Qt reports the main key as Key_Return and the one on the keypad as
    // Key_Enter.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) ComboBox_PresetNameKeyDown(13);
    else if (key == Qt::Key_Tab) ComboBox_PresetNameKeyDown(9);
  } else if (Event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason) {
    // Opening a popup, such as the name list or the context menu, also takes the focus. That case
    // is excluded above, since a half-typed name would otherwise be applied at that moment.
    ComboBox_PresetNameExit();
  }
  return false;
}

// Works off the two stale marks. RebuildPresetNames may leave its mark set, and then the next idle
// step tries again. Exceptions are logged here instead of reaching the caller's idle loop.
void TFrame_LAN_Adapter_InputsPreset::IdleAction(QObject*, int64_t) {
  try {
    CheckBox_ChangedData->setChecked(FChangedData);
    if (NeedsUpdateInputs) RebuildInputs();
    if (NeedsUpdateInputPresets) RebuildPresetNames();
  } catch (const std::exception& e) {
    LogGlobal(QStringLiteral("TFrame_LAN_Adapter_InputsPreset.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFrame_LAN_Adapter_InputsPreset::ShowLine(QTreeWidgetItem* Item) {
  // Keeps ItemChanged from writing the shown text back into the input. The row is still repainted,
  // because the tree's model is a separate object whose signals are not blocked.
  const QSignalBlocker block(VirtualStringTree_InputsPreset);
  if (ProgramNotRunning.load()) {
    // Nothing while the program starts or shuts down: the lines may be going.
    for (int c = 0; c < 3; ++c) Item->setText(c, QString());
    return;
  }
  TQMT_LAN_Adapter_Input* in = InputOf(Item);
  Item->setText(0, in ? in->OutputCommand() : QStringLiteral("no data"));
  Item->setText(1, in ? in->InputString() : QStringLiteral("no data"));
  Item->setText(2, in ? in->OutputCommandName() : QStringLiteral("no data"));
}

// Replaces all rows with new ones, so item pointers obtained before this call are invalid
// afterwards.
void TFrame_LAN_Adapter_InputsPreset::RebuildInputs() {
  NeedsUpdateInputs = false;
  // Setting data and flags raises itemChanged as well, outside ShowLine's own signal block;
  // FFilling makes ItemChanged ignore it.
  FFilling = true;
  VirtualStringTree_InputsPreset->setUpdatesEnabled(false);
  VirtualStringTree_InputsPreset->clear();
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (d && d->Assigned_InputsPreset()) {
    TQMT_LAN_Adapter_InputsPreset* p = d->Assigned_InputsPreset();
    const bool editable = EditingOn();
    // Newest line on top.
    for (int32_t i = p->InputsCount() - 1; i >= 0; --i) {
      // Row and index run in opposite directions: with three inputs, row 0 shows input 2 and row 2
      // shows input 0. The stored pointer therefore identifies the input, not the row number.
      TQMT_LAN_Adapter_Input* in = p->GetInputs(i);
      auto* item = new QTreeWidgetItem(VirtualStringTree_InputsPreset);
      item->setData(0, kInputRole, QVariant::fromValue<void*>(in));
      ShowLine(item);
      // Without the drop flag a dragged row can land between rows but not become the child of
      // another, so the list stays flat.
      Qt::ItemFlags flags = item->flags() & ~Qt::ItemIsDropEnabled;
      if (editable && in) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
    }
  }
  VirtualStringTree_InputsPreset->setUpdatesEnabled(true);
  FFilling = false;
}

void TFrame_LAN_Adapter_InputsPreset::RebuildPresetNames() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  TQMT_LAN_Adapter_Manager* m = Manager();
  // Returns with the mark still set, so the rebuild is put off and not lost. An open drop-down
  // list must not be emptied while the user is choosing from it.
  if (!d || !d->Assigned_InputsPreset() || !m || ComboBox_PresetName->view()->isVisible()) return;
  NeedsUpdateInputPresets = false;
  const QSignalBlocker block(ComboBox_PresetName);
  ComboBox_PresetName->clear();
  for (int32_t i = 0; i < m->GetInputPresetsCount(); ++i) ComboBox_PresetName->addItem(m->GetInputPreset(i)->PresetName());
  // Adding the first item to an empty box selects it. The selection is removed before the device's
  // name is set as text, which also works for a name that is not in the list.
  ComboBox_PresetName->setCurrentIndex(-1);
  ComboBox_PresetName->setEditText(d->InputPresetName());
}

bool TFrame_LAN_Adapter_InputsPreset::EditingOn() const { return CheckBox_EditInputs->isChecked(); }

// Gives null for a missing row and for one whose input was removed. The pointer is good just as
// long as the preset keeps the input, so code that deletes an input must clear it in the row.
TQMT_LAN_Adapter_Input* TFrame_LAN_Adapter_InputsPreset::InputOf(QTreeWidgetItem* Item) const {
  return Item ? static_cast<TQMT_LAN_Adapter_Input*>(Item->data(0, kInputRole).value<void*>()) : nullptr;
}

void TFrame_LAN_Adapter_InputsPreset::CheckBox_EditInputsClick() {
  const bool on = EditingOn();
  BitBtn_Add->setEnabled(on);
  BitBtn_Remove->setEnabled(on);
  BitBtn_Save->setEnabled(on);
  // A cell opens on a click only if the trigger is on and its item has the editable flag. The flag
  // is given out in RebuildInputs, hence the immediate rebuild below.
  VirtualStringTree_InputsPreset->setEditTriggers(on ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                                     : QAbstractItemView::NoEditTriggers);
  RebuildInputs();
}

// A set CommandSelector replaces the manager's selector completely. Null means that nothing was
// chosen, and the callers then leave the line's command alone.
TQMT_RemoteCommand_CustomCommand* TFrame_LAN_Adapter_InputsPreset::SelectCommand() {
  if (CommandSelector) return CommandSelector();
  TQMT_RemoteCommands_Manager* m = Commands();
  return m ? m->ShowCommandSelector() : nullptr;
}

void TFrame_LAN_Adapter_InputsPreset::BitBtn_AddClick() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!d || !d->Assigned_InputsPreset()) return;
  TQMT_LAN_Adapter_Input* in = d->Assigned_InputsPreset()->AddInput();
  // The count is read after AddInput and so includes the new line: a fifth line is named
  // "unassigned (5)". The number is no key, because deleting a line and adding another can produce
  // the same one again.
  const QString text = kUnassigned + QStringLiteral(" (") + QString::number(d->Assigned_InputsPreset()->InputsCount()) +
                       QLatin1Char(')');
  in->SetOutputCommand(text);
  in->SetInputString(text);
  in->SetOutputCommandName(text);
  UpdateInputs();
  FChangedData = true;
  // With editing off the line is just added, and the next idle step can show it. With editing on
  // the rebuild below happens at once and also clears the stale mark, so that a leftover mark does
  // not remove the row while its editor is open.
  if (!EditingOn()) return;
  // The list is rebuilt now, so the chosen command goes to the new line at its top.
  RebuildInputs();
  QTreeWidgetItem* first = VirtualStringTree_InputsPreset->topLevelItem(0);
  if (!first) return;
  VirtualStringTree_InputsPreset->setCurrentItem(first);
  VirtualStringTree_InputsPreset->scrollToItem(first);
  if (TQMT_RemoteCommand_CustomCommand* c = SelectCommand()) {
    QString out = in->OutputCommand();
    if (out.contains(kUnassigned)) out.clear();
    in->SetOutputCommand(out.isEmpty() ? c->CommandBaseString() : out + QLatin1Char(' ') + c->CommandBaseString());
    in->SetOutputCommandName(c->CommandDescr());
    ShowLine(first);
  }
  // Opens the cell even when no command was chosen, so that the user can type one over the
  // placeholder.
  VirtualStringTree_InputsPreset->editItem(first, 0);
}

// Deletes the selected inputs from the preset but leaves their rows standing until the next
// rebuild.
void TFrame_LAN_Adapter_InputsPreset::BitBtn_RemoveClick() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!d || !d->Assigned_InputsPreset()) return;
  bool any = false;
  for (QTreeWidgetItem* item : VirtualStringTree_InputsPreset->selectedItems()) {
    TQMT_LAN_Adapter_Input* in = InputOf(item);
    if (!in) continue;
    if (d->Assigned_InputsPreset()->DeleteInput(in)) any = true;
    // The row must drop its address now, or a later double click would use a deleted input. This
    // call raises itemChanged, but ItemChanged finds the null pointer and returns.
    item->setData(0, kInputRole, QVariant::fromValue<void*>(nullptr));
  }
  if (!any) return;
  FChangedData = true;
  UpdateInputs();
}

void TFrame_LAN_Adapter_InputsPreset::BitBtn_SaveClick() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!d || !d->Assigned_InputsPreset()) return;
  // Saves under the name shown in the box, whereas SaveCurrentPresetIfModified uses the name the
  // device holds.
  d->Assigned_InputsPreset()->SaveToFile(ComboBox_PresetName->currentText());
  FChangedData = false;
  UpdateInputs();
}

void TFrame_LAN_Adapter_InputsPreset::ChangePresetName(const QString& Name) {
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice()) d->SetInputPresetName(Name);
  UpdateInputs();
}

// Old edits are saved under the old name before the switch. An empty text is ignored, and so is
// one that differs just in case: "Show" does not replace "show".
void TFrame_LAN_Adapter_InputsPreset::ComboBox_PresetNameExit() {
  SaveCurrentPresetIfModified();
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  const QString text = ComboBox_PresetName->currentText();
  if (!d || text.isEmpty() || QString::compare(text, d->InputPresetName(), Qt::CaseInsensitive) == 0) return;
  ChangePresetName(text);
}

void TFrame_LAN_Adapter_InputsPreset::ComboBox_PresetNameSelect() {
  SaveCurrentPresetIfModified();
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  // The activated signal arrives after the box has taken over the choice, so the current index is
  // already the chosen entry.
  const int index = ComboBox_PresetName->currentIndex();
  if (d && index >= 0) {
    const QString name = ComboBox_PresetName->itemText(index);
    if (QString::compare(name, d->InputPresetName(), Qt::CaseInsensitive) != 0) d->SetInputPresetName(name);
  }
  UpdateInputs();
}

// Unlike leaving the box, confirming with a key does not compare names, so Enter on an unchanged
// name assigns it to the device again.
void TFrame_LAN_Adapter_InputsPreset::ComboBox_PresetNameKeyDown(int Key) {
  if ((Key != 13 && Key != 9) || ComboBox_PresetName->currentText().isEmpty()) return;
  SaveCurrentPresetIfModified();
  ChangePresetName(ComboBox_PresetName->currentText());
}

void TFrame_LAN_Adapter_InputsPreset::MI_DeleteThisPresetClick() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  TQMT_LAN_Adapter_Manager* m = Manager();
  if (!d || !m) return;
  // The preset to delete is the one the device holds, not a name typed in the box but not yet
  // applied.
  m->DeleteInputPreset(d->InputPresetName());
  UpdateInputs();
}

// Copies the chosen file into the preset folder, registers a preset under its base name and
// switches the device to it. A cancelled dialog gives an empty name and ends the import.
void TFrame_LAN_Adapter_InputsPreset::MI_ImportPresetClick() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  TQMT_LAN_Adapter_Manager* m = Manager();
  if (!d || !m) return;
  QString chosen;
  if (ChooseImportFile) {
    chosen = ChooseImportFile(d->InputPresetName());
  } else {
    TQMTOpenDialog dialog(this);
    const QString ext = QString::fromLatin1(LANAdapterInputPresetExtension);
    // DefaultExt takes the extension without its first character, the dot, while the filter text
    // needs it whole.
    dialog.DefaultExt = ext.mid(1);
    dialog.Filter = QStringLiteral("ORV-NET Adapter input preset (") + ext + QStringLiteral(")|*") + ext;
    dialog.FileName = d->InputPresetName();
    if (dialog.Execute()) chosen = dialog.FileName;
  }
  if (chosen.isEmpty() || !FileExistsEx(chosen)) return;
  const QFileInfo source(chosen);
  const QDir folder(LANAdapterPresetsFolder);
  // A file chosen inside the preset folder is already known.
  if (QDir::cleanPath(source.absolutePath()) == QDir::cleanPath(folder.absolutePath())) return;
  QDir().mkpath(folder.absolutePath());
  const QString target = folder.absoluteFilePath(source.fileName());
  // A file of the same name already in the folder is kept, not overwritten. A failed copy is
  // logged, and the import goes on with the name.
  if (!QFileInfo::exists(target) && !QFile::copy(source.absoluteFilePath(), target))
    LogEntry(QStringLiteral("Import preset: cannot copy ") + chosen + QStringLiteral(" to ") + target, true, false,
             QString::fromLatin1(LANAdapterLogTag));
  // Cuts at the last dot only, so "hall.left.ext" becomes "hall.left".
  const QString name = source.completeBaseName();
  m->FindOrAddInputPreset(name, d->Assigned_InputsPreset());
  d->SetInputPresetName(name);
  UpdateAll();
}

void TFrame_LAN_Adapter_InputsPreset::EditingStarted() {
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice()) d->SetEditing(true);
}

// The text itself has already reached the input through ItemChanged by now; this step releases the
// device and records that the preset needs saving.
void TFrame_LAN_Adapter_InputsPreset::EditingEnded(bool Committed) {
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice()) d->SetEditing(false);
  if (Committed) FChangedData = true;
}

// Carries a cell edit into the input object. Rows being filled and rows without an input are
// skipped.
void TFrame_LAN_Adapter_InputsPreset::ItemChanged(QTreeWidgetItem* Item, int Column) {
  if (FFilling) return;
  TQMT_LAN_Adapter_Input* in = InputOf(Item);
  if (!in) return;
  const QString text = Item->text(Column);
  if (Column == 0) in->SetOutputCommand(text);
  else if (Column == 1) in->SetInputString(text);
  else if (Column == 2) in->SetOutputCommandName(text);
}

// With editing off a double click runs the line's command; with editing on it helps to fill the
// cell and then opens it. An unknown row such as -1 yields no item, hence no input, and ends here.
void TFrame_LAN_Adapter_InputsPreset::VirtualStringTree_InputsPresetDblClick(int Row, int Column) {
  QTreeWidgetItem* item = VirtualStringTree_InputsPreset->topLevelItem(Row);
  TQMT_LAN_Adapter_Input* in = InputOf(item);
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!in || !d) return;
  if (!EditingOn()) {
    if (TQMT_RemoteCommands_Manager* m = Commands()) m->ExecuteCommand(in->OutputCommand(), nullptr, false, true);
    return;
  }
  if (Column <= 0) {
    if (TQMT_RemoteCommand_CustomCommand* c = SelectCommand()) {
      QString out = in->OutputCommand();
      if (out.contains(kUnassigned)) out.clear();
      if (out.isEmpty()) {
        in->SetOutputCommand(c->CommandBaseString());
        in->SetOutputCommandName(c->CommandDescr());
      } else {
        // Commands are chained with a blank: "A" and a chosen "B" give "A B". The description
        // stays with the first command unless it is empty.
        in->SetOutputCommand(out + QLatin1Char(' ') + c->CommandBaseString());
        if (in->OutputCommandName().isEmpty()) in->SetOutputCommandName(c->CommandDescr());
      }
      ShowLine(item);
    }
    VirtualStringTree_InputsPreset->editItem(item, qMax(Column, 0));
  } else if (Column == 1) {
    // Removes the placeholder first, so that the recorder does not open with it as the text to
    // keep.
    if (in->InputString().contains(kUnassigned)) in->SetInputString(QString());
    if (InputsRecorder)
      InputsRecorder(d, in);
    else if (TQMT_LAN_Adapter_Manager* m = Manager())
      m->ExecuteInputsRecorderEditor(d, in);
    // Refreshes the row before the cell opens, because the cell editor starts from the row's text
    // and would otherwise offer the one from before the recording.
    ShowLine(item);
    VirtualStringTree_InputsPreset->editItem(item, 1);
  } else {
    VirtualStringTree_InputsPreset->editItem(item, Column);
  }
}
