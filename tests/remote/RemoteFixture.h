#pragma once
// A manager with one recording row (".REC..."), private settings, configuration and preset
// folders, and an event-loop wait with a loose bound, for the remote windows' tests.

#include "common/TestEnv.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <memory>

namespace remotetest {

inline bool Until(const std::function<bool()>& Done) {
  QDeadlineTimer deadline(5000);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class RemoteFixture : public testing::Test {
 protected:
  void SetUp() override {
    Root = lvtest::NewTempDir(QStringLiteral("remote"));
    SavedConfig = ConfigurationFolder;
    SavedPresets = InputPresetsFolder;
    ConfigurationFolder = Root + QStringLiteral("/Configuration/");
    InputPresetsFolder = Root + QStringLiteral("/InputPresets/");
    SetGlobalSettingsFolder(ConfigurationFolder, QStringLiteral("lumaVISO_test"));
    ProgramNotRunning = false;
    M = std::make_unique<TQMT_RemoteCommands_Manager>();
    M->AddCommand(QStringLiteral("Test: Record"), QStringLiteral("Records"), QStringLiteral(".REC"),
                  [this](TQMT_RemoteCommand_CustomCommand* R, const QString& S) {
                    if (!S.startsWith(R->CommandBaseString())) return false;
                    Ran << S;
                    return true;
                  },
                  false);
  }
  void TearDown() override {
    M.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ConfigurationFolder = SavedConfig;
    InputPresetsFolder = SavedPresets;
  }
  QString Root, SavedConfig, SavedPresets;
  QStringList Ran;
  std::unique_ptr<TQMT_RemoteCommands_Manager> M;
};

}  // namespace remotetest
