/*
 * Ties a section's enter and leave calls to a C++ scope, one class for readers and one for the
 * writer. The constructor waits without a time limit, and the destructor leaves only if entering
 * succeeded. Callers must test Ok() before touching the guarded data, and the section must outlive
 * the hold.
 */
#pragma once
// Scoped holds of a multi-reader/single-writer section; Ok() tells whether the hold was taken.

#include "core/Global_SyncThreadAccessManager.h"

class TSharedHold {
 public:
  explicit TSharedHold(TQMTMultiReadSingleWriteAccessSection& CS)
      : FCS(CS), FOk(CS.Enter(TSyncThreadAccessManager::INFINITE)) {}
  ~TSharedHold() {
    if (FOk) FCS.Leave();
  }
  TSharedHold(const TSharedHold&) = delete;
  TSharedHold& operator=(const TSharedHold&) = delete;
  bool Ok() const { return FOk; }

 private:
  TQMTMultiReadSingleWriteAccessSection& FCS;
  bool FOk;
};

class TExclusiveHold {
 public:
  explicit TExclusiveHold(TQMTMultiReadSingleWriteAccessSection& CS)
      : FCS(CS), FOk(CS.EnterForWriting(TSyncThreadAccessManager::INFINITE)) {}
  ~TExclusiveHold() {
    if (FOk) FCS.LeaveFromWriting();
  }
  TExclusiveHold(const TExclusiveHold&) = delete;
  TExclusiveHold& operator=(const TExclusiveHold&) = delete;
  bool Ok() const { return FOk; }

 private:
  TQMTMultiReadSingleWriteAccessSection& FCS;
  bool FOk;
};
