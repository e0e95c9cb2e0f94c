/*
 * Gives the media source descriptions access to program services through replaceable hooks, with
 * defaults when none is installed. Most host defaults ask the global media manager and answer with
 * a neutral value while there is none. The program's own host adds the start-up flag and the
 * question for a missing file. Graph building goes to the installed builder or else to the
 * GStreamer inspection, and the file name helpers ask the current host for LAN group paths.
 */
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "platform/HookSlot.h"
#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Inspection.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "project/MehrSpurProjekt_Hooks.h"

#include <gst/gst.h>

namespace {
THookSlot<IQMT_MediaTypesHost> g_Host{"MediaTypesHost"};
THookSlot<IQMT_RenderGraphBuilder> g_Builder{"MediaRenderGraphBuilder"};
}  // namespace

bool IQMT_MediaTypesHost::IsProjectLoading() {
  // The pointer is loaded once into a local, so the manager that was tested is also the one that
  // is called. The other defaults do the same.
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
  // Without a manager the plain formatter is used, so callers get a time text in either case.
  return t ? t->MSToTimeStr(MSec, false, false) : MSecToTimeStr(MSec, 0);
}

namespace {
class TProgramMediaTypesHost final : public IQMT_MediaTypesHost {
 public:
  bool MainWindowNotReady() override { return ProgramNotRunning.load(); }
  bool SearchMissingMediaFile(QString& Name) override {
    // The dialog works on a copy, so Name stays unchanged unless a file is accepted.
    QString n = Name;
    while (ProjektServicesHook().FileNotFoundDLG(n, false, true)) {
      // An empty answer ends the search like a cancel.
      if (n.isEmpty()) return false;
      // A network path is accepted without being found on disk; any other name must exist, or the
      // dialog opens again.
      if (FileExistsEx(n) || IsNetworkPath(n)) {
        Name = n;
        return true;
      }
      StreamingMediaLog(QStringLiteral("Missing media file still not found: ") + n);
    }
    return false;
  }
};
}  // namespace

IQMT_MediaTypesHost& ProgramMediaTypesHost() {
  // Created on first use and kept until the program ends, so the installed pointer stays valid.
  static TProgramMediaTypesHost host;
  return host;
}

void InstallMediaTypesHooks(IQMT_MediaTypesHost* Host, IQMT_RenderGraphBuilder* Builder) {
  g_Host.Set(Host);
  g_Builder.Set(Builder);
}

void RemoveMediaTypesHooks() { InstallMediaTypesHooks(nullptr, nullptr); }

IQMT_MediaTypesHost& MediaTypesHost() { return g_Host.Get(); }

namespace {
THookSlot<void (*)(TQMT_StreamingMediaDataObject*)> g_GoingHook{"StreamingMediaDataObjectGoing"};
}  // namespace

void SetStreamingMediaDataObjectGoingHook(TStreamingMediaDataObjectGoingHook Hook) { g_GoingHook.Set(Hook); }

void StreamingMediaDataObjectGoing(TQMT_StreamingMediaDataObject* Data) {
  // Installed() yields a pointer to the stored function pointer, null when nothing is set, hence
  // the double dereference.
  if (auto h = g_GoingHook.Installed()) (*h)(Data);
}

int32_t MediaTypes_BuildRenderGraph(TQMT_MediaInformator& Informator) {
  IQMT_RenderGraphBuilder* b = g_Builder.Installed();
  return b ? b->BuildRenderGraph(Informator) : InspectMediaSourceWithGStreamer(Informator);
}

int32_t MediaTypes_BuildRenderGraph(TQMT_MediaInformator& Informator, const TQMT_BuildRenderGraphArgs& Args) {
  IQMT_RenderGraphBuilder* b = g_Builder.Installed();
  return b ? b->BuildRenderGraph(Informator, Args) : InspectMediaSourceWithGStreamer(Informator);
}

namespace {
THookSlot<GstElement* (*)()> g_VideoRendererFactory{"InspectionVideoRenderer"};
}  // namespace

void SetInspectionVideoRendererFactory(TInspectionVideoRendererFactory Factory) { g_VideoRendererFactory.Set(Factory); }

GstElement* CreateInspectionVideoRenderer() {
  // A factory may return null; the fakesink then takes its place just as if no factory were
  // installed.
  if (auto f = g_VideoRendererFactory.Installed())
    if (GstElement* e = (*f)()) return e;
  // GStreamer has to be initialised before any element can be made.
  EnsureGStreamer();
  return gst_element_factory_make("fakesink", nullptr);
}

void StreamingMediaLog(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("streamingMEDIA base")); }

bool SameFileNameOverDUDEVO(const QString& A, const QString& B) {
  // Equal names are settled here, without asking for path mappings.
  if (SameTextCI(A, B)) return true;
  IQMT_MediaTypesHost& h = MediaTypesHost();
  return h.LANGroupClientEnabled() && SameTextCI(h.LANGroupPathMapping(A), h.LANGroupPathMapping(B));
}

QString AdjustFileNameToDUDEVOIfClientMode(const QString& Name) {
  IQMT_MediaTypesHost& h = MediaTypesHost();
  if (Name.isEmpty() || ProgramClosing.load() || !h.LANGroupClientEnabled()) return Name;
  const QString mapped = h.LANGroupPathMapping(Name);
  // If the mapping differs from Name just in case, the caller's own spelling is kept.
  return SameTextCI(mapped, Name) ? Name : mapped;
}
