/*
 * Builds a temporary folder tree, points the setup paths at it and starts the core services there.
 * The destructor stops them in reverse order and clears the paths once the global definitions are
 * finalized.
 */
#include "ExplorerTestSupport.h"

#include "common/TestEnv.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/SearchPath_Manager.h"

#include <QDir>

namespace lvtest {

TExplorerEnv::TExplorerEnv() {
  Root = NewTempDir(QStringLiteral("explorer")) + QLatin1Char('/');
  TGlobalSetupPaths paths;
  paths.Documents = Root + QStringLiteral("Documents");
  paths.RoamingAppData = Root + QStringLiteral("roaming");
  paths.ProgramFile = Root + QStringLiteral("program/lumaVISO_server");
  QDir().mkpath(paths.Documents);
  QDir().mkpath(Root + QStringLiteral("program"));
  SetGlobalSetupPathsForTest(paths);
  // Read before InitGlobalDefinitions so that the destructor frees the registry manager only if
  // none existed earlier.
  FRegistryBefore = GlobalRegistryManager != nullptr;
  InitGlobalDefinitions();
  // Capture starts here, so Logged does not see messages from InitGlobalDefinitions.
  Log.emplace();
  Media = Root + QStringLiteral("media/");
  QDir().mkpath(Media);
  SearchPath_Manager_Initialization(true);
  if (SearchPathManager) SearchPathManager->SetSearchPath(Media);
}

TExplorerEnv::~TExplorerEnv() {
  SearchPath_Manager_Finalization();
  Log.reset();
  FinalizeGlobalDefinitions();
  SetGlobalSetupPathsForTest({});
  if (!FRegistryBefore) FreeAndNilLogged(GlobalRegistryManager);
}

QString TExplorerEnv::Make(const QString& Rel, const QByteArray& Bytes) const {
  WriteFile(Root + Rel, Bytes);
  return Root + Rel;
}

bool TExplorerEnv::Logged(const QString& Part) const {
  // A case-sensitive substring match against each captured text.
  for (const QString& l : Log->Texts())
    if (l.contains(Part)) return true;
  return false;
}

}  // namespace lvtest
