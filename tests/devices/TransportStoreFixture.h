#pragma once
// A command store the transport hands out as the current project's: the device evaluations
// read their commands from it.

#include "common/StoreFixture.h"
#include "project/CommandList_Manager_Hooks.h"

namespace devtest {

constexpr int64_t Sec = 10'000'000;  // one second in 100 ns units

struct TStoreTransport final : ITransportHook {
  TCommandListmanager* Store = nullptr;
  TCommandListmanager* CommandListManager() override { return Store; }
};

class TransportStoreFixture : public lvtest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    Transport.Store = Store.get();
    SetTransportHook(&Transport);
  }
  void TearDown() override {
    SetTransportHook(nullptr);
    StoreFixture::TearDown();
  }
  TStoreTransport Transport;
};

}  // namespace devtest
