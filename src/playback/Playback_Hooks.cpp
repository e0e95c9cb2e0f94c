#include "playback/Playback_Hooks.h"

#include "playback/GlobalMedia_Manager_ProjectAdapter.h"
#include "project/MehrSpurProjekt_Hooks.h"

namespace {
TGMMProjectTransport g_ProjectTransport;
}  // namespace

void InstallPlaybackHooks() { SetProjectTransportHook(&g_ProjectTransport); }
void RemovePlaybackHooks() { SetProjectTransportHook(nullptr); }
