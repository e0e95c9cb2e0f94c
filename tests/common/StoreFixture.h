#pragma once
// A fresh command store per test on the process-wide access manager, and commands placed in
// one exclusive edit (the list update runs when it ends).

#include "core/Global_SyncThreadAccessManager.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <gtest/gtest.h>

#include <memory>

namespace lvtest {

class StoreFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override { Store = std::make_unique<TCommandListmanager>(nullptr, Owner()); }
  void TearDown() override { Store.reset(); }
  // The store's owner services (nullptr: neutral).
  virtual ICommandListManagerOwner* Owner() { return nullptr; }

  template <class T>
  T* Make(int32_t Address, int64_t Start, int64_t Dauer, int32_t Channel = 0) {
    TStoreAccess edit(Store.get(), true);
    EXPECT_TRUE(edit.Held());
    T* c = TCustomCommand::CreateCommand<T>(Store.get());
    c->SetAddress(Address);
    if (c->ClassType()->UsesChannels()) c->SetChannelNr(Channel);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    return c;
  }
  TCommandList* ListOf(TCustomCommandClass Class, int32_t Address) {
    return Store->GetCommandList(Class, Address, false);
  }

  std::unique_ptr<TCommandListmanager> Store;
};

}  // namespace lvtest
