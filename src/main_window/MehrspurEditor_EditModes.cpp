// TFormMehrspurEditor: the edit and insert modes, the last-function buttons and the mode
// indicator. Main thread only.

#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_EditingRules.h"
#include "main_window/MehrspurEditor_Projekte.h"

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Globale_Definitionen_Window.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/MainWindowLog.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "timeline/MehrSpur_Component.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>
#include <QToolButton>

namespace {
// Dynamic property in which a holder action keeps its source action; SetLastFunction writes it and
// LastFunction reads it.
constexpr const char* kLastFunction = "lvLastFunction";

// Indexed by the numeric value of TInsertValuesInterpolationMode: the entry at that index is
// checked and lends its icon to the main button, so the order here must follow the enum.
const char* const kInterpolationActions[6] = {
    "Action_Modes_InsertValuesInterpolationMode_PrevCommand", "Action_Modes_InsertValuesInterpolationMode_Linear",
    "Action_Modes_InsertValuesInterpolationMode_Hermite_PrevNext", "Action_Modes_InsertValuesInterpolationMode_Hermite_Prev",
    "Action_Modes_InsertValuesInterpolationMode_Hermite_Next", "Action_Modes_InsertValuesInterpolationMode_Hermite_Manual"};
// Indexed by the numeric TEditParametersMode, which is also the number the handlers pass to
// Toggle_CommandParametersEditMode.
const char* const kEditParameterActions[5] = {"Action_EditParametersMode_XYZRedGreenBlue", "Action_EditParametersMode_XRed",
                                              "Action_EditParametersMode_YGreen", "Action_EditParametersMode_ZBlue",
                                              "Action_EditParametersMode_WAlpha"};
}  // namespace

// Returns alternatives for one key press. Modifiers is added to each entry, so Shift with
// Qt::ControlModifier turns the first one into Ctrl+Shift+QuoteLeft.
QList<QKeySequence> LayoutKeySequences(bool Shift, Qt::KeyboardModifiers Modifiers) {
  // The key left of "1": its symbol depends on the keyboard layout.
  QList<QKeyCombination> keys;
  if (!Shift) {
    keys = {Qt::Key_QuoteLeft, Qt::Key_AsciiCircum, Qt::Key_Dead_Circumflex};
  } else {
    // One press must match one entry only: X11 offers both Shift + the unshifted symbol and the
    // shifted symbol alone ("~", "°") for it, and two matching entries make the shortcut
    // ambiguous, which runs nothing. The shifted symbols come here with Shift only.
    keys = {Qt::SHIFT | Qt::Key_QuoteLeft, Qt::SHIFT | Qt::Key_AsciiCircum, Qt::SHIFT | Qt::Key_Dead_Circumflex,
            Qt::SHIFT | Qt::Key_AsciiTilde, Qt::SHIFT | Qt::Key_degree};
  }
  QList<QKeySequence> out;
  for (const QKeyCombination k : keys) out << QKeySequence(QKeyCombination(k.keyboardModifiers() | Modifiers, k.key()));
  return out;
}

QAction* TFormMehrspurEditor::Action(const QString& Name) const { return FActions->Find(Name); }

TMehrSpurControl* TFormMehrspurEditor::ActiveTimeline() const { return FProjekte ? FProjekte->AssignedMehrSpurControl() : nullptr; }

bool TFormMehrspurEditor::ExecutingbyShortCut() const { return TActionManager_Main::ExecutingByShortCut(); }

void TFormMehrspurEditor::SetActionHandler(const QString& Name, std::function<void()> Handler) {
  QAction* a = Action(Name);
  if (a == nullptr) {
    MultitrackEditorLog(QStringLiteral("No action ") + Name);
    return;
  }
  FActions->SetHandler(a, std::move(Handler));
  a->setEnabled(true);
}

// Makes the Holder button repeat Source. If either name is unknown nothing changes, and the holder
// keeps the function it had.
void TFormMehrspurEditor::SetLastFunction(const QString& Holder, const QString& Source) {
  QAction* holder = Action(Holder);
  QAction* source = Action(Source);
  if (holder == nullptr || source == nullptr) return;
  // The holder runs the source through its handler, so repeated assignments add nothing.
  AssignActionFrom(holder, source, false, false);
  // Without images the button shows the function it repeats by name.
  holder->setIconText(source->iconText());
  // Stored as QObject*, the exact type LastFunction asks the QVariant for before it casts back to
  // QAction.
  holder->setProperty(kLastFunction, QVariant::fromValue<QObject*>(source));
}

// Null for an unknown holder and for one that was given no function yet: the missing property
// yields an invalid QVariant, whose QObject* value is null.
QAction* TFormMehrspurEditor::LastFunction(const QString& Holder) const {
  QAction* holder = Action(Holder);
  return holder ? qobject_cast<QAction*>(holder->property(kLastFunction).value<QObject*>()) : nullptr;
}

// Switches into Mode, or back to normal if Mode is already active: with SBM_MarkArea running, a
// second call for it asks for SBM_Normal. A locked timeline is left alone. Leaving a mode makes
// Source the holder's last function too, except for the one mode singled out at the end.
void TFormMehrspurEditor::ToggleEditMode(TSBMModus Mode, bool BusyCheck, const QString& Source, const QString& Holder) {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr || t->SpurBearbeitungsModus() == SBM_Locked) return;
  if (BusyCheck && IsSystemBusy()) return;
  const TSBMModus before = t->SpurBearbeitungsModus();
  const bool entering = before != Mode;
  t->SetSpurBearbeitungsModus(entering ? Mode : SBM_Normal);
  // Read back rather than assumed, since the control can refuse a mode; a refused one must not
  // become the last function.
  if (t->SpurBearbeitungsModus() == before) return;
  // "Insert complete status" becomes the last insert only when it is entered.
  if (!Holder.isEmpty() && (entering || Mode != SBM_InsertSubtrackCommands_Complete)) SetLastFunction(Holder, Source);
}

// Flips between normal and the remembered mode. TrackModusAnzeige stores the non-normal mode it
// shows in Last_SpurBearbeitungsModus, so after SBM_MarkArea was shown the first call goes back to
// normal and the next one enters SBM_MarkArea again. If both are normal there is no mode to return
// to, and the lock action runs instead.
void TFormMehrspurEditor::Activate_LastEditMode() {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr) return;
  const TSBMModus m = t->SpurBearbeitungsModus();
  const TSBMModus l = Last_SpurBearbeitungsModus;
  if (m == l) {
    if (m == SBM_Normal)
      Action_EditMode_LockExecute();
    else
      t->SetSpurBearbeitungsModus(SBM_Normal);
  } else if (l != SBM_Locked) {
    t->SetSpurBearbeitungsModus(l);
  } else {
    Action_EditMode_LockExecute();
  }
  if (scButton_Modes_ActualEditMode) scButton_Modes_ActualEditMode->setProperty("Tag", -1);
  if (QAction* a = Action(QStringLiteral("Action_Modes_ActualEditMode"))) a->setProperty("Tag", -1);
}

// Steps through the insert modes that suit the track under the mouse. A locked timeline stays
// locked.
void TFormMehrspurEditor::Action_ToggleToNextInsertCommandsModeExecute() {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr || t->SpurBearbeitungsModus() == SBM_Locked) return;
  // A null or unrecognised track gives kind 0, which lets the stepping accept insert modes of any
  // kind.
  const int32_t kind = TrackKindOfTrack(t->FindTrackAtMouse());
  const TSBMModus m = t->SpurBearbeitungsModus();
  // Takes Last_SpurBearbeitungsModus by reference: when the stepping arrives at normal, the
  // remembered mode becomes normal as well, so the next call does not jump straight back to the
  // old mode.
  const TSBMModus wanted = NextInsertMode(m, Last_SpurBearbeitungsModus, kind);
  t->SetSpurBearbeitungsModus(wanted);
  // A refused mode: the one after it.
  if (t->SpurBearbeitungsModus() == m && wanted != m) t->SetSpurBearbeitungsModus(StepInsertMode(wanted, m, kind));
}

// Returns true if there was an edit mode to leave, so a caller can tell whether anything had to be
// reset. Locked is not left this way.
bool TFormMehrspurEditor::Reset_SpurBearbeitungsmodus() {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr || t->SpurBearbeitungsModus() == SBM_Locked || t->SpurBearbeitungsModus() == SBM_Normal) return false;
  t->SetSpurBearbeitungsModus(SBM_Normal);
  return true;
}

// Keeps the field, the copy in FMainLoop and the three check marks in step; writing only one of
// them would let them drift apart.
void TFormMehrspurEditor::SetInsertValuesMode(TInsertValuesMode Value) {
  FInsertValuesMode = Value;
  FMainLoop.FInsertValuesMode = int32_t(Value);
  // The index doubles as the enum value, so the order must stay default, actual, previous command.
  const char* names[3] = {"Action_Modes_InsertValuesMode_Default", "Action_Modes_InsertValuesMode_Actual",
                          "Action_Modes_InsertValuesMode_PrevCommand"};
  for (int32_t i = 0; i < 3; ++i)
    if (QAction* a = Action(QString::fromLatin1(names[i]))) {
      // Comes before setChecked: an action that is not checkable reports isChecked as false
      // whatever was set.
      a->setCheckable(true);
      a->setChecked(i == int32_t(Value));
    }
}

// Cycles default, actual, previous command and back to default; the default label handles the last
// step. Nothing happens while a menu loop is active.
void TFormMehrspurEditor::Action_ShortCut_Modes_Toggle_InsertValuesModeExecute() {
  if (MenuLoopActive()) return;
  switch (FInsertValuesMode) {
    case ivDefault: SetInsertValuesMode(ivActual); break;
    case ivActual: SetInsertValuesMode(ivPrevCommand); break;
    default: SetInsertValuesMode(ivDefault); break;
  }
}

void TFormMehrspurEditor::SetInsertValuesInterpolationMode(TInsertValuesInterpolationMode Value) {
  FInsertValuesInterpolationMode = Value;
  // The value indexes the six entries of kInterpolationActions, so anything outside 0 to 5 stops
  // here.
  if (int32_t(Value) < 0 || int32_t(Value) > 5) return;
  for (int32_t i = 0; i < 6; ++i)
    if (QAction* a = Action(QString::fromLatin1(kInterpolationActions[i]))) {
      a->setCheckable(true);
      a->setChecked(i == int32_t(Value));
    }
  QAction* main = Action(QStringLiteral("Action_Modes_InsertValuesInterpolationMode"));
  if (QAction* a = Action(QString::fromLatin1(kInterpolationActions[int32_t(Value)])); main && a) main->setIcon(a->icon());
}

void TFormMehrspurEditor::Action_Modes_InsertValuesInterpolationModeExecute() {
  if (MenuLoopActive()) return;
  // The remainder closes the cycle: mode 5 is followed by (5 + 1) % 6 = 0.
  SetInsertValuesInterpolationMode(static_cast<TInsertValuesInterpolationMode>((int32_t(FInsertValuesInterpolationMode) + 1) % 6));
}

// Modes 0 to 4 are set directly, as the five mode actions ask. Another value, such as the -1 from
// the main action, steps to the next mode, and the media manager is told how many values the
// current command uses.
void TFormMehrspurEditor::Toggle_CommandParametersEditMode(int32_t Mode) {
  if (MenuLoopActive()) return;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (gmm == nullptr) return;
  if (Mode >= 0 && Mode <= 4) {
    gmm->SetEditParametersMode(static_cast<TEditParametersMode>(Mode));
  } else {
    TMehrSpurControl* t = ActiveTimeline();
    if (t == nullptr) return;
    int32_t n = 3;
    if (TCommandListmanager* store = t->Store()) {
      // The current command is looked at only if this access was granted and while the object is
      // alive; its scope ends before the media manager is called.
      TStoreAccess access(store, false);
      if (access)
        if (auto* fade = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(store->ActualCommand())) n = fade->Used_Num_Values();
    }
    gmm->SwitchToNext_EditParametersMode(n);
  }
  // Read back from the media manager, because in the stepping case the new mode is decided there.
  const int32_t now = int32_t(gmm->EditParametersMode());
  QAction* main = Action(QStringLiteral("Action_Modes_EditparametersMode"));
  for (int32_t i = 0; i < 5; ++i)
    if (QAction* a = Action(QString::fromLatin1(kEditParameterActions[i]))) {
      a->setCheckable(true);
      a->setChecked(i == now);
      if (i == now && main) main->setIcon(a->icon());
    }
}

// Flips the check mark, then has the shown store refresh its commands in progress.
// Action_Modes_SingleMode_Active uses this too, so a flip by key has the same effect as one by
// button.
void TFormMehrspurEditor::Toggle_Modes_SingleMode() {
  QAction* a = Action(QStringLiteral("Action_Modes_SingleMode"));
  if (a == nullptr) return;
  a->setChecked(!a->isChecked());
  if (TMehrSpurControl* t = ActiveTimeline())
    if (TCommandListmanager* store = t->Store()) store->RefreshCommandsInProgress();
}

// Answers whether single mode is on and lets Alt switch it while doing so. Shift_SingleMode_Active
// holds the key state of the previous call. With single off, the first call with Alt down only
// notes the key, the second switches single on, and the first call after the release switches it
// off again.
bool TFormMehrspurEditor::Action_Modes_SingleMode_Active() {
  QAction* a = Action(QStringLiteral("Action_Modes_SingleMode"));
  if (a == nullptr) return false;
  // The down state is the top bit of the returned value, so a pressed key reads as negative.
  const bool alt = GetAsyncKeyStateIfActive(VK_MENU) < 0;
  if (Shift_SingleMode_Active && a->isChecked() != alt) Toggle_Modes_SingleMode();
  Shift_SingleMode_Active = alt;
  return a->isChecked();
}

// Refreshes the mode button and, as a side effect, the remembered mode that Activate_LastEditMode
// and the insert stepping rely on. Without a call after a mode change they would work with an
// outdated one.
void TFormMehrspurEditor::TrackModusAnzeige() {
  if (FApplicationShuttingDown) return;
  TMehrSpurControl* t = ActiveTimeline();
  QAction* a = Action(QStringLiteral("Action_Modes_ActualEditMode"));
  if (t == nullptr || a == nullptr) return;
  const TSBMModus m = t->SpurBearbeitungsModus();
  const QString key = FActions->Keys(a).value(0).toString(QKeySequence::NativeText);
  QString caption;
  if (LANGroupHook().ClientIsEnabled()) {
    // A client only follows its server: the button says so, and with what rights it runs.
    QString privileges;
    GetProcessPrivilegeLevel(privileges);
    caption = QStringLiteral("ORV-NET Client mode [") + privileges + QStringLiteral(" privileges]");
  } else {
    caption = QString::fromLatin1(EditModeDescriptions(m).Descr);
  }
  // The log keeps what the operator was shown, once per change.
  if (a->text() != caption) MultitrackEditorLog(QStringLiteral("Edit mode: ") + caption.trimmed());
  // Set after the comparison; done earlier, both texts would match and no change would reach the
  // log.
  a->setText(caption);
  // Normal is not remembered, or the way back to the last mode would be lost.
  if (m == SBM_Normal) {
    a->setToolTip(QStringLiteral("Actual edit-mode:") + QString::fromLatin1(EditModeDescriptions(SBM_Normal).Descr) +
                  QStringLiteral("\r\nClick to activate ") +
                  QString::fromLatin1(EditModeDescriptions(Last_SpurBearbeitungsModus).Descr) + QStringLiteral(" [") + key +
                  QLatin1Char(']'));
  } else {
    Last_SpurBearbeitungsModus = m;
    a->setToolTip(QStringLiteral("Actual edit-mode:") + QString::fromLatin1(EditModeDescriptions(m).Descr) +
                  QStringLiteral("\r\nClick to activate Unlocked/Normal mode [") + key + QLatin1Char(']'));
  }
}

// Connects the mode and last-function actions to their code and gives them their start values.
// Handlers that need the timeline look it up when they run, so none has to be assigned yet.
void TFormMehrspurEditor::InstallEditModeActions() {
  // One action that toggles a mode. Busy becomes the BusyCheck argument; Holder names the
  // last-function button to update, with nullptr for none.
  struct TModeRow {
    const char* Name;
    TSBMModus Mode;
    bool Busy;
    const char* Holder;
  };
  const QString insert = QStringLiteral("Action_Edit_Commands_Insert_DoLastInsert");
  const TModeRow modes[] = {
      {"Action_Area_CreateWithTheMouse", SBM_MarkArea, true, "Action_Tracks_Area_DoLastArea"},
      {"Action_EditMode_Function_StretchSelectedCommands", SBM_StretchSelectedCommands, true, nullptr},
      {"Action_EditMode_Wave_InsertSample", SBM_InsertWaveSample, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_Wave_InsertVolumePoints", SBM_InsertWaveVolumePoints, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_lumaVISO_InsertSingleCommand", SBM_InsertSubTrackCommands_Single, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_lumaVISO_InsertGroupOfCommands", SBM_InsertSubtrackCommands_Group, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_lumaVISO_InsertCompleteStatus", SBM_InsertSubtrackCommands_Complete, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_PCOM_InsertFadeCommands", SBM_InsertPCOMFadeCommands, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_PCOM_InsertFadeCommandsWithTransport", SBM_InsertPCOMFadeCommandsWithTransport, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_PCOM_InsertFlashCommands", SBM_InsertPCOMFlashCommands, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_PCOM_InsertTransportCommands", SBM_InsertPCOMTransportCommands, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_PCOM_InsertShutterCommands", SBM_InsertPCOMShutterCommands, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_PCOM_InsertStandbyCommands", SBM_InsertPCOMStandbyCommands, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_PCOM_InsertRelaisCommands", SBM_InsertPCOMRelaisCommands, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_PCOM_InsertRS232Commands", SBM_InsertPCOMRS232Commands, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_PCOM_InsertIRCommands", SBM_InsertPCOMIRCommands, true, "Action_Edit_Commands_Insert_DoLastInsert"},
      {"Action_EditMode_DMX_InsertSingleCommand", SBM_InsertDMXCommands_Single, true, "Action_Edit_Commands_Insert_DoLastInsert"},
  };
  for (const TModeRow& r : modes) {
    const QString name = QString::fromLatin1(r.Name);
    const QString holder = r.Holder ? QString::fromLatin1(r.Holder) : QString();
    // The row is captured by value since the table ends with this function; its char pointers stay
    // valid because they point to string literals.
    SetActionHandler(name, [this, r, name, holder] { ToggleEditMode(r.Mode, r.Busy, name, holder); });
  }
  // Has its own handler because ToggleEditMode returns early when normal is asked for in normal
  // mode, and the insert button would then not learn of this function.
  SetActionHandler(QStringLiteral("Action_EditMode_InsertControlCommands"), [this, insert] {
    TMehrSpurControl* t = ActiveTimeline();
    if (t == nullptr || t->SpurBearbeitungsModus() == SBM_Locked) return;
    // Control commands are inserted in normal editing.
    t->SetSpurBearbeitungsModus(SBM_Normal);
    SetLastFunction(insert, QStringLiteral("Action_EditMode_InsertControlCommands"));
  });
  SetActionHandler(QStringLiteral("Action_Modes_ActualEditMode"), [this] { Activate_LastEditMode(); });
  // The list with Shift serves the last mode, the one without it the insert stepping; they share
  // no entry, so neither shortcut makes the other ambiguous.
  FActions->AddKeys(Action(QStringLiteral("Action_Modes_ActualEditMode")), LayoutKeySequences(true));
  SetActionHandler(QStringLiteral("Action_ToggleToNextInsertCommandsMode"), [this] { Action_ToggleToNextInsertCommandsModeExecute(); });
  FActions->AddKeys(Action(QStringLiteral("Action_ToggleToNextInsertCommandsMode")), LayoutKeySequences(false));
  const TInsertValuesMode values[3] = {ivDefault, ivActual, ivPrevCommand};
  const char* valueNames[3] = {"Action_Modes_InsertValuesMode_Default", "Action_Modes_InsertValuesMode_Actual",
                               "Action_Modes_InsertValuesMode_PrevCommand"};
  for (int32_t i = 0; i < 3; ++i)
    SetActionHandler(QString::fromLatin1(valueNames[i]), [this, v = values[i]] { SetInsertValuesMode(v); });
  SetActionHandler(QStringLiteral("Action_Modes_InsertValuesMode"), [this] { Action_ShortCut_Modes_Toggle_InsertValuesModeExecute(); });
  for (int32_t i = 0; i < 6; ++i)
    SetActionHandler(QString::fromLatin1(kInterpolationActions[i]),
                     [this, i] { SetInsertValuesInterpolationMode(static_cast<TInsertValuesInterpolationMode>(i)); });
  SetActionHandler(QStringLiteral("Action_Modes_InsertValuesInterpolationMode"), [this] { Action_Modes_InsertValuesInterpolationModeExecute(); });
  SetActionHandler(QStringLiteral("Action_Modes_EditparametersMode"), [this] { Toggle_CommandParametersEditMode(-1); });
  for (int32_t i = 0; i < 5; ++i)
    SetActionHandler(QString::fromLatin1(kEditParameterActions[i]), [this, i] { Toggle_CommandParametersEditMode(i); });
  Action(QStringLiteral("Action_Modes_SingleMode"))->setCheckable(true);
  SetActionHandler(QStringLiteral("Action_Modes_SingleMode"), [this] { Toggle_Modes_SingleMode(); });
  QAction* absolute = Action(QStringLiteral("Action_Modes_AbsoluteConnection"));
  absolute->setCheckable(true);
  absolute->setChecked(GlobalSettings_ReadBool(QStringLiteral("FormMehrspurEditor"),
                                               QStringLiteral("Action_Modes_AbsoluteConnection_Down"), true));
  SetActionHandler(QStringLiteral("Action_Modes_AbsoluteConnection"), [absolute] { absolute->setChecked(!absolute->isChecked()); });
  for (const char* toggle : {"Action_Modes_SwapSnapMode", "Action_Modes_SwapXFineMode", "Action_Modes_SwapYFineMode"}) {
    QAction* a = Action(QString::fromLatin1(toggle));
    a->setCheckable(true);
    SetActionHandler(QString::fromLatin1(toggle), [a] { a->setChecked(!a->isChecked()); });
  }
  // Snap comes back as it was left; single, X-fine and Y-fine always start off.
  Action(QStringLiteral("Action_Modes_SwapSnapMode"))
      ->setChecked(GlobalSettings_ReadBool(QStringLiteral("FormMehrspurEditor"), QStringLiteral("Action_Modes_SwapSnapMode_Checked"), true));
  // The holders repeat the function they were given last.
  for (const char* holder : {"Action_Edit_Commands_Insert_DoLastInsert", "Action_Edit_Commands_Select_DoLastSelect",
                             "Action_Tracks_Area_DoLastArea", "Action_Tracks_Size_DoLastSize", "Action_Tracks_Select_DoLastSelect",
                             "Action_Tracks_Zoom_DoLastZoom", "Action_Tracks_Scroll_DoLastScroll"}) {
    const QString name = QString::fromLatin1(holder);
    // This handler looks the source up when it runs, so a later SetLastFunction takes effect
    // without a new handler; with no source stored it does nothing.
    SetActionHandler(name, [this, name] {
      if (QAction* a = LastFunction(name)) a->trigger();
    });
  }
  SetLastFunction(insert, QStringLiteral("Action_EditMode_lumaVISO_InsertSingleCommand"));
  SetLastFunction(QStringLiteral("Action_Tracks_Area_DoLastArea"), QStringLiteral("Action_Area_CreateWithTheMouse"));
  SetLastFunction(QStringLiteral("Action_Edit_Commands_Select_DoLastSelect"), QStringLiteral("Action_Commands_Select_RightOfLocator"));
  SetLastFunction(QStringLiteral("Action_Tracks_Size_DoLastSize"), QStringLiteral("Action_Tracks_Size_Big"));
  SetLastFunction(QStringLiteral("Action_Tracks_Select_DoLastSelect"), QStringLiteral("Action_Tracks_Select_All"));
  // Goes through the setters, not the fields, so the check marks, the FMainLoop copy and the main
  // icon match from the start.
  SetInsertValuesMode(ivDefault);
  SetInsertValuesInterpolationMode(iviPrevCommand);
}
