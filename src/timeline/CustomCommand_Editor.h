#pragma once
// The base of every command editor: TCustomCommandEditor (one object per editor class for the
// whole run) opens its form TForm_CustomCommandEditor as a modeless window for one command and
// transfers the form's position, duration and comment to it, or to every selected command of
// the same class where an "all selected" box is ticked. The first change of an edit records the
// before snapshot of one undo step, each transfer pass its after snapshot; Cancel undoes every
// step made since the editor opened.
//
// Main thread only. Positions are int64_t counts of 100 ns.

#include "project/CommandList_Manager_Command.h"
#include "project/Undo_Step.h"
#include "ui/Form_ORVDialog.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QMenu;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class TMouseUpDownEdit;
class TCommandListmanager;
class TUndo_Manager;
class TCustomCommandEditor;
class TForm_CustomCommandEditor;

// Services of higher subsystems (main window, transport, document); the defaults give no undo
// manager, a free playback lock and a running program.
struct ICommandEditorHook {
  virtual ~ICommandEditorHook() = default;
  // The undo manager of the project that owns Store; nullptr: none (undo through the store's
  // owner services only, no undo buttons, Cancel keeps the edits).
  virtual TUndo_Manager* UndoManager(TCommandListmanager* /*Store*/) { return nullptr; }
  // The transport's playback lock, shared; false when it was not obtained in time.
  virtual bool EnterPlaybackLockShared(uint32_t /*TimeOutMs*/) { return true; }
  virtual void LeavePlaybackLockShared() {}
  virtual bool ApplicationNotReady() { return false; }
  virtual void ShowFileInExplorer(const QString& /*FileName*/) {}
  // Owner of new editor forms.
  virtual QWidget* MainForm() { return nullptr; }
  // The main window's undo and redo drop-down menus (nullptr: none).
  virtual QMenu* UndoDropDownMenu() { return nullptr; }
  virtual QMenu* RedoDropDownMenu() { return nullptr; }
};
void SetCommandEditorHook(ICommandEditorHook* Hook);
ICommandEditorHook& CommandEditorHook();

// Milliseconds from a text: "[h:]mm:ss[.fff]" when it holds ':', a count when it holds "ms"
// (the rest dropped), else a plain count. False when it cannot be read (Value unchanged).
bool TextToMilliseconds(const QString& Text, int64_t& Value);

// Which editor a command opens: ordered rows of a command class (by name, so that classes of
// higher subsystems need not be linked here) and its editor object (not owned). The first row
// whose class the command is or inherits from wins.
struct TCommandEditorRow {
  QString ClassName;
  TCustomCommandEditor* Editor = nullptr;
  // The class's own editor is not built yet: the row opens the editor it names (the base
  // editor) and logs the class once.
  bool Waiting = false;
};
// Sets the editor of the row of ClassName; a class without a row gets one before the first
// row of a class it inherits from (so a subclass is tested before its base), else at the end.
// Editor nullptr removes the row.
void SetCommandEditorForClass(TCustomCommandClass AClass, TCustomCommandEditor* Editor, bool Waiting = false);
// By name: a class the registry holds by its ancestors, any other at the end.
void SetCommandEditorForClass(const QString& ClassName, TCustomCommandEditor* Editor, bool Waiting = false);
// The same for a registered class ID; false when no registered class has that ID.
bool SetCommandEditorForClassID(int32_t ClassID, TCustomCommandEditor* Editor);
void ClearCommandEditorRows();
const std::vector<TCommandEditorRow>& CommandEditorRows();
// The editor of the first matching row; nullptr when no row matches.
TCustomCommandEditor* CommandEditorFor(TCustomCommand* ACommand);
TCustomCommandEditor* CommandEditorForClass(TCustomCommandClass AClass);
// Opens ACommand's editor; an exception while choosing or opening is logged, never shown.
bool OpenCommandEditor(TCustomCommand* ACommand);

// True while a command editor form is open.
bool CustomCommandEditor_IsExecuting();
// The open editor's form (nullptr: none).
TForm_CustomCommandEditor* CustomCommandEditor_ActiveForm();
// Closes the open editor (through its editor); true when one was open.
bool CustomCommandEditor_CloseActive();

class TForm_CustomCommandEditor : public TFormORVDialog {
  Q_OBJECT
 public:
  explicit TForm_CustomCommandEditor(QWidget* AOwner = nullptr);
  ~TForm_CustomCommandEditor() override;

  // ---- virtual operations (slot order) ----
  // Called at the end of every transfer pass; empty in the base.
  virtual void ResetEditState() {}
  // Refreshes every field from the command; subclasses call it first.
  virtual void Alles_Anzeigen(QObject* Sender);
  virtual void SavePages();
  virtual void RestorePages();

  void Force_Alles_Anzeigen() { FNeeds_Alles_Anzeigen = true; }
  void Check_ContentSize() { FNeedsCheck_ContentSize = true; }
  void UndoRedo_DoneAction();
  // IdleTime: program clock in ms.
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormClose(QObject* Sender, TCloseAction& Action) override;
  void UpdateToProject();

  QString PositionToTimeStr(int64_t Position) const;
  // False when the text cannot be read (Position unchanged).
  bool TimeStrToPosition(const QString& Text, int64_t& Position) const;
  int64_t TimeStrToMS(const QString& Text) const;
  // Steps the digit at the caret of a time edit; the text stays a valid time.
  void GetPositionFromEdit(QLineEdit* Edit, bool Up);
  // Drop of file names onto a plain edit; false when not taken.
  bool DragDropEvent_Files(QObject* Sender, const QStringList& Source);
  bool DragOverEvent_Files(QObject* Sender, const QStringList& Source);
  // A plain edit or combo box whose text names an existing file shows it in the file explorer.
  void ShowFileNameInExplorer(QObject* Sender);
  // Every plain edit and combo box of the form takes file drops and double-clicks.
  void UpdateDragDropRegistrationForAllComponents();

  // ---- controls ----
  QWidget* Panel_BottomButtons = nullptr;
  QWidget* Panel_OK_CANCEL = nullptr;
  QPushButton* scButton_Goto_Prev = nullptr;
  QPushButton* scButton_Goto_Next = nullptr;
  QPushButton* scButton_Edit_Undo = nullptr;
  QPushButton* scButton_Edit_Redo = nullptr;
  QPushButton* scButton_OK = nullptr;
  QPushButton* scButton_Cancel = nullptr;
  QSlider* TrackBar_Transparency = nullptr;
  QCheckBox* CheckBox_AutoUpdate = nullptr;
  QScrollArea* ScrollBox_Content = nullptr;
  QWidget* Panel_Content = nullptr;
  QTabWidget* PageControl_Editor = nullptr;
  QWidget* TabSheet_Basics = nullptr;
  QGroupBox* GroupBox_Comment = nullptr;
  QCheckBox* CheckBox_Selected_Comment = nullptr;
  QPlainTextEdit* Edit_Comment = nullptr;
  QGroupBox* GroupBox_Infos = nullptr;
  QCheckBox* CheckBox_Selected_Object = nullptr;
  QLineEdit* Edit_CommandInfos = nullptr;
  QWidget* Panel_StartZeitDauerZeitFormat = nullptr;
  QGroupBox* GroupBox_StartZeit = nullptr;
  QLineEdit* Edit_StartZeit = nullptr;
  QCheckBox* CheckBox_Selected_StartZeit = nullptr;
  QGroupBox* scGroupBox_Duration = nullptr;
  QLineEdit* Edit_Dauer = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Endposition = nullptr;
  QCheckBox* CheckBox_Selected_Duration = nullptr;

  // ---- fields ----
  TCustomCommand* FCommand = nullptr;
  TCustomCommandEditor* FEditor = nullptr;
  bool FNeeds_Alles_Anzeigen = false;
  bool FFormClose_Rekursion = false;
  bool FNeedsCheck_ContentSize = false;
  bool FDisableUpdateToProject = false;
  int32_t Command_GUID = -1;
  TCustomCommandClass Command_Class = nullptr;
  int32_t Command_Address = 0;
  int32_t Command_Channel = -1;
  int32_t Command_ChannelbasedNumber = -1;
  int32_t Command_Number = -1;
  int64_t StartZeit = 0;
  int64_t Dauer = 0;
  QString Comment;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Filling the controls from the command: their change handlers do nothing meanwhile.
  bool FFilling = false;

 private:
  void StartZeitEdited();
  void DauerEdited();
  void EndpositionEdited();
  void CommentEdited();

  int64_t FLastAlles_Anzeigen = -1000000;
  int64_t FLastAutoUpdate = -1000000;
  int32_t FLastUndoChangedTag = -1;
  QWidget* FLastActiveControl = nullptr;
};

class TCustomCommandEditor {
 public:
  // "Create": no form yet (it is made on the first Execute).
  TCustomCommandEditor();
  virtual ~TCustomCommandEditor();
  TCustomCommandEditor(const TCustomCommandEditor&) = delete;
  TCustomCommandEditor& operator=(const TCustomCommandEditor&) = delete;

  // ---- virtual operations (slot order) ----
  // Makes the form of this editor class.
  virtual TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner);
  // Command -> form: start, duration, comment and the information line.
  virtual void LoadFromCommand();
  // Form -> ACommand (the edited one first, then each other selected command).
  virtual void SaveToCommand(TCustomCommand* ACommand);
  // After OK's last transfer, or after Cancel has undone the edit's steps.
  virtual void EditFinished(bool /*Cancelled*/) {}

  // Opens the editor for ACommand (modeless) and returns at once; false for nullptr or while
  // any command editor is open.
  bool Execute(TCustomCommand* ACommand);
  // OK, Cancel or closing: OK transfers once more, otherwise every step since opening is undone.
  void Execute_Finished();
  void CloseEditor();
  bool IsCommandAffected(TCustomCommand* ACommand, bool AllSelected, TCustomCommandClass AClass);
  bool ResetParameterChangedAndUndo();
  // By GUID (>= 0) or by index into the list of the form's class and address; false when the
  // playback lock was not obtained.
  bool SelectCommandToEdit(int32_t aCommandlistIndex, int32_t aCommand_GUID);
  // Call just before changing a field of ACommand: the first change of an edit records the
  // before snapshot.
  void SomeParameterChanged_Check(TCustomCommand* ACommand, const QString& aEditDescription,
                                  bool IsFromOutside = false, bool IsBeforeAction = true);
  // One transfer pass; true when something changed.
  bool TransferToCommands();
  void UpdateEditorFromCommand();
  void UpdateToCommands();
  bool FileDragDropHandler(bool Dropping, QObject* Sender, const QStringList& Source);
  // Registers the form's edits as file-drop targets again (after a subclass added some).
  void UpdateDragDropRegistrationForAllComponents() {
    if (EditorForm != nullptr) EditorForm->UpdateDragDropRegistrationForAllComponents();
  }

  TForm_CustomCommandEditor* EditorForm = nullptr;
  bool EditorForm_ExitOK = false;
  bool FirstUpdate = false;
  bool FSomeParameterChanged = false;
  bool MerkeUndo = false;
  // The dialog's undo step from its first change to the end of that transfer (or the close).
  std::optional<TUndoStep> FEditStep;
  bool FExecute_Finished = false;
  QString ActualUndo_InfoString;
  int32_t ActualUndo_nCommandsEdited = 0;
  TCustomCommand* ActualUndo_Command = nullptr;
  bool ActualUndo_UpdateSelected = false;
  QRect mBoundsRect;
  int32_t mPageControlPageIndex = 1;

 protected:
  TCommandListmanager* Store() const;

 private:
  // An undo or redo restored a snapshot: the edited command is found again by GUID.
  void UndoRestored();

  // The edited command's store: kept apart, since an undo may replace the command itself.
  TCommandListmanager* FStore = nullptr;
  bool FTransferRunning = false;
  bool FCounted = false;
  TUndo_Manager* FRestrictedUndo = nullptr;
};
