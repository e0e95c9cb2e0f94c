/*
 * Builds the form for a command that loads a modifier picture, and moves its values between
 * command and widgets. LoadFromCommand copies the command into the form: the file name goes into
 * FileNameModifierImage, the choices into the combo boxes. The edit and browse handlers change
 * that copy and leave the command alone. SaveToCommand writes back the groups that apply to the
 * given command, then takes the rendering lock and makes the modifier device at the command's
 * address drop its picture. A file-wide counter, gFilling, keeps the handlers quiet while code
 * rather than the user sets the widgets.
 */
#include "editors/LumaVISO_ModifierLoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/ScopeExit.h"
#include "editors/CommandEditors_Hooks.h"
#include "editors/CustomSubTrack_CommandEditor.h"
#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "visual/LumaVISO_PictureFiles.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Above zero while code fills the widgets. It is shared by all instances of this form, and the
// handlers return at once when they see it raised.
std::atomic<int32_t> gFilling{0};
// The log text in SaveToCommand spells this limit out as 10 s, so change both together.
constexpr uint32_t kRenderingLockTimeOutMs = 10000;

QComboBox* NewCombo(QWidget* Parent, const char* Name) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(QString::fromLatin1(Name));
  return c;
}

// Replaces the list and selects by index. A value outside the list gives -1, an empty selection,
// which SaveToCommand skips: a stored target of 20 against 16 items shows nothing and stays 20 in
// the command.
void Refill(QComboBox* Combo, const QStringList& Items, int32_t Selected) {
  // clear, addItems and setCurrentIndex would otherwise emit index changes for states that exist
  // only halfway through the refill.
  const QSignalBlocker block(Combo);
  Combo->clear();
  Combo->addItems(Items);
  Combo->setCurrentIndex(Selected >= 0 && Selected < Items.size() ? Selected : -1);
}

// The row number is the enum value, because SaveToCommand casts currentIndex straight back to
// TModifierImageTarget. Items must not be sorted, filtered or given a heading row.
QStringList TargetItems() {
  QStringList l;
  for (int32_t i = 0; i < 16; ++i) l << ModifierImageTargetText(static_cast<TModifierImageTarget>(i));
  return l;
}
// The same index-equals-value rule holds here for TModifierImageSource, with values 0 to 23.
QStringList SourceItems() {
  QStringList l;
  for (int32_t i = 0; i < 24; ++i) l << ModifierImageSourceText(static_cast<TModifierImageSource>(i));
  return l;
}
// The order has to match the numeric values of TQMT_ImageAddressing, since the row is cast to that
// type on saving.
QStringList AddressingItems() {
  return {ImageAddressingText(iaClamp), ImageAddressingText(iaWrap), ImageAddressingText(iaMirror)};
}
}  // namespace

// Creates the page and its connections but leaves the combo boxes empty; LoadFromCommand fills
// them.
TForm_LumaVISOModifierLoadObjectCommandEditor::TForm_LumaVISOModifierLoadObjectCommandEditor(QWidget* AOwner)
    : TForm_CustomCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_LumaVISOModifierLoadObjectCommandEditor"));
  setWindowTitle(QStringLiteral("Edit load-modifier-images command"));
  // Has no parent until addTab below takes it into the page control.
  TabSheet_ModifierParameters = new QWidget();
  TabSheet_ModifierParameters->setObjectName(QStringLiteral("TabSheet_ModifierParameters"));
  auto* page = new QVBoxLayout(TabSheet_ModifierParameters);

  GroupBox_ModifierImagefile = new QGroupBox(QStringLiteral("Image:"), TabSheet_ModifierParameters);
  GroupBox_ModifierImagefile->setObjectName(QStringLiteral("GroupBox_ModifierImagefile"));
  auto* fileLayout = new QHBoxLayout(GroupBox_ModifierImagefile);
  Edit_ModifierImagefile = new QLineEdit(GroupBox_ModifierImagefile);
  Edit_ModifierImagefile->setObjectName(QStringLiteral("Edit_ModifierImagefile"));
  Edit_ModifierImagefile->setToolTip(
      QStringLiteral("Change file by dragging from explorer. Show file in explorer by double-clicking here..."));
  Button_BrowseModifierImagefile0 = new QPushButton(QStringLiteral("browse..."), GroupBox_ModifierImagefile);
  Button_BrowseModifierImagefile0->setObjectName(QStringLiteral("Button_BrowseModifierImagefile0"));
  CheckBox_Selected_ModifierImagefile = NewAllSelectedBox(GroupBox_ModifierImagefile, "CheckBox_Selected_ModifierImagefile");
  fileLayout->addWidget(Edit_ModifierImagefile, 1);
  fileLayout->addWidget(Button_BrowseModifierImagefile0);
  fileLayout->addWidget(CheckBox_Selected_ModifierImagefile);

  auto* target = new QGroupBox(QStringLiteral("Target  / source-data:"), TabSheet_ModifierParameters);
  target->setObjectName(QStringLiteral("GroupBox_ModifierImageTarget"));
  auto* targetLayout = new QGridLayout(target);
  ComboBox_ModifierImage_Target = NewCombo(target, "ComboBox_ModifierImage_Target");
  ComboBox_ModifierImage_SourceData = NewCombo(target, "ComboBox_ModifierImage_SourceData");
  CheckBox_Selected_Target = NewAllSelectedBox(target, "CheckBox_Selected_Target");
  targetLayout->addWidget(new QLabel(QStringLiteral("Target:"), target), 0, 0);
  targetLayout->addWidget(ComboBox_ModifierImage_Target, 0, 1);
  targetLayout->addWidget(new QLabel(QStringLiteral("Source:"), target), 1, 0);
  targetLayout->addWidget(ComboBox_ModifierImage_SourceData, 1, 1);
  targetLayout->addWidget(CheckBox_Selected_Target, 0, 2);

  auto* addressing = new QGroupBox(QStringLiteral("Addressing:"), TabSheet_ModifierParameters);
  addressing->setObjectName(QStringLiteral("GroupBox_Target"));
  auto* addrLayout = new QGridLayout(addressing);
  ComboBox_ModifierImageAddressingX = NewCombo(addressing, "ComboBox_ModifierImageAddressingX");
  ComboBox_ModifierImageAddressingY = NewCombo(addressing, "ComboBox_ModifierImageAddressingY");
  CheckBox_Selected_Addressing = NewAllSelectedBox(addressing, "CheckBox_Selected_Addressing");
  addrLayout->addWidget(new QLabel(QStringLiteral("X-addressing:"), addressing), 0, 0);
  addrLayout->addWidget(ComboBox_ModifierImageAddressingX, 0, 1);
  addrLayout->addWidget(new QLabel(QStringLiteral("Y-addressing:"), addressing), 1, 0);
  addrLayout->addWidget(ComboBox_ModifierImageAddressingY, 1, 1);
  addrLayout->addWidget(CheckBox_Selected_Addressing, 0, 2);

  page->addWidget(GroupBox_ModifierImagefile);
  page->addWidget(target);
  page->addWidget(addressing);
  page->addStretch(1);
  PageControl_Editor->addTab(TabSheet_ModifierParameters, QStringLiteral("Modifier parameters"));
  PageControl_Editor->setCurrentWidget(TabSheet_ModifierParameters);

  // editingFinished comes on Return and on loss of focus, not on each keystroke, so a half-typed
  // path is never checked.
  connect(Edit_ModifierImagefile, &QLineEdit::editingFinished, this, [this] { Edit_ModifierImagefileExit(); });
  connect(Button_BrowseModifierImagefile0, &QPushButton::clicked, this, [this] { Button_BrowseModifierImagefile0Click(); });
  // Runs last, when the edits of the page exist.
  UpdateDragDropRegistrationForAllComponents();
}

// Shows the edit copy of the file name; the combo boxes are not touched here because their
// selection is itself the edited state.
void TForm_LumaVISOModifierLoadObjectCommandEditor::Alles_Anzeigen(QObject* Sender) {
  if (gFilling.load() > 0) return;
  TEditorFillGuard guard(gFilling);
  TForm_CustomCommandEditor::Alles_Anzeigen(Sender);
  // setText drops the selection and undo history and moves the cursor, so it is called only when
  // the text really has to change.
  if (!SameTextCI(Edit_ModifierImagefile->text(), FileNameModifierImage))
    Edit_ModifierImagefile->setText(FileNameModifierImage);
}

void TForm_LumaVISOModifierLoadObjectCommandEditor::Edit_ModifierImagefileExit() {
  if (gFilling.load() > 0) return;
  const QString name = Edit_ModifierImagefile->text().trimmed();
  // An empty name is accepted before the file check is reached, which is how the user clears the
  // picture.
  if (name.isEmpty() || IsImageFileChecked(name, true)) {
    FileNameModifierImage = name;
    Force_Alles_Anzeigen();
    return;
  }
  const QSignalBlocker block(Edit_ModifierImagefile);
  Edit_ModifierImagefile->setText(FileNameModifierImage);
}

void TForm_LumaVISOModifierLoadObjectCommandEditor::Button_BrowseModifierImagefile0Click() {
  if (gFilling.load() > 0) return;
  // The dialog works on a local copy, so cancelling leaves the form's name as it was.
  QString name = FileNameModifierImage;
  {
    // Lives only for this block: the suspension ends before the form is redrawn, also on the early
    // return.
    const TStayOnTopSuspension suspended(this);
    if (!ExecuteOpenDialog_ImageFile(name)) return;
  }
  FileNameModifierImage = name;
  Force_Alles_Anzeigen();
}

TForm_CustomCommandEditor* TLumaVISOModifierLoadObjectCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_LumaVISOModifierLoadObjectCommandEditor(AOwner);
}

void TLumaVISOModifierLoadObjectCommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  TForm_LumaVISOModifierLoadObjectCommandEditor* form = Form();
  // The cast also yields null when FCommand is null or of another type; the form then keeps its
  // previous content.
  auto* c = form != nullptr ? dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  {
    // The block ends the guard before the refresh below. Alles_Anzeigen returns at once while
    // gFilling is above zero, so a refresh inside the block would show nothing new.
    TEditorFillGuard guard(gFilling);
    form->FileNameModifierImage = c->ModifierImageFile();
    Refill(form->ComboBox_ModifierImage_Target, TargetItems(), c->ModifierTarget());
    Refill(form->ComboBox_ModifierImage_SourceData, SourceItems(), c->ModifierSource());
    Refill(form->ComboBox_ModifierImageAddressingX, AddressingItems(), c->GetImageAddressing(0));
    Refill(form->ComboBox_ModifierImageAddressingY, AddressingItems(), c->GetImageAddressing(1));
    // Reference for SaveToCommand to tell an axis the user changed from one left alone.
    form->LoadedAddressing[0] = c->GetImageAddressing(0);
    form->LoadedAddressing[1] = c->GetImageAddressing(1);
  }
  form->Force_Alles_Anzeigen();
}

// ACommand need not be the command shown in the form. Each group is written only if
// IsCommandAffected agrees for its check box, and only values that differ are reported and set.
void TLumaVISOModifierLoadObjectCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomCommandEditor::SaveToCommand(ACommand);
  TForm_LumaVISOModifierLoadObjectCommandEditor* form = Form();
  auto* c = dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(ACommand);
  if (form == nullptr || c == nullptr) return;
  const TCustomCommandClass cls = TLumaVISOModifierLoadObjectCommand::StaticClass();
  if (IsCommandAffected(c, form->CheckBox_Selected_ModifierImagefile->isChecked(), cls) &&
      c->ModifierImageFile() != form->FileNameModifierImage) {
    SomeParameterChanged_Check(c, QString());
    c->SetModifierImageFile(form->FileNameModifierImage);
  }
  // One check box covers both target and source, yet the two are compared and written separately.
  if (IsCommandAffected(c, form->CheckBox_Selected_Target->isChecked(), cls)) {
    const int32_t target = form->ComboBox_ModifierImage_Target->currentIndex();
    if (target >= 0 && target != c->ModifierTarget()) {
      SomeParameterChanged_Check(c, QString());
      c->SetModifierTarget(static_cast<TModifierImageTarget>(target));
    }
    const int32_t source = form->ComboBox_ModifierImage_SourceData->currentIndex();
    if (source >= 0 && source != c->ModifierSource()) {
      SomeParameterChanged_Check(c, QString());
      c->SetModifierSource(static_cast<TModifierImageSource>(source));
    }
  }
  if (IsCommandAffected(c, form->CheckBox_Selected_Addressing->isChecked(), cls)) {
    QComboBox* combos[2] = {form->ComboBox_ModifierImageAddressingX, form->ComboBox_ModifierImageAddressingY};
    for (int32_t i = 0; i < 2; ++i) {
      const int32_t a = combos[i]->currentIndex();
      if (a < 0 || a == c->GetImageAddressing(i)) continue;
      // Example: the edited command was loaded with 0 and another selected one has 2. If the user
      // leaves the box at 0, the other keeps its 2; if the user picks 1, both get 1.
      if (c != form->FCommand && a == form->LoadedAddressing[i]) continue;
      SomeParameterChanged_Check(c, QString());
      c->SetImageAddressing(i, static_cast<TQMT_ImageAddressing>(a));
    }
  }
  // Without a change the device keeps its picture, and the lock is not requested.
  if (!FSomeParameterChanged) return;
  // No frame may draw while the device lets its picture go.
  ICommandEditorsDevices& devices = CommandEditorsDevices();
  const int32_t address = c->Address();
  // On a timeout the new parameters are already in the command; only the device refresh is left
  // out.
  if (!devices.EnterRenderingLock(kRenderingLockTimeOutMs)) {
    LogEntry(form->windowTitle() + QStringLiteral(": the rendering lock was not obtained within 10 s; the modifier "
                                                  "device of address ") +
                 QString::number(address) + QStringLiteral(" is not refreshed"),
             true, false, QStringLiteral("Global"));
    return;
  }
  // Declared after the lock was obtained, so the failed path above does not release a lock it
  // never held. It covers every later way out, exceptions included.
  TScopeExit leave([&devices] { devices.LeaveRenderingLock(); });
  if (devices.HasModifierDevice(address)) {
    // The state is remembered so that a device that was switched off is not switched on by the
    // refresh.
    const bool enabled = devices.ModifierDeviceEnabled(address);
    devices.SetModifierDeviceEnabled(address, false);
    // A failure is logged and swallowed here so that the enabled state is still restored and the
    // device still marked as changed.
    try {
      devices.EmptyModifierImage(address);
    } catch (const std::exception& e) {
      LogEntry(form->windowTitle() + QStringLiteral(": emptying the modifier image failed: ") + QString::fromUtf8(e.what()),
               true, false, QStringLiteral("Global"));
    }
    devices.SetModifierDeviceEnabled(address, enabled);
    devices.SetModifierDeviceChanged(address);
  }
}
