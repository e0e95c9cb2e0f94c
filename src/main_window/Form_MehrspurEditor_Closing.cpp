// The main window's close: the question, the projects' and other windows' answers, the ordered
// shutdown, the session end, and the settings written on the way out.

#include "main_window/Form_MehrspurEditor.h"

#include "main_window/Form_MehrspurEditor_Shared.h"
#include "main_window/MainWindow_Hooks.h"

#include "audio_tracks/Form_WaveEditor.h"
#include "core/CachedFile_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/HookSlot.h"
#include "explorer/CachedFileInfos_Manager.h"
#include "explorer/Form_Explorer.h"
#include "main_window/MainWindow_WindowManager.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/MainWindowLog.h"
#include "playback/Sys_Infos_Thread.h"
#include "render/objects/QMT_Bitmap.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/Form_ORVDialog.h"
#include "ui/ORVDialogMessage.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include <exception>

using namespace mehrspur_editor;

namespace {

// Each slot stays empty until one of the setters at the end of the file fills it. Every use
// fetches the hook into a local and tests it first, so with an empty slot the step simply does
// nothing and the shutdown goes on.
THookSlot<TMainWindowShutdownHook> g_ShutDownLANServer{"LANServerShutdownHook"};
THookSlot<TMainWindowShutdownHook> g_ResetLANServerSockets{"LANServerSocketResetHook"};
THookSlot<TMainWindowShutdownHook> g_ShutDownLANClient{"LANClientShutdownHook"};
THookSlot<TMainWindowShutdownHook> g_ReleaseLANAdapterManager{"LANAdapterManagerReleaseHook"};
THookSlot<TMainWindowShutdownHook> g_ReleaseRemoteCommandsManager{"RemoteCommandsManagerReleaseHook"};

// One logged step of the ordered shutdown, with its "...DONE" line.
template <typename F>
void ShutdownStep(const QString& What, F&& Work) {
  MultitrackEditorLog(QStringLiteral("Shutting down... (") + What + QStringLiteral(")..."), true);
  // An exception from Work leaves this function before the DONE line is written, so a start line
  // without its DONE line in the log marks the step that failed.
  Work();
  MultitrackEditorLog(QStringLiteral("Shutting down... (") + What + QStringLiteral(")...DONE"), true);
}

}  // namespace

int TFormMehrspurEditor::QueryEndSession() {
  TForm_Editor::QueryEndSession();
  // The base class is told first, but its result is dropped; the answer given to the caller is the
  // main loop's.
  return FMainLoop.QueryEndSession();
}

int TFormMehrspurEditor::EndSession() {
  TForm_Editor::EndSession();
  // The main loop gets the actual closing as a callback. The flag has to be set before close(),
  // because FormCloseQuery reads it to leave out the exit question; modified projects and the
  // other windows are still asked.
  return FMainLoop.EndSession([this] {
    FCloseWithoutConfirmation = true;
    close();
  });
}

// ---- closing ----

void TFormMehrspurEditor::FormCloseQuery(QObject* Sender, bool& CanClose) {
  // Until the engine is initialized each close is refused, even one that the later checks would
  // let through.
  if (!FEngineInitialized) {
    CanClose = false;
    return;
  }
  // Once a close has been accepted, nobody is asked again. This is also how the repeated close
  // after a running export gets through without a second question.
  if (FApplicationShuttingDown) {
    CanClose = true;
    return;
  }
  // A second close while the question is open: the running query decides, and the shutdown
  // must not start underneath it.
  if (FCloseQueryRunning) {
    CanClose = false;
    return;
  }
  FCloseQueryRunning = true;
  TSystemBusyScope busy;
  try {
    if (ProjectOpening) {
      CanClose = false;
    } else if (FCloseWithoutConfirmation || WindowsSessionEnding.load() || UnattendedClose.load()) {
      CanClose = true;
    } else {
      // Only IDOK closes the program; any other result of the dialog counts as a refusal.
      const int32_t answer =
          TORVDialogWithTimeOut::MessageBox(QStringLiteral("Really exit ") + EditionName() + QLatin1Char('?'),
                                            QStringLiteral("Confirm closing software"), MB_OKCANCEL, 10000);
      CanClose = answer == IDOK;
    }
    // Each modified project asks in turn, once per accepted close; Cancel keeps the program.
    if (CanClose && !FDocumentsCloseQueried) {
      FDocumentsCloseQueried = true;
      // The loop condition tests CanClose before each sheet, so the first refusal ends the round:
      // with three projects and a Cancel in the second, the third is never asked. Pages that are
      // not a TDateiSheet are passed over.
      for (int i = 0; CanClose && i < PageControl_Dateien->count(); ++i)
        if (auto* sheet = qobject_cast<TDateiSheet*>(PageControl_Dateien->widget(i))) CanClose = sheet->CanClose();
    }
    // Then every other window of the program, in list order; the first refusal ends it.
    if (CanClose) {
      TProgramCloseQueryScope asking;
      // This is a copy of the list, held through QPointer: a window's answer may change the shared
      // list or delete a window without upsetting the loop, and a deleted one reads as null and is
      // skipped.
      const QList<QPointer<QWidget>> windows = ToolWindowList();
      for (const QPointer<QWidget>& w : windows) {
        if (!CanClose) break;
        if (!w || w == this || w == Sender) continue;
        // The form writes its answer straight into CanClose, which the next pass tests. Widgets of
        // other classes have no say.
        if (auto* form = qobject_cast<TFormORVBaseClass*>(w.data())) form->FormCloseQuery(Sender, CanClose);
      }
    }
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("ApplicationCloseQuery Exception: ") + QString::fromUtf8(e.what()));
    FCloseQueryRunning = false;
    CanClose = false;
    return;
  }
  // A refusal from any side, including a tool window after all projects agreed, clears the mark,
  // so the next close attempt asks the projects again.
  FDocumentsCloseQueried = CanClose;
  if (CanClose) {
    FApplicationShuttingDown = true;
    ProgramClosing = true;
    // An export steps the renderer inside this close's call chain: the shutdown would free what
    // it reads. It stops at its next check (ProgramClosing); the close comes again after it.
    if (OfflineRunActive()) {
      // This close is refused although the shutdown flags stay set. The repeated close then meets
      // FApplicationShuttingDown at the top of this method and is accepted at once.
      CanClose = false;
      MultitrackEditorLog(QStringLiteral("Shutting down... (waiting for the running export to end)..."), true);
      // The callback runs later, so it holds the window through a QPointer and does nothing if the
      // window is gone by then.
      AfterOfflineRuns([self = QPointer<TFormMehrspurEditor>(this)] {
        if (self) self->close();
      });
    }
  } else {
    // Permission to skip the question lasts for one attempt only: if a project or window refuses
    // an unconfirmed close, the next close by hand asks again.
    FCloseWithoutConfirmation = false;
  }
  FCloseQueryRunning = false;
}

void TFormMehrspurEditor::FormClose(QObject*, TCloseAction& Action) {
  ApplicationFormClose();
  Action = caFree;
}

void TFormMehrspurEditor::ApplicationFormClose() {
  if (FFormClose_DONE) return;
  // Set before any work is done, so a call that arrives while the shutdown is still running
  // returns at once instead of starting the steps a second time.
  FFormClose_DONE = true;
  TSystemBusyScope busy;
  // Both flags are set here as well, so the shutdown does not depend on FormCloseQuery having run
  // before it.
  FApplicationShuttingDown = true;
  ProgramClosing = true;
  SetMainWindowLogClosing(true);
  FIdleTimer->stop();
  const int64_t started = GetGlobalMSecClock();
  try {
    // Playback stops before anything else is taken down, since the later steps close the projects
    // and free the media manager.
    Global_StopPlaying();
    if (TFormWaveEditor* wave = FormWaveEditor()) wave->Stop_All();
    MultitrackEditorLog(QStringLiteral("Shutting down... (Closing opened dialogs)..."), true);
    ReleaseORVDialogs();
    // The window settings are saved while the tool windows are still in place; further down they
    // are hidden, undocked and dropped from the list.
    WindowManager_SaveWindowSettings(-1);
    WindowManagerState = 4;
    ShutdownStep(QStringLiteral("Prepare GlobalMEDIA manager"), [] {
      if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) gmm->Before_ShutDown();
    });
    ShutdownStep(QStringLiteral("Prepare streamingMEDIA manager"), [] {
      if (TGlobal_streamingMEDIAObjectsManager* m = GlobalStreamingMediaObjectsManager()) m->BeforeShutDown();
    });
    MultitrackEditorLog(QStringLiteral("Shutting down... (Closing opened projects)..."), true);
    Close_AllSheets();
    ShutdownStep(QStringLiteral("Shutdown ORV NET server"), [] {
      if (TMainWindowShutdownHook shutDown = g_ShutDownLANServer.Installed()) shutDown();
    });
    ShutdownStep(QStringLiteral("Shutdown ORV NET client"), [] {
      if (TMainWindowShutdownHook shutDown = g_ShutDownLANClient.Installed()) shutDown();
    });
    ShutdownStep(QStringLiteral("Saving explorer cache"), [] { CachedFileInfosWithThumbs_Save(); });
    ShutdownStep(QStringLiteral("Saving texture cache"), [] {
      if (TCachedFileAccessManager* cache = TextureCacheManager()) cache->Save();
    });
    // A reference this time, not a copy, because the clear() below must empty the shared list
    // itself.
    QList<QPointer<QWidget>>& list = ToolWindowList();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
      QWidget* w = list[i];
      if (!w) continue;
      const QString caption = w->windowTitle();
      MultitrackEditorLog(
          QStringLiteral("Shutting down... (WillBeClosed: ") + caption + QStringLiteral(")..."), true);
      // Each window has its own try block, so one that throws while saving is logged and the
      // remaining windows still get their call. The main window is not skipped here, unlike in the
      // next loop.
      try {
        if (auto* form = qobject_cast<TFormORVBaseClass*>(w)) form->FormWillBeClosed();
        MultitrackEditorLog(
            QStringLiteral("Shutting down... (WillBeClosed: ") + caption + QStringLiteral(")...OK"), true);
      } catch (const std::exception& e) {
        MultitrackEditorLog(QStringLiteral("Shutting down... Exception in FormWillBeClosed(") + caption +
                            QStringLiteral("): ") + QString::fromUtf8(e.what()));
      }
    }
    TWindowManager& wm = WindowManager();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
      QWidget* w = list[i];
      if (!w || w == this) continue;
      if (w->isVisible()) w->hide();
      // A docked window goes back to its owner, so it is freed as a window of its own.
      if (!w->isWindow() && wm.Environment().FloatAt) wm.Environment().FloatAt(w, QRect(w->mapToGlobal(QPoint()), w->size()));
    }
    list.clear();
    // The system-information thread reads the transport; it ends first.
    FMainLoop.CPU_Infos_Thread.reset();
    // This must come after the FormWillBeClosed round, in which the main window still reads the
    // playback volume from the manager.
    ShutdownStep(QStringLiteral("Releasing global media manager"), [] { FreeGlobalMediaManager(); });
    ShutdownStep(QStringLiteral("Releasing ORV NET adapter manager"), [] {
      if (TMainWindowShutdownHook release = g_ReleaseLANAdapterManager.Installed()) release();
    });
    ShutdownStep(QStringLiteral("Releasing remote commands manager"), [] {
      if (TMainWindowShutdownHook release = g_ReleaseRemoteCommandsManager.Installed()) release();
    });
    // The time is the clock now minus the clock at the start: 5000 at the start and 8200 here logs
    // 3200 ms.
    MultitrackEditorLog(QStringLiteral("Shutting down... good bye... tschuess... nearly done now [Took ") +
                            IntToStrThousandsPadded(GetGlobalMSecClock() - started, 0) +
                            QStringLiteral("ms until now]..."),
                        true);
  } catch (const std::exception& e) {
    // An exception that gets here skips all remaining steps of the sequence, but the code below
    // still runs, so the program quits even after a failed shutdown.
    MultitrackEditorLog(QStringLiteral("ApplicationFormClose() Exception: ") + QString::fromUtf8(e.what()));
    // The group's sockets must not outlive a shutdown that stopped half way.
    if (TMainWindowShutdownHook reset = g_ResetLANServerSockets.Installed()) reset();
  }
  ProgramNotRunning = true;
  // The program ends with its main window, whatever other windows remain.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

void TFormMehrspurEditor::FormWillBeClosed() {
  TForm_Editor::FormWillBeClosed();
  if (FFormExplorer) FFormExplorer->FormWillBeClosed();
  FProjekte->WriteProjectHistory();
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    GlobalSettings_WriteInteger(kGlobalSection, QStringLiteral("PlaybackVolume"), gmm->Volume());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ScrollMode"), FMainLoop.FScrollMode);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("PlayMode"), FMainLoop.FPlaymode);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Action_InformationsMode_Headerpanel_Main"), FInformationsMode_Headerpanel);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Action_InformationsMode_Track_Main"), FInformationsMode_Track);
  for (const char* mode : {"Action_Modes_SingleMode", "Action_Modes_SwapSnapMode", "Action_Modes_Grid_Off", "Action_Modes_Grid_ShowOnly",
                           "Action_Modes_Grid_ON", "Action_Modes_SwapXFineMode", "Action_Modes_SwapYFineMode"})
    if (QAction* a = Action(QString::fromLatin1(mode)))
      GlobalSettings_WriteBool(kSection, QString::fromLatin1(mode) + QStringLiteral("_Checked"), a->isChecked());
  // Kept out of the loop above because its key ends in _Down instead of _Checked.
  if (QAction* a = Action(QStringLiteral("Action_Modes_AbsoluteConnection")))
    GlobalSettings_WriteBool(kSection, QStringLiteral("Action_Modes_AbsoluteConnection_Down"), a->isChecked());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("InsertValuesMode"), FMainLoop.FInsertValuesMode);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Panel_LocatorAndAreaInfo_Width"), Panel_LocatorAndAreaInfo->width());
  SaveRollUpPanels();
  GlobalSettings_WriteString(kSection, QStringLiteral("Project_FileName"), FProjectDialogFileName);
  GlobalSettings_WriteString(kSection, QStringLiteral("Macro_FileName"), FMacroDialogFileName);
  GlobalSettings_WriteString(kGlobalSection, QStringLiteral("Help_FileName"), FHelpFileName);
  GlobalSettings_WriteBool(kSection, QStringLiteral("PresenterMode"), FPresenterMode);
  GlobalSettings_WriteBool(kSection, QStringLiteral("PresenterModeAlwaysToggleESCF5"), FPresenterModeAlwaysToggleESCF5);
  // Each presenter key carries the name of its own setting, so the table alone decides which
  // entries are written.
  for (const TPresenterKey& k : FPresenterKeys) GlobalSettings_WriteString(kSection, k.Setting, k.Command);
  // What is still waiting in the hand-over queue is discarded, not opened at the next start.
  QString entry;
  TGlobalRegistryManager* registry = GetGlobalRegistryManager();
  // Counts the entries taken until the registry has no more to give; an empty queue leaves it at 0
  // and logs nothing.
  int discarded = 0;
  while (registry->GetNextCommandToExecute(entry, false)) ++discarded;
  if (discarded > 0)
    MultitrackEditorLog(QString::number(discarded) +
                        QStringLiteral(" queued command(s) discarded at shutdown"));
}

void SetLANAdapterManagerReleaseHook(TMainWindowShutdownHook Hook) { g_ReleaseLANAdapterManager.Set(Hook); }
void SetRemoteCommandsManagerReleaseHook(TMainWindowShutdownHook Hook) { g_ReleaseRemoteCommandsManager.Set(Hook); }

// The two hooks run on different paths: ShutDown is a regular step after the projects are closed,
// while SocketReset is called only when the shutdown sequence is broken off by an exception.
void SetLANServerShutdownHooks(TMainWindowShutdownHook ShutDown, TMainWindowShutdownHook SocketReset) {
  g_ShutDownLANServer.Set(ShutDown);
  g_ResetLANServerSockets.Set(SocketReset);
}

void SetLANClientShutdownHook(TMainWindowShutdownHook ShutDown) { g_ShutDownLANClient.Set(ShutDown); }
