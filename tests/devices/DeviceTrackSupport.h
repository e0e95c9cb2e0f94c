#pragma once
// What the device-track tests share: a command of class T made on address 0 of a store.

#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <gtest/gtest.h>

namespace devtrack {

template <class T>
T* NewCommand(TCommandListmanager* Store, int64_t Start, int64_t Dauer) {
  TStoreAccess edit(Store, true);
  EXPECT_TRUE(edit.Held());
  T* c = TCustomCommand::CreateCommand<T>(Store);
  c->SetAddress(0);
  c->SetStartZeit(Start);
  c->SetDauer(Dauer);
  return c;
}

}  // namespace devtrack
