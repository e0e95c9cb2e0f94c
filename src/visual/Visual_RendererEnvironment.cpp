#include "visual/Visual_RendererEnvironment.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/MehrspurEditor_Interfaces.h"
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

// A computer following a LAN-group server shows no status line and ends no freeze by itself.
bool TVisualRendererEnvironment::IsLANGroupSlave() {
  IGMM_LANGroup* lan = GMMLANGroup();
  return lan != nullptr && lan->Client_GetIsEnabled();
}

bool TVisualRendererEnvironment::PresentationLocked() {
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
