#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"

#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Inspection.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <atomic>
#include <mutex>

namespace {
IQMT_MediaTypesHost g_DefaultHost;
std::atomic<IQMT_MediaTypesHost*> g_Host{nullptr};
std::mutex g_SlotLock;
TQMT_BuildRenderGraphSlot g_BuildRenderGraph;
}  // namespace

bool IQMT_MediaTypesHost::IsProjectLoading() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  return t && t->IsProjectLoading();
}

void IQMT_MediaTypesHost::SetIsModifiedWhileLoading(bool Value) {
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetIsModifiedWhileLoading(Value);
}

int64_t IQMT_MediaTypesHost::TransportPlayPosition() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  return t ? t->GetPlayPosition() : 0;
}

IGMM_WaveMixer* IQMT_MediaTypesHost::WaveMixer() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  return t ? t->WaveMixer() : nullptr;
}

IGMM_VideoObjectsManager* IQMT_MediaTypesHost::VideoObjectsManager() { return GMMVideoObjectsManager(); }

bool IQMT_MediaTypesHost::LANGroupClientEnabled() {
  IGMM_LANGroup* lan = GMMLANGroup();
  return lan && lan->Client_GetIsEnabled();
}

QString IQMT_MediaTypesHost::MSToTimeStr(int64_t MSec) {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  return t ? t->MSToTimeStr(MSec, false, false) : MSecToTimeStr(MSec, 0);
}

void InstallMediaTypesHooks(IQMT_MediaTypesHost* Host, TQMT_BuildRenderGraphSlot BuildRenderGraph) {
  g_Host.store(Host);
  std::scoped_lock l(g_SlotLock);
  g_BuildRenderGraph = std::move(BuildRenderGraph);
}

void RemoveMediaTypesHooks() { InstallMediaTypesHooks(nullptr, {}); }

IQMT_MediaTypesHost& MediaTypesHost() {
  IQMT_MediaTypesHost* h = g_Host.load();
  return h ? *h : g_DefaultHost;
}

int32_t MediaTypes_BuildRenderGraph(TQMT_MediaInformator& Informator) {
  TQMT_BuildRenderGraphSlot slot;
  {
    std::scoped_lock l(g_SlotLock);
    slot = g_BuildRenderGraph;
  }
  return slot ? slot(Informator) : InspectMediaSourceWithGStreamer(Informator);
}
