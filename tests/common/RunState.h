#pragma once
// Restores the program's run state a test changed (ProgramNotRunning, ProgramClosing).

#include "core/Global_StartupManager_State.h"

namespace lvtest {

class TRunStateScope {
 public:
  TRunStateScope() = default;
  TRunStateScope(const TRunStateScope&) = delete;
  TRunStateScope& operator=(const TRunStateScope&) = delete;
  ~TRunStateScope() {
    ProgramNotRunning = FNotRunning;
    ProgramClosing = FClosing;
  }

 private:
  bool FNotRunning = ProgramNotRunning.load();
  bool FClosing = ProgramClosing.load();
};

}  // namespace lvtest
