// lumaVISO_server and lumaVISO_dedovodedada: one source, the edition chosen by
// LV_PROFESSIONAL_EDITION.

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "playback/Global_StartupManager.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/ORV_VisualStyles.h"
#include "ui/UIFoundation_Hooks.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

int g_SignalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_SignalPipe[1], &c, 1);
}

// SIGINT and SIGTERM end the event loop, so the program shuts down in its normal order.
void InstallTerminateHandlers(QApplication& app) {
  if (::pipe(g_SignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_SignalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char c;
    [[maybe_unused]] const ssize_t n = ::read(g_SignalPipe[0], &c, 1);
    LogEntry(QStringLiteral("Termination requested"), true, false, QStringLiteral("Global"));
    app.quit();
  });
  struct sigaction sa {};
  sa.sa_handler = &OnTerminateSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Without a display the program still runs (servers, tests).
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
#ifdef LV_PROFESSIONAL_EDITION
  SetEdition(TEdition::Professional);
#else
  SetEdition(TEdition::Server);
#endif
  QStringList parameters = app.arguments();
  parameters.removeFirst();

  int rc = 0;
  InstallUIFoundationHooks();
  if (StartupManager_Enter(QStringLiteral("Application"))) {
    ProgramStartupProcedure();
    QMT_Renderer_Types_Initialization();
    LoadStyleAndColorSettings();
    InitializeVisualStyles();
    InstallTerminateHandlers(app);
    LogEntry(EditionName() + QStringLiteral(" started"), true, false, QString());
    QueueCommandLineFiles(false, parameters);
    rc = app.exec();
    SaveStyleAndColorSettings();
    AllFormsWillBeClosed();
    QMT_Renderer_Types_Finalization();
  } else {
    QueueCommandLineFiles(true, parameters);
  }
  StartupManager_Leave(QStringLiteral("Application"));
  RemoveUIFoundationHooks();
  return rc;
}
