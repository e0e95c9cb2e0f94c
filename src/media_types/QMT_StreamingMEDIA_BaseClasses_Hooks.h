#pragma once
// The services the media source descriptions ask of higher folders: program state, transport,
// mixer and video players, the LAN group's file names, the missing-file question, the filter
// catalogue and the inspection of a source. The wiring installs them; each default is stated.

#include <QString>

#include <cstdint>
#include <functional>

class TQMT_MediaInformator;
class TQMT_StreamingMediaDataObject;
class TQMT_DShowFilterConfiguration;
struct IGMM_WaveMixer;
struct IGMM_VideoObjectsManager;

struct IQMT_MediaTypesHost {
  virtual ~IQMT_MediaTypesHost() = default;
  // Default: false (no main window to wait for).
  virtual bool MainWindowNotReady() { return false; }
  // Default: false.
  virtual bool ProgramIsClosing() { return false; }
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

// Runs the graph building of one informator (inspection only: no player, audio and video) and
// returns its HRESULT. Default: the GStreamer inspection of this folder.
using TQMT_BuildRenderGraphSlot = std::function<int32_t(TQMT_MediaInformator& Informator)>;

// nullptr restores the defaults.
void InstallMediaTypesHooks(IQMT_MediaTypesHost* Host, TQMT_BuildRenderGraphSlot BuildRenderGraph = {});
void RemoveMediaTypesHooks();

IQMT_MediaTypesHost& MediaTypesHost();
int32_t MediaTypes_BuildRenderGraph(TQMT_MediaInformator& Informator);
