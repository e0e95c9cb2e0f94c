// lumaVISO_server and lumaVISO_dedovodedada: one source, the edition chosen by
// LV_PROFESSIONAL_EDITION.

#include "app/Wiring.h"
#include "audio/WaveDatei.h"
#include "audio/XAudio2_Manager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/ScopeExit.h"
#include "main_window/Form_MehrspurEditor.h"
#include "playback/Global_StartupManager.h"
#include "render/core/QMT_D3D_Renderer_Unit.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/ORV_VisualStyles.h"
#include "visual/QMT_InteractivityManagementClasses.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <unistd.h>
#include <csignal>
#include <exception>
#include <cstdlib>

namespace {

int g_SignalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_SignalPipe[1], &c, 1);
}

// Inside a dialog's or a menu's own event loop the shutdown would free what that loop returns
// into: those are ended first and the close runs from the program's own loop. A loop that does
// not end within about 5 s is not waited for.
void Terminate(QApplication& app, QPointer<TFormMehrspurEditor> main, int Attempt) {
  if (QThread::currentThread()->loopLevel() > 1 && Attempt < 100) {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->isModal()) d->reject();
    QTimer::singleShot(50, &app, [&app, main, Attempt] { Terminate(app, main, Attempt + 1); });
    return;
  }
  if (main) main->CloseWithoutConfirmation();
  // A running export puts the close off; the close that follows it ends the loop.
  if (!main || (!main->FormClose_DONE() && !OfflineRunActive())) app.quit();
}

// SIGINT and SIGTERM close the main window without asking, so the program shuts down in its
// normal order; when the window refuses (a project is opening), the event loop still ends.
void InstallTerminateHandlers(QApplication& app, QPointer<TFormMehrspurEditor> main) {
  if (::pipe(g_SignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_SignalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, main] {
    char c;
    [[maybe_unused]] const ssize_t n = ::read(g_SignalPipe[0], &c, 1);
    LogEntry(QStringLiteral("Termination requested"), true, false, QStringLiteral("Global"));
    Terminate(app, main, 0);
  });
  struct sigaction sa {};
  sa.sa_handler = &OnTerminateSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// The main block of the running instance (First) or of a messenger.
void RunMainBlock(QApplication& app, bool First, const QStringList& parameters, int& Result) {
  if (First) {
    // The transport is created here, without sub-managers until their subsystems exist. An
    // unusable system ends the program here, through the usual leave (the log's last line).
    if (!ProgramStartupProcedure(nullptr)) {
      Result = 1;
      return;
    }
    QMT_Renderer_Types_Initialization();
    if (!QMT_D3D_Renderer_Unit_Initialization()) {
      QMT_Renderer_Types_Finalization();
      Result = 1;
      return;
    }
    QMT_InteractivityManagementClasses_Initialization();
    WaveDateiManager_StartUp();
    StreamingMediaObjectsManager_StartUp();  // gst_init, then the filter catalogue
    LogEntry(QStringLiteral("Creating forms..."), true, false, QString());
    QPointer<TFormMehrspurEditor> main = new TFormMehrspurEditor();
    WireMainWindow(main.data());
    LogEntry(QStringLiteral("Created ") + main->windowTitle(), true, false, QString());
    const QList<QWidget*> toolWindows = CreateProgramToolWindows(main.data());
    LogEntry(QStringLiteral("Creating forms...OK"), true, false, QString());
    InitializeAfterFormsCreated(QList<QWidget*>{main.data()} + toolWindows);
    CreateGlobalLANAdapterManager();
    main->show();
    LogHookSlotCheck();
    InstallTerminateHandlers(app, main);
    LogEntry(EditionName() + QStringLiteral(" started"), true, false, QString());
    QueueCommandLineFiles(false, parameters);
    Result = app.exec();
    // Still there when the loop ended without the window's close; its timer thread ends before
    // the window goes.
    FreeGlobalMediaManager();
    delete main.data();
    FreeProgramCurveManager();
    SaveStyleAndColorSettings();
    StreamingMediaObjectsManager_ShutDown();
    WaveDateiManager_ShutDown();
    QMT_InteractivityManagementClasses_Finalization();
    QMT_D3D_Renderer_Unit_Finalization();
    QMT_Renderer_Types_Finalization();
  } else {
    QueueCommandLineFiles(true, parameters);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Without a display the program still runs (servers, tests).
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrepareSoundServerBuffering();
  QApplication app(argc, argv);
#ifdef LV_PROFESSIONAL_EDITION
  SetEdition(TEdition::Professional);
#else
  SetEdition(TEdition::Server);
#endif
  QStringList parameters = app.arguments();
  parameters.removeFirst();

  int rc = 0;
  InstallProgramHooks();
  // The last leave closes the settings file and the log however the block below ends.
  const bool first = StartupManager_Enter(QStringLiteral("Application"));
  TScopeExit leave([] {
    StartupManager_Leave(QStringLiteral("Application"));
    RemoveProgramHooks();
  });
  try {
    RunMainBlock(app, first, parameters, rc);
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("Program ended by an exception: ") + QString::fromUtf8(e.what()), true, false,
             QStringLiteral("Global"));
    rc = 1;
  }
  return rc;
}
