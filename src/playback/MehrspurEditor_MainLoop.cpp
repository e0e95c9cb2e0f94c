// The main-loop step, the main window's message handling and the registry hand-over queue.

#include "playback/MehrspurEditor_MainLoop.h"

#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/InstanceLock.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/Global_StartupManager.h"
#include "playback/MainWindowLog.h"
#include "playback/Sys_Infos_Thread.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/QMT_ValueInformator.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>

#include <cmath>
#include <exception>

std::atomic<uint64_t> MehrspurEditorIdleActionCount{0};

namespace {


QString ExceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }

const QString kEscFullScreen =
    QStringLiteral("ESC pressed in fullscreen mode -> Switching to windowed mode...");

// The open-files event; the start-up manager's, or one opened here when it has none (tests).
TNamedEvent* OpenFilesEventForQueue() {
  // The fallback event is a function-local static, built on first need and then shared by later
  // calls, so a state set through one call is still there in the next.
  if (TNamedEvent* e = OpenFilesEvent()) return e;
  static TNamedEvent own{QString::fromLatin1(ApplicationOpenFilesEventName), false};
  return &own;
}

}  // namespace

// Nothing starts here; the flag only decides whether Block200ms() may create the system-info
// thread.
TMehrspurEditor_MainLoop::TMehrspurEditor_MainLoop(bool StartSysInfosThread)
    : FStartSysInfosThread(StartSysInfosThread) {}

// The thread was given a pointer to this object, so it goes first, while the other members still
// exist.
TMehrspurEditor_MainLoop::~TMehrspurEditor_MainLoop() { CPU_Infos_Thread.reset(); }

bool TMehrspurEditor_MainLoop::IsIdentifiedLANClient() const {
  IGMM_LANGroup* lan = GMMLANGroup();
  return lan && lan->Client_GetIsIdentified();
}

// ---- message handling ----

bool TMehrspurEditor_MainLoop::WndProc(TMainWindowMessage Message, int32_t WParam, int64_t LParam) {
  if (ProgramNotRunning.load()) return false;
  IMehrspurEditorHost& host = MehrspurEditorHost();
  IGMM_MainWindow* main = GMMMainWindow();
  bool handled = false;
  switch (Message) {
    case TMainWindowMessage::KeyDown:
      // Both Escape actions can apply to one key press: with the about box showing over
      // full-screen output, Escape closes the box and leaves full screen as well.
      if (main && main->AboutBoxIsActuallyShowing() &&
          (WParam == VK_RETURN_KEY || WParam == VK_ESCAPE_KEY || WParam == VK_SPACE_KEY)) {
        main->AboutBoxClose();
        handled = true;
      }
      if (WParam == VK_ESCAPE_KEY && host.VisualOutputEnabled() && host.VisualOutputFullScreen()) {
        MultitrackEditorLog(kEscFullScreen);
        host.SetVisualOutputFullScreen(false);
        handled = true;
      }
      break;
    case TMainWindowMessage::SysKeyDown:
      if (WParam == VK_MENU_KEY) handled = true;
      // Escape here switches to a window and still reaches the inherited handling.
      if (WParam == VK_ESCAPE_KEY && host.VisualOutputEnabled() && host.VisualOutputFullScreen()) {
        MultitrackEditorLog(kEscFullScreen);
        host.SetVisualOutputFullScreen(false);
      }
      break;
    // These commands leave handled false, so the message counts as unhandled even after an action
    // ran.
    case TMainWindowMessage::AppCommand: {
      // Bits 16 to 23 carry the command and bits 0 to 15 the key state. An LParam of 0x000E0008
      // gives command 14 with key state 8.
      const int32_t command = int8_t((LParam >> 16) & 0xFF);
      const int32_t keyState = int32_t(LParam & 0xFFFF);
      switch (command) {
        case APPCOMMAND_VOLUME_MUTE:
        case APPCOMMAND_VOLUME_DOWN:
        case APPCOMMAND_VOLUME_UP:
          host.AudioMixer_SystemControlChange();
          break;
        case APPCOMMAND_MEDIA_NEXTTRACK:
          host.GotoNextControlCommand(false);
          break;
        case APPCOMMAND_MEDIA_PREVIOUSTRACK:
          host.GotoNextControlCommand(true);
          break;
        case APPCOMMAND_MEDIA_STOP:
          host.Global_StopPlaying();
          break;
        case APPCOMMAND_MEDIA_PLAY_PAUSE:
          // The whole key state is compared, so Ctrl alone starts and Shift alone pauses, while
          // Ctrl and Shift together fall through to toggle.
          host.StartPause(keyState == MK_CONTROL_STATE ? 1 : keyState == MK_SHIFT_STATE ? 2 : 0);
          break;
        case APPCOMMAND_MEDIA_PLAY:
          host.Global_StartPlaying();
          break;
        case APPCOMMAND_MEDIA_PAUSE:
          host.Global_PausePlaying();
          break;
        default:
          break;
      }
      break;
    }
  }
  return handled;
}

// Agrees to the end of the session by returning 1 and closes nothing itself. The confirmed flag
// makes the main window close on its next idle event.
int TMehrspurEditor_MainLoop::QueryEndSession() {
  MultitrackEditorLog(QStringLiteral("WM_QUERYENDSESSION received -> Initiating shutdown sequence..."));
  // The flag is shared with EndSession(), and the exchange lets only the first of the two messages
  // act. A repeated query just answers again.
  if (!WindowsSessionEnding.exchange(true)) {
    WindowsSessionExitConfirmed = true;
    if (IGMM_LANGroup* lan = GMMLANGroup(); lan && lan->Client_GetIsEnabled()) UnattendedClose = true;
  }
  return 1;
}

int TMehrspurEditor_MainLoop::EndSession(const std::function<void()>& Close) {
  MultitrackEditorLog(QStringLiteral("WM_ENDSESSION received -> Shutting down..."));
  // Acts only if no query set the flag before. UnattendedClose must be set ahead of Close(), or
  // the close query would ask on a LAN client.
  if (!WindowsSessionEnding.exchange(true)) {
    if (IGMM_LANGroup* lan = GMMLANGroup(); lan && lan->Client_GetIsEnabled()) UnattendedClose = true;
    if (Close) Close();
  }
  return 0;
}

// ---- the step ----

void TMehrspurEditor_MainLoop::DoIdleActionSynchronized() {
  TFlagScope marker(InDoIdleActionSynchronized);
  try {
    ProcessMessagesThrottled();
    // Tested after the message processing, since a message handled there may have started the
    // shutdown.
    if (!ProgramClosing.load()) {
      bool done = false;
      ApplicationEventsIdle(nullptr, done);
    }
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("DoIdleActionSynchronized() exception: ") + ExceptionText(e));
  }
}

// The transport gets IdleActionDone() even when the step was skipped because of closing or
// returned at once because another one is running. When closing skips the step, Done keeps the
// caller's value.
void TMehrspurEditor_MainLoop::ApplicationEventsIdle(QObject* Sender, bool& Done) {
  if (!ProgramClosing.load() && !QCoreApplication::closingDown())
    Application_UpdateMainProcessing(Sender, Done);
  if (IMainLoopTransport* t = MainLoopTransport()) t->IdleActionDone();
}

void TMehrspurEditor_MainLoop::Application_UpdateMainProcessing(QObject* Sender, bool& Done) {
  Done = true;
  // Messages are processed in the middle of a step, for instance during a style change, and may
  // bring another idle event. The two flags turn that nested call into a no-op.
  if (ProgramClosing.load() || InMainWindowIdleAction || InMainLoopStep) return;
  TFlagScope guard(InMainLoopStep);
  IMehrspurEditorHost& host = MehrspurEditorHost();
  IdleStepTime_Previous = IdleStepTime;
  IdleStepTime = GMM_Clock();
  // The first step has no predecessor, and a clock that stands still or runs back adds nothing.
  // Steps at 1000, 1016 and 1010 add 16 in total.
  if (IdleStepTime_Previous > 0 && IdleStepTime_Previous < IdleStepTime)
    SoftwareRunningTimeMS += uint64_t(IdleStepTime - IdleStepTime_Previous);
  if (host.HintWindowShowsFirstHint()) host.HintWindow_SetText(QStringLiteral("Hello ;-)"));

  // Records that the gate below was passed, so the hand-over queue is left alone in a step that
  // did no work.
  bool pastSubStep3 = false;
  try {
    // NextIdleTime is the clock reading at the end of the last work, not a time in the future. If
    // that work ended at 5007, a step at 5007 is skipped and one at 5008 runs.
    if (!ProgramNotRunning.load() && !WindowsSessionEnding.load() && IdleStepTime > NextIdleTime) {
      pastSubStep3 = true;
      // A style change takes up the whole step: the return skips the subsystems and the hand-over
      // queue as well.
      if (FStyleChangeRequested) {
        StyleChange();
        NextIdleTime = GMM_Clock();
        return;
      }
      // Finishing the explorer uses up this step's main part, so counters, playback and the other
      // subsystems begin with a later step.
      if (!host.ExplorerInitialized()) {
        host.Explorer_FinishInitialization();
        NextIdleTime = GMM_Clock();
      } else {
        // counters and housekeeping
        IdleLoopNr.fetch_add(1);
        ++IdleFreqCounter;
        // Despite its name, the member holds the time of the last display. 130 steps in 1040 ms
        // give 130 / 1.04, shown as 125.
        const int64_t sinceFreq = IdleStepTime - NextTimeToDisplayIdleFreq;
        if (sinceFreq >= 1000) {
          const QString text = QString::number(std::llround(IdleFreqCounter / (double(sinceFreq) / 1000.0))) +
                               QLatin1Char(' ');
          {
            std::scoped_lock lock(CS_Str_IdleFrequency);
            FStr_IdleFrequency = text;
          }
          IdleFreqCounter = 0;
          NextTimeToDisplayIdleFreq = IdleStepTime;
        }
        // While the mouse button is held, the event repeats at intervals of at least 100 ms.
        // Finding the button released drops the event, so it has to be set again for the next
        // press.
        if (Periodically_Timed_Event && IdleStepTime - Next_Periodically_Timed_Event >= 100) {
          if (host.PrimaryMouseButtonDown()) {
            Periodically_Timed_Event();
            Next_Periodically_Timed_Event = IdleStepTime;
          } else {
            Periodically_Timed_Event = nullptr;
          }
        }
        // The program's numbers are written and read with '.', whatever became the default
        // locale since (a system setting, a plug-in).
        if (QLocale().decimalPoint() != QStringLiteral(".")) QLocale::setDefault(QLocale::c());
        if (IdleStepTime - NextLogInfoStillAliveTime > 60000) {
          NextLogInfoStillAliveTime = IdleStepTime;
          IMainLoopTransport* t = MainLoopTransport();
          MultitrackEditorLog(
              QLatin1Char('[') + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
              QStringLiteral("] Software running time: ") +
              (t ? t->MSToTimeStr(int64_t(SoftwareRunningTimeMS)) : QString::number(SoftwareRunningTimeMS)));
        }
        if (host.TimelineActive()) PlaybackThroughUserInterface();
        IdleStepsOfOtherSubsystems(Sender);
        // Differences of 200 ms and more pass. Block200ms() moves the reference time on itself.
        if (IdleStepTime - NextIdleActionTime > 199) Block200ms();
        NextIdleTime = GMM_Clock();
      }
    }

    // End of the step: the hand-over queue of a second instance.
    IMainLoopTransport* t = MainLoopTransport();
    // Queued entries may open projects, so they wait until start-up is complete and nothing is
    // loading or being opened. An ending session fails the gate above and so keeps the queue
    // closed too.
    if (pastSubStep3 && ProgramStarted.load() && !ProgramNotRunning.load() && !IsSystemBusy() &&
        host.ExplorerInitialized() && t && t->HasFinished_Initialization() && t->ThreadRunning() &&
        host.VisualEngineStarted() && !ProjectOpening) {
      // The first call only tests the event; the second runs at most one entry. With two entries
      // queued, two steps run one each, and a third finds the queue empty, resets the event and
      // clears SilentStart.
      if (CheckRegistryForApplicationCommands(true) && !CheckRegistryForApplicationCommands(false)) {
        // Queue drained: the splash and progress windows may show again.
        SilentStart = false;
      }
    }
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("IdleAction error: ") + ExceptionText(e));
  }
}

void TMehrspurEditor_MainLoop::StyleChange() {
  IMehrspurEditorHost& host = MehrspurEditorHost();
  // Works on a copy, so the name in the log and the style activated stay the same even if the
  // member changes while messages are processed.
  const QString name = FStyleChangeName;
  const QString head = QStringLiteral("Setting style: [") + name + QLatin1Char(']');
  FStyleChangeRequested = false;
  FStyleChangeInProgress = true;
  try {
    MultitrackEditorLog(head + QStringLiteral("..."));
    host.StyleChange_PrepareForms();
    MultitrackEditorLog(head + QStringLiteral("...prepared forms"));
    ProcessMessagesSafe(true, true);
    if (host.ActivateStyle(name)) {
      MultitrackEditorLog(head + QStringLiteral("...style set, updating forms..."));
      ProcessMessagesSafe(true, false);
      host.StyleChange_UpdateForms();
      ProcessMessagesSafe(true, false);
      MultitrackEditorLog(head + QStringLiteral("...OK"));
    } else {
      MultitrackEditorLog(head + QStringLiteral(" FAILED"));
    }
    // The forms were prepared before the outcome was known, so they are restored after a failed
    // activation too.
    host.StyleChange_RestoreForms();
    ProcessMessagesSafe(true, false);
  } catch (const std::exception& e) {
    MultitrackEditorLog(head + QStringLiteral("...Exception: ") + ExceptionText(e));
  }
  // A failed activation re-initialises the renderer as well.
  try {
    host.Renderer_ReInitializeAfterStyleChange(head);
  } catch (const std::exception& e) {
    MultitrackEditorLog(head + QStringLiteral("...Exception: ") + ExceptionText(e));
  }
  // Cleared a second time: a request that came in while this change was running is dropped, not
  // carried out in the next step.
  FStyleChangeRequested = false;
  FStyleChangeInProgress = false;
}

// Compares the transport's position with the one from the last evaluated step and treats the span
// between them as played. Control events, areas and the project end are checked against that span,
// so a position that falls between two steps is still noticed.
void TMehrspurEditor_MainLoop::PlaybackThroughUserInterface() {
  IMehrspurEditorHost& host = MehrspurEditorHost();
  IMainLoopTransport* t = MainLoopTransport();
  UpdateStatusBarTempHint();
  if (!ProjectOpening && t) {
    int64_t current = t->GetPlayPosition();
    // Set ahead of the busy test, so the locator on screen keeps following while the evaluation of
    // spans is suspended.
    ActualPlayPosition = current;
    // While busy, reading time code or a client, the previous locator stays, so the control
    // track later sees the whole span.
    if (!IsSystemBusy() && !t->TimeCodeReadingActive() && !IsIdentifiedLANClient()) {
      // Anything other than running playback, a start that is still scheduled included, moves the
      // previous locator along without firing control events or area jumps.
      if (t->Status() != msPlaying || t->NextStartPlaybackTime() != 0) {
        // A requested start first pauses the transport, then stays pending over as many steps as
        // the renderer needs to finish loading.
        if (StartPlaying) {
          if (t->Status() != msPaused) t->SetStatus(msPaused);
          if (!host.RendererAnyObjectLoadingOrBusy()) {
            StartPlaying = false;
            host.Global_StartPlaying();
          }
        }
        // A jump held back for a video end keeps a delayed change pending while playing on: it
        // must still see the locator cross the video's end before the previous locator moves on.
        if (t->Status() == msPlaying && current != oldPlayposition &&
            t->CheckExec_OnGotoFrom_SyncToVideoEnd(oldPlayposition, current)) {
          current = t->GetPlayPosition();  // the next span starts at the jump's target
          ActualPlayPosition = current;
        }
        oldPlayposition = current;
      } else {
        if (current != oldPlayposition) {
          // The order matters: if the video-end check or a control event reports that it took the
          // span, area and project-end handling is skipped for it.
          if (!t->CheckExec_OnGotoFrom_SyncToVideoEnd(oldPlayposition, current) &&
              !host.ExecControlEventAtPos(oldPlayposition, current)) {
            // Passed by reference and returned as the target of a jump. The next span then starts
            // at that target, not at the position before the jump.
            ApplyAreasAndProjectEnd(oldPlayposition, current);
            ActualPlayPosition = current;
          }
        }
        oldPlayposition = current;
      }
    }
  }
  if (host.MainWindowVisible()) {
    // Cleared only while the window is visible, so a refresh requested for a hidden window stays
    // pending until it shows.
    if (FNeedsRefreshLocatorWindow) {
      FNeedsRefreshLocatorWindow = false;
      host.Timeline_RefreshLocatorWindow();
    }
    host.Timeline_SetLocator(ActualPlayPosition);
    host.Timeline_IdleAction(IdleStepTime);
  }
  // Runs at most every 20 ms, also with a hidden window. Without a playing transport the displays
  // are still updated, but with show false.
  if (IdleStepTime - NextIdleTime_Update_WavePeakDisplays > 19) {
    const bool show = t && t->Status() == msPlaying && !host.RendererFrameSteppingRequested();
    host.UpdateWavePeakDisplays(show);
    NextIdleTime_Update_WavePeakDisplays = IdleStepTime;
  }
}

// Moves the transport if the span from P to C touches an area edge or the project's end, and gives
// the new position back in C. Play mode 1 repeats the area, mode 2 leaves it out, and S equal to E
// means there is no area. A rate of 0 is neither forward nor backward and changes nothing. A
// transport must exist, which the caller has checked.
void TMehrspurEditor_MainLoop::ApplyAreasAndProjectEnd(int64_t P, int64_t& C) {
  IMehrspurEditorHost& host = MehrspurEditorHost();
  IMainLoopTransport& t = *MainLoopTransport();
  const double rate = t.GetPlaybackRate();
  const bool forward = rate > 0;
  const bool backward = rate < 0;
  const int64_t S = host.AreaStart();
  const int64_t E = host.AreaEnd();
  const auto jump = [&](int64_t Target) {
    host.CheckForFreezeScreen();
    t.SetPlayPosition(Target);
    C = t.GetPlayPosition();
  };
  if (S != E && FPlaymode == 1) {
    // Repeating tests the edge where playback leaves the area. With an area from 1000 to 5000, a
    // forward span from 4990 to 5010 jumps to 1000. Playback that begins behind 5000 does not
    // touch the edge and runs on.
    if ((forward && P < C && P <= E && E <= C) || (backward && C < P && C <= S && S <= P)) {
      if (!host.ContinuePlayback()) {
        jump(forward ? S : E);
        if (FScrollMode != 0) {
          const int64_t view = host.Timeline_ViewPosition();
          const int64_t width = host.Timeline_ViewWidth();
          // Puts the jump target in the middle of the view. With S at 1000, the view at 3000 and a
          // width of 800, the view moves to 600.
          if (forward && S < view) host.Timeline_SetViewPosition(S - width / 2);
          if (backward && view < E) host.Timeline_SetViewPosition(E - width / 2);
        }
      }
      // Continue-playback lets exactly one pass through.
      host.SetContinuePlayback(false);
    }
  } else if (S != E && FPlaymode == 2) {
    // Leaving out tests the edge where playback enters. With an area from 1000 to 5000, a forward
    // span from 990 to 1010 jumps to 5000; backward, crossing 5000 jumps to 1000.
    if ((forward && P < C && P <= S && S <= C) || (backward && C < P && C <= E && E <= P)) {
      if (!host.ContinuePlayback()) jump(forward ? E : S);
      host.SetContinuePlayback(false);
    }
  }
  // The checks from here on use C as an area jump may have left it, not the position the step
  // began with.
  const int64_t end = host.Timeline_ScrollRangeEnd();
  if ((forward && C >= end) || (backward && C < 1 && !IsIdentifiedLANClient())) {
    // Mode 1 also wraps around the whole project, from the end to 0 or backward from 0 to the end.
    // The other modes pause there.
    if (FPlaymode == 1) {
      jump(forward ? 0 : end);
      host.Timeline_SetViewPosition(C);
    } else {
      t.SetStatus(msPaused);
      // Pulls an overshoot back into the project: with the end at 60000, a C of 60012 returns to
      // 60000. A C exactly on the end stays where it is.
      if (C < 0) {
        t.SetPlayPosition(0);
        C = t.GetPlayPosition();
      } else if (C > end) {
        t.SetPlayPosition(end);
        C = t.GetPlayPosition();
      }
    }
  }
}

// Runs the idle steps in a fixed order: transport, forms ahead of the main window, the main
// window's own step, the forms after it, then remote commands and channels.
void TMehrspurEditor_MainLoop::IdleStepsOfOtherSubsystems(QObject* Sender) {
  IMehrspurEditorHost& host = MehrspurEditorHost();
  if (IMainLoopTransport* t = MainLoopTransport()) t->IdleAction(Sender, IdleStepTime);
  host.FormsIdleAction_BeforeMainWindow(IdleStepTime);
  // The time is recorded on the failing path too. The exception then travels on and ends the rest
  // of the step, including the forms that would follow.
  try {
    IdleAction(Sender, IdleStepTime);
  } catch (...) {
    NextIdleTimeOtherForms = GMM_Clock();
    throw;
  }
  NextIdleTimeOtherForms = GMM_Clock();
  host.FormsIdleAction_AfterMainWindow(IdleStepTime);
  // Tested only now, because the idle steps above may themselves have begun to load a project or
  // shut down.
  if (!IsSystemBusy() && !ProjectOpening && !ProgramNotRunning.load()) {
    RemoteCommandsExecutor()->IdleAction(IdleStepTime);
    host.ChannelsIdleAction(IdleStepTime);
  }
}

void TMehrspurEditor_MainLoop::Block200ms() {
  IMehrspurEditorHost& host = MehrspurEditorHost();
  // Recorded before the work, so an exception further down does not make the block run again in
  // the very next step.
  NextIdleActionTime = IdleStepTime;
  host.RefreshVolumeDisplay();
  // The flag stays set until the application is active. An identified LAN client does not wait for
  // that.
  if (Needs_AfterApplicationActivateProcessing && (host.ApplicationActive() || IsIdentifiedLANClient())) {
    Needs_AfterApplicationActivateProcessing = false;
    UpdateMouseButtonSwap();
  }
  if (!IsSystemBusy() && !ProgramClosing.load() && host.RendererDeviceReady()) {
    QString key;
    {
      // Only the key is copied under the lock. ReloadImage() runs without it, so threads that add
      // images are not held up by the loading. One image is done per block, so five waiting images
      // take five blocks.
      std::scoped_lock lock(FImagesToUpdateCS);
      if (!FImagesToUpdate.empty()) key = FImagesToUpdate.begin()->first;
    }
    if (!key.isEmpty()) {
      host.ReloadImage(key);
      std::scoped_lock lock(FImagesToUpdateCS);
      FImagesToUpdate.erase(key);
    }
  }
  const int32_t wm = WindowManagerState.load();
  if (wm != 0 && wm != 4 && !IsSystemBusy()) {
    // Saving waits for the mouse button, so window positions are not stored in the middle of a
    // drag. Only state 3 is reset here; for 1 and 2 this code leaves the state to the host.
    if (wm == 1 && !host.PrimaryMouseButtonDown()) {
      host.WindowManager_SaveWindowSettings(-1);
      // A pending re-initialisation waits for the arrangement to settle.
      host.Renderer_DelayInitialization(500);
    } else if (wm == 2 && (!host.VisualOutputEnabled() || host.RendererDeviceReady())) {
      host.WindowManager_RestoreWindowSettings(-1);
    } else if (wm == 3) {
      WindowManagerState = 0;
    }
  }
  // The pointer doubles as the mark that the thread exists, so at most one is created.
  if (ShowCPUInfos && !CPU_Infos_Thread && FStartSysInfosThread) {
    MultitrackEditorLog(QStringLiteral("TSys_Infos_Thread.Create..."));
    try {
      CPU_Infos_Thread = std::make_unique<TSys_Infos_Thread>(this);
      MultitrackEditorLog(QStringLiteral("TSys_Infos_Thread.Create... DONE"));
    } catch (const std::exception& e) {
      // Tried again in the next block.
      MultitrackEditorLog(QStringLiteral("TSys_Infos_Thread.Create... FAILED: ") + ExceptionText(e));
    }
  }
  PrepareInfoMeters();
  if (!host.PrimaryMouseButtonDown()) host.ReAlignPendingPanel();
}

void TMehrspurEditor_MainLoop::PrepareInfoMeters() {
  IMehrspurEditorHost& host = MehrspurEditorHost();
  struct TMeterSetup {
    const char* Suffix;
    const char* Caption;
  };
  static constexpr TMeterSetup kSetup[3] = {{" /s", " UPS"}, {" f/s", " FPS"}, {"%", " CPU"}};
  for (int i = 0; i < 3; ++i) {
    TQMTMultiValueInformator* panel = host.InfoMeter(i);
    // Tag 0 marks a panel that is not set up yet. Each panel is checked in every block, so one
    // that appears later still gets its suffix and caption.
    if (!panel || panel->Tag != 0) continue;
    const auto locked = panel->LockScope();
    panel->SetNumValues(1);
    if (TQMTSingleValueInformator* m = panel->GetValueInformator(0)) {
      m->FValueSuffix = QString::fromLatin1(kSetup[i].Suffix);
      m->SetCaption(QString::fromLatin1(kSetup[i].Caption));
      // Only the CPU meter gets a fixed upper limit here, as its values are percentages.
      if (i == 2) {
        m->SetMaxValue(100);
        m->SetMaxValue2(100);
      }
    }
    panel->Tag = 1;
  }
  // Set-up happens for hidden panels too, but a pending redraw keeps its flag until the toolbar
  // and the window are visible.
  if (!host.InfoToolbarVisible() || !host.MainWindowVisible()) return;
  for (int i = 0; i < 3; ++i) {
    TQMTMultiValueInformator* panel = host.InfoMeter(i);
    if (!panel) continue;
    bool redraw = false;
    {
      // The flag is read and cleared under one lock, so a redraw requested in between cannot be
      // lost. The repaint is asked for after the lock is released.
      const auto locked = panel->LockScope();
      redraw = panel->FNeedsRedraw;
      if (redraw) panel->SetNeedsRedraw(false);
    }
    if (redraw) panel->update();
  }
}

// Appends to Text and keeps what is already there. A modified project with controlled antialiasing
// adds [AA], the output format in brackets and [Modified], in that order. Without an active
// timeline or a project file nothing is added.
void TMehrspurEditor_MainLoop::GetProjectStateTags(QString& Text) {
  IMehrspurEditorHost& host = MehrspurEditorHost();
  if (!host.TimelineActive() || !host.ProjectHasFile()) return;
  if (host.ProjectAntialiasingControlled()) Text += QStringLiteral("[AA]");
  Text += QLatin1Char('[') + host.AudioMixer_OutputFormatDescription() + QLatin1Char(']');
  if (host.ProjectFileReadOnly()) Text += QStringLiteral("[ReadOnly]");
  if (host.ProjectModified()) Text += QStringLiteral("[Modified]");
}

// ---- the hand-over queue ----

bool TMehrspurEditor_MainLoop::CheckRegistryForApplicationCommands(bool OnlyCheck) {
  TNamedEvent* event = OpenFilesEventForQueue();
  // The check reads the event alone, so steps without a hand-over do not touch the registry.
  if (OnlyCheck) return event->IsSet();
  TGlobalRegistryManager* registry = GetGlobalRegistryManager();
  QString entry;
  // The event stays set after an entry ran, which brings a later step back for the next one. It is
  // reset only once the queue has been found empty.
  if (registry->GetNextCommandToExecute(entry, false)) {
    MehrspurEditorHost().Execute_RemoteCommandString(entry);
    return true;
  }
  event->Reset();
  // An entry queued between the look and the reset set the event before the reset: set it
  // again, so that entry is not left waiting for the next hand-over.
  if (registry->GetNextCommandToExecute(entry, true)) {
    event->Set();
    return true;
  }
  return false;
}

void TMehrspurEditor_MainLoop::AddImageToUpdateInMainThread(const QString& Key) {
  std::scoped_lock lock(FImagesToUpdateCS);
  // A key that is already waiting is left as it is, so an image reported several times before its
  // turn is reloaded once.
  FImagesToUpdate.emplace(Key, 0);
}

int32_t TMehrspurEditor_MainLoop::ImagesToUpdateCount() {
  std::scoped_lock lock(FImagesToUpdateCS);
  return int32_t(FImagesToUpdate.size());
}

QString TMehrspurEditor_MainLoop::Str_IdleFrequency() {
  std::scoped_lock lock(CS_Str_IdleFrequency);
  // The copy for the caller is made while the lock is still held, so it cannot mix with an update
  // from the step.
  return FStr_IdleFrequency;
}
