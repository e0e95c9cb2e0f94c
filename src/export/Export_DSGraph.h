#pragma once
// The older export's chain, built for one technique before the run steps: the push source, the
// chosen encoders, the muxer and file writer (or the wave destination), each step logged with
// its result so the operator sees which element refused.

#include "export/Export_QueuedLogFile.h"
#include "export/QMT_DS_WaveDestFilter.h"
#include "export/QMT_DSlumaVISOStreamingSource.h"
#include "media/QMT_ElementSettings.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The technique buttons, numbered as the "Teqnique" setting stores them.
enum class TDSExportTechnique { AVI10 = 0, AVI20 = 1, WMV = 2, WMA = 3, MPG = 4, MP3 = 5, WAV = 6 };

constexpr HRESULT VFW_E_CANNOT_CONNECT_EXPORT = int32_t(0x80040217);

// What the build takes from the dialog's controls.
struct TDSExportChoices {
  TDSExportTechnique Technique = TDSExportTechnique::AVI20;
  QString FileName;  // with the technique's ending
  bool IncludeVideo = true;
  bool IncludeAudio = true;
  // Encoders by factory name and display name; an empty factory is "none".
  QString VideoEncoder, VideoEncoderName;
  QString AudioEncoder, AudioEncoderName;
  bool VideoEncoderEnabled = true, AudioEncoderEnabled = true;
  QString Muxer;     // MPG: the muxer's factory
  QString FileSink;  // MPG: the file writer's factory
  uint32_t SourceFormat = kD3DFMT_A8R8G8B8;
  TRECT32 VideoRect{};
  double VideoFPS = 30.0;
  TWAVEFORMATEXTENSIBLE AudioFormat{};
  int32_t AudioBufferSizeMS = 96;
  QString ASFVideoBitrate = QStringLiteral("1000");  // kbit/s
  // The ASF writer's encoders by factory; empty: Windows Media Audio 2 and Video 8.
  QString ASFAudioEncoder, ASFVideoEncoder;
  // The chosen stream configurations of the encoders (caps text); empty: as the encoder likes.
  QString AudioStreamConfig, VideoStreamConfig;
  // What the operator set on each element's settings page; applied when the element is made,
  // before the export's own properties.
  TElementSettings VideoEncoderSettings, AudioEncoderSettings, MuxerSettings, FileSinkSettings;
};

// The settings pages' values of the export's elements, by factory.
using TDSElementSettings = std::map<QString, TElementSettings>;
// As the dialog's settings keep them, in one value: "factory:name=value&name=value;factory:...",
// every part percent-encoded; elements without settings are left out.
QString DSElementSettingsText(const TDSElementSettings& Settings);
// A part that does not parse is skipped with a log line; an empty text gives none.
TDSElementSettings DSElementSettingsFromText(const QString& Text);

// "OK (0000000X)" or "ERROR (XXXXXXXX text)".
QString DSExportResultText(HRESULT hr);

// Main thread only; the streaming threads live in the pipeline.
class TQMT_DS_ExportGraph final {
 public:
  TQMT_DS_ExportGraph();
  ~TQMT_DS_ExportGraph();
  TQMT_DS_ExportGraph(const TQMT_DS_ExportGraph&) = delete;
  TQMT_DS_ExportGraph& operator=(const TQMT_DS_ExportGraph&) = delete;

  // Receives every log text (the dialog's information list).
  std::function<void(const QString&)> AddToInformations;
  // The graph's own log file: the pipeline's state changes, warnings and errors, a line each,
  // queued by whichever thread posts them and written by the file's own thread. Empty: no file.
  void SetLogFile(const QString& FileName);

  // Completes the chain for the choices; a negative result was logged with the break line.
  HRESULT Build(const TDSExportChoices& Choices);
  // Starts the streams (the source then asks for data).
  HRESULT Start();
  // End of stream, waits for the muxer (at most TimeoutMS), then stops; the file is complete.
  HRESULT Finish(int32_t TimeoutMS);
  // The same in parts: the end of stream sent (false: no source), then S_FALSE while it has not
  // come out within WaitMS, and the give-up of an end that did not come.
  bool EndStreams();
  HRESULT PollFinish(int32_t WaitMS);
  void AbandonFinish(int32_t TimeoutMS);
  // Stops at once (a break); the wave destination still writes its header.
  void Stop();
  // Everything out of the graph.
  void CompleteClearGraph();

  // The dialog's pick of an encoder while no run goes (the graph stays NULL): the chosen encoder
  // and the push source in the graph, the source's pad linked to it for the choices' format; the
  // run finds them there. E_NOINTERFACE without an encoder.
  HRESULT ConnectSourceToEncoder(const TDSExportChoices& Choices, bool Video);

  // The ASF writer's own muxer, the writer made first for the choices' file when the graph has
  // none (the dialog's configuration of the writer); null when it cannot be made.
  GstElement* AsfWriterMuxer(const TDSExportChoices& Choices);

  // S_FALSE when the element is already in the graph (its name stays).
  HRESULT AddFilterToExportGraph(GstElement* Element, const QString& Name);

  TQMT_lumaVISOStreamingSourceFilter* Source() const { return FSource.get(); }
  TQMT_DS_DestFilter* WaveDestination() const { return FWaveDest.get(); }
  GstElement* Pipeline() const { return FPipeline.get(); }
  // The video encoder in the chain (its options are set after the build), or null.
  GstElement* VideoEncoderElement() const { return FVideoEncoder.get(); }
  GstElement* AudioEncoderElement() const { return FAudioEncoder.get(); }
  // The run set the video encoder's quality or key frames: the next build makes it anew, so a
  // later run that leaves them at -1 has the encoder's own again.
  void VideoEncoderOptionsChanged() { FVideoEncoderChanged = true; }
  // "name=factory" of every element in the graph, converters included, sorted.
  QStringList ElementList() const;
  // Errors the pipeline posted since the last call (also logged), "element: text".
  QStringList ReadBus();

 private:
  void Log(const QString& Text);
  void RemoveElement(gstown::TElement& E);
  HRESULT ConnectOutputPinToFilter(GstPad* Out, GstElement* Target);
  // Unlinks Out and drops the converters after it, which lead to an encoder that has gone.
  void DropConvertersAfter(GstPad* Out);
  // The encoder of the factory with Settings (the one in place when both match), or null.
  gstown::TElement& MakeEncoder(bool Video, const QString& Factory, const TElementSettings& Settings);
  void PrepareSource(const TDSExportChoices& C, bool Video, bool Audio);
  HRESULT ConnectMuxerToFileSink(const TDSExportChoices& C);
  HRESULT RenderStream(const TDSExportChoices& C, bool Video);
  HRESULT MakeAsfWriter(const TDSExportChoices& C);
  static GstBusSyncReply OnBusSync(GstBus* Bus, GstMessage* Message, gpointer Self);

  gstown::TElement FPipeline;
  gstown::TElement FMultiplexer;
  gstown::TElement FDestFileBaseFilter;
  gstown::TElement FVideoEncoder, FAudioEncoder;
  gstown::TElement FVideoConfig, FAudioConfig;  // capsfilters after the encoders
  QString FVideoEncoderFactory, FAudioEncoderFactory;
  bool FVideoEncoderChanged = false;
  // The settings the elements in place were made with: other settings make them anew, since a
  // setting taken away must give the element's default back.
  TElementSettings FVideoEncoderSettings, FAudioEncoderSettings, FMuxerSettings, FFileSinkSettings;
  TExportQueuedLogFile FLogFile;
  // The bus as the main thread reads it (ReadBus, Finish), one reading a run.
  gstown::TBusDrain FBus;
  QStringList FBusErrors;  // since the last ReadBus
  void ResetBus();
  std::mutex FSourceLock;  // FSource as the bus handler sees it (it is made once, freed last)
  std::unique_ptr<TQMT_lumaVISOStreamingSourceFilter> FSource;
  std::unique_ptr<TQMT_DS_DestFilter> FWaveDest;
  bool FMuxerToDestConnected = false;
  bool FMuxerWritesFile = false;
  TDSExportTechnique FTechnique = TDSExportTechnique::AVI20;
};
