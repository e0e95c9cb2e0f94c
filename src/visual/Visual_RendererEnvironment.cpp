#include "visual/Visual_RendererEnvironment.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "visual/LumaVISO_Manager.h"

bool TVisualRendererEnvironment::PauseTransport() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  if (t == nullptr || t->Status() != msPlaying) return false;
  t->SetStatus(msPaused);
  return true;
}

bool TVisualRendererEnvironment::RestoreTransport(bool WasPlaying) {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  if (!WasPlaying || t == nullptr || t->Status() == msPlaying) return false;
  t->SetStatus(msPlaying);
  return true;
}

bool TVisualRendererEnvironment::OutputEnabled() {
  TLumaVISOManager* m = GlobalLumaVISOManager.load();
  return m != nullptr && m->Enabled();
}

// The main window's arrangement state: 2 while it is to be put back after an output that
// failed in full screen.
int32_t TVisualRendererEnvironment::OutputRecoveryState() { return WindowManagerState.load(); }

bool TVisualRendererEnvironment::IsProjectLoading() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  return t != nullptr && t->IsProjectLoading();
}

// A computer following a LAN-group server shows no status line.
bool TVisualRendererEnvironment::IsLANGroupSlave() {
  IGMM_LANGroup* lan = GMMLANGroup();
  return lan != nullptr && lan->Client_GetIsEnabled();
}

// An enabled client whose server has gone ends its own freezes.
bool TVisualRendererEnvironment::IsLANGroupConnectedSlave() {
  IGMM_LANGroup* lan = GMMLANGroup();
  return lan != nullptr && lan->Client_GetIsConnectedAndInSlaveMode();
}

// A show locked on its timeline, or a client a server identified.
bool TVisualRendererEnvironment::PresentationLocked() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  IGMM_MehrSpurControl* timeline = t ? t->MehrSpurControl() : nullptr;
  if (timeline && timeline->SpurBearbeitungsModus() == SBM_Locked) return true;
  IGMM_LANGroup* lan = GMMLANGroup();
  return lan != nullptr && lan->Client_GetIsIdentified();
}

void TVisualRendererEnvironment::StopTransport() {
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetStatus(msStopped);
}

TVisualRendererEnvironment& VisualRendererEnvironment() {
  static TVisualRendererEnvironment environment;
  return environment;
}
