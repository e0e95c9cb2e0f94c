/*
 * Runs a real TGlobalMediaManager whose factory answers null for each sub-manager except the
 * control manager, which only stores the settings it is given. The fixture remembers the installed
 * factory, installs its own, builds the manager from it and publishes it in GlobalMediaManager;
 * its destructor takes these steps back. Fixtures that overlap must be destroyed in reverse order
 * of creation, since each restores the factory it found.
 */
#pragma once
// A transport whose only sub-manager is a control track with a switch, made current for the
// fixture's life.

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <memory>

struct TSwitchOnlyFactory final : IGMM_SubManagerFactory {
  struct TControl final : IGMM_ControlManager {
    TControlManagerSettings S;
    TControlManagerSettings Settings() const override { return S; }
    void SetSettings(const TControlManagerSettings& Value) override { S = Value; }
    void SaveValues(TSectionItemDatei&) override {}
    void LoadValues(TSectionItemDatei&) override {}
    bool LastCommandFound_Execute_OnJumpHereExecuteCommand() override { return false; }
  };
  TControl* Control = nullptr;
  IGMM_AudioEngineManager* CreateAudioEngineManager() override { return nullptr; }
  IGMM_WaveMixer* CreateWaveMixer(IGMM_AudioEngineManager*) override { return nullptr; }
  IGMM_PComManager* CreatePComManager(std::function<void()>) override { return nullptr; }
  // Keeps a raw pointer so that Control() can reach the object; the factory never deletes it, and
  // it stays null until a control manager has been requested.
  IGMM_ControlManager* CreateControlManager() override { return Control = new TControl; }
  IGMM_DMXManager* CreateDMXManager() override { return nullptr; }
  IGMM_LumaVISOManager* CreateLumaVISOManager() override { return nullptr; }
  IGMM_CaptureInputCommandsManager* CreateCaptureInputCommandsManager() override { return nullptr; }
  bool LumaVISOManager_CheckSystemSettings(QString&) override { return true; }
};

class TSwitchOnlyTransport {
 public:
  TSwitchOnlyTransport() : FBefore(GMMSubManagerFactory()) {
    SetGMMSubManagerFactory(&Factory);
    FTransport = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = FTransport.get();
  }
  ~TSwitchOnlyTransport() {
    // The global is cleared first, so code run by the manager's destructor cannot reach the dying
    // object through it.
    GlobalMediaManager = nullptr;
    FTransport.reset();
    SetGMMSubManagerFactory(FBefore);
  }
  TSwitchOnlyTransport(const TSwitchOnlyTransport&) = delete;
  TSwitchOnlyTransport& operator=(const TSwitchOnlyTransport&) = delete;
  TSwitchOnlyFactory::TControl& Control() { return *Factory.Control; }

  TSwitchOnlyFactory Factory;

 private:
  IGMM_SubManagerFactory* FBefore;
  std::unique_ptr<TGlobalMediaManager> FTransport;
};
