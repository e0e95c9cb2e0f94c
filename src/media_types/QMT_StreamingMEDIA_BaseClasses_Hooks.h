#pragma once
// The services the media source descriptions ask of higher folders: program state, transport,
// mixer and video players, the LAN group's file names, the missing-file question, the filter
// catalogue and the inspection of a source. The wiring installs them; each default is stated.

#include <QString>

#include <cstdint>

class TQMT_MediaInformator;
class TQMT_StreamingMediaDataObject;
class TQMT_DShowFilterConfiguration;
class TQMT_streamingMEDIA_Player_BaseClass;
typedef struct _GstElement GstElement;
struct IGMM_WaveMixer;
struct IGMM_VideoObjectsManager;

struct IQMT_MediaTypesHost {
  virtual ~IQMT_MediaTypesHost() = default;
  // Default: false (no main window to wait for).
  virtual bool MainWindowNotReady() { return false; }
  // Default: the transport's flag, false without a transport.
  virtual bool IsProjectLoading();
  // Default: told to the transport when there is one.
  virtual void SetIsModifiedWhileLoading(bool Value);
  // Default: the transport's play position, 0 without one.
  virtual int64_t TransportPlayPosition();
  // Default: the transport's wave mixer; nullptr without one.
  virtual IGMM_WaveMixer* WaveMixer();
  // Default: the installed video objects manager.
  virtual IGMM_VideoObjectsManager* VideoObjectsManager();
  // Default: the installed LAN group's client flag.
  virtual bool LANGroupClientEnabled();
  // The LAN group's path form of a file name while the client runs. Default: the name.
  virtual QString LANGroupPathMapping(const QString& FileName) { return FileName; }
  // Time text of milliseconds. Default: the transport's form, "h:mm:ss.zzz" without one.
  virtual QString MSToTimeStr(int64_t MSec);
  // The missing-file question for a media file; true with Name changed when a file was found.
  // Default: no question (false).
  virtual bool SearchMissingMediaFile(QString& /*Name*/) { return false; }
  // The catalogue's registry of live descriptions. Default: none (the filter catalogue installs it).
  virtual void RegisterDescription(TQMT_StreamingMediaDataObject* /*Data*/) {}
  virtual void DeregisterDescription(TQMT_StreamingMediaDataObject* /*Data*/) {}
  // Index of the DirectShow filter category in the catalogue. Default: 0 (the catalogue installs it).
  virtual int32_t DirectShowFilterCategoryIndex() { return 0; }
};

// What one graph build is asked for. No player: an inspection, whose graph is emptied again.
struct TQMT_BuildRenderGraphArgs {
  TQMT_streamingMEDIA_Player_BaseClass* Player = nullptr;
  bool RenderAudio = true;
  bool RenderVideo = true;
  bool NoStreamInfoUpdate = false;
  bool ForceStreamInfoUpdate = true;
};

// Runs the graph building of one informator and returns its HRESULT. The one-argument form is
// the inspection (no player, audio and video, forced). Without one installed: the GStreamer
// inspection of this folder.
struct IQMT_RenderGraphBuilder {
  virtual ~IQMT_RenderGraphBuilder() = default;
  virtual int32_t BuildRenderGraph(TQMT_MediaInformator& Informator) = 0;
  virtual int32_t BuildRenderGraph(TQMT_MediaInformator& Informator, const TQMT_BuildRenderGraphArgs& /*Args*/) {
    return BuildRenderGraph(Informator);
  }
};

// The program's host: MainWindowNotReady is the start-up/close flag (ProgramNotRunning), and a
// missing media file is asked for with the project services' missing-file dialog (search paths
// used, no file to create), again until a file is found or the user cancels. The rest keeps
// the defaults above.
IQMT_MediaTypesHost& ProgramMediaTypesHost();

// nullptr restores the defaults.
void InstallMediaTypesHooks(IQMT_MediaTypesHost* Host, IQMT_RenderGraphBuilder* Builder = nullptr);
void RemoveMediaTypesHooks();

IQMT_MediaTypesHost& MediaTypesHost();

// Told first thing when a media description goes, before it takes its own lock: whoever still
// points at it (the audio readers) lets go. Nothing installed: nobody to tell.
using TStreamingMediaDataObjectGoingHook = void (*)(TQMT_StreamingMediaDataObject* Data);
void SetStreamingMediaDataObjectGoingHook(TStreamingMediaDataObjectGoingHook Hook);
void StreamingMediaDataObjectGoing(TQMT_StreamingMediaDataObject* Data);

// The subsystem's log line (tag "streamingMEDIA base", written to the file).
void StreamingMediaLog(const QString& Text);
// Equal names, or equal in the LAN group's path form while its client runs (both ignoring case).
bool SameFileNameOverDUDEVO(const QString& A, const QString& B);
// The LAN group's path form of a name while the client runs and the program is not closing.
QString AdjustFileNameToDUDEVOIfClientMode(const QString& Name);
int32_t MediaTypes_BuildRenderGraph(TQMT_MediaInformator& Informator);
int32_t MediaTypes_BuildRenderGraph(TQMT_MediaInformator& Informator, const TQMT_BuildRenderGraphArgs& Args);

// Where an inspection's video ends: the program's own video renderer once the video subsystem
// installs its factory; a fakesink until then. The element is floating, for the graph to take.
using TInspectionVideoRendererFactory = GstElement* (*)();
void SetInspectionVideoRendererFactory(TInspectionVideoRendererFactory Factory);
GstElement* CreateInspectionVideoRenderer();
