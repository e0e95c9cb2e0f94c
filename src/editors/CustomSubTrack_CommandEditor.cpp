/*
 * Adds the stretch box to the command dialog and carries its flag between box and command. The
 * form shows the flag and locks the duration and end edits to match; the editor writes the box
 * back to the affected commands and notes by GUID what each flag was before. If the edit is
 * cancelled, EditFinished writes those noted flags back.
 */
#include "editors/CustomSubTrack_CommandEditor.h"

#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Shared by the forms of this file. A refresh that starts inside another one returns at once
// instead of recursing.
std::atomic<int32_t> gFilling{0};
}  // namespace

TForm_CustomSubTrackCommandEditor::TForm_CustomSubTrackCommandEditor(QWidget* AOwner)
    : TForm_CustomCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_CustomSubTrackCommandEditor"));
  setWindowTitle(QStringLiteral("Edit subtrack command"));
  CheckBox_StretchToNext = new QCheckBox(QStringLiteral("Stretch"), scGroupBox_Duration);
  CheckBox_StretchToNext->setObjectName(QStringLiteral("CheckBox_StretchToNext"));
  CheckBox_StretchToNext->setToolTip(QStringLiteral("Stretch to next command\u00B4s startposition"));
  scGroupBox_Duration->layout()->addWidget(CheckBox_StretchToNext);
  // clicked, unlike toggled, is not emitted by setChecked, so a refresh that sets the box does not
  // start a transfer to the commands.
  connect(CheckBox_StretchToNext, &QCheckBox::clicked, this, [this] {
    if (gFilling.load() > 0 || FEditor == nullptr) return;
    FEditor->UpdateToCommands();
    // At once, not at the next idle refresh: the duration edits follow the box.
    Alles_Anzeigen(this);
  });
}

QWidget* TForm_CustomSubTrackCommandEditor::AddPage(const char* Name, const QString& Caption) {
  auto* page = new QWidget();
  page->setObjectName(QString::fromLatin1(Name));
  new QVBoxLayout(page);
  PageControl_Editor->addTab(page, Caption);
  return page;
}

void TForm_CustomSubTrackCommandEditor::Alles_Anzeigen(QObject* Sender) {
  if (gFilling.load() > 0) return;
  TEditorFillGuard guard(gFilling);
  TForm_CustomCommandEditor::Alles_Anzeigen(Sender);
  TCustomCommand* c = FCommand;
  if (c == nullptr) return;
  const bool fixed = c->ClassType()->Dauer_IsFixed();
  if (!CheckBox_StretchToNext->hasFocus()) CheckBox_StretchToNext->setChecked(c->StretchToNext());
  CheckBox_StretchToNext->setEnabled(!fixed);
  // Runs after the base refresh, so these enable states have the last word. A stretched command
  // takes its end from its successor, hence both edits are locked.
  const bool free = !fixed && !c->StretchToNext();
  Edit_Dauer->setEnabled(free);
  MouseUpDownEdit_Endposition->setEnabled(free);
}

TForm_CustomCommandEditor* TCustomSubTrackCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_CustomSubTrackCommandEditor(AOwner);
}

TForm_CustomSubTrackCommandEditor* TCustomSubTrackCommandEditor::SubTrackForm() const {
  // The cast holds as long as EditorForm comes from EditorFormClass here or in a subclass; a null
  // form stays null.
  return static_cast<TForm_CustomSubTrackCommandEditor*>(EditorForm);
}

void TCustomSubTrackCommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  if (EditorForm != nullptr) EditorForm->Force_Alles_Anzeigen();
}

void TCustomSubTrackCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomCommandEditor::SaveToCommand(ACommand);
  TForm_CustomSubTrackCommandEditor* form = SubTrackForm();
  if (form == nullptr || ACommand == nullptr) return;
  if (!IsCommandAffected(ACommand, form->CheckBox_Selected_Duration->isChecked(),
                         TCustomSubTrackCommand::StaticClass()))
    return;
  // The edited command is affected whatever its class: only sub-track commands stretch.
  if (!ACommand->ClassType()->InheritsFrom(TCustomSubTrackCommand::StaticClass())) return;
  if (ACommand->ClassType()->Dauer_IsFixed()) return;
  const bool on = form->CheckBox_StretchToNext->isChecked();
  if (ACommand->StretchToNext() == on) return;
  SomeParameterChanged_Check(ACommand, on ? QStringLiteral("StretchToNext[ON]") : QStringLiteral("StretchToNext[OFF]"));
  // Just the first change per GUID is noted. Off, then on, then off again keeps Before = false,
  // the state from before the edit.
  const int32_t guid = ACommand->CommandGUID();
  if (std::none_of(FStretchChanges.begin(), FStretchChanges.end(), [guid](const TStretchChange& s) { return s.GUID == guid; }))
    FStretchChanges.push_back({guid, ACommand->StretchToNext()});
  ACommand->SetStretchToNext(on);
}

void TCustomSubTrackCommandEditor::EditFinished(bool Cancelled) {
  // Emptied before any return, so a confirmed edit leaves nothing that a later Cancel could bring
  // back.
  std::vector<TStretchChange> changes;
  changes.swap(FStretchChanges);
  TCommandListmanager* store = Store();
  if (!Cancelled || changes.empty() || store == nullptr) return;
  TStoreAccess access(store, true);
  if (!access.Held()) return;
  for (const TStretchChange& s : changes) {
    // The undo has replaced the commands: they are found again by GUID.
    TCustomCommand* c = store->FindCommandByGUID(s.GUID);
    // A command that no longer exists, or already has its old flag, is skipped without a refresh.
    if (c == nullptr || c->StretchToNext() == s.Before) continue;
    c->SetStretchToNext(s.Before);
    c->Refresh();
  }
}
