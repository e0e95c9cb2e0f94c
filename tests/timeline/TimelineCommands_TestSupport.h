#pragma once
// A store per test, commands placed in one exclusive edit, and a log capture, for the tests of
// the sub-track, control and editor units.

#include "common/LogCapture.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Log.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <mutex>

namespace tltest {

constexpr int64_t Sec = 10'000'000;  // one second in 100 ns units

using lvtest::TLogCapture;

class StoreFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override { Store = std::make_unique<TCommandListmanager>(nullptr, Owner()); }
  void TearDown() override { Store.reset(); }
  // The store's owner services (nullptr: neutral).
  virtual ICommandListManagerOwner* Owner() { return nullptr; }

  template <class T>
  T* Make(int32_t Address, int64_t Start, int64_t Dauer, int32_t Channel = 0) {
    EXPECT_TRUE(Store->Enter_CS_CommandListManager(true));
    T* c = TCustomCommand::CreateCommand<T>(Store.get());
    c->SetAddress(Address);
    if (c->ClassType()->UsesChannels()) c->SetChannelNr(Channel);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    Store->Leave_CS_CommandListManager(true);
    return c;
  }
  TCommandList* ListOf(TCustomCommandClass Class, int32_t Address) {
    return Store->GetCommandList(Class, Address, false);
  }

  std::unique_ptr<TCommandListmanager> Store;
};

}  // namespace tltest
