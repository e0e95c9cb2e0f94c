#include "playback/Playback_Hooks.h"

#include "core/QMT_MultithreadExecuter_Manager.h"
#include "playback/GlobalMedia_Manager_ProjectAdapter.h"
#include "playback/Global_StartupManager.h"
#include "project/MehrSpurProjekt_Hooks.h"

namespace {
TGMMProjectTransport g_ProjectTransport;
bool ProgramIsClosing() { return ProgramClosing.load(); }
}  // namespace

void InstallPlaybackHooks() {
  SetProjectTransportHook(&g_ProjectTransport);
  // A closing program hands the workers nothing more: every call runs on its caller.
  SetMultithreadExecuterShuttingDownHook(&ProgramIsClosing);
}

void RemovePlaybackHooks() {
  SetMultithreadExecuterShuttingDownHook(nullptr);
  SetProjectTransportHook(nullptr);
}
