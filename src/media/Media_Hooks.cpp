/*
 * Connects the media types and the media manager to the program through two adapter objects with
 * static lifetime. Calls about the running program are forwarded to the program's own host, while
 * registration, the filter category and the release of objects go to the streaming media
 * catalogue. InstallMediaHooks puts both adapters in place; RemoveMediaHooks clears one hook and
 * gives the other back to the plain program host.
 */
#include "media/Media_Hooks.h"

#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

namespace {

// The program's host with the catalogue's registry and category index.
class TCatalogueMediaTypesHost final : public IQMT_MediaTypesHost {
 public:
  bool MainWindowNotReady() override { return Program().MainWindowNotReady(); }
  bool IsProjectLoading() override { return Program().IsProjectLoading(); }
  void SetIsModifiedWhileLoading(bool Value) override { Program().SetIsModifiedWhileLoading(Value); }
  int64_t TransportPlayPosition() override { return Program().TransportPlayPosition(); }
  IGMM_WaveMixer* WaveMixer() override { return Program().WaveMixer(); }
  IGMM_VideoObjectsManager* VideoObjectsManager() override { return Program().VideoObjectsManager(); }
  bool LANGroupClientEnabled() override { return Program().LANGroupClientEnabled(); }
  QString LANGroupPathMapping(const QString& FileName) override { return Program().LANGroupPathMapping(FileName); }
  QString MSToTimeStr(int64_t MSec) override { return Program().MSToTimeStr(MSec); }
  bool SearchMissingMediaFile(QString& Name) override { return Program().SearchMissingMediaFile(Name); }
  // Without a catalogue the description is simply not registered; the caller gets no sign of it.
  void RegisterDescription(TQMT_StreamingMediaDataObject* Data) override {
    if (auto* m = GlobalStreamingMediaObjectsManager()) m->RegisterStreamingMediaDataObject(Data);
  }
  void DeregisterDescription(TQMT_StreamingMediaDataObject* Data) override {
    if (auto* m = GlobalStreamingMediaObjectsManager()) m->UnregisterStreamingMediaDataObject(Data);
  }
  int32_t DirectShowFilterCategoryIndex() override {
    auto* m = GlobalStreamingMediaObjectsManager();
    // 0 stands in when there is no catalogue, so a caller cannot tell this from a real index 0.
    return m ? m->CategoryIndex_DevEnum_DirectShowFilters() : 0;
  }

 private:
  // Asked for at each call, so the adapter keeps no reference to the program's host.
  static IQMT_MediaTypesHost& Program() { return ProgramMediaTypesHost(); }
};

class TCatalogueMediaObjects final : public IGMM_MediaObjects {
 public:
  void FreeReleasedStreamingMediaObjects(bool All) override {
    if (auto* m = GlobalStreamingMediaObjectsManager()) m->FreeReleasedStreamingMediaObjects(All);
  }
  // The sound readers unload through the mixer; the catalogue holds no stream of its own.
  void UnloadAllStreams() override {}
};

// The hooks receive the bare addresses of these two objects.
TCatalogueMediaTypesHost g_Host;
TCatalogueMediaObjects g_MediaObjects;

}  // namespace

void InstallMediaHooks() {
  InstallMediaTypesHooks(&g_Host, &ProgramRenderGraphBuilder());
  SetGMMMediaObjectsHook(&g_MediaObjects);
}

void RemoveMediaHooks() {
  // Taken down in the reverse order of installing.
  SetGMMMediaObjectsHook(nullptr);
  InstallMediaTypesHooks(&ProgramMediaTypesHost());
}
