/*
 * Forwards published web commands to whichever manager is currently set, through one process-wide
 * object. A single lock guards the manager pointer and its update callback, so setting or
 * releasing a manager waits for whoever is between Access_Enter and Access_Leave. While no manager
 * is set, calls do nothing and adding commands returns 0.
 */
#include "remote/WebRemoteCommandsStore.h"

#include "remote/WebRemoteTexts.h"

#include <mutex>

namespace {

// One publishing pass holds FLock from Access_Enter to Access_Leave, so the window's manager
// cannot go away in between. Lock order: this store, then the manager.
class TWebRemoteCommandsStore final : public IVisualTracksWebCommands {
 public:
  void Access_Enter() override {
    FLock.lock();
    if (FManager != nullptr) FManager->Access_Enter();
  }
  void Access_Leave() override {
    if (FManager != nullptr) FManager->Access_Leave();
    FLock.unlock();
  }
  int32_t AddOrUpdateCommandsForObjectByID(const QString& aID, const QString& aCommands,
                                           const QString& aComment) override {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (FManager == nullptr) return 0;
    FManager->AddOrUpdateCommandsForObjectByID(aID, aCommands, aComment);
    return FManager->ChangedTag();
  }
  void ForceUpdate() override {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (FManager != nullptr && FForceUpdate) FForceUpdate();
  }
  void SetManager(TORVWebCommands_Manager* Manager, std::function<void()> Force, TORVWebCommands_Manager* Only = nullptr) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // A release passes its own manager as Only. If B was set after A, releasing A stops here and B
    // stays in place.
    if (Only != nullptr && FManager != Only) return;
    FManager = Manager;
    FForceUpdate = std::move(Force);
  }

 private:
  // Recursive because a thread inside Access_Enter takes it again when it adds commands or forces
  // an update.
  std::recursive_mutex FLock;
  TORVWebCommands_Manager* FManager = nullptr;
  std::function<void()> FForceUpdate;
};

TWebRemoteCommandsStore g_Store;

}  // namespace

IVisualTracksWebCommands& WebRemoteCommandsStore() { return g_Store; }

void SetWebRemoteCommandsManager(TORVWebCommands_Manager* Manager, std::function<void()> ForceUpdate) {
  g_Store.SetManager(Manager, std::move(ForceUpdate));
}

void ReleaseWebRemoteCommandsManager(TORVWebCommands_Manager* Manager) {
  if (Manager != nullptr) g_Store.SetManager(nullptr, {}, Manager);
}
