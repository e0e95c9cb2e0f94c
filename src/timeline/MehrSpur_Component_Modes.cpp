// TMehrSpurControl: switching the edit mode, with the edit lock and its password.

#include "timeline/MehrSpur_Component.h"
#include "project/MehrSpurProjekt.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "project/CommandList_Manager_Store.h"

namespace {
const QString kTag = QStringLiteral("Timeline");
}

bool TMehrSpurControl::AskPassword(const QString& Caption, const QString& Prompt, QString& Text) {
  Text.clear();
  return TimelineServicesHook().InputText(Caption, Prompt, true, Text);
}

// A refused or unknown mode still runs to the end, so the display state is refreshed and
// FSettingMode is cleared. While the flag is set, a nested call, for example from a handler of
// EvSpurBearbeitungsModusChanged, returns at once instead of switching again halfway through.
void TMehrSpurControl::SetSpurBearbeitungsModus(TSBMModus Value) {
  if (FSettingMode) return;
  FSettingMode = true;
  ITimelineServicesHook& services = TimelineServicesHook();
  ITimelineProject& project = Project();
  TCommandListmanager* store = Store();
  TSBMModus mode = Value;
  if (static_cast<int32_t>(mode) < 0 || static_cast<int32_t>(mode) >= SBM_Count) {
    LogEntry(QStringLiteral("Unknown edit mode ") + QString::number(static_cast<int32_t>(mode)) +
                 QStringLiteral(" ignored"),
             true, false, kTag);
    // Falling back to the mode in force makes mode equal to old, so the switch below is skipped
    // and EditModeDescriptions is not asked about a number outside 0 to SBM_Count - 1.
    mode = FSpurBearbeitungsModus;
  }
  // A LAN-group client only plays: it stays locked, and unlocking asks for no password.
  if (LANGroupHook().ClientIsEnabled() && mode != SBM_Locked) {
    if (FSpurBearbeitungsModus == SBM_Locked)
      LogEntry(QStringLiteral("LAN-group client: the timeline stays locked"), true, false, kTag);
    mode = SBM_Locked;
    // The marker serves two cases. Coming from an editing mode, the lock branch below finds it,
    // clears it and locks without a prompt. If the timeline is already locked nothing switches, so
    // the marker stays in the project and a later unlock passes without a password.
    project.SetEnableEditPassword(EnableEditPasswordLockMarker);
  }
  const TSBMModus old = FSpurBearbeitungsModus;
  if (mode != old) {
    bool accept = true;
    if (old == SBM_Locked) {
      QString stored = project.EnableEditPassword();
      if (stored == EnableEditPasswordLockMarker) {
        project.SetEnableEditPassword(QString());
        stored.clear();
      }
      if (!stored.isEmpty()) {
        QString typed;
        if (!AskPassword(QStringLiteral("Password check"),
                         QStringLiteral("Enter the password to disable locked-mode"), typed)) {
          accept = false;
        } else if (!EditPassword_Verify(typed, stored)) {
          LogEntry(QStringLiteral("Wrong password: editing stays locked"), true, false, kTag);
          accept = false;
        }
      }
    }
    // Leaving the stretch mode closes the running stretch before the new mode's own setup below
    // touches the selection.
    if (accept && old == SBM_StretchSelectedCommands) services.StretchSelectedCommands_Finish();
    if (accept) {
      if (mode == SBM_Locked) {
        const QString stored = project.EnableEditPassword();
        if (stored == EnableEditPasswordLockMarker) {
          project.SetEnableEditPassword(QString());
        } else {
          QString typed;
          if (TimelineServicesHook().InputText(QStringLiteral("Lock editing with a password?"),
                                               QStringLiteral("Enter a password"), true, typed)) {
            // Only the salted verifier is kept; an empty entry locks without a password.
            project.SetEnableEditPassword(typed.isEmpty() ? QString() : EditPassword_MakeVerifier(typed));
            project.SetFileDirty(true);
          } else {
            accept = false;
          }
        }
        if (accept) {
          // Open mouse edits end before UnSelectAll, while their commands are still selected and
          // the old mode is still in force.
          for (TCustomSpurControl* t : FTracks)
            if (t->GetMehrSpurModus() != msmIdle) t->FinishMouseEdit();
          FSelectRectActive = false;
          FMehrSpurModus = msmIdle;
          if (store) store->UnSelectAll();
        }
      } else if (mode == SBM_PasteClipboard) {
        accept = project.CanPasteClipboard();
        if (accept && store) store->SetActualCommand(nullptr);
      } else if (mode == SBM_StretchSelectedCommands) {
        accept = services.StretchSelectedCommands_Start();
      } else if (mode == SBM_AutoFadeDown) {
        TCustomCommand* sel = store ? store->SelectedCommand() : nullptr;
        accept = sel && sel->Selected() && services.CanAutoFadeDown(sel);
        // A non-null sel can have come only from store, so store needs no test of its own here.
        if (accept) store->SetActualCommand(sel);
      } else if (EditModeDescriptions(mode).ClearActualCommandOnActivate && store) {
        store->SetActualCommand(nullptr);
      }
    }
    if (accept) {
      // The field changes before the tracks are told, because each track reads the mode back from
      // the timeline to choose its cursor.
      FSpurBearbeitungsModus = mode;
      for (TCustomSpurControl* t : FTracks) t->SpurBearbeitungsModusChanged();
      FSpurBearbeitungsModusChangedTime = GetGlobalMSecClock();
      if (EvSpurBearbeitungsModusChanged) EvSpurBearbeitungsModusChanged(this);
      Invalidate_Tracks();
    }
  }
  // Both calls follow FSpurBearbeitungsModus, not the requested mode, so after a wrong password or
  // a refused paste they show the mode that is still in force.
  services.SetPresentationMode(FSpurBearbeitungsModus == SBM_Locked);
  services.SetEditingDisplay(FSpurBearbeitungsModus != SBM_Locked);
  FSettingMode = false;
}
