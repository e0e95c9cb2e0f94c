/*
 * Set-up points two global folder paths and the settings folder into a temporary directory before
 * it builds the command manager, and tear-down goes the opposite way, so the manager lives only
 * while the redirection holds. The row's callback appends to a list in the fixture, where a test
 * can check what ran.
 */
#pragma once
// Private settings, configuration and input-preset folders for one test, and a remote-command
// manager with one recording row (".REC...", not repeatable) whose runs land in Ran.

#include "common/TestEnv.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

namespace lvtest {

class TRecordingCommandsTest : public testing::Test {
 protected:
  // Hint names the test's temporary folder.
  explicit TRecordingCommandsTest(QString Hint) : FHint(std::move(Hint)) {}

  void SetUp() override {
    SetUpFolders();
    MakeCommands();
  }
  void TearDown() override {
    M.reset();
    RestoreFolders();
  }

  void SetUpFolders() {
    Root = NewTempDir(FHint);
    // The old paths must be saved before the next lines overwrite them; a second call without
    // RestoreFolders between would save the temporary paths as the originals.
    SavedConfig = ConfigurationFolder;
    SavedPresets = InputPresetsFolder;
    ConfigurationFolder = Root + QStringLiteral("/Configuration/");
    InputPresetsFolder = Root + QStringLiteral("/InputPresets/");
    SetGlobalSettingsFolder(ConfigurationFolder, QStringLiteral("lumaVISO_test"));
    ProgramNotRunning = false;
  }
  void MakeCommands() {
    M = std::make_unique<TQMT_RemoteCommands_Manager>();
    M->AddCommand(QStringLiteral("Test: Record"), QStringLiteral("Records"), QStringLiteral(".REC"),
                  [this](TQMT_RemoteCommand_CustomCommand* R, const QString& S) {
                    // Text that does not start with the row's base string is refused; otherwise
                    // the whole text is recorded, base string included.
                    if (!S.startsWith(R->CommandBaseString())) return false;
                    Ran << S;
                    return true;
                  },
                  false);
  }
  void RestoreFolders() {
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ConfigurationFolder = SavedConfig;
    InputPresetsFolder = SavedPresets;
  }

  QString Root, SavedConfig, SavedPresets;
  QStringList Ran;
  // Declared after Ran and so destroyed before it, since the row's callback writes there.
  std::unique_ptr<TQMT_RemoteCommands_Manager> M;

 private:
  QString FHint;
};

}  // namespace lvtest
