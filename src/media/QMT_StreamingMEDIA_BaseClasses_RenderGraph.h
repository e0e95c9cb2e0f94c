#pragma once
// The one graph builder: every inspection and every sound reader builds its GStreamer pipeline
// here. Source, demuxer and decoders are chosen used, then preferred, then global default, then
// by rank; what ran is recorded with the description, and each build writes one log entry
// ("BuildRenderGraph(AV) ...") with its steps.

#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

// The catalogue's part of a build: the global default filters, the switched-off check and the
// capture devices.
struct TRenderGraphCatalogueView {
  QString DefaultSource, DefaultVideoCodec, DefaultAudioCodec;
  // False for a filter on the switched-off list; empty: every filter may be used.
  std::function<bool(const QString& FilterName)> Allowed;
  // A capture device's new element by name and " (Dup n)" number, with the formats the device
  // sends; empty: no capture devices.
  std::function<gstown::TElement(const QString& Name, int32_t Dup, gstown::TCaps& Caps)> CreateCaptureDevice;
  // The name and " (Dup n)" number a stored description and class find; empty or false: the
  // build looks the device up by name.
  std::function<bool(const QString& Descr, const TGUID& CLSID, QString& Name, int32_t& Dup)> CaptureDeviceByClass;
};
// Where a build reads that part; nullptr: the filter catalogue while it lives (nothing without).
void SetRenderGraphCatalogueView(std::function<TRenderGraphCatalogueView()> View);
// That part as a build reads it now (the video players' pull engine opens devices through it).
TRenderGraphCatalogueView RenderGraphCatalogueView();

class TQMT_RenderGraphBuilder final : public IQMT_RenderGraphBuilder {
 public:
  // The inspection: no player, audio and video, stream infos re-recorded.
  int32_t BuildRenderGraph(TQMT_MediaInformator& Informator) override;
  int32_t BuildRenderGraph(TQMT_MediaInformator& Informator, const TQMT_BuildRenderGraphArgs& Args) override;
};

TQMT_RenderGraphBuilder& ProgramRenderGraphBuilder();

// A step result as the build log shows it: "OK (1)", "ERROR (80040216 <text>)".
QString BuildStepResultText(int32_t Code);

// A web source's "http-headers" message: false for any other structure; Status its answer (0:
// none came), Ranges whether it offers byte ranges.
bool QMT_ReadHttpHeaders(const GstStructure* S, int32_t& Status, bool& Ranges);

// The longest a build waits for its preroll (20000 ms unless set).
void SetRenderGraphBuildTimeoutMS(uint32_t TimeoutMS);

// HRESULTs a build answers with.
namespace RenderGraphResults {
inline constexpr int32_t E_FAIL_ = int32_t(0x80004005);
inline constexpr int32_t E_NOINTERFACE_ = int32_t(0x80004002);
inline constexpr int32_t REGDB_E_CLASSNOTREG = int32_t(0x80040154);
inline constexpr int32_t VFW_E_NOT_FOUND = int32_t(0x80040216);
inline constexpr int32_t VFW_E_CANNOT_CONNECT = int32_t(0x80040217);
inline constexpr int32_t VFW_E_INVALID_FILE_FORMAT = int32_t(0x8004022F);
inline constexpr int32_t VFW_E_UNKNOWN_FILE_TYPE = int32_t(0x80040240);
inline constexpr int32_t VFW_E_NO_DECOMPRESSOR = int32_t(0x80040255);
inline constexpr int32_t VFW_E_TIMEOUT_ = int32_t(0x8004022E);
inline constexpr int32_t STREAM_NOT_RENDERED = int32_t(0x80040401);
inline constexpr int32_t INET_E_UNKNOWN_PROTOCOL = int32_t(0x800C000D);
}  // namespace RenderGraphResults
