/*
 * Copies web data from the visual engine's object devices into the web commands and keeps a
 * process-wide change counter. Refresh walks the used devices and remembers each one's last ID by
 * address; the install function hooks the counter into the engine.
 */
#include "remote/WebRemoteObjects.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "remote/WebRemoteTexts.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_Tag{0};

class TWebTag final : public IVisualWebCommands {
 public:
  void LastChangedTag_INC() override { g_Tag.fetch_add(1); }
};
TWebTag g_WebTag;

}  // namespace

void TWebRemoteObjectEntries::Refresh(TORVWebCommands_Manager& Commands) {
  TLumaVISOManager* m = GlobalLumaVISOManager.load();
  if (m == nullptr) return;
  // Both scopes stay held until the loop ends, so the count and the devices fetched by index
  // belong together.
  const auto commandsAccess = Commands.Access_Scope();
  const auto used = m->Used_ObjectDevices_Scope();
  const int32_t n = m->Used_ObjectDevices_Count();
  for (int32_t i = 0; i < n; ++i) {
    TLumaVISO_ObjectDevice* d = m->GetUsed_ObjectDevice(i);
    TEntry& e = FEntries[d->GetAddress()];
    // Saved first because the next call overwrites e.ID: after a rename from "a" to "b", "a" is
    // still known and can be removed.
    const QString before = e.ID;
    if (!d->ORV_WEB_Server_GetData(e.InList, e.ID, e.MediaType, e.Commands, e.Comment)) continue;
    // A renamed object leaves its old entry behind otherwise.
    if (!before.isEmpty() && before != e.ID) Commands.RemoveCommandByID(before);
    if (e.ID.isEmpty()) continue;
    if (e.InList) Commands.AddOrUpdateObjectByID(e.ID, e.MediaType, e.Commands, e.Comment);
    else Commands.RemoveCommandByID(e.ID);
  }
}

int32_t WebRemoteObjectsTag() { return g_Tag.load(); }

double WebRemoteFrameRate() {
  TLumaVISOManager* m = GlobalLumaVISOManager.load();
  TQMT_D3D_Renderer* r = m != nullptr ? m->Renderer() : nullptr;
  return r != nullptr ? r->RenderAverageFPS : 0;
}

void InstallWebRemoteObjectsHooks() { SetVisualWebCommands(&g_WebTag); }
void RemoveWebRemoteObjectsHooks() { SetVisualWebCommands(nullptr); }
