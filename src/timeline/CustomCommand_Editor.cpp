/*
 * Opens and runs the dialog that edits a timeline command, together with the selected commands
 * where a box is ticked. A table of rows maps command classes to editors. OpenCommandEditor picks
 * the editor, whose Execute shows its form and loads the command through SelectCommandToEdit and
 * LoadFromCommand. Edits go into the form's fields first, then TransferToCommands writes them to
 * the commands through SaveToCommand and records an undo step. Execute_Finished ends the dialog
 * with a last transfer or an undo back to its opening, and CloseEditor hides the form for reuse.
 * One editor can be open at a time, tracked by a global counter and the active form.
 */
#include "timeline/CustomCommand_Editor.h"
#include "core/Global_StartupManager_State.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/Undo_Manager.h"
#include "ui/QMT_Components.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

THookSlot<ICommandEditorHook> gHook{"CommandEditorHook"};

// Each editor remembers in FCounted whether it is included here, so closing it twice lowers the
// count once.
int32_t gOpenEditors = 0;
// Set by Execute and cleared by CloseEditor and by the destructors of form and editor, so it does
// not outlive the form.
TForm_CustomCommandEditor* gActiveEditorForm = nullptr;

const QString TagGlobal = QStringLiteral("Global");
const QString HintAllSelected = QStringLiteral("Change this parameter for all selected commands");

QString TimeText(int64_t Position) { return TransportHook().PositionToTimeStr(Position, false); }

// Names have to start with "CheckBox_Selected_": SelectCommandToEdit finds the boxes by that
// prefix to untick them.
QCheckBox* NewSelectedBox(QWidget* Parent, const char* Name) {
  auto* b = new QCheckBox(Parent);
  b->setObjectName(QString::fromLatin1(Name));
  b->setToolTip(HintAllSelected);
  return b;
}

QPushButton* NewButton(QWidget* Parent, const char* Name, const QString& Caption,
                       const QString& Hint = QString()) {
  auto* b = new QPushButton(Caption, Parent);
  b->setObjectName(QString::fromLatin1(Name));
  if (!Hint.isEmpty()) b->setToolTip(Hint);
  return b;
}

}  // namespace

void SetCommandEditorHook(ICommandEditorHook* Hook) { gHook.Set(Hook); }
ICommandEditorHook& CommandEditorHook() { return gHook.Get(); }

// Text without a colon is a number of milliseconds: "250 ms" gives 250 and "12.7" gives 12. Text
// with a colon is parsed as a time. Value stays untouched when the result is false.
bool TextToMilliseconds(const QString& Text, int64_t& Value) {
  QString t = Text.trimmed();
  if (t.isEmpty()) return false;
  if (!t.contains(QLatin1Char(':'))) {
    const int32_t ms = t.indexOf(QStringLiteral("ms"), 0, Qt::CaseInsensitive);
    if (ms >= 0) t.truncate(ms);
    t = t.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Casting a double that does not fit into int64_t is undefined, so the range is checked first.
    // The negated form also rejects NaN, for which both comparisons are false.
    if (!ok || !(v >= -9.2e15 && v <= 9.2e15)) return false;
    Value = static_cast<int64_t>(v);
    return true;
  }
  int64_t v = 0;
  // A rate of 1000 units per second makes the result milliseconds.
  if (!StrToUnitsAtRate(v, 1000, t, false)) return false;
  Value = v;
  return true;
}

namespace {
// Order matters: the lookup takes the first row the class inherits from, so a derived class has to
// stand before its ancestors.
std::vector<TCommandEditorRow> gEditorRows;
QStringList gWaitingLogged;

bool ClassInheritsFromName(TCustomCommandClass AClass, const QString& Name) {
  return AClass != nullptr && AClass->InheritsFromName(Name);
}
}  // namespace

// A null Editor removes the row, and a known class keeps its place and gets the new values. A new
// class goes in front of the first row that names one of its ancestors.
void SetCommandEditorForClass(TCustomCommandClass AClass, TCustomCommandEditor* Editor, bool Waiting) {
  if (AClass == nullptr) return;
  const QString name = AClass->ClassName();
  auto it = std::find_if(gEditorRows.begin(), gEditorRows.end(),
                         [&](const TCommandEditorRow& r) { return r.ClassName == name; });
  if (Editor == nullptr) {
    if (it != gEditorRows.end()) gEditorRows.erase(it);
    return;
  }
  if (it != gEditorRows.end()) {
    it->Editor = Editor;
    it->Waiting = Waiting;
    return;
  }
  // With a row for a base class present, a derived class lands before it. A base class added after
  // its derived class finds no ancestor row and goes to the end, which also keeps the order.
  auto pos = std::find_if(gEditorRows.begin(), gEditorRows.end(),
                          [&](const TCommandEditorRow& r) { return ClassInheritsFromName(AClass, r.ClassName); });
  gEditorRows.insert(pos, TCommandEditorRow{name, Editor, Waiting});
}

void SetCommandEditorForClass(const QString& ClassName, TCustomCommandEditor* Editor, bool Waiting) {
  // A registered class knows its ancestors; a name the registry does not hold goes to the end.
  for (TCustomCommandClass c : RegisteredCommandClasses())
    if (c->ClassName() == ClassName) return SetCommandEditorForClass(c, Editor, Waiting);
  // Without a class reference there is no ancestry to sort by, so an existing row is dropped and a
  // new one appended, even if that moves it.
  auto it = std::find_if(gEditorRows.begin(), gEditorRows.end(),
                         [&](const TCommandEditorRow& r) { return r.ClassName == ClassName; });
  if (it != gEditorRows.end()) gEditorRows.erase(it);
  if (Editor != nullptr) gEditorRows.push_back(TCommandEditorRow{ClassName, Editor, Waiting});
}

// The result tells whether the ID belongs to a registered class, not whether a row changed. A null
// Editor removes the row here as well.
bool SetCommandEditorForClassID(int32_t ClassID, TCustomCommandEditor* Editor) {
  TCustomCommandClass c = ClassFromCommandClassID(ClassID, nullptr);
  if (c == nullptr) return false;
  SetCommandEditorForClass(c->ClassName(), Editor);
  return true;
}

void ClearCommandEditorRows() {
  gEditorRows.clear();
  // Forgetting the logged names lets the waiting message appear again for a newly built table.
  gWaitingLogged.clear();
}

const std::vector<TCommandEditorRow>& CommandEditorRows() { return gEditorRows; }

TCustomCommandEditor* CommandEditorFor(TCustomCommand* ACommand) {
  return ACommand != nullptr ? CommandEditorForClass(ACommand->ClassType()) : nullptr;
}

TCustomCommandEditor* CommandEditorForClass(TCustomCommandClass cls) {
  for (const TCommandEditorRow& r : gEditorRows) {
    if (!ClassInheritsFromName(cls, r.ClassName)) continue;
    // A waiting row still returns its editor. The message is logged once per row name, not at each
    // opening.
    if (r.Waiting && !gWaitingLogged.contains(r.ClassName)) {
      gWaitingLogged << r.ClassName;
      LogEntry(QStringLiteral("No editor of its own yet for ") + r.ClassName +
                   QStringLiteral(": the base editor opens"),
               true, false, TagGlobal);
    }
    return r.Editor;
  }
  return nullptr;
}

// A standard exception from the lookup or from the editor's start ends here as a log entry and
// false, so it does not reach the caller.
bool OpenCommandEditor(TCustomCommand* ACommand) {
  try {
    TCustomCommandEditor* editor = CommandEditorFor(ACommand);
    return editor != nullptr && editor->Execute(ACommand);
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("EditActualCommand exception: ") + QString::fromUtf8(e.what()), true, false, TagGlobal);
  }
  return false;
}

bool CustomCommandEditor_IsExecuting() { return gOpenEditors > 0; }

TForm_CustomCommandEditor* CustomCommandEditor_ActiveForm() { return gActiveEditorForm; }

// Goes straight to CloseEditor, past Execute_Finished: pending edits are not transferred, and
// changes already transferred are not undone.
bool CustomCommandEditor_CloseActive() {
  TForm_CustomCommandEditor* form = gActiveEditorForm;
  if (form == nullptr || form->FEditor == nullptr) return false;
  form->FEditor->CloseEditor();
  return true;
}

// ---- the form -------------------------------------------------------------------------------

TForm_CustomCommandEditor::TForm_CustomCommandEditor(QWidget* AOwner) : TFormORVDialog(AOwner) {
  setObjectName(QStringLiteral("Form_CustomCommandEditor"));
  auto* main = new QVBoxLayout(this);

  Panel_StartZeitDauerZeitFormat = new QWidget(this);
  Panel_StartZeitDauerZeitFormat->setObjectName(QStringLiteral("Panel_StartZeitDauerZeitFormat"));
  auto* times = new QHBoxLayout(Panel_StartZeitDauerZeitFormat);
  GroupBox_StartZeit = new QGroupBox(QStringLiteral("Position"), Panel_StartZeitDauerZeitFormat);
  GroupBox_StartZeit->setObjectName(QStringLiteral("GroupBox_StartZeit"));
  auto* startLayout = new QHBoxLayout(GroupBox_StartZeit);
  Edit_StartZeit = new QLineEdit(GroupBox_StartZeit);
  Edit_StartZeit->setObjectName(QStringLiteral("Edit_StartZeit"));
  CheckBox_Selected_StartZeit = NewSelectedBox(GroupBox_StartZeit, "CheckBox_Selected_StartZeit");
  startLayout->addWidget(Edit_StartZeit);
  startLayout->addWidget(CheckBox_Selected_StartZeit);
  scGroupBox_Duration = new QGroupBox(QStringLiteral("Duration -> Endpos"), Panel_StartZeitDauerZeitFormat);
  scGroupBox_Duration->setObjectName(QStringLiteral("scGroupBox_Duration"));
  auto* durLayout = new QHBoxLayout(scGroupBox_Duration);
  Edit_Dauer = new QLineEdit(scGroupBox_Duration);
  Edit_Dauer->setObjectName(QStringLiteral("Edit_Dauer"));
  MouseUpDownEdit_Endposition = new TMouseUpDownEdit(scGroupBox_Duration);
  MouseUpDownEdit_Endposition->setObjectName(QStringLiteral("MouseUpDownEdit_Endposition"));
  CheckBox_Selected_Duration = NewSelectedBox(scGroupBox_Duration, "CheckBox_Selected_Duration");
  durLayout->addWidget(Edit_Dauer);
  durLayout->addWidget(MouseUpDownEdit_Endposition);
  durLayout->addWidget(CheckBox_Selected_Duration);
  times->addWidget(GroupBox_StartZeit);
  times->addWidget(scGroupBox_Duration);
  main->addWidget(Panel_StartZeitDauerZeitFormat);

  ScrollBox_Content = new QScrollArea(this);
  ScrollBox_Content->setObjectName(QStringLiteral("ScrollBox_Content"));
  ScrollBox_Content->setWidgetResizable(true);
  // Created without a parent; setWidget below hands it to the scroll area, which then owns it. The
  // tab sheet gets its owner through addTab in the same way.
  Panel_Content = new QWidget();
  Panel_Content->setObjectName(QStringLiteral("Panel_Content"));
  auto* content = new QVBoxLayout(Panel_Content);
  PageControl_Editor = new QTabWidget(Panel_Content);
  PageControl_Editor->setObjectName(QStringLiteral("PageControl_Editor"));
  TabSheet_Basics = new QWidget();
  TabSheet_Basics->setObjectName(QStringLiteral("TabSheet_Basics"));
  auto* basics = new QVBoxLayout(TabSheet_Basics);
  GroupBox_Comment = new QGroupBox(QStringLiteral("Comment"), TabSheet_Basics);
  GroupBox_Comment->setObjectName(QStringLiteral("GroupBox_Comment"));
  auto* commentLayout = new QHBoxLayout(GroupBox_Comment);
  CheckBox_Selected_Comment = NewSelectedBox(GroupBox_Comment, "CheckBox_Selected_Comment");
  Edit_Comment = new QPlainTextEdit(GroupBox_Comment);
  Edit_Comment->setObjectName(QStringLiteral("Edit_Comment"));
  commentLayout->addWidget(CheckBox_Selected_Comment);
  commentLayout->addWidget(Edit_Comment);
  GroupBox_Infos = new QGroupBox(QStringLiteral("Internals"), TabSheet_Basics);
  GroupBox_Infos->setObjectName(QStringLiteral("GroupBox_Infos"));
  auto* infoLayout = new QHBoxLayout(GroupBox_Infos);
  CheckBox_Selected_Object = NewSelectedBox(GroupBox_Infos, "CheckBox_Selected_Object");
  Edit_CommandInfos = new QLineEdit(GroupBox_Infos);
  Edit_CommandInfos->setObjectName(QStringLiteral("Edit_CommandInfos"));
  Edit_CommandInfos->setReadOnly(true);
  infoLayout->addWidget(CheckBox_Selected_Object);
  infoLayout->addWidget(Edit_CommandInfos);
  basics->addWidget(GroupBox_Comment);
  basics->addWidget(GroupBox_Infos);
  PageControl_Editor->addTab(TabSheet_Basics, QStringLiteral("Comment"));
  content->addWidget(PageControl_Editor);
  ScrollBox_Content->setWidget(Panel_Content);
  main->addWidget(ScrollBox_Content, 1);

  Panel_BottomButtons = new QWidget(this);
  Panel_BottomButtons->setObjectName(QStringLiteral("Panel_BottomButtons"));
  auto* bottom = new QHBoxLayout(Panel_BottomButtons);
  TrackBar_Transparency = new QSlider(Qt::Horizontal, Panel_BottomButtons);
  TrackBar_Transparency->setObjectName(QStringLiteral("TrackBar_Transparency"));
  TrackBar_Transparency->setToolTip(QStringLiteral("Adjust transparency of dialog"));
  // The slider value is a percentage of window opacity. The lower limit of 20 keeps the dialog
  // visible enough to find the slider again.
  TrackBar_Transparency->setRange(20, 100);
  TrackBar_Transparency->setValue(100);
  CheckBox_AutoUpdate = new QCheckBox(Panel_BottomButtons);
  CheckBox_AutoUpdate->setObjectName(QStringLiteral("CheckBox_AutoUpdate"));
  CheckBox_AutoUpdate->setToolTip(
      QStringLiteral("Permanently transfer all changes to the edited command(s)"));
  Panel_OK_CANCEL = new QWidget(Panel_BottomButtons);
  Panel_OK_CANCEL->setObjectName(QStringLiteral("Panel_OK_CANCEL"));
  auto* okCancel = new QHBoxLayout(Panel_OK_CANCEL);
  scButton_Goto_Prev = NewButton(Panel_OK_CANCEL, "scButton_Goto_Prev", QStringLiteral("<"),
                                 QStringLiteral("Select and edit previous command"));
  scButton_Goto_Next = NewButton(Panel_OK_CANCEL, "scButton_Goto_Next", QStringLiteral(">"),
                                 QStringLiteral("Select and edit next command"));
  scButton_Edit_Undo = NewButton(Panel_OK_CANCEL, "scButton_Edit_Undo", QStringLiteral("Undo"));
  scButton_Edit_Redo = NewButton(Panel_OK_CANCEL, "scButton_Edit_Redo", QStringLiteral("Redo"));
  scButton_OK = NewButton(Panel_OK_CANCEL, "scButton_OK", QStringLiteral("OK"));
  scButton_Cancel = NewButton(Panel_OK_CANCEL, "scButton_Cancel", QStringLiteral("Cancel"));
  for (QPushButton* b : {scButton_Goto_Prev, scButton_Goto_Next, scButton_Edit_Undo, scButton_Edit_Redo,
                         scButton_OK, scButton_Cancel})
    okCancel->addWidget(b);
  bottom->addWidget(TrackBar_Transparency);
  bottom->addWidget(CheckBox_AutoUpdate);
  bottom->addStretch(1);
  bottom->addWidget(Panel_OK_CANCEL);
  main->addWidget(Panel_BottomButtons);

  // textEdited fires for typing but not for setText, so filling these fields from the command does
  // not start a transfer.
  QObject::connect(Edit_StartZeit, &QLineEdit::textEdited, this, [this] { StartZeitEdited(); });
  QObject::connect(Edit_Dauer, &QLineEdit::textEdited, this, [this] { DauerEdited(); });
  QObject::connect(MouseUpDownEdit_Endposition, &QLineEdit::textEdited, this,
                   [this] { EndpositionEdited(); });
  // textChanged also fires when the program sets the text. CommentEdited therefore checks
  // FFilling, and LoadFromCommand blocks the signal.
  QObject::connect(Edit_Comment, &QPlainTextEdit::textChanged, this, [this] { CommentEdited(); });
  QObject::connect(TrackBar_Transparency, &QSlider::valueChanged, this,
                   [this](int v) { setWindowOpacity(double(v) / 100.0); });
  QObject::connect(PageControl_Editor, &QTabWidget::currentChanged, this, [this] { Check_ContentSize(); });
  QObject::connect(scButton_OK, &QPushButton::clicked, this, [this] {
    if (FEditor == nullptr) return;
    // Has to be set before finishing, since Execute_Finished decides by it between the last
    // transfer and the undo.
    FEditor->EditorForm_ExitOK = true;
    FEditor->Execute_Finished();
  });
  // EditorForm_ExitOK is still false from Execute, so this path takes the changes back.
  QObject::connect(scButton_Cancel, &QPushButton::clicked, this, [this] {
    if (FEditor != nullptr) FEditor->Execute_Finished();
  });
  QObject::connect(scButton_Goto_Prev, &QPushButton::clicked, this, [this] {
    if (FEditor == nullptr) return;
    // The number counts within the channel when the command has one, otherwise within the list.
    // SelectCommandToEdit limits it to the existing range, so stepping past an end stays on the
    // end command.
    FEditor->SelectCommandToEdit((Command_Channel >= 0 ? Command_ChannelbasedNumber : Command_Number) - 1,
                                 -1);
  });
  QObject::connect(scButton_Goto_Next, &QPushButton::clicked, this, [this] {
    if (FEditor == nullptr) return;
    FEditor->SelectCommandToEdit((Command_Channel >= 0 ? Command_ChannelbasedNumber : Command_Number) + 1,
                                 -1);
  });
  auto undoRedo = [this](bool Redo) {
    if (FEditor == nullptr || FCommand == nullptr) return;
    TUndo_Manager* undo = CommandEditorHook().UndoManager(FCommand->ParentCommandListManager());
    if (undo == nullptr) return;
    // The order matters: the open tab is remembered, transfers are held off while the project
    // changes so that old field values are not written over the restored state, and then the
    // display is refreshed.
    SavePages();
    FDisableUpdateToProject = true;
    if (Redo)
      undo->Redo(1);
    else
      undo->Undo(1);
    FDisableUpdateToProject = false;
    RestorePages();
    Alles_Anzeigen(this);
    // The next edit then starts an undo step of its own instead of joining the one before the undo
    // or redo.
    UndoRedo_DoneAction();
  };
  QObject::connect(scButton_Edit_Undo, &QPushButton::clicked, this, [undoRedo] { undoRedo(false); });
  QObject::connect(scButton_Edit_Redo, &QPushButton::clicked, this, [undoRedo] { undoRedo(true); });
}

TForm_CustomCommandEditor::~TForm_CustomCommandEditor() {
  // A form destroyed before its editor clears both references to itself, so the editor's
  // destructor does not delete it a second time.
  if (gActiveEditorForm == this) gActiveEditorForm = nullptr;
  if (FEditor != nullptr && FEditor->EditorForm == this) FEditor->EditorForm = nullptr;
}

QString TForm_CustomCommandEditor::PositionToTimeStr(int64_t Position) const {
  // Positions count in 100 ns, so 10000 units make one millisecond: 20000000 shows as 2 seconds.
  // Anything below a millisecond is cut off.
  return MSecToTimeStr(Position / 10000, 0);
}

bool TForm_CustomCommandEditor::TimeStrToPosition(const QString& Text, int64_t& Position) const {
  int64_t ms = 0;
  if (!TextToMilliseconds(Text, ms)) return false;
  // Limiting happens in milliseconds, before the multiplication, so a huge entry cannot overflow.
  // Negative times become 0.
  Position = std::clamp<int64_t>(ms, 0, CommandPositionMAX / 10000) * 10000;
  return true;
}

// Unreadable text gives 0, because TextToMilliseconds leaves the value as it was. Use
// TimeStrToPosition where failure has to be told from zero.
int64_t TForm_CustomCommandEditor::TimeStrToMS(const QString& Text) const {
  int64_t ms = 0;
  TextToMilliseconds(Text, ms);
  return ms;
}

// Refreshes the controls from the command itself rather than from the form's fields, so after a
// transfer the operator sees what the command really took over.
void TForm_CustomCommandEditor::Alles_Anzeigen(QObject* /*Sender*/) {
  if (FFilling) return;
  // Marks the coming changes as the program's own: the edit handlers return at once while it is
  // set, and a nested call does nothing.
  FFilling = true;
  FNeeds_Alles_Anzeigen = false;
  TCustomCommand* c = FCommand;
  scButton_Goto_Prev->setEnabled(c != nullptr && !c->IsFirstCommandOfAddressAndChannel());
  scButton_Goto_Next->setEnabled(c != nullptr && !c->IsLastCommandOfAddressAndChannel());
  // Text being typed is left alone while the box has the focus. Comparing first avoids
  // setPlainText on equal text, which would reset the caret and the edit history.
  if (c != nullptr && !Edit_Comment->hasFocus() && Edit_Comment->toPlainText() != c->Comment())
    Edit_Comment->setPlainText(c->Comment());
  TabSheet_Basics->setToolTip(QStringLiteral("Comment: \n") + Comment);
  if (c != nullptr) {
    Edit_StartZeit->setText(PositionToTimeStr(c->StartZeit()));
    Edit_Dauer->setText(PositionToTimeStr(c->Dauer()));
    // The end is derived from start and duration. EndpositionEdited turns it back into a duration.
    MouseUpDownEdit_Endposition->setText(PositionToTimeStr(c->StartZeit() + c->Dauer()));
  }
  FFilling = false;
}

void TForm_CustomCommandEditor::SavePages() {
  // Kept in the editor, not in the form, so that it is still known when the form is opened again.
  if (FEditor != nullptr) FEditor->mPageControlPageIndex = PageControl_Editor->currentIndex();
}

void TForm_CustomCommandEditor::RestorePages() {
  if (FEditor == nullptr) return;
  const int32_t i = FEditor->mPageControlPageIndex;
  // The remembered index may not fit the tabs that exist now, so it is checked before use.
  if (i >= 0 && i < PageControl_Editor->count()) PageControl_Editor->setCurrentIndex(i);
}

void TForm_CustomCommandEditor::UndoRedo_DoneAction() {
  if (FEditor != nullptr) FEditor->FirstUpdate = true;
}

void TForm_CustomCommandEditor::UpdateToProject() {
  if (!FDisableUpdateToProject && FEditor != nullptr) FEditor->TransferToCommands();
}

// Periodic work of the dialog: delayed layout, undo buttons, delayed refresh and automatic
// transfer. The last two are limited by the distance of IdleTime to their previous run.
void TForm_CustomCommandEditor::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORVDialog::IdleAction(Sender, IdleTime);
  // Runs before the visibility test, so a requested size check is done even while the form is
  // hidden.
  if (FNeedsCheck_ContentSize) {
    FNeedsCheck_ContentSize = false;
    Panel_Content->adjustSize();
  }
  if (!isVisible()) return;
  if (FCommand != nullptr) {
    if (TUndo_Manager* undo = CommandEditorHook().UndoManager(FCommand->ParentCommandListManager())) {
      // The tag changes with the undo history, so the buttons are updated after a change and not
      // on each idle call.
      if (undo->ChangedTag() != FLastUndoChangedTag) {
        FLastUndoChangedTag = undo->ChangedTag();
        scButton_Edit_Undo->setEnabled(undo->CanUndo(true));
        scButton_Edit_Redo->setEnabled(undo->CanRedo(true));
      }
    }
  }
  // A refresh at 1000 makes the next one possible from 1500 on. Requests in between stay pending
  // in the flag and are merged into one.
  if (FNeeds_Alles_Anzeigen && IdleTime - FLastAlles_Anzeigen >= 500) {
    FLastAlles_Anzeigen = IdleTime;
    Alles_Anzeigen(this);
  }
  // Each control's edits form their own undo step.
  QWidget* active = QApplication::focusWidget();
  // The pointer is compared and not followed, so it does not matter if the control that had the
  // focus no longer exists.
  if (active != FLastActiveControl) {
    FLastActiveControl = active;
    if (FEditor != nullptr) FEditor->FirstUpdate = true;
  }
  if (IdleTime - FLastAutoUpdate >= 200) {
    FLastAutoUpdate = IdleTime;
    // The form has to be the active one, so a form that is no longer being edited does not write
    // to the project.
    if (CheckBox_AutoUpdate->isChecked() && gActiveEditorForm == this) UpdateToProject();
  }
}

void TForm_CustomCommandEditor::FormClose(QObject* Sender, TCloseAction& Action) {
  // Finishing hides the form and may lead back here. The flag keeps that inner call from finishing
  // again.
  if (!FFormClose_Rekursion) {
    FFormClose_Rekursion = true;
    // Closing the window without a button counts as cancel, since EditorForm_ExitOK is still
    // false.
    if (FEditor != nullptr && !FEditor->FExecute_Finished) FEditor->Execute_Finished();
    FFormClose_Rekursion = false;
  }
  TFormORVDialog::FormClose(Sender, Action);
}

void TForm_CustomCommandEditor::StartZeitEdited() {
  if (FFilling) return;
  int64_t p = 0;
  // Half-typed text that cannot be read keeps the previous value and transfers nothing.
  if (!TimeStrToPosition(Edit_StartZeit->text(), p)) return;
  // The field has to be set before the transfer, because SaveToCommand compares it with the
  // command.
  StartZeit = p;
  if (FEditor != nullptr) FEditor->UpdateToCommands();
  Force_Alles_Anzeigen();
}

void TForm_CustomCommandEditor::DauerEdited() {
  if (FFilling) return;
  int64_t p = 0;
  if (!TimeStrToPosition(Edit_Dauer->text(), p)) return;
  Dauer = p;
  if (FEditor != nullptr) FEditor->UpdateToCommands();
  Force_Alles_Anzeigen();
}

void TForm_CustomCommandEditor::EndpositionEdited() {
  if (FFilling || FCommand == nullptr) return;
  int64_t end = 0;
  if (!TimeStrToPosition(MouseUpDownEdit_Endposition->text(), end)) return;
  // Measured from the command's own start: with a start of 10 s, an end of 12 s gives a duration
  // of 2 s and an end of 8 s gives 0.
  Dauer = std::max<int64_t>(end - FCommand->StartZeit(), 0);
  if (FEditor != nullptr) FEditor->UpdateToCommands();
  Force_Alles_Anzeigen();
}

void TForm_CustomCommandEditor::CommentEdited() {
  if (FFilling) return;
  // Transferred by the next pass.
  Comment = Edit_Comment->toPlainText();
}

// Raises or lowers the time by one unit of the digit at the caret, or of the next digit to the
// right when the caret stands on a separator.
void TForm_CustomCommandEditor::GetPositionFromEdit(QLineEdit* Edit, bool Up) {
  if (Edit == nullptr) return;
  const int32_t caret = Edit->cursorPosition();
  const QString text = Edit->text();
  int64_t pos = 0;
  // Empty text fails here, so the text below has at least one character and the limits of the
  // clamp are in order.
  if (!TimeStrToPosition(text, pos)) return;
  // The weight of the digit at the caret: count digits to its right, ms first.
  int32_t i = std::clamp(caret, 0, static_cast<int32_t>(text.size()) - 1);
  while (i < text.size() && !text.at(i).isDigit()) ++i;
  if (i >= text.size()) return;
  int64_t step = 1;  // ms
  const int32_t dot = text.lastIndexOf(QLatin1Char('.'));
  const int32_t end = dot >= 0 ? dot : static_cast<int32_t>(text.size());
  int32_t k = i + 1;
  // Digits to the right within the same field give the power of ten.
  while (k < text.size() && text.at(k).isDigit()) {
    step *= 10;
    ++k;
  }
  // In "00:01:23.450" the caret at index 4 has one colon between it and the dot, so the step is
  // one minute. Index 6 has no colon but one more digit in its field, so the step is 10 seconds.
  if (dot < 0 || i < dot) {
    const int32_t fields = static_cast<int32_t>(text.mid(i, end - i).count(QLatin1Char(':')));
    // Second, minute and hour in milliseconds, chosen by the number of colons to the right. More
    // than two colons still count as hours.
    static const int64_t Unit[3] = {1000, 60000, 3600000};
    step = Unit[std::min(fields, 2)] * step;
  } else {
    // Milliseconds: "1" in the first of three decimals is 100 ms.
    const int32_t decimals = static_cast<int32_t>(text.size()) - dot - 1;
    // Shorter fractions are scaled up to milliseconds: the 5 in "1.5" starts with step 1 and is
    // multiplied twice, giving 100 ms.
    for (int32_t d = decimals; d < 3; ++d) step *= 10;
  }
  // The step is converted from milliseconds to 100 ns, and the result stops at 0.
  pos = std::max<int64_t>(pos + (Up ? step : -step) * 10000, 0);
  Edit->setText(PositionToTimeStr(pos));
  // setText moves the caret to the end. Putting it back lets repeated steps act on the same digit.
  Edit->setCursorPosition(caret);
  Force_Alles_Anzeigen();
}

bool TForm_CustomCommandEditor::DragDropEvent_Files(QObject* Sender, const QStringList& Source) {
  return FEditor != nullptr && FEditor->FileDragDropHandler(true, Sender, Source);
}

bool TForm_CustomCommandEditor::DragOverEvent_Files(QObject* Sender, const QStringList& Source) {
  return FEditor != nullptr && FEditor->FileDragDropHandler(false, Sender, Source);
}

// Accepts line edits and combo boxes. Any other sender leaves the name empty, and a name that is
// not an existing file is ignored.
void TForm_CustomCommandEditor::ShowFileNameInExplorer(QObject* Sender) {
  QString name;
  if (auto* edit = qobject_cast<QLineEdit*>(Sender))
    name = edit->text();
  else if (auto* combo = qobject_cast<QComboBox*>(Sender))
    name = combo->currentText();
  name = name.trimmed();
  if (!name.isEmpty() && QFileInfo(name).isFile()) CommandEditorHook().ShowFileInExplorer(name);
}

void TForm_CustomCommandEditor::UpdateDragDropRegistrationForAllComponents() {
  // The search covers all levels below the form, so it has to run after the form is completely
  // built. Execute calls it right after creating the form.
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    // A combo box's own line edit is served through the combo box.
    if (qobject_cast<QComboBox*>(e->parentWidget()) != nullptr) continue;
    e->setAcceptDrops(true);
    e->installEventFilter(this);
  }
  for (QComboBox* c : findChildren<QComboBox*>()) c->installEventFilter(this);
}

namespace {
// Keeps the URLs that point to local files. A drag with none gives an empty list, which the base
// FileDragDropHandler refuses.
QStringList LocalFiles(const QMimeData* Data) {
  QStringList files;
  if (Data == nullptr) return files;
  for (const QUrl& u : Data->urls())
    if (u.isLocalFile()) files << u.toLocalFile();
  return files;
}
}  // namespace

bool TForm_CustomCommandEditor::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto* e = static_cast<QDragMoveEvent*>(Event);
      if (DragOverEvent_Files(Watched, LocalFiles(e->mimeData()))) {
        e->acceptProposedAction();
        // Returning true keeps the event from the control, which would otherwise handle the drag
        // itself, for example by inserting the URL as text.
        return true;
      }
      break;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(Event);
      if (DragDropEvent_Files(Watched, LocalFiles(e->mimeData()))) {
        e->acceptProposedAction();
        return true;
      }
      break;
    }
    case QEvent::MouseButtonDblClick:
      // Not consumed: the double click goes on to the control, so its usual word selection still
      // works.
      ShowFileNameInExplorer(Watched);
      break;
    default:
      break;
  }
  return TFormORVDialog::eventFilter(Watched, Event);
}

// ---- the editor -----------------------------------------------------------------------------

TCustomCommandEditor::TCustomCommandEditor() = default;

TCustomCommandEditor::~TCustomCommandEditor() {
  if (EditorForm != nullptr) {
    if (FCounted) {
      FCounted = false;
      --gOpenEditors;
    }
    if (gActiveEditorForm == EditorForm) gActiveEditorForm = nullptr;
    // Cut before the delete, so the form's destructor does not reach back into an editor that is
    // being destroyed.
    EditorForm->FEditor = nullptr;
    delete EditorForm;
    EditorForm = nullptr;
  }
}

TForm_CustomCommandEditor* TCustomCommandEditor::EditorFormClass(QWidget* AOwner) {
  // Called by Execute while the editor has no form. The form is then kept and reused for later
  // commands.
  return new TForm_CustomCommandEditor(AOwner);
}

TCommandListmanager* TCustomCommandEditor::Store() const { return FStore; }

bool TCustomCommandEditor::Execute(TCustomCommand* ACommand) {
  // Refuses while any editor is open, not just this one. A true result means the dialog was shown;
  // the call does not wait for it to be closed.
  if (ACommand == nullptr || CustomCommandEditor_IsExecuting()) return false;
  // Made before counting: a form that cannot be made must not leave an editor counted open.
  if (EditorForm == nullptr) {
    EditorForm = EditorFormClass(CommandEditorHook().MainForm());
    EditorForm->FEditor = this;
    EditorForm->UpdateDragDropRegistrationForAllComponents();
  }
  ++gOpenEditors;
  FCounted = true;
  FStore = ACommand->ParentCommandListManager();
  TForm_CustomCommandEditor* form = EditorForm;
  form->FEditor = this;
  form->FCommand = ACommand;
  form->Command_Class = ACommand->ClassType();
  FirstUpdate = true;
  // Fills in address, channel and numbers, which SelectCommandToEdit needs further down to find
  // the command in its list.
  UpdateEditorFromCommand();
  gActiveEditorForm = form;
  // The bounds are valid once the editor has been closed from a visible form, so the dialog
  // reopens where it was. The first time it is placed below.
  if (mBoundsRect.isValid()) form->setGeometry(mBoundsRect);
  form->RestorePages();
  form->scButton_Edit_Undo->setMenu(CommandEditorHook().UndoDropDownMenu());
  form->scButton_Edit_Redo->setMenu(CommandEditorHook().RedoDropDownMenu());
  if (TUndo_Manager* undo = CommandEditorHook().UndoManager(FStore)) {
    FRestrictedUndo = undo;
    // Marks the undo position at which the dialog opened. Cancel goes back to it, and CloseEditor
    // removes the mark again.
    undo->PopupMenus_BaseStepRestrictor_Restrict([this](TUndo_Manager*) { UndoRestored(); });
  }
  // Centred on the mouse, inside that monitor's work area.
  if (!mBoundsRect.isValid()) {
    const QPoint mouse = QCursor::pos();
    QRect r(QPoint(0, 0), form->sizeHint());
    r.moveCenter(mouse);
    if (QScreen* screen = QGuiApplication::screenAt(mouse)) {
      const QRect work = screen->availableGeometry();
      // On a work area from 0 to 1919, a dialog 600 wide may start at 1319 at most. The inner max
      // keeps the upper limit from falling below the lower one when the dialog is larger than the
      // screen, which std::clamp does not allow.
      r.moveLeft(std::clamp(r.left(), work.left(), std::max(work.left(), work.right() - r.width())));
      r.moveTop(std::clamp(r.top(), work.top(), std::max(work.top(), work.bottom() - r.height())));
    }
    form->move(r.topLeft());
  }
  // Cleared for each run, so a way out other than the OK button counts as cancel.
  EditorForm_ExitOK = false;
  FExecute_Finished = false;
  form->show();
  const bool channels = form->Command_Class->UsesChannels() && form->Command_Channel >= 0;
  // Selects the command again by its number, this time with the full loading of the fields, the
  // title and the selection.
  SelectCommandToEdit(channels ? form->Command_ChannelbasedNumber : form->Command_Number, -1);
  // Switched on after the fields are loaded, so the first automatic transfer compares the command
  // with its own values and finds no difference.
  if (EditorForm != nullptr) EditorForm->CheckBox_AutoUpdate->setChecked(true);
  return true;
}

// Ends the dialog once, whichever of OK, Cancel or window close comes first. The flag makes later
// calls return at once.
void TCustomCommandEditor::Execute_Finished() {
  if (FExecute_Finished) return;
  FExecute_Finished = true;
  FEditStep.reset();  // ends before a cancel's undo reaches back
  TForm_CustomCommandEditor* form = EditorForm;
  if (form != nullptr && form->isVisible() && gActiveEditorForm == form && form->FCommand != nullptr) {
    form->FDisableUpdateToProject = true;
    try {
      // While the program is shutting down, neither a transfer nor an undo touches the project.
      if (!ProgramClosing.load()) {
        if (EditorForm_ExitOK) {
          // Leaving the focused control lets it report its finished edit, so a value still being
          // typed gets into the form's fields before the transfer.
          if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
          // The last edit must reach the commands; the guard above only keeps the auto update out.
          form->FDisableUpdateToProject = false;
          TransferToCommands();
          form->FDisableUpdateToProject = true;
        } else if (TUndo_Manager* undo = CommandEditorHook().UndoManager(FStore)) {
          // Takes back the steps made since Execute set the mark, including those of the automatic
          // transfer.
          undo->Undo_ToBaseStepRestrictor();
        }
        // Told whether the edit was cancelled, after the project has reached its final state but
        // while the form still holds its command.
        EditFinished(!EditorForm_ExitOK);
      }
    } catch (const std::exception& e) {
      LogEntry(form->windowTitle() + QStringLiteral(".Execute_Finished() exception: ") +
                   QString::fromUtf8(e.what()),
               true, false, TagGlobal);
    }
    form->FDisableUpdateToProject = false;
  }
  // Runs after an exception too, so a failed last transfer does not leave the dialog open and
  // counted.
  CloseEditor();
}

// Reached from several places and possibly more than once, so each step checks whether there is
// still something to undo. It neither transfers nor reverts changes.
void TCustomCommandEditor::CloseEditor() {
  TForm_CustomCommandEditor* form = EditorForm;
  if (FCounted) {
    FCounted = false;
    --gOpenEditors;
  }
  FEditStep.reset();
  if (form == nullptr) return;
  // A hidden form keeps the bounds and page stored earlier.
  if (form->isVisible()) {
    mBoundsRect = form->geometry();
    mPageControlPageIndex = form->PageControl_Editor->currentIndex();
  }
  if (gActiveEditorForm == form) gActiveEditorForm = nullptr;
  // Cleared before hiding: events caused by hiding and by the focus change then find no command,
  // and TransferToCommands returns without writing.
  form->FCommand = nullptr;
  form->hide();
  if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && form->isAncestorOf(focus))
    focus->clearFocus();
  if (FRestrictedUndo != nullptr) {
    FRestrictedUndo->PopupMenus_BaseStepRestrictor_Reset();
    FRestrictedUndo = nullptr;
  }
  // Also set when closing did not come through Execute_Finished, so a following FormClose does not
  // try to finish again.
  FExecute_Finished = true;
}

bool TCustomCommandEditor::IsCommandAffected(TCustomCommand* ACommand, bool AllSelected,
                                             TCustomCommandClass AClass) {
  // Remembered for the undo text. SaveToCommand asks this method right before
  // SomeParameterChanged_Check, which adds "[+selected]" by it.
  ActualUndo_UpdateSelected = AllSelected;
  if (ACommand == nullptr) return false;
  // The edited command takes its changes whether or not the box is ticked. Others need the tick
  // and a class derived from AClass.
  if (EditorForm != nullptr && ACommand == EditorForm->FCommand) return true;
  return AllSelected && AClass != nullptr && ACommand->ClassType()->InheritsFrom(AClass);
}

// Reads and resets in one step: a second call without a transfer in between returns false.
bool TCustomCommandEditor::ResetParameterChangedAndUndo() {
  const bool r = FSomeParameterChanged;
  FSomeParameterChanged = false;
  MerkeUndo = false;
  return r;
}

void TCustomCommandEditor::UpdateEditorFromCommand() {
  FirstUpdate = true;
  TForm_CustomCommandEditor* form = EditorForm;
  if (form == nullptr || form->FCommand == nullptr) return;
  TCustomCommand* c = form->FCommand;
  form->Command_GUID = c->CommandGUID();
  form->Command_Address = c->Address();
  form->Command_Number = c->CommandList_Index();
  // -1 stands for "no channel" and makes titles, numbering and the previous and next buttons use
  // the position in the whole list.
  form->Command_Channel = c->ClassType()->UsesChannels() ? c->ChannelNr() : -1;
  form->Command_ChannelbasedNumber = c->ChannelbasedCommandList_Index();
}

// Makes another command the edited one, by GUID when that is not negative, otherwise by its number
// in the current address and channel. False means there is no form or the playback lock was not
// obtained. A missing command closes the dialog and still gives true.
bool TCustomCommandEditor::SelectCommandToEdit(int32_t aCommandlistIndex, int32_t aCommand_GUID) {
  TForm_CustomCommandEditor* form = EditorForm;
  TCommandListmanager* store = Store();
  if (form == nullptr) return false;
  // Transfers stay off until the new command is fully loaded. Otherwise the fields of the old
  // command could be written to the new one. Each way out below switches them on again.
  form->FDisableUpdateToProject = true;
  if (!CommandEditorHook().EnterPlaybackLockShared(10000)) {
    form->FDisableUpdateToProject = false;
    return false;
  }
  TCustomCommand* c = nullptr;
  if (store != nullptr) {
    if (aCommand_GUID >= 0) {
      c = store->FindCommandByGUID(aCommand_GUID);
    } else if (TCommandList* list = store->GetCommandList(
                   // A flash lives in the fade list: the list is the one of its command class.
                   form->Command_Class != nullptr ? form->Command_Class->CommandClass() : nullptr,
                   form->Command_Address, false)) {
      if (form->Command_Channel >= 0 && list->CommandsByChannelInUse()) {
        const int32_t n = list->GetCommandsByChannelCountForChannel(form->Command_Channel);
        if (n > 0)
          c = list->GetCommandsByChannel(form->Command_Channel, std::clamp(aCommandlistIndex, 0, n - 1));
      } else if (list->CommandCount() > 0) {
        // Limits the index to the list: in a list of 5 commands, index 5 gives the last one and -1
        // the first.
        c = list->GetCommand(std::clamp(aCommandlistIndex, 0, list->CommandCount() - 1));
      }
    }
  }
  if (c == nullptr || c->CommandDeleted()) {
    LogEntry(QStringLiteral("Edited command was deleted -> closing dialog[") + form->windowTitle() +
                 QStringLiteral("]"),
             true, false, TagGlobal);
    // The lock is released before the dialog closes, so closing does not run while it is held.
    CommandEditorHook().LeavePlaybackLockShared();
    form->FDisableUpdateToProject = false;
    CloseEditor();
    return true;
  }
  form->FCommand = c;
  c->SetSelected(true);
  // UndoRestored later asks the store for this actual command to find out what the dialog should
  // show.
  store->SetActualCommand(c);
  UpdateEditorFromCommand();
  const QString name = c->ClassType()->CommandName();
  if (form->Command_Channel >= 0)
    form->setWindowTitle(QStringLiteral("Edit [") + name + QStringLiteral(" #") +
                         QString::number(form->Command_ChannelbasedNumber) + QStringLiteral(" at address ") +
                         QString::number(form->Command_Address) + QStringLiteral(", Channel ") +
                         QString::number(form->Command_Channel) + QStringLiteral("]"));
  else
    form->setWindowTitle(QStringLiteral("Edit [") + name + QStringLiteral(" #") +
                         QString::number(form->Command_Number) + QStringLiteral(" at address ") +
                         QString::number(form->Command_Address) + QStringLiteral("]"));
  form->SavePages();
  // A tick belongs to the command it was set for. Left on, it would spread the next command's
  // values over the whole selection.
  for (QCheckBox* box : form->findChildren<QCheckBox*>())
    if (box->objectName().startsWith(QStringLiteral("CheckBox_Selected_"), Qt::CaseInsensitive))
      box->setChecked(false);
  LoadFromCommand();
  form->Force_Alles_Anzeigen();
  form->Alles_Anzeigen(form);
  CommandEditorHook().LeavePlaybackLockShared();
  form->FDisableUpdateToProject = false;
  return true;
}

void TCustomCommandEditor::LoadFromCommand() {
  if (CommandEditorHook().ApplicationNotReady()) return;
  TForm_CustomCommandEditor* form = EditorForm;
  if (form == nullptr || form->FCommand == nullptr) return;
  TCustomCommand* c = form->FCommand;
  // Setting the text would otherwise call CommentEdited although the operator changed nothing.
  const QSignalBlocker block(form->Edit_Comment);
  // With the fields equal to the command, SaveToCommand sees no difference until something is
  // edited or a box for the selection is ticked.
  form->StartZeit = c->StartZeit();
  form->Dauer = c->Dauer();
  form->Comment = c->Comment();
  form->Edit_Comment->setPlainText(form->Comment);
  QString info = QStringLiteral("GUID=") + QString::number(c->CommandGUID());
  if (c->GroupIDCount() > 0) {
    QStringList ids;
    for (int32_t i = 0; i < c->GroupIDCount(); ++i) ids << QString::number(c->GetGroupID(i));
    info += QStringLiteral(", GroupIDs[") + ids.join(QLatin1Char(',')) + QStringLiteral("]");
  }
  form->Edit_CommandInfos->setText(info);
  MerkeUndo = false;
  form->Force_Alles_Anzeigen();
}

// Has to be called before the command is changed when IsBeforeAction is set, so that the undo step
// opens on the old state. It also collects the text and the count for the step's description.
void TCustomCommandEditor::SomeParameterChanged_Check(TCustomCommand* ACommand,
                                                      const QString& aEditDescription, bool IsFromOutside,
                                                      bool IsBeforeAction) {
  if (IsFromOutside) return;
  // The first change of a transfer gives the text. Later ones add to the count when the command
  // differs from the one before, so two changed parameters of one command count once.
  if (ActualUndo_InfoString.isEmpty()) {
    const QString caption = EditorForm != nullptr ? EditorForm->windowTitle() : QString();
    ActualUndo_InfoString = caption + QStringLiteral(": ") + aEditDescription;
    ActualUndo_nCommandsEdited = 0;
  } else if (ACommand != ActualUndo_Command) {
    ++ActualUndo_nCommandsEdited;
  }
  // FirstUpdate is set again by a change of focus, by undo or redo and by loading a command.
  // Changes in between do not open another step.
  if (FirstUpdate) {
    FirstUpdate = false;
    const QString text =
        ActualUndo_InfoString + (ActualUndo_UpdateSelected ? QStringLiteral(" [+selected]") : QString());
    if (IsBeforeAction)
      FEditStep.emplace(Store(), text);
    else
      RecordUndoAfter(Store(), text);
  }
  FSomeParameterChanged = true;
  MerkeUndo = true;
  ActualUndo_Command = ACommand;
}

// Writes the fields that differ from the command. Each parameter follows the same order: is the
// command affected, does the value differ, report the change, then set it.
void TCustomCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TForm_CustomCommandEditor* form = EditorForm;
  if (form == nullptr || !form->isVisible() || ACommand == nullptr) return;
  TCustomCommandClass base = TCustomCommand::StaticClass();
  if (IsCommandAffected(ACommand, form->CheckBox_Selected_StartZeit->isChecked(), base) &&
      ACommand->StartZeit() != form->StartZeit) {
    SomeParameterChanged_Check(ACommand,
                               QStringLiteral("Position[") + TimeText(form->StartZeit) + QStringLiteral("]"));
    ACommand->Setze_StartZeit(form->StartZeit);
  }
  // A duration that is fixed by the class or follows from the next command is not written, even
  // when the field differs.
  if (IsCommandAffected(ACommand, form->CheckBox_Selected_Duration->isChecked(), base) &&
      !ACommand->ClassType()->Dauer_IsFixed() && !ACommand->StretchToNext() &&
      !ACommand->ClassType()->CommandType_AlwaysStretchToNext() && ACommand->Dauer() != form->Dauer) {
    SomeParameterChanged_Check(ACommand,
                               QStringLiteral("Duration[") + TimeText(form->Dauer) + QStringLiteral("]"));
    ACommand->Setze_Dauer(form->Dauer);
  }
  if (IsCommandAffected(ACommand, form->CheckBox_Selected_Comment->isChecked(), base) &&
      ACommand->Comment() != form->Comment) {
    // Up to 10 characters appear in full. "Welcome home" has 12 and is shortened to "Welcome...",
    // again 10 characters.
    const QString shown =
        form->Comment.size() <= 10 ? form->Comment : form->Comment.left(7) + QStringLiteral("...");
    SomeParameterChanged_Check(ACommand, QStringLiteral("Comment[") + shown + QStringLiteral("]"));
    ACommand->SetComment(form->Comment);
  }
}

// Brings the form's fields into the edited command and the selection and returns whether anything
// changed. It does nothing during another transfer, while transfers are switched off, or without a
// visible form and a command.
bool TCustomCommandEditor::TransferToCommands() {
  TForm_CustomCommandEditor* form = EditorForm;
  if (FTransferRunning || form == nullptr || !form->isVisible() || form->FDisableUpdateToProject ||
      form->FCommand == nullptr)
    return false;
  TCommandListmanager* store = Store();
  if (store == nullptr) return false;
  FTransferRunning = true;
  MerkeUndo = false;
  FSomeParameterChanged = false;
  bool anyChanged = false;
  TStoreAccess shared(store, false);
  if (!shared.Held()) {
    // The flag has to be cleared on this way out too, or no later transfer would run.
    FTransferRunning = false;
    return false;
  }
  // Several commands can change only with more than one selected and single mode off. Only then is
  // exclusive access requested on top of the shared one.
  const bool bulk = !MainWindowHook().Action_Modes_SingleMode_Active() && store->SelectedCommandsCount() > 1;
  TStoreAccess exclusive(bulk ? store : nullptr, true);
  // Switched on again below, also after an exception, while the exclusive access is still held.
  if (exclusive.Held()) store->SetUpdateCommands_Mode(false);
  try {
    TCustomCommand* edited = form->FCommand;
    // The edited command goes first, so its change gives the undo step its text and the others are
    // counted as additional ones.
    SaveToCommand(edited);
    if (FSomeParameterChanged) edited->Refresh();
    anyChanged = FSomeParameterChanged;
    // Copy: a change of start reorders the selection.
    std::vector<TCustomCommand*> selected;
    const int32_t n = store->SelectedCommandsCount();
    for (int32_t i = 0; i < n; ++i)
      if (TCustomCommand* c = store->GetSelectedCommands(i); c != nullptr && c != edited)
        selected.push_back(c);
    for (size_t i = 0; i < selected.size(); ++i) {
      TCustomCommand* c = selected[i];
      // Reset for each command, so that Refresh and the log entry apply just to those that
      // changed. The overall result is gathered in anyChanged.
      FSomeParameterChanged = false;
      SaveToCommand(c);
      if (!FSomeParameterChanged) continue;
      anyChanged = true;
      LogEntry(QStringLiteral("Edited [") + QString::number(i) + QStringLiteral(" / ") + QString::number(n) +
                   QStringLiteral("]: ") + c->CommandDescription(true) + QStringLiteral(" (") +
                   form->windowTitle() + QStringLiteral(")"),
               true, false, TagGlobal);
      c->Refresh();
    }
    form->ResetEditState();
  } catch (const std::exception& e) {
    LogEntry(form->windowTitle() + QStringLiteral(".TransferToCommands() exception: ") +
                 QString::fromUtf8(e.what()),
             true, false, TagGlobal);
  }
  if (exclusive.Held()) store->SetUpdateCommands_Mode(true);
  // Left before the undo step: the exclusive leave brings the lists up to date.
  exclusive.Release();
  shared.Release();
  // Needs a reported change and a step already begun, since SomeParameterChanged_Check clears
  // FirstUpdate when it begins one.
  if (MerkeUndo && !FirstUpdate && form->isVisible()) {
    const int32_t k = ActualUndo_nCommandsEdited;
    const QString text =
        ActualUndo_InfoString +
        (k > 0 ? QStringLiteral(" [+") + QString::number(k) + QStringLiteral(" selected]") : QString());
    if (FEditStep)
      FEditStep->SetAfterDescription(text);
    else
      RecordUndoAfter(Store(), text);  // a later transfer of the same dialog
  }
  // Ends the step opened for this transfer. Clearing the text afterwards makes the next transfer
  // start a new description and count.
  FEditStep.reset();
  ActualUndo_InfoString.clear();
  // Left at the overall result instead of that of the last command, for
  // ResetParameterChangedAndUndo to read.
  FSomeParameterChanged = anyChanged;
  FTransferRunning = false;
  return anyChanged;
}

void TCustomCommandEditor::UpdateToCommands() {
  // Used by the edit handlers to write at once instead of waiting for the next automatic transfer.
  if (EditorForm != nullptr && !EditorForm->FDisableUpdateToProject) TransferToCommands();
}

// Called with Dropping false while files are dragged over a control, to ask whether they are
// welcome, and with true for the drop itself. Only line edits accept files here.
bool TCustomCommandEditor::FileDragDropHandler(bool Dropping, QObject* Sender, const QStringList& Source) {
  auto* edit = qobject_cast<QLineEdit*>(Sender);
  if (edit == nullptr || Source.isEmpty()) return false;
  if (!Dropping) return true;
  // Of several dropped files the first is used. A name that does not exist is refused and leaves
  // the field unchanged.
  const QString name = Source.first();
  if (!name.isEmpty() && !QFileInfo::exists(name)) return false;
  edit->setText(name);
  // setText does not send this signal, so it is sent by hand and the drop is handled like a
  // finished entry.
  emit edit->editingFinished();
  return true;
}

// The callback given to the undo manager in Execute. It brings the dialog back in line with the
// store, or closes it when the command is gone or no longer fits.
void TCustomCommandEditor::UndoRestored() {
  TForm_CustomCommandEditor* form = EditorForm;
  TCommandListmanager* store = Store();
  if (form == nullptr || store == nullptr) return;
  TCustomCommand* current = store->ActualCommand();
  if (current == nullptr) {
    LogEntry(QStringLiteral("Edited command was deleted -> closing dialog[") + form->windowTitle() +
                 QStringLiteral("]"),
             true, false, TagGlobal);
    CloseEditor();
    return;
  }
  // The form was opened for one command class, so a command of another class cannot be shown in
  // it.
  if (current->ClassType() != form->Command_Class) {
    LogEntry(QStringLiteral("Edited command changed to incompatible class [") +
                 current->CommandDescription(true) + QStringLiteral("] -> closing dialog[") +
                 form->windowTitle() + QStringLiteral("]"),
             true, false, TagGlobal);
    CloseEditor();
    return;
  }
  // Goes by GUID, since the command's number in the list may have changed; the index of -1 is then
  // not used.
  SelectCommandToEdit(-1, current->CommandGUID());
}
