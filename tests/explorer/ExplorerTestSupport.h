#pragma once
// A private folder layout with the core's services (settings, search paths) for one test.

#include "common/LogCapture.h"

#include <QString>

#include <optional>

namespace lvtest {

class TExplorerEnv {
 public:
  TExplorerEnv();
  ~TExplorerEnv();
  TExplorerEnv(const TExplorerEnv&) = delete;
  TExplorerEnv& operator=(const TExplorerEnv&) = delete;

  // Writes a small file below Root; returns its full name.
  QString Make(const QString& Rel, const QByteArray& Bytes = "x") const;
  bool Logged(const QString& Part) const;

  QString Root;   // ends with '/'
  QString Media;  // the one search path, ends with '/'
  std::optional<TLogCapture> Log;

 private:
  bool FRegistryBefore = false;
};

}  // namespace lvtest
