// The main window's idle step: the inherited tool-window upkeep on every call and, at most every
// 200 ms, the action states, the LAN-client edit lock and the information sections.

#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Threads.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/Global_StartupManager.h"
#include "playback/MainWindowLog.h"
#include "playback/MehrspurEditor_MainLoop.h"
#include "ui/Form_ORVBaseClass.h"

#include <exception>

// Entered again from within itself, for example through a nested message loop, it returns at once
// by the flag that guard holds.
void TMehrspurEditor_MainLoop::IdleAction(QObject*, int64_t Time) {
  if (ProgramNotRunning.load() || ProgramClosing.load() || !MainLoopTransport() || InMainWindowIdleAction)
    return;
  TFlagScope guard(InMainWindowIdleAction);
  MehrspurEditorHost().MainWindowInheritedIdleAction(Time);
  // Measured from the end of the last full pass: if that ended at 1000, a call at 1150 stops here
  // and one at 1200 goes on.
  if (Time - NextIdleAction < 200) return;
  try {
    FullIdlePass();
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("TFormMehrspurEditor.IdleAction exception: ") +
                        QString::fromUtf8(e.what()));
  }
  // Also reached after a caught exception, so a failing pass is retried and logged only after the
  // same pause.
  NextIdleAction = GMM_Clock();
}

// Needs a transport, which it dereferences unchecked; IdleAction tests for it first. The states
// are collected in ActionStates and handed to the host together at the end.
void TMehrspurEditor_MainLoop::FullIdlePass() {
  IMehrspurEditorHost& host = MehrspurEditorHost();
  IMainLoopTransport& t = *MainLoopTransport();

  // Tray icon: set up, hidden and shown again in the first three passes.
  switch (TrayIconStage) {
    case 0:
      host.TrayIcon_Setup(EditionName());
      host.TrayIcon_SetVisible(true);
      // The stage advances after the host calls, so a pass that throws in them repeats the stage.
      TrayIconStage = 1;
      break;
    case 1:
      host.TrayIcon_SetVisible(false);
      TrayIconStage = 2;
      break;
    case 2:
      host.TrayIcon_SetVisible(true);
      TrayIconStage = 3;
      break;
    default:
      break;
  }
  host.ProgressDialogIdleAction();
  if (!IsSystemBusy()) host.ReleaseFocusIfNeeded();

  TMehrspurEditorActionStates& a = ActionStates;
  const bool output = host.VisualOutputEnabled();
  a.Output_OnOffChecked = output;
  a.Output_Actions = output;
  const bool multihead = output && !host.MultiheadRenderedInLANServerMode();
  // The caption is rebuilt only when the state changes; MultiheadEnabledTagSet forces it in the
  // first pass, when there is no earlier state to compare.
  if (!MultiheadEnabledTagSet || multihead != MultiheadEnabledTag) {
    MultiheadEnabledTagSet = true;
    MultiheadEnabledTag = multihead;
    a.MultiheadCaption =
        multihead ? QStringLiteral("Multihead") : QStringLiteral("Multihead (disabled by ORV-NET Server!)");
  }
  a.Multihead = multihead;

  // Project state. A LAN-group client never edits: its timeline stays locked.
  const bool projectOpen = host.TimelineActive();
  IGMM_LANGroup* lan = GMMLANGroup();
  const bool client = lan && lan->Client_GetIsEnabled();
  // Done before editable is computed, so this pass already sees the lock. It is checked in each
  // pass, so a timeline unlocked in between is locked again.
  if (client && projectOpen && host.Timeline_EditMode() != SBM_Locked) host.Timeline_SetEditModeLocked();
  // The host's display is refreshed only when the client state changes, not in every pass.
  if (ClientStateTag != int32_t(client)) {
    ClientStateTag = int32_t(client);
    host.TrackModusAnzeige();
  }
  const bool editable =
      projectOpen && !client && !t.IsBusyLoadingOrSaving() && host.Timeline_EditMode() != SBM_Locked;
  a.ProjectOpen = projectOpen;
  a.Editable = editable;
  // Equal ends mean no area: 500 to 500 reads as absent.
  a.AreaPresent = projectOpen && host.AreaStart() != host.AreaEnd();
  a.SelectionPresent = projectOpen && host.SelectionPresent();
  const bool canGroup = projectOpen && host.CanGroup();
  const bool canUngroup = projectOpen && host.CanUngroup();
  const bool canCopy = projectOpen && host.CanCopy();
  const bool canPaste = projectOpen && host.CanPaste();
  // Undo and redo are asked for only when the manager's tag or the editable state changes;
  // otherwise the cached answers stand. Closing the project resets them, so the next editable
  // project differs from the stored false and is queried even if its tag happens to match.
  if (!projectOpen) {
    FCanUndo = false;
    FCanRedo = false;
    FProjectLoadedAndUnlocked = false;
  } else if (host.UndoManagerChangedTag() != FUndoManagerChangedTag ||
             editable != FProjectLoadedAndUnlocked) {
    FUndoManagerChangedTag = host.UndoManagerChangedTag();
    FProjectLoadedAndUnlocked = editable;
    ++FCanUndoRedoTag;
    FCanUndo = editable && host.UndoManager_CanUndo();
    FCanRedo = editable && host.UndoManager_CanRedo();
  }

  // Project menu.
  const bool modal = IsModalLoopActive();
  // Opening, saving under a new name and closing are barred while a modal loop runs; plain saving
  // stays available.
  a.Project_OpenNew = ProgramStarted.load() && !modal;
  a.Project_History = a.Project_OpenNew && !host.ProjectHistoryEmpty();
  a.Project_Save = projectOpen;
  a.Project_SaveAs = projectOpen && !modal;
  a.Project_Close = projectOpen && !modal;
  a.Project_CloseAll = projectOpen && !modal;
  a.Project_Export = projectOpen;
  a.Project_Settings = projectOpen;
  a.GlobalSettings = true;
  a.ClearClipboard = host.ClipboardHasCommands();

  // Playback.
  a.Playback = projectOpen;
  // Read once so that the three checks below agree and at most one of them is set.
  const TMediaStatus status = t.Status();
  a.Playback_StopChecked = status == msStopped;
  a.Playback_PauseChecked = status == msPaused;
  a.Playback_StartChecked = status == msPlaying;
  a.Playback_ContinueChecked = host.ContinuePlayback();
  a.PlayModeChecked = FPlaymode;
  a.ScrollModeChecked = FScrollMode;

  // Edit.
  a.Undo = FCanUndo;
  a.Redo = FCanRedo;
  // Half the manager's step count is shown, rounded down: 6 and 7 both read as 3.
  a.UndoHint = QStringLiteral("Undo the last editing\r\n") +
               QString::number(host.UndoManager_UndoSteps() / 2) + QStringLiteral(" steps stored");
  a.RedoHint = QStringLiteral("Redo the last editing\r\n") +
               QString::number(host.UndoManager_RedoSteps() / 2) + QStringLiteral(" steps stored");
  // One action serves both directions: enabled if either is possible, checked only when ungrouping
  // is the sole choice.
  a.Group = canGroup || canUngroup;
  a.Group_Checked = canUngroup && !canGroup;
  a.Cut_Copy_Delete = canCopy;
  a.Paste = canPaste;
  a.StretchSelected = a.SelectionPresent;
  a.InsertAndSelect = editable;

  // Modes. Stored modes outside their range read as the default.
  a.Modes_CurrentEditMode = projectOpen;
  a.Modes_CurrentEditModeChecked = projectOpen && host.Timeline_EditMode() != SBM_Normal;
  a.Modes_EditParameters = editable;
  a.Modes_Grid = editable;
  a.Modes_SingleSnapFine = editable;
  // The correction is written back to the member, so later readers get the default too.
  if (FInsertValuesMode < 0 || FInsertValuesMode > 2) FInsertValuesMode = 0;
  if (FInsertValuesInterpolationMode < 0 || FInsertValuesInterpolationMode > 5)
    FInsertValuesInterpolationMode = 0;

  // View, tracks and area.
  a.View_ZoomScroll = projectOpen;
  a.View_Area = a.AreaPresent;
  a.View_ShowSelected = a.SelectionPresent;
  a.TracksAndArea = editable;

  // Comes after all states are set: if an earlier step throws, the host keeps the states it was
  // last given.
  host.ApplyActionStates(a);
  host.Update_InfoSections();
  // Counts completed passes only; one that throws doesn't get here.
  MehrspurEditorIdleActionCount.fetch_add(1);
}
