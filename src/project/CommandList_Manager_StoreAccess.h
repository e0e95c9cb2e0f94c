#pragma once
// TStoreAccess: holds a command store's lock (shared or exclusive) for a scope and leaves it on
// every way out. Leaving the outermost exclusive access runs the store's UpdateLists, as a
// hand-written Leave_CS_CommandListManager does.

#include "project/CommandList_Manager_Store.h"

#include <cstdint>

class TStoreAccess {
 public:
  // Store nullptr: nothing is held. TimeOut in ms; ThreadIndex as for Enter_CS_CommandListManager.
  TStoreAccess(TCommandListmanager* Store, bool Exclusive,
               uint32_t TimeOut = TSyncThreadAccessManager::INFINITE, int32_t* ThreadIndex = nullptr)
      : FStore(Store), FThreadIndex(ThreadIndex), FExclusive(Exclusive) {
    FHeld = FStore != nullptr && (TStoreBulkExclusiveScope::AnswerEntry() ||
                                  FStore->Enter_CS_CommandListManager(FExclusive, FThreadIndex, TimeOut));
  }
  ~TStoreAccess() { Release(); }
  TStoreAccess(const TStoreAccess&) = delete;
  TStoreAccess& operator=(const TStoreAccess&) = delete;

  // False when the store was nullptr or refused access within the time-out.
  bool Held() const { return FHeld; }
  explicit operator bool() const { return FHeld; }
  // Leaves early (before work that must run outside the lock); later calls do nothing.
  void Release() {
    if (!FHeld) return;
    FHeld = false;
    if (!TStoreBulkExclusiveScope::AnswerLeave()) FStore->Leave_CS_CommandListManager(FExclusive, FThreadIndex);
  }

 private:
  TCommandListmanager* FStore;
  int32_t* FThreadIndex;
  bool FExclusive;
  bool FHeld = false;
};

// A walk of a store's commands: InitCommandsAccess (the lists brought up to date) for a scope,
// ReleaseCommandsAccess on every way out.
class TCommandsAccess {
 public:
  TCommandsAccess(TCommandListmanager* Store, bool Exclusive)
      : FStore(Store), FExclusive(Exclusive), FHeld(Store != nullptr && Store->InitCommandsAccess(FSearch, Exclusive)) {}
  ~TCommandsAccess() {
    if (FHeld) FStore->ReleaseCommandsAccess(FSearch, FExclusive);
  }
  TCommandsAccess(const TCommandsAccess&) = delete;
  TCommandsAccess& operator=(const TCommandsAccess&) = delete;
  bool Held() const { return FHeld; }
  explicit operator bool() const { return FHeld; }
  TCommandsSearchStruct& Search() { return FSearch; }

 private:
  TCommandListmanager* FStore;
  TCommandsSearchStruct FSearch;
  bool FExclusive;
  bool FHeld;
};
