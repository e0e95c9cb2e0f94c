#pragma once
// The program's one filter catalogue while a test runs, over a Configuration folder of its own.

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"

namespace lvtest {

class TRunningCatalogue {
 public:
  TRunningCatalogue() : FOldConfig(ConfigurationFolder) {
    ConfigurationFolder = NewTempDir(QStringLiteral("catalogue"));
    StreamingMediaObjectsManager_StartUp();
  }
  ~TRunningCatalogue() {
    StreamingMediaObjectsManager_ShutDown();
    ConfigurationFolder = FOldConfig;
  }
  TRunningCatalogue(const TRunningCatalogue&) = delete;
  TRunningCatalogue& operator=(const TRunningCatalogue&) = delete;

 private:
  QString FOldConfig;
};

}  // namespace lvtest
