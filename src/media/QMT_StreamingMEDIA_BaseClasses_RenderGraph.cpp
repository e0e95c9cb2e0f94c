/*
 * Builds the GStreamer graph for one media source, either inside a player's own pipeline or in a
 * temporary one that just inspects the source, and notes in the informator which streams and
 * filters came out. A build takes the serial gate and the informator's hold, then adds the source,
 * the picture filters and a decodebin, pauses the pipeline, waits for preroll and judges the
 * result. Decodebin's signal handlers choose factories and link each new pad on streaming threads,
 * so they share one build state with the build thread, partly under its lock. Handlers, filter
 * chain and wanted-codec lists must be ready before the pipeline is paused, and the handlers must
 * be disconnected before the build state goes away.
 */
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"

#include "media/QMT_DSURLStreamingSource.h"

#include "media/QMT_StreamingMEDIA_BaseClasses_Caps.h"
#include "media/QMT_ElementSettings.h"

#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Player.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Inspection.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Locks.h"
#include "render/foundation/QMT_DXErrors.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QFileInfo>
#include <QUrl>

// Qt's "signals" keyword would rename a field of gio's headers.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

using namespace RenderGraphResults;

namespace {
// A second success code: a step that had no preferred or used filter to follow is logged with it
// as "OK (1)" instead of "OK (0)".
constexpr int32_t S_FALSE_ = 1;
// decodebin's "autoplug-select" answers.
constexpr int kAutoplugTry = 0, kAutoplugSkip = 2;

// Milliseconds, so 20 seconds unless set otherwise. It is atomic because it may be set from
// another thread while a build waits.
std::atomic<uint32_t> g_TimeoutMS{20000};
// Guards g_View. It is a plain mutex and stays held while the view function runs, so that function
// must not call back into the setter or the getter of the view.
std::mutex g_ViewLock;
std::function<TRenderGraphCatalogueView()> g_View;

// An installed view replaces the manager's catalogue completely; nothing is merged. With neither a
// view nor a manager the result is empty: no default names, and no Allowed function, which the
// build reads as everything being allowed.
TRenderGraphCatalogueView CatalogueView() {
  {
    std::scoped_lock l(g_ViewLock);
    if (g_View) return g_View();
  }
  TRenderGraphCatalogueView v;
  if (TGlobal_streamingMEDIAObjectsManager* m = GlobalStreamingMediaObjectsManager()) {
    v.DefaultSource = m->GetDefault_SourceCodecName();
    v.DefaultVideoCodec = m->GetDefault_VideoCodecName();
    v.DefaultAudioCodec = m->GetDefault_AudioCodecName();
    // The three functions fetch the manager anew at each call instead of keeping m, and each copes
    // with there being none: every name is then allowed and no capture device is found.
    v.Allowed = [](const QString& Name) {
      TGlobal_streamingMEDIAObjectsManager* c = GlobalStreamingMediaObjectsManager();
      return !c || c->IsNotForbiddenFilter(Name, false);
    };
    // The manager also reports the index of the device it made; the build has no use for it, so it
    // ends in a local.
    v.CreateCaptureDevice = [](const QString& Name, int32_t Dup, gstown::TCaps& Caps) {
      TGlobal_streamingMEDIAObjectsManager* c = GlobalStreamingMediaObjectsManager();
      int32_t index = -1;
      return c ? c->CreateCaptureDevice(Name, Dup, index, &Caps) : gstown::TElement();
    };
    v.CaptureDeviceByClass = [](const QString& Descr, const TGUID& CLSID, QString& Name, int32_t& Dup) {
      TGlobal_streamingMEDIAObjectsManager* c = GlobalStreamingMediaObjectsManager();
      return c && c->CaptureDeviceByClass(Descr, CLSID, Name, Dup);
    };
  }
  return v;
}

// The long name is the key by which filters are stored, preferred, forbidden and compared
// throughout the build; the short factory name serves just for the CLSID and for recognising
// typefind and multiqueue.
QString LongName(GstElementFactory* F) {
  return QString::fromUtf8(gst_element_factory_get_metadata(F, GST_ELEMENT_METADATA_LONGNAME));
}
QString Klass(GstElementFactory* F) {
  return QString::fromUtf8(gst_element_factory_get_metadata(F, GST_ELEMENT_METADATA_KLASS));
}
// Borrowed, not to be unreferenced. It is nullptr as well for an element that no factory made, so
// callers test the result.
GstElementFactory* FactoryOf(GstElement* E) { return E ? gst_element_get_factory(E) : nullptr; }
QString KlassOf(GstElement* E) {
  GstElementFactory* f = FactoryOf(E);
  return f ? Klass(f) : QString();
}

enum class TRole { Source, Splitter, VideoCodec, AudioCodec, VideoFilter };

// A stored or preferred name only ever names a factory of its own role.
bool FitsRole(GstElementFactory* F, TRole Role) {
  // The class is a slash-separated text such as "Codec/Demuxer", searched case-sensitively for its
  // parts: that one holds "Demux", so it fits a splitter and no decoder role.
  const QString k = Klass(F);
  switch (Role) {
    case TRole::Source:
      // Being a source is not enough: AddSource hands the element its address through the URI
      // handler interface, so the factory has to offer one for reading.
      return k.contains(QLatin1String("Source")) && gst_element_factory_get_uri_type(F) == GST_URI_SRC;
    case TRole::Splitter:
      return k.contains(QLatin1String("Demux")) || k.contains(QLatin1String("Parser"));
    case TRole::VideoCodec:
    case TRole::AudioCodec:
      // Video and audio are not told apart here. OnAutoplugSort does that by testing the factory
      // against the stream's caps.
      return k.contains(QLatin1String("Decoder")) || k.contains(QLatin1String("Filter")) ||
             k.contains(QLatin1String("Converter"));
    case TRole::VideoFilter:
      // A picture in, a picture out: never a source or a sink a project could name.
      return k.contains(QLatin1String("Video")) &&
             (k.contains(QLatin1String("Filter")) || k.contains(QLatin1String("Effect"))) &&
             !k.contains(QLatin1String("Source")) && !k.contains(QLatin1String("Sink"));
  }
  return false;
}

// The factory whose long name (the filter's friendly name) is Name, of the role; nullptr else.
gstown::TGstObject<GstElementFactory> FindFactory(const QString& Name, TRole Role) {
  // An empty name stands for "no preference" and must not match a factory that has no long name.
  if (Name.isEmpty()) return {};
  // A picture filter may be an effect, which the factory-type list leaves out
  // ("Filter/Effect/Video"): those are looked up in the whole registry.
  const gstown::TFeatureList all(
      gstown::Adopt, Role == TRole::VideoFilter
                         ? gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY)
                         : gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_ANY, GST_RANK_NONE));
  // The first match wins when several factories share a long name. The result takes its own
  // reference because the list gives up its references when this function returns.
  for (GList* it = all.get(); it; it = it->next) {
    auto* f = GST_ELEMENT_FACTORY(it->data);
    if (LongName(f) == Name && FitsRole(f, Role))
      return gstown::TGstObject<GstElementFactory>(gstown::AddRef, f);
  }
  return {};
}

// The gate in front of AddSource: an address with a scheme outside this list is refused before any
// element is looked up or made for it. Case does not matter, so "RTSP" passes like "rtsp".
bool AllowedScheme(const QString& Scheme) {
  // mms has no source element here.
  static const char* const kSchemes[] = {"file", "http", "https", "rtsp", "ndi", "udp", "rtmp", "rtmps"};
  for (const char* s : kSchemes)
    if (Scheme.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString SchemeOf(const QString& Name) {
  return IsURLLikeName(Name) ? Name.left(Name.indexOf(QStringLiteral("://"))) : QString();
}

QString UriOf(const QString& Name) {
  return IsURLLikeName(Name) ? Name
                             : QUrl::fromLocalFile(QFileInfo(Name).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// The protocol list ends with a null entry and is itself null for a factory without a URI handler,
// in which case the answer is no.
bool FactoryTakesScheme(GstElementFactory* F, const QString& Scheme) {
  const gchar* const* p = gst_element_factory_get_uri_protocols(F);
  for (; p && *p; ++p)
    if (Scheme.compare(QString::fromUtf8(*p), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Turns a GStreamer error into the result code callers know. Domain and code are tested together
// because each domain numbers its codes on its own, so the same number means different things in
// two domains. Without an error, or with one not listed here, the source counts as an invalid file
// format.
int32_t ResultOfError(const GError* E) {
  if (!E) return VFW_E_INVALID_FILE_FORMAT;
  if (E->domain == GST_STREAM_ERROR &&
      (E->code == GST_STREAM_ERROR_TYPE_NOT_FOUND || E->code == GST_STREAM_ERROR_WRONG_TYPE))
    return VFW_E_UNKNOWN_FILE_TYPE;
  if ((E->domain == GST_CORE_ERROR && E->code == GST_CORE_ERROR_MISSING_PLUGIN) ||
      (E->domain == GST_STREAM_ERROR && E->code == GST_STREAM_ERROR_CODEC_NOT_FOUND))
    return VFW_E_NO_DECOMPRESSOR;
  if (E->domain == GST_RESOURCE_ERROR &&
      (E->code == GST_RESOURCE_ERROR_NOT_FOUND || E->code == GST_RESOURCE_ERROR_OPEN_READ))
    return VFW_E_NOT_FOUND;
  return VFW_E_INVALID_FILE_FORMAT;
}

// Bits per sample from GStreamer's raw format name: "S16LE" gives 16, "S24_32LE" gives 24 although
// it is stored in 32 bits, and "S32LE" and "F32LE" fall through to 32. Compressed caps carry no
// format, and for them 16 is reported.
uint32_t DepthOfFormat(const QString& F) {
  if (F.startsWith(QLatin1String("U8")) || F.startsWith(QLatin1String("S8"))) return 8;
  if (F.startsWith(QLatin1String("S16")) || F.startsWith(QLatin1String("U16"))) return 16;
  if (F.startsWith(QLatin1String("S24")) || F.startsWith(QLatin1String("U24"))) return 24;
  if (F.startsWith(QLatin1String("F64"))) return 64;
  return F.isEmpty() ? 16 : 32;
}

// One stream as decodebin exposed it: decoded when its kind was asked, else as the demuxer gave it.
struct TStreamPad {
  // Holds a reference, so the pad can still be examined by the build thread after the handler has
  // returned.
  gstown::TPad Pad;
  // Both stay false for a stream that is neither picture nor sound, such as subtitles. It still
  // gets an entry and a sink.
  bool Video = false, Audio = false;
  bool Linked = false;  // reached its renderer
  GstElement* Converter = nullptr;  // inserted before the renderer (owned by the graph)
};

struct TBuild {
  // The informator is held exclusively by BuildRenderGraph for the whole life of this object. The
  // handlers read the preferred stream indexes through this reference from streaming threads
  // without taking that hold themselves.
  TQMT_MediaInformator& Inf;
  const TQMT_BuildRenderGraphArgs& Args;
  TRenderGraphCatalogueView Cat;
  QString Header, Text;
  bool Ndi = false;
  bool Capture = false;  // a capture device: video only, always re-recorded
  // Wanted factories by role, in the order used, preferred, default.
  QStringList VideoOrder, AudioOrder, SplitterOrder;

  // A counted reference to the player's graph, or to the pipeline an inspection made for itself.
  gstown::TElement Pipeline;
  GstElement* Source = nullptr;  // owned by the pipeline
  GstElement* SourceOut = nullptr;  // what follows the source (a capture device's format), else none
  GstElement* Decode = nullptr;
  TQMT_WMFStreamingSourceFilter* URLSource = nullptr;  // the source when it decodes itself
  // With a player, its renderer if the kind was asked, else nullptr. In an inspection both start
  // as nullptr and are made by OnPadAdded when the wanted stream appears.
  GstElement* VideoRenderer = nullptr;
  GstElement* AudioRenderer = nullptr;
  // The picture filters after the decoder, in chain order (owned by the graph): the preferred
  // one, then the description's list, each joined to the next through a converter.
  std::vector<std::pair<GstElement*, QString>> AdditionalVideoFilters;
  bool PreferredInChain = false;  // the chain starts with the preferred filter
  QStringList ListedVideoFilters;  // the description's list, read before the build (players only)
  GstElement* AdditionalVideoFilter = nullptr;  // the chain's first filter
  GstElement* AdditionalVideoTail = nullptr;  // its last
  GstElement* AdditionalVideoConverter = nullptr;  // between the last filter and the renderer

  std::mutex Lock;  // the fields below are written on streaming threads
  std::vector<TStreamPad> Pads;
  // Streams of each kind in the order their pads came; the count before the increment is the
  // stream's index that the preferred index is compared with.
  int32_t VideoSeen = 0, AudioSeen = 0;
  bool NoMorePads = false;
  // A failed build in a player's graph removes these again, so whatever the build adds there has
  // to be listed here or be reachable through Source, Decode or a pad's Converter.
  std::vector<GstElement*> Added;  // sinks and converters the build put in the graph
  // Both false means no picture ever met the filter chain. A refused picture turns Linked back to
  // false and Failed to true, and goes to the renderer directly.
  bool AdditionalVideoFilterLinked = false, AdditionalVideoFilterFailed = false;

  // What the source said: a web server's status (0: no answer, -1: no web source) and whether
  // it offered byte ranges; a live source never prerolls. Build thread only.
  int32_t HttpStatus = -1;
  // Has a meaning only once HttpStatus has left -1.
  bool HttpRanges = false;
  bool Live = false;
  // Words for the player's report. It is passed on only when the build's result is negative; if it
  // is empty then, the result code's own text takes its place.
  QString FailureReason;

  TBuild(TQMT_MediaInformator& I, const TQMT_BuildRenderGraphArgs& A) : Inf(I), Args(A) {}
  // The steps gather into one text that BuildRenderGraph writes as a single log entry at the end,
  // so the lines of a build are not torn apart by other threads' entries.
  void Log(const QString& T) { Text += QLatin1Char(' ') + T; }
};

// ---- decodebin's choices ----

// A container ("video/webm") is what some demuxer takes; the decoding bins take anything and
// do not count.
bool DemuxerTakes(GstCaps* Caps) {
  // Demuxers ranked marginal or higher are considered. The filter below asks for an overlap of the
  // caps, not for a full subset, so caps that are still partly open can match.
  const gstown::TFeatureList demuxers(
      gstown::Adopt, gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DEMUXER, GST_RANK_MARGINAL));
  const gstown::TFeatureList fitting(gstown::Adopt,
                                     gst_element_factory_list_filter(demuxers.get(), Caps, GST_PAD_SINK, FALSE));
  for (GList* it = fitting.get(); it; it = it->next)
    if (!Klass(GST_ELEMENT_FACTORY(it->data)).contains(QLatin1String("Bin"))) return true;
  return false;
}

// Answering FALSE makes decodebin expose the pad as it is; TRUE lets it go on plugging. With sound
// not asked, an "audio/..." stream that no demuxer takes is exposed compressed, while "video/webm"
// continues even when no picture is asked, since the sound may be inside that container.
gboolean OnAutoplugContinue(GstElement*, GstPad*, GstCaps* Caps, TBuild* B) {
  // ANY caps also have size 0 and no structure to read a name from, so this test has to come
  // before the first structure is fetched.
  if (!Caps || gst_caps_get_size(Caps) == 0) return TRUE;
  const QString name = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(Caps, 0)));
  const bool video = name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("image/"));
  const bool audio = name.startsWith(QLatin1String("audio/"));
  // A kind not asked ends compressed: its stream is counted, never decoded.
  if ((video && !B->Args.RenderVideo) || (audio && !B->Args.RenderAudio)) return DemuxerTakes(Caps);
  return TRUE;
}

// Puts the wanted factories in front of decodebin's own list, without duplicates. Wanted A and B
// with C and A on offer gives A, B, C: B is tried although decodebin did not offer it. Returning
// nullptr leaves decodebin's order alone; a returned array belongs to decodebin.
GValueArray* OnAutoplugSort(GstElement*, GstPad*, GstCaps* Caps, GValueArray* Factories, TBuild* B) {
  if (!Caps || gst_caps_get_size(Caps) == 0) return nullptr;
  const QString name = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(Caps, 0)));
  const bool video = name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("image/"));
  const bool audio = name.startsWith(QLatin1String("audio/"));
  // Every role is asked: a container's caps name a kind too ("video/webm").
  std::vector<std::pair<QStringList*, TRole>> roles = {{&B->SplitterOrder, TRole::Splitter}};
  if (video) roles.push_back({&B->VideoOrder, TRole::VideoCodec});
  if (audio) roles.push_back({&B->AudioOrder, TRole::AudioCodec});
  // These are borrowed pointers. The references in keep hold the factories alive until they have
  // been copied into the array, which takes references of its own.
  std::vector<GstElementFactory*> first;
  std::vector<gstown::TGstObject<GstElementFactory>> keep;
  for (auto& [order, role] : roles)
    for (const QString& n : *order) {
      gstown::TGstObject<GstElementFactory> f = FindFactory(n, role);
      // Stored names may come from a different source or format. A factory that cannot take these
      // caps is left out, otherwise decodebin would waste an attempt on it.
      if (!f || !gst_element_factory_can_sink_any_caps(f.get(), Caps)) continue;
      if (std::find(first.begin(), first.end(), f.get()) == first.end()) first.push_back(f.get());
      keep.push_back(std::move(f));
    }
  if (first.empty()) return nullptr;
  // GLib has deprecated GValueArray, but the signal's signature still demands it, so the warnings
  // are silenced for this stretch.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GValueArray* out = g_value_array_new(Factories->n_values + guint(first.size()));
  // The array copies the value with a reference of its own; unset gives back the one held by the
  // local value.
  auto append = [out](GstElementFactory* F) {
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_OBJECT);
    g_value_set_object(&v, F);
    g_value_array_append(out, &v);
    g_value_unset(&v);
  };
  for (GstElementFactory* f : first) append(f);
  for (guint i = 0; i < Factories->n_values; ++i) {
    auto* f = GST_ELEMENT_FACTORY(g_value_get_object(g_value_array_get_nth(Factories, i)));
    // Factories already put in front are not repeated, so a codec that failed is not tried a
    // second time for the same pad.
    if (std::find(first.begin(), first.end(), f) == first.end()) append(f);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  return out;
}

// Uses the settings that AddDecoder had read just before connecting this handler, so nothing has
// to be read again while elements are being plugged.
void OnDecodeElementAdded(GstBin*, GstElement* E, TBuild*) { ApplyLastReadElementSettings(E); }

// Asked for each factory before decodebin makes it, which covers the ones OnAutoplugSort moved to
// the front as well: a forbidden codec is skipped even when it is the preferred one. Without an
// Allowed function everything is tried.
int OnAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* F, TBuild* B) {
  // A switched-off filter ended the process at the scan; it would end it here too.
  if (B->Cat.Allowed && !B->Cat.Allowed(LongName(F))) return kAutoplugSkip;
  return kAutoplugTry;
}

// Brings First and everything linked downstream of it to the graph's state, the renderer
// first. Elements nothing links to the source yet are set in no fixed order by the graph's own
// change: decodebin can expose its pad before a filter or renderer behind it left READY, and its
// first buffer then meets a flushing pad and the stream stops without an error.
void SyncDownstreamWithGraph(GstElement* First) {
  // Collects the chain from First onwards, then walks it backwards. For a filter, a converter and
  // a renderer the list is in that order, and the states are set renderer, converter, filter, so
  // each element finds the one behind it already able to take data. The references keep the
  // elements alive meanwhile.
  std::vector<gstown::TElement> chain;
  std::vector<GstElement*> todo{First};
  while (!todo.empty() && chain.size() < 64) {
    GstElement* e = todo.back();
    todo.pop_back();
    // An element reached over two branches is taken once. Together with the limit of 64 elements
    // this ends the walk even if the links form a loop.
    if (std::any_of(chain.begin(), chain.end(), [e](const gstown::TElement& C) { return C.get() == e; })) continue;
    chain.emplace_back(gstown::AddRef, e);
    gstown::ForEachPad(
        e,
        [&](const gstown::TPad& P) {
          const gstown::TPad peer(gstown::Adopt, gst_pad_get_peer(P.get()));
          const gstown::TElement next(gstown::Adopt, peer ? gst_pad_get_parent_element(peer.get()) : nullptr);
          // Held by the graph, which holds the chain while the build runs.
          if (next) todo.push_back(next.get());
        },
        /*SourceOnly=*/true);
  }
  // An element whose state its owner locked keeps it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (!gst_element_is_locked_state(it->get())) gst_element_sync_state_with_parent(it->get());
}

// Links Pad to Sink's "sink" pad, through Converter when Sink refuses Pad's format.
bool LinkToRenderer(TBuild* B, GstPad* Pad, GstElement* Sink, const char* Converter, GstElement** Inserted) {
  // Called with the build's lock held. False means that nothing stays linked and no converter is
  // left behind. Inserted is written just in the case where a converter was needed, so a direct
  // link leaves it at nullptr.
  const gstown::TPad sinkPad(gstown::Adopt, gst_element_get_static_pad(Sink, "sink"));
  if (!sinkPad) return false;
  // A renderer takes one stream. A pad that comes too late is refused here, and its caller sends
  // it to a fakesink.
  if (gst_pad_is_linked(sinkPad.get())) return false;
  SyncDownstreamWithGraph(Sink);
  const gstown::TCaps caps(gstown::Adopt, gst_pad_get_current_caps(Pad));
  // A pad without caps yet is linked directly on trial, as there is nothing to ask the renderer
  // about. If the direct link fails, the converter below gets its chance.
  if (!caps || gst_pad_query_accept_caps(sinkPad.get(), caps.get())) {
    if (gst_pad_link(Pad, sinkPad.get()) == GST_PAD_LINK_OK) return true;
  }
  GstElement* conv = gst_element_factory_make(Converter, nullptr);
  if (!conv) return false;
  // The bin takes over the new element's floating reference, so from here on the pointer is
  // borrowed and removing it from the bin also destroys it.
  gst_bin_add(GST_BIN(B->Pipeline.get()), conv);
  const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(conv, "sink"));
  if (gst_pad_link(Pad, in.get()) != GST_PAD_LINK_OK || !gst_element_link(conv, Sink)) {
    // Removal from the bin unlinks the converter's pads too, which leaves both Pad and Sink free
    // for another attempt.
    gst_bin_remove(GST_BIN(B->Pipeline.get()), conv);
    return false;
  }
  // The converter starts in the NULL state. It is raised after the renderer behind it, which was
  // brought up before any linking, so its first output does not meet a closed pad.
  gst_element_sync_state_with_parent(conv);
  *Inserted = conv;
  return true;
}

// Decides what becomes of one stream: its renderer, perhaps through the picture filters or a
// converter, or a fakesink. It runs on a streaming thread for decodebin's pads and on the build
// thread for a source that decodes itself, which calls it directly. The caller must not hold the
// build's lock, as it is taken here.
void OnPadAdded(GstElement*, GstPad* Pad, TBuild* B) {
  gstown::TCaps caps(gstown::Adopt, gst_pad_get_current_caps(Pad));
  // A pad whose data waits to be linked has no caps yet: what it can give tells its kind.
  if (!caps) caps = gstown::TCaps(gstown::Adopt, gst_pad_query_caps(Pad, nullptr));
  const QString name = caps && gst_caps_get_size(caps.get()) > 0
                           ? QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)))
                           : QString();
  TStreamPad s;
  s.Pad = gstown::TPad(gstown::AddRef, Pad);
  s.Video = name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("image/"));
  s.Audio = name.startsWith(QLatin1String("audio/"));
  // Just decoded data goes to a renderer. A kind that was not asked arrives compressed and is
  // merely counted.
  const bool raw = name == QLatin1String("video/x-raw") || name == QLatin1String("audio/x-raw");
  // Held to the end, so counting the stream, choosing the renderer and storing the entry are one
  // step for WaitForPreroll, which reads the same fields.
  std::scoped_lock l(B->Lock);
  // Picture and sound are counted apart. In a file with one picture and two sound streams the
  // indexes are 0 for the picture and 0 and 1 for the sound, so a preferred sound index of 1 picks
  // the last. Other streams get -1, which no wanted index equals.
  const int32_t index = s.Video ? B->VideoSeen++ : s.Audio ? B->AudioSeen++ : -1;
  // A negative preferred index means no choice and selects the first stream of the kind.
  const int32_t wanted = std::max(0, s.Video ? B->Inf.Preferred_VideoStreamIndex() : B->Inf.Preferred_AudioStreamIndex());
  const bool ask = s.Video ? B->Args.RenderVideo : s.Audio && B->Args.RenderAudio;
  GstElement* renderer = nullptr;
  GstElement* direct = nullptr;  // the renderer itself, when a filter stands before it
  if (ask && raw && index == wanted) {
    // A reference to the field itself, so a renderer made below is kept in the build state for the
    // preroll check and for later pads.
    GstElement*& r = s.Video ? B->VideoRenderer : B->AudioRenderer;
    // With a player nothing is made: if it has no renderer of this kind, the stream ends in a
    // fakesink.
    if (!r && !B->Args.Player) {
      // An inspection makes its renderers as the streams come.
      r = s.Video ? CreateInspectionVideoRenderer() : gst_element_factory_make("fakesink", nullptr);
      if (r) {
        gst_object_set_name(GST_OBJECT(r), s.Video ? "ORV QMT_VideoRenderer" : "ORV AudioRenderer");
        // An inspection wants the caps, not playback at the right time, so the sink need not wait
        // for the clock. The property is looked up first because the sink may be of a kind that
        // lacks it.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(r), "sync"))
          g_object_set(r, "sync", FALSE, nullptr);
        gst_bin_add(GST_BIN(B->Pipeline.get()), r);
        B->Added.push_back(r);
      }
    }
    renderer = r;
    // The chain is joined to the renderer once, when the wanted picture stream has come. From then
    // on the pad is linked to the chain's head, while direct remembers the real renderer for the
    // fallback.
    if (renderer && s.Video && B->AdditionalVideoFilter && !B->AdditionalVideoFilterLinked) {
      // The filter feeds the renderer through a converter, as the renderer may take none of its formats.
      GstElement* conv = gst_element_factory_make("videoconvert", nullptr);
      if (conv) {
        gst_bin_add(GST_BIN(B->Pipeline.get()), conv);
        B->Added.push_back(conv);
        gst_element_sync_state_with_parent(conv);
      }
      if (conv && gst_element_link(B->AdditionalVideoTail, conv) && gst_element_link(conv, renderer)) {
        B->AdditionalVideoFilterLinked = true;
        B->AdditionalVideoConverter = conv;
        direct = renderer;
        renderer = B->AdditionalVideoFilter;
      } else {
        // The first of the two links may have succeeded. Undoing it keeps the chain away from the
        // converter, and the renderer stays the target for the pad.
        if (conv) gst_element_unlink(B->AdditionalVideoTail, conv);
        B->AdditionalVideoFilterFailed = true;
      }
    }
  }
  bool linked = renderer && LinkToRenderer(B, Pad, renderer, s.Video ? "videoconvert" : "audioconvert", &s.Converter);
  if (!linked && direct) {
    // The filter refused the decoded picture: the picture goes on without it.
    B->AdditionalVideoFilterLinked = false;
    B->AdditionalVideoFilterFailed = true;
    renderer = direct;
    // The renderer's sink pad is still taken by the converter behind the filters. LinkToRenderer
    // refuses a sink that is already linked, so the pad has to be freed before the second attempt.
    gst_element_unlink(B->AdditionalVideoConverter, renderer);
    linked = LinkToRenderer(B, Pad, renderer, "videoconvert", &s.Converter);
  }
  if (linked) {
    s.Linked = true;
    if (!B->Args.Player) gst_element_sync_state_with_parent(renderer);
  } else {
    // Not asked, not the preferred stream, or refused: ends without being rendered.
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink) {
      // This sink just swallows data, and waiting for the clock would slow the streams that share
      // a demuxer with it. Leaving the pad unlinked instead would report a not-linked error
      // upstream.
      g_object_set(sink, "sync", FALSE, nullptr);
      gst_bin_add(GST_BIN(B->Pipeline.get()), sink);
      const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(sink, "sink"));
      gst_pad_link(Pad, in.get());
      gst_element_sync_state_with_parent(sink);
      B->Added.push_back(sink);
    }
  }
  // Streams that are not rendered are kept too: Record describes each one to the informator, and
  // the preroll wait looks at the caps of them all.
  B->Pads.push_back(std::move(s));
}

// Until this is set WaitForPreroll does not judge the pads, because a stream that can be rendered
// might still be on its way.
void OnNoMorePads(GstElement*, TBuild* B) {
  std::scoped_lock l(B->Lock);
  B->NoMorePads = true;
}

// ---- what ran ----

// The elements between the demuxer (or typefind) and Pad, upstream first, and the caps the
// stream had where it left the demuxer.
struct TChain {
  std::vector<GstElement*> Elements;  // borrowed: the graph holds them while the build runs
  // The caps on the demuxer's, typefind's or source's output. It stays empty if the walk ends
  // before reaching one of them.
  gstown::TCaps Compressed;
};

// Walks from an exposed pad back towards the source, one element per round. For a demuxer, a
// multiqueue, a parser and a decoder it meets the decoder first and the demuxer last; as each
// element is inserted at the front, the result reads parser, decoder. The limit of 32 rounds ends
// the walk in an unexpected graph.
TChain WalkUpstream(GstPad* Exposed) {
  TChain c;
  // Both branches yield a reference that pad then owns: the ghost pad's target comes with one, and
  // the plain pad gets an extra one here.
  gstown::TPad pad(gstown::Adopt, GST_IS_GHOST_PAD(Exposed) ? gst_ghost_pad_get_target(GST_GHOST_PAD(Exposed))
                                                              : GST_PAD(gst_object_ref(Exposed)));
  for (int guard = 0; pad && guard < 32; ++guard) {
    const gstown::TElement e(gstown::Adopt, gst_pad_get_parent_element(pad.get()));
    if (!e) break;
    // Into a plain bin on the way (the network-stream source holds its own decoder bin): its
    // inner chain leads to the demuxer. A decoder that is a bin stays one filter.
    if (GST_IS_GHOST_PAD(pad.get()) && GST_IS_BIN(e.get()) &&
        (KlassOf(e.get()).isEmpty() || KlassOf(e.get()).startsWith(QLatin1String("Generic")))) {
      pad = gstown::TPad(gstown::Adopt, gst_ghost_pad_get_target(GST_GHOST_PAD(pad.get())));
      continue;
    }
    const QString klass = KlassOf(e.get());
    GstElementFactory* f = FactoryOf(e.get());
    const QString factory = f ? QString::fromUtf8(GST_OBJECT_NAME(f)) : QString();
    // The end of the walk: whatever lies in front of this element belongs to the source, not to
    // the codecs of the stream.
    if (klass.contains(QLatin1String("Demux")) || factory == QLatin1String("typefind") ||
        klass.contains(QLatin1String("Source"))) {
      c.Compressed = gstown::TCaps(gstown::Adopt, gst_pad_get_current_caps(pad.get()));
      break;
    }
    // Queues, caps filters and other generic plumbing are passed over, because the list is
    // recorded as the codecs used and compared with the preferred names.
    if (f && !klass.startsWith(QLatin1String("Generic"))) c.Elements.insert(c.Elements.begin(), e.get());
    gstown::TPad in;
    if (factory == QLatin1String("multiqueue")) {
      // A multiqueue has no pad called "sink". Its pads are paired by number, so data leaving at
      // "src_1" came in at "sink_1".
      QString n = QString::fromUtf8(GST_OBJECT_NAME(pad.get()));
      n.replace(QStringLiteral("src_"), QStringLiteral("sink_"));
      in = gstown::TPad(gstown::Adopt, gst_element_get_static_pad(e.get(), n.toUtf8().constData()));
    } else {
      in = gstown::TPad(gstown::Adopt, gst_element_get_static_pad(e.get(), "sink"));
    }
    if (!in) break;
    pad = gstown::TPad(gstown::Adopt, gst_pad_get_peer(in.get()));
  }
  return c;
}

QString CapsName(const GstCaps* Caps) {
  return Caps && gst_caps_get_size(Caps) > 0 ? QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(Caps, 0)))
                                             : QString();
}

// Returns 0 when nothing can be read from the caps. The version stays 0 if the caps do not state
// one, and the format is empty for compressed data that has none.
uint32_t CodeOfCaps(const GstCaps* Caps) {
  if (!Caps || gst_caps_get_size(Caps) == 0) return 0;
  const GstStructure* st = gst_caps_get_structure(Caps, 0);
  const gchar* f = gst_structure_get_string(st, "format");
  gint v = 0;
  gst_structure_get_int(st, "mpegversion", &v);
  return MediaTypeCodeForCaps(CapsName(Caps), f ? QString::fromUtf8(f) : QString(), v);
}

// An element without a factory gives a blank id. The CLSID is derived from the factory's short
// name, while the name stored for later lookups is the long one.
TQMT_DSFilterID FilterIDOf(GstElement* E, const TGUID& Major, const TGUID& Sub) {
  TQMT_DSFilterID id;
  GstElementFactory* f = FactoryOf(E);
  if (!f) return id;
  id.Name = LongName(f);
  id.CLSID = FactoryCLSID(QString::fromUtf8(GST_OBJECT_NAME(f)));
  if (TGlobal_streamingMEDIAObjectsManager* m = GlobalStreamingMediaObjectsManager())
    id.DevEnumIndex = m->IndexOfFilterName_DSFilters(id.Name);
  id.Majortype = Major;
  id.Subtype = Sub;
  return id;
}

// The first demuxer found at any depth inside the decodebin, borrowed from it. It is nullptr for a
// source that decodes itself, which has no decodebin, and for a stream that needs no demuxer.
GstElement* FindDemuxer(GstElement* Decode) {
  if (!Decode) return nullptr;
  GstElement* found = nullptr;
  gstown::ForEachElement(
      GST_BIN(Decode),
      [&](const gstown::TElement& E) {
        if (KlassOf(E.get()).contains(QLatin1String("Demux"))) found = E.get();  // the bin keeps it alive
        return !found;
      },
      gstown::TDepth::Nested);
  return found;
}

int32_t IntField(const GstCaps* Caps, const char* Field) {
  // Stays 0 if the field is missing or is a range instead of one number, so callers can treat 0 as
  // unknown.
  gint v = 0;
  if (Caps && gst_caps_get_size(Caps) > 0) gst_structure_get_int(gst_caps_get_structure(Caps, 0), Field, &v);
  return v;
}

// Raw caps describe the picture and the sound best; the demuxer's caps the format.
std::unique_ptr<TQMT_MediaStreamInfos> StreamInfosOf(int32_t ID, const TStreamPad& S, const TChain& C,
                                                     int64_t Duration) {
  // now is what the pad carries, decoded if its kind was asked. When the walk found no caps at the
  // demuxer, these serve as the format as well.
  const gstown::TCaps now(gstown::Adopt, gst_pad_get_current_caps(S.Pad.get()));
  const GstCaps* compressed = C.Compressed ? C.Compressed.get() : now.get();
  const uint32_t code = CodeOfCaps(compressed);
  // A stream whose format has no media type code is not described at all; Record then gives its
  // number to the next stream.
  if (code == 0) return nullptr;
  // Takes the pad's value where it is positive, else the demuxer's. A pad that says width 1920
  // wins over compressed caps without a width.
  auto pick = [&](const char* Field) {
    const int32_t a = IntField(now.get(), Field);
    return a > 0 ? a : IntField(compressed, Field);
  };
  if (S.Video) {
    // The first caps with a positive rate count, so a decoder's 0/1 for a variable rate falls back
    // to what the demuxer stated. The denominator is raised to at least 1 below, which spares
    // later code a division by zero.
    gint num = 0, den = 1;
    for (const GstCaps* c : {static_cast<const GstCaps*>(now.get()), compressed})
      if (c && gst_caps_get_size(c) > 0 && num <= 0)
        gst_structure_get_fraction(gst_caps_get_structure(c, 0), "framerate", &num, &den);
    return MakeVideoStreamInfos(ID, pick("width"), pick("height"), uint32_t(std::max(0, num)),
                                uint32_t(std::max(1, den)), Duration, code);
  }
  // The sample depth comes from the format at the demuxer: uncompressed sound states it there,
  // compressed sound has no such field and ends up with 16 bits.
  const GstStructure* raw = compressed && gst_caps_get_size(compressed) > 0 ? gst_caps_get_structure(compressed, 0) : nullptr;
  const gchar* fmt = raw ? gst_structure_get_string(raw, "format") : nullptr;
  return MakeAudioStreamInfos(ID, uint32_t(pick("channels")), uint32_t(pick("rate")),
                              DepthOfFormat(fmt ? QString::fromUtf8(fmt) : QString()), 0, Duration, code);
}

// A web source's answer: its status and whether it offers byte ranges.
void NoteHttpHeaders(const GstStructure* S, TBuild& B) {
  // Read into locals first, so a message that is not about HTTP headers leaves the build's values
  // alone. With several answers the last one counts.
  int32_t status = 0;
  bool ranges = false;
  if (!QMT_ReadHttpHeaders(S, status, ranges)) return;
  B.HttpStatus = status;
  B.HttpRanges = ranges;
}

// Why a web server gave no answer: the connection's own error ("Connection refused").
QString ConnectFailure(const QString& Uri) {
  // Makes one plain TCP connection of its own, just to learn why the source got no answer. There
  // is no TLS handshake, so success means that the port accepted the connection and nothing more.
  // It blocks the build thread, with a timeout of 2 seconds, and the connection is closed on
  // return.
  const QUrl u(Uri);
  const bool tls = u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  const gstown::TGObject<GSocketClient> client(gstown::Adopt, g_socket_client_new());
  g_socket_client_set_timeout(client.get(), 2);
  gstown::TError e;
  const gstown::TGObject<GSocketConnection> c(
      gstown::Adopt, g_socket_client_connect_to_host(client.get(), u.host().toUtf8().constData(),
                                                     guint16(u.port(tls ? 443 : 80)), nullptr, e.out()));
  return e ? QString::fromUtf8(e.get()->message) : QStringLiteral("the server took the connection but sent no answer");
}

// The reason of a failed preroll in words; the result may become a more telling one.
QString FailureReasonOf(const GError* E, const gchar* Debug, const TBuild& B, int32_t& Result) {
  // The tests go from the most telling cause to the least: no answer, an error status, a refused
  // seek, then the element's own words. Result comes in with the code from ResultOfError and is
  // replaced just where the cause is known better.
  QString text = QString::fromUtf8(E ? E->message : "?");
  if (B.HttpStatus == 0) {
    Result = VFW_E_CANNOT_CONNECT;
    return QStringLiteral("no connection to the server: ") + ConnectFailure(UriOf(B.Inf.SourceName()));
  }
  // A 404 therefore becomes VFW_E_NOT_FOUND with "the server answered 404" and the element's text,
  // whatever code the GStreamer error itself had led to.
  if (B.HttpStatus >= 400) {
    Result = VFW_E_NOT_FOUND;
    return QStringLiteral("the server answered ") + QString::number(B.HttpStatus) + QLatin1Char(' ') + text;
  }
  if (E && E->domain == GST_RESOURCE_ERROR && E->code == GST_RESOURCE_ERROR_SEEK)
    return QStringLiteral("the server does not support seeking");
  // The element's detail ("Could not connect to ...: Connection refused") follows its path.
  const QString debug = QString::fromUtf8(Debug ? Debug : "");
  // The debug text starts with a line naming the place in the element's source; the part after the
  // first line break is what a reader can use, and it is appended in brackets.
  const qsizetype nl = debug.indexOf(QLatin1Char('\n'));
  if (nl >= 0 && nl + 1 < debug.size()) text += QStringLiteral(" (") + debug.mid(nl + 1).trimmed() + QLatin1Char(')');
  // A network source that cannot open could not reach its server.
  const QString scheme = SchemeOf(B.Inf.SourceName());
  // ResultOfError maps a failed open for reading to "not found", which suits a file. For an
  // address with another scheme, an rtsp one for example, that is corrected here to "cannot
  // connect". Files and plain paths keep their code.
  if (E && E->domain == GST_RESOURCE_ERROR && !scheme.isEmpty() &&
      scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) != 0 &&
      (E->code == GST_RESOURCE_ERROR_OPEN_READ || E->code == GST_RESOURCE_ERROR_OPEN_READ_WRITE)) {
    Result = VFW_E_CANNOT_CONNECT;
    return QStringLiteral("no connection to the server: ") + text;
  }
  return text;
}

bool Contains(const std::vector<TQMT_DSFilterID>& L, const QString& Name) {
  return std::any_of(L.begin(), L.end(), [&](const TQMT_DSFilterID& f) { return f.Name == Name; });
}

std::vector<TQMT_DSFilterID> UsedList(TQMT_MediaInformator& I, int32_t (TQMT_MediaInformator::*Count)() const,
                                      const TQMT_DSFilterID* (TQMT_MediaInformator::*At)(int32_t) const) {
  // Copied out, because Record empties the informator's lists while the run still needs the
  // earlier entries to decide and to log.
  std::vector<TQMT_DSFilterID> out;
  for (int32_t i = 0; i < (I.*Count)(); ++i)
    if (const TQMT_DSFilterID* f = (I.*At)(i)) out.push_back(*f);
  return out;
}

// ---- the build ----

class TBuilderRun {
 public:
  // The build state must outlive this object: the signal handlers are given its address.
  explicit TBuilderRun(TBuild& B) : b(B) {}
  void Run();
  int32_t FResultForCaller() const { return FResult; }
  // Kept apart from Run so that the graph is taken down, or the handlers are disconnected, even
  // when Run returned early or threw.
  void Finish() { TearDown(); }

 private:
  bool AddSource();
  bool AddCaptureSource();
  bool AddDecoder();
  void AddURLSourcePads();
  void AddAdditionalVideoFilters();
  bool AppendAdditionalVideoFilter(const QString& Name);
  void WaitForPreroll();
  void Record();
  void TearDown();

  TBuild& b;
  // Starts as a failure, so a run that ends before its first step has succeeded is not mistaken
  // for a good one.
  int32_t FResult = E_FAIL_;
  // Set by WaitForPreroll alone: 0 while nothing has failed, else the negative code that Run turns
  // into the result.
  int32_t FBuildError = 0;
  // What the last recorded build used, as it stood before this one. For the source the order
  // matters: entry 0 is the source element and entry 1 the splitter.
  std::vector<TQMT_DSFilterID> FUsedSource, FUsedVideo, FUsedAudio;
  // Clearing the list disconnects the handlers.
  std::vector<gstown::TSignalConnection> FSignals;
};

// Makes the source element and puts it in the pipeline. Network streams get the program's own
// source. For the rest the candidates are, in this order, the source used last time, the preferred
// one, the global default, and finally whatever GStreamer itself picks for the address. On failure
// the result and a reason are set and false is returned.
bool TBuilderRun::AddSource() {
  const QString name = b.Inf.SourceName();
  const QString scheme = SchemeOf(name);
  b.Log(QStringLiteral("1. Adding Sourcefilter:"));
  // A reason set earlier is kept, as it is closer to the cause than the general words chosen here.
  auto failed = [&](int32_t Code) {
    FResult = Code;
    if (b.FailureReason.isEmpty())
      b.FailureReason = Code == INET_E_UNKNOWN_PROTOCOL
                            ? QStringLiteral("no source for \"") + scheme + QStringLiteral("\" addresses here")
                            : QStringLiteral("no source element for it");
    StreamingMediaLog(QStringLiteral("Graph.AddSourceFilter(") + name + QStringLiteral(") failed: ") +
                      HResultToText(Code));
    b.Log(BuildStepResultText(Code));
    return false;
  };
  // A network stream opens through the program's own buffered source; rtsp keeps its element.
  if (IsNetworkStreamURL(name) && !scheme.startsWith(QLatin1String("rtsp"), Qt::CaseInsensitive)) {
    gstown::TElement url = TQMT_WMFStreamingSourceFilter::Create(b.Args.Player);
    TQMT_WMFStreamingSourceFilter* filter = TQMT_WMFStreamingSourceFilter::Of(url.get());
    if (!filter) return failed(E_NOINTERFACE_);
    filter->JoinFilterGraph(b.Pipeline.get());
    const int32_t hr = filter->Load(name);
    if (hr < 0) {
      // b.Source is not set yet at this point, so TearDown would not remove the element. It has to
      // leave the pipeline here.
      filter->JoinFilterGraph(nullptr);
      return failed(hr);
    }
    b.Source = url.get();
    b.URLSource = filter;
    FResult = 0;
    b.Log(BuildStepResultText(FResult));
    return true;
  }
  // Outside names only ever become an element's location or URI, and only of these schemes.
  if (!scheme.isEmpty() && !AllowedScheme(scheme)) return failed(INET_E_UNKNOWN_PROTOCOL);
  // A plain path is treated as "file", which lets a named file source pass the protocol test
  // below.
  const QString wantScheme = scheme.isEmpty() ? QStringLiteral("file") : scheme;
  gstown::TElement src;
  // Does nothing once a source has been found, so the order of the calls below is the order of
  // preference. A name counts if a source factory has it, that factory takes the scheme, and the
  // catalogue does not forbid it.
  auto tryName = [&](const QString& Filter) {
    if (src || Filter.isEmpty()) return;
    gstown::TGstObject<GstElementFactory> f = FindFactory(Filter, TRole::Source);
    if (f && FactoryTakesScheme(f.get(), wantScheme) && (!b.Cat.Allowed || b.Cat.Allowed(Filter)))
      src = gstown::TElement(gstown::Sink, gst_element_factory_create(f.get(), "ORV-Sourcefilter"));
    if (src) ApplyStoredElementSettings(src.get());
  };
  if (!FUsedSource.empty()) tryName(FUsedSource[0].Name);
  const QString preferred = b.Inf.Preferred_Source()->FilterName();
  tryName(preferred);
  if (!src && !preferred.isEmpty() && b.Ndi) return failed(REGDB_E_CLASSNOTREG);  // "NDI Source" is not here
  // The preferred source could not be made or does not fit this address; it is cleared so that
  // later builds do not try it again. If the source used last time was found first, the preference
  // was not tested and stays.
  if (!src && !preferred.isEmpty()) b.Inf.Preferred_Source()->Reset();
  if (!src && !b.Cat.DefaultSource.isEmpty()) {
    b.Log(QStringLiteral("Using global \"default\" source filter: ") + b.Cat.DefaultSource);
    tryName(b.Cat.DefaultSource);
  }
  const QByteArray uri = UriOf(name).toUtf8();
  if (!src) {
    gstown::TError err;
    // This call gives the new element its address as well. The branch below is for elements made
    // by name, which do not have one yet.
    src = gstown::TElement(gstown::Sink, gst_element_make_from_uri(GST_URI_SRC, uri.constData(), "ORV-Sourcefilter",
                                                                    err.out()));
    if (!src) return failed(REGDB_E_CLASSNOTREG);
  } else if (!gst_uri_handler_set_uri(GST_URI_HANDLER(src.get()), uri.constData(), nullptr)) {
    return failed(VFW_E_UNKNOWN_FILE_TYPE);
  }
  b.Source = src.get();
  gst_bin_add(GST_BIN(b.Pipeline.get()), src.get());
  FResult = 0;
  b.Log(BuildStepResultText(FResult));
  return true;
}

// The n of a description's " (Dup n)", 0 without one.
int32_t DupNumberOf(const QString& Descr) {
  // For "Camera (Dup 2)" the marker is found at 6 and the text is 14 long, so one character is
  // read from position 12: "2". A missing bracket, no number, or a number below 1 gives 0.
  const qsizetype at = Descr.lastIndexOf(QLatin1String(" (Dup "));
  if (at < 0 || !Descr.endsWith(QLatin1Char(')'))) return 0;
  bool ok = false;
  const int32_t n = Descr.mid(at + 6, Descr.size() - at - 7).toInt(&ok);
  return ok && n > 0 ? n : 0;
}

// A V4L2 device's video inputs, chosen on its open descriptor: one output, its inputs counted by
// the driver. Any other source has no inputs to choose.
class TV4L2InputRouter final : public IQMT_CaptureInputRouter {
 public:
  // The source is borrowed and must outlive the router. The descriptor fetched later belongs to
  // the source too, so the router does not close it.
  explicit TV4L2InputRouter(GstElement* Source) : FSource(Source) {}
  bool PinCounts(int32_t& OutputCount, int32_t& InputCount) override {
    // Just an element with this property can be asked for its inputs; for others the routing step
    // reports that there is nothing to route.
    if (!FSource || !g_object_class_find_property(G_OBJECT_GET_CLASS(FSource), "device-fd")) return false;
    // The device is opened on the way to READY; before that there is no descriptor to read.
    if (gst_element_set_state(FSource, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) return false;
    g_object_get(FSource, "device-fd", &FFd, nullptr);
    if (FFd < 0) return false;
    InputCount = 0;
    // The driver refuses the first index past its last input, so the loop's counter ends as the
    // number of inputs: with two inputs, 0 and 1 succeed and 2 stops it.
    for (;;) {
      v4l2_input in{};
      in.index = uint32_t(InputCount);
      if (ioctl(FFd, VIDIOC_ENUMINPUT, &in) != 0) break;
      ++InputCount;
    }
    OutputCount = 1;
    return InputCount > 0;
  }
  // Needs the descriptor that PinCounts fetched, and returns -1 without it. There is a single
  // output, so its index is ignored.
  int32_t Route(int32_t, int32_t InputIndex) override {
    int input = InputIndex;
    return FFd >= 0 && ioctl(FFd, VIDIOC_S_INPUT, &input) == 0 ? 0 : -1;
  }

 private:
  GstElement* FSource;
  int FFd = -1;
};

gstown::TCaps PreferredCaptureCaps(gstown::TCaps Device, const TQMT_DShowFilterConfiguration& Pref) {
  const int32_t n = Pref.MediaFormatIndex_PreferredVideoOut();
  // The index names one structure in the device's caps. A negative index means no choice, and one
  // past the end comes from a device that now offers fewer formats; both leave the whole list in
  // place, so index 3 with two formats changes nothing.
  if (n < 0 || guint(n) >= gst_caps_get_size(Device.get())) return Device;
  gstown::TCaps one(gstown::Adopt, gst_caps_copy_nth(Device.get(), guint(n)));
  // The stored size and frame time are copied and the copy is clamped to what this entry allows.
  // The stored wishes stay as they are.
  TQMT_DShowFilterConfiguration fitted;
  fitted.SetMediaFormatPreferredVideoOut_SourceX(Pref.MediaFormatPreferredVideoOut_SourceX());
  fitted.SetMediaFormatPreferredVideoOut_SourceY(Pref.MediaFormatPreferredVideoOut_SourceY());
  fitted.SetMediaFormatPreferredVideoOut_DestX(Pref.MediaFormatPreferredVideoOut_DestX());
  fitted.SetMediaFormatPreferredVideoOut_DestY(Pref.MediaFormatPreferredVideoOut_DestY());
  fitted.SetMediaFormatPreferredVideoOut_Frametime(Pref.MediaFormatPreferredVideoOut_Frametime());
  ClampPreferredVideoOutFormatToCaps(fitted, VideoCapsOfStructure(gst_caps_get_structure(one.get(), 0)));
  // If the wishes cannot be written into the entry, the entry as the device listed it is used.
  if (!ApplyPreferredVideoOutFormat(fitted, one.get())) return one;
  // A last check that the device can deliver the result. If nothing overlaps, its full list is
  // returned, since a format it cannot send would stop the graph from starting.
  gstown::TCaps both(gstown::Adopt, gst_caps_intersect(one.get(), Device.get()));
  if (gst_caps_is_empty(both.get())) return Device;
  return one;
}

// The capture counterpart of AddSource: makes the device's element, chooses its input, and fixes
// its format with a caps filter behind it. Failures here leave the reason empty, so the player's
// report falls back to the text of the result code.
bool TBuilderRun::AddCaptureSource() {
  b.Log(QStringLiteral("1. Adding Sourcefilter:"));
  const TQMT_DShowFilterConfiguration& pref = *b.Inf.Preferred_Source();
  // The preferred source names the device; the informator's source name stands in if none is
  // stored.
  const QString name = pref.FilterName().isEmpty() ? b.Inf.SourceName() : pref.FilterName();
  auto failed = [&](int32_t Code) {
    FResult = Code;
    b.Log(BuildStepResultText(Code));
    return false;
  };
  // No network provider or tuner exists here: a digital TV source cannot be built.
  if (pref.CategoryCLSID() == MediaCategories::KSCATEGORY_BDA_NETWORK_PROVIDER) {
    b.Log(QStringLiteral("Digital TV: no BDA network provider"));
    return failed(E_NOINTERFACE_);
  }
  gstown::TCaps caps;
  gstown::TElement src;
  // The stored class and description first; a device whose class is not found goes by name.
  QString byClass;
  int32_t byClassDup = 0;
  if (b.Cat.CreateCaptureDevice && b.Cat.CaptureDeviceByClass && !pref.FilterNameDescr().isEmpty() &&
      b.Cat.CaptureDeviceByClass(pref.FilterNameDescr(), pref.FilterCLSID(), byClass, byClassDup)) {
    src = b.Cat.CreateCaptureDevice(byClass, byClassDup, caps);
    StreamingMediaLog(QStringLiteral("BuildRendergraph.CaptureDevice.Add-Source[") + pref.FilterNameDescr() +
                      QStringLiteral("][%1] by-CLSID: ").arg(byClassDup) + HResultToText(src ? 0 : E_NOINTERFACE_));
  }
  if (!src && b.Cat.CreateCaptureDevice) {
    // Devices of the same name are told apart by the number at the end of the stored description,
    // 0 if it has none.
    src = b.Cat.CreateCaptureDevice(name, DupNumberOf(pref.FilterNameDescr()), caps);
    StreamingMediaLog(QStringLiteral("BuildRendergraph.CaptureDevice[") + name +
                      QStringLiteral("].Add-Source-by-Name: ") + HResultToText(src ? 0 : E_NOINTERFACE_));
  }
  if (!src) return failed(E_NOINTERFACE_);
  gst_object_set_name(GST_OBJECT(src.get()), "ORV-Sourcefilter");
  b.Source = src.get();
  gst_bin_add(GST_BIN(b.Pipeline.get()), src.get());
  // The stored input of a device that has several; without inputs the step is skipped.
  if (b.Inf.Preferred_Splitter()->PinIndex_PreferredVideoIn() >= 0) {
    // This opens the device and has to happen while the source is still unlinked and not
    // streaming, so that the input is settled before a format is asked for.
    TV4L2InputRouter router(src.get());
    b.Log(QMT_RouteCaptureInput(&router, *b.Inf.Preferred_Splitter()) ? QStringLiteral("Input routed")
                                                                         : QStringLiteral("No input to route"));
  }
  // The device sends one of its own formats, not whatever its element could make; the stored
  // format, fitted into what that entry allows, when one is chosen.
  if (caps) caps = PreferredCaptureCaps(std::move(caps), pref);
  if (caps) {
    gstown::TElement format = gstown::MakeElement("capsfilter", "ORV-CaptureFormat");
    if (!format) return failed(REGDB_E_CLASSNOTREG);
    g_object_set(format.get(), "caps", caps.get(), nullptr);
    gst_bin_add(GST_BIN(b.Pipeline.get()), format.get());
    // Listed so that a failed build in a player's graph takes the caps filter out again.
    b.Added.push_back(format.get());
    if (!gst_element_link(b.Source, format.get())) return failed(VFW_E_CANNOT_CONNECT);
    // AddDecoder links the decodebin to this element instead of the source, which keeps the format
    // in force between them.
    b.SourceOut = format.get();
  }
  FResult = 0;
  b.Log(BuildStepResultText(FResult));
  return true;
}

// Pauses the pipeline and waits until there is enough to judge the build: an error, the pipeline's
// own preroll, streams that are all accounted for, or the deadline. An error or a timeout is left
// in FBuildError and FailureReason; the other ways out leave FBuildError at 0.
void TBuilderRun::WaitForPreroll() {
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(b.Pipeline.get()));
  const GstStateChangeReturn r = gst_element_set_state(b.Pipeline.get(), GST_STATE_PAUSED);
  const bool live = r == GST_STATE_CHANGE_NO_PREROLL;
  b.Live = live;
  // The monotonic clock counts microseconds: 20000 ms become 20,000,000. The deadline is fixed
  // here, so a timeout changed during the wait affects the next build.
  const gint64 end = g_get_monotonic_time() + gint64(g_TimeoutMS.load()) * 1000;
  // Just an immediate success ends the wait here. A refused state change goes on into the loop,
  // where the error message on the bus tells the cause.
  if (r == GST_STATE_CHANGE_SUCCESS) return;
  // A live source (a camera) sends nothing while paused: it runs until its pads have caps, and
  // a player's graph is paused again afterwards.
  struct TPauseAgain {
    GstElement* Pipeline;
    bool Player;
    // Done in a destructor so that each return below pauses the player's live graph again. An
    // inspection's pipeline is left running, as TearDown stops it.
    ~TPauseAgain() {
      if (Pipeline && Player) gst_element_set_state(Pipeline, GST_STATE_PAUSED);
    }
  } pauseAgain{live ? b.Pipeline.get() : nullptr, b.Args.Player != nullptr};
  if (live) gst_element_set_state(b.Pipeline.get(), GST_STATE_PLAYING);
  // The web source reports its answer in element messages. They are noted as they pass, so the
  // status is known by the time an error is put into words.
  gstown::TBusDrain drain({}, [this](GstMessage* M) {
    if (GST_MESSAGE_TYPE(M) == GST_MESSAGE_ELEMENT) NoteHttpHeaders(gst_message_get_structure(M), b);
  });
  while (g_get_monotonic_time() < end) {
    // Waits 20 ms at most per round, because the conditions on the pads below can come true
    // without any message on the bus.
    const gstown::TMessage m = drain.WaitFor(bus.get(), GST_MESSAGE_ASYNC_DONE, 20 * GST_MSECOND);
    if (drain.HasError()) {
      gstown::TError e;
      gstown::TText debug;
      gst_message_parse_error(drain.FirstError(), e.out(), debug.out());
      // The general code first: FailureReasonOf takes it by reference and may replace it with a
      // more telling one.
      FBuildError = ResultOfError(e.get());
      b.FailureReason = FailureReasonOf(e.get(), debug.get(), b, FBuildError);
      b.Log(QStringLiteral("GStreamer ERROR from ") + drain.ErrorSource() + QStringLiteral(": ") + drain.ErrorText() +
            QStringLiteral(" -> ") + b.FailureReason);
      return;
    }
    // Bins inside the pipeline can finish their own state changes earlier; the message counts when
    // it comes from the pipeline itself.
    if (m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_ASYNC_DONE && GST_MESSAGE_SRC(m.get()) == GST_OBJECT(b.Pipeline.get()))
      return;
    std::scoped_lock l(b.Lock);
    // With streams still to come, "none of them is linked" would be a premature verdict.
    if (!b.NoMorePads) continue;
    bool allCaps = true, anyLinked = false, rendered = true;
    for (const TStreamPad& s : b.Pads) {
      allCaps = allCaps && gst_pad_has_current_caps(s.Pad.get());
      if (!s.Linked) continue;
      anyLinked = true;
      // A player may hold a renderer nobody feeds: its own sinks' preroll is what counts.
      GstElement* r = s.Video ? b.VideoRenderer : b.AudioRenderer;
      // A timeout of 0 asks for the state without waiting. Success with at least PAUSED means that
      // this renderer has received its first buffer; a change still in progress gives another
      // answer and the loop goes round again.
      GstState st = GST_STATE_NULL;
      rendered = rendered && r && gst_element_get_state(r, &st, nullptr, 0) == GST_STATE_CHANGE_SUCCESS &&
                 st >= GST_STATE_PAUSED;
    }
    // A live source never prerolls; one whose asked streams found no renderer never will.
    if ((live && allCaps) || !anyLinked || (b.Args.Player && rendered)) return;
  }
  // Reaching this point means the deadline passed with neither an error nor a usable graph, for
  // example when a server accepts the connection but sends no data.
  FBuildError = VFW_E_TIMEOUT_;
  b.FailureReason = QStringLiteral("no picture or sound within %1 ms").arg(g_TimeoutMS.load());
  b.Log(QStringLiteral("Timeout"));
}

// Replaces the informator's streams and used filters with what this graph shows. Run calls it
// after a successful wait and before teardown, since the caps and links it reads exist just as
// long as the graph does.
void TBuilderRun::Record() {
  gint64 ns = -1;
  // GStreamer counts nanoseconds and the informator gets units of 100 ns: ten seconds are
  // 10,000,000,000 ns and are stored as 100,000,000. An unknown duration becomes 0.
  const int64_t duration =
      gst_element_query_duration(b.Pipeline.get(), GST_FORMAT_TIME, &ns) && ns > 0 ? int64_t(ns / 100) : 0;
  GstElement* demuxer = FindDemuxer(b.Decode);
  std::scoped_lock l(b.Lock);
  b.Inf.ClearStreamInfos();
  // Emptied before anything is added, so filters of an earlier build do not mix with these.
  b.Inf.Reset_UsedFilters(true, true, true);
  b.Inf.SetFlipVideoVertically(b.Args.RenderVideo && b.Args.Player && b.Args.Player->VideoBottomUp());
  b.Inf.SetASFReaderUsed(false);
  const TGUID stream = MediaGUIDs::MEDIATYPE_Stream;
  // The order is a contract with the next build, which reads entry 0 as the source and entry 1 as
  // the splitter. A source that decodes itself is not recorded, and neither is a splitter for it.
  if (b.Source && !b.URLSource) b.Inf.AddUsedFilter_Source(FilterIDOf(b.Source, stream, TGUID{}));
  if (demuxer) b.Inf.AddUsedFilter_Source(FilterIDOf(demuxer, stream, TGUID{}));
  int32_t id = 0;
  bool videoDone = false, audioDone = false;
  for (const TStreamPad& s : b.Pads) {
    const TChain c = WalkUpstream(s.Pad.get());
    // Numbers are given just to streams that could be described, so they run from 0 without gaps.
    if (std::unique_ptr<TQMT_MediaStreamInfos> si = StreamInfosOf(id, s, c, duration)) {
      b.Inf.AddStreamInfos(std::move(si));
      ++id;
    }
    // One linked stream of each kind supplies the used filters; the others are described above but
    // add no filters.
    if (!s.Linked || (s.Video ? videoDone : audioDone)) continue;
    const TGUID major = s.Video ? MediaGUIDs::MEDIATYPE_Video : MediaGUIDs::MEDIATYPE_Audio;
    const TGUID sub = BaseFormGUID(CodeOfCaps(c.Compressed.get()));
    for (GstElement* e : c.Elements)
      s.Video ? b.Inf.AddUsedFilter_Video(FilterIDOf(e, major, sub)) : b.Inf.AddUsedFilter_Audio(FilterIDOf(e, major, sub));
    // Recorded in the order the picture passes them: the decoder's chain above, these filters,
    // then a converter in front of the renderer.
    if (s.Video && b.AdditionalVideoFilterLinked)
      for (const auto& f : b.AdditionalVideoFilters) b.Inf.AddUsedFilter_Video(FilterIDOf(f.first, major, sub));
    if (s.Converter)
      s.Video ? b.Inf.AddUsedFilter_Video(FilterIDOf(s.Converter, major, sub))
              : b.Inf.AddUsedFilter_Audio(FilterIDOf(s.Converter, major, sub));
    (s.Video ? videoDone : audioDone) = true;
  }
}

void TBuilderRun::TearDown() {
  // Without a pipeline nothing was built and no handler was connected.
  GstElement* p = b.Pipeline.get();
  if (!p) return;
  if (!b.Args.Player) {
    // Stopping joins the streaming threads, so no handler still runs when they go.
    gst_element_set_state(p, GST_STATE_NULL);
    FSignals.clear();
    return;
  }
  // The player's graph may go on running after the build, but the handlers point to a build state
  // that is about to vanish, so they go whether the build succeeded or not.
  FSignals.clear();
  // A player keeps its graph; a failed build leaves it as it found it.
  if (FResult < 0) {
    // Stopped first: elements may not be taken apart while streaming threads still push data
    // through them.
    gst_element_set_state(p, GST_STATE_NULL);
    for (GstElement* e : b.Added) gst_bin_remove(GST_BIN(p), e);
    std::scoped_lock l(b.Lock);
    // The converters that LinkToRenderer inserted are not in the Added list, so they are found
    // through the pads. The player's own renderers stay in the graph.
    for (TStreamPad& s : b.Pads)
      if (s.Converter) gst_bin_remove(GST_BIN(p), s.Converter);
    b.Pads.clear();
    if (b.Decode) gst_bin_remove(GST_BIN(p), b.Decode);
    if (b.Source) gst_bin_remove(GST_BIN(p), b.Source);
    b.Decode = b.Source = nullptr;
  }
}

// Adds the decodebin, connects the handlers and links it behind the source. All handlers are
// connected before the link and before the pipeline is paused, so no pad or choice slips by
// unseen.
bool TBuilderRun::AddDecoder() {
  const QString prefSplitter = b.Inf.Preferred_Splitter()->FilterName();
  b.Log(QStringLiteral("1.1. Adding Splitter:"));
  gstown::TElement decode = gstown::MakeElement("decodebin");
  if (!decode) {
    FResult = REGDB_E_CLASSNOTREG;
    b.Log(BuildStepResultText(FResult));
    return false;
  }
  b.Decode = decode.get();
  gst_bin_add(GST_BIN(b.Pipeline.get()), decode.get());
  FSignals.emplace_back(b.Decode, "autoplug-continue", G_CALLBACK(OnAutoplugContinue), &b);
  FSignals.emplace_back(b.Decode, "autoplug-sort", G_CALLBACK(OnAutoplugSort), &b);
  FSignals.emplace_back(b.Decode, "autoplug-select", G_CALLBACK(OnAutoplugSelect), &b);
  // The splitter and decoders decodebin makes get the computer's settings before they run.
  RefreshStoredElementSettings();
  FSignals.emplace_back(b.Decode, "element-added", G_CALLBACK(OnDecodeElementAdded), &b);
  FSignals.emplace_back(b.Decode, "pad-added", G_CALLBACK(OnPadAdded), &b);
  FSignals.emplace_back(b.Decode, "no-more-pads", G_CALLBACK(OnNoMorePads), &b);
  if (!gst_element_link(b.SourceOut ? b.SourceOut : b.Source, b.Decode)) {
    FResult = VFW_E_CANNOT_CONNECT;
    b.Log(BuildStepResultText(FResult));
    return false;
  }
  // Logs "OK (1)" if neither a preference nor the last build names a splitter, and "OK (0)"
  // otherwise. Which splitter really runs is not known until the graph prerolls.
  b.Log(BuildStepResultText(prefSplitter.isEmpty() && FUsedSource.size() < 2 ? S_FALSE_ : 0));
  return true;
}

// A picture filter of that name at the chain's end, through a converter from the one before;
// false (nothing added) when there is no such filter or it takes no picture.
bool TBuilderRun::AppendAdditionalVideoFilter(const QString& Name) {
  // Adds one filter with its settings already applied. The filter is joined to the one before it,
  // but not to the decoder or the renderer; OnPadAdded does that when the picture arrives.
  gstown::TGstObject<GstElementFactory> f = FindFactory(Name, TRole::VideoFilter);
  if (!f || (b.Cat.Allowed && !b.Cat.Allowed(Name))) return false;
  GstElement* e = gst_element_factory_create(f.get(), nullptr);
  if (!e) return false;
  ApplyStoredElementSettings(e);
  GstBin* bin = GST_BIN(b.Pipeline.get());
  // The bin owns the filter from here on, so the failure branch just has to remove it.
  gst_bin_add(bin, e);
  if (b.AdditionalVideoTail) {
    GstElement* conv = gst_element_factory_make("videoconvert", nullptr);
    if (conv) gst_bin_add(bin, conv);
    if (!conv || !gst_element_link(b.AdditionalVideoTail, conv) || !gst_element_link(conv, e)) {
      // Both new elements go and the tail is not moved, so the chain built so far stays usable and
      // the next name in the list can still be appended to it.
      if (conv) gst_bin_remove(bin, conv);
      gst_bin_remove(bin, e);
      return false;
    }
    b.Added.push_back(conv);
  } else {
    // The first filter has nothing before it: it becomes the head, to which the decoded picture is
    // linked.
    b.AdditionalVideoFilter = e;
  }
  b.Added.push_back(e);
  b.AdditionalVideoTail = e;
  b.AdditionalVideoFilters.emplace_back(e, Name);
  return true;
}

void TBuilderRun::AddAdditionalVideoFilters() {
  const QString name = b.Inf.Preferred_Additional_VideoFilter()->FilterName();
  // The assignment inside the condition is intended. It notes whether the chain starts with the
  // preferred filter, which Run needs to know when a refused chain makes it clear that preference.
  if (!name.isEmpty() && !(b.PreferredInChain = AppendAdditionalVideoFilter(name))) {
    b.Log(QStringLiteral("Additional video-filter: ") + name + QLatin1Char(' ') + BuildStepResultText(REGDB_E_CLASSNOTREG));
    b.Inf.Preferred_Additional_VideoFilter()->Reset();
  }
  // The list is the operator's: an entry that makes no filter here is skipped, never removed.
  for (const QString& listed : b.ListedVideoFilters)
    if (!AppendAdditionalVideoFilter(listed))
      b.Log(QStringLiteral("Additional video-filter: ") + listed + QLatin1Char(' ') + BuildStepResultText(REGDB_E_CLASSNOTREG));
}

void TBuilderRun::AddURLSourcePads() {
  // Its streams are known once it is loaded: they come decoded, one pad each.
  b.Log(QStringLiteral("1.1. Adding Splitter:"));
  b.Log(BuildStepResultText(S_FALSE_));
  // Feeds the source's pads through the same handler that serves decodebin, so renderers, filters
  // and fallbacks work alike for both.
  gstown::ForEachPad(
      b.Source, [this](const gstown::TPad& P) { OnPadAdded(b.Source, P.get(), &b); }, /*SourceOnly=*/true);
  // Taken after the loop, not before: OnPadAdded locks the same mutex, and this one cannot be
  // locked twice by one thread.
  std::scoped_lock l(b.Lock);
  b.NoMorePads = true;
}

// Carries out one build: collects the wanted names, adds source, filters and decoder, waits, then
// records the outcome and drops preferences that did not hold. It returns early when a step fails,
// leaving that step's code in FResult.
void TBuilderRun::Run() {
  TQMT_MediaInformator& inf = b.Inf;
  FUsedSource = UsedList(inf, &TQMT_MediaInformator::UsedFiltersCount_Source, &TQMT_MediaInformator::UsedFilters_Source);
  FUsedVideo = UsedList(inf, &TQMT_MediaInformator::UsedFiltersCount_Video, &TQMT_MediaInformator::UsedFilters_Video);
  FUsedAudio = UsedList(inf, &TQMT_MediaInformator::UsedFiltersCount_Audio, &TQMT_MediaInformator::UsedFilters_Audio);
  // Copies of the names, because they are compared with what ran at the end, when the informator's
  // own entries may have been reset.
  const QString prefSplitter = inf.Preferred_Splitter()->FilterName();
  const QString prefVideo = inf.Preferred_Codec_Video()->FilterName();
  const QString prefAudio = inf.Preferred_Codec_Audio()->FilterName();
  // Filters that worked last time come before the preferred ones, and a default is appended
  // further down if there is no preference. OnAutoplugSort tries them in this order.
  if (FUsedSource.size() > 1) b.SplitterOrder << FUsedSource[1].Name;
  if (!prefSplitter.isEmpty()) b.SplitterOrder << prefSplitter;
  for (const TQMT_DSFilterID& f : FUsedVideo) b.VideoOrder << f.Name;
  for (const TQMT_DSFilterID& f : FUsedAudio) b.AudioOrder << f.Name;

  if (b.Args.Player) {
    // The player keeps its own reference to the graph and the build adds one for its duration. A
    // new pipeline instead has its floating reference taken over, so it ends with the build.
    b.Pipeline = gstown::TElement(gstown::AddRef, b.Args.Player->Graph());
    b.VideoRenderer = b.Args.RenderVideo ? b.Args.Player->VideoRenderfilter() : nullptr;
    b.AudioRenderer = b.Args.RenderAudio ? b.Args.Player->AudioRenderfilter() : nullptr;
  } else {
    b.Pipeline = gstown::TElement(gstown::Sink, gst_pipeline_new("ORV BuildRenderGraph"));
  }
  if (!b.Pipeline || !(b.Capture ? AddCaptureSource() : AddSource())) return;

  // Has to come before any pad can appear: a source that decodes itself delivers its pads in the
  // very next step, and OnPadAdded expects the chain to be complete.
  if (b.Args.RenderVideo) AddAdditionalVideoFilters();
  if (b.URLSource) {
    AddURLSourcePads();
  } else if (!AddDecoder()) {
    return;
  }

  if (b.Args.RenderVideo) {
    b.Log(QStringLiteral("V1. Building video-graph:"));
    if (FUsedVideo.empty()) b.Log(QStringLiteral("No \"used\" video-codec(s)"));
    if (!prefVideo.isEmpty()) {
      b.Log(QStringLiteral("V1.1. Using \"preferred\" video-codec(s)"));
      b.VideoOrder << prefVideo;
    } else {
      b.Log(QStringLiteral("No \"preferred\" video-codec(s)"));
      // An NDI source decodes itself.
      if (!b.Cat.DefaultVideoCodec.isEmpty() && !b.Ndi) {
        b.Log(QStringLiteral("V1.1. Using global \"default\" Video-codec"));
        b.VideoOrder << b.Cat.DefaultVideoCodec;
      }
    }
  }
  if (b.Args.RenderAudio) {
    if (!prefAudio.isEmpty()) {
      b.AudioOrder << prefAudio;
    } else if (!b.Cat.DefaultAudioCodec.isEmpty()) {
      b.AudioOrder << b.Cat.DefaultAudioCodec;
    }
  }

  // The wanted orders are finished by now. The autoplug handlers read them on streaming threads
  // without the lock, so nothing may be added to them after this call starts the graph.
  WaitForPreroll();
  {
    std::scoped_lock l(b.Lock);
    if (b.AdditionalVideoFilterLinked || b.AdditionalVideoFilterFailed) {
      // The chain is linked or refused as a whole, so each of its filters is logged with the same
      // result. If no picture reached it, nothing is logged.
      const int32_t r = b.AdditionalVideoFilterLinked ? 0 : VFW_E_CANNOT_CONNECT;
      for (const auto& f : b.AdditionalVideoFilters)
        b.Log(QStringLiteral("Additional video-filter: ") + f.second + QLatin1Char(' ') + BuildStepResultText(r));
    }
    // The refusal is charged to the preferred filter if it stood in the chain. The description's
    // list stays as it is.
    if (b.AdditionalVideoFilterFailed && b.PreferredInChain) inf.Preferred_Additional_VideoFilter()->Reset();
  }
  // "Pad" means that the source has such a stream, "rendered" that one reached its renderer. The
  // difference decides below whether a codec is to blame or the source simply has no such stream.
  bool videoPad = false, audioPad = false, videoRendered = false, audioRendered = false;
  {
    std::scoped_lock l(b.Lock);
    for (const TStreamPad& s : b.Pads) {
      videoPad = videoPad || s.Video;
      audioPad = audioPad || s.Audio;
      videoRendered = videoRendered || (s.Video && s.Linked);
      audioRendered = audioRendered || (s.Audio && s.Linked);
    }
  }
  FResult = FBuildError < 0 ? FBuildError : 0;

  // Record empties the filters of both kinds but fills in just what was linked, so a build for
  // sound alone would wipe the picture's codecs. Such a build therefore records if it is forced or
  // if one of the used lists is still empty. A camera has no sound, so its picture build is
  // complete in itself.
  const bool record = !b.Args.NoStreamInfoUpdate &&
                      (b.Args.ForceStreamInfoUpdate || (b.Args.RenderAudio && b.Args.RenderVideo) ||
                       (b.Capture && b.Args.RenderVideo) ||
                       FUsedSource.empty() || FUsedVideo.empty() || FUsedAudio.empty());
  if (FResult >= 0 && record) Record();

  // What ran, to judge the preferences by.
  std::vector<TQMT_DSFilterID> ranVideo, ranAudio;
  GstElement* demuxer = FindDemuxer(b.Decode);
  // The pads are read under the lock, which is given up before the logging and the resets that
  // follow.
  std::unique_lock padLock(b.Lock);
  for (const TStreamPad& s : b.Pads)
    if (s.Linked)
      for (GstElement* e : WalkUpstream(s.Pad.get()).Elements)
        (s.Video ? ranVideo : ranAudio).push_back(FilterIDOf(e, TGUID{}, TGUID{}));
  padLock.unlock();

  if (b.Args.RenderVideo) {
    // The failure of the whole build if there was one, else success when a picture was rendered
    // and "cannot connect" when none was.
    const int32_t v = FResult < 0 ? FResult : videoRendered ? 0 : VFW_E_CANNOT_CONNECT;
    b.Log(QStringLiteral("V1. ") + BuildStepResultText(v));
    b.Log(QStringLiteral("V2. Rendering:"));
    b.Log(QStringLiteral("V2.") + BuildStepResultText(v));
    if (!videoPad && record) b.Log(QStringLiteral("Render-Video: No Video stream found"));
    // A preference that did not make it into the chain failed: the next build skips it.
    if (!prefVideo.isEmpty() && (v < 0 || (videoPad && !Contains(ranVideo, prefVideo)))) {
      b.Log(QStringLiteral("Reset \"preferred\" video-codec: ") + prefVideo);
      inf.Reset_PreferredFilters(false, false, true);
    }
  }
  if (b.Args.RenderAudio) {
    b.Log(QStringLiteral("A1. Building audio-graph"));
    if (FUsedAudio.empty()) b.Log(QStringLiteral("No \"used\" audio-codec(s)"));
    if (!prefAudio.isEmpty()) {
      b.Log(QStringLiteral("A1.1. Using \"preferred\" audio-codec"));
    } else {
      b.Log(QStringLiteral("A1.1. No \"preferred\" audio-codec(s)"));
      if (!b.Cat.DefaultAudioCodec.isEmpty()) b.Log(QStringLiteral("A1.1. Using global \"default\" audio-codec"));
    }
    // Used for the log and for judging the preferred codec. It does not change the build's result,
    // which is settled at the end.
    int32_t a = FResult < 0 ? FResult : audioRendered ? 0 : VFW_E_CANNOT_CONNECT;
    b.Log(QStringLiteral("A2. Rendering:"));
    b.Log(QStringLiteral("A2. ") + BuildStepResultText(a));
    if (!audioPad && record) b.Log(QStringLiteral("Render-Audio: No audio stream found"));
    if (!prefAudio.isEmpty() && (a < 0 || (audioPad && !Contains(ranAudio, prefAudio)))) {
      b.Log(QStringLiteral("Reset \"preferred\" audio-codec: ") + prefAudio);
      inf.Reset_PreferredFilters(false, true, false);
    }
    // Missing sound is logged as acceptable in an inspection, and in a player whose picture is
    // being shown.
    if (a < 0 && FResult >= 0 && (!b.Args.Player || (b.Args.RenderVideo && videoRendered))) {
      b.Log(QStringLiteral("No audiostream -> continue"));
      a = 0;
    }
    b.Log(QStringLiteral("A1. ") + BuildStepResultText(a));
  }
  // Judged after a successful build, since a failed one may not have got as far as a splitter. A
  // source that needs no demuxer also clears the preference, as the named splitter was not used.
  if (!prefSplitter.isEmpty() && FResult >= 0 && (!demuxer || FilterIDOf(demuxer, TGUID{}, TGUID{}).Name != prefSplitter)) {
    b.Log(QStringLiteral("Reset \"preferred\" splitter: ") + prefSplitter);
    inf.Preferred_Splitter()->Reset();
  }
  // A build for one kind that did not render it gets its own code, which tells the caller that the
  // graph as such could be built.
  if (FResult >= 0 && b.Args.RenderAudio != b.Args.RenderVideo &&
      ((b.Args.RenderAudio && !audioRendered) || (b.Args.RenderVideo && !videoRendered)))
    FResult = STREAM_NOT_RENDERED;
  // Both kinds were asked for a player and neither reached a renderer. With one of the two
  // rendered the build counts as a success, and an inspection that renders neither keeps its
  // result.
  if (FResult >= 0 && b.Args.Player && b.Args.RenderAudio && b.Args.RenderVideo && !audioRendered && !videoRendered)
    FResult = VFW_E_CANNOT_CONNECT;
}

// The filter names of the informator's description's list, in order; entries without a name are left out.
QStringList ListedVideoFilterNames(TQMT_MediaInformator& Informator) {
  QStringList out;
  TQMT_StreamingMediaDataObject* d = Informator.AssignedStreamingMediaDataObject();
  // Holds the description for reading during the whole loop; the names are copied out, so nothing
  // refers to it afterwards. Without a description, or if the read is not granted, the list is
  // empty.
  const TStreamingMediaDataRead read(d);
  if (!read) return out;
  for (int32_t i = 0; i < d->FilterConfigurationCount(); ++i)
    if (const TQMT_DShowFilterConfiguration* c = d->FilterConfiguration(i); c && !c->FilterName().isEmpty())
      out << c->FilterName();
  return out;
}
}  // namespace

bool QMT_ReadHttpHeaders(const GstStructure* S, int32_t& Status, bool& Ranges) {
  guint status = 0;
  // The outputs are untouched when this returns false, so a caller may pass any element message
  // and keep its earlier values.
  if (!S || !gst_structure_has_name(S, "http-headers") || !gst_structure_get_uint(S, "http-status-code", &status))
    return false;
  Status = int32_t(status);
  // Status 206 means partial content, so the server has just shown that it serves ranges, whether
  // or not a header says so.
  Ranges = status == 206;
  gstown::TStructure headers;
  // A message without the response headers is still an answer: the status is valid and true is
  // returned.
  if (!gst_structure_get(S, "response-headers", GST_TYPE_STRUCTURE, headers.out(), nullptr) || !headers) return true;
  for (gint i = 0, n = gst_structure_n_fields(headers.get()); i < n; ++i) {
    const gchar* field = gst_structure_nth_field_name(headers.get(), guint(i));
    // Header names are compared without regard to case, as HTTP demands. A 200 with
    // "Accept-Ranges: bytes" sets Ranges; "none", or no such header, leaves it false.
    if (g_ascii_strcasecmp(field, "Accept-Ranges") != 0) continue;
    const gchar* v = gst_structure_get_string(headers.get(), field);
    Ranges = Ranges || (v && g_ascii_strcasecmp(v, "bytes") == 0);
  }
  return true;
}

// Applies to builds that start later, as a running build works on its own copy. An empty function
// brings the manager's catalogue back.
void SetRenderGraphCatalogueView(std::function<TRenderGraphCatalogueView()> View) {
  std::scoped_lock l(g_ViewLock);
  g_View = std::move(View);
}

void SetRenderGraphBuildTimeoutMS(uint32_t TimeoutMS) { g_TimeoutMS.store(TimeoutMS); }

TRenderGraphCatalogueView RenderGraphCatalogueView() { return CatalogueView(); }

QString BuildStepResultText(int32_t Code) {
  // The cast to unsigned makes the hexadecimal text show the bits instead of a minus sign: 1 gives
  // "OK (1)", and -1 in the branch below gives "ERROR (FFFFFFFF ...)" padded to eight digits.
  if (Code >= 0) return QStringLiteral("OK (") + QString::number(uint32_t(Code), 16).toUpper() + QLatin1Char(')');
  QString text = DXResultText(Code);
  if (text.isEmpty()) text = QStringLiteral("unknown/no description");
  return QStringLiteral("ERROR (") + QStringLiteral("%1").arg(uint32_t(Code), 8, 16, QLatin1Char('0')).toUpper() +
         QLatin1Char(' ') + text + QLatin1Char(')');
}

int32_t TQMT_RenderGraphBuilder::BuildRenderGraph(TQMT_MediaInformator& Informator) {
  return BuildRenderGraph(Informator, TQMT_BuildRenderGraphArgs{});
}

// The entry point for players and inspections alike. Locks are taken in a fixed order: the
// description's for a moment, then the gate that lets one build run at a time, then the
// informator's hold until the end. The returned code is also stored as the informator's last
// result, unless the hold was not obtained.
int32_t TQMT_RenderGraphBuilder::BuildRenderGraph(TQMT_MediaInformator& Informator,
                                                  const TQMT_BuildRenderGraphArgs& Args) {
  EnsureGStreamer();
  // What a player shows goes through the description's filter list as well. Read before the
  // informator's hold: a description's lock comes first.
  const QStringList listed = Args.Player && Args.RenderVideo ? ListedVideoFilterNames(Informator) : QStringList();
  const TSerialBuildRenderGraphScope gate;
  TExclusiveHold hold(Informator.AccessCS());
  // Without the hold nothing in the informator may be touched, so this exit skips finish: no log
  // entry, no report and no stored result.
  if (!hold.Ok()) return E_FAIL_;
  TBuild b(Informator, Args);
  b.ListedVideoFilters = listed;
  b.Cat = CatalogueView();
  const QString name = Informator.SourceName();
  b.Header = QStringLiteral("BuildRenderGraph(") + (Args.RenderAudio ? QStringLiteral("A") : QString()) +
             (Args.RenderVideo ? QStringLiteral("V") : QString()) + QLatin1Char(')') +
             (Args.Player ? QLatin1Char(' ') + Args.Player->PlayerName() : QString());
  b.Text = QLatin1Char(' ') + name;
  b.Ndi = name.startsWith(QLatin1String("ndi://"));
  Informator.ClearNeedsUpdateData();
  // Starts as the previous result. The early exits below that build nothing, for a player that is
  // switched off or a sound reader on a camera, hand that value back unchanged.
  int32_t result = Informator.LastResult();
  // The common way out once the hold is obtained: it reports to the player, writes the gathered
  // log and stores the result.
  auto finish = [&] {
    if (Args.Player) {
      TQMT_streamingMEDIA_Player_BaseClass::TSourceReport report;
      report.FailureReason = result < 0 ? b.FailureReason : QString();
      // Each failure reaches the player with some text, if need be the words for the result code.
      if (result < 0 && report.FailureReason.isEmpty()) report.FailureReason = HResultToText(result);
      report.Live = b.Live;
      // True just when a web server answered with success but without ranges: 200 without the
      // header is refused, 206 is not, and -1 for a source that is not on the web is not either.
      report.RangesRefused = b.HttpStatus >= 200 && b.HttpStatus < 300 && !b.HttpRanges;
      Args.Player->SetSourceReport(std::move(report));
    }
    b.Log(BuildStepResultText(result));
    QString text = b.Text;
    // Error texts from elements may contain line breaks; they are removed so that the build stays
    // one log entry on one line.
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    LogEntry(text, true, false, b.Header);
    Informator.SetLastResult(result);
    return result;
  };
  if (name.isEmpty()) {
    result = E_FAIL_;
    return finish();
  }
  // Just local paths are checked in advance. Addresses and network paths go on to the source
  // element, whose error then tells what is wrong.
  if (Informator.SourceType() == smstFileNameURL && !IsURLLikeName(name) && !IsNetworkPath(name) && !FileExistsEx(name)) {
    b.Log(QStringLiteral("File not found!"));
    result = VFW_E_NOT_FOUND;
    return finish();
  }
  if (Args.Player && (!Args.Player->Enabled() || !Args.Player->Graph())) return finish();
  b.Capture = Informator.SourceType() == smstCaptureDevice;
  // A capture device gives video only: a sound reader of one builds nothing.
  if (b.Capture && Args.Player && Args.RenderAudio && !Args.RenderVideo) return finish();
  // A WAV file's own chunks say everything an inspection needs.
  if (!b.Capture && !Args.Player && !IsURLLikeName(name) && IsRiffWaveFile(name)) {
    if (!Args.NoStreamInfoUpdate) Informator.ClearStreamInfos();
    // With NoStreamInfoUpdate the file is not examined further and success is reported, leaving
    // the informator's streams as they were.
    result = Args.NoStreamInfoUpdate ? 0 : InspectWaveFile(name, Informator);
    b.Log(QStringLiteral("WAV"));
    return finish();
  }
  // Declared after b, so it is destroyed first and its signal connections cannot outlast the state
  // they point to.
  TBuilderRun run(b);
  try {
    // A standard exception is caught so that the teardown and the report below still take place.
    run.Run();
  } catch (const std::exception& e) {
    StreamingMediaLog(QStringLiteral("BuildRendergraph.C exception: ") + QString::fromUtf8(e.what()));
  }
  result = run.FResultForCaller();
  // After a failure on a file or address the preferred sound and picture codecs are dropped, so
  // that the next attempt is free to choose others.
  if (result < 0 && Informator.SourceType() == smstFileNameURL) Informator.Reset_PreferredFilters(false, true, true);
  // The teardown comes after the result has been read and before it is reported. For a player's
  // failed build it removes the added elements, for an inspection it stops the pipeline.
  run.Finish();
  return finish();
}

TQMT_RenderGraphBuilder& ProgramRenderGraphBuilder() {
  // Made at the first call; C++ guarantees that threads arriving together get the same, fully
  // constructed object.
  static TQMT_RenderGraphBuilder builder;
  return builder;
}
