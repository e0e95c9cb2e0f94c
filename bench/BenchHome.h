#pragma once
// The program's folders and settings in a private folder, so a benchmark touches none of the
// user's files. Call before anything reads them.

#include "core/Globale_Definitionen_Setup.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdlib>

inline void UseBenchHome(const QString& Home) {
  const QByteArray home = Home.toLocal8Bit();
  setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
  setenv("XDG_RUNTIME_DIR", home.constData(), 1);
  TGlobalSetupPaths paths;
  paths.Documents = Home + QStringLiteral("/Documents");
  paths.RoamingAppData = Home + QStringLiteral("/roaming");
  paths.ProgramFile = Home + QStringLiteral("/program/lumaVISO_bench");
  QDir().mkpath(paths.Documents);
  SetGlobalSetupPathsForTest(paths);
  InitGlobalDefinitions();
}
