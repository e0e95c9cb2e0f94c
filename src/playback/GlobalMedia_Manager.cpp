// TGlobalMediaManager: construction and destruction, the timer thread, the queued main-thread
// step, the transport's own idle step and shutdown.

#include "playback/GlobalMedia_Manager.h"

#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "playback/GlobalMedia_Manager_Schedule.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "playback/Global_StartupManager.h"
#include "ui/ORVDialogMessage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// Builds the media manager with its sub-managers, runs a timer thread of about one pass per
// millisecond, and takes everything down again at shutdown. The timer thread does no media work
// itself: it checks the schedule and posts an idle step to the application's thread. That step
// updates the play position and calls the main window. IdleActionDone must be called before the
// timer posts the next step. IdleAction performs the transport work and, on its first suitable
// pass, completes the start. A shared token lets steps still in the queue find out that the
// manager must no longer be touched.
const QString kInit = QStringLiteral("Initializing GlobalMediaManager");
const QString kFinish = QStringLiteral("Finish initializing GlobalMediaManager...");
// The parenthesis is left open on purpose, because each user appends its own ending. With " - DMX
// manager" and ")..." the line reads "Shutting down... (Closing global media manager - DMX
// manager)...".
const QString kClosing = QStringLiteral("Shutting down... (Closing global media manager");

QString ExceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// One step below the thread's current priority; lowering needs no rights.
void LowerCallingThreadPriority() {
  const uint32_t tid = GetCurrentThreadId();
  // getpriority can return -1 as a real nice value, so only errno tells an error from a result. It
  // is cleared first because a successful call leaves an old value standing. A nice value of 0
  // becomes 1, and -1 becomes 0.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, nice + 1);
}

// Takes the pointer by reference, so the freeing helper works on the manager's own member and not
// on a copy. The log line is written first, so if a sub-manager hangs or fails while being
// destroyed, the log shows which one it was.
template <typename T>
void FreeSubManager(T*& Manager, const QString& Name, const std::function<void(const QString&)>& Log) {
  Log(kClosing + QStringLiteral(" - ") + Name + QStringLiteral(")..."));
  FreeAndNilLogged(Manager);
}

}  // namespace

void TGlobalMediaManager::Log(const QString& Text) const {
  LogEntry(Text, true, ProgramClosing.load(), QStringLiteral("ORV Global Media manager"));
}

// Without a factory the sub-managers it would supply are not created, which is why later code
// tests each pointer before use. The thread is started after the settings are loaded, so its
// passes do not run beside the construction of the sub-managers.
TGlobalMediaManager::TGlobalMediaManager(bool Call_Finished_Initialization, bool StartTimerThread)
    : FQueueToken(std::make_shared<std::atomic<bool>>(true)) {
  Log(kInit + QStringLiteral("..."));
  // Sleeps here have nanosecond resolution, so 1 ms is always granted.
  FGlobalTimerRes = 1;
  Log(kInit + QStringLiteral("... (Globale timer resolution: ") + QString::number(FGlobalTimerRes) +
      QStringLiteral("ms)"));

  ProjectSettings = new TProjektSettingsClass();
  {
    TProjectSettings& live = ProjectSettings->ProjectSettings;
    // Resets every field to its default first; the individual values below must follow it or they
    // would be overwritten.
    live = TProjectSettings{};
    // No grid and no fine step until a project's settings are activated.
    live.Grid_Length = 0;
    live.XFine_Length = 0;
    live.SyncMode = SyncTo_SoundCard;
  }
  LiveProjectSettingsChanged();
  GlobalSettings = TGlobalMediaManagerSettings{};
  CreateRegisteredSpurControlClasses();

  IGMM_SubManagerFactory* factory = GMMSubManagerFactory();
  auto announce = [this](const QString& Name) { Log(kInit + QStringLiteral(" [") + Name + QStringLiteral("]...")); };
  announce(QStringLiteral("DirectSound manager"));
  if (factory) FAudioEngineManager = factory->CreateAudioEngineManager();
  announce(QStringLiteral("WaveMixer"));
  // The mixer is handed the audio engine manager, so that one has to be created first. The
  // destructor frees the two in the opposite order.
  if (factory) FWaveMixer = factory->CreateWaveMixer(FAudioEngineManager);
  announce(QStringLiteral("PCOM manager"));
  if (factory) FPComManager = factory->CreatePComManager([this] { EmergencyStop(); });
  announce(QStringLiteral("Control manager"));
  if (factory) FControlManager = factory->CreateControlManager();
  announce(QStringLiteral("DMX manager"));
  if (factory) FDMXManager = factory->CreateDMXManager();
  announce(QStringLiteral("LumaVISO manager"));
  if (factory) FLumaVISOManager = factory->CreateLumaVISOManager();
  announce(QStringLiteral("LiveClockStream manager"));
  // Created directly and not through the factory, so it exists even when no factory is registered.
  FLiveClockStreamManager = new TLiveClockStreamManager(this);
  announce(QStringLiteral("CaptureInput commands  manager"));
  if (factory) FCaptureInputCommandsManager = factory->CreateCaptureInputCommandsManager();

  FIsOnline_LumaVISOManager = true;
  FIsOnline_SoundSystem = true;
  SetReadCachedPlayPosition(false);
  // The desktop's screen-saver setting has no counterpart to remember here.
  Merker_ScreenSaverActive = 0;

  AudioGraphicData_AllowedDrive_SetToDefault();
  Log(kInit + QStringLiteral(" [Loading settings]..."));
  LoadSettings();

  if (Call_Finished_Initialization) Finished_Initialization();
  if (StartTimerThread) FThread = std::thread([this] { Execute(); });
  Log(kInit + QStringLiteral(" OK"));
}

// The timer thread is ended before anything is freed, since its passes use this object. The
// sub-managers go next, and the project settings last.
TGlobalMediaManager::~TGlobalMediaManager() {
  Log(kClosing + QStringLiteral(")..."));
  FTerminated = true;
  // Not joinable when the constructor was told to start no thread. A thread that is still joinable
  // when its std::thread member is destroyed would terminate the program.
  if (FThread.joinable()) FThread.join();
  // A step still waiting in the event queue holds its own reference to the token. It reads false
  // there and returns without using the destroyed manager.
  FQueueToken->store(false);

  AssignMehrSpurControl(nullptr);
  CollectedAddressesInfosForAllTrackTypes_Reset();

  const auto log = [this](const QString& Text) { Log(Text); };
  FreeSubManager(FCaptureInputCommandsManager, QStringLiteral("CaptureInput commands manager"), log);
  FreeSubManager(FDMXManager, QStringLiteral("DMX manager"), log);
  FreeSubManager(FLumaVISOManager, QStringLiteral("lumaVISO manager"), log);
  FreeSubManager(FControlManager, QStringLiteral("Control manager"), log);
  FreeSubManager(FPComManager, QStringLiteral("PCOM manager"), log);
  FreeSubManager(FWaveMixer, QStringLiteral("Audio mixer"), log);
  FreeSubManager(FAudioEngineManager, QStringLiteral("Sound manager"), log);
  Log(kClosing + QStringLiteral(" - releasing streamingMEDIA objects)..."));
  if (IGMM_MediaObjects* media = GMMMediaObjects()) media->FreeReleasedStreamingMediaObjects(true);
  FreeSubManager(FLiveClockStreamManager, QStringLiteral("LiveClockStream manager"), log);

  Log(kClosing + QStringLiteral(" - cleaning up)..."));
  TGlobalMediaManager* self = this;
  // Clears the global pointer only if it still refers to this object; another instance registered
  // meanwhile stays in place. The local copy is needed because a failed exchange writes the found
  // value into it.
  GlobalMediaManager.compare_exchange_strong(self, nullptr);
  FreeRegisteredSpurControlClasses();
  FreeAndNilLogged(ProjectSettings);
  Log(kClosing + QStringLiteral(" - inherited)..."));
  Log(kClosing + QStringLiteral(")... DONE"));
}

// Reached from the constructor or from the first idle pass, whichever comes first. The exchange
// lets one caller through, and a later call returns at once.
void TGlobalMediaManager::Finished_Initialization() {
  if (FFinishedInitializationRan.exchange(true)) return;
  // Sets the flag on leaving the function, also when a sub-manager throws. IdleAction does its
  // regular work only once this flag is set.
  struct TSetInitialized {
    std::atomic<bool>& Flag;
    ~TSetInitialized() { Flag = true; }
  } setInitialized{FInitialized};
  Log(kFinish);
  const QString audio = kFinish + QStringLiteral(" [Signal ready to AudioEngineManager]...");
  Log(audio);
  if (FAudioEngineManager) FAudioEngineManager->Finished_Initialization();
  Log(audio + QStringLiteral("... DONE"));
  const QString visual = kFinish + QStringLiteral(" [Signal ready to lumaVISOManager]...");
  Log(visual);
  if (FLumaVISOManager) FLumaVISOManager->Finished_Initialization();
  Log(visual + QStringLiteral("... DONE"));
  Log(QStringLiteral("Finish initializing GlobalMediaManager... DONE"));
  SetStartupFinished(true);
}

// Runs until the destructor sets FTerminated or Before_ShutDown sets FShutDown_Started. Both are
// read once per round, so the end follows after the current sleep and pass.
void TGlobalMediaManager::Execute() {
  // Timer thread. Every step catches and logs, so the thread goes on and always signals its end.
  const auto logException = [this](const char* What) {
    Log(QStringLiteral("Timer-thread exception: ") + QString::fromUtf8(What));
  };
  try {
    const uint32_t id = GetCurrentThreadId();
    FTimerThreadID = id;
    RegisterThreadName(QStringLiteral("ORV GlobalMediaManager: WorkerThread[") + QString::number(id) +
                           QLatin1Char(']'),
                       id, false);
    LowerCallingThreadPriority();
    FTimerCurrentMS = GMM_Clock();
  } catch (const std::exception& e) {
    logException(e.what());
  }
  FLastTime_UpdatePlayPosition = 0;
  FLastTime_QueueIdleAction = 0;
  FNeedsQueueIdleAction = false;
  FTimerThreadRunning = true;
  while (!FTerminated.load() && !FShutDown_Started.load()) {
    const timespec oneMS{0, 1'000'000};
    // A relative sleep, so a round lasts 1 ms plus the time of the pass. A sleep cut short by a
    // signal does no harm, as the pass skips a clock value it has already handled.
    clock_nanosleep(CLOCK_MONOTONIC, 0, &oneMS, nullptr);
    try {
      TimerThread_Pass();
    } catch (const std::exception& e) {
      logException(e.what());
    } catch (...) {
      logException("unknown exception");
    }
  }
  Log(QStringLiteral("Timer-thread nearly FINISHED..."));
  // Cleared before the event is set, so whoever waits for the thread's end can rely on queued
  // steps no longer running.
  FQueueToken->store(false);
  FTimerThreadRunning = false;
  FExecute_Finished_Event.SetEvent();
  Log(QStringLiteral("Timer-thread FINISHED..."));
}

// Does nothing until IdleAction has marked the program as started. After that, each new clock
// value is handled once.
void TGlobalMediaManager::TimerThread_Pass() {
  if (!ProgramStarted.load()) return;
  const int64_t now = GMM_Clock();
  FTimerCurrentMS = now;
  if (now == FTimerLastHandledMS) return;
  FTimerLastHandledMS = now;
  if (!ProgramNotRunning.load()) CheckSystemTimeForSheduleEvents();
  // The interval must be exceeded, not just reached. With an interval of 20 and the last step done
  // at 1000, nothing is posted at 1020, but a step is posted at 1021.
  if (FNeedsQueueIdleAction.load() && now - FLastTime_QueueIdleAction.load() > FQueueIdleAction_FreqeqncyMS.load()) {
    // Cleared before posting, so steps do not pile up while the application's thread is busy;
    // IdleActionDone sets it again.
    FNeedsQueueIdleAction = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // The lambda takes a copy of the shared pointer, so the token outlives the manager for as long
    // as a step is queued.
    std::shared_ptr<std::atomic<bool>> token = FQueueToken;
    QMetaObject::invokeMethod(
        app, [this, token] {
          if (token->load()) QueuedIdleStep();
        },
        Qt::QueuedConnection);
  }
}

// Runs in the application object's thread. While the program is closing the play position is left
// alone, but the main window still gets its idle call.
void TGlobalMediaManager::QueuedIdleStep() {
  if (!ProgramClosing.load()) UpdatePlayPosition(false);
  if (IGMM_MainWindow* main = GMMMainWindow()) main->DoIdleActionSynchronized();
}

void TGlobalMediaManager::IdleActionDone() {
  // The time is stored before the request flag is raised. In the other order the timer thread
  // could see the request with the old time and post the next step too early.
  FLastTime_QueueIdleAction = GMM_Clock();
  FThreadRunning = true;
  FNeedsQueueIdleAction = true;
}

// Has two exclusive paths: the regular work once initialized, started and not busy, and the
// one-time start. When started but busy, neither runs. An exception ends the current pass and is
// logged, so the next one can go on.
void TGlobalMediaManager::IdleAction(QObject* Sender, int64_t IdleTime) {
  try {
    if (FStopAndReleaseAudioFromAnyThread_Activeted.load()) RecreateAudioOutput();
    if (FCommandListManager) FCommandListManager->IdleAction(IdleTime);
    if (FInitialized.load() && !IsSystemBusy() && ProgramStarted.load()) {
      if (IGMM_VideoObjectsManager* video = GMMVideoObjectsManager()) video->IdleAction(Sender, IdleTime);
      // The device values at the play position (no bus output: they are only worked out).
      if (FPComManager || FDMXManager) {
        // Read once, so both device managers work out their values for the same position.
        const int64_t at = GetPlayPosition();
        if (FPComManager) FPComManager->IdleStep(at);
        if (FDMXManager) FDMXManager->IdleStep(at);
      }
      // Zero means that no delayed start is pending. An identified LAN client therefore does not
      // reach the delayed change further down.
      if (IGMM_LANGroup* lan = GMMLANGroup(); lan && lan->Client_GetIsIdentified()) FNextStartPlaybackTime = 0;
      // FTimeCodeTolerancyTime is a point in idle time, not a duration. With 5000 stored, playback
      // goes on at 4999 and is paused at 5000.
      if (FTimeCodeReadingActive && FStatus.load() == msPlaying && IdleTime - FTimeCodeTolerancyTime >= 0) {
        FTimeCodeReadingActive = false;
        SetStatus(msPaused);
      }
      if (FTimeCodeResynctoNormalSpeedTimeOut > 0 && IdleTime - FTimeCodeResynctoNormalSpeedTimeOut >= 0) {
        FTimeCodeResynctoNormalSpeedTimeOut = 0;
        SetPlaybackRate(1.0);
      }
      if (FOnContinue_WaitForReady_TryStart) {
        SetStatus(msPlaying);
        return;
      }
      // A pending change is applied once the clock has passed its time: for 5000 that is from 5001
      // on. The rest of this pass is then skipped.
      if (FNextStartPlaybackTime.load() > 0 && GMM_Clock() - FNextStartPlaybackTime.load() > 0) {
        ApplyDelayedChange();
        return;
      }
      if (FStatus.load() != mStatus || FirstCheckForPriorityClass) CheckPriorityClass();
      FadeStep(IdleTime);
      if (FWaveMixer) FWaveMixer->IdleAction(IdleTime);
      if (FAudioEngineManager) FAudioEngineManager->IdleAction(Sender, IdleTime);
      if (FLumaVISOManager) FLumaVISOManager->IdleAction(Sender, IdleTime);
    } else if (!ProgramNotRunning.load() && !ProgramStarted.load()) {
      Log(QStringLiteral("Starting global mediamanager..."));
      // Returns at once if the constructor has already done this. Setting ProgramStarted
      // afterwards lets the timer passes begin their work.
      Finished_Initialization();
      ProgramStarted = true;
      IGMM_MainWindow* main = GMMMainWindow();
      if (main && main->AboutBoxIsActuallyShowing()) main->AboutBoxClose();
      Log(QStringLiteral("Starting global mediamanager... DONE"));
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("TGlobalMediaManager.IdleAction exception: ") + ExceptionText(e));
  }
}

// Ends the timer loop through FShutDown_Started but does not wait for the thread; the destructor
// joins it. Playback is stopped before the settings are saved, and a second call does nothing.
void TGlobalMediaManager::Before_ShutDown() {
  if (FBeforeShutDownDone) return;
  FBeforeShutDownDone = true;
  FShutDown_Started = true;
  SetStatus(msStopped);
  Log(QStringLiteral("Shutting down... (Prepare lumaVISO manager)..."));
  if (FLumaVISOManager) FLumaVISOManager->Before_ShutDown();
  Log(QStringLiteral("Shutting down... (Prepare lumaVISO manager DONE)..."));
  SaveSettings();
  FDrivesList.clear();
  FDriveTypes.clear();
  FDrivesListWithInfos.clear();
}

namespace {

// A box needs a screen to be seen on; without one the log line is all there is.
bool HasDisplay() {
  const QString platform = QGuiApplication::instance() ? QGuiApplication::platformName() : QString();
  return !platform.isEmpty() && platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

}  // namespace

// A missing runtime check or factory counts as usable. The factory is asked only when the graphics
// runtime has passed, so the message names the first failure. Without HaltIfUnusable no box is
// shown and the caller just gets the result.
bool TGlobalMediaManager::CheckSystemSettings(bool HaltIfUnusable) {
  const QString tag = QStringLiteral("ORV Global Media manager");
  QString message;
  QString detail;
  const TGMMGraphicsRuntimeCheck runtime = GMMGraphicsRuntimeCheck();
  bool usable = runtime == nullptr || runtime(detail);
  if (!usable) {
    message = QStringLiteral("Vulkan with a graphics device must be installed to run this software!");
    LogEntry(QStringLiteral("System check: ") + detail, true, false, tag);
  } else if (IGMM_SubManagerFactory* factory = GMMSubManagerFactory()) {
    usable = factory->LumaVISOManager_CheckSystemSettings(message);
  }
  if (!usable && HaltIfUnusable) {
    LogEntry(QStringLiteral("Program aborted: ") + message, true, false, tag);
    if (IGMM_MainWindow* main = GMMMainWindow()) {
      main->MessageBoxWithTimeOut(message, QStringLiteral("Program aborted"), 0, 20000);
      main->HaltProgram(1);
    } else if (HasDisplay()) {
      // Before the main window: the caller ends the program through its usual shutdown.
      TORVDialogWithTimeOut::MessageBox(message, QStringLiteral("Program aborted"), MB_OK, 20000);
    }
  }
  return usable;
}

// Values outside 0 to 1000 are pulled to the nearer end: -5 becomes 0 and 5000 becomes 1000. At 0
// a requested step is still posted only when the clock has moved past the last one.
void TGlobalMediaManager::SetQueueIdleAction_FreqeqncyMS(int32_t Value) {
  FQueueIdleAction_FreqeqncyMS = std::clamp(Value, 0, 1000);
}

void TGlobalMediaManager::SetUpdatePlayback_FreqeqncyMS(int32_t Value) {
  FUpdatePlayback_FreqeqncyMS = std::clamp(Value, 0, 500);
  // The clamped value is stored before the mixer recalculates, so 700 is already 500 by then.
  if (FWaveMixer) FWaveMixer->CalcGetPlayPositionFrequency();
}

// Stream 0 serves as the master. The result is null when there is no stream manager, so callers
// have to check it.
TLiveClockStream* TGlobalMediaManager::LiveClockStream_Master() const {
  return FLiveClockStreamManager ? FLiveClockStreamManager->GetLiveClockStream(0) : nullptr;
}
